// Safe replacement of output files.
//
// A file is never rewritten in place: beginReplace opens a temporary file in
// the folder of the target (".NAME.XXXXXX", with the target's permission bits
// when it exists, else 0666 & ~umask), and commitReplace renames it over the
// target only once it has been written, flushed, synced and closed without
// error. On any failure the temporary file is removed and the target is left
// as it was. A target that is a symbolic link is replaced where it points.
// When the folder refuses a new file (EACCES) but the target exists and may
// be written, it is written in place, as a plain open would.
//
// Every begun replacement must end in commitReplace or abandonReplace. One
// still pending when the process exits (exit() from anywhere, for example a
// writer that gives up) is abandoned then by a cleanup registered once, so no
// temporary file is left behind. SIGINT, SIGTERM, SIGHUP and SIGQUIT remove
// the temporary files too (through terminal.h's signal handlers) before the
// program dies of the signal.
//
// Failures return null or false and print nothing; the reason is kept in the
// handle (replaceError gives its text). The handle must stay where it is from
// beginReplace to its end.
//
// The backend is a plain table of function pointers: replaceOnDisk (the
// default) or replaceInMemory, which keeps every committed file in memory
// (memoryFileContents) and touches no file at all.
#pragma once

#include <cstddef>
#include <cstdio>

constexpr size_t replaceNameSize = 4096;

struct ReplaceBackend;

struct ReplaceFile {
    FILE* stream;
    int error;  // errno of the failure, 0 while none
    const ReplaceBackend* backend;
    ReplaceFile* nextPending;
    bool inPlace;  // written to the target itself, no temporary file
    char target[replaceNameSize];
    char temporary[replaceNameSize];
    char* memoryData;  // memory backend: the open_memstream buffer
    size_t memorySize;
};

struct ReplaceBackend {
    const char* name;
    bool (*begin)(ReplaceFile* file, const char* mode);  // sets stream, or error
    bool (*commit)(ReplaceFile* file);                   // closes the stream
    void (*abandon)(ReplaceFile* file);                  // closes the stream
};

extern const ReplaceBackend replaceOnDisk;
extern const ReplaceBackend replaceInMemory;

// The backend of later beginReplace calls; null gives replaceOnDisk.
void setReplaceBackend(const ReplaceBackend* backend);

// Opens the replacement of `name` with fopen-style `mode` ("w", "wb"): the
// stream to write, or null (the reason in file->error).
FILE* beginReplace(const char* name, const char* mode, ReplaceFile* file);

// Flushes and closes the stream and puts the new contents in place: true on
// success; false leaves the old file as it was.
bool commitReplace(ReplaceFile* file);

// Closes the stream and drops the new contents; the old file stays.
void abandonReplace(ReplaceFile* file);

// ---- Commits finished later ----
// commitReplaceLater flushes the stream now (a failure then is the same as
// commitReplace's, and returns false) and starts syncing the file to the
// disk on a thread of its own; finishReplacements waits for those syncs and
// renames each file over its target, in the order they were committed. A file
// takes its place only once synced, so a crash leaves each target old or new.
// A sync, close or rename that fails later drops that file and leaves its
// target as it was; `failed`, when not null, is then called with the errno
// of the failure (from finishReplacements). The handle is free for another
// beginReplace at once. Files not on
// the disk backend, or written in place, are committed at once. Replacements
// still waiting when the process exits are finished then.
bool commitReplaceLater(ReplaceFile* file, void (*failed)(int error) = nullptr);
void finishReplacements();

// The text of the reason for the last failure, as strerror gives it.
const char* replaceError(const ReplaceFile* file);

// Memory backend: the contents last committed under `name`; false if none.
// The bytes stay valid until the next commit of that name or clearMemoryFiles.
bool memoryFileContents(const char* name, const char** data, size_t* size);
void clearMemoryFiles();
