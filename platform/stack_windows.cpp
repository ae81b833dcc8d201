#include "platform/stack.h"

#include <cstddef>
#include <cstdlib>
#include <windows.h>

// Reserved sizes, tried in turn; Windows commits the pages of a thread's stack as they are reached and
// ends the process with a stack overflow at the guard page below them.
static const size_t kStacks[] = {size_t{64} << 30, size_t{4} << 30, size_t{256} << 20};

// The work the thread runs.
static void (*gWork)();

static DWORD WINAPI Start(LPVOID) {
    gWork();
    return 0;
}

void RunOnLargeStack(void (*work)()) {
    gWork = work;
    for (size_t size : kStacks) {
        HANDLE thread =
            CreateThread(nullptr, size, Start, nullptr, STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
        if (thread == nullptr) continue;
        // The thread ends the process itself.
        WaitForSingleObject(thread, INFINITE);
        CloseHandle(thread);
    }
    work();
    std::abort();
}
