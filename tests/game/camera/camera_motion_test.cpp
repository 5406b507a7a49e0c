// The camera motion task and the motion camera works (types 6, 7, 13, 14,
// 16-19) on the sample camera motions.
#include <algorithm>
#include <cmath>

#include "game/app_frame_timer.h"
#include "game/camera/camera_motion_task.h"
#include "game/camera/camera_works_motion.h"
#include "game/fighter/zp_effect.h"
#include "game/event/event_overlay.h"
#include "graphics/xg_camera.h"
#include "tests/game/camera/camera_fixture.h"
#include "tools/nl_camera_light_writer.h"

namespace {

std::vector<uint32_t>& Sounds() {
    static std::vector<uint32_t> sounds;
    return sounds;
}

class CameraMotionTest : public CameraTest {
protected:
    void SetUp() override {
        CameraTest::SetUp();
        Sounds().clear();
        m_Hook = EventSetSeHook([](uint32_t id) { Sounds().push_back(id); });
    }
    void TearDown() override {
        for (XgCameraMotion* m : m_Motions) m->Release();
        EventSetSeHook(m_Hook);
        AppSetTimeScale(1.0f);
        CameraTest::TearDown();
    }
    // A camera motion of `frames` frames (eye x 0 to 20) given by handle.
    XgCameraMotion* Motion(float frames) {
        const std::vector<uint8_t> file = NlSampleCameraMotion(frames, 20.0f);
        auto* m = new XgCameraMotion(file.data(), file.size());
        m_Motions.push_back(m);
        return m;
    }
    static SCamMotionDesc Free(XgCameraMotion* motion) {
        SCamMotionDesc d{};
        d.motionIndex = -1;
        d.motion = motion;
        xgMatrixUnit(&d.offset);
        return d;
    }
    CCamMotionTask* Task(const SCamMotionDesc& d) {
        return GameTaskCreate<CCamMotionTask>(driver->View(0), driver->View(0), d);
    }

    std::vector<XgCameraMotion*> m_Motions;
    EventSeHook m_Hook = nullptr;
};

TEST_F(CameraMotionTest, MarksShowTheirFramesInTurn) {
    driver->AddCameraViews(1);
    SCamMotionDesc d = Free(Motion(60.0f));
    d.markCount = 2;
    d.marks[0] = 0;
    d.marks[1] = 17;
    d.marks[2] = 32;
    CCamMotionTask* task = Task(d);
    ASSERT_NE(task, nullptr);
    struct Step {
        int frame;  // Main calls so far
        float shown;
    };
    int done = 0;
    for (const Step& s : {Step{1, 0}, Step{17, 0}, Step{18, 17}, Step{32, 17}, Step{33, 32}, Step{58, 32}}) {
        driver->Step(s.frame - done);
        done = s.frame;
        EXPECT_FLOAT_EQ(task->GetShownFrame(), s.shown) << "frame " << s.frame;
    }
    EXPECT_EQ(task->GetMarkIndex(), 2);  // never past the count
    driver->Step(2);
    EXPECT_NE(task->GetStatus() & GAME_TASK_FINISHED, 0u);
}

TEST_F(CameraMotionTest, EndsHoldsAndFreezes) {
    driver->AddCameraViews(1);
    XgCamera* camera = driver->View(0)->GetCamera();
    // End frame 0 finishes on the first frame.
    CCamMotionTask* zero = Task(Free(Motion(0.0f)));
    driver->Step();
    EXPECT_NE(zero->GetStatus() & GAME_TASK_FINISHED, 0u);
    EXPECT_EQ(zero->GetState(), 2);
    zero->Kill();
    // The hold bit keeps posing on the last frame and never finishes.
    SCamMotionDesc held = Free(Motion(10.0f));
    held.flags = CAMMOTION_HOLD;
    CCamMotionTask* task = Task(held);
    driver->Step(30);
    EXPECT_EQ(task->GetStatus() & GAME_TASK_FINISHED, 0u);
    EXPECT_EQ(task->IsHeld(), 1);
    const float clock = task->GetClock();
    EXPECT_FLOAT_EQ(clock, 9.0f);              // the clock stops once held
    EXPECT_NEAR(Eye(camera).x, 18.0f, 1e-3f);  // frame 9, where it stopped
    // Flag 0x200 freezes camera and clock.
    task->Kill();
    CCamMotionTask* frozen = Task(Free(Motion(30.0f)));
    driver->Step(5);
    const float before = frozen->GetClock();
    driver->View(0)->SetFlags(-1, CAMVIEW_NOT_FOLLOWED);
    const xgVec3 eye = Eye(camera);
    driver->Step(5);
    EXPECT_FLOAT_EQ(frozen->GetClock(), before);
    EXPECT_VEC_NEAR(Eye(camera), eye, 0.0f);
    driver->View(0)->SetFlags(~CAMVIEW_NOT_FOLLOWED, 0);
}

TEST_F(CameraMotionTest, BadInputIsRefusedOrNeutral) {
    driver->AddCameraViews(1);
    struct Case {
        int32_t count, clamped;
    };
    for (const Case& c : {Case{10, 9}, Case{-1, 0}, Case{1000000, 9}, Case{9, 9}}) {
        SCamMotionDesc d = Free(Motion(20.0f));
        d.markCount = c.count;
        CCamMotionTask* task = Task(d);
        EXPECT_EQ(task->GetDesc().markCount, c.clamped) << c.count;
        driver->Step(25);
        EXPECT_LE(task->GetMarkIndex(), c.clamped);
        task->Kill();
    }
    // No bank 161 loaded: the motion is not found and the task ends at once.
    SCamMotionDesc missing{};
    missing.motionIndex = 44;
    xgMatrixUnit(&missing.offset);
    CCamMotionTask* task = Task(missing);
    driver->Step();
    EXPECT_NE(task->GetStatus() & GAME_TASK_FINISHED, 0u);
    // Attached to a fighter that is not there: the camera stays put.
    SCamMotionDesc attached = Free(Motion(20.0f));
    attached.flags = CAMMOTION_ATTACHED;
    attached.player = 2;
    attached.attachMode = 2;
    CCamMotionTask* lonely = Task(attached);
    driver->Step(3);
    EXPECT_EQ(lonely->GetState(), 1);
}

TEST_F(CameraMotionTest, AttachedMotionFollowsTheFighter) {
    TestZp* own = MakeFighter(0, V(100, 0, 0));
    MakeFighter(1, V(0, 0, -100));
    driver->AddCameraViews(1);
    SCamMotionDesc d = Free(Motion(30.0f));
    d.flags = CAMMOTION_ATTACHED;
    d.player = 0;
    d.point = 0;
    d.attachMode = 0;
    Task(d);
    driver->Step();
    xgVec3 p;
    own->GetPointPosition(&p, 0);
    // Mode 0 puts the eye on the point, the motion then works on that camera.
    EXPECT_NEAR(Eye(driver->View(0)->GetCamera()).x, p.x, 30.0f);
}

// --- Works ---------------------------------------------------------------------------------

class MotionWorksTest : public CameraMotionTest {
protected:
    void SetUp() override {
        CameraMotionTest::SetUp();
        own = MakeFighter(0, V(0, 0, 0));
        other = MakeFighter(1, V(0, 0, -100));
        ASSERT_TRUE(own && other);
        driver->AddCameraViews(2);
        ASSERT_NO_FATAL_FAILURE(LoadSampleBank(161));
    }
    CCamWorkMotionBase* Work(int32_t view = 0) {
        return dynamic_cast<CCamWorkMotionBase*>(driver->View(view)->GetMotionWork());
    }
    TestZp* own = nullptr;
    TestZp* other = nullptr;
};

TEST_F(MotionWorksTest, SlowMotionWindowOfTypesSixAndSeven) {
    for (int32_t type : {CAMWORK_COUNTER, CAMWORK_JUMP_ATTACK}) {
        SCOPED_TRACE(type);
        CCameraCtrl* ctrl = driver->View(0);
        ctrl->RequestWork(type, 0, 0);
        driver->Step();
        ASSERT_NE(Work(), nullptr);
        EXPECT_EQ(ctrl->IsMotionActive(), 1);
        // The work sets the scale from the clock its task reached the frame before.
        std::vector<float> scales;
        for (int i = 0; i < 200 && Work() && Work()->GetMotionTask(); ++i) {
            const float clock = Work()->GetMotionTask()->GetClock();
            driver->Step();
            scales.push_back(AppGetTimeScale());
            if (!Work() || !Work()->GetMotionTask()) break;
            if (clock >= 21.0f && clock <= 27.0f)
                EXPECT_FLOAT_EQ(AppGetTimeScale(), CAMWORK_SLOW_SCALE) << "clock " << clock;
            else
                EXPECT_FLOAT_EQ(AppGetTimeScale(), 1.0f) << "clock " << clock;
        }
        EXPECT_NE(std::find(scales.begin(), scales.end(), CAMWORK_SLOW_SCALE), scales.end());
        driver->Step(30);  // finished and reaped
        EXPECT_EQ(ctrl->GetMotionWork(), nullptr);
        EXPECT_EQ(ctrl->IsMotionActive(), 0);
        EXPECT_FLOAT_EQ(AppGetTimeScale(), 1.0f);
    }
}

TEST_F(MotionWorksTest, DestructorRestoresTheTimeScale) {
    CCameraCtrl* ctrl = driver->View(0);
    ctrl->RequestWork(CAMWORK_JUMP_ATTACK, 0, 0);
    driver->Step(25);
    ASSERT_NE(Work(), nullptr);
    EXPECT_FLOAT_EQ(AppGetTimeScale(), CAMWORK_SLOW_SCALE);
    ctrl->RequestWork(CAMWORK_TARGET_MOTION, 0, 0);  // the old work goes this frame
    driver->Step();
    EXPECT_FLOAT_EQ(AppGetTimeScale(), 1.0f);
    EXPECT_EQ(ctrl->GetFlags() & 0x14, 0);  // taken back; the new work comes the next frame
    driver->Step();
    EXPECT_EQ(ctrl->GetFlags() & 0x14, 0x14);
}

TEST_F(MotionWorksTest, FallGuardGivesTheTimeBackAfterSixtyFrames) {
    // View 1 is not the local view: it leaves the time scale to the guard.
    CCameraCtrl* ctrl = driver->View(1);
    ctrl->RequestWork(CAMWORK_FALL, 1, 0);
    driver->Step();
    auto* fall = dynamic_cast<CCamWorkMotion13*>(Work(1));
    ASSERT_NE(fall, nullptr);
    EXPECT_EQ(fall->IsLocalView(), 0);
    AppSetTimeScale(0.5f);  // slowed by something else meanwhile
    // While the fighter holds the camera the guard waits; the motion's
    // end gives the time back by itself.
    driver->Step(50);
    EXPECT_FLOAT_EQ(AppGetTimeScale(), 0.5f);
    EXPECT_FLOAT_EQ(fall->GetTimer(), 0.0f);
    driver->Step(50);
    EXPECT_FLOAT_EQ(AppGetTimeScale(), 1.0f);
    EXPECT_FLOAT_EQ(fall->GetTimer(), 0.0f);
    other->SetHoldFlag(0);
    AppSetTimeScale(0.5f);
    driver->Step(59);
    EXPECT_FLOAT_EQ(AppGetTimeScale(), 0.5f);
    driver->Step(2);
    EXPECT_FLOAT_EQ(AppGetTimeScale(), 1.0f);
    // Held on its last frame, it rests and is never reaped.
    driver->Step(100);
    EXPECT_EQ(Work(1), fall);
    EXPECT_EQ(fall->GetPhase(), 4);
    // The local view asks for the focus and slows the time to 0.3.
    driver->View(0)->RequestWork(CAMWORK_FALL_HOLD, 0, 0);
    driver->Step(2);
    EXPECT_EQ(driver->View(0)->GetFocusRequest(), 1);
    EXPECT_FLOAT_EQ(AppGetTimeScale(), 0.3f);
    driver->View(0)->RequestWork(CAMWORK_TARGET_MOTION, 0, 0);
    driver->Step();
    EXPECT_EQ(driver->View(0)->GetFocusRequest(), 0);
    EXPECT_FLOAT_EQ(AppGetTimeScale(), 1.0f);
}

TEST_F(MotionWorksTest, MatchStartTicksOnViewZeroOnly) {
    driver->View(0)->RequestWork(CAMWORK_MATCH_START, 0, 0);
    driver->View(1)->RequestWork(CAMWORK_MATCH_START, 0, 0);
    driver->Step();
    auto* first = dynamic_cast<CCamWorkMotion16*>(driver->View(0)->GetMotionWork());
    auto* second = dynamic_cast<CCamWorkMotion16*>(driver->View(1)->GetMotionWork());
    ASSERT_TRUE(first && second);
    EXPECT_EQ(driver->View(0)->GetFlags() & 0x94, 0x94);
    // Intro (40 frames), rival and own motions (40 each) in turn.
    driver->Step(45);
    EXPECT_EQ(first->GetPhase(), 3);
    EXPECT_EQ(second->GetPhase(), 3);
    driver->Step(45);
    EXPECT_EQ(first->GetPhase(), 2);
    driver->Step(45);
    EXPECT_EQ(driver->View(0)->GetMotionWork(), nullptr);  // finished and reaped
    EXPECT_EQ(driver->View(1)->GetMotionWork(), nullptr);
    // Three ticks for each fighter motion, all from view 0.
    EXPECT_EQ(std::count(Sounds().begin(), Sounds().end(), CCamWorkMotion16::kTickSound), 6);
    EXPECT_EQ(driver->View(0)->GetFlags() & 0x94, 0);
}

// The shown fighter's aura comes on after 35 frames of its motion (it would
// go off after 70, but the sample motions are 40 frames long); the rival's
// first, then the own fighter's; both go off with the work.
TEST_F(MotionWorksTest, MatchStartSwitchesTheShownFightersAura) {
    own->Init();
    other->Init();
    CZpEffect* ownAura = own->GetFighterEffect(0);
    CZpEffect* rivalAura = other->GetFighterEffect(0);
    ASSERT_TRUE(ownAura && rivalAura);
    driver->View(0)->RequestWork(CAMWORK_MATCH_START, 0, 0);
    driver->View(1)->RequestWork(CAMWORK_MATCH_START, 0, 0);
    driver->Step();
    auto* first = dynamic_cast<CCamWorkMotion16*>(driver->View(0)->GetMotionWork());
    ASSERT_NE(first, nullptr);
    std::vector<std::pair<int, int>> rivalOn, ownOn;  // (phase, on) per frame
    for (int i = 0; i < 140 && driver->View(0)->GetMotionWork(); ++i) {
        const int phase = first->GetPhase();
        driver->Step();
        rivalOn.emplace_back(phase, rivalAura->IsOn());
        ownOn.emplace_back(phase, ownAura->IsOn());
    }
    auto switches = [](const std::vector<std::pair<int, int>>& seen, int phase) {
        int on = 0, offAgain = 0;
        for (auto [p, v] : seen) {
            if (p != phase) continue;
            if (v) on = 1;
            if (on && !v) offAgain = 1;
        }
        return std::pair{on, offAgain};
    };
    EXPECT_EQ(switches(rivalOn, 3), std::pair(1, 0));  // rival shown
    EXPECT_EQ(switches(ownOn, 3), std::pair(0, 0));
    EXPECT_EQ(switches(ownOn, 2), std::pair(1, 0));  // own fighter shown
    EXPECT_EQ(driver->View(0)->GetMotionWork(), nullptr);
    EXPECT_EQ(ownAura->IsOn(), 0);
    EXPECT_EQ(rivalAura->IsOn(), 0);
}

// The pose flag of the shown fighter picks its posed motion: the rival's
// from the rival, the own fighter's from the own.
TEST_F(MotionWorksTest, MatchStartShowsThePosedMotionOfAPosedFighter) {
    struct Case {
        int32_t ownPose, rivalPose;
    };
    for (const Case& c : {Case{0, 0}, Case{1, 0}, Case{0, 1}, Case{1, 1}, Case{2, 2}}) {
        SCOPED_TRACE(testing::Message() << "own " << c.ownPose << " rival " << c.rivalPose);
        own->SetPoseWord(c.ownPose);
        other->SetPoseWord(c.rivalPose);
        EXPECT_EQ(own->TestPoseFlag(), c.ownPose == 1 ? 1 : 0);
        driver->View(0)->RequestWork(CAMWORK_MATCH_START, 0, 0);
        driver->Step();
        auto* first = dynamic_cast<CCamWorkMotion16*>(driver->View(0)->GetMotionWork());
        ASSERT_NE(first, nullptr);
        std::vector<int32_t> shown;  // motion index of phase 3, then of phase 2
        int lastPhase = -1;
        for (int i = 0; i < 140 && driver->View(0)->GetMotionWork(); ++i) {
            const int phase = first->GetPhase();
            if ((phase == 3 || phase == 2) && phase != lastPhase && first->GetMotionTask())
                shown.push_back(first->GetMotionTask()->GetDesc().motionIndex);
            lastPhase = phase;
            driver->Step();
        }
        const int32_t rivalMotion = CCamWorkMotion16::FighterMotion(other->GetCharaType(), 1, c.rivalPose == 1);
        const int32_t ownMotion = CCamWorkMotion16::FighterMotion(own->GetCharaType(), 0, c.ownPose == 1);
        EXPECT_EQ(shown, (std::vector<int32_t>{rivalMotion, ownMotion}));
    }
    // The sample fighters' rows tell the posed motions apart.
    EXPECT_NE(CCamWorkMotion16::FighterMotion(own->GetCharaType(), 0, 0),
              CCamWorkMotion16::FighterMotion(own->GetCharaType(), 0, 1));
    EXPECT_NE(CCamWorkMotion16::FighterMotion(other->GetCharaType(), 1, 0),
              CCamWorkMotion16::FighterMotion(other->GetCharaType(), 1, 1));
}

TEST_F(MotionWorksTest, MatchStartTables) {
    struct Case {
        int32_t type, rival, pose, motion;
    };
    for (const Case& c : {Case{0, 0, 0, 26}, Case{2, 0, 1, 28}, Case{4, 1, 1, 47}, Case{7, 1, 0, 22}, Case{9, 0, 0, 26},
                          Case{-1, 1, 1, 21}}) {
        EXPECT_EQ(CCamWorkMotion16::FighterMotion(c.type, c.rival, c.pose), c.motion) << c.type;
    }
    EXPECT_EQ(CCamWorkMotion16::IntroMotion(2), 36);
    EXPECT_EQ(CCamWorkMotion16::IntroMotion(10), 30);
    EXPECT_EQ(CCamWorkMotion16::IntroMotion(-3), 30);
}

TEST_F(MotionWorksTest, DemonstrationHoldsTheLastPose) {
    ASSERT_NO_FATAL_FAILURE(LoadSampleBank(193));
    CCameraCtrl* ctrl = driver->View(0);
    ctrl->RequestWork(CAMWORK_DEMO, 0, 0);
    driver->Step(static_cast<int>(kSampleDemoCameraFrames) + 20);
    auto* demo = dynamic_cast<CCamWorkMotion17*>(ctrl->GetMotionWork());
    ASSERT_NE(demo, nullptr);  // stays until replaced
    const xgVec3 eye = Eye(ctrl->GetCamera());
    // The motion's last pose: the sample pans across the demonstration's place.
    EXPECT_NEAR(eye.x, kSampleDemoCameraTo.eye[0], 0.5f);
    EXPECT_NEAR(eye.z, kSampleDemoCameraTo.eye[2], 0.5f);
    driver->Step(10);
    EXPECT_VEC_NEAR(Eye(ctrl->GetCamera()), eye, 1e-3f);
}

TEST_F(MotionWorksTest, TargetWorksFinish) {
    for (int32_t type : {CAMWORK_TARGET_MOTION, CAMWORK_TARGET_FOLLOW}) {
        CCameraCtrl* ctrl = driver->View(0);
        ctrl->RequestWork(type, 0, 0);
        driver->Step();
        ASSERT_NE(Work(), nullptr) << type;
        EXPECT_EQ(ctrl->GetFeaturedPlayer(), ctrl->GetTargetPlayer());
        driver->Step(50);
        EXPECT_EQ(ctrl->GetMotionWork(), nullptr) << type;
        EXPECT_EQ(ctrl->GetFlags() & 0x14, 0);
    }
}

TEST_F(MotionWorksTest, WithoutTheBankTheWorksEnd) {
    CDataBank::ReleaseAll();
    CCameraCtrl* ctrl = driver->View(0);
    ctrl->RequestWork(CAMWORK_COUNTER, 0, 0);
    driver->Step(3);
    EXPECT_EQ(ctrl->GetMotionWork(), nullptr);
    EXPECT_EQ(ctrl->IsMotionActive(), 0);
    EXPECT_FLOAT_EQ(AppGetTimeScale(), 1.0f);
}

}  // namespace
