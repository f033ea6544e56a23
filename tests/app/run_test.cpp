/*
 * Runs the whole program in a temporary folder without a parameter file and then with one holding
 * just two numbers, and checks that it prints one message to stderr, returns 0 and draws nothing.
 */
#include <gtest/gtest.h>

#include "app/app.h"
#include "temp_dir.h"

namespace {

class ProgramRun : public InTempDir {};

TEST_F(ProgramRun, WithoutAUsableParameterFileOnlyTheMessage) {
    const struct {
        const char* what;
        const char* par;  // null: no file
    } cases[] = {{"missing", nullptr}, {"malformed", "4.5e-4\n0.09\n"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove("rkt.par");
        if (c.par) writeFile("rkt.par", c.par);
        // The old report must survive, so rkt.out may not be opened for writing before the
        // parameters are accepted.
        writeFile("rkt.out", "earlier report\n");
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        EXPECT_EQ(runProgram(), 0);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "Parametricky soubor chybi nebo je chybny.\n");
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        EXPECT_EQ(readFile("rkt.out"), "earlier report\n");
        EXPECT_FALSE(std::filesystem::exists("rkt1.gif"));
    }
}

}  // namespace
