// The report file rkt.out, put in place through a safe replacement, and the
// words for the run's files that could not be written.
#include "app/report_file.h"

#include <cstring>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace {

const char reportName[] = "rkt.out";
ReplaceFile reportReplacement;

std::vector<std::string> namesRefused;  // said before the run flew
std::string heldMessages;
// Counts reports, not distinct files: a name refused early and failing again adds two. Only
// whether it is above zero is used.
int filesNotWritten;

void sayCannotWrite() { fileNotWritten(reportName, replaceError(&reportReplacement)); }

void sayCannotWriteLater(const char*, int error) { fileNotWritten(reportName, std::strerror(error)); }

}  // namespace

const char* const runFileNames[runFileCount] = {reportName, "rkt1.gif", "rkt2.gif", "rkt3.gif"};
bool holdFileMessages = false;
bool reportFileLater = false;

void fileNotWritten(const char* name, const char* reason) {
    // Counted before the check for names already said, so a failure that stays silent here still
    // makes anyFileNotWritten true and the exit status 1.
    ++filesNotWritten;
    for (const std::string& said : namesRefused)
        if (said == name) return;
    std::string message = std::string(programName()) + ": cannot write " + name + ": " + reason + "\n";
    if (holdFileMessages) {
        heldMessages += message;
        return;
    }
    std::fputs(message.c_str(), stderr);
    std::fflush(stderr);
}

void fileRefusedEarly(const char* name, const char* reason) {
    bool holding = holdFileMessages;
    // Lowered for this one call so that the words go out at once even while others are held; the
    // caller's setting is then put back.
    holdFileMessages = false;
    fileNotWritten(name, reason);
    holdFileMessages = holding;
    // Added only after the call above, which would otherwise find the name in the list and print
    // nothing.
    namesRefused.push_back(name);
}

void sayHeldFileMessages() {
    std::fputs(heldMessages.c_str(), stderr);
    std::fflush(stderr);
    heldMessages.clear();
}

bool anyFileNotWritten() { return filesNotWritten > 0; }

void forgetFilesNotWritten() {
    namesRefused.clear();
    heldMessages.clear();
    holdFileMessages = false;
    filesNotWritten = 0;
}

FILE* openReportFile() {
    FILE* file = beginReplaceAs(reportName, "w", replacePlainFile, &reportReplacement);
    if (!file) sayCannotWrite();
    return file;
}

void closeReportFile(FILE* file) {
    // Null comes from a failed open, which openReportFile has already reported.
    if (file == nullptr || file != reportReplacement.stream) return;
    // With the later commit, true means only that the work was handed on; a failure after that
    // arrives through sayCannotWriteLater.
    bool handedOn = reportFileLater ? commitReplaceLater(&reportReplacement, sayCannotWriteLater)
                                    : commitReplace(&reportReplacement);
    if (!handedOn) sayCannotWrite();
}
