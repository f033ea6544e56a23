// Internal to safefile: between the part that does not depend on the system
// (safefile.cpp: the handles begun and not yet ended, the backends' table,
// the files kept in memory) and the system's calls (safefile_posix.cpp,
// safefile_win.cpp), which also give setReplaceWriteFailure,
// commitReplaceLater and finishReplacements.
#pragma once

#include <cstdint>
#include <string>

#include "platform/safefile.h"

namespace safefileSystem {

// A file as the system tells files apart: device and inode (POSIX), volume
// and file index (Windows).
struct FileIdentity {
    uint64_t device;
    uint64_t file;
};

// The system's part. begin opens file->stream for file->target under
// file->rule (false with file->error, or file->reason, set); commit puts the
// written file in place (memoryCommit through keepMemoryFile); abandon
// leaves the target as it was.
// fileIdentity: the file under `name`, through links; false when there is
// none or it cannot be looked at. diskCheck: the refusals diskBegin would
// make now (false with the reason set), creating nothing.
bool fileIdentity(const char* name, FileIdentity* identity);
bool diskCheck(ReplaceFile* file);
bool diskBegin(ReplaceFile* file, const char* mode);
bool diskCommit(ReplaceFile* file);
void diskAbandon(ReplaceFile* file);
bool memoryBegin(ReplaceFile* file, const char* mode);
bool memoryCommit(ReplaceFile* file);
void memoryAbandon(ReplaceFile* file);

// The shared part. copyName: false when `from` does not fit a name of
// replaceNameSize; removePending: the handle is no longer abandoned at exit;
// keepMemoryFile: what memoryFileContents gives for `name` from now on.
// allowedThere: the stricter rules' refusals of a target that is there (a
// folder; anything under replaceNothing), false with file->error set.
// refusedAsInput: true, with the reason set, when the target is a file that
// protectInput recorded. refuse: sets the error and the reason, false.
// temporaryPattern: "FOLDER/.NAME.XXXXXX" for the target, NAME cut so that
// the last part fits NAME_MAX; false when the whole does not fit a name.
bool copyName(char* to, const char* from);
bool refusedAsInput(ReplaceFile* file);
bool refuse(ReplaceFile* file, int error, const char* reason);
bool temporaryPattern(ReplaceFile* file, size_t folderLength);
bool allowedThere(ReplaceFile* file, bool isFolder);
void removePending(ReplaceFile* file);
void keepMemoryFile(const char* name, std::string data);

}  // namespace safefileSystem
