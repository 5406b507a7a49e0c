/*
 * Drives camera works through a test driver and compares the resulting camera state with fixed
 * numbers, frame by frame. Most tests place fighters, add views, queue a work by number on a
 * view's CCameraCtrl and then step the driver, which runs the work. The numbers pick the
 * behaviour: 11 is a jump, 12 a slide, 15 a hold, 20 a glide to an override, and 5 a hit shake
 * held in a separate overlay slot. The work object is fetched from the controller after a step,
 * and a static_cast relies on that number-to-class pairing.
 */
#include "tests/game/camera/camera_fixture.h"

#include "game/camera/camera_works_hit_shake.h"
#include "game/camera/camera_works_jump.h"
#include "game/camera/camera_works_look.h"

namespace {

using CameraWorksTest = CameraTest;

TEST_F(CameraWorksTest, JumpFocusOnViewZeroOnly) {
    TestZp* own0 = MakeFighter(0, V(0, 0, 0));
    MakeFighter(1, V(0, 0, -100));
    driver->AddCameraViews(2);
    for (TestZp* zp : {own0, static_cast<TestZp*>(CCharaMgr::GetZpByPlayer(1))}) SetMovePhase(zp, 1);
    driver->View(0)->RequestWork(11, 0, 0);
    // Both views get the same work and both fighters are in phase 1, so the differing focus
    // requests below come from which view it is.
    driver->View(1)->RequestWork(11, 0, 0);
    driver->Step();
    EXPECT_EQ(driver->View(1)->GetFocusRequest(), 0);
    EXPECT_EQ(driver->View(0)->GetFocusRequest(), 1);
    driver->Step();
    EXPECT_EQ(driver->View(0)->IsFocusActive(), 1);
    // Phase 3 withdraws the focus request and fixes the field of view instead.
    SetMovePhase(own0, 3);
    driver->Step();
    EXPECT_EQ(driver->View(0)->GetFocusRequest(), 0);
    EXPECT_NE(driver->View(0)->GetFlags() & CAMVIEW_FIXED_FOV, 0);
    // Work 15 takes the place of work 11, which ends the jump.
    driver->View(0)->RequestWork(15, 0, 0);
    driver->Step();
    EXPECT_EQ(driver->View(0)->GetFlags() & CAMVIEW_FIXED_FOV, 0);  // the destructor gave it back
}

TEST_F(CameraWorksTest, DistanceClosesInStepsOfTwoAndNeverPassesMinusFour) {
    TestZp* own = MakeFighter(0, V(0, 0, 0));
    MakeFighter(1, V(0, 0, -100));
    driver->AddCameraViews(1);
    CCameraCtrl* ctrl = driver->View(0);
    SetMovePhase(own, 2);
    ctrl->RequestWork(11, 0, 0);
    driver->Step();
    auto* jump = static_cast<CCamWorkJump*>(ctrl->GetMainWork());
    ASSERT_NE(jump, nullptr);
    std::vector<float> distances;
    for (int i = 0; i < 30; ++i) {
        // Each sample is read before its step, so distances[i] is the value after i + 1 frames.
        // From -32 at index 9, fourteen steps of 2 reach -4 at index 23, and the remaining samples
        // show it stays there.
        distances.push_back(jump->GetDistance());
        driver->Step();
    }
    // Ten frames of timer, then 2 a frame up to -4.
    EXPECT_FLOAT_EQ(distances[0], -32.0f);
    EXPECT_FLOAT_EQ(distances[9], -32.0f);
    EXPECT_FLOAT_EQ(distances[10], -30.0f);
    EXPECT_FLOAT_EQ(distances[11], -28.0f);
    for (float d : distances) EXPECT_LE(d, -4.0f);
    EXPECT_FLOAT_EQ(distances.back(), -4.0f);
    // Phase 3 straight from phase 2 restarts the 10-frame timer before the eye backs out.
    SetMovePhase(own, 3);
    driver->Step();
    EXPECT_NEAR(jump->GetTimer(), 9.0f, 1e-5f);
    EXPECT_FLOAT_EQ(jump->GetDistance(), -4.0f);
    // These nine frames use up the timer's remaining 9, so the distance first moves on the frame
    // after them, from -4 to -6.
    driver->Step(9);
    EXPECT_FLOAT_EQ(jump->GetDistance(), -4.0f);
    driver->Step();
    EXPECT_FLOAT_EQ(jump->GetDistance(), -6.0f);
}

TEST_F(CameraWorksTest, RollSettlesAndSnapsBack) {
    TestZp* own = MakeFighter(0, V(0, 0, 0));
    MakeFighter(1, V(0, 0, -100));
    driver->AddCameraViews(1);
    CCameraCtrl* ctrl = driver->View(0);
    SetMovePhase(own, 1);
    ctrl->RequestWork(12, 0, 0);
    driver->Step(25);
    auto* slide = static_cast<CCamWorkSlide*>(ctrl->GetMainWork());
    ASSERT_NE(slide, nullptr);
    // The roll settles near 31 degrees, away from a nonzero cover side.
    EXPECT_NEAR(slide->GetRoll(), own->GetCoverSide() != 0 ? -31.35f : 31.35f, 0.2f);
    SetMovePhase(own, 4);
    // Gives the roll a nonzero value, so the 0 read after one frame shows that phase 4 resets it
    // at once rather than easing it out.
    slide->SetRoll(1.0f, 3.0f);
    driver->Step();
    EXPECT_FLOAT_EQ(slide->GetRoll(), 0.0f);
    // The slide backs out at once in phase 4.
    const float before = slide->GetDistance();
    driver->Step();
    // The retreat stops at -32: from -20 the next value is -22, but from -31 it is -32, not -33.
    EXPECT_FLOAT_EQ(slide->GetDistance(), std::max(before - 2.0f, -32.0f));
}

TEST_F(CameraWorksTest, HitShakeAmplitudeAndDecay) {
    MakeFighter(0, V(0, 0, 0));
    driver->AddCameraViews(1);
    CCameraCtrl* ctrl = driver->View(0);
    const struct {
        int32_t strength;
        float amplitude;
    } cases[] = {{0, 0.2f}, {300, 0.4f}, {900, 0.8f}};
    for (const auto& c : cases) {
        CCamWorkHitShake shake(ctrl, c.strength, 1);
        EXPECT_FLOAT_EQ(shake.GetAmplitude(), c.amplitude);
        EXPECT_FLOAT_EQ(shake.GetSwingStep(), 60.0f);
    }
    ctrl->RequestWork(5, 0, 1);
    driver->Step();
    auto* shake = static_cast<CCamWorkHitShake*>(ctrl->GetOverlayWork());
    ASSERT_NE(shake, nullptr);
    driver->Step(5);  // six frames of 60 degrees: one cycle; the fighter is not reacting
    EXPECT_EQ(shake->GetCycles(), 1);
    EXPECT_FLOAT_EQ(shake->GetAmplitude(), 0.16f);
    EXPECT_NE(shake->GetStatus() & GAME_TASK_FINISHED, 0u);
    // A finished shake stays in the overlay slot until the next step, so its fields must be read
    // before this one.
    driver->Step();
    EXPECT_EQ(ctrl->GetOverlayWork(), nullptr);  // reaped
    EXPECT_EQ(ctrl->GetOverlayType(), 0);
    EXPECT_EQ(ctrl->GetPreviousOverlayType(), 5);
}

TEST_F(CameraWorksTest, HeadHitRollsAndTheEndTurnsBack) {
    MakeFighter(0, V(0, 0, 0));
    driver->AddCameraViews(1);
    CCameraCtrl* ctrl = driver->View(0);
    XgCamera* camera = ctrl->GetCamera();
    const xgVec3 eye = V(0, 10, 20), target = V(0, 10, 0);
    xgCameraLookAt(camera, &eye, &target, 0);
    for (int32_t kind : {2, 13, 14}) {
        SCOPED_TRACE(kind);
        // Calc is called directly, without the driver, so the test owns the shake and its delete
        // runs the destructor that undoes the roll.
        auto* shake = GameTaskCreate<CCamWorkHitShake>(ctrl, 100, kind);
        shake->Calc();
        EXPECT_NE(xgCameraGetRoll(camera), 0);
        EXPECT_VEC_NEAR(Target(camera), target, 1e-5f);
        delete shake;
        xgVec3 up;
        xgCameraGetUp(camera, &up);
        EXPECT_VEC_NEAR(up, V(0, 1, 0), 1e-6f);
        // Clears the camera's roll so that the next kind's nonzero check can't pass on what this
        // one left.
        xgCameraSetRoll(camera, 0);
    }
    auto* shake = GameTaskCreate<CCamWorkHitShake>(ctrl, 100, 7);
    for (int i = 0; i < 3; ++i) shake->Calc();
    // Kind 7 moves the target sideways or vertically, and its destructor brings the target back to
    // within 0.01.
    EXPECT_GT(std::fabs(Target(camera).x) + std::fabs(Target(camera).y - 10.0f), 1e-4f);
    delete shake;
    EXPECT_VEC_NEAR(Target(camera), target, 0.01f);
}

TEST_F(CameraWorksTest, LookAtGlidesAQuarterAFrameThenArrives) {
    driver->AddCameraViews(1);
    CCameraCtrl* ctrl = driver->View(0);
    const xgVec3 eye = V(0, 10, 40), target = V(0, 10, 0);
    xgCameraLookAt(ctrl->GetCamera(), &eye, &target, 0);
    ctrl->Finish();  // carried as from the last frame
    driver->Step();
    const xgVec3 eyeGoal = V(0, 10, 0), targetGoal = V(0, 10, -40);
    ctrl->SetOverride(&eyeGoal, &targetGoal);
    ctrl->RequestWork(20, 0, 0);
    driver->Step();
    EXPECT_EQ(ctrl->IsMotionActive(), 1);
    // A quarter of the 40 units to the goal is 10, so the eye goes from 40 to 30 in the first
    // frame.
    EXPECT_NEAR(Eye(ctrl->GetCamera()).z, 30.0f, 1e-3f);
    EXPECT_EQ(ctrl->GetWork20Value(), 0);
    int frames = 1;
    // The limit of 40 ends the loop even if the glide never reports arrival, and the check below
    // then fails.
    for (; frames < 40 && ctrl->GetWork20Value() == 0; ++frames) driver->Step();
    EXPECT_EQ(ctrl->GetWork20Value(), 1);
    EXPECT_GT(frames, 5);
    EXPECT_LT(frames, 30);
    // Quarter steps alone would leave about 0.0095 of the 40 units after 29 frames, so this
    // tolerance needs a final jump onto the goal.
    EXPECT_VEC_NEAR(Eye(ctrl->GetCamera()), eyeGoal, 1e-4f);
    EXPECT_VEC_NEAR(Target(ctrl->GetCamera()), targetGoal, 1e-4f);
}

TEST_F(CameraWorksTest, HoldKeepsTheCamera) {
    MakeFighter(0, V(0, 0, 0));
    driver->AddCameraViews(1);
    CCameraCtrl* ctrl = driver->View(0);
    const xgVec3 eye = V(3, 10, 40), target = V(0, 12, 0);
    xgCameraLookAt(ctrl->GetCamera(), &eye, &target, 0);
    ctrl->Finish();  // carried as from the last frame
    ctrl->RequestWork(15, 0, 0);
    driver->Step(5);
    // Shows the hold has really started, so the unchanged camera is not just the result of no work
    // running.
    EXPECT_NE(ctrl->GetMainWork()->GetStatus() & GAME_TASK_STARTED, 0u);
    EXPECT_VEC_NEAR(Eye(ctrl->GetCamera()), eye, 1e-4f);
    EXPECT_VEC_NEAR(Target(ctrl->GetCamera()), target, 1e-4f);
}

}  // namespace
