// The screen flash: its colour by level, its 30 frames, and one flash at a
// time.
#include <gtest/gtest.h>

#include "game/flow/screen_flash.h"
#include "game/hud/hud_links.h"
#include "tests/game/flow/flow_fixture.h"

namespace {

using ScreenFlashTest = FlowTest;

TEST(ScreenFlashColor, TheLevelSetsTheGreenAndBlueBytes) {
    struct Case {
        float level;
        uint32_t color;
    };
    const Case cases[] = {
        {255.0f, 0xFF0000FFu}, {0.0f, 0xFFFFFFFFu},   {127.5f, 0xFF7F7FFFu},  // 127.5 left: its integer part
        {200.0f, 0xFF3737FFu}, {300.0f, 0xFFD3D3FFu},                         // -45 as a byte
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        EXPECT_EQ(TScreenFlash::ColorOfLevel(c.level), c.color);
    }
}

// A flash lives 30 frames under its parent and forgets itself; the default
// level is 255.
TEST_F(ScreenFlashTest, AFlashLivesThirtyFrames) {
    EXPECT_EQ(TScreenFlash::Get(), nullptr);
    TScreenFlash* flash = AppStartScreenFlash(root);
    ASSERT_NE(flash, nullptr);
    EXPECT_EQ(flash->GetParent(), root);
    EXPECT_EQ(TScreenFlash::Get(), flash);
    EXPECT_FLOAT_EQ(flash->GetLevel(), 255.0f);
    Step(29);
    EXPECT_EQ(flash->GetFrame(), 29);
    EXPECT_FALSE(flash->IsKilled());
    Step();
    EXPECT_EQ(TScreenFlash::Get(), nullptr);
    EXPECT_EQ(root->GetFirstChild() ? root->GetFirstChild()->GetNext() : nullptr, nullptr);
}

// A second flash kills the running one and takes its place; the first one's
// end does not forget the second.
TEST_F(ScreenFlashTest, ASecondFlashReplacesTheFirst) {
    TScreenFlash* first = AppStartScreenFlashLevel(root, 100.0f);
    ASSERT_NE(first, nullptr);
    Step(5);
    TScreenFlash* second = AppStartScreenFlashLevel(root, 40.0f);
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(first->IsKilled());
    EXPECT_EQ(TScreenFlash::Get(), second);
    Step();  // the first is deleted
    EXPECT_EQ(TScreenFlash::Get(), second);
    EXPECT_FLOAT_EQ(second->GetLevel(), 40.0f);
    EXPECT_EQ(second->GetFrame(), 1);
    Step(29);
    EXPECT_EQ(TScreenFlash::Get(), nullptr);
}

// The HUD's banners start their flashes through their link: a negative
// level is the default one.
TEST_F(ScreenFlashTest, TheHudLinkStartsAFlash) {
    HudStartScreenFlash(root, -1.0f);
    ASSERT_NE(TScreenFlash::Get(), nullptr);
    EXPECT_FLOAT_EQ(TScreenFlash::Get()->GetLevel(), 255.0f);
    HudStartScreenFlash(root, 12.0f);
    ASSERT_NE(TScreenFlash::Get(), nullptr);
    EXPECT_FLOAT_EQ(TScreenFlash::Get()->GetLevel(), 12.0f);
    Step(30);
    EXPECT_EQ(TScreenFlash::Get(), nullptr);
}

}  // namespace
