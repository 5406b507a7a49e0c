/*
 * Tests the camera work base class through a small subclass whose frame step only counts its
 * calls, so the camera moves just where a test asks for it. A work belongs to a controller, whose
 * flags decide whether its frame runs and whether a move to a goal eases or snaps. The looks and
 * moves are read back from the controller's camera.
 */
#include "tests/game/camera/camera_fixture.h"

namespace {

// A work of any type that counts its frames and moves to fixed goals.
class CountingWork : public CCameraWork {
public:
    CountingWork(CCameraCtrl* ctrl, int32_t type) : CCameraWork(ctrl, type) {}
    void Calc() override { ++calls; }
    int calls = 0;
};

using CameraWorkTest = CameraTest;

TEST_F(CameraWorkTest, PauseRules) {
    driver->AddCameraViews(1);
    CCameraCtrl* ctrl = driver->View(0);
    const struct {
        // Flag 0x100 pauses types 1, 5 and 15 but not 6 and 20; 0x200 pauses those two as well.
        int32_t type, flags;
        bool paused;
    } cases[] = {{1, 0x100, true}, {6, 0x100, false}, {5, 0x100, true}, {15, 0x100, true}, {20, 0x100, false},
                 {6, 0x200, true}, {20, 0x200, true}, {1, 0, false},    {16, 0x300, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " flags " << c.flags);
        CountingWork* work = GameTaskCreate<CountingWork>(ctrl, c.type);
        ASSERT_NE(work, nullptr);
        // The mask replaces just these two flags and keeps the view's others.
        ctrl->SetFlags(~0x300, c.flags);
        EXPECT_EQ(work->IsPaused(), c.paused);
        driver->Step();
        EXPECT_EQ(work->calls, c.paused ? 0 : 1);
        ctrl->SetFlags(~0x300, 0);
        delete work;
    }
}

TEST_F(CameraWorkTest, RecomputeFlagSnapsMoveToGoal) {
    driver->AddCameraViews(1);
    CCameraCtrl* ctrl = driver->View(0);
    CountingWork* work = GameTaskCreate<CountingWork>(ctrl, 1);
    const xgVec3 eye = V(0, 10, 40), target = V(0, 10, 0);
    ctrl->SetFlags(~CAMVIEW_ARRIVED, 0);
    work->MoveToGoal(&eye, &target, 1, 0.1f, 1, 0.1f, 0.0f);
    EXPECT_EQ(ctrl->GetFlags() & CAMVIEW_ARRIVED, 0);  // still on the way
    // Goals and rates are the same as in the call before, so the jump comes from this flag.
    ctrl->SetFlags(-1, CAMVIEW_RECOMPUTE);
    work->MoveToGoal(&eye, &target, 1, 0.1f, 1, 0.1f, 0.0f);
    EXPECT_NE(ctrl->GetFlags() & CAMVIEW_ARRIVED, 0);
    EXPECT_VEC_NEAR(Eye(ctrl->GetCamera()), eye, 1e-4f);
    EXPECT_VEC_NEAR(Target(ctrl->GetCamera()), target, 1e-4f);
}

TEST_F(CameraWorkTest, TargetStraightAboveTheEyeIsShifted) {
    driver->AddCameraViews(1);
    CCameraCtrl* ctrl = driver->View(0);
    CountingWork* work = GameTaskCreate<CountingWork>(ctrl, 1);
    xgCameraSetUpXYZ(ctrl->GetCamera(), 0, 1, 0);
    // The view direction is parallel to the up vector here, which leaves the camera no sideways
    // axis, so the target moves 0.01 along x.
    const xgVec3 eye = V(2, 0, 3), above = V(2, 1, 3);
    work->LookAtRolled(&eye, &above, 0);
    EXPECT_VEC_NEAR(Target(ctrl->GetCamera()), V(2.01f, 1, 3), 1e-5f);
    const xgVec3 ahead = V(2, 1, 0);
    work->LookAtRolled(&eye, &ahead, 0);
    EXPECT_VEC_NEAR(Target(ctrl->GetCamera()), ahead, 1e-5f);
}

TEST_F(CameraWorkTest, PullBackPlacesAPointAlongTheDirection) {
    driver->AddCameraViews(1);
    CountingWork* work = GameTaskCreate<CountingWork>(driver->View(0), 8);
    const xgVec3 a = V(1, 2, 3), b = V(1, 2, 13);
    xgVec3 out;
    // The distance counts from a toward b, here +z, so -32 lands at 3 - 32 = -29, on the far side
    // of a.
    work->PullBack(&a, &b, &out, -32.0f);
    EXPECT_VEC_NEAR(out, V(1, 2, -29), 1e-5f);
    work->PullBack(&a, &a, &out, 5.0f);  // no direction: stays at a
    EXPECT_VEC_NEAR(out, a, 0.0f);
}

}  // namespace
