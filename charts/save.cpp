// Saving the context's image as a chart file.
#include "charts/charts.h"

bool saveChart(ChartContext& chart, const char* fileName) {
    if (chart.image == nullptr) return true;
    // The handle is free again once the file is in place or handed on.
    ReplaceFile replacement;
    GifSave saved = saveGifFile(chart.image, fileName, replacePlainFile, &replacement, chart.filesLater,
                                chart.fileFailedLater);
    if (saved != gifSaved && chart.fileFailed != nullptr) chart.fileFailed(fileName, replaceError(&replacement));
    return saved == gifSaved;
}
