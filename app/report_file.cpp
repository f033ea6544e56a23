// The report file rkt.out: opened through a safe replacement, put in place when closed.
#include "app/report_file.h"

#include "platform/platform.h"

namespace {

const char reportName[] = "rkt.out";
ReplaceFile reportReplacement;

void sayCannotWrite() {
    std::fprintf(stderr, "%s: cannot write %s: %s\n", programName(), reportName, replaceError(&reportReplacement));
}

void sayCannotWriteLater(int error) {
    reportReplacement.error = error;
    sayCannotWrite();
}

}  // namespace

bool reportFileLater = false;

FILE* openReportFile() {
    FILE* file = beginReplace(reportName, "w", &reportReplacement);
    if (!file) sayCannotWrite();
    return file;
}

void closeReportFile(FILE* file) {
    if (file == nullptr || file != reportReplacement.stream) return;
    bool handedOn = reportFileLater ? commitReplaceLater(&reportReplacement, sayCannotWriteLater)
                                    : commitReplace(&reportReplacement);
    if (!handedOn) sayCannotWrite();
}
