// The guide's flights on Windows: there is no fork, and the simulation's
// record is one per process, so every rocket is flown in this process, one
// after another, whatever --jobs says. The results are the ones the workers
// give elsewhere, so the output is the same for every number of jobs.
#include "guide/guide.h"

#include <windows.h>

int usableCores() {
    DWORD count = GetActiveProcessorCount(ALL_PROCESSOR_GROUPS);
    return count > 0 ? static_cast<int>(count) : 1;
}

bool flyRockets(const std::vector<GuideRocket>& rockets, const FlightPlan& plan, int,
                std::vector<FlightResult>& results, std::string& fallback, std::string&) {
    fallback.clear();
    results.assign(rockets.size(), FlightResult{});
    for (size_t i = 0; i < rockets.size(); ++i) flyRocket(rockets[i], plan, results[i]);
    return true;
}
