// HUD sprites from the generated sample banks drawn under the test's own
// Xvfb: a bullet row, a life bar and win marks read back in layer 13 at
// their pixels, and nothing once the HUD is hidden; the end banners read as
// their words.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "framework/ko_timer.h"
#include "game/app_frame_timer.h"
#include "game/app_task_system.h"
#include "game/hud/hud_banner.h"
#include "game/hud/hud_bullet.h"
#include "game/hud/hud_life_gauge.h"
#include "game/hud/hud_win_symbol.h"
#include "game/machine/backup_mgr.h"
#include "game/net/net_link_data.h"
#include "game/state/game_level.h"
#include "game/state/player_status.h"
#include "graphics/xg_texture_system.h"
#include "tests/game/render/render_gl_fixture.h"
#include "tests/support/frame_stepper.h"
#include "tests/support/ocr.h"
#include "tools/sample_hud_banks.h"

namespace {

class HudDrawGLTest : public RenderGLTest {
protected:
    void SetUp() override {
        RenderGLTest::SetUp();
        KoTimerInit(1);
        AppCreateFrameTimer();
        AppSetFixedFrameDelta(1.0f);
        AppEnableFixedFrameDelta();
        CBackupMgr::Create(1280, 768);  // the 5:3 layout: full distances
        ASSERT_EQ(CNetLinkData::Create(), 1);
        GameLevelInit();
        GameLevelSet(0);
        PlayerStatus::Create();
        PlayerStatus::SetCsdLookup(Csd);
        PlayerStatus::Ref(0)->charaId = 1;
        ASSERT_NO_FATAL_FAILURE(LoadSampleBank(HUD_BANK_SPR));
        xgTextureSystemFlushUploads();
        m_System = new CGameTaskSystem;
        m_Root = new CGameTask(m_System);
        m_Stepper.AddSystem(m_System);
        HudClearHidden();
        HudSetEnabled(1);
    }
    void TearDown() override {
        delete m_System;
        HudClearHidden();
        PlayerStatus::Destroy();
        PlayerStatus::SetCsdLookup(nullptr);
        GameLevelExit();
        CNetLinkData::Destroy();
        CBackupMgr::Destroy();
        AppDisableFixedFrameDelta();
        AppDestroyFrameTimer();
        RenderGLTest::TearDown();
    }
    static const int32_t* Csd(int32_t) {
        static int32_t record[32] = {0,   0,   0,   0,   0,   0,   200, 200, 200, 200, 200, 200,
                                     200, 200, 200, 200, 200, 200, 200, 200, 200, 200, 6};
        return record;
    }
    static void SetLife0(int32_t value) {
        PlayerStatus::SetLife(0, value);
        CNetLinkData* link = CNetLinkData::Get();
        std::memcpy(link->extraReceived, link->extraToSend, sizeof link->extraReceived);
    }
    // One frame: the tasks (their draws queue into layer 13), the render,
    // then the frame end's reset of the queues.
    void Frame() {
        ClearWindow(0.0f, 0.0f, 0.0f);
        m_Stepper.Step();
        CRenderLayerMgr::Render(-1);
        xgEnvResetAll();  // the frame end
    }

    CGameTaskSystem* m_System = nullptr;
    ApTask* m_Root = nullptr;
    testkit::FrameStepper m_Stepper;
};

TEST_F(HudDrawGLTest, BulletRowAndLifeBarInLayer13) {
    PlayerStatus::SetBullets(0, 3);
    SetLife0(100);  // half the maximum: the bar at frame 50, half its width
    auto* row = TCSprBullet::Create(m_Root, SHudPlace{20.0f, 100.0f, 1000.0f}, 0);
    const int32_t barRecord[5] = {2, 0, 0, 0, 0};
    // The bar layer draws 612 to the left of its placement.
    auto* bar = TCSprLifeGauge::Create(m_Root, SHudPlace{652.0f, 160.0f, 3000.0f}, barRecord, 0);
    ASSERT_NE(row, nullptr);
    ASSERT_NE(bar, nullptr);
    Frame();  // builds
    Frame();
    ASSERT_GT(row->GetDrawCount(), 0u);
    const int gold[3] = {240, 200, 40};
    const int green[3] = {40, 220, 60};
    // Icons 8 x 16 at x 20, 40.8 and 61.6; nothing at the fourth place.
    for (int x : {24, 45, 66}) EXPECT_THAT(Pixel(x, 108), NearColor(gold[0], gold[1], gold[2])) << x;
    EXPECT_THAT(Pixel(86, 108), NearColor(0, 0, 0));
    EXPECT_THAT(Pixel(34, 108), NearColor(0, 0, 0));  // between the first two
    // The bar from x 40: 100 of its 200 pixels.
    EXPECT_THAT(Pixel(60, 168), NearColor(green[0], green[1], green[2]));
    EXPECT_THAT(Pixel(135, 168), NearColor(green[0], green[1], green[2]));
    EXPECT_THAT(Pixel(160, 168), NearColor(0, 0, 0));
    // An empty magazine and a full life.
    PlayerStatus::SetBullets(0, 0);
    SetLife0(200);
    Frame();
    EXPECT_THAT(Pixel(24, 108), NearColor(0, 0, 0));
    EXPECT_THAT(Pixel(220, 168), NearColor(green[0], green[1], green[2]));
}

// Win marks (gold 48 x 32 badges that say WIN, read at a corner clear of
// the word) at their slots: the first at x 60, the second at 115 beside
// it, and the symbol's settled mark under the first.
TEST_F(HudDrawGLTest, WinMarksAtTheirPixels) {
    auto* symbol = TCSprWinSymbol::Create(m_Root, xgVec3{0.0f, 0.0f, 3000.0f, 0.0f}, 0);
    ASSERT_NE(symbol, nullptr);
    Frame();
    EXPECT_THAT(Pixel(62, 216), NearColor(0, 0, 0));
    symbol->SetWinCount(1, 0);
    Frame();
    Frame();
    EXPECT_THAT(Pixel(62, 216), NearColor(255, 208, 0));
    EXPECT_THAT(Pixel(117, 216), NearColor(0, 0, 0));
    EXPECT_THAT(Pixel(50, 225), NearColor(0, 0, 0));
    symbol->SetWinCount(2, 0);
    Frame();
    Frame();
    EXPECT_THAT(Pixel(62, 216), NearColor(255, 208, 0));
    EXPECT_THAT(Pixel(117, 216), NearColor(255, 208, 0));
    EXPECT_THAT(Pixel(170, 225), NearColor(0, 0, 0));
    HudSetVisible(0);
    Frame();
    EXPECT_THAT(Pixel(62, 216), NearColor(0, 0, 0));
    EXPECT_THAT(Pixel(117, 216), NearColor(0, 0, 0));
}

TEST_F(HudDrawGLTest, HiddenHudLeavesLayer13Empty) {
    PlayerStatus::SetBullets(0, 6);
    SetLife0(200);
    TCSprBullet::Create(m_Root, SHudPlace{20.0f, 100.0f, 1000.0f}, 0);
    const int32_t barRecord[5] = {2, 0, 0, 0, 0};
    TCSprLifeGauge::Create(m_Root, SHudPlace{652.0f, 160.0f, 3000.0f}, barRecord, 0);
    Frame();
    Frame();
    ASSERT_THAT(Pixel(24, 108), testing::Not(NearColor(0, 0, 0)));
    HudSetVisible(0);
    Frame();
    for (int y = 0; y < kHeight; y += 4) {
        for (int x = 0; x < kWidth; x += 4) {
            ASSERT_THAT(Pixel(x, y), NearColor(0, 0, 0)) << x << ", " << y;
        }
    }
    HudSetVisible(1);
    Frame();
    EXPECT_THAT(Pixel(24, 108), testing::Not(NearColor(0, 0, 0)));
}

// The HUD's words read back on a full 1280 x 768 window: each end-of-bout
// banner shows its words in the strip across the top, and the stage timer's
// main scene its seconds.
class HudWordsGLTest : public HudDrawGLTest {
protected:
    HudWordsGLTest() { SetWindowSize(1280, 768); }
    void SetUp() override {
        HudDrawGLTest::SetUp();
        m_OldSound = HudSetSoundHook([](const SHudSoundCall&) { return 0; });
    }
    void TearDown() override {
        HudSetSoundHook(m_OldSound);
        HudDrawGLTest::TearDown();
    }
    static std::string Read(int x, int y, int w, int h) {
        testkit::OcrOptions line;
        line.pageMode = 7;
        std::string text;
        EXPECT_TRUE(testkit::OcrRegion(WindowRgb(), WindowWidth(), x, y, w, h, line, &text)) << text;
        return testkit::OcrNormalize(text);
    }
    HudSoundHook m_OldSound = nullptr;
};

TEST_F(HudWordsGLTest, EndBannersReadInTheTopStrip) {
    struct Case {
        int32_t kind;
        const char* words;
    };
    const Case cases[] = {{13, "GAME OVER"}, {17, "TIME UP"}, {18, "YOU WIN"}, {4, "YOU LOSE"}, {19, "DRAW"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.words);
        ApTask* banner = TCSprBanner::Create(m_Root, SHudPlace{0.0f, 0.0f, 5000.0f}, c.kind);
        ASSERT_NE(banner, nullptr);
        for (int i = 0; i < 4; ++i) Frame();
        EXPECT_EQ(Read(0, 0, 1280, 96), c.words);
        banner->Kill();
        Frame();
    }
}

}  // namespace
