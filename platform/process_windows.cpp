// Processes on Windows: the executable's place, scratch folders and processor counts. Children with
// collected output, time limits and an end on interrupts (RunChild, for pas86 --grade) have no Windows
// form yet: RunChild reports that it cannot start the child.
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
