// What the two systems' shell quoting share (systemtext.cpp).
#pragma once

#include <string>

// True when `word` is not empty and holds only ASCII letters, digits and
// the characters of `others`: a word the shell takes as it is.
bool shellPlainWord(const std::string& word, const char* others);
