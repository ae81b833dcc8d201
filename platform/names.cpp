/*
 * Converts names between the program's narrow strings and what std::filesystem and the system
 * calls take. NamePath and PathName undo each other on every system. The argument and open
 * functions come in two sets, one converting through Wide and Utf8, the other passing bytes
 * straight on.
 */
#include "platform/names.h"

#include <fcntl.h>

std::filesystem::path NamePath(const std::string &name) {
    return std::filesystem::path(std::u8string(name.begin(), name.end()));
}

std::string PathName(const std::filesystem::path &path) {
    std::u8string name = path.u8string();
    return std::string(name.begin(), name.end());
}

#ifdef _WIN32
#include "platform/wide_windows.h"

#include <vector>
#include <windows.h>

void UseSystemArguments(int &argc, char **&argv) {
    int count = 0;
    wchar_t **wide = CommandLineToArgvW(GetCommandLineW(), &count);
    // On failure argc and argv keep the values main received.
    if (wide == nullptr) return;
    // Kept for the life of the process, as the C runtime keeps its own.
    static std::vector<std::string> texts;
    static std::vector<char *> pointers;
    for (int i = 0; i < count; ++i) texts.push_back(Utf8(wide[i]));
    LocalFree(wide);
    // Pointers are taken only once `texts` has stopped growing, since growth moves the strings and
    // would leave earlier pointers dangling.
    for (std::string &t : texts) pointers.push_back(t.data());
    pointers.push_back(nullptr);
    argc = count;
    argv = pointers.data();
}

std::FILE *OpenFile(const std::string &name, const char *mode) {
    return _wfopen(Wide(name).c_str(), Wide(mode).c_str());
}

int OpenFileDescriptor(const std::string &name, int flags, int permissions) {
    return _wopen(Wide(name).c_str(), flags, permissions);
}

#else

void UseSystemArguments(int &, char **&) {}

std::FILE *OpenFile(const std::string &name, const char *mode) {
    return std::fopen(name.c_str(), mode);
}

int OpenFileDescriptor(const std::string &name, int flags, int permissions) {
    return open(name.c_str(), flags, permissions);
}

#endif
