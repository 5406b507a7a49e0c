// The debug print: settings, the per-frame settings stack and formatted text.
#include "graphics/xg_debug_print.h"

#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "framework/ko_heap.h"
#include "graphics/xg_system.h"

namespace {

// Drives the debug print through its public calls and checks its return values, the caller's
// format buffer and captured standard output. The print's settings and on/off state live outside
// the fixture, so SetUp puts back a known colour and cell size and TearDown ends the print for the
// next test. Printing needs Init first, which hands over the fixture's two buffers. The settings
// stack also needs a running graphics system with an open frame, which its own test builds and
// tears down.
class XgDebugPrintTest : public testing::Test {
protected:
    void SetUp() override {
        xgDebugPrintClear();
        xgDebugPrintSetColor(0xFFFFFFFFu);
        xgDebugPrintSetSize(12);
    }
    void TearDown() override {
        xgDebugPrintTerm();
        xgDebugPrintBeginFrame();
    }

    // Fills the format buffer with '#' so that a byte the print did not touch can be recognised.
    // formatSize is the size the print is told, not the array's, and must not exceed the 64 bytes
    // of m_Format.
    void Init(int32_t formatSize) {
        std::memset(m_Format, '#', sizeof m_Format);
        xgDebugPrintInit(m_Text, m_Format, sizeof m_Text, formatSize, 16);
    }

    char m_Text[16 * 96];
    char m_Format[64];
};

TEST_F(XgDebugPrintTest, PrintsOnlyWhileOnAndCutsAtTheFormatBuffer) {
    EXPECT_EQ(xgDebugPrintIsOn(), 0);
    EXPECT_EQ(xgDebugPrintLog("before init"), 0);

    Init(8);
    EXPECT_EQ(xgDebugPrintIsOn(), 1);
    // The whole text would be "abcd-1234", 9 characters. With a size of 8 it is cut to 6
    // characters, the terminator lands on index 6 and index 7 keeps its '#'.
    xgDebugPrintf(0, 0, "%s-%d", "abcd", 1234);
    EXPECT_STREQ(m_Format, "abcd-1");  // limit 7 with the terminator: 6 characters
    EXPECT_EQ(m_Format[7], '#');       // the last byte of the buffer is never written

    xgDebugPrintOff();
    std::memset(m_Format, '#', sizeof m_Format);
    EXPECT_EQ(xgDebugPrintf(0, 0, "x"), 0);
    EXPECT_EQ(m_Format[0], '#');
    xgDebugPrintOn();

    // Without a format buffer the print stays off.
    xgDebugPrintInit(m_Text, nullptr, sizeof m_Text, 8, 16);
    EXPECT_EQ(xgDebugPrintIsOn(), 0);
    EXPECT_EQ(xgDebugPrintf(0, 0, "x"), 0);
}

TEST_F(XgDebugPrintTest, LogWritesFormattedTextUnchangedToStandardOutput) {
    Init(64);
    testing::internal::CaptureStdout();
    // The argument holds % sequences itself, so this would fail if the finished text were used as
    // a format a second time. Its 15 characters, " and " with 5 and "7%" with 2 make the 22
    // returned.
    const int32_t written = xgDebugPrintLog("%s and %d%%", "100% sure %d %n", 7);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "100% sure %d %n and 7%");
    EXPECT_EQ(written, 22);

    // 4095 is the limit with the terminator.
    const std::string big(5000, 'x');
    testing::internal::CaptureStdout();
    // The return value counts the characters that were written, not the 5000 the text would have
    // needed.
    EXPECT_EQ(xgDebugPrintLog("%s", big.c_str()), 4094);
    EXPECT_EQ(testing::internal::GetCapturedStdout().size(), 4094u);
}

TEST_F(XgDebugPrintTest, PixelPositionsBecomeCells) {
    // Division truncates towards zero: -13 / 12 is -1, where rounding down would give -2. A cell
    // size of 0 yields cell 0 instead of dividing.
    const struct {
        int32_t width, height, x, y, column, row;
    } cases[] = {
        {12, 12, 30, 25, 2, 2},
        {8, 12, 30, 25, 3, 2},
        {12, 12, -13, 11, -1, 0},
        {0, 0, 30, 25, 0, 0},
    };
    for (const auto& c : cases) {
        xgDebugPrintSetWidth(c.width);
        xgDebugPrintSetHeight(c.height);
        // No row of the table expects -99, so an output that was left unwritten shows up as a
        // failure.
        int32_t column = -99;
        int32_t row = -99;
        xgDebugPrintCellOf(c.x, c.y, &column, &row);
        EXPECT_EQ(column, c.column) << c.width << " " << c.x;
        EXPECT_EQ(row, c.row) << c.height << " " << c.y;
    }
    xgDebugPrintSetSize(9);
    EXPECT_EQ(xgDebugPrintGetWidth(), 9);
    EXPECT_EQ(xgDebugPrintGetHeight(), 9);
    EXPECT_EQ(xgDebugPrintDefaultCellSize(), 12);
}

TEST_F(XgDebugPrintTest, SettingsAndPairsReadBack) {
    xgDebugPrintSetColor(0x80FF4020u);
    EXPECT_EQ(xgDebugPrintGetColor(), 0x80FF4020u);
    float a = 0, b = 0;
    xgDebugPrintSetPair0(2.5f, -1.0f);
    xgDebugPrintGetPair0(&a, &b);
    EXPECT_EQ(a, 2.5f);
    EXPECT_EQ(b, -1.0f);
    xgDebugPrintSetPair1(0.25f, 4.0f);
    xgDebugPrintGetPair1(&a, &b);
    EXPECT_EQ(a, 0.25f);
    EXPECT_EQ(b, 4.0f);
}

// The settings stack lives in the frame area of a running graphics system.
TEST_F(XgDebugPrintTest, StackRestoresSettingsAndEndsWithTheFrame) {
    XgConfig config;
    xgSetDefaultConfig(&config, 640, 480);
    // The system runs inside a block that the caller allocates and owns, sized from the same
    // config that is passed to xgInitSystem.
    const size_t blockSize = xgGetSystemBlockSize(&config) + XG_BLOCK_SLACK;
    void* block = KoHeapAlloc(blockSize, 0);
    ASSERT_NE(block, nullptr);
    xgInitSystem(nullptr, 0, nullptr, &config, block);
    xgBeginFrame();

    EXPECT_EQ(xgDebugPrintPop(), 0);  // nothing pushed
    EXPECT_EQ(xgDebugPrintCheckStack(), 1);

    xgDebugPrintSetColor(0xFF102030u);
    xgDebugPrintSetSize(12);
    ASSERT_EQ(xgDebugPrintPush(), 1);
    xgDebugPrintSetColor(0xFFFFFF00u);
    xgDebugPrintSetWidth(6);
    ASSERT_EQ(xgDebugPrintPush(), 1);
    // Changed after the second push, so the pop must bring back height 12 while keeping the colour
    // and width set before that push.
    xgDebugPrintSetHeight(20);
    EXPECT_EQ(xgDebugPrintPop(), 1);
    EXPECT_EQ(xgDebugPrintGetColor(), 0xFFFFFF00u);
    EXPECT_EQ(xgDebugPrintGetWidth(), 6);
    EXPECT_EQ(xgDebugPrintGetHeight(), 12);
    EXPECT_EQ(xgDebugPrintPop(), 1);
    EXPECT_EQ(xgDebugPrintGetColor(), 0xFF102030u);
    EXPECT_EQ(xgDebugPrintGetWidth(), 12);
    EXPECT_EQ(xgDebugPrintPop(), 0);

    // A push left at frame end is found there; the next frame starts empty.
    ASSERT_EQ(xgDebugPrintPush(), 1);
    // The check returns 1 for an empty stack and 0 while a push is still open.
    EXPECT_EQ(xgDebugPrintCheckStack(), 0);
    xgEndFrame();
    xgBeginFrame();
    EXPECT_EQ(xgDebugPrintCheckStack(), 1);
    EXPECT_EQ(xgDebugPrintPop(), 0);

    // A full frame area refuses the push.
    while (xgFrameAlloc(64) != nullptr) {
    }
    EXPECT_EQ(xgDebugPrintPush(), 0);
    EXPECT_EQ(xgDebugPrintCheckStack(), 1);

    // The frame ends before the system does, and the block is freed last because the system lives
    // in it.
    xgEndFrame();
    xgTermSystem();
    KoHeapFree(block, 0);
}

}  // namespace
