// The day's air against an independent working of the same law, and
// flights in it beside the default path's.
#include <gtest/gtest.h>

#include <cmath>

#include "sim/sim.h"
#include "tests/support/test_rocket.h"

namespace {

// The law worked another way: ln p integrated numerically along the height
// (dp/dz = -rho g with rho from the partial pressures of dry air and vapour),
// the temperature falling 6.5 K/km up to 11 km above sea level.
struct Reference {
    double temperature, pressure, density, sound;
};

Reference reference(double celsius, double hpa, double humidity, double site, double h) {
    const double g = 9.80665, Rd = 287.05287, Rv = 461.5, L = 0.0065;
    const double T0 = celsius + 273.15, p0 = hpa * 100;
    const double e0 = humidity / 100 * 610.94 * std::exp(17.625 * celsius / (celsius + 243.04));
    const double x = e0 / p0;  // the vapour's share of the pressure, held with height
    const double top = std::max(0.0, 11000 - std::max(site, 0.0));
    auto T = [&](double z) { return z < top ? T0 - L * z : T0 - L * top; };
    // rho g / p = g ((1 - x) / Rd + x / Rv) / T
    auto slope = [&](double z) { return g * ((1 - x) / Rd + x / Rv) / T(z); };
    // Simpson's rule, split at the tropopause so that each piece is smooth.
    auto simpson = [&](double a, double b) {
        if (b <= a) return 0.0;
        const int n = 2000;
        double step = (b - a) / n, sum = slope(a) + slope(b);
        for (int i = 1; i < n; ++i) sum += (i % 2 ? 4 : 2) * slope(a + i * step);
        return sum * step / 3;
    };
    double lnFall = simpson(0, std::min(h, top)) + simpson(top, h);
    Reference r;
    r.temperature = T(h);
    r.pressure = p0 * std::exp(-lnFall);
    double e = x * r.pressure;
    r.density = (r.pressure - e) / (Rd * r.temperature) + e / (Rv * r.temperature);
    r.sound = std::sqrt(1.4 * Rd * r.temperature);
    return r;
}

double relative(double a, double b) { return std::fabs(a - b) / std::fabs(b); }

TEST(DayAir, MatchesAnIndependentWorkingAtThePadAnd1And5And10KmAboveIt) {
    struct Case {
        double celsius, hpa, humidity, site;
    };
    const Case cases[] = {
        {15, 1013.25, 0, 0},     // the standard day
        {31.9, 861.7, 40, 1480}, // a hot afternoon high up: 10 km above crosses the tropopause
        {-20, 1030, 100, 0},     // cold, saturated
        {45, 700, 100, 3000},
    };
    for (const Case& c : cases) {
        FlightAir air = flightAir(DayAir{c.celsius, c.hpa, c.humidity}, c.site);
        for (double h : {0.0, 1000.0, 5000.0, 10000.0}) {
            Reference r = reference(c.celsius, c.hpa, c.humidity, c.site, h);
            AirAtHeight a = airAt(air, h);
            SCOPED_TRACE(testing::Message() << c.celsius << " C, " << c.hpa << " hPa, " << c.humidity
                                            << " %, site " << c.site << " m, h " << h << " m");
            EXPECT_LT(relative(a.temperature, r.temperature), 1e-12);
            EXPECT_LT(relative(a.pressure, r.pressure), 1e-9);
            EXPECT_LT(relative(a.density, r.density), 1e-9);
            EXPECT_LT(relative(a.sound, r.sound), 1e-12);
            // What a step uses is what airAt gives.
            EXPECT_EQ(dayAirDensity(air, h), a.density);
            EXPECT_EQ(dayAirMach(air, h, 100), 100 / a.sound);
        }
    }
}

TEST(DayAir, TheStandardAtmosphere) {
    EXPECT_NEAR(airAt(flightAir(DayAir{15, 1013.25, 0}, 0), 0).density, 1.2250, 5e-5);
    EXPECT_NEAR(standardTemperature(11000), 216.65, 1e-9);
    EXPECT_NEAR(standardPressure(11000), 22632.06, 0.05);  // the tables' 226.32 hPa
    EXPECT_EQ(standardPressure(-100), standardPressure(0));  // below sea level counts as sea level
    for (double altitude : {0.0, 1401.0, 5000.0, 10999.0})
        EXPECT_NEAR(pressureAltitude(standardPressure(altitude) / 100), altitude, 1e-6);
    // Figures not given are the standard atmosphere's at the site.
    FlightAir isa = flightAir(DayAir{std::nan(""), std::nan(""), 0}, 1401);
    EXPECT_EQ(isa.padTemperature, standardTemperature(1401));
    EXPECT_EQ(isa.padPressure, standardPressure(1401));
    EXPECT_EQ(isa.tropopause, 11000 - 1401);
    // Humidity thins the air, a little.
    double dry = flightAir(DayAir{30, 1013.25, 0}, 0).padDensity;
    double wet = flightAir(DayAir{30, 1013.25, 100}, 0).padDensity;
    EXPECT_NEAR(1 - wet / dry, 0.016, 0.001);
    // A pad above the tropopause: the air above it is isothermal.
    FlightAir high = flightAir(DayAir{-56.5, 200, 0}, 12000);
    EXPECT_EQ(high.tropopause, 0);
    EXPECT_NEAR(airAt(high, 1000).temperature, 216.65, 1e-9);
}

struct Flown {
    double hmax, vmax, machVmax;
};

Flown flyIn(const DayAir* air, double siteAltitude) {
    TestRocket example = TestRocket::example();
    example.install(4.5e-4, 0.09, 0.01, siteAltitude);
    RocketParameters flown = rocket;
    flown.dayAir = air;
    FlightState s{};
    FlightSummary u{};
    flyFlight(flown, flightTables(flown), s, u, reportStep, nullptr);
    return Flown{u.hmax, u.vmax, u.machVmax};
}

TEST(DayAir, TheStandardDayGivenFliesAsTheDefaultPathWithinATenthOfAPercent) {
    const DayAir standardDay{15, 1013.25, 0};
    Flown given = flyIn(&standardDay, 0), standard = flyIn(nullptr, 0);
    EXPECT_LT(relative(given.hmax, standard.hmax), 1e-3) << given.hmax << " m against " << standard.hmax;
    EXPECT_LT(relative(given.machVmax, standard.machVmax), 1e-3);
    EXPECT_NE(given.hmax, standard.hmax);  // another law: the default's rounded constants and linear sound
}

TEST(DayAir, HotterAirFliesHigherAndAllFlightsOfARocketAgree) {
    const DayAir cool{0, 900, 0}, hot{40, 900, 0}, humid{40, 900, 100};
    Flown a = flyIn(&cool, 1000), b = flyIn(&hot, 1000), c = flyIn(&humid, 1000);
    EXPECT_GT(b.hmax, a.hmax);
    EXPECT_GT(c.hmax, b.hmax);
    EXPECT_LT(b.machVmax, b.vmax / 330);  // sound is faster in hot air

    // Two flights in one loop fly each as flyFlight flies it, air or none.
    TestRocket example = TestRocket::example();
    example.install();
    RocketParameters withAir = rocket, without = rocket;
    withAir.dayAir = &hot;
    FlightTables tables = flightTables(rocket);
    FlightState s1{}, s2{}, t1{}, t2{};
    FlightSummary u1{}, u2{}, w1{}, w2{};
    flyFlight(withAir, tables, s1, u1, 0.01, nullptr);
    flyFlight(without, tables, s2, u2, 0.01, nullptr);
    flyTwoFlights(withAir, tables, t1, w1, without, tables, t2, w2, 0.01);
    EXPECT_EQ(w1.hmax, u1.hmax);
    EXPECT_EQ(w2.hmax, u2.hmax);
    EXPECT_NE(u1.hmax, u2.hmax);
}

}  // namespace
