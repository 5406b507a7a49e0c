/*
 * Checks the geometry of a camera view: where it puts its target and eye, how ground and walls
 * limit them, how it eases toward a goal, and which zoom factor it finds. Most tests place
 * fighters or boxes first and then call one view directly, so the expected points follow from
 * simple coordinates. Offsets are set on the class, not on one view, so a test clears them with
 * ResetGlobals before it reads a target. SetFlags takes a mask of flags to keep, then flags to
 * add: -1 keeps all, and 0, 0 clears.
 */
#include "tests/game/camera/camera_fixture.h"

#include "game/app_math.h"
#include "game/app_screen.h"
#include "game/state/game_state.h"
#include "game/state/play_scene.h"

namespace {

using CameraViewTest = CameraTest;

TEST_F(CameraViewTest, HeldTargetUntilRecomputeIsAsked) {
    MakeFighter(0, V(0, 0, 0));
    TestZp* rival = MakeFighter(1, V(0, 0, -50));
    CCameraView::ResetGlobals();
    CCameraView view(0);
    xgVec3 target;
    view.CalcTarget(&target, 0, 1, 3);
    EXPECT_VEC_NEAR(target, V(0, 18.0f, -50.0f), 1e-4f);
    const xgVec3 moved = V(30, 0, -80);
    rival->SetPosition(&moved);
    view.SetFlags(-1, CAMVIEW_IN_COVER);
    view.CalcTarget(&target, 0, 1, 3);
    EXPECT_VEC_NEAR(target, V(0, 18.0f, -50.0f), 1e-4f);  // held
    // The mask -1 keeps CAMVIEW_IN_COVER set, so this shows that a recompute overrides the hold.
    view.SetFlags(-1, CAMVIEW_RECOMPUTE);
    view.CalcTarget(&target, 0, 1, 3);
    EXPECT_VEC_NEAR(target, V(30, 18.0f, -80.0f), 1e-4f);
}

// In story play, scenes of kinds 8-10 put the target 18 above the fighter's
// point itself, not above the floor under it.
TEST_F(CameraViewTest, StoryKindsEightToTenRaiseTheTargetFromThePoint) {
    AddBox(1, {-500, -10, -500}, {500, 0, 500});
    // Both stand 4 above the floor: either may be the view's target.
    MakeFighter(0, V(0, 4, 0));
    MakeFighter(1, V(10, 4, -50));
    int32_t raised = -1, other = -1;
    // Scenes are picked by kind, not by fixed numbers; an index stays -1 if no scene fits, and the
    // asserts below stop the test.
    for (int32_t scene = 0; scene < PLAY_SCENE_COUNT; ++scene) {
        const int32_t kind = PlayScene::GetKind(scene);
        if (raised < 0 && kind >= 8 && kind <= 10) raised = scene;
        if (other < 0 && kind == 0) other = scene;
    }
    ASSERT_GE(raised, 0);
    ASSERT_GE(other, 0);
    struct Row {
        int32_t scene;
        int32_t playKind;
        float pointY;  // the target point's height above the floor at 0
    };
    GameState::SetByte(SHARED_PLAY_KIND, 0);
    ASSERT_EQ(GameState::GetByte(SHARED_PLAY_KIND), 0);
    xgVec3 point;
    CCharaMgr::GetZpByPlayer(1)->GetPointPosition(&point, 0);
    // The second row changes the scene and the third the play kind, so each condition is shown to
    // be needed; both then count from the floor at 0 and expect 18.
    for (const Row& r : {Row{raised, 0, point.y}, Row{other, 0, 0.0f}, Row{raised, 1, 0.0f}}) {
        SCOPED_TRACE(testing::Message() << "scene " << r.scene << " play kind " << r.playKind);
        PlayScene::Start(r.scene);
        GameState::SetByte(SHARED_PLAY_KIND, uint8_t(r.playKind));
        CCameraView::ResetGlobals();
        CCameraView view(1);  // not view 0, which may take a stored target
        xgVec3 target;
        view.CalcTarget(&target, 0, 0, 3);
        EXPECT_NEAR(target.y, r.pointY + 18.0f, 1e-4f);
    }
    GameState::SetByte(SHARED_PLAY_KIND, 0);
    PlayScene::Reset();
}

TEST_F(CameraViewTest, TargetStandsEighteenAboveTheFloorUnderTheFighter) {
    AddBox(1, {-500, -10, -500}, {500, 0, 500});
    MakeFighter(0, V(0, 0, 0));
    MakeFighter(1, V(10, 4, -50));
    CCameraView::ResetGlobals();
    CCameraView view(0);
    xgVec3 target;
    // The rival stands at y 4, but the floor under it is at 0, so the target is at 18 and not 22.
    view.CalcTarget(&target, 0, 0, 3);
    EXPECT_VEC_NEAR(target, V(10, 18.0f, -50.0f), 1e-4f);
    const xgVec3 offset = V(0, 5, 0);
    CCameraView::SetOffsets(nullptr, &offset);
    view.CalcTarget(&target, 0, 1, 3);
    EXPECT_NEAR(target.y, 23.0f, 1e-4f);
    xgVec3 eye;
    view.CalcEye(&eye, 0);  // point 0 also stands on the floor
    EXPECT_VEC_NEAR(eye, V(0, 18.0f, 0), 1e-4f);
}

TEST_F(CameraViewTest, GroundClamp) {
    CCameraView view(0);
    const struct {
        bool ground;
        // y ends no lower than the ground plus height, or 0 plus height where there is no ground:
        // with the box top at 2, y 1 and height 0.5 give 2.5.
        float y, height, expected;
    } cases[] = {{false, -5.0f, 1.0f, 1.0f},
                 {false, 3.0f, 1.0f, 3.0f},
                 {true, -5.0f, 1.0f, 3.0f},
                 {true, 1.0f, 0.5f, 2.5f},
                 {true, 9.0f, 1.0f, 9.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.ground << " " << c.y);
        // The box stays for the later rows, so the rows without ground must come first.
        if (c.ground && CCollStage::GetCount(8) == 0) AddBox(8, {-50, -10, -50}, {50, 2, 50});
        xgVec3 p = V(1, c.y, 1);
        view.ClampToGround(&p, c.height);
        EXPECT_FLOAT_EQ(p.y, c.expected);
    }
    view.SetFlags(-1, CAMVIEW_NO_GROUND);
    xgVec3 p = V(1, -5, 1);
    view.ClampToGround(&p, 1.0f);
    EXPECT_FLOAT_EQ(p.y, -5.0f);
    view.SetFlags(0, 0);
}

TEST_F(CameraViewTest, WallClampsKeepTheTargetHeightAndLiftTheEye) {
    AddBox(4, {10, -100, -100}, {12, 100, 100});
    AddBox(8, {-12, -100, -100}, {-10, 100, 100});
    CCameraView view(0);
    CCameraView::ResetGlobals();
    const xgVec3 from = V(0, 5, 0);
    // The wall's face is at x 10 and the target stops 2 short of it, at 8. The straight line has
    // height 5.8 there, but the target keeps its own 7.
    xgVec3 p = V(20, 7, 0);
    view.ClampTargetToWalls(&from, &p);
    EXPECT_VEC_NEAR(p, V(8, 7, 0), 1e-4f);
    xgVec3 near = V(0.0005f, 5, 0);
    view.ClampTargetToWalls(&from, &near);
    EXPECT_VEC_NEAR(near, V(0.0005f, 5, 0), 0.0f);
    view.SetFlags(-1, CAMVIEW_NO_TARGET_WALL);
    p = V(20, 7, 0);
    view.ClampTargetToWalls(&from, &p);
    EXPECT_VEC_NEAR(p, V(20, 7, 0), 0.0f);
    // The eye stops on the face itself, without the target's gap of 2.
    xgVec3 eye = V(-20, 9, 0);
    view.ClampEyeToWalls(&from, &eye);
    EXPECT_NEAR(eye.x, -10.0f, 1e-4f);
    EXPECT_GT(eye.y, 5.0f);
    view.SetFlags(0, 0);
}

TEST_F(CameraViewTest, ApproachSnapsWithinOneUnitAndTwoDegrees) {
    const struct {
        xgVec3 from, to;
        // The share of the gap covered in one call: from z 10 to 14 at 0.25 gives 11.
        float rate;
        // 1 while the result is still short of the goal, 0 once it equals it, also when both
        // points were the same from the start.
        int32_t moving;
        xgVec3 out;
    } cases[] = {
        {V(100, 0, 0), V(100, 0, 0.5f), 0.25f, 0, V(100, 0, 0.5f)},  // 0.5 apart, under 2 degrees: snap
        {V(0, 0, 10), V(0, 0, 14), 0.25f, 1, V(0, 0, 11)},           // 4 apart: a quarter of the way
        {V(1, 0, 0), V(0, 0, 0.5f), 0.5f, 1, V(0.5f, 0, 0.25f)},     // close but far apart in angle
        {V(0, 5, 0), V(0, 5, 0), 0.25f, 0, V(0, 5, 0)},
    };
    for (const auto& c : cases) {
        xgVec3 out;
        EXPECT_EQ(CCameraView::Approach(&out, &c.from, &c.to, c.rate), c.moving);
        EXPECT_VEC_NEAR(out, c.out, 1e-5f);
    }
}

TEST_F(CameraViewTest, ZoomFactorOfScreenDistances) {
    int32_t mode = -1;
    for (int32_t m = 0; m < APP_SCREEN_MODE_COUNT && mode < 0; ++m) {
        int32_t w = 0, h = 0;
        if (AppGetScreenSizeOf(&w, &h, m) && w == 640) mode = m;
    }
    ASSERT_GE(mode, 0);
    ASSERT_TRUE(AppInitScreen(0, nullptr, mode, 640));
    CCameraMgr::Reset();
    CCameraView view(0);
    const xgVec3 a = V(0, 0, -10);
    // Both values fit the distance over 2000 with 1 as the upper limit: 600 gives 0.3, and 4000
    // would give 2.
    EXPECT_FLOAT_EQ(view.GetZoomFactor(&a, &a, 600.0f), 0.3f);
    EXPECT_FLOAT_EQ(view.GetZoomFactor(&a, &a, 4000.0f), 1.0f);
    // A point 100 pixels to the side of a.
    int32_t ax, ay;
    const float pa[3] = {a.x, a.y, a.z};
    ASSERT_EQ(AppProjectToScreen(&ax, &ay, view.GetCamera(), pa), 1);
    xgVec3 b = a;
    // Small steps look for a point exactly 100 pixels from a on the same screen row; if none is
    // met, b stays equal to a and the assert below fails.
    for (float dx = 0.0f; dx < 50.0f; dx += 0.001f) {
        int32_t bx, by;
        const float pb[3] = {a.x + dx, a.y, a.z};
        if (AppProjectToScreen(&bx, &by, view.GetCamera(), pb) && bx - ax == 100 && by == ay) {
            b.x = a.x + dx;
            break;
        }
    }
    ASSERT_NE(b.x, a.x);
    EXPECT_FLOAT_EQ(view.GetZoomFactor(&a, &b, 0.0f), 0.03125f);
    const xgVec3 behind = V(0, 0, 50);
    EXPECT_FLOAT_EQ(view.GetZoomFactor(&a, &behind, 0.0f), 1.0f);
}

TEST_F(CameraViewTest, SingularFloorMatrixMapsToTheOrigin) {
    MakeFighter(0, V(0, 0, 0));
    driver->AddCameraViews(1);
    xgMatrix zero{};
    driver->SetFloorMatrix(zero);
    CCameraView view(0);
    xgVec3 p = V(3, 4, 5);
    // An all-zero matrix has no inverse, so there is no true floor position for p; the origin is
    // the defined, finite result.
    view.ToFloorSpace(&p);
    EXPECT_VEC_NEAR(p, V(0, 0, 0), 0.0f);
    driver->Step(3);  // the controller runs on without a crash
    xgVec3 eye;
    view.GetEye(&eye);
    EXPECT_TRUE(std::isfinite(eye.x) && std::isfinite(eye.y) && std::isfinite(eye.z));
}

}  // namespace
