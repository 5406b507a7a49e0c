// The character kinds' hooks on their sample banks: shot sounds and voices,
// shots and casings per trigger pull by weapon kind, facing at covers and
// tables, CZp03's guard, CZp06's fading and CZp07's impact effect.
#include <gmock/gmock.h>

#include <cmath>
#include <string>

#include "game/camera/camera_ctrl.h"
#include "game/effect/line_effect_task.h"
#include "game/fighter/zp_effect.h"
#include "game/fighter/zp_sound.h"
#include "game/render/camera_mgr.h"
#include "game/render/render_layer_mgr.h"
#include "game/state/player_status.h"
#include "graphics/xg_camera.h"
#include "graphics/xg_math.h"
#include "tests/game/fighter/zp_kinds_fixture.h"

namespace {

using ::testing::HasSubstr;

// The shot interval of the automatic kind and of the burst kinds, in frames. SetCsd writes them to
// the table, and the frame counts of the gun tests are built from them.
constexpr int32_t kAutoInterval = 5, kBurstInterval = 4;
// With these values the fall from 1.0 to 0.3 takes seven updates at 0.1, and the way back takes
// fourteen at 0.05. The fade tests rely on the hold of 20 being longer than their fades down to
// the minimum.
constexpr float kFadeHold = 20.0f, kFadeOut = 0.1f, kFadeIn = 0.05f, kMinAlpha = 0.3f;

// Drives one fighter by hand: Shooter makes it ready to fire, Gun feeds it one frame of input, and
// ShotsOfOnePull counts the bullets a pull costs. The tests call the update steps themselves, so
// the frame counts are exact.
class KindHooksTest : public KindsTest {
protected:
    void SetCsd() override {
        table.SetInt(0, CSD_WEAPON1_INTERVAL, kAutoInterval);
        table.SetInt(0, CSD_WEAPON3_INTERVAL, kBurstInterval);
        table.SetInt(0, CSD_WEAPON5_INTERVAL, kBurstInterval);
        // Four pellets a shot, while the scatter case below still expects one bullet spent:
        // pellets and ammo are counted apart.
        table.SetInt(0, CSD_WEAPON2_PELLETS, 4);
        table.SetFloat(0, CSD_FADE_OUT_RATE, kFadeOut);
        table.SetFloat(0, CSD_FADE_IN_RATE, kFadeIn);
        table.SetFloat(0, CSD_MIN_ALPHA, kMinAlpha);
        table.SetFloat(0, CSD_FADE_HOLD, kFadeHold);
    }
    // A kind on its banks, in "CZp::BaseAttack" (shooting allowed).
    CZpKind* Shooter(int32_t type, int32_t side = 0, int32_t player = 0) {
        LoadKind(type);
        CZpKind* zp = MakeKind(KindParticipant(type, 0, player, side));
        // Enter requests the state and updates the machine at once, so the fighter can shoot on
        // the next gun step without running frames first.
        KindAccess::Enter(zp, ZP_ST_BASE_ATTACK);
        // Drops what loading and set-up printed, so that a test reading the printed text later
        // sees its own messages.
        TakePrinted();
        return zp;
    }
    // One gun step with the gun on the screen, the trigger as given.
    static void Gun(CZp* zp, bool pressed, bool held) {
        // The fighter's own record is written in place, and UpdateGun below runs on it. It is
        // cleared first, so nothing of the previous frame's input carries over.
        SNetInput* in = zp->GetInputRecord();
        *in = SNetInput{};
        in->x = 300;
        in->y = 200;
        in->onScreen = 1;
        in->trigger = pressed;
        // A pull also counts as held, so a frame with the trigger pressed but not held cannot
        // arise.
        in->triggerHeld = held || pressed;
        zp->UpdateGun();
    }
    // Aims three frames, pulls once and keeps the trigger held; the bullets
    // spent over `frames` frames.
    static int32_t ShotsOfOnePull(CZp* zp, int32_t frames) {
        for (int i = 0; i < 3; ++i) Gun(zp, false, false);
        // Taken after the aiming frames, so the difference covers the pull and the held frames.
        const int32_t before = zp->GetAmmo();
        Gun(zp, true, true);
        // Starts at 1 because the pull itself is the first of the frames: with a count of 1 the
        // trigger is pulled and not held on.
        for (int i = 1; i < frames; ++i) Gun(zp, false, true);
        return before - zp->GetAmmo();
    }
};

// --- Sounds ----------------------------------------------------------------------------------

TEST_F(KindHooksTest, ShotSoundsOfTheKindsSheetAtTheSidesVolume) {
    struct Case {
        const char* name;
        int32_t type, side;
        // The sheet stands in bits 16 to 23 and the number in the low 16 bits: 0x800B4EEF is sheet
        // 0x0B = 11, number 0x4EEF = 20207. By the same split CZp01's id is sheet 10, number
        // 20101.
        uint32_t id;
        float volume;
    };
    const Case cases[] = {
        {"CZp01 side 0", 0, 0, 0x800A4E85u, 1.0f},
        {"CZp01 side 1", 0, 1, 0x800A4E85u, 0.8f},
        {"CZp12 side 1: sheet 11, number 20207", 8, 1, 0x800B4EEFu, 0.8f},
        {"CZp02 side 1: sheet 11, number 20201", 1, 1, 0x800B4EE9u, 0.8f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CZpKind* zp = Shooter(c.type, c.side, c.side);
        SoundRecorder recorder;
        // The list of calls is shared by all recorders, so it is emptied after the fighter is made
        // and before the pull; otherwise sounds of an earlier case could stand at the front.
        SoundRecorder::Calls().clear();
        ASSERT_EQ(ShotsOfOnePull(zp, 1), 1);
        ASSERT_FALSE(SoundRecorder::Calls().empty());
        // The shot has to be the first sound of the pull; calls after it are not checked.
        const ZpSoundCall& shot = SoundRecorder::Calls().front();
        EXPECT_EQ(shot.id, c.id);
        EXPECT_FLOAT_EQ(shot.volume, c.volume);
        EXPECT_EQ(shot.player, -1);  // the game's effect player
        // Kill and one step of the tasks end this case's fighter before the next case makes its
        // own.
        zp->Kill();
        stepper.Step();
    }
}

TEST_F(KindHooksTest, VoicesPlayOnTheFightersOwnPlayerAndCZp12HasNoFourthAndFifth) {
    SoundRecorder recorder;
    // Not played in this test: it is the reference for the voice ids, since CZp12 is expected to
    // speak with CZp02's voices.
    CZpKind* zp02 = MakeKind(KindParticipant(1));
    CZpKind* zp12 = MakeKind(KindParticipant(8, 0, 1, 1));
    SoundRecorder::Calls().clear();
    // Asks for indices 0 to 5. The last two must make no call at all, which leaves the four calls
    // counted below.
    for (int32_t i = 0; i < 6; ++i) zp12->PlaySound(i);
    ASSERT_EQ(SoundRecorder::Calls().size(), 4u);
    for (int32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(SoundRecorder::Calls()[size_t(i)].id, zp02->GetVoiceId(i)) << i;
        EXPECT_EQ(SoundRecorder::Calls()[size_t(i)].player, zp12->GetSoundPlayer()) << i;
        EXPECT_FLOAT_EQ(SoundRecorder::Calls()[size_t(i)].volume, 0.8f) << i;
    }
}

// --- Guns ------------------------------------------------------------------------------------

TEST_F(KindHooksTest, ShotsAndCasingsOfOnePullByWeaponKind) {
    struct Case {
        const char* name;
        int32_t type;
        int32_t frames;
        int32_t shots, casings;
    };
    // The automatic case runs 4 x 5 + 1 = 21 frames: shots fall on frames 0, 5, 10, 15 and 20, so
    // five. Twenty frames leave the burst time for more than two shots, which shows that it stops
    // by itself. Types do not follow the numbers in the names: 8 is CZp12 and 9 is CZp08.
    const Case cases[] = {
        {"CZp01 single", 0, 20, 1, 1},
        {"CZp03 scatter: one bullet, the case of entry 10", 2, 20, 1, 1},
        {"CZp04 automatic: one every interval while held", 3, 4 * kAutoInterval + 1, 5, 5},
        {"CZp05 burst of two", 4, 20, 2, 2},
        {"CZp06 single without casing", 5, 20, 1, 0},
        {"CZp07 explosive", 6, 20, 1, 1},
        {"CZp12 single", 8, 20, 1, 1},
        {"CZp08 single", 9, 20, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CZpKind* zp = Shooter(c.type);
        EXPECT_EQ(ShotsOfOnePull(zp, c.frames), c.shots);
        // Casings are tasks under the fighter. No task step runs during the pull, so those thrown
        // are still there to be counted.
        EXPECT_EQ(Children<TDebrisTask>(zp).size(), size_t(c.casings));
        zp->Kill();
        stepper.Step();
    }
}

// The gun step fires a two-shot burst's last shot from the second
// attachment: CZp05's second gun plays its own fire motion and throws the
// second casing.
TEST_F(KindHooksTest, CZp05CarriesTwoGunsTheSecondFiresTheBurstsLastShot) {
    CZpKind* zp = Shooter(4);
    CZpGunAttach* first = AsGunAttach(zp->GetAttachment(0));
    CZpGunAttach* second = AsGunAttach(zp->GetAttachment(1));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // The two guns carry different fire motions, 99 and 79, which lets the checks below tell which
    // of them fired.
    EXPECT_EQ(first->GetDesc()->motions[1][1], 99);
    EXPECT_EQ(second->GetDesc()->motions[1][1], 79);
    for (int i = 0; i < 3; ++i) Gun(zp, false, false);
    Gun(zp, true, true);
    EXPECT_EQ(first->GetModel()->GetMotionEntry(), 99);
    // An entry of -1 means no motion yet: the first shot must leave the second gun alone.
    EXPECT_EQ(second->GetModel()->GetMotionEntry(), -1);
    EXPECT_EQ(Children<TDebrisTask>(zp).size(), 1u);
    // The pull was frame 0, so four more steps reach the frame of the burst's second shot.
    for (int i = 0; i < kBurstInterval; ++i) Gun(zp, false, true);
    EXPECT_EQ(second->GetModel()->GetMotionBank(), 128);
    EXPECT_EQ(second->GetModel()->GetMotionEntry(), 79);
    EXPECT_EQ(Children<TDebrisTask>(zp).size(), 2u);
    EXPECT_EQ(zp->GetAmmo(), kMagazine - 2);
}

TEST_F(KindHooksTest, AKindMakesItsGunsOfTheVariationAtSetUp) {
    struct Case {
        int32_t type, variation, bank, item;
    };
    // CZp05 is left out because it carries two guns, and the loop expects attachment 1 to be
    // empty.
    const Case cases[] = {{0, 0, 107, 3}, {0, 1, 109, 3}, {2, 1, 120, 3}, {5, 0, 135, 10}, {9, 1, 146, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << ZpKindData(c.type)->name << " variation " << c.variation);
        LoadKind(c.type);
        CZpKind* zp = MakeKind(KindParticipant(c.type, c.variation));
        CZpGunAttach* gun = AsGunAttach(zp->GetAttachment(0));
        ASSERT_NE(gun, nullptr);
        EXPECT_EQ(gun->GetModel()->GetModelBank(), c.bank);
        EXPECT_NE(gun->GetModel()->GetObject(), nullptr);
        // Checks the sample bank itself: the entry named in the table has to be a model.
        EXPECT_EQ(CDataBank::GetEntryType(c.bank, c.item), DBE_HMDL);
        EXPECT_EQ(zp->GetAttachment(1), nullptr);
        zp->Kill();
        stepper.Step();
    }
}

TEST_F(KindHooksTest, TheExplosiveGunWithoutItsGunSkipsTheShotAndSaysSoOnce) {
    CZpKind* zp = Shooter(6);
    zp->RemoveAttachment(0, zp->GetAttachment(0));
    ASSERT_EQ(zp->GetAttachment(0), nullptr);
    EXPECT_EQ(ShotsOfOnePull(zp, 5), 0);
    EXPECT_THAT(TakePrinted(), HasSubstr("without attachment 0; no shot"));
    // The pull is skipped again but prints nothing: TakePrinted above has already taken the first
    // message, so any new text would show here.
    EXPECT_EQ(ShotsOfOnePull(zp, 5), 0);
    EXPECT_EQ(TakePrinted(), "");
}

// --- CZp07's impact ------------------------------------------------------------------------------

TEST_F(KindHooksTest, CZp07sImpactEffectGoesByTheDistanceFromTheCameraEye) {
    XgCamera* camera = CCameraCtrl::GetMainCamera();
    if (!camera) camera = CCameraMgr::GetCamera(RENDER_LAYER_MAIN);
    // Without a camera the eye stays at the origin. The hit points are placed from whichever eye
    // results, so the distances hold in both cases.
    xgVec3 eye{0, 0, 0, 1};
    if (camera) xgCameraGetPosition(camera, &eye);
    struct Case {
        float distance;
        int32_t effect;
    };
    // The limit is 100 and belongs to the far side: 99.9 gives effect 1, 100.0 gives effect 2.
    const Case cases[] = {{99.9f, 1}, {100.0f, 2}, {5.0f, 1}, {250.0f, 2}};
    LoadKind(6);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.distance);
        CZpKind* zp = MakeKind(KindParticipant(6));
        // Moved along z alone, so the offset is the whole distance from the eye.
        const xgVec3 hit{eye.x, eye.y, eye.z + c.distance, 1.0f};
        KindAccess::SetHit(zp, hit);
        zp->SpawnShotLine(0);
        const std::vector<TEffectTaskMtx*> impacts = Children<TEffectTaskMtx>(CCharaMgr::GetRootTask());
        ASSERT_EQ(impacts.size(), 1u);
        EXPECT_EQ(impacts[0]->GetEffect()->GetNumber(), c.effect);
        // Element 14 is the z of the matrix's translation: the impact sits at the hit point.
        // Element 0 at 1 shows that x is not scaled.
        EXPECT_FLOAT_EQ(impacts[0]->GetMatrix()[14], hit.z);
        EXPECT_FLOAT_EQ(impacts[0]->GetMatrix()[0], 1.0f);
        // The line from the gun with the kind's own line effect.
        EXPECT_EQ(Children<TLineEffectTask>(CCharaMgr::GetRootTask()).size(), 1u);
        // The impact and the line hang under the root task and not under the fighter, so killing
        // the fighter does not reach them. Left alive, they would be counted again in the next
        // case.
        for (ApTask* t : Children<TEffectTaskMtx>(CCharaMgr::GetRootTask())) t->Kill();
        for (ApTask* t : Children<TLineEffectTask>(CCharaMgr::GetRootTask())) t->Kill();
        zp->Kill();
        stepper.Step();
    }
    // Without a gun only the impact shows.
    CZpKind* zp = MakeKind(KindParticipant(6));
    zp->RemoveAttachment(0, zp->GetAttachment(0));
    zp->SpawnShotLine(0);
    EXPECT_EQ(Children<TEffectTaskMtx>(CCharaMgr::GetRootTask()).size(), 1u);
    EXPECT_EQ(Children<TLineEffectTask>(CCharaMgr::GetRootTask()).size(), 0u);
}

// --- Covers and tables --------------------------------------------------------------------------

TEST_F(KindHooksTest, AtGroupACoversOnlyCZp03AndCZp06KeepFacingTheTarget) {
    Cover(1, 19, P(0, 5, 10), P(0, 5, 0));  // group A
    Cover(2, 13, P(30, 5, 10), P(30, 5, 0));
    // Angles are 16 bits to the full turn, so 0x8000 is half a turn. The target lies straight
    // along z, which makes this 0; the kinds that turn away are then expected at 0x8000.
    const int32_t toward = xgAtan2(0.0f, 10.0f) & 0xFFFF;
    for (int32_t type = 0; type < 10; ++type) {
        SCOPED_TRACE(ZpKindData(type)->name);
        CZpKind* zp = MakeKind(KindParticipant(type));
        // Types 2 and 5 are CZp03 and CZp06.
        const bool keepsFacing = type == 2 || type == 5;
        zp->SetBase(1);
        EXPECT_EQ(zp->GetBaseYaw(), keepsFacing ? toward : (toward - 0x8000) & 0xFFFF);
        zp->SetBase(2);  // elsewhere every kind faces the hide point
        EXPECT_EQ(zp->GetBaseYaw(), toward);
        zp->Kill();
        stepper.Step();
    }
}

TEST_F(KindHooksTest, AtATableCZp05TurnsHalfATurnMore) {
    TestCover* cover = Cover(1, 13, P(0, 0, 10), P(0, 0, 0));
    const int32_t facing = cover->GetFacingAngle();
    for (int32_t type : {0, 4}) {
        SCOPED_TRACE(ZpKindData(type)->name);
        CZpKind* zp = MakeKind(KindParticipant(type));
        zp->SetBase(1);
        KindAccess::Enter(zp, ZP_ST_HIDE_TABLE);
        // Both sides are cut to 16 bits because the mover's target may lie outside one turn: it is
        // unwrapped by the turn direction and can be negative.
        EXPECT_EQ(zp->GetMover()->GetFixedTargetYaw() & 0xFFFF, (facing + (type == 4 ? 0x8000 : 0)) & 0xFFFF);
        zp->Kill();
        stepper.Step();
    }
}

// --- CZp03's guard ------------------------------------------------------------------------------

TEST_F(KindHooksTest, CZp03GuardsAKnockOffWhileMovingOrAtABaseWithItsTriggerFree) {
    struct Case {
        const char* name;
        int32_t type, state, hold;
        const char* reaction;
    };
    // The state and the hold vary for CZp03, and the hold alone decides its reaction. The CZp01
    // row has the hold clear as well and still goes off, so the guard belongs to the kind.
    const Case cases[] = {
        {"CZp03 moving, hold clear", 2, ZP_ST_MOVE_LOOP, 0, "CZp::GoOffGuard"},
        {"CZp03 moving, hold set", 2, ZP_ST_MOVE_LOOP, 1, "CZp::GoOffStart"},
        {"CZp03 at a base, hold clear", 2, ZP_ST_BASE_WAIT, 0, "CZp::GoOffGuard"},
        {"CZp03 at a base, hold set", 2, ZP_ST_BASE_WAIT, 1, "CZp::GoOffStart"},
        {"CZp01 moving, hold clear", 0, ZP_ST_MOVE_LOOP, 0, "CZp::GoOffStart"},
    };
    CZpKind* shooter = MakeKind(KindParticipant(0, 0, 0, 0));
    const xgVec3 from{0, 0, 10, 1}, point{0, 1, 0, 1};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CZpKind* zp = MakeKind(KindParticipant(c.type, 0, 1, 1));
        // The cases all hit player 1, so its life is refilled for each one and earlier damage does
        // not change the reaction.
        PlayerStatus::SetLife(1, 1000);
        NextFrame();
        KindAccess::Enter(zp, c.state);
        KindAccess::SetFiringHold(zp, c.hold);
        ASSERT_EQ(zp->AddDamage(3, 3, 10.0f, shooter->GetUid(), &from, &point, &point), 1);
        // The order matters: AddDamage takes the hit in, UpdateDamage turns it into the result
        // with its level, and CheckDamageReaction picks the reaction from that.
        zp->UpdateDamage();
        ASSERT_EQ(zp->GetDamageResult()->level, 8);
        EXPECT_EQ(zp->CheckDamageReaction(), 1);
        // The reaction is only requested at this point. It waits in the pending slot until the
        // machine's next update, so it is read from there.
        EXPECT_STREQ(zp->GetActionMachine().GetPending().name, c.reaction);
        zp->Kill();
        stepper.Step();
    }
}

// --- CZp06's fading -----------------------------------------------------------------------------

// The fade delay is spent (0) on every way back to opaque, standing too:
// only the move start, the entry of state 6 that
// "CZp::MoveCurrent" runs, sets it again, so a move fades from its start.
TEST_F(KindHooksTest, CZp06FadesWhileItMovesAndReturnsOnStopHitOrDelay) {
    LoadKind(5);
    CZpKind* zp = MakeKind(KindParticipant(5));
    CZpEffect* second = zp->GetFighterEffect(1);
    ASSERT_NE(second, nullptr);
    // Standing: opaque, sightable, the delay spent.
    KindAccess::Enter(zp, ZP_ST_BASE_WAIT);
    zp->UpdateFade();
    EXPECT_FLOAT_EQ(zp->GetAlpha(), 1.0f);
    EXPECT_TRUE(zp->IsOpaque());
    EXPECT_FLOAT_EQ(zp->GetFadeHold(), 0.0f);
    // A move start: the opacity falls by the rate a frame down to the
    // minimum, on into the run, the second effect on; at the minimum it is
    // no sight target.
    KindAccess::Enter(zp, ZP_ST_MOVE_CURRENT);
    TakePrinted();
    zp->UpdateFade();
    EXPECT_NEAR(zp->GetAlpha(), 1.0f - kFadeOut, 1e-5f);
    // Opaque here means a sight target, not an opacity of 1: it still holds at 0.9 and fails at
    // the minimum.
    EXPECT_TRUE(zp->IsOpaque());
    KindAccess::Enter(zp, ZP_ST_MOVE_LOOP);
    // Six more updates reach the minimum and the rest show that it holds there. With the one
    // before that makes eleven, still within the hold of 20.
    for (int i = 0; i < 10; ++i) zp->UpdateFade();
    EXPECT_FLOAT_EQ(zp->GetAlpha(), kMinAlpha);
    EXPECT_FALSE(zp->IsOpaque());
    EXPECT_TRUE(zp->IsModelAlphaDrawn());
    EXPECT_EQ(second->IsOn(), 1);
    // Stopping brings it back at the fade-in rate, the effect off.
    KindAccess::Enter(zp, ZP_ST_BASE_WAIT);
    zp->UpdateFade();
    EXPECT_NEAR(zp->GetAlpha(), kMinAlpha + kFadeIn, 1e-5f);
    EXPECT_TRUE(zp->IsOpaque());
    EXPECT_EQ(second->IsOn(), 0);
    // A hit while moving brings it back too.
    KindAccess::Enter(zp, ZP_ST_MOVE_CURRENT);
    TakePrinted();
    // The new move start has set the delay again, so twelve updates bring the opacity down without
    // using it up.
    for (int i = 0; i < 12; ++i) zp->UpdateFade();
    ASSERT_FLOAT_EQ(zp->GetAlpha(), kMinAlpha);
    KindAccess::Enter(zp, ZP_ST_MOVE_DAMAGE);
    ASSERT_TRUE(zp->IsHitReacting());
    zp->UpdateFade();
    EXPECT_GT(zp->GetAlpha(), kMinAlpha);
    // A move longer than the fade delay: back once the delay has run out.
    KindAccess::Enter(zp, ZP_ST_BASE_WAIT);
    // Even from the minimum, fourteen updates at 0.05 are enough to reach 1.0, so the long move
    // below starts fully opaque.
    for (int i = 0; i < 20; ++i) zp->UpdateFade();
    ASSERT_FLOAT_EQ(zp->GetAlpha(), 1.0f);
    KindAccess::Enter(zp, ZP_ST_MOVE_CURRENT);
    TakePrinted();
    // Nineteen updates, one short of the hold, and the opacity is still at the minimum. The
    // twentieth, after the loop, is the first to raise it, to 0.35.
    for (int i = 1; i < int(kFadeHold); ++i) zp->UpdateFade();
    EXPECT_FLOAT_EQ(zp->GetAlpha(), kMinAlpha);
    zp->UpdateFade();
    EXPECT_NEAR(zp->GetAlpha(), kMinAlpha + kFadeIn, 1e-5f);
}

// Standing spends the delay, so a run entered without the move start (no
// state 6 entry) stays opaque: it has no delay to fade out for.
TEST_F(KindHooksTest, CZp06StaysOpaqueOnARunEnteredWithoutTheMoveStart) {
    LoadKind(5);
    CZpKind* zp = MakeKind(KindParticipant(5));
    KindAccess::Enter(zp, ZP_ST_BASE_WAIT);
    zp->UpdateFade();
    EXPECT_FLOAT_EQ(zp->GetFadeHold(), 0.0f);
    for (int32_t state : {ZP_ST_MOVE_LOOP, ZP_ST_STEP}) {
        SCOPED_TRACE(state);
        KindAccess::Enter(zp, state);
        // Makes sure that the state counts as moving; otherwise staying opaque would prove nothing
        // about the spent delay.
        ASSERT_TRUE(zp->IsMoving());
        for (int i = 0; i < 5; ++i) zp->UpdateFade();
        EXPECT_FLOAT_EQ(zp->GetAlpha(), 1.0f);
        EXPECT_TRUE(zp->IsOpaque());
        // Stands again between the two states, so the second one also starts with the delay spent.
        KindAccess::Enter(zp, ZP_ST_BASE_WAIT);
        zp->UpdateFade();
    }
}

TEST_F(KindHooksTest, KindsWithoutFadingStayOpaqueOnTheMove) {
    CZpKind* zp = MakeKind(KindParticipant(0));
    KindAccess::Enter(zp, ZP_ST_MOVE_LOOP);
    for (int i = 0; i < 10; ++i) zp->UpdateFade();
    EXPECT_FLOAT_EQ(zp->GetAlpha(), 1.0f);
    EXPECT_TRUE(zp->IsOpaque());
}

// --- Faces and wounds on the model ----------------------------------------------------------------

TEST_F(KindHooksTest, AFaceChangePlaysTheKindsFaceMotionAndNothingWithoutFaces) {
    struct Case {
        int32_t type, variation;
        bool plays;
    };
    // Type 6 appears twice because faces go by variation as well as by kind: variation 0 has them,
    // variation 1 does not.
    const Case cases[] = {{0, 0, true}, {6, 0, true}, {6, 1, false}, {8, 0, false}, {9, 1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << ZpKindData(c.type)->name << " variation " << c.variation);
        LoadKind(c.type);
        CZpKind* zp = MakeKind(KindParticipant(c.type, c.variation));
        TakePrinted();
        zp->SetFace(2);
        // The face number is kept even where there is no motion to play for it.
        EXPECT_EQ(zp->GetFace(), 2);
        // A morph still running means that the face motion was started. Without faces the model
        // reports its end at once, and nothing is printed about it.
        EXPECT_EQ(zp->GetModel()->IsMorphEnd(), !c.plays);
        EXPECT_EQ(TakePrinted(), "");
        zp->Kill();
        stepper.Step();
    }
}

}  // namespace
