// Saving the screen as a chart file.
#include <cstdio>
#include <cstring>

#include "charts/charts.h"
#include "platform/platform.h"

bool chartFilesLater = false;
void (*chartFileFailed)(const char* fileName, const char* reason) = nullptr;

namespace {

void sayFailed(const char* fileName, const char* reason) {
    if (chartFileFailed != nullptr) chartFileFailed(fileName, reason);
}

void failedLater(const char* target, int error) { sayFailed(target, std::strerror(error)); }

}  // namespace

bool saveChart(const char* fileName) {
    if (screenImage == nullptr) return true;
    // The new file replaces the old one only when it was written whole; one
    // that cannot be opened or written leaves the old one as it was.
    static ReplaceFile replacement;
    FILE* file = beginReplaceAs(fileName, "wb", replacePlainFile, &replacement);
    if (file == nullptr) {
        sayFailed(fileName, replaceError(&replacement));
        return false;
    }
    // A stream found in error is never put in place: the commit drops it and
    // finds the reason.
    bool written = writeGif(screenImage, file);
    bool handedOn = written && chartFilesLater ? commitReplaceLater(&replacement, failedLater)
                                               : commitReplace(&replacement);
    if (!handedOn) sayFailed(fileName, replaceError(&replacement));
    return handedOn;
}
