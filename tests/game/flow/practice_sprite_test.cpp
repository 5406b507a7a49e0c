// The practice sprites and banner on the sample bank 324, whose scenes come
// in, show and go out over kSamplePracticeFrames.
#include "game/flow/practice_sprite.h"

#include "game/sprite/scne_anim.h"
#include "tests/game/screens/screens_fixture.h"
#include "tools/sample_screen_banks.h"

namespace {

class PracticeSpriteTest : public ScreensTest {
protected:
    void SetUp() override {
        ScreensTest::SetUp();
        LoadBanks({PRACTICE_SPRITE_BANK});
        texList = PracticeNewTexList("test");
        ASSERT_NE(texList, nullptr);
    }
    void TearDown() override {
        delete m_System;
        m_System = nullptr;
        delete texList;
        ScreensTest::TearDown();
    }
    // Frames until the test holds (at most `limit`).
    template <class Test>
    int32_t FramesUntil(Test test, int32_t limit = 1000) {
        int32_t frames = 0;
        while (!test() && frames < limit) {
            Step();
            ++frames;
        }
        return frames;
    }

    // Whether the task is still under the root (a killed one is reaped at the frame's end).
    bool Alive(const ApTask* task) const {
        for (ApTask* child = m_Root->GetFirstChild(); child; child = child->GetNext())
            if (child == task && !child->IsKilled()) return true;
        return false;
    }

    CScneTexList* texList = nullptr;
};

TEST_F(PracticeSpriteTest, AnInstructionComesInStaysShownAndLeavesWhenTold) {
    TPracticeSprite* s = TPracticeSprite::Create(m_Root, PRACTICE_SPRITE_BANK, texList, {3, 3000, 0, 1, 0, 0, 0.0f});
    ASSERT_NE(s, nullptr);
    const int32_t in = FramesUntil([&] { return s->GetAnimation() == 1; });
    EXPECT_NEAR(in, kSamplePracticeFrames[0], 1);
    // Shown until told, well past its own length.
    Step(3 * kSamplePracticeFrames[1]);
    EXPECT_EQ(s->GetAnimation(), 1);
    EXPECT_EQ(s->IsFinished(), 0);
    s->Leave();
    const int32_t out = FramesUntil([&] { return !Alive(s); });
    EXPECT_FALSE(Alive(s));
    EXPECT_NEAR(out, kSamplePracticeFrames[2], 1);
}

TEST_F(PracticeSpriteTest, ThePraiseHoldsSixtyFramesAfterItsEntry) {
    TPracticeSprite* s = TPracticeSprite::Create(m_Root, PRACTICE_SPRITE_BANK, texList, {2, 2000, 0, 1, 1, 1, 60.0f});
    ASSERT_NE(s, nullptr);
    const int32_t in = FramesUntil([&] { return s->IsHolding() != 0; });
    EXPECT_NEAR(in, kSamplePracticeFrames[0], 1);
    EXPECT_EQ(s->IsFinished(), 1);
    const int32_t held = FramesUntil([&] { return !Alive(s); });
    EXPECT_NEAR(held, 61, 1);
}

TEST_F(PracticeSpriteTest, ALoopingTitleNeverEndsByItself) {
    TPracticeSprite* s = TPracticeSprite::Create(m_Root, PRACTICE_SPRITE_BANK, texList, {29, 2000, 1, 1, 0, 0, 0.0f});
    ASSERT_NE(s, nullptr);
    Step(500);
    EXPECT_TRUE(Alive(s));
    EXPECT_EQ(s->GetAnimation(), 0);
}

TEST_F(PracticeSpriteTest, TheBannerShowsFor180FramesThenFinishes) {
    TPracticeBanner* banner = PracticeShowBanner(m_Root, 1);
    ASSERT_NE(banner, nullptr);
    TPracticeSprite* a = banner->GetSprite(0);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->GetItem(), 26);
    EXPECT_EQ(banner->GetSprite(1)->GetItem(), 25);
    EXPECT_EQ(banner->GetSprite(2)->GetItem(), 27);
    const int32_t frames = FramesUntil([&] { return (banner->GetStatus() & GAME_TASK_FINISHED) != 0; });
    // In, then shown for 180 frames; A's way out finishes the banner.
    EXPECT_NEAR(frames, kSamplePracticeFrames[0] + 181, 3);
    for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(banner->GetSprite(i)->GetAnimation(), 2);
}

}  // namespace
