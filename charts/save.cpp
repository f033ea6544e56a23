// Saving the screen as a chart file.
#include <cstdio>

#include "charts/charts.h"
#include "platform/platform.h"

void saveChart(const char* fileName) {
    if (screenImage == nullptr) return;
    // The new file replaces the old one only when it was written whole; a
    // file that cannot be opened or written is skipped and the old one stays.
    static ReplaceFile replacement;
    FILE* file = beginReplace(fileName, "wb", &replacement);
    if (file == nullptr) return;
    writeGif(screenImage, file);
    commitReplace(&replacement);
}
