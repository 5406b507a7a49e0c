// The tutorial director: its states in order, START, the lesson timers with
// failure feedback, the pointer hint, the overall timer, the recoil of the
// tutorial controller and what reaches the HUD. The fighters are scripted
// through the director's fighter hook: they answer one frame later to the
// input records the director wrote, as the game's fighters would.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "game/bank/data_bank.h"
#include "game/bank/job_que.h"
#include "graphics/xg_handle.h"
#include "game/flow/tutorial.h"
#include "game/flow/tutorial_ctrl.h"
#include "game/hud/hud_callins.h"
#include "game/hud/hud_mgr.h"
#include "game/hud/hud_spr.h"
#include "game/machine/system_io.h"
#include "game/stage/game_timer.h"
#include "game/state/play_scene.h"
#include "game/state/player_status.h"
#include "tests/game/flow/flow_fixture.h"
#include "tools/bank_writer.h"
#include "tools/sample_banks.h"
#include "tools/sample_screen_banks.h"

namespace {

// A scripted player and rival.
struct SimFighter {
    bool present = true;
    STutorialFighterView view{2, 0, 0, 0, 1, 0, 0, 100};
    int32_t moveFrames = 0;
    int32_t waitFrames = 0;
    int32_t moveTo = 1;
    int32_t stunFrames = 0;
};
SimFighter g_Sim[2];
// How the rival takes its cover's loss in the scenery lesson: falls (down),
// and whether a pedal moves it at all.
bool g_RivalFalls = true;
bool g_RivalMoves = true;
// Steps of the player's that end where they began (a step back to its own
// cover's stand point).
int32_t g_PlayerStepsInPlace = 0;
// The player zooms in (state 34) whenever it comes out.
bool g_PlayerZooms = false;
// The player's pedals this frame, on top of the gun.
int8_t g_PedalRight = 0, g_PedalLeft = 0;
// A player that arrives at a cover with its gun on the screen comes out at
// once, without waiting there (the fighter's own arrival rule).
bool g_PlayerArrivesAiming = false;

bool SimHook(int32_t side, STutorialFighterView* out) {
    if (side < 0 || side > 1 || !g_Sim[side].present) return false;
    *out = g_Sim[side].view;
    return true;
}

// The fighters' answer to this frame's input records, seen next frame.
void SimReact(const CTutorial2* t) {
    const SNetInput& p = *t->GetPlayerInput();
    const SNetInput& r = *t->GetRivalInput();
    SimFighter& player = g_Sim[0];
    SimFighter& rival = g_Sim[1];
    // The player leans out while its gun is on screen, hides when it leaves,
    // then waits at the cover.
    int32_t& ps = player.view.stateId;
    if (player.waitFrames > 0) {
        // Just arrived at a cover.
        --player.waitFrames;
        ps = 2;
    } else if (p.onScreen) {
        ps = g_PlayerZooms ? 34 : 4;
    } else {
        ps = ps == 4 || ps == 34 ? 5 : 2;
    }
    for (SimFighter* f : {&player, &rival}) {
        const SNetInput& in = f == &player ? p : r;
        if (f == &rival && !g_RivalMoves) continue;
        if (f->moveFrames == 0 && (in.pedalRight || in.pedalLeft)) {
            f->moveFrames = 10;
            f->moveTo = in.pedalRight ? 2 : 1;
        }
        f->view.moving = f->moveFrames > 0;
        if (f->moveFrames > 0 && --f->moveFrames == 0) {
            if (f == &player && g_PlayerStepsInPlace > 0)
                --g_PlayerStepsInPlace;
            else
                f->view.hideId = f->moveTo;
            f->waitFrames = f == &player && g_PlayerArrivesAiming && p.onScreen ? 0 : 20;
        }
    }
    player.view.noteGimmick = r.trigger ? 1 : player.view.noteGimmick;
    // A player shot hits the rival: a head shot in the zoom and counter
    // lessons, else a short stagger back to its cover.
    rival.view.hitReacting = p.trigger ? 1 : 0;
    if (p.trigger) {
        rival.stunFrames = 30;
        rival.view.stateId = t->GetStateId() == 13 || t->GetStateId() == 15 ? 15 : 2;
    } else if (rival.stunFrames > 0 && --rival.stunFrames == 0) {
        rival.view.stateId = 4;
    }
    rival.view.down = t->GetStateId() == 11 && g_RivalFalls ? 1 : 0;
    // Shots in the scenery lesson go into the rival's cover.
    if (p.trigger && t->GetStateId() == 11) rival.view.coverHp = 0;
}

std::vector<uint8_t> OneEntryBank() {
    ToolBankWriter bank;
    bank.Add(0, "DATA", std::vector<uint8_t>(16, 0));
    std::vector<uint8_t> bytes;
    bank.Build(&bytes);
    return bytes;
}

class TutorialTest : public FlowTest {
protected:
    void SetUp() override {
        FlowTest::SetUp();
        AppSetFixedFrameDelta(1.0f);
        AppEnableFixedFrameDelta();
        CJobQue::Create();
        CDataBank::Create();
        CGameDataCtrlCreate();
        g_Sim[0] = SimFighter{};
        g_Sim[1] = SimFighter{};
        g_RivalFalls = true;
        g_RivalMoves = true;
        g_PlayerStepsInPlace = 0;
        g_PlayerZooms = false;
        g_PedalRight = g_PedalLeft = 0;
        g_PlayerArrivesAiming = false;
        g_Sim[1].view.stateId = 4;
        TutorialSetFighterHook(SimHook);
        PlayScene::Start(PlayScene::GetTableValue(0, 0));
        ASSERT_EQ(PlayScene::GetCurrentKind(), 4);
        main = TGameMain::Create(root, 0, 0);
        ASSERT_NE(main, nullptr);
        main->SetFlags(main->GetFlags() | KO_TASK_SKIP_MAIN | KO_TASK_SKIP_PREPARE);
        // The director pauses and resumes its parent's tree; a plain task
        // stands in for the play root, whose own steps are not under test.
        stage = new ApTask(static_cast<ApTask*>(main));
    }
    void TearDown() override {
        TutorialSetFighterHook(nullptr);
        delete system;
        HudSetVisible(1);
        system = nullptr;
        CDataBank::ReleaseAll();
        CDataBank::Destroy();
        CJobQue::Destroy();
        FlowTest::TearDown();
        if (objectManager) {
            for (int i = 0; i < 3; ++i) xgObjectManagerFrame();
            xgObjectManagerDestroy();
        }
    }
    // The lesson banks as plain entries, or with the sample tree's panels
    // (bank 198) so that the panels play their own lengths.
    void LoadLessonBanks(bool samplePanels = false) {
        if (banksLoaded) return;
        banksLoaded = true;
        const std::vector<uint8_t> bytes = OneEntryBank();
        std::vector<uint8_t> panels;
        // The panels' scenes and texture list go to the graphics objects.
        if (samplePanels && !objectManager) {
            ASSERT_EQ(xgCreateObjectManager(nullptr), 1);
            objectManager = true;
        }
        ToolBankWriter sample;
        ASSERT_TRUE(ToolSampleBank(198, &sample, false));
        ASSERT_TRUE(sample.Build(&panels));
        for (int32_t id : {197, 198, 106, 107, 108}) {
            const std::vector<uint8_t>& b = samplePanels && id == 198 ? panels : bytes;
            ASSERT_EQ(CDataBank::LoadFromMemory(id, b.data(), b.size()), 1);
        }
    }
    // Makes the director through the play-scene table's creator entry.
    CTutorial2* MakeDirector() { return CTutorial2::Create(stage); }
    // The player's gun this frame.
    void Gun(int32_t onScreen, int32_t trigger = 0, int32_t start = 0) {
        SNetInput in{};
        in.x = 400;
        in.y = 300;
        in.onScreen = static_cast<int8_t>(onScreen);
        in.trigger = static_cast<int8_t>(trigger);
        in.triggerHeld = static_cast<int8_t>(trigger);
        in.start = static_cast<int8_t>(start);
        in.pedalRight = in.pedalRightHeld = g_PedalRight;
        in.pedalLeft = in.pedalLeftHeld = g_PedalLeft;
        CNetLinkData::WriteInput(&in, 0);
    }
    // One frame with the gun as given, the fighters answering afterwards.
    void Frame(int32_t onScreen = 1, int32_t trigger = 0, int32_t start = 0) {
        Gun(onScreen, trigger, start);
        Step();
        if (CTutorial2* t = TutorialGet()) SimReact(t);
    }
    // Frames until the director is in the state (false after `limit`).
    bool RunTo(int32_t state, int32_t limit = 20000) {
        for (int32_t i = 0; i < limit; ++i) {
            CTutorial2* t = TutorialGet();
            if (t && t->GetStateId() == state) return true;
            Frame();
        }
        return false;
    }
    // Into the demonstration: the game main reaches play (12).
    CTutorial2* StartTutorial() {
        CTutorial2* t = MakeDirector();
        if (!t) return nullptr;
        Frame();
        main->SetState(12);
        Frame();
        Frame();
        return t;
    }

    TGameMain* main = nullptr;
    ApTask* stage = nullptr;
    bool banksLoaded = false;
    bool objectManager = false;
};

TEST_F(TutorialTest, TheTutorialRowCreatesTheDirectorUnderThePlayRoot) {
    CCtrlGenerate* playRoot = CCtrlGenerate::Create(main);
    ASSERT_NE(playRoot, nullptr);
    playRoot->SetFlags(playRoot->GetFlags() | KO_TASK_SKIP_MAIN);
    PlayScene::CallCreator(playRoot, PlayScene::GetCurrentNo());
    CTutorial2* t = TutorialGet();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->GetParent(), playRoot);
    EXPECT_EQ(t->GetPhase(), 1);
    // Construction ends with one Prepare, which counts its frame.
    EXPECT_FLOAT_EQ(t->GetOverallTimer(), 18000.0f - AppGetFrameDelta());
    // Other rows name no director.
    PlayScene::CallCreator(playRoot, PlayScene::GetTableValue(0, 2));
    EXPECT_EQ(TutorialGet(), t);
    t->Kill();
    Step();
    EXPECT_EQ(TutorialGet(), nullptr);
}

TEST_F(TutorialTest, TheStatesRunOneToSixteenInOrderAndTheEndClearsTheScene) {
    LoadLessonBanks();
    CTutorial2* t = MakeDirector();
    ASSERT_NE(t, nullptr);
    std::vector<int32_t> seen;
    for (int32_t i = 0; i < 18000 && PlayScene::GetState() == PLAY_SCENE_RUNNING; ++i) {
        if (seen.empty() || seen.back() != t->GetStateId()) seen.push_back(t->GetStateId());
        if (i == 2) main->SetState(12);
        Frame();
    }
    // State 1 is taken at construction.
    const std::vector<int32_t> expected = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(PlayScene::GetState(), PLAY_SCENE_CLEARED);
    EXPECT_EQ(PlayScene::GetClearReason(), 11);
    EXPECT_EQ(t->GetPhase(), 16);
    EXPECT_STREQ(t->GetStateName(), "CTutorial2::End");
}

TEST_F(TutorialTest, TheStartStateWaitsForPlay) {
    CTutorial2* t = MakeDirector();
    ASSERT_NE(t, nullptr);
    for (int i = 0; i < 30; ++i) Frame();
    EXPECT_EQ(t->GetStateId(), 1);
    main->SetState(12);
    Frame();
    Frame();
    EXPECT_EQ(t->GetStateId(), 2);
}

// START skips the demonstration; from phase 5 on it ends the scene; before
// the stage loaded it ends nothing.
TEST_F(TutorialTest, StartSkipsTheDemonstrationAndLaterEndsTheScene) {
    struct Case {
        int32_t state;  // pressed in this state
        int32_t next;   // the state after (while the scene runs)
        bool cleared;
    };
    const Case cases[] = {{1, 1, false}, {2, 3, false}, {4, 4, false}, {5, 0, true}, {9, 0, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        PlayScene::Start(PlayScene::GetTableValue(0, 0));
        // Until the lesson banks are in, the director waits for its data.
        if (c.state >= 5) LoadLessonBanks();
        CTutorial2* t = MakeDirector();
        ASSERT_NE(t, nullptr);
        main->SetState(c.state == 1 ? 0 : 12);
        if (c.state > 1) {
            ASSERT_TRUE(RunTo(c.state));
        } else {
            Frame();
        }
        if (c.state == 2) Frame(1);  // into the demonstration's captions
        Frame(1, 0, 1);
        Frame();
        // A clear leaves the director to the play scene's flow.
        if (!c.cleared) EXPECT_EQ(t->GetStateId(), c.next);
        EXPECT_EQ(PlayScene::GetState() == PLAY_SCENE_CLEARED, c.cleared);
        if (c.cleared) EXPECT_EQ(PlayScene::GetClearReason(), 11);
        t->Kill();
        Step();
        main->SetState(0);
    }
}

TEST_F(TutorialTest, TheDemonstrationEndsAfter770FramesWithItsFourCaptions) {
    CTutorial2* t = StartTutorial();
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(t->GetStateId(), 2);
    int32_t frames = 0;
    while (t->GetStateId() == 2 && frames < 2000) {
        Frame();
        ++frames;
    }
    EXPECT_EQ(t->GetStateId(), 3);
    EXPECT_EQ(t->GetCaptionShown(), 4);
    // The state timer stands still while a caption holds the fight.
    EXPECT_GE(frames, 770);
    EXPECT_LE(frames, 770 + 4 * 61 + 2);
}

// With the player idle (gun on screen, no trigger, no pedals) every lesson
// still ends, after its lesson timer ran out, with failure feedback.
TEST_F(TutorialTest, EveryLessonCompletesAfterItsTimerWithFailureFeedback) {
    LoadLessonBanks();
    CTutorial2* t = StartTutorial();
    ASSERT_NE(t, nullptr);
    ASSERT_TRUE(RunTo(6));
    struct Lesson {
        int32_t state;
        int32_t minFrames;  // in the state at least (its lesson timer)
        bool failure;
        bool success;  // the zoom lesson's sight step is judged by the absent camera
    };
    const Lesson lessons[] = {{6, 600, true, false},  {7, 600, true, false},  {8, 600, true, false},
                              {9, 0, false, false},   {10, 600, true, false}, {11, 600, true, false},
                              {12, 600, true, false}, {13, 1800, true, true}, {14, 0, false, false},
                              {15, 600, true, false}};
    for (const Lesson& l : lessons) {
        SCOPED_TRACE(l.state);
        ASSERT_EQ(t->GetStateId(), l.state);
        const int32_t failures = t->GetFailureCount();
        const int32_t successes = t->GetSuccessCount();
        int32_t frames = 0;
        while (t->GetStateId() == l.state && frames < 8000) {
            Frame();
            ++frames;
        }
        EXPECT_NE(t->GetStateId(), l.state) << "stuck at sub-step " << t->GetSubStep();
        EXPECT_GE(frames, l.minFrames);
        EXPECT_EQ(t->GetFailureCount() > failures, l.failure);
        EXPECT_EQ(t->GetSuccessCount() > successes, l.success);
    }
    EXPECT_EQ(t->GetStateId(), 16);
}

// The tutorial's scene has a time limit like any other, and the match
// start starts the stage timer before play; the lessons run on their own
// timers and the five-minute overall one, so the stage timer (a test cap
// makes it a few seconds) stops with the demonstration and never runs out
// through the lessons.
TEST_F(TutorialTest, TheStageTimerStopsWithTheDemonstrationAndNeverRunsOutInTheLessons) {
    LoadLessonBanks();
    CGameTimer* timer = CGameTimer::Create(root);
    ASSERT_NE(timer, nullptr);
    GameTimerSetLimit(2.0f);
    GameTimerStart();
    CTutorial2* t = StartTutorial();
    ASSERT_NE(t, nullptr);
    ASSERT_TRUE(RunTo(2));
    Frame();
    EXPECT_EQ(GameTimerIsRunning(), 0);
    std::vector<int32_t> seen;
    for (int32_t i = 0; i < 17000 && t->GetStateId() != 16; ++i) {
        Frame();
        if (seen.empty() || seen.back() != t->GetStateId()) seen.push_back(t->GetStateId());
        ASSERT_EQ(GameTimerIsRunning(), 0) << "in state " << t->GetStateId();
    }
    EXPECT_EQ(t->GetStateId(), 16);
    EXPECT_GT(seen.size(), 10u);
    EXPECT_GT(GameTimerGetRemaining(), 0.0f);
    EXPECT_NE(PlayScene::GetState(), PLAY_SCENE_FAILED);
}

TEST_F(TutorialTest, APlayerWhoActsEarnsSuccessInTheFirstLesson) {
    LoadLessonBanks();
    CTutorial2* t = StartTutorial();
    ASSERT_NE(t, nullptr);
    ASSERT_TRUE(RunTo(6));
    int32_t frames = 0;
    while (t->GetStateId() == 6 && frames < 400) {
        Frame(1, frames % 10 == 0 ? 1 : 0);
        ++frames;
    }
    EXPECT_EQ(t->GetStateId(), 7);
    EXPECT_EQ(t->GetSuccessCount(), 1);
    EXPECT_EQ(t->GetFailureCount(), 0);
    EXPECT_LT(frames, 400);
}

// The pedal lesson's pictures are armed, unseen, with its first message and
// play from their start once that message begins to close, for their whole
// length.
TEST_F(TutorialTest, ThePedalPicturesPlayFromTheirStartAsThePedalMessageCloses) {
    LoadLessonBanks(true);
    CTutorial2* t = StartTutorial();
    ASSERT_NE(t, nullptr);
    ASSERT_TRUE(RunTo(8));
    ASSERT_EQ(t->GetMessage(), 33);
    int32_t frames = 0;
    while (!t->ArePedalsPlaying() && frames < 400) {
        Frame();
        ++frames;
    }
    ASSERT_TRUE(t->ArePedalsPlaying());
    // The message opened and was held for its 120 frames first.
    EXPECT_GE(frames, kSampleTutorialOpenFrames + 120);
    for (int32_t i = 0; i < 2; ++i) {
        ASSERT_TRUE(t->GetPedalPicture(i).HasAnimation()) << i;
        EXPECT_LE(t->GetPedalPicture(i).GetFrame(), 1.0f) << i;
    }
    for (int32_t f = 0; f < kSampleTutorialOnceFrames - 10; ++f) Frame(0);
    EXPECT_FALSE(t->GetPedalPicture(0).IsEnd());
}

// The scenery lesson ends with the rival leaving its broken cover: sent on
// when its cover's loss leaves it standing, and the lesson ends all the same
// (with one message) when it cannot move.
// A pedal lesson whose first step only takes the fighter back to its own
// cover's stand point still ends at the cover it teaches: the player's
// pedal keeps passing, and after the lesson timer the director steps on it.
// The step taken counts as the lesson's success either way.
class TutorialPedalTest : public TutorialTest {
protected:
    // In lesson `state` (from the pedal hint on): one step of the pedal that
    // ends in place, then another one by the player when `again`; the
    // frames until the lesson ended (-1: it had not after 1,500).
    int32_t StepInPlace(CTutorial2* t, int32_t state, bool right, bool again) {
        if (t->GetStateId() != state && !RunTo(state)) return -2;
        for (int32_t frames = 0; t->GetHint() != 17 && t->GetStateId() == state && frames < 4000; ++frames) Frame();
        if (t->GetHint() != 17) return -3;
        g_PlayerStepsInPlace = 1;
        int8_t& pedal = right ? g_PedalRight : g_PedalLeft;
        const int32_t successes = t->GetSuccessCount();
        pedal = 1;
        Frame();
        pedal = 0;
        for (int32_t frames = 0; frames < 40; ++frames) Frame();
        EXPECT_EQ(t->GetStateId(), state) << "the step in place ended the lesson";
        EXPECT_EQ(t->GetSuccessCount(), successes + 1);
        if (again) {
            pedal = 1;
            Frame();
            pedal = 0;
        }
        for (int32_t frames = 0; frames < 1500; ++frames) {
            if (t->GetStateId() != state) return frames;
            Frame();
        }
        return -1;
    }
};

// The surprise lesson's step back ends at the player's first cover; a
// player who keeps the gun on the screen arrives there out of cover (never
// waiting behind it), and the lesson ends all the same.
TEST_F(TutorialTest, TheSurpriseLessonEndsForAPlayerWhoStepsBackAiming) {
    LoadLessonBanks();
    CTutorial2* t = StartTutorial();
    ASSERT_NE(t, nullptr);
    ASSERT_TRUE(RunTo(12));
    g_PlayerArrivesAiming = true;
    g_Sim[0].view.hideId = 2;
    for (int32_t frames = 0; t->GetHint() != 17 && t->GetStateId() == 12 && frames < 4000; ++frames) Frame();
    ASSERT_EQ(t->GetHint(), 17);
    const int32_t successes = t->GetSuccessCount();
    g_PedalLeft = 1;
    Frame();
    g_PedalLeft = 0;
    int32_t frames = 0;
    while (t->GetStateId() == 12 && frames < 300) {
        Frame();
        ++frames;
    }
    EXPECT_EQ(t->GetStateId(), 13) << "stuck at sub-step " << t->GetSubStep();
    EXPECT_LT(frames, 60);
    EXPECT_EQ(t->GetSuccessCount(), successes + 1);
    EXPECT_EQ(g_Sim[0].view.hideId, 1);
}

TEST_F(TutorialPedalTest, ThePlayersSecondStepEndsTheRightPedalLesson) {
    LoadLessonBanks();
    CTutorial2* t = StartTutorial();
    ASSERT_NE(t, nullptr);
    const int32_t frames = StepInPlace(t, 8, true, true);
    EXPECT_GE(frames, 0);
    EXPECT_LT(frames, 100);
    EXPECT_EQ(g_Sim[0].view.hideId, 2);
}

TEST_F(TutorialPedalTest, TheDirectorStepsForAnIdlePlayerAfterTheLessonTimer) {
    LoadLessonBanks();
    CTutorial2* t = StartTutorial();
    ASSERT_NE(t, nullptr);
    EXPECT_GE(StepInPlace(t, 8, true, false), 100) << "stuck at sub-step " << t->GetSubStep();
    EXPECT_EQ(g_Sim[0].view.hideId, 2);
    EXPECT_GE(StepInPlace(t, 12, false, false), 100) << "stuck at sub-step " << t->GetSubStep();
    EXPECT_EQ(g_Sim[0].view.hideId, 1);
}

// The right-pedal lesson opens with the player's fighter still walking back
// to its own cover (pushed off its stand point in the hide lesson), and the
// walk outlasts the lesson's messages. That move is not the step the lesson
// asks for: with no pedal the lesson waits out its timer and ends failed (the
// director steps for the player); a player who steps on the pedal during the
// walk earns success.
TEST_F(TutorialPedalTest, AMoveUnderWayWhenThePedalLessonOpensIsNotTheStep) {
    struct Case {
        bool pedal;
        bool success;
    };
    for (const Case c : {Case{false, false}, Case{true, true}}) {
        SCOPED_TRACE(c.pedal);
        LoadLessonBanks();
        PlayScene::Start(PlayScene::GetTableValue(0, 0));
        g_Sim[0] = SimFighter{};
        g_Sim[1] = SimFighter{};
        g_Sim[1].view.stateId = 4;
        CTutorial2* t = StartTutorial();
        ASSERT_NE(t, nullptr);
        ASSERT_TRUE(RunTo(8));
        // Back to its own cover (hide id 1), for longer than the messages.
        g_Sim[0].moveFrames = 1000;
        g_Sim[0].moveTo = g_Sim[0].view.hideId;
        g_Sim[0].view.moving = 1;
        for (int32_t frames = 0; t->GetHint() != 17 && frames < 1000; ++frames) Frame();
        ASSERT_EQ(t->GetHint(), 17);
        ASSERT_EQ(g_Sim[0].view.moving, 1) << "the walk back ended before the pedal prompt";
        const int32_t successes = t->GetSuccessCount(), failures = t->GetFailureCount();
        for (int32_t frames = 0; frames < 30; ++frames) Frame();
        EXPECT_EQ(t->GetSuccessCount(), successes) << "a move without the pedal was judged";
        EXPECT_FALSE(t->WasPedalPassed());
        if (c.pedal) {
            g_PedalRight = 1;
            Frame();
            g_PedalRight = 0;
        }
        for (int32_t frames = 0; t->GetStateId() == 8 && frames < 3000; ++frames) Frame();
        EXPECT_EQ(t->GetStateId(), 9) << "stuck at sub-step " << t->GetSubStep();
        EXPECT_EQ(t->GetSuccessCount() - successes, c.success ? 1 : 0);
        EXPECT_EQ(t->GetFailureCount() - failures, c.success ? 0 : 1);
        t->Kill();
        Step();
        main->SetState(0);
    }
}

// A player whose sight held on the rival has zoomed in is out of cover as
// much as one aiming plainly: the lessons that wait for the player to come
// out go on.
TEST_F(TutorialTest, AZoomedInPlayerCountsAsOutOfCover) {
    LoadLessonBanks();
    CTutorial2* t = StartTutorial();
    ASSERT_NE(t, nullptr);
    g_PlayerZooms = true;
    for (int32_t state : {6, 9, 11, 14}) {
        SCOPED_TRACE(state);
        ASSERT_TRUE(RunTo(state, 12000)) << "stuck in state " << t->GetStateId() << " at sub-step " << t->GetSubStep();
    }
}

// The zoom lesson holds the fight for its messages while the player keeps
// the sight on the rival: the player's fighter must see the gun on the
// screen on every frame of the lesson, the frames of its messages and of
// their closing included. One frame without it stops the fighter's aim and
// drops the zoom the lesson waits for (and, after "ZOOMED IN!", the zoom
// the head shot needs).
TEST_F(TutorialTest, TheZoomLessonPassesTheAimOnEveryFrameOfItsMessages) {
    LoadLessonBanks();
    CTutorial2* t = StartTutorial();
    ASSERT_NE(t, nullptr);
    g_PlayerZooms = true;
    ASSERT_TRUE(RunTo(13, 12000)) << "stuck in state " << t->GetStateId() << " at sub-step " << t->GetSubStep();
    int32_t frames = 0, gaps = 0, firstGapStep = -1;
    std::vector<int32_t> subSteps;
    while (t->GetStateId() == 13 && frames < 4000) {
        Frame();
        ++frames;
        if (t->GetStateId() != 13) break;
        if (subSteps.empty() || subSteps.back() != t->GetSubStep()) subSteps.push_back(t->GetSubStep());
        const SNetInput& in = *t->GetPlayerInput();
        if (!in.onScreen) {
            if (firstGapStep < 0) firstGapStep = t->GetSubStep();
            ++gaps;
        }
    }
    EXPECT_EQ(t->GetStateId(), 14) << "the zoom lesson did not end";
    // Its three messages were shown on the way (sub-steps 3, 4 and 6).
    for (int32_t step : {3, 4, 6})
        EXPECT_NE(std::find(subSteps.begin(), subSteps.end(), step), subSteps.end()) << "sub-step " << step;
    EXPECT_EQ(gaps, 0) << "the gun left the screen on " << gaps << " frames, first at sub-step " << firstGapStep;
}

TEST_F(TutorialTest, TheSceneryLessonSendsOnARivalLeftStanding) {
    LoadLessonBanks();
    CTutorial2* t = StartTutorial();
    ASSERT_NE(t, nullptr);
    g_RivalFalls = false;
    ASSERT_TRUE(RunTo(11));
    TakePrinted();
    int32_t frames = 0;
    while (t->GetStateId() == 11 && frames < 8000) {
        Frame();
        ++frames;
    }
    EXPECT_EQ(t->GetStateId(), 12) << "stuck at sub-step " << t->GetSubStep();
    EXPECT_EQ(TakePrinted().find("does not leave its cover"), std::string::npos);
}

TEST_F(TutorialTest, TheSceneryLessonEndsWhenItsRivalCannotMove) {
    LoadLessonBanks();
    CTutorial2* t = StartTutorial();
    ASSERT_NE(t, nullptr);
    g_RivalFalls = false;
    g_RivalMoves = false;
    ASSERT_TRUE(RunTo(11));
    TakePrinted();
    int32_t frames = 0;
    while (t->GetStateId() == 11 && frames < 8000) {
        Frame();
        ++frames;
    }
    EXPECT_EQ(t->GetStateId(), 12) << "stuck at sub-step " << t->GetSubStep();
    const std::string printed = TakePrinted();
    EXPECT_NE(printed.find("does not leave its cover"), std::string::npos) << printed;
}

// The lessons' pointer hints go by the lesson table: animation 2 in Hide,
// 9 in RightPedal, 3 in Kamae03, once fewer than 300 frames are left on the
// lesson timer, with the gun on the screen all along; before that none.
TEST_F(TutorialTest, ThePointerHintPlaysWhenUnder300LessonFramesAreLeft) {
    LoadLessonBanks();
    CTutorial2* t = StartTutorial();
    ASSERT_NE(t, nullptr);
    struct Case {
        int32_t state, subStep, animation;
    };
    for (const Case& c : {Case{7, 2, 2}, Case{8, 2, 9}, Case{10, 1, 3}}) {
        SCOPED_TRACE(c.state);
        ASSERT_TRUE(RunTo(c.state));
        for (int i = 0; i < 2000 && t->GetSubStep() != c.subStep; ++i) Frame();
        ASSERT_EQ(t->GetSubStep(), c.subStep);
        ASSERT_GE(t->GetLessonTimer(), 301.0f);
        const int32_t before = t->GetPointerPlays();
        while (t->GetLessonTimer() >= 301.0f && t->GetStateId() == c.state && t->GetSubStep() == c.subStep) Frame();
        ASSERT_EQ(t->GetStateId(), c.state);
        ASSERT_EQ(t->GetSubStep(), c.subStep);
        EXPECT_EQ(t->GetPointerPlays(), before);
        Frame();
        EXPECT_LT(t->GetLessonTimer(), 300.0f);
        EXPECT_EQ(t->GetPointerPlays(), before + 1);
        EXPECT_EQ(t->GetPointerHint(), c.animation);
        // It plays again whenever its animation has ended (at once here,
        // where the panels have no scene to play), the gun on or off.
        Frame(0);
        Frame(1);
        EXPECT_GT(t->GetPointerPlays(), before + 1);
    }
}

TEST_F(TutorialTest, TheSceneEndsAfter18000FramesEvenMidLesson) {
    LoadLessonBanks();
    // A rival that never reacts keeps the first lesson waiting.
    g_Sim[1].present = true;
    CTutorial2* t = StartTutorial();
    ASSERT_NE(t, nullptr);
    ASSERT_TRUE(RunTo(6));
    int32_t frames = 2;
    while (PlayScene::GetState() == PLAY_SCENE_RUNNING && frames < 20000) {
        // A player who never shoots and a rival that never stumbles.
        Gun(1);
        Step();
        ++frames;
        g_Sim[0].view.stateId = 4;
        g_Sim[1].view.hitReacting = 0;
    }
    EXPECT_EQ(PlayScene::GetState(), PLAY_SCENE_CLEARED);
    EXPECT_EQ(PlayScene::GetClearReason(), 11);
    EXPECT_EQ(t->GetStateId(), 6);
    EXPECT_LT(t->GetOverallTimer(), 0.0f);
}

TEST_F(TutorialTest, AnAbsentFighterSkipsItsStepsWithOneMessage) {
    LoadLessonBanks();
    g_Sim[0].present = false;
    g_Sim[1].present = false;
    TakePrinted();
    CTutorial2* t = StartTutorial();
    ASSERT_NE(t, nullptr);
    ASSERT_TRUE(RunTo(16, 30000));
    const std::string printed = TakePrinted();
    size_t count = 0;
    for (size_t at = printed.find("no player fighter"); at != std::string::npos;
         at = printed.find("no player fighter", at + 1))
        ++count;
    EXPECT_EQ(count, 1u);
    EXPECT_NE(printed.find("no rival fighter"), std::string::npos);
}

// The recoil goes out only while the real trigger and the passed trigger
// are both held; other fighters than player 0 never ask.
TEST_F(TutorialTest, RecoilFiresOnlyWhileThePlayerHoldsThePassedTrigger) {
    LoadLessonBanks();
    CTutorial2* t = StartTutorial();
    ASSERT_NE(t, nullptr);
    ASSERT_TRUE(RunTo(6));
    for (int i = 0; i < 400 && t->GetSubStep() < 2; ++i) Frame();
    ASSERT_EQ(t->GetSubStep(), 2);

    struct Case {
        int32_t onScreen, trigger;
        int32_t expected;
    };
    // Off screen the trigger is not passed through.
    const Case cases[] = {{1, 1, 1}, {1, 0, 0}, {0, 1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.onScreen << " " << c.trigger);
        Gun(c.onScreen, c.trigger);
        Step();
        EXPECT_EQ(t->GetPlayerInput()->triggerHeld != 0, c.expected != 0);
        EXPECT_EQ(CZpCtrlTutorial::RecoilFor(0) != 0, c.expected != 0);
        CSystemIo::SetGunKnock(0);
        EXPECT_EQ(CZpCtrlTutorial::RecoilFor(1), 1);
    }
}

// The controller copies the director's records: the rival's for player 1,
// the player's for any other (here a controller without a fighter).
TEST_F(TutorialTest, TheControllerFeedsTheDirectorsInput) {
    CZpCtrlTutorial controller(nullptr);
    controller.Update();
    EXPECT_EQ(controller.GetInput()->onScreen, 0);  // no director: nothing
    LoadLessonBanks();
    CTutorial2* t = StartTutorial();
    ASSERT_NE(t, nullptr);
    ASSERT_TRUE(RunTo(6));
    for (int i = 0; i < 400 && t->GetSubStep() < 1; ++i) Frame();
    Gun(1);
    Step();
    controller.Update();
    EXPECT_EQ(controller.GetInput()->onScreen, 1);
    EXPECT_EQ(controller.GetInput()->x, 400);
    EXPECT_EQ(std::memcmp(controller.GetInput(), t->GetPlayerInput(), sizeof(SNetInput)), 0);
}

TEST_F(TutorialTest, TheLowLifeRatioReachesTheHud) {
    ASSERT_NE(CHudMgr::Create(root), nullptr);
    EXPECT_FLOAT_EQ(HudGetLowLifeRatio(), 0.2f);
    CTutorial2* t = StartTutorial();
    ASSERT_NE(t, nullptr);
    EXPECT_FLOAT_EQ(HudGetLowLifeRatio(), 0.8f);
    // The demonstration hides the HUD; the lesson frame shows it again.
    EXPECT_EQ(HudIsHidden(), 1);
    LoadLessonBanks();
    ASSERT_TRUE(RunTo(6));
    for (int i = 0; i < 400 && t->GetSubStep() < 1; ++i) Frame();
    EXPECT_EQ(t->IsPanelOpen(), 1);
    EXPECT_EQ(HudIsHidden(), 0);
}

}  // namespace
