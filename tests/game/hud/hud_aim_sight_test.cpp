// The aiming sight: built without a bank request, its ready parts by the
// fighter's aim and zoom, and its draw at the sampled cursor (nothing off
// screen, only the plain cursor without the full sight).
#include <gtest/gtest.h>

#include "framework/ko_mouse.h"
#include "framework/ko_pad.h"
#include "game/app_input.h"
#include "game/app_screen.h"
#include "game/hud/hud_aim_sight.h"
#include "tests/game/hud/hud_fixture.h"

namespace {

constexpr uint64_t kOnScreen = 0x100;

class HudSightTest : public HudTest {
protected:
    void SetUp() override {
        HudTest::SetUp();
        KoPadServerSetJoystickSource(nullptr);
        ASSERT_EQ(KoPadServerCreate(), 1);
        KoMouseServerSetWindow(0x1234);
        ASSERT_EQ(KoMouseServerCreate(), 1);
        KoMouseServerUpdate();
        AppInitInput();
        CNetLinkData::ResetSamplers();  // the pad cursor at (640, 384)
    }
    void TearDown() override {
        AppFinishInput();
        KoMouseServerDestroy();
        KoPadServerDestroy();
        HudTest::TearDown();
    }
    TCSprAimSight* Make() {
        auto* s = TCSprAimSight::Create(m_Root, SHudPlace{320.0f, 100.0f, 1900.0f}, 1);
        m_Stepper.Step();
        return s;
    }
    static void OnScreen(bool on) {
        KoPadClient* pad = AppGetPad(0);
        pad->current = on ? (pad->current | kOnScreen) : (pad->current & ~kOnScreen);
    }
};

TEST_F(HudSightTest, BuildsEveryPartAtOnce) {
    const int32_t refs = CDataBank::GetRefCount(HUD_BANK_SPR);
    TCSprAimSight* sight = Make();
    EXPECT_EQ(sight->GetStep(), 3);
    EXPECT_EQ(CDataBank::GetRefCount(HUD_BANK_SPR), refs);  // no request of its own
    for (int32_t i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        EXPECT_NE(sight->Part(i).GetScene(), nullptr);
        EXPECT_EQ(sight->Part(i).IsPlaying(), 1);
        EXPECT_EQ(sight->Part(i).GetPriority(), 1900);
    }
    EXPECT_EQ(sight->GetFullSight(), 1);
    EXPECT_EQ(sight->GetZoomParts(), 1);
}

TEST_F(HudSightTest, ReadyPartsFollowAimAndZoom) {
    TCSprAimSight* sight = Make();
    const float last = static_cast<float>(kSampleHudFrames);
    CScneAnim& ready1 = sight->Part(3);
    CScneAnim& ready2 = sight->Part(5);
    CScneAnim& zoomA = sight->Part(1);
    // No fighter: both ready parts one frame before the end.
    EXPECT_EQ(ready1.GetFrame(), last - 1.0f);
    EXPECT_EQ(ready2.GetFrame(), last - 1.0f);
    // Aiming: back to 0, zoom part A on its second animation at the middle
    // (no zoom controller: k = 0).
    SHudFighter f = AFighter();
    f.aiming = true;
    Player0() = f;
    m_Stepper.Step();
    EXPECT_EQ(ready1.GetFrame(), 0.0f);
    EXPECT_EQ(zoomA.GetAnimation(), 1);
    EXPECT_EQ(zoomA.GetFrame(), last * 0.5f);
    // Neither zooming nor aiming: the ready parts play up and stay at the end.
    Player0() = AFighter();
    m_Stepper.Step(10);
    EXPECT_EQ(ready1.GetFrame(), 10.0f);
    EXPECT_EQ(ready2.GetFrame(), 10.0f);
    EXPECT_EQ(zoomA.GetAnimation(), 0);
    EXPECT_EQ(zoomA.GetFrame(), 10.0f);
    m_Stepper.Step(100);
    EXPECT_EQ(ready1.GetFrame(), last);
    // A quick zoom snaps them to one frame before the end.
    f.quickZoom = true;
    Player0() = f;
    m_Stepper.Step();
    EXPECT_EQ(ready1.GetFrame(), last - 1.0f);
    EXPECT_EQ(zoomA.GetAnimation(), 0);
    EXPECT_EQ(zoomA.GetFrame(), last - 1.0f);
}

TEST_F(HudSightTest, DrawsAtTheSampledCursorOnly) {
    TCSprAimSight* sight = Make();
    struct Case {
        const char* what;
        bool onScreen;
        int32_t visible, fullSight, zoomParts;
        uint32_t draws[6];  // per part
    };
    const Case cases[] = {
        {"off screen", false, 1, 1, 1, {0, 0, 0, 0, 0, 0}},  {"hidden", true, 0, 1, 1, {0, 0, 0, 0, 0, 0}},
        {"full sight", true, 1, 1, 1, {1, 0, 0, 1, 0, 1}},   {"no zoom parts", true, 1, 1, 0, {1, 0, 0, 0, 0, 0}},
        {"plain cursor", true, 1, 0, 1, {0, 0, 0, 0, 1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OnScreen(c.onScreen);
        sight->SetVisible(c.visible);
        sight->SetFullSight(c.fullSight);
        sight->SetZoomParts(c.zoomParts);
        uint32_t before[6];
        for (int i = 0; i < 6; ++i) before[i] = sight->GetPartDraws(i);
        // HUD switches are not consulted.
        HudSetVisible(0);
        HudSetEnabled(0);
        sight->Draw();
        HudSetVisible(1);
        HudSetEnabled(1);
        for (int i = 0; i < 6; ++i) EXPECT_EQ(sight->GetPartDraws(i) - before[i], c.draws[i]) << "part " << i;
        if (c.draws[0] + c.draws[4] > 0) {
            // At the cursor, not at the placement (320, 100).
            EXPECT_EQ(sight->GetLastDrawMatrix().m[12], 640.0f);
            EXPECT_EQ(sight->GetLastDrawMatrix().m[13], 384.0f);
        }
    }
    // Without the full sight the plain cursor is shown at frame 0.
    EXPECT_EQ(sight->Part(4).GetFrame(), 0.0f);
}

}  // namespace
