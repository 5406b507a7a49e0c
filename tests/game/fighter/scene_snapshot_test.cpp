// The end of a play scene reads fighter 0's shot counters into the snapshot
// the scene is scored from.
#include <vector>

#include "game/collision/coll_shot_target.h"
#include "tests/game/fighter/fighter_kind_fixture.h"

namespace {

class SceneSnapshotTest : public KindTest {
protected:
    // A finished scene 2, scored by GameState::FinishScene.
    static void FinishSceneTwo() {
        PlayStats::ResetAll();
        PlayStats::ResetGame();
        PlayScene::Start(2);
        PlayStats::ResetScene(0);
        PlayScene::SetCleared(2, 120.0f);
        NextFrame();
        ASSERT_TRUE(GameState::FinishScene(1));
    }
};

// A fighter of player 0 or 1 picks shots: `counted` at the hit body of a
// fighter of player 2, the rest at nothing that counts. Only player 0's counters reach
// the snapshot, hits and shots each in its own field; without a fighter of
// player 0 (never made, or gone before the end) the fields stay 0.
TEST_F(SceneSnapshotTest, FighterZeroShotsReachTheSnapshot) {
    struct Row {
        const char* name;
        bool makeZero;   // a fighter of player 0
        bool killZero;   // ... that leaves before the scene ends
        int32_t picked;  // shots of the shooter
        int32_t counted; // of those, hits on player 2's fighter
        int32_t shooter; // player whose fighter shoots
        SPlayStatsSnapshot expected;
    };
    auto snap = [](int32_t has, int32_t hits, int32_t shots) {
        SPlayStatsSnapshot s;
        s.hasFighter0 = has;
        s.hits0 = hits;
        s.shots0 = shots;
        return s;
    };
    const Row rows[] = {
        {"fighter 0 hits 2 of 5", true, false, 5, 2, 0, snap(1, 2, 5)},
        {"fighter 0 misses 3", true, false, 3, 0, 0, snap(1, 0, 3)},
        {"fighter 0 has not shot", true, false, 0, 0, 0, snap(1, 0, 0)},
        {"only fighter 1 shoots", true, false, 4, 4, 1, snap(1, 0, 0)},
        {"no fighter 0", false, false, 4, 3, 1, snap(0, 0, 0)},
        {"fighter 0 gone", true, true, 6, 1, 0, snap(0, 0, 0)},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        KindZp* zero = r.makeZero ? MakeKind(0, 0) : nullptr;
        KindZp* one = MakeKind(1, 1);
        KindZp* shooter = r.shooter == 0 ? zero : one;
        ASSERT_NE(shooter, nullptr);
        KindZp* target = MakeKind(2, 2);
        CCollShotTarget* body = target->GetHitBody();
        const xgVec3 point{1.0f, 2.0f, 3.0f, 1.0f};
        for (int32_t i = 0; i < r.picked; ++i) {
            EXPECT_EQ(shooter->SetShotHit(&point, i < r.counted ? body : nullptr), i < r.counted ? 1 : 0);
        }
        if (r.killZero) {
            zero->Kill();
            stepper.Step(1);
            ASSERT_EQ(CCharaMgr::GetZpByPlayer(0), nullptr);
        }
        FinishSceneTwo();
        const SPlayStatsSnapshot s = PlayStats::GetLastSnapshot();
        EXPECT_EQ(s.hasFighter0, r.expected.hasFighter0);
        EXPECT_EQ(s.hits0, r.expected.hits0);
        EXPECT_EQ(s.shots0, r.expected.shots0);
        if (zero && !r.killZero) zero->Kill();
        one->Kill();
        target->Kill();
        stepper.Step(1);
        ASSERT_EQ(CCharaMgr::GetZpByPlayer(0), nullptr);
        ASSERT_EQ(CCharaMgr::GetZpByPlayer(1), nullptr);
        ASSERT_EQ(CCharaMgr::GetZpByPlayer(2), nullptr);
    }
}

}  // namespace
