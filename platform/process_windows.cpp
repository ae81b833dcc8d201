// Processes on Windows: the executable's place, children with collected output, scratch folders and
// processor counts. Each child runs in a job object of its own: the job ends the child with everything
// it started, holds its memory and processor time to the limits, and ends it when this process ends.
// Windows has no limit on the size of the files a process writes; the wall-clock limit bounds them.
#include "platform/process.h"

#include "platform/wide_windows.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <io.h>
#include <mutex>
#include <set>
#include <system_error>
#include <thread>
#include <windows.h>

std::string ExecutablePath() {
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        DWORD len = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (len == 0) return {};
        if (len < buffer.size()) return Utf8(std::wstring_view(buffer.data(), len));
        if (buffer.size() >= 32768) return {};
        buffer.resize(buffer.size() * 2);
    }
}

namespace {

// The exit codes of children that this process ends: on their time running out, and on an interrupt
// (the code a console program gets from Ctrl+C).
constexpr UINT kTimedOutExit = WAIT_TIMEOUT;
constexpr UINT kInterruptedExit = 0xC000013A;

// The jobs of the children that are still running.
std::mutex gChildrenLock;
std::set<HANDLE> gJobs;
std::atomic<bool> gEnding{false};
void (*gCleanup)();

// Handles are made inheritable only while this lock is held, from their making to the start of the one
// child they are for, so that no other child started at the same time inherits them: a pipe whose
// writing end another child holds would not end when its own child does.
std::mutex gStartLock;

// Records a new child's job; one that comes while the process is ending is ended at once.
void Register(HANDLE job) {
    std::lock_guard<std::mutex> hold(gChildrenLock);
    gJobs.insert(job);
    if (gEnding) TerminateJobObject(job, kInterruptedExit);
}

void Unregister(HANDLE job) {
    std::lock_guard<std::mutex> hold(gChildrenLock);
    gJobs.erase(job);
}

int ErrnoOf(DWORD error) {
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
        return ENOENT;
    case ERROR_ACCESS_DENIED:
        return EACCES;
    case ERROR_BAD_EXE_FORMAT:
        return ENOEXEC;
    case ERROR_TOO_MANY_OPEN_FILES:
        return EMFILE;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
        return ENOMEM;
    default:
        return EAGAIN;
    }
}

// One argument as the C runtime of the child splits its command line again: quoted when it holds a
// blank or a quote or is empty, each quote escaped, the backslashes before a quote doubled.
void AppendQuoted(std::wstring &line, const std::wstring &arg) {
    if (!line.empty()) line += L' ';
    if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
        line += arg;
        return;
    }
    line += L'"';
    size_t backslashes = 0;
    for (wchar_t c : arg) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        line.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        line += c;
    }
    line.append(backslashes * 2, L'\\');
    line += L'"';
}

std::wstring CommandLine(const ChildRun &run) {
    std::wstring line;
    AppendQuoted(line, Wide(run.path));
    for (const std::string &arg : run.args) AppendQuoted(line, Wide(arg));
    return line;
}

// The name of an environment entry NAME=VALUE, in upper case: Windows does not tell case in names.
std::wstring EntryName(const std::wstring &entry) {
    // A name may begin with '=' (the current folder of a drive: =C:=C:\...).
    std::wstring name = entry.substr(0, entry.find(L'=', 1));
    for (wchar_t &c : name) c = static_cast<wchar_t>(towupper(c));
    return name;
}

// This process's environment with the given NAME=VALUE entries set, as a block for CreateProcessW.
std::wstring EnvironmentBlock(const std::vector<std::string> &set) {
    std::vector<std::wstring> added;
    std::set<std::wstring> names;
    for (const std::string &s : set) {
        added.push_back(Wide(s));
        names.insert(EntryName(added.back()));
    }
    std::wstring block;
    wchar_t *all = GetEnvironmentStringsW();
    for (const wchar_t *e = all; e != nullptr && *e != L'\0'; e += wcslen(e) + 1) {
        std::wstring entry = e;
        if (names.count(EntryName(entry)) == 0) block += entry + L'\0';
    }
    if (all != nullptr) FreeEnvironmentStringsW(all);
    for (const std::wstring &entry : added) block += entry + L'\0';
    block += L'\0';
    return block;
}

// A job that ends its processes when its last handle closes, without an error dialogue, within limits.
HANDLE MakeJob(const ChildLimits &limits) {
    HANDLE job = CreateJobObjectW(nullptr, nullptr);
    if (job == nullptr) return nullptr;
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION info{};
    DWORD flags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE | JOB_OBJECT_LIMIT_DIE_ON_UNHANDLED_EXCEPTION;
    if (limits.memoryBytes != 0) {
        flags |= JOB_OBJECT_LIMIT_PROCESS_MEMORY;
        info.ProcessMemoryLimit = static_cast<SIZE_T>(limits.memoryBytes);
    }
    if (limits.cpuSeconds != 0) {
        flags |= JOB_OBJECT_LIMIT_PROCESS_TIME;
        info.BasicLimitInformation.PerProcessUserTimeLimit.QuadPart =
            static_cast<LONGLONG>(limits.cpuSeconds) * 10'000'000;
    }
    info.BasicLimitInformation.LimitFlags = flags;
    if (!SetInformationJobObject(job, JobObjectExtendedLimitInformation, &info, sizeof info)) {
        CloseHandle(job);
        return nullptr;
    }
    return job;
}

void CloseAll(std::initializer_list<HANDLE> handles) {
    for (HANDLE h : handles)
        if (h != nullptr && h != INVALID_HANDLE_VALUE) CloseHandle(h);
}

// The ends of the child's standard streams that it inherits, and the ends this process reads.
struct Streams {
    HANDLE input = nullptr, out = nullptr, err = nullptr;
    HANDLE readOut = nullptr, readErr = nullptr;
};

bool InheritablePipe(HANDLE &read, HANDLE &write) {
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    if (!CreatePipe(&read, &write, &inherit, 0)) return false;
    return SetHandleInformation(read, HANDLE_FLAG_INHERIT, 0) != 0;
}

bool MakeStreams(int input, Streams &s) {
    if (!InheritablePipe(s.readOut, s.out) || !InheritablePipe(s.readErr, s.err)) return false;
    if (input < 0) {
        SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
        s.input = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                              OPEN_EXISTING, 0, nullptr);
        return s.input != INVALID_HANDLE_VALUE;
    }
    auto given = reinterpret_cast<HANDLE>(_get_osfhandle(input));
    if (given == INVALID_HANDLE_VALUE) return false;
    return DuplicateHandle(GetCurrentProcess(), given, GetCurrentProcess(), &s.input, 0, TRUE,
                           DUPLICATE_SAME_ACCESS) != 0;
}

// Starts the child suspended, puts it in its job, then lets it run. The process and thread handles, or
// false with errno set.
bool Start(const ChildRun &run, HANDLE job, Streams &s, PROCESS_INFORMATION &process) {
    std::wstring line = CommandLine(run), path = Wide(run.path), folder = Wide(run.folder);
    std::wstring environment = EnvironmentBlock(run.environment);
    std::lock_guard<std::mutex> hold(gStartLock);
    if (!MakeStreams(run.input, s)) {
        errno = ErrnoOf(GetLastError());
        CloseAll({s.input, s.out, s.err});
        s.input = s.out = s.err = nullptr;
        return false;
    }
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = s.input;
    startup.hStdOutput = s.out;
    startup.hStdError = s.err;
    // A process group of its own: a Ctrl+C at the console reaches this process alone, which ends the
    // children itself, as on other systems.
    DWORD flags = CREATE_SUSPENDED | CREATE_UNICODE_ENVIRONMENT | CREATE_NEW_PROCESS_GROUP;
    BOOL started =
        CreateProcessW(path.c_str(), line.data(), nullptr, nullptr, TRUE, flags, environment.data(),
                       folder.empty() ? nullptr : folder.c_str(), &startup, &process);
    DWORD error = GetLastError();
    CloseAll({s.input, s.out, s.err});
    s.input = s.out = s.err = nullptr;
    if (!started) {
        errno = ErrnoOf(error);
        return false;
    }
    if (!AssignProcessToJobObject(job, process.hProcess)) {
        errno = ErrnoOf(GetLastError());
        TerminateProcess(process.hProcess, kInterruptedExit);
        CloseAll({process.hProcess, process.hThread});
        return false;
    }
    ResumeThread(process.hThread);
    return true;
}

// Reads a stream to its end, keeping at most `limit` bytes.
void Drain(HANDLE from, std::string &into, size_t limit, bool &truncated) {
    char buffer[65536];
    DWORD n = 0;
    while (ReadFile(from, buffer, sizeof buffer, &n, nullptr) && n > 0) {
        size_t room = into.size() < limit ? limit - into.size() : 0;
        size_t keep = room < n ? room : n;
        into.append(buffer, keep);
        if (keep < n) truncated = true;
    }
}

// Waits for the child within its time; what it started ends with it.
void Await(HANDLE job, HANDLE process, const ChildRun &run, ChildResult &result) {
    ULONGLONG start = GetTickCount64();
    auto limitMs = static_cast<ULONGLONG>(run.wallSeconds * 1000);
    for (;;) {
        DWORD wait = INFINITE;
        if (run.wallSeconds > 0) {
            ULONGLONG spent = GetTickCount64() - start;
            wait =
                spent >= limitMs ? 0 : static_cast<DWORD>(std::min<ULONGLONG>(limitMs - spent, 1000 * 1000));
        }
        if (WaitForSingleObject(process, wait) != WAIT_TIMEOUT) break;
        if (run.wallSeconds > 0 && GetTickCount64() - start >= limitMs) {
            result.timedOut = true;
            TerminateJobObject(job, kTimedOutExit);
            WaitForSingleObject(process, INFINITE);
            break;
        }
    }
    TerminateJobObject(job, kInterruptedExit);
}

ULONGLONG UserTime(HANDLE process) {
    FILETIME created, ended, kernel, user;
    if (!GetProcessTimes(process, &created, &ended, &kernel, &user)) return 0;
    return (static_cast<ULONGLONG>(user.dwHighDateTime) << 32) | user.dwLowDateTime;
}

} // namespace

ChildResult RunChild(const ChildRun &run) {
    ChildResult result;
    if (gEnding.load()) {
        result.errors = "the work is being stopped";
        result.startError = EINTR;
        return result;
    }
    HANDLE job = MakeJob(run.limits);
    Streams s;
    PROCESS_INFORMATION process{};
    if (job == nullptr || !Start(run, job, s, process)) {
        result.startError = job == nullptr ? ErrnoOf(GetLastError()) : errno;
        result.errors = std::strerror(result.startError);
        CloseAll({job, s.readOut, s.readErr});
        return result;
    }
    Register(job);
    bool errTruncated = false;
    try {
        std::thread errors(Drain, s.readErr, std::ref(result.errors), run.outputLimit,
                           std::ref(errTruncated));
        std::thread output(Drain, s.readOut, std::ref(result.output), run.outputLimit,
                           std::ref(result.truncated));
        Await(job, process.hProcess, run, result);
        output.join();
        errors.join();
    } catch (const std::system_error &failure) {
        // No thread to read with: the child is ended and reported as not started.
        TerminateJobObject(job, kInterruptedExit);
        WaitForSingleObject(process.hProcess, INFINITE);
        result.startError = EAGAIN;
        result.errors = failure.what();
    }
    Unregister(job);
    DWORD code = 0;
    if (result.startError == 0 && GetExitCodeProcess(process.hProcess, &code)) {
        result.exitCode = static_cast<int>(code);
        if (!result.timedOut && code != 0 && run.limits.cpuSeconds != 0 &&
            UserTime(process.hProcess) >= static_cast<ULONGLONG>(run.limits.cpuSeconds) * 10'000'000)
            result.limit = ChildLimit::CpuSeconds;
    }
    CloseAll({process.hProcess, process.hThread, job, s.readOut, s.readErr});
    return result;
}

namespace {

// On the system's thread for console events: the children end, then the cleanup runs, then the process
// ends as Ctrl+C ends a console program.
BOOL WINAPI OnConsoleEvent(DWORD event) {
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT) return FALSE;
    {
        std::lock_guard<std::mutex> hold(gChildrenLock);
        if (gEnding.exchange(true)) return TRUE;
        for (HANDLE job : gJobs) TerminateJobObject(job, kInterruptedExit);
    }
    // The threads that started the children wait for them; the scratch files go once they are gone.
    for (int wait = 0; wait < 200; ++wait) {
        {
            std::lock_guard<std::mutex> hold(gChildrenLock);
            if (gJobs.empty()) break;
        }
        Sleep(10);
    }
    if (gCleanup != nullptr) gCleanup();
    std::fflush(nullptr);
    ExitProcess(kInterruptedExit);
}

} // namespace

bool EndChildrenOnSignal(void (*cleanup)()) {
    static bool installed = false;
    if (installed) return true;
    gCleanup = cleanup;
    if (!SetConsoleCtrlHandler(OnConsoleEvent, TRUE)) {
        errno = ErrnoOf(GetLastError());
        return false;
    }
    installed = true;
    return true;
}

bool EndingBySignal() {
    return gEnding.load();
}

void WaitIfEnding() {
    // The handler of the console event ends the process once the children are gone.
    while (gEnding.load()) Sleep(INFINITE);
}

std::string MakeScratchFolder(const std::string &prefix) {
    wchar_t temporary[MAX_PATH + 1];
    DWORD len = GetTempPathW(MAX_PATH + 1, temporary);
    if (len == 0 || len > MAX_PATH) {
        errno = ENOENT;
        return {};
    }
    std::string base = Utf8(std::wstring_view(temporary, len));
    for (unsigned attempt = 0; attempt < 100; ++attempt) {
        std::string folder = base + prefix + std::to_string(GetCurrentProcessId()) + "-" +
                             std::to_string(GetTickCount64() + attempt);
        if (CreateDirectoryW(Wide(folder).c_str(), nullptr)) return folder;
        if (GetLastError() != ERROR_ALREADY_EXISTS) {
            errno = ErrnoOf(GetLastError());
            return {};
        }
    }
    errno = EEXIST;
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
