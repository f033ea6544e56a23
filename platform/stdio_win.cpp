// Linked into every program on Windows (see the top CMakeLists.txt):
// standard input, output and error carry the bytes as they are, "\n" as
// "\n", as on POSIX. Files are opened in binary mode by binmode.o (the
// toolchain file).
#include <fcntl.h>
#include <io.h>

#include <cstdio>

namespace {

const bool binaryStreams = [] {
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    return true;
}();

}  // namespace
