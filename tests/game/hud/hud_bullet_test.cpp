// The bullet row: one icon per bullet at the kind's spacing (halved in the
// 4:3 layout), none for an empty magazine, and an icon animation that
// steps one frame per update whatever the frame delta.
#include <gtest/gtest.h>

#include "game/hud/hud_bullet.h"
#include "tests/game/hud/hud_fixture.h"

namespace {

TEST_F(HudTest, BulletRowDrawsOneIconPerBullet) {
    struct Case {
        int32_t kind;
        bool vga;
        int32_t bullets;
        float spacing;
    };
    const Case cases[] = {
        {0, false, 6, 20.8f}, {0, true, 6, 10.4f}, {1, false, 3, 35.2f}, {2, false, 2, 16.0f},
        {3, false, 1, 28.8f}, {4, true, 4, 17.6f}, {0, false, 0, 20.8f}, {0, false, -2, 20.8f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " vga " << c.vga << " bullets " << c.bullets);
        SetVga(c.vga);
        SetBullets(c.bullets);
        auto* row = TCSprBullet::Create(m_Root, SHudPlace{100.0f, 50.0f, 1000.0f}, c.kind);
        m_Stepper.Step();
        ASSERT_TRUE(row->IsBuilt());
        EXPECT_NEAR(row->GetSpacing(), c.spacing, 1e-5f);
        const uint32_t before = row->GetDrawCount();
        m_Stepper.Step();
        const int32_t icons = c.bullets > 0 ? c.bullets : 0;
        EXPECT_EQ(row->GetDrawCount() - before, static_cast<uint32_t>(icons));
        if (icons > 0) {
            // The last icon (n - 1) x spacing right of the first, at the row's height.
            const xgMatrix& m = row->GetLastDrawMatrix();
            EXPECT_NEAR(m.m[12], 100.0f + static_cast<float>(icons - 1) * c.spacing, 1e-3f);
            EXPECT_NEAR(m.m[13], 50.0f, 1e-5f);
        }
        row->Kill();
        m_Stepper.Step();
    }
}

TEST_F(HudTest, BulletIconStepsOneFramePerUpdate) {
    auto* row = TCSprBullet::Create(m_Root, SHudPlace{0.0f, 0.0f, 10.0f}, 0);
    m_Stepper.Step();  // builds and steps to frame 1
    ASSERT_TRUE(row->IsBuilt());
    EXPECT_EQ(row->Anim().GetFrame(), 1.0f);
    for (float delta : {2.0f, 0.5f, 4.0f}) {
        AppSetFixedFrameDelta(delta);
        const float before = row->Anim().GetFrame();
        m_Stepper.Step();
        EXPECT_EQ(row->Anim().GetFrame(), before + 1.0f) << "delta " << delta;
    }
    // At the last frame it starts over.
    AppSetFixedFrameDelta(1.0f);
    row->Anim().SetFrame(static_cast<float>(kSampleBulletFrames));
    m_Stepper.Step();
    EXPECT_EQ(row->Anim().GetFrame(), 1.0f);
}

}  // namespace
