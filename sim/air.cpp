// The day's air: the standard atmosphere's figures and the air of a flight
// worked out from a description of the pad's air.
#include <cmath>

#include "sim/sim.h"

namespace {

// g0 / (R L): the exponent of the troposphere's pressure over temperature.
constexpr double pressureExponent = isaGravity / (dryAirGasConstant * isaLapseRate);

}  // namespace

// Kelvin, falling linearly with altitude; below sea level and above the tropopause it stays at the
// end value.
double standardTemperature(double altitude) {
    double H = altitude < 0 ? 0 : altitude;
    if (H > isaTropopause) H = isaTropopause;
    return isaSeaLevelTemperature - isaLapseRate * H;
}

double standardPressure(double altitude) {
    double H = altitude < 0 ? 0 : altitude;
    if (H <= isaTropopause) return isaSeaLevelPressure * std::pow(standardTemperature(H) / isaSeaLevelTemperature, pressureExponent);
    // The upper layer starts from the pressure the power law reaches at the tropopause, so the two
    // branches meet without a step.
    double top = isaSeaLevelPressure * std::pow(standardTemperature(isaTropopause) / isaSeaLevelTemperature, pressureExponent);
    return top * std::exp(-(H - isaTropopause) * isaGravity / (dryAirGasConstant * standardTemperature(isaTropopause)));
}

// Solves standardPressure's lower branch for altitude. It takes hPa, hence the factor 100, and
// sea-level pressure gives 0.
double pressureAltitude(double pressure) {
    return isaSeaLevelTemperature / isaLapseRate * (1 - std::pow(pressure * 100 / isaSeaLevelPressure, 1 / pressureExponent));
}

// Magnus formula, Celsius in and hPa out: 20 degrees gives about 23.3.
double saturationVapourPressure(double temperature) {
    return 6.1094 * std::exp(17.625 * temperature / (temperature + 243.04));
}

FlightAir flightAir(const DayAir& air, double siteAltitude) {
    FlightAir f{};
    // NaN marks a figure that was not given: temperature and pressure then come from the standard
    // atmosphere, humidity counts as 0.
    f.padTemperature = std::isnan(air.temperature) ? standardTemperature(siteAltitude) : air.temperature + celsiusZero;
    f.padPressure = std::isnan(air.pressure) ? standardPressure(siteAltitude) : air.pressure * 100;
    double humidity = std::isnan(air.humidity) ? 0 : air.humidity;
    double vapour = humidity / 100 * saturationVapourPressure(f.padTemperature - celsiusZero) * 100;  // Pa
    // rho = (p - e) / (Rd T) + e / (Rv T), with e / p held.
    double share = vapour / f.padPressure;
    // Density is this factor times pressure over temperature. Dry air has share 0, which makes the
    // exponent below equal pressureExponent.
    f.densityFactor = ((1 - share) / dryAirGasConstant + share / vapourGasConstant);
    f.exponent = isaGravity * f.densityFactor / isaLapseRate;
    f.padDensity = f.densityFactor * f.padPressure / f.padTemperature;
    f.padSound = std::sqrt(airHeatRatio * dryAirGasConstant * f.padTemperature);
    double site = siteAltitude < 0 ? 0 : siteAltitude;
    // Measured from the pad, not from sea level; a pad at or above the tropopause gets 0.
    f.tropopause = site < isaTropopause ? isaTropopause - site : 0;
    // This height takes airAt's first branch, which reads only the fields set above; the top
    // values are not filled in yet.
    AirAtHeight top = airAt(f, f.tropopause);
    f.topTemperature = top.temperature;
    f.topPressure = top.pressure;
    f.topDensity = top.density;
    f.topSound = top.sound;
    f.heightScale = isaGravity * f.densityFactor / f.topTemperature;
    return f;
}

// The height h counts from the pad.
AirAtHeight airAt(const FlightAir& air, double h) {
    AirAtHeight a{};
    if (h <= air.tropopause) {
        double ratio = 1 - (isaLapseRate / air.padTemperature) * h;
        a.temperature = air.padTemperature * ratio;
        a.pressure = air.padPressure * std::pow(ratio, air.exponent);
        // Density goes as pressure over temperature, so its power is one less.
        a.density = air.padDensity * std::pow(ratio, air.exponent - 1);
        a.sound = air.padSound * std::sqrt(ratio);
        return a;
    }
    // Constant temperature makes pressure and density decay by the same factor, which is 1 at the
    // tropopause.
    double fall = std::exp((h - air.tropopause) * -air.heightScale);
    a.temperature = air.topTemperature;
    a.pressure = air.topPressure * fall;
    a.density = air.topDensity * fall;
    a.sound = air.topSound;
    return a;
}
