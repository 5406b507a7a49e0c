// Running a program from an argument vector: exit status, start failures,
// signals, and arguments that reach the program untouched by any shell.
#include "platform/process_run.h"

#include <string>

#include <gtest/gtest.h>

#include "tests/support/temp_dirs.h"

namespace {

TEST(ProcessRunTest, ReportsTheExitStatusAndFailuresToStart) {
    const char* const three[] = {"/bin/sh", "-c", "exit 3", nullptr};
    EXPECT_EQ(PlatformRunProgram(three), 3);
    const char* const ok[] = {"true", nullptr};  // found on PATH
    EXPECT_EQ(PlatformRunProgram(ok), 0);
    const char* const missing[] = {"/nonexistent/program", nullptr};
    EXPECT_EQ(PlatformRunProgram(missing), -1);
    const char* const killed[] = {"/bin/sh", "-c", "kill -9 $$", nullptr};
    EXPECT_EQ(PlatformRunProgram(killed), -1);
    EXPECT_EQ(PlatformRunProgram(nullptr), -1);
}

TEST(ProcessRunTest, ArgumentsArriveVerbatim) {
    testkit::TempDirs dirs;
    const std::string out = dirs.Base() + "/out file";
    const std::string text = "a b; rm -rf \"$HOME\" `x` $(y)";
    const char* const argv[] = {"/bin/sh", "-c", "printf %s \"$1\" > \"$2\"", "sh", text.c_str(), out.c_str(), nullptr};
    ASSERT_EQ(PlatformRunProgram(argv), 0);
    std::string written;
    ASSERT_TRUE(testkit::ReadFile(out, &written));
    EXPECT_EQ(written, text);
}

}  // namespace
