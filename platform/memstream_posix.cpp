// A read-only stream over memory (POSIX): fmemopen.
#include "platform/memstream.h"

#include <stdio.h>

FILE* openMemoryStream(const char* data, std::size_t size) {
    return fmemopen(const_cast<char*>(data), size, "r");
}
