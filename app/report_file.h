// Internal to app: where the report file is opened and closed, and how the
// run's four files say they could not be written.
#pragma once

#include <cstdio>

// The run's files: rkt.out, then the charts' files.
constexpr int runFileCount = 4;
extern const char* const runFileNames[runFileCount];

// "rkt: cannot write NAME: REASON" on standard error: at once, or while
// holdFileMessages is true (a picture on the screen, which the words would
// land in) when sayHeldFileMessages runs. A name given to fileRefusedEarly
// is said at once, and not again by fileNotWritten until
// forgetFilesNotWritten, which starts a run afresh. anyFileNotWritten tells
// whether either was called since.
void fileNotWritten(const char* name, const char* reason);
void fileRefusedEarly(const char* name, const char* reason);
extern bool holdFileMessages;
void sayHeldFileMessages();
bool anyFileNotWritten();
void forgetFilesNotWritten();

// Opens the replacement of "rkt.out" for writing in text mode; on failure
// says so (fileNotWritten) and yields null.
FILE* openReportFile();

// Closes a stream that openReportFile gave and puts the report in place. If
// the report could not be written whole, says so and leaves the previous
// "rkt.out" as it was.
void closeReportFile(FILE* file);

// When true, closeReportFile leaves syncing the report and putting it in
// place to a thread (commitReplaceLater, platform/safefile.h); a failure
// found there is said from finishReplacements.
extern bool reportFileLater;
