#include "testmode/test_host.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "game/machine/backup_mgr.h"
#include "game/machine/board_io.h"
#include "platform/system_paths.h"
#include "testmode/tcl_bookkeeping.h"
#include "tests/game/machine/board_io_fixture.h"
#include "tests/support/ocr.h"
#include "tests/support/tcl_record_draw.h"
#include "tests/testmode/tcl_machine_kit.h"
#include "tools/tga_writer.h"
// X11's macros clash with other headers: last.
#include "tests/support/gl_window.h"

namespace {

constexpr int kWidth = 1280, kHeight = 768;

// The test program's host over a started software board and its own GL
// window, one display frame at a time as GLUT would run them.
class TestHostTest : public boardiotest::BoardIoFixture {
protected:
    void SetUp() override {
        BoardIoFixture::SetUp();
        previousRoot_ = PlatformGetSystemRoot();
        PlatformSetSystemRoot(m_Dirs.Root());
        const std::string boot = m_Dirs.Root() + "/usr/lib/boot/";
        ASSERT_TRUE(
            ToolWriteBinaryFile(boot + "TAMO_KakuGothic-DB-Roman_12.tga", ToolTgaBytes(ToolSampleFontImage(16, 32))));
        ASSERT_TRUE(
            ToolWriteBinaryFile(boot + "TAMO_KakuGothic-DB-Roman_12.abc", ToolAbcBytes(ToolSampleFontGlyphs())));
        ASSERT_TRUE(gl_.Open(kWidth, kHeight, testkit::kGlColourDepth));
        StartGame();
        CBackupMgr::Create(kWidth, kHeight);
        CBackupMgr::Load();
        BoardIoGetState()->testMode = 1;
    }
    void TearDown() override {
        gl_.Close();
        CBackupMgr::Destroy();
        PlatformSetSystemRoot(previousRoot_);
        BoardIoFixture::TearDown();
    }

    // One redisplay with the first node's switches as given, after the idle
    // step read the replies to the last one.
    int32_t Display(TestHost* host, bool test, bool service) {
        PlatformJvsNodeInputs inputs;
        inputs.test = test;
        inputs.service = service;
        Board().SetInputs(0, inputs);
        BoardIoUpdate();
        return TestModeDisplayFrame(host);
    }
    TCL_GAME_TEST* Root(TestHost* host) { return dynamic_cast<TCL_GAME_TEST*>(host->GetRoot()); }
    std::string CursorLine(TestHost* host) {
        TCL_MENU& page = Root(host)->GetRootPage();
        TCL_ITEM* item = page.GetItem(page.GetCursor());
        return item ? item->GetLabel() : "";
    }
    // Pixel (x, y from the top) as 0xRRGGBB.
    uint32_t Pixel(int x, int y) {
        uint8_t rgba[4];
        glReadPixels(x, kHeight - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
        return static_cast<uint32_t>(rgba[0]) << 16 | rgba[1] << 8 | rgba[2];
    }
    int WhitePixelsInRow(int cellRow) {
        int white = 0;
        for (int y = cellRow * 32; y < cellRow * 32 + 32; y += 2) {
            for (int x = 0; x < kWidth; x += 2) white += Pixel(x, y) == 0xFFFFFF ? 1 : 0;
        }
        return white;
    }

    std::string previousRoot_;
    testkit::GlWindow gl_;
    // The pages' programs go to a recorder that can start none.
    tclkit::ProgramTable programs_;
};

TEST_F(TestHostTest, TheRootIsMadeByTheFirstFrameAndDrawsTheMenu) {
    TestHost host;
    host.Init(0);
    EXPECT_EQ(TestHost::GetCurrent(), &host);
    EXPECT_EQ(host.GetRoot(), nullptr);
    EXPECT_EQ(Display(&host, false, false), 0);
    ASSERT_NE(Root(&host), nullptr);
    EXPECT_EQ(host.GetFrameCount(), 1);
    EXPECT_EQ(Root(&host)->GetContext().GetIoNodeInfo().nodeCount, 1);
    glFinish();
    // The grey background, the title on row 2 and nothing on row 1.
    EXPECT_EQ(Pixel(3, 3), 0x4C4C4Cu);
    EXPECT_GT(WhitePixelsInRow(2), 20);
    EXPECT_EQ(WhitePixelsInRow(1), 0);
    EXPECT_GT(WhitePixelsInRow(18), 5);  // EXIT
}

// The histograms go through the debug print on the 5:3 screen: the host
// draws what was printed over the frame, every bin row at its place in the
// 0.8-size grid (column 35, rows 6 to 26 of 12 x 25 cells), and leaves the
// page's GL state as it found it.
TEST_F(TestHostTest, TheHistogramRowsPrintedThroughTheDebugPrintAreDrawn) {
    TestHost host;
    host.Init(0);
    TestModeDebugPrintStart(kWidth, kHeight);
    Display(&host, false, false);
    TCL_BOOKKEEPING_HISTOGRAM_MENU page(1);
    Root(&host)->GetController().Push(&page);
    Display(&host, false, false);
    glFinish();
    constexpr int kSmallW = 16 * 8 / 10, kSmallH = 32 * 8 / 10;
    for (int bin = 0; bin < TCL_BOOKKEEPING_HISTOGRAM_MENU::kBins; ++bin) {
        const int top = (6 + bin) * kSmallH;
        int white = 0;
        for (int y = top; y < top + kSmallH; ++y) {
            for (int x = 35 * kSmallW; x < 65 * kSmallW; ++x) white += Pixel(x, y) == 0xFFFFFF ? 1 : 0;
        }
        EXPECT_GT(white, 40) << "bin " << bin;
    }
    // Left of the rows' column nothing was printed.
    int stray = 0;
    for (int y = 6 * kSmallH; y < 27 * kSmallH; y += 2) {
        for (int x = 0; x < 30 * kSmallW; ++x) stray += Pixel(x, y) == 0xFFFFFF ? 1 : 0;
    }
    EXPECT_EQ(stray, 0);
    GLint shading = 0;
    glGetIntegerv(GL_SHADE_MODEL, &shading);
    EXPECT_EQ(shading, GL_SMOOTH);
    EXPECT_FALSE(glIsEnabled(GL_ALPHA_TEST));
    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
    TestModeDebugPrintStop();
    // Stopped: the rows are printed nowhere.
    Display(&host, false, false);
    glFinish();
    int white = 0;
    for (int x = 35 * kSmallW; x < 65 * kSmallW; ++x) white += Pixel(x, 6 * kSmallH + kSmallH / 2) == 0xFFFFFF ? 1 : 0;
    EXPECT_EQ(white, 0);
    Root(&host)->GetController().Pop();
}

TEST_F(TestHostTest, HeldServiceMovesOnceAndLeavingTheRootEndsTheProgram) {
    TestHost host;
    host.Init(0);
    Display(&host, false, false);
    for (int i = 0; i < 90; ++i) Display(&host, false, true);  // past any repeat
    EXPECT_EQ(CursorLine(&host), "SYSTEM INFORMATION     ");
    for (int i = 0; i < 3; ++i) Display(&host, false, false);
    Display(&host, false, true);
    Display(&host, false, true);
    EXPECT_EQ(CursorLine(&host), "STORAGE INFORMATION    ");
    // Round to EXIT, then TEST.
    for (int i = 0; i < 12; ++i) {
        Display(&host, false, false);
        Display(&host, false, false);
        Display(&host, false, true);
        Display(&host, false, true);
    }
    Display(&host, false, false);
    ASSERT_EQ(CursorLine(&host), "EXIT                   ");
    int32_t leave = 0;
    for (int i = 0; i < 6 && !leave; ++i) leave = Display(&host, true, false);
    EXPECT_EQ(leave, 1);
    EXPECT_EQ(host.GetRoot(), nullptr);
    EXPECT_EQ(host.GetExitFlag(), 1);
    EXPECT_EQ(BoardIoGetState()->testMode, 0);
    const int32_t frames = host.GetFrameCount();
    EXPECT_EQ(Display(&host, false, false), 1);
    EXPECT_EQ(host.GetFrameCount(), frames);
}

TEST_F(TestHostTest, AFourToThreeScreenInJapanShowsTheCautionUntilTest) {
    struct Case {
        int32_t width, height;
        uint8_t region;
        bool caution;
    } cases[] = {{640, 480, 0, true}, {640, 480, 1, false}, {640, 480, 2, false}, {1280, 768, 0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " region " << int(c.region));
        CBackupMgr::Create(c.width, c.height);
        BoardIoGetState()->boardRecord.region = c.region;
        TestHost host;
        TclRecordDraw draw(c.width, c.height, 80, 30);
        EXPECT_EQ(Display(&host, false, false), 0);
        EXPECT_EQ(host.GetRoot() == nullptr, c.caution);
        const std::string snapshot = draw.Snapshot();
        EXPECT_EQ(snapshot.find("Caution 51") != std::string::npos, c.caution) << snapshot;
        EXPECT_EQ(snapshot.find("Wrong Resolution Setting.") != std::string::npos, c.caution);
        if (c.caution) {
            EXPECT_EQ(draw.calls[0].pos.y, 12);
            EXPECT_EQ(draw.calls[2].pos.y, 14);
            int32_t leave = 0;
            for (int i = 0; i < 4 && !leave; ++i) leave = Display(&host, true, false);
            EXPECT_EQ(leave, 1);
        }
        Display(&host, false, false);
    }
}

// The root page reads as its words at every video mode of the display
// byte: the font's 16 x 32 cells are scaled to cells of 8 x 16 (640x480)
// up to 17 x 34 (1280x1024). Region 1, so the 4:3 screen shows the page.
TEST_F(TestHostTest, TheRootPageReadsAtEveryVideoMode) {
    for (int dip = 0; dip < 8; ++dip) {
        const TestModeVideoMode mode = TestModeVideoModeFromDip(static_cast<uint8_t>(dip << 5));
        SCOPED_TRACE(mode.gameMode);
        gl_.Close();
        ASSERT_TRUE(gl_.Open(mode.width, mode.height, testkit::kGlColourDepth));
        glViewport(0, 0, mode.width, mode.height);
        CBackupMgr::Create(mode.width, mode.height);
        BoardIoGetState()->boardRecord.region = 1;
        std::string text;
        {
            TestHost host;
            host.Init(0);
            Display(&host, false, false);
            glFinish();
            std::vector<uint8_t> rgba(static_cast<size_t>(mode.width) * mode.height * 4);
            glReadPixels(0, 0, mode.width, mode.height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
            std::vector<uint32_t> rgb(static_cast<size_t>(mode.width) * mode.height);
            for (int y = 0; y < mode.height; ++y) {
                for (int x = 0; x < mode.width; ++x) {
                    const uint8_t* p = &rgba[(static_cast<size_t>(mode.height - 1 - y) * mode.width + x) * 4];
                    rgb[static_cast<size_t>(y) * mode.width + x] = static_cast<uint32_t>(p[0]) << 16 | p[1] << 8 | p[2];
                }
            }
            testkit::OcrOptions options;
            // Small cells are enlarged more: tesseract wants letters of twenty pixels and more.
            options.scale = mode.height < 700 ? 3 : 2;
            ASSERT_TRUE(testkit::OcrRegion(rgb, mode.width, 0, 0, mode.width, mode.height, options, &text)) << text;
        }
        text = testkit::OcrNormalize(text);
        for (const char* words :
             {"GAME TEST MENU", "SYSTEM INFORMATION", "STORAGE INFORMATION", "MONITOR TEST", "COIN ASSIGNMENTS",
              "NETWORK SETTING", "GUN ADJUSTMENT", "BOOKKEEPING", "BACKUP DATA CLEAR", "EXIT"}) {
            EXPECT_NE(text.find(words), std::string::npos) << words << " in: " << text;
        }
        // The select guide sits on row 20 of the 5:3 screen's 24 rows and on
        // row 26 of the others; only the 4:3 screen has 30 rows, so on the
        // remaining ones (1280x1024, 1024x600, 1360x768) the layout puts it
        // below the screen.
        const int32_t type = CBackupMgr::GetScreenType();
        const bool guideShown = type == 1 || type == 2;
        for (const char* words : {"SELECT WITH SERVICE BUTTON", "AND PRESS TEST BUTTON"}) {
            EXPECT_EQ(text.find(words) != std::string::npos, guideShown) << words << " in: " << text;
        }
    }
}

}  // namespace
