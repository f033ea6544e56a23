// Saving the screen as a chart file.
#include <cstdio>

#include "charts/charts.h"

void saveChart(const char* fileName) {
    if (screenImage == nullptr) return;
    FILE* file = std::fopen(fileName, "wb");
    if (file == nullptr) return;
    writeGif(screenImage, file);
    std::fclose(file);
}
