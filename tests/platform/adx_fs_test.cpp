/*
 * Exercises a file layer that delivers files in 2048-byte sectors from a root folder. A read
 * request just marks the handle as reading; the bytes land in the caller's buffer when the server
 * step runs, so the tests issue a request, run the server and then look at status, sector count
 * and buffer. Buffers are filled with 'x' beforehand, which makes untouched parts visible. Error
 * texts are gathered in one string that tests search, and clear where an older message could
 * satisfy a later check.
 */
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/adx_fs.h"
#include "tests/support/temp_dirs.h"

namespace {

using testing::HasSubstr;

// Byte values run from 1 to 250 and are never 0, so file data can't be mistaken for zero padding.
// As 250 doesn't divide 2048, sectors start differently: sector 0 with 1, sector 1 with 49, sector
// 2 with 97, and a read from the wrong place shows up.
std::string Pattern(size_t count) {
    std::string bytes(count, '\0');
    for (size_t i = 0; i < count; ++i) bytes[i] = static_cast<char>(1 + i % 250);
    return bytes;
}

// Each test gets its own data folder as the file system's root and collects
// the error messages.
class AdxFsTest : public testing::Test {
protected:
    void SetUp() override {
        AdxFsInit(m_Dirs.Fs().c_str());
        // The lambda captures nothing so that it can convert to a plain function pointer; the
        // target string travels through the user pointer.
        AdxFsSetErrorCallback(
            [](const char* message, void* user) { *static_cast<std::string*>(user) += std::string(message) + "\n"; },
            &m_Messages);
    }
    void TearDown() override { AdxFsFinish(); }

    // A failed ASSERT leaves just this helper, not the calling test, which then runs on with the
    // failure recorded.
    void Write(const std::string& name, const std::string& contents) {
        ASSERT_TRUE(testkit::WriteFile(m_Dirs.Fs() + "/" + name, contents));
    }

    testkit::TempDirs m_Dirs;
    std::string m_Messages;
};

TEST_F(AdxFsTest, SizesAreWholeSectors) {
    // Sizes round up to whole sectors: 2049 bytes need 2, and 10000 / 2048 = 4.9 gives 5. An empty
    // file has 0.
    const std::pair<size_t, int32_t> cases[] = {{0, 0}, {1, 1}, {2048, 1}, {2049, 2}, {10000, 5}};
    for (auto [bytes, sectors] : cases) {
        SCOPED_TRACE(bytes);
        Write("f.bin", Pattern(bytes));
        AdxFsFile* file = AdxFsOpen("f.bin", 0);
        ASSERT_NE(file, nullptr);
        EXPECT_EQ(AdxFsGetSizeSectors(file), sectors);
        EXPECT_EQ(AdxFsGetStatus(file), ADXFS_STATUS_IDLE);
        AdxFsClose(file);
    }
}

TEST_F(AdxFsTest, ReadsWaitForTheServerStep) {
    const std::string bytes = Pattern(5000);
    Write("sub/f.bin", bytes);
    // Relative to the root, or absolute.
    AdxFsFile* file = AdxFsOpen("sub/f.bin", 0);
    ASSERT_NE(file, nullptr);
    AdxFsFile* same = AdxFsOpen((m_Dirs.Fs() + "/sub/f.bin").c_str(), 0);
    ASSERT_NE(same, nullptr);
    AdxFsClose(same);

    // Three sectors of room for a two-sector read: the third one is a guard that must keep its 'x'
    // bytes.
    std::string buffer(3 * 2048, 'x');
    ASSERT_EQ(AdxFsReadNw(file, 2, buffer.data()), 2);
    EXPECT_EQ(AdxFsGetStatus(file), ADXFS_STATUS_READING);
    EXPECT_EQ(buffer, std::string(3 * 2048, 'x'));
    // The wait step doesn't complete a read; the status changes to READ_END after the server step.
    AdxFsExecWait();
    EXPECT_EQ(AdxFsGetStatus(file), ADXFS_STATUS_READING);
    AdxFsExecServer();
    EXPECT_EQ(AdxFsGetStatus(file), ADXFS_STATUS_READ_END);
    EXPECT_EQ(AdxFsGetReadSectors(file), 2);
    EXPECT_EQ(buffer.substr(0, 4096), bytes.substr(0, 4096));
    EXPECT_EQ(buffer[4096], 'x');

    // The position moved on; the last sector is partly behind the end.
    buffer.assign(3 * 2048, 'x');
    // The request is accepted for 3 sectors, but 5000 - 4096 = 904 bytes are left. They count as
    // one delivered sector, filled up with 2048 - 904 = 1144 zeros, and the second sector of the
    // buffer stays untouched.
    ASSERT_EQ(AdxFsReadNw(file, 3, buffer.data()), 3);
    AdxFsExecServer();
    EXPECT_EQ(AdxFsGetStatus(file), ADXFS_STATUS_READ_END);
    EXPECT_EQ(AdxFsGetReadSectors(file), 1);
    EXPECT_EQ(buffer.substr(0, 904), bytes.substr(4096));
    EXPECT_EQ(buffer.substr(904, 1144), std::string(1144, '\0'));
    EXPECT_EQ(buffer[2048], 'x');

    // Wholly behind the end: nothing delivered, nothing touched.
    buffer.assign(2048, 'x');
    ASSERT_EQ(AdxFsReadNw(file, 1, buffer.data()), 1);
    AdxFsExecServer();
    EXPECT_EQ(AdxFsGetStatus(file), ADXFS_STATUS_READ_END);
    EXPECT_EQ(AdxFsGetReadSectors(file), 0);
    EXPECT_EQ(buffer, std::string(2048, 'x'));

    // Seek back to sector 1.
    EXPECT_EQ(AdxFsSeek(file, 1), 1);
    ASSERT_EQ(AdxFsReadNw(file, 1, buffer.data()), 1);
    AdxFsExecServer();
    EXPECT_EQ(buffer, bytes.substr(2048, 2048));
    AdxFsClose(file);
    EXPECT_EQ(m_Messages, "");
}

TEST_F(AdxFsTest, RefusedRequests) {
    Write("f.bin", Pattern(4096));
    AdxFsFile* file = AdxFsOpen("f.bin", 0);
    ASSERT_NE(file, nullptr);
    std::string buffer(4096, 'x');

    // A null buffer is refused and also puts the handle into the error status. The valid read
    // further down is still accepted, so that status doesn't block the handle.
    EXPECT_EQ(AdxFsReadNw(file, 1, nullptr), -1);
    EXPECT_EQ(AdxFsGetStatus(file), ADXFS_STATUS_ERROR);
    EXPECT_EQ(AdxFsReadNw(file, -1, buffer.data()), -1);
    EXPECT_EQ(AdxFsSeek(file, -1), -1);
    EXPECT_EQ(AdxFsSeek(nullptr, 0), -1);
    EXPECT_EQ(AdxFsReadNw(nullptr, 1, buffer.data()), -1);
    EXPECT_EQ(AdxFsGetStatus(nullptr), ADXFS_STATUS_ERROR);
    EXPECT_EQ(AdxFsGetSizeSectors(nullptr), -1);

    ASSERT_EQ(AdxFsReadNw(file, 1, buffer.data()), 1);
    EXPECT_EQ(AdxFsReadNw(file, 1, buffer.data()), -1);  // one read at a time
    EXPECT_EQ(AdxFsSeek(file, 0), -1);                   // no seek during a read
    // The two refusals leave the first read running, unlike the refused null buffer above.
    EXPECT_EQ(AdxFsGetStatus(file), ADXFS_STATUS_READING);
    EXPECT_THAT(m_Messages, HasSubstr("a read is already running"));
    EXPECT_THAT(m_Messages, HasSubstr("cannot seek while a read is running"));

    // Closing drops the started read: its buffer is never written.
    AdxFsClose(file);
    AdxFsExecServer();
    EXPECT_EQ(buffer, std::string(4096, 'x'));
}

TEST_F(AdxFsTest, OpenFailures) {
    EXPECT_EQ(AdxFsOpen("missing.bin", 0), nullptr);
    EXPECT_THAT(m_Messages, HasSubstr("cannot open"));
    EXPECT_THAT(m_Messages, HasSubstr("missing.bin"));
    // Cleared so that the next check can't be met by the message about the missing file.
    m_Messages.clear();
    // Written so that "dir" exists as a folder.
    Write("dir/inside.bin", "x");
    EXPECT_EQ(AdxFsOpen("dir", 0), nullptr);
    EXPECT_THAT(m_Messages, HasSubstr("is not a file"));
    EXPECT_EQ(AdxFsOpen("", 0), nullptr);
    EXPECT_EQ(AdxFsOpen(nullptr, 0), nullptr);
    m_Messages.clear();
    // No partition has been loaded in this test, so the open fails before any entry can be found.
    EXPECT_EQ(AdxFsOpenAfs(0, 3), nullptr);
    EXPECT_THAT(m_Messages, HasSubstr("partition 0 is not loaded"));
}

}  // namespace
