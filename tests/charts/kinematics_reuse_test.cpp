// The kinematics chart takes its curves from the force chart's flight only
// while nothing its own flight depends on has changed.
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
        simulateFlight(0.001, noObserver);
        drawForceChart();
        between(example);
        TestRocket copy = example;
        if (flyAgain) copy.install(rocket.referenceArea, rocket.launchMass, rocket.propellantMass, rocket.siteAltitude);
        drawKinematicsChart();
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

}  // namespace
