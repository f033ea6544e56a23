#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "support.h"

namespace {

struct Sample {
    double mass, hmax, flightTime;
};

// The launch masses of a sweep pass, by repeated addition, each with its
// flight, as long as they stay within 10 x propellantMass.
std::vector<Sample> sweep(int steps, int limit) {
    double maxMass = 10 * rocket.propellantMass;
    double m = 1.1 * rocket.propellantMass, step = (maxMass - m) / steps;
    std::vector<Sample> samples;
    double saved = rocket.launchMass;
    for (int i = 0; i < limit && m <= maxMass; ++i, m = m + step) {
        rocket.launchMass = m;
        flyRecord(0.01, noObserver);
        samples.push_back({m, summary.hmax, summary.flightTime});
    }
    rocket.launchMass = saved;
    return samples;
}

int markerX(double m) { return pixelCoordinate(580 * m / (10 * rocket.propellantMass) + 40); }

int countColour(int16_t colour, int x1 = 0, int x2 = 639) {
    int count = 0;
    for (int y = 0; y < 480; ++y)
        for (int x = x1; x <= x2; ++x) count += pixel(x, y) == colour;
    return count;
}

class ApogeeChart : public ChartTest {
protected:
    // The example motor scaled to `peak` newtons.
    void install(double peak, double referenceArea, double propellantMass = 0.01) {
        motor = ChartRocket::example();
        for (double& f : motor.thrust) f = f * peak / 14;
        motor.install(referenceArea, 0.1 + 0.2, propellantMass);  // 0.30000000000000004
    }
    void drawAndCheckRestored() {
        double before = rocket.launchMass;
        drawApogeeChart(chart);
        EXPECT_EQ(std::memcmp(&before, &rocket.launchMass, sizeof before), 0);
        EXPECT_TRUE(isChartGif("rkt3.gif"));
    }
    ChartRocket motor;
};

TEST_F(ApogeeChart, FirstPassEndsWhenTheApogeeFallsAtTheSecondMass) {
    install(14, 0);  // without drag every extra gram costs height
    std::vector<Sample> s = sweep(20, 2);
    ASSERT_LT(s[1].hmax, s[0].hmax);
    drawAndCheckRestored();
    EXPECT_EQ(chart.scaleH, 440 / s[0].hmax);
}

TEST_F(ApogeeChart, FirstPassRunsEveryMassWhileTheApogeeRises) {
    install(50, 0.005);  // heavy drag: the heavier, the higher
    std::vector<Sample> s = sweep(20, 100);
    ASSERT_EQ(s.size(), 21u);
    for (size_t i = 1; i < s.size(); ++i) ASSERT_GT(s[i].hmax, s[i - 1].hmax);
    drawAndCheckRestored();
    EXPECT_EQ(chart.scaleH, 440 / s.back().hmax);
}

TEST_F(ApogeeChart, SecondPassMarksEachMassAndCanRiseAboveTheAxisTop) {
    install(14, 0.001);
    std::vector<Sample> coarse = sweep(20, 21);
    double best = 0;
    for (const Sample& c : coarse) {
        if (c.hmax <= best) break;
        best = c.hmax;
    }
    drawAndCheckRestored();
    ASSERT_EQ(chart.scaleH, 440 / best);
    bool aboveTop = false;
    for (const Sample& s : sweep(100, 101)) {
        int x = markerX(s.mass), y = pixelCoordinate(460 - s.hmax * chart.scaleH);
        EXPECT_EQ(pixel(x, y), colourGreen) << s.mass;
        EXPECT_EQ(pixel(x - 1, y - 1), colourGreen) << s.mass;  // 3 x 3 green
        EXPECT_EQ(pixel(x - 2, y), colourBlack) << s.mass;      // in a black frame
        if (y < 20) aboveTop = true;
    }
    EXPECT_TRUE(aboveTop);
}

TEST_F(ApogeeChart, SecondPassStopsAtTheFirstRocketThatDoesNotRise) {
    install(0, 4.5e-4);
    motor.time = {0.0, 0.01, 2.0};
    motor.thrust = {0.0, 0.5, 0.5};  // lifts no more than about 50 g, and all the way to burnout
    motor.install(4.5e-4, 0.09, 0.01);
    std::vector<Sample> s = sweep(100, 101);
    size_t rising = 0;
    while (rising < s.size() && s[rising].hmax > 0 && s[rising].flightTime >= rocket.burnTime) ++rising;
    ASSERT_GT(rising, 5u);
    ASSERT_LT(rising, s.size());
    ASSERT_EQ(s[rising].hmax, 0);
    drawAndCheckRestored();
    for (size_t i = 0; i < rising; ++i)
        EXPECT_EQ(pixel(markerX(s[i].mass), pixelCoordinate(460 - s[i].hmax * chart.scaleH)), colourGreen) << i;
    // The first mass that stays on the pad has no marker, nor any heavier one.
    EXPECT_EQ(countColour(colourGreen, markerX(s[rising].mass) - 1, 639), 0);
}

TEST_F(ApogeeChart, SecondPassStopsAtAFlightThatEndsWhileTheMotorBurns) {
    install(14, 4.5e-4);
    // A thrust tail too weak to carry the rocket, long after it has landed.
    motor.time = {0.0, 0.2, 0.3, 60.0};
    motor.thrust = {0.0, 14.0, 0.01, 0.01};
    motor.install(4.5e-4, 0.09, 0.01);
    drawAndCheckRestored();
    EXPECT_TRUE(usableScale(chart.scaleH));
    EXPECT_EQ(countColour(colourGreen), 0);
}

TEST_F(ApogeeChart, TheLastMassFallsOutWhenItsSumEndsAboveMaxMass) {
    // Propellant masses whose 101st sum lands a hair above 10 x propellantMass,
    // and ones where it does not.
    bool seen[2] = {false, false};
    for (double k : {1, 2, 3, 4, 5, 6, 7}) {
        install(14 * k, 4.5e-4 * k, 0.01 * k);  // the same flights, scaled
        std::vector<Sample> s = sweep(100, 101);
        bool lastIn = s.size() == 101;
        if (seen[lastIn]) continue;
        seen[lastIn] = true;
        for (const Sample& sample : s) ASSERT_GE(sample.flightTime, rocket.burnTime);
        drawAndCheckRestored();
        EXPECT_EQ(countColour(colourGreen, 619, 620) > 0, lastIn) << k;
    }
    EXPECT_TRUE(seen[0] && seen[1]);
}

// The mass labels of a rocket that never leaves the pad: no apogee axis, no
// markers, nothing else in the label rows.
struct MassLabels {
    double propellantMass;
    std::vector<std::pair<int, const char*>> labels;  // x of the tick, text
};

TEST_F(ApogeeChart, MassLabelsFollowMaxMass) {
    MassLabels cases[] = {
        {1, {{40, "0.0"}, {156, "2.0"}, {272, "4.0"}, {388, "6.0"}, {504, "8.0"}}},  // maxMass 10
        {0.999,
         {{40, "0.00"}, {98, "1.00"}, {156, "2.00"}, {214, "3.00"}, {272, "4.00"}, {330, "5.00"}, {388, "6.00"},
          {446, "7.00"}, {504, "8.00"}, {562, "9.00"}}},  // 9.99
        {0.01, {{40, "0.00"}, {330, "0.05"}}},             // 0.1: step 0.05
        {20, {{40, "0"}, {185, "50"}, {330, "100"}, {475, "150"}}},  // 200: step 50, "%.0lf"
    };
    for (const MassLabels& c : cases) {
        install(0, 4.5e-4, c.propellantMass);
        drawAndCheckRestored();
        Snapshot screen = snapshot();
        int mark = markerX(c.propellantMass);
        for (const auto& [x, text] : c.labels) {
            if (x > 40 && x != mark) { EXPECT_EQ(pixel(x, 454), colourGrey) << c.propellantMass << " " << x; }
            EXPECT_EQ(pixel(x, 463), colourWhite) << c.propellantMass << " " << x;
        }
        Snapshot expected = drawnAlone([&] {
            for (const auto& [x, text] : c.labels) drawText(chart, static_cast<int16_t>(x - 10), 468, text, colourWhite);
        });
        EXPECT_EQ(differences(screen, expected, 0, 465, 599, 479), 0) << c.propellantMass;
    }
}

TEST_F(ApogeeChart, ApogeeAxisGridTicksAndTheMarkOfThePropellantMass) {
    install(14, 4.5e-4);  // the example: apogee below 1000 m, labels every 100 m
    drawAndCheckRestored();
    double best = 440 / chart.scaleH;
    ASSERT_LT(best, 1000);
    for (double H = 0; H <= best; H += 100) {
        int y = pixelCoordinate(460 - H * chart.scaleH);
        EXPECT_EQ(pixel(36, y), colourWhite) << H;
        EXPECT_EQ(pixel(44, y), colourWhite) << H;
        EXPECT_EQ(pixel(45, y), H > 0 ? colourGrey : colourWhite) << H;  // at 0 the mass axis, no grid line
        EXPECT_EQ(pixel(60, y), H > 0 ? colourGrey : colourWhite) << H;  // left of every marker
    }
    for (int y = 24; y <= 460; ++y) EXPECT_EQ(pixel(40, y), colourWhite) << y;  // below the unit's halo
    int x = markerX(rocket.propellantMass);
    EXPECT_EQ(pixel(x, 458), colourYellow);
    EXPECT_EQ(pixel(x, 300), colourDarkYellow);
    EXPECT_EQ(pixel(x, 461), colourBlack);
    Snapshot screen = snapshot();
    Snapshot tph = drawnAlone([&] { drawText(chart, static_cast<int16_t>(x - 12), 10, "TPH", colourDarkYellow); });
    EXPECT_EQ(differences(screen, tph, x - 12, 6, x + 11, 19), 0);
    Snapshot unit = drawnAlone([] { drawHaloText(chart, 10, 10, "h[m]", colourBlack, colourWhite); });
    EXPECT_EQ(differences(screen, unit, 0, 0, 60, 19), 0);
}

}  // namespace

namespace {

// The chart and the record it leaves, for a count of sweep workers.
struct Swept {
    Snapshot screen;
    FlightState state;
    FlightSummary summary;
    double launchMass;
};

// With `early`, the flights begin ahead (startApogeeFlights), and
// `between` runs before the chart is drawn.
Swept sweptWith(int workers, bool early = false, const std::function<void()>& between = [] {}) {
    chart.apogeeWorkers = workers;
    state = FlightState{};
    summary = FlightSummary{};
    if (early) startApogeeFlights(chart);
    between();
    drawApogeeChart(chart);
    chart.apogeeWorkers = 1;
    return Swept{snapshot(), state, summary, rocket.launchMass};
}

bool operator==(const Swept& a, const Swept& b) {
    return a.screen == b.screen && std::memcmp(&a.state, &b.state, sizeof(FlightState)) == 0 &&
           std::memcmp(&a.summary, &b.summary, sizeof(FlightSummary)) == 0 && a.launchMass == b.launchMass;
}

TEST_F(ChartTest, AnyCountOfSweepWorkersDrawsTheSameChartAndLeavesTheSameRecord) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        TestRocket rocket;
        double launchMass, propellantMass;
    } cases[] = {
        {"the example", TestRocket::example(), 0.09, 0.01},
        {"a motor too weak to lift any mass", TestRocket{{0.0, 1.0}, {0.5, 0.5}, {0.0, 1.0}, {0.0, 0.01}}, 0.09, 0.01},
        // Mach 0 lies in no interval: each flight starts with the cd the one
        // before it left, so the flights are flown one after another.
        {"a drag table that gives nothing at Mach 0", TestRocket{{nan, 0.2, 3.0}, {0.5, 0.6, 0.7}, {0.0, 0.2, 0.9, 1.4},
                                                                 {0.0, 14.0, 6.0, 0.0}},
         0.09, 0.01},
        {"no propellant", TestRocket::example(), 0.09, 0.0},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.rocket.install(4.5e-4, c.launchMass, c.propellantMass);
        Swept one = sweptWith(1);
        for (int workers : {2, 7, 32}) {
            Swept many = sweptWith(workers);
            EXPECT_TRUE(many.screen == one.screen) << workers;
            EXPECT_EQ(std::memcmp(&many.state, &one.state, sizeof(FlightState)), 0) << workers;
            EXPECT_EQ(std::memcmp(&many.summary, &one.summary, sizeof(FlightSummary)), 0) << workers;
            EXPECT_EQ(many.launchMass, c.launchMass);
            EXPECT_TRUE(sweptWith(workers, true) == one) << workers << " workers, begun early";
        }
    }
}

// Flights begun early are the chart's own only while the rocket is the one
// they copied; a change in between makes the chart fly its own, and the
// record the report's flight left in between does not matter.
TEST_F(ChartTest, FlightsBegunEarlyStandOnlyForTheRocketTheyCopied) {
    struct Change {
        const char* name;
        std::function<void(TestRocket&)> apply;
    } changes[] = {
        {"nothing", [](TestRocket&) {}},
        {"a flight in between", [](TestRocket&) { flyRecord(0.001, noObserver); }},
        {"a thrust value, in place", [](TestRocket& r) { r.thrust[1] = 20.0; }},
        {"a drag coefficient, in place", [](TestRocket& r) { r.cd[0] = 2.0; }},
        {"the propellant mass", [](TestRocket&) { rocket.propellantMass *= 2; }},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.name);
        TestRocket r = TestRocket::example();
        r.install();
        Swept early = sweptWith(7, true, [&] { change.apply(r); });
        TestRocket again = TestRocket::example();
        again.install();
        change.apply(again);
        EXPECT_TRUE(early == sweptWith(1));
    }
    // Stopped unused, and begun again.
    TestRocket example = TestRocket::example();
    example.install();
    chart.apogeeWorkers = 4;
    startApogeeFlights(chart);
    stopApogeeFlights(chart);
    startApogeeFlights(chart);
    chart.apogeeWorkers = 1;
    stopApogeeFlights(chart);
}

}  // namespace
