// Two views over a fight on a moving floor inside box walls, with requests
// as the match task makes them from the fighters' states.
#include "tests/game/camera/camera_fixture.h"

#include <cmath>

namespace {

using CameraStageTest = CameraTest;

constexpr float kHalf = 60.0f;  // the walls' inner faces

// The match task's choice of a view's work from its fighter's state.
int32_t MatchChoice(CZp* zp) {
    // The order of the tests decides: hiding, waiting or state 28 beats the rest, and a base
    // action beats movement. The inner choices are for a fighter that is not moving, so one both
    // in quick zoom and damaged gets 3, not 10.
    const int32_t a = zp->GetActionStateId();
    if (zp->IsHiding() || zp->IsWaiting() || a == 28) return 4;
    if (zp->IsBaseAction()) return 1;
    if (!zp->IsMoving()) {
        if (a == 29 || a == 30) return 11;
        if (a >= 52 && a <= 54) return 12;
        if (zp->IsQuickZoom()) return 3;
        if (zp->IsDamaged()) return 10;
        return 0;
    }
    return zp->IsAttacking() ? 8 : 9;
}

TEST_F(CameraStageTest, TwoViewsOverAFightStayInsideTheWalls) {
    AddBox(1, {-200, -10, -200}, {200, 0, 200});
    AddBox(8, {-200, -10, -200}, {200, 0, 200});
    // Both groups get the same four walls, since the view tests stop the target at a box of group
    // 4 and the eye at one of group 8.
    for (uint32_t group : {4u, 8u}) {
        AddBox(group, {kHalf, -10, -200}, {kHalf + 4, 100, 200});
        AddBox(group, {-kHalf - 4, -10, -200}, {-kHalf, 100, 200});
        AddBox(group, {-200, -10, kHalf}, {200, 100, kHalf + 4});
        AddBox(group, {-200, -10, -kHalf - 4}, {200, 100, -kHalf});
    }
    TestZp* zp[2] = {MakeFighter(0, V(0, 0, 45)), MakeFighter(1, V(0, 0, -45))};
    driver->AddCameraViews(2);
    ASSERT_EQ(CCameraCtrl::ResetAll(), 1);
    const int32_t script[] = {ZP_ST_BASE_WAIT,   ZP_ST_JUMP_ATTACK,    ZP_ST_SLIDE_LOOP,
                              ZP_ST_BASE_DAMAGE, ZP_ST_COUNTER_ATTACK, ZP_ST_SLIDE_END};
    int32_t requested[2] = {-1, -1};
    bool sawWork[2] = {false, false};
    for (int frame = 0; frame < 240; ++frame) {
        SCOPED_TRACE(frame);
        xgMatrix floor;
        xgMatrixUnit(&floor);
        floor.m[12] = 5.0f * std::sin(float(frame) * 0.05f);
        driver->SetFloorMatrix(floor);
        for (int32_t i = 0; i < 2; ++i) {
            // Each fighter swings up to 30 to the side at 45 from the middle. A follow eye 32
            // straight behind it would stand near 77, past the wall at 60, so the clamp has to
            // act.
            const xgVec3 at = V(30.0f * std::sin(float(frame) * 0.03f + float(i)), 0, i == 0 ? 45.0f : -45.0f);
            zp[i]->SetPosition(&at);
            if (frame % 40 == 0) SetState(zp[i], script[(frame / 40 + i) % 6]);
            SetMovePhase(zp[i], 1 + (frame % 40) / 10);
            CCameraCtrl* ctrl = driver->View(i);
            const int32_t w = MatchChoice(zp[i]);
            // A choice is asked for once, not every frame while the view still runs another work.
            if (w != ctrl->GetMainType() && w != requested[i]) {
                ctrl->RequestWork(w, 0, 0);
                requested[i] = w;
            }
            // Comes after the match choice and leaves requested as it was; at frame 25 the last
            // argument is 1 + 11 = 12.
            if (frame % 50 == 25) ctrl->RequestWork(5, frame, 1 + frame % 14);
        }
        driver->Step();
        for (int32_t i = 0; i < 2; ++i) {
            if (driver->View(i)->GetMainWork()) sawWork[i] = true;
            const xgVec3 eye = Eye(driver->View(i)->GetCamera());
            ASSERT_TRUE(std::isfinite(eye.x) && std::isfinite(eye.y) && std::isfinite(eye.z));
            EXPECT_LT(std::fabs(eye.x), kHalf + 0.01f) << "view " << i;
            EXPECT_LT(std::fabs(eye.z), kHalf + 0.01f) << "view " << i;
        }
    }
    // Without these, the wall checks could pass on a camera that no work ever moved.
    EXPECT_TRUE(sawWork[0]);
    EXPECT_TRUE(sawWork[1]);
}

}  // namespace
