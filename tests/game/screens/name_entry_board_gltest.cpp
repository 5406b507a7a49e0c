// The letter board drawn under the test's own Xvfb: the keys of the
// half-size layout (bank 312) read back at their pixels in layer 13, and the
// aimed key changes its colour.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "framework/ko_timer.h"
#include "game/app_frame_timer.h"
#include "game/app_task_system.h"
#include "game/machine/backup_mgr.h"
#include "game/net/net_link_data.h"
#include "game/screens/name_entry_board.h"
#include "game/screens/screen_links.h"
#include "graphics/xg_texture_system.h"
#include "tests/game/render/render_gl_fixture.h"
#include "tests/support/frame_stepper.h"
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

}  // namespace
