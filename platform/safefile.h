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
// When ".NAME.XXXXXX" would be longer than a name may be (NAME_MAX, 255
// bytes), the temporary file takes a shorter one in the same folder: NAME
// cut at a character's start.
//
// beginReplaceAs chooses stricter rules, under which nothing but a regular
// file is ever renamed over. For a name given by a user (a tool's --output
// and --chart):
//   replaceExisting  a regular file, or the one a link points to, is
//                    replaced; a device or FIFO is written in place; a
//                    folder is refused (EISDIR) and so is a link that points
//                    to nothing (ENOENT, "a link to a file that does not
//                    exist"), which the default rule would replace itself.
//   replaceNothing   whatever is under the name is refused: EEXIST, or the
//                    two refusals above. The new file is put in place with a
//                    hard link, which fails when a file of that name
//                    appeared meanwhile; where the file system has no hard
//                    links, a check just before the rename has to do.
// For a fixed name that the user did not choose (rkt's own files):
//   replacePlainFile only a regular file under the name itself is replaced
//                    (or a new one made); a symbolic link, FIFO, device or
//                    socket is left as it is and refused (EPERM, "a
//                    symbolic link, left as it is" and the like), a folder
//                    too (EISDIR). Nothing is written through a link, also
//                    where the folder refuses new files and the file is
//                    written in place.
//
// Files the run reads: protectInput(name) records the file under the name
// (through links: the file itself, by device and inode). From then on every
// beginReplace and beginReplaceAs refuses a target that is one of those
// files, however it is named (EPERM, "the same file as NAME, which this run
// reads", or under that very name "a file this run reads, left as it is"). checkReplace tells, before anything is written, whether a name
// would be refused now, by that or by its rule.
//
// Every begun replacement must end in commitReplace or abandonReplace. One
// still pending when the process exits (exit() from anywhere, for example a
// writer that gives up) is abandoned then by a cleanup registered once, so no
// temporary file is left behind. Every signal that ends a program and may be
// caught (terminal.h lists them) removes the temporary files too, through
// terminal.h's signal handlers, before the program dies of it; a file that
// outgrows the file-size limit (ulimit -f) fails with EFBIG instead, so that
// the program can say which file it was.
//
// Failures return null or false and print nothing; the reason is kept in the
// handle (replaceError gives its text). The handle must stay where it is from
// beginReplace to its end.
//
// The backend is a plain table of function pointers: replaceOnDisk (the
// default); replaceInMemory, which keeps every committed file in memory
// (memoryFileContents) and touches no file at all; or replaceOnFailingDisk,
// the disk as a test needs it: setReplaceWriteFailure(n, ENOSPC) makes the
// n-th write(2) of its streams from then on fail, and every later one, as
// on a disk that fills up, so that the error paths of every writer (the
// report, the charts, the replacement itself) can be tested without a full
// disk. Writes of files written in place are not counted.
// setReplaceWriteSignal(n, sig) raises `sig` in the n-th counted write
// instead, at a moment a test can be sure of (POSIX; a no-op on Windows).
#pragma once

#include <cstddef>
#include <cstdio>

constexpr size_t replaceNameSize = 4096;

struct ReplaceBackend;

enum ReplaceRule { replaceAsBefore, replaceExisting, replaceNothing, replacePlainFile };

struct ReplaceFile {
    FILE* stream;
    int descriptor;      // the stream's, -1 for none
    int error;           // errno of the failure, 0 while none
    const char* reason;  // a text of this library's for the failure, or null
    ReplaceRule rule;
    const ReplaceBackend* backend;
    ReplaceFile* nextPending;
    bool inPlace;  // written to the target itself, no temporary file
    char target[replaceNameSize];
    char temporary[replaceNameSize];
    char* memoryData;  // memory backend: the open_memstream buffer
    size_t memorySize;
    char reasonText[replaceNameSize + 64];  // where a reason naming a file is made
};

struct ReplaceBackend {
    const char* name;
    bool (*begin)(ReplaceFile* file, const char* mode);  // sets stream, or error
    bool (*commit)(ReplaceFile* file);                   // closes the stream
    void (*abandon)(ReplaceFile* file);                  // closes the stream
};

extern const ReplaceBackend replaceOnDisk;
extern const ReplaceBackend replaceInMemory;
extern const ReplaceBackend replaceOnFailingDisk;

// The backend of later beginReplace calls; null gives replaceOnDisk.
void setReplaceBackend(const ReplaceBackend* backend);

// replaceOnFailingDisk: writes counted from now on, the n-th (from 1) and
// every later one failing with `error`; n = 0: none fails.
void setReplaceWriteFailure(int n, int error);
// replaceOnFailingDisk: the n-th write from now on (from 1) raises `sig`
// before it is done; n = 0: none does.
void setReplaceWriteSignal(int n, int sig);

// Opens the replacement of `name` with fopen-style `mode` ("w", "wb"): the
// stream to write, or null (the reason in file->error).
FILE* beginReplace(const char* name, const char* mode, ReplaceFile* file);
// The same under the stricter rules above (replaceAsBefore: beginReplace).
FILE* beginReplaceAs(const char* name, const char* mode, ReplaceRule rule, ReplaceFile* file);

// Records a file the run reads, so that nothing replaces it (see above):
// false when it cannot be looked at now (then there is nothing to keep safe
// under that name). The name is kept for the reason's text.
bool protectInput(const char* name);
// Forgets every file protectInput recorded.
void clearProtectedInputs();
// Whether beginReplaceAs(name, ..., rule, ...) would refuse the name as it
// stands now, for being a file the run reads or by the rule; creates
// nothing. True when it would go ahead; false with the reason in `file`
// (replaceError), whose stream stays null.
bool checkReplace(const char* name, ReplaceRule rule, ReplaceFile* file);

// Flushes and closes the stream and puts the new contents in place: true on
// success; false leaves the old file as it was.
bool commitReplace(ReplaceFile* file);

// Closes the stream and drops the new contents; the old file stays.
void abandonReplace(ReplaceFile* file);

// ---- Commits finished later ----
// commitReplaceLater flushes the stream now (a failure then is the same as
// commitReplace's, and returns false) and hands the rest to a thread that
// finishes the commits one after another in the order they were made: it
// syncs each file to the disk and then renames it over its target, so the
// files take their places in that order, each only once synced, and a crash
// leaves each target old or new. finishReplacements waits
// until all of them are done. A sync, close or rename that fails drops that
// file and leaves its target as it was; `failed`, when not null, is then
// called with the target's name and the errno of the failure (from
// finishReplacements, on the caller's thread). The handle is free for
// another beginReplace at once. Files not on the disk backend, written in
// place or under replaceExisting or replaceNothing are committed at once. Replacements still waiting when
// the process exits are finished then. On Windows commitReplaceLater is
// commitReplace.
bool commitReplaceLater(ReplaceFile* file, void (*failed)(const char* target, int error) = nullptr);
void finishReplacements();

// The text of the reason for the last failure: as strerror gives it, or the
// library's own words for a refusal of the stricter rules.
const char* replaceError(const ReplaceFile* file);

// Memory backend: the contents last committed under `name`; false if none.
// The bytes stay valid until the next commit of that name or clearMemoryFiles.
bool memoryFileContents(const char* name, const char** data, size_t* size);
void clearMemoryFiles();
