// The fighter's gun step and its six weapon kinds: aiming after three
// frames on the screen, the screen third, the aim ramp, the rule that
// allows a shot, ammunition, sound, the trigger rules and the screen points
// each kind tests. The picks themselves are the shot tests' concern: here
// a fighter records the points it fires at and answers hits by a rule.
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "game/app_screen.h"
#include "game/machine/backup_mgr.h"
#include "game/state/player_status.h"
#include "game/util/listener.h"
#include "tests/game/fighter/fighter_kind_fixture.h"

namespace {

// One shot point as the gun step handed it to FireAt. A fighter keeps these in call order, so the
// tests can read fired[0] as the aim point and later entries as pellets or further shots of a
// burst.
struct FireCall {
    int32_t x, y, attachment;
    uint16_t shotId;  // the record the shot would carry
};

// The kind stand-in with its fire-at and shot line recorded.
class GunZp : public KindZp {
public:
    using KindZp::KindZp;
    // Builds the shot record at the moment of firing, so shot.id is the one the current weapon
    // kind gives. The answer comes from the hits rule instead of a pick, and the gun step goes on
    // from it: a 0 leaves the shot without a line and, for some kinds, without a notice.
    int32_t FireAt(int32_t x, int32_t y, int32_t attachment) override {
        SShotRecord shot;
        MakeShotRecord(&shot);
        fired.push_back(FireCall{x, y, attachment, shot.id});
        return hits(x, y) ? 1 : 0;
    }
    // Keeps the attachment of each line, so lines.size() tells how many points drew one and the
    // values tell from which attachment.
    void SpawnShotLine(int32_t attachment) override { lines.push_back(attachment); }
    void SetPhase(int32_t phase) { m_PhaseTimer.phase = phase; }
    // A timer below the limit means the state's time is still running. A timer equal to the limit
    // counts as over, as CanShootTestsItsConditionsInOrder relies on.
    void SetStateTime(float timer, float limit) {
        m_StateTimer = timer;
        m_StateTimeLimit = limit;
    }
    // Sets the flag without the three frames on the screen, for tests that call CanShoot with no
    // gun step before it.
    void SetAimingFlag(int32_t value) { m_Aiming = value; }
    int32_t GetOnScreenCount() const { return m_OnScreenCount; }

    // Every point hits unless a test replaces the rule.
    std::function<bool(int32_t, int32_t)> hits = [](int32_t, int32_t) { return true; };
    std::vector<FireCall> fired;
    std::vector<int32_t> lines;
};

// Records each notice in order. It lives on the test's stack while the fighter is given its
// address, so it must be removed before it goes out of scope.
class Heard : public CListener {
public:
    void Notify(int32_t key, int32_t value) override { calls.emplace_back(key, value); }
    std::vector<std::pair<int32_t, int32_t>> calls;
};

// Must not be 0: a fighter whose seIds[2] is 0 fires without a sound.
constexpr uint32_t kGunSound = 77;

// Tests change the table, call Reload, make a fighter with MakeGun, bring it to aim with Aim and
// then run single gun steps with Gun. The gun steps are called directly, so no task step runs
// between them unless a test asks for one.
class ZpGunTest : public KindTest {
protected:
    void SetUp() override {
        KindTest::SetUp();
        m_Mode = AppGetScreenMode();
        // InfiniteAmmunitionKeepsTheMagazineFull expects this 12 as the full magazine.
        table.SetInt(0, CSD_MAGAZINE, 12);
        Reload();
    }
    void TearDown() override {
        // The screen mode is global and ScreenThirdsOfTheGun leaves it at 7, so the mode found in
        // SetUp is put back for the tests that follow.
        AppSetScreenMode(m_Mode);
        AppTakeScreenModeChange();
        KindTest::TearDown();
    }
    // Changes to the table reach the game only through this call. On a failed load ASSERT_TRUE
    // leaves just this function, and the calling test runs on.
    void Reload() { ASSERT_TRUE(LoadCsdDataFrom(table.Bytes().data(), table.Bytes().size())); }

    // A fighter of the stand-in in "CZp::BaseAttack" (shooting allowed).
    GunZp* MakeGun(int32_t player = 0, int32_t side = 0, int32_t kind = 0, int32_t bullets = 10) {
        SZpParticipant p = Participant(player, side, side + 1);
        p.controllerType = 2;
        const SCharaModelDesc noModel{};
        GunZp* zp = GameTaskCreate<GunZp>(CCharaMgr::GetRootTask(), p, noModel, &param);
        zp->Init();
        zp->weaponKind = kind;
        zp->seIds[2] = kGunSound;
        zp->Enter(ZP_ST_BASE_ATTACK);
        // Bullets are stored by player number, not in the fighter, so a second fighter of the same
        // player would share and overwrite the count. Tests that keep several fighters alive give
        // each its own player.
        PlayerStatus::SetBullets(player, bullets);
        return zp;
    }
    // One gun step with the gun on or off the screen at (x, y).
    static void Gun(GunZp* zp, bool onScreen, bool pressed = false, bool held = false, int32_t x = 300,
                    int32_t y = 200) {
        // The record is cleared before it is filled, so no press or hold is left over from the
        // frame before.
        SNetInput* in = zp->GetInputRecord();
        *in = SNetInput{};
        in->x = int16_t(x);
        in->y = int16_t(y);
        in->onScreen = onScreen;
        in->trigger = pressed;
        // A press implies a hold, so a caller that wants one shot passes only pressed. A hold
        // without a press is possible through held alone.
        in->triggerHeld = held || pressed;
        zp->UpdateGun();
    }
    // Three frames on the screen: aiming, nothing fired.
    static void Aim(GunZp* zp) {
        // Needs a fighter with at least one bullet, in a state that allows aiming, that has not
        // fired yet. The third frame sets the flag; a failed check here ends only this helper.
        for (int i = 0; i < 3; ++i) Gun(zp, true);
        ASSERT_EQ(zp->IsAiming(), 1);
        ASSERT_TRUE(zp->fired.empty());
    }

private:
    int32_t m_Mode = 0;
};

// --- Gun step ----------------------------------------------------------------------------

TEST_F(ZpGunTest, AimingNeedsThreeFramesOnScreenAndABullet) {
    struct Row {
        const char* name;
        int32_t bullets;
        std::vector<bool> onScreen;  // one frame each
        std::vector<int32_t> aiming;
    };
    // The single frame of grace exists only once the aim has been gained. In the third row the aim
    // is lost for the off frame and back on the next, while in the last row the off frame comes
    // after a count of two, so three new frames are needed and only the sixth aims.
    const Row rows[] = {
        {"third frame aims", 1, {true, true, true, true}, {0, 0, 1, 1}},
        {"no bullets never", 0, {true, true, true, true, true}, {0, 0, 0, 0, 0}},
        {"one frame off: back at once", 5, {true, true, true, false, true}, {0, 0, 1, 0, 1}},
        {"two frames off: three again",
         5,
         {true, true, true, false, false, true, true, true},
         {0, 0, 1, 0, 0, 0, 0, 1}},
        {"interrupted count starts over", 5, {true, true, false, true, true, true}, {0, 0, 0, 0, 0, 1}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        GunZp* zp = MakeGun(0, 0, 0, r.bullets);
        for (size_t i = 0; i < r.onScreen.size(); ++i) {
            Gun(zp, r.onScreen[i]);
            EXPECT_EQ(zp->IsAiming(), r.aiming[i]) << "frame " << i;
        }
        zp->Kill();
        // The step after Kill lets the task system finish with this fighter before the next row
        // makes another for the same player.
        stepper.Step();
    }
}

TEST_F(ZpGunTest, StatesWithoutAimingClearTheFlagEveryFrame) {
    GunZp* zp = MakeGun();
    Aim(zp);
    // The second state starts with the flag already cleared, so its check is that a fifth frame in
    // a row on the screen does not set it again.
    for (int32_t id : {ZP_ST_JUMP_ATTACK_END, ZP_ST_QUICK_ZOOM_END}) {
        zp->Enter(id);
        Gun(zp, true);
        EXPECT_EQ(zp->IsAiming(), 0) << id;
    }
}

TEST_F(ZpGunTest, ScreenThirdsOfTheGun) {
    ASSERT_EQ(AppSetScreenMode(1), 1);  // 640 x 480
    GunZp* zp = MakeGun();
    // Regions run 1, 2, 0 from left to right. The border is the width divided by three in whole
    // numbers: 640 / 3 = 213, so 212 is still in the left third, 213 opens the middle one and 426
    // the right one. The gun is off the screen in these steps, so the region follows x regardless.
    const std::pair<int32_t, int32_t> rows[] = {{0, 1}, {212, 1}, {213, 2}, {425, 2}, {426, 0}, {639, 0}};
    for (const auto& [x, region] : rows) {
        Gun(zp, false, false, false, x);
        EXPECT_EQ(zp->GetAimRegion(), region) << x;
    }
    // The borders follow the mode in force at the gun step: x = 425 was in the middle third at 640
    // and is in the left one here.
    ASSERT_EQ(AppSetScreenMode(7), 7);  // 1280 wide: thirds of 426
    Gun(zp, false, false, false, 425);
    EXPECT_EQ(zp->GetAimRegion(), 1);
    Gun(zp, false, false, false, 426);
    EXPECT_EQ(zp->GetAimRegion(), 2);
}

TEST_F(ZpGunTest, AimRampRisesOverTheAimInTimeAndFallsByATenth) {
    struct Row {
        float aimIn;
        float step;  // rise per frame
    };
    // The rise per frame is 1 / aimIn, held to 1: a time of 4 gives 0.25, while 0.5 would give 2
    // and is cut to 1. A negative time also fills the ramp in one frame.
    for (const Row& r : {Row{4.0f, 0.25f}, Row{1.0f, 1.0f}, Row{0.5f, 1.0f}, Row{-2.0f, 1.0f}}) {
        SCOPED_TRACE(r.aimIn);
        table.SetFloat(0, CSD_ZOOM_IN_TIME, r.aimIn);
        Reload();
        GunZp* zp = MakeGun();
        Gun(zp, true);
        Gun(zp, true);
        EXPECT_FLOAT_EQ(zp->GetAimRamp(), 0.0f);  // not aiming yet: falls, clamped at 0
        Gun(zp, true);
        EXPECT_FLOAT_EQ(zp->GetAimRamp(), r.step);
        // With a time of 4 these frames would take the ramp to 0.25 + 5 x 0.25 = 1.5, so the clamp
        // at 1 is reached in every row.
        for (int i = 0; i < 5; ++i) Gun(zp, true);
        EXPECT_FLOAT_EQ(zp->GetAimRamp(), 1.0f);  // clamped
        Gun(zp, false);
        EXPECT_FLOAT_EQ(zp->GetAimRamp(), 0.9f);
        Gun(zp, false);
        EXPECT_FLOAT_EQ(zp->GetAimRamp(), 0.8f);
        // Without the aim posture the ramp is 0, unless a reload has started.
        for (int i = 0; i < 3; ++i) Gun(zp, true);
        // The aiming flag and the ramp part ways here: the gun is still aimed, but this state
        // lacks the posture, so the ramp drops straight to 0 instead of falling by tenths.
        zp->Enter(ZP_ST_BASE_WAIT);
        Gun(zp, true);
        EXPECT_EQ(zp->IsAiming(), 1);
        EXPECT_FLOAT_EQ(zp->GetAimRamp(), 0.0f);
        // With a reload started the ramp moves again in the same state. It climbs from 0 by one
        // step, then falls by 0.1 once the gun leaves the screen, for example 0.25 to 0.15.
        zp->GetReloadMachine().ChangeNow(CZp::StateRecord(CZp::kReloadStart));
        Gun(zp, true);
        EXPECT_FLOAT_EQ(zp->GetAimRamp(), r.step);
        Gun(zp, false);
        EXPECT_FLOAT_EQ(zp->GetAimRamp(), r.step - 0.1f);
        zp->Kill();
        stepper.Step();
    }
}

TEST_F(ZpGunTest, CanShootTestsItsConditionsInOrder) {
    struct Row {
        const char* name;
        int32_t state;
        int32_t bullets;
        int32_t aiming;
        bool reloadStart;
        bool timeRunning;
        int32_t phase;
        int32_t expected;
    };
    // Each row that expects 0 breaks one condition and meets the others, so a failure points at
    // that condition. The phase limits differ by state: a side step refuses phase 0 and allows 1,
    // a jump attack allows 2 but not 3, a counter attack allows 1 but not 4, and a plain step
    // still shoots at 4.
    const Row rows[] = {
        {"all met", ZP_ST_BASE_ATTACK, 1, 1, false, false, 4, 1},
        {"state without shooting", ZP_ST_BASE_WAIT, 5, 1, false, false, 4, 0},
        {"no bullets", ZP_ST_BASE_ATTACK, 0, 1, false, false, 4, 0},
        {"not aiming", ZP_ST_BASE_ATTACK, 5, 0, false, false, 4, 0},
        {"reload started", ZP_ST_BASE_ATTACK, 5, 1, true, false, 4, 0},
        {"state time running", ZP_ST_MOVE_CURRENT, 5, 1, false, true, 4, 0},
        {"state time over", ZP_ST_MOVE_CURRENT, 5, 1, false, false, 4, 1},
        {"side step, phase 0", ZP_ST_SIDE_STEP, 5, 1, false, false, 0, 0},
        {"side step, phase 1", ZP_ST_SIDE_STEP, 5, 1, false, false, 1, 1},
        {"jump attack, phase 2", ZP_ST_JUMP_ATTACK, 5, 1, false, false, 2, 1},
        {"jump attack, phase 3", ZP_ST_JUMP_ATTACK, 5, 1, false, false, 3, 0},
        {"counter attack, phase 1", ZP_ST_COUNTER_ATTACK, 5, 1, false, false, 1, 1},
        {"counter attack, phase 4", ZP_ST_COUNTER_ATTACK, 5, 1, false, false, 4, 0},
        {"step needs no phase", ZP_ST_STEP, 5, 1, false, false, 4, 1},
    };
    GunZp* zp = MakeGun();
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // The state is entered first and the other values are forced afterwards, so nothing that
        // entering a state sets can decide the result. One fighter serves all rows, so every value
        // is written again for each row.
        zp->Enter(r.state);
        PlayerStatus::SetBullets(0, r.bullets);
        zp->SetAimingFlag(r.aiming);
        zp->GetReloadMachine().ChangeNow(CZp::StateRecord(r.reloadStart ? CZp::kReloadStart : CZp::kReloadWait));
        zp->SetStateTime(r.timeRunning ? 0.0f : 5.0f, 5.0f);
        zp->SetPhase(r.phase);
        EXPECT_EQ(zp->CanShoot(), r.expected);
    }
}

TEST_F(ZpGunTest, ReloadWaitDropsTheQueuedReload) {
    GunZp* zp = MakeGun();
    CZp::Machine& reload = zp->GetReloadMachine();
    reload.Request(CZp::StateRecord(CZp::kReloadStart), CZp::StateRecord(CZp::kReloadEnd),
                   CZp::StateRecord(CZp::kReloadBack));
    // Shows that something is queued, without which the count of 0 at the end would prove nothing.
    ASSERT_GT(reload.GetCount(), 0);
    zp->RequestReloadWait();
    // The wait state is only pending after the request; the queued start, end and back records are
    // gone, so no reload can follow it.
    EXPECT_STREQ(reload.GetPending().name, "CZp::ReloadWait");
    EXPECT_EQ(reload.GetPending().id, 1);
    EXPECT_EQ(reload.GetPending().priority, 1);
    EXPECT_EQ(reload.GetPending().lock, 0);
    EXPECT_EQ(reload.GetCount(), 0);
}

// The step runs in phase 1 on the input the controller gave this frame.
TEST_F(ZpGunTest, PrepareAimsAndFiresFromTheCopiedInput) {
    GunZp* zp = MakeGun(0, 0, 0, 4);
    zp->SetControlEnable(1);
    // This is the controller's side of the input. Prepare copies it to the record the gun step
    // reads, so the test does not touch that record itself.
    zp->input.onScreen = 1;
    zp->input.trigger = 1;
    zp->input.x = 100;
    zp->input.y = 120;
    // The trigger is down from the start, but the first two frames only count towards the aim. The
    // third gains the aim and fires in the same step.
    for (int frame = 0; frame < 2; ++frame) {
        zp->Prepare();
        EXPECT_EQ(zp->IsShotThisFrame(), 0);
    }
    zp->Prepare();
    EXPECT_EQ(zp->IsShotThisFrame(), 1);
    EXPECT_EQ(PlayerStatus::GetBullets(0), 3);
    ASSERT_EQ(zp->fired.size(), 1u);
    EXPECT_EQ(zp->fired[0].x, 100);
    EXPECT_EQ(zp->fired[0].y, 120);
}

// --- Weapon kinds ---------------------------------------------------------------------------

// One press of each kind that fires at once: the start every shot shares,
// the points, the shot's damage type, the shot line and the listeners.
TEST_F(ZpGunTest, OnePressByKind) {
    struct Row {
        int32_t kind;
        size_t points;
        uint16_t shotId;
        int32_t lines;  // every point hits
    };
    table.SetInt(0, CSD_WEAPON2_PELLETS, 8);
    Reload();
    // Kind 2 fires at the aim point and 8 pellets, which makes 9 points, but only the pellets draw
    // lines. Kind 4 is left out because it needs a gun attachment, which these fighters lack.
    const Row rows[] = {{0, 1, 1, 1}, {1, 1, 2, 1}, {2, 9, 2, 8}, {3, 1, 1, 1}, {5, 1, 2, 1}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.kind);
        SoundRecorder sounds;
        // The call list is static, so it is emptied for each row; the check for one sound then
        // counts this shot alone.
        SoundRecorder::Calls().clear();
        GunZp* zp = MakeGun(0, 0, r.kind, 5);
        Heard heard;
        zp->AddListener(&heard);
        Aim(zp);
        Gun(zp, true, true);
        EXPECT_EQ(zp->IsShotThisFrame(), 1);
        EXPECT_EQ(zp->IsShotFired(), 1);
        EXPECT_EQ(PlayerStatus::GetBullets(0), 4);
        ASSERT_EQ(SoundRecorder::Calls().size(), 1u);
        EXPECT_EQ(SoundRecorder::Calls()[0].player, -1);
        EXPECT_EQ(SoundRecorder::Calls()[0].id, kGunSound);
        EXPECT_FLOAT_EQ(SoundRecorder::Calls()[0].volume, 1.0f);
        ASSERT_EQ(zp->fired.size(), r.points);
        EXPECT_EQ(zp->fired[0].x, 300);
        EXPECT_EQ(zp->fired[0].y, 200);
        for (const FireCall& c : zp->fired) EXPECT_EQ(c.shotId, r.shotId);
        EXPECT_EQ(int32_t(zp->lines.size()), r.lines);
        // One notice per shot, not per point: the shotgun's nine hits also give a single call.
        ASSERT_EQ(heard.calls.size(), 1u);
        EXPECT_EQ(heard.calls[0], std::make_pair(int32_t(zp->GetUid()), 1));
        zp->RemoveListener(&heard);
        zp->Kill();
        stepper.Step();
    }
}

// A miss: single and shotgun tell nobody; the automatic and burst kinds
// told the listeners before the pick. No shot line either way.
TEST_F(ZpGunTest, MissesByKind) {
    const std::pair<int32_t, size_t> rows[] = {{0, 0}, {1, 1}, {2, 0}, {3, 1}, {5, 1}};
    for (const auto& [kind, told] : rows) {
        SCOPED_TRACE(kind);
        GunZp* zp = MakeGun(0, 0, kind, 5);
        zp->hits = [](int32_t, int32_t) { return false; };
        Heard heard;
        zp->AddListener(&heard);
        Aim(zp);
        Gun(zp, true, true);
        EXPECT_EQ(zp->IsShotThisFrame(), 1);
        EXPECT_TRUE(zp->lines.empty());
        EXPECT_EQ(heard.calls.size(), told);
        zp->RemoveListener(&heard);
        zp->Kill();
        stepper.Step();
    }
}

TEST_F(ZpGunTest, TheLastBulletLeavesNoneAndTheAimStays) {
    GunZp* zp = MakeGun(0, 0, 0, 1);
    Aim(zp);
    Gun(zp, true, true);
    EXPECT_EQ(zp->IsShotThisFrame(), 1);
    EXPECT_EQ(PlayerStatus::GetBullets(0), 0);
    // A bullet is needed to gain the aim, not to keep it, so the flag stays set while CanShoot
    // already refuses.
    EXPECT_EQ(zp->IsAiming(), 1);
    EXPECT_EQ(zp->CanShoot(), 0);
    Gun(zp, true, true);
    EXPECT_EQ(zp->IsShotThisFrame(), 0);
    EXPECT_EQ(zp->fired.size(), 1u);
    EXPECT_EQ(PlayerStatus::GetBullets(0), 0);
    // Off the screen and back: no aim without a bullet.
    for (int i = 0; i < 5; ++i) Gun(zp, i > 1);
    // The last three of those five frames are in a row on the screen, which would have been enough
    // to aim with a bullet left.
    EXPECT_EQ(zp->IsAiming(), 0);
}

TEST_F(ZpGunTest, InfiniteAmmunitionKeepsTheMagazineFull) {
    GunZp* zp = MakeGun(0, 0, 0, 3);
    zp->SetInfiniteAmmo(1);
    Aim(zp);
    for (int i = 0; i < 4; ++i) {
        Gun(zp, true, true);
        EXPECT_EQ(zp->IsShotThisFrame(), 1);
        // The fighter began with 3 bullets, so 12 shows that a shot fills the count up to the
        // magazine size rather than merely leaving it alone.
        EXPECT_EQ(PlayerStatus::GetBullets(0), 12);
    }
    EXPECT_EQ(zp->GetMagazineSize(), 12);
}

// Frame by frame: which frames fire while the trigger is as given.
struct TriggerFrame {
    bool pressed, held;
};
// Sets press and hold separately, with the gun always on the screen so the aim is not lost. The
// returned indices count from 0 in this call, whatever was fired earlier.
std::vector<int32_t> FiringFrames(GunZp* zp, const std::vector<TriggerFrame>& frames,
                                  const std::function<void(int32_t)>& before = nullptr) {
    std::vector<int32_t> fired;
    for (int32_t i = 0; i < int32_t(frames.size()); ++i) {
        // Runs before the input and the gun step, so a state entered here already governs the same
        // frame.
        if (before) before(i);
        SNetInput* in = zp->GetInputRecord();
        *in = SNetInput{};
        in->x = 300;
        in->y = 200;
        in->onScreen = 1;
        in->trigger = frames[i].pressed;
        in->triggerHeld = frames[i].held;
        zp->UpdateGun();
        if (zp->IsShotThisFrame()) fired.push_back(i);
    }
    return fired;
}

TEST_F(ZpGunTest, AutomaticFiresEveryIntervalWhileHeld) {
    table.SetInt(0, CSD_WEAPON1_INTERVAL, 3);
    Reload();
    GunZp* zp = MakeGun(0, 0, 1, 30);
    Aim(zp);
    const TriggerFrame held{false, true}, up{false, false};
    std::vector<TriggerFrame> frames(10, held);
    frames[0] = TriggerFrame{true, true};
    frames.insert(frames.end(), 4, up);  // released: nothing, the cool-down runs out
    frames.insert(frames.end(), 2, held);
    // Held from frame 0, the gun fires every third frame up to 9. The release covers frames 10 to
    // 13, so the shot due at 12 is not fired. The hold at 14 fires at once although it carries no
    // press, and 15 falls into the new interval: five shots, 30 - 5 = 25 bullets.
    EXPECT_EQ(FiringFrames(zp, frames), (std::vector<int32_t>{0, 3, 6, 9, 14}));
    EXPECT_EQ(PlayerStatus::GetBullets(0), 25);
}

TEST_F(ZpGunTest, BurstsFireOnAfterTheReleaseUntilShootingIsLost) {
    table.SetInt(0, CSD_WEAPON3_INTERVAL, 3);
    table.SetInt(0, CSD_WEAPON5_INTERVAL, 2);
    Reload();
    const TriggerFrame press{true, true}, up{false, false};
    std::vector<TriggerFrame> once(12, up);
    once[0] = press;

    // Three shots, one every 2 frames, from one press.
    GunZp* three = MakeGun(0, 0, 5, 30);
    Aim(three);
    // The trigger is down only at frame 0; the shots at 2 and 4 come from the burst itself.
    EXPECT_EQ(FiringFrames(three, once), (std::vector<int32_t>{0, 2, 4}));
    EXPECT_EQ(PlayerStatus::GetBullets(0), 27);
    for (const FireCall& c : three->fired) EXPECT_EQ(c.attachment, 0);
    // A press while the burst runs starts nothing more; the next burst waits
    // for the cool-down.
    std::vector<TriggerFrame> presses(8, press);
    // Presses at 1 to 5 are ignored. The burst ends with the shot at 4, and after the interval of
    // 2 the press at 6 opens the next one, whose second shot would fall past the last frame.
    EXPECT_EQ(FiringFrames(three, presses), (std::vector<int32_t>{0, 2, 4, 6}));

    // The two-shot gun fires its last shot from the second attachment.
    GunZp* two = MakeGun(1, 1, 3, 30);
    Aim(two);
    EXPECT_EQ(FiringFrames(two, once), (std::vector<int32_t>{0, 3}));
    ASSERT_EQ(two->fired.size(), 2u);
    EXPECT_EQ(two->fired[0].attachment, 0);
    EXPECT_EQ(two->fired[1].attachment, 1);
    EXPECT_EQ(two->lines, (std::vector<int32_t>{0, 1}));

    // Losing the right to shoot after the first shot ends the burst.
    GunZp* lost = MakeGun(2, 2, 5, 30);
    Aim(lost);
    // The burst's second shot would be due at frame 2, when the state forbids it. Shooting is
    // allowed again from frame 3, so the absence of later shots shows that the burst was dropped
    // and not just paused.
    const auto loseAt1 = [lost](int32_t frame) {
        if (frame == 1) lost->Enter(ZP_ST_BASE_WAIT);
        if (frame == 3) lost->Enter(ZP_ST_BASE_ATTACK);
    };
    EXPECT_EQ(FiringFrames(lost, once, loseAt1), (std::vector<int32_t>{0}));
    EXPECT_EQ(lost->GetBurstLeft(), 0);
    EXPECT_FLOAT_EQ(lost->GetCoolDown(), -1.0f);  // counted down once, back at frame 3
}

TEST_F(ZpGunTest, ShotgunPelletsRingTheAimPoint) {
    table.SetInt(0, CSD_WEAPON2_PELLETS, 8);
    table.SetInt(0, CSD_WEAPON2_SPREAD_MIN, 21);
    table.SetInt(0, CSD_WEAPON2_SPREAD_MAX, 22);  // always 21
    Reload();
    struct Row {
        int32_t width, height;  // the cabinet's screen: 4:3 or wide
        int32_t radius;
    };
    // The spread is meant for the wide screen and is halved at 640 x 480: 21 / 2 = 10.5, which
    // ends as 10 whole pixels.
    for (const Row& r : {Row{1280, 768, 21}, Row{640, 480, 10}}) {
        SCOPED_TRACE(r.width);
        // The pellet radius depends on the size given here, not on the screen mode that the thirds
        // of the gun use.
        CBackupMgr::Create(r.width, r.height);
        GunZp* zp = MakeGun(0, 0, 2, 5);
        // Only pellets left of the aim point hit: one notice for them all.
        zp->hits = [](int32_t x, int32_t) { return x < 300; };
        Heard heard;
        zp->AddListener(&heard);
        Aim(zp);
        Gun(zp, true, true);
        ASSERT_EQ(zp->fired.size(), 9u);
        EXPECT_EQ(zp->fired[0].x, 300);
        EXPECT_EQ(zp->fired[0].y, 200);
        // The aim point takes fired[0], so pellet k, counted from 0, is fired[k + 1]. Eight
        // pellets lie 45 degrees apart, starting at the right and going up, with y growing
        // downwards: pellet 2 at 90 degrees is fired[3], and pellet 4 at 180 degrees is fired[5].
        const FireCall& right = zp->fired[1];
        EXPECT_EQ(right.x, 300 + r.radius);
        EXPECT_EQ(right.y, 200);
        const FireCall& above = zp->fired[3];
        EXPECT_EQ(above.x, 300);
        EXPECT_EQ(above.y, 200 - r.radius);
        const FireCall& left = zp->fired[5];
        EXPECT_EQ(left.x, 300 - r.radius);
        EXPECT_EQ(left.y, 200);
        for (const FireCall& c : zp->fired) EXPECT_EQ(c.attachment, 0);
        EXPECT_EQ(zp->lines.size(), 3u);  // pellets 3, 4 and 5
        EXPECT_EQ(heard.calls.size(), 1u);
        // All nine points together cost one bullet.
        EXPECT_EQ(PlayerStatus::GetBullets(0), 4);
        zp->RemoveListener(&heard);
        zp->Kill();
        stepper.Step();
    }
    // No pellets: the aim point alone.
    table.SetInt(0, CSD_WEAPON2_PELLETS, 0);
    Reload();
    GunZp* zp = MakeGun(0, 0, 2, 5);
    Aim(zp);
    Gun(zp, true, true);
    EXPECT_EQ(zp->fired.size(), 1u);
    // The default rule makes the aim point a hit, yet it draws no line: lines belong to pellets.
    EXPECT_TRUE(zp->lines.empty());
}

TEST_F(ZpGunTest, TheOpposingSideSoundsAtEightTenths) {
    SoundRecorder sounds;
    SoundRecorder::Calls().clear();
    GunZp* zp = MakeGun(1, 1, 0, 5);
    Aim(zp);
    Gun(zp, true, true);
    ASSERT_EQ(SoundRecorder::Calls().size(), 1u);
    EXPECT_EQ(SoundRecorder::Calls()[0].id, kGunSound);
    EXPECT_FLOAT_EQ(SoundRecorder::Calls()[0].volume, 0.8f);
    EXPECT_EQ(PlayerStatus::GetBullets(1), 4);
    // No sound id: a silent shot.
    zp->seIds[2] = 0;
    // The sound count stays at 1 while the bullets drop from 4 to 3, so the shot was fired and
    // only its sound is absent.
    Gun(zp, true, true);
    EXPECT_EQ(SoundRecorder::Calls().size(), 1u);
    EXPECT_EQ(PlayerStatus::GetBullets(1), 3);
}

TEST_F(ZpGunTest, ExplosiveWithoutTheGunAttachmentDoesNotFire) {
    SoundRecorder sounds;
    SoundRecorder::Calls().clear();
    GunZp* zp = MakeGun(0, 0, 4, 5);
    Aim(zp);
    // Throws away what was printed so far, so the search below sees only the output of these
    // presses.
    TakePrinted();
    for (int i = 0; i < 3; ++i) {
        Gun(zp, true, true);
        EXPECT_EQ(zp->IsShotThisFrame(), 0);
    }
    EXPECT_TRUE(zp->fired.empty());
    // The shot is refused before anything is spent: no bullet, no sound and no fired flag.
    EXPECT_EQ(PlayerStatus::GetBullets(0), 5);
    EXPECT_EQ(zp->IsShotFired(), 0);
    EXPECT_TRUE(SoundRecorder::Calls().empty());
    const std::string printed = TakePrinted();
    const std::string message = "without attachment 0; no shot";
    const size_t first = printed.find(message);
    EXPECT_NE(first, std::string::npos) << printed;
    // Three presses print the message once, so a held or repeated trigger does not flood the
    // output.
    EXPECT_EQ(printed.find(message, first + 1), std::string::npos) << printed;
}

TEST_F(ZpGunTest, UnknownKindsFireNothing) {
    // The values just outside the known kinds 0 to 5. Aiming still works for them; only the press
    // has no effect.
    for (int32_t kind : {-1, 6}) {
        GunZp* zp = MakeGun(0, 0, kind, 5);
        Aim(zp);
        Gun(zp, true, true);
        EXPECT_EQ(zp->IsShotThisFrame(), 0) << kind;
        EXPECT_EQ(PlayerStatus::GetBullets(0), 5) << kind;
        zp->Kill();
        stepper.Step();
    }
}

}  // namespace
