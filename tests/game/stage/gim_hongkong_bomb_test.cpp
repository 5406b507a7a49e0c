// The Hong Kong bomb: the cutting order it draws, the countdown display's
// cells, cutting in and out of order, the detonator (also under the hit
// lock), the time running out, the clear with reason 13 in the bomb's own
// scene, and the refusal of a record without its two blocks.
#include <algorithm>
#include <cstring>

#include "game/stage/game_timer.h"
#include "game/stage/gim_hongkong_bomb.h"
#include "game/state/play_scene.h"
#include "game/state/play_stats.h"
#include "graphics/xg_math.h"
#include "tests/game/stage/gim_fixture.h"
#include "tests/support/print_capture.h"

namespace {

// Nine part bits: 0 to 2 form the short group and 3 to 8 the long one. A cutting order uses eight
// of them, the six long parts and two of the three short ones, so one short part is left over.
constexpr uint32_t kShort = 0x007, kLong = 0x1F8;

int32_t Bits(uint32_t mask) { return __builtin_popcount(mask); }

// The scene whose first placement file is the name, or -1.
int32_t SceneOf(const char* file) {
    // The walk skips a scene with no record or no first file, because strcmp needs two real
    // strings. The lowest matching scene number wins.
    for (int32_t n = 0; n < PLAY_SCENE_COUNT; ++n) {
        const SPlaySceneDesc* d = PlayScene::GetDesc(n);
        if (d && d->file1 && std::strcmp(d->file1, file) == 0) return n;
    }
    return -1;
}

// The fixture starts the bomb's own scene at sub-index 0, where a new bomb waits. Tests either
// place a bare bomb with MakeBomb or take one already counting from Counting, then shoot colliders
// and advance with Frame.
class HongkongBombTest : public GimTest {
protected:
    void SetUp() override {
        GimTest::SetUp();
        // A fatal assertion inside a helper returns from that helper alone. The wrapper stops
        // SetUp as well, so no test runs on a bank that failed to load.
        ASSERT_NO_FATAL_FAILURE(WriteSampleBank(470));
        ASSERT_NO_FATAL_FAILURE(LoadBank(470));
        ASSERT_NO_FATAL_FAILURE(CacheEffects(466));
        bombScene = SceneOf("mid_2_02_zp01_ex.mxe");
        ASSERT_GE(bombScene, 0);
        PlayScene::Start(bombScene);
        PlayScene::SetSubIndex(0);
        // The cutting order is drawn from this random generator, so a fixed seed gives a test the
        // same order on each run.
        xgSrand(5);
    }
    // Places the base block first and the bomb block second, the two blocks the bomb asks for. A
    // refused record gives a null entity, which dynamic_cast passes on as null, so callers check
    // the result.
    CGimHongkongBomb* MakeBomb() {
        ToolMxeBaseBlock base;
        base.position[0] = 10.0f;
        return dynamic_cast<CGimHongkongBomb*>(
            PlaceEntity("CGimHongkongBomb", {ToolMxeBaseBlockBytes(base), ToolMxeHongkongBombBlockBytes()}));
    }
    // A bomb counting down on a running stage timer of the seconds.
    CGimHongkongBomb* Counting(float seconds = 15.0f) {
        // An existing timer is reused, and it is set and started before the bomb is made. Without
        // one the bomb would explode on its first counting frame.
        timer = timer ? timer : CGameTimer::Create(root);
        if (!timer) return nullptr;
        GameTimerSetLimit(seconds);
        GameTimerStart();
        CGimHongkongBomb* bomb = MakeBomb();
        if (!bomb) return nullptr;
        // The first step runs the bomb at sub-index 0, where it stays waiting. The step after the
        // sub-index becomes 1 moves it to counting without showing a time yet. A null result means
        // the bomb did not get that far.
        stepper.Step();
        PlayScene::SetSubIndex(1);
        stepper.Step();
        return bomb->GetBombState() == CGimHongkongBomb::kCounting ? bomb : nullptr;
    }
    // The hits are reset after the step, so a shot fired before Frame is seen by one step and does
    // not count again on the next.
    void Frame() {
        stepper.Step();
        CCollShot::ResetHits();
    }
    // Shoots part k (collider 2 + k), the detonator (1) or the body (0).
    void Shoot(CGimHongkongBomb* bomb, int32_t collider) { ASSERT_TRUE(HitTarget(bomb->GetCollider(collider), 10.0f)); }
    // The mask must not be zero, because __builtin_ctz has no defined result for zero. Callers
    // pass steps that hold at least one part.
    static int32_t Lowest(uint32_t mask) { return __builtin_ctz(mask); }
    static size_t Count(uint32_t sound) { return size_t(std::count(Sounds().begin(), Sounds().end(), sound)); }
    // Walks the bomb's direct children and counts the effect tasks for one item. An effect that
    // has already ended and left the tree is not counted.
    size_t Sparks(CGimHongkongBomb* bomb, int32_t item) {
        size_t n = 0;
        for (ApTask* c = bomb->GetFirstChild(); c; c = c->GetNext())
            if (auto* e = dynamic_cast<CGimHongkongBombEffectTask*>(c); e && e->GetItem() == item) ++n;
        return n;
    }
    // The digit may be a whole undivided number, since GimBombDigitUv reduces it to its last
    // decimal digit: 15 checks for a 5.
    void ExpectCell(CGimHongkongBomb* bomb, int32_t cell, int32_t digit) {
        float u, v;
        GimBombDigitUv(digit, &u, &v);
        EXPECT_FLOAT_EQ(bomb->GetCellU(cell), u) << "cell " << cell;
        EXPECT_FLOAT_EQ(bomb->GetCellV(cell), v) << "cell " << cell;
    }

    int32_t bombScene = -1;
    CGameTimer* timer = nullptr;
};

// The strip holds 1 to 5 in the upper row and 6 to 9 and then 0 in the lower. Digit 12 gives (12 +
// 9) % 10 = 1, so column 1, row 0 and u = 0.17578125. Digit 0 gives 9, so column 4 of the lower
// row: u = 4 * 0.17578125 = 0.703125 and v = 0.5.
TEST(HongkongBombDigits, ACellIsTheDigitShiftedByNineInAFiveByTwoStrip) {
    struct Case {
        int32_t digit;
        float u, v;
    };
    const Case cases[] = {{0, 0.703125f, 0.5f},    {1, 0.0f, 0.0f},       {2, 0.17578125f, 0.0f},
                          {5, 0.703125f, 0.0f},    {6, 0.0f, 0.5f},       {9, 0.52734375f, 0.5f},
                          {12, 0.17578125f, 0.0f}, {150, 0.703125f, 0.5f}};
    for (const Case& c : cases) {
        // No cell has a negative coordinate, so an output that was left unwritten fails the
        // comparison.
        float u = -1.0f, v = -1.0f;
        GimBombDigitUv(c.digit, &u, &v);
        EXPECT_FLOAT_EQ(u, c.u) << c.digit;
        EXPECT_FLOAT_EQ(v, c.v) << c.digit;
    }
}

// Over many seeds: 1, 2, 1, 1, 2, 1 parts; the long group once over steps
// 1, 2, 4 and 5; two different short parts at steps 3 and 6.
TEST_F(HongkongBombTest, TheCuttingOrderHasSixStepsOfTheRightShapeForEverySeed) {
    std::vector<uint32_t> firsts;
    for (uint32_t seed = 1; seed <= 60; ++seed) {
        SCOPED_TRACE(seed);
        xgSrand(seed);
        CGimHongkongBomb* bomb = MakeBomb();
        ASSERT_NE(bomb, nullptr);
        ASSERT_EQ(bomb->GetStepCount(), GIM_HONGKONG_BOMB_STEPS);
        const int32_t sizes[6] = {1, 2, 1, 1, 2, 1};
        uint32_t longs = 0, all = 0;
        for (int32_t i = 0; i < 6; ++i) {
            const uint32_t step = bomb->GetStep(i);
            EXPECT_EQ(Bits(step), sizes[i]) << "step " << i;
            // The parts seen so far are gathered in all, so this proves that no part belongs to
            // two steps.
            EXPECT_EQ(step & all, 0u) << "step " << i;
            all |= step;
            // Indices count from 0, so 2 and 5 are the third and sixth steps, the ones that take a
            // short part.
            if (i == 2 || i == 5) {
                EXPECT_EQ(step & ~kShort, 0u);
            } else {
                EXPECT_EQ(step & ~kLong, 0u);
                longs |= step;
            }
        }
        EXPECT_EQ(longs, kLong);
        EXPECT_EQ(Bits(all & kShort), 2);
        firsts.push_back(bomb->GetStep(0));
        // Killing the parent and stepping once lets the tree drop this bomb before the next seed
        // places another.
        bomb->GetParent()->Kill();
        stepper.Step();
    }
    std::sort(firsts.begin(), firsts.end());
    // unique needs the sorted order to bring equal values together. The first step is one of six
    // long parts, so more than three distinct values over 60 seeds shows that the draw varies.
    EXPECT_GT(std::unique(firsts.begin(), firsts.end()) - firsts.begin(), 3);  // the order is drawn
}

TEST_F(HongkongBombTest, BeforeTheSubIndexReachesOneTheDisplayStandsAtTheTimeLimit) {
    CGimHongkongBomb* bomb = MakeBomb();
    ASSERT_NE(bomb, nullptr);
    // The scene parameter is in frames at 60 a second, so 900 frames give the limit of 15 seconds.
    EXPECT_EQ(bomb->GetTimeLimit(), PlayScene::GetParam(bombScene) / 60);
    ASSERT_EQ(bomb->GetTimeLimit(), 15);
    stepper.Step(3);
    EXPECT_EQ(bomb->GetBombState(), CGimHongkongBomb::kWaiting);
    EXPECT_EQ(bomb->GetFlags(), GIM_HONGKONG_BOMB_ALL_PARTS);
    ExpectCell(bomb, 0, 1);    // 15000 ms: tens of seconds 1
    ExpectCell(bomb, 1, 15);   // seconds 5
    ExpectCell(bomb, 3, 150);  // tenths 0
    ExpectCell(bomb, 4, 1500);
    // Cell 2 is the separator between seconds and fractions. It takes no digit and rests at the
    // origin of its texture while the bomb waits.
    EXPECT_FLOAT_EQ(bomb->GetCellU(2), 0.0f);
    EXPECT_FLOAT_EQ(bomb->GetCellV(2), 0.0f);
    for (int32_t i = 0; i < GIM_HONGKONG_BOMB_COLLIDERS; ++i) EXPECT_NE(bomb->GetCollider(i), nullptr) << i;
}

TEST_F(HongkongBombTest, TheCountdownShowsTheRemainingTimeAndTicksEachSecond) {
    CGimHongkongBomb* bomb = Counting(15.0f);
    ASSERT_NE(bomb, nullptr);
    EXPECT_EQ(bomb->GetShownMsec(), 0);  // counting starts on the next frame
    // 70 frames are about 1167 ms, which takes the display from 15000 to about 13833 ms. That
    // crosses two second boundaries and ends below 14000.
    for (int i = 0; i < 70; ++i) Frame();
    // The timer may step before or after the bomb in a frame: one frame's
    // worth of milliseconds apart at most.
    const int32_t msec = bomb->GetShownMsec();
    // The timer counts in frames, so its remainder is turned into milliseconds at 16.666 per frame
    // before the comparison.
    EXPECT_NEAR(float(msec), GameTimerGetRemaining() * 16.666f, 17.0f);
    EXPECT_LT(msec, 14000);
    ExpectCell(bomb, 0, msec / 10000);
    ExpectCell(bomb, 1, msec / 1000);
    ExpectCell(bomb, 3, msec / 100);
    ExpectCell(bomb, 4, msec / 10);
    // The separator blinks twice a second: v is 0.5 for the first 251 values of each 500 ms and 0
    // for the rest. A reading of 13833 leaves 333, so v is 0.
    EXPECT_FLOAT_EQ(bomb->GetCellV(2), msec % 500 <= 250 ? 0.5f : 0.0f);
    EXPECT_GE(Count(GIM_HONGKONG_BOMB_TICK_SOUND), 2u);  // into 14 s and 13 s
    EXPECT_LE(Count(GIM_HONGKONG_BOMB_TICK_SOUND), 3u);
}

TEST_F(HongkongBombTest, WhenTimeRunsOutItShowsZeroThenExplodesAndTheSceneFailsWithSeven) {
    CGimHongkongBomb* bomb = Counting(1.0f);
    ASSERT_NE(bomb, nullptr);
    // One second is 60 frames. The bound of 80 leaves room for start-up frames and ends the loop
    // if the bomb never goes off.
    for (int i = 0; i < 80 && bomb->GetBombState() == CGimHongkongBomb::kCounting; ++i) Frame();
    ASSERT_EQ(bomb->GetBombState(), CGimHongkongBomb::kExploded);
    for (int32_t cell : {0, 1, 3, 4}) ExpectCell(bomb, cell, 0);  // 00:00
    EXPECT_EQ(Count(GIM_HONGKONG_BOMB_EXPLODE_SOUND), 1u);
    EXPECT_EQ(Sparks(bomb, GIM_HONGKONG_BOMB_EXPLOSION), 1u);
    EXPECT_EQ(PlayScene::GetState(), 2);  // reported on the next frame
    Frame();
    EXPECT_EQ(PlayScene::GetState(), 1);
    EXPECT_EQ(PlayScene::GetFailReason(), 7);
    Frame();
    // The further frame shows that the exploded state does not play its sound again.
    EXPECT_EQ(Count(GIM_HONGKONG_BOMB_EXPLODE_SOUND), 1u);
}

// Without a stage timer the remaining time reads -1: the countdown is 0 and
// the bomb explodes on the first frame of counting.
TEST_F(HongkongBombTest, WithoutAStageTimerItExplodesOnTheFirstCountingFrame) {
    // The case depends on no timer being left from elsewhere, so this is checked before the bomb
    // is placed.
    ASSERT_EQ(CGameTimer::Get(), nullptr);
    CGimHongkongBomb* bomb = MakeBomb();
    stepper.Step();
    PlayScene::SetSubIndex(1);
    stepper.Step();  // waiting -> counting
    EXPECT_EQ(bomb->GetBombState(), CGimHongkongBomb::kCounting);
    stepper.Step();
    EXPECT_EQ(bomb->GetBombState(), CGimHongkongBomb::kExploded);
}

TEST_F(HongkongBombTest, CuttingInOrderDefusesOnTheEighthCutAndClearsWithThirteen) {
    CGimHongkongBomb* bomb = Counting();
    ASSERT_NE(bomb, nullptr);
    // The counter may already hold cuts from earlier, so the test compares the difference and not
    // the total.
    const int32_t before = PlayStats::GetCounter(GIM_HONGKONG_BOMB_CUT_STATISTIC);
    int32_t cuts = 0;
    while (bomb->GetStepCount() > 0 && cuts < 8) {
        const uint32_t front = bomb->GetStep(0);
        ASSERT_NE(front, 0u);
        // The live flags mask out parts already cut. In a two-part step the second pass therefore
        // picks the remaining part, and either part of the pair may go first.
        const int32_t k = Lowest(front & bomb->GetFlags());
        ASSERT_NO_FATAL_FAILURE(Shoot(bomb, 2 + k));
        Frame();
        ++cuts;
        EXPECT_EQ(bomb->GetProgress(), cuts);
        EXPECT_EQ(bomb->GetCollider(2 + k), nullptr);  // the cut part's collider is gone
        if (cuts < 8) EXPECT_EQ(bomb->GetBombState(), CGimHongkongBomb::kCounting);
    }
    EXPECT_EQ(cuts, 8);
    EXPECT_EQ(bomb->GetBombState(), CGimHongkongBomb::kDefused);
    // Eight cuts leave one of the nine parts whole, yet no flag remains: defusing drops the unused
    // short part too.
    EXPECT_EQ(bomb->GetFlags(), 0u);
    EXPECT_EQ(PlayStats::GetCounter(GIM_HONGKONG_BOMB_CUT_STATISTIC) - before, 8);
    EXPECT_EQ(Count(GIM_HONGKONG_BOMB_CUT_SOUND), 8u);
    // The bomb reports the clear one frame after it is defused, as it does with the failure after
    // an explosion.
    Frame();
    EXPECT_EQ(PlayScene::GetState(), 0);
    EXPECT_EQ(PlayScene::GetClearReason(), 13);
    EXPECT_EQ(Count(GIM_HONGKONG_BOMB_EXPLODE_SOUND), 0u);
}

TEST_F(HongkongBombTest, APartOutOfOrderSparksAndStaysArmedToBeHitAgain) {
    CGimHongkongBomb* bomb = Counting();
    ASSERT_NE(bomb, nullptr);
    // While the first step is uncut, a part of the second step is out of order.
    const uint32_t later = bomb->GetStep(1);
    const int32_t k = Lowest(later);
    for (int32_t hit = 1; hit <= 2; ++hit) {
        ASSERT_NO_FATAL_FAILURE(Shoot(bomb, 2 + k));
        Frame();
        EXPECT_EQ(bomb->GetProgress(), 0);
        EXPECT_NE(bomb->GetCollider(2 + k), nullptr);
        EXPECT_TRUE(bomb->GetFlags() >> k & 1u);
        // A wrong part makes the same cut sound as a right one. Progress and the spark are what
        // tell the two apart.
        EXPECT_EQ(Count(GIM_HONGKONG_BOMB_CUT_SOUND), size_t(hit));
        EXPECT_EQ(Sparks(bomb, GIM_HONGKONG_BOMB_SPARK), size_t(hit));
    }
    EXPECT_EQ(bomb->GetStepCount(), 6);
    // A hit on the body only sparks with its own sound.
    ASSERT_NO_FATAL_FAILURE(Shoot(bomb, 0));
    Frame();
    EXPECT_EQ(Count(GIM_HONGKONG_BOMB_BODY_SOUND), 1u);
    EXPECT_EQ(bomb->GetBombState(), CGimHongkongBomb::kCounting);
}

// Two shots on one part in the same frame cut it once.
TEST_F(HongkongBombTest, TwoContactsOnAPartInOneFrameCountOneCut) {
    CGimHongkongBomb* bomb = Counting();
    ASSERT_NE(bomb, nullptr);
    const int32_t k = Lowest(bomb->GetStep(0));
    ASSERT_NO_FATAL_FAILURE(Shoot(bomb, 2 + k));
    ASSERT_NO_FATAL_FAILURE(Shoot(bomb, 2 + k));
    Frame();
    EXPECT_EQ(bomb->GetProgress(), 1);
    // Both contacts are heard, but the first one already cuts the part, so progress moves by one.
    EXPECT_EQ(Count(GIM_HONGKONG_BOMB_CUT_SOUND), 2u);
}

TEST_F(HongkongBombTest, TheDetonatorExplodesEvenUnderTheHitLockWhichOtherwiseStopsCuts) {
    CGimHongkongBomb* bomb = Counting();
    ASSERT_NE(bomb, nullptr);
    // The lock is state of the manager and not of this bomb, so the test releases it again at the
    // end.
    CGimMgr::SetHitsLocked(1);
    const int32_t k = Lowest(bomb->GetStep(0));
    ASSERT_NO_FATAL_FAILURE(Shoot(bomb, 2 + k));
    Frame();
    EXPECT_EQ(bomb->GetProgress(), 0);
    // A locked hit is dropped before it has any effect: no progress and no sound either.
    EXPECT_EQ(Count(GIM_HONGKONG_BOMB_CUT_SOUND), 0u);
    ASSERT_NO_FATAL_FAILURE(Shoot(bomb, 1));
    Frame();
    EXPECT_EQ(bomb->GetBombState(), CGimHongkongBomb::kExploded);
    EXPECT_EQ(Count(GIM_HONGKONG_BOMB_EXPLODE_SOUND), 1u);
    Frame();
    EXPECT_EQ(PlayScene::GetState(), 1);
    EXPECT_EQ(PlayScene::GetFailReason(), 7);
    CGimMgr::SetHitsLocked(0);
}

TEST_F(HongkongBombTest, ARecordWithoutItsTwoBlocksIsRefusedWithOneMessage) {
    // One block is too few and three are too many, the counts on either side of the required two.
    for (size_t blocks : {size_t(1), size_t(3)}) {
        testkit::PrintCapture capture;
        std::vector<std::vector<uint8_t>> list(blocks, ToolMxeHongkongBombBlockBytes());
        // The list is filled with bomb blocks and its first entry then becomes the base block, so
        // the record is wrong in its count alone.
        list[0] = ToolMxeBaseBlockBytes(ToolMxeBaseBlock{});
        EXPECT_EQ(PlaceEntity("CGimHongkongBomb", list), nullptr);
        EXPECT_NE(capture.Text().find("CGimHongkongBomb"), std::string::npos);
    }
    // A refused record must not leave a half-made bomb in the manager's list.
    EXPECT_EQ(CGimMgr::GetCount(), 0);
}

}  // namespace
