// A versus HUD built by the HUD manager over the sample banks, drawn under
// the test's own Xvfb and read back in layer 13 in both layouts.
#include <cstring>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "framework/ko_timer.h"
#include "game/app_frame_timer.h"
#include "game/app_task_system.h"
#include "game/hud/hud_callins.h"
#include "game/hud/hud_chara_plate.h"
#include "game/hud/hud_mgr.h"
#include "game/machine/backup_mgr.h"
#include "game/net/net_link_data.h"
#include "game/state/game_level.h"
#include "game/state/game_state.h"
#include "game/state/play_scene.h"
#include "game/state/player_status.h"
#include "graphics/xg_texture_system.h"
#include "tests/game/render/render_gl_fixture.h"
#include "tests/support/frame_stepper.h"
#include "tools/sample_hud_banks.h"

namespace {

// Both sides the same character (display index 3), whose portrait the
// opponent's plate shows mirrored.
SHudBuildFighter Fighter(int32_t player) { return SHudBuildFighter{player < 2, 2, 0}; }
void KeepDamage(int32_t) {}
const SHudBuildFighters kFighters{Fighter, KeepDamage};

class HudMgrGLTest : public RenderGLTest {
protected:
    void SetUp() override {
        RenderGLTest::SetUp();
        KoTimerInit(1);
        AppCreateFrameTimer();
        AppSetFixedFrameDelta(1.0f);
        AppEnableFixedFrameDelta();
        ASSERT_EQ(CNetLinkData::Create(), 1);
        PlayScene::Create();
        GameState::ResetModule();
        GameLevelInit();
        GameLevelSet(0);
        PlayerStatus::Create();
        PlayerStatus::SetCsdLookup(Csd);
        for (int32_t id : {HUD_BANK_SPR, HUD_BANK_MISSION}) {
            ToolBankWriter bank;
            ASSERT_TRUE(ToolSampleHudBank(id, &bank, true));
            ASSERT_NO_FATAL_FAILURE(LoadBankFile(id, bank));
        }
        xgTextureSystemFlushUploads();
        m_OldFighters = HudSetBuildFighters(&kFighters);
        m_System = new CGameTaskSystem;
        m_Root = new CGameTask(m_System);
        m_Stepper.AddSystem(m_System);
        HudClearHidden();
        HudSetEnabled(1);
    }
    void TearDown() override {
        delete m_System;
        HudSetBuildFighters(m_OldFighters);
        PlayerStatus::Destroy();
        PlayerStatus::SetCsdLookup(nullptr);
        GameLevelExit();
        PlayScene::Destroy();
        CNetLinkData::Destroy();
        CBackupMgr::Destroy();
        AppDisableFixedFrameDelta();
        AppDestroyFrameTimer();
        RenderGLTest::TearDown();
    }
    static const int32_t* Csd(int32_t) {
        static int32_t record[128] = {0, 0, 0, 0, 0, 0, 200, 200, 200, 200, 200, 200, 200, 200, 200, 200, 200, 200};
        return record;
    }
    void Frame() {
        ClearWindow(0.0f, 0.0f, 0.0f);
        m_Stepper.Step();
        CRenderLayerMgr::Render(-1);
        xgEnvResetAll();
        xgEndFrame();  // the frame area too: a whole HUD fills it in a few frames
    }
    const SHudBuildFighters* m_OldFighters = nullptr;
    CGameTaskSystem* m_System = nullptr;
    ApTask* m_Root = nullptr;
    testkit::FrameStepper m_Stepper;
};

// Player 0's plate (a 64 x 32 panel with a light frame and the character's
// name from (90, 117), or (45, 58.5) in the 4:3 layout), player 1's from
// W - 90 (W - 45), mirrored but reading the same, the opponent's gauge bar
// (green) along the top; the slide takes them up 10 pixels a frame.
TEST_F(HudMgrGLTest, VersusHudInBothLayoutsAndItsSlide) {
    struct Case {
        bool vga;
        int plate0X, plate1X, plateY;
    } cases[] = {{false, 92, 232, 120}, {true, 47, 277, 61}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.vga);
        CBackupMgr::Create(c.vga ? 640 : 1280, c.vga ? 480 : 768);
        CBackupMgr::Load();
        ASSERT_TRUE(GameState::SetByte(2, 1));
        CHudMgr::Create(m_Root);
        ASSERT_EQ(HudBuild(), 1);
        for (int i = 0; i < 4; ++i) Frame();
        const int y = c.plateY + 2;
        EXPECT_THAT(Pixel(c.plate0X - 2, y), NearColor(0xC0, 0xD0, 0xE0)) << "the plate's frame";
        EXPECT_THAT(Pixel(c.plate0X + 60, y), NearColor(0xC0, 0xD0, 0xE0));
        EXPECT_THAT(Pixel(c.plate0X - 4, y), NearColor(0, 0, 0));
        EXPECT_THAT(Pixel(c.plate1X - 2, y), NearColor(0xC0, 0xD0, 0xE0));
        EXPECT_THAT(Pixel(c.plate0X + 2, y + 40), NearColor(0, 0, 0));
        // The name: light glyph pixels inside the panel, and the mirrored
        // plate shows the very same picture (as far as the window shows it).
        int glyph = 0, differ = 0;
        for (int dy = 2; dy < 28; dy += 2)
            for (int dx = 2; dx < 60; ++dx) {
                const std::vector<int> own = Pixel(c.plate0X - 2 + dx, c.plateY - 2 + dy);
                if (own[0] > 200 && own[1] > 200 && own[2] > 200) ++glyph;
                if (c.plate1X - 2 + dx < kWidth && Pixel(c.plate1X - 2 + dx, c.plateY - 2 + dy) != own) ++differ;
            }
        EXPECT_GT(glyph, 20) << "the name's strokes";
        EXPECT_EQ(differ, 0) << "the opponent's mirrored plate reads as the player's";
        const std::vector<int> bar = Pixel(100, 2);
        EXPECT_GT(bar[1], bar[0] + 100) << "the opponent's bar";
        // Out: ten frames take the plates 100 pixels up; 30 take them off.
        HudSlideOut();
        for (int i = 0; i < 10; ++i) Frame();
        EXPECT_THAT(Pixel(c.plate0X - 2, y), NearColor(0, 0, 0));
        if (!c.vga) {
            EXPECT_THAT(Pixel(c.plate0X - 2, y - 100), NearColor(0xC0, 0xD0, 0xE0));
        }
        for (int i = 0; i < 20; ++i) Frame();
        EXPECT_EQ(HudSlideOffset().y, -300.0f);
        for (int x : {c.plate0X - 2, c.plate1X - 2})
            for (int py = 0; py < kHeight; py += 4) ASSERT_THAT(Pixel(x, py), NearColor(0, 0, 0)) << py;
        // In again.
        HudSlideIn();
        for (int i = 0; i < 30; ++i) Frame();
        EXPECT_THAT(Pixel(c.plate0X - 2, y), NearColor(0xC0, 0xD0, 0xE0));
        CHudMgr::Destroy();
        Frame();
    }
}

}  // namespace
