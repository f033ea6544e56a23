// The pool of worker threads: every job once and in its slot, a failing
// job, a stop from a signal mid-run, and one worker against many.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/time.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "platform/threads.h"

namespace {

struct Slots {
    explicit Slots(size_t count) : calls(count) {}
    std::vector<std::atomic<int>> calls;
    std::vector<int> order;  // indices in the order they ran (one worker only)
    int failAt = -1;
};

int note(int index, void* context) {
    auto& slots = *static_cast<Slots*>(context);
    slots.calls[static_cast<size_t>(index)].fetch_add(1);
    return index == slots.failAt ? 1 : 0;
}

int noteInOrder(int index, void* context) {
    static_cast<Slots*>(context)->order.push_back(index);
    return note(index, context);
}

TEST(WorkerPool, EveryJobOnceForAnyCountOfWorkers) {
    for (int count : {0, 1, 7, 100})
        for (int workers : {-1, 0, 1, 2, 15, 200}) {
            SCOPED_TRACE(std::to_string(count) + " jobs on " + std::to_string(workers));
            Slots slots(100);
            WorkerPool pool;
            EXPECT_TRUE(runPool(pool, count, workers, note, &slots));
            EXPECT_EQ(pool.done.load(), count);
            for (int i = 0; i < 100; ++i) ASSERT_EQ(slots.calls[static_cast<size_t>(i)].load(), i < count ? 1 : 0);
        }
}

TEST(WorkerPool, OneWorkerRunsTheJobsInTheirOrder) {
    Slots slots(50);
    WorkerPool pool;
    ASSERT_TRUE(runPool(pool, 50, 1, noteInOrder, &slots));
    ASSERT_EQ(slots.order.size(), 50u);
    for (int i = 0; i < 50; ++i) EXPECT_EQ(slots.order[static_cast<size_t>(i)], i);
}

TEST(WorkerPool, AFailedJobIsReportedAndNoJobIsTakenAfterIt) {
    Slots slots(1000);
    slots.failAt = 5;
    WorkerPool pool;
    EXPECT_FALSE(runPool(pool, 1000, 1, noteInOrder, &slots));
    EXPECT_EQ(pool.failed.load(), 6);
    EXPECT_EQ(pool.done.load(), 6);  // 0 to 5, the failed one included
    EXPECT_EQ(slots.order.back(), 5);

    // On several threads the jobs under way end as they would; the rest are left.
    Slots many(100000);
    many.failAt = 10;
    WorkerPool manyPool;
    EXPECT_FALSE(runPool(manyPool, 100000, 8, note, &many));
    EXPECT_EQ(manyPool.failed.load(), 11);
    EXPECT_LT(manyPool.done.load(), 100000);
    EXPECT_EQ(many.calls[10].load(), 1);
}

WorkerPool* stopping = nullptr;
void stopOnSignal(int) { requestPoolStop(*stopping); }

int slowJob(int, void*) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    return 0;
}

TEST(WorkerPool, ASignalStopsThePoolAtOnce) {
    struct sigaction action {}, former{};
    action.sa_handler = stopOnSignal;
    sigemptyset(&action.sa_mask);
    ASSERT_EQ(sigaction(SIGALRM, &action, &former), 0);
    for (int workers : {1, 4}) {
        SCOPED_TRACE(workers);
        WorkerPool pool;
        stopping = &pool;
        // 10,000 jobs of 2 ms: 20 s on one worker; the signal comes after 30 ms.
        itimerval timer{{0, 0}, {0, 30000}};
        ASSERT_EQ(setitimer(ITIMER_REAL, &timer, nullptr), 0);
        auto started = std::chrono::steady_clock::now();
        EXPECT_FALSE(runPool(pool, 10000, workers, slowJob, nullptr));
        auto took = std::chrono::steady_clock::now() - started;
        EXPECT_LT(took, std::chrono::seconds(2));
        EXPECT_EQ(pool.failed.load(), 0);
        EXPECT_GT(pool.done.load(), 0);
        EXPECT_LT(pool.done.load(), 10000);
    }
    sigaction(SIGALRM, &former, nullptr);
    stopping = nullptr;
}

TEST(WorkerPool, StopLeavesOutTheJobsNotTaken) {
    // Begun on threads of their own while this thread goes on, as the sweep
    // begins its flights early; stopped before they are taken.
    WorkerPool pool;
    startPool(pool, 10000, 2, slowJob, nullptr);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    auto started = std::chrono::steady_clock::now();
    stopPool(pool);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(1));
    EXPECT_LT(pool.done.load(), 10000);
    EXPECT_EQ(pool.started, 0);  // joined
}

TEST(WorkerPool, UsableProcessorsIsAtLeastOne) { EXPECT_GE(usableProcessors(), 1); }

}  // namespace
