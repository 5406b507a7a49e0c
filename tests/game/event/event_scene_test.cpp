// Event scenes: creation and its log line, skipping, stopping, win
// performances, and the event fighters held, placed and posed from the
// event's model nodes while the scene plays.
#include <cstring>
#include <memory>

#include "game/app_frame_timer.h"
#include "game/bank/data_bank.h"
#include "game/fighter/chara_mgr.h"
#include "game/fighter/zp_effect.h"
#include "graphics/scn_scene.h"
#include "graphics/xg_model.h"
#include "graphics/xg_object.h"
#include "graphics/xgld_node.h"
#include "scene/scn_holder.h"
#include "scene/scn_object_node.h"
#include "tests/effect/effect_fixture.h"
#include "tests/game/event/event_fixture.h"
#include "tests/game/fighter/fighter_kind_fixture.h"
#include "game/screens/screen_frame.h"
#include "tests/support/fighter_kit.h"
#include "tests/support/xgld_model_fixture.h"
#include "tools/sample_placements.h"
#include "tools/sample_chara.h"
#include "tools/xgld_model_writer.h"
#include "tools/xgld_sample_model.h"

namespace {

using testing::HasSubstr;

class EventSceneTest : public EventTest {
protected:
    void SetUp() override {
        EventTest::SetUp();
        a = MakeFighter(0, V(0, 0, 0));
        b = MakeFighter(1, V(0, 0, -100));
        ASSERT_TRUE(a && b);
    }
    CEventScene* Event(int32_t type = 0) {
        return CEventScene::Create(driver->Root(), type, 0, 0, EventScene(), Placement(), 0);
    }
    static bool Held(CZp* zp) { return (zp->GetFlags() & 0xC000000u) == 0xC000000u; }
    TestZp* a = nullptr;
    TestZp* b = nullptr;
};

TEST_F(EventSceneTest, CreateLogsAndHoldsTheFighters) {
    ASSERT_NO_FATAL_FAILURE(LoadEventBanks());
    CEventScene* es = Event();
    ASSERT_NE(es, nullptr);
    EXPECT_THAT(Printed(), HasSubstr("EVENTABE BANK 238 "));
    EXPECT_THAT(Printed(), HasSubstr(" ABD 0 ABR 3 ABD(SPR)-1 ABR(SPR)-1 "));
    EXPECT_EQ(es->IsEffectLoaded(), 1);
    EXPECT_NE(es->GetMainTrack(), nullptr);
    EXPECT_NE(es->GetSecondTrack(), nullptr);  // a full event
    EXPECT_EQ(es->IsFullEvent(), 1);
    EXPECT_EQ(CEventOverlay::GetCurrentScene(), es);
    EXPECT_EQ(CEventOverlay::IsEventFlag(), 1);
    EXPECT_EQ(CEventOverlay::GetRowCount(), 3);
    EXPECT_TRUE(Held(a));
    EXPECT_TRUE(Held(b));
    driver->Step(5);
    EXPECT_EQ(es->GetFrameCounter(), 5);
    EXPECT_FLOAT_EQ(es->GetClock(), 5.0f);
    // A stop ends it: fighters resumed, finished mark for the creator.
    es->Stop();
    driver->Step();
    EXPECT_EQ(es->IsFinished(), 1);
    EXPECT_NE(es->GetStatus() & GAME_TASK_FINISHED, 0u);
    EXPECT_FALSE(Held(a));
    EXPECT_NE(es->GetFlagWord() & EVENT_CHARACTERS_RESUMED, 0u);
    delete es;
    EXPECT_EQ(CEventOverlay::GetCurrentScene(), nullptr);
    EXPECT_EQ(CEventOverlay::GetRowCount(), 0);
}

// An event scene opens the screen frame (look 0, animated) and, with its
// close-frame flag, closes it again as it goes; without the flag the frame
// stays for what follows.
TEST_F(EventSceneTest, TheSceneOpensTheScreenFrameAndClosesItWhenAsked) {
    ASSERT_NO_FATAL_FAILURE(LoadEventBanks());
    ASSERT_EQ(ScreenFrameCreate(), 1);
    struct FrameGuard {
        ~FrameGuard() { ScreenFrameDestroy(); }
    } guard;
    ScreenFrameLoad();
    ASSERT_TRUE(ScreenFrameGet()->IsLoaded());
    for (int32_t closeFrame : {1, 0}) {
        SCOPED_TRACE(closeFrame);
        ScreenFrameSet(0, 0, 1);
        ASSERT_EQ(ScreenFrameGet()->GetState(), SCREEN_FRAME_HIDDEN);
        CEventScene* es = CEventScene::Create(driver->Root(), 0, 0, 0, EventScene(), Placement(), closeFrame);
        ASSERT_NE(es, nullptr);
        EXPECT_EQ(ScreenFrameGet()->GetState(), SCREEN_FRAME_OPENING);
        EXPECT_EQ(ScreenFrameGet()->GetLook(), 0);
        delete es;
        EXPECT_EQ(ScreenFrameGet()->GetState(), closeFrame ? SCREEN_FRAME_CLOSING : SCREEN_FRAME_OPENING);
    }
}

TEST_F(EventSceneTest, SkipJumpsToTheEndTime) {
    ASSERT_NO_FATAL_FAILURE(LoadEventBanks());
    CEventScene* es = Event();
    ASSERT_NE(es, nullptr);
    const float end = es->GetEndTime();
    ASSERT_GT(end, 10.0f);
    driver->Step(3);
    CEventOverlay::Show(20, 0, 0, 0);
    ASSERT_NE(es->Skip(), nullptr);
    driver->Step();
    EXPECT_FLOAT_EQ(es->GetClock(), end);
    // The full event's rows 1 and 2 are hidden, later commands muted.
    EXPECT_EQ(CEventOverlay::GetCellState(2, 0), EVOVL_HIDDEN);
    EXPECT_EQ(CEventOverlay::IsBusyA(), 0);
    EXPECT_EQ(CEventOverlay::IsBusyB(), 1);
    CEventOverlay::Command(21, 0, 1, 0, 0, 0);
    EXPECT_EQ(CEventOverlay::GetCellState(2, 1), EVOVL_HIDDEN);  // not started again
    // At the end no skip is taken: fewer than two steps remain.
    EXPECT_EQ(es->Skip(), nullptr);
    delete es;
}

TEST_F(EventSceneTest, SkipNeedsTwoStepsLeft) {
    ASSERT_NO_FATAL_FAILURE(LoadEventBanks());
    CEventScene* es = Event();
    ASSERT_NE(es, nullptr);
    const float end = es->GetEndTime();
    struct Case {
        float left;
        bool taken;
    };
    int32_t done = 0;
    for (const Case& c : {Case{3.0f, true}, Case{2.0f, true}, Case{1.0f, false}}) {
        const int32_t target = int32_t(end - c.left);
        driver->Step(target - done);
        done = target;
        ASSERT_FLOAT_EQ(es->GetClock(), float(target));
        EXPECT_EQ(es->CanSkip(), c.taken ? 1 : 0) << c.left;
    }
    // A slower time scale counts steps at the scaled size.
    AppSetTimeScale(0.25f);
    EXPECT_EQ(es->CanSkip(), 1);
    AppSetTimeScale(1.0f);
    delete es;
}

// While the scene holds them, the fighters stand on the fixed ground; in
// scenes of types 2 and 3 their auras come and go one after the other.
TEST_F(EventSceneTest, FightersStandOnTheGroundAndTheirAurasTakeTurns) {
    ASSERT_NO_FATAL_FAILURE(LoadEventBanks());
    a->Init();
    b->Init();
    CZpEffect* auraA = a->GetFighterEffect(0);
    CZpEffect* auraB = b->GetFighterEffect(0);
    ASSERT_TRUE(auraA && auraB);
    a->SetFloor(2);
    CEventScene* es = Event(2);
    ASSERT_NE(es, nullptr);
    driver->Step();
    EXPECT_EQ(a->GetFloorIndex(), 0);
    struct Probe {
        int32_t frame, onA, onB;
    };
    // The sample scene is 600 frames long: fighter B's turn (600-700) never comes.
    for (const Probe& p : {Probe{499, 0, 0}, Probe{560, 1, 0}, Probe{599, 1, 0}}) {
        for (int guard = 0; guard < 1000 && es->GetElapsed() < float(p.frame) && !es->IsFinished(); ++guard)
            driver->Step();
        ASSERT_EQ(es->IsFinished(), 0) << "the sample scene ends before frame " << p.frame;
        ASSERT_GE(es->GetElapsed(), float(p.frame));
        driver->Step();
        EXPECT_EQ(auraA->IsOn(), p.onA) << p.frame;
        EXPECT_EQ(auraB->IsOn(), p.onB) << p.frame;
    }
    delete es;
}

TEST_F(EventSceneTest, WinPerformanceEndsAtItsWinTime) {
    ASSERT_NO_FATAL_FAILURE(LoadSampleBank(EVENT_WIN_BANK));
    CEventScene* es = CEventScene::CreateWin(driver->Root(), 0, 0, Placement(1, 2, 0), 0);
    ASSERT_NE(es, nullptr);
    EXPECT_EQ(CEventScene::GetWinVariation(), 1);
    ASSERT_NE(es->GetMainTrack(), nullptr);
    EXPECT_FLOAT_EQ(es->GetWinTimer(), float(CEventScene::WinTime(0, 1)));
    EXPECT_FLOAT_EQ(es->GetEndTime(), -1.0f);
    EXPECT_EQ(es->Skip(), nullptr);    // no end time: no jump
    EXPECT_EQ(b->IsVisible(), false);  // the loser of kind 0 is hidden
    driver->Step(359);
    EXPECT_EQ(es->IsFinished(), 0);
    EXPECT_EQ(es->GetStatus() & GAME_TASK_FINISHED, 0u);
    // Frame 361 runs the timer out (the tracks advance what remained), the
    // next frame sees it below 0 and ends.
    driver->Step(2);
    EXPECT_EQ(es->GetStatus() & GAME_TASK_FINISHED, 0u);
    EXPECT_FLOAT_EQ(es->GetClock(), 360.0f);
    driver->Step();
    EXPECT_NE(es->GetStatus() & GAME_TASK_FINISHED, 0u);
    EXPECT_FLOAT_EQ(es->GetClock(), 360.0f);
    delete es;
    // The variation cycles 0, 1, 2 and back.
    for (int32_t expected : {2, 0, 1}) {
        delete CEventScene::CreateWin(driver->Root(), 0, 0, Placement(1, 2, 0), 0);
        EXPECT_EQ(CEventScene::GetWinVariation(), expected);
    }
    struct Case {
        int32_t character, variation, time, track;
    };
    for (const Case& c : {Case{0, 0, 360, 0}, Case{4, 2, 340, 12}, Case{7, 1, 600, 22}, Case{10, 2, 460, 0},
                          Case{11, 0, -1, -1}, Case{0, 3, -1, -1}}) {
        EXPECT_EQ(CEventScene::WinTime(c.character, c.variation), c.time);
        EXPECT_EQ(CEventScene::WinTrack(c.character, c.variation), c.track);
    }
}

// The scene library's own model nodes for the event's kind-0 leaves (the
// effect kit makes plain test nodes), while the object lives.
class ObjectNodes {
public:
    ObjectNodes() : m_Before(scnNodeFactoryGetCurrent()), m_Factory(8) {
        scnNodeFactoryAdd(&m_Factory, scnCreateObjectNode, scnObjectNodeTypeId);
        scnNodeFactoryAdd(&m_Factory, effecttest::MakeTestNode, effecttest::KindEight);
        scnNodeFactorySetCurrent(nullptr);
        scnNodeFactorySetCurrent(&m_Factory);
    }
    ~ObjectNodes() {
        scnNodeFactorySetCurrent(nullptr);
        scnNodeFactorySetCurrent(m_Before);
    }

private:
    ScnNodeFactory* m_Before;
    ScnNodeFactory m_Factory;
};

// The event fighters stand where the event places their nodes (the play
// root's floor 1 times the placement's base matrix), rotation and all, on
// a moved floor of their own too; held, they do not walk off it.
TEST_F(EventSceneTest, FightersStandAtTheirNodesPlacement) {
    ASSERT_NO_FATAL_FAILURE(LoadEventBanks());
    ObjectNodes nodes;
    driver->AddCameraViews(0);  // the driver stands in for the play root and its floors
    // A quarter turn about y, at (40, 5, -20).
    const float base[16] = {0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 40, 5, -20, 1};
    struct Case {
        const char* name;
        float fighterFloorX;  // fighter B rides a floor moved this far along x
        float sceneFloorX;    // the play root's floor 1, under the scene
    };
    for (const Case& c : {Case{"static floor", 0.0f, 0.0f}, Case{"fighter on a moved floor", 25.0f, 0.0f},
                          Case{"scene on a moved floor", 0.0f, -30.0f}}) {
        SCOPED_TRACE(c.name);
        xgMatrix floor;
        xgMatrixIdentity(&floor);
        floor.m[12] = c.fighterFloorX;
        CCharaMgr::SetBaseMatrix(1, &floor);
        b->SetFloor(1);
        xgMatrix sceneFloor;
        xgMatrixIdentity(&sceneFloor);
        sceneFloor.m[12] = c.sceneFloorX;
        driver->SetObjectFloorMatrix(sceneFloor);
        SEventPlacement placement = Placement();
        placement.baseMatrix = base;
        CEventScene* es = CEventScene::Create(driver->Root(), 0, 0, 0, EventScene(), placement, 0);
        ASSERT_NE(es, nullptr);
        for (int32_t slot : {0, 1}) ASSERT_NE(dynamic_cast<ScnObjectNode*>(es->GetNodeSlot(slot)), nullptr) << slot;
        driver->Step(3);
        // Fighter A stands at the node of the effect's origin; the route's
        // events stand B half a turn about y, on the opponents' cover line.
        float expectedA[16];
        std::memcpy(expectedA, base, sizeof expectedA);
        expectedA[12] += c.sceneFloorX;
        const float z = kToolSampleSceneCoverZ[1];
        const float expectedB[16] = {0, 0, 1, 0, 0, 1, 0, 0, -1, 0, 0, 0, 40 + z + c.sceneFloorX, 5, -20, 1};
        for (const auto& [zp, expected] : {std::pair<CZp*, const float*>{a, expectedA}, {b, expectedB}}) {
            xgMatrix world;
            zp->GetWorldMatrix(&world);
            for (int32_t i = 0; i < 16; ++i) EXPECT_NEAR(world.m[i], expected[i], 1e-4f) << i;
        }
        xgVec3 at, later;
        a->CalcPosition(&at);
        driver->Step(2);
        a->CalcPosition(&later);
        EXPECT_NEAR(later.x, at.x, 1e-4f);
        EXPECT_NEAR(later.z, at.z, 1e-4f);
        delete es;
        b->SetFloor(0);
    }
    xgMatrix identity;
    xgMatrixIdentity(&identity);
    driver->SetObjectFloorMatrix(identity);
    CCharaMgr::SetBaseMatrix(1, &identity);
}

// The win performance's winner shows face 4, 5 or 6 by the variation the
// scene takes, unless a face of higher priority shows.
TEST_F(EventSceneTest, WinnerShowsTheFaceOfItsVariation) {
    ASSERT_NO_FATAL_FAILURE(LoadSampleBank(EVENT_WIN_BANK));
    struct Case {
        int32_t before, after;
    };
    // Variations 1, 2, 0 in turn; face 2 outranks them all, face 5 outranks 4.
    for (const Case& c : {Case{0, 5}, Case{0, 6}, Case{5, 5}, Case{2, 2}}) {
        a->SetFace(c.before);
        delete CEventScene::CreateWin(driver->Root(), 0, 0, Placement(1, 2, 0), 0);
        EXPECT_EQ(a->GetFace(), c.after) << "variation " << CEventScene::GetWinVariation();
    }
}

const SMotionRef kFaceMotion{1, SAMPLE_FIGHTER_BANK, SAMPLE_FIGHTER_MORPH_MOTION};

// Event fighters on the sample figure (its face morph on node 5) posed from
// model nodes that show the figure's skeleton (bank 160's model) under its
// motions.
class EventPoseTest : public EventTest {
protected:
    void SetUp() override {
        EventTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(LoadEventBanks());
        ASSERT_TRUE(testkit::LoadSampleFighterBanks(testkit::SampleFighterBanks{}, "EventPoseTest"));
        nodes = std::make_unique<ObjectNodes>();
        SCharaModelDesc desc = testkit::SampleFighterDesc();
        for (int32_t i = 0; i < 3; ++i) {
            desc.morphModels[i][0] = desc.morphTargets[i][0] = SAMPLE_FIGHTER_BANK;
            desc.morphModels[i][1] = SAMPLE_FIGHTER_MORPH_MODEL;
            desc.morphTargets[i][1] = SAMPLE_FIGHTER_MORPH_TARGET;
        }
        desc.morphNode = 5;
        for (int32_t player : {0, 1}) {
            zp[player] = GameTaskCreate<TestZp>(CCharaMgr::GetRootTask(), Participant(player, player, player + 1), desc,
                                                nullptr);
            ASSERT_NE(zp[player], nullptr);
            ASSERT_EQ(zp[player]->GetModel()->GetNodeCount(), int32_t(SAMPLE_CHARA_NODES));
        }
        skeleton = static_cast<XgModel*>(CDataBank::GetEntry(SAMPLE_SHARED_BANK, SAMPLE_SHARED_SKELETON));
        ASSERT_NE(skeleton, nullptr);
        holder = new ScnModelHolder;
        ASSERT_EQ(holder->LoadFromModel(skeleton->GetModelData(), nullptr, nullptr), 1);
    }
    void TearDown() override {
        driver.reset();  // the scene's nodes before the holder they show
        driver = std::make_unique<testkit::StageDriver>();
        delete holder;
        nodes.reset();
        EventTest::TearDown();
    }
    static const XggldMotionData* Motion(int32_t entry) {
        return xgMotionGetNodeData(static_cast<XgMotion*>(CDataBank::GetEntry(SAMPLE_SHARED_BANK, entry)));
    }
    // Node n of the skeleton under a motion at a frame (the rest pose
    // without a motion), worked out apart from the node's own evaluation.
    void Expected(float* out, int32_t entry, float frame, int32_t n) {
        if (entry < 0)
            xggldModelGetNodeMatrix(out, skeleton->GetModelData(), uint32_t(n), nullptr);
        else
            xgModelGetAnimatedNodeMatrix(static_cast<XgMotion*>(CDataBank::GetEntry(SAMPLE_SHARED_BANK, entry)), out,
                                         skeleton, frame, n);
    }
    void ExpectPose(CZp* fighter, int32_t entry, float frame) {
        for (int32_t n = 0; n < int32_t(SAMPLE_CHARA_NODES); ++n) {
            float expected[16];
            Expected(expected, entry, frame, n);
            const float* got = fighter->GetModel()->GetNodeMatrix(n);
            ASSERT_NE(got, nullptr);
            for (int32_t i = 0; i < 16; ++i)
                EXPECT_NEAR(got[i], expected[i], 1e-4f) << "node " << n << " [" << i << "]";
        }
    }
    CEventScene* Event() { return CEventScene::Create(driver->Root(), 0, 0, 0, EventScene(), Placement(), 0); }

    std::unique_ptr<ObjectNodes> nodes;
    TestZp* zp[2] = {};
    XgModel* skeleton = nullptr;
    ScnModelHolder* holder = nullptr;
};

// Each event fighter's bones take its own node's pose: the node motion at
// the node's frame, the rest pose without a motion, and with the blend flag
// the previous motion's end blended into the motion by the node's weight.
TEST_F(EventPoseTest, FightersBonesFollowTheirNodesPose) {
    CEventScene* es = Event();
    ASSERT_NE(es, nullptr);
    ScnObjectNode* node[2] = {};
    for (int32_t i = 0; i < 2; ++i) {
        node[i] = dynamic_cast<ScnObjectNode*>(es->GetNodeSlot(i));
        ASSERT_NE(node[i], nullptr);
        ASSERT_EQ(node[i]->Attach(holder), 1);
    }
    // Fighter B stays on the shoot motion's turned arm throughout.
    node[1]->m_NodeMotion = Motion(SAMPLE_MOTION_SHOOT);
    node[1]->SetMotionFrame(0, 8.0f);
    struct Case {
        const char* name;
        int32_t motion;  // -1: none
        float frame;
        int32_t previous;  // blended from this motion's first frame (-1: no blend)
        float weight;
        int32_t expectedMotion;
        float expectedFrame;
    };
    for (const Case& c :
         {Case{"run at 10", SAMPLE_MOTION_RUN, 10.0f, -1, 0.0f, SAMPLE_MOTION_RUN, 10.0f},
          Case{"shoot at 8", SAMPLE_MOTION_SHOOT, 8.0f, -1, 0.0f, SAMPLE_MOTION_SHOOT, 8.0f},
          Case{"no motion", -1, 0.0f, -1, 0.0f, -1, 0.0f},
          Case{"half blend", SAMPLE_MOTION_SHOOT, 8.0f, SAMPLE_MOTION_SHOOT, 0.5f, SAMPLE_MOTION_SHOOT, 4.0f},
          Case{"full blend", SAMPLE_MOTION_SHOOT, 8.0f, SAMPLE_MOTION_SHOOT, 1.0f, SAMPLE_MOTION_SHOOT, 8.0f},
          Case{"blend from the start", SAMPLE_MOTION_SHOOT, 8.0f, SAMPLE_MOTION_SHOOT, 0.0f, SAMPLE_MOTION_SHOOT,
               0.0f}}) {
        SCOPED_TRACE(c.name);
        node[0]->m_NodeMotion = c.motion >= 0 ? Motion(c.motion) : nullptr;
        node[0]->SetMotionFrame(0, c.frame);
        node[0]->m_DrawFlags &= ~0x2000000u;
        node[0]->m_PreviousMotion = nullptr;
        if (c.previous >= 0) {
            node[0]->m_DrawFlags |= 0x2000000u;
            node[0]->m_PreviousMotion = Motion(c.previous);
            node[0]->m_PreviousFrame = 1.0f;  // its end: the frame before
            node[0]->SetBlendParams(0.0f, c.weight);
        }
        driver->Step();
        ExpectPose(zp[0], c.expectedMotion, c.expectedFrame);
        ExpectPose(zp[1], SAMPLE_MOTION_SHOOT, 8.0f);
    }
    // Ended, the fighters pose from their own motions again.
    es->Stop();
    driver->Step();
    EXPECT_NE(es->GetFlagWord() & EVENT_CHARACTERS_RESUMED, 0u);
    delete es;
}

// Slots 4-7 place the fighters' attachments: detached, each stays at its
// node's placement while the scene holds it (a missing attachment is
// skipped), and follows its bone again when the scene ends.
TEST_F(EventPoseTest, AttachmentsStayAtTheirNodesPlacement) {
    ASSERT_NO_FATAL_FAILURE(LoadSampleBank(SAMPLE_GUN_BANK));
    const SZpAttachParam param = TypicalGunParam();
    CZpAttach* gunA0 = CZpAttach::Create(zp[0], 0, &param, TypicalGunDesc());  // slot 4
    CZpAttach* gunB1 = CZpAttach::Create(zp[1], 1, &param, TypicalGunDesc());  // slot 7
    ASSERT_TRUE(gunA0 && gunB1);
    CEventScene* es = Event();
    ASSERT_NE(es, nullptr);
    for (int32_t slot : {4, 5, 6, 7}) {
        auto* node = dynamic_cast<ScnObjectNode*>(es->GetNodeSlot(slot));
        ASSERT_NE(node, nullptr) << slot;
        ASSERT_EQ(node->Attach(holder), 1);
    }
    driver->Step(3);
    struct Case {
        CZpAttach* gun;
        int32_t slot;
    };
    for (const Case& c : {Case{gunA0, 4}, Case{gunB1, 7}}) {
        SCOPED_TRACE(c.slot);
        EXPECT_EQ(c.gun->IsAttached(), 0);
        const float* placed = es->GetNodeSlot(c.slot)->m_Local;
        for (int32_t i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(c.gun->GetAttachMatrix().m[i], placed[i]) << i;
    }
    es->Stop();
    driver->Step();
    EXPECT_EQ(gunA0->IsAttached(), 1);
    EXPECT_EQ(gunB1->IsAttached(), 1);
    delete es;
}

// The face morph runs on the scene's clock while the fighter is posed and
// holds at the morph motion's end.
TEST_F(EventPoseTest, FaceMorphFrameFollowsTheClock) {
    zp[0]->GetModel()->PlayMorph(kFaceMotion);
    CEventScene* es = Event();
    ASSERT_NE(es, nullptr);
    ASSERT_NE(es->GetNodeSlot(0), nullptr);
    XgObject* morph = zp[0]->GetModel()->GetMorphObject(0);
    ASSERT_NE(morph, nullptr);
    struct Case {
        int32_t frames;
        float morphFrame;
    };
    for (const Case& c : {Case{3, 3.0f}, Case{4, 7.0f}, Case{10, 10.0f}}) {
        driver->Step(c.frames);
        // Posed in the draw step, after the frame's clock step.
        EXPECT_FLOAT_EQ(zp[0]->GetModel()->GetMorphFrame(), c.morphFrame) << "clock " << es->GetClock();
        EXPECT_FLOAT_EQ(morph->block.morphFrame, c.morphFrame);
    }
    delete es;
}

// A node whose model has fewer nodes than the fighter's skeleton would be
// read past its end: the fighter keeps its own pose (placed all the same).
TEST_F(EventPoseTest, ANodeOfTooFewNodesPosesNothing) {
    XggldModelWriter small = XggldMakeBoxFigure(3);
    small.SetFlags(XGGLD_MODEL_CLIENT_MEMORY);
    XggldLoadedFile file(XggldWriteModelFile(small));
    ASSERT_NE(file.Model(), nullptr);
    ScnModelHolder* few = new ScnModelHolder;
    ASSERT_EQ(few->LoadFromModel(file.Model(), nullptr, nullptr), 1);
    CEventScene* es = Event();
    ASSERT_NE(es, nullptr);
    auto* node = dynamic_cast<ScnObjectNode*>(es->GetNodeSlot(0));
    ASSERT_NE(node, nullptr);
    ASSERT_EQ(node->Attach(few), 1);
    float before[SAMPLE_CHARA_NODES][16];
    for (int32_t n = 0; n < int32_t(SAMPLE_CHARA_NODES); ++n)
        std::memcpy(before[n], zp[0]->GetModel()->GetNodeMatrix(n), sizeof before[n]);
    driver->Step(2);
    for (int32_t n = 0; n < int32_t(SAMPLE_CHARA_NODES); ++n)
        for (int32_t i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(zp[0]->GetModel()->GetNodeMatrix(n)[i], before[n][i]);
    delete es;
    delete few;
}

TEST_F(EventSceneTest, BadScenesAreRefusedOrRunEmpty) {
    // No event of the type: refused.
    EXPECT_EQ(CEventScene::Create(driver->Root(), 0, 0, 0, -1, Placement(), 0), nullptr);
    EXPECT_EQ(CEventScene::Create(driver->Root(), 0, 0, 0, 0, Placement(), 0), nullptr);
    // An event whose bank is not loaded never gets a track: it ends on its
    // first frame instead of holding its owner until a stop.
    for (bool stopped : {false, true}) {
        SCOPED_TRACE(stopped);
        CEventScene* es = Event();
        ASSERT_NE(es, nullptr);
        EXPECT_EQ(es->IsEffectLoaded(), 0);
        EXPECT_EQ(es->GetMainTrack(), nullptr);
        if (stopped) es->Stop();
        driver->Step();
        EXPECT_EQ(es->GetFrameCounter(), 1);
        EXPECT_FLOAT_EQ(es->GetClock(), 0.0f);
        EXPECT_NE(es->GetStatus() & GAME_TASK_FINISHED, 0u);
        EXPECT_EQ(es->IsFinished(), 1);
        EXPECT_FALSE(Held(a));
        delete es;
    }
    // Fighters that are not there are skipped.
    CEventScene* lonely = CEventScene::Create(driver->Root(), 0, 0, 0, EventScene(), Placement(3, 0), 0);
    ASSERT_NE(lonely, nullptr);
    driver->Step(2);
    delete lonely;
}

TEST_F(EventSceneTest, OverlayHideOfKindTwoFinishesTheScene) {
    ASSERT_NO_FATAL_FAILURE(LoadEventBanks());
    CEventScene* es = Event();
    ASSERT_NE(es, nullptr);
    driver->Step(2);
    CEventOverlay::Command(2, 0, 0, 0, 0, 0);
    EXPECT_EQ(es->IsFinished(), 1);
    EXPECT_FALSE(Held(a));
    EXPECT_NE(es->GetFlagWord() & EVENT_CAMERA_RELEASED, 0u);
    delete es;
}

}  // namespace
