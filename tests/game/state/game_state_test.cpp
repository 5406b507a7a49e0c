/*
 * Checks the rules of the game state kept in the shared 40-byte records and in the settings:
 * rounds, mission points, results, entry of a second player, music, stage choice and scene
 * scoring. Slot 0 is this side's record and slot 1 the peer's. The tests write the bytes a rule
 * reads, start or end a PlayScene where the rule depends on one, and compare the answer. Most
 * rules branch on SHARED_PLAY_KIND, where 0 is story and 1 a match against a human, so a test sets
 * it before asking.
 */
#include <gmock/gmock.h>

#include <cstring>
#include <memory>
#include <set>

#include "game/app_task_system.h"
#include "game/stage/game_timer.h"
#include "graphics/xg_math.h"
#include "tests/game/state/state_fixture.h"

namespace {

using testing::HasSubstr;

// The assertion leaves only this helper, so a refused write marks the test as failed but the test
// itself runs on. The value is stored as one byte.
void SetShared(int32_t offset, int32_t value) { ASSERT_TRUE(GameState::SetByte(offset, value)); }

TEST_F(StateTest, ByteWritesLandInSlotZeroAndReadSignExtended) {
    SetShared(SHARED_AREA, 5);
    SetShared(SHARED_FLOW_PHASE, 200);
    uint8_t record[40];
    ASSERT_EQ(CNetLinkData::ReadShared(record, 0), 1);
    EXPECT_EQ(record[SHARED_AREA], 5);
    // The byte 200 is read as signed: 200 - 256 = -56. Values from 128 up therefore come back
    // negative.
    EXPECT_EQ(GameState::GetByte(SHARED_FLOW_PHASE), -56);
    // The write above went to slot 0 only, so the peer's record still reads 0.
    EXPECT_EQ(GameState::GetPeerByte(SHARED_AREA), 0);
    // Valid offsets are 0 to 39. A write outside them is refused and a read gives 0, so a caller
    // can't tell a bad offset from a stored 0.
    EXPECT_FALSE(GameState::SetByte(40, 1));
    EXPECT_EQ(GameState::GetByte(40), 0);
    EXPECT_EQ(GameState::GetByte(-1), 0);
    ASSERT_TRUE(GameState::SetWord(SHARED_ROUND_TIME, 0x89ABCDEFu));
    EXPECT_EQ(GameState::GetWord(SHARED_ROUND_TIME), 0x89ABCDEFu);
    // A word is stored with its low byte first, so the byte at its own offset is EF of 89ABCDEF.
    EXPECT_EQ(GameState::GetByte(SHARED_ROUND_TIME), static_cast<int8_t>(0xEF));
    EXPECT_FALSE(GameState::SetWord(40, 1));
    // A word takes four bytes: from 37 it would reach byte 40, one past the record, though 37
    // itself is a valid byte offset.
    EXPECT_EQ(GameState::GetWord(37), 0u);
}

TEST_F(StateTest, ResetSharedGivesTheGameDefaults) {
    Settings()->initialMissionPoint = 4;
    Settings()->maxMissionPoint = 6;  // an initial point is never above the maximum
    ASSERT_EQ(CNetLinkData::ResetShared(0), 1);
    uint8_t record[40];
    CNetLinkData::ReadShared(record, 0);
    // Bytes not named below must be 0, since the comparison covers the whole record. Byte 20 takes
    // the initial mission point from the settings, here 4.
    uint8_t expected[40] = {};
    expected[0] = expected[1] = expected[2] = 0xFF;
    expected[9] = expected[11] = expected[12] = expected[18] = 1;
    expected[20] = 4;
    expected[28] = 0xFF;
    EXPECT_EQ(std::memcmp(record, expected, 40), 0);
}

TEST_F(StateTest, MissionPointsClampAndReportTheClamp) {
    struct Case {
        int32_t start, delta, max, stored;
        bool result;
    };
    // The result is false only when the sum had to be cut. 6 + 1 with maximum 6 stores 6 and gives
    // false, while 0 + 3 with maximum 3 lands exactly on the limit and gives true. The same holds
    // at the bottom: 1 - 1 gives true, 0 - 1 gives false.
    const Case cases[] = {
        {6, 1, 6, 6, false}, {2, -3, 6, 0, false}, {3, 2, 6, 5, true},   {0, -1, 3, 0, false},
        {3, 0, 3, 3, true},  {1, -1, 3, 0, true},  {2, 10, 3, 3, false}, {0, 3, 3, 3, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.start << " + " << c.delta << " max " << c.max);
        Settings()->maxMissionPoint = static_cast<uint8_t>(c.max);
        GameState::SetMissionPoint(c.start);
        EXPECT_EQ(GameState::AddMissionPoint(c.delta), c.result);
        EXPECT_EQ(GameState::GetMissionPoint(), c.stored);
    }
}

TEST_F(StateTest, RoundsAndTheWinsThatDecideAMatch) {
    GameState::SetRound(2);
    GameState::AddRound(2);
    EXPECT_EQ(GameState::GetRound(), 4);
    // The wins are set to nonzero values first, so the reset to 0 is seen. Rounds start again at
    // 1, not at 0.
    SetShared(SHARED_WINS0, 2);
    SetShared(SHARED_WINS1, 1);
    GameState::ResetRounds();
    EXPECT_EQ(GameState::GetRound(), 1);
    EXPECT_EQ(GameState::GetByte(SHARED_WINS0), 0);
    EXPECT_EQ(GameState::GetByte(SHARED_WINS1), 0);

    Settings()->matchCount = 3;
    struct Case {
        int32_t kind, wins0, wins1;
        bool decided;
    };
    // A side has to reach the match count itself: with 3 needed, 2:2 is open although four rounds
    // were won, and 1:3 is decided. Kind 2 ignores the setting and needs a single win.
    const Case cases[] = {
        {1, 2, 2, false}, {1, 3, 0, true}, {1, 1, 3, true},  {0, 3, 2, true},
        {2, 1, 0, true},  {2, 0, 1, true}, {2, 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " wins " << c.wins0 << ":" << c.wins1);
        SetShared(SHARED_PLAY_KIND, c.kind);
        SetShared(SHARED_WINS0, c.wins0);
        SetShared(SHARED_WINS1, c.wins1);
        EXPECT_EQ(GameState::GetMatchCount(), c.kind == 2 ? 1 : 3);
        EXPECT_EQ(GameState::IsMatchDecided(), c.decided);
    }
}

TEST_F(StateTest, ResultKindsAgainstAHuman) {
    Settings()->matchCount = 2;
    struct Case {
        int32_t code, wins0;  // wins0 2 decides the match
        int32_t side0, side1;
    };
    // Each row gives the kind for both sides. Codes 1 and 2 mirror each other, as do 3 and 4, with
    // 5 for the winner. A loser's 1 becomes 2 once the match is decided, while the 3 of codes 3
    // and 4 is tested only in an open match. Code 5 gives both sides the loser's kind, and codes
    // outside 1 to 5 give 4.
    const Case cases[] = {
        {0, 0, 4, 4}, {1, 0, 5, 1}, {1, 2, 5, 2}, {2, 0, 1, 5}, {2, 2, 2, 5},  {3, 0, 5, 3},
        {4, 0, 3, 5}, {5, 0, 1, 1}, {5, 2, 2, 2}, {6, 0, 4, 4}, {-1, 0, 4, 4},
    };
    SetShared(SHARED_PLAY_KIND, 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "code " << c.code << " wins " << c.wins0);
        // The end code and the wins are both read when the kind is asked for, so both are written
        // before the two calls.
        SetShared(SHARED_ROUND_END, c.code);
        SetShared(SHARED_WINS0, c.wins0);
        EXPECT_EQ(GameState::GetResultKind(0), c.side0);
        EXPECT_EQ(GameState::GetResultKind(1), c.side1);
    }
    EXPECT_EQ(GameState::GetResultKind(2), 4);
}

// The function takes the state and both reasons as arguments, so this test needs neither the
// fixture nor a running scene.
TEST(GameStateResult, StoryKindsByEndStateAndReason) {
    struct Case {
        int32_t state, reason, side0, side1;
    };
    // The winning side gets 5 for a known reason, and the reason picks the other side's kind. A
    // clear with reason 6 gives 5 and 3, a failure with reason 3 gives 3 and 5. Clear reasons 0
    // and 15 and fail reason 9 give 4 to both.
    const Case cases[] = {
        {PLAY_SCENE_CLEARED, 1, 5, 1},  {PLAY_SCENE_CLEARED, 3, 5, 1},  {PLAY_SCENE_CLEARED, 5, 5, 1},
        {PLAY_SCENE_CLEARED, 10, 5, 1}, {PLAY_SCENE_CLEARED, 6, 5, 3},  {PLAY_SCENE_CLEARED, 9, 5, 3},
        {PLAY_SCENE_CLEARED, 13, 5, 3}, {PLAY_SCENE_CLEARED, 14, 5, 3}, {PLAY_SCENE_CLEARED, 11, 5, 4},
        {PLAY_SCENE_CLEARED, 12, 5, 4}, {PLAY_SCENE_CLEARED, 0, 4, 4},  {PLAY_SCENE_CLEARED, 15, 4, 4},
        {PLAY_SCENE_FAILED, 1, 1, 5},   {PLAY_SCENE_FAILED, 2, 1, 5},   {PLAY_SCENE_FAILED, 7, 1, 5},
        {PLAY_SCENE_FAILED, 3, 3, 5},   {PLAY_SCENE_FAILED, 4, 3, 5},   {PLAY_SCENE_FAILED, 5, 3, 5},
        {PLAY_SCENE_FAILED, 8, 3, 5},   {PLAY_SCENE_FAILED, 6, 4, 5},   {PLAY_SCENE_FAILED, 9, 4, 4},
        {PLAY_SCENE_RUNNING, 1, 4, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "state " << c.state << " reason " << c.reason);
        // The reason of the other kind of end must not count.
        const int32_t clear = c.state == PLAY_SCENE_CLEARED ? c.reason : 6;
        // The running row passes 6 and 2, which would each give a result in its own end state;
        // both sides still get 4 because the scene has not ended.
        const int32_t fail = c.state == PLAY_SCENE_FAILED ? c.reason : 2;
        EXPECT_EQ(GameState::GetStoryResultKind(c.state, clear, fail, 0), c.side0);
        EXPECT_EQ(GameState::GetStoryResultKind(c.state, clear, fail, 1), c.side1);
    }
}

TEST_F(StateTest, ResultKindsInStoryFollowTheRunningScene) {
    SetShared(SHARED_PLAY_KIND, 0);
    // Against a human this code would give 5 and 1. In story it only says that the round has
    // ended, and the kinds come from the scene's end state.
    SetShared(SHARED_ROUND_END, 1);
    struct Case {
        int32_t scene;
        bool cleared;
        int32_t reason, side0, side1;
    };
    // Scenes whose masks admit the reason: 2 plain, 0 tutorial, 1 practice,
    // 10 kind 19, 15 kind 12.
    const Case cases[] = {
        {2, true, 2, 5, 1},  {0, true, 11, 5, 4},  {1, true, 14, 5, 3},  {10, true, 13, 5, 3},
        {2, false, 8, 3, 5}, {10, false, 7, 1, 5}, {15, false, 4, 3, 5}, {2, false, 1, 1, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "scene " << c.scene << " reason " << c.reason);
        PlayScene::Start(c.scene);
        // The scene was just started, so there is no result yet despite the end code set above.
        EXPECT_EQ(GameState::GetResultKind(0), 4);
        if (c.cleared) {
            PlayScene::SetCleared(c.reason, 120.0f);
        } else {
            PlayScene::SetFailed(c.reason, 120.0f);
        }
        // A scene can refuse a reason that its mask does not admit and then stays running.
        // Stopping here keeps such a refusal from showing up as a wrong result kind.
        ASSERT_NE(PlayScene::GetState(), PLAY_SCENE_RUNNING);
        EXPECT_EQ(GameState::GetResultKind(0), c.side0);
        EXPECT_EQ(GameState::GetResultKind(1), c.side1);
    }
    // The last scene has failed, yet without a round end code the result is 4 again, so both
    // conditions are needed.
    SetShared(SHARED_ROUND_END, 0);
    EXPECT_EQ(GameState::GetResultKind(0), 4);
}

TEST_F(StateTest, EntryOpensOnlyForAStoryGameWithPoints) {
    Settings()->maxMissionPoint = 6;
    // SetEntryOpen: value 0 always closes.
    SetShared(SHARED_ENTRY_OPEN, 1);
    // Closing needs no check of the game or the points. Opening does: it is refused below with 2
    // points outside a game, and in a game with 0 points.
    EXPECT_TRUE(GameState::SetEntryOpen(0));
    EXPECT_EQ(GameState::GetByte(SHARED_ENTRY_OPEN), 0);
    SetShared(SHARED_IN_GAME, 0);
    GameState::SetMissionPoint(2);
    EXPECT_FALSE(GameState::SetEntryOpen(1));
    SetShared(SHARED_IN_GAME, 1);
    GameState::SetMissionPoint(0);
    EXPECT_FALSE(GameState::SetEntryOpen(1));
    EXPECT_EQ(GameState::GetByte(SHARED_ENTRY_OPEN), 0);
    GameState::SetMissionPoint(1);
    // The given value itself is stored, not just a flag, so 3 reads back as 3.
    EXPECT_TRUE(GameState::SetEntryOpen(3));
    EXPECT_EQ(GameState::GetByte(SHARED_ENTRY_OPEN), 3);

    struct Case {
        int32_t kind, inGame, challenges, points, scene, current;
        bool can, opens;
    };
    // The rows stand at the edges of the ranges: scene indexes 4 and 17 pass, 3 and 18 do not;
    // current scene 20 passes, 21 does not. The row with 0 points can open by its scene but does
    // not, because only OpenEntry looks at the points.
    const Case cases[] = {
        {0, 1, 0, 1, 4, 5, true, true},    {0, 1, 0, 1, 17, 5, true, true},  {0, 1, 0, 1, 3, 5, false, false},
        {0, 1, 0, 1, 18, 5, false, false}, {1, 1, 0, 1, 8, 5, false, false}, {0, 0, 0, 1, 8, 5, false, false},
        {0, 1, 1, 1, 8, 5, false, false},  {0, 1, 0, 0, 8, 5, true, false},  {0, 1, 0, 1, 8, 21, false, false},
        {0, 1, 0, 1, 8, 20, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "scene index " << c.scene << " current " << c.current << " kind " << c.kind
                                        << " points " << c.points);
        SetShared(SHARED_PLAY_KIND, c.kind);
        SetShared(SHARED_IN_GAME, c.inGame);
        SetShared(SHARED_CHALLENGES, c.challenges);
        // Both bytes are cleared for each row, so an entry opened by the row before can't pass for
        // one opened here.
        SetShared(SHARED_ENTRY_OPEN, 0);
        SetShared(SHARED_ENTRY_PENDING, 0);
        GameState::SetMissionPoint(c.points);
        PlayScene::Start(c.current);
        EXPECT_EQ(GameState::CanOpenEntry(c.scene), c.can);
        EXPECT_EQ(GameState::IsEntryPossible(c.scene), c.can);
        EXPECT_EQ(GameState::OpenEntry(c.scene), c.opens);
        EXPECT_EQ(GameState::GetByte(SHARED_ENTRY_OPEN), c.opens ? 1 : 0);
        EXPECT_EQ(GameState::GetByte(SHARED_ENTRY_PENDING), c.opens ? 1 : 0);
    }
}

TEST_F(StateTest, StageMusicByStageOrSceneKind) {
    // Against a human the area alone picks the music, one table row for each area 0 to 7.
    SetShared(SHARED_PLAY_KIND, 1);
    for (int32_t area = 0; area < 8; ++area) {
        SetShared(SHARED_AREA, area);
        EXPECT_EQ(GameState::ChooseStageBgm(), kStageMusic[area]);
    }
    SetShared(SHARED_PLAY_KIND, 0);
    // The area stays at 3 through the story rows, so the differences come from the scenes. Scene 2
    // still depends on it: 26 here, but -1 with the areas 8 to 10 below.
    SetShared(SHARED_AREA, 3);
    struct Case {
        int32_t scene, bgm;
    };
    // 13 kind 7, 19 kind 8, 20 kind 9, 21 kind 10, 6 an extra mission, 2 kind 0.
    const Case cases[] = {{13, 11}, {19, 8}, {20, 8}, {21, 9}, {6, 7}, {2, 26}};
    for (const Case& c : cases) {
        PlayScene::Start(c.scene);
        EXPECT_EQ(GameState::ChooseStageBgm(), c.bgm) << c.scene;
    }
    // In story the area runs to 10 (the tutorial's); the music table has 8
    // rows: the story's other areas keep the playing music without a word,
    // a value that is no area at all is named once.
    PlayScene::Start(2);
    // Text printed earlier is thrown away, so the check for silence covers just the loop below.
    TakePrinted();
    for (int32_t area : {8, 9, 10}) {
        SetShared(SHARED_AREA, area);
        EXPECT_EQ(GameState::ChooseStageBgm(), -1) << area;
        EXPECT_FALSE(GameState::PlayStageBgm()) << area;
    }
    EXPECT_EQ(TakePrinted(), "");
    SetShared(SHARED_AREA, -3);
    EXPECT_EQ(GameState::ChooseStageBgm(), -1);
    SetShared(SHARED_AREA, 11);
    EXPECT_EQ(GameState::ChooseStageBgm(), -1);
    // Both bad values are asked for before the output is taken: -3 uses up the single report, so
    // 11 gives -1 without a line of its own.
    const std::string printed = TakePrinted();
    EXPECT_THAT(printed, HasSubstr("area -3 is no play area"));
    EXPECT_EQ(printed.find("area 11"), std::string::npos);  // once only
}

TEST_F(StateTest, StageIdTablesAndTheVersusPick) {
    // The nine rows of the story table hold the same order, so the expected ids are written once.
    // Row 9 and index 8 lie just outside and give -1.
    const int32_t story[8] = {0, 2, 1, 6, 4, 3, 7, 5};
    for (int32_t row = 0; row < 9; ++row) {
        for (int32_t i = 0; i < 8; ++i) EXPECT_EQ(GameState::GetStoryStageId(row, i), story[i]);
    }
    EXPECT_EQ(GameState::GetStoryStageId(9, 0), -1);
    EXPECT_EQ(GameState::GetStoryStageId(0, 8), -1);
    EXPECT_EQ(GameState::GetRouteStageId(1, 0), 0);
    EXPECT_EQ(GameState::GetRouteStageId(4, 2), 0);
    EXPECT_EQ(GameState::GetRouteStageId(5, 6), 5);
    EXPECT_EQ(GameState::GetRouteStageId(8, 6), 0);
    // A row outside 0-8 reads row 0.
    for (int32_t i = 0; i < 8; ++i) EXPECT_EQ(GameState::GetRouteStageId(12, i), GameState::GetRouteStageId(0, i));
    EXPECT_EQ(GameState::GetRouteStageId(0, -1), -1);

    // The fixed seed makes the draws repeat from run to run. With seven stages left after
    // excluding 3, 200 draws are far more than enough to see each of them.
    xgSetRandState(1234, 0);
    std::set<int32_t> seen;
    for (int i = 0; i < 200; ++i) {
        const int32_t stage = GameState::PickVersusStage(3);
        EXPECT_NE(stage, 3);
        ASSERT_GE(stage, 0);
        ASSERT_LE(stage, 7);
        seen.insert(stage);
    }
    EXPECT_EQ(seen.size(), 7u);
    // The picks above do not record themselves: the last stage is still -1 until the caller stores
    // one with SetLastVersusStage.
    EXPECT_EQ(GameState::GetLastVersusStage(), -1);
    GameState::SetLastVersusStage(4);
    EXPECT_EQ(GameState::GetLastVersusStage(), 4);
}

TEST_F(StateTest, NetworkOperationModeNeedsTheNetworkSetting) {
    struct Case {
        uint8_t communication, operation;
        int32_t mode;
    };
    // The operation mode counts only while communication is on: with communication 0 a stored
    // operation mode of 1 still reads as 0.
    const Case cases[] = {{0, 1, 0}, {1, 1, 1}, {1, 0, 0}};
    for (const Case& c : cases) {
        Settings()->communication = c.communication;
        Settings()->operationMode = c.operation;
        EXPECT_EQ(GameState::GetNetworkOperationMode(), c.mode);
    }
}

TEST_F(StateTest, StagesCountedAlongARoute) {
    // Route 0 ends stages at steps 3, 6, 8, 10, 12, 13, 16, 17 and 21.
    EXPECT_EQ(GameState::CountStagesBefore(0, 2), 0);
    // Only ends before the given step count: step 3 lies before 4, which gives 1, and 3, 6 and 8
    // lie before 9, which gives 3. At step 22 all nine have passed.
    EXPECT_EQ(GameState::CountStagesBefore(0, 4), 1);
    EXPECT_EQ(GameState::CountStagesBefore(0, 9), 3);
    EXPECT_EQ(GameState::CountStagesBefore(0, 22), 9);
    EXPECT_EQ(GameState::CountStagesBefore(7, 22), 0);
    // Step 2 counts as a start although no stage ended before it. Step 4 is one because step 3
    // ended a stage, and step 5 is in the middle of that stage.
    EXPECT_TRUE(GameState::StartsStage(0, 2));
    EXPECT_TRUE(GameState::StartsStage(0, 4));
    EXPECT_FALSE(GameState::StartsStage(0, 5));
    EXPECT_EQ(GameState::CountBackToStageStart(0, 2), 0);
    // From 6 it goes back over 5 to 4, the step after the end at 3, so the distance is 2. Step 6
    // ends a stage itself but still belongs to the one that began at 4. Step 7 starts the next, so
    // its distance is 0.
    EXPECT_EQ(GameState::CountBackToStageStart(0, 6), 2);
    EXPECT_EQ(GameState::CountBackToStageStart(0, 7), 0);
    EXPECT_EQ(GameState::CountBackToStageStart(0, 4), 0);
}

TEST_F(StateTest, DefeatsEndTheSceneInStoryAndZeroLivesAgainstAHuman) {
    SetShared(SHARED_PLAY_KIND, 0);
    PlayScene::Start(2);
    // In story a defeat acts on the scene: the opponent's clears it and one's own fails it, both
    // with reason 1.
    GameState::DefeatOpponent();
    EXPECT_EQ(PlayScene::GetState(), PLAY_SCENE_CLEARED);
    EXPECT_EQ(PlayScene::GetClearReason(), 1);
    EXPECT_FLOAT_EQ(PlayScene::GetEndDelay(), 120.0f);
    // The scene is started again because the first one has already ended, and the failure is to be
    // seen on a running one.
    PlayScene::Start(2);
    GameState::DefeatSelf();
    EXPECT_EQ(PlayScene::GetState(), PLAY_SCENE_FAILED);
    EXPECT_EQ(PlayScene::GetFailReason(), 1);

    SetShared(SHARED_PLAY_KIND, 1);
    PlayScene::Start(2);
    PlayerStatus::SetLife(0, 50);
    PlayerStatus::SetLife(1, 60);
    // Against a human the scene is left alone and only the loser's pending life goes to 0. Index 0
    // is this side and 1 the opponent, so 50 stays in place until DefeatSelf.
    GameState::DefeatOpponent();
    EXPECT_EQ(PlayerStatus::GetPendingLife(1), 0);
    EXPECT_EQ(PlayerStatus::GetPendingLife(0), 50);
    GameState::DefeatSelf();
    EXPECT_EQ(PlayerStatus::GetPendingLife(0), 0);
    EXPECT_EQ(PlayScene::GetState(), PLAY_SCENE_RUNNING);
    // Both lives are raised again first, since the two defeats above left the pending values at 0
    // and KillBoth would have nothing to show.
    PlayerStatus::SetLife(0, 5);
    PlayerStatus::SetLife(1, 5);
    GameState::KillBoth();
    EXPECT_EQ(PlayerStatus::GetPendingLife(0), 0);
    EXPECT_EQ(PlayerStatus::GetPendingLife(1), 0);
    // The life words of the block to send, by position.
    EXPECT_EQ(GameState::RefLocalLife(), CNetLinkData::Get()->extraToSend);
    EXPECT_EQ(GameState::RefRemoteLife(), CNetLinkData::Get()->extraToSend + 4);
}

TEST_F(StateTest, PairEqualComparesBothSlots) {
    uint8_t peer[40] = {};
    // The whole record is written to slot 1, so the fields not named here are 0 for the peer. The
    // own choice stays at character 2, variant 1 through the test.
    auto setPeer = [&](int32_t done, int32_t chara, int32_t variant) {
        peer[SHARED_SELECT_DONE] = static_cast<uint8_t>(done);
        peer[SHARED_CHARACTER] = static_cast<uint8_t>(chara);
        peer[SHARED_VARIANT] = static_cast<uint8_t>(variant);
        CNetLinkData::WriteShared(peer, 0, 40, 1);
    };
    SetShared(SHARED_CHARACTER, 2);
    SetShared(SHARED_VARIANT, 1);
    int32_t variant = -1;
    setPeer(1, 2, 1);
    // The pair is equal when the peer has finished selecting and both character and variant match.
    // The cases below break one of the three at a time.
    EXPECT_TRUE(GameState::IsPairEqual(&variant));
    EXPECT_EQ(variant, 1);
    setPeer(0, 2, 1);
    EXPECT_FALSE(GameState::IsPairEqual(nullptr));
    setPeer(1, 2, 0);
    EXPECT_FALSE(GameState::IsPairEqual(&variant));
    // The variant is handed out even when the answer is false, and it is the peer's: 0 here, while
    // the own one is 1. A null pointer is accepted when the caller does not want it.
    EXPECT_EQ(variant, 0);
    setPeer(1, 3, 1);
    EXPECT_FALSE(GameState::IsPairEqual(nullptr));
}

TEST_F(StateTest, FinishSceneWaitsForTheEndAndScoresTheScene) {
    PlayStats::ResetAll();
    PlayStats::ResetGame();
    PlayScene::Start(2);
    PlayStats::ResetScene(0);
    // While the scene runs nothing is scored and the call returns false, so a caller can ask again
    // until the scene has ended.
    EXPECT_FALSE(GameState::FinishScene(1));
    PlayScene::SetCleared(2, 120.0f);
    PlayerStatus::SetLife(0, 100);
    NextFrame();
    EXPECT_TRUE(GameState::FinishScene(1));
    // The record read here is the one ResetScene(0) cleared above, so its values come from this
    // FinishScene.
    const SPlayStatsSceneRecord record = PlayStats::GetSceneRecord(0);
    EXPECT_EQ(record.scene, 2);
    EXPECT_EQ(record.lifeScore, 1500);
    EXPECT_EQ(record.rank, 2);
    EXPECT_EQ(record.rankBonus, 5000);
    // Without the stage timer one second counts as left: 3000 / 30 x 1.
    EXPECT_EQ(record.timeBonus, 100);
    EXPECT_FALSE(GameState::RecordCharacters(1));
}

TEST_F(StateTest, FinishSceneTakesTheStageTimersTimes) {
    // The timer hangs under a task of this system, so the system has to live until FinishScene has
    // read the times.
    std::unique_ptr<CGameTaskSystem> system(new CGameTaskSystem);
    CGameTimer* timer = CGameTimer::Create(new CGameTask(system.get()));
    ASSERT_NE(timer, nullptr);
    // The limit is in seconds and the elapsed time in frames: 30 x 60 = 1800 frames, less 600
    // elapsed, leaves the 1200 expected in the snapshot.
    GameTimerSetLimit(30.0f);
    timer->SetElapsed(600.0f);
    PlayStats::ResetAll();
    PlayStats::ResetGame();
    PlayScene::Start(2);
    PlayStats::ResetScene(0);
    PlayScene::SetCleared(2, 120.0f);
    NextFrame();
    ASSERT_TRUE(GameState::FinishScene(1));
    const SPlayStatsSnapshot s = PlayStats::GetLastSnapshot();
    EXPECT_EQ(s.remainingFrames, 1200.0f);
    EXPECT_EQ(s.elapsedFrames, 600.0f);
}

// The start values are read before the writes to Var36 at the end, which set it to 1 and then back
// to 0.
TEST_F(StateTest, GameWorkStartValues) {
    EXPECT_EQ(GameWork::GetVar3(), 1);
    EXPECT_EQ(GameWork::GetVar4(), 2);
    EXPECT_EQ(GameWork::skipEvents(), 0);
    EXPECT_EQ(GameWork::autoClear(), 0);
    EXPECT_EQ(GameWork::GetVar10(), 1);
    EXPECT_EQ(GameWork::GetVar19(), 1);
    EXPECT_FLOAT_EQ(GameWork::GetVar20(), 32.9974f);
    EXPECT_FLOAT_EQ(GameWork::GetVar30(), 1.0f);
    EXPECT_EQ(GameWork::GetVar32(), 1);
    EXPECT_EQ(GameWork::GetVar34(), 0);
    EXPECT_EQ(GameWork::GetVar23(1), 0);
    // This one is reached through a pointer to the stored value, not through a copy.
    EXPECT_EQ(*GameWork::RefVar27(), 1);
    GameWork::SetVar36On();
    EXPECT_EQ(GameWork::GetVar36(), 1);
    GameWork::SetVar36(0);
    EXPECT_EQ(GameWork::GetVar36(), 0);
}

}  // namespace
