// Processes on Windows: the end of the process, the executable's place, programs started with the
// standard streams shared, scratch folders and processor counts. Children with collected output, time
// limits and an end on interrupts (RunChild, for pas86 --grade) have no Windows form yet: RunChild
// reports that it cannot start the child.
#include "platform/process.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <windows.h>

std::string ExecutablePath() {
    char buffer[MAX_PATH];
    DWORD len = GetModuleFileNameA(nullptr, buffer, sizeof buffer);
    if (len == 0 || len >= sizeof buffer) return {};
    return std::string(buffer, len);
}

std::string ExecutableFolder() {
    std::string path = ExecutablePath();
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

ChildResult RunChild(const ChildRun &run) {
    ChildResult result;
    result.errors = "cannot run " + run.path + ": not available on Windows";
    result.startError = ENOSYS;
    return result;
}

bool EndChildrenOnSignal(void (*)()) {
    return true;
}

bool EndingBySignal() {
    return false;
}

void WaitIfEnding() {}

std::string MakeScratchFolder(const std::string &prefix) {
    char temporary[MAX_PATH + 1];
    DWORD len = GetTempPathA(sizeof temporary, temporary);
    if (len == 0 || len > MAX_PATH) return {};
    for (unsigned attempt = 0; attempt < 100; ++attempt) {
        std::string folder = std::string(temporary) + prefix + std::to_string(GetCurrentProcessId()) + "-" +
                             std::to_string(GetTickCount64() + attempt);
        if (CreateDirectoryA(folder.c_str(), nullptr)) return folder;
        if (GetLastError() != ERROR_ALREADY_EXISTS) break;
    }
    errno = EACCES;
    return {};
}

unsigned ProcessorCount() {
    unsigned count = std::thread::hardware_concurrency();
    return count == 0 ? 1 : count;
}

double ThreadProcessorSeconds() {
    FILETIME created, ended, kernel, user;
    if (!GetThreadTimes(GetCurrentThread(), &created, &ended, &kernel, &user)) return 0;
    auto seconds = [](const FILETIME &t) {
        return static_cast<double>((static_cast<unsigned long long>(t.dwHighDateTime) << 32) |
                                   t.dwLowDateTime) /
               1e7;
    };
    return seconds(kernel) + seconds(user);
}
