// The key decoder: terminal bytes (CSI, SS3, Linux console) to PC key codes.
#include "platform/keydecode.h"

namespace {

constexpr unsigned char esc = 0x1B;

// Decoder states.
enum : int {
    ground,       // between keys
    escape,       // ESC
    escapeTwice,  // ESC ESC: Esc pressed twice, or Alt with a key that is a sequence
    csiStart,     // ESC [
    csi,          // ESC [ and parameter bytes
    linuxKey,     // ESC [ [ (the Linux console's F1 to F5)
    ss3Start,     // ESC O
    ss3,          // ESC O and parameter bytes
    stringStart,  // ESC P, ESC ], ESC _, ESC ^, ESC X
    controlString // inside such a string, up to ST or BEL
};

// PC scan codes.
constexpr int scanF1 = 59;   // F1 to F10 are 59 to 68
constexpr int scanF11 = 133;
constexpr int scanF12 = 134;
constexpr int scanHome = 71;
constexpr int scanUp = 72;
constexpr int scanPageUp = 73;
constexpr int scanLeft = 75;
constexpr int scanRight = 77;
constexpr int scanEnd = 79;
constexpr int scanDown = 80;
constexpr int scanPageDown = 81;
constexpr int scanInsert = 82;
constexpr int scanDelete = 83;

KeyDecoded none() { return KeyDecoded{}; }

KeyDecoded one(int code) {
    KeyDecoded d;
    d.count = 1;
    d.codes[0] = code;
    return d;
}

KeyDecoded two(int first, int second) {
    KeyDecoded d;
    d.count = 2;
    d.codes[0] = first;
    d.codes[1] = second;
    return d;
}

KeyDecoded scan(int code) { return code == 0 ? none() : two(0, code); }

KeyDecoded feedAgain(KeyDecoded d) {
    d.again = true;
    return d;
}

void beginSequence(KeyDecoder& decoder, int state) {
    decoder = KeyDecoder{};
    decoder.state = state;
}

// Keys of the form CSI n ~ (also rxvt's $ ^ @ endings, which carry modifiers).
int tildeKey(int n) {
    switch (n) {
    case 1: case 7: return scanHome;
    case 2: return scanInsert;
    case 3: return scanDelete;
    case 4: case 8: return scanEnd;
    case 5: return scanPageUp;
    case 6: return scanPageDown;
    case 11: case 12: case 13: case 14: case 15: return scanF1 + (n - 11);
    case 17: case 18: case 19: case 20: case 21: return scanF1 + 5 + (n - 17);
    case 23: return scanF11;
    case 24: return scanF12;
    default: return 0;
    }
}

// Keys named by a final letter, in CSI and SS3 forms alike. The parameters
// only carry modifiers, which do not change the key.
int letterKey(unsigned char final) {
    switch (final) {
    case 'A': case 'a': return scanUp;
    case 'B': case 'b': return scanDown;
    case 'C': case 'c': return scanRight;
    case 'D': case 'd': return scanLeft;
    case 'H': return scanHome;
    case 'F': return scanEnd;
    case 'P': return scanF1;
    case 'Q': return scanF1 + 1;
    case 'R': return scanF1 + 2;
    case 'S': return scanF1 + 3;
    default: return 0;
    }
}

KeyDecoded finishCsi(const KeyDecoder& decoder, unsigned char final) {
    if (decoder.foreign) return none();
    if (final == '~' || final == '$' || final == '^' || final == '@') {
        return decoder.paramsSeen ? scan(tildeKey(decoder.params[0])) : none();
    }
    // A first parameter other than 1 is a count, as in replies, not a key.
    if (decoder.params[0] > 1) return none();
    return scan(letterKey(final));
}

KeyDecoded finishSs3(const KeyDecoder& decoder, unsigned char final) {
    if (decoder.foreign) return none();
    return scan(letterKey(final));
}

// Parameter and intermediate bytes of CSI and SS3 sequences. Returns false
// when the byte is none of them.
bool takeParameter(KeyDecoder& decoder, unsigned char byte) {
    if (byte >= '0' && byte <= '9') {
        decoder.paramsSeen = true;
        if (decoder.paramIndex < 2) {
            int& p = decoder.params[decoder.paramIndex];
            p = p > 9999 ? p : p * 10 + (byte - '0');
        }
        return true;
    }
    if (byte == ';') {
        decoder.paramsSeen = true;
        if (decoder.paramIndex < 2) ++decoder.paramIndex;
        return true;
    }
    if (byte >= 0x3A && byte <= 0x3F) {  // : < = > ? private parameter forms
        decoder.foreign = true;
        return true;
    }
    if (byte >= 0x20 && byte <= 0x2F) {  // intermediates
        decoder.foreign = true;
        return true;
    }
    return false;
}

}  // namespace

KeyDecoded keyDecoderFeed(KeyDecoder& decoder, unsigned char byte) {
    switch (decoder.state) {
    case escape:
        switch (byte) {
        case '[': beginSequence(decoder, csiStart); return none();
        case 'O': beginSequence(decoder, ss3Start); return none();
        case 'P': case ']': case '_': case '^': case 'X':
            beginSequence(decoder, stringStart);
            decoder.intro = byte;
            return none();
        case esc: decoder.state = escapeTwice; return none();
        default:  // Esc, then this byte as a key of its own (Alt+key is Esc and the key)
            decoder.state = ground;
            return feedAgain(one(27));
        }

    case escapeTwice:
        if (byte == '[') { beginSequence(decoder, csiStart); return none(); }
        if (byte == 'O') { beginSequence(decoder, ss3Start); return none(); }
        // The first ESC was Esc; the second one starts afresh with this byte.
        decoder.state = escape;
        return feedAgain(one(27));

    case csiStart:
        if (byte == '[') { decoder.state = linuxKey; return none(); }
        decoder.state = csi;
        [[fallthrough]];
    case csi:
        // rxvt ends modified editing keys with $, which is otherwise an intermediate.
        if (byte == '$' && decoder.paramsSeen && !decoder.foreign) {
            decoder.state = ground;
            return finishCsi(decoder, byte);
        }
        if (takeParameter(decoder, byte)) return none();
        decoder.state = ground;
        if (byte >= 0x40 && byte <= 0x7E) return finishCsi(decoder, byte);
        return feedAgain(none());  // broken off: the sequence so far is dropped

    case linuxKey:
        decoder.state = ground;
        if (byte >= 'A' && byte <= 'E') return scan(scanF1 + (byte - 'A'));
        if (byte >= 0x40 && byte <= 0x7E) return none();
        return feedAgain(none());

    case ss3Start:
        decoder.state = ss3;
        [[fallthrough]];
    case ss3:
        if (takeParameter(decoder, byte)) return none();
        decoder.state = ground;
        if (byte >= 0x40 && byte <= 0x7E) return finishSs3(decoder, byte);
        return feedAgain(none());

    case stringStart:
        decoder.state = controlString;
        [[fallthrough]];
    case controlString:
        if (decoder.stringEscape) {
            decoder.stringEscape = false;
            if (byte == '\\') {
                decoder.state = ground;
                return none();
            }
            // ESC without its backslash ends the string and begins a sequence.
            decoder.state = escape;
            return feedAgain(none());
        }
        if (byte == esc) {
            decoder.stringEscape = true;
        } else if (byte == 0x07) {
            decoder.state = ground;
        }
        return none();

    default:
        if (byte == esc) {
            beginSequence(decoder, escape);
            return none();
        }
        return one(byte);
    }
}

KeyDecoded keyDecoderTimeout(KeyDecoder& decoder) {
    int state = decoder.state;
    int intro = decoder.intro;
    decoder = KeyDecoder{};
    switch (state) {
    case escape: return one(27);
    case escapeTwice: return two(27, 27);
    case csiStart: return two(27, '[');
    case ss3Start: return two(27, 'O');
    case stringStart: return two(27, intro);
    default: return none();  // an unfinished sequence is dropped
    }
}

bool keyDecoderBusy(const KeyDecoder& decoder) { return decoder.state != ground; }
