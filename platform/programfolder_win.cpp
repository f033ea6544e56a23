// The folder of the running program's file, from GetModuleFileNameW.
#include "platform/program.h"

#include <windows.h>

#include <vector>

// Fetches the path as UTF-16 into a growing buffer, converts it to UTF-8 and cuts it at the last
// separator.
std::string programFolder() {
    std::vector<wchar_t> path(MAX_PATH);
    for (;;) {
        DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0) return "";
        // A result that fills the buffer was cut short, so 260 grows to 520 and on, until one
        // above 32768 has failed too.
        if (length < path.size()) {
            path.resize(length);
            break;
        }
        if (path.size() > 32768) return "";
        path.resize(path.size() * 2);
    }
    int bytes = WideCharToMultiByte(CP_UTF8, 0, path.data(), static_cast<int>(path.size()), nullptr, 0, nullptr,
                                    nullptr);
    if (bytes <= 0) return "";
    std::string file(static_cast<size_t>(bytes), '\0');
    WideCharToMultiByte(CP_UTF8, 0, path.data(), static_cast<int>(path.size()), file.data(), bytes, nullptr,
                        nullptr);
    // Bytewise works: no byte of a multibyte UTF-8 character equals a backslash.
    for (char& c : file)
        if (c == '\\') c = '/';
    size_t slash = file.rfind('/');
    return slash == std::string::npos ? "" : file.substr(0, slash);
}
