// Saving the screen as a chart file.
#include <cstdio>
#include <cstdlib>

#include "charts/charts.h"
#include "platform/platform.h"

bool chartFilesLater = false;

void saveChart(const char* fileName) {
    if (screenImage == nullptr) return;
    // The new file replaces the old one only when it was written whole; a
    // file that cannot be opened or written is skipped and the old one stays.
    static ReplaceFile replacement;
    FILE* file = beginReplace(fileName, "wb", &replacement);
    if (file == nullptr) return;
    // A chart whose stream failed ends the run at once with status 1; the
    // old file stays.
    if (!writeGif(screenImage, file)) {
        abandonReplace(&replacement);
        std::exit(1);
    }
    if (chartFilesLater) {
        commitReplaceLater(&replacement);
    } else {
        commitReplace(&replacement);
    }
}
