#include "app/report_file.h"

#include <cerrno>
#include <cstring>

FILE* openReportFile() {
    FILE* file = std::fopen("rkt.out", "w");
    if (!file) std::fprintf(stderr, "rkt: cannot write rkt.out: %s\n", std::strerror(errno));
    return file;
}

void closeReportFile(FILE* file) { std::fclose(file); }
