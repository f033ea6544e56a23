/*
 * Compares findInterval with linearInterval, a plain scan taken as the reference, over rising
 * tables and over tables with repeats and falls. The lookup values go through one shared index per
 * table, so whatever an earlier lookup leaves there is in place for the next. Other tests pin the
 * scan's own answers by hand and check that a table changed in place is examined again. The random
 * engines have fixed seeds, so a failure can be repeated.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "tests/support/test_rocket.h"
#include "sim/interval.h"

namespace {

// Values to look up in table x: every row value, values between and beyond
// the rows, and random ones, in ascending, descending and shuffled order.
std::vector<double> probes(const std::vector<double>& x, std::mt19937_64& random) {
    std::vector<double> v;
    double lo = *std::min_element(x.begin(), x.end());
    double hi = *std::max_element(x.begin(), x.end());
    std::uniform_real_distribution<double> any(lo - 1, hi + 1);
    for (size_t k = 0; k < x.size(); ++k) {
        v.push_back(x[k]);
        // The nearest doubles on either side of a row show a comparison that is strict where it
        // should not be, or the reverse.
        v.push_back(std::nextafter(x[k], -INFINITY));
        v.push_back(std::nextafter(x[k], INFINITY));
        if (k + 1 < x.size()) v.push_back(x[k] + (x[k + 1] - x[k]) / 3);
    }
    for (int i = 0; i < 200; ++i) v.push_back(any(random));
    v.push_back(std::numeric_limits<double>::quiet_NaN());
    // The NaN stays last and out of the sort: it compares false with everything, which breaks the
    // ordering std::sort requires.
    std::sort(v.begin(), v.end() - 1);
    std::vector<double> all = v;
    all.insert(all.end(), v.rbegin(), v.rend());
    std::shuffle(v.begin(), v.end(), random);
    all.insert(all.end(), v.begin(), v.end());
    return all;
}

void expectSameAsScan(const std::vector<double>& x, std::mt19937_64& random) {
    IntervalIndex index{};
    int rows = static_cast<int>(x.size());
    for (double v : probes(x, random)) {
        ASSERT_EQ(findInterval(index, x.data(), rows, v), linearInterval(x.data(), rows, v))
            << "rows " << rows << " value " << v;
    }
}

TEST(IntervalSearch, RisingTablesAgreeWithTheScan) {
    std::mt19937_64 random(1);
    std::uniform_real_distribution<double> gap(1e-6, 1.0);
    for (int rows : {2, 3, 4, 7, 64, 1000, 8191}) {
        std::vector<double> x(rows);
        x[0] = -0.5;
        for (int k = 1; k < rows; ++k) x[k] = x[k - 1] + gap(random);
        expectSameAsScan(x, random);
    }
    // Widths of 1e-300 and of a single ulp next to one of almost 1.
    std::vector<double> tight{0, 1e-300, 2e-300, 1, std::nextafter(1.0, 2.0), 2};
    expectSameAsScan(tight, random);
}

TEST(IntervalSearch, OtherTablesAgreeWithTheScan) {
    std::mt19937_64 random(2);
    std::uniform_int_distribution<int> value(0, 5);
    for (int round = 0; round < 50; ++round) {
        std::vector<double> x(2 + round % 9);
        // Quarters are exact in binary, so repeated rows are exactly equal.
        for (double& e : x) e = value(random) / 4.0;  // repeats, falls and plateaus
        expectSameAsScan(x, random);
    }
}

TEST(IntervalSearch, ScanSkipsZeroWidthAndTakesTheFirstInterval) {
    const double x[] = {0, 1, 1, 2, 3};
    // The result is the index of the interval's upper row, and 0 means no interval. Value 1 ends
    // rows 0 to 1 and also starts rows 2 to 3; the first wins, giving 1.
    EXPECT_EQ(linearInterval(x, 5, 1), 1);
    EXPECT_EQ(linearInterval(x, 5, 1.5), 3);
    EXPECT_EQ(linearInterval(x, 5, 2), 3);
    EXPECT_EQ(linearInterval(x, 5, 3), 4);
    EXPECT_EQ(linearInterval(x, 5, -1), 0);
    EXPECT_EQ(linearInterval(x, 5, 4), 0);
    const double same[] = {1, 1};
    EXPECT_EQ(linearInterval(same, 2, 1), 0);
}

TEST(IntervalSearch, TableChangedInPlaceIsCheckedAgainAtTheNextFlight) {
    TestRocket r = TestRocket::example();
    r.install();
    FlightTables before = flightTables(rocket);
    EXPECT_TRUE(before.time.rising);
    // Now the time values fall back in the same arrays: the table no longer
    // rises, so the first qualifying interval must come from the scan.
    r.time = {0.0, 0.6, 0.3, 0.9};
    r.thrust = {0.0, 10.0, 4.0, 8.0};
    r.install();
    FlightTables next = flightTables(rocket);
    EXPECT_FALSE(next.time.rising);
    double Fe = 123;
    // 0.4 lies in rows 0 to 0.6 and again in 0.3 to 0.9. The first gives about 6.67, the last
    // would give about 4.67.
    thrustAt(rocket, next.time, 0.4, Fe);
    EXPECT_EQ(Fe, (10.0 - 0.0) * (0.4 - 0.0) / (0.6 - 0.0) + 0.0);
}

}  // namespace
