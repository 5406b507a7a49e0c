// Entries and exits of the 60 action states on the sample character model
// with bank 160's default motions: the channel-0 motion, the cross-fade,
// the mover's modes, the kind's sounds and the flags each entry sets; the
// knock-back launch, the lose fall, the move loop's blend, the crane's
// damage set and the turn at a move start.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "game/app_frame_timer.h"
#include "game/fighter/zp_sound.h"
#include "game/state/player_status.h"
#include "tests/game/fighter/fighter_model_fixture.h"

namespace {

constexpr uint32_t kSe0 = 0x80010000u;     // the kind's sound-effect entry i: kSe0 + i
constexpr uint32_t kVoice0 = 0x80020000u;  // voice entry i: kVoice0 + i
constexpr uint32_t kHeadShotSe = 0x800027a0u;
constexpr uint32_t kKnockSe = 0x80002781u;
constexpr int32_t kMagazine = 6;
constexpr int32_t kUnchanged = -1;  // channel 0 keeps the base wait's motion

// The test fighter with the fields an entry reads set directly.
class EntryZp : public StateZp {
public:
    using StateZp::StateZp;
    void SetKnockPoint(const xgVec3& p) { m_KnockBack.direction = p; }
    void SetReactionLevel(int32_t level) { m_DamageResult.level = level; }
    void SetDamageMotion(const SMotionRef& m) { m_DamageMotion = m; }
    void SetSideStep(const SZpMotionPhases& m) { m_SideStepParam = m; }
    void SetYaw(int32_t yaw) {
        const int32_t angles[4] = {0, yaw, 0, 0};
        m_Mover.SetAngles(angles);
    }
    // Back to a plain base wait, no blend running, full magazine, flags on.
    void Prepare(int32_t coverSide) {
        Enter(ZP_ST_BASE_WAIT);
        m_Model.CrossFadeStop();
        SetCoverSide(coverSide);
        SetStance(0);
        SetLoseFlagsOn();
        m_EventWord = 0;
        m_Riding = 0;
        m_Lost = 0;
        m_PhaseTimer.phase = 4;
        m_RunSelector = 0;
        SetAmmo(GetMagazineSize());
    }
};

class EntryTest : public ModelFighterTest {
protected:
    void SetUp() override {
        table.SetInt(0, CSD_MAGAZINE, kMagazine);
        table.SetFloat(0, CSD_JUMP_ATTACK_END_TIME, 12.0f);
        defaultMotions = true;
        ModelFighterTest::SetUp();
        AppSetFixedFrameDelta(1.0f);
        AppEnableFixedFrameDelta();
        AppSetTimeScale(1.0f);
    }
    void TearDown() override {
        AppDisableFixedFrameDelta();
        ModelFighterTest::TearDown();
    }
    EntryZp* Fighter(int32_t player, int32_t side) {
        EntryZp* zp = MakeModelZp<EntryZp>(player, side, 0.0f, 0.0f);
        zp->playsEntries = true;
        for (int32_t i = 0; i < 7; ++i) zp->seIds[i] = kSe0 + uint32_t(i);
        for (int32_t i = 0; i < 6; ++i) zp->voiceIds[i] = kVoice0 + uint32_t(i);
        // Knock-backs come from a shooter in front (+z).
        zp->SetKnockPoint(xgVec3{0.0f, 1.0f, 10.0f, 1.0f});
        zp->SetDamageMotion(SMotionRef{1, SAMPLE_SHARED_BANK, 95});
        zp->SetSideStep(*zp->GetSideStepMotion());
        return zp;
    }
    static int32_t Entry0(CZp* zp) { return zp->GetModel()->GetChannel(0)->play.entry; }
    SoundRecorder sounds;
};

// A sound an entry plays: the id and whether it goes to the fighter's own
// player (voices) and at the side's volume (else 1.0).
struct Sound {
    uint32_t id;
    bool voice;
    bool sideVolume;
};
Sound Se(int32_t i) { return Sound{kSe0 + uint32_t(i), false, true}; }
Sound Voice(int32_t i) { return Sound{kVoice0 + uint32_t(i), true, true}; }
Sound Literal(uint32_t id) { return Sound{id, false, false}; }

TEST_F(EntryTest, EveryStateEntrySetsItsMotionBlendMoverSoundsAndFlags) {
    struct Row {
        int32_t id;
        int32_t coverSide;
        int32_t entry;  // bank 160 entry on channel 0, or kUnchanged
        float fade;     // cross-fade time after the entry
        int32_t positionMode;
        std::vector<Sound> sounds;
        int32_t damageAccept, loseMark, followBase;
    };
    const int32_t kBaseWait = 144;  // the base motion outside hide group B
    const std::vector<Row> rows = {
        {1, 2, kBaseWait, 0.0f, ZP_MOVE_ROOT, {}, 1, 0, 0},  // the blend stopped at once
        {2, 2, kBaseWait, 10.0f, ZP_MOVE_ROOT, {}, 1, 0, 0},
        {3, 2, 140, 10.0f, ZP_MOVE_PATH_PROGRESS, {}, 1, 0, 0},
        {4, 2, kUnchanged, 0.0f, ZP_MOVE_ROOT, {}, 1, 0, 0},
        {5, 2, 122, 10.0f, ZP_MOVE_PATH_PROGRESS, {}, 1, 0, 0},
        {6, 2, 128, 10.0f, ZP_MOVE_PATH_ROOT, {}, 1, 0, 0},
        {11, 2, 159, 2.0f, ZP_MOVE_ROOT_FORWARD, {}, 1, 0, 0},
        {12, 2, 199, 10.0f, ZP_MOVE_PATH_PROGRESS, {}, 1, 0, 0},
        {13, 0, 1, 10.0f, ZP_MOVE_ROOT, {}, 1, 0, 0},
        {14, 2, kUnchanged, 0.0f, ZP_MOVE_ROOT, {}, 1, 0, 0},
        {15, 2, 57, 0.0f, ZP_MOVE_ROOT, {Literal(kHeadShotSe), Voice(2), Literal(kKnockSe)}, 1, 0, 0},
        {16, 2, 94, 0.0f, ZP_MOVE_ROOT, {}, 1, 0, 0},
        {17, 2, 87, 10.0f, ZP_MOVE_ROOT, {}, 1, 0, 0},
        {18, 2, 76, 0.0f, ZP_MOVE_ROOT, {Voice(2)}, 1, 0, 0},
        {19, 2, 69, 0.0f, ZP_MOVE_ROOT, {Se(4)}, 1, 0, 0},
        {20, 2, 94, 0.0f, ZP_MOVE_ROOT, {}, 1, 0, 0},
        {21, 2, 70, 0.0f, ZP_MOVE_ROOT, {Voice(5)}, 1, 0, 0},
        {22, 2, 102, 10.0f, ZP_MOVE_ROOT, {}, 1, 0, 0},
        {23, 2, 167, 10.0f, ZP_MOVE_ROOT, {Literal(kKnockSe)}, 1, 0, 0},
        {24, 2, 157, 10.0f, ZP_MOVE_ROOT, {}, 1, 0, 0},
        {25, 2, 95, 10.0f, ZP_MOVE_ROOT, {Voice(1)}, 1, 0, 0},
        {26, 2, 95, 10.0f, ZP_MOVE_ROOT, {Voice(1)}, 1, 0, 0},
        {27, 2, 101, 10.0f, ZP_MOVE_ROOT_FORWARD, {}, 1, 0, 0},
        {28, 2, 96, 10.0f, ZP_MOVE_PATH_PROGRESS, {}, 1, 0, 0},
        {29, 2, 154, 10.0f, ZP_MOVE_PATH_ROOT, {Se(6), Voice(4)}, 1, 0, 0},
        {30, 2, 154, 10.0f, ZP_MOVE_PATH_ROOT, {Se(6), Voice(4)}, 1, 0, 0},
        {31, 2, kUnchanged, 0.0f, ZP_MOVE_ROOT, {}, 1, 0, 0},
        {32, 2, 107, 10.0f, ZP_MOVE_PATH_ROOT, {Se(3), Voice(5)}, 1, 0, 0},
        {33, 2, 107, 10.0f, ZP_MOVE_PATH_ROOT, {Se(3), Voice(5)}, 1, 0, 0},
        {34, 2, kUnchanged, 0.0f, ZP_MOVE_ROOT, {}, 1, 0, 0},
        {35, 2, 149, 10.0f, ZP_MOVE_PATH_ROOT, {Se(5)}, 1, 0, 0},
        {36, 2, kUnchanged, 0.0f, ZP_MOVE_ROOT, {}, 1, 0, 0},
        {37, 2, kUnchanged, 0.0f, ZP_MOVE_ROOT, {}, 1, 0, 0},
        {38, 2, 19, 10.0f, ZP_MOVE_ROOT, {}, 1, 0, 0},
        {39, 2, 20, 10.0f, ZP_MOVE_ROOT, {}, 1, 0, 0},
        {40, 2, 18, 10.0f, ZP_MOVE_ROOT, {}, 1, 0, 0},
        {41, 2, 146, 0.0f, ZP_MOVE_ROOT, {}, 1, 0, 0},
        {42, 2, 145, 0.0f, ZP_MOVE_ROOT, {}, 1, 0, 0},
        {43, 2, kUnchanged, 0.0f, ZP_MOVE_ROOT, {}, 0, 0, 0},
        {44, 2, kUnchanged, 0.0f, ZP_MOVE_ROOT, {}, 1, 2, 0},
        {45, 2, 52, 10.0f, ZP_MOVE_ROOT, {Voice(3)}, 0, 1, 1},
        {46, 2, 49, 20.0f, ZP_MOVE_ROOT, {}, 0, 1, 1},
        {47, 2, 76, 0.0f, ZP_MOVE_ROOT, {Voice(3), Voice(2)}, 0, 1, 0},
        {48, 2, 50, 10.0f, ZP_MOVE_ROOT, {}, 0, 1, 1},
        {49, 2, kUnchanged, 0.0f, ZP_MOVE_ROOT, {}, 1, 0, 0},  // bank 193 is not loaded
        {50, 2, 233, 10.0f, ZP_MOVE_ROOT_FORWARD, {}, 1, 0, 0},
        {51, 2, 216, 10.0f, ZP_MOVE_PATH_PROGRESS, {}, 1, 0, 0},
        {52, 2, 189, 10.0f, ZP_MOVE_ROOT, {}, 1, 0, 0},
        {53, 2, 188, 10.0f, ZP_MOVE_ROOT, {}, 1, 0, 0},
        {54, 2, 187, 10.0f, ZP_MOVE_PATH_PROGRESS, {}, 1, 0, 0},
        {55, 2, kUnchanged, 0.0f, ZP_MOVE_ROOT, {}, 1, 0, 0},  // bank 143 is not loaded
        {56, 2, kUnchanged, 0.0f, ZP_MOVE_ROOT, {}, 1, 0, 0},
        {57, 2, kUnchanged, 0.0f, ZP_MOVE_ROOT, {}, 1, 0, 0},
        {58, 2, 116, 10.0f, ZP_MOVE_PATH_PROGRESS, {}, 1, 0, 0},  // the side chosen anew: 0
        {59, 2, 118, 10.0f, ZP_MOVE_ROOT, {}, 1, 0, 0},
        {60, 2, 115, 10.0f, ZP_MOVE_PATH_PROGRESS, {}, 1, 0, 0},
    };
    for (int32_t side : {0, 1}) {
        EntryZp* zp = Fighter(side, side);
        const float volume = side == 0 ? 1.0f : 0.8f;
        for (const Row& row : rows) {
            SCOPED_TRACE(testing::Message() << "side " << side << " state " << row.id);
            zp->Prepare(row.coverSide);
            // The move start turns toward a target straight ahead.
            const xgVec3 ahead{0.0f, 0.0f, 10.0f, 1.0f};
            zp->SetMoveTarget(&ahead);
            SoundRecorder::Calls().clear();
            // The entry alone, without the state's first loop.
            zp->StateStart(row.id);
            EXPECT_EQ(Entry0(zp), row.entry == kUnchanged ? kBaseWait : row.entry);
            EXPECT_EQ(zp->GetModel()->GetCrossFadeTime(), row.fade);
            EXPECT_EQ(zp->GetMover()->GetPositionMode(), row.positionMode);
            EXPECT_EQ(zp->IsDamageAccepted(), row.damageAccept);
            EXPECT_EQ(zp->GetLoseMark(), row.loseMark);
            EXPECT_EQ(zp->IsFollowingBaseRotation(), row.followBase);
            const std::vector<ZpSoundCall>& calls = SoundRecorder::Calls();
            ASSERT_EQ(calls.size(), row.sounds.size());
            for (size_t i = 0; i < calls.size(); ++i) {
                EXPECT_EQ(calls[i].id, row.sounds[i].id) << i;
                EXPECT_EQ(calls[i].player, row.sounds[i].voice ? zp->GetSoundPlayer() : -1) << i;
                EXPECT_FLOAT_EQ(calls[i].volume, row.sounds[i].sideVolume ? volume : 1.0f) << i;
            }
        }
    }
}

TEST_F(EntryTest, ExitsRestoreTheFlagsAndEndTheHeldMotion) {
    EntryZp* zp = Fighter(0, 0);
    struct Row {
        int32_t id;
        bool held;       // the entry holds its motion
        int32_t stance;  // after the exit
    };
    // The knock-backs leave the fighter down (2), the jumps, the slide and
    // the recovery standing (1).
    for (const Row& row : {Row{23, true, 2}, Row{24, true, 2}, Row{21, true, 1}, Row{29, true, 1}, Row{32, true, 1},
                           Row{52, false, 1}}) {
        SCOPED_TRACE(row.id);
        zp->Prepare(2);
        zp->Enter(row.id);
        // The first loop has stepped the held motion once.
        if (row.held)
            EXPECT_LT(zp->GetActionPhase(), 4);
        else
            EXPECT_EQ(zp->GetActionPhase(), 4);
        // A state without an entry of its own shows the exit's stance.
        zp->Enter(ZP_ST_LOSE_FIX);
        EXPECT_EQ(zp->GetActionPhase(), 4);
        EXPECT_EQ(zp->GetStance(), row.stance);
    }
    // The lose exits and that of state 43 turn the three flags on again.
    for (int32_t id : {43, 45, 46, 48}) {
        SCOPED_TRACE(id);
        zp->Prepare(2);
        if (ZpStateName(id))
            zp->Enter(id);
        else
            zp->StateStart(id);
        EXPECT_EQ(zp->IsDamageAccepted(), 0);
        EXPECT_EQ(zp->IsInputAccepted(), 0);
        EXPECT_EQ(zp->GetAuxFlag(), 0);
        zp->StateEnd(id);
        EXPECT_EQ(zp->IsDamageAccepted(), 1);
        EXPECT_EQ(zp->IsInputAccepted(), 1);
        EXPECT_EQ(zp->GetAuxFlag(), 1);
    }
}

TEST_F(EntryTest, AKnockBackAQuarterTurnOffTheFacingComesFromBehind) {
    struct Case {
        const char* name;
        xgVec3 knockPoint;
        int32_t kind;
        int32_t facing;  // the new facing, 16-bit
        int32_t motion;  // the launch motion of the kind's table
        float landingX;  // the landing point, 20 units off
    };
    const Case cases[] = {
        {"exactly a quarter turn", {10.0f, 1.0f, 0.0f, 1.0f}, 3, 0xC000, 82, -20.0f},
        {"behind", {0.0f, 1.0f, -10.0f, 1.0f}, 3, 0x0000, 82, 0.0f},
        {"in front", {0.0f, 1.0f, 10.0f, 1.0f}, 4, 0x0000, 76, 0.0f},
    };
    EntryZp* zp = Fighter(0, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        zp->Prepare(2);
        zp->SetYaw(0);
        zp->SetKnockPoint(c.knockPoint);
        zp->Enter(ZP_ST_GO_OFF_START);
        EXPECT_EQ(zp->GetKnockKind(), c.kind);
        EXPECT_EQ(zp->GetMover()->GetYaw() & 0xFFFF, c.facing);
        EXPECT_EQ(Entry0(zp), c.motion);
        xgVec3 at;
        zp->CalcPosition(&at);
        const xgVec3& target = zp->GetKnockTarget();
        EXPECT_NEAR(DistanceXZ(&at, &target), 20.0f, 1e-3f);
        EXPECT_NEAR(target.x - at.x, c.landingX, 1e-3f);
        EXPECT_FLOAT_EQ(zp->GetKnockSpeed(), zp->GetKnockBack().scale);
        // Launched toward the landing point, the motion held, the magazine kept.
        const xgVec3* v = zp->GetVelocity();
        EXPECT_GT(v->x * (target.x - at.x) + v->z * (target.z - at.z), 0.0f);
        EXPECT_EQ(zp->GetActionPhase(), 1);
        EXPECT_EQ(zp->GetStance(), 2);
        EXPECT_EQ(zp->GetCoverSide(), 2);
    }
    // Just short of a quarter turn the fighter faces the shooter and falls
    // backwards, away from it.
    zp->Prepare(2);
    zp->SetYaw(0);
    zp->SetKnockPoint(xgVec3{10.0f, 1.0f, 0.01f, 1.0f});
    zp->Enter(ZP_ST_GO_OFF_START);
    EXPECT_EQ(zp->GetKnockKind(), 4);
    EXPECT_NEAR(zp->GetKnockTarget().x, -20.0f, 1e-2f);
}

TEST_F(EntryTest, ALethalFallThrowsTheFighterTwentyUnitsAndMarksTheLoss) {
    EntryZp* zp = Fighter(0, 0);
    zp->Prepare(2);
    zp->SetYaw(0);
    zp->SetKnockPoint(xgVec3{0.0f, 1.0f, 10.0f, 1.0f});
    SoundRecorder::Calls().clear();
    zp->RequestAction(53);
    zp->GetActionMachine().Update();
    ASSERT_STREQ(Current(zp), "CZp::LoseFall");
    xgVec3 at;
    zp->CalcPosition(&at);
    EXPECT_NEAR(DistanceXZ(&at, &zp->GetKnockTarget()), 20.0f, 1e-3f);
    EXPECT_LT(zp->GetKnockTarget().z, at.z) << "thrown away from the blast";
    EXPECT_LT(zp->GetVelocity()->z, 0.0f);
    EXPECT_EQ(zp->GetLoseMark(), 1);
    EXPECT_EQ(zp->IsDamageAccepted(), 0);
    EXPECT_EQ(zp->IsInputAccepted(), 0);
    ASSERT_EQ(SoundRecorder::Calls().size(), 2u);
    EXPECT_EQ(SoundRecorder::Calls()[0].id, kVoice0 + 3);
    EXPECT_EQ(SoundRecorder::Calls()[1].id, kVoice0 + 2);
}

TEST_F(EntryTest, MoveLoopBlendsLongerAfterTheTurnAtACover) {
    EntryZp* zp = Fighter(0, 0);
    struct Case {
        int32_t before;
        float fade;
    };
    for (const Case& c : {Case{ZP_ST_MOVE_TURN, 10.0f}, Case{ZP_ST_BASE_WAIT, 2.0f}, Case{ZP_ST_STEP, 2.0f},
                          Case{ZP_ST_MOVE_CURRENT, 2.0f}}) {
        SCOPED_TRACE(c.before);
        zp->Prepare(0);
        zp->Enter(c.before);
        zp->GetModel()->CrossFadeStop();
        zp->Enter(ZP_ST_MOVE_LOOP);
        EXPECT_EQ(zp->GetModel()->GetCrossFadeTime(), c.fade);
    }
}

TEST_F(EntryTest, CraneDamagePlaysTheSecondSetOnlyAtReactionLevelOne) {
    EntryZp* zp = Fighter(0, 0);
    struct Case {
        int32_t level;
        int32_t channel0, channel1, channel2;
    };
    for (const Case& c : {Case{1, 17, 21, 13}, Case{0, 18, 22, 14}, Case{2, 18, 22, 14}, Case{4, 18, 22, 14}}) {
        SCOPED_TRACE(c.level);
        zp->Prepare(2);
        zp->SetReactionLevel(c.level);
        zp->Enter(ZP_ST_CRANE_DAMAGE);
        EXPECT_EQ(Entry0(zp), c.channel0);
        EXPECT_EQ(zp->GetModel()->GetChannel(1)->play.entry, c.channel1);
        EXPECT_EQ(zp->GetModel()->GetChannel(2)->play.entry, c.channel2);
    }
}

TEST_F(EntryTest, AStandingFighterTurnsByItsCoverSideFromThreeEighthsOfATurn) {
    struct Case {
        const char* name;
        int32_t coverSide;
        int32_t facing;  // the route runs straight back (0x8000)
        int32_t motion;  // band-1 turn motion
        int32_t targetYaw;
    };
    const Case cases[] = {
        // 0x6000 off: side 0 turns the negative way, the long way round.
        {"side 0 at 0x6000", 0, 0x2000, 10, -0x8000},
        {"side 1 at 0x6000", 1, 0x2000, 5, 0x8000},
        // Just below: the shorter way whatever the side.
        {"side 0 just below", 0, 0x2100, 4, 0x8000},
        {"side 1 just below", 1, 0x2100, 4, 0x8000},
    };
    EntryZp* zp = Fighter(0, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        zp->Prepare(c.coverSide);
        zp->SetStance(1);
        zp->SetYaw(c.facing);
        const xgVec3 behind{0.0f, 0.0f, -100.0f, 1.0f};
        zp->SetMoveTarget(&behind);
        zp->StateStart(ZP_ST_MOVE_SHARED);
        EXPECT_EQ(Entry0(zp), c.motion);
        EXPECT_EQ(zp->GetMover()->GetFixedTargetYaw(), c.targetYaw);
    }
}

TEST_F(EntryTest, NoFlinchAndApproachingUntilTheLongerOfTurnAndBlend) {
    struct Case {
        const char* name;
        int32_t stance;
        float length;  // the band-1 turns take 11 frames, band 2 none: the blend's 10
    };
    EntryZp* zp = Fighter(0, 0);
    for (const Case& c : {Case{"standing", 1, 11.0f}, Case{"at cover", 0, 10.0f}}) {
        SCOPED_TRACE(c.name);
        zp->Prepare(2);
        zp->SetStance(c.stance);
        const xgVec3 ahead{0.0f, 0.0f, 10.0f, 1.0f};
        zp->SetMoveTarget(&ahead);
        zp->Enter(ZP_ST_MOVE_NEAR);
        EXPECT_FLOAT_EQ(zp->GetTimerLength(), c.length);
        EXPECT_EQ(zp->CanFlinch(), 0);
        zp->SetStateTimer(c.length - 0.5f);
        EXPECT_TRUE(zp->IsApproaching());
        zp->SetStateTimer(c.length);
        EXPECT_FALSE(zp->IsApproaching());
        zp->Enter(ZP_ST_MOVE_LOOP);
        EXPECT_EQ(zp->CanFlinch(), 1) << "the exit lets the fighter flinch again";
    }
}

TEST_F(EntryTest, RefillPlaysTheReloadSoundOnlyForAMagazineNotFull) {
    EntryZp* zp = Fighter(0, 0);
    for (int32_t bullets : {kMagazine, 2, 0}) {
        SCOPED_TRACE(bullets);
        zp->Prepare(2);
        zp->SetAmmo(bullets);
        SoundRecorder::Calls().clear();
        zp->Enter(ZP_ST_GO_OFF_SPIN);
        EXPECT_EQ(zp->GetAmmo(), kMagazine);
        EXPECT_EQ(SoundRecorder::Calls().size(), bullets == kMagazine ? 0u : 1u);
        if (!SoundRecorder::Calls().empty()) EXPECT_EQ(SoundRecorder::Calls()[0].id, kSe0);
    }
}

TEST_F(EntryTest, TheTimeOutEndsTheBoutForTheFighter) {
    EntryZp* zp = Fighter(0, 0);
    zp->Prepare(2);
    zp->RequestAction(52);
    EXPECT_EQ(zp->IsLost(), 1);
    EXPECT_EQ(zp->IsDamageAccepted(), 0);
    EXPECT_EQ(zp->IsInputAccepted(), 0);
    zp->GetActionMachine().Update();
    EXPECT_STREQ(Current(zp), "CZp::LoseTimeOut");
    EXPECT_EQ(zp->CheckRoundResult(), 0) << "no second reaction to the round's end";
    // It lies defeated: its loop tells the game main so (the entry says 1,
    // the loop of the same frame 2), and its check asks for nothing.
    EXPECT_EQ(zp->GetEventWord(), 2);
    zp->StateCheck(ZP_ST_LOSE_TIME_OUT);
    zp->StateLoop(ZP_ST_LOSE_TIME_OUT);
    EXPECT_EQ(zp->GetEventWord(), 2);
    EXPECT_STREQ(Current(zp), "CZp::LoseTimeOut");
}

}  // namespace
