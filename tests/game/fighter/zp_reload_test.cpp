// The reload machine: a reload motion on channel 5 faded in over the
// action, the magazine refilled at its end, the arms' return, and the
// requests that are ignored, restart it or cut it short.
#include <cmath>
#include <string>

#include "game/state/player_status.h"
#include "graphics/xg_math.h"
#include "tests/game/fighter/zp_attach_fixture.h"

namespace {

// The list of the stand record below, which stores only a pointer and a separate count. The count
// there must be changed along with this array.
constexpr int32_t kBones[2] = {1, 2};
// Stored in the fighter's seIds by MakeReloader and expected back in the recorded sound call.
constexpr uint32_t kReloadSound = 0x80001234u;

// The kind stand-in with reload records on the sample motions: the normal
// one over the whole body, the stand one over two bones.
class ReloadZp : public StateZp {
public:
    using StateZp::StateZp;
    // Hands out the fighter's own member, so a test can edit the record before a reload and
    // compare addresses to see which one was chosen.
    const SZpReloadParam* GetReloadParam() override { return &normal; }
    const SZpReloadParam* GetReloadParamStand() override { return &stand; }
    // A bone count of 0 with no list stands for the whole body. The duration of 4 frames is the
    // fade time used in the weight checks.
    SZpReloadParam normal{4.0f, SMotionRef{1, SAMPLE_SHARED_BANK, SAMPLE_MOTION_EXTRA}, 0, nullptr};
    // Uses the next motion entry, so that the motion on channel 5 tells which of the two records
    // is playing.
    SZpReloadParam stand{4.0f, SMotionRef{1, SAMPLE_SHARED_BANK, SAMPLE_MOTION_EXTRA + 1}, 2, kBones};
};

class ZpReloadTest : public GunFighterTest {
protected:
    // Motion lengths and the table row are filled in before the base SetUp, so they are in place
    // for whatever it builds. The recorded sounds are cleared last, so that none made during the
    // set-up is counted.
    void SetUp() override {
        extraMotionLengths = {6.0f, 9.0f};
        table.SetInt(0, CSD_MAGAZINE, 12);
        table.SetFloat(0, CSD_RELOAD_SPEED, 1.0f);
        GunFighterTest::SetUp();
        SoundRecorder::Calls().clear();
    }
    // Returns a fighter with the given number of bullets out of a magazine of 12, already stepped
    // once. The bullets are set after the fighter is made, so that making it cannot change the
    // count a test asked for.
    ReloadZp* MakeReloader(int32_t bullets) {
        ReloadZp* zp = MakeGunZp<ReloadZp>(0, 0, 0.0f, 0.0f);
        zp->seIds[0] = kReloadSound;
        zp->HoldStates();  // no state of the base asks for a reload of its own
        PlayerStatus::SetBullets(0, bullets);
        stepper.Step();
        return zp;
    }
    static std::string State(CZp* zp) { return zp->GetReloadMachine().GetName(); }
    static float Weight(CZp* zp) { return zp->GetModel()->GetChannel(5)->weight; }
    // Compares bank and entry only. The loop count of the reference is not looked at.
    static bool PlaysOn5(CZp* zp, const SMotionRef& ref) {
        const SMotionPlay& p = zp->GetModel()->GetChannel(5)->play;
        return p.bank == ref.bank && p.entry == ref.entry;
    }
    // Steps until the reload machine is in the state (at most 60 frames).
    void StepUntil(CZp* zp, const char* state) {
        // Takes no step if the state is already reached. The names compare by content because
        // State returns a std::string.
        for (int i = 0; i < 60 && State(zp) != state; ++i) stepper.Step();
        ASSERT_EQ(State(zp), state);
    }
    SoundRecorder m_Sounds;
};

}  // namespace

TEST_F(ZpReloadTest, AReloadRunsStartEndBackWaitAndRefillsTheMagazine) {
    ReloadZp* zp = MakeReloader(3);
    ASSERT_EQ(State(zp), "CZp::ReloadWait");
    // The request shows in the machine's state only after the next step, which is why a step comes
    // before the state is checked.
    zp->RequestReload(0);
    stepper.Step();
    ASSERT_EQ(State(zp), "CZp::ReloadStart");
    EXPECT_TRUE(PlaysOn5(zp, zp->normal.motion));
    EXPECT_EQ(zp->GetModel()->GetSpeed(5), 1.0f);
    EXPECT_EQ(GunOf(zp)->GetModel()->GetMotionEntry(), 54) << "gun motion 4";
    // The weight rises over the duration of 4 frames.
    float last = Weight(zp);
    stepper.Step();
    EXPECT_GT(Weight(zp), last);
    EXPECT_LE(Weight(zp), 1.0f);
    StepUntil(zp, "CZp::ReloadEnd");
    // The magazine is already full when End is first seen, before the arms return.
    EXPECT_EQ(PlayerStatus::GetBullets(0), 12);
    // Exactly one sound for the whole reload, and a guard for reading the first element below.
    ASSERT_EQ(SoundRecorder::Calls().size(), 1u);
    EXPECT_EQ(SoundRecorder::Calls()[0].id, kReloadSound);
    EXPECT_EQ(SoundRecorder::Calls()[0].volume, 1.0f);
    StepUntil(zp, "CZp::ReloadBack");
    StepUntil(zp, "CZp::ReloadWait");
    EXPECT_EQ(Weight(zp), 0.0f);
}

// The machine runs through its states even with nothing to refill. Only the sound depends on
// bullets missing.
TEST_F(ZpReloadTest, AFullMagazinePlaysNoSoundAndKeepsItsCount) {
    ReloadZp* zp = MakeReloader(12);
    zp->RequestReload(0);
    StepUntil(zp, "CZp::ReloadEnd");
    EXPECT_EQ(PlayerStatus::GetBullets(0), 12);
    EXPECT_TRUE(SoundRecorder::Calls().empty());
}

TEST_F(ZpReloadTest, ARequestDuringStartIsIgnoredAndDuringBackRestarts) {
    ReloadZp* zp = MakeReloader(3);
    zp->RequestReload(0);
    stepper.Step();
    ASSERT_EQ(State(zp), "CZp::ReloadStart");
    stepper.Step();
    const float time = zp->GetReloadTime();
    // Asks for the other kind, so that a request wrongly accepted would show in the kind as well
    // as in the time.
    zp->RequestReload(1);
    stepper.Step();
    EXPECT_EQ(State(zp), "CZp::ReloadStart");
    EXPECT_EQ(zp->GetReloadKind(), 0) << "ignored";
    EXPECT_GT(zp->GetReloadTime(), time) << "not restarted";
    StepUntil(zp, "CZp::ReloadBack");
    // The first reload has already filled the magazine, so it is lowered again to make the second
    // refill visible.
    PlayerStatus::SetBullets(0, 2);
    zp->RequestReload(0);
    stepper.Step();
    EXPECT_EQ(State(zp), "CZp::ReloadStart");
    StepUntil(zp, "CZp::ReloadEnd");
    EXPECT_EQ(PlayerStatus::GetBullets(0), 12);
}

TEST_F(ZpReloadTest, AFiringHoldInEndGoesBackToWaitWithTheMagazineFull) {
    ReloadZp* zp = MakeReloader(0);
    zp->RequestReload(0);
    StepUntil(zp, "CZp::ReloadEnd");
    EXPECT_EQ(PlayerStatus::GetBullets(0), 12);
    // End waits on channel 5 (played again here, as a kind's own motion
    // would be): without a firing hold it keeps waiting.
    zp->GetModel()->PlayMotion(zp->stand.motion, 5);
    // Puts the machine back into End at once, since the motion has to be running on channel 5
    // while that state is tested.
    zp->GetReloadMachine().ChangeNow(CZp::StateRecord(CZp::kReloadEnd));
    zp->ReloadEndLoop();
    stepper.Step();
    ASSERT_EQ(State(zp), "CZp::ReloadEnd");
    // The aiming flag is the firing hold: it lets End finish although the motion has not, and goes
    // straight to Wait.
    zp->SetAimingFlag(1);
    zp->ReloadEndLoop();
    stepper.Step();
    EXPECT_EQ(State(zp), "CZp::ReloadWait");
    EXPECT_EQ(PlayerStatus::GetBullets(0), 12);
}

TEST_F(ZpReloadTest, KindOneTakesTheStandRecordAndGunMotion5) {
    ReloadZp* zp = MakeReloader(3);
    zp->twoGuns = true;
    // Called again after twoGuns is set, so that the second gun exists before the reload gives
    // both guns their motion.
    zp->CreateAttachments();  // a second gun in slot 1
    zp->RequestReload(1);
    stepper.Step();
    ASSERT_EQ(State(zp), "CZp::ReloadStart");
    EXPECT_EQ(zp->GetReloadMotion(), &zp->stand);
    EXPECT_TRUE(PlaysOn5(zp, zp->stand.motion));
    for (int32_t slot = 0; slot < 2; ++slot) EXPECT_EQ(GunOf(zp, slot)->GetModel()->GetMotionEntry(), 57) << slot;
    // Action 56 passes the stance as the kind.
    zp->SetStance(1);
    // Requests are ignored during Start, so the machine is returned to Wait before each new one.
    // Otherwise the kind of the earlier reload would remain.
    zp->GetReloadMachine().ChangeNow(CZp::StateRecord(CZp::kReloadWait));
    zp->RequestAction(56);
    EXPECT_EQ(zp->GetReloadKind(), 1);
    zp->GetReloadMachine().ChangeNow(CZp::StateRecord(CZp::kReloadWait));
    zp->SetStance(0);
    zp->RequestAction(56);
    EXPECT_EQ(zp->GetReloadKind(), 0);
    EXPECT_EQ(zp->GetReloadMotion(), &zp->normal);
}

// The duration divides the elapsed time in the fade, so zero would give 0/0, which is not a
// number. The finite check in Back guards against that.
TEST_F(ZpReloadTest, ADurationOfZeroGivesTheFullWeightAtOnceAndEndsTheReturnAtOnce) {
    ReloadZp* zp = MakeReloader(3);
    zp->normal.duration = 0.0f;
    zp->RequestReload(0);
    stepper.Step();
    stepper.Step();
    ASSERT_EQ(State(zp), "CZp::ReloadStart");
    EXPECT_EQ(Weight(zp), 1.0f);
    StepUntil(zp, "CZp::ReloadBack");
    EXPECT_TRUE(std::isfinite(Weight(zp)));
    stepper.Step();
    EXPECT_EQ(State(zp), "CZp::ReloadWait") << "the return ends at its first step";
    EXPECT_EQ(Weight(zp), 0.0f);
}

TEST_F(ZpReloadTest, TheReturnFadesByAQuarterSine) {
    ReloadZp* zp = MakeReloader(3);
    zp->RequestReload(0);
    StepUntil(zp, "CZp::ReloadBack");
    const float t = zp->GetReloadTime();
    // The sine takes 65536 units to a turn, so 16384 is a quarter turn and 4.0 is the record's
    // duration. The weight is 1 at time 0, about 0.29 at time 2 (1 - 0.707) and 0 at time 4.
    EXPECT_NEAR(Weight(zp), 1.0f - xgSin(int32_t(t / 4.0f * 16384.0f)), 1e-5f);
}

TEST_F(ZpReloadTest, DisabledRequestsDoNothing) {
    ReloadZp* zp = MakeReloader(3);
    zp->SetReloadEnabled(0);
    zp->RequestReload(0);
    stepper.Step();
    // The refused request leaves both the state and the three bullets untouched.
    EXPECT_EQ(State(zp), "CZp::ReloadWait");
    EXPECT_EQ(PlayerStatus::GetBullets(0), 3);
    zp->SetReloadEnabled(1);
    zp->RequestReload(0);
    stepper.Step();
    EXPECT_EQ(State(zp), "CZp::ReloadStart");
}

TEST_F(ZpReloadTest, ThePlacementPutsTheMachineInWaitBlendingByWeight) {
    ReloadZp* zp = MakeReloader(3);
    zp->RequestReload(0);
    stepper.Step();
    ASSERT_EQ(State(zp), "CZp::ReloadStart");
    // No step follows, so the restart itself has to leave Start, set the combine mode and take the
    // weight to zero.
    zp->Restart(SZpRestart{12, 0, 2, 0, 0});
    EXPECT_EQ(State(zp), "CZp::ReloadWait");
    EXPECT_EQ(zp->GetModel()->GetChannel(5)->combineMode, 1);
    EXPECT_EQ(Weight(zp), 0.0f);
}
