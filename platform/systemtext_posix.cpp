// shellWord for a POSIX shell: single quotes, a quote in the word as '\''.
#include "platform/systemtext.h"
#include "platform/systemtext_system.h"

std::string shellWord(const std::string& word) {
    if (shellPlainWord(word, "_./-+=,:@%")) return word;
    std::string out = "'";
    for (char c : word) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}
