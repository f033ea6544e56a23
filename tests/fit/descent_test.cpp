// The fit's way down on the shared logs: Prometheus's drogue and main, their
// rates and change against what the log reads, the model following the log
// down; Cavour's ballistic fall with no device invented.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

#include "fit/fit.h"

namespace {

const std::string flights = std::string(RKT_SOURCE_DIR) + "/tests/fit/flights/";

struct Flight {
    FlightLog log;
    FlightMarks marks;
    RocketRows rows;
};

void load(const char* logFile, const char* motorFile, double diameter, double dryMass, double cd, double site,
          Flight& flight) {
    std::string text, error;
    ASSERT_TRUE(readLogFile(flights + logFile, text, error)) << error;
    ASSERT_TRUE(parseLog(text, logFile, LogChoice{}, flight.log, error)) << error;
    ASSERT_TRUE(findFlightMarks(flight.log, flight.marks, error)) << error;
    std::vector<Motor> motors;
    ASSERT_TRUE(readMotorFile(flights + motorFile, motors, error)) << error;
    Airframe airframe{};
    airframe.referenceArea = std::numbers::pi * diameter * diameter / 4e6;
    airframe.dryMass = dryMass;
    airframe.siteAltitude = site;
    airframe.drag = DragRows{{0}, {cd}};
    flight.rows = rocketFor(motors.front(), airframe);
}

// The log's mean rate between two of its times, read off its samples.
double logRate(const Flight& flight, double from, double to) {
    auto at = [&](double t) {
        size_t i = 0;
        while (flight.log.t[i] < t) ++i;
        return flight.log.h[i];
    };
    return (at(from) - at(to)) / (to - from);
}

TEST(FitDescent, PrometheusDrogueAndMain) {
    Flight flight;
    // The Cd the fit finds for its apogee (the report's).
    load("prometheus_2022_TeleMetrum.csv", "Cesaroni_7579M1520-P.eng", 139.7, 13.93, 0.2795, 1401, flight);
    LogDescent descent;
    std::string error;
    ASSERT_TRUE(readLogDescent(flight.log, flight.marks, descent, error)) << error;
    ASSERT_EQ(descent.devices, 2);
    // The log: the altimeter's state turns to main at 158.0 s (453 m); the
    // rates read between whole seconds well inside each part.
    EXPECT_GE(descent.changeTime, 158.0);
    EXPECT_LE(descent.changeTime, 160.5);
    EXPECT_NEAR(descent.firstRate, logRate(flight, 40, 150), 0.5);
    EXPECT_NEAR(descent.secondRate, logRate(flight, 165, 215), 0.2);
    EXPECT_TRUE(descent.landed);

    DescentFit fit;
    fitDescent(flight.rows, descent, 900, 3000, nullptr, fit);
    EXPECT_NEAR(fit.modelFirstRate / descent.firstRate, 1, 0.002);
    EXPECT_NEAR(fit.modelSecondRate / descent.secondRate, 1, 0.002);
    EXPECT_GT(fit.firstArea, 0);
    EXPECT_GT(fit.secondArea, fit.firstArea);
    EXPECT_NEAR(fit.firstCd, fit.firstArea / (std::numbers::pi * 0.9 * 0.9 / 4), 1e-12);

    // The model with that recovery lands when the log does (both clocks start
    // at ignition within a few tenths of a second).
    Trajectory path;
    flyRecoveredTrajectory(flight.rows, fit.recovery, nullptr, path);
    EXPECT_NEAR(path.t.back(), descent.landingTime, 3);
    for (double t : {60.0, 120.0, 170.0, 200.0})
        EXPECT_NEAR(heightAtTime(path, t), heightAtTime(Trajectory{flight.log.t, flight.log.h, {}}, t) - flight.marks.padLevel,
                    60)
            << "at " << t << " s";
}

// In the log's own air (its pad's 34.0 C and 864.3 hPa) with the Cd fitted
// in that air, the way down flies in the same air as the way up: the model's
// apogee is the log's, and the rates are met as in the standard air.
TEST(FitDescent, TheWayDownFliesInTheAirOfTheFit) {
    Flight flight;
    load("prometheus_2022_TeleMetrum.csv", "Cesaroni_7579M1520-P.eng", 139.7, 13.93, 0.3078, 1401, flight);
    LogDescent descent;
    std::string error;
    ASSERT_TRUE(readLogDescent(flight.log, flight.marks, descent, error)) << error;
    const DayAir air{34.0, 864.3, 0};
    DescentFit fit;
    fitDescent(flight.rows, descent, 900, 3000, &air, fit);
    EXPECT_NEAR(fit.modelFirstRate / descent.firstRate, 1, 0.002);
    EXPECT_NEAR(fit.modelSecondRate / descent.secondRate, 1, 0.002);
    Trajectory path;
    flyRecoveredTrajectory(flight.rows, fit.recovery, &air, path);
    EXPECT_NEAR(path.apogee.h, flight.marks.apogee, 0.005 * flight.marks.apogee);
}

TEST(FitDescent, CavourFellWithoutADevice) {
    Flight flight;
    load("cavour_altimeter.csv", "Cesaroni_3618L995-P.eng", 104, 8.219, 0.3568, 150, flight);
    LogDescent descent;
    std::string error;
    ASSERT_TRUE(readLogDescent(flight.log, flight.marks, descent, error)) << error;
    EXPECT_EQ(descent.devices, 0);
    EXPECT_GT(descent.firstRate, ballisticRate);
    DescentFit fit;
    fitDescent(flight.rows, descent, std::nan(""), std::nan(""), nullptr, fit);
    EXPECT_EQ(fit.recovery.deviceCount, 0);
    EXPECT_TRUE(std::isnan(fit.firstArea));
}

TEST(FitDescent, ALogThatEndsAtApogeeHasNoDescentToRead) {
    FlightLog log;
    std::string text = "time,altitude\n", error;
    for (int i = 0; i <= 100; ++i) {
        double t = i * 0.1;
        text += std::to_string(t) + "," + std::to_string(t < 5 ? 40 * t * t : 1000 - 40 * (t - 5) * (t - 5) + 0) + "\n";
    }
    ASSERT_TRUE(parseLog(text, "short.csv", LogChoice{"", "", unitMetres}, log, error))
        << error;
    FlightMarks marks;
    ASSERT_TRUE(findFlightMarks(log, marks, error)) << error;
    LogDescent descent;
    EXPECT_FALSE(readLogDescent(log, marks, descent, error));
    EXPECT_EQ(error.rfind("no descent to read", 0), 0u) << error;
}

}  // namespace
