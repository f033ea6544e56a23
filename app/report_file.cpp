#include "app/report_file.h"

#include "platform/platform.h"

namespace {

const char reportName[] = "rkt.out";
ReplaceFile reportReplacement;

void sayCannotWrite() {
    std::fprintf(stderr, "%s: cannot write %s: %s\n", programName(), reportName, replaceError(&reportReplacement));
}

}  // namespace

FILE* openReportFile() {
    FILE* file = beginReplace(reportName, "w", &reportReplacement);
    if (!file) sayCannotWrite();
    return file;
}

void closeReportFile(FILE* file) {
    if (file == nullptr || file != reportReplacement.stream) return;
    if (!commitReplace(&reportReplacement)) sayCannotWrite();
}
