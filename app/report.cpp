// The flight report "rkt.out".
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "app/app.h"
#include "app/milliseconds.h"
#include "app/report_file.h"
#include "charts/charts.h"
#include "sim/sim.h"

// No integer lies strictly between the exact product and its rounding p, so
// only an integral p can be off: when the exact product misses it by a hair,
// the exact error fma(t, 1000, -p) tells on which side.
bool wholeMilliseconds(double t, int64_t* ms) {
    double p = t * 1000.0;
    if (!(std::fabs(p) < 9007199254740992.0)) return false;
    double whole = std::trunc(p);
    if (whole == p) {
        double error = std::fma(t, 1000.0, -p);
        if (p > 0 && error < 0) whole = p - 1;
        if (p < 0 && error > 0) whole = p + 1;
    }
    *ms = static_cast<int64_t>(whole);
    return true;
}

void reportObserver(FILE* reportFile) {
    int64_t ms;
    if (!reportFile || !wholeMilliseconds(state.t, &ms)) return;
    bool due = (thrusting(state) && ms % 100 == 0) || ms % 1000 == 0;
    if (!due) return;
    std::fprintf(reportFile, "%6.1lf%9.2lf%9.2lf%9.2lf%9.2lf%8.2lf%9.2lf%9.2lf\n", state.t, state.Fg, state.Fe,
                 state.Fa, state.F, state.a, state.v, state.h);
}

namespace {

// What the report's flight tells, step by step.
struct ReportFlight {
    FILE* file;
    ChartContext* chart;
};

}  // namespace

void writeFlightReport(ChartContext& chart) {
    FILE* file = openReportFile();
    if (file) {
        std::fprintf(file, "%6s%9s%9s%9s%9s%8s%9s%9s\n", "t[s]", "Fg[N]", "Fe[N]", "Fa[N]", "F[N]", "a[m/s2]",
                     "v[m/s]", "h[m]");
    }
    // The flight runs even without a file: the charts need its summary, and
    // the force chart may take its steps from it.
    ReportFlight flight{file, &chart};
    beginChartFlight(chart, reportStep);
    FlightListener listener = stepListener(
        [](void* context, const FlightState& s, const FlightSummary&) {
            auto& f = *static_cast<ReportFlight*>(context);
            state = s;
            reportObserver(f.file);
            recordChartFlightStep(*f.chart, s);
        },
        &flight);
    flyFlight(rocket, flightTables(rocket), state, summary, reportStep, &listener);
    endChartFlight(chart);
    if (!file) return;

    const FlightSummary& s = summary;
    double ascentSpeed = s.tHmax > 0 ? s.hmax / s.tHmax : 0;
    double descentTime = s.flightTime - s.tHmax;
    double descentSpeed = descentTime > 0 ? s.hmax / descentTime : 0;
    std::fprintf(file, "\nMaxima nekterych velicin a dopadova rychlost :\n");
    std::fprintf(file, " amax =%12.3lf m/s2  t =%10.3lf s\n", s.amax, s.tAmax);
    std::fprintf(file, " Pmax =%12.3lf W     t =%10.3lf s\n", s.Pmax, s.tPmax);
    std::fprintf(file, " vmax =%12.3lf m/s   t =%10.3lf s\n", s.vmax, s.tVmax);
    std::fprintf(file, " hmax =%12.3lf m     t =%10.3lf s\n", s.hmax, s.tHmax);
    std::fprintf(file, " vdop =%12.3lf m/s   t =%10.3lf s\n\n", -s.impactVelocity, s.flightTime);
    std::fprintf(file, "Prumerna rychlost :\n");
    std::fprintf(file, " vzestupna :%8.3lf m/s   sestupna :%8.3lf m/s\n\n", ascentSpeed, descentSpeed);
    std::fprintf(file, "Motor :\n");
    std::fprintf(file, " Ic =%8.1lf Ns  Isp =%6.1lf s   E =%10.0lf Nm\n\n", s.Ic, s.Isp, s.E);
    std::fprintf(file, "Ztraty behem vzestupneho letu :\n");
    std::fprintf(file, " gravitacni :     I =%8.1lf Ns  E =%10.0lf Nm\n", -s.gravityImpulseLoss,
                 -s.gravityEnergyLoss);
    std::fprintf(file, " aerodynamicke :  I =%8.1lf Ns  E =%10.0lf Nm\n", -s.aeroImpulseLoss, -s.aeroEnergyLoss);
    closeReportFile(file);
}
