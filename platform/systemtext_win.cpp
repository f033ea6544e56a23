// shellWord for cmd and PowerShell: double quotes, split by the C runtime's
// rules (a quote as \", the backslashes before it doubled).
#include "platform/systemtext.h"
#include "platform/systemtext_system.h"

std::string shellWord(const std::string& word) {
    if (shellPlainWord(word, "_./-+=,:@")) return word;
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
