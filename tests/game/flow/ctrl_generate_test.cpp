// The stage play root: its step timing, the choice it writes into the shared
// game record, the participant records and the camera controllers it makes.
#include <gtest/gtest.h>

#include <map>
#include <utility>

#include "game/app_test_settings.h"
#include "game/camera/camera_ctrl.h"
#include "game/effect/avp_diamante.h"
#include "game/event/event_scene.h"
#include "game/camera/camera_view.h"
#include "game/fighter/chara_mgr.h"
#include "game/fighter/zp.h"
#include "game/flow/stage_env.h"
#include "game/flow/zoom_ctrl.h"
#include "game/screens/hud_counters.h"
#include "game/stage/game_timer.h"
#include "game/stage/gim_base.h"
#include "game/stage/gim_mgr.h"
#include "game/stage/play_root_query.h"
#include "game/state/play_scene.h"
#include "game/state/player_status.h"
#include "tests/game/flow/flow_fixture.h"

namespace {

// A frame of a zoom controller zoomed in (work phase 3), out of cover
// and aiming from `slot`, on player `target`'s fighter, which moves.
SZoomFrame ZoomedInOn(int32_t slot, int32_t target) {
    SZoomFrame frame;
    frame.hasFighter = frame.hasCamera = true;
    frame.workType = 1;
    frame.workPhase = 3;
    frame.canZoom = frame.attacking = true;
    frame.slot = slot;
    frame.bullets = 6;
    frame.gun.x = 320;
    frame.gun.y = 240;
    frame.gun.onScreen = 1;
    frame.ownPoint = xgVec3{0, 0, 0, 1};
    frame.fighter.player = target;
    frame.fighter.distance = 10.0f;
    frame.fighter.point = xgVec3{0, 0, -180.0f, 1};
    frame.fighter.moving = true;
    return frame;
}

class PlayRootTest : public FlowTest {
protected:
    void SetUp() override {
        FlowTest::SetUp();
        CGameDataCtrlCreate();
    }
    // A game main in the mode, its own steps skipped, to give the play root
    // its mode.
    TGameMain* MakeMain(int32_t mode) {
        TGameMain* main = TGameMain::Create(root, mode, 0);
        if (main) main->SetFlags(main->GetFlags() | KO_TASK_SKIP_MAIN | KO_TASK_SKIP_PREPARE);
        return main;
    }
    // The first story scene of the table with the given number of opponents.
    static int32_t SceneWithOpponents(int32_t n, int32_t* route, int32_t* step) {
        for (int32_t r = 0; r < PLAY_SCENE_ROUTES; ++r)
            for (int32_t s = 2; s < PLAY_SCENE_STEPS; ++s) {
                const int32_t scene = PlayScene::GetTableValue(r, s);
                if (PlayScene::CountSpecialEnemies(scene) == n) {
                    *route = r;
                    *step = s;
                    return scene;
                }
            }
        return -1;
    }
};

TEST_F(PlayRootTest, BankRequestsGoOutOnTheSixthFrameAfterTheChoice) {
    TGameMain* main = MakeMain(0);
    Set(SHARED_PLAY_KIND, 1);
    Set(SHARED_MODE, 1);
    CCtrlGenerate* playRoot = CCtrlGenerate::Create(main);
    ASSERT_NE(playRoot, nullptr);
    Step(2);  // the counter display, then the choice
    EXPECT_EQ(playRoot->GetStep(), 2);
    Step(5);
    EXPECT_EQ(playRoot->GetStep(), 2);
    EXPECT_EQ(CGameDataCtrlGet()->current[2], 0);  // nothing requested yet
    Step();
    EXPECT_EQ(playRoot->GetStep(), 3);
    EXPECT_GT(CGameDataCtrlGet()->current[2], 0);
    EXPECT_GT(playRoot->GetBankCount(), 0);
}

// The first frame of a match's play root makes its counter display: the
// mission caption (B) in story, the count of network play (A) in versus when
// the cabinet takes part in communication (a stored byte out of range is
// stand-alone); none outside game-main mode 0.
TEST_F(PlayRootTest, TheFirstFrameMakesTheCounterDisplayOfTheMatch) {
    struct Case {
        int32_t mainMode, versus, communication, a, b;
    };
    const Case cases[] = {
        {0, 0, 0, 0, 1}, {0, 0, 1, 0, 1}, {0, 1, 1, 1, 0}, {0, 1, 0, 0, 0},
        {0, 1, 9, 0, 0}, {1, 0, 0, 0, 0}, {4, 1, 1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.mainMode << " " << c.versus << " " << c.communication);
        Settings()->communication = static_cast<uint8_t>(c.communication);
        Set(SHARED_MODE, c.versus);
        TGameMain* main = MakeMain(c.mainMode);
        ASSERT_NE(main, nullptr);
        CCtrlGenerate* playRoot = CCtrlGenerate::Create(main);
        ASSERT_NE(playRoot, nullptr);
        Step();
        int32_t a = 0, b = 0;
        for (ApTask* t = playRoot->GetFirstChild(); t; t = t->GetNext()) {
            a += dynamic_cast<TCSprCounterA*>(t) != nullptr;
            b += dynamic_cast<TCSprCounterB*>(t) != nullptr;
        }
        EXPECT_EQ(a, c.a);
        EXPECT_EQ(b, c.b);
        main->Kill();
        Step();
    }
}

// The test-only cap cuts the scene's time limit (a story scene's from its
// descriptor, a versus match's 60 s) and never lengthens it.
TEST_F(PlayRootTest, TheChoiceSetsTheTimeLimitCutByTheTestCap) {
    const int32_t scene = PlayScene::GetTableValue(0, 2);
    const SPlaySceneDesc* d = PlayScene::GetDesc(scene);
    ASSERT_NE(d, nullptr);
    const int32_t story = d->time / 60;
    ASSERT_GT(story, 1);
    struct Case {
        const char* name;
        int32_t versus, cap;
        float limit;
    };
    const Case cases[] = {
        {"story, no cap", 0, 0, float(story)},
        {"story, cap below", 0, story - 1, float(story - 1)},
        {"story, cap above", 0, story + 5, float(story)},
        {"versus, no cap", 1, 0, 60.0f},
        {"versus, cap 15", 1, 15, 15.0f},
    };
    TGameMain* main = MakeMain(0);
    CCtrlGenerate* playRoot = CCtrlGenerate::Create(main);
    ASSERT_NE(playRoot, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AppTestSettings test;
        test.sceneTimeCap = c.cap;
        AppSetTestSettings(test);
        Set(SHARED_PLAY_KIND, c.versus);
        Set(SHARED_MODE, c.versus);
        Set(SHARED_CHARACTER, 0);
        Set(SHARED_ROUTE_STEP, 2);
        playRoot->Choose();
        if (!c.versus) EXPECT_EQ(PlayScene::GetCurrentNo(), scene);
        EXPECT_FLOAT_EQ(GameTimerGetLimit(), c.limit * 60.0f);  // frames
    }
    AppSetTestSettings(AppTestSettings{});
}

TEST_F(PlayRootTest, AVersusChoiceWritesTheOpponentAndMendsAnAreaAboveSeven) {
    struct Case {
        int32_t character, variation, linked, ownArea, peerCharacter, peerVariation;
        int32_t area, opponentVariation;
    };
    const Case cases[] = {
        // Linked with this cabinet's claim: its area, 9 mended to 0.
        {2, 0, 1, 9, 5, 1, 0, 1},
        {2, 1, 1, 6, 2, 0, 6, 0},
    };
    TGameMain* main = MakeMain(0);
    CCtrlGenerate* playRoot = CCtrlGenerate::Create(main);
    ASSERT_NE(playRoot, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ownArea);
        Set(SHARED_PLAY_KIND, 1);
        Set(SHARED_CHARACTER, c.character);
        Set(SHARED_VARIANT, c.variation);
        Set(SHARED_LINKED_MATCH, c.linked);
        Set(SHARED_ANSWERED, 1);
        Set(SHARED_AREA, c.ownArea);
        SetPeer(SHARED_CHARACTER, c.peerCharacter);
        SetPeer(SHARED_VARIANT, c.peerVariation);
        SetPeer(SHARED_ANSWERED, 0);
        playRoot->ChooseVersus();
        EXPECT_EQ(Get(SHARED_AREA), c.area);
        EXPECT_EQ(Get(SHARED_OPPONENT0), c.peerCharacter);
        EXPECT_EQ(Get(SHARED_OPPONENT0_VARIATION), c.opponentVariation);
    }
}

// Unlinked, the opponent is the route's: a mirror match flips the costume.
TEST_F(PlayRootTest, AMirrorMatchAgainstTheComputerShowsTheOtherCostume) {
    TGameCtrl* ctrl = MakeIdleCtrl();
    ASSERT_NE(ctrl, nullptr);
    TGameMain* main = MakeMain(0);
    CCtrlGenerate* playRoot = CCtrlGenerate::Create(main);
    ASSERT_NE(playRoot, nullptr);
    Set(SHARED_PLAY_KIND, 1);
    Set(SHARED_LINKED_MATCH, 0);
    Set(SHARED_STAGE_COUNTER, 0);
    ctrl->FlowInfo().words[6] = 0;
    const int32_t opponent = GameState::GetRouteStageId(0, 0);
    ASSERT_GE(opponent, 0);
    ASSERT_NE(opponent, 6);
    for (int32_t variation : {0, 1}) {
        Set(SHARED_CHARACTER, opponent);
        Set(SHARED_VARIANT, variation);
        playRoot->ChooseVersus();
        EXPECT_EQ(Get(SHARED_OPPONENT0), opponent);
        EXPECT_EQ(Get(SHARED_OPPONENT0_VARIATION), 1 - variation) << variation;
        EXPECT_LE(Get(SHARED_AREA), 7);
    }
    Set(SHARED_CHARACTER, opponent == 0 ? 1 : 0);
    Set(SHARED_VARIANT, 0);
    playRoot->ChooseVersus();
    EXPECT_EQ(Get(SHARED_OPPONENT0_VARIATION), 0);
}

TEST_F(PlayRootTest, ParticipantsOfAVersusMatchAgainstTheComputer) {
    TGameMain* main = MakeMain(0);
    CCtrlGenerate* playRoot = CCtrlGenerate::Create(main);
    ASSERT_NE(playRoot, nullptr);
    Set(SHARED_PLAY_KIND, 1);
    Set(SHARED_CHARACTER, 2);
    Set(SHARED_VARIANT, 1);
    Set(SHARED_OPPONENT0, 4);
    Set(SHARED_OPPONENT0_VARIATION, 0);
    for (int32_t round : {1, 2}) {
        SCOPED_TRACE(round);
        Set(SHARED_ROUND, round);
        playRoot->BuildParticipants(1);
        ASSERT_EQ(playRoot->GetParticipantCount(), 2);
        const SZpParticipant& me = playRoot->GetParticipant(0);
        const SZpParticipant& cpu = playRoot->GetParticipant(1);
        EXPECT_EQ(me.controllerType, 0);
        EXPECT_EQ(me.charaType, 2);
        EXPECT_EQ(me.csdIndex, kCsdVersus[2]);
        EXPECT_EQ(me.variation, 1);
        EXPECT_EQ(cpu.controllerType, 4);
        EXPECT_EQ(cpu.playerNo, 1);
        EXPECT_EQ(cpu.side, 1);
        EXPECT_EQ(cpu.csdIndex, kCsdVersusCpu[4]);
        // The round's parity orders the slots.
        EXPECT_EQ(me.slotNo, round == 1 ? 1 : 2);
        EXPECT_EQ(cpu.slotNo, round == 1 ? 2 : 1);
        const int32_t* start = PlayScene::GetSideStart(playRoot->GetArea(), me.slotNo);
        ASSERT_NE(start, nullptr);
        EXPECT_EQ(playRoot->GetStartRecord(0).firstAction, start[0]);
        EXPECT_EQ(playRoot->GetStartRecord(0).baseId, start[1]);
    }
}

TEST_F(PlayRootTest, AStoryScenesParticipantsComeFromItsEntries) {
    int32_t route = 0, step = 0;
    const int32_t scene = SceneWithOpponents(2, &route, &step);
    if (scene < 0) GTEST_SKIP() << "no scene with two opponents";
    TGameMain* main = MakeMain(0);
    CCtrlGenerate* playRoot = CCtrlGenerate::Create(main);
    ASSERT_NE(playRoot, nullptr);
    Set(SHARED_PLAY_KIND, 0);
    Set(SHARED_CHARACTER, route);
    Set(SHARED_ROUTE_STEP, step);
    playRoot->ChooseStory();
    EXPECT_EQ(PlayScene::GetCurrentNo(), scene);
    EXPECT_EQ(Get(SHARED_AREA), PlayScene::GetArea(scene));
    playRoot->BuildParticipants(2);
    ASSERT_EQ(playRoot->GetParticipantCount(), 3);
    for (int32_t k = 0; k < 2; ++k) {
        const SPlaySceneEntry* e = PlayScene::GetEnemyEntry(scene, 0, k);
        const SZpParticipant& p = playRoot->GetParticipant(k + 1);
        EXPECT_EQ(p.charaType, e->character);
        EXPECT_EQ(p.playerNo, k + 1);
        EXPECT_EQ(p.slotNo, k + 2);
        EXPECT_EQ(p.controllerType, e->controller);
        EXPECT_EQ(p.csdIndex, e->csd[route] >= 0 ? e->csd[route] : kCsdStoryOpponent[e->character]);
        EXPECT_EQ(p.variation, e->character == 6 ? 1 : 0);
        EXPECT_EQ(playRoot->GetStartRecord(k + 1).firstAction, e->action);
    }
}

// The whole build: a story scene with two opponents has three camera
// controllers and three fighters, a versus match two.
TEST_F(PlayRootTest, TheBuiltStageHoldsACameraAndAFighterPerParticipant) {
    struct Case {
        int32_t playKind;
        int32_t opponents;
    };
    const Case cases[] = {{0, 2}, {1, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.playKind);
        TGameMain* main = MakeMain(0);
        Set(SHARED_PLAY_KIND, c.playKind);
        Set(SHARED_MODE, c.playKind);
        if (c.playKind == 0) {
            int32_t route = 0, step = 0;
            ASSERT_GE(SceneWithOpponents(c.opponents, &route, &step), 0);
            Set(SHARED_CHARACTER, route);
            Set(SHARED_ROUTE_STEP, step);
        }
        CCtrlGenerate* playRoot = CCtrlGenerate::Create(main);
        ASSERT_NE(playRoot, nullptr);
        for (int i = 0; i < 1000 && !(playRoot->GetStatus() & GAME_TASK_STARTED); ++i) Step();
        ASSERT_NE(playRoot->GetStatus() & GAME_TASK_STARTED, 0u);
        EXPECT_EQ(playRoot->GetStep(), 7);
        EXPECT_EQ(playRoot->GetFlags() & CCtrlGenerate::kHoldFlags, CCtrlGenerate::kHoldFlags);
        const int32_t expected = c.opponents + 1;
        for (int32_t v = 0; v < 3; ++v) EXPECT_EQ(playRoot->GetCameraCtrl(v) != nullptr, v < expected) << v;
        EXPECT_EQ(PlayRootGetCameraCtrl(0), playRoot->GetCameraCtrl(0));
        EXPECT_NE(playRoot->GetStageLight(), nullptr);
        EXPECT_TRUE(playRoot->AreFightersCreated());
        EXPECT_EQ(playRoot->GetParticipantCount(), expected);
        int32_t fighters = 0;
        for (int32_t p = 0; p < 3; ++p) fighters += CCharaMgr::GetZpByPlayer(p) != nullptr;
        EXPECT_EQ(fighters, expected);
        // A zoom target controller per camera, the environment tasks; the
        // zoom controllers wait while the stage is held.
        for (int32_t v = 0; v < 3; ++v) EXPECT_EQ(playRoot->GetZoomCtrl(v) != nullptr, v < expected) << v;
        EXPECT_NE(playRoot->GetStageShadow(), nullptr);
        EXPECT_NE(playRoot->GetStageShaderVec(), nullptr);
        EXPECT_EQ(PlayRootGetStageEnv(), playRoot->GetStageEnv());
        EXPECT_EQ(TStageEffect::Get(), playRoot->GetStageEffect());
        ASSERT_NE(TStageEffect::Get(), nullptr);
        EXPECT_EQ(playRoot->GetZoomCtrl(0)->GetStep(), 0);
        playRoot->SetFlags(playRoot->GetFlags() & ~CCtrlGenerate::kHoldFlags);
        Step(2);
        for (int32_t v = 0; v < expected; ++v) {
            EXPECT_EQ(playRoot->GetZoomCtrl(v)->GetStep(), 1) << v;
            EXPECT_NE(playRoot->GetZoomCtrl(v)->GetStatus() & GAME_TASK_STARTED, 0u) << v;
        }
        EXPECT_EQ(CtrlGenerateGetZoomMode(0), 3);  // no target yet
        EXPECT_EQ(CtrlGenerateIsZoomOn(0), 0);
        // What player 0's controller sees comes from its camera and fighter.
        SZoomFrame seen;
        playRoot->GetZoomCtrl(0)->GatherFrame(&seen);
        EXPECT_TRUE(seen.hasFighter && seen.hasCamera);
        EXPECT_EQ(seen.workType, playRoot->GetCameraCtrl(0)->GetMainType());
        EXPECT_EQ(seen.bullets, PlayerStatus::GetBullets(0));
        EXPECT_EQ(seen.slot, CCharaMgr::GetZpByPlayer(0)->GetSlotNo());
        // A camera that saves its view stops the stage effect.
        TStageEffect::Get()->Start();
        playRoot->GetCameraCtrl(0)->SaveView();
        EXPECT_EQ(TStageEffect::Get()->IsActive(), 0);
        // The placement files are not in this test's file tree: each is
        // named once, and the stage goes on without it.
        if (c.playKind == 0) {
            const char* files[TEntityLoaderSet::kSlots] = {};
            int32_t count = 0;
            PlayScene::GetSceneEntityFiles(PlayScene::GetCurrentNo(), TEntityLoaderSet::kSlots, &count, files);
            ASSERT_GT(count, 0);
            const std::string printed = TakePrinted();
            EXPECT_NE(printed.find(files[0]), std::string::npos) << printed;
            EXPECT_NE(playRoot->GetLoaderSet(), nullptr);
        }
        main->Kill();
        Step();
        EXPECT_EQ(CCtrlGenerate::Get(), nullptr);
        EXPECT_EQ(PlayRootGetCameraCtrl(0), nullptr);
        EXPECT_EQ(CCharaMgr::Get(), nullptr);
        EXPECT_EQ(TStageEffect::Get(), nullptr);
        EXPECT_EQ(PlayRootGetStageEnv(), nullptr);
    }
}

// The stage holds the effect-cache entries of its area and of each fighter's
// character while it stands, and gives them back when it goes; entries that
// the cache held before keep their own uses.
TEST_F(PlayRootTest, TheStageHoldsTheEffectsOfItsAreaAndCharactersWhileItStands) {
    const bool ownCache = !CAvpDiamanteCache::Exists();
    if (ownCache) CAvpDiamanteCache::Create();
    TGameMain* main = MakeMain(0);
    Set(SHARED_PLAY_KIND, 1);
    Set(SHARED_MODE, 1);
    CCtrlGenerate* playRoot = CCtrlGenerate::Create(main);
    ASSERT_NE(playRoot, nullptr);
    for (int i = 0; i < 1000 && playRoot->GetStep() < 4; ++i) Step();
    ASSERT_GE(playRoot->GetStep(), 4);
    const SPlaySceneEffectEntry area = PlayScene::GetAreaEffectEntry(playRoot->GetArea());
    ASSERT_GE(area.bank, 0) << playRoot->GetArea();
    ASSERT_GE(playRoot->GetEffectEntryCount(), 1);
    EXPECT_EQ(playRoot->GetEffectEntries()[0].bank, area.bank);
    // A shared character's entry counts once per fighter.
    for (int i = 0; i < 1000 && !(playRoot->GetStatus() & GAME_TASK_STARTED); ++i) Step();
    ASSERT_NE(playRoot->GetStatus() & GAME_TASK_STARTED, 0u);
    ASSERT_EQ(playRoot->GetEffectEntryCount(), 1 + playRoot->GetParticipantCount());
    std::map<std::pair<int32_t, int32_t>, int32_t> uses;
    for (int32_t i = 0; i < playRoot->GetEffectEntryCount(); ++i) {
        const SPlaySceneEffectEntry& e = playRoot->GetEffectEntries()[i];
        if (e.bank >= 0) ++uses[{e.bank, e.item}];
    }
    for (int32_t p = 0; p < playRoot->GetParticipantCount(); ++p) {
        const SPlaySceneEffectEntry want = PlayScene::GetCharaEffectEntry(playRoot->GetParticipant(p).charaType);
        EXPECT_EQ(playRoot->GetEffectEntries()[1 + p].bank, want.bank) << p;
    }
    for (const auto& [key, count] : uses)
        EXPECT_EQ(CAvpDiamanteCache::GetUseCount(key.first, key.second), count) << key.first;
    main->Kill();
    Step();
    ASSERT_EQ(CCtrlGenerate::Get(), nullptr);
    for (const auto& [key, count] : uses)
        EXPECT_EQ(CAvpDiamanteCache::GetUseCount(key.first, key.second), 0) << key.first;
    if (ownCache) CAvpDiamanteCache::Destroy();
}

// A gimmick whose bank never came stays unready.
class UnreadyGim : public CGimBase {
public:
    using CGimBase::CGimBase;
    void Main() override {}
};

// Once the banks have settled a gimmick that is still not ready waits for a
// bank that never comes: after a bounded wait it is named and the stage is
// built without it, instead of the match waiting for ever.
TEST_F(PlayRootTest, AGimmickThatNeverGetsReadyIsNamedAndTheStageGoesOn) {
    TGameMain* main = MakeMain(0);
    Set(SHARED_PLAY_KIND, 1);
    Set(SHARED_MODE, 1);
    CCtrlGenerate* playRoot = CCtrlGenerate::Create(main);
    ASSERT_NE(playRoot, nullptr);
    for (int i = 0; i < 1000 && playRoot->GetStep() < 5; ++i) Step();
    ASSERT_EQ(playRoot->GetStep(), 5);
    ASSERT_NE(CGimMgr::Get(), nullptr);
    TakePrinted();
    auto* gim = GameTaskCreate<UnreadyGim>(playRoot);
    ASSERT_NE(gim, nullptr);
    CGimMgr::Register(gim);
    Step(60);
    EXPECT_EQ(playRoot->GetStep(), 5);  // still waiting
    EXPECT_EQ(TakePrinted().find("not ready"), std::string::npos);
    for (int i = 0; i < 200 && !(playRoot->GetStatus() & GAME_TASK_STARTED); ++i) Step();
    EXPECT_NE(playRoot->GetStatus() & GAME_TASK_STARTED, 0u);
    const std::string printed = TakePrinted();
    EXPECT_NE(printed.find("a gimmick of type " + std::to_string(gim->GetTypeId()) + " is not ready"),
              std::string::npos)
        << printed;
    main->Kill();
    Step();
}

// A full event pauses the match (loader set held, background frozen). When
// it goes without its Finish (killed at START, or its track ran out) the
// match runs again; a stop runs Finish, which resumes it. The end event
// (type 7) leaves the pause to its owner, the round result.
TEST_F(PlayRootTest, AFullEventGoneWithoutItsFinishLetsTheMatchRunAgain) {
    // A scene whose event of the type pauses the match.
    auto fullEventScene = [](int32_t type) {
        for (int32_t s = 0; s < PLAY_SCENE_COUNT; ++s) {
            SPlaySceneEventInfo info{};
            if (PlayScene::GetEventInfo(s, type, &info) && info.pause == 1) return s;
        }
        return -1;
    };
    TGameMain* main = MakeMain(0);
    Set(SHARED_PLAY_KIND, 0);
    Set(SHARED_MODE, 0);
    int32_t route = 0, step = 0;
    ASSERT_GE(SceneWithOpponents(1, &route, &step), 0);
    Set(SHARED_CHARACTER, route);
    Set(SHARED_ROUTE_STEP, step);
    CCtrlGenerate* playRoot = CCtrlGenerate::Create(main);
    ASSERT_NE(playRoot, nullptr);
    for (int i = 0; i < 1000 && !(playRoot->GetStatus() & GAME_TASK_STARTED); ++i) Step();
    ASSERT_NE(playRoot->GetStatus() & GAME_TASK_STARTED, 0u);
    TEntityLoaderSet* loaders = playRoot->GetLoaderSet();
    ASSERT_NE(loaders, nullptr);
    // The loaders' children skip every phase while the match is paused.
    auto held = [&] { return (loaders->GetFlags() & 0x00F00000u) == 0x00F00000u; };
    struct Case {
        const char* how;
        int32_t type;
        bool stop;
        bool heldAfter;
    };
    const Case cases[] = {{"killed", 6, false, false}, {"stopped", 6, true, false}, {"end event killed", 7, false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        CtrlGenerateResume();
        ASSERT_FALSE(held());
        const int32_t scene = fullEventScene(c.type);
        ASSERT_GE(scene, 0) << "no scene with a full event of the type";
        CEventScene* es = CEventScene::Create(main, c.type, 0, 0, scene, SEventPlacement{}, 0);
        ASSERT_NE(es, nullptr);
        EXPECT_TRUE(held());
        if (c.stop) {
            es->Stop();
            Step();
            EXPECT_EQ(es->IsFinished(), 1);
        }
        delete es;
        EXPECT_EQ(held(), c.heldAfter);
    }
    main->Kill();
    Step();
}

// The play root's zoom reaches the fighters' queries: while player 0's zoom
// holds on an opponent that moves in the zoomed view (its hold timer runs),
// player 0's fighter sees in view mode 5 and a hit on it is a level-7
// reaction; once the hold has run out, neither.
TEST_F(PlayRootTest, AHeldZoomGivesItsFighterViewModeFiveAndLevelSevenHits) {
    TGameMain* main = MakeMain(0);
    Set(SHARED_PLAY_KIND, 0);
    Set(SHARED_MODE, 0);
    int32_t route = 0, step = 0;
    ASSERT_GE(SceneWithOpponents(1, &route, &step), 0);
    Set(SHARED_CHARACTER, route);
    Set(SHARED_ROUTE_STEP, step);
    CCtrlGenerate* playRoot = CCtrlGenerate::Create(main);
    ASSERT_NE(playRoot, nullptr);
    for (int i = 0; i < 1000 && !(playRoot->GetStatus() & GAME_TASK_STARTED); ++i) Step();
    ASSERT_NE(playRoot->GetStatus() & GAME_TASK_STARTED, 0u);
    // The match begins: the game main lets the built stage run.
    playRoot->SetFlags(playRoot->GetFlags() & ~CCtrlGenerate::kHoldFlags);
    TZoomCtrl* zoom = playRoot->GetZoomCtrl(0);
    ASSERT_NE(zoom, nullptr);
    for (int i = 0; i < 10 && !(zoom->GetStatus() & GAME_TASK_STARTED); ++i) Step();
    ASSERT_NE(zoom->GetStatus() & GAME_TASK_STARTED, 0u);
    CZp* own = CCharaMgr::GetZpByPlayer(0);
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(CtrlGenerateTestPlayerObject(0), 0);
    EXPECT_NE(own->GetViewMode(), 5);
    EXPECT_NE(own->ClassifyDamage(1, 0, 0), 7);
    // Zoomed in (work phase 3) on player 1's fighter, which moves.
    SZoomFrame frame = ZoomedInOn(1, 1);
    zoom->Update(frame);
    ASSERT_GT(zoom->GetHoldTimer(), 0.0f);
    EXPECT_EQ(CtrlGenerateTestPlayerObject(0), 1);
    EXPECT_EQ(own->GetViewMode(), 5);
    EXPECT_EQ(own->ClassifyDamage(1, 0, 0), 7);
    // The hold runs out (the zoom let go: work phase 0).
    frame.workPhase = 0;
    for (int i = 0; i < 100 && zoom->GetHoldTimer() > 0.0f; ++i) zoom->Update(frame);
    ASSERT_EQ(zoom->GetHoldTimer(), 0.0f);
    EXPECT_EQ(CtrlGenerateTestPlayerObject(0), 0);
    EXPECT_NE(own->GetViewMode(), 5);
    EXPECT_NE(own->ClassifyDamage(1, 0, 0), 7);
    main->Kill();
    Step();
}

// The tutorial's scene lists no opponent, but its director makes a rival
// (player 1) whose view and zoom its lessons follow: the stage has the
// rival's camera controller from the start, and the rival's zoom target
// controller comes once the rival's fighter exists. Before, the rival had
// neither, and the counter-shot lesson, which waits on the rival's zoom and
// its hold, failed the moment it let the player shoot.
TEST_F(PlayRootTest, TheTutorialsRivalHasAViewAndGetsAZoomControllerWithItsFighter) {
    TGameMain* main = MakeMain(0);
    Set(SHARED_PLAY_KIND, 0);
    Set(SHARED_MODE, 0);
    Set(SHARED_CHARACTER, 0);
    Set(SHARED_ROUTE_STEP, 0);
    CCtrlGenerate* playRoot = CCtrlGenerate::Create(main);
    ASSERT_NE(playRoot, nullptr);
    for (int i = 0; i < 1000 && !(playRoot->GetStatus() & GAME_TASK_STARTED); ++i) Step();
    ASSERT_NE(playRoot->GetStatus() & GAME_TASK_STARTED, 0u);
    ASSERT_EQ(PlayScene::GetCurrentKind(), 4);
    EXPECT_EQ(PlayScene::CountSpecialEnemies(PlayScene::GetCurrentNo()), 0);
    EXPECT_NE(playRoot->GetCameraCtrl(0), nullptr);
    EXPECT_NE(playRoot->GetCameraCtrl(1), nullptr);
    EXPECT_EQ(playRoot->GetCameraCtrl(2), nullptr);
    EXPECT_NE(playRoot->GetZoomCtrl(0), nullptr);
    EXPECT_EQ(playRoot->GetZoomCtrl(1), nullptr);
    // The view's flags and the scene's target offset are not reset by the
    // second controller (each construction resets them).
    EXPECT_EQ(CCameraView::GetFlagsOf(0), CCameraView::GetFlagsOf(1));
    playRoot->SetFlags(playRoot->GetFlags() & ~CCtrlGenerate::kHoldFlags);
    Step(2);
    // The director's rival: player 1 of side 1.
    SZpParticipant rival{12, 0, 1, 1, 2, 65, 0};
    CCharaMgr::CreateZp(rival);
    ASSERT_NE(CCharaMgr::GetZpByPlayer(1), nullptr);
    TZoomCtrl* zoom = playRoot->AddOwnFighterZoom(1);
    ASSERT_NE(zoom, nullptr);
    EXPECT_EQ(playRoot->GetZoomCtrl(1), zoom);
    EXPECT_EQ(playRoot->AddOwnFighterZoom(1), zoom) << "a second call makes no second controller";
    EXPECT_EQ(playRoot->AddOwnFighterZoom(0), playRoot->GetZoomCtrl(0));
    EXPECT_EQ(playRoot->AddOwnFighterZoom(3), nullptr);
    EXPECT_EQ(playRoot->AddOwnFighterZoom(-1), nullptr);
    // It finds the rival and runs (a controller without its fighter gives up).
    for (int i = 0; i < 10 && !(zoom->GetStatus() & GAME_TASK_STARTED); ++i) Step();
    EXPECT_EQ(zoom->GetStep(), 1);
    // Its hold is what the counter-shot lesson reads.
    SZoomFrame frame = ZoomedInOn(2, 0);
    EXPECT_EQ(CtrlGenerateTestPlayerObject(1), 0);
    zoom->Update(frame);
    EXPECT_EQ(CtrlGenerateTestPlayerObject(1), 1);
    main->Kill();
    Step();
}

TEST_F(PlayRootTest, AccessorsAnswerNeutrallyWithoutAPlayRoot) {
    EXPECT_EQ(CtrlGenerateGetCameraPhase(0), 0);
    xgVec3 v{};
    EXPECT_EQ(CtrlGenerateGetCameraInfo(1, &v), 0);
    EXPECT_EQ(CtrlGenerateIsZoomOn(0), 0);
    EXPECT_EQ(CtrlGenerateTestPlayerObject(0), 0);
    CtrlGeneratePause();
    CtrlGenerateResume();
    CtrlGenerateAddEntityFile("fsys+MxTestData", "none.mxe");
    EXPECT_EQ(CCtrlGenerate::Get(), nullptr);
}

}  // namespace

namespace {

// The end camera of a versus round on a built stage: the winner's round
// turns view 0 to work 13 and view 1 to work 14, the loser's the other way;
// a round still running requests nothing.
TEST_F(PlayRootTest, TheEndCameraTurnsBothViewsByTheRoundsOutcome) {
    struct Case {
        int32_t code, view0, view1, requested;
    };
    const Case cases[] = {{1, 13, 14, 1}, {2, 14, 13, 1}, {0, -1, -1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        TGameMain* main = TGameMain::Create(root, 0, 0);
        ASSERT_NE(main, nullptr);
        main->SetFlags(main->GetFlags() | KO_TASK_SKIP_MAIN | KO_TASK_SKIP_PREPARE);
        Set(SHARED_PLAY_KIND, 1);
        Set(SHARED_MODE, 1);
        Set(SHARED_ROUND_END, 0);
        main->CreatePlayRoot();
        CCtrlGenerate* playRoot = main->GetPlayRoot();
        ASSERT_NE(playRoot, nullptr);
        for (int i = 0; i < 1000 && !(playRoot->GetStatus() & GAME_TASK_STARTED); ++i) Step();
        ASSERT_NE(playRoot->GetCameraCtrl(1), nullptr);
        Set(SHARED_ROUND_END, c.code);
        EXPECT_EQ(main->UpdateEndCamera(), c.requested);
        if (c.requested) {
            EXPECT_EQ(playRoot->GetCameraCtrl(0)->GetRequestedType(), c.view0);
            EXPECT_EQ(playRoot->GetCameraCtrl(1)->GetRequestedType(), c.view1);
        }
        main->Kill();
        Step();
    }
}

}  // namespace

namespace {

// The zoom camera of a built stage: while player 0's zoom target controller
// stays engaged, the game main asks view 0 for work 2 once, not again while
// the work runs; once the gun has left the screen (the zoom lets go and the
// fighter hides) a new engagement asks once more. The fighter aims through
// the own gun record; the controller sees the world as it gathers it, but
// with player 1's fighter under the gun (no fighter projects onto the screen
// here) and its own fighter attacking (without motions the lean-out never
// ends in the attack posture).
TEST_F(PlayRootTest, TheZoomCameraIsRequestedOncePerEngagement) {
    TGameMain* main = TGameMain::Create(root, 0, 0);
    ASSERT_NE(main, nullptr);
    main->SetFlags(main->GetFlags() | KO_TASK_SKIP_MAIN | KO_TASK_SKIP_PREPARE);
    Set(SHARED_PLAY_KIND, 1);
    Set(SHARED_MODE, 1);
    main->CreatePlayRoot();
    CCtrlGenerate* playRoot = main->GetPlayRoot();
    ASSERT_NE(playRoot, nullptr);
    for (int i = 0; i < 1000 && !(playRoot->GetStatus() & GAME_TASK_STARTED); ++i) Step();
    playRoot->SetFlags(playRoot->GetFlags() & ~CCtrlGenerate::kHoldFlags);
    CCameraCtrl* camera = playRoot->GetCameraCtrl(0);
    TZoomCtrl* zoom = playRoot->GetZoomCtrl(0);
    CZp* fighter = CCharaMgr::GetZpByPlayer(0);
    ASSERT_NE(camera, nullptr);
    ASSERT_NE(zoom, nullptr);
    ASSERT_NE(fighter, nullptr);
    zoom->SetFlags(zoom->GetFlags() | KO_TASK_SKIP_MAIN);
    const float delays[3] = {3.0f, 3.0f, 3.0f};
    zoom->Begin(delays);
    main->ResetViewCamera(0);
    main->InitViewCamera(0);
    main->EnableFighters();
    fighter->SetAmmo(fighter->GetMagazineSize());
    Step();

    // Frames with the gun on the screen or off it: the requests of work 2
    // the game main made in them (and the frame of the last), the first
    // frame of the engaged zoom, the frames in which work 2 ran and the
    // first of them.
    struct Tally {
        int requests = 0, requestFrame = -1, firstEngaged = -1, running = 0, firstRunning = -1;
    };
    auto run = [&](bool onScreen, int frames) {
        Tally t;
        for (int i = 0; i < frames; ++i) {
            Aim(320, 240, onScreen, 0);
            SZoomFrame f;
            zoom->GatherFrame(&f);
            f.fighter.player = 1;
            f.fighter.distance = 5.0f;
            f.fighter.point = xgVec3{0, 0, -100.0f, 1};
            f.attacking = true;
            zoom->Update(f);
            if (CtrlGenerateIsZoomOn(0) && t.firstEngaged < 0) t.firstEngaged = i;
            EXPECT_EQ(camera->IsRequestPending(), 0) << i;
            main->UpdateViewCamera(0);
            if (camera->IsRequestPending() && camera->GetRequestedType() == 2) {
                ++t.requests;
                t.requestFrame = i;
            }
            Step();
            if (camera->GetMainType() != 2) continue;
            ++t.running;
            if (t.firstRunning < 0) t.firstRunning = i;
        }
        return t;
    };

    constexpr int kFrames = 60;
    for (int engagement = 1; engagement <= 2; ++engagement) {
        SCOPED_TRACE(engagement);
        // Asked in the frame the zoom engages, taken in that frame's camera
        // step, then left to run to the end of the engagement.
        const Tally engaged = run(true, kFrames);
        ASSERT_GE(engaged.firstEngaged, 0);
        EXPECT_EQ(CtrlGenerateIsZoomOn(0), 1);
        EXPECT_EQ(engaged.requests, 1);
        EXPECT_EQ(engaged.requestFrame, engaged.firstEngaged);
        EXPECT_EQ(engaged.firstRunning, engaged.firstEngaged);
        EXPECT_EQ(engaged.running, kFrames - engaged.firstRunning);
        EXPECT_EQ(main->GetZoomState(0), 1);

        const Tally released = run(false, 30);
        EXPECT_EQ(CtrlGenerateIsZoomOn(0), 0);
        EXPECT_EQ(released.requests, 0);
        EXPECT_NE(camera->GetMainType(), 2);
        EXPECT_EQ(main->GetZoomState(0), 0);
    }
    main->Kill();
    Step();
}

}  // namespace
