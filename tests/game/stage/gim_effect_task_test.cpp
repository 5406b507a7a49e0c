// The gimmick effect task over effects of a cached holder (a bank written by
// the effect writer) and the piece task over a sample model with its
// motions, both stepped frame by frame: lives and endings, the turn toward
// a direction, the piece's motion, delay and fade.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "effect/vq_track.h"
#include "game/app_frame_timer.h"
#include "game/effect/avp_diamante.h"
#include "game/effect/effect_glue.h"
#include "game/model/model_obj.h"
#include "game/stage/gim_effect_task.h"
#include "tests/game/effect/effect_fixture.h"
#include "tests/game/stage/stage_task_fixture.h"
#include "tests/support/frame_stepper.h"
#include "tools/effect_writer.h"
#include "tools/sample_chara.h"

namespace {

constexpr int32_t kEffectBank = 466;
constexpr int32_t kShortEffect = 0;   // a quad whose leaf lives 3 frames
constexpr int32_t kLongEffect = 1;    // a quad that lives on
constexpr int32_t kStreamEffect = 2;  // a new 3-frame quad every frame

// Task systems, a fixed frame delta and a root task for the tests' tasks.
class StageTaskTest : public GameEffectTest {
protected:
    void SetUp() override {
        GameEffectTest::SetUp();
        m_Time = new FixedFrameTime;
        m_System = new KoTaskSystem;
        m_Root = new CGameTask(m_System);
        m_Stepper.AddSystem(m_System);
    }
    void TearDown() override {
        // The tasks' tracks go back to the library heap before it stops.
        delete m_System;
        delete m_Time;
        GameEffectTest::TearDown();
    }
    bool Alive(ApTask* task) const {
        for (ApTask* c = m_Root->GetFirstChild(); c; c = c->GetNext())
            if (c == task) return !c->IsKilled();
        return false;
    }
    // The frame in which the task went (1 = the first), or 0 when it still
    // lives after limit frames.
    int FramesToEnd(ApTask* task, int limit) {
        for (int frame = 1; frame <= limit; ++frame) {
            m_Stepper.Step();
            if (!Alive(task)) return frame;
        }
        return 0;
    }

    FixedFrameTime* m_Time = nullptr;
    KoTaskSystem* m_System = nullptr;
    CGameTask* m_Root = nullptr;
    testkit::FrameStepper m_Stepper;
};

class GimEffectTaskTest : public StageTaskTest {
protected:
    void SetUp() override {
        StageTaskTest::SetUp();
        ToolAbda abda = ToolSimpleQuadEffect(2.0f, 2.0f, 0.0f, -1.0f);
        abda.effects[0].nodes[0].leaves[0].minLife = 3.0f;
        abda.effects.push_back(ToolSimpleQuadEffect(2.0f, 2.0f, 0.0f, -1.0f).effects[0]);
        abda.effects.push_back(abda.effects[0]);
        abda.effects[2].nodes[0].leaves[0].interval = 1.0f;
        ToolBankWriter bank;
        bank.Add(0, "ABDA", ToolWriteAbda(abda));
        bank.Add(0, "ABRS", ToolWriteAbrs({}));
        LoadBank(kEffectBank, bank);
        CAvpDiamanteCache::Create();
        CAvpDiamanteCache::Add(kEffectBank, 0, 1);
        ASSERT_NE(CAvpDiamanteCache::Find(kEffectBank, -1), nullptr);
    }
    void TearDown() override {
        delete m_System;  // before the holders and the library heap go
        m_System = nullptr;
        CAvpDiamanteCache::ReleaseAll();
        CAvpDiamanteCache::Destroy();
        StageTaskTest::TearDown();
    }
    static SGimEffectParam Param(int32_t item, float life, int32_t bank = kEffectBank) {
        SGimEffectParam p{};
        p.position[0] = 1.0f;
        p.position[1] = 2.0f;
        p.position[2] = 3.0f;
        p.position[3] = 1.0f;
        p.bank = bank;
        p.item = item;
        p.life = life;
        return p;
    }
    CGimEffectTask* Start(const SGimEffectParam& p, int32_t mode) {
        void* memory = CGameTask::operator new(sizeof(CGimEffectTask));
        EXPECT_NE(memory, nullptr);
        return CGimEffectTask::Create(memory, m_Root, &p, mode);
    }
};

TEST_F(GimEffectTaskTest, StartsAtItsPositionOnTheCachedHolder) {
    CGimEffectTask* task = Start(Param(kLongEffect, -1.0f), 1);
    ASSERT_NE(task, nullptr);
    ASSERT_NE(task->GetTrack(), nullptr);
    EXPECT_NE(task->GetStatus() & GAME_TASK_STARTED, 0u);
    EXPECT_FALSE(task->IsFinished());
    const float* m = task->GetTrack()->GetContext()->matrix;
    EXPECT_EQ(m[12], 1.0f);
    EXPECT_EQ(m[13], 2.0f);
    EXPECT_EQ(m[14], 3.0f);
    m_Stepper.Step();
    EXPECT_GT(task->GetTrack()->GetElapsed(), 0.0f);
    EXPECT_EQ(task->GetTrack()->IsNodeAlive(-1), 1);
}

TEST_F(GimEffectTaskTest, LifeEndsTheEffectWhateverItWouldPlay) {
    struct Case {
        float life, delta, scale;
        int32_t mode;
        int ends;  // frame in which the task goes; 0: it stays
    };
    const Case cases[] = {
        {30.0f, 1.0f, 1.0f, 1, 30},                             // at full rate
        {30.0f, 2.0f, 1.0f, 1, 15},                             // half the frame rate
        {30.0f, 1.0f, 0.5f, 1, 60},                             // slowed time
        {30.5f, 1.0f, 1.0f, 1, 31}, {30.0f, 1.0f, 1.0f, 0, 0},  // mode 0 only reports
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.life << " " << c.delta << " " << c.scale << " " << c.mode);
        AppSetFixedFrameDelta(c.delta);
        AppSetTimeScale(c.scale);
        CGimEffectTask* task = Start(Param(kLongEffect, c.life), c.mode);
        ASSERT_NE(task, nullptr);
        const int ends = FramesToEnd(task, 100);
        EXPECT_EQ(ends, c.ends);
        if (c.mode == 0) {
            // Finished, its track deleted, waiting for its owner.
            EXPECT_TRUE(task->IsFinished());
            EXPECT_EQ(task->GetTrack(), nullptr);
            task->Kill();
            m_Stepper.Step();
        }
    }
}

TEST_F(GimEffectTaskTest, WithoutLifeItEndsWithItsTrack) {
    // The short effect's branch dies after a few frames; the long one lives.
    CGimEffectTask* once = Start(Param(kShortEffect, -1.0f), 1);
    CGimEffectTask* stays = Start(Param(kShortEffect, 0.0f), 0);
    CGimEffectTask* lasting = Start(Param(kLongEffect, -1.0f), 1);
    ASSERT_TRUE(once && stays && lasting);
    m_Stepper.Step();
    EXPECT_TRUE(Alive(once));
    EXPECT_TRUE(m_Stepper.StepUntil([&] { return !Alive(once); }, 10));
    // The mode-0 task ended in the same frame, reports it and keeps its track.
    EXPECT_TRUE(Alive(stays));
    EXPECT_TRUE(stays->IsFinished());
    EXPECT_NE(stays->GetTrack(), nullptr);
    EXPECT_EQ(stays->GetTrack()->IsNodeAlive(-1), 0);
    m_Stepper.Step(100);
    EXPECT_TRUE(Alive(lasting));
    EXPECT_FALSE(lasting->IsFinished());
    EXPECT_TRUE(Alive(stays));
}

TEST_F(GimEffectTaskTest, BankWithoutHolderEndsOnItsFirstFrame) {
    CGimEffectTask* silent = Start(Param(0, 30.0f, 320), 1);
    ASSERT_NE(silent, nullptr);
    EXPECT_EQ(silent->GetStatus() & GAME_TASK_STARTED, 0u);
    EXPECT_EQ(FramesToEnd(silent, 5), 1);
    CGimEffectTask* waiting = Start(Param(0, -1.0f, 320), 0);
    m_Stepper.Step();
    EXPECT_TRUE(Alive(waiting));
    EXPECT_TRUE(waiting->IsFinished());
}

TEST_F(GimEffectTaskTest, DirectionTurnsTheDrawnEffect) {
    struct Case {
        float direction[4];
        bool given;
        int32_t angles[3];
    };
    const Case cases[] = {
        {{0, 0, 0, 1}, false, {100, 200, 300}},  // none: the record's angles
        {{0, 0, 5, 1}, true, {100, 200, 300}},   // along z: the record's angles
        {{0, 0, -5, 1}, true, {100, 200, 300}},      {{1, 0, 0, 1}, true, {0, 0x4000, 0}},   // yaw a quarter turn
        {{-3, 0, 0, 1}, true, {0, -0x4000, 0}},      {{0, -2, 2, 1}, true, {0x2000, 0, 0}},  // down at 45 degrees
        {{0, 4, 0, 1}, true, {-0x4000, 0, 0}},                                               // straight up
        {{0, -1, -1, 1}, true, {0x2000, 0x8000, 0}},  // down and behind: the pitch taken back by half a turn
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.direction[0] << "," << c.direction[1] << "," << c.direction[2]);
        SGimEffectParam p = Param(kLongEffect, -1.0f);
        p.angles[0] = 100;
        p.angles[1] = 200;
        p.angles[2] = 300;
        float direction[4];
        std::memcpy(direction, c.direction, sizeof direction);
        p.direction = c.given ? direction : nullptr;
        CGimEffectTask* task = Start(p, 1);
        ASSERT_NE(task, nullptr);
        std::memset(direction, 0, sizeof direction);  // the task keeps its own copy
        m_Stepper.Step();
        for (int i = 0; i < 3; ++i) EXPECT_EQ(task->GetAngles()[i], c.angles[i]) << i;
        // The drawn matrix stands at the position, turned by the angles.
        const float* m = task->GetTrack()->GetContext()->matrix;
        EXPECT_NEAR(m[12], 1.0f, 1e-5f);
        EXPECT_NEAR(m[13], 2.0f, 1e-5f);
        EXPECT_NEAR(m[14], 3.0f, 1e-5f);
        task->Kill();
        m_Stepper.Step();
    }
}

TEST_F(GimEffectTaskTest, TheBigExplosionIsDrawnLowerAndHiddenTasksStayPut) {
    // Bank 475 is not cached: a mode-0 task keeps its silent track to draw.
    CGimEffectTask* lowered = Start(Param(0, -1.0f, 475), 0);
    CGimEffectTask* other = Start(Param(1, -1.0f, 475), 0);
    ASSERT_TRUE(lowered && other);
    m_Stepper.Step();
    EXPECT_EQ(lowered->GetMatrix().m[13], 2.0f - 35.0f);
    EXPECT_EQ(other->GetMatrix().m[13], 2.0f);
    // Hidden, the task no longer places its track; SetMatrix does, until the
    // next draw.
    lowered->SetVisible(0);
    float moved[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 9, 9, 9, 1};
    lowered->SetMatrix(moved);
    m_Stepper.Step();
    EXPECT_EQ(lowered->GetTrack()->GetContext()->matrix[12], 9.0f);
    lowered->SetVisible(1);
    m_Stepper.Step();
    EXPECT_EQ(lowered->GetTrack()->GetContext()->matrix[12], 1.0f);
}

TEST_F(GimEffectTaskTest, StopEndsTheEmissionOfAStream) {
    CGimEffectTask* stopped = Start(Param(kStreamEffect, -1.0f), 1);
    CGimEffectTask* streaming = Start(Param(kStreamEffect, -1.0f), 1);
    ASSERT_TRUE(stopped && streaming);
    m_Stepper.Step(20);
    EXPECT_TRUE(Alive(stopped));
    stopped->Stop();
    // The quads out live their 3 frames; no new one comes.
    EXPECT_TRUE(m_Stepper.StepUntil([&] { return !Alive(stopped); }, 10));
    m_Stepper.Step(20);
    EXPECT_TRUE(Alive(streaming));
}

TEST_F(GimEffectTaskTest, CreateGivesBackWhatItCannotUse) {
    const SGimEffectParam p = Param(kLongEffect, -1.0f);
    EXPECT_EQ(CGimEffectTask::Create(nullptr, m_Root, &p, 1), nullptr);
    EXPECT_EQ(CGimEffectTask::Create(CGameTask::operator new(sizeof(CGimEffectTask)), m_Root, nullptr, 1), nullptr);
    testing::internal::CaptureStderr();
    EXPECT_EQ(CGimEffectTask::Create(CGameTask::operator new(sizeof(CGimEffectTask)), nullptr, &p, 1), nullptr);
    testing::internal::GetCapturedStderr();
    TakePrinted();
}

// --- Pieces -------------------------------------------------------------------

constexpr int32_t kShared = SAMPLE_SHARED_BANK;
constexpr int32_t kFighter = SAMPLE_FIGHTER_BANK;

class GimPieceTaskTest : public StageTaskTest {
protected:
    void SetUp() override {
        StageTaskTest::SetUp();
        ToolBankWriter shared, fighter;
        ASSERT_TRUE(ToolSampleCharaBank160(&shared, true));
        ASSERT_TRUE(ToolSampleFighterBank(&fighter, true));
        LoadBank(kShared, shared);
        LoadBank(kFighter, fighter);
        TakePrinted();
    }
    void TearDown() override {
        delete m_System;  // the pieces before their models
        m_System = nullptr;
        StageTaskTest::TearDown();
    }
};

TEST_F(GimPieceTaskTest, DelayAndFadeDecideHowThePieceGoes) {
    struct Case {
        const char* name;
        int32_t delay, fade, motion;  // motion: a shared-bank entry or -1 for none
        float endFrame;               // the motion's end - 1
        int fadeFrom;                 // first frame whose alpha is below 1 (0: never)
        float rate;                   // alpha lost per frame while fading
        int ends;                     // frame in which the piece goes (0: stays)
    };
    const Case cases[] = {
        // Ten steps of 0.1 (in floats) reach 0.
        {"no delay, fading", 0, 1, SAMPLE_MOTION_IDLE, 29.0f, 1, 0.1f, 10},
        // 101 steps of 0.01 (in floats) reach 0.
        {"delay 20, motion longer", 20, 1, SAMPLE_MOTION_IDLE, 29.0f, 20, 0.01f, 120},
        {"delay 20, motion shorter", 20, 1, SAMPLE_MOTION_HIDE, 9.0f, 9, 0.01f, 109},
        {"delay 20, no motion", 20, 1, -1, 0.0f, 20, 0.01f, 120},
        {"no fade, delay 40", 40, 0, SAMPLE_MOTION_IDLE, 29.0f, 0, 0.0f, 40},
        {"no fade, no delay", 0, 0, SAMPLE_MOTION_RUN, 19.0f, 0, 0.0f, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CModelObj model;
        model.Load(kFighter, 0);
        ASSERT_NE(model.GetObject(), nullptr);
        if (c.motion >= 0) model.PlayMotion(kShared, c.motion);
        float matrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 4, 5, 6, 1};
        SGimPiece piece{&model, matrix, c.fade, 1.0f};
        auto* task = GameTaskCreate<CGimPieceTask>(m_Root, nullptr, &piece, c.delay);
        ASSERT_NE(task, nullptr);
        matrix[12] = 0.0f;  // copied when made
        int fadeFrom = 0, ends = 0;
        float rate = 0.0f, lastAlpha = 1.0f, lastFrame = 0.0f;
        for (int frame = 1; frame <= 200 && ends == 0; ++frame) {
            m_Stepper.Step();
            if (!Alive(task)) {
                ends = frame;
                break;
            }
            if (fadeFrom == 0 && task->GetAlpha() < 1.0f) fadeFrom = frame;
            if (fadeFrom != 0 && frame == fadeFrom + 1) rate = lastAlpha - task->GetAlpha();
            // The motion plays on while waiting and fading, up to its end.
            if (c.motion >= 0 && (c.delay > 0 || c.fade)) {
                EXPECT_EQ(task->GetFrame(), std::min(float(frame), c.endFrame)) << frame;
            }
            lastAlpha = task->GetAlpha();
            lastFrame = task->GetFrame();
        }
        EXPECT_EQ(fadeFrom, c.fadeFrom);
        if (c.rate > 0.0f) {
            EXPECT_NEAR(rate, c.rate, 1e-5f);
        }
        EXPECT_EQ(ends, c.ends);
        if (ends == 0) {
            // Frozen at its first frame, not done fading: the owner removes it.
            EXPECT_EQ(lastFrame, 0.0f);
            EXPECT_TRUE(task->IsDone());
            EXPECT_EQ(task->GetAlpha(), 1.0f);
            EXPECT_EQ(model.GetMatrix()[12], 0.0f);  // not drawn outside a render layer
            task->Kill();
            m_Stepper.Step();
        }
    }
}

TEST_F(GimPieceTaskTest, SpeedAndEndFrame) {
    CModelObj model;
    model.Load(kFighter, 0);
    model.PlayMotion(kShared, SAMPLE_MOTION_RUN);  // end frame 20
    SGimPiece piece{&model, nullptr, 0, 2.5f};
    auto* task = GameTaskCreate<CGimPieceTask>(m_Root, nullptr, &piece, 100);
    ASSERT_NE(task, nullptr);
    EXPECT_EQ(task->GetEndFrame(), 19.0f);
    m_Stepper.Step(4);
    EXPECT_EQ(task->GetFrame(), 10.0f);
    EXPECT_FALSE(task->IsDone());
    m_Stepper.Step(4);
    EXPECT_EQ(task->GetFrame(), 19.0f);
    EXPECT_TRUE(task->IsDone());
    EXPECT_TRUE(Alive(task));  // no fade: it waits for its delay
    EXPECT_EQ(FramesToEnd(task, 200), 92);
}

TEST_F(GimPieceTaskTest, RecordWithoutObjectShowsNothing) {
    SGimPiece piece{nullptr, nullptr, 1, 1.0f};
    auto* task = GameTaskCreate<CGimPieceTask>(m_Root, nullptr, &piece, 0);
    ASSERT_NE(task, nullptr);
    EXPECT_EQ(FramesToEnd(task, 20), 10);
    auto* none = GameTaskCreate<CGimPieceTask>(m_Root, nullptr, nullptr, 5);
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(FramesToEnd(none, 20), 5);
}

}  // namespace
