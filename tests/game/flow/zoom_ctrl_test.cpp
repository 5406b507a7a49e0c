// The zoom target controller: its rules frame by frame from what it sees
// (range classes, tracking, the countdown and the engaged zoom, the hold,
// the choice between a fighter and a gimmick), and its place in the play
// root.
#include <gtest/gtest.h>

#include "game/flow/zoom_ctrl.h"
#include "game/stage/play_root_query.h"
#include "game/state/player_status.h"
#include "tests/game/flow/flow_fixture.h"
#include "tests/game/flow/zoom_frame.h"

namespace {

class ZoomCtrlTest : public FlowTest {
protected:
    void SetUp() override {
        FlowTest::SetUp();
        zoom = TZoomCtrl::Create(root, 0);
        ASSERT_NE(zoom, nullptr);
        const float delays[3] = {kDelay, kDelay, kDelay};
        zoom->Begin(delays);
    }
    // Player 0 out of cover and aiming (tests/game/flow/zoom_frame.h).
    static SZoomFrame Aiming(float units, float pixels) { return ZoomAimingFrame(units, pixels); }
    // Frames of the same view until the zoom engages; -1 when it never does.
    int FramesToEngage(const SZoomFrame& f, int limit) {
        for (int i = 1; i <= limit; ++i) {
            zoom->Update(f);
            if (zoom->IsEngaged()) return i;
        }
        return -1;
    }

    static constexpr float kDelay = 30.0f;
    TZoomCtrl* zoom = nullptr;
};

// The range class of the target's distance sets how near the gun must be:
// 100 pixels in class 0, 50 in class 1 (a target 180 units away), 33.3 in
// class 2.
TEST_F(ZoomCtrlTest, TheRangeClassSetsHowNearTheGunMustBeToTrack) {
    struct Case {
        float units, pixels;
        int32_t rangeClass, result;
    };
    const Case cases[] = {
        {100.0f, 99.0f, 0, 1}, {100.0f, 100.0f, 0, 0}, {180.0f, 49.0f, 1, 1}, {180.0f, 50.0f, 1, 0},
        {249.0f, 49.9f, 1, 1}, {300.0f, 33.0f, 2, 1},  {300.0f, 34.0f, 2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.units << " units, " << c.pixels << " px");
        EXPECT_EQ(zoom->Search(Aiming(c.units, c.pixels)), c.result);
        EXPECT_EQ(zoom->GetRangeClass(), c.rangeClass);
        EXPECT_FLOAT_EQ(zoom->GetTargetPosition().z, -c.units);
        EXPECT_EQ(zoom->GetObjectWord(), 1);
        if (c.result == 1) EXPECT_EQ(zoom->GetTarget(), 2);  // player 1's fighter
    }
}

// The delay counts down while the gun stays on a target that stands still;
// then the zoom engages. A moving target keeps it from engaging.
TEST_F(ZoomCtrlTest, TheCountdownEngagesTheZoomOnATargetThatStandsStill) {
    const SZoomFrame still = Aiming(180.0f, 10.0f);
    EXPECT_EQ(FramesToEngage(still, 100), int(kDelay) + 1);
    EXPECT_FLOAT_EQ(zoom->GetCountdown(), 0.0f);
    EXPECT_EQ(zoom->GetResult(), 1);

    TZoomCtrl* other = TZoomCtrl::Create(root, 1);
    ASSERT_NE(other, nullptr);
    const float delays[3] = {5.0f, 5.0f, 5.0f};
    other->Begin(delays);
    SZoomFrame moving = still;
    moving.fighter.moving = true;
    for (int i = 0; i < 40; ++i) other->Update(moving);
    EXPECT_EQ(other->IsEngaged(), 0);
    EXPECT_FLOAT_EQ(other->GetCountdown(), 0.0f);
}

// A trigger pulled while the countdown runs resets the tracking; one pulled
// before the countdown has started does not.
TEST_F(ZoomCtrlTest, ATriggerPullMidCountdownResetsTheTracking) {
    SZoomFrame f = Aiming(180.0f, 10.0f);
    f.gun.trigger = 1;
    zoom->Update(f);  // the countdown has not started: tracking begins
    EXPECT_EQ(zoom->GetResult(), 1);
    EXPECT_FLOAT_EQ(zoom->GetCountdown(), kDelay - 1.0f);
    f.gun.trigger = 0;
    for (int i = 0; i < 10; ++i) zoom->Update(f);
    EXPECT_FLOAT_EQ(zoom->GetCountdown(), kDelay - 11.0f);
    for (int8_t SNetInput::*byte : {&SNetInput::trigger, &SNetInput::triggerHeld}) {
        SZoomFrame pulled = f;
        pulled.gun.*byte = 1;
        zoom->Update(pulled);
        EXPECT_EQ(zoom->GetResult(), 0);
        EXPECT_EQ(zoom->GetTarget(), 0);
        EXPECT_FLOAT_EQ(zoom->GetCountdown(), kDelay);
        zoom->Update(f);
        zoom->Update(f);
    }
}

// Without bullets, with the gun off the screen, out of the attack, or while
// the camera holds its view, no zoom starts however long the gun stays.
TEST_F(ZoomCtrlTest, AnEmptyMagazineStartsNoZoom) {
    struct Case {
        const char* name;
        void (*change)(SZoomFrame*);
    };
    const Case cases[] = {
        {"empty magazine", [](SZoomFrame* f) { f->bullets = 0; }},
        {"gun off the screen", [](SZoomFrame* f) { f->gun.onScreen = 0; }},
        {"not attacking", [](SZoomFrame* f) { f->attacking = false; }},
        {"cannot zoom", [](SZoomFrame* f) { f->canZoom = false; }},
        {"camera holds its view", [](SZoomFrame* f) { f->zoomLock = true; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SZoomFrame f = Aiming(100.0f, 5.0f);
        c.change(&f);
        EXPECT_EQ(FramesToEngage(f, 120), -1);
        EXPECT_EQ(zoom->GetResult(), 0);
        EXPECT_EQ(zoom->GetTarget(), 0);
        EXPECT_FLOAT_EQ(zoom->GetCountdown(), kDelay);
    }
}

// Camera phase 3 while the target fighter moves holds the zoom for 40
// frames; the hold ends early when the phase falls to 0 or the own fighter
// is knocked back.
TEST_F(ZoomCtrlTest, CameraPhaseThreeWhileTheTargetMovesHoldsFortyFrames) {
    struct Case {
        const char* name;
        int32_t laterPhase;
        bool knockedBack;
        int heldFrames;
    };
    const Case cases[] = {
        {"phase 3 stays", 3, false, 40},
        {"phase falls to 0", 0, false, 1},
        {"knocked back", 3, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SZoomFrame f = ZoomHoldFrame();
        zoom->Update(f);
        EXPECT_EQ(zoom->GetResult(), 2);
        EXPECT_FLOAT_EQ(zoom->GetHoldTimer(), TZoomCtrl::kHoldFrames);
        SZoomFrame later = f;
        later.workPhase = c.laterPhase;
        later.knockedBack = c.knockedBack;
        later.fighter.moving = false;  // the hold does not search
        int held = 1;
        while (zoom->GetHoldTimer() > 0.0f && held < 100) {
            zoom->Update(later);
            if (zoom->GetHoldTimer() > 0.0f) ++held;
        }
        EXPECT_EQ(held, c.heldFrames);
        EXPECT_EQ(zoom->GetResult(), 0);
        EXPECT_EQ(zoom->GetTarget(), 0);
        EXPECT_FLOAT_EQ(zoom->GetCountdown(), kDelay);
    }
    // A target knocked back, or one standing still, is no reason to hold.
    for (bool knocked : {true, false}) {
        SZoomFrame f = Aiming(180.0f, 10.0f);
        f.workPhase = 3;
        f.fighter.moving = knocked;
        f.fighter.knockedBack = knocked;
        zoom->Update(f);
        EXPECT_EQ(zoom->GetResult(), 1) << knocked;
        EXPECT_FLOAT_EQ(zoom->GetHoldTimer(), 0.0f);
    }
}

// Engaged in the build-up (camera phase 1), a gun that leaves the lock point
// by the release distance lets the zoom go; in a later phase it does not.
TEST_F(ZoomCtrlTest, AGunThatLeavesTheLockPointReleasesTheZoomInTheBuildUp) {
    SZoomFrame f = Aiming(180.0f, 10.0f);
    ASSERT_GT(FramesToEngage(f, 100), 0);
    const float release = zoom->GetReleaseX();
    struct Case {
        int32_t phase;
        float dx;
        int32_t engaged;
    };
    const Case cases[] = {{1, release - 1.0f, 1}, {1, release, 0}, {2, release * 2.0f, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "phase " << c.phase << " dx " << c.dx);
        SZoomFrame moved = f;
        moved.workPhase = c.phase;
        moved.gun.x = static_cast<int16_t>(f.gun.x + c.dx);
        zoom->Update(moved);
        EXPECT_EQ(zoom->IsEngaged(), c.engaged);
        if (!c.engaged) {
            EXPECT_FLOAT_EQ(zoom->GetCountdown(), kDelay);
        }
        ASSERT_GT(FramesToEngage(f, 100), 0);
    }
}

// Fighter or gimmick: the nearer on the screen, except that a gimmick that
// is the target fighter's own cover is taken only while the fighter stands
// out of it and the gimmick is nearer.
TEST_F(ZoomCtrlTest, TheChoiceBetweenTheFighterAndAGimmick) {
    struct Case {
        const char* name;
        float fighterPx, gimmickPx;
        int32_t gimmickId, hideId;
        bool hiding;
        int32_t target;
    };
    const Case cases[] = {
        {"gimmick nearer", 20.0f, 10.0f, 7, 3, false, 4},
        {"fighter nearer", 10.0f, 20.0f, 7, 3, false, 2},
        {"equal distance: the gimmick", 10.0f, 10.0f, 7, 3, false, 4},
        {"own cover, fighter out of it", 20.0f, 10.0f, 7, 7, false, 4},
        {"own cover, fighter hiding", 20.0f, 10.0f, 7, 7, true, 2},
        {"no gimmick", 20.0f, SZoomFrame::kFar, -1, 3, false, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SZoomFrame f = Aiming(120.0f, c.fighterPx);
        f.fighter.hideId = c.hideId;
        f.fighter.hiding = c.hiding;
        f.gimmick.id = c.gimmickId;
        f.gimmick.distance = c.gimmickPx;
        f.gimmick.position = xgVec3{0, 0, -300.0f, 1};
        f.gimmick.objectWord = 1;
        zoom->Update(Aiming(120.0f, 500.0f));  // nothing to track: a fresh start
        EXPECT_EQ(zoom->Search(f), 1);
        EXPECT_EQ(zoom->GetTarget(), c.target);
        EXPECT_EQ(zoom->GetZoomGimmickId(), c.target == 4 ? c.gimmickId : -1);
        EXPECT_EQ(zoom->GetRangeClass(), c.target == 4 ? 2 : 0);
    }
    // Without another fighter only a gimmick can be the target.
    SZoomFrame alone = Aiming(120.0f, 10.0f);
    alone.fighter = SZoomFrame::Fighter{};
    zoom->Update(alone);
    EXPECT_EQ(zoom->GetResult(), 0);
    EXPECT_EQ(zoom->GetNearestFighter(), 3);
}

// The quick zoom (camera work 3) names the view's target player; a
// controller without its camera or fighter turns off for good.
TEST_F(ZoomCtrlTest, TheQuickZoomNamesTheViewsTargetAndAMissingViewEndsTheController) {
    SZoomFrame f = Aiming(180.0f, 500.0f);
    f.workType = 3;
    f.viewTarget = 2;
    zoom->Update(f);
    EXPECT_EQ(zoom->GetTarget(), 3);
    SZoomFrame gone = f;
    gone.hasCamera = false;
    zoom->Update(gone);
    EXPECT_EQ(zoom->GetStep(), 2);
    zoom->Update(Aiming(180.0f, 10.0f));
    EXPECT_EQ(zoom->GetStep(), 2);
    EXPECT_EQ(zoom->GetResult(), 0);
}

// Made, the controller sets the player's count word; without a play root
// it waits in step 0 and the accessors answer neutrally.
TEST_F(ZoomCtrlTest, AControllerWithoutAPlayRootWaits) {
    PlayerStatus::SetCount(2, 0);
    TZoomCtrl* waiting = TZoomCtrl::Create(root, 2);
    ASSERT_NE(waiting, nullptr);
    EXPECT_EQ(PlayerStatus::GetCount(2), 1);
    Step(3);
    EXPECT_EQ(waiting->GetStep(), 0);
    EXPECT_EQ(waiting->GetStatus() & GAME_TASK_STARTED, 0u);
    EXPECT_EQ(CtrlGenerateGetZoomMode(0), 3);
    EXPECT_EQ(CtrlGenerateTestZoomMode(0), 0);
    EXPECT_EQ(CtrlGenerateGetZoomStatus(0), 0);
    EXPECT_FLOAT_EQ(CtrlGenerateGetZoomValue0(), 0.0f);
    EXPECT_FLOAT_EQ(CtrlGenerateGetZoomLimit0(), 0.0f);
    EXPECT_EQ(CtrlGenerateIsZoomActive0(), 0);
}

}  // namespace
