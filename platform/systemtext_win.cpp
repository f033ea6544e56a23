// shellWord for cmd and PowerShell: double quotes, split by the C runtime's
// rules (a quote as \", the backslashes before it doubled).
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
    if (plainWord(word, "_./-+=,:@")) return word;
    std::string out = "\"";
    size_t backslashes = 0;
    for (char c : word) {
        if (c == '\\') {
            ++backslashes;
        } else {
            if (c == '"') out.append(backslashes + 1, '\\');
            backslashes = 0;
        }
        out += c;
    }
    out.append(backslashes, '\\');
    return out + "\"";
}
