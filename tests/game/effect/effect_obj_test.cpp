// Effect objects and effect tasks over holders of generated effects: the
// placement rules, the finished test and the task lifetimes under the run
// level.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "effect/vq_track.h"
#include "framework/ko_task.h"
#include "framework/ko_timer.h"
#include "game/app_frame_timer.h"
#include "game/effect/avp_diamante.h"
#include "game/effect/effect_glue.h"
#include "game/effect/effect_obj.h"
#include "tests/game/effect/effect_fixture.h"
#include "tests/support/frame_stepper.h"
#include "tools/effect_writer.h"

namespace {

// Plays a short generated effect through effect objects and effect tasks. The placement tests
// supply matrices by hand, call Update and read the result back from the track's context, where
// the translation sits in elements 12 to 14. The task tests hang tasks under a root task that a
// frame stepper runs, and watch which of them are still alive. All share one loaded holder and a
// fixed frame step, so the holder has to be loaded before anything plays and unloaded after the
// tracks are gone.
void Translation(float* m, float x, float y, float z) {
    std::memset(m, 0, sizeof(float) * 16);
    m[0] = m[5] = m[10] = m[15] = 1.0f;
    m[12] = x;
    m[13] = y;
    m[14] = z;
}

struct Provider : CMatrixProvider {
    float m[16];
    const float* GetMatrix() override { return m; }
};
// Hands out pointers to its own arrays, so a test can move the source between updates. The node
// array has room for two matrices of 16 floats, so count must not go above 2.
struct Source : CNodeMatrixSource {
    float m[16];
    float nodes[32];
    int32_t count = 2;
    const float* GetMatrix() override { return m; }
    const float* GetNodeMatrices() override { return nodes; }
    int32_t GetNodeCount() override { return count; }
};
struct Callback : CMatrixCallback {
    int32_t seen = -1;
    void GetMatrix(float* out, int32_t argument) override {
        seen = argument;
        Translation(out, 0.0f, 0.0f, 7.0f);
    }
};

class EffectObjTest : public GameEffectTest {
protected:
    void SetUp() override {
        GameEffectTest::SetUp();
        KoTimerInit(1);
        AppCreateFrameTimer();
        // With a fixed step of 1.0 a frame does not depend on real time, and the leaf's life of
        // 3.0 below means three frames.
        AppSetFixedFrameDelta(1.0f);
        AppEnableFixedFrameDelta();
        AppResetRunLevel();
        ToolAbda effect = ToolSimpleQuadEffect(2.0f, 2.0f, 0.0f, -1.0f);
        effect.effects[0].nodes[0].leaves[0].minLife = 3.0f;
        const std::vector<uint8_t> abda = ToolWriteAbda(effect);
        const std::vector<uint8_t> abrs = ToolWriteAbrs({});
        ASSERT_EQ(m_Holder.LoadBlocks(abda.data(), abda.size(), abrs.data(), abrs.size(), -1), 1);
    }
    void TearDown() override {
        AppResetRunLevel();
        AppDestroyFrameTimer();
        // The holder is a member and would otherwise outlive TearDown, but the base call below
        // shuts down the scene library and frees its heap. It has to let go of its data first.
        m_Holder.Unload();
        GameEffectTest::TearDown();
    }
    static const float* TrackMatrix(CEffectObj& obj) { return obj.GetTrack()->GetContext()->matrix; }

    // Built with 0, the holder makes no tracks of its own; the objects and tasks under test start
    // theirs from it.
    CAvpDiamante m_Holder{0};
};

TEST_F(EffectObjTest, NeverPlayedIsFinished) {
    CEffectObj obj;
    EXPECT_TRUE(obj.IsFinished());
    EXPECT_FALSE(obj.HasReached(0));
    EXPECT_EQ(obj.GetLayer(), 4);
    EXPECT_EQ(obj.GetSpeed(), 1.0f);
    // Module operations without a track do nothing.
    obj.StartModule(-1, 1);
    obj.HideModule(0);
    obj.StopModule(0);
    obj.SetColor(1, 0, 0, 1);
    obj.Update();
    obj.PostUpdate();
    obj.Draw();
    obj.Play(&m_Holder, 0);
    ASSERT_NE(obj.GetTrack(), nullptr);
    EXPECT_FALSE(obj.IsFinished());
    obj.SetColor(1, 0, 0, 1);
    // The same call before Play had no track to act on; now it reaches the context.
    EXPECT_EQ(obj.GetTrack()->GetContext()->colorFlag, 1u);
    obj.Release();
    EXPECT_TRUE(obj.IsFinished());
}

TEST_F(EffectObjTest, PlacementRules) {
    float local[16];
    Translation(local, 1.0f, 0.0f, 0.0f);

    // Provider x local: a provider turned a quarter about z moves the local
    // offset onto y.
    Provider provider;
    Translation(provider.m, 10.0f, 0.0f, 0.0f);
    provider.m[0] = 0.0f;
    provider.m[1] = 1.0f;
    provider.m[4] = -1.0f;
    provider.m[5] = 0.0f;
    CEffectObj follow;
    follow.PlayFollow(&m_Holder, 0, &provider);
    follow.SetMatrix(local);
    follow.Update();
    // The local offset (1, 0, 0) is turned to (0, 1, 0) and then moved by 10 along x, giving (10,
    // 1, 0). Multiplied the other way round it would be (11, 0, 0).
    EXPECT_FLOAT_EQ(TrackMatrix(follow)[12], 10.0f);
    EXPECT_FLOAT_EQ(TrackMatrix(follow)[13], 1.0f);

    // Callback x local, with its argument.
    Callback callback;
    CEffectObj called;
    called.PlayCallback(&m_Holder, 0, &callback, 42);
    called.SetMatrix(local);
    called.Update();
    EXPECT_EQ(callback.seen, 42);
    EXPECT_FLOAT_EQ(TrackMatrix(called)[12], 1.0f);
    EXPECT_FLOAT_EQ(TrackMatrix(called)[14], 7.0f);

    // An attach source's matrix alone, following it as it moves, and its
    // nodes bounded by the count the source gives.
    Source source;
    Translation(source.m, 3.0f, 0.0f, 0.0f);
    // Node n sits at x = n, so the x of a result tells which node was read.
    for (int n = 0; n < 2; ++n) Translation(source.nodes + n * 16, float(n), 0.0f, 0.0f);
    CEffectObj attached;
    attached.PlayAttached(&m_Holder, 0, &source);
    attached.SetMatrix(local);
    attached.Update();
    // The local matrix would make this 4 if it were applied; an attached effect ignores it.
    EXPECT_FLOAT_EQ(TrackMatrix(attached)[12], 3.0f);
    Translation(source.m, 8.0f, 2.0f, 0.0f);
    attached.Update();
    EXPECT_FLOAT_EQ(TrackMatrix(attached)[12], 8.0f);
    EXPECT_FLOAT_EQ(TrackMatrix(attached)[13], 2.0f);
    ASSERT_NE(attached.GetAttachNode(), nullptr);
    EXPECT_EQ(attached.GetTrack()->GetContext()->attach, attached.GetAttachNode());
    float out[16];
    EXPECT_EQ(attached.GetAttachNode()->GetNodeMatrix(out, 1), 1);
    EXPECT_FLOAT_EQ(out[12], 1.0f);
    EXPECT_EQ(attached.GetAttachNode()->GetNodeMatrix(out, 2), 0);
    EXPECT_EQ(attached.GetAttachNode()->GetNodeMatrix(out, 5000), 0);
    EXPECT_EQ(attached.GetAttachNode()->GetNodeMatrix(out, -1), 0);
    // A source that loses nodes bounds the effect by its new count.
    source.count = 1;
    attached.Update();
    EXPECT_EQ(attached.GetAttachNode()->GetNodeMatrix(out, 0), 1);
    // Index 1 was valid while the count was 2; after the update with a count of 1 it is refused.
    EXPECT_EQ(attached.GetAttachNode()->GetNodeMatrix(out, 1), 0);

    // Plain play: the local matrix.
    CEffectObj plain;
    plain.Play(&m_Holder, 0);
    plain.SetMatrix(local);
    plain.Update();
    EXPECT_FLOAT_EQ(TrackMatrix(plain)[12], 1.0f);
}

class EffectTaskTest : public EffectObjTest {
protected:
    void SetUp() override {
        EffectObjTest::SetUp();
        m_Root = new CGameTask(&m_System);
        m_Stepper.AddSystem(&m_System);
    }
    void TearDown() override {
        // The tasks' tracks go back to the library heap before it stops.
        delete m_Root;
        m_Root = nullptr;
        EffectObjTest::TearDown();
    }
    bool Alive(ApTask* task) {
        // The pointer is only compared until it is found among the children, so asking about a
        // task that has already been deleted does not touch its memory.
        for (ApTask* c = m_Root->GetFirstChild(); c; c = c->GetNext())
            if (c == task) return !c->IsKilled();
        return false;
    }
    KoTaskSystem m_System;
    CGameTask* m_Root = nullptr;
    testkit::FrameStepper m_Stepper;
};

TEST_F(EffectTaskTest, LifetimesAndRunLevel) {
    auto* once = GameTaskCreate<TEffectTask>(m_Root, &m_Holder, 0);
    auto* loop = GameTaskCreate<TEffectTaskLoop>(m_Root, &m_Holder, 0);
    auto* event = GameTaskCreate<TEffectTaskEvent>(m_Root, &m_Holder, 0, 0);
    float world[16];
    Translation(world, 4.0f, 0.0f, 0.0f);
    auto* mtx = GameTaskCreate<TEffectTaskMtx>(m_Root, &m_Holder, 0, world);
    ASSERT_TRUE(once && loop && event && mtx);

    // Run level 1: nothing advances or ends, for as long as it holds.
    AppSetRunLevel(1);
    // Twenty frames is far beyond the leaf's three, so a task that ignored the run level would
    // have ended by now.
    m_Stepper.Step(20);
    EXPECT_TRUE(Alive(once) && Alive(loop) && Alive(event) && Alive(mtx));
    EXPECT_EQ(once->GetEffect()->GetTrack()->GetElapsed(), 0.0f);

    AppResetRunLevel();
    m_Stepper.Step(1);
    EXPECT_FLOAT_EQ(mtx->GetEffect()->GetTrack()->GetContext()->matrix[12], 4.0f);
    EXPECT_TRUE(m_Stepper.StepUntil([&] { return !Alive(once); }, 30));
    EXPECT_FALSE(Alive(event));
    // Ten times the leaf's life passes again, and the looping task must still be there.
    m_Stepper.Step(30);
    EXPECT_TRUE(Alive(loop));
    loop->Kill();
    // Killing the task gives up its track at once, before another frame is stepped.
    EXPECT_EQ(loop->GetEffect()->GetTrack(), nullptr);
}

}  // namespace
