/*
 * Picks the English or Russian help text from the environment or the system's settings, then
 * writes it in an encoding the destination can show. WriteHelp settles the language first, and
 * English goes out unchanged. Russian text tries a console window first on Windows; failing that,
 * WantsUtf8 chooses between its own bytes and Utf8ToCp866.
 */
#include "platform/language.h"

#include "platform/cp866.h"

#include <cstdlib>
#include <cstring>
#include <string>

#ifdef _WIN32
#include "platform/wide_windows.h"

#include <io.h>
#include <windows.h>
#else
#include <clocale>
#include <langinfo.h>
#include <unistd.h>
#endif

namespace {

bool NamesRussian(const char *value) {
    return std::strncmp(value, "ru", 2) == 0;
}

// An empty variable counts as unset, so LC_ALL="" still lets LANG decide.
const char *SetValue(const char *name) {
    const char *value = std::getenv(name);
    return value && *value ? value : nullptr;
}

bool SystemPrefersRussian() {
#ifdef _WIN32
    return PRIMARYLANGID(GetUserDefaultUILanguage()) == LANG_RUSSIAN;
#else
    for (const char *name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        // The first variable set ends the search, Russian or not: LC_ALL=C with LANG=ru_RU.UTF-8
        // gives English.
        if (const char *value = SetValue(name)) return NamesRussian(value);
    }
    return false;
#endif
}

// Whether console text goes to `to` as UTF-8 rather than as code page 866 bytes.
bool WantsUtf8([[maybe_unused]] std::FILE *to) {
    const char *forced = std::getenv("PAS86_CONSOLE");
    if (forced && std::strcmp(forced, "utf8") == 0) return true;
    if (forced && std::strcmp(forced, "cp866") == 0) return false;
#ifdef _WIN32
    return false;
#else
    if (isatty(fileno(to)) != 1) return false;
    // Until this call the program runs in the "C" locale, and nl_langinfo would not report the
    // user's codeset.
    std::setlocale(LC_CTYPE, "");
    const char *codeset = nl_langinfo(CODESET);
    return codeset && (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
#endif
}

// The flush brings a failed write out here, while the caller can still be told.
bool WriteBytes(std::FILE *to, std::string_view text) {
    return std::fwrite(text.data(), 1, text.size(), to) == text.size() && std::fflush(to) == 0;
}

#ifdef _WIN32
// A console window is given the characters themselves, whatever its code page.
bool WriteToConsoleWindow(std::FILE *to, std::string_view utf8, bool &written) {
    HANDLE handle = GetStdHandle(to == stderr ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE);
    DWORD mode;
    // This fails for a file or a pipe; `written` then stays untouched and the caller writes bytes
    // instead.
    if (GetConsoleMode(handle, &mode) == 0) return false;
    // WriteConsoleW bypasses the stdio buffer, so text already waiting there must go out first.
    std::fflush(to);
    std::wstring shown = Wide(utf8);
    DWORD done = 0;
    written = WriteConsoleW(handle, shown.data(), static_cast<DWORD>(shown.size()), &done, nullptr) != 0;
    return true;
}
#endif

} // namespace

bool PrefersRussian() {
    if (const char *forced = SetValue("PAS86_LANG")) return NamesRussian(forced);
    return SystemPrefersRussian();
}

bool WriteHelp(std::FILE *to, std::string_view english, std::string_view russian) {
    if (!PrefersRussian()) return WriteBytes(to, english);
#ifdef _WIN32
    bool written = false;
    if (WriteToConsoleWindow(to, russian, written)) return written;
#endif
    return WriteBytes(to, WantsUtf8(to) ? std::string(russian) : Utf8ToCp866(russian));
}
