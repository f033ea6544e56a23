// The way down: steady rates against the closed form, a dual deployment's
// events against a hand calculation, and a flight without devices exactly
// as flyFlight flies it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "sim/sim.h"

namespace {

// A rocket of `dryMass` kg without body drag whose motor burns 1 s at ten
// times its weight.
struct Rocket {
    // The parameters point into these vectors, so they must outlive every flight and keep their
    // size. A copied Rocket would still point at the original's rows.
    std::vector<double> mach{0, 1}, cd{0, 0}, time{0, 0.01, 0.99, 1}, thrust;
    RocketParameters parameters{};

    Rocket(double dryMass, double siteAltitude, double bodyCd = 0) {
        // The 0.1 kg is the propellant, so the force is ten times the weight at launch: about 108
        // N for a dry mass of 1 kg.
        double force = 10 * (dryMass + 0.1) * standardGravity;
        thrust = {0, force, force, 0};
        cd = {bodyCd, bodyCd};
        parameters.referenceArea = 0.005;
        parameters.launchMass = dryMass + 0.1;
        parameters.propellantMass = 0.1;
        parameters.siteAltitude = siteAltitude;
        // The pointers are taken only after thrust and cd have their final contents, because
        // assigning to a vector may move its storage.
        parameters.dragTable = DragTable{2, mach.data(), cd.data()};
        parameters.thrustCurve = ThrustCurve{4, time.data(), thrust.data()};
        parameters = completedRocket(parameters);
    }
};

// The records are passed on as they stand, so the callers hand over zeroed ones; what the flight
// leaves in them can then be compared.
Descent fly(const Rocket& rocket, const Recovery& recovery, FlightState& s, FlightSummary& u,
            const FlightListener* listener = nullptr) {
    Descent descent;
    flyRecoveredFlight(rocket.parameters, flightTables(rocket.parameters), s, u, reportStep, recovery, listener,
                       descent);
    return descent;
}

Descent fly(const Rocket& rocket, const Recovery& recovery) {
    FlightState s{};
    FlightSummary u{};
    return fly(rocket, recovery, s, u);
}

// The zeros are the deployment time, the deployment height and the opening delay. The first two
// belong to the other triggers, and a delay of 0 opens the canopy at once.
RecoveryDevice atApogee(double dragArea) { return RecoveryDevice{dragArea, deployAtApogee, 0, 0, 0}; }

TEST(Recovery, SteadyRateMatchesTheClosedFormAtTheLandingAltitude) {
    const struct {
        double dryMass, dragArea, siteAltitude;
    } cases[] = {
        {0.1, 0.05, 0}, {0.5, 0.3, 0}, {2, 1.5, 0}, {2, 0.2, 1400}, {14, 5, 1400}, {14, 2, 0}, {0.5, 0.05, 2500},
    };
    for (const auto& c : cases) {
        Rocket rocket(c.dryMass, c.siteAltitude);
        Recovery recovery{1, {atApogee(c.dragArea)}};
        Descent descent = fly(rocket, recovery);
        // The dry mass counts here because the motor has burnt out long before landing. The air is
        // that of the site itself, at height 0 above it.
        double closed = steadyDescentRate(c.dryMass, c.dragArea, airDensity(c.siteAltitude, 0));
        SCOPED_TRACE(testing::Message() << c.dryMass << " kg, Cd·S " << c.dragArea << " m², site " << c.siteAltitude);
        // Stops at the first case that does not reach the ground, since the landing figures
        // compared below need a landing.
        ASSERT_EQ(descent.end, endBelowPad);
        EXPECT_NEAR(descent.devices[0].descentRate / closed, 1, 0.005);
        // With a single device its rate is the one at landing, so the two must be equal exactly
        // and not just nearly.
        EXPECT_EQ(descent.devices[0].descentRate, descent.landingSpeed);
        EXPECT_NEAR(descent.devices[0].timeUnder, descent.landingTime - descent.devices[0].openTime, 1e-9);
    }
}

// Falling from rest a distance x under quadratic drag of steady rate vt.
double timeFromRest(double x, double vt) {
    // Solves x = vt²/g · ln cosh(g·t/vt) for t. With vt = 10 m/s and x = 10 m the exponent is 0.98
    // and the time about 1.67 s, against 1.43 s without drag. The exponential overflows once
    // g·x/vt² passes about 709, so this suits moderate falls only.
    return vt / standardGravity * std::acosh(std::exp(standardGravity * x / (vt * vt)));
}
// Falling a distance x from v0 above the steady rate vt, slowing towards it.
double timeSlowing(double x, double v0, double vt) {
    // Needs v0 strictly above vt: at equal speeds atanh(1) is infinite, and below vt the argument
    // leaves its domain.
    double c = std::atanh(vt / v0);  // arcoth(v0 / vt)
    // The speed follows vt · coth(g·t/vt + c), where c is chosen so that it starts at v0.
    // Integrated, the distance is vt²/g · ln(sinh(g·t/vt + c) / sinh(c)), solved here for t.
    return vt / standardGravity * (std::asinh(std::sinh(c) * std::exp(standardGravity * x / (vt * vt))) - c);
}

TEST(Recovery, DualDeploymentEventsFallWhereAHandCalculationPutsThem) {
    Rocket rocket(1, 0);
    FlightState s{};
    FlightSummary u{};
    // A flight without devices supplies the apogee's time and height, which set the drogue's
    // deployment time and start the hand calculation.
    flyFlight(rocket.parameters, flightTables(rocket.parameters), s, u, reportStep, nullptr);
    const double apogeeTime = u.tHmax, apogee = u.hmax;
    // The drogue on the motor's ejection at the ideal delay, the main at 150 m.
    const double drogueArea = 0.1, mainArea = 1.0, mainHeight = 150, mass = 1;
    Recovery recovery{2,
                      {RecoveryDevice{drogueArea, deployAtTime, apogeeTime, 0, 0},
                       RecoveryDevice{mainArea, deployAtHeight, 0, mainHeight, 0}}};
    Descent descent = fly(rocket, recovery);
    ASSERT_EQ(descent.end, endBelowPad);
    const DeviceDescent& drogue = descent.devices[0];
    const DeviceDescent& main = descent.devices[1];

    // The ejection: the first step at or after its time.
    EXPECT_GE(drogue.deployTime, apogeeTime);
    // Half a step more than the one step expected, so that rounding in the summed time cannot fail
    // the test.
    EXPECT_LT(drogue.deployTime, apogeeTime + 1.5 * reportStep);
    // The main deploys at the first step at or below its height, so it may be low by what the
    // rocket falls in one step.
    EXPECT_LE(main.deployHeight, mainHeight);
    EXPECT_GT(main.deployHeight, mainHeight - 0.1);
    EXPECT_FALSE(main.atApogee);

    // By hand: from rest at the apogee under the drogue, in the air of the
    // middle of the fall, to 150 m; then both canopies slow it to their rate.
    double drogueRate = steadyDescentRate(mass, drogueArea, airDensity(0, (apogee + mainHeight) / 2));
    double mainTime = apogeeTime + timeFromRest(apogee - mainHeight, drogueRate);
    // By 150 m the drogue has long reached its steady rate, so this is the speed at which the
    // second stage of the fall begins.
    double atMain = steadyDescentRate(mass, drogueArea, airDensity(0, mainHeight));
    // The drogue stays open beside the main, so the drag areas add up: 1.1 m² in the air at 75 m.
    double bothRate = steadyDescentRate(mass, drogueArea + mainArea, airDensity(0, mainHeight / 2));
    double landingTime = mainTime + timeSlowing(mainHeight, atMain, bothRate);
    EXPECT_NEAR(main.deployTime, mainTime, 0.002 * mainTime) << "apogee " << apogee << " m at " << apogeeTime;
    EXPECT_NEAR(descent.landingTime, landingTime, 0.002 * landingTime);
    EXPECT_NEAR(drogue.descentRate / atMain, 1, 0.005);
    EXPECT_NEAR(descent.landingSpeed / steadyDescentRate(mass, drogueArea + mainArea, airDensity(0, 0)), 1, 0.005);
    // The drogue's time ends when the main opens, although its drag goes on to the ground; the
    // main's time ends at landing.
    EXPECT_NEAR(drogue.timeUnder, main.openTime - drogue.openTime, 1e-9);
    EXPECT_NEAR(main.timeUnder, descent.landingTime - main.openTime, 1e-9);
}

TEST(Recovery, OpeningDelayAndAMainAboveTheApogee) {
    Rocket rocket(1, 0);
    Recovery recovery{2,
                      {RecoveryDevice{0.1, deployAtApogee, 0, 0, 1.5},
                       RecoveryDevice{1.0, deployAtHeight, 0, 5000, 0}}};
    Descent descent = fly(rocket, recovery);
    const DeviceDescent& drogue = descent.devices[0];
    const DeviceDescent& main = descent.devices[1];
    EXPECT_TRUE(main.atApogee);
    EXPECT_EQ(main.deployTime, drogue.deployTime);
    // Deploying and opening are separate: both devices deploy at the apogee, but the main, without
    // a delay, opens 1.5 s before the drogue.
    EXPECT_EQ(main.openTime, main.deployTime);
    EXPECT_GE(drogue.openTime, drogue.deployTime + 1.5);
    EXPECT_LT(drogue.openTime, drogue.deployTime + 1.5 + 1.5 * reportStep);
    // Deployed at the top: hardly moving.
    EXPECT_LT(main.deploySpeed, 0.02);
    // No device deploys after the main: its rate is the landing's.
    EXPECT_EQ(main.descentRate, descent.landingSpeed);
}

TEST(Recovery, ADeploymentTimeBeforeLiftOffIsSaid) {
    Rocket rocket(1, 0);
    Recovery recovery{1, {RecoveryDevice{0.5, deployAtTime, -1, 0, 0}}};
    Descent descent = fly(rocket, recovery);
    EXPECT_TRUE(descent.beforeLiftOff);
    // The time of -1 s cannot be met, so the device deploys at lift-off and the flag reports it. A
    // time of 3 s, below, leaves the flag unset.
    EXPECT_EQ(descent.devices[0].deployTime, descent.liftOffTime);
    EXPECT_FALSE(fly(rocket, Recovery{1, {RecoveryDevice{0.5, deployAtTime, 3, 0, 0}}}).beforeLiftOff);
}

TEST(Recovery, ACanopyTooLargeEndsAtTheTimeLimit) {
    Rocket rocket(0.1, 0);
    // 1000 m² under 0.1 kg sinks at about 0.04 m/s, so the fall would take hours and the time
    // limit ends it first.
    Descent descent = fly(rocket, Recovery{1, {atApogee(1000)}});
    EXPECT_EQ(descent.end, endTimeLimit);
}

void countStep(void* context, const FlightState&, const FlightSummary&) { ++*static_cast<long*>(context); }

struct Passed {
    long steps = 0;
    // One counter for each event kind, indexed by the kind itself; this needs endEvent to be the
    // highest value.
    int events[endEvent + 1] = {};
};
void passStep(void* context, const FlightState&, const FlightSummary&) { ++static_cast<Passed*>(context)->steps; }
void passEvent(void* context, const FlightEvent& event, FlightCourse&) {
    ++static_cast<Passed*>(context)->events[event.kind];
}

TEST(Recovery, WithoutDevicesTheFlightIsFlyFlightsBitForBit) {
    // Once without body drag and once with it, so that the drag path is compared too.
    for (double bodyCd : {0.0, 0.5}) {
        Rocket rocket(1, 250, bodyCd);
        FlightState bare{}, recovered{};
        FlightSummary bareSummary{}, recoveredSummary{};
        long bareSteps = 0;
        FlightListener counter = stepListener(countStep, &bareSteps);
        flyFlight(rocket.parameters, flightTables(rocket.parameters), bare, bareSummary, reportStep, &counter);
        Passed passed;
        // This listener also receives events, while the plain flight's counts steps only;
        // listening for more must not change a single bit of the flight.
        FlightListener listener{&passed, passStep, passEvent, 1.0, nullptr, 0};
        Descent descent = fly(rocket, Recovery{0, {}}, recovered, recoveredSummary, &listener);
        // Comparing bytes is stricter than ==, as 0 and -0 differ, yet identical NaNs pass.
        EXPECT_EQ(std::memcmp(&bare, &recovered, sizeof bare), 0);
        EXPECT_EQ(std::memcmp(&bareSummary, &recoveredSummary, sizeof bareSummary), 0);
        EXPECT_EQ(passed.steps, bareSteps);
        EXPECT_EQ(passed.events[rodEndEvent], 1);
        EXPECT_EQ(passed.events[apogeeEvent], 1);
        EXPECT_EQ(passed.events[endEvent], 1);
        EXPECT_EQ(descent.landingTime, bareSummary.flightTime);
        // The impact velocity is negative on the way down, while the landing speed is a positive
        // figure.
        EXPECT_EQ(descent.landingSpeed, -bareSummary.impactVelocity);
    }
}

// A listener asks for its own wakes: a time, then a height on the way down.
struct Waker {
    // -1 stands for a wake that never came; it fails the lower bounds of 2.5 s and 99 m in the
    // test below.
    double timeAt = -1, heightAt = -1;
};
void wakeEvent(void* context, const FlightEvent& event, FlightCourse& course) {
    auto& waker = *static_cast<Waker*>(context);
    // Wakes are requested by writing to the course during an event. The height is set only at the
    // apogee, so it is met on the way down.
    if (event.kind == liftOffEvent) course.wakeTime = 2.5;
    if (event.kind == timeEvent) waker.timeAt = event.state->t;
    if (event.kind == apogeeEvent) course.wakeHeight = 100;
    if (event.kind == heightEvent) waker.heightAt = event.state->h;
}

TEST(Recovery, WakesComeAtTheFirstStepPastThem) {
    Rocket rocket(1, 0, 0.5);
    Waker waker;
    FlightListener listener{&waker, nullptr, wakeEvent, std::nan(""), nullptr, 0};
    FlightState s{};
    FlightSummary u{};
    flyFlight(rocket.parameters, flightTables(rocket.parameters), s, u, reportStep, &listener);
    EXPECT_GE(waker.timeAt, 2.5);
    EXPECT_LT(waker.timeAt, 2.5 + 1.5 * reportStep);
    EXPECT_LE(waker.heightAt, 100);
    // Without a canopy the rocket falls fast, so one step may carry it some way past 100 m; the
    // bound allows up to 1 m.
    EXPECT_GT(waker.heightAt, 99);
}

}  // namespace
