// The flight's events: each once, at the step the listeners found before
// by watching every step, for a table of flights; and a listener that
// changes the drag area from an event on.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "tests/support/test_rocket.h"

namespace {

struct Told {
    FlightEventKind kind;
    long step;
    double t;
    int ejection;
    FlightEnd end;
    long stepsHeard;  // step calls before it
};

struct Heard {
    std::vector<FlightState> steps;
    std::vector<Told> events;
    double areaFromApogee = std::nan("");  // a drag area set at apogee
};

void hearStep(void* context, const FlightState& s, const FlightSummary&) {
    static_cast<Heard*>(context)->steps.push_back(s);
}

void hearEvent(void* context, const FlightEvent& event, FlightCourse& course) {
    auto& heard = *static_cast<Heard*>(context);
    heard.events.push_back(
        {event.kind, event.step, event.state->t, event.ejection, event.end, static_cast<long>(heard.steps.size())});
    if (event.kind == apogeeEvent && !std::isnan(heard.areaFromApogee)) course.referenceArea = heard.areaFromApogee;
}

// The first step for which `holds` is true, -1 for none.
template <typename Rule>
long firstStep(const std::vector<FlightState>& steps, Rule holds) {
    for (size_t i = 0; i < steps.size(); ++i)
        if (holds(i)) return static_cast<long>(i);
    return -1;
}

const Told* find(const Heard& heard, FlightEventKind kind, int ejection = -1) {
    const Told* found = nullptr;
    for (const Told& told : heard.events) {
        if (told.kind != kind || told.ejection != ejection) continue;
        EXPECT_EQ(found, nullptr) << "event " << kind << " told twice";
        found = &told;
    }
    return found;
}

struct FlightCase {
    const char* name;
    TestRocket rocket;
    double launchMass, dt, rodLength;
    FlightEnd end;
};

TEST(FlightEvents, EachOnceWhereTheStepsShowIt) {
    TestRocket example = TestRocket::example();
    TestRocket endless{{0.0}, {0.5}, {0.0, 10000.0}, {5.0, 5.0}};
    const FlightCase cases[] = {
        {"the example", example, 0.09, 0.001, 1.0, endBelowPad},
        {"never off the pad", example, 10.0, 0.001, 1.0, endNoLiftOff},
        {"thrust ends before the rod's end", example, 0.09, 0.001, 100.0, endBelowPad},
        {"to the time limit", endless, 0.09, 0.01, 1.0, endTimeLimit},
    };
    for (const FlightCase& c : cases) {
        SCOPED_TRACE(c.name);
        TestRocket r = c.rocket;
        r.install(c.rocket.mach.size() == 1 ? 1e-4 : 4.5e-4, c.launchMass, 0.01, c.rocket.mach.size() == 1 ? 0 : 250);
        const std::vector<double> ejections{rocket.burnTime + 1, rocket.burnTime + 3, 5000};
        Heard heard;
        FlightListener listener{&heard, hearStep, hearEvent, c.rodLength, ejections.data(),
                                static_cast<int>(ejections.size())};
        FlightState s{};
        FlightSummary u{};
        flyFlight(rocket, flightTables(rocket), s, u, c.dt, &listener);
        const std::vector<FlightState>& steps = heard.steps;
        ASSERT_FALSE(steps.empty());

        // Every event before its step's step call, in the order of the kinds.
        for (size_t i = 0; i < heard.events.size(); ++i) {
            const Told& told = heard.events[i];
            EXPECT_EQ(told.stepsHeard, told.step);
            if (told.kind != endEvent) {
                EXPECT_EQ(told.t, steps[static_cast<size_t>(told.step)].t);
            }
            if (i > 0) {
                EXPECT_GE(told.step, heard.events[i - 1].step);
            }
            if (i > 0 && told.step == heard.events[i - 1].step) {
                EXPECT_GE(told.kind, heard.events[i - 1].kind);
            }
        }
        auto stepOf = [&](FlightEventKind kind, int ejection = -1) {
            const Told* told = find(heard, kind, ejection);
            return told ? told->step : -1;
        };

        // Lift-off: the first step whose total force is not held at 0.
        long liftOff = firstStep(steps, [&](size_t i) { return steps[i].F > 0; });
        EXPECT_EQ(stepOf(liftOffEvent), liftOff);
        // The rod: the guide's rule, the first step whose h is the rod's length or more.
        EXPECT_EQ(stepOf(rodEndEvent), firstStep(steps, [&](size_t i) { return steps[i].h >= c.rodLength; }));
        EXPECT_EQ(stepOf(burnoutEvent),
                  firstStep(steps, [&](size_t i) { return steps[i].t >= rocket.burnTime; }));
        for (int e = 0; e < 3; ++e)
            EXPECT_EQ(stepOf(ejectionEvent, e),
                      firstStep(steps, [&](size_t i) { return steps[i].t >= ejections[static_cast<size_t>(e)]; }));
        // Apogee: the step after the top, whose time is the summary's tHmax.
        long apogee = stepOf(apogeeEvent);
        if (c.end == endBelowPad) {
            ASSERT_GT(apogee, 0);
            EXPECT_EQ(steps[static_cast<size_t>(apogee - 1)].t, u.tHmax);
            EXPECT_EQ(steps[static_cast<size_t>(apogee - 1)].h, u.hmax);
            EXPECT_GT(steps[static_cast<size_t>(apogee - 1)].v, 0);
            EXPECT_LE(steps[static_cast<size_t>(apogee)].v, 0);
        } else {
            EXPECT_EQ(apogee, -1);
        }
        const Told* end = find(heard, endEvent);
        ASSERT_NE(end, nullptr);
        EXPECT_EQ(&heard.events.back(), end);
        EXPECT_EQ(end->step, static_cast<long>(steps.size()));
        EXPECT_EQ(end->t, u.flightTime);
        EXPECT_EQ(end->end, c.end);

        if (c.end == endNoLiftOff) {
            EXPECT_EQ(liftOff, -1);
        }
        if (c.rodLength == 100.0) {
            EXPECT_LT(stepOf(burnoutEvent), stepOf(rodEndEvent));
        }
        if (c.end == endTimeLimit) {
            EXPECT_GT(u.flightTime, flightTimeLimit);
        }

        // The same flight without a listener leaves the same records.
        FlightState bareState{};
        FlightSummary bareSummary{};
        flyFlight(rocket, flightTables(rocket), bareState, bareSummary, c.dt, nullptr);
        EXPECT_EQ(std::memcmp(&bareState, &s, sizeof s), 0);
        EXPECT_EQ(std::memcmp(&bareSummary, &u, sizeof u), 0);
    }
}

TEST(FlightEvents, ADragAreaSetAtApogeeHoldsFromTheNextStep) {
    TestRocket example = TestRocket::example();
    example.install();
    Heard plain, chute;
    chute.areaFromApogee = 0.05;
    for (Heard* heard : {&plain, &chute}) {
        FlightListener listener{heard, hearStep, hearEvent, std::nan(""), nullptr, 0};
        FlightState s{};
        FlightSummary u{};
        flyFlight(rocket, flightTables(rocket), s, u, reportStep, &listener);
    }
    long apogee = find(chute, apogeeEvent)->step;
    ASSERT_GT(apogee, 0);
    // Up to the apogee's step the flights are one; after it the chute falls slower.
    for (long i = 0; i <= apogee + 1; ++i)
        ASSERT_EQ(std::memcmp(&plain.steps[static_cast<size_t>(i)].t, &chute.steps[static_cast<size_t>(i)].t,
                              sizeof(double) * 3),
                  0)
            << "step " << i;
    EXPECT_EQ(plain.steps[static_cast<size_t>(apogee)].Fa, chute.steps[static_cast<size_t>(apogee)].Fa);
    EXPECT_NE(plain.steps[static_cast<size_t>(apogee + 1)].Fa, chute.steps[static_cast<size_t>(apogee + 1)].Fa);
    EXPECT_GT(chute.steps.size(), 2 * plain.steps.size());
}

}  // namespace
