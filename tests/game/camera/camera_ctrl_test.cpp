/*
 * Drives camera controllers one frame at a time and checks what they leave behind: the works they
 * hold, their field of view, the camera's eye and target, and the state kept per view. A test sets
 * fighters, views and action states first, files a request with RequestWork, and lets
 * driver->Step() take it up. Main, overlay and motion works sit in separate slots, each with its
 * own type, so a test can tell which slot a request reached. Checks placed before a Step see only
 * the request; those after it see its effect.
 */
#include "tests/game/camera/camera_fixture.h"

#include "game/camera/camera_works_look.h"
#include "game/stage/play_root_query.h"

namespace {

using CameraCtrlTest = CameraTest;

TEST_F(CameraCtrlTest, StartParksTheCameraAboveTheStageUntilTheStartFlag) {
    CCameraCtrl* ctrl = CCameraCtrl::Create(driver->Root(), 0);
    ASSERT_NE(ctrl, nullptr);
    XgCamera* camera = CCameraMgr::GetCameraN(4, 0);
    EXPECT_VEC_NEAR(Eye(camera), V(0, 100000.0f, 0), 0.0f);
    EXPECT_VEC_NEAR(Target(camera), V(0, 100000.0f, -1.0f), 0.0f);
    // The camera's field of view and the controller's own are separate values, 6006 and 6007 here,
    // so each is checked against its own number.
    EXPECT_EQ(xgCameraGetFov(camera), 6006);
    EXPECT_EQ(ctrl->GetCtrlFov(), 6007);
    // Without the start flag, frames may pass but the controller stays in state 0; the first frame
    // after SetStart(1) moves it to state 1 and sets the started bit.
    driver->Step(2);
    EXPECT_EQ(ctrl->GetState(), 0);
    EXPECT_EQ(ctrl->GetStatus() & GAME_TASK_STARTED, 0u);
    ctrl->SetStart(1);
    driver->Step();
    EXPECT_EQ(ctrl->GetState(), 1);
    EXPECT_NE(ctrl->GetStatus() & GAME_TASK_STARTED, 0u);
}

TEST_F(CameraCtrlTest, FovNarrowsOnAStaggeredTargetAndReturns) {
    TestZp* own = MakeFighter(0, V(0, 0, 0));
    TestZp* rival = MakeFighter(1, V(0, 0, -100));
    driver->AddCameraViews(1);
    CCameraCtrl* ctrl = driver->View(0);
    SetState(own, ZP_ST_JUMP_ATTACK);  // attacking
    SetState(rival, ZP_ST_BASE_DAMAGE);
    ASSERT_TRUE(own->IsAttacking());
    ASSERT_TRUE(rival->IsDamaged());
    // A level of 1 or less fixes the goal at 4187, the value on which the sequence below has to
    // settle.
    ASSERT_LE(rival->GetStaggerLevel(), 1);
    std::vector<int32_t> fovs;
    for (int i = 0; i < 7; ++i) {
        driver->Step();
        fovs.push_back(ctrl->GetCtrlFov());
    }
    // Each frame closes the gap by 364: 6007 - 364 = 5643, and five such steps (1820) land exactly
    // on 4187, where it holds.
    EXPECT_EQ(fovs, (std::vector<int32_t>{5643, 5279, 4915, 4551, 4187, 4187, 4187}));
    EXPECT_EQ(xgCameraGetFov(ctrl->GetCamera()), 4187);
    SetState(rival, ZP_ST_BASE_WAIT);
    // Widening uses the same step: four frames give 4187 + 4 * 364 = 5643. A fifth reaches 6007
    // and the sixth must not overshoot it.
    driver->Step(4);
    EXPECT_EQ(ctrl->GetCtrlFov(), 5643);
    driver->Step(2);
    EXPECT_EQ(ctrl->GetCtrlFov(), 6007);
}

TEST_F(CameraCtrlTest, FovGoalsByStaggerLevel) {
    // Levels below 1 share the goal of level 1 and levels above 4 that of level 4, so -3 and 9
    // test both ends.
    const struct {
        int32_t level, goal;
    } cases[] = {{-3, 4187}, {0, 4187}, {1, 4187}, {2, 3277}, {3, 2367}, {4, 1456}, {9, 1456}};
    for (const auto& c : cases) EXPECT_EQ(CCameraCtrl::FovGoalOfLevel(c.level), c.goal) << "level " << c.level;
}

TEST_F(CameraCtrlTest, TheLaterRequestOfAFrameWins) {
    MakeFighter(0, V(0, 0, 0));
    MakeFighter(1, V(0, 0, -100));
    driver->AddCameraViews(1);
    CCameraCtrl* ctrl = driver->View(0);
    ctrl->RequestWork(11, 0, 0);
    // Only one main request is kept between frames: 15 overwrites 11 before the Step, so type 11
    // is never started.
    ctrl->RequestWork(15, 0, 0);
    driver->Step();
    EXPECT_EQ(ctrl->GetMainType(), 15);
    EXPECT_NE(ctrl->GetMainWork(), nullptr);
    EXPECT_EQ(ctrl->GetMainWork()->GetWorkType(), 15);
    EXPECT_EQ(ctrl->IsRequestPending(), 0);
}

// A hit shake in the same frame as a main request no longer replaces it.
TEST_F(CameraCtrlTest, AnOverlayRequestKeepsTheMainRequestOfTheFrame) {
    MakeFighter(0, V(0, 0, 0));
    MakeFighter(1, V(0, 0, -100));
    driver->AddCameraViews(1);
    CCameraCtrl* ctrl = driver->View(0);
    ctrl->RequestWork(12, 0, 0);
    ctrl->RequestWork(5, 100, 3);
    // Type 5 goes to the overlay request, which has its own pending flag, so the waiting 12 is
    // untouched and one frame starts both works.
    EXPECT_EQ(ctrl->GetRequestedType(), 12);
    driver->Step();
    EXPECT_EQ(ctrl->GetMainType(), 12);
    EXPECT_NE(ctrl->GetMainWork(), nullptr);
    EXPECT_EQ(ctrl->GetOverlayType(), 5);
    EXPECT_NE(ctrl->GetOverlayWork(), nullptr);
    EXPECT_EQ(ctrl->IsRequestPending(), 0);
    EXPECT_EQ(ctrl->IsOverlayRequestPending(), 0);
}

TEST_F(CameraCtrlTest, AMotionRequestOverALiveMotionWorkTakesTwoFrames) {
    MakeFighter(0, V(0, 0, 0));
    driver->AddCameraViews(1);
    CCameraCtrl* ctrl = driver->View(0);
    ctrl->RequestWork(20, 0, 0);
    driver->Step();
    CCameraWork* first = ctrl->GetMotionWork();
    ASSERT_NE(first, nullptr);
    ctrl->RequestWork(20, 0, 0);
    driver->Step();
    // The first frame only removes the live work and leaves the request pending; the next frame
    // fills the empty slot. Code that reads GetMotionWork() in between must expect null.
    EXPECT_EQ(ctrl->GetMotionWork(), nullptr);
    EXPECT_EQ(ctrl->IsRequestPending(), 1);
    driver->Step();
    EXPECT_NE(ctrl->GetMotionWork(), nullptr);
    EXPECT_EQ(ctrl->GetMotionType(), 20);
    EXPECT_EQ(ctrl->IsRequestPending(), 0);
}

// When the match sets the finished bit on a motion work, the controller
// reaps it and asks for the work the fighter's state calls for, only when it
// differs from the main type (15, the hold work).
TEST_F(CameraCtrlTest, AfterAMotionWorkTheChosenTypeIsRequestedOnlyWhenItDiffers) {
    const struct {
        int32_t state;
        int32_t chosen;
    } cases[] = {
        {ZP_ST_BASE_WAIT, 4},  {ZP_ST_BASE_HIDE, 4},    {ZP_ST_GO_OFF_RECOVER, 4},  {ZP_ST_MOVE_RECOVER, 15},
        {ZP_ST_HEAD_SHOT, 15}, {ZP_ST_BASE_DAMAGE, 10}, {ZP_ST_QUICK_ZOOM_LOOP, 3}, {ZP_ST_MOVE_LOOP, 9},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "state " << c.state);
        // The explicit reset destroys the old driver before the new one is built; with the
        // assignment alone, both would exist for a moment.
        driver.reset();
        driver = std::make_unique<testkit::StageDriver>();
        TestZp* zp = MakeFighter(0, V(0, 0, 0));
        driver->AddCameraViews(1);
        CCameraCtrl* ctrl = driver->View(0);
        // Type 15 becomes the main type before the motion work starts, so a state whose chosen
        // type is also 15 must leave no request after the reap.
        ctrl->RequestWork(15, 0, 0);
        driver->Step();
        ctrl->RequestWork(20, 0, 0);
        driver->Step();
        ASSERT_NE(ctrl->GetMotionWork(), nullptr);
        SetState(zp, c.state);
        EXPECT_EQ(ctrl->ChooseWorkType(), c.chosen);
        // The bit is added to the current status so that the work's other status bits survive.
        ctrl->GetMotionWork()->SetStatus(ctrl->GetMotionWork()->GetStatus() | GAME_TASK_FINISHED);
        driver->Step();
        EXPECT_EQ(ctrl->GetMotionWork(), nullptr);
        EXPECT_EQ(ctrl->GetMotionType(), 0);
        if (c.chosen == 15) {
            EXPECT_EQ(ctrl->IsRequestPending(), 0);
            EXPECT_EQ(ctrl->GetMainType(), 15);
        } else {
            EXPECT_EQ(ctrl->GetMainType(), c.chosen);  // requested in the reap, taken in the same frame
        }
        // Each pass makes its own fighter for player 0, so this one is deleted here, after the
        // driver has gone.
        driver.reset();
        delete zp;
    }
}

TEST_F(CameraCtrlTest, ViewZeroHidesItsFighterWhenTheCameraComesCloseAndAlwaysUnderTheZoomWork) {
    TestZp* zp = MakeFighter(0, V(0, 0, 0));
    driver->AddCameraViews(1);
    CCameraCtrl* ctrl = driver->View(0);
    // The limit is exclusive: 4.99 hides the fighter and 5.0 shows it. Type 2 hides it at every
    // listed distance, even 5000.
    const struct {
        int32_t mainType;
        float distance;
        int32_t visible;
    } cases[] = {{15, 3.0f, 0}, {15, 4.99f, 0}, {15, 5.0f, 1}, {15, 50.0f, 1},
                 {2, 0.0f, 0},  {2, 3.0f, 0},   {2, 50.0f, 0}, {2, 5000.0f, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.mainType << " distance " << c.distance);
        ctrl->RequestWork(c.mainType, 0, 0);  // the zoom work's slot stays empty, its type holds
        driver->Step();
        ASSERT_EQ(ctrl->GetMainType(), c.mainType);
        // The fighter stands at the origin, so the eye's z is the distance. The eye is placed
        // after the Step and the update called directly, so no frame can move the camera in
        // between.
        const xgVec3 eye = V(0, 0, c.distance);
        xgCameraSetPosition(ctrl->GetCamera(), &eye);
        ctrl->UpdateFighterVisibility();
        EXPECT_EQ(zp->IsVisible(), c.visible);
    }
}

TEST_F(CameraCtrlTest, BadRequestsAndIndicesGiveNeutralResults) {
    MakeFighter(0, V(0, 0, 0));
    // View indices run from 0 to 2, so 3 and -1 are the nearest values outside on either side.
    EXPECT_EQ(CCameraCtrl::Create(driver->Root(), 3), nullptr);
    EXPECT_EQ(CCameraCtrl::Create(driver->Root(), -1), nullptr);
    driver->AddCameraViews(1);
    CCameraCtrl* ctrl = driver->View(0);
    ctrl->RequestWork(15, 0, 0);
    driver->Step();
    for (int32_t type : {-1, 22, 1000}) {
        SCOPED_TRACE(type);
        ctrl->RequestWork(type, 7, 8);
        driver->Step(2);
        EXPECT_EQ(ctrl->IsRequestPending(), 1);  // kept without effect until replaced
        EXPECT_EQ(ctrl->GetMainType(), 15);
        EXPECT_NE(ctrl->GetMainWork(), nullptr);
    }
    // This replaces the 1000 still pending from the loop. Type 21 is used up within one frame,
    // unlike the out-of-range types, and the main work stays 15.
    ctrl->RequestWork(21, 0, 0);  // ignored
    driver->Step();
    EXPECT_EQ(ctrl->IsRequestPending(), 0);
    EXPECT_EQ(ctrl->GetMainType(), 15);
    EXPECT_EQ(CCameraCtrl::GetViewCamera(3), nullptr);
    EXPECT_EQ(CCameraCtrl::GetViewScreen(-1), nullptr);
}

TEST_F(CameraCtrlTest, PerViewStateOutlivesAControllerAndEachConstructionResetsIt) {
    CCameraCtrl* ctrl = CCameraCtrl::Create(driver->Root(), 1);
    ASSERT_NE(ctrl, nullptr);
    ctrl->SetFlags(-1, 0x18);
    CCameraView::SetTargetPlayer(1, 2);
    const xgVec3 offset = V(1, 2, 3);
    CCameraView::SetOffsets(nullptr, &offset);
    delete ctrl;
    EXPECT_EQ(CCameraView::GetFlagsOf(1), 0x18);
    EXPECT_EQ(CCameraView::GetTargetPlayerOf(1), 2);
    // Constructing the controller of view 2 also resets what was set for view 1. The default
    // target is player 1 for view 0 and player 0 for views 1 and 2.
    ctrl = CCameraCtrl::Create(driver->Root(), 2);
    ASSERT_NE(ctrl, nullptr);
    EXPECT_EQ(CCameraView::GetFlagsOf(1), 0);
    EXPECT_EQ(CCameraView::GetTargetPlayerOf(0), 1);
    EXPECT_EQ(CCameraView::GetTargetPlayerOf(1), 0);
    EXPECT_EQ(CCameraView::GetTargetPlayerOf(2), 0);
}

TEST_F(CameraCtrlTest, AccessorsAreNullBeforeAMatchAndAnswerWithControllers) {
    EXPECT_EQ(CCameraCtrl::GetMainCamera(), nullptr);
    EXPECT_EQ(CCameraCtrl::GetSubCamera(), nullptr);
    EXPECT_EQ(CCameraCtrl::GetMainScreen(), nullptr);
    EXPECT_EQ(CCameraCtrl::GetViewCamera(0), nullptr);
    // ResetAll reports 0 while there are no controllers and 1 once the views exist.
    EXPECT_EQ(CCameraCtrl::ResetAll(), 0);
    driver->AddCameraViews(2);
    EXPECT_EQ(CCameraCtrl::GetMainCamera(), CCameraMgr::GetCameraN(4, 0));
    EXPECT_EQ(CCameraCtrl::GetSubCamera(), CCameraMgr::GetCameraN(4, 1));
    EXPECT_EQ(CCameraCtrl::GetMainScreen(), CCameraMgr::GetScreen(4));
    EXPECT_EQ(CCameraCtrl::GetViewCamera(2), nullptr);
    EXPECT_EQ(PlayRootGetMainCamera(), CCameraMgr::GetCameraN(4, 0));
    EXPECT_EQ(CCameraCtrl::ResetAll(), 1);
}

TEST_F(CameraCtrlTest, ResetAllSnapsEachViewBehindItsFighter) {
    MakeFighter(0, V(0, 0, 0));
    MakeFighter(1, V(0, 0, -100));
    driver->AddCameraViews(2);
    ASSERT_EQ(CCameraCtrl::ResetAll(), 1);
    // View 0: eye at its fighter pulled back 32 from the target (y 18 over the floor at 0).
    const xgVec3 eye = Eye(CCameraCtrl::GetMainCamera());
    // The 32 units run along the sloping line from target to fighter, 100 in z and 18 in height,
    // about 101.61 long. The share in z is 32 * 100 / 101.61, about 31.49, rather than the full
    // 32.
    EXPECT_NEAR(eye.z, 32.0f * 100.0f / std::sqrt(100.0f * 100.0f + 18.0f * 18.0f), 0.01f);
    EXPECT_VEC_NEAR(Target(CCameraCtrl::GetMainCamera()), V(0, 18.0f, -100.0f), 1e-4f);
    // View 1 looks the other way, at player 0 standing at the origin, again 18 above the floor.
    EXPECT_VEC_NEAR(Target(CCameraCtrl::GetSubCamera()), V(0, 18.0f, 0), 1e-4f);
}

TEST_F(CameraCtrlTest, FocusIsHandedToThePostEffect) {
    driver->AddCameraViews(1);
    CCameraCtrl* ctrl = driver->View(0);
    ctrl->SetFocusRequest(1, 0.95f);
    // The request and the active state are separate: setting or clearing the request is checked on
    // IsFocusActive() after one more frame.
    driver->Step();
    EXPECT_EQ(ctrl->IsFocusActive(), 1);
    ctrl->ClearFocusRequest();
    driver->Step();
    EXPECT_EQ(ctrl->IsFocusActive(), 0);
}

TEST_F(CameraCtrlTest, MovingFloorCarriesTheCameraWithNoWork) {
    MakeFighter(0, V(0, 0, 0));
    driver->AddCameraViews(1);
    CCameraCtrl* ctrl = driver->View(0);
    const xgVec3 eye = V(0, 10, 20), target = V(0, 10, 0);
    xgCameraLookAt(ctrl->GetCamera(), &eye, &target, 0);
    ctrl->Finish();  // carried as from the last frame
    // One frame passes with the floor at rest, so the shift checked below belongs to the single
    // Step after SetFloorMatrix.
    driver->Step();
    xgMatrix floor;
    xgMatrixUnit(&floor);
    // Elements 12 and 14 hold the translation in x and z. Eye and target both shift by (5, 0, -3),
    // from (0, 10, 20) to (5, 10, 17) for the eye, so the viewing direction is kept.
    floor.m[12] = 5.0f;
    floor.m[14] = -3.0f;
    driver->SetFloorMatrix(floor);
    driver->Step();
    EXPECT_VEC_NEAR(Eye(ctrl->GetCamera()), V(5, 10, 17), 1e-4f);
    EXPECT_VEC_NEAR(Target(ctrl->GetCamera()), V(5, 10, -3), 1e-4f);
}

}  // namespace
