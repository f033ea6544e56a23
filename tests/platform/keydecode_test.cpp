// The key decoder on a table of byte sequences.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/keydecode.h"

namespace {

// Feeds each burst byte by byte, then lets the short wait run out.
std::vector<int> decode(const std::vector<std::string>& bursts) {
    // One decoder serves all bursts of a case, so anything a burst left behind would show up in
    // the codes of the next one.
    KeyDecoder decoder;
    std::vector<int> codes;
    auto take = [&codes](const KeyDecoded& d) {
        for (int i = 0; i < d.count; ++i) codes.push_back(d.codes[i]);
    };
    for (const std::string& burst : bursts) {
        for (char c : burst) {
            // Where plain char is signed, 0xC3 would arrive as -61; the cast keeps bytes in 0 to
            // 255, as the expected codes are written.
            KeyDecoded d = keyDecoderFeed(decoder, static_cast<unsigned char>(c));
            take(d);
            // While the result has again set, the same byte is fed once more. The codes of each
            // result are taken before the next feed, so their order is kept.
            for (int again = 0; d.again; ++again) {
                // Reached when the first feed and three repeats all handed the byte back. The
                // break leaves only this inner loop; the burst goes on with its next byte.
                if (again == 3) {
                    ADD_FAILURE() << "a byte handed back endlessly";
                    break;
                }
                d = keyDecoderFeed(decoder, static_cast<unsigned char>(c));
                take(d);
            }
        }
        // Runs after every burst, also when nothing is pending. A lone Esc gives its 27 here, not
        // when the byte is fed.
        take(keyDecoderTimeout(decoder));
        EXPECT_FALSE(keyDecoderBusy(decoder));
    }
    return codes;
}

struct Case {
    const char* name;
    // Where the bursts are split matters: a sequence cut between two of them must not be joined
    // again, so "\x1b[1;" followed by "a" gives just 97.
    std::vector<std::string> bursts;  // the wait runs out after each
    // One flat list for the whole case. A special key takes two entries, 0 and then its code: Up
    // followed by q is 0, 72, 113.
    std::vector<int> codes;
};

// A hex escape takes in every hex digit after it, so a letter from a to f or a digit right behind
// one needs a split literal. A zero byte would end the burst early.
const Case cases[] = {
    {"plain bytes", {"a\r\x03 \x7f\xc3\xa9"}, {97, 13, 3, 32, 127, 0xC3, 0xA9}},
    {"lone Esc", {"\x1b"}, {27}},
    {"Esc, then a key later", {"\x1b", "q"}, {27, 113}},
    {"Esc twice", {"\x1b\x1b"}, {27, 27}},
    {"Esc twice and a key", {"\x1b\x1bx"}, {27, 27, 120}},

    {"CSI arrows", {"\x1b[A\x1b[B\x1b[C\x1b[D"}, {0, 72, 0, 80, 0, 77, 0, 75}},
    {"CSI Home End", {"\x1b[H\x1b[F"}, {0, 71, 0, 79}},
    {"SS3 arrows", {"\x1bOA\x1bOB\x1bOC\x1bOD"}, {0, 72, 0, 80, 0, 77, 0, 75}},
    {"SS3 Home End", {"\x1bOH\x1bOF"}, {0, 71, 0, 79}},
    {"SS3 F1-F4", {"\x1bOP\x1bOQ\x1bOR\x1bOS"}, {0, 59, 0, 60, 0, 61, 0, 62}},
    {"editing keys", {"\x1b[1~\x1b[2~\x1b[3~\x1b[4~\x1b[5~\x1b[6~"},
     {0, 71, 0, 82, 0, 83, 0, 79, 0, 73, 0, 81}},
    {"rxvt Home End", {"\x1b[7~\x1b[8~"}, {0, 71, 0, 79}},
    {"F1-F5 tilde", {"\x1b[11~\x1b[12~\x1b[13~\x1b[14~\x1b[15~"}, {0, 59, 0, 60, 0, 61, 0, 62, 0, 63}},
    {"F6-F12", {"\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~\x1b[23~\x1b[24~"},
     {0, 64, 0, 65, 0, 66, 0, 67, 0, 68, 0, 133, 0, 134}},
    {"Linux console F1-F5", {"\x1b[[A\x1b[[B\x1b[[C\x1b[[D\x1b[[E"}, {0, 59, 0, 60, 0, 61, 0, 62, 0, 63}},

    {"modified arrows", {"\x1b[1;5A\x1b[1;2D\x1bO5B"}, {0, 72, 0, 75, 0, 80}},
    {"modified function keys", {"\x1b[15;2~\x1b[1;2P\x1b[24;8~\x1bO2S"}, {0, 63, 0, 59, 0, 134, 0, 62}},
    {"rxvt modifier forms", {"\x1b[a\x1bOd\x1b[3$\x1b[11^\x1b[5@"}, {0, 72, 0, 75, 0, 83, 0, 59, 0, 73}},
    {"Alt+arrow as ESC ESC", {"\x1b\x1b[A\x1b\x1bOP"}, {0, 72, 0, 59}},

    {"Esc and a key in one burst (Alt+key)", {"\x1bx", "\x1b\r", "\x1b\x03"}, {27, 120, 27, 13, 27, 3}},
    {"Esc and a sequence introducer", {"\x1b[", "\x1bO", "\x1bP", "\x1b]"}, {27, 91, 27, 79, 27, 80, 27, 93}},

    {"unknown keys swallowed", {"\x1b[E\x1b[99~\x1b[2A\x1b[Z\x1bOx\x1b[[Z\x1b[25~q"}, {113}},
    {"huge parameter", {"\x1b[999999999999999999~q"}, {113}},
    {"CSI without parameter and tilde", {"\x1b[~q"}, {113}},
    {"terminal replies swallowed", {"\x1b[?64;1;2;6;9;15c\x1b[?2;0;480;312S\x1b[24;80R\x1b[1 qz"}, {122}},
    {"kitty reply swallowed", {"\x1b_Gi=31;OK\x1b\\z"}, {122}},
    {"OSC ended by BEL", {"\x1b]11;rgb:0000/0000/0000\x07z"}, {122}},
    {"control string cut short by a key", {"\x1bPabc\x1b[A"}, {0, 72}},
    {"control string left open", {"\x1b_Gi=1", "z"}, {122}},

    {"sequence broken by another", {"\x1b[1\x1b[B\x1bO\x1bOC"}, {0, 80, 0, 77}},
    {"Ctrl-C inside a sequence", {"\x1b[1\x03\x1bO\x03\x1b[[\x03"}, {3, 3, 3}},
    {"unfinished sequence dropped", {"\x1b[1;", "a", "\x1b[[", "b", "\x1bO5", "c"}, {97, 98, 99}},
    {"typed ahead", {"\x1b[Aq\x1bOPx\x1b[24~\r"}, {0, 72, 113, 0, 59, 120, 0, 134, 13}},
};

TEST(KeyDecoder, Table) {
    for (const Case& c : cases) {
        EXPECT_EQ(decode(c.bursts), c.codes) << c.name;
    }
}

TEST(KeyDecoder, BusyOnlyInsideASequence) {
    KeyDecoder decoder;
    EXPECT_FALSE(keyDecoderBusy(decoder));
    // Going through a std::string leaves out the literal's closing zero byte, which a loop over
    // the bare array would feed too.
    for (unsigned char byte : std::string("\x1b[1;5")) {
        EXPECT_EQ(keyDecoderFeed(decoder, byte).count, 0);
        EXPECT_TRUE(keyDecoderBusy(decoder));
    }
    KeyDecoded d = keyDecoderFeed(decoder, 'A');
    EXPECT_EQ(d.count, 2);
    EXPECT_FALSE(keyDecoderBusy(decoder));
    // An idle decoder must add nothing on a timeout, which decode relies on after complete keys.
    EXPECT_EQ(keyDecoderTimeout(decoder).count, 0);
}

}  // namespace
