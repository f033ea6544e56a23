// The guide's flights on Windows, which has no fork: the rockets fly on
// threads of this process, each on records of its own (flyRocket touches no
// process-wide data), so --jobs N flies N at once. Each result is written
// only by the thread that flew its rocket, and a rocket's result does not
// depend on the thread, so the output is the same for every --jobs.
#include "guide/guide.h"
#include "sim/sim.h"

namespace {

struct GuideFlights {
    const std::vector<GuideRocket>* rockets;
    const FlightPlan* plan;
    std::vector<FlightResult>* results;
};

void flyOne(int index, void* context) {
    auto* flights = static_cast<GuideFlights*>(context);
    size_t i = static_cast<size_t>(index);
    flyRocket((*flights->rockets)[i], *flights->plan, (*flights->results)[i]);
}

}  // namespace

bool flyRockets(const std::vector<GuideRocket>& rockets, const FlightPlan& plan, int jobs,
                std::vector<FlightResult>& results, std::string& fallback, std::string& error) {
    fallback.clear();
    results.assign(rockets.size(), FlightResult{});
    GuideFlights flights{&rockets, &plan, &results};
    flyInParallel(static_cast<int>(rockets.size()), jobs, flyOne, &flights);
    for (const FlightResult& result : results) {
        if (result.done != 1) {
            error = "a rocket was left unflown";
            return false;
        }
    }
    return true;
}
