/*
 * Checks the log buffer's limits and its saving to a file. Lines are formatted by Printf into a
 * buffer of the size given to Alloc, and SaveToFile writes the collected text out. Calls answer 1
 * on success and 0 on refusal, and a refused line leaves the text as it was.
 */
#include <gtest/gtest.h>

#include <string>

#include "game/machine/log_buffer.h"
#include "tests/support/temp_dirs.h"

namespace {

TEST(LogBufferTest, CapacityKeepsOneByteForTheTerminator) {
    CLogBuffer log;
    ASSERT_EQ(log.Alloc(16), 1);
    // With its terminator this line needs 17 bytes, so it is refused whole and not cut to fit.
    EXPECT_EQ(log.Printf("%s", "0123456789abcdef"), 0);  // 16 characters
    EXPECT_STREQ(log.GetText(), "");
    EXPECT_EQ(log.Printf("%s", "0123456789abcde"), 1);  // 15 characters
    EXPECT_STREQ(log.GetText(), "0123456789abcde");
    EXPECT_EQ(log.Printf("x"), 0);
    EXPECT_EQ(log.Printf("%s", ""), 1);  // an empty line still fits
    EXPECT_EQ(log.Clear(), 1);
    EXPECT_STREQ(log.GetText(), "");
    EXPECT_EQ(log.Printf("line %d\n", 7), 1);
    EXPECT_EQ(log.Printf("line %d\n", 8), 1);
    EXPECT_STREQ(log.GetText(), "line 7\nline 8\n");
}

TEST(LogBufferTest, WithoutABufferLinesAreRefused) {
    CLogBuffer log;
    EXPECT_EQ(log.Printf("WARNING:BATTLE RECEIVE TIMEOUT\n"), 0);
    EXPECT_EQ(log.Free(), 0);
    EXPECT_EQ(log.Clear(), 0);
    EXPECT_EQ(log.Alloc(0), 0);

    // A freed buffer takes no more lines (nothing lands in freed memory).
    ASSERT_EQ(log.Alloc(64), 1);
    EXPECT_EQ(log.Printf("kept"), 1);
    EXPECT_EQ(log.Free(), 1);
    EXPECT_EQ(log.Printf("lost"), 0);
    // Without a buffer the text reads as an empty string, not null.
    EXPECT_STREQ(log.GetText(), "");

    // The game's log holder starts without a buffer.
    EXPECT_EQ(AppGetLogBuffer()->Printf("WARNING:BATTLE RECEIVE TIMEOUT\n"), 0);
}

// The buffer has room for all 2000 characters, so the cut to 1023 comes from formatting, and
// Printf still answers 1.
TEST(LogBufferTest, LongLinesAreCutToTheScratchSize) {
    CLogBuffer log;
    ASSERT_EQ(log.Alloc(4096), 1);
    const std::string line(2000, 'a');
    EXPECT_EQ(log.Printf("%s", line.c_str()), 1);
    EXPECT_EQ(std::string(log.GetText()).size(), 1023u);
}

// The percent signs would be altered if the text were used as a format again. The last argument
// chooses between appending (1) and replacing (0); saving doesn't empty the log, so appending
// doubles the text.
TEST(LogBufferTest, SaveWritesTheTextUnchangedAndAppends) {
    testkit::TempDirs dirs;
    const std::string path = dirs.Run() + "/game.log";
    CLogBuffer log;
    ASSERT_EQ(log.Alloc(256), 1);
    ASSERT_EQ(log.Printf("%s", "100% sure %d %s\n"), 1);
    ASSERT_EQ(CLogBuffer::SaveToFile(&log, path.c_str(), 0), 1);
    std::string contents;
    ASSERT_TRUE(testkit::ReadFile(path, &contents));
    EXPECT_EQ(contents, "100% sure %d %s\n");

    ASSERT_EQ(CLogBuffer::SaveToFile(&log, path.c_str(), 1), 1);
    ASSERT_TRUE(testkit::ReadFile(path, &contents));
    EXPECT_EQ(contents, "100% sure %d %s\n100% sure %d %s\n");

    ASSERT_EQ(CLogBuffer::SaveToFile(&log, path.c_str(), 0), 1);
    ASSERT_TRUE(testkit::ReadFile(path, &contents));
    EXPECT_EQ(contents, "100% sure %d %s\n");
}

// The missing folder isn't created, and a null log is refused too.
TEST(LogBufferTest, SaveToAnUnopenablePathFails) {
    testkit::TempDirs dirs;
    CLogBuffer log;
    ASSERT_EQ(log.Alloc(16), 1);
    const std::string path = dirs.Run() + "/no-such-folder/game.log";
    EXPECT_EQ(CLogBuffer::SaveToFile(&log, path.c_str(), 0), 0);
    EXPECT_FALSE(testkit::FileExists(path));
    EXPECT_EQ(CLogBuffer::SaveToFile(nullptr, path.c_str(), 0), 0);
}

}  // namespace
