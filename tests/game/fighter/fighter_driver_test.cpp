// Fighters end to end: two fighters of the sample figure in the character
// manager's tree at covers of a placement file, on a floor, run frame by
// frame on scripted inputs, every frame traced (action state, base,
// position, life, bullets).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "game/app_math.h"
#include "game/fighter/csd_data.h"
#include "game/fighter/zp_states.h"
#include "game/render/camera_mgr.h"
#include "game/render/render_layer_mgr.h"
#include "game/stage/gim_base.h"
#include "game/state/game_state.h"
#include "game/state/play_scene.h"
#include "game/state/player_status.h"
#include "tests/game/state/state_fixture.h"
#include "tests/support/fighter_kit.h"

namespace {

using testkit::FighterFrame;
using testkit::ScriptedZp;

constexpr int32_t kMagazine = 6;
constexpr float kRowGap = 30.0f;
constexpr float kFieldDepth = -100.0f;

class FighterDriverTest : public StateTest {
protected:
    void SetUp() override {
        StateTest::SetUp();
        table.SetInt(0, CSD_MAGAZINE, kMagazine);
        testkit::SampleFighterBanks banks;
        banks.defaultMotions = true;
        ASSERT_TRUE(field.Start(table, banks));
        testkit::SeedGame(46);
    }
    void TearDown() override {
        field.Stop();
        StateTest::TearDown();
    }

    // The field: a floor, the shooter's row of three covers (slot 1, hide
    // ids 1-3 along +x, stand points at z 0, hiding toward -z) and the
    // target's two covers 100 units across (slot 2, ids 1-2 along -x), the
    // main camera behind the shooter's row. Each chain runs the way a
    // cover's sides are told apart: a fighter at one cover stands on side 0
    // (toward the next) of the cover after it, the side from which a run
    // toward the next covers comes. With a wall, a
    // block stands across the straight way from the shooter's first stand
    // point to its second.
    void Build(bool wall = false, int32_t shooterBase = 1) {
        ASSERT_TRUE(field.AddStageBox(xgVec3{-100, -10, -200, 1}, xgVec3{200, 0, 100, 1}));
        if (wall) {
            ASSERT_TRUE(field.AddStageBox(xgVec3{13, 0, -4, 1}, xgVec3{17, 20, 4, 1}));
        }
        std::vector<testkit::CoverPlace> places;
        for (uint32_t id = 1; id <= 3; ++id) places.push_back({1, id, kRowGap * float(id - 1), 0.0f, -10.0f});
        for (uint32_t id = 1; id <= 2; ++id)
            places.push_back({2, id, -kRowGap * float(id - 1), kFieldDepth, kFieldDepth + 10.0f});
        ASSERT_TRUE(field.LoadCovers(places));
        testkit::FighterField::LookFrom(xgVec3{kRowGap, 25.0f, 60.0f, 1.0f}, xgVec3{kRowGap, 5.0f, kFieldDepth, 1.0f});
        PlayerStatus::SetLife(0, 999);
        PlayerStatus::SetLife(1, 999);
        shooter = field.AddFighter(SZpParticipant{2, 0, 0, 0, 1, 0, 0}, shooterBase, kMagazine);
        ASSERT_NE(shooter, nullptr);
        target = field.AddFighter(SZpParticipant{targetController, 0, 1, 1, 2, 0, 0}, 1, kMagazine);
        ASSERT_NE(target, nullptr);
        TakePrinted();
    }

    // Screen point of a fighter's point 2 (the head) through the main camera.
    static bool ScreenPointOf(CZp* zp, int16_t* x, int16_t* y) {
        xgVec3 p{0, 0, 0, 1};
        zp->GetPointPosition(&p, 2);
        const float q[4] = {p.x, p.y, p.z, 1.0f};
        int32_t sx = 0, sy = 0;
        if (!AppProjectToScreen(&sx, &sy, CCameraMgr::GetCamera(RENDER_LAYER_MAIN), q)) return false;
        *x = int16_t(sx), *y = int16_t(sy);
        return true;
    }
    // The gun on the other fighter's head, the trigger pulled every
    // `every` frames (0: never).
    ScriptedZp::Script AimAt(CZp* other, uint32_t every) {
        return [other, every](uint32_t frame, SNetInput* in) {
            if (!ScreenPointOf(other, &in->x, &in->y)) return;
            in->onScreen = 1;
            in->trigger = in->triggerHeld = int8_t(every != 0 && frame % every == 0);
            in->frameStep = 1.0f;
        };
    }

    std::vector<FighterFrame> Of(CZp* zp) const { return field.TraceOf(zp == shooter ? 0 : 1); }
    static std::vector<std::string> States(const std::vector<FighterFrame>& frames) {
        std::vector<std::string> out;
        for (const FighterFrame& f : frames) {
            const char* name = ZpStateName(f.state);
            std::string s = name ? name : "-";
            if (out.empty() || out.back() != s) out.push_back(s);
        }
        return out;
    }
    void Dump() const {
        if (!std::getenv("FIGHTER_DRIVER_DUMP")) return;
        for (const std::string& line : field.TraceLines()) std::printf("%s\n", line.c_str());
    }

    ToolCsdTable table;
    testkit::FighterField field;
    int32_t targetController = 2;
    ScriptedZp* shooter = nullptr;
    ScriptedZp* target = nullptr;
};

// The first frame at or after `from` in `state` (the trace's size: none).
size_t FirstIn(const std::vector<FighterFrame>& frames, int32_t state, size_t from = 0) {
    for (size_t i = from; i < frames.size(); ++i)
        if (frames[i].state == state) return i;
    return frames.size();
}

// The gun on screen: the fighter leans out and shoots, a bullet a pull,
// each hit taking the target's life; off screen it ducks back and reloads
// its empty magazine; on screen again it leans out with a full one.
TEST_F(FighterDriverTest, AppearsShootsDucksBackAndReloads) {
    Build();
    const ScriptedZp::Script aim = AimAt(target, 8);
    shooter->script = [aim](uint32_t frame, SNetInput* in) {
        if (frame < 120 || frame >= 220) aim(frame, in);
    };
    target->script = AimAt(shooter, 0);
    field.Play(300);
    Dump();
    const std::vector<FighterFrame> s = Of(shooter), t = Of(target);
    ASSERT_EQ(s.size(), 300u);
    const std::vector<std::string> states = States({s.begin(), s.begin() + 220});
    const std::vector<std::string> expected = {"CZp::BaseWait", "CZp::BaseAppear", "CZp::BaseAttack", "CZp::BaseHide",
                                               "CZp::BaseWait"};
    EXPECT_EQ(states, expected);
    // Six pulls, six bullets, six hits of 10 on the target.
    EXPECT_EQ(s[119].ammo, 0);
    EXPECT_EQ(t[0].life - t[119].life, kMagazine * 10);
    for (size_t i = 1; i < 120; ++i) {
        ASSERT_GE(s[i - 1].ammo - s[i].ammo, 0) << i;
        ASSERT_LE(s[i - 1].ammo - s[i].ammo, 1) << i;
    }
    // Reloaded in cover before the gun comes back; then it leans out again.
    EXPECT_EQ(s[219].ammo, kMagazine);
    EXPECT_EQ(s[219].state, ZP_ST_BASE_WAIT);
    EXPECT_LT(FirstIn(s, ZP_ST_BASE_APPEAR, 220), s.size());
    // Never off its base, never off the floor.
    for (const FighterFrame& f : s) {
        ASSERT_EQ(f.baseId, 1);
        ASSERT_NEAR(f.y, 0.0f, 1e-3f);
    }
}

// Hits in quick succession: past the stagger limit the target flinches in
// cover (the damage state); hit on while still staggered past the gauge
// threshold it is knocked back, then goes back to its cover and leans out.
TEST_F(FighterDriverTest, QuickHitsStaggerThenKnockBack) {
    table.SetFloat(0, CSD_STAGGER_LIMIT, 35.0f);
    table.SetFloat(0, CSD_STAGGER_THRESHOLD, 25.0f);
    field.Stop();
    testkit::SampleFighterBanks banks;
    banks.defaultMotions = true;
    ASSERT_TRUE(field.Start(table, banks));
    Build();
    shooter->SetInfiniteAmmo(1);
    shooter->script = AimAt(target, 4);
    target->script = AimAt(shooter, 0);
    field.Play(200);
    Dump();
    const std::vector<FighterFrame> t = Of(target);
    const size_t damaged = FirstIn(t, ZP_ST_BASE_DAMAGE);
    const size_t knocked = FirstIn(t, ZP_ST_GO_OFF_SMALL);
    const size_t back = FirstIn(t, ZP_ST_MOVE_RECOVER, knocked);
    ASSERT_LT(damaged, knocked);
    ASSERT_LT(knocked, back);
    ASSERT_LT(back, t.size());
    // A hit of 10 every four frames: the fourth passes the limit of 35 and
    // the flinch starts with three hits' loss on the life; the knock-back
    // comes after more hits.
    EXPECT_EQ(t[0].life - t[damaged].life, 30);
    EXPECT_GT(t[0].life - t[knocked].life, t[0].life - t[damaged].life);
    EXPECT_LT(FirstIn(t, ZP_ST_BASE_APPEAR, back), t.size());
    for (const FighterFrame& f : t) ASSERT_EQ(f.baseId, 1);
}

// A fighter that has strayed from its cover runs back to it: its run goes
// round the wall on the straight way and ends within the arrival distance
// of the stand point, where the last stretch into cover starts.
TEST_F(FighterDriverTest, AStrayFighterRunsBackAroundAWallIntoCover) {
    Build(true);
    const xgVec3 away{kRowGap, 0, 0, 1};
    shooter->SetPosition(&away);
    target->script = AimAt(shooter, 0);
    field.Play(150);
    Dump();
    const std::vector<FighterFrame> s = Of(shooter);
    const std::vector<std::string> expected = {"CZp::MoveCurrent", "CZp::MoveLoop", "CZp::MoveHide"};
    const std::vector<std::string> states = States(s);
    ASSERT_GE(states.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(states.begin(), states.begin() + 3), expected);
    const size_t hide = FirstIn(s, ZP_ST_MOVE_HIDE);
    ASSERT_LT(hide, s.size());
    EXPECT_LT(std::hypot(s[hide].x, s[hide].z), 10.0f);
    float widest = 0.0f;
    for (size_t i = 0; i < hide; ++i) {
        const FighterFrame& f = s[i];
        ASSERT_NEAR(f.y, 0.0f, 1e-3f) << i;
        ASSERT_EQ(f.baseId, 1);
        // Never inside the wall (x 13-17, z -4..4, with the body's half width).
        if (f.x > 12.5f && f.x < 17.5f) {
            ASSERT_GT(std::fabs(f.z), 4.0f) << i;
        }
        widest = std::max(widest, std::fabs(f.z));
    }
    EXPECT_GT(widest, 5.0f);
    // The last stretch walks into cover: the runner ends at its stand point
    // and waits there, asked to move no more.
    const size_t wait = FirstIn(s, ZP_ST_BASE_WAIT, hide);
    ASSERT_LT(wait, s.size());
    for (size_t i = wait; i < s.size(); ++i) {
        ASSERT_EQ(s[i].state, ZP_ST_BASE_WAIT) << i;
        ASSERT_LT(std::hypot(s[i].x, s[i].z), 1.5f) << i;
    }
}

// A pedal against the run's side turns the runner (the turn at cover side 1
// names bank 160 entry 0, which the sample bank does not hold as a motion:
// the turn must not wait for the run's endless loop) and the run goes on.
TEST_F(FighterDriverTest, AReversingPedalOnTheRunTurnsAndTheRunGoesOn) {
    // Strayed to the first cover's place, the fighter runs toward the next
    // one, its base: the left pedal points back along the chain.
    Build(true, 2);
    const xgVec3 away{0, 0, 0, 1};
    shooter->SetPosition(&away);
    shooter->script = [](uint32_t frame, SNetInput* in) { in->pedalLeft = in->pedalLeftHeld = int8_t(frame == 50); };
    target->script = AimAt(shooter, 0);
    field.Play(150);
    Dump();
    const std::vector<FighterFrame> s = Of(shooter);
    ASSERT_EQ(s[49].state, ZP_ST_MOVE_LOOP);
    EXPECT_EQ(s[50].state, ZP_ST_MOVE_TURN);
    const size_t again = FirstIn(s, ZP_ST_MOVE_LOOP, 50);
    EXPECT_LT(again, 50u + 30u);
    EXPECT_LT(FirstIn(s, ZP_ST_MOVE_HIDE, again), s.size());
}

// Two presses of one pedal within the double-press window: the first leaves
// the cover, the second (kept through the turn) jumps; with the gun on the
// screen the jump attacks, else it defends.
TEST_F(FighterDriverTest, ADoublePressJumps) {
    struct Case {
        bool aiming;
        int32_t jump;
    };
    for (const Case& c : {Case{false, ZP_ST_JUMP_DEFENSE}, Case{true, ZP_ST_JUMP_ATTACK}}) {
        SCOPED_TRACE(c.aiming);
        field.Stop();
        testkit::SampleFighterBanks banks;
        banks.defaultMotions = true;
        ASSERT_TRUE(field.Start(table, banks));
        Build(false, 2);
        const ScriptedZp::Script aim = AimAt(target, 0);
        shooter->script = [&c, aim](uint32_t frame, SNetInput* in) {
            if (c.aiming) aim(frame, in);
            in->pedalLeft = in->pedalLeftHeld = int8_t(frame == 60 || frame == 66);
        };
        target->script = AimAt(shooter, 0);
        field.Play(120);
        Dump();
        const std::vector<FighterFrame> s = Of(shooter);
        const size_t left = FirstIn(s, ZP_ST_MOVE_NEXT);
        EXPECT_EQ(left, 60u);
        const size_t jump = FirstIn(s, c.jump, left);
        ASSERT_LT(jump, s.size());
        // The jump carries the fighter off its stand point.
        EXPECT_GT(std::fabs(s.back().x - kRowGap), 5.0f);
    }
}

// A pedal pressed at a cover runs the fighter to the neighbouring cover on
// that pedal's side, whether it is let go at once or held: the neighbour is
// its base from the press on, the run ends within the arrival distance of
// the neighbour's stand point and the fighter hides there.
TEST_F(FighterDriverTest, AHeldPedalRunsTheFighterToTheNextCover) {
    struct Case {
        const char* name;
        int32_t from;
        bool left;
        uint32_t heldFrames;  // from the press on
        int32_t to;
    };
    const Case cases[] = {
        {"left from the middle to the first", 2, true, 60, 1},
        {"right from the middle to the last", 2, false, 60, 3},
        {"right from the first, let go at once, to the middle", 1, false, 1, 2},
    };
    constexpr uint32_t kPress = 60;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        field.Stop();
        testkit::SampleFighterBanks banks;
        banks.defaultMotions = true;
        ASSERT_TRUE(field.Start(table, banks));
        Build(false, c.from);
        shooter->script = [&c](uint32_t frame, SNetInput* in) {
            const int8_t held = int8_t(frame >= kPress && frame < kPress + c.heldFrames);
            int8_t& pedal = c.left ? in->pedalLeft : in->pedalRight;
            int8_t& pedalHeld = c.left ? in->pedalLeftHeld : in->pedalRightHeld;
            pedal = int8_t(frame == kPress);
            pedalHeld = held;
        };
        target->script = AimAt(shooter, 0);
        field.Play(400);
        Dump();
        const std::vector<FighterFrame> s = Of(shooter);
        ASSERT_EQ(s[kPress - 1].state, ZP_ST_BASE_WAIT);
        ASSERT_EQ(s[kPress - 1].baseId, c.from);
        EXPECT_EQ(s[kPress].state, ZP_ST_MOVE_NEXT);
        // The neighbour is the base from the press on, never the cover left.
        for (size_t i = kPress; i < s.size(); ++i) ASSERT_EQ(s[i].baseId, c.to) << i;
        const size_t hide = FirstIn(s, ZP_ST_MOVE_HIDE, kPress);
        ASSERT_LT(hide, s.size());
        EXPECT_EQ(States({s.begin() + kPress, s.begin() + hide + 1}),
                  (std::vector<std::string>{"CZp::MoveNext", "CZp::MoveLoop", "CZp::MoveHide"}));
        // Arrival: within 10 of the neighbour's stand point, the cover it
        // left (a row gap of 30 away) far behind.
        const float fromX = kRowGap * float(c.from - 1), standX = kRowGap * float(c.to - 1);
        EXPECT_LT(std::hypot(s[hide].x - standX, s[hide].z), 10.0f);
        EXPECT_GT(std::fabs(s[hide].x - fromX), 20.0f);
        // It stays in cover there: hiding, then waiting at the stand point
        // for good, no further run.
        const size_t wait = FirstIn(s, ZP_ST_BASE_WAIT, hide);
        ASSERT_LT(wait, s.size());
        for (size_t i = hide; i < s.size(); ++i) {
            ASSERT_EQ(s[i].state, i < wait ? ZP_ST_MOVE_HIDE : ZP_ST_BASE_WAIT) << i;
            ASSERT_LT(std::hypot(s[i].x - standX, s[i].z), i < wait ? 10.0f : 1.5f) << i;
        }
        for (const FighterFrame& f : s) ASSERT_NEAR(f.y, 0.0f, 1e-3f) << f.frame;
    }
}

// A pedal held on past the next cover carries the runner on along the row:
// the base passes from the neighbour to the cover after it without a stop,
// and the run ends there, at that cover's stand point, waiting in cover.
TEST_F(FighterDriverTest, APedalHeldPastTheNextCoverCarriesTheRunnerOn) {
    Build(false, 1);
    constexpr uint32_t kPress = 60;
    shooter->script = [](uint32_t frame, SNetInput* in) {
        in->pedalRight = int8_t(frame == kPress);
        in->pedalRightHeld = int8_t(frame >= kPress && frame < kPress + 250);
    };
    target->script = AimAt(shooter, 0);
    field.Play(500);
    Dump();
    const std::vector<FighterFrame> s = Of(shooter);
    ASSERT_EQ(s[kPress - 1].state, ZP_ST_BASE_WAIT);
    EXPECT_EQ(s[kPress].state, ZP_ST_MOVE_NEXT);
    EXPECT_EQ(s[kPress].baseId, 2);
    const size_t hide = FirstIn(s, ZP_ST_MOVE_HIDE, kPress);
    ASSERT_LT(hide, s.size());
    // No stop on the way: the run goes on until the last cover is the base.
    EXPECT_EQ(States({s.begin() + kPress, s.begin() + hide + 1}),
              (std::vector<std::string>{"CZp::MoveNext", "CZp::MoveLoop", "CZp::MoveHide"}));
    EXPECT_EQ(s[hide].baseId, 3);
    for (size_t i = kPress + 1; i < s.size(); ++i) ASSERT_GE(s[i].baseId, s[i - 1].baseId) << i;
    const float standX = 2.0f * kRowGap;
    const FighterFrame& last = s.back();
    EXPECT_EQ(last.state, ZP_ST_BASE_WAIT);
    EXPECT_LT(std::hypot(last.x - standX, last.z), 1.5f);
}

// The same seed plays the same frames: the target here is a computer
// fighter (the play scene's default think table) whose choices draw on the
// game's generator, set up anew for each run.
TEST_F(FighterDriverTest, TheTraceRepeatsUnderOneSeed) {
    auto run = [this](uint32_t seed) {
        field.Stop();
        testkit::SampleFighterBanks banks;
        banks.defaultMotions = true;
        EXPECT_TRUE(field.Start(table, banks));
        GameState::SetByte(SHARED_PLAY_KIND, 0);
        PlayScene::Start(5);
        targetController = 4;
        Build();
        shooter->script = AimAt(target, 8);
        target->SetInfiniteAmmo(1);
        testkit::SeedGame(seed);
        field.Play(600);
        Dump();
        return field.TraceLines();
    };
    const std::vector<std::string> first = run(11);
    ASSERT_EQ(first.size(), 1200u);
    EXPECT_EQ(run(11), first);
}

}  // namespace
