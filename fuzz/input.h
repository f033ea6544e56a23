// Fuzz input as a read-only stream, shared by the targets.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

// The bytes as a stream open for reading (an empty input gives an empty
// stream); null only when memory runs out.
inline FILE* openInput(const uint8_t* data, size_t size) {
    static char empty[1];
    return fmemopen(size > 0 ? const_cast<uint8_t*>(data) : reinterpret_cast<uint8_t*>(empty), size, "r");
}
