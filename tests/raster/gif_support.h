// Helpers for the GIF tests: write an image to memory and take the file
// apart again into its sub-blocks and LZW codes.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "raster/raster.h"

using Bytes = std::vector<unsigned char>;

inline Bytes gifBytes(const RasterImage* image) {
    char* data = nullptr;
    size_t size = 0;
    FILE* stream = open_memstream(&data, &size);
    writeGif(image, stream);
    std::fclose(stream);
    Bytes bytes(data, data + size);
    std::free(data);
    return bytes;
}

struct GifLayout {
    bool ok = false;          // the structure holds together
    int width = 0;
    int height = 0;
    int packed = 0;
    int minCodeSize = 0;
    size_t dataStart = 0;     // offset of the first sub-block length byte
    std::vector<int> blockLengths;
    Bytes data;               // the sub-blocks' bytes, joined
    std::vector<int> codes;   // the LZW codes up to and including the end code
    int clearCodes = 0;
    bool endCodeLast = false; // the end code is followed by padding only
};

inline GifLayout parseGif(const Bytes& f) {
    GifLayout g;
    if (f.size() < 13) return g;
    g.width = f[6] | f[7] << 8;
    g.height = f[8] | f[9] << 8;
    g.packed = f[10];
    size_t pos = 13 + 3 * (size_t{1} << ((g.packed & 7) + 1));
    if (f.size() < pos + 11 || f[pos] != 0x2C) return g;
    pos += 10;
    g.minCodeSize = f[pos++];
    g.dataStart = pos;
    while (pos < f.size() && f[pos] != 0) {
        const int n = f[pos++];
        if (pos + n > f.size()) return g;
        g.blockLengths.push_back(n);
        g.data.insert(g.data.end(), f.begin() + pos, f.begin() + pos + n);
        pos += n;
    }
    if (pos + 2 != f.size() || f[pos] != 0x00 || f[pos + 1] != 0x3B) return g;

    // Code widths follow the decoder's table: after a clear code the width is
    // minCodeSize + 1; every later code adds one string, and the width grows
    // when the table reaches 2^width, up to 12 bits.
    const int clear = 1 << g.minCodeSize;
    const int end = clear + 1;
    int width = g.minCodeSize + 1;
    int next = clear + 2;
    bool firstAfterClear = true;
    size_t bit = 0;
    const size_t bits = g.data.size() * 8;
    while (bit + width <= bits) {
        int code = 0;
        for (int k = 0; k < width; k++, bit++) {
            if (g.data[bit / 8] >> (bit % 8) & 1) code |= 1 << k;
        }
        g.codes.push_back(code);
        if (code == clear) {
            g.clearCodes++;
            width = g.minCodeSize + 1;
            next = clear + 2;
            firstAfterClear = true;
            continue;
        }
        if (code == end) {
            g.endCodeLast = bits - bit < 8;
            break;
        }
        if (!firstAfterClear && next < 4096) next++;
        firstAfterClear = false;
        if (next >= (1 << width) && width < 12) width++;
    }
    g.ok = true;
    return g;
}
