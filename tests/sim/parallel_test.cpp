// Flights on records of their own, and several of them at once.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <vector>

#include "tests/support/test_rocket.h"

namespace {

bool sameBits(const void* a, const void* b, size_t size) { return std::memcmp(a, b, size) == 0; }

// Each flight's own records, from a start of zeros, for launch mass 0.05 + i/100 kg.
struct Flights {
    std::vector<FlightState> states;
    std::vector<FlightSummary> summaries;
    FlightTables tables;
};

void flyOne(int i, void* context) {
    auto& flights = *static_cast<Flights*>(context);
    RocketParameters r = rocket;
    r.launchMass = 0.05 + i / 100.0;
    flyFlight(r, flights.tables, flights.states[i], flights.summaries[i], 0.01, NoObserver{});
}

TEST(ParallelFlights, OwnRecordsGiveWhatTheProcessWideRecordGets) {
    TestRocket example = TestRocket::example();
    example.install();
    const int count = 40;
    // One after another on the process-wide record.
    std::vector<FlightState> states;
    std::vector<FlightSummary> summaries;
    for (int i = 0; i < count; ++i) {
        state = FlightState{};
        summary = FlightSummary{};
        rocket.launchMass = 0.05 + i / 100.0;
        simulateFlight(0.01, nullptr);
        states.push_back(state);
        summaries.push_back(summary);
    }
    example.install();
    for (int workers : {1, 3, 16, 64}) {
        SCOPED_TRACE(workers);
        Flights flights{std::vector<FlightState>(count), std::vector<FlightSummary>(count), flightTables(rocket)};
        flyInParallel(count, workers, flyOne, &flights);
        for (int i = 0; i < count; ++i) {
            EXPECT_TRUE(sameBits(&flights.states[i], &states[i], sizeof(FlightState))) << i;
            EXPECT_TRUE(sameBits(&flights.summaries[i], &summaries[i], sizeof(FlightSummary))) << i;
        }
    }
}

std::atomic<int> calls[100];
void count(int i, void*) { calls[i].fetch_add(1); }

TEST(ParallelFlights, EveryIndexOnceForAnyCountOfWorkers) {
    for (int n : {0, 1, 7, 100})
        for (int workers : {-1, 0, 1, 2, 15, 200}) {
            for (auto& c : calls) c = 0;
            flyInParallel(n, workers, count, nullptr);
            for (int i = 0; i < 100; ++i) ASSERT_EQ(calls[i].load(), i < n ? 1 : 0) << n << " " << workers;
        }
}

}  // namespace
