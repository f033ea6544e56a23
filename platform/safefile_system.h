// Internal to safefile: between the part that does not depend on the system
// (safefile.cpp: the handles begun and not yet ended, the backends' table,
// the files kept in memory) and the system's calls (safefile_posix.cpp,
// safefile_win.cpp), which also give setReplaceWriteFailure,
// commitReplaceLater and finishReplacements.
#pragma once

#include <string>

#include "platform/safefile.h"

namespace safefileSystem {

// The system's part. begin opens file->stream for file->target under
// file->rule (false with file->error, or file->reason, set); commit puts the
// written file in place (memoryCommit through keepMemoryFile); abandon
// leaves the target as it was.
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
bool copyName(char* to, const char* from);
bool allowedThere(ReplaceFile* file, bool isFolder);
void removePending(ReplaceFile* file);
void keepMemoryFile(const char* name, std::string data);

}  // namespace safefileSystem
