// Internal to app: where the report file is opened and closed.
#pragma once

#include <cstdio>

// Opens "rkt.out" for writing in text mode; on failure prints
// "rkt: cannot write rkt.out: <reason>" once and yields null.
FILE* openReportFile();

// Closes a stream that openReportFile gave.
void closeReportFile(FILE* file);
