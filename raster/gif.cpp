// GIF87a output: header, palette and LZW-compressed pixels in 254-byte
// sub-blocks. The encoder state is file-level and reset by every writeGif.
#include <cstdio>
#include <cstdlib>

#include "raster/raster.h"

namespace {

constexpr int hashSize = 5003;
constexpr int hashShift = 4;  // 8 minus the doublings that take 5003 to 65536

const uint32_t masks[17] = {0x0000, 0x0001, 0x0003, 0x0007, 0x000F, 0x001F, 0x003F, 0x007F, 0x00FF,
                            0x01FF, 0x03FF, 0x07FF, 0x0FFF, 0x1FFF, 0x3FFF, 0x7FFF, 0xFFFF};

// Pixel source.
const RasterImage* sourceImage;
int16_t imageWidth;
int16_t imageHeight;
int16_t cursorX;
int16_t cursorY;
int32_t pixelsLeft;

// Code state.
FILE* outStream;
int16_t initialCodeWidth;
int16_t codeWidth;
int16_t topCode;
int16_t maxCodeWidth;
int16_t codeLimit;
int16_t nextCode;
int16_t clearCode;
int16_t endCode;
int16_t clearFlag;
int32_t* hashTable;
int16_t* codeTable;

// Bit packing and the current sub-block.
uint32_t accumulator;
int16_t bitCount;
unsigned char block[256];
int16_t blockCount;

// Set when the stream is found in error after the image data.
bool streamFailed;

void resetState(const RasterImage* image, FILE* stream) {
    sourceImage = image;
    streamFailed = false;
    outStream = stream;
    imageWidth = image->width;
    imageHeight = image->height;
    cursorX = 0;
    cursorY = 0;
    pixelsLeft = 0;
    initialCodeWidth = 0;
    codeWidth = 0;
    topCode = 0;
    maxCodeWidth = 12;
    codeLimit = 4096;
    nextCode = 0;
    clearCode = 0;
    endCode = 0;
    clearFlag = 0;
    hashTable = nullptr;
    codeTable = nullptr;
    accumulator = 0;
    bitCount = 0;
    blockCount = 0;
}

void putWord(int value) {
    std::fputc(value & 0xFF, outStream);
    std::fputc((value >> 8) & 0xFF, outStream);
}

// Inlined: it runs once per pixel.
[[gnu::always_inline]] inline int gifNextPixel() {
    if (pixelsLeft == 0) return -1;
    pixelsLeft--;
    const int pixel = getPixel(sourceImage, cursorX, cursorY);
    cursorX++;
    if (cursorX == imageWidth) {
        cursorX = 0;
        cursorY++;
    }
    return pixel;
}

void flushBlock() {
    if (blockCount > 0) {
        std::fputc(blockCount, outStream);
        std::fwrite(block, 1, static_cast<size_t>(blockCount), outStream);
        blockCount = 0;
    }
}

void putByte(unsigned value) {
    block[blockCount++] = static_cast<unsigned char>(value);
    if (blockCount >= 254) flushBlock();
}

void lzwOutputCode(int16_t code) {
    accumulator &= masks[bitCount];
    if (bitCount > 0) {
        accumulator |= static_cast<uint32_t>(code) << bitCount;
    } else {
        accumulator = static_cast<uint32_t>(code);
    }
    bitCount = static_cast<int16_t>(bitCount + codeWidth);
    while (bitCount >= 8) {
        putByte(accumulator & 0xFF);
        accumulator >>= 8;
        bitCount = static_cast<int16_t>(bitCount - 8);
    }
    if (nextCode > topCode || clearFlag == 1) {
        if (clearFlag == 1) {
            codeWidth = initialCodeWidth;
            topCode = static_cast<int16_t>((1 << codeWidth) - 1);
            clearFlag = 0;
        } else {
            codeWidth++;
            topCode = codeWidth == maxCodeWidth ? codeLimit : static_cast<int16_t>((1 << codeWidth) - 1);
        }
    }
    if (code == endCode) {
        while (bitCount > 0) {
            putByte(accumulator & 0xFF);
            accumulator >>= 8;
            bitCount = static_cast<int16_t>(bitCount - 8);
        }
        // The padding took every bit. A pixel equal to the end code brings
        // this about in mid-image, and the next code starts on a whole byte.
        bitCount = 0;
        flushBlock();
        std::fflush(outStream);
        if (std::ferror(outStream)) streamFailed = true;
    }
}

void clearHash() {
    for (int i = 0; i < hashSize; i++) hashTable[i] = -1;
}

void lzwClearBlock() {
    clearHash();
    nextCode = static_cast<int16_t>(clearCode + 2);
    clearFlag = 1;
    lzwOutputCode(clearCode);
}

// Stand-in for the two tables when the heap cannot spare them.
int32_t spareHashTable[hashSize];
int16_t spareCodeTable[hashSize];

void lzwCompress(int16_t initialWidth) {
    hashTable = static_cast<int32_t*>(std::malloc(hashSize * sizeof(int32_t)));
    codeTable = static_cast<int16_t*>(std::malloc(hashSize * sizeof(int16_t)));
    const bool onHeap = hashTable != nullptr && codeTable != nullptr;
    if (!onHeap) {
        std::free(hashTable);
        std::free(codeTable);
        hashTable = spareHashTable;
        codeTable = spareCodeTable;
    }
    initialCodeWidth = initialWidth;
    codeWidth = initialCodeWidth;
    topCode = static_cast<int16_t>((1 << codeWidth) - 1);
    clearCode = static_cast<int16_t>(1 << (initialWidth - 1));
    endCode = static_cast<int16_t>(clearCode + 1);
    nextCode = static_cast<int16_t>(clearCode + 2);
    clearFlag = 0;
    blockCount = 0;

    int prefix = gifNextPixel();
    clearHash();
    lzwOutputCode(clearCode);
    // An image without pixels gets only the clear and the end code.
    if (prefix >= 0) {
        int32_t* const hash = hashTable;
        int16_t* const codes = codeTable;
        for (int c = gifNextPixel(); c >= 0; c = gifNextPixel()) {
            // c is at most 255 and prefix below 4096, so the key fits easily
            // and the slot stays below 4096 < hashSize.
            const int32_t key = static_cast<int32_t>(c) * 4096 + prefix;
            int i = (c << hashShift) ^ prefix;
            if (hash[i] == key) {
                prefix = codes[i];
                continue;
            }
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
                    prefix = codes[i];
                    continue;
                }
            }
            lzwOutputCode(static_cast<int16_t>(prefix));
            prefix = c;
            if (nextCode < codeLimit) {
                codes[i] = nextCode++;
                hash[i] = key;
            } else {
                lzwClearBlock();
            }
        }
        lzwOutputCode(static_cast<int16_t>(prefix));
    }
    lzwOutputCode(endCode);
    if (onHeap) {
        std::free(hashTable);
        std::free(codeTable);
    }
    hashTable = nullptr;
    codeTable = nullptr;
}

}  // namespace

int gifBitsPerPixel(int colourCount) {
    int bits = 1;
    while (bits < 8 && colourCount > (1 << bits)) bits++;
    return bits;
}

bool writeGif(const RasterImage* image, FILE* stream) {
    const int bits = gifBitsPerPixel(image->colourCount);
    resetState(image, stream);
    pixelsLeft = imageWidth > 0 && imageHeight > 0 ? static_cast<int32_t>(imageWidth) * imageHeight : 0;

    std::fwrite("GIF87a", 1, 6, stream);
    putWord(imageWidth);
    putWord(imageHeight);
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
    putWord(0);
    putWord(0);
    putWord(imageWidth);
    putWord(imageHeight);
    std::fputc(0x00, stream);
    const int minCodeSize = bits == 1 ? 2 : bits;
    std::fputc(minCodeSize, stream);

    lzwCompress(static_cast<int16_t>(minCodeSize + 1));
    if (streamFailed) return false;

    std::fputc(0x00, stream);
    std::fputc(0x3B, stream);
    return true;
}
