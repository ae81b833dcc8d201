#include "platform/stack.h"

#include <cstddef>
#include <cstdlib>
#include <pthread.h>
#include <sys/mman.h>

// Reserved sizes, tried in turn where the address space is limited (ulimit -v).
static const size_t kStacks[] = {size_t{64} << 30, size_t{4} << 30, size_t{256} << 20};
static const size_t kGuardSize = size_t{1} << 16;

// The work the thread runs.
static void (*gWork)();

static void *Start(void *) {
    gWork();
    return nullptr;
}

void RunOnLargeStack(void (*work)()) {
    gWork = work;
    for (size_t size : kStacks) {
        void *stack = mmap(nullptr, size, PROT_READ | PROT_WRITE,
                           MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_STACK, -1, 0);
        if (stack == MAP_FAILED) continue;
        pthread_attr_t attr;
        pthread_t thread;
        // A guard at the low end turns an overflow into a fault instead of a write into other memory.
        if (mprotect(stack, kGuardSize, PROT_NONE) == 0 && pthread_attr_init(&attr) == 0 &&
            pthread_attr_setstack(&attr, stack, size) == 0 &&
            pthread_create(&thread, &attr, Start, nullptr) == 0) {
            // The thread ends the process itself.
            pthread_join(thread, nullptr);
        }
        munmap(stack, size);
    }
    work();
    std::abort();
}
