// The software board's image files: every write is followed by its sync,
// and the writer thread keeps the order and loses nothing queued.
#include <gtest/gtest.h>

#include <string>
#include <unistd.h>
#include <vector>

#include "platform/image_file.h"
#include "tests/support/temp_dirs.h"

namespace {

struct Logged {
    bool sync;
    off_t offset;
    std::vector<uint8_t> bytes;
};

void Record(void* user, const PlatformImageFileEvent& event) {
    static_cast<std::vector<Logged>*>(user)->push_back({event.sync, event.offset, event.bytes});
}

class ImageFileTest : public testing::TestWithParam<bool> {
protected:
    void TearDown() override { PlatformSetImageFileLog(nullptr, nullptr); }
    std::string Path() const { return m_Dirs.Nvram() + "/image.bin"; }
    testkit::TempDirs m_Dirs;
};

TEST_P(ImageFileTest, EveryWriteIsSyncedInTheOrderGivenAndNothingQueuedIsLost) {
    const bool writeBehind = GetParam();
    std::vector<uint8_t> image;
    std::vector<Logged> log;
    constexpr int kWrites = 200;
    {
        PlatformImageFile file;
        ASSERT_TRUE(file.Open(Path().c_str(), 4096, 0xEE, "test image", writeBehind, &image));
        EXPECT_EQ(image, std::vector<uint8_t>(4096, 0xEE));
        PlatformSetImageFileLog(Record, &log);
        // Overlapping writes: only the order makes the last one win.
        for (int i = 0; i < kWrites; ++i) {
            const std::vector<uint8_t> bytes(64, static_cast<uint8_t>(i));
            ASSERT_TRUE(file.Write(bytes.data(), bytes.size(), (i % 7) * 16));
        }
        // Closing waits for the queue.
    }
    PlatformSetImageFileLog(nullptr, nullptr);
    ASSERT_EQ(log.size(), 2u * kWrites);
    for (int i = 0; i < kWrites; ++i) {
        EXPECT_FALSE(log[2 * i].sync);
        EXPECT_EQ(log[2 * i].offset, (i % 7) * 16);
        EXPECT_EQ(log[2 * i].bytes, std::vector<uint8_t>(64, static_cast<uint8_t>(i)));
        EXPECT_TRUE(log[2 * i + 1].sync) << "write " << i << " is synced before the next one";
    }
    std::string contents;
    ASSERT_TRUE(testkit::ReadFile(Path(), &contents));
    ASSERT_EQ(contents.size(), 4096u);
    // Offsets 0..96 by 16, 64 bytes each: byte 0 last written by write 196.
    EXPECT_EQ(static_cast<uint8_t>(contents[0]), 196);
    EXPECT_EQ(static_cast<uint8_t>(contents[96 + 63]), 195);
    EXPECT_EQ(static_cast<uint8_t>(contents[200]), 0xEE);
}

TEST_P(ImageFileTest, FlushWaitsUntilTheFileHoldsEveryWrite) {
    std::vector<uint8_t> image;
    PlatformImageFile file;
    ASSERT_TRUE(file.Open(Path().c_str(), 512, 0, "test image", GetParam(), &image));
    const std::vector<uint8_t> bytes = {1, 2, 3, 4};
    ASSERT_TRUE(file.Write(bytes.data(), bytes.size(), 100));
    ASSERT_TRUE(file.Flush());
    std::string contents;
    ASSERT_TRUE(testkit::ReadFile(Path(), &contents));
    EXPECT_EQ(contents.substr(100, 4), std::string("\x01\x02\x03\x04"));
}

INSTANTIATE_TEST_SUITE_P(Modes, ImageFileTest, testing::Bool(), [](const testing::TestParamInfo<bool>& info) {
    return info.param ? "WriterThread" : "Synced";
});

}  // namespace

namespace {

// The fault hook puts down the bytes below its limit and fails the write
// that crosses it, and every later one, until it is turned off.
TEST(ImageFileFaultTest, AWriteIsCutAtTheLimit) {
    testkit::TempDirs dirs;
    std::vector<uint8_t> image;
    const std::string path = dirs.Nvram() + "/cut.bin";
    const int fd = PlatformOpenImageFile(path.c_str(), 16, 0, "cut image", &image);
    ASSERT_GE(fd, 0);
    const std::vector<uint8_t> ones(6, 1);
    PlatformSetImageFileFault(8);
    const bool first = PlatformWriteDurable(fd, ones.data(), ones.size(), 0);
    const bool second = PlatformWriteDurable(fd, ones.data(), ones.size(), 6);
    const bool third = PlatformWriteDurable(fd, ones.data(), 1, 12);
    PlatformSetImageFileFault(-1);
    const bool after = PlatformWriteDurable(fd, ones.data(), 1, 15);
    close(fd);
    EXPECT_TRUE(first);
    EXPECT_FALSE(second);
    EXPECT_FALSE(third);
    EXPECT_TRUE(after);
    std::string contents;
    ASSERT_TRUE(testkit::ReadFile(path, &contents));
    EXPECT_EQ(contents, std::string("\1\1\1\1\1\1\1\1\0\0\0\0\0\0\0\1", 16));
}

}  // namespace
