// The force chart takes its flight from the report's recorded flight, and
// the kinematics chart its curves from the force chart's flight, only while
// nothing their own flights depend on has changed: either way the charts and
// the record they leave are those of flying again.
#include <cmath>
#include <cstring>
#include <functional>

#include "support.h"

namespace {

struct Drawn {
    Snapshot screen;
    FlightState state;
    FlightSummary summary;
};

bool operator==(const Drawn& a, const Drawn& b) {
    return a.screen == b.screen && std::memcmp(&a.state, &b.state, sizeof a.state) == 0 &&
           std::memcmp(&a.summary, &b.summary, sizeof a.summary) == 0;
}

class KinematicsReuse : public ChartTest {
protected:
    // The report's flight and the force chart, then `between`, then the
    // kinematics chart; with `flyAgain` the rocket's tables move to copies
    // of themselves first, which makes the chart fly on its own.
    Drawn kinematics(const std::function<void(TestRocket&)>& between, bool flyAgain) {
        ChartRocket example = ChartRocket::example();
        example.install();
        flyRecord(0.001, noObserver);
        drawForceChart(chart);
        between(example);
        TestRocket copy = example;
        if (flyAgain) copy.install(rocket.referenceArea, rocket.launchMass, rocket.propellantMass, rocket.siteAltitude);
        drawKinematicsChart(chart);
        return Drawn{snapshot(), state, summary};
    }
};

TEST_F(KinematicsReuse, CurvesFromTheForceChartsFlightAreTheChartsOwn) {
    auto nothing = [](TestRocket&) {};
    EXPECT_TRUE(kinematics(nothing, false) == kinematics(nothing, true));
}

TEST_F(KinematicsReuse, AnyChangeInBetweenMakesTheChartFlyAgain) {
    struct Change {
        const char* name;
        std::function<void(TestRocket&)> apply;
    } changes[] = {
        {"a thrust value, in place", [](TestRocket& r) { r.thrust[1] = 20.0; }},
        {"a drag coefficient, in place", [](TestRocket& r) { r.cd[0] = 2.0; }},
        {"the reference area", [](TestRocket&) { rocket.referenceArea *= 4; }},
        {"the summary the axes come from", [](TestRocket&) { summary.hmax *= 2; }},
        {"the state the flight starts from", [](TestRocket&) { state.cd = 7; }},
    };
    Drawn unchanged = kinematics([](TestRocket&) {}, false);
    for (const Change& change : changes) {
        SCOPED_TRACE(change.name);
        Drawn reused = kinematics(change.apply, false);
        EXPECT_TRUE(reused == kinematics(change.apply, true));
        // The example's first step writes cd anew: that change shows in the
        // record the flight leaves, not on the screen.
        if (std::strcmp(change.name, "the state the flight starts from") != 0) {
            EXPECT_FALSE(reused.screen == unchanged.screen);
        }
    }
}

// The report's flight, recorded for the force chart or not, then `between`,
// then the force chart and the kinematics chart: the two screens and the
// record left.
struct TwoCharts {
    Snapshot force, kinematics;
    FlightState state;
    FlightSummary summary;
};

bool operator==(const TwoCharts& a, const TwoCharts& b) {
    return a.force == b.force && a.kinematics == b.kinematics &&
           std::memcmp(&a.state, &b.state, sizeof a.state) == 0 &&
           std::memcmp(&a.summary, &b.summary, sizeof a.summary) == 0;
}

class ForceReuse : public ChartTest {
protected:
    // `between` runs before the force chart, `afterForces` after it.
    TwoCharts charts(TestRocket rocketOfTest, const std::function<void(TestRocket&)>& between, bool recorded,
                     double launchMass = 0.09,
                     const std::function<void(TestRocket&)>& afterForces = [](TestRocket&) {}) {
        ChartRocket r{rocketOfTest};
        r.install(4.5e-4, launchMass);
        if (recorded) beginChartFlight(chart, 0.001);
        flyRecord(0.001, recorded ? recordChartStep : noObserver);
        if (recorded) endChartFlight(chart);
        between(r);
        TwoCharts drawn;
        drawForceChart(chart);
        drawn.force = snapshot();
        afterForces(r);
        drawKinematicsChart(chart);
        drawn.kinematics = snapshot();
        drawn.state = state;
        drawn.summary = summary;
        return drawn;
    }
};

TEST_F(ForceReuse, TheRecordedFlightDrawsWhatFlyingAgainDraws) {
    struct Change {
        const char* name;
        std::function<void(TestRocket&)> apply;
    } changes[] = {
        {"nothing", [](TestRocket&) {}},
        {"a thrust value, in place", [](TestRocket& r) { r.thrust[1] = 20.0; }},
        {"a drag coefficient, in place", [](TestRocket& r) { r.cd[0] = 2.0; }},
        {"the largest thrust", [](TestRocket&) { rocket.maxThrust *= 2; }},
        {"the summary the time axis comes from", [](TestRocket&) { summary.flightTime *= 2; }},
        {"the state the flight starts from", [](TestRocket&) { state.cd = 7; }},
        {"another flight in between", [](TestRocket&) { flyRecord(0.01, noObserver); }},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.name);
        EXPECT_TRUE(charts(TestRocket::example(), change.apply, true) ==
                    charts(TestRocket::example(), change.apply, false));
    }
}

TEST_F(ForceReuse, TheKinematicsChartTakesTheRecordOnlyWhileItStands) {
    auto nothing = [](TestRocket&) {};
    struct Change {
        const char* name;
        std::function<void(TestRocket&)> apply;
    } changes[] = {
        {"nothing", nothing},
        {"a thrust value, in place", [](TestRocket& r) { r.thrust[1] = 20.0; }},
        {"the summary the axes come from", [](TestRocket&) { summary.hmax *= 2; }},
        {"the state the flight starts from", [](TestRocket&) { state.cd = 7; }},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.name);
        EXPECT_TRUE(charts(TestRocket::example(), nothing, true, 0.09, change.apply) ==
                    charts(TestRocket::example(), nothing, false, 0.09, change.apply));
    }
    // The kinematics chart alone after the recorded flight.
    ChartRocket r{TestRocket::example()};
    r.install();
    beginChartFlight(chart, 0.001);
    flyRecord(0.001, recordChartStep);
    endChartFlight(chart);
    drawKinematicsChart(chart);
    Snapshot fromRecord = snapshot();
    r.install();
    flyRecord(0.001, noObserver);
    drawKinematicsChart(chart);
    EXPECT_TRUE(fromRecord == snapshot());
}

TEST_F(ForceReuse, FlightsThatCannotBeTakenFromTheRecordAreFlown) {
    auto nothing = [](TestRocket&) {};
    // No drag table: the coefficient is carried in from the record.
    TestRocket noDrag = TestRocket::example();
    noDrag.mach.clear();
    noDrag.cd.clear();
    EXPECT_TRUE(charts(noDrag, nothing, true) == charts(noDrag, nothing, false));
    // A table that gives nothing below Mach 0.1 (a row that is not a
    // number): the first steps take the coefficient the record holds, which
    // the recorded flight left otherwise than it found it.
    TestRocket gap = TestRocket::example();
    gap.mach = {0.0, std::nan(""), 0.1};
    EXPECT_TRUE(charts(gap, nothing, true) == charts(gap, nothing, false));
    // No mass: the flight ends before its first step.
    EXPECT_TRUE(charts(TestRocket::example(), nothing, true, 0) ==
                charts(TestRocket::example(), nothing, false, 0));
    // Longer than a record holds: a motor a little stronger than the weight
    // for 300 s, and a drag that holds the rocket below 1.4 m/s, up and down.
    TestRocket drifting{{0.0, 0.004, 0.005, 1.0},
                        {40000.0, 40000.0, 0.5, 0.5},
                        {0.0, 0.01, 299.99, 300.0},
                        {0.0, 1.0, 1.0, 0.0}};
    TwoCharts recorded = charts(drifting, nothing, true);
    ASSERT_GT(summary.flightTime * 1000, static_cast<double>(chartFlightSteps));
    EXPECT_TRUE(recorded == charts(drifting, nothing, false));
}

}  // namespace
