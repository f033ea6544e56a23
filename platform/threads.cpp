// The pool's taking of jobs, the same on every system.
#include "platform/threads.h"

#include "platform/threads_system.h"

namespace {

// Hands out job indexes to several threads through one shared atomic counter. beginPool resets the
// whole state before startPool creates a thread, so a pool may be used again only once its threads
// are joined. finishPool takes jobs beside them and then joins, while stopPool only joins.
void beginPool(WorkerPool& pool, int count, int (*run)(int index, void* context), void* context) {
    pool.run = run;
    pool.context = context;
    pool.count = count;
    pool.next.store(0);
    pool.stop.store(0);
    pool.failed.store(0);
    pool.done.store(0);
    pool.started = 0;
    pool.startError = 0;
    pool.threads = nullptr;
}

}  // namespace

void runPoolJobs(WorkerPool& pool) {
    while (pool.stop.load(std::memory_order_relaxed) == 0) {
        // fetch_add gives each index to one thread; next may end above count, since each thread
        // can overshoot once.
        int index = pool.next.fetch_add(1);
        if (index >= pool.count) return;
        if (pool.run(index, pool.context) != 0) {
            int none = 0;
            // The exchange succeeds only while failed is 0, so a later failure cannot replace the
            // recorded one. Index 0 is stored as 1.
            pool.failed.compare_exchange_strong(none, index + 1);
            pool.stop.store(1);
        }
        pool.done.fetch_add(1);
    }
}

void startPool(WorkerPool& pool, int count, int threads, int (*run)(int index, void* context), void* context) {
    beginPool(pool, count, run, context);
    if (threads > count) threads = count;
    if (threads > 0) startPoolThreads(pool, threads);
}

bool finishPool(WorkerPool& pool) {
    runPoolJobs(pool);
    joinPoolThreads(pool);
    return pool.failed.load() == 0 && pool.done.load() == pool.count;
}

void stopPool(WorkerPool& pool) {
    requestPoolStop(pool);
    joinPoolThreads(pool);
}

void requestPoolStop(WorkerPool& pool) { pool.stop.store(1); }

bool runPool(WorkerPool& pool, int count, int workers, int (*run)(int index, void* context), void* context) {
    startPool(pool, count, workers - 1, run, context);
    return finishPool(pool);
}
