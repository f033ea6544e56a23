// The pool's threads on Windows: threads of the Win32 API.
#include <windows.h>

#include <cerrno>
#include <cstdlib>

#include "platform/threads_system.h"

namespace {

DWORD WINAPI workOn(LPVOID argument) {
    runPoolJobs(*static_cast<WorkerPool*>(argument));
    return 0;
}

}  // namespace

void startPoolThreads(WorkerPool& pool, int threads) {
    auto* handles = static_cast<HANDLE*>(std::malloc(sizeof(HANDLE) * static_cast<size_t>(threads)));
    if (handles == nullptr) {
        pool.startError = ENOMEM;
        return;
    }
    pool.threads = handles;
    // A thread that cannot be had leaves its share to the others; a job
    // needs little stack.
    for (int i = 0; i < threads; ++i) {
        handles[i] = CreateThread(nullptr, 256 * 1024, workOn, &pool, STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
        if (handles[i] == nullptr) {
            pool.startError = EAGAIN;
            break;
        }
        ++pool.started;
    }
}

void joinPoolThreads(WorkerPool& pool) {
    auto* handles = static_cast<HANDLE*>(pool.threads);
    for (int i = 0; i < pool.started; ++i) {
        WaitForSingleObject(handles[i], INFINITE);
        CloseHandle(handles[i]);
    }
    std::free(handles);
    pool.threads = nullptr;
    pool.started = 0;
}

int usableProcessors() {
    DWORD_PTR process = 0, system = 0;
    int count = 0;
    if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system)) {
        for (; process != 0; process &= process - 1) ++count;
    }
    return count > 0 ? count : 1;
}
