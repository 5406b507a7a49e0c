// The zoom works: the zoom controller's zoom (2) and the quick zoom (3).
#include <cmath>
#include <vector>

#include "game/app_math.h"
#include "game/app_screen.h"
#include "game/camera/camera_works_follow.h"
#include "game/camera/camera_works_zoom.h"
#include "game/event/event_overlay.h"
#include "game/flow/ctrl_generate.h"
#include "game/stage/play_root_query.h"
#include "game/state/game_state.h"
#include "game/util/game_math.h"
#include "tests/game/camera/camera_fixture.h"

namespace {

// Checks the camera's two zoom works by stepping real views frame by frame and reading back phase,
// fov, flags, screen point and the sounds played. Each test requests a work on a view, steps once
// so the request takes effect, then fetches the zoom object and may shorten its times. The tests
// drive the quick zoom further through the fighter's state, and end a zoom by requesting the
// follow work. The sound list is shared by the whole program, because the hook is a plain function
// that cannot capture the fixture, so it is emptied before each test.
std::vector<uint32_t>& Sounds() {
    static std::vector<uint32_t> sounds;
    return sounds;
}

// Two fighters stand 150 apart on the z axis, and view 0 goes with fighter 0, view 1 with fighter
// 1. Both views begin from a settled follow camera, so distances and projections are known before
// a zoom starts.
class ZoomWorksTest : public CameraTest {
protected:
    void SetUp() override {
        CameraTest::SetUp();
        Sounds().clear();
        m_Hook = EventSetSeHook([](uint32_t id) { Sounds().push_back(id); });
        own = MakeFighter(0, V(0, 0, 0));
        other = MakeFighter(1, V(0, 0, -150));
        ASSERT_TRUE(own && other);
        driver->AddCameraViews(2);
        // A follow frame puts each camera behind its fighter.
        for (int32_t view : {0, 1}) {
            driver->View(view)->RequestWork(CAMWORK_FOLLOW, 0, 0);
            driver->View(view)->SetFlags(-1, CAMVIEW_RECOMPUTE);
        }
        driver->Step();
        // The first argument is the mask of bits to keep and the second the bits to add: -1 above
        // kept everything and added the recompute bit, while this drops that bit alone. Left set,
        // it would stay on during the zoom frames under test.
        for (int32_t view : {0, 1}) driver->View(view)->SetFlags(~CAMVIEW_RECOMPUTE, 0);
        AppGetScreenSize(&width, &height);
    }
    void TearDown() override {
        // Drops the query table a test may have installed, so later tests do not get its answers.
        PlayRootSetZoomQueries(nullptr);
        EventSetSeHook(m_Hook);
        CameraTest::TearDown();
    }
    // Null when the view's main work is not a zoom, which is also how a test sees that a zoom has
    // ended. Call it after the step that follows a request, and again after each new request.
    CCamWorkZoomBase* Zoom(int32_t view = 0) {
        return dynamic_cast<CCamWorkZoomBase*>(driver->View(view)->GetMainWork());
    }
    static int Count(uint32_t id) {
        int n = 0;
        for (uint32_t s : Sounds()) n += s == id;
        return n;
    }

    TestZp* own = nullptr;
    TestZp* other = nullptr;
    int32_t width = 0, height = 0;
    // The hook that was installed before SetUp, put back by TearDown.
    EventSeHook m_Hook = nullptr;
};

TEST_F(ZoomWorksTest, FovForADistance) {
    driver->View(0)->RequestWork(CAMWORK_ZOOM, 0, 0);
    driver->Step();
    ASSERT_NE(Zoom(), nullptr);
    xgVec3 eye;
    Zoom()->GetEye(&eye);
    struct Case {
        float d;
        int32_t fov;
    };
    // The expected values fit atan2(25, d) with 65536 units to a full turn: 25/25 is 45 degrees or
    // 8192, 25/50 is 26.57 degrees or 4836, and distance 0 is 90 degrees or 16384. The tolerance
    // of 1 absorbs rounding.
    for (const Case& c : {Case{25.0f, 8192}, Case{50.0f, 4836}, Case{250.0f, 1038}, Case{0.0f, 16384}}) {
        const xgVec3 p = V(eye.x, eye.y, eye.z - c.d);
        EXPECT_NEAR(Zoom()->FovForPoint(&p), c.fov, 1) << c.d;
    }
}

TEST_F(ZoomWorksTest, ZeroZoomInTimeSetsTheFovAtOnce) {
    CCameraCtrl* ctrl = driver->View(0);
    ctrl->RequestWork(CAMWORK_ZOOM, 0, 0);
    driver->Step();
    CCamWorkZoomBase* zoom = Zoom();
    ASSERT_NE(zoom, nullptr);
    // The arguments are the build-up time, the zoom-in time and the sway time. With zeros,
    // build-up and zoom-in still take one step each, so the phase reads 2 after one step and 3
    // after two.
    zoom->SetTimes(0, 0, 0.0f);
    EXPECT_EQ(ctrl->GetFlags() & CAMVIEW_FIXED_FOV, CAMVIEW_FIXED_FOV);
    EXPECT_EQ(Count(CCamWorkZoomBase::kStartSound), 1);
    driver->Step();  // build-up done
    EXPECT_EQ(zoom->GetPhase(), 2);
    EXPECT_EQ(ctrl->GetWorkPhase(), 2);
    driver->Step();
    EXPECT_EQ(zoom->GetFov(), zoom->GetZoomFov());
    EXPECT_EQ(zoom->GetPhase(), 3);
    EXPECT_EQ(ctrl->GetWorkPhase(), 3);
    // A new main work ends the zoom: the fov and the flag go back.
    ctrl->RequestWork(CAMWORK_FOLLOW, 0, 0);
    driver->Step();
    EXPECT_EQ(ctrl->GetFlags() & CAMVIEW_FIXED_FOV, 0);
}

TEST_F(ZoomWorksTest, AimedPointStaysOnItsPixel) {
    // The gun points away from the screen centre on both axes; at the centre, a zoom that ignored
    // the aim would pass as well.
    own->GetInputRecord()->x = int16_t(width / 2 + width / 5);
    own->GetInputRecord()->y = int16_t(height / 2 - height / 6);
    CCameraCtrl* ctrl = driver->View(0);
    ctrl->RequestWork(CAMWORK_ZOOM, 0, 0);
    driver->Step();
    CCamWorkZoomBase* zoom = Zoom();
    ASSERT_NE(zoom, nullptr);
    zoom->SetTimes(0, 10, 0.0f);
    int32_t sx = 0, sy = 0;
    zoom->GetScreenPoint(&sx, &sy);
    EXPECT_EQ(sx, width / 2 + width / 5);
    // The world point under that pixel at the start distance.
    xgVec3 origin, dir;
    ScreenPointToRay(&origin, &dir, float(sx), float(sy), ctrl->GetCamera());
    // Taken before the zoom runs, since the ray has to come from the camera as it stood when the
    // point was aimed at.
    const float s = zoom->GetStartDistance();
    const float p[3] = {origin.x + s * dir.x, origin.y + s * dir.y, origin.z + s * dir.z};
    const int32_t fovBefore = zoom->GetFov();
    // Enough for the build-up step and the ten zoom-in frames, so the fov has reached its final
    // value.
    driver->Step(12);
    EXPECT_LT(zoom->GetFov(), fovBefore);
    EXPECT_EQ(zoom->GetFov(), zoom->GetZoomFov());
    int32_t x = 0, y = 0;
    ASSERT_EQ(AppProjectToScreen(&x, &y, ctrl->GetCamera(), p), 1);
    EXPECT_NEAR(x, sx, 3);
    EXPECT_NEAR(y, sy, 3);
}

TEST_F(ZoomWorksTest, OtherViewsStayQuietButNarrow) {
    CCameraCtrl* ctrl = driver->View(1);
    ctrl->RequestWork(CAMWORK_ZOOM, 0, 0);
    driver->Step();
    CCamWorkZoomBase* zoom = Zoom(1);
    ASSERT_NE(zoom, nullptr);
    EXPECT_EQ(zoom->IsLocalView(), 0);
    zoom->SetTimes(0, 0, 0.0f);
    driver->Step(3);
    EXPECT_TRUE(Sounds().empty());
    EXPECT_EQ(zoom->GetFov(), zoom->GetZoomFov());
    EXPECT_LT(zoom->GetZoomFov(), CCamWorkZoomBase::kStartFov);
}

// The zoom work's end tells its own view's fighter that the zoom is over
// ("CZp::Zoom" then moves on); the other view's fighter keeps zooming.
TEST_F(ZoomWorksTest, TheZoomsEndMarksItsFighter) {
    for (int32_t view : {0, 1}) driver->View(view)->RequestWork(CAMWORK_ZOOM, 0, 0);
    driver->Step(3);
    ASSERT_TRUE(Zoom(0) && Zoom(1));
    EXPECT_EQ(own->GetZoomHeld(), 0);
    EXPECT_EQ(other->GetZoomHeld(), 0);
    // Only view 0 leaves its zoom. Both marks were 0 while the zooms ran, so the 1 read below
    // comes from the end of the work, not from its start.
    driver->View(0)->RequestWork(CAMWORK_FOLLOW, 0, 0);
    driver->Step();
    EXPECT_EQ(Zoom(0), nullptr);
    EXPECT_EQ(own->GetZoomHeld(), 1);
    EXPECT_EQ(other->GetZoomHeld(), 0);
}

// The game work's variable 24, taken as 0 or 1, names the view of this
// cabinet's own player; only that view plays the zoom's sounds and effects.
TEST_F(ZoomWorksTest, TheOwnViewIsTheOneTheGameWorkNames) {
    struct Case {
        int32_t var24, localView;
    };
    // The variable is global and outlives the fixture, so the test has to put it back itself.
    const int32_t saved = GameWork::GetVar24();
    for (const Case& c : {Case{0, 0}, Case{1, 1}, Case{7, 1}, Case{-1, 1}}) {
        SCOPED_TRACE(c.var24);
        *GameWork::RefVar24() = c.var24;
        for (int32_t view : {0, 1}) driver->View(view)->RequestWork(CAMWORK_ZOOM, 0, 0);
        driver->Step();
        ASSERT_TRUE(Zoom(0) && Zoom(1));
        for (int32_t view : {0, 1}) EXPECT_EQ(Zoom(view)->IsLocalView(), view == c.localView ? 1 : 0) << view;
        // Ends both zooms, so the next case starts new ones under its own value of the variable.
        for (int32_t view : {0, 1}) driver->View(view)->RequestWork(CAMWORK_FOLLOW, 0, 0);
        driver->Step();
    }
    *GameWork::RefVar24() = saved;
}

TEST_F(ZoomWorksTest, ZoomPointFromTheZoomController) {
    // Static because the setter is given only a pointer to the table, which must stay valid until
    // TearDown clears it. The fourth query supplies the zoom point; the last gives the target
    // kind, 2 for view 1 and 0 for view 0.
    static const SPlayRootZoomQueries kQueries = {[](int32_t) { return 0; }, [](int32_t) { return 1; },
                                                  [](int32_t) { return 0; },
                                                  [](int32_t, xgVec3* out) {
                                                      *out = xgVec3{0.0f, 10.0f, -100.0f, 1.0f};
                                                      return 1;
                                                  },
                                                  [](int32_t view) { return view == 1 ? 2 : 0; }};
    PlayRootSetZoomQueries(&kQueries);
    for (int32_t view : {0, 1}) driver->View(view)->RequestWork(CAMWORK_ZOOM, 0, 0);
    driver->Step();
    ASSERT_TRUE(Zoom(0) && Zoom(1));
    EXPECT_FLOAT_EQ(Zoom(0)->GetZoomPoint().z, -100.0f);
    EXPECT_EQ(Zoom(0)->GetZoomFov(), Zoom(0)->FovForPoint(&Zoom(0)->GetZoomPoint()));
    // Kind 2 brings a narrow fov of about 2.5 degrees (455 of 65536) in place of the one worked
    // out from the point's distance, which view 0 uses.
    EXPECT_EQ(Zoom(1)->GetZoomFov(), 455);  // zoom target kind 2
}

TEST_F(ZoomWorksTest, QuickZoomAimsAtTheTarget) {
    CCameraCtrl* ctrl = driver->View(0);
    ctrl->RequestWork(CAMWORK_QUICK_ZOOM, 0, 0);
    driver->Step();
    auto* quick = dynamic_cast<CCamWorkQuickZoom*>(Zoom());
    ASSERT_NE(quick, nullptr);
    xgVec3 at;
    other->CalcPosition(&at);
    const float p[3] = {at.x, at.y, at.z};
    int32_t px = 0, py = 0;
    ASSERT_EQ(AppProjectToScreen(&px, &py, ctrl->GetCamera(), p), 1);
    // With exact set, the gun is near enough for the aim to snap onto the target. On a screen 640
    // wide, a gun 39 pixels to the side snaps, while one 160 pixels away leaves the aim on a box
    // edge 20 pixels from the target.
    struct Case {
        int32_t gx, gy;
        bool exact;
    };
    for (const Case& c : {Case{px + width / 16 - 1, py, true}, Case{px, py + height / 8 - 1, true},
                          Case{px + width / 4, py, false}, Case{px, py - height / 3, false}}) {
        own->GetInputRecord()->x = int16_t(c.gx);
        own->GetInputRecord()->y = int16_t(c.gy);
        // Aiming directly recomputes the point for the new gun position without stepping, so the
        // camera, and with it px and py, stays put.
        quick->Aim(own);
        int32_t x = 0, y = 0;
        quick->GetScreenPoint(&x, &y);
        if (c.exact) {
            EXPECT_EQ(x, px) << c.gx << "," << c.gy;
            EXPECT_EQ(y, py);
        } else {
            // On the box of half width w/32 and half height h/16 toward the gun.
            EXPECT_TRUE(std::abs(std::abs(x - px) - width / 32) <= 1 || std::abs(std::abs(y - py) - height / 16) <= 1)
                << x << "," << y;
        }
        // The depth is the target's in both outcomes; only the position across the screen depends
        // on the gun.
        EXPECT_FLOAT_EQ(quick->GetZoomPoint().z, at.z);
    }
    // A target off screen: the centre, and a point 150 along the view.
    const xgVec3 behind = V(0, 0, 400);
    other->SetPosition(&behind);
    quick->Aim(own);
    int32_t x = 0, y = 0;
    quick->GetScreenPoint(&x, &y);
    EXPECT_EQ(x, width / 2);
    EXPECT_EQ(y, height / 2);
}

TEST_F(ZoomWorksTest, ReleaseRestoresTheFovTheSameFrame) {
    // Releases the zoom from phases 3, 4 and 5 in turn: after SetTimes the first extra step ends
    // the build-up and the second the single zoom-in frame.
    for (int32_t extra : {0, 1, 2}) {
        SCOPED_TRACE(extra);
        CCameraCtrl* ctrl = driver->View(0);
        SetState(own, ZP_ST_QUICK_ZOOM_START);
        ctrl->RequestWork(CAMWORK_QUICK_ZOOM, 0, 0);
        driver->Step(12);  // countdown of 10, then the aim
        auto* quick = dynamic_cast<CCamWorkQuickZoom*>(Zoom());
        ASSERT_NE(quick, nullptr);
        ASSERT_EQ(quick->GetPhase(), 2);
        // The fighter's loop state is what carries the work from phase 2, aimed, to phase 3.
        SetState(own, ZP_ST_QUICK_ZOOM_LOOP);
        driver->Step();
        ASSERT_EQ(quick->GetPhase(), 3);
        quick->SetTimes(0, 1, 5.0f);  // one zoom-in frame, then five of sway
        driver->Step(extra);
        EXPECT_EQ(quick->GetPhase(), 3 + extra);
        SetState(own, ZP_ST_QUICK_ZOOM_END);
        // A single step must do it all: jump to phase 6 from any of the three phases, restore the
        // start fov and drop the fixed fov flag.
        driver->Step();
        EXPECT_EQ(quick->GetPhase(), 6);
        EXPECT_EQ(quick->GetFov(), CCamWorkZoomBase::kStartFov);
        EXPECT_EQ(ctrl->GetFlags() & CAMVIEW_FIXED_FOV, 0);
        ctrl->RequestWork(CAMWORK_FOLLOW, 0, 0);
        driver->Step();
    }
}

TEST_F(ZoomWorksTest, WithoutItsFighterTheZoomRests) {
    delete own;
    own = nullptr;
    for (int32_t type : {CAMWORK_ZOOM, CAMWORK_QUICK_ZOOM}) {
        driver->View(0)->RequestWork(type, 0, 0);
        driver->Step(3);
        ASSERT_NE(Zoom(), nullptr) << type;
        // The plain zoom rests in phase 4 and the quick zoom in phase 6, the phase it also reaches
        // on release.
        EXPECT_EQ(Zoom()->GetPhase(), type == CAMWORK_ZOOM ? 4 : 6);
    }
}

}  // namespace

// The quick zoom's point is answered only once the work has aimed (phase 2
// on); while it sways (camera phase 3) the fighter in its quick zoom sees
// in view mode 3 and shoots with the zoom's factor.
TEST_F(ZoomWorksTest, TheQuickZoomPointAndViewModeFollowTheWorksPhase) {
    CCameraCtrl* ctrl = driver->View(0);
    SetState(own, ZP_ST_QUICK_ZOOM_START);
    ctrl->RequestWork(CAMWORK_QUICK_ZOOM, 0, 0);
    driver->Step();
    auto* quick = dynamic_cast<CCamWorkQuickZoom*>(Zoom());
    ASSERT_NE(quick, nullptr);
    ASSERT_LE(quick->GetPhase(), 1);
    xgVec3 point{};
    EXPECT_EQ(ctrl->GetWork3Point(&point), 0) << "counting down, not aimed yet";
    EXPECT_EQ(CtrlGenerateGetCameraInfo(0, &point), 0);
    // With the step above this makes 12, which covers the countdown of 10 and the aim.
    driver->Step(11);
    ASSERT_EQ(quick->GetPhase(), 2);
    EXPECT_EQ(ctrl->GetWork3Point(&point), 1);
    // Aiming alone does not change the view mode, although the point is already answered.
    EXPECT_EQ(own->GetViewMode(), 0) << "camera phase " << CtrlGenerateGetCameraPhase(0);
    SetState(own, ZP_ST_QUICK_ZOOM_LOOP);
    driver->Step();
    quick->SetTimes(0, 1, 5.0f);
    driver->Step(2);
    ASSERT_EQ(quick->GetPhase(), 5);
    // The quick zoom counts more phases than the camera reports: its own phase 5 reads as camera
    // phase 3, and that is the value that goes with view mode 3.
    EXPECT_EQ(CtrlGenerateGetCameraPhase(0), 3);
    EXPECT_EQ(own->GetViewMode(), 3);
    ctrl->RequestWork(CAMWORK_FOLLOW, 0, 0);
    driver->Step();
}
