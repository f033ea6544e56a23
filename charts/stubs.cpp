// Placeholder bodies until the charts land.
#include "charts/charts.h"

// Gives the chart functions empty bodies and leaves the screen image null, so callers can link and
// run while nothing is drawn; the tick step is always 5.0.
RasterImage* screenImage = nullptr;

void drawForceChart() {}
void drawKinematicsChart() {}
void drawApogeeChart() {}
void allocateChartPalette(RasterImage*) {}
void beginChart() {}
void plotPoint(int16_t, int16_t, int16_t) {}
void drawLine(int16_t, int16_t, int16_t, int16_t, int16_t) {}
void fillRect(int16_t, int16_t, int16_t, int16_t, int16_t) {}
void drawText(int16_t, int16_t, const char*, int16_t) {}
void drawHaloText(int16_t, int16_t, const char*, int16_t, int16_t) {}
void saveChart(const char*) {}
double timeTickStep() { return 5.0; }
