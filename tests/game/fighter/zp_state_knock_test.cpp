// The knock-back, head-shot, down and lose states on the sample model: the
// tests start the state's motion on channel 0 themselves (the start
// handlers come later) and set the grounded and wall-contact flags that the
// last ground step would have left.
#include <string>
#include <vector>

#include "tests/game/fighter/fighter_model_fixture.h"

namespace {

constexpr uint32_t kKnockSound = 0x80000000u | 501u;
constexpr uint32_t kLoseCue = 0x80000000u | 10163u;
constexpr float kRecoverFrame = 20.0f;

class ZpStateKnockTest : public ModelFighterTest {
protected:
    void SetUp() override {
        extraMotionLengths = {100.0f};
        ModelFighterTest::SetUp();
        table.SetFloat(0, CSD_RECOVER_FRAME, kRecoverFrame);
        table.SetFloat(0, CSD_DOWN_TIME, 60.0f);
        table.SetFloat(0, CSD_DOWN_PEDAL_TIME, 20.0f);
        ASSERT_TRUE(LoadCsdDataFrom(table.Bytes().data(), table.Bytes().size()));
    }
    StateZp* Make(int32_t side = 0) {
        StateZp* zp = MakeModelZp<StateZp>(0, side, 0.0f, 0.0f);
        zp->actionSe[4] = kKnockSound;
        return zp;
    }
    // The long still motion on channel 0 at a frame, as a start handler would.
    static void PlayAt(StateZp* zp, float frame) {
        zp->GetModel()->PlayMotionAt(SMotionRef{1, SAMPLE_SHARED_BANK, SAMPLE_MOTION_EXTRA}, frame, 0);
    }
    static std::vector<ZpSoundCall> CallsOf(uint32_t id) {
        std::vector<ZpSoundCall> out;
        for (const ZpSoundCall& c : SoundRecorder::Calls())
            if (c.id == id) out.push_back(c);
        return out;
    }
    SoundRecorder recorder;
};

TEST_F(ZpStateKnockTest, APedalTurnsTheLandingIntoARollOnlyBeforeTheWindowsLastFrame) {
    struct Case {
        float frame;
        int32_t pedal;
        const char* expected;
    };
    const Case cases[] = {
        {kRecoverFrame - 1.0f, 1, "CZp::GoOffRecover"},
        {kRecoverFrame, 1, "CZp::GoOffEnd"},  // exactly at the last frame: no roll
        {kRecoverFrame - 1.0f, 0, "CZp::GoOffEnd"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frame);
        StateZp* zp = Make();
        zp->ActAndAdvance(18);  // GoOffStart, then GoOffEnd
        zp->SetControlEnable(1);
        zp->input.pedalRight = c.pedal;
        // The first frame installs GoOffEnd; its check runs on the second.
        PlayAt(zp, c.frame - 1.0f);
        stepper.Step(2);
        EXPECT_STREQ(Current(zp), c.expected);
        zp->Kill();
        stepper.Step();
    }
}

TEST_F(ZpStateKnockTest, AFlightIntoAWallBecomesTheWallImpactByTypeAndDefeat) {
    struct Case {
        const char* name;
        int32_t action;  // 18 knock-back, 48 lose flight, 53 lose fall
        int32_t knockType;
        int32_t wall;
        const char* expected;
        const char* next;
    };
    const Case cases[] = {
        {"knock-back", 18, 13, 1, "CZp::GoOffWall", "CZp::GoOffDown"},
        {"type 16 flies through", 18, 16, 1, "CZp::GoOffStart", "CZp::GoOffEnd"},
        {"no wall", 18, 13, 0, "CZp::GoOffStart", "CZp::GoOffEnd"},
        {"lose flight", 48, 13, 1, "CZp::GoOffWall", "CZp::LoseFaceUp"},  // action 49
        {"lose fall", 53, 13, 1, "CZp::GoOffWall", "CZp::LoseFix"},       // action 50
        {"lose fall type 16", 53, 16, 1, "CZp::LoseFall", "CZp::GoOffEnd"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StateZp* zp = Make();
        zp->Act(c.action);
        zp->SetKnockType(c.knockType);
        PlayAt(zp, 0.0f);
        // The loop requests; the next frame's switch installs.
        for (int32_t i = 0; i < 2; ++i) {
            zp->SetContacts(0, c.wall);
            stepper.Step();
        }
        EXPECT_STREQ(Current(zp), c.expected);
        EXPECT_STREQ(zp->Next(), c.next);
        zp->Kill();
        stepper.Step();
    }
}

TEST_F(ZpStateKnockTest, AFlightEndsOnTheGroundWhenItsMotionHasEnded) {
    StateZp* zp = Make();
    zp->Act(18);
    PlayAt(zp, 99.0f);
    zp->SetContacts(0, 0);
    stepper.Step();  // the motion ends in the air
    EXPECT_STREQ(Current(zp), "CZp::GoOffStart");
    zp->SetContacts(1, 0);
    stepper.Step();
    EXPECT_STREQ(Current(zp), "CZp::GoOffStart");  // advanced: the switch comes next frame
    stepper.Step();
    EXPECT_STREQ(Current(zp), "CZp::GoOffEnd");
}

TEST_F(ZpStateKnockTest, TheLoseFallLetsTheCameraGoAfterThirtyFrames) {
    StateZp* zp = Make();
    zp->Act(53);
    PlayAt(zp, 0.0f);
    for (int32_t frame = 1; frame <= 31; ++frame) {
        zp->SetContacts(0, 0);
        stepper.Step();
        EXPECT_EQ(zp->GetCameraWord(), frame <= 30 ? 1 : 0) << frame;
    }
}

TEST_F(ZpStateKnockTest, OnlyTheFirstSidesFighterShowsAndHidesTheGuide) {
    for (int32_t side : {0, 1}) {
        SCOPED_TRACE(side);
        StateZp* zp = Make(side);
        zp->ActAndAdvance(18);
        PlayAt(zp, kRecoverFrame - 2.0f);
        stepper.Step();
        EXPECT_EQ(zp->GetStateCounter(), side == 0 ? 1 : 0);
        stepper.Step(2);  // the loop saw frame 19 and then 20: not above it
        EXPECT_EQ(zp->GetStateCounter(), side == 0 ? 1 : 0);
        stepper.Step();
        EXPECT_EQ(zp->GetStateCounter(), side == 0 ? 2 : 0);
        zp->Kill();
        stepper.Step();
    }
}

TEST_F(ZpStateKnockTest, TheHeadShotSoundPlaysOncePastItsFrameAndAnEmptyEntryStillSetsTheFlag) {
    struct Case {
        int32_t side;
        uint32_t id;
        float volume;
    };
    for (const Case& c : {Case{0, kKnockSound, 1.0f}, Case{1, kKnockSound, 0.8f}, Case{0, 0u, 0.0f}}) {
        SCOPED_TRACE(c.side);
        SoundRecorder::Calls().clear();
        StateZp* zp = Make(c.side);
        zp->actionSe[4] = c.id;
        zp->Act(23);
        const float soundFrame = zp->GetHeadShotParam()->soundFrame;
        PlayAt(zp, soundFrame);
        stepper.Step();  // at the frame itself: nothing
        ASSERT_STREQ(Current(zp), "CZp::HeadShot");
        EXPECT_EQ(zp->GetStateFlag(), 0);
        EXPECT_TRUE(SoundRecorder::Calls().empty());
        stepper.Step(5);
        EXPECT_EQ(zp->GetStateFlag(), 1);
        const std::vector<ZpSoundCall> calls = CallsOf(c.id);
        if (c.id == 0) {
            EXPECT_TRUE(SoundRecorder::Calls().empty());
        } else {
            ASSERT_EQ(calls.size(), 1u);
            EXPECT_EQ(calls[0].player, -1);
            EXPECT_FLOAT_EQ(calls[0].volume, c.volume);
        }
        zp->Kill();
        stepper.Step();
    }
}

TEST_F(ZpStateKnockTest, TheSmallKnockBackSoundsOnceOnReachingPhaseThree) {
    StateZp* zp = Make();
    zp->Act(20);
    PlayAt(zp, 0.0f);
    const float thresholds[3] = {1.0f, 4.0f, 60.0f};
    zp->SetPhaseTimer(thresholds);
    for (int32_t frame = 1; frame <= 8; ++frame) {
        stepper.Step();
        // The phase of a frame is that of the time before its step.
        EXPECT_EQ(zp->GetActionPhase(), frame <= 1 ? 1 : (frame <= 4 ? 2 : 3)) << frame;
        EXPECT_EQ(CallsOf(kKnockSound).size(), frame <= 4 ? 0u : 1u) << frame;
    }
}

TEST_F(ZpStateKnockTest, LoseNormalPlaysItsCueAtFrameSixtySixAndMarksTheDefeat) {
    StateZp* zp = Make(1);
    zp->Act(47);
    PlayAt(zp, 64.0f);
    stepper.Step(2);  // frames 64 and 65
    ASSERT_STREQ(Current(zp), "CZp::LoseNormal");
    EXPECT_TRUE(CallsOf(kLoseCue).empty());
    stepper.Step();  // 66.0
    ASSERT_EQ(CallsOf(kLoseCue).size(), 1u);
    EXPECT_FLOAT_EQ(CallsOf(kLoseCue)[0].volume, 1.0f);  // the cue ignores the side
    stepper.Step(3);
    EXPECT_EQ(CallsOf(kLoseCue).size(), 1u);
    // The defeat mark needs a motion in the queue.
    EXPECT_NE(zp->GetEventWord(), 2);
    zp->AddQueuedMotion(SMotionRef{1, SAMPLE_SHARED_BANK, SAMPLE_MOTION_EXTRA});
    stepper.Step();
    EXPECT_EQ(zp->GetEventWord(), 2);
}

TEST_F(ZpStateKnockTest, PedalsOnTheGroundShortenTheWaitAndChooseTheSide) {
    struct Case {
        int32_t pedal;        // the press on the first frame down; 2 none
        int32_t framesDown;   // frames before Advance
        int32_t coverSide;
    };
    // Down time 60, 20 more per press: with a press the time passes 60 on
    // the 41st frame, without on the 61st.
    for (const Case& c : {Case{2, 61, 2}, Case{1, 41, 1}, Case{0, 41, 0}}) {
        SCOPED_TRACE(c.pedal);
        StateZp* zp = Make();
        zp->ActAndAdvance(22);  // GoOffWall, then GoOffDown
        zp->SetControlEnable(1);
        zp->input.pedalRight = c.pedal == 0;
        zp->input.pedalLeft = c.pedal == 1;
        stepper.Step();
        zp->input.pedalRight = zp->input.pedalLeft = 0;
        ASSERT_STREQ(Current(zp), "CZp::GoOffDown");
        EXPECT_EQ(zp->GetCoverSide(), c.coverSide);
        int32_t frames = 1;
        while (frames < 100 && std::string(Current(zp)) == "CZp::GoOffDown") {
            stepper.Step();
            ++frames;
        }
        // The switch comes one frame after the Advance.
        EXPECT_EQ(frames - 1, c.framesDown);
        EXPECT_STREQ(Current(zp), "CZp::MoveRecover");
        zp->Kill();
        stepper.Step();
    }
}

}  // namespace
