// The debug text printer's glyphs and the network error screen drawn in
// layer 13 under the test's own Xvfb and read back.
#include <climits>
#include <string>
#include <unistd.h>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "framework/ko_file.h"
#include "framework/ko_timer.h"
#include "game/app_frame_timer.h"
#include "game/app_task_system.h"
#include "game/machine/backup_mgr.h"
#include "game/sprite/debug_print.h"
#include "game/net/net_check.h"
#include "game/bank/data_bank.h"
#include "game/bank/job_que.h"
#include "graphics/xg_texture_system.h"
#include "tests/support/temp_dirs.h"
#include "tools/bank_writer.h"
#include "tools/dds_writer.h"
#include "tools/sample_link_banks.h"
#include "tools/scne_writer.h"
#include "tests/game/render/render_gl_fixture.h"

namespace {

// Draws real text and a real error screen into a window and compares single pixels with the tool
// font that built the banks. SetUp builds the services a bank load needs, from the file server
// through the job queue to the data bank, then a task system with one parent task. A test fills a
// ToolBankWriter, passes it to Load, runs the code that draws, renders the layers and reads pixels
// back. The glyph shapes and the expected pixels both come from ToolFontPixels, so the font can
// change without changing these tests.
class LinkScreensGLTest : public RenderGLTest {
protected:
    void SetUp() override {
        RenderGLTest::SetUp();
        ASSERT_NE(getcwd(m_OldCwd, sizeof m_OldCwd), nullptr);
        // The file server is given the relative path ../fs/test/, so the working directory must be
        // the temporary Run directory before any bank is read. The old one is saved first because
        // TearDown has to go back to it.
        ASSERT_EQ(chdir(m_Dirs.Run().c_str()), 0);
        ASSERT_EQ(KoFileServerCreate(), 1);
        ASSERT_EQ(KoFileServerAssign("data+", KOFS_DEVICE_HOST, "../fs/test/", KOFS_MODE_STD), 1);
        CJobQue::Create();
        CDataBank::Create();
        KoTimerInit(1);
        AppCreateFrameTimer();
        AppSetFixedFrameDelta(1.0f);
        AppEnableFixedFrameDelta();
        CBackupMgr::Create(1280, 768);
        m_System = new CGameTaskSystem;
        m_Parent = GameTaskCreate<CGameTask>(m_System);
    }
    void TearDown() override {
        // Everything goes before what it was built on: the task system first, banks released while
        // the job queue still exists, the file server after both. The working directory is
        // restored here because m_Dirs is destroyed only later, with the fixture object.
        delete m_System;
        DebugPrintDestroy();
        CBackupMgr::Destroy();
        AppDisableFixedFrameDelta();
        AppDestroyFrameTimer();
        CDataBank::ReleaseAll();
        CJobQue::Destroy();
        CDataBank::Destroy();
        KoFileServerDestroy();
        ASSERT_EQ(chdir(m_OldCwd), 0);
        RenderGLTest::TearDown();
    }
    void Load(int32_t id, const ToolBankWriter& bank) {
        std::vector<uint8_t> bytes;
        // A failed ASSERT in this helper leaves only Load, not the test that called it. The test
        // then runs on with its failure recorded and without the bank.
        ASSERT_TRUE(bank.Build(&bytes));
        ASSERT_TRUE(testkit::WriteFile(m_Dirs.Fs() + "/test/" + CDataBank::GetFileName(id) + ".bnk",
                                       std::string(bytes.begin(), bytes.end())));
        CDataBank::Request("test", id);
        // Runs the requested load to its end, so that IsReady can be checked at once rather than
        // over several frames.
        CJobQue::Flush();
        ASSERT_TRUE(CDataBank::IsReady(id));
        xgTextureSystemFlushUploads();
    }
    // Pixel centre of a glyph pixel drawn from the pen (x, y).
    static std::vector<int> GlyphPixel(int x, int y, int col, int row) {
        const float px = ToolDebugGlyphPixel(false);
        // Samples the middle of the glyph pixel, away from its edges. If a glyph pixel were 3
        // wide, column 2 would give 2 * 3 + 1.5 = 7.5, cut to x + 7.
        return Pixel(x + static_cast<int>(col * px + px / 2), y + static_cast<int>(row * px + px / 2));
    }

    testkit::TempDirs m_Dirs;
    char m_OldCwd[PATH_MAX];
    CGameTaskSystem* m_System = nullptr;
    CGameTask* m_Parent = nullptr;
};

TEST_F(LinkScreensGLTest, GlyphsLandAtTheirPenPositionsInLayer13) {
    ToolBankWriter bank;
    ASSERT_TRUE(ToolSampleBank96(&bank, true, false));
    Load(96, bank);
    DebugPrintCreate();
    ClearWindow(0.0f, 0.0f, 0.0f);
    // The printer returns 65, which is the pen's y of 40 plus a line step of 25.
    EXPECT_EQ(DebugPrint(20, 40, "A-1 b"), 65);
    CRenderLayerMgr::Render(-1);
    // Every lit pixel of A, - and 1 is white at its pen (advance 20); every
    // dark one black.
    const char* text = "A-1 b";
    // Character k has its pen at 20 + 20 * k, so the dash is read from x 40 and the 1 from x 60.
    // Each is compared over the whole grid of 5 by 7.
    for (int k = 0; k < 5; ++k) {
        const auto lit = ToolFontPixels(text[k]);
        for (int row = 0; row < 7; ++row) {
            for (int col = 0; col < 5; ++col) {
                bool on = false;
                for (const auto& p : lit) on |= p.first == col && p.second == row;
                // The space and the lower-case b draw nothing.
                if (text[k] == ' ' || text[k] == 'b') on = false;
                const auto colour = GlyphPixel(20 + 20 * k, 40, col, row);
                if (on) {
                    EXPECT_THAT(colour, NearColor(255, 255, 255)) << text[k] << " " << col << "," << row;
                } else {
                    EXPECT_THAT(colour, NearColor(0, 0, 0)) << text[k] << " " << col << "," << row;
                }
            }
        }
    }
    // Nothing on the line below.
    EXPECT_THAT(Pixel(30, 70), NearColor(0, 0, 0));
}

TEST_F(LinkScreensGLTest, ErrorScreenDrawsItsBackgroundAndDigit) {
    // Bank 313 laid out for this 320 x 240 window: a blue background, the
    // digits in yellow at (100, 60), a white caption at (10, 10).
    ToolBankWriter bank;
    ToolScneLayer background;
    ToolScneCell cell;
    cell.id = 1;
    cell.width = 320;
    cell.height = 240;
    for (uint32_t& c : cell.corners) c = ToolRgba(0, 0, 255, 255);
    ToolScnePart part;
    part.id = 1;
    part.cellId = 1;
    background.parts = {part};
    background.cells = {cell};
    auto still = [](const ToolScneLayer& layer) {
        ToolScneScene scene;
        scene.layers.push_back(layer);
        ToolScneAnimation animation;
        animation.length = 60;
        scene.animations.push_back(animation);
        return ToolWriteScne(scene);
    };
    // The order of the Add calls fixes the entry numbers: the background is 0, digit d is 1 + d
    // and the caption is 11. The empty entries fill 12 to 15, which puts the texture at 16 and its
    // cells at 17.
    bank.Add(0, TOOL_DBLK_BANK_TAG, still(background));
    for (char d = '0'; d <= '9'; ++d) {
        ToolScneLayer digit;
        ToolAddTextParts(&digit, std::string(1, d), 100.0f, 60.0f, 10.0f, ToolRgba(255, 255, 0, 255));
        bank.Add(0, TOOL_DBLK_BANK_TAG, still(digit));
    }
    ToolScneLayer caption;
    ToolAddTextParts(&caption, "ERROR", 10.0f, 10.0f, 2.0f, ToolRgba(255, 255, 255, 255));
    bank.Add(0, TOOL_DBLK_BANK_TAG, still(caption));
    while (bank.GetEntryCount() < 16) bank.AddEmpty(0);
    ToolDdsDesc desc;
    desc.width = desc.height = 8;
    // All 64 texels are white, so the colours on the screen come from the corner colours of the
    // cells.
    bank.Add(0, "HTEX", ToolWriteDds(desc, {std::vector<uint32_t>(64, 0xFFFFFFFFu)}));
    ToolScneTexture t;
    t.cells = {ToolScneUvCell{}};
    bank.Add(0, TOOL_DBLK_BANK_TAG, ToolWriteTexc({t}));
    Load(313, bank);

    auto* screen = new CNetErrorMode(m_Parent, 6389);
    // The first Main brings the screen to phase 1. Uploads are flushed before the second Main and
    // Draw, so the picture is not drawn with textures still waiting.
    screen->Main();
    ASSERT_EQ(screen->GetPhase(), 1);
    xgTextureSystemFlushUploads();
    ClearWindow(0.0f, 0.0f, 0.0f);
    screen->Main();
    screen->Draw();
    CRenderLayerMgr::Render(-1);
    // The digit 9 over the background: its lit pixels yellow, the rest blue.
    const auto nine = ToolFontPixels('9');
    for (int row = 0; row < 7; ++row) {
        for (int col = 0; col < 5; ++col) {
            bool on = false;
            for (const auto& p : nine) on |= p.first == col && p.second == row;
            // The digit was built at (100, 60) with 10 window pixels to a glyph pixel, and adding
            // 5 hits the centre. Column 4, row 6 is read at (145, 125).
            const auto colour = Pixel(100 + col * 10 + 5, 60 + row * 10 + 5);
            if (on) {
                EXPECT_THAT(colour, NearColor(255, 255, 0)) << col << "," << row;
            } else {
                EXPECT_THAT(colour, NearColor(0, 0, 255)) << col << "," << row;
            }
        }
    }
    EXPECT_THAT(Pixel(300, 220), NearColor(0, 0, 255));
    delete screen;
}

}  // namespace
