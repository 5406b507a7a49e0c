// The train's passes with its sample model and pose motion (bank 477 with
// its model templates): a pass plays the pose motion from frame 0 at half
// a frame per frame, the next mark restarts a pass still running, and a
// pass ends at the motion's last frame.
#include "game/app_task_system.h"
#include "game/stage/entity_loader.h"
#include "game/stage/game_timer.h"
#include "game/stage/gim_mgr.h"
#include "game/stage/gim_train.h"
#include "game/state/game_state.h"
#include "game/state/play_scene.h"
#include "tests/game/effect/effect_task_gl_fixture.h"
#include "tools/mxe_writer.h"

namespace {

class TrainGLTest : public EffectTaskGLTest {
protected:
    void SetUp() override {
        EffectTaskGLTest::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_NO_FATAL_FAILURE(LoadSampleBank(477));
        GameState::SetByte(SHARED_PLAY_KIND, 0);
        PlayScene::Start(5);
        PlayScene::SetSubIndex(1);
        m_Root = new ApTask(&m_System);
        ASSERT_NE(CGimMgr::Create(m_Root), nullptr);
        m_Timer = CGameTimer::Create(m_Root);
        ASSERT_NE(m_Timer, nullptr);
    }
    void TearDown() override {
        delete m_Root;
        PlayScene::SetSubIndex(-1);
        EffectTaskGLTest::TearDown();
    }
    CGimTrain* MakeTrain(int32_t variant, int32_t kindList) {
        ToolMxeWriter w;
        ToolMxeBaseBlock base;
        base.kindList = kindList;
        const uint32_t b0 = w.AddDefinition(ToolMxeBaseBlockBytes(base));
        const uint32_t b1 = w.AddDefinition(ToolMxeTrainBlockBytes({100, variant}));
        w.AddEntity("CGimTrain", {b0, b1});
        m_File = w.Bytes();
        CEntityLoader* loader = GameTaskCreate<CEntityLoader>(m_Root);
        if (!loader || !loader->LoadBytes("train.mxe", m_File.data(), m_File.size())) return nullptr;
        auto* train = dynamic_cast<CGimTrain*>(loader->GetFirstChild());
        for (int i = 0; train && i < 3 && train->GetStep() < 2; ++i) RenderFrames(&m_System, 1);
        return train && train->GetStep() == 2 ? train : nullptr;
    }
    // Frames until the elapsed stage time has passed the seconds.
    void RunTo(float seconds) {
        for (int i = 0; i < 10000 && GameTimerGetElapsed() / 60.0f <= seconds; ++i) RenderFrames(&m_System, 1);
    }

    CGameTaskSystem m_System;
    ApTask* m_Root = nullptr;
    CGameTimer* m_Timer = nullptr;
    std::vector<uint8_t> m_File;
};

TEST_F(TrainGLTest, APassPlaysThePoseFromFrameZeroAtHalfAFramePerFrame) {
    CGimTrain* train = MakeTrain(3, 1);
    ASSERT_NE(train, nullptr);
    EXPECT_EQ(train->GetMotionItem(), 106);
    const float end = train->PassEnd();
    ASSERT_GT(end, 100.0f);  // the sample pose motion runs 120 frames
    GameTimerSetLimit(200.0f);
    GameTimerStart();
    RunTo(4.0f);
    EXPECT_EQ(train->GetPassIndex(), 1);
    EXPECT_EQ(train->IsRunning(), 1);
    const float first = train->GetFrame();
    EXPECT_LE(first, 0.5f);
    RenderFrames(&m_System, 10);
    EXPECT_FLOAT_EQ(train->GetFrame(), first + 5.0f);
    EXPECT_FLOAT_EQ(train->GetModel()->GetFrame(), train->GetFrame());
    // 120 frames of motion take 240 frames: over by 14 s, so the pass ends.
    RunTo(13.9f);
    EXPECT_FLOAT_EQ(train->GetFrame(), end);
    EXPECT_EQ(train->IsRunning(), 0);
    RunTo(14.0f);
    EXPECT_EQ(train->GetPassIndex(), 2);
    EXPECT_LE(train->GetFrame(), 0.5f);
}

TEST_F(TrainGLTest, TheNextMarkRestartsAPassStillRunning) {
    CGimTrain* train = MakeTrain(4, 1);
    ASSERT_NE(train, nullptr);
    GameTimerSetLimit(200.0f);
    GameTimerStart();
    m_Timer->SetElapsed(22.0f * 60.0f);  // 14 s passed long ago: 2 passes at once, one a frame
    RenderFrames(&m_System, 2);
    EXPECT_EQ(train->GetPassIndex(), 2);
    RunTo(23.0f);
    EXPECT_EQ(train->GetPassIndex(), 3);
    RenderFrames(&m_System, 1);
    EXPECT_EQ(train->IsRunning(), 1);
    EXPECT_LT(train->GetFrame(), 2.0f);  // back near frame 0, not where the last pass was
}

}  // namespace
