// GIF87a output: header, palette and LZW-compressed pixels in 254-byte
// sub-blocks. The encoder state lives in one compression's frame; the pixels
// are read a row at a time, as getPixel would give them.
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <cstring>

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

// Runs of pixel 0 (the background of a chart) are taken whole. The strings
// of 0s alone, "0", "00", "000" ..., that the table reaches from "0" form a
// chain whose codes ZeroChain holds by length; while the prefix is such a
// string, a run of n more 0s only moves it n places up the chain, every
// lookup on the way a hit, until the chain ends and the next 0 misses as
// it would pixel by pixel. The table holds each key it was given until it
// is cleared, but for one: the key of "00" (prefix 0, pixel 0) is 0, and a
// probe that meets a slot holding 0 stops there and may take the slot. That
// breaks the chain after "0", and it grows again from there.
struct ZeroChain {
    int length;                     // the longest string of 0s reached, from 1
    int16_t codes[codeLimit + 1];   // its codes by length (1: pixel 0)
    uint16_t lengthOf[codeLimit];   // the length of a code's string of 0s, 0 for none
};

void restartChain(ZeroChain& chain) {
    for (int k = 2; k <= chain.length; ++k) chain.lengthOf[chain.codes[k]] = 0;
    chain.length = 1;
}

// The 0s from p up to end, word by word.
inline size_t zeroRun(const unsigned char* p, const unsigned char* end) {
    const unsigned char* q = p;
    while (end - q >= 8) {
        uint64_t word;
        std::memcpy(&word, q, 8);
        if (word != 0) return static_cast<size_t>(q - p) + static_cast<size_t>(__builtin_ctzll(word) >> 3);
        q += 8;
    }
    while (q != end && *q == 0) ++q;
    return static_cast<size_t>(q - p);
}

// Stand-in for the tables when the heap cannot spare them.
struct SpareTables {
    int32_t hash[hashSize];
    int16_t codes[hashSize];
    ZeroChain chain;
};
SpareTables spare;

// Returns false when the stream was in error after an end code.
bool lzwCompress(const RasterImage* image, FILE* stream, int initialWidth) {
    auto* hash = static_cast<int32_t*>(std::malloc(hashSize * sizeof(int32_t)));
    auto* codes = static_cast<int16_t*>(std::malloc(hashSize * sizeof(int16_t)));
    auto* chain = static_cast<ZeroChain*>(std::calloc(1, sizeof(ZeroChain)));
    const bool onHeap = hash != nullptr && codes != nullptr && chain != nullptr;
    if (!onHeap) {
        std::free(hash);
        std::free(codes);
        std::free(chain);
        hash = spare.hash;
        codes = spare.codes;
        chain = &spare.chain;
        std::memset(chain, 0, sizeof *chain);
    }
    chain->length = 1;
    chain->codes[1] = 0;
    chain->lengthOf[0] = 1;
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
    unsigned char rowBuffer[32768];  // a screen row, read out of the display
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
                if (c == 0 && chain->lengthOf[prefix] != 0) {
                    const size_t reached = chain->lengthOf[prefix];
                    const size_t wanted = reached + zeroRun(p, end);
                    const size_t length = static_cast<size_t>(chain->length);
                    if (wanted <= length) {
                        prefix = static_cast<uint16_t>(chain->codes[wanted]);
                        p += wanted - reached - 1;
                        continue;
                    }
                    // Up to the chain's end; the 0 after it misses below.
                    prefix = static_cast<uint16_t>(chain->codes[length]);
                    p += length - reached;
                }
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
                if (e.nextCode < codeLimit) {
                    if (hash[i] == 0) restartChain(*chain);  // the key of "00" gives way
                    if (c == 0 && prefix == static_cast<size_t>(chain->codes[chain->length])) {
                        chain->codes[++chain->length] = static_cast<int16_t>(e.nextCode);
                        chain->lengthOf[e.nextCode] = static_cast<uint16_t>(chain->length);
                    }
                    codes[i] = static_cast<int16_t>(e.nextCode++);
                    hash[i] = key;
                } else {
                    clearHash(hash);
                    restartChain(*chain);
                    e.nextCode = e.clearCode + 2;
                    e.clearFlag = 1;
                    outputCode(e, e.clearCode);
                }
                prefix = c;
            }
        }
        outputCode(e, static_cast<int>(prefix));
    }
    outputCode(e, e.endCode);
    if (onHeap) {
        std::free(hash);
        std::free(codes);
        std::free(chain);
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
