// Fighter damage: intake, the frame's resolution into a level and a total,
// life loss and statistics, the reaction action and the light reaction; the
// action-state attributes that decide them.
#include <cstring>
#include <string>
#include <vector>

#include "game/collision/zp_hit_body.h"
#include "game/flow/ctrl_generate.h"
#include "game/hud/hud_banner.h"
#include "game/hud/hud_spr.h"
#include "tests/game/fighter/fighter_model_fixture.h"
#include "tests/game/flow/zoom_frame.h"
#include "tools/sample_hud_banks.h"

namespace {

const xgVec3 kOrigin{0, 0, 10, 1};
const xgVec3 kPoint{0, 1, 0, 1};

class ZpDamageTest : public KindTest {
protected:
    void SetUp() override {
        KindTest::SetUp();
        // The worked example: divisor 2, level 1 rate 1, head-shot rate 3.
        for (int32_t r = 0; r < 2; ++r) {
            table.SetFloat(r, CSD_DAMAGE_DIVISOR, 2.0f);
            table.SetFloat(r, CSD_DAMAGE_RATE_1, 1.0f);
            table.SetFloat(r, CSD_DAMAGE_RATE_6, 3.0f);
        }
        ASSERT_TRUE(LoadCsdDataFrom(table.Bytes().data(), table.Bytes().size()));
        target = MakeKind(1, 1);
        shooter = MakeKind(0, 0);
        SetLife(1, 100);
        target->Enter(ZP_ST_BASE_WAIT);
        TakePrinted();
    }
    static void SetLife(int32_t player, int32_t life) {
        PlayerStatus::SetLife(player, life);
        NextFrame();
    }
    int32_t Hit(int32_t type, int32_t part, float value, int32_t attackerMode = 0, KindZp* on = nullptr) {
        shooter->viewMode = attackerMode;
        return (on ? on : target)->AddDamage(type, part, value, shooter->GetUid(), &kOrigin, &kPoint, &kPoint);
    }
    // Phase 2's damage steps; the reaction's first state is then pending.
    static int32_t Resolve(KindZp* zp) {
        zp->UpdateDamage();
        return zp->CheckDamageReaction();
    }
    static std::string Pending(CZp* zp) { return zp->GetActionMachine().GetPending().name; }

    KindZp* target = nullptr;
    KindZp* shooter = nullptr;
};

TEST_F(ZpDamageTest, WorkedExample) {
    ASSERT_EQ(Hit(1, 3, 10.0f, 0), 1);
    ASSERT_EQ(Hit(1, 2, 20.0f, 2), 1);
    const SZpDamage* head = target->GetDamageEntry(1);
    ASSERT_NE(head, nullptr);
    EXPECT_EQ(head->bodyPart, 2);
    EXPECT_EQ(head->attackerMode, 2);
    EXPECT_EQ(head->attackerId, shooter->GetUid());
    EXPECT_FLOAT_EQ(head->direction.z, 1.0f / std::sqrt(101.0f) * 10.0f);
    EXPECT_EQ(Resolve(target), 1);
    const SZpDamageResult* r = target->GetDamageResult();
    EXPECT_EQ(r->level, 6);
    EXPECT_FLOAT_EQ(r->rate, 3.0f);
    EXPECT_EQ(r->total, 45);
    EXPECT_EQ(r->record.value, 20.0f);
    EXPECT_EQ(PlayerStatus::GetPendingLife(1), 55);
    EXPECT_EQ(Pending(target), "CZp::HeadShot");
    EXPECT_EQ(target->IsLost(), 0);  // action 23, not the lose head shot
    EXPECT_EQ(target->IsDamageResolved(), 1);
    target->Finish();
    EXPECT_EQ(target->GetDamageCount(), 0);
    EXPECT_EQ(target->GetDamageResult()->record.type, 0);

    // The same frame against 45 life or less is lethal: action 51.
    SetLife(1, 45);
    target->Enter(ZP_ST_BASE_WAIT);
    Hit(1, 3, 10.0f, 0);
    Hit(1, 2, 20.0f, 2);
    EXPECT_EQ(Resolve(target), 1);
    EXPECT_EQ(Pending(target), "CZp::HeadShot");
    EXPECT_EQ(target->IsLost(), 1);
    EXPECT_EQ(PlayStats::GetCounter(18), 1);  // a lethal head shot of player 1
    EXPECT_EQ(PlayStats::GetCounter(14), 1);  // by an attacker in mode 2
}

TEST_F(ZpDamageTest, IntakeRefusals) {
    for (int i = 0; i < ZP_DAMAGE_LIST_SIZE; ++i) EXPECT_EQ(Hit(1, 3, 1.0f), 1);
    EXPECT_EQ(Hit(1, 3, 1.0f), 0);  // the 33rd hit of a frame is lost
    EXPECT_EQ(target->GetDamageCount(), ZP_DAMAGE_LIST_SIZE);
    target->ClearDamage();

    target->SetDamageAccept(0);
    EXPECT_EQ(Hit(1, 2, 50.0f, 2), 0);
    EXPECT_EQ(Resolve(target), 0);
    EXPECT_EQ(PlayerStatus::GetPendingLife(1), 100);
    target->SetDamageAccept(1);

    // A part outside the part table is no body part; a type-5 hit with a
    // knocked-back fighter is refused, a gun shot never.
    Hit(1, 40, 1.0f);
    EXPECT_EQ(target->GetDamageEntry(0)->bodyPart, 0);
    target->ClearDamage();
    struct Row {
        int32_t state, recover, type;
        bool taken;
    };
    const Row rows[] = {
        {ZP_ST_GO_OFF_START, 1, 16, false}, {ZP_ST_GO_OFF_END, 1, 16, false}, {ZP_ST_GO_OFF_WALL, 1, 16, false},
        {ZP_ST_GO_OFF_SPIN, 1, 16, true},   {ZP_ST_GO_OFF_SPIN, 1, 3, false}, {ZP_ST_GO_OFF_SPIN, 1, 5, false},
        {ZP_ST_GO_OFF_SPIN, 1, 1, true},    {ZP_ST_GO_OFF_SPIN, 1, 15, true}, {ZP_ST_MOVE_RECOVER, 1, 3, true},
        {ZP_ST_MOVE_RECOVER, 0, 3, false},  {ZP_ST_BASE_WAIT, 1, 8, true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << "state " << r.state << " type " << r.type);
        target->Enter(r.state);
        target->SetRecoverFlag(r.recover);
        EXPECT_EQ(Hit(r.type, 3, 1.0f), r.taken ? 1 : 0);
        target->ClearDamage();
    }
    // A blast in "CZp::MoveRecover" with its recover flag set is level 8.
    target->Enter(ZP_ST_MOVE_RECOVER);
    target->SetRecoverFlag(1);
    Hit(16, 3, 1.0f);
    Resolve(target);
    EXPECT_EQ(target->GetDamageResult()->level, 8);
}

TEST_F(ZpDamageTest, OneHitAndLifeLossFlags) {
    target->RequestAction(39);  // the one-hit flag
    EXPECT_EQ(target->IsOneHit(), 1);
    target->Enter(ZP_ST_BASE_WAIT);
    Hit(1, 2, 1.0f, 3);
    EXPECT_EQ(Resolve(target), 1);
    EXPECT_EQ(target->GetDamageResult()->total, 1000);
    EXPECT_EQ(Pending(target), "CZp::LoseFall");
    EXPECT_EQ(target->GetKnockBack().type, 1);
    EXPECT_FLOAT_EQ(target->GetKnockBack().scale, 0.3f);
    target->Finish();

    // Without life loss the reaction still comes and the life stays.
    target->Restart(SZpRestart{12, 0, 2, 0, 0});
    SetLife(1, 100);
    EXPECT_EQ(target->IsOneHit(), 0);
    target->SetDamageEnable(0);
    target->Enter(ZP_ST_BASE_WAIT);
    Hit(1, 2, 20.0f, 2);
    EXPECT_EQ(Resolve(target), 1);
    EXPECT_EQ(PlayerStatus::GetPendingLife(1), 100);
    EXPECT_EQ(Pending(target), "CZp::HeadShot");
    EXPECT_EQ(target->IsLost(), 0);
}

TEST_F(ZpDamageTest, TheFirstRecordOfTheHighestLevelDecides) {
    Hit(3, 4, 1.0f);
    Hit(4, 5, 2.0f);
    Hit(1, 3, 3.0f);
    Resolve(target);
    EXPECT_EQ(target->GetDamageResult()->level, 8);
    EXPECT_EQ(target->GetDamageResult()->record.type, 3);
    // A total below 1 becomes 1.
    target->Finish();
    target->Enter(ZP_ST_BASE_WAIT);
    Hit(1, 3, 0.1f);
    Resolve(target);
    EXPECT_EQ(target->GetDamageResult()->total, 1);
}

TEST_F(ZpDamageTest, StatisticsRows) {
    KindZp* side2 = MakeKind(2, 2);
    SetLife(2, 100);
    struct Row {
        KindZp* on;
        int32_t type;
        std::vector<int32_t> counted;
    };
    const Row rows[] = {
        {shooter, 3, {3}},     {target, 3, {4}},       {side2, 13, {5}},  {shooter, 14, {3, 6}},
        {target, 14, {4, 7}},  {side2, 14, {5, 8}},    {shooter, 9, {9}}, {shooter, 8, {11}},
        {shooter, 6, {3, 10}}, {shooter, 16, {3, 10}}, {target, 9, {}},   {target, 1, {}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << "side " << r.on->GetSide() << " type " << r.type);
        PlayStats::ResetCounters();
        r.on->Enter(ZP_ST_BASE_WAIT);
        Hit(r.type, 3, 1.0f, 0, r.on);
        for (int32_t n = 3; n < PLAY_STATS_COUNTERS; ++n) {
            const bool expected = std::find(r.counted.begin(), r.counted.end(), n) != r.counted.end();
            EXPECT_EQ(PlayStats::GetCounter(n), expected ? 1 : 0) << n;
        }
        r.on->ClearDamage();
    }
    // Lethal head shots by player number: player 2 counts 19, player 0 none.
    PlayStats::ResetCounters();
    side2->Enter(ZP_ST_BASE_WAIT);
    Hit(1, 2, 500.0f, 3, side2);
    Resolve(side2);
    EXPECT_EQ(PlayStats::GetCounter(19), 1);
    EXPECT_EQ(PlayStats::GetCounter(17), 1);
}

TEST_F(ZpDamageTest, ReactionRows) {
    struct Row {
        const char* name;
        int32_t state, type, part, mode, life;
        int32_t result;
        const char* pending;  // null: no request
        int32_t lost;
    };
    const Row rows[] = {
        {"heavy", ZP_ST_BASE_WAIT, 3, 3, 0, 100, 1, "CZp::GoOffStart", 0},
        {"heavy lethal", ZP_ST_BASE_WAIT, 3, 3, 0, 5, 1, "CZp::GoOffStart", 1},
        {"head", ZP_ST_BASE_WAIT, 1, 2, 3, 100, 1, "CZp::HeadShot", 0},
        {"light lethal", ZP_ST_BASE_WAIT, 1, 3, 0, 5, 1, "CZp::LoseNormal", 1},
        {"blunt", ZP_ST_BASE_WAIT, 8, 3, 0, 100, 1, "CZp::GoOffSmall", 0},
        {"guarded at a base", ZP_ST_BASE_ATTACK, 1, 3, 5, 100, 1, "CZp::BaseDamage", 0},
        {"guarded elsewhere", ZP_ST_BASE_WAIT, 1, 3, 5, 100, 1, "CZp::MoveDamage", 0},
        {"guarded sliding", ZP_ST_SLIDE_LOOP, 1, 3, 5, 100, 1, "CZp::GoOffSpin", 0},
        {"light", ZP_ST_BASE_WAIT, 1, 3, 0, 100, 0, nullptr, 0},
        {"knocked back", ZP_ST_GO_OFF_SPIN, 1, 3, 0, 100, 0, nullptr, 0},
        {"blast while going off", ZP_ST_GO_OFF_START, 16, 3, 0, 100, 0, nullptr, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        SetLife(1, r.life);
        target->ResetDamage();
        target->Enter(r.state);
        const std::string before = Pending(target);
        Hit(r.type, r.part, 10.0f, r.mode);
        EXPECT_EQ(Resolve(target), r.result);
        EXPECT_EQ(Pending(target), r.pending ? std::string(r.pending) : before);
        EXPECT_EQ(target->IsLost(), r.lost);
        target->Finish();
        if (target->IsLost()) target->SetLost(), target->Restart(SZpRestart{12, 0, 2, 0, 0});
    }
    // The ride states answer with their own damage action.
    struct Ride {
        int32_t setUp, state;
        const char* pending;
    };
    const Ride rides[] = {{33, ZP_ST_CRANE_ATTACK, "CZp::CraneDamage"},
                          {40, ZP_ST_CAR_WAIT, "CZp::CarDamage"},
                          {73, ZP_ST_ROPE_WAIT, "CZp::RopeDamage"}};
    SetLife(1, 100);
    for (const Ride& r : rides) {
        SCOPED_TRACE(r.pending);
        target->ResetDamage();
        target->RequestAction(r.setUp);
        target->Enter(r.state);
        Hit(1, 2, 10.0f, 3);
        EXPECT_EQ(Resolve(target), 1);
        EXPECT_EQ(Pending(target), r.pending);
        target->Finish();
    }
}

// The flinch motion follows the state and the hit's body part: entry 95
// when down, the standing row on the move, else (stance 0) the turning row
// by the shooter's side: in front here, the shot coming from +z.
TEST_F(ZpDamageTest, FlinchMotionByStateAndBodyPart) {
    static const int32_t kStand[15] = {219, 219, 221, 229, 225, 229, 225, 230, 231, 230, 231, 219, 219, 221, 221};
    static const int32_t kTurnFront[15] = {219, 219, 221, 229, 225, 229, 225, 226, 222, 226, 222, 219, 219, 221, 221};
    struct Row {
        const char* name;
        int32_t state;
        const int32_t* table;  // null: entry 95
    };
    const Row rows[] = {{"down", ZP_ST_GO_OFF_DOWN, nullptr},
                        {"moving", ZP_ST_MOVE_LOOP, kStand},
                        {"at a base", ZP_ST_BASE_WAIT, kTurnFront}};
    for (const Row& r : rows) {
        for (int32_t part : {2, 3}) {
            SCOPED_TRACE(std::string(r.name) + " part " + std::to_string(part));
            target->ResetDamage();
            target->Enter(r.state);
            Hit(1, part, 1.0f);
            target->UpdateDamage();
            const int32_t bodyPart = target->GetDamageResult()->record.bodyPart;
            ASSERT_GE(bodyPart, 0);
            ASSERT_LT(bodyPart, 15);
            const SMotionRef m = target->GetFlinchMotion();
            EXPECT_EQ(m.entry, r.table ? r.table[bodyPart] : 95);
            target->Finish();
        }
    }
}

// The hit sounds play on the game's effect player (-1); voices on the
// fighters' own players.
static std::vector<ZpSoundCall> Voices() {
    std::vector<ZpSoundCall> voices;
    for (const ZpSoundCall& c : SoundRecorder::Calls())
        if (c.player != -1) voices.push_back(c);
    return voices;
}

TEST_F(ZpDamageTest, LightHitPlaysTheVoiceAndKeepsTheFirstRecord) {
    SoundRecorder sounds;
    target->voiceIds[0] = 0x80120005u;
    shooter->voiceIds[0] = 0x80120006u;
    Hit(1, 3, 4.0f);
    Hit(1, 3, 9.0f);  // same level, the first still decides
    EXPECT_EQ(Resolve(target), 0);
    ASSERT_EQ(Voices().size(), 1u);
    EXPECT_EQ(Voices()[0].id, 0x80120005u);
    EXPECT_FLOAT_EQ(Voices()[0].volume, 0.8f);
    EXPECT_EQ(Voices()[0].player, target->GetSoundPlayer());
    EXPECT_FLOAT_EQ(target->GetDamageResult()->record.value, 4.0f);
    EXPECT_FLOAT_EQ(target->GetFlinchTime(), 10.0f);
    // Side 0 plays at full volume; a kind without voice plays nothing.
    SetLife(0, 100);
    shooter->Enter(ZP_ST_BASE_WAIT);
    Hit(1, 3, 1.0f, 0, shooter);
    Resolve(shooter);
    ASSERT_EQ(Voices().size(), 2u);
    EXPECT_FLOAT_EQ(Voices()[1].volume, 1.0f);
    target->voiceIds[0] = 0;
    target->Finish();
    Hit(1, 3, 1.0f);
    Resolve(target);
    EXPECT_EQ(Voices().size(), 2u);
}

TEST_F(ZpDamageTest, ZeroDivisorCountsAsOne) {
    table.SetFloat(0, CSD_DAMAGE_DIVISOR, 0.0f);
    ASSERT_TRUE(LoadCsdDataFrom(table.Bytes().data(), table.Bytes().size()));
    Hit(1, 3, 7.0f);
    Resolve(target);
    EXPECT_EQ(target->GetDamageResult()->total, 7);
    EXPECT_NE(TakePrinted().find("damage divisor"), std::string::npos);
}

TEST_F(ZpDamageTest, ReceiversReadTheResolvedRecord) {
    struct Row {
        int32_t type, part, mode;
        bool gun, severe, reportable;
    };
    const Row rows[] = {{1, 3, 0, true, false, true}, {1, 2, 2, true, false, false}, {3, 3, 0, false, true, false}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.type);
        target->Enter(ZP_ST_BASE_WAIT);
        struct Receiver : CHitReceiver {
            int32_t OnDamage(CZp*, const SZpDamageResult* d) override {
                gun = IsGunDamageType(d), severe = IsSevereDamageTypeOf(d), reportable = IsHitKindReportable(d);
                return 1;
            }
            bool gun = false, severe = false, reportable = false;
        } receiver;
        target->AddListener(&receiver);
        Hit(r.type, r.part, 1.0f, r.mode);
        Resolve(target);
        EXPECT_EQ(receiver.gun, r.gun);
        EXPECT_EQ(receiver.severe, r.severe);
        EXPECT_EQ(receiver.reportable, r.reportable);
        target->RemoveListener(&receiver);
        target->Finish();
    }
    EXPECT_FALSE(IsGunDamageType(nullptr) || IsSevereDamageTypeOf(nullptr) || IsHitKindReportable(nullptr));
}

TEST(ZpStateAttributes, TableRowsAndSecondNames) {
    const std::pair<int32_t, uint32_t> rows[] = {{4, 0x1381},   {10, 0x306},   {15, 0x100050}, {30, 0xc200},
                                                 {32, 0x4c000}, {41, 0x20000}, {60, 0x4481},   {0, 0}};
    for (const auto& [id, attr] : rows) EXPECT_EQ(CZp::GetStateAttr(id), attr) << id;
}

TEST_F(ZpDamageTest, AttributeQueriesOfTheStates) {
    KindZp* zp = MakeKind(2, 2);  // no state yet: id 0
    ASSERT_EQ(zp->GetActionStateId(), 0);
    EXPECT_FALSE(zp->IsBaseState() || zp->IsMoving() || zp->IsDamaged() || zp->IsKnockedBack() || zp->IsDown() ||
                 zp->IsDefenceState() || zp->IsBodyAttackState() || zp->IsDamageActionState() || zp->CanFlinch() == 0);
    zp->Enter(ZP_ST_COUNTER_DEFENSE);
    EXPECT_EQ(zp->CanFlinch(), 0);
    EXPECT_FALSE(zp->CanStagger());
    EXPECT_TRUE(zp->IsDefenceState());
    zp->Enter(ZP_ST_MOVE_NEXT);
    EXPECT_TRUE(zp->IsMoving());
    EXPECT_EQ(zp->IsApproaching(), zp->IsStateTimeRunning());
    EXPECT_EQ(zp->IsActionReady(), zp->IsAimPosture());

    // Entered from a base: the previous state had bit 0, or was MoveHide.
    struct Row {
        int32_t previous, flag;
        bool expected;
    };
    const Row rows[] = {{ZP_ST_BASE_WAIT, 1, true},  {ZP_ST_MOVE_HIDE, 1, true}, {ZP_ST_MOVE_LOOP, 1, false},
                        {ZP_ST_BASE_WAIT, 0, false}, {ZP_ST_ZOOM, 1, true},      {ZP_ST_HEAD_SHOT, 1, false}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.previous);
        zp->Enter(r.previous);
        zp->Enter(ZP_ST_MOVE_LOOP);
        EXPECT_EQ(zp->WasEnteredFromBase(r.flag), r.expected);
        EXPECT_EQ(zp->WasBaseState(), (CZp::GetStateAttr(r.previous) & ZP_ATTR_BASE) != 0);
    }
}

// --- The resolved record's player flag through to the HUD ------------------------

// The opposing side's fighter (player 1) of the sample model, hit through
// its damage list and resolved in its frame; the kind-22 banner of the HUD
// listens to it. Player 1's zoom comes from a play root whose zoom target
// controller of player 1 holds its zoom (its own step held, so the hold
// lasts).
class ZpDamageBannerTest : public ModelFighterTest {};

// A hit while the fighter's player holds the zoom comes with the player
// flag, which shows the kind-22 banner eight frames later; without the zoom
// the banner stays hidden.
TEST_F(ZpDamageBannerTest, AHitWhileItsPlayerHoldsTheZoomShowsTheKind22Banner) {
    ToolBankWriter hudBank;  // the banner's scenes
    ASSERT_TRUE(ToolSampleHudBank(HUD_BANK_SPR, &hudBank, false));
    ASSERT_NO_FATAL_FAILURE(LoadFromMemory(HUD_BANK_SPR, hudBank));
    for (bool held : {true, false}) {
        SCOPED_TRACE(held ? "zoom held" : "no zoom");
        CCtrlGenerate* playRoot = CCtrlGenerate::Create(root);
        ASSERT_NE(playRoot, nullptr);
        playRoot->SetFlags(playRoot->GetFlags() | KO_TASK_SKIP_MAIN | CCtrlGenerate::kHoldFlags | KO_TASK_SKIP_DRAW);
        if (held) {
            TZoomCtrl* zoom = playRoot->AddOwnFighterZoom(1);
            ASSERT_NE(zoom, nullptr);
            const float delays[3] = {30.0f, 30.0f, 30.0f};
            zoom->Begin(delays);
            zoom->Update(ZoomHoldFrame());
        }
        ASSERT_EQ(CtrlGenerateTestPlayerObject(1), held ? 1 : 0);
        KindZp* shooter = MakeModelZp(0, 0, 0.0f, 0.0f);
        KindZp* target = MakeModelZp(1, 1, 0.0f, -100.0f);
        PlayerStatus::SetLife(1, 100);
        auto* banner = TCSprBanner::Create(root, SHudPlace{0.0f, 0.0f, 100.0f}, 22);
        ASSERT_NE(banner, nullptr);
        ASSERT_TRUE(banner->IsRegistered());
        stepper.Step(2);
        ASSERT_TRUE(banner->IsBuilt());
        ASSERT_EQ(banner->IsVisible(), 0);

        const xgVec3 from{0, 1, 0, 1}, at{0, 1, -100, 1};
        ASSERT_EQ(target->AddDamage(1, 3, 10.0f, shooter->GetUid(), &from, &at, &at), 1);
        stepper.Step();  // resolved in the fighter's frame, the banner told
        stepper.Step(6);
        EXPECT_EQ(banner->IsVisible(), 0);
        stepper.Step();
        EXPECT_EQ(banner->IsVisible(), held ? 1 : 0);

        banner->Kill();
        target->Kill();
        shooter->Kill();
        stepper.Step();
        playRoot->Kill();
        stepper.Step();
    }
}

}  // namespace
