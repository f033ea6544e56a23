// Flights on records of their own, two in one loop, and several at once on the pool.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "platform/threads.h"
#include "tests/support/test_rocket.h"

namespace {

// Stricter than ==: a NaN matches the same NaN, while 0.0 and -0.0 differ. Any padding counts too,
// so both records must start out alike.
bool sameBits(const void* a, const void* b, size_t size) { return std::memcmp(a, b, size) == 0; }

// Each flight's own records, from a start of zeros, for launch mass 0.05 + i/100 kg.
struct Flights {
    // Sized before the workers start and never resized while they run, so each flight writes to
    // its own element without a lock.
    std::vector<FlightState> states;
    std::vector<FlightSummary> summaries;
    FlightTables tables;
};

int flyOne(int i, void* context) {
    auto& flights = *static_cast<Flights*>(context);
    RocketParameters r = rocket;
    r.launchMass = 0.05 + i / 100.0;
    flyFlight(r, flights.tables, flights.states[i], flights.summaries[i], 0.01, nullptr);
    return 0;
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
        flyRecord(0.01, nullptr);
        states.push_back(state);
        summaries.push_back(summary);
    }
    example.install();
    for (int workers : {1, 3, 16, 64}) {
        SCOPED_TRACE(workers);
        Flights flights{std::vector<FlightState>(count), std::vector<FlightSummary>(count), flightTables(rocket)};
        WorkerPool pool;
        ASSERT_TRUE(runPool(pool, count, workers, flyOne, &flights));
        for (int i = 0; i < count; ++i) {
            EXPECT_TRUE(sameBits(&flights.states[i], &states[i], sizeof(FlightState))) << i;
            EXPECT_TRUE(sameBits(&flights.summaries[i], &summaries[i], sizeof(FlightSummary))) << i;
        }
    }
}

// Two flights in one loop give what each gives alone, whichever ends first
// and however: on the ground, at the time limit, before its first step, at a
// mass that runs out, or with values that are not numbers.
TEST(ParallelFlights, TwoInOneLoopAreEachAsAlone) {
    const double nan = std::nan("");
    TestRocket example = TestRocket::example();
    TestRocket odd{{0.0, nan, 0.9}, {0.5, 0.6, nan}, {0.0, 0.2, 1.4}, {0.0, 30.0, 0.0}};
    TestRocket drifting{{0.0, 0.004, 0.005, 1.0}, {40000.0, 40000.0, 0.5, 0.5}, {0.0, 0.01, 1499.99, 1500.0},
                        {0.0, 1.0, 1.0, 0.0}};
    struct Flown {
        const char* name;
        TestRocket* rocket;
        double launchMass, propellantMass;
    } flights[] = {
        {"the example", &example, 0.09, 0.01},   {"a heavier example", &example, 0.6, 0.01},
        {"no mass", &example, 0, 0.01},          {"a mass that runs out", &example, 0.005, 0.01},
        {"not numbers", &odd, 0.09, 0.01},       {"to the time limit", &drifting, 0.09, 0.01},
    };
    auto alone = [](Flown& f, FlightState& s, FlightSummary& u) {
        f.rocket->install(4.5e-4, f.launchMass, f.propellantMass);
        s = FlightState{};
        s.cd = 0.25;  // what a table that gives nothing leaves
        u = FlightSummary{};
        flyFlight(rocket, flightTables(rocket), s, u, 0.01, nullptr);
    };
    for (Flown& a : flights)
        for (Flown& b : flights) {
            SCOPED_TRACE(std::string(a.name) + " with " + b.name);
            FlightState sa, sb, pa, pb;
            FlightSummary ua, ub, qa, qb;
            alone(a, sa, ua);
            alone(b, sb, ub);
            a.rocket->install(4.5e-4, a.launchMass, a.propellantMass);
            RocketParameters ra = rocket;
            b.rocket->install(4.5e-4, b.launchMass, b.propellantMass);
            RocketParameters rb = rocket;
            pa = pb = FlightState{};
            pa.cd = pb.cd = 0.25;
            qa = qb = FlightSummary{};
            flyTwoFlights(ra, flightTables(ra), pa, qa, rb, flightTables(rb), pb, qb, 0.01);
            EXPECT_TRUE(sameBits(&pa, &sa, sizeof sa) && sameBits(&qa, &ua, sizeof ua));
            EXPECT_TRUE(sameBits(&pb, &sb, sizeof sb) && sameBits(&qb, &ub, sizeof ub));
            if (a.rocket == &drifting) {
                EXPECT_GT(ua.flightTime, 1800);
            }
        }
}

}  // namespace
