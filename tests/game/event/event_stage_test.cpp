// End to end on a built stage: the match start's camera motions on both
// views, then a stage event played and skipped, with the stage light up.
#include <cmath>

#include "game/camera/camera_works_follow.h"
#include "game/camera/camera_works_motion.h"
#include "game/stage/stage_light.h"
#include "tests/game/event/event_fixture.h"

namespace {

using EventStageTest = EventTest;

TEST_F(EventStageTest, MatchStartThenASkippedEvent) {
    AddBox(1, {-200, -10, -200}, {200, 0, 200});
    AddBox(8, {-200, -10, -200}, {200, 0, 200});
    for (uint32_t group : {4u, 8u}) {
        AddBox(group, {80, -10, -200}, {84, 100, 200});
        AddBox(group, {-84, -10, -200}, {-80, 100, 200});
    }
    TestZp* a = MakeFighter(0, V(0, 0, 45));
    TestZp* b = MakeFighter(1, V(0, 0, -45));
    ASSERT_TRUE(a && b);
    for (int32_t id : {161, 206, 232, 162, 238}) ASSERT_NO_FATAL_FAILURE(LoadSampleBank(id));
    ASSERT_NE(driver->AddStageLight(), nullptr);
    driver->AddCameraViews(2);
    ASSERT_EQ(CCameraCtrl::ResetAll(), 1);
    for (int32_t view : {0, 1}) driver->View(view)->RequestWork(CAMWORK_FOLLOW, 0, 0);
    driver->Step();
    // The match start on both views; the match waits for motion active to clear.
    for (int32_t view : {0, 1}) driver->View(view)->RequestWork(CAMWORK_MATCH_START, view, 0);
    int frames = 0;
    driver->Step();
    while ((driver->View(0)->IsMotionActive() || driver->View(1)->IsMotionActive()) && frames < 400) {
        driver->Step();
        ++frames;
        for (int32_t view : {0, 1}) {
            const xgVec3 eye = Eye(driver->View(view)->GetCamera());
            ASSERT_TRUE(std::isfinite(eye.x) && std::isfinite(eye.y) && std::isfinite(eye.z)) << frames;
        }
    }
    EXPECT_LT(frames, 400);
    EXPECT_GT(frames, 100);  // intro, rival and own motions of 40 frames each
    EXPECT_EQ(Count(CCamWorkMotion16::kTickSound), 6);
    EXPECT_EQ(CEventOverlay::HasPortrait(0), 0);  // released at the end
    // A hit flashes the fighter's light set meanwhile.
    SZpDamage hit{};
    hit.type = 1;
    hit.direction = V(0, 0, 1);
    b->SpawnHitEffect(hit, 0);
    EXPECT_EQ(driver->StageLight()->IsFlashActive(1), 1);
    // The stage event, skipped after a few frames.
    const SEventPlacement placement = Placement(1, 2, a->GetCharaType(), 0);
    CEventScene* es = CEventScene::Create(driver->Root(), 0, a->GetCharaType(), 0, EventScene(), placement, 0);
    ASSERT_NE(es, nullptr);
    driver->Step(5);
    EXPECT_EQ(driver->StageLight()->IsFlashActive(1), 0);  // restored after its 2 frames
    EXPECT_EQ(es->GetFrameCounter(), 5);
    ASSERT_NE(es->Skip(), nullptr);
    driver->Step();
    EXPECT_FLOAT_EQ(es->GetClock(), es->GetEndTime());
    es->Stop();
    driver->Step();
    EXPECT_EQ(es->IsFinished(), 1);
    delete es;
    // The cameras go on behind their fighters.
    driver->Step(10);
    for (int32_t view : {0, 1}) {
        const xgVec3 eye = Eye(driver->View(view)->GetCamera());
        EXPECT_TRUE(std::isfinite(eye.x));
        EXPECT_LT(std::fabs(eye.x), 80.01f);
    }
}

}  // namespace
