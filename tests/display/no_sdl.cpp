// Preloaded by the tests to stand for a machine without SDL2: loading the
// library fails, every other dlopen goes through.
#include <dlfcn.h>

#include <cstring>

extern "C" void* dlopen(const char* name, int flags) noexcept {
    if (name != nullptr && std::strstr(name, "libSDL2") != nullptr) return nullptr;
    using Open = void* (*)(const char*, int);
    static Open next = reinterpret_cast<Open>(dlsym(RTLD_NEXT, "dlopen"));
    return next != nullptr ? next(name, flags) : nullptr;
}
