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

// When true, closeReportFile leaves syncing the report and putting it in
// place to a thread (commitReplaceLater, platform/safefile.h); a failure
// found there prints the same message from finishReplacements.
extern bool reportFileLater;
