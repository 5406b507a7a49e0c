// The subway boards on the sample bank 477 (each board a box at its point):
// which side's boards a board object makes by its kind list, boards placed
// without hit points, and hit points kept per board.
#include <gmock/gmock.h>

#include "game/stage/gim_subway_board.h"
#include "tests/game/stage/prop_fixture.h"

namespace {

class SubwayBoardTest : public PropTest {
protected:
    void SetUp() override {
        PropTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(UseBank(477));
    }
    CGimSubwayBoard* MakeBoards(int32_t kindList, int32_t hp) {
        auto* boards =
            Place<CGimSubwayBoard>("CGimSubwayBoard", {Base(0.0f, 0.0f, kindList), ToolMxePumpBlockBytes({hp})});
        EXPECT_NE(boards, nullptr);
        // Only the board object is waited for; its boards may still be loading, so tests that need
        // them running wait for the last board as well.
        if (boards) EXPECT_TRUE(stepper.StepUntil([&] { return boards->GetStep() == 2; }, 5));
        return boards;
    }
};

TEST_F(SubwayBoardTest, TheKindListChoosesTheSideAndEveryBoardIsListed) {
    struct Case {
        int32_t kindList;
        int32_t first, count;
    };
    // Kind 2 makes boards 0 to 3 and kind 1 makes boards 4 to 7. With 0 or 3 the object is still
    // placed but has no boards.
    const Case cases[] = {{2, 0, 4}, {1, 4, 4}, {0, 0, 0}, {3, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kindList);
        const int32_t before = CGimMgr::GetCount();
        CGimSubwayBoard* boards = MakeBoards(c.kindList, 5);
        ASSERT_NE(boards, nullptr);
        EXPECT_EQ(boards->IsBreakable(), 0);
        EXPECT_EQ(GimBlockWord(boards->GetParamBlock(), GIM_PARAM_BREAKABLE), 0);
        ASSERT_EQ(boards->GetBoardCount(), c.count);
        // The object is listed along with its boards, so kind 2 adds 1 + 4 = 5 to the count.
        EXPECT_EQ(CGimMgr::GetCount(), before + 1 + c.count);
        for (int32_t i = 0; i < c.count; ++i) {
            CGimSubwayBoardPart* board = boards->GetBoard(i);
            // GetBoard counts within the side, GetBoardIndex over both sides: with kind 1,
            // GetBoard(2) is board 6.
            EXPECT_EQ(board->GetBoardIndex(), c.first + i);
            EXPECT_EQ(board->GetSlotNo(), c.kindList);
            EXPECT_EQ(board->GetHp(), 5);
            EXPECT_EQ(GimBlockFloat(board->GetParamBlock(), GIM_PARAM_WORLD_POSITION + 8),
                      CGimSubwayBoard::BoardPoint(c.first + i)[2]);
        }
        delete boards->GetParent();
        Frame();
    }
}

TEST_F(SubwayBoardTest, BoardsPlacedWithoutHitPointsBreakUnhitInTheirFirstRunningFrame) {
    CGimSubwayBoard* boards = MakeBoards(2, 0);
    ASSERT_NE(boards, nullptr);
    ASSERT_TRUE(stepper.StepUntil([&] { return boards->GetBoard(3)->GetStep() == 2; }, 5));
    // The boards reach step 2 still visible, so the break seen below happens in the next frame and
    // not while loading.
    EXPECT_EQ(boards->GetBoard(0)->GetVisible(), 1);
    Frame();
    for (int32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(boards->GetBoard(i)->GetStep(), 3) << i;
        EXPECT_EQ(boards->GetBoard(i)->GetVisible(), 0) << i;
        EXPECT_EQ(boards->GetBoard(i)->GetShotCollider(), nullptr) << i;
    }
    EXPECT_EQ(CountSound(GIM_SUBWAY_BOARD_BREAK_SOUND), 4u);
    EXPECT_EQ(CountSound(GIM_SUBWAY_BOARD_HIT_SOUND), 0u);
}

TEST_F(SubwayBoardTest, BoardsLoseHitPointsSeparately) {
    CGimSubwayBoard* boards = MakeBoards(1, 5);
    ASSERT_NE(boards, nullptr);
    ASSERT_TRUE(stepper.StepUntil([&] { return boards->GetBoard(3)->GetStep() == 2; }, 5));
    // Board 5 is the second of the side that starts at 4, so its state is read from GetBoard(1)
    // below.
    const float* point = CGimSubwayBoard::BoardPoint(5);
    ASSERT_TRUE(Shoot(point[0], point[2], 2.0f));
    Frame();
    std::vector<int32_t> hp;
    for (int32_t i = 0; i < 4; ++i) hp.push_back(boards->GetBoard(i)->GetHp());
    // Only the board that was hit loses anything: 5 - 2 = 3.
    EXPECT_THAT(hp, testing::ElementsAre(5, 3, 5, 5));
    EXPECT_EQ(boards->GetBoard(1)->GetState(), 1);
    EXPECT_EQ(CountSound(GIM_SUBWAY_BOARD_HIT_SOUND), 1u);
    // The 3 left are taken exactly, which brings the board to 0 and breaks it.
    ASSERT_TRUE(Shoot(point[0], point[2], 3.0f));
    Frame();
    EXPECT_EQ(boards->GetBoard(1)->GetStep(), 3);
    EXPECT_EQ(boards->GetBoard(0)->GetStep(), 2);
    EXPECT_EQ(CountSound(GIM_SUBWAY_BOARD_HIT_SOUND), 1u);  // the breaking shot has only the break sound
    EXPECT_EQ(CountSound(GIM_SUBWAY_BOARD_BREAK_SOUND), 1u);
    // The other side's boards (0-3) are not there to be hit.
    const float* far = CGimSubwayBoard::BoardPoint(1);
    // The aim is where board 1 would be, so a miss shows that kind 1 makes nothing there.
    EXPECT_FALSE(Shoot(far[0], far[2], 1.0f));
}

}  // namespace
