// The pure encoders: framebuffer in, terminal bytes out.
#include <zlib.h>

#include <cstring>
#include <vector>

#include "platform/display.h"

namespace {

// Turns a picture of colour indices into escape sequences appended to the caller's string. The
// sixel and text encoders first bring the picture to the target size with displayResample and work
// from that copy; the kitty encoder sends it at full size and leaves scaling to the terminal.
// Colours come from displayStandardColours, which the text encoder maps to the 256-colour palette
// when true colour is off.
void appendNumber(std::string& out, unsigned value) {
    char digits[12];
    int n = 0;
    do {
        digits[n++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    while (n > 0) out += digits[--n];
}

int red(int colour) { return static_cast<int>(displayStandardColours[colour] >> 16 & 0xFF); }
int green(int colour) { return static_cast<int>(displayStandardColours[colour] >> 8 & 0xFF); }
int blue(int colour) { return static_cast<int>(displayStandardColours[colour] & 0xFF); }

// 0..255 to the 0..100 percent of a sixel colour register, rounded.
unsigned percent(int value) { return static_cast<unsigned>((value * 100 + 127) / 255); }

// One run of a sixel character: "!n" when that is shorter.
void appendRun(std::string& out, char sixel, int count) {
    // From 4 on the short form saves bytes, "!4~" against "~~~~"; with 3 both take three.
    if (count >= 4) {
        out += '!';
        appendNumber(out, static_cast<unsigned>(count));
        out += sixel;
    } else {
        out.append(static_cast<std::size_t>(count), sixel);
    }
}

// Block [first, last) of source lines that target line i of n covers; in
// 64 bits, so that no target size overflows.
void blockOf(int i, int n, int size, int& first, int& last) {
    // When shrinking, neighbouring blocks meet without gaps: 640 columns onto 3 give [0, 213),
    // [213, 426) and [426, 640).
    first = static_cast<int>(static_cast<long long>(i) * size / n);
    last = static_cast<int>((static_cast<long long>(i) + 1) * size / n);
    if (last <= first) last = first + 1;
}

const char base64Digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

}  // namespace

// Finds the smallest squared RGB distance among the colour cube (16 to 231) and the grey ramp (232
// to 255). On a tie the entry considered first stays, so a cube colour goes before a grey.
int displayPaletteIndex(int colour) {
    static const int levels[6] = {0, 95, 135, 175, 215, 255};
    int best = 16;
    int bestDistance = 1 << 30;
    auto consider = [&](int index, int r, int g, int b) {
        int dr = r - red(colour), dg = g - green(colour), db = b - blue(colour);
        int distance = dr * dr + dg * dg + db * db;
        if (distance < bestDistance) {
            bestDistance = distance;
            best = index;
        }
    };
    // The index is read as three base-6 digits: i = 180 is 5, 0, 0, so entry 196 is (255, 0, 0).
    for (int i = 0; i < 216; ++i) consider(16 + i, levels[i / 36], levels[i / 6 % 6], levels[i % 6]);
    for (int i = 0; i < 24; ++i) consider(232 + i, 8 + 10 * i, 8 + 10 * i, 8 + 10 * i);
    return best;
}

void displayResample(const uint8_t* pixels, int width, int height, uint8_t* out) {
    if (width == displayWidth && height == displayHeight) {
        std::memcpy(out, pixels, static_cast<std::size_t>(displayWidth) * displayHeight);
        return;
    }
    std::vector<int> columnFirst(static_cast<std::size_t>(width)), columnLast(static_cast<std::size_t>(width));
    for (int x = 0; x < width; ++x) blockOf(x, width, displayWidth, columnFirst[x], columnLast[x]);
    for (int y = 0; y < height; ++y) {
        int rowFirst, rowLast;
        blockOf(y, height, displayHeight, rowFirst, rowLast);
        uint8_t* target = out + static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
        for (int x = 0; x < width; ++x) {
            int counts[16] = {};
            for (int sy = rowFirst; sy < rowLast; ++sy) {
                const uint8_t* row = pixels + sy * displayWidth;
                for (int sx = columnFirst[x]; sx < columnLast[x]; ++sx) ++counts[row[sx] & 0x0F];
            }
            int winner = 0, most = 0;
            // Colour 0 is left out of the contest and wins only a block with nothing else in it,
            // so thin lines survive shrinking: five pixels of 0 and one of 7 give 7. Between equal
            // counts the higher index wins, by the >=.
            for (int c = 1; c < 16; ++c) {
                if (counts[c] > 0 && counts[c] >= most) {
                    winner = c;
                    most = counts[c];
                }
            }
            target[x] = static_cast<uint8_t>(winner);
        }
    }
}

void displayEncodeSixel(const uint8_t* pixels, int width, int height, std::string& out) {
    std::vector<uint8_t> image(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    displayResample(pixels, width, height, image.data());

    // The 1 in the second parameter leaves undrawn pixels as they are; the attributes after the
    // quote give square pixels and the size.
    out += "\x1bP0;1;0q\"1;1;";
    appendNumber(out, static_cast<unsigned>(width));
    out += ';';
    appendNumber(out, static_cast<unsigned>(height));
    for (int c = 0; c < 16; ++c) {
        out += '#';
        appendNumber(out, static_cast<unsigned>(c));
        out += ";2;";
        appendNumber(out, percent(red(c)));
        out += ';';
        appendNumber(out, percent(green(c)));
        out += ';';
        appendNumber(out, percent(blue(c)));
    }

    // Per band, the six-pixel column of every colour, as sixel bits.
    std::vector<uint8_t> bits(static_cast<std::size_t>(16) * static_cast<std::size_t>(width), 0);
    for (int band = 0; band < height; band += 6) {
        unsigned used = 0;
        for (int r = 0; r < 6 && band + r < height; ++r) {
            const uint8_t* row = image.data() + static_cast<std::size_t>(band + r) * static_cast<std::size_t>(width);
            for (int x = 0; x < width; ++x) {
                bits[static_cast<std::size_t>(row[x]) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)] |=
                    static_cast<uint8_t>(1u << r);
                used |= 1u << row[x];
            }
        }
        if (band > 0) out += '-';
        bool first = true;
        for (int c = 0; c < 16; ++c) {
            if ((used & (1u << c)) == 0) continue;
            uint8_t* line = bits.data() + static_cast<std::size_t>(c) * static_cast<std::size_t>(width);
            // Empty columns on the right need no characters. A colour marked in used has at least
            // one bit set, so end stays above 0.
            int end = width;
            while (end > 0 && line[end - 1] == 0) --end;
            // Back to the left edge, so that the next colour is laid over the same band.
            if (!first) out += '$';
            first = false;
            out += '#';
            appendNumber(out, static_cast<unsigned>(c));
            int x = 0;
            while (x < end) {
                int run = x + 1;
                while (run < end && line[run] == line[x]) ++run;
                // The top row is bit 0 and the bits count up from '?': rows 0 and 2 set make 5,
                // which is 'D'.
                appendRun(out, static_cast<char>('?' + line[x]), run - x);
                x = run;
            }
            // Clears just the rows this band used, which leaves the buffer all zero for the next
            // band.
            std::memset(line, 0, static_cast<std::size_t>(width));
        }
    }
    out += "\x1b\\";
}

void displayEncodeKitty(const uint8_t* pixels, int columns, int rows, std::string& out) {
    constexpr std::size_t total = static_cast<std::size_t>(displayWidth) * displayHeight;
    std::vector<unsigned char> rgb(total * 3);
    for (std::size_t i = 0; i < total; ++i) {
        uint32_t colour = displayStandardColours[pixels[i] & 0x0F];
        rgb[i * 3] = static_cast<unsigned char>(colour >> 16);
        rgb[i * 3 + 1] = static_cast<unsigned char>(colour >> 8);
        rgb[i * 3 + 2] = static_cast<unsigned char>(colour);
    }
    // zlib's deflate: a chart of long runs shrinks some sixtyfold. Should it
    // fail (no memory), the RGB goes as it is.
    std::vector<unsigned char> packed(compressBound(static_cast<uLong>(rgb.size())));
    uLongf packedSize = static_cast<uLongf>(packed.size());
    bool compressed = compress2(packed.data(), &packedSize, rgb.data(), static_cast<uLong>(rgb.size()),
                                Z_DEFAULT_COMPRESSION) == Z_OK;
    const unsigned char* data = compressed ? packed.data() : rgb.data();
    std::size_t size = compressed ? packedSize : rgb.size();

    // Chunks of 4096 base64 digits (3072 bytes), m=1 on all but the last;
    // only the first carries the other keys.
    constexpr std::size_t chunkBytes = 3072;
    out.reserve(out.size() + (size + 2) / 3 * 4 + (size / chunkBytes + 1) * 16 + 96);
    for (std::size_t start = 0; start < size; start += chunkBytes) {
        // As 3072 is a multiple of 3, '=' padding can occur only in the last chunk.
        std::size_t end = size - start < chunkBytes ? size : start + chunkBytes;
        bool last = end == size;
        if (start == 0) {
            // The size is written out here, so it must agree with displayWidth and displayHeight,
            // which set the length of the data.
            out += "\x1b_Ga=T,f=24,s=640,v=480";
            if (compressed) out += ",o=z";
            out += ",i=";
            appendNumber(out, displayKittyImageId);
            // q=2 keeps the terminal from replying, as a reply would arrive as input; C=1 leaves
            // the cursor where it is.
            out += ",q=2,C=1";
            // A 0 leaves the key out. With just one of c and r given, the terminal derives the
            // other from the picture's proportions.
            if (columns > 0) {
                out += ",c=";
                appendNumber(out, static_cast<unsigned>(columns));
            }
            if (rows > 0) {
                out += ",r=";
                appendNumber(out, static_cast<unsigned>(rows));
            }
            out += last ? ",m=0;" : ",m=1;";
        } else {
            out += last ? "\x1b_Gm=0;" : "\x1b_Gm=1;";
        }
        for (std::size_t i = start; i < end; i += 3) {
            // Missing bytes count as 0 and their digits become '=': a lone last byte 0xFF gives
            // "/w==".
            uint32_t group = static_cast<uint32_t>(data[i]) << 16;
            if (i + 1 < end) group |= static_cast<uint32_t>(data[i + 1]) << 8;
            if (i + 2 < end) group |= data[i + 2];
            out += base64Digits[group >> 18 & 0x3F];
            out += base64Digits[group >> 12 & 0x3F];
            out += i + 1 < end ? base64Digits[group >> 6 & 0x3F] : '=';
            out += i + 2 < end ? base64Digits[group & 0x3F] : '=';
        }
        out += "\x1b\\";
    }
}

void displayEncodeText(const uint8_t* pixels, int width, int height, bool trueColour, int top,
                       int left, std::string& out) {
    std::vector<uint8_t> image(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    displayResample(pixels, width, height, image.data());

    std::string foreground[16], background[16];
    for (int c = 0; c < 16; ++c) {
        std::string rgb;
        if (trueColour) {
            rgb = "2;";
            appendNumber(rgb, static_cast<unsigned>(red(c)));
            rgb += ';';
            appendNumber(rgb, static_cast<unsigned>(green(c)));
            rgb += ';';
            appendNumber(rgb, static_cast<unsigned>(blue(c)));
        } else {
            rgb = "5;";
            appendNumber(rgb, static_cast<unsigned>(displayPaletteIndex(c)));
        }
        foreground[c] = "38;" + rgb;
        background[c] = "48;" + rgb;
    }

    for (int y = 0; y < height; y += 2) {
        out += "\x1b[";
        appendNumber(out, static_cast<unsigned>(top + y / 2));
        out += ';';
        appendNumber(out, static_cast<unsigned>(left));
        out += 'H';
        // -1 matches no colour, so the first cell of each line sets both colours. This is needed
        // because the reset at the end of the line before has dropped them.
        int shownTop = -1, shownBottom = -1;
        const uint8_t* upperRow = image.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
        // With an odd height the last line has no lower pixels, and colour 0 stands in for them.
        const uint8_t* lowerRow = y + 1 < height ? upperRow + width : nullptr;
        for (int x = 0; x < width; ++x) {
            int upper = upperRow[x];
            int lower = lowerRow != nullptr ? lowerRow[x] : 0;
            if (upper != shownTop || lower != shownBottom) {
                out += "\x1b[";
                if (upper != shownTop) out += foreground[upper];
                if (upper != shownTop && lower != shownBottom) out += ';';
                if (lower != shownBottom) out += background[lower];
                out += 'm';
                shownTop = upper;
                shownBottom = lower;
            }
            // The upper half block in UTF-8: the foreground paints the upper pixel and the
            // background shows as the lower one.
            out += "\xe2\x96\x80";
        }
        // Ends the colours here, so that the last background does not carry over into whatever is
        // written next.
        out += "\x1b[0m";
    }
}
