// A read-only C stream over bytes in memory, for the readers that parse a
// stream (fmemopen on POSIX; on Windows, which has none, a scratch file that
// is deleted when the stream is closed). The bytes are copied or must stay
// put until fclose; null on failure, with errno.
#pragma once

#include <cstddef>
#include <cstdio>

FILE* openMemoryStream(const char* data, std::size_t size);
