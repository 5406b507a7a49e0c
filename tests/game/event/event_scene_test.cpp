// Event scenes: creation and its log line, skipping, stopping, win
// performances, and the event fighters held while the scene plays.
#include <cstring>

#include "game/app_frame_timer.h"
#include "game/fighter/chara_mgr.h"
#include "graphics/scn_scene.h"
#include "tests/effect/effect_fixture.h"
#include "tests/game/event/event_fixture.h"

namespace {

using testing::HasSubstr;

class EventSceneTest : public EventTest {
protected:
    void SetUp() override {
        EventTest::SetUp();
        a = MakeFighter(0, V(0, 0, 0));
        b = MakeFighter(1, V(0, 0, -100));
        ASSERT_TRUE(a && b);
    }
    CEventScene* Event(int32_t type = 0) {
        return CEventScene::Create(driver->Root(), type, 0, 0, EventScene(), Placement(), 0);
    }
    static bool Held(CZp* zp) { return (zp->GetFlags() & 0xC000000u) == 0xC000000u; }
    TestZp* a = nullptr;
    TestZp* b = nullptr;
};

TEST_F(EventSceneTest, CreateLogsAndHoldsTheFighters) {
    ASSERT_NO_FATAL_FAILURE(LoadEventBanks());
    CEventScene* es = Event();
    ASSERT_NE(es, nullptr);
    EXPECT_THAT(Printed(), HasSubstr("EVENTABE BANK 238 "));
    EXPECT_THAT(Printed(), HasSubstr(" ABD 0 ABR 3 ABD(SPR)-1 ABR(SPR)-1 "));
    EXPECT_EQ(es->IsEffectLoaded(), 1);
    EXPECT_NE(es->GetMainTrack(), nullptr);
    EXPECT_NE(es->GetSecondTrack(), nullptr);  // a full event
    EXPECT_EQ(es->IsFullEvent(), 1);
    EXPECT_EQ(CEventOverlay::GetCurrentScene(), es);
    EXPECT_EQ(CEventOverlay::IsEventFlag(), 1);
    EXPECT_EQ(CEventOverlay::GetRowCount(), 3);
    EXPECT_TRUE(Held(a));
    EXPECT_TRUE(Held(b));
    driver->Step(5);
    EXPECT_EQ(es->GetFrameCounter(), 5);
    EXPECT_FLOAT_EQ(es->GetClock(), 5.0f);
    // A stop ends it: fighters resumed, finished mark for the creator.
    es->Stop();
    driver->Step();
    EXPECT_EQ(es->IsFinished(), 1);
    EXPECT_NE(es->GetStatus() & GAME_TASK_FINISHED, 0u);
    EXPECT_FALSE(Held(a));
    EXPECT_NE(es->GetFlagWord() & EVENT_CHARACTERS_RESUMED, 0u);
    delete es;
    EXPECT_EQ(CEventOverlay::GetCurrentScene(), nullptr);
    EXPECT_EQ(CEventOverlay::GetRowCount(), 0);
}

TEST_F(EventSceneTest, SkipJumpsToTheEndTime) {
    ASSERT_NO_FATAL_FAILURE(LoadEventBanks());
    CEventScene* es = Event();
    ASSERT_NE(es, nullptr);
    const float end = es->GetEndTime();
    ASSERT_GT(end, 10.0f);
    driver->Step(3);
    CEventOverlay::Show(20, 0, 0, 0);
    ASSERT_NE(es->Skip(), nullptr);
    driver->Step();
    EXPECT_FLOAT_EQ(es->GetClock(), end);
    // The full event's rows 1 and 2 are hidden, later commands muted.
    EXPECT_EQ(CEventOverlay::GetCellState(2, 0), EVOVL_HIDDEN);
    EXPECT_EQ(CEventOverlay::IsBusyA(), 0);
    EXPECT_EQ(CEventOverlay::IsBusyB(), 1);
    CEventOverlay::Command(21, 0, 1, 0, 0, 0);
    EXPECT_EQ(CEventOverlay::GetCellState(2, 1), EVOVL_HIDDEN);  // not started again
    // At the end no skip is taken: fewer than two steps remain.
    EXPECT_EQ(es->Skip(), nullptr);
    delete es;
}

TEST_F(EventSceneTest, SkipNeedsTwoStepsLeft) {
    ASSERT_NO_FATAL_FAILURE(LoadEventBanks());
    CEventScene* es = Event();
    ASSERT_NE(es, nullptr);
    const float end = es->GetEndTime();
    struct Case {
        float left;
        bool taken;
    };
    int32_t done = 0;
    for (const Case& c : {Case{3.0f, true}, Case{2.0f, true}, Case{1.0f, false}}) {
        const int32_t target = int32_t(end - c.left);
        driver->Step(target - done);
        done = target;
        ASSERT_FLOAT_EQ(es->GetClock(), float(target));
        EXPECT_EQ(es->CanSkip(), c.taken ? 1 : 0) << c.left;
    }
    // A slower time scale counts steps at the scaled size.
    AppSetTimeScale(0.25f);
    EXPECT_EQ(es->CanSkip(), 1);
    AppSetTimeScale(1.0f);
    delete es;
}

TEST_F(EventSceneTest, WinPerformanceEndsAtItsWinTime) {
    ASSERT_NO_FATAL_FAILURE(LoadSampleBank(EVENT_WIN_BANK));
    CEventScene* es = CEventScene::CreateWin(driver->Root(), 0, 0, Placement(1, 2, 0), 0);
    ASSERT_NE(es, nullptr);
    EXPECT_EQ(CEventScene::GetWinVariation(), 1);
    ASSERT_NE(es->GetMainTrack(), nullptr);
    EXPECT_FLOAT_EQ(es->GetWinTimer(), float(CEventScene::WinTime(0, 1)));
    EXPECT_FLOAT_EQ(es->GetEndTime(), -1.0f);
    EXPECT_EQ(es->Skip(), nullptr);    // no end time: no jump
    EXPECT_EQ(b->IsVisible(), false);  // the loser of kind 0 is hidden
    driver->Step(359);
    EXPECT_EQ(es->IsFinished(), 0);
    EXPECT_EQ(es->GetStatus() & GAME_TASK_FINISHED, 0u);
    // Frame 361 runs the timer out (the tracks advance what remained), the
    // next frame sees it below 0 and ends.
    driver->Step(2);
    EXPECT_EQ(es->GetStatus() & GAME_TASK_FINISHED, 0u);
    EXPECT_FLOAT_EQ(es->GetClock(), 360.0f);
    driver->Step();
    EXPECT_NE(es->GetStatus() & GAME_TASK_FINISHED, 0u);
    EXPECT_FLOAT_EQ(es->GetClock(), 360.0f);
    delete es;
    // The variation cycles 0, 1, 2 and back.
    for (int32_t expected : {2, 0, 1}) {
        delete CEventScene::CreateWin(driver->Root(), 0, 0, Placement(1, 2, 0), 0);
        EXPECT_EQ(CEventScene::GetWinVariation(), expected);
    }
    struct Case {
        int32_t character, variation, time, track;
    };
    for (const Case& c : {Case{0, 0, 360, 0}, Case{4, 2, 340, 12}, Case{7, 1, 600, 22}, Case{10, 2, 460, 0},
                          Case{11, 0, -1, -1}, Case{0, 3, -1, -1}}) {
        EXPECT_EQ(CEventScene::WinTime(c.character, c.variation), c.time);
        EXPECT_EQ(CEventScene::WinTrack(c.character, c.variation), c.track);
    }
}

// A model node of the event whose node matrix the test sets (the sample
// event's model nodes hold no model to pose from).
float g_NodeMatrix[16];
struct PoseNode : effecttest::TestNode {
    PoseNode() { SetTag("SBOB"); }
    int32_t GetNodeMatrix(float* out, int32_t) override {
        std::memcpy(out, g_NodeMatrix, sizeof g_NodeMatrix);
        return 1;
    }
};
ScnNode* MakePoseNode() { return new PoseNode(); }
int32_t KindZero() { return 0; }

// The event fighters stand at their node's placement, rotation and all,
// on a moved floor too; held, they do not walk off it on their own.
TEST_F(EventSceneTest, FightersStandAtTheirNodesPlacement) {
    ASSERT_NO_FATAL_FAILURE(LoadEventBanks());
    ScnNodeFactory* before = scnNodeFactoryGetCurrent();
    ScnNodeFactory factory(8);
    scnNodeFactoryAdd(&factory, MakePoseNode, KindZero);
    scnNodeFactoryAdd(&factory, effecttest::MakeTestNode, effecttest::KindEight);
    scnNodeFactorySetCurrent(nullptr);
    ASSERT_EQ(scnNodeFactorySetCurrent(&factory), 1);
    // A quarter turn about y, at (40, 5, -20).
    const float node[16] = {0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 40, 5, -20, 1};
    std::memcpy(g_NodeMatrix, node, sizeof node);
    struct Case {
        const char* name;
        float floorX;  // fighter B rides a floor moved this far along x
    };
    for (const Case& c : {Case{"static floor", 0.0f}, Case{"moved floor", 25.0f}}) {
        SCOPED_TRACE(c.name);
        xgMatrix floor;
        xgMatrixIdentity(&floor);
        floor.m[12] = c.floorX;
        CCharaMgr::SetBaseMatrix(1, &floor);
        b->SetFloor(1);
        CEventScene* es = Event();
        ASSERT_NE(es, nullptr);
        for (int32_t slot : {0, 1}) ASSERT_NE(es->GetNodeSlot(slot), nullptr) << slot;
        driver->Step(3);
        for (CZp* zp : {static_cast<CZp*>(a), static_cast<CZp*>(b)}) {
            xgMatrix world;
            zp->GetWorldMatrix(&world);
            for (int32_t i = 0; i < 16; ++i) EXPECT_NEAR(world.m[i], node[i], 1e-4f) << i;
        }
        xgVec3 at, later;
        a->CalcPosition(&at);
        driver->Step(2);
        a->CalcPosition(&later);
        EXPECT_NEAR(later.x, at.x, 1e-4f);
        EXPECT_NEAR(later.z, at.z, 1e-4f);
        delete es;
        b->SetFloor(0);
    }
    xgMatrix identity;
    xgMatrixIdentity(&identity);
    CCharaMgr::SetBaseMatrix(1, &identity);
    scnNodeFactorySetCurrent(nullptr);
    scnNodeFactorySetCurrent(before);
}

TEST_F(EventSceneTest, BadScenesAreRefusedOrRunEmpty) {
    // No event of the type: refused.
    EXPECT_EQ(CEventScene::Create(driver->Root(), 0, 0, 0, -1, Placement(), 0), nullptr);
    EXPECT_EQ(CEventScene::Create(driver->Root(), 0, 0, 0, 0, Placement(), 0), nullptr);
    // An event whose bank is not loaded runs without effect until stopped.
    CEventScene* es = Event();
    ASSERT_NE(es, nullptr);
    EXPECT_EQ(es->IsEffectLoaded(), 0);
    EXPECT_EQ(es->GetMainTrack(), nullptr);
    driver->Step(10);
    EXPECT_EQ(es->GetFrameCounter(), 10);
    EXPECT_FLOAT_EQ(es->GetClock(), 0.0f);
    es->Stop();
    driver->Step();
    EXPECT_EQ(es->IsFinished(), 1);
    delete es;
    // Fighters that are not there are skipped.
    CEventScene* lonely = CEventScene::Create(driver->Root(), 0, 0, 0, EventScene(), Placement(3, 0), 0);
    ASSERT_NE(lonely, nullptr);
    driver->Step(2);
    delete lonely;
}

TEST_F(EventSceneTest, OverlayHideOfKindTwoFinishesTheScene) {
    ASSERT_NO_FATAL_FAILURE(LoadEventBanks());
    CEventScene* es = Event();
    ASSERT_NE(es, nullptr);
    driver->Step(2);
    CEventOverlay::Command(2, 0, 0, 0, 0, 0);
    EXPECT_EQ(es->IsFinished(), 1);
    EXPECT_FALSE(Held(a));
    EXPECT_NE(es->GetFlagWord() & EVENT_CAMERA_RELEASED, 0u);
    delete es;
}

}  // namespace
