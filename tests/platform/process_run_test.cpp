// Running a program from an argument vector: exit status, start failures,
// signals, and arguments that reach the program untouched by any shell.
#include "platform/process_run.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/temp_dirs.h"

namespace {

TEST(ProcessRunTest, ReportsTheExitStatusAndFailuresToStart) {
    // The returned value is the program's own exit status, so a start failure or a death by signal
    // needs a value no program can exit with: -1.
    const char* const three[] = {"/bin/sh", "-c", "exit 3", nullptr};
    EXPECT_EQ(PlatformRunProgram(three), 3);
    const char* const ok[] = {"true", nullptr};  // found on PATH
    EXPECT_EQ(PlatformRunProgram(ok), 0);
    const char* const missing[] = {"/nonexistent/program", nullptr};
    EXPECT_EQ(PlatformRunProgram(missing), -1);
    // $$ is the shell's own process id, so the shell kills itself with signal 9, which it cannot
    // catch. It leaves no exit status, and the run reports -1.
    const char* const killed[] = {"/bin/sh", "-c", "kill -9 $$", nullptr};
    EXPECT_EQ(PlatformRunProgram(killed), -1);
    EXPECT_EQ(PlatformRunProgram(nullptr), -1);
}

TEST(ProcessRunTest, ArgumentsArriveVerbatim) {
    testkit::TempDirs dirs;
    const std::string out = dirs.Base() + "/out file";
    const std::string text = "a b; rm -rf \"$HOME\" `x` $(y)";
    // With sh -c, the argument after the script becomes $0, so text is $1 and the output path $2.
    // Quoted expansions are not parsed again, so the quotes, backticks and $(y) in text must come
    // out as plain characters.
    const char* const argv[] = {"/bin/sh", "-c", "printf %s \"$1\" > \"$2\"", "sh", text.c_str(), out.c_str(), nullptr};
    ASSERT_EQ(PlatformRunProgram(argv), 0);
    std::string written;
    ASSERT_TRUE(testkit::ReadFile(out, &written));
    EXPECT_EQ(written, text);
}

}  // namespace

namespace {

TEST(ProcessRunTest, OutputIsCapturedUpToTheLimitAndTheRestDrained) {
    std::string output;
    const char* const echo[] = {"/bin/sh", "-c", "printf 'line one\\nline two\\n'; exit 4", nullptr};
    EXPECT_EQ(PlatformRunProgramOutput(echo, &output, 1024), 4);
    EXPECT_EQ(output, "line one\nline two\n");
    // Far more than the pipe holds: the program still ends.
    const char* const flood[] = {"/bin/sh", "-c", "head -c 300000 /dev/zero", nullptr};
    // Only 10 of the 300000 bytes are kept, yet status 0 is expected. A reader that stopped at the
    // limit would leave head blocked on a full pipe or ended by a signal.
    EXPECT_EQ(PlatformRunProgramOutput(flood, &output, 10), 0);
    EXPECT_EQ(output.size(), 10u);
    const char* const missing[] = {"/nonexistent/program", nullptr};
    EXPECT_EQ(PlatformRunProgramOutput(missing, &output, 10), -1);
    // The same program exits with 4 above, so -1 here comes from the null output alone.
    EXPECT_EQ(PlatformRunProgramOutput(echo, nullptr, 10), -1);
}

int Answer(void* user, const std::vector<std::string>& argv, std::string* output) {
    static_cast<std::vector<std::string>*>(user)->push_back(argv[0] + (output ? " (output)" : ""));
    // This text is longer than the limit of 6 in the test below, which shows that the limit also
    // holds for a hook's output.
    if (output) *output = "hooked output";
    return 7;
}

TEST(ProcessRunTest, TheHookTakesOverEveryRun) {
    std::vector<std::string> runs;
    PlatformSetProgramHook(Answer, &runs);
    std::string output;
    // A real run of this path gives -1, so the 7 can only come from the hook.
    const char* const argv[] = {"/nonexistent/program", "x", nullptr};
    const int plain = PlatformRunProgram(argv);
    const int captured = PlatformRunProgramOutput(argv, &output, 6);
    // The hook is process-wide and holds a pointer to the local runs, so it must be off before the
    // test returns.
    PlatformSetProgramHook(nullptr, nullptr);
    EXPECT_EQ(plain, 7);
    EXPECT_EQ(captured, 7);
    EXPECT_EQ(output, "hooked");  // held to the limit
    EXPECT_EQ(runs, (std::vector<std::string>{"/nonexistent/program", "/nonexistent/program (output)"}));
    EXPECT_EQ(PlatformRunProgram(argv), -1);  // off again: a real run
}

}  // namespace
