// shellWord for a POSIX shell: single quotes, a quote in the word as '\''.
#include "platform/systemtext.h"

#include <cstring>

namespace {

bool plainWord(const std::string& word, const char* others) {
    if (word.empty()) return false;
    for (unsigned char c : word) {
        bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (!letter && (c == 0 || std::strchr(others, c) == nullptr)) return false;
    }
    return true;
}

}  // namespace

std::string shellWord(const std::string& word) {
    if (plainWord(word, "_./-+=,:@%")) return word;
    std::string out = "'";
    for (char c : word) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}
