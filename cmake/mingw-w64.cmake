# Cross-building for 64-bit Windows with Debian's MinGW-w64 (posix threads).
#   cmake -S . -B build-win -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake
# The programs are linked statically: each .exe runs with Windows's own DLLs
# alone.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(RKT_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${RKT_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${RKT_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${RKT_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${RKT_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# binmode.o opens every file, standard output included, in binary mode: the
# bytes written and read are the same as on POSIX ("\n" stays "\n").
# No link time in the programs' headers: the same sources give the same bytes.
set(CMAKE_EXE_LINKER_FLAGS_INIT
    "-static -static-libgcc -static-libstdc++ -Wl,--no-insert-timestamp /usr/${RKT_MINGW_PREFIX}/lib/binmode.o")
# Programs of the build (the font generator, the tests) run under Wine, in
# the checkout's one Wine prefix (scripts/wine).
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../scripts/wine)
