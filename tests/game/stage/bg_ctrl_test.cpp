/*
 * Exercises the stage background controller CBgCtrl: the frame-by-frame path from creation to a
 * finished build, its static queries, sounds, moving floors, zones, and the colliders and tables a
 * build uses. The fixture's stepper drives whole frames where states matter, while floor and sway
 * tests usually call InitFloorModes, StartStageSound and UpdateFloors directly so that nothing has
 * to be built. Expected values depend on state shared beyond one background: the GameState bytes,
 * the play scene, the game timer and the override tables. Each test sets what it needs of these
 * before making the background.
 */
#include <gmock/gmock.h>

#include <cmath>

#include "game/net/network_mgr.h"
#include "game/stage/play_root_query.h"
#include "media/snd_manager.h"
#include "tools/coll_mesh_writer.h"
#include "tests/game/stage/bg_fixture.h"

namespace {

using testing::HasSubstr;

// Compares all matrix bytes, so a value that is only nearly identity, or a negative zero, fails. A
// null pointer gives false instead of being read.
bool IsIdentity(const xgMatrix* m) {
    xgMatrix unit;
    xgMatrixUnit(&unit);
    return m && std::memcmp(m->m, unit.m, sizeof unit.m) == 0;
}

// --- Handshake ---------------------------------------------------------------------

TEST_F(BgTest, SingleCabinetWritesOnlyTheReadyByteAndBuildsInTheSameFrame) {
    // With no linked match the controller needs three frames: created to running, running to
    // announce because SetStage asked for a rebuild, then the build itself. The waiting state is
    // never seen.
    GameState::SetByte(SHARED_LINKED_MATCH, 0);
    CBgCtrl* bg = Make();
    ASSERT_EQ(bg->SetStage(0), 1);
    stepper.Step(1);  // created -> running
    EXPECT_EQ(bg->GetState(), CBgCtrl::kRunning);
    stepper.Step(1);  // the rebuild request -> announce
    EXPECT_EQ(bg->GetState(), CBgCtrl::kAnnounce);
    // The snapshot is taken right before the building frame, so a difference found afterwards
    // comes from that frame and not from the earlier state changes.
    const auto before = OwnRecord();
    stepper.Step(1);
    const auto after = OwnRecord();
    for (int i = 0; i < 40; ++i) EXPECT_EQ(after[i], i == SHARED_BG_READY ? 1 : before[i]) << "byte " << i;
    EXPECT_EQ(bg->IsBuilt(), 1);
    EXPECT_EQ(bg->GetState(), CBgCtrl::kRunning);
    EXPECT_NE(bg->GetStageTask(), nullptr);
    Destroy(bg);
    // Destroying the background takes the ready byte back, so a later background does not start
    // with a stale announcement.
    EXPECT_EQ(GameState::GetByte(SHARED_BG_READY), 0);
}

// Runs the same controller as one side of a linked match. With the link byte set, a background
// stays in kWait until the peer's ready byte is seen. Tests play the peer by writing its record
// with SetPeer, and the network manager is removed before the base fixture is torn down.
class BgLinkTest : public BgTest {
protected:
    void SetUp() override {
        BgTest::SetUp();
        CPrivateNetworkMgr::Create(NET_TRANSPORT_UDP);  // no socket until it is updated
        GameState::SetByte(SHARED_LINKED_MATCH, 1);
    }
    void TearDown() override {
        CPrivateNetworkMgr::Destroy();
        BgTest::TearDown();
    }
    // A linked background in its first waiting state.
    CBgCtrl* Waiting() {
        CBgCtrl* bg = Make();
        bg->SetStage(0);
        // EXPECT is used because a fatal ASSERT cannot appear in a function that returns a value.
        // The limit of 5 frames keeps a controller that never waits from looping forever.
        EXPECT_TRUE(stepper.StepUntil([&] { return bg->GetState() == CBgCtrl::kWait; }, 5));
        return bg;
    }
};

// The limit is exclusive: 1000 waiting frames leave the error code at 0 and the 1001st sets it.
// Raising the error neither builds the stage nor leaves kWait, which is what lets a late peer
// still be accepted. The reported file and line are fixed expected values too.
TEST_F(BgLinkTest, TheLinkErrorComesOnTheThousandAndFirstWaitingFrame) {
    CBgCtrl* bg = Waiting();
    stepper.Step(1000);
    EXPECT_EQ(NetGetErrorCode(), 0);
    EXPECT_EQ(bg->IsBuilt(), 0);
    stepper.Step(1);
    EXPECT_EQ(NetGetErrorCode(), BG_LINK_ERROR);
    EXPECT_STREQ(NetGetErrorFile(), "game/bg_ctrl.cpp");
    EXPECT_EQ(NetGetErrorLine(), 1456);
    EXPECT_EQ(bg->GetState(), CBgCtrl::kWait);
}

TEST_F(BgLinkTest, APeerReadyByteBuildsOnAnyFrameEvenAfterTheError) {
    // The waits cover no extra frame, a few frames, and 1200 frames, which is past the error on
    // frame 1001. In each case one frame after the peer's byte changes is enough to build.
    for (int wait : {0, 3, 1200}) {
        SCOPED_TRACE(wait);
        // The previous pass left the peer's byte at 1. Without this reset the next background
        // would build on its first waiting frame, before the unbuilt check.
        SetPeer(SHARED_BG_READY, 0);
        CBgCtrl* bg = Waiting();
        stepper.Step(wait);
        EXPECT_EQ(bg->IsBuilt(), 0);
        SetPeer(SHARED_BG_READY, 1);
        stepper.Step(1);
        EXPECT_EQ(bg->IsBuilt(), 1);
        Destroy(bg);
    }
}

TEST_F(BgLinkTest, APeerAlreadyReadyBuildsOnTheFirstWaitingFrame) {
    SetPeer(SHARED_BG_READY, 1);
    CBgCtrl* bg = Make();
    bg->SetStage(0);
    stepper.Step(3);  // running, announce, wait
    EXPECT_EQ(bg->GetState(), CBgCtrl::kWait);
    stepper.Step(1);
    EXPECT_EQ(bg->IsBuilt(), 1);
    // The peer is checked before the frame is counted as a wait, so an immediate build leaves the
    // count at 0.
    EXPECT_EQ(bg->GetWaitCount(), 0);
}

// --- Queries and stage setting ------------------------------------------------------

TEST_F(BgTest, QueriesAreNeutralWithoutABackground) {
    EXPECT_EQ(CBgCtrl::GetStageKind(), -1);
    EXPECT_FALSE(CBgCtrl::IsShipStage());
    EXPECT_TRUE(CBgCtrl::IsNotShipStage());
    for (int32_t index : {0, 1, 2, 3, 4}) {
        SCOPED_TRACE(index);
        EXPECT_TRUE(IsIdentity(CBgCtrl::GetBaseMatrix(index)));
        // Slots 0 and 4 exist without a background, while 1 to 3 need one. GetBaseMatrix still
        // returns an identity matrix for the missing slots, so a caller has to ask HasBaseMatrix
        // to tell the two cases apart.
        EXPECT_EQ(CBgCtrl::HasBaseMatrix(index), index == 0 || index == 4);
    }
    const xgVec3 p{0.0f, 0.0f, 0.0f, 1.0f};
    EXPECT_EQ(CBgCtrl::GetZoneSide(&p), 3);
    EXPECT_EQ(CBgCtrl::GetLightZone(&p), 7);
    EXPECT_EQ(CBgCtrl::GetFactorySector(&p), -1);
    EXPECT_EQ(CBgCtrl::FindSector(&p), -1);
    EXPECT_EQ(CBgCtrl::GetStageValue(0), 0);
    EXPECT_EQ(CBgCtrl::GetFloorSpeed(), 0.0f);
    EXPECT_EQ(CBgCtrl::GetFloorLoopCode(), 0);
    EXPECT_EQ(CBgCtrl::IsRunning(), 0);
    uint64_t state[2] = {7, 7};
    EXPECT_EQ(CBgCtrl::GetRandState(state), 0);
}

// No frame is stepped here: SetStage alone is enough for the kind, bank, matrix and loop code
// queries to answer. The floor matrices are compared by address, so the query hands out the
// controller's own matrix and later floor movement shows through the same pointer.
TEST_F(BgTest, WithABackgroundTheMatricesAndKindAnswer) {
    CBgCtrl* bg = Make();
    EXPECT_EQ(bg->SetStage(7), 1);
    EXPECT_EQ(bg->GetBankId(), 474);
    EXPECT_EQ(CBgCtrl::GetStageKind(), 7);
    EXPECT_TRUE(CBgCtrl::IsShipStage());
    for (int32_t index : {0, 1, 2, 3, 4}) EXPECT_TRUE(CBgCtrl::HasBaseMatrix(index)) << index;
    EXPECT_TRUE(IsIdentity(CBgCtrl::GetBaseMatrix(3)));
    EXPECT_EQ(CBgCtrl::GetBaseMatrix(1), bg->GetFloorMatrix(1));
    EXPECT_EQ(CBgCtrl::GetFloorLoopCode(), 1);
    // The seam answers with the background once the play root points at it.
    const SPlayRootQueries* old = PlayRootSetQueries(CBgCtrl::PlayRootQueries());
    EXPECT_EQ(PlayRootGetStageKind(), 7);
    EXPECT_EQ(PlayRootGetBaseMatrix(2), bg->GetFloorMatrix(2));
    // The query table is global, so the earlier one is put back before the background it would ask
    // goes away.
    PlayRootSetQueries(old);
}

// Kinds 0 to 10 are valid, so 11 is the first refused value above the range and -1 the first
// below. A refusal returns 0, leaves the kind at -1 and queues no rebuild, which is why three
// frames later the controller is still running and unbuilt.
TEST_F(BgTest, SetStageRefusesKindsOutsideTheTable) {
    CBgCtrl* bg = Make();
    // Drops output printed while the background was made, so the later text check sees only what
    // SetStage wrote.
    TakePrinted();
    for (int32_t kind : {11, -1, 200}) {
        EXPECT_EQ(bg->SetStage(kind), 0) << kind;
        EXPECT_EQ(bg->GetKind(), -1);
    }
    EXPECT_THAT(TakePrinted(), HasSubstr("stage kind 11 is not 0-10"));
    stepper.Step(3);
    EXPECT_EQ(bg->GetState(), CBgCtrl::kRunning);  // no rebuild was asked for
    EXPECT_EQ(bg->IsBuilt(), 0);
}

// Before the build there is no stage model task, so both calls return 0 and must not touch the
// flags. Afterwards each call sets its bits and its opposite clears exactly those. The value
// compared with was read before the build, so the build itself must leave the flags unchanged as
// well.
TEST_F(BgTest, HideAndFreezeNeedTheStageModelTask) {
    CBgCtrl* bg = Make();
    bg->SetStage(0);
    const uint32_t flags = bg->GetFlags();
    EXPECT_EQ(bg->HideStage(), 0);
    EXPECT_EQ(bg->FreezeStage(), 0);
    EXPECT_EQ(bg->GetFlags(), flags);
    stepper.Step(3);
    ASSERT_EQ(bg->IsBuilt(), 1);
    EXPECT_EQ(bg->HideStage(), 1);
    EXPECT_EQ(bg->GetFlags() & KO_TASK_SKIP_CHILD_DRAW, KO_TASK_SKIP_CHILD_DRAW);
    EXPECT_EQ(bg->ShowStage(), 1);
    EXPECT_EQ(bg->GetFlags(), flags);
    EXPECT_EQ(bg->FreezeStage(), 1);
    EXPECT_EQ(bg->GetFlags() & 0xf00000u, 0xf00000u);
    EXPECT_EQ(bg->UnfreezeStage(), 1);
    EXPECT_EQ(bg->GetFlags(), flags);
}

// --- Sounds ---------------------------------------------------------------------------

TEST_F(BgTest, TheFactorySoundNeedsAPort) {
    {
        CBgCtrl* bg = Make();  // no sound manager: no port
        bg->SetStage(6);
        TakePrinted();
        bg->StartStageSound();
        const std::string dashes(45, '-');
        EXPECT_EQ(TakePrinted(), dashes + "\nNO REMAIN SE PORT!!!\n" + dashes + "\n");
        EXPECT_EQ(bg->IsSePlaying(), 0);
        // A missing port costs only the sound: the stage still counts as running, and floor
        // movement depends on that.
        EXPECT_EQ(CBgCtrl::IsRunning(), 1);
        EXPECT_TRUE(Sounds().empty());
        Destroy(bg);
    }
    // The sound manager has to exist before the background is made, since the port is already
    // expected right after Make.
    SndCreate();
    std::vector<ZpSoundCall> calls;
    // The hook lambda captures nothing, so it reaches the local vector through this static
    // pointer.
    static std::vector<ZpSoundCall>* s_Calls = nullptr;
    s_Calls = &calls;
    const ZpSoundHook old = ZpSetSoundHook([](const ZpSoundCall& call) { s_Calls->push_back(call); });
    CBgCtrl* bg = Make();
    ASSERT_GE(bg->GetSePort(), 1);
    bg->SetStage(6);
    bg->StartStageSound();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].id, BG_FACTORY_SOUND);
    EXPECT_EQ(calls[0].player, bg->GetSePort());
    EXPECT_EQ(bg->IsSePlaying(), 1);
    // Not the ship: no ending sound.
    bg->StartEndingSound();
    EXPECT_EQ(calls.size(), 1u);
    // Changing the kind on the same background is enough to allow the ending sound; it goes
    // through the hook as the second call.
    bg->SetStage(7);
    bg->StartEndingSound();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1].id, BG_ENDING_SOUND);
    Destroy(bg);
    // The port belongs to the background: once that is destroyed, the player it used reports kind
    // 0 again.
    EXPECT_EQ(SndGetPlayerKind(calls[0].player), 0);
    // The hook must be put back before calls goes out of scope, because a later sound would
    // otherwise write through a dangling s_Calls.
    ZpSetSoundHook(old);
    SndDestroy();
}

// The float and integer generators are both seeded from the same shared word, and both states are
// compared with a separately seeded stream. Two cabinets that share the word therefore draw the
// same numbers.
TEST_F(BgTest, TheStageStreamTakesTheSharedSeedOfCabinetZero) {
    GameState::SetWord(SHARED_RANDOM, 1234);
    CBgCtrl* bg = Make();
    bg->SetStage(0);
    bg->StartStageSound();
    uint64_t state[2];
    ASSERT_EQ(CBgCtrl::GetRandState(state), 1);
    CRandStream expected;
    expected.SeedFloat(1234, 0);
    expected.SeedInt(1234, 0);
    EXPECT_EQ(state[0], expected.m_FloatState);
    EXPECT_EQ(state[1], expected.m_IntState);
}

// --- Floors ---------------------------------------------------------------------------------

class BgFloorTest : public BgTest {
protected:
    // A factory background, not built, with its floors moving.
    CBgCtrl* Factory(float speed = 20.0f) {
        // StartStageSound comes last because it is what sets the stage running; UpdateFloors moves
        // nothing before it. The default speed of 20 gives about 0.926 units a frame.
        CBgCtrl* bg = Make();
        bg->SetStage(6);
        bg->InitFloorModes();
        bg->SetFloorSpeed(speed);
        bg->StartStageSound();
        return bg;
    }
};

// A unit is 10 cm at 60 frames a second: 20 km/h is 2,000,000 cm an hour, divided by 3600 and 60
// gives 9.259 cm, or 0.9259 units a frame. Sixty frames add up to 55.5556, with a wider tolerance
// for the rounding gathered on the way.
TEST_F(BgFloorTest, TwentyKilometresAnHourMoveTheFloorsAsTheyShould) {
    CBgCtrl* bg = Factory();
    bg->UpdateFloors();
    EXPECT_NEAR(bg->GetFloorPosition(1).z, -0.9259259f, 1e-6f);
    EXPECT_NEAR(bg->GetFloorPosition(2).z, -0.9259259f, 1e-6f);
    for (int i = 1; i < 60; ++i) bg->UpdateFloors();
    EXPECT_NEAR(bg->GetFloorPosition(1).z, -55.5556f, 1e-3f);
    // Element 14 is the z translation. The moved position has to reach both the background's slot
    // and the character manager's slot, or characters would not travel with the floor.
    EXPECT_FLOAT_EQ(CBgCtrl::GetBaseMatrix(1)->m[14], bg->GetFloorPosition(1).z);
    EXPECT_FLOAT_EQ(CCharaMgr::GetBaseMatrix(2)->m[14], bg->GetFloorPosition(2).z);
}

// Checks both ends of the running state: floors with a speed and modes set still do not move
// before StartStageSound, nor after StopStage.
TEST_F(BgFloorTest, TheFloorsStayStillUntilPlayRuns) {
    CBgCtrl* bg = Make();
    bg->SetStage(6);
    bg->InitFloorModes();
    bg->SetFloorSpeed(20.0f);
    bg->UpdateFloors();
    EXPECT_EQ(bg->GetFloorPosition(1).z, 0.0f);
    bg->StartStageSound();
    bg->StopStage();
    bg->UpdateFloors();
    EXPECT_EQ(bg->GetFloorPosition(1).z, 0.0f);
}

// The end is tested before moving, not clamped after it: -9999.9 is still short of -10000, so one
// more step of 0.926 lands near -10000.83 and stays there. From then on the mode flips between
// held and moving on each update while the position does not change.
TEST_F(BgFloorTest, AFloorNearTheEndMovesOnceMoreAndStops) {
    CBgCtrl* bg = Factory();
    bg->SetFloorPosition(1, xgVec3{0.0f, 0.0f, -9999.9f, 1.0f});
    bg->UpdateFloors();
    const float end = bg->GetFloorPosition(1).z;
    EXPECT_LT(end, -10000.0f);
    for (int i = 0; i < 6; ++i) {
        bg->UpdateFloors();
        EXPECT_EQ(bg->GetFloorPosition(1).z, end);
        EXPECT_EQ(bg->GetFloorMode(1), i % 2 == 0 ? CBgCtrl::kFloorHeld : CBgCtrl::kFloorMoving);
    }
}

// The floor cycle is 2000 units in quarters of 500, with one counter for each quarter boundary.
// Moving from -400 to -1100 passes -500 and -1000, so counters 0 and 1 grow; -1600 to -2100 passes
// only -2000, so counter 3 grows. A fast frame must count every boundary it passes, not just the
// last.
TEST_F(BgFloorTest, LoopCountersCountTheQuartersAFramePasses) {
    struct Case {
        float from, to;
        std::array<int32_t, 4> counters;
    };
    const Case cases[] = {
        {-400.0f, -1100.0f, {1, 1, 0, 0}},   // two quarters in one frame
        {-100.0f, -1600.0f, {1, 1, 1, 0}},   // three
        {-1600.0f, -2100.0f, {0, 0, 0, 1}},  // into the next cycle
        {-600.0f, -900.0f, {0, 0, 0, 0}},    // within one quarter
        {-2400.0f, -3100.0f, {1, 1, 0, 0}},  // the same a cycle later
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from);
        // Turns a wanted distance for one frame into a speed by multiplying by 21.6, the inverse
        // of the kilometres-per-hour step. For 700 units that is 15120, so a single update lands
        // on the target.
        CBgCtrl* bg = Factory((c.from - c.to) * 3600.0f * 10.0f * 60.0f / 100000.0f);
        bg->SetFloorPosition(1, xgVec3{0.0f, 0.0f, c.from, 1.0f});
        bg->UpdateFloors();
        EXPECT_NEAR(bg->GetFloorPosition(1).z, c.to, 0.01f);
        for (int k = 0; k < 4; ++k) EXPECT_EQ(bg->GetLoopCounter(k), c.counters[k]) << k;
        Destroy(bg);
    }
}

// Scene 17 uses a cycle of three quarters, so the fourth counter stays at 0 however far the floor
// goes. At speed 200 a frame covers 9.26 units, and 2000 updates are more than enough to pass z
// -9000 and several full cycles.
TEST_F(BgFloorTest, TheFifteenHundredCycleNeverMovesCounterThree) {
    PlayScene::Start(17);
    CBgCtrl* bg = Factory(200.0f);
    for (int i = 0; i < 2000; ++i) bg->UpdateFloors();
    EXPECT_LT(bg->GetFloorPosition(1).z, -9000.0f);
    EXPECT_GT(bg->GetLoopCounter(2), 3);
    EXPECT_EQ(bg->GetLoopCounter(3), 0);
}

// A limit of 0 makes the time already up, so the very first update has to stop the stage. The sub
// index is global and is set back to -1 at the end.
TEST_F(BgFloorTest, TheFifteenHundredCycleStopsTheStageWhenTimeIsUp) {
    PlayScene::Start(17);
    PlayScene::SetSubIndex(1);
    GameTimerSetLimit(0.0f);
    CBgCtrl* bg = Factory();
    bg->UpdateFloors();
    EXPECT_EQ(CBgCtrl::IsRunning(), 0);
    PlayScene::SetSubIndex(-1);
}

// Rows of parts are placed along z when the stage is built, and the speed then follows a schedule
// tied to the remaining time. The timer has to be set and started before the build, and the stage
// started before frames are stepped.
TEST_F(BgFloorTest, TheVersusFactoryRunsItsScheduleAndPlacesItsParts) {
    GameState::SetByte(SHARED_PLAY_KIND, 1);
    UseBank(469);
    GameTimerSetLimit(60.0f);
    GameTimerStart();
    CBgCtrl* bg = MakeBuilt(6);
    EXPECT_EQ(CBgCtrl::GetFloorLoopCode(), 4);
    EXPECT_EQ(CBgCtrl::GetFloorSpeed(), 20.0f);
    std::vector<float> zs;
    std::vector<std::pair<int32_t, int32_t>> partRows;
    for (CGimBgPart* part : ChildrenOf<CGimBgPart>(bg)) {
        zs.push_back(part->GetPosition()->z);
        partRows.emplace_back(part->GetPart(), part->GetRow());
    }
    EXPECT_THAT(zs, testing::ElementsAre(750, 750, -250, -250, -250, -250, -750, -750));
    EXPECT_THAT(partRows, testing::ElementsAre(std::pair{6, 0}, std::pair{7, 0}, std::pair{0, 1}, std::pair{1, 1},
                                               std::pair{0, 2}, std::pair{1, 2}, std::pair{10, 3}, std::pair{11, 3}));
    bg->StartStageSound();
    // Speed changes with the remaining seconds at which they came.
    std::vector<std::pair<float, float>> changes;
    // No floor speed in the schedule is -1, so the first frame always records the starting speed
    // as the first change.
    float last = -1.0f;
    for (int frame = 0; frame < 60 * 60 && GameTimerGetRemaining() > 0.0f; ++frame) {
        stepper.Step(1);
        if (CBgCtrl::GetFloorSpeed() != last) {
            last = CBgCtrl::GetFloorSpeed();
            // The remaining time is held in frames; dividing by 60 gives the seconds that the
            // limits below are written in.
            changes.emplace_back(last, GameTimerGetRemaining() / 60.0f);
        }
    }
    const float speeds[] = {20.0f, 10.0f, 20.0f, 10.0f, 25.0f};
    const float below[] = {61.0f, 55.0f, 47.0f, 40.0f, 32.0f};
    ASSERT_EQ(changes.size(), 5u);
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(changes[i].first, speeds[i]) << i;
        EXPECT_LT(changes[i].second, below[i]) << i;
        // A change has to come within 0.1 second below its limit, for example between 54.9 and 55.
        // The first entry is left out because the timer starts at 60, already more than that under
        // 61.
        if (i > 0) EXPECT_GT(changes[i].second, below[i] - 0.1f) << i;
    }
    EXPECT_EQ(bg->GetSchedulePosition(), 5);
}

// A scene without its own entry still gets moving floors at the default speed, but no parts, and
// the speed stays constant. Ten frames at 20 cover 9.259 units.
TEST_F(BgFloorTest, AnUnlistedFactorySceneHasNoPartsNoScheduleAndLoopCodeOne) {
    PlayScene::Start(40);
    UseBank(469);
    CBgCtrl* bg = MakeBuilt(6);
    EXPECT_EQ(CBgCtrl::GetFloorLoopCode(), 1);
    EXPECT_EQ(CBgCtrl::GetFloorSpeed(), 20.0f);
    EXPECT_TRUE(ChildrenOf<CGimBgPart>(bg).empty());
    EXPECT_EQ(bg->GetFloorMode(1), CBgCtrl::kFloorMoving);
    bg->StartStageSound();
    stepper.Step(10);
    EXPECT_EQ(CBgCtrl::GetFloorSpeed(), 20.0f);
    EXPECT_NEAR(bg->GetFloorPosition(1).z, -9.259259f, 1e-4f);
}

// Ship stages move the deck up and down and roll it, using sets picked from the stage's random
// stream. The scene and shared seed must be in place before the background is made and started, so
// that a run can be repeated exactly.
class BgSwayTest : public BgTest {
protected:
    // The deck's heights over frames on a ship background of the scene and seed.
    std::vector<float> Heights(int32_t scene, uint32_t seed, int frames) {
        PlayScene::Start(scene);
        GameState::SetWord(SHARED_RANDOM, seed);
        CBgCtrl* bg = Make();
        bg->SetStage(7);
        bg->InitFloorModes();
        bg->StartStageSound();
        std::vector<float> ys;
        for (int i = 0; i < frames; ++i) {
            bg->UpdateFloors();
            ys.push_back(bg->GetFloorPosition(1).y);
        }
        Destroy(bg);
        return ys;
    }
};

TEST_F(BgSwayTest, LevelsTwoAndThreeAlwaysPickTheirSet) {
    for (const auto& [scene, period] : {std::pair{4, 600.0f}, std::pair{92, 600.0f}, std::pair{31, 1200.0f}}) {
        SCOPED_TRACE(scene);
        Sounds().clear();
        for (uint32_t seed : {0u, 1u, 77u, 123456u}) {
            PlayScene::Start(scene);
            GameState::SetWord(SHARED_RANDOM, seed);
            CBgCtrl* bg = Make();
            bg->SetStage(7);
            bg->InitFloorModes();
            bg->StartStageSound();
            for (int i = 0; i < 3000; ++i) {
                bg->UpdateFloors();
                // The period identifies the chosen set. It is checked after each update so that
                // one wrong choice at a later crossing is caught, and ASSERT ends the test at the
                // first mismatch.
                ASSERT_EQ(bg->GetSwaySet()->period, period);
            }
            Destroy(bg);
        }
        // A new choice at every crossing of z = 0, each with its sound.
        EXPECT_GT(std::count(Sounds().begin(), Sounds().end(), BG_SWAY_SOUND), 6);
    }
}

// Heights are compared exactly, as the same scene and seed must give identical floats. Two
// different seeds may happen to pick the same sets, so up to ten others are tried and one
// differing run is enough.
TEST_F(BgSwayTest, OneSeedSwaysBothCabinetsAlike) {
    // Level 0 picks A or C by the stage stream.
    const std::vector<float> first = Heights(0, 99, 5000);
    EXPECT_EQ(Heights(0, 99, 5000), first);
    bool differs = false;
    for (uint32_t seed = 100; seed < 110 && !differs; ++seed) differs = Heights(0, seed, 5000) != first;
    EXPECT_TRUE(differs);
}

TEST_F(BgSwayTest, TheRollStaysWithinOneStepOfItsLimitAndReturnsToZero) {
    PlayScene::Start(31);  // set C: limit 546, 9 a frame
    CBgCtrl* bg = Make();
    bg->SetStage(7);
    bg->InitFloorModes();
    bg->StartStageSound();
    bool sawFallToZero = false;
    for (int i = 0; i < 3000; ++i) {
        const float y = bg->GetFloorPosition(1).y;
        bg->UpdateFloors();
        const int32_t roll = bg->GetFloorAngles(1)[0];
        // The limit is checked before stepping, so the roll can pass it by up to one step: 60
        // steps give 540, which is under 546, and the next gives 549. Starting at zero and moving
        // by 9 also keeps it a multiple of 9.
        EXPECT_LE(std::abs(roll), 546 + 9);
        EXPECT_EQ(roll % 9, 0);
        if (bg->GetFloorPosition(1).y < y && roll == 0) sawFallToZero = true;
        EXPECT_EQ(bg->GetFloorAngles(2)[0], roll);
    }
    EXPECT_TRUE(sawFallToZero);
    // Both decks share one matrix, and it is also published in the character manager's slot 3. All
    // 16 floats must match bit for bit.
    EXPECT_EQ(std::memcmp(CCharaMgr::GetBaseMatrix(3)->m, bg->GetFloorMatrix(1)->m, 64), 0);
    EXPECT_EQ(std::memcmp(bg->GetFloorMatrix(2)->m, bg->GetFloorMatrix(1)->m, 64), 0);
}

// --- Zones -------------------------------------------------------------------------------

TEST_F(BgTest, ZoneSidesByStageKind) {
    // The side depends on the kind as well as the point. Kinds 0 and 1 answer 3 for the points
    // tried, the same value as with no background at all.
    struct Case {
        int32_t kind;
        xgVec3 point;
        int32_t side;
    };
    const Case cases[] = {
        {5, {1, 0, -5, 1}, 4}, {5, {-1, 0, 5, 1}, 5},  {7, {0, 0, 0, 1}, 4}, {4, {-9, 0, 0, 1}, 4},
        {4, {9, 0, -1, 1}, 5}, {0, {-9, 0, -9, 1}, 3}, {1, {9, 0, 9, 1}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        CBgCtrl* bg = Make();
        bg->SetStage(c.kind);
        EXPECT_EQ(CBgCtrl::GetZoneSide(&c.point), c.side);
        Destroy(bg);
    }
}

// FindSector gives the sector after the one the point is in, wrapping from 3 to 0, and -1 when the
// point is in none. The points 750 and -1250 lie exactly 250 beyond the outer segment centres and
// already count as outside, where side and light fall back to 3 and 7.
TEST_F(BgTest, FactorySectorsFollowTheLoopCounters) {
    GameState::SetByte(SHARED_PLAY_KIND, 1);
    CBgCtrl* bg = Make();
    bg->SetStage(6);
    // Versus: segments at 500, 0, -500, -1000.
    struct Case {
        float z;
        int32_t sector, found, side, light;
    };
    const Case cases[] = {{500, 0, 1, 3, 0},   {0, 1, 2, 3, 0},       {-500, 2, 3, 4, 1},
                          {-1000, 3, 0, 5, 2}, {-1250, -1, -1, 3, 7}, {750, -1, -1, 3, 7}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.z);
        const xgVec3 p{0, 0, c.z, 1};
        EXPECT_EQ(CBgCtrl::GetFactorySector(&p), c.sector);
        EXPECT_EQ(CBgCtrl::FindSector(&p), c.found);
        EXPECT_EQ(CBgCtrl::GetZoneSide(&p), c.side);
        EXPECT_EQ(CBgCtrl::GetLightZone(&p), c.light);
    }
    // Segment A moves back a cycle once counter 0 has grown.
    bg->InitFloorModes();
    // The speed is chosen to move the floor 600 units in one update, from -100 to -700. That
    // passes -500 once, so counter 0 becomes 1 and segment A is looked for at 500 - 2000 = -1500.
    bg->SetFloorSpeed((100.0f + 500.0f) * 3600.0f * 10.0f * 60.0f / 100000.0f);
    bg->StartStageSound();
    bg->SetFloorPosition(1, xgVec3{0, 0, -100.0f, 1});
    bg->UpdateFloors();
    ASSERT_EQ(bg->GetLoopCounter(0), 1);
    const xgVec3 moved{0, 0, 500.0f - 2000.0f, 1};
    EXPECT_EQ(CBgCtrl::GetFactorySector(&moved), 0);
}

TEST_F(BgTest, HongKongLightZoneOutsideTheStreetAndTheSignboardSearch) {
    CBgCtrl* bg = Make();
    bg->SetStage(1);
    const xgVec3 outside{136, 0, 91, 1};
    EXPECT_EQ(CBgCtrl::GetLightZone(&outside), 6);
    const xgVec3 inside{136, 0, 45, 1};
    EXPECT_EQ(CBgCtrl::GetLightZone(&inside), 7);  // no gimmick registered
    // At x 137 any z goes to the search: a piece exactly 20 away and one
    // farther are not considered.
    Register(&MakeGim()->Type(24).At(157, 0, 300));
    Register(&MakeGim()->Type(24).At(137, 0, 330));
    // This piece sits right on the query point, yet the answer stays 7, so pieces of type 3 are
    // not part of the search however near they are.
    Register(&MakeGim()->Type(3).At(137, 0, 300));
    const xgVec3 far{137, 0, 300, 1};
    EXPECT_EQ(CBgCtrl::GetLightZone(&far), 7);
    EXPECT_EQ(CBgCtrl::GetZoneSide(&far), 3);
    Destroy(bg);
}

// --- Build ------------------------------------------------------------------------------------

class BgBuildTest : public BgTest {
protected:
    void SetUp() override {
        BgTest::SetUp();
        // A failed ASSERT inside UseBank only leaves that helper; the wrapper makes it end the
        // set-up as well.
        for (int32_t id : {464, 467, 469, 470, 472, 474, 475, 477, 490}) ASSERT_NO_FATAL_FAILURE(UseBank(id));
    }
    // A list ends at -1 or when all BG_LIST_MAX entries are in use, so the bound is tested before
    // the entry is read.
    static int32_t Count(const int32_t* list) {
        int32_t n = 0;
        while (n < BG_LIST_MAX && list[n] != -1) ++n;
        return n;
    }
};

// Scene 0 is started so that the registered colliders can be compared with the default lists. The
// collision groups are bits, so 31 in the final check covers all five low bits at once and shows
// that destruction released each group.
TEST_F(BgBuildTest, EveryKindRegistersItsListsColliders) {
    PlayScene::Start(0);
    for (int32_t kind = 0; kind <= 9; ++kind) {
        SCOPED_TRACE(kind);
        CBgCtrl* bg = MakeBuilt(kind);
        const SBgCollLists* lists = BgGetDefaultCollLists(kind);
        EXPECT_EQ(CCollStage::GetCount(1), Count(lists->group1));
        EXPECT_EQ(CCollStage::GetCount(4), Count(lists->group4));
        EXPECT_EQ(CCollStage::GetCount(8), Count(lists->group8));
        EXPECT_EQ(CCollShot::GetCount(), Count(lists->shot));
        EXPECT_EQ(CCollArea::GetCount(), lists->area != -1 ? 1 : 0);
        EXPECT_EQ(ChildrenOf<TModelEffectTask>(bg).size(), 8u);
        EXPECT_EQ(ChildrenOf<CBgStage>(bg).size(), 1u);
        for (int32_t i = 0; i < 8; ++i)
            EXPECT_EQ(ChildrenOf<TModelEffectTask>(bg)[i]->GetCollider(), bg->GetShotSlot(i)) << i;
        Destroy(bg);
        EXPECT_EQ(CCollStage::GetCount(31), 0);
        EXPECT_EQ(CCollShot::GetCount(), 0);
        EXPECT_EQ(CCollArea::GetCount(), 0);
    }
}

// The second SetStage asks for the same kind again, which still rebuilds: one frame to announce
// and one to build. Had the first build not been released, the counts would double, for example 10
// stage colliders instead of 5.
TEST_F(BgBuildTest, ARebuildReleasesWhatTheFirstBuildMade) {
    PlayScene::Start(0);
    CBgCtrl* bg = MakeBuilt(1);
    bg->SetStage(1);
    stepper.Step(2);
    ASSERT_EQ(bg->GetState(), CBgCtrl::kRunning);
    EXPECT_EQ(CCollStage::GetCount(1), 5);
    EXPECT_EQ(CCollShot::GetCount(), 1);
    EXPECT_EQ(CCollArea::GetCount(), 1);
    EXPECT_EQ(ChildrenOf<TModelEffectTask>(bg).size(), 8u);
    EXPECT_EQ(ChildrenOf<CBgStage>(bg).size(), 1u);
}

TEST_F(BgBuildTest, AnOverrideHoldsForItsSceneOnly) {
    PlayScene::Start(13);  // subway: group 1 := {334}
    CBgCtrl* bg = MakeBuilt(3);
    ASSERT_EQ(CCollStage::GetCount(1), 1);
    EXPECT_EQ(BgGetCollLists(3)->group1[0], 334);
    Destroy(bg);
    // The scene has to change before the next background is made. Its entry then reads 239 again,
    // so the override from scene 13 did not stay in the shared table.
    PlayScene::Start(14);
    bg = MakeBuilt(3);
    EXPECT_EQ(BgGetCollLists(3)->group1[0], 239);
    Destroy(bg);
}

TEST_F(BgBuildTest, EveryKindsListsComeBackAtConstruction) {
    // An override made while the kind is 9 stays only until the next background.
    PlayScene::Start(2);
    CBgCtrl* bg = MakeBuilt(9);
    EXPECT_EQ(BgGetCollLists(9)->group1[0], 372);
    Destroy(bg);
    bg = Make();
    EXPECT_EQ(std::memcmp(BgGetCollLists(9), BgGetDefaultCollLists(9), sizeof(SBgCollLists)), 0);
    Destroy(bg);
}

// The tilt is written as angles on both floors, and the matrix must equal a unit matrix rotated by
// the same angles. The same result is published in base slot 3, so characters stand on the tilted
// deck.
TEST_F(BgBuildTest, TiltedScenesTiltBothFloorsOntoBaseSlotThree) {
    PlayScene::Start(6);
    CBgCtrl* bg = MakeBuilt(7);
    for (int32_t floor : {1, 2}) {
        EXPECT_EQ(bg->GetFloorAngles(floor)[0], 182);
        EXPECT_EQ(bg->GetFloorAngles(floor)[2], 1820);
    }
    xgMatrix expected;
    xgMatrixUnit(&expected);
    xgMatrixRotateXYZSelf(&expected, 182, 0, 1820);
    EXPECT_EQ(std::memcmp(bg->GetFloorMatrix(1)->m, expected.m, 64), 0);
    EXPECT_EQ(std::memcmp(CCharaMgr::GetBaseMatrix(3)->m, expected.m, 64), 0);
}

TEST_F(BgBuildTest, AMissingEntryLeavesItsSlotEmptyAndTheRestBuild) {
    // A warehouse bank with the second group-1 mesh only.
    ToolBankAssembly assembly;
    ASSERT_TRUE(assembly.Put(375, "MCDB", ToolWriteCollMesh(ToolCollMeshSquare(10.0f, 1)), "test"));
    ToolBankWriter writer;
    ASSERT_TRUE(assembly.Write(&writer, false));
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(writer.Build(&bytes));
    // SetUp has already asked for bank 475. Everything loaded is released first so that the small
    // file written next is the one the build reads.
    CDataBank::ReleaseAll();
    ASSERT_TRUE(testkit::WriteFile(m_Dirs.Fs() + "/test/" + CDataBank::GetFileName(475) + ".bnk",
                                   std::string(bytes.begin(), bytes.end())));
    ASSERT_NO_FATAL_FAILURE(LoadBank(475));
    PlayScene::Start(0);
    CBgCtrl* bg = MakeBuilt(0);
    // Slots keep the positions of the list: the absent first mesh leaves a null in slot 0 and the
    // second stays in slot 1. Code that walks the slots has to expect such gaps.
    EXPECT_EQ(bg->GetStageSlot(0), nullptr);
    EXPECT_NE(bg->GetStageSlot(1), nullptr);
    EXPECT_EQ(CCollStage::GetCount(1), 1);
    EXPECT_EQ(CCollShot::GetCount(), 0);
}

// The table's overrides, scene by scene.
TEST(BgTables, OverridesByPlaySceneAndSceneKind) {
    // BgApplyOverrides changes shared tables in place. Restoring them before each case keeps an
    // earlier override from showing up in the next, and the last restore leaves the defaults for
    // other tests.
    BgRestoreTables();
    SBgOverrideResult result{};
    // Scene kind 8 on the warehouse takes boss variant A and {407}.
    BgApplyOverrides(0, false, 0, 8, &result);
    EXPECT_EQ(BgGetStageRow(0)->models, BgGetModelList(BgList::BossA));
    EXPECT_EQ(BgGetCollLists(0)->group8[0], 407);
    EXPECT_EQ(BgGetCollLists(0)->group8[1], -1);
    BgRestoreTables();
    BgApplyOverrides(2, false, 0, 10, &result);
    EXPECT_EQ(BgGetStageRow(2)->models, BgGetModelList(BgList::BossB));
    struct Case {
        int32_t kind, scene;
        const SBgModelRec* models;
        int32_t group1, shot;
    };
    const Case cases[] = {
        {6, 17, BgGetModelList(BgList::Factory1500), 132, 135},
        {6, 38, BgGetModelList(BgList::FactoryFour), 132, 133},
        {4, 27, BgGetModelList(BgList::JapanShort), 136, 153},
        {7, 71, BgGetModelList(BgList::ShipNoDoor), 247, 249},
        {2, 12, nullptr, 53, 63},
        {7, 70, nullptr, 250, 249},
        {1, 20003, nullptr, 577, 620},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scene);
        BgRestoreTables();
        BgApplyOverrides(c.kind, false, c.scene, 0, &result);
        // A null model list in a case means that the scene changes no models, so the default row
        // is expected.
        EXPECT_EQ(BgGetStageRow(c.kind)->models, c.models ? c.models : BgGetDefaultStageRow(c.kind)->models);
        EXPECT_EQ(BgGetCollLists(c.kind)->group1[0], c.group1);
        EXPECT_EQ(BgGetCollLists(c.kind)->shot[0], c.shot);
        EXPECT_EQ(result.tiltFloors, 0);
    }
    // Versus takes no scene override.
    BgRestoreTables();
    // Scene 13 would replace group 1 with 334, and scene kind 8 could pick other models; with the
    // versus argument true both are ignored and the defaults remain.
    BgApplyOverrides(3, true, 13, 8, &result);
    EXPECT_EQ(BgGetCollLists(3)->group1[0], 239);
    EXPECT_EQ(BgGetStageRow(3)->models, BgGetDefaultStageRow(3)->models);
    BgRestoreTables();
}

// The lookup compares addresses, not text, so a copy with the same letters gives -1 and callers
// must pass the name pointer from the model list itself. The result is a part number, not a list
// index: entry 2 is part 6.
TEST(BgTables, FactoryPartNamesCountByPointer) {
    const SBgModelRec* list = BgGetModelList(BgList::Factory1500);
    EXPECT_EQ(BgFactoryPartOfName(list[5].name), 5);  // "BG_FACTORY_C2"
    EXPECT_EQ(BgFactoryPartOfName(list[2].name), 6);
    char copy[] = "BG_FACTORY_C2";
    EXPECT_EQ(BgFactoryPartOfName(copy), -1);
    EXPECT_EQ(BgFactoryPartOfName(nullptr), -1);
}

}  // namespace
