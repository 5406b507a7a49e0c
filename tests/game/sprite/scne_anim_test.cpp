/*
 * Steps the scene player by hand over a scene built in memory and checks its start delay, its
 * queued animation, the batch key made from its flags, and a player without a scene. The scene has
 * three animations of 60, 20 and 40 frames. The tests pass the frame step to Update themselves, so
 * the expected frames are exact.
 */
#include <vector>

#include <gtest/gtest.h>

#include "framework/ko_timer.h"
#include "game/app_frame_timer.h"
#include "game/sprite/scne_anim.h"
#include "tools/scne_writer.h"

namespace {

class ScneAnimTest : public testing::Test {
protected:
    void SetUp() override {
        KoTimerInit(1);
        AppCreateFrameTimer();
        AppSetFixedFrameDelta(1.0f);
        AppEnableFixedFrameDelta();
        ToolScneScene desc = ToolFlatQuadScene(1, 4, 4, 0, 0, 0, 60, 0.0f);
        ToolScneAnimation second;
        second.length = 20;
        ToolScneAnimation third;
        third.length = 40;
        desc.animations.push_back(second);
        desc.animations.push_back(third);
        block = ToolWriteScne(desc);
        scene = new ScneScene(block.data(), block.size());
        const std::vector<uint8_t> texc = ToolWriteTexc({ToolScneTexture{0, "t", {ToolScneUvCell{}}}});
        texList.Load(texc.data(), texc.size());
        anim.Setup(&texList, scene, 0, 1.0f, 5000);
    }
    void TearDown() override {
        // The player is a member and outlives this call, so it must let go of the scene before the
        // scene is deleted.
        anim.SetScene(nullptr);
        delete scene;
        AppDestroyFrameTimer();
    }
    // Kept as a member so that the bytes outlive the scene built from them.
    std::vector<uint8_t> block;
    ScneScene* scene = nullptr;
    CScneTexList texList;
    CScneAnim anim;
};

TEST_F(ScneAnimTest, DelayHoldsThenMoves) {
    anim.SetDelay(30.0f);
    // Thirty steps use up the delay exactly and leave frame 0; the next step is the first to move
    // it.
    for (int i = 0; i < 30; ++i) anim.Update(1.0f);
    EXPECT_EQ(anim.GetFrame(), 0.0f);
    anim.Update(1.0f);
    EXPECT_EQ(anim.GetFrame(), 1.0f);
    anim.Update(2.0f);
    EXPECT_EQ(anim.GetFrame(), 3.0f);
}

TEST_F(ScneAnimTest, QueuedAnimationAfterTheLastFrame) {
    // Queueing turns looping off, so that the last frame can be reached; taking the queued
    // animation turns it on again.
    anim.QueueNext(1);
    EXPECT_FALSE(anim.IsLooping());
    for (int i = 0; i < 60; ++i) anim.Update(1.0f);
    EXPECT_EQ(anim.GetAnimation(), 1);
    EXPECT_EQ(anim.GetFrame(), 0.0f);
    EXPECT_TRUE(anim.IsLooping());
    EXPECT_EQ(anim.GetQueuedNext(), -1);
    EXPECT_EQ(anim.GetLastFrame(), 20);

    // Not playing: neither the delay nor the queue moves.
    anim.SetPlaying(0);
    anim.SetDelay(5.0f);
    anim.QueueNext(2);
    anim.SetFrame(30.0f);
    anim.Update(1.0f);
    EXPECT_EQ(anim.GetDelay(), 5.0f);
    EXPECT_EQ(anim.GetAnimation(), 1);

    // Works while not playing: the queued animation is taken and set to its own last frame, 40.
    anim.SkipToEnd();
    EXPECT_EQ(anim.GetAnimation(), 2);
    EXPECT_EQ(anim.GetFrame(), 40.0f);
    EXPECT_TRUE(anim.IsLooping());
}

TEST_F(ScneAnimTest, BatchKeys) {
    struct Case {
        int32_t flags, drawMode, partFlags, key;
    };
    const Case cases[] = {
        {0, 2, 0x00000, 0x0C},  // normal, nearest, repeat both
        {0, 2, 0x00001, 0x0D},  // additive by the part's byte
        {1, 4, 0x00000, 0x0D},  // additive by the draw mode
        {1, 2, 0x00001, 0x0C},  // the draw mode decides: not additive
        {0, 2, 0x01000, 0x0E},  // linear
        {0, 2, 0x50000, 0x00},  // clamp T and S
        {0, 2, 0x00300, 0x3C},  // batch bits
    };
    for (const Case& c : cases) {
        // Clears all the bits, so that no row inherits flags from the one before.
        anim.ClearFlags(-1);
        anim.SetFlags(c.flags);
        anim.SetDrawMode(c.drawMode);
        EXPECT_EQ(anim.MakeBatchKey(c.partFlags), c.key) << c.partFlags;
    }
}

TEST_F(ScneAnimTest, WithoutSceneTheQueueSwitchesAtOnce) {
    CScneAnim bare;
    EXPECT_EQ(bare.GetLastFrame(), -1);
    bare.QueueNext(3);
    // Without a scene the last frame is -1, so there is no end to wait for and a single update
    // takes the queued index.
    bare.Update(1.0f);
    EXPECT_EQ(bare.GetAnimation(), 3);
}

}  // namespace
