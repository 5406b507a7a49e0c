// The 2D scene resource, object and tasks over generated banks of "TEXC"
// and "SCNE" entries (no drawing: the gl test reads pixels back).
#include <vector>

#include <gtest/gtest.h>

#include "framework/ko_task.h"
#include "framework/ko_timer.h"
#include "game/app_frame_timer.h"
#include "game/sprite/scne_obj.h"
#include "tests/game/bank/bank_fixture.h"
#include "tests/support/frame_stepper.h"
#include "tools/scne_writer.h"

namespace {

constexpr int32_t kBank = 161;
// Entry numbers, in the order in which SetUp adds them to the bank. The image entry is an empty
// one, which is enough because nothing is drawn.
constexpr int32_t kImage = 0, kList = 1, kScene = 2, kEmptyScene = 3;
const int32_t kLengths[3] = {10, 20, 30};

class ScneObjTest : public BankTest {
protected:
    void SetUp() override {
        BankTest::SetUp();
        KoTimerInit(1);
        AppCreateFrameTimer();
        AppSetFixedFrameDelta(1.0f);
        AppEnableFixedFrameDelta();
        // The time scale is global and one test changes it, so it is set to 1 both here and in
        // TearDown.
        AppSetTimeScale(1.0f);
        ToolScneScene scene = ToolFlatQuadScene(1, 4, 4, 0, 0, 0, kLengths[0], 0.0f);
        // The quad scene brings animation 0 with it; the loop adds animations 1 and 2.
        for (int i = 1; i < 3; ++i) {
            ToolScneAnimation more;
            more.length = kLengths[i];
            scene.animations.push_back(more);
        }
        // Keeps the layers but has no animation, for the cases where there is nothing to play.
        ToolScneScene empty = scene;
        empty.animations.clear();
        ToolBankWriter bank;
        bank.AddEmpty(0);
        bank.Add(0, TOOL_DBLK_BANK_TAG, ToolWriteTexc({ToolScneTexture{7, "t", {ToolScneUvCell{}}}}));
        bank.Add(0, TOOL_DBLK_BANK_TAG, ToolWriteScne(scene));
        bank.Add(0, TOOL_DBLK_BANK_TAG, ToolWriteScne(empty));
        WriteBank(CDataBank::GetFileName(kBank), bank);
        CDataBank::Request("test", kBank);
        RunFrames();
        ASSERT_TRUE(CDataBank::IsReady(kBank));
    }
    void TearDown() override {
        AppSetTimeScale(1.0f);
        AppDestroyFrameTimer();
        BankTest::TearDown();
    }
};

TEST_F(ScneObjTest, ResourceLoadsClearsAndReleases) {
    CScneRes res;
    EXPECT_FALSE(res.IsLoaded());
    ASSERT_TRUE(res.Load(kBank, kImage, kList));
    ASSERT_TRUE(res.IsLoaded());
    EXPECT_TRUE(res.Matches(kBank, kImage, kList));
    EXPECT_FALSE(res.Matches(kBank, kImage, kScene));
    EXPECT_EQ(res.GetBank(), kBank);
    ASSERT_EQ(res.GetTexList()->GetCount(), 1);
    EXPECT_EQ(res.GetTexList()->GetTexture(0)->GetId(), 7);
    EXPECT_EQ(res.GetTexList()->GetImage(), CDataBank::GetEntry(kBank, kImage));

    // Clear forgets the list (its new owner destroys it); Release destroys.
    CScneTexList* list = res.GetTexList();
    res.Clear();
    EXPECT_FALSE(res.IsLoaded());
    delete list;
    ASSERT_TRUE(res.Load(kBank, kImage, kList));
    res.Release();
    EXPECT_FALSE(res.IsLoaded());

    // A missing entry or a bank that is not loaded leaves no list.
    TakePrinted();
    EXPECT_FALSE(res.Load(kBank, kImage, 40));
    EXPECT_FALSE(res.IsLoaded());
    // The next bank number was never requested, so there is no entry to read.
    EXPECT_FALSE(res.Load(kBank + 1, kImage, kList));
    EXPECT_NE(TakePrinted().find("no texture list"), std::string::npos);
}

TEST_F(ScneObjTest, DefaultsAndSetAnimation) {
    CScneObj obj;
    EXPECT_EQ(obj.GetSpeed(), 1.0f);
    EXPECT_EQ(obj.GetLayer(), 13);
    EXPECT_EQ(obj.GetChain(), 0);
    EXPECT_EQ(obj.GetMatrix().m[0], 1.0f);
    EXPECT_EQ(obj.GetMatrix().m[15], 1.0f);
    EXPECT_EQ(obj.GetMatrix().m[1], 0.0f);

    // Without a resource nothing happens.
    obj.SetAnimation(kBank, kScene);
    EXPECT_FALSE(obj.HasAnimation());

    CScneRes res;
    ASSERT_TRUE(res.Load(kBank, kImage, kList));
    obj.SetRes(&res);
    // Moves the settings off their defaults, so that the reset by SetAnimation can be seen. No
    // animation data is loaded yet, so the setters must also cope with that.
    obj.SetSpeed(3.0f);
    obj.SetChain(1);
    obj.SetPriority(10);
    obj.SetVisible(0);
    obj.SetAnimIndex(2);
    obj.SetFrame(7.0f);
    obj.SetLoop(1);
    // Starts from scratch: index 0, frame 0, no loop, priority 5000, visible, speed 1 and no
    // chain. A caller that wants other values has to set them after this call, as the chain and
    // time scale tests do.
    obj.SetAnimation(kBank, kScene);
    ASSERT_TRUE(obj.HasAnimation());
    EXPECT_EQ(obj.GetAnimIndex(), 0);
    EXPECT_EQ(obj.GetFrame(), 0.0f);
    EXPECT_FALSE(obj.GetPlayer()->IsLooping());
    EXPECT_EQ(obj.GetPlayer()->GetPriority(), 5000);
    EXPECT_EQ(obj.GetPlayer()->IsVisible(), 1);
    EXPECT_EQ(obj.GetSpeed(), 1.0f);
    EXPECT_EQ(obj.GetChain(), 0);
    // The player was evaluated once: the quad is there before any Animate.
    ASSERT_NE(obj.GetPlayer()->GetPartState(0), nullptr);
    EXPECT_EQ(obj.GetPlayer()->GetPartState(0)->evaluated, 1);

    // Binding a resource drops the animation data.
    obj.SetRes(&res);
    EXPECT_FALSE(obj.HasAnimation());
    obj.SetAnimation(kBank, kScene);
    obj.ReleaseAnimation();
    EXPECT_FALSE(obj.HasAnimation());
}

TEST_F(ScneObjTest, ChainPlaysEveryAnimationThenEnds) {
    CScneRes res;
    ASSERT_TRUE(res.Load(kBank, kImage, kList));
    CScneObj obj;
    obj.SetRes(&res);
    obj.SetAnimation(kBank, kScene);
    obj.SetChain(1);
    std::vector<int32_t> seen;
    int frames = 0;
    // The limit of 200 ends the loop should the chain never finish; 60 frames are expected.
    while (!obj.IsEnd() && frames < 200) {
        // Notes an index only when it changes, which leaves the order in which the animations were
        // played.
        if (seen.empty() || seen.back() != obj.GetAnimIndex()) seen.push_back(obj.GetAnimIndex());
        // Only the last animation's end counts.
        if (obj.GetAnimIndex() < 2) {
            EXPECT_FALSE(obj.IsEnd());
        }
        obj.Animate();
        ++frames;
    }
    EXPECT_EQ(seen, (std::vector<int32_t>{0, 1, 2}));
    EXPECT_EQ(obj.GetAnimIndex(), 2);
    EXPECT_EQ(obj.GetFrame(), 30.0f);
    // Each animation takes exactly its own length, so no frame is lost or added when the chain
    // moves on.
    EXPECT_EQ(frames, 10 + 20 + 30);

    // Without the chain the first animation's end is the end.
    obj.SetAnimation(kBank, kScene);
    for (int i = 0; i < 10; ++i) {
        EXPECT_FALSE(obj.IsEnd());
        obj.Animate();
    }
    EXPECT_TRUE(obj.IsEnd());
    EXPECT_EQ(obj.GetAnimIndex(), 0);
}

TEST_F(ScneObjTest, ChainOverNoAnimationsEndsAtOnce) {
    CScneRes res;
    ASSERT_TRUE(res.Load(kBank, kImage, kList));
    CScneObj obj;
    obj.SetRes(&res);
    obj.SetAnimation(kBank, kEmptyScene);
    ASSERT_TRUE(obj.HasAnimation());
    ASSERT_EQ(obj.GetScene()->GetAnimationCount(), 0);
    obj.SetChain(1);
    // True before the first Animate, and stepping a scene without animations must change nothing
    // about it.
    EXPECT_TRUE(obj.IsEnd());
    obj.Animate();
    EXPECT_TRUE(obj.IsEnd());
}

TEST_F(ScneObjTest, TimeScaleAndUnscaledTime) {
    CScneRes res;
    ASSERT_TRUE(res.Load(kBank, kImage, kList));
    AppSetTimeScale(0.5f);
    // Each Animate moves the frame by delta 1 times the speed, and also by the time scale of 0.5
    // unless unscaled time is on. After four calls speed 2 gives 4 * 2 * 0.5 = 4 scaled and 4 * 2
    // = 8 unscaled.
    struct Case {
        int32_t unscaled;
        float speed;
        float frame;
    } cases[] = {{0, 1.0f, 2.0f}, {1, 1.0f, 4.0f}, {1, 2.0f, 8.0f}, {0, 2.0f, 4.0f}};
    for (const Case& c : cases) {
        CScneObj obj;
        obj.SetRes(&res);
        obj.SetAnimation(kBank, kScene);
        obj.SetUnscaledTime(c.unscaled);
        obj.SetSpeed(c.speed);
        for (int i = 0; i < 4; ++i) obj.Animate();
        EXPECT_EQ(obj.GetFrame(), c.frame) << c.unscaled << " " << c.speed;
    }
}

// Adds a task system with a root task, driven one whole frame at a time by the stepper.
class ScneTaskTest : public ScneObjTest {
protected:
    void SetUp() override {
        ScneObjTest::SetUp();
        m_Root = new CGameTask(&m_System);
        m_Stepper.AddSystem(&m_System);
    }
    // Walks the sibling list, so it counts direct children and not what hangs below them.
    static int CountChildren(ApTask* task) {
        int n = 0;
        for (ApTask* c = task->GetFirstChild(); c; c = c->GetNext()) ++n;
        return n;
    }
    KoTaskSystem m_System;
    CGameTask* m_Root = nullptr;
    testkit::FrameStepper m_Stepper;
};

TEST_F(ScneTaskTest, SceneTaskEndsAtTheEnd) {
    CScneRes res;
    ASSERT_TRUE(res.Load(kBank, kImage, kList));
    TScneTask* task = GameTaskCreate<TScneTask>(m_Root);
    ASSERT_NE(task, nullptr);
    // The task's object works on a resource owned by the test; the task is gone before the
    // resource leaves scope.
    task->GetObj()->SetRes(&res);
    task->GetObj()->SetAnimation(kBank, kScene);
    // Ten frames reach the last frame; the next main step kills it.
    m_Stepper.Step(10);
    ASSERT_EQ(CountChildren(m_Root), 1);
    EXPECT_TRUE(task->GetObj()->IsEnd());
    m_Stepper.Step(1);
    EXPECT_EQ(CountChildren(m_Root), 0);
}

TEST_F(ScneTaskTest, SequenceStartsEntriesByTime) {
    const SScneSeqEntry list[] = {{0.0f, kScene}, {0.0f, kEmptyScene}, {3.0f, kScene}};
    TScneSeqTask* seq = GameTaskCreate<TScneSeqTask>(m_Root);
    ASSERT_NE(seq, nullptr);
    // Setup loads the resource but starts nothing: the index and the clock are still 0 until the
    // first main step.
    seq->Setup(kBank, kImage, kList, 3, list);
    EXPECT_TRUE(seq->GetRes()->IsLoaded());
    EXPECT_EQ(seq->GetIndex(), 0);
    EXPECT_EQ(seq->GetClock(), 0.0f);

    // Step 1: both entries at 0 start, in list order.
    m_System.ExecMain();
    EXPECT_EQ(seq->GetIndex(), 2);
    ASSERT_EQ(CountChildren(seq), 2);
    auto* first = static_cast<TScneTask*>(seq->GetFirstChild());
    auto* second = static_cast<TScneTask*>(first->GetNext());
    // The animation counts, 3 and 0, tell which scene a child has got and so prove the order.
    EXPECT_EQ(first->GetObj()->GetScene()->GetAnimationCount(), 3);
    EXPECT_EQ(second->GetObj()->GetScene()->GetAnimationCount(), 0);
    EXPECT_EQ(first->GetObj()->GetRes(), seq->GetRes());
    // The clock moves after the due entries have started. Step 1 therefore compares with 0, and
    // step 4 is the first to compare with 3.
    EXPECT_EQ(seq->GetClock(), 1.0f);
    m_System.ExecFinish();
    m_System.Reap();

    // Steps 2 and 3 wait; step 4 (clock 3) starts the third entry.
    m_Stepper.Step(2);
    // The clock has already reached 3, but that happened at the end of step 3, after the
    // comparison.
    EXPECT_EQ(seq->GetIndex(), 2);
    m_Stepper.Step(1);
    EXPECT_EQ(seq->GetIndex(), 3);
    EXPECT_EQ(seq->GetClock(), 4.0f);
    // Then the clock stops and the sequence stays after its children end.
    m_Stepper.Step(40);
    EXPECT_EQ(seq->GetClock(), 4.0f);
    EXPECT_FALSE(seq->IsKilled());
    EXPECT_EQ(CountChildren(seq), 0);
}

}  // namespace
