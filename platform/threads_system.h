// Internal to platform: what threads.cpp needs of the system's threads
// (threads_posix.cpp, threads_win.cpp).
#pragma once

#include "platform/threads.h"

// Takes jobs until none is left or the pool stops; what every thread runs.
void runPoolJobs(WorkerPool& pool);

// Starts up to `threads` threads that run runPoolJobs (pool.started of them;
// pool.startError says why one was not had), and joins them.
void startPoolThreads(WorkerPool& pool, int threads);
void joinPoolThreads(WorkerPool& pool);
