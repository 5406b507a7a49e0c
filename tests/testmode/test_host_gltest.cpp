#include "testmode/test_host.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "game/machine/backup_mgr.h"
#include "game/machine/board_io.h"
#include "platform/system_paths.h"
#include "testmode/tcl_bookkeeping.h"
#include "testmode/tcl_coin_assignments.h"
#include "testmode/tcl_game_assignments.h"
#include "testmode/tcl_gun_adjust.h"
#include "testmode/tcl_network_setting.h"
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

    // The text tesseract reads in a region of the window (x, y from the top).
    std::string Read(int width, int height, int x, int y, int w, int h, const std::string& allowed = "") {
        std::vector<uint8_t> rgba(static_cast<size_t>(width) * height * 4);
        glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        std::vector<uint32_t> rgb(static_cast<size_t>(width) * height);
        for (int row = 0; row < height; ++row) {
            for (int column = 0; column < width; ++column) {
                const uint8_t* p = &rgba[(static_cast<size_t>(height - 1 - row) * width + column) * 4];
                rgb[static_cast<size_t>(row) * width + column] = static_cast<uint32_t>(p[0]) << 16 | p[1] << 8 | p[2];
            }
        }
        testkit::OcrOptions options;
        // Enlarged, and cut to white letters on black: the grey ground and
        // the letters' shadows only confuse tesseract.
        options.scale = height < 700 ? 4 : 3;
        options.threshold = 150;
        options.allowed = allowed;
        std::string text;
        if (!testkit::OcrRegion(rgb, width, x, y, w, h, options, &text)) return "(ocr failed: " + text + ")";
        return text;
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

// On the 5:3 screen the histograms' 21 rows stand on the 0.8-size grid
// (column 35, rows 6 to 26 of 12 x 25 cells), drawn in the test program's
// own font: each row's band holds its letters, nothing lies left of the
// column, and the page leaves the GL state as it found it.
TEST_F(TestHostTest, TheHistogramRowsStandOnTheSmallerGrid) {
    TestHost host;
    host.Init(0);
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
            for (int x = 35 * kSmallW; x < 35 * kSmallW + 30 * 16; ++x) white += Pixel(x, y) == 0xFFFFFF ? 1 : 0;
        }
        EXPECT_GT(white, 40) << "bin " << bin;
    }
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
        // The select line sits on row 20 of the 5:3 screen's 24 rows and on
        // row 26 of the others; only the 4:3 screen has 30 rows, so on the
        // remaining ones (1280x1024, 1024x600, 1360x768) the layout puts it
        // below the screen. The guide line below it stands on the last row
        // there.
        const int32_t type = CBackupMgr::GetScreenType();
        const bool selectShown = type == 1 || type == 2;
        EXPECT_EQ(text.find("SELECT WITH SERVICE BUTTON") != std::string::npos, selectShown) << text;
        EXPECT_NE(text.find("AND PRESS TEST BUTTON"), std::string::npos) << text;
    }
}

// Every operator page reads to a person at both screens the cabinets come
// with, 1280x768 (5:3, 24 rows of 32 pixels) and 640x480 (4:3, 30 rows of
// 16): its guide line (or the lines that stand for it) whole and on the
// screen, the title of the gun page clear of its top mark, the shortest play
// times clear of the bookkeeping guide, and every histogram row.
TEST_F(TestHostTest, EveryPagesGuideAndTheHistogramRowsReadAtBothScreens) {
    struct Mode {
        int width, height;
    } modes[] = {{1280, 768}, {640, 480}};
    for (const Mode& mode : modes) {
        SCOPED_TRACE(testing::Message() << mode.width << "x" << mode.height);
        gl_.Close();
        ASSERT_TRUE(gl_.Open(mode.width, mode.height, testkit::kGlColourDepth));
        glViewport(0, 0, mode.width, mode.height);
        CBackupMgr::Create(mode.width, mode.height);
        BoardIoGetState()->boardRecord.region = 1;  // the 4:3 screen shows the pages
        TestHost host;
        host.Init(0);
        Display(&host, false, false);
        ASSERT_NE(Root(&host), nullptr);
        TCL_GAME_TEST_MENU& root = Root(&host)->GetRootPage();
        TCL_TEST& controller = Root(&host)->GetController();

        // Histogram counts of three digits, different in every row.
        for (int32_t bin = 0; bin < TCL_BOOKKEEPING_HISTOGRAM_MENU::kBins; ++bin) {
            for (uint32_t base : {BACKUP_STATS_HISTOGRAM_VERSUS, BACKUP_STATS_HISTOGRAM_STORY}) {
                const uint32_t count = 100 + 37 * static_cast<uint32_t>(bin) + (base == BACKUP_STATS_HISTOGRAM_STORY);
                for (int i = 0; i < 4; ++i)
                    CBackupMgr::GetStats()[base + 4 * bin + i] = static_cast<uint8_t>(count >> (8 * i));
            }
        }
        TCL_BOOKKEEPING_COIN_MENU coins;
        TCL_BOOKKEEPING_PLAY_MENU plays;
        TCL_BOOKKEEPING_HISTOGRAM_MENU versus(1), story(0);
        TCL_GUNADJUST_MENU gunAdjust;
        TCL_GUNDEFAULT_MENU gunDefault;
        TCL_NETWORK_SETTING_MAIN_MENU mainNetwork;
        TCL_NETWORK_SETTING_DBG_MENU debugNetwork;
        const std::string select = "SELECT WITH SERVICE AND PRESS TEST";
        struct Page {
            const char* name;
            TCL_MENU* page;
            std::vector<std::string> words;
            bool histogram = false;
        } pages[] = {
            {"root", &root, {"GAME TEST MENU", "SELECT WITH SERVICE BUTTON", "AND PRESS TEST BUTTON"}},
            {"system", root.GetSystemInformation(), {"SYSTEM INFORMATION", "PRESS TEST TO EXIT"}},
            {"storage", root.GetStorageInformation(), {"STORAGE INFORMATION", select}},
            {"clock", &root.GetClockSetting(), {"CLOCK SETTING", select}},
            {"coin", &root.GetCoinAssignments(), {"COIN ASSIGNMENTS", select}},
            {"detail", &root.GetCoinAssignments().GetDetailPage(),
             {"DETAIL SETTING", "COIN CHUTE #2 OPERATION", select}},
            {"cost", &root.GetCoinAssignments().GetCostPage(), {"GAME COST SETTING", select}},
            {"network", root.GetNetworkSetting(), {"NETWORK SETTING", select}},
            {"main network", &mainNetwork, {"NETWORK SETTING", select}},
            {"debug network", &debugNetwork, {"DEBUG NETWORK", select}},
            {"input", &root.GetInputTest(), {"INPUT TEST", "PRESS TEST AND SERVICE BUTTON TO EXIT"}},
            {"output", &root.GetOutputTest(), {"OUTPUT TEST", "SELECT WITH SERVICE BUTTON", "AND PRESS TEST BUTTON"}},
            {"game", &root.GetGameAssignments(),
             {"GAME ASSIGNMENTS", "SELECT WITH SERVICE BUTTON", "AND PRESS TEST BUTTON"}},
            {"gun setting", &root.GetGunAdjustment(), {"GUN CALIBRATION SETTING", select}},
            {"gun mark", &root.GetGunAdjustment().GetMarkPage(), {"GUN MARK CHECK", "PRESS TEST TO EXIT"}},
            {"gun adjust", &gunAdjust,
             {"GUN ADJUSTMENT", "SELECT WITH START / SERVICE BUTTON", "AND PULL TRIGGER / PRESS TEST BUTTON"}},
            {"gun default", &gunDefault, {"GUN DEFAULT ADJUSTMENT", "SERVICE : TO CANCEL", "TO SET DEFAULT"}},
            {"network assignments", &root.GetNetworkAssignments(),
             {"NETWORK ASSIGNMENTS", "SELECT WITH SERVICE BUTTON", "AND PRESS TEST BUTTON"}},
            {"bookkeeping 1", &coins, {"PAGE1/4", "TOTAL CREDITS", "PRESS TEST BUTTON TO CONTINUE"}},
            {"bookkeeping 2", &plays,
             {"PAGE2/4", "NUMBER OF GAMES", "SHORTEST PLAY TIME", "PRESS TEST BUTTON TO CONTINUE"}},
            {"bookkeeping 3", &versus, {"PAGE3/4", "GAME HISTOGRAM(VERSUS MODE)", "PRESS TEST BUTTON TO CONTINUE"}, true},
            {"bookkeeping 4", &story, {"PAGE4/4", "GAME HISTOGRAM(STORY MODE)", "PRESS TEST BUTTON TO EXIT"}, true},
            {"backup clear", &root.GetBackupClear(), {"BACKUP DATA CLEAR", "YES (CLEAR)", "NO (CANCEL)"}},
        };
        const int32_t cellHeight = host.GetCharHeight();
        for (const Page& page : pages) {
            SCOPED_TRACE(page.name);
            ASSERT_NE(page.page, nullptr);
            if (page.page != &root) controller.Push(page.page);
            Display(&host, false, false);
            Display(&host, false, false);
            glFinish();
            const std::string text = testkit::OcrNormalize(Read(mode.width, mode.height, 0, 0, mode.width, mode.height));
            for (const std::string& words : page.words)
                EXPECT_NE(text.find(words), std::string::npos) << words << " in: " << text;
            if (page.page == &plays) {
                // The shortest play time's two modes are both read below
                // their heading, the guide on no row of theirs.
                const size_t shortest = text.find("SHORTEST PLAY TIME");
                const size_t guide = text.find("PRESS TEST BUTTON TO CONTINUE");
                ASSERT_NE(shortest, std::string::npos);
                EXPECT_NE(text.find("VERSUS MODE", shortest), std::string::npos) << text;
                EXPECT_NE(text.find("STORY MODE", shortest), std::string::npos) << text;
                EXPECT_LT(text.find("STORY MODE", shortest), guide) << text;
            }
            if (page.histogram) {
                // The rows' band, from below the heading to above the guide.
                const int top = 4 * cellHeight, bottom = (TclGuideRow() + 1) * cellHeight;
                const std::string rows =
                    Read(mode.width, mode.height, 0, top, mode.width, bottom - top, "0123456789MSOVER- ");
                std::vector<std::string> lines;
                std::stringstream in(rows);
                for (std::string line; std::getline(in, line);) {
                    if (!testkit::OcrNormalize(line).empty()) lines.push_back(testkit::OcrNormalize(line));
                }
                ASSERT_EQ(lines.size(), 21u) << rows;
                // The sample font's zero has a dot inside that tesseract
                // takes for O or 6 as often as not: those three compare as
                // one (S, M and the other digits must read as they are).
                // On the 4:3 screen the letters are 8 x 16 pixels, and
                // tesseract reads an S after a 9 as 5 there (a person reads
                // it, as the screenshots show): S and 5 compare as one.
                const bool small = mode.height < 700;
                const auto same = [small](std::string text) {
                    std::replace(text.begin(), text.end(), 'O', '0');
                    std::replace(text.begin(), text.end(), '6', '0');
                    if (small) std::replace(text.begin(), text.end(), 'S', '5');
                    return text;
                };
                int32_t whole = 0;
                std::string misread;
                for (int32_t bin = 0; bin < TCL_BOOKKEEPING_HISTOGRAM_MENU::kBins; ++bin) {
                    char row[64];
                    const uint32_t count = 100 + 37 * static_cast<uint32_t>(bin) + (page.page == &story);
                    TCL_BOOKKEEPING_HISTOGRAM_MENU::FormatBin(row, sizeof row, bin, count);
                    if (same(lines[static_cast<size_t>(bin)]) == same(testkit::OcrNormalize(row))) {
                        ++whole;
                    } else {
                        misread += "\n" + lines[static_cast<size_t>(bin)] + " for " + row;
                    }
                }
                // Every row on the 5:3 screen; on the 4:3 one tesseract still
                // takes the odd dotted zero of the small letters for an 8.
                EXPECT_GE(whole, small ? 18 : 21) << misread;
            }
            if (page.page != &root) controller.Pop();
        }
    }
}

}  // namespace
