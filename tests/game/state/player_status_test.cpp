#include <gmock/gmock.h>

#include "tests/game/state/state_fixture.h"

namespace {

// Character status records for the tests: record id 10 has the maximum
// life 100 + 10 x level and a magazine of 6; id 11 a magazine of 12.
int32_t g_Records[2][23];
const int32_t* Lookup(int32_t id) {
    if (id == 10) return g_Records[0];
    if (id == 11) return g_Records[1];
    return nullptr;
}

class PlayerStatusTest : public StateTest {
protected:
    void SetUp() override {
        StateTest::SetUp();
        for (int32_t level = 0; level < 16; ++level) {
            g_Records[0][6 + level] = 100 + 10 * level;
            g_Records[1][6 + level] = 300 + level;
        }
        g_Records[0][22] = 6;
        g_Records[1][22] = 12;
        PlayerStatus::SetCsdLookup(Lookup);
    }
};

TEST_F(PlayerStatusTest, LivesGoToTheBlockToSendAndShowNextFrame) {
    EXPECT_EQ(PlayerStatus::MapPosition(0), 0);  // no link manager: role -1
    EXPECT_EQ(PlayerStatus::MapPosition(1), 1);
    EXPECT_EQ(PlayerStatus::MapPosition(2), 2);
    PlayerStatus::SetLife(0, 100);
    PlayerStatus::SetLife1(80);
    PlayerStatus::SetLife(2, 300);
    EXPECT_EQ(PlayerStatus::GetLife(0), 0);
    NextFrame();
    EXPECT_EQ(PlayerStatus::GetLife0(), 100);
    EXPECT_EQ(PlayerStatus::GetLife1(), 80);
    EXPECT_EQ(PlayerStatus::GetLife(2), 300);
    // The block layout: 16-bit little-endian at byte 4 x slot.
    uint8_t block[16];
    ASSERT_EQ(CNetLinkData::ReadExtra(block), 1);
    EXPECT_EQ(block[0], 100);
    EXPECT_EQ(block[4], 80);
    EXPECT_EQ(block[8], 300 & 0xFF);
    EXPECT_EQ(block[9], 300 >> 8);

    // Two hits in one frame both count; readers see them next frame.
    PlayerStatus::AddLife(0, -10);
    PlayerStatus::AddLife0(-10);
    EXPECT_EQ(PlayerStatus::GetPendingLife(0), 80);
    EXPECT_EQ(PlayerStatus::GetLife(0), 100);
    NextFrame();
    EXPECT_EQ(PlayerStatus::GetLife(0), 80);

    PlayerStatus::SetLife(0, -5);
    PlayerStatus::AddLife1(-1000);
    NextFrame();
    EXPECT_EQ(PlayerStatus::GetLife(0), 0);
    EXPECT_EQ(PlayerStatus::GetLife(1), 0);
    // No upper clamp; values beyond 16 bits wrap in the block.
    PlayerStatus::SetLife(1, 40000);
    NextFrame();
    EXPECT_EQ(PlayerStatus::GetLife(1), 40000 - 65536);

    // Positions outside 0-2 are refused.
    PlayerStatus::SetLife(3, 7);
    PlayerStatus::SetLife(-1, 7);
    NextFrame();
    ASSERT_EQ(CNetLinkData::ReadExtra(block), 1);
    EXPECT_EQ(block[12], 0);
    EXPECT_EQ(PlayerStatus::GetLife(3), 0);
    EXPECT_EQ(PlayerStatus::GetPendingLife(-1), 0);
}

TEST_F(PlayerStatusTest, MaximumLifeFollowsTheGameLevel) {
    PlayerStatus::Ref(0)->charaId = 10;
    PlayerStatus::Ref(1)->charaId = 99;  // no record
    EXPECT_EQ(GameLevelGet(), -1);
    EXPECT_EQ(PlayerStatus::GetMaxLife(0), 200);
    EXPECT_EQ(PlayerStatus::GetMaxLife(1), 0);
    PlayerStatus::SetCsdLookup(nullptr);
    EXPECT_EQ(PlayerStatus::GetMaxLife0(), 0);
    PlayerStatus::SetCsdLookup(Lookup);
    struct Case {
        int32_t level, life;
    };
    const Case cases[] = {{0, 100}, {7, 170}, {15, 250}, {16, 200}, {-2, 200}};
    for (const Case& c : cases) {
        GameLevelSet(c.level);
        EXPECT_EQ(PlayerStatus::GetMaxLife(0), c.life) << c.level;
    }
    EXPECT_EQ(PlayerStatus::GetMaxLife(5), 0);
}

TEST_F(PlayerStatusTest, CharactersResetLivesCountsAndMagazines) {
    GameLevelSet(3);
    const int32_t ids[3] = {10, 11, 10};
    PlayerStatus::SetCount(0, 5);
    PlayerStatus::SetCharacters(ids, 3);
    EXPECT_EQ(PlayerStatus::GetCount0(), 0);
    EXPECT_EQ(PlayerStatus::GetBullets0(), 6);
    EXPECT_EQ(PlayerStatus::GetBullets1(), 12);
    EXPECT_EQ(PlayerStatus::GetMagazineSize1(), 12);
    NextFrame();
    EXPECT_EQ(PlayerStatus::GetLife0(), 130);
    EXPECT_EQ(PlayerStatus::GetLife1(), 303);
    EXPECT_EQ(PlayerStatus::GetLife(2), 130);

    PlayerStatus::AddBullets0(-4);
    PlayerStatus::AddLife(1, -50);
    PlayerStatus::AddCount(1, 1);
    GameLevelSet(5);
    PlayerStatus::ResetAll();
    NextFrame();
    EXPECT_EQ(PlayerStatus::GetBullets(0), 6);
    EXPECT_EQ(PlayerStatus::GetLife1(), 305);
    EXPECT_EQ(PlayerStatus::GetLife0(), 150);
    EXPECT_EQ(PlayerStatus::GetCount(1), 0);

    // More ids than positions: the three records only.
    const int32_t many[5] = {11, 11, 11, 11, 11};
    PlayerStatus::SetCharacters(many, 5);
    EXPECT_EQ(PlayerStatus::Ref(2)->charaId, 11);
    EXPECT_EQ(PlayerStatus::Ref(3), nullptr);
}

TEST_F(PlayerStatusTest, WithoutTheSingletonRecordsAndLivesAnswerZero) {
    ASSERT_TRUE(PlayerStatus::Destroy());
    EXPECT_FALSE(PlayerStatus::Destroy());
    PlayerStatus::SetBullets(0, 5);
    EXPECT_EQ(PlayerStatus::GetBullets(0), 0);
    EXPECT_EQ(PlayerStatus::GetMaxLife(0), 0);
    EXPECT_EQ(PlayerStatus::Ref(0), nullptr);
    // Lives live in the link block but belong to the match: without it none
    // is written, and the block's own values are not read.
    PlayerStatus::SetLife(1, 9);
    PlayerStatus::AddLife0(4);
    NextFrame();
    uint8_t block[16];
    ASSERT_EQ(CNetLinkData::ReadExtra(block), 1);
    EXPECT_EQ(block[0], 0);
    EXPECT_EQ(block[4], 0);
    const uint8_t life[2] = {7, 0};
    CNetLinkData::WriteExtra(life, 0, 2);
    NextFrame();
    EXPECT_EQ(PlayerStatus::GetLife(0), 0);
    EXPECT_EQ(PlayerStatus::GetPendingLife(0), 0);
    // The slot map is no record: it answers by the link role all the same.
    EXPECT_EQ(PlayerStatus::MapPosition(1), 1);
    ASSERT_TRUE(PlayerStatus::Create());
    EXPECT_EQ(PlayerStatus::GetLife(0), 7);
    EXPECT_FALSE(PlayerStatus::Create());
}

TEST_F(StateTest, VersusLevelsFollowTheMatchAndTheSetting) {
    Settings()->versusDifficulty = 3;  // HARD
    GameLevelStartFixed();
    EXPECT_EQ(GameLevelGet(), 6);
    EXPECT_EQ(GameLevelIsDynamic(), 0);
    EXPECT_EQ(GameLevelGetStageIndex(), 0);
    struct Case {
        int32_t row, level;
    };
    const Case cases[] = {{0, 6}, {3, 9}, {7, 11}, {5, 11}, {1, 7}};
    for (const Case& c : cases) {
        GameLevelSetStage(c.row);
        EXPECT_EQ(GameLevelGet(), c.level) << c.row;
    }
    // A fixed level ignores additions.
    GameLevelAdd(2);
    EXPECT_EQ(GameLevelGet(), 7);
    // Beyond the table the last row plays, with one message.
    TakePrinted();
    GameLevelSetStage(9);
    EXPECT_EQ(GameLevelGet(), 11);
    GameLevelSetStage(12);
    EXPECT_EQ(GameLevelGetStageIndex(), 12);
    const std::string printed = TakePrinted();
    EXPECT_THAT(printed, testing::HasSubstr("versus match 9 beyond the level table"));
    EXPECT_EQ(printed.find("match 12"), std::string::npos);

    Settings()->versusDifficulty = 0;
    GameLevelStartFixed();
    EXPECT_EQ(GameLevelGet(), 0);
    GameLevelSetStage(7);
    EXPECT_EQ(GameLevelGet(), 7);
}

TEST_F(StateTest, StoryLevelMovesWithinItsRange) {
    const int32_t starts[5] = {3, 5, 7, 9, 11};
    for (int32_t d = 0; d < 5; ++d) {
        Settings()->storyDifficulty = static_cast<uint8_t>(d);
        GameLevelStartDynamic();
        EXPECT_EQ(GameLevelGet(), starts[d]);
    }
    EXPECT_EQ(GameLevelIsDynamic(), 1);
    EXPECT_EQ(GameLevelGetStageIndex(), -1);
    GameLevelAdd(2);
    GameLevelAdd(2);
    EXPECT_EQ(GameLevelGet(), 15);
    GameLevelAdd(1);
    EXPECT_EQ(GameLevelGet(), 15);
    GameLevelSet(0);
    GameLevelAdd(-1);
    EXPECT_EQ(GameLevelGet(), 0);
    GameLevelAdd(2147483647);
    EXPECT_EQ(GameLevelGet(), 15);
    // The stage row does not ask whether the level moves.
    Settings()->versusDifficulty = 3;
    GameLevelReadSettings();
    GameLevelSetStage(3);
    EXPECT_EQ(GameLevelGet(), 9);
    EXPECT_EQ(GameLevelGet2(), 9);
    GameLevelSet(4);
    EXPECT_EQ(GameLevelGet(), 4);
}

}  // namespace
