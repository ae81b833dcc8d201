#include "platform/process.h"

#include <cstdio>
#include <windows.h>

std::string ExecutableFolder() {
    char buffer[MAX_PATH];
    DWORD len = GetModuleFileNameA(nullptr, buffer, sizeof buffer);
    if (len == 0 || len >= sizeof buffer) return {};
    std::string path(buffer, len);
    size_t slash = path.find_last_of("\\/");
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// One argument of a command line as the C runtime of the started program splits it again: quoted when
// it holds a blank or a quote, a quote escaped by a backslash, and backslashes doubled only where a
// quote follows them.
static std::string Quoted(const std::string &arg) {
    if (!arg.empty() && arg.find_first_of(" \t\n\v\"") == std::string::npos) return arg;
    std::string quoted = "\"";
    for (size_t i = 0;; ++i) {
        size_t backslashes = 0;
        while (i < arg.size() && arg[i] == '\\') {
            ++i;
            ++backslashes;
        }
        if (i == arg.size()) {
            quoted.append(backslashes * 2, '\\');
            break;
        }
        if (arg[i] == '"') {
            quoted.append(backslashes * 2 + 1, '\\');
        } else {
            quoted.append(backslashes, '\\');
        }
        quoted += arg[i];
    }
    return quoted + '"';
}

// The started program shares this process's standard streams, whatever they are.
static HANDLE Inherited(DWORD which) {
    HANDLE handle = GetStdHandle(which);
    if (handle != nullptr && handle != INVALID_HANDLE_VALUE)
        SetHandleInformation(handle, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
    return handle;
}

int RunProgram(const std::string &path, const std::vector<std::string> &args) {
    std::string line = Quoted(path);
    for (const std::string &a : args) line += ' ' + Quoted(a);
    std::fflush(nullptr);
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = Inherited(STD_INPUT_HANDLE);
    startup.hStdOutput = Inherited(STD_OUTPUT_HANDLE);
    startup.hStdError = Inherited(STD_ERROR_HANDLE);
    PROCESS_INFORMATION process{};
    // Without a folder in it, the name is looked for (with .exe added) beside this program, then on
    // the PATH.
    if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                        &process))
        return -1;
    CloseHandle(process.hThread);
    DWORD code = 0;
    bool done = WaitForSingleObject(process.hProcess, INFINITE) == WAIT_OBJECT_0 &&
                GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hProcess);
    if (!done) return -1;
    // An exception that ended the program leaves a status such as C0000005h: told as 255, since
    // the codes a program gives itself are 0 to 255.
    return code <= 255 ? static_cast<int>(code) : 255;
}
