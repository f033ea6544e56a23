// The one conversion of a real to a pixel coordinate.
#include "raster/raster.h"

int16_t pixelCoordinate(double value) {
    if (!(value > -32768.0)) return INT16_MIN;  // also NaN
    if (value >= 32767.0) return INT16_MAX;
    return static_cast<int16_t>(value);  // truncates toward zero
}
