// The name entry drawn under the test's own Xvfb: the keys of the
// half-size layout (bank 312) read back at their pixels in layer 13, and the
// aimed key changes its colour; the whole screen of a ranking run on the
// cabinet's layout (bank 311) read as a person reads it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "framework/ko_timer.h"
#include "game/app_frame_timer.h"
#include "game/app_task_system.h"
#include "game/machine/backup_mgr.h"
#include "game/net/net_link_data.h"
#include "game/render/fade_mgr.h"
#include "game/screens/name_entry.h"
#include "game/screens/name_entry_board.h"
#include "game/screens/ranking_block.h"
#include "game/screens/screen_links.h"
#include "game/stage/game_timer.h"
#include "game/state/play_stats.h"
#include "graphics/xg_texture_system.h"
// Before the GL fixture, whose X11 headers define macros such as None.
#include "tests/support/fighter_kit.h"
#include "tests/game/render/render_gl_fixture.h"
#include "tests/support/frame_stepper.h"
#include "tests/support/ocr.h"
#include "tools/area_blob_writer.h"
#include "tools/sample_result_banks.h"

namespace {

using namespace NameEntry;

class NameEntryBoardGLTest : public RenderGLTest {
protected:
    void SetUp() override {
        RenderGLTest::SetUp();
        KoTimerInit(1);
        AppCreateFrameTimer();
        AppSetFixedFrameDelta(1.0f);
        AppEnableFixedFrameDelta();
        CBackupMgr::Create(640, 480);
        ASSERT_EQ(CNetLinkData::Create(), 1);
        m_OldHook = ScreenSetCallHook(Silent);
        ASSERT_NO_FATAL_FAILURE(LoadSampleBank(kSampleNameEntryVgaBank));
        xgTextureSystemFlushUploads();
        m_System = new CGameTaskSystem;
        m_Root = new CGameTask(m_System);
        m_Stepper.AddSystem(m_System);
    }
    void TearDown() override {
        delete m_System;
        ScreenSetCallHook(m_OldHook);
        CNetLinkData::Destroy();
        CBackupMgr::Destroy();
        AppDisableFixedFrameDelta();
        AppDestroyFrameTimer();
        RenderGLTest::TearDown();
    }
    static int32_t Silent(const SScreenCall&) { return -2; }
    void Frame() {
        ClearWindow(0.0f, 0.0f, 0.0f);
        m_Stepper.Step();
        CRenderLayerMgr::Render(-1);
        xgEnvResetAll();
    }
    // A point inside key k's quad however the quad is anchored (centred on
    // its part or from its top-left corner).
    static std::pair<int, int> Inside(int32_t key) {
        float l, t, r, b;
        ToolNameEntryKeyRect(key, true, &l, &t, &r, &b);
        return {int((l + r) / 2 + (r - l) / 4), int((t + b) / 2 + (b - t) / 4)};
    }

    CGameTaskSystem* m_System = nullptr;
    ApTask* m_Root = nullptr;
    testkit::FrameStepper m_Stepper;
    ScreenCallHook m_OldHook = nullptr;
};

TEST_F(NameEntryBoardGLTest, KeysReadBackAndTheAimedKeyChanges) {
    TResource::Create(m_Root, GetVgaInfo());
    auto* board = GameTaskCreate<TBoardTotal>(m_Root);
    for (int i = 0; i < 4; ++i) Frame();
    ASSERT_EQ(IsReady(), 1);
    ASSERT_EQ(board->m_State, 3);
    const int idle[3] = {int(kSampleKeyIdle & 0xFF), int(kSampleKeyIdle >> 8 & 0xFF), int(kSampleKeyIdle >> 16 & 0xFF)};
    const int aimed[3] = {0xFF, 0xFF, 0x00};
    // Keys 0 to 3 of the first row lie in the 320 x 240 window.
    for (int32_t key = 0; key < 4; ++key) {
        const auto [x, y] = Inside(key);
        EXPECT_THAT(Pixel(x, y), NearColor(idle[0], idle[1], idle[2])) << key;
    }
    float l, t, r, b;
    ToolNameEntryKeyRect(0, true, &l, &t, &r, &b);
    EXPECT_THAT(Pixel(int(l) - 20, int(t) - 20), NearColor(0, 0, 0));  // outside the board
    SNetInput* in = CNetLinkData::Get()->Input(0);
    in->x = static_cast<int16_t>((l + r) / 2);
    in->y = static_cast<int16_t>((t + b) / 2);
    in->onScreen = 1;
    Frame();
    Frame();
    ASSERT_EQ(board->m_AimedKey, 0);
    const auto [x0, y0] = Inside(0);
    EXPECT_THAT(Pixel(x0, y0), NearColor(aimed[0], aimed[1], aimed[2]));
    const auto [x1, y1] = Inside(1);
    EXPECT_THAT(Pixel(x1, y1), NearColor(idle[0], idle[1], idle[2]));
}

// A ranking run of the overall variant from the results to the letter
// board, in a window of the cabinet's screen (bank 311) or of the 4:3
// screen (bank 312: the same layout at half size, 48 pixels down).
class NameEntryScreenGLTest : public RenderGLTest, public testing::WithParamInterface<bool> {
protected:
    NameEntryScreenGLTest() {
        if (Vga())
            SetWindowSize(640, 480);
        else
            SetWindowSize(1280, 768);
    }
    static bool Vga() { return GetParam(); }
    // A box of the cabinet's layout on this window.
    struct Box {
        int x, y, w, h;
    };
    static Box On(int x, int y, int w, int h) { return Vga() ? Box{x / 2, y / 2 + 48, w / 2, h / 2} : Box{x, y, w, h}; }
    void SetUp() override {
        RenderGLTest::SetUp();
        KoTimerInit(1);
        AppCreateFrameTimer();
        AppSetFixedFrameDelta(1.0f);
        AppEnableFixedFrameDelta();
        ASSERT_TRUE(testkit::CreateGameStateModules());
        AppSetScreenMode(Vga() ? 1 : 7);
        CFadeMgr::Create();
        m_OldHook = ScreenSetCallHook(Silent);
        ASSERT_NO_FATAL_FAILURE(LoadSampleBank(Vga() ? kSampleNameEntryVgaBank : kSampleNameEntryBank));
        xgTextureSystemFlushUploads();
        m_System = new CGameTaskSystem;
        m_Root = new CGameTask(m_System);
        m_Stepper.AddSystem(m_System);
        CGameTimer::Create(m_Root);
        RankingWriteDefaultImage(CBackupMgr::GetRanking());
        PlayStats::ResetAll();
        PlayStats::ResetGame();
    }
    void TearDown() override {
        delete m_System;
        ScreenSetCallHook(m_OldHook);
        CFadeMgr::Destroy();
        testkit::DestroyGameStateModules();
        AppDisableFixedFrameDelta();
        AppDestroyFrameTimer();
        RenderGLTest::TearDown();
    }
    static int32_t Silent(const SScreenCall&) { return -2; }
    void Frame() {
        ClearWindow(0.0f, 0.0f, 0.0f);
        m_Stepper.Step();
        CRenderLayerMgr::Render(-1);
        xgEnvResetAll();
        CJobQue::Flush();
        xgEndFrame();
    }
    bool FrameUntil(const std::function<bool()>& done, int maxFrames) {
        for (int i = 0; i < maxFrames; ++i) {
            if (done()) return true;
            Frame();
        }
        return done();
    }
    // The words of a region of the cabinet's layout, cut at mid grey.
    static std::string Read(int x, int y, int w, int h, int pageMode = 6) {
        testkit::OcrOptions options;
        options.threshold = 150;
        options.pageMode = pageMode;
        if (Vga()) options.scale = 5;
        const Box b = On(x, y, w, h);
        std::string text;
        EXPECT_TRUE(testkit::OcrRegion(WindowRgb(), WindowWidth(), b.x, b.y, b.w, b.h, options, &text)) << text;
        return testkit::OcrNormalize(text);
    }
    static bool Lit(int x, int y, int w, int h) {
        const Box b = On(x, y, w, h);
        return AreaHolds(b.x, b.y, b.x + b.w, b.y + b.h, Bright);
    }
    static bool Bright(const std::vector<int>& c) { return c[0] + c[1] + c[2] > 360; }

    CGameTaskSystem* m_System = nullptr;
    ApTask* m_Root = nullptr;
    testkit::FrameStepper m_Stepper;
    ScreenCallHook m_OldHook = nullptr;
};

TEST_P(NameEntryScreenGLTest, TheResultsAndTheBoardReadAndTheNameStandsInItsSlots) {
    CNetLinkData::Get()->shared0[1] = 1;  // the overall variant
    CNetLinkData::Get()->shared0[9] = 2;
    for (int32_t stage = 0; stage <= 8; ++stage) {
        PlayStats::SetStageIndex(stage);
        PlayStats::SetStageValue(100);  // 9 s in all: the first place
    }
    TRoot* root = TRoot::Create(m_Root);
    ASSERT_NE(root, nullptr);
    // The results: the header, the stage panel with its rows' stage
    // numbers under it, the record below; none over another.
    ASSERT_TRUE(FrameUntil([&] { return root->m_Clock >= 200.0f; }, 400));
    EXPECT_EQ(Read(400, 20, 480, 64, 7), "NEW RECORD: TOP 10");
    std::string panel = Read(170, 92, 940, 360);
    EXPECT_THAT(panel, testing::HasSubstr("STAGE TIMES"));
    panel.erase(std::remove(panel.begin(), panel.end(), ' '), panel.end());
    for (const char* stage : {"STAGE1", "STAGE4", "STAGE7"}) EXPECT_THAT(panel, testing::HasSubstr(stage)) << panel;
    // A row: its stage and time (1.00 s) on one line.
    EXPECT_THAT(panel, testing::HasSubstr("STAGE1000100")) << panel;
    EXPECT_THAT(Read(400, 540, 480, 56, 7), testing::HasSubstr("YOUR RECORD"));
    // No picture at the corner where an unplaced one would stand.
    EXPECT_FALSE(Lit(0, 0, 40, 20));
    ASSERT_TRUE(FrameUntil([&] { return root->m_Clock >= 300.0f; }, 200));
    EXPECT_EQ(Read(30, 600, 320, 60, 7), "CATEGORY 3 1ST");

    // The board: heading B over the keys, the stage panel gone, the
    // letters entered in their slots, one after another.
    ASSERT_TRUE(FrameUntil([&] { return root->m_State == 7; }, 1500)) << root->m_State;
    for (int i = 0; i < 30; ++i) Frame();
    EXPECT_EQ(Read(440, 86, 400, 52, 7), "ENTER YOUR NAME");
    EXPECT_FALSE(Lit(180, 200, 380, 40)) << "the stage panel's rows stay on the board";
    ASSERT_EQ(EnterKey(1), 1);   // B
    ASSERT_EQ(EnterKey(4), 1);   // E
    ASSERT_EQ(EnterKey(13), 1);  // N
    Frame();
    Frame();
    // Each letter where the screen draws it (the description's places of
    // this screen), inside its slot's box; between the slots nothing.
    const SInfoSpr* info = Vga() ? GetVgaInfo() : GetNormalInfo();
    std::string name;
    for (int32_t i = 0; i < 3; ++i) {
        const int x = static_cast<int>(info->Pos(257 + 2 * i)), y = static_cast<int>(info->Pos(258 + 2 * i));
        if (Vga()) {
            // Half-size letters read poorly one by one: they show, and the
            // gap after them is empty.
            EXPECT_TRUE(AreaHolds(x, y, x + 20, y + 24, Bright)) << i;
            EXPECT_FALSE(AreaHolds(x + 30, y, x + 70, y + 24, Bright)) << i;
            continue;
        }
        testkit::OcrOptions letter;
        letter.threshold = 150;
        letter.pageMode = 13;
        letter.allowed = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
        std::string read;
        EXPECT_TRUE(testkit::OcrRegion(WindowRgb(), WindowWidth(), x - 2, y - 2, 44, 52, letter, &read)) << read;
        name += testkit::OcrNormalize(read);
    }
    if (!Vga()) EXPECT_EQ(name, "BEN");
    // The guide (either of the overseas board's two).
    EXPECT_THAT(Read(380, 700, 520, 60, 7), testing::StartsWith("SHOOT "));
    root->Kill();
    Frame();
}

INSTANTIATE_TEST_SUITE_P(Screens, NameEntryScreenGLTest, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "Vga" : "Cabinet"; });

}  // namespace
