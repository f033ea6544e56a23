// The spread's numbers (the stream, the normal draw), the sampled rocket and
// the percentiles.
#include <algorithm>
#include <cmath>
#include <limits>

#include "spread/spread.h"

namespace {

// Returned for input outside a function's domain or for an empty sample. It compares false with
// everything, itself included, so callers must test it with isnan.
constexpr double none = std::numeric_limits<double>::quiet_NaN();

// SplitMix64's finaliser: every bit of x stirred into every bit.
uint64_t mix(uint64_t x) {
    // Each step can be undone (the multipliers are odd), so distinct inputs always give distinct
    // outputs; 0 stays 0.
    x ^= x >> 30;
    x *= 0xBF58476D1CE4E5B9ull;
    x ^= x >> 27;
    x *= 0x94D049BB133111EBull;
    x ^= x >> 31;
    return x;
}

// Odd, so its multiples modulo 2^64 run through every 64-bit value before one repeats.
constexpr uint64_t golden = 0x9E3779B97F4A7C15ull;

// Φ(-3): the truncation's lower tail.
constexpr double lowerTail = 0.0013498980316300946;

// Evaluates c[0] + c[1] r + ... + c[n-1] r^(n-1) by Horner's rule, highest first.
template <int n>
double polynomial(const double (&c)[n], double r) {
    double sum = c[n - 1];
    for (int i = n - 2; i >= 0; --i) sum = sum * r + c[i];
    return sum;
}

}  // namespace

uint64_t spreadStream(uint64_t seed, const std::string& key) {
    uint64_t hash = 0xCBF29CE484222325ull;
    // Read as unsigned: where char is signed, a byte above 127 would otherwise extend its sign
    // into the high bits and change the stream.
    for (unsigned char c : key) {
        hash ^= c;
        hash *= 0x100000001B3ull;
    }
    // The seed is mixed before the key's hash goes in; under one seed, keys with different hashes
    // get different streams.
    return mix(mix(seed + golden) ^ hash);
}

double streamUniform(uint64_t stream, uint64_t index) {
    uint64_t bits = mix(stream + (index + 1) * golden);
    // The top 53 bits are kept, and the half keeps the draw off 0: bits of 0 give 2^-54.
    return (static_cast<double>(bits >> 11) + 0.5) * 0x1p-53;
}

double spreadLog(double x) {
    if (!(x > 0)) return none;
    // Must precede frexp, which leaves the exponent unspecified for infinity.
    if (std::isinf(x)) return x;
    int exponent = 0;
    double m = std::frexp(x, &exponent);  // x = m 2^exponent, m in [0.5, 1)
    // Brings m into about [0.707, 1.414), around 1, where the series converges fast. For x = 8,
    // frexp gives 0.5 and 4; this makes them 1 and 3, so s is 0 and the result 3 ln 2.
    if (m < 0.70710678118654752440) {
        m *= 2;
        exponent -= 1;
    }
    // ln m = 2 atanh(s), s = (m - 1) / (m + 1), |s| < 0.172: the odd series to s^23.
    double s = (m - 1) / (m + 1);
    double s2 = s * s;
    static const double series[] = {1.0,       1.0 / 3,  1.0 / 5,  1.0 / 7,  1.0 / 9,  1.0 / 11,
                                    1.0 / 13,  1.0 / 15, 1.0 / 17, 1.0 / 19, 1.0 / 21, 1.0 / 23};
    double lnM = 2 * s * polynomial(series, s2);
    // ln 2 in two parts: the high one exact in a double times any exponent.
    const double ln2High = 6.93147180369123816490e-01, ln2Low = 1.90821492927058770002e-10;
    double e = static_cast<double>(exponent);
    // The small terms are summed first, so the low part of ln 2 is not lost against the large one.
    return e * ln2High + (lnM + e * ln2Low);
}

double inverseNormal(double p) {
    if (!(p > 0 && p < 1)) return none;
    // Wichura (1988), Algorithm AS 241 (PPND16).
    static const double a[] = {3.3871328727963666080e0, 1.3314166789178437745e+2, 1.9715909503065514427e+3,
                               1.3731693765509461125e+4, 4.5921953931549871457e+4, 6.7265770927008700853e+4,
                               3.3430575583588128105e+4, 2.5090809287301226727e+3};
    static const double b[] = {1.0, 4.2313330701600911252e+1, 6.8718700749205790830e+2, 5.3941960214247511077e+3,
                               2.1213794301586595867e+4, 3.9307895800092710610e+4, 2.8729085735721942674e+4,
                               5.2264952788528545610e+3};
    static const double c[] = {1.42343711074968357734e0, 4.63033784615654529590e0, 5.76949722146069140550e0,
                               3.64784832476320460504e0, 1.27045825245236838258e0, 2.41780725177450611770e-1,
                               2.27238449892691845833e-2, 7.74545014278341407640e-4};
    static const double d[] = {1.0, 2.05319162663775882187e0, 1.67638483018380384940e0, 6.89767334985100004550e-1,
                               1.48103976427480074590e-1, 1.51986665636164571966e-2, 5.47593808499534494600e-4,
                               1.05075007164441684324e-9};
    static const double e[] = {6.65790464350110377720e0, 5.46378491116411436990e0, 1.78482653991729133580e0,
                               2.96560571828504891230e-1, 2.65321895265761230930e-2, 1.24266094738807843860e-3,
                               2.71155556874348757815e-5, 2.01033439929228813265e-7};
    static const double f[] = {1.0, 5.99832206555887937690e-1, 1.36929880922735805310e-1, 1.48753612908506148525e-2,
                               7.86869131145613259100e-4, 1.84631831751005468180e-5, 1.42151175831644588870e-7,
                               2.04426310338993978564e-15};
    double q = p - 0.5;
    // The middle, p from 0.075 to 0.925. Here r is 0.425² - q², which falls to 0 at the edges.
    if (std::fabs(q) <= 0.425) {
        double r = 0.180625 - q * q;
        return q * polynomial(a, r) / polynomial(b, r);
    }
    // Takes the smaller tail, so both sides share one fit and the sign returns at the end. For p =
    // 0.00135, r becomes √6.61, about 2.57; truncated draws go no further out, so the r > 5 branch
    // serves only direct callers.
    double r = q < 0 ? p : 1 - p;
    r = std::sqrt(-spreadLog(r));
    double z;
    if (r <= 5) {
        r -= 1.6;
        z = polynomial(c, r) / polynomial(d, r);
    } else {
        r -= 5;
        z = polynomial(e, r) / polynomial(f, r);
    }
    return q < 0 ? -z : z;
}

double truncatedNormal(double u) {
    double z = inverseNormal(lowerTail + u * (1 - 2 * lowerTail));
    // Rounding in the inverse can land just past 3 at the ends; the clamp keeps the bound that
    // spreadSigmaLimit relies on.
    return std::clamp(z, -3.0, 3.0);
}

SampleDraw drawSample(const SpreadSigmas& sigmas, uint64_t stream, int64_t flight) {
    double z[drawsPerFlight];
    // Flight k owns indices 7k to 7k + 6, so flight 2 uses 14 to 20 and no two flights share a
    // draw. Reordering the z below, or changing drawsPerFlight, changes the flights a given seed
    // gives.
    for (int j = 0; j < drawsPerFlight; ++j)
        z[j] = truncatedNormal(
            streamUniform(stream, static_cast<uint64_t>(flight) * drawsPerFlight + static_cast<uint64_t>(j)));
    SampleDraw draw{};
    draw.impulseFactor = 1 + sigmas.impulse / 100 * z[0];
    draw.burnFactor = 1 + sigmas.burn / 100 * z[1];
    draw.massFactor = 1 + sigmas.mass / 100 * z[2];
    draw.cdFactor = 1 + sigmas.cd / 100 * z[3];
    draw.delayShift = sigmas.delay * z[4];
    draw.temperatureShift = sigmas.temperature * z[5];
    draw.windShift = sigmas.wind * z[6];
    return draw;
}

void applyDraw(const RocketRows& nominal, const SampleDraw& draw, RocketParameters& flown) {
    ThrustCurve& curve = flown.thrustCurve;
    for (int i = 0; i < curve.rows; ++i) {
        size_t k = static_cast<size_t>(i);
        // Computed from the nominal rows, so flown can be reused without factors piling up. With
        // impulse 1.06 and burn 1.1, 100 N at 2 s becomes 96.4 N at 2.2 s: the product grows by
        // 1.06 alone.
        curve.thrustValues[i] = nominal.thrustValues[k] * draw.impulseFactor / draw.burnFactor;
        curve.timeValues[i] = nominal.timeValues[k] * draw.burnFactor;
    }
    DragTable& table = flown.dragTable;
    for (int i = 0; i < table.rows; ++i) table.cdValues[i] = nominal.cdValues[static_cast<size_t>(i)] * draw.cdFactor;
    flown.launchMass = nominal.launchMass * draw.massFactor;
    // Must come last, since it derives figures from the values just written.
    flown = completedRocket(flown);
}

DayAir drawnAir(const DayAir& air, double siteAltitude, const SpreadSigmas& sigmas, const SampleDraw& draw) {
    DayAir drawn = air;
    if (sigmas.temperature > 0) {
        // Worked in °C, hence the subtraction; a shift in K has the same size. With a σ of 0 a NaN
        // temperature is passed on as NaN.
        double base = std::isnan(air.temperature) ? standardTemperature(siteAltitude) - celsiusZero : air.temperature;
        drawn.temperature = base + draw.temperatureShift;
    }
    return drawn;
}

double sortedPercentile(const std::vector<double>& sorted, double p) {
    if (sorted.empty()) return none;
    // Needs ascending values. For 5 values and p = 0.9, at is 3.6: six tenths of the way from the
    // fourth to the fifth.
    double at = static_cast<double>(sorted.size() - 1) * p;
    size_t low = static_cast<size_t>(std::floor(at));
    // Covers p = 1 and a single value, where no upper neighbour exists.
    if (low + 1 >= sorted.size()) return sorted.back();
    double part = at - static_cast<double>(low);
    if (part == 0) return sorted[low];
    return sorted[low] + part * (sorted[low + 1] - sorted[low]);
}

PercentileInterval percentileInterval(const std::vector<double>& sorted, double p) {
    if (sorted.empty()) return PercentileInterval{none, none};
    double n = static_cast<double>(sorted.size());
    // For n = 100 and p = 0.05, centre is 5 and half about 4.27, so the ranks are 0.73 and 9.27,
    // rounded to 0 and 10, then held to 1 and 10.
    double centre = n * p, half = 1.96 * std::sqrt(n * p * (1 - p));
    // Ranks from 1, rounded outwards, within the sample.
    double low = std::max(1.0, std::floor(centre - half)), high = std::min(n, std::ceil(centre + half));
    return PercentileInterval{sorted[static_cast<size_t>(low) - 1], sorted[static_cast<size_t>(high) - 1]};
}

bool spreadSettled(const std::vector<double>& sorted, double precision) {
    if (sorted.size() < static_cast<size_t>(2 * spreadBatch)) return false;
    // A median of 300 at a precision of 0.5 allows 1.5 on either side.
    double allowed = precision / 100 * std::fabs(sortedPercentile(sorted, 0.5));
    for (double p : {0.05, 0.95}) {
        double at = sortedPercentile(sorted, p);
        PercentileInterval interval = percentileInterval(sorted, p);
        // Written as a negation so that a NaN counts as not settled.
        if (!(at - interval.low <= allowed && interval.high - at <= allowed)) return false;
    }
    return true;
}

int nextSpreadBatch(const SpreadSettings& settings, const std::vector<double>& sortedApogees) {
    int flown = static_cast<int>(sortedApogees.size());
    int most = settings.automatic ? settings.maxRuns : settings.runs;
    // Tested before the stopping rule, so an unsettled row still ends at maxRuns.
    if (flown >= most) return 0;
    if (!settings.automatic) return most - flown;
    if (spreadSettled(sortedApogees, settings.precision)) return 0;
    int batch = flown == 0 ? 2 * spreadBatch : spreadBatch;
    // The last batch may be short: with maxRuns 120, an unsettled row flies 100, then 20, then
    // stops.
    return std::min(batch, most - flown);
}
