// Output files replaced through a temporary file and a rename: what does not
// depend on the system. The disk's and the memory's calls are the system's
// part (safefile_posix.cpp, safefile_win.cpp; safefile_system.h).
#include "platform/safefile.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "platform/safefile_system.h"

namespace {

// Runs each replacement through a caller's handle. A begin resets the handle, ties it to the
// backend active at that moment and, once that has opened a stream, links it into the pending
// list; commit and abandon unlink it and pass it to the same backend, even if another was chosen
// since. A null stream marks a handle with nothing to end. The pending list, protected inputs and
// memory files are process-wide and have no lock.
const ReplaceBackend* activeBackend = &replaceOnDisk;
ReplaceFile* pendingFiles;  // begun and not yet ended, newest first

// Ends because abandonReplace unlinks the head, which it does only while the stream is set: a
// pending handle must keep a non-null stream.
void abandonPendingAtExit() {
    while (pendingFiles) abandonReplace(pendingFiles);
}

void addPending(ReplaceFile* file) {
    static bool cleanupRegistered = false;
    if (!cleanupRegistered) {
        std::atexit(abandonPendingAtExit);
        cleanupRegistered = true;
    }
    file->nextPending = pendingFiles;
    pendingFiles = file;
}

struct MemoryFile {
    std::string name;
    std::string data;
};
std::vector<MemoryFile> memoryFiles;

struct ProtectedInput {
    safefileSystem::FileIdentity identity;
    std::string name;
};
std::vector<ProtectedInput> protectedInputs;

// The longest name of a folder entry.
constexpr size_t longestName = 255;

// Resets the handle for a new begin or check of `name`; false with the
// error set when the name is empty or too long.
bool startHandle(const char* name, ReplaceRule rule, ReplaceFile* file) {
    // The handle may be uninitialised, so nothing reads it before this; the null stream makes
    // commit and abandon do nothing after a refusal.
    file->stream = nullptr;
    file->descriptor = -1;
    file->error = 0;
    file->reason = nullptr;
    file->rule = rule;
    file->backend = activeBackend;
    file->nextPending = nullptr;
    file->inPlace = false;
    file->temporary[0] = '\0';
    file->memoryData = nullptr;
    file->memorySize = 0;
    file->reasonText[0] = '\0';
    if (name == nullptr || name[0] == '\0') {
        file->error = ENOENT;
        return false;
    }
    if (!safefileSystem::copyName(file->target, name)) {
        file->error = ENAMETOOLONG;
        return false;
    }
    return true;
}

}  // namespace

namespace safefileSystem {

void removePending(ReplaceFile* file) {
    for (ReplaceFile** link = &pendingFiles; *link; link = &(*link)->nextPending) {
        if (*link == file) {
            *link = file->nextPending;
            break;
        }
    }
    file->nextPending = nullptr;
}

bool copyName(char* to, const char* from) {
    size_t length = std::strlen(from);
    // The terminator needs a byte too: 4095 bytes fit, 4096 do not.
    if (length >= replaceNameSize) return false;
    std::memcpy(to, from, length + 1);
    return true;
}

bool allowedThere(ReplaceFile* file, bool isFolder) {
    // Tested before the rule, so a folder under replaceNothing gives EISDIR, not EEXIST.
    if (isFolder) {
        file->error = EISDIR;
        return false;
    }
    if (file->rule == replaceNothing) {
        file->error = EEXIST;
        return false;
    }
    return true;
}

// Keeps the pointer, not a copy: reason must live as long as the handle, as a literal or its own
// reasonText does.
bool refuse(ReplaceFile* file, int error, const char* reason) {
    file->error = error;
    file->reason = reason;
    return false;
}

// True means refused. A target that cannot be identified, such as a file yet to be made, matches
// no input.
bool refusedAsInput(ReplaceFile* file) {
    if (protectedInputs.empty()) return false;
    FileIdentity identity;
    if (!fileIdentity(file->target, &identity)) return false;
    for (const ProtectedInput& input : protectedInputs) {
        if (input.identity.device != identity.device || input.identity.file != identity.file) continue;
        if (input.name == file->target)
            std::snprintf(file->reasonText, sizeof file->reasonText, "a file this run reads, left as it is");
        else
            std::snprintf(file->reasonText, sizeof file->reasonText, "the same file as %s, which this run reads",
                          input.name.c_str());
        refuse(file, EPERM, file->reasonText);
        return true;
    }
    return false;
}

bool temporaryPattern(ReplaceFile* file, size_t folderLength) {
    const char* name = file->target + folderLength;
    size_t length = std::strlen(name);
    const size_t added = std::strlen("..XXXXXX");
    // The dots and the X's add 8 bytes, so a 250-byte name is cut to 247. If the byte at the cut
    // continues a UTF-8 character, the cut moves back to that character's start.
    if (length + added > longestName) {
        length = longestName - added;
        while (length > 0 && (static_cast<unsigned char>(name[length]) & 0xC0) == 0x80) --length;
    }
    std::string pattern(file->target, folderLength);
    pattern += '.';
    pattern.append(name, length);
    pattern += ".XXXXXX";
    // Can fail for a target that fit, since the pattern may be 8 bytes longer; setting the error
    // is left to the caller.
    return copyName(file->temporary, pattern.c_str());
}

void keepMemoryFile(const char* name, std::string data) {
    for (MemoryFile& m : memoryFiles) {
        if (m.name == name) {
            m.data = std::move(data);
            return;
        }
    }
    memoryFiles.push_back(MemoryFile{name, std::move(data)});
}

}  // namespace safefileSystem

using namespace safefileSystem;

const ReplaceBackend replaceOnDisk = {"disk", diskBegin, diskCommit, diskAbandon};
const ReplaceBackend replaceOnFailingDisk = {"failing disk", diskBegin, diskCommit, diskAbandon};
const ReplaceBackend replaceInMemory = {"memory", memoryBegin, memoryCommit, memoryAbandon};

void setReplaceBackend(const ReplaceBackend* backend) { activeBackend = backend ? backend : &replaceOnDisk; }

FILE* beginReplace(const char* name, const char* mode, ReplaceFile* file) {
    return beginReplaceAs(name, mode, replaceAsBefore, file);
}

FILE* beginReplaceAs(const char* name, const char* mode, ReplaceRule rule, ReplaceFile* file) {
    // A handle begun again before its end drops what it had.
    for (ReplaceFile* pending = pendingFiles; pending; pending = pending->nextPending) {
        // Looked up by address, because the fields of a handle never begun may be uninitialised
        // and cannot tell whether it is pending.
        if (pending == file) {
            abandonReplace(file);
            break;
        }
    }
    if (!startHandle(name, rule, file)) return nullptr;
    if (!file->backend->begin(file, mode)) return nullptr;
    addPending(file);
    return file->stream;
}

// A pending handle passed here loses its replacement, so check with one that is not being written.
// With the memory backend only an empty or overlong name is refused.
bool checkReplace(const char* name, ReplaceRule rule, ReplaceFile* file) {
    for (ReplaceFile* pending = pendingFiles; pending; pending = pending->nextPending) {
        if (pending == file) {
            abandonReplace(file);
            break;
        }
    }
    if (!startHandle(name, rule, file)) return false;
    return file->backend == &replaceInMemory || diskCheck(file);
}

bool protectInput(const char* name) {
    FileIdentity identity;
    if (name == nullptr || !fileIdentity(name, &identity)) return false;
    // The first name recorded stays: if a and then its hard link b are protected, a refusal of b
    // says it is the same file as a.
    for (const ProtectedInput& input : protectedInputs)
        if (input.identity.device == identity.device && input.identity.file == identity.file) return true;
    protectedInputs.push_back(ProtectedInput{identity, name});
    return true;
}

void clearProtectedInputs() { protectedInputs.clear(); }

bool commitReplace(ReplaceFile* file) {
    if (!file->stream) return false;
    // Unlinked first: the backend closes the stream, and the exit cleanup must not find the handle
    // after that.
    removePending(file);
    return file->backend->commit(file);
}

void abandonReplace(ReplaceFile* file) {
    if (!file->stream) return;
    removePending(file);
    file->backend->abandon(file);
}

// A reason of the library's own wins over errno; error 0 reads as EIO, so a failure is not
// described as success.
const char* replaceError(const ReplaceFile* file) {
    if (file->reason) return file->reason;
    return std::strerror(file->error != 0 ? file->error : EIO);
}

// Names are compared as text, so "a" and "./a" are different files; on false the outputs are left
// untouched.
bool memoryFileContents(const char* name, const char** data, size_t* size) {
    for (const MemoryFile& m : memoryFiles) {
        if (m.name == name) {
            *data = m.data.data();
            *size = m.data.size();
            return true;
        }
    }
    return false;
}

void clearMemoryFiles() { memoryFiles.clear(); }
