// threads: one pool of worker threads for jobs that each touch only data of
// their own, the caller's thread among the workers.
//
// A pool runs run(index, context) once for every index from 0 to count - 1
// (jobs are taken in that order, so a caller that writes each result into a
// slot of its own index gets them in the order of the jobs, whatever the
// number of threads). A job returns 0 when it went well; any other value
// marks it failed, and no job is taken after it. requestPoolStop ends the
// taking of jobs at once (from any thread, or a signal handler: it is one
// atomic store); the jobs under way end as they would.
//
//   startPool   begins the jobs on up to `threads` threads of their own while
//               the caller goes on (none when threads <= 0, or when none can
//               be had: startError then says why, an errno value);
//   finishPool  runs the jobs not yet taken on the caller's thread too and
//               returns when all are done: true when every job ran and none
//               failed;
//   stopPool    leaves out the jobs not yet taken and waits for the others.
//
// The pool must stay where it is from start to finish or stop. Threads of a
// pool start with every signal blocked: signals go to the caller's thread,
// which handles the terminal and the keys. Nothing here prints or ends the
// process.
#pragma once

#include <atomic>

struct WorkerPool {
    int (*run)(int index, void* context);
    void* context;
    int count;
    std::atomic<int> next;    // the next index to take
    std::atomic<int> stop;    // 1: take no more jobs
    std::atomic<int> failed;  // the first failed job's index + 1, 0 for none
    std::atomic<int> done;    // jobs run to their end, failed ones included
    int started;              // threads running
    int startError;           // why a thread asked for was not had, 0 for none
    void* threads;            // their handles
};
static_assert(std::atomic<int>::is_always_lock_free, "a signal handler stops the pool with one store");

void startPool(WorkerPool& pool, int count, int threads, int (*run)(int index, void* context), void* context);
bool finishPool(WorkerPool& pool);
void stopPool(WorkerPool& pool);
void requestPoolStop(WorkerPool& pool);

// All jobs on `workers` threads at most, the caller's among them (startPool
// with workers - 1 threads, then finishPool); workers <= 1 runs them in
// order on the caller's thread. `pool` tells afterwards what happened.
bool runPool(WorkerPool& pool, int count, int workers, int (*run)(int index, void* context), void* context);

// The processors this process may run on (its affinity mask where the
// system has one, so that taskset is obeyed; else the machine's), at least 1.
int usableProcessors();
