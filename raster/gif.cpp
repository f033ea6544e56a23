// GIF87a output: header, palette and LZW-compressed pixels in 254-byte
// sub-blocks. The encoder state lives in one compression's frame; the pixels
// are read a row at a time, as getPixel would give them.
#include <cstdio>
#include <cstdlib>

#include "raster/raster.h"

namespace {

constexpr int hashSize = 5003;
constexpr int hashShift = 4;  // 8 minus the doublings that take 5003 to 65536
constexpr int maxCodeWidth = 12;
constexpr int codeLimit = 4096;

const uint32_t masks[17] = {0x0000, 0x0001, 0x0003, 0x0007, 0x000F, 0x001F, 0x003F, 0x007F, 0x00FF,
                            0x01FF, 0x03FF, 0x07FF, 0x0FFF, 0x1FFF, 0x3FFF, 0x7FFF, 0xFFFF};

// The state of one compression. It lives in lzwCompress's frame, so that the
// compiler keeps it in registers through the pixel loop; only a full block
// leaves it, through writeBlock.
struct Encoder {
    FILE* stream;
    uint32_t accumulator;  // bits not yet emitted, the oldest lowest
    int bitCount;
    int initialCodeWidth;
    int codeWidth;
    int topCode;
    int nextCode;
    int clearCode;
    int endCode;
    int clearFlag;
    int blockCount;
    bool failed;  // the stream was in error after an end code
    unsigned char block[256];
};

void writeBlock(FILE* stream, const unsigned char* block, int count) {
    std::fputc(count, stream);
    std::fwrite(block, 1, static_cast<size_t>(count), stream);
}

void putWord(int value, FILE* stream) {
    std::fputc(value & 0xFF, stream);
    std::fputc((value >> 8) & 0xFF, stream);
}

inline void flushBlock(Encoder& e) {
    if (e.blockCount > 0) {
        writeBlock(e.stream, e.block, e.blockCount);
        e.blockCount = 0;
    }
}

inline void putByte(Encoder& e, unsigned value) {
    e.block[e.blockCount++] = static_cast<unsigned char>(value);
    if (e.blockCount >= 254) flushBlock(e);
}

[[gnu::noinline]] void endOfData(Encoder& e) {
    while (e.bitCount > 0) {
        putByte(e, e.accumulator & 0xFF);
        e.accumulator >>= 8;
        e.bitCount -= 8;
    }
    // The padding took every bit. A pixel equal to the end code brings this
    // about in mid-image, and the next code starts on a whole byte.
    e.bitCount = 0;
    flushBlock(e);
    std::fflush(e.stream);
    if (std::ferror(e.stream)) e.failed = true;
}

inline void outputCode(Encoder& e, int code) {
    e.accumulator &= masks[e.bitCount];
    if (e.bitCount > 0) {
        e.accumulator |= static_cast<uint32_t>(code) << e.bitCount;
    } else {
        e.accumulator = static_cast<uint32_t>(code);
    }
    e.bitCount += e.codeWidth;
    while (e.bitCount >= 8) {
        putByte(e, e.accumulator & 0xFF);
        e.accumulator >>= 8;
        e.bitCount -= 8;
    }
    if (e.nextCode > e.topCode || e.clearFlag == 1) {
        if (e.clearFlag == 1) {
            e.codeWidth = e.initialCodeWidth;
            e.topCode = (1 << e.codeWidth) - 1;
            e.clearFlag = 0;
        } else {
            e.codeWidth++;
            e.topCode = e.codeWidth == maxCodeWidth ? codeLimit : (1 << e.codeWidth) - 1;
        }
    }
    if (code == e.endCode) endOfData(e);
}

void clearHash(int32_t* hash) {
    for (int i = 0; i < hashSize; i++) hash[i] = -1;
}

// A row of pixels as getPixel reads them: the row itself where the image
// holds it whole, else copied into `buffer`.
const unsigned char* pixelRow(const RasterImage* image, int16_t y, unsigned char* buffer) {
    if (image->onScreen != 1) return image->pixelRows[y];
    if (image->width <= displayWidth && y < displayHeight) return displayPixels() + y * displayWidth;
    for (int16_t x = 0; x < image->width; x++) buffer[x] = static_cast<unsigned char>(getPixel(image, x, y));
    return buffer;
}

// Stand-in for the two tables when the heap cannot spare them.
int32_t spareHashTable[hashSize];
int16_t spareCodeTable[hashSize];
unsigned char rowBuffer[32768];

// Returns false when the stream was in error after an end code.
bool lzwCompress(const RasterImage* image, FILE* stream, int initialWidth) {
    auto* hash = static_cast<int32_t*>(std::malloc(hashSize * sizeof(int32_t)));
    auto* codes = static_cast<int16_t*>(std::malloc(hashSize * sizeof(int16_t)));
    const bool onHeap = hash != nullptr && codes != nullptr;
    if (!onHeap) {
        std::free(hash);
        std::free(codes);
        hash = spareHashTable;
        codes = spareCodeTable;
    }
    Encoder e;
    e.stream = stream;
    e.accumulator = 0;
    e.bitCount = 0;
    e.initialCodeWidth = initialWidth;
    e.codeWidth = initialWidth;
    e.topCode = (1 << e.codeWidth) - 1;
    e.clearCode = 1 << (initialWidth - 1);
    e.endCode = e.clearCode + 1;
    e.nextCode = e.clearCode + 2;
    e.clearFlag = 0;
    e.blockCount = 0;
    e.failed = false;

    const int16_t width = image->width;
    const int16_t height = image->height;
    clearHash(hash);
    // An image without pixels gets only the clear and the end code.
    if (width <= 0 || height <= 0) {
        outputCode(e, e.clearCode);
    } else {
        const unsigned char* row = pixelRow(image, 0, rowBuffer);
        // Unsigned and as wide as a pointer: codes are below 4096, pixels
        // below 256, and no sign extension lengthens the chain of loads.
        size_t prefix = row[0];
        outputCode(e, e.clearCode);
        int first = 1;
        for (int16_t y = 0; y < height; y++, first = 0) {
            if (y > 0) row = pixelRow(image, y, rowBuffer);
            const unsigned char* const end = row + width;
            for (const unsigned char* p = row + first; p != end; ++p) {
                const size_t c = *p;
                // c is at most 255 and prefix below 4096, so the key fits
                // easily and the slot stays below 4096 < hashSize.
                const int32_t key = static_cast<int32_t>((c << 12) | prefix);
                size_t slot = (c << hashShift) ^ prefix;
                if (hash[slot] == key) {
                    prefix = static_cast<uint16_t>(codes[slot]);
                    continue;
                }
                int i = static_cast<int>(slot);
                if (hash[i] >= 0) {
                    const int displacement = i == 0 ? 1 : hashSize - i;
                    bool found = false;
                    for (;;) {
                        i -= displacement;
                        if (i < 0) i += hashSize;
                        if (hash[i] == key) {
                            found = true;
                            break;
                        }
                        if (hash[i] <= 0) break;
                    }
                    if (found) {
                        prefix = static_cast<uint16_t>(codes[i]);
                        continue;
                    }
                }
                outputCode(e, static_cast<int>(prefix));
                prefix = c;
                if (e.nextCode < codeLimit) {
                    codes[i] = static_cast<int16_t>(e.nextCode++);
                    hash[i] = key;
                } else {
                    clearHash(hash);
                    e.nextCode = e.clearCode + 2;
                    e.clearFlag = 1;
                    outputCode(e, e.clearCode);
                }
            }
        }
        outputCode(e, static_cast<int>(prefix));
    }
    outputCode(e, e.endCode);
    if (onHeap) {
        std::free(hash);
        std::free(codes);
    }
    return !e.failed;
}

}  // namespace

int gifBitsPerPixel(int colourCount) {
    int bits = 1;
    while (bits < 8 && colourCount > (1 << bits)) bits++;
    return bits;
}

bool writeGif(const RasterImage* image, FILE* stream) {
    const int bits = gifBitsPerPixel(image->colourCount);
    const int16_t imageWidth = image->width;
    const int16_t imageHeight = image->height;

    std::fwrite("GIF87a", 1, 6, stream);
    putWord(imageWidth, stream);
    putWord(imageHeight, stream);
    std::fputc(0x80 | ((bits - 1) << 4) | (bits - 1), stream);
    std::fputc(0, stream);  // background colour
    std::fputc(0, stream);  // aspect ratio
    const int slots = 1 << bits;
    for (int slot = 0; slot < slots; slot++) {
        const bool defined = slot < image->colourCount;
        std::fputc(defined ? image->red[slot] & 0xFF : 0, stream);
        std::fputc(defined ? image->green[slot] & 0xFF : 0, stream);
        std::fputc(defined ? image->blue[slot] & 0xFF : 0, stream);
    }
    std::fputc(0x2C, stream);
    putWord(0, stream);
    putWord(0, stream);
    putWord(imageWidth, stream);
    putWord(imageHeight, stream);
    std::fputc(0x00, stream);
    const int minCodeSize = bits == 1 ? 2 : bits;
    std::fputc(minCodeSize, stream);

    if (!lzwCompress(image, stream, minCodeSize + 1)) return false;

    std::fputc(0x00, stream);
    std::fputc(0x3B, stream);
    return true;
}
