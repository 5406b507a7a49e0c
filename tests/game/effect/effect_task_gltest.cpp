// An effect task from the holder cache drawn in layer 4 under Mesa and read
// back: the sample effect bank's quad covers the centre of the screen, and
// its particle effect draws the same pixels for the same rand seed.
#include <cstdlib>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "game/effect/effect_obj.h"
#include "tests/game/effect/effect_task_gl_fixture.h"

namespace {

class CachedEffectGLTest : public EffectTaskGLTest {
protected:
    // Frames of one looping effect task; the screen of the last one.
    std::vector<std::vector<int>> Play(int32_t effect, int frames) {
        KoTaskSystem system;
        auto* root = new CGameTask(&system);
        GameTaskCreate<TEffectTaskLoop>(root, CAvpDiamanteCache::Find(466, -1), effect);
        RenderFrames(&system, frames);
        std::vector<std::vector<int>> rows = Screen();
        delete root;
        return rows;
    }
};

TEST_F(CachedEffectGLTest, CachedEffectDrawsInLayer4) {
    LoadSampleEffectBank(466);
    CAvpDiamanteCache::Add(466, 0, 1);
    ASSERT_NE(CAvpDiamanteCache::Find(466, 0), nullptr);
    ASSERT_EQ(CAvpDiamanteCache::Find(466, 0)->IsLoaded(), 1);

    const std::vector<std::vector<int>> quad = Play(0, 3);
    EXPECT_THAT(Pixel(kWidth / 2, kHeight / 2), NearColor(255, 255, 255));
    EXPECT_LT(Pixel(2, 2)[0], 128);  // the layer's clear colour around it
    EXPECT_GT(Lit(quad), 0);

    std::srand(11);
    const std::vector<std::vector<int>> first = Play(1, 12);
    std::srand(11);
    const std::vector<std::vector<int>> second = Play(1, 12);
    EXPECT_GT(Lit(first), 0);
    EXPECT_EQ(first, second);
}

}  // namespace
