// Internal to app: where the report file is opened and closed.
#pragma once

#include <cstdio>

// Opens the replacement of "rkt.out" for writing in text mode; on failure
// prints "rkt: cannot write rkt.out: <reason>" once and yields null.
FILE* openReportFile();

// Closes a stream that openReportFile gave and puts the report in place. If
// the report could not be written whole, prints the same message and leaves
// the previous "rkt.out" as it was.
void closeReportFile(FILE* file);

// When true, closeReportFile leaves putting the report in place to
// finishReplacements (platform/safefile.h), and a failure found then prints
// the same message then.
extern bool reportFileLater;
