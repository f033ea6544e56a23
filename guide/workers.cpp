// The guide's rockets flown on the pool of worker threads, each on records
// of its own (flyRocket touches no process-wide data), each result in the
// slot of its rocket.
#include <cstring>

#include "guide/guide.h"
#include "platform/threads.h"

namespace {

struct GuideFlights {
    const std::vector<GuideRocket>* rockets;
    const FlightPlan* plan;
    std::vector<FlightResult>* results;
};

int flyOne(int index, void* context) {
    auto* flights = static_cast<GuideFlights*>(context);
    size_t i = static_cast<size_t>(index);
    flyRocket((*flights->rockets)[i], *flights->plan, (*flights->results)[i]);
    return 0;
}

}  // namespace

bool flyRockets(const std::vector<GuideRocket>& rockets, const FlightPlan& plan, int jobs,
                std::vector<FlightResult>& results, std::string& fallback, std::string& error) {
    fallback.clear();
    results.assign(rockets.size(), FlightResult{});
    GuideFlights flights{&rockets, &plan, &results};
    WorkerPool pool;
    bool done = runPool(pool, static_cast<int>(rockets.size()), jobs, flyOne, &flights);
    if (pool.startError != 0 && pool.started == 0)
        fallback = std::string("no worker thread could be started (") + std::strerror(pool.startError) + ")";
    if (!done) {
        error = "a rocket was left unflown";
        return false;
    }
    return true;
}
