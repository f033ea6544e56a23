// The pool of worker processes that flies the guide's rockets. Its whole
// interface is flyRockets (guide.h); workers_win.cpp is the other way, for
// Windows: threads of the one process.
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <new>

#include "guide/guide.h"

namespace {

// The memory the workers share: the counter, the stop flag, then one
// result per rocket.
struct SharedRun {
    std::atomic<int> next;
    std::atomic<int> stop;
    FlightResult results[1];
};
static_assert(std::atomic<int>::is_always_lock_free, "the workers share the counter without locks");

size_t sharedSize(size_t count) { return offsetof(SharedRun, results) + sizeof(FlightResult) * (count ? count : 1); }

void workOn(SharedRun* run, const std::vector<GuideRocket>& rockets, const FlightPlan& plan) {
    int count = static_cast<int>(rockets.size());
    while (run->stop.load(std::memory_order_relaxed) == 0) {
        int index = run->next.fetch_add(1, std::memory_order_relaxed);
        if (index >= count) return;
        FlightResult result;
        flyRocket(rockets[index], plan, result);
        run->results[index] = result;
    }
}

void flyHere(const std::vector<GuideRocket>& rockets, const FlightPlan& plan, std::vector<FlightResult>& results) {
    for (size_t i = 0; i < rockets.size(); ++i) flyRocket(rockets[i], plan, results[i]);
}

std::string howItEnded(int status) {
    if (WIFSIGNALED(status)) {
        return "a worker was ended by signal " + std::to_string(WTERMSIG(status)) + " (" +
               strsignal(WTERMSIG(status)) + ")";
    }
    if (WIFEXITED(status)) return "a worker ended with status " + std::to_string(WEXITSTATUS(status));
    return "a worker was lost";
}

}  // namespace

bool flyRockets(const std::vector<GuideRocket>& rockets, const FlightPlan& plan, int jobs,
                std::vector<FlightResult>& results, std::string& fallback, std::string& error) {
    size_t count = rockets.size();
    results.assign(count, FlightResult{});
    fallback.clear();
    if (jobs > static_cast<int>(count)) jobs = static_cast<int>(count);
    if (jobs <= 1) {
        flyHere(rockets, plan, results);
        return true;
    }

    size_t size = sharedSize(count);
    void* memory = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED) {
        fallback = std::string("no shared memory for worker processes (") + std::strerror(errno) + ")";
        flyHere(rockets, plan, results);
        return true;
    }
    auto* run = static_cast<SharedRun*>(memory);
    new (&run->next) std::atomic<int>(0);
    new (&run->stop) std::atomic<int>(0);
    for (size_t i = 0; i < count; ++i) run->results[i] = FlightResult{};

    // Nothing buffered may be written twice by a worker.
    std::fflush(nullptr);
    const pid_t parent = getpid();
    std::vector<pid_t> workers;
    int forkError = 0;
    for (int j = 0; j < jobs; ++j) {
        pid_t pid = fork();
        if (pid == 0) {
            // A worker ends with the parent; one whose parent ended before
            // this line ran would not get the signal, so it checks.
            if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || getppid() != parent) _exit(1);
            workOn(run, rockets, plan);
            _exit(0);  // no exit handlers: they belong to the parent
        }
        if (pid < 0) {
            forkError = errno;
            break;
        }
        workers.push_back(pid);
    }
    if (workers.empty()) {
        munmap(memory, size);
        fallback = std::string("no worker process could be started (") + std::strerror(forkError) + ")";
        flyHere(rockets, plan, results);
        return true;
    }

    // The first worker that ends badly stops the others at once.
    bool ok = true;
    size_t running = workers.size();
    while (running > 0) {
        int status = 0;
        pid_t pid = waitpid(-1, &status, 0);
        if (pid < 0) {
            if (errno == EINTR) continue;
            if (ok) error = "a worker was lost";
            ok = false;
            break;
        }
        bool ours = false;
        for (pid_t& worker : workers) {
            if (worker != pid) continue;
            worker = 0;
            ours = true;
        }
        if (!ours) continue;
        --running;
        if (status == 0 || !ok) continue;
        ok = false;
        error = howItEnded(status);
        run->stop.store(1);
        for (pid_t worker : workers)
            if (worker > 0) kill(worker, SIGKILL);
    }
    if (ok) {
        for (size_t i = 0; i < count; ++i) {
            results[i] = run->results[i];
            if (run->results[i].done != 1) {
                ok = false;
                error = "a rocket was left unflown by the workers";
            }
        }
    }
    munmap(memory, size);
    return ok;
}
