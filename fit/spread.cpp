// The fitted rocket's prediction band: its flights with the figures of
// spread/spread.h varied, on the worker pool, and the line that reports them.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "fit/fit.h"
#include "platform/threads.h"

namespace {

// Flies batches of varied flights until nextSpreadBatch asks for no more, then takes the
// percentiles from the sorted apogees. Each batch shares one BandFlights among the workers; flyOne
// turns its pool index into a flight number, and that number picks both the draw and the slot for
// the result. Workers only read the shared inputs and write to different elements of the one
// vector.
struct BandFlights {
    const RocketRows* rows;
    const DayAir* dayAir;
    const SpreadSettings* settings;
    uint64_t stream;
    // Flights flown before this batch: with 100 done, index 3 is flight 103.
    int64_t first;
    std::vector<double>* apogees;
};

int flyOne(int index, void* context) {
    const auto& band = *static_cast<BandFlights*>(context);
    int64_t flight = band.first + index;
    // Drawn by stream and flight number, so neither the worker nor the finishing order enters into
    // it.
    SampleDraw draw = drawSample(band.settings->sigmas, band.stream, flight);
    RocketFlights flights;
    prepareFlights(flights, *band.rows, nullptr);
    applyDraw(*band.rows, draw, flights.rocket);
    DayAir air{};
    if (band.dayAir != nullptr) {
        air = drawnAir(*band.dayAir, band.rows->siteAltitude, band.settings->sigmas, draw);
        // Points into this stack frame, so the flight must be flown before flyOne returns.
        flights.rocket.dayAir = &air;
    }
    flyRocketFlight(flights, nullptr);
    (*band.apogees)[static_cast<size_t>(flight)] = flights.summary.hmax;
    return 0;
}

}  // namespace

bool flyFitSpread(const RocketRows& rows, const DayAir* dayAir, const SpreadSettings& settings, const std::string& key,
                  int jobs, FitSpread& spread, std::string& error) {
    // Set before any flight, so a failure leaves zero runs and NaN percentiles.
    spread = FitSpread{0, std::nan(""), std::nan(""), std::nan("")};
    std::vector<double> apogees, sorted;
    const uint64_t stream = spreadStream(settings.seed, key);
    // The first call sees an empty list; later ones see every apogee so far, in ascending order.
    for (int batch; (batch = nextSpreadBatch(settings, sorted)) > 0;) {
        BandFlights flights{&rows, dayAir, &settings, stream, static_cast<int64_t>(apogees.size()), &apogees};
        // Grown before the pool starts, since a resize during the flights could move the elements
        // being written. The old size has already been taken as the batch's first flight.
        apogees.resize(apogees.size() + static_cast<size_t>(batch));
        WorkerPool pool;
        if (!runPool(pool, batch, jobs, flyOne, &flights)) {
            error = "a sampled flight was left unflown";
            return false;
        }
        sorted = apogees;
        std::sort(sorted.begin(), sorted.end());
    }
    spread.runs = static_cast<int>(sorted.size());
    spread.apogee5 = sortedPercentile(sorted, 0.05);
    spread.apogee50 = sortedPercentile(sorted, 0.5);
    spread.apogee95 = sortedPercentile(sorted, 0.95);
    return true;
}

std::string fitSpreadText(const FitSpread& spread, const SpreadSettings& settings, bool air) {
    char figures[160];
    std::snprintf(figures, sizeof figures, "5 %% %.1f m, median %.1f m, 95 %% %.1f m", spread.apogee5,
                  spread.apogee50, spread.apogee95);
    std::string how = settings.automatic ? " (--runs auto, the percentiles to " + formatNumber(settings.precision) +
                                               " % of the median)"
                                         : "";
    return "Next flight: the fitted rocket over " + std::to_string(spread.runs) + " flights" + how + ", seed " +
           std::to_string(settings.seed) + "\n  varied (sigma): " +
           spreadSigmasText(settings.sigmas, false, air, false) + "\n  apogee " + figures + "\n";
}
