// The pool's threads on POSIX systems: pthreads with every signal blocked.
#include <pthread.h>
#include <signal.h>
#if defined(__linux__)
#include <sched.h>
#endif

#include <cerrno>
#include <cstdlib>
#include <thread>

#include "platform/threads_system.h"

namespace {

void* workOn(void* argument) {
    runPoolJobs(*static_cast<WorkerPool*>(argument));
    return nullptr;
}

}  // namespace

void startPoolThreads(WorkerPool& pool, int threads) {
    auto* handles = static_cast<pthread_t*>(std::malloc(sizeof(pthread_t) * static_cast<size_t>(threads)));
    if (handles == nullptr) {
        pool.startError = ENOMEM;
        return;
    }
    pool.threads = handles;
    // A thread that cannot be had leaves its share to the others. A job
    // needs little stack: a small one is quicker to set up.
    pthread_attr_t attributes;
    bool small = pthread_attr_init(&attributes) == 0;
    if (small) pthread_attr_setstacksize(&attributes, 256 * 1024);
    // Signals go to the caller's thread, which handles the terminal and keys.
    sigset_t all, former;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &former);
    for (int i = 0; i < threads; ++i) {
        int error = pthread_create(&handles[i], small ? &attributes : nullptr, workOn, &pool);
        if (error != 0) {
            pool.startError = error;
            break;
        }
        ++pool.started;
    }
    pthread_sigmask(SIG_SETMASK, &former, nullptr);
    if (small) pthread_attr_destroy(&attributes);
}

void joinPoolThreads(WorkerPool& pool) {
    auto* handles = static_cast<pthread_t*>(pool.threads);
    for (int i = 0; i < pool.started; ++i) pthread_join(handles[i], nullptr);
    std::free(handles);
    pool.threads = nullptr;
    pool.started = 0;
}

int usableProcessors() {
#if defined(__linux__)
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
    int count = CPU_COUNT(&set);
#else
    int count = static_cast<int>(std::thread::hardware_concurrency());
#endif
    return count > 0 ? count : 1;
}
