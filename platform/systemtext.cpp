// Shell quoting shared by both systems: the words that need no quotes.
#include "platform/systemtext_system.h"

#include <cstring>

bool shellPlainWord(const std::string& word, const char* others) {
    if (word.empty()) return false;
    for (unsigned char c : word) {
        bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (!letter && (c == 0 || std::strchr(others, c) == nullptr)) return false;
    }
    return true;
}
