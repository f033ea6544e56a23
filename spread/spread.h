// spread: how sure a prediction is — the flights of a rocket whose motor,
// mass, drag, delay and day vary as real ones do, and the percentiles of
// what they give.
//
// What varies, each a normal distribution of the σ given, truncated at 3 σ
// (SpreadSigmas; 0 turns a figure off):
//   impulse      %  the thrust curve scaled in thrust (its time as it is)
//   burn time    %  the curve stretched in time at constant impulse
//   launch mass  %  the rocket with its motor
//   drag         %  every Cd of the drag table (a single Cd alike)
//   delay        s  added to the delay the flier chose
//   temperature  K  added to the day's temperature at the pad (with a day's air)
//   wind         m/s added to the wind the drift is worked from
// A factor is 1 + σ/100 · z, a shift σ · z, z the truncated normal draw: a
// σ of 0 gives a factor of exactly 1 and a shift of 0, so a flight
// of a sample with every σ 0 is the nominal flight to the bit (a shift may
// be -0, which adds nothing). A factor's σ is at most spreadSigmaLimit, so
// that at 3 σ it stays positive.
//
// The numbers: one stream per row (spreadStream: the run's seed and a key
// such as the motor's maker and designation, so that a row's flights do
// not depend on the other rows of the run), counter-based: draw j of flight
// k is a function of the stream, k and j alone (SplitMix64's mixer of a
// counter), seven draws a flight in the order of SampleDraw, every one
// drawn whatever σ is 0. So the flights are the same whichever worker flies
// which and in what order. The normal draw is the inverse of the normal
// distribution (Wichura's AS 241, PPND16: about 16 digits) of a uniform
// draw mapped into [Φ(-3), Φ(3)], one uniform a draw and no rejection; its
// logarithm is this library's own (arithmetic and sqrt only, which IEEE 754
// rounds alike everywhere), so that Linux and Windows draw the same bits.
//
// The percentiles: linear between the order statistics ((n - 1) p, as most
// packages' default). The stopping rule of --runs auto (spreadSettled): after
// each batch of spreadBatch flights, from 2 batches on, the 5th and the 95th
// percentile of the apogee are each bracketed by the distribution-free 95 %
// confidence interval of order statistics (ranks n p ∓ 1.96 √(n p (1 - p)),
// rounded outwards); the row stops when each interval's ends lie within
// precision · |median| of its percentile, or at the most flights allowed.
//
// Nothing here prints, ends the process or touches process-wide data.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "motor/motor.h"
#include "sim/sim.h"

// ---- settings ----

// The defaults and where they come from:
//   impulse 3 %: makers' certification data of one motor differ by a few per
//     cent from lot to lot; burn time 3 % alike;
//   mass 1 %: a kitchen scale, paint and glue;
//   drag 5 %: the error of a Cd estimated from a rocket's shape (finish,
//     fillets, launch lugs);
//   delay 0.5 s: makers state delays to ±1 s (not ±10 %), taken as 2 σ;
//   temperature 2 K: a day-ahead forecast's error at the pad;
//   wind 1 m/s: a steady forecast's error (gusts are more).
struct SpreadSigmas {
    double impulse = 3;      // %
    double burn = 3;         // %
    double mass = 1;         // %
    double cd = 5;           // %
    double delay = 0.5;      // s
    double temperature = 2;  // K
    double wind = 1;         // m/s
};

// The most a factor's σ may be (%): at 3 σ it keeps 0.1 % of its figure.
constexpr double spreadSigmaLimit = 33.3;

constexpr int spreadBatch = 50;            // flights a batch of --runs auto
constexpr int defaultMaxRuns = 2000;       // --max-runs
constexpr double defaultPrecision = 0.5;   // %, --precision
constexpr uint64_t defaultSpreadSeed = 1;  // --seed
constexpr int mostSpreadRuns = 100000;     // the most --runs and --max-runs take

struct SpreadSettings {
    int runs = 0;                      // --runs N; 0: no spread
    bool automatic = false;            // --runs auto
    double precision = defaultPrecision;  // %, of the median apogee
    int maxRuns = defaultMaxRuns;
    uint64_t seed = defaultSpreadSeed;
    SpreadSigmas sigmas;
};

inline bool spreadAsked(const SpreadSettings& settings) { return settings.runs > 0 || settings.automatic; }

// ---- the numbers ----

constexpr int drawsPerFlight = 7;

// The stream of a row: the seed mixed with a key's bytes (FNV-1a).
uint64_t spreadStream(uint64_t seed, const std::string& key);
// Uniform in (0, 1), 53 bits: draw `index` of the stream.
double streamUniform(uint64_t stream, uint64_t index);
// ln x for x > 0 (arithmetic and sqrt only); NaN for x <= 0 or NaN.
double spreadLog(double x);
// The inverse of the standard normal distribution at p in (0, 1).
double inverseNormal(double p);
// The standard normal truncated at ±3 of a uniform u in (0, 1).
double truncatedNormal(double u);

// One flight's draws: factors (1 for a σ of 0) and shifts (0 for a σ of 0).
struct SampleDraw {
    double impulseFactor;
    double burnFactor;
    double massFactor;
    double cdFactor;
    double delayShift;        // s
    double temperatureShift;  // K
    double windShift;         // m/s
};
SampleDraw drawSample(const SpreadSigmas& sigmas, uint64_t stream, int64_t flight);

// The rocket of a draw: `flown`'s tables (as many rows as `nominal`'s,
// which they may not share) get the nominal rows with the draw applied —
// thrust · impulse / burn, time · burn, Cd · drag — its launch mass the
// nominal's · mass, and maxThrust and burnTime are derived again
// (completedRocket).
void applyDraw(const RocketRows& nominal, const SampleDraw& draw, RocketParameters& flown);

// The day's air of a draw: the temperature (the standard one at the site's
// altitude when none is given) plus the shift; as it is without a σ.
DayAir drawnAir(const DayAir& air, double siteAltitude, const SpreadSigmas& sigmas, const SampleDraw& draw);

// ---- the figures ----

// The p-quantile (0..1) of sorted values, linear between order statistics;
// NaN for none.
double sortedPercentile(const std::vector<double>& sorted, double p);
struct PercentileInterval {
    double low, high;
};
// The distribution-free 95 % interval of the p-quantile of sorted values.
PercentileInterval percentileInterval(const std::vector<double>& sorted, double p);
// The stopping rule above for the sorted apogees of a row so far and the
// precision in %.
bool spreadSettled(const std::vector<double>& sortedApogees, double precision);

// How many flights a row flies next, given its sorted apogees so far: the
// rest of --runs N at once; with --runs auto two batches first, then one at
// a time while spreadSettled does not hold, up to maxRuns. 0: it is done.
int nextSpreadBatch(const SpreadSettings& settings, const std::vector<double>& sortedApogees);
