// Saving an image as a GIF file through a safe replacement.
#include "raster/raster.h"

GifSave saveGifFile(const RasterImage* image, const char* fileName, ReplaceRule rule, ReplaceFile* file, bool later,
                    void (*failedLater)(const char* target, int error)) {
    FILE* stream = beginReplaceAs(fileName, "wb", rule, file);
    if (stream == nullptr) return gifNotBegun;
    // A stream found in error is never put in place: the commit drops it and
    // finds the reason.
    bool written = writeGif(image, stream);
    bool handedOn = written && later ? commitReplaceLater(file, failedLater) : commitReplace(file);
    return handedOn ? gifSaved : gifNotPut;
}
