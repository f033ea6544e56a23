// Internal to platform/: turns the bytes a terminal sends for a key into key
// codes, one byte at a time, without touching the terminal.
//
// Plain bytes are codes of their own. A cursor, editing or function key in
// any of its forms (CSI and SS3, the Linux console's, with modifiers) gives
// the two codes 0 and the key's PC scan code. Esc is told apart by time: the
// reader calls keyDecoderTimeout when no byte followed within a short wait,
// and a lone ESC then gives 27. ESC followed by a byte that begins no
// sequence is Esc and then that byte (so Alt+key, which terminals send as ESC
// and the key, is Esc and the key); ESC ESC and a sequence is Alt with a
// cursor or function key, which gives that key. Sequences that name no key
// (unknown keys, terminal replies, control strings) are swallowed whole and
// give nothing.
#pragma once

struct KeyDecoder {
    int state = 0;         // where in a sequence the decoder stands (0: between keys)
    int intro = 0;         // the byte after ESC that opened a control string
    int params[2] = {};    // the first two numeric parameters of a CSI or SS3 sequence
    int paramIndex = 0;    // which parameter the digits go to
    bool paramsSeen = false;
    bool foreign = false;  // private markers or intermediates: no key of ours
    bool stringEscape = false;  // an ESC inside a control string (start of its end)
};

// What one step of decoding gives: `count` codes (0, 1 or 2) in `codes`, and
// `again` when the byte was not used and must be fed once more.
struct KeyDecoded {
    int count = 0;
    int codes[2] = {};
    bool again = false;
};

KeyDecoded keyDecoderFeed(KeyDecoder& decoder, unsigned char byte);

// No further byte arrived within the short wait.
KeyDecoded keyDecoderTimeout(KeyDecoder& decoder);

// True while a sequence has been begun and not finished: the reader waits
// only briefly for its next byte.
bool keyDecoderBusy(const KeyDecoder& decoder);
