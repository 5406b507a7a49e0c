/*
 * Exercises the static PlayScene interface on its built-in tables and on the progress state it
 * keeps between calls. A scene is started by number, then ended by a clear or fail reason that is
 * tested against the masks of its descriptor, after which an end delay runs down. The lookups take
 * a scene, area or character number and give descriptors, bank lists, events, overlay rows and
 * entity files. Scene numbers are route * 22 + step, so scene 32 is step 10 of route 1, and many
 * expected values in the separate tests can be checked against each other that way.
 */
#include <gmock/gmock.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "game/app_frame_timer.h"
#include "tests/game/state/state_fixture.h"

namespace {

using testing::ElementsAre;
using testing::ElementsAreArray;
using testing::HasSubstr;

// Returns the bank list as a vector for matchers. The count starts at -1, so a call that leaves it
// unwritten fails the comparison with the returned length; a refused request has length 0 and
// gives an empty vector.
std::vector<int32_t> SceneBanks(int32_t character, int32_t scene, int32_t variation) {
    int32_t out[PLAY_SCENE_MAX_BANKS];
    int32_t count = -1;
    const int32_t n = PlayScene::GetSceneBankList(character, scene, &count, out, variation);
    EXPECT_EQ(n, count);
    return std::vector<int32_t>(out, out + n);
}

TEST_F(StateTest, AReasonOutsideTheMaskIsRecordedAndTheSceneRunsOn) {
    // A reason r ends the scene when bit 1 << r is set in the mask. Clear mask 0x4 holds reason 2
    // alone, fail mask 0x104 holds reasons 2 and 8, so 14 (0x4000) and 4 (0x10) are stored without
    // ending anything.
    PlayScene::Start(2);  // clear 0x4, fail 0x104
    PlayScene::SetCleared(14, 50.0f);
    EXPECT_EQ(PlayScene::GetState(), PLAY_SCENE_RUNNING);
    EXPECT_EQ(PlayScene::GetClearReason(), 14);
    // The delay is stored together with the reason even though the scene runs on; a later call
    // replaces it, as the final 120 shows.
    EXPECT_FLOAT_EQ(PlayScene::GetEndDelay(), 50.0f);
    PlayScene::SetFailed(4, 60.0f);
    EXPECT_EQ(PlayScene::GetState(), PLAY_SCENE_RUNNING);
    EXPECT_EQ(PlayScene::GetFailReason(), 4);
    // Neither 99 nor -3 is a bit position of a 32-bit mask, so they must not match by way of a
    // wrapped shift.
    PlayScene::SetFailed(99, 60.0f);
    PlayScene::SetCleared(-3, 60.0f);
    EXPECT_EQ(PlayScene::GetState(), PLAY_SCENE_RUNNING);

    // Time-up: reason 14 is not in this clear mask, 8 is in the fail mask.
    PlayScene::SetCleared(14, 120.0f);
    PlayScene::SetFailed(8, 120.0f);
    EXPECT_EQ(PlayScene::GetState(), PLAY_SCENE_FAILED);
    EXPECT_EQ(PlayScene::GetFailReason(), 8);
    // After the end nothing changes, not even the reasons.
    PlayScene::SetCleared(2, 10.0f);
    // Reasons 2 and 1 would each end a running scene, so these calls show that the first ending
    // wins and that its reasons and delay are frozen.
    PlayScene::SetFailed(1, 10.0f);
    PlayScene::SetCleared(1, 10.0f);
    EXPECT_EQ(PlayScene::GetState(), PLAY_SCENE_FAILED);
    EXPECT_EQ(PlayScene::GetFailReason(), 8);
    EXPECT_EQ(PlayScene::GetClearReason(), 14);
    EXPECT_FLOAT_EQ(PlayScene::GetEndDelay(), 120.0f);
}

TEST_F(StateTest, ScenesEndByTheirMasks) {
    // Each row starts a scene afresh and gives it one reason. For example 0x5004 has bits 2, 12
    // and 14, so practice clears on 14 and 12 but runs on after 11, while the 0x800 of the
    // tutorial is bit 11 and ignores reason 2.
    struct Case {
        int32_t scene;
        bool clear;
        int32_t reason;
        int32_t state;
    };
    // 1 practice (0x5004 / 0x4), 0 tutorial (0x800 / 0x104), 16 kind 17
    // (0x404 / 0x104), 15 kind 12 (0x4 / 0x114), 120 kind 16 (0x40 / 0x124).
    const Case cases[] = {
        {1, true, 14, PLAY_SCENE_CLEARED},  {1, true, 12, PLAY_SCENE_CLEARED},  {1, false, 2, PLAY_SCENE_FAILED},
        {1, false, 8, PLAY_SCENE_RUNNING},  {1, true, 11, PLAY_SCENE_RUNNING},  {0, true, 11, PLAY_SCENE_CLEARED},
        {0, true, 2, PLAY_SCENE_RUNNING},   {16, true, 10, PLAY_SCENE_CLEARED}, {16, true, 14, PLAY_SCENE_RUNNING},
        {15, false, 4, PLAY_SCENE_FAILED},  {120, false, 5, PLAY_SCENE_FAILED}, {120, true, 6, PLAY_SCENE_CLEARED},
        {120, true, 2, PLAY_SCENE_RUNNING}, {7, true, 1, PLAY_SCENE_CLEARED},   {7, false, 1, PLAY_SCENE_FAILED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "scene " << c.scene << (c.clear ? " clear " : " fail ") << c.reason);
        // Start puts the state back to running. Without it a scene ended by the previous row would
        // keep its state, and the rows expecting a running scene would fail.
        PlayScene::Start(c.scene);
        if (c.clear) {
            PlayScene::SetCleared(c.reason, 120.0f);
        } else {
            PlayScene::SetFailed(c.reason, 120.0f);
        }
        EXPECT_EQ(PlayScene::GetState(), c.state);
    }
    // The practice course at time-up: cleared through reason 14.
    PlayScene::Start(1);
    // The order matters: at time-up the clear is offered first and bit 14 of 0x5004 accepts it, so
    // the later failure is not even recorded. The zero fail reason also shows that Start dropped
    // the reason left by the last row of the table.
    PlayScene::SetCleared(14, 120.0f);
    PlayScene::SetFailed(8, 120.0f);
    EXPECT_EQ(PlayScene::GetState(), PLAY_SCENE_CLEARED);
    EXPECT_EQ(PlayScene::GetFailReason(), 0);

    // Without a current scene only the forced reason ends it.
    PlayScene::Reset();
    // Reason 2 clears scene 2 through its mask, but with no scene there is no mask to find it in.
    // Reason 1 needs no mask, which is also why it ends scene 7 both ways in the table above.
    PlayScene::SetCleared(2, 120.0f);
    EXPECT_EQ(PlayScene::GetState(), PLAY_SCENE_RUNNING);
    PlayScene::SetFailed(1, 120.0f);
    EXPECT_EQ(PlayScene::GetState(), PLAY_SCENE_FAILED);
}

TEST_F(StateTest, TheEndDelayRunsDownOnceTheSceneHasEnded) {
    AppCreateFrameTimer();
    // One update takes the fixed delta times the time scale off the delay: 2.0 * 0.5 = 1.0.
    AppSetFixedFrameDelta(2.0f);
    AppEnableFixedFrameDelta();
    AppSetTimeScale(0.5f);
    PlayScene::Start(2);
    // Reason 7 (0x80) is outside clear mask 0x4, so the delay is set but must not move while the
    // scene still runs.
    PlayScene::SetCleared(7, 3.0f);
    PlayScene::Update();
    EXPECT_FLOAT_EQ(PlayScene::GetEndDelay(), 3.0f);
    PlayScene::SetCleared(2, 3.0f);
    PlayScene::Update();
    EXPECT_FLOAT_EQ(PlayScene::GetEndDelay(), 2.0f);
    // From 2 the delay goes 1, 0, -1 and then stays, although two updates are left. It stops once
    // it is below zero instead of falling to -3, so code waiting for the end can test for a
    // negative value.
    for (int i = 0; i < 5; ++i) PlayScene::Update();
    EXPECT_FLOAT_EQ(PlayScene::GetEndDelay(), -1.0f);
    // The timer belongs to this test alone, so the fixed delta is switched off and the timer
    // destroyed again before the next test runs.
    AppDisableFixedFrameDelta();
    AppDestroyFrameTimer();
}

TEST_F(StateTest, ProgressValuesAndNoneWithoutAScene) {
    // With no scene started the numeric queries answer -1 and the entry query answers null, so
    // callers have to check before they use the result as an index or pointer.
    EXPECT_EQ(PlayScene::GetCurrentNo(), -1);
    EXPECT_EQ(PlayScene::GetCurrentArea(), -1);
    EXPECT_EQ(PlayScene::GetCurrentEnemyEntry(1, 0), nullptr);
    EXPECT_EQ(PlayScene::GetCurrentKind(), -1);
    EXPECT_FALSE(PlayScene::IsCurrentNormal());
    // The sub index can be set with no scene running; Reset further down takes it back to -1.
    PlayScene::SetSubIndex(1);
    EXPECT_EQ(PlayScene::GetSubIndex(), 1);
    PlayScene::Start(5);
    PlayScene::RememberScene();
    EXPECT_TRUE(PlayScene::IsRememberedScene(5));
    PlayScene::ForgetScene();
    EXPECT_FALSE(PlayScene::IsRememberedScene(5));
    const float v[4] = {1.0f, 2.0f, 3.0f, 4.0f};
    float out[4] = {};
    // Nothing has been saved into the first vector here, so this reads its default, whose fourth
    // component is 1. The second vector is separate and goes back to zero on Reset.
    PlayScene::LoadVector(out);
    EXPECT_FLOAT_EQ(out[3], 1.0f);
    PlayScene::SaveVector2(v);
    PlayScene::LoadVector2(out);
    EXPECT_FLOAT_EQ(out[1], 2.0f);
    PlayScene::SetCounter(3);
    PlayScene::AddCounter(2);
    EXPECT_EQ(PlayScene::GetCounter(), 5);
    PlayScene::Reset();
    EXPECT_EQ(PlayScene::GetSubIndex(), -1);
    EXPECT_EQ(PlayScene::GetCurrentNo(), -1);
    // The buffer still holds the 2.0 loaded earlier, so the zero proves that the load wrote it.
    PlayScene::LoadVector2(out);
    EXPECT_FLOAT_EQ(out[1], 0.0f);

    // Drops what was printed so far, so that the search below sees only what the three refused
    // lookups print.
    TakePrinted();
    // The table has 6 routes of 22 steps, so route 6 and step 22 are the first values past each
    // end.
    EXPECT_EQ(PlayScene::GetTableValue(6, 0), -1);
    EXPECT_EQ(PlayScene::GetTableValue(0, 22), -1);
    EXPECT_EQ(PlayScene::GetTableValue(-1, 3), -1);
    const std::string printed = TakePrinted();
    // One message per process (an earlier refusal may have printed it).
    const size_t first = printed.find("refused");
    // The second search begins one character after the first hit, so only another message makes it
    // fail. With no first hit it starts at 0 and again finds nothing, which is accepted as well.
    EXPECT_EQ(printed.find("refused", first == std::string::npos ? 0 : first + 1), std::string::npos);
    // Scene 132 is 6 * 22, the first number after the last route.
    EXPECT_EQ(PlayScene::GetDesc(132), nullptr);
    EXPECT_EQ(PlayScene::GetArea(-5), -1);
    // Both outputs start at 7 so that the zeros show a failed lookup writes them; callers may read
    // them without looking at the result.
    int32_t condition = 7, points = 7;
    EXPECT_FALSE(PlayScene::GetBonusEntry(2, 3, &condition, &points));
    EXPECT_EQ(condition, 0);
    EXPECT_EQ(points, 0);
}

TEST_F(StateTest, DescriptorsOfRouteZero) {
    const SPlaySceneDesc* practice = PlayScene::GetDesc(1);
    ASSERT_NE(practice, nullptr);
    EXPECT_EQ(practice->kind, 5);
    EXPECT_EQ(practice->time, 5940);
    EXPECT_EQ(practice->clearMask, 0x5004);
    EXPECT_EQ(practice->failMask, 0x4);
    EXPECT_EQ(practice->opponent[0].character, 9);
    EXPECT_EQ(practice->opponent[0].controller, 16);
    EXPECT_THAT(practice->opponent[0].csd, ElementsAre(66, 66, 66, 66, 66, 66));
    EXPECT_EQ(PlayScene::CountSpecialEnemies(1), 1);
    EXPECT_EQ(PlayScene::CountSpecialEnemies(7), 2);
    EXPECT_EQ(PlayScene::CountSpecialEnemies(16), 0);

    // The second argument picks the side: 1 is the player's own entry, 0 the opponents'. The
    // player's character is -1, so the row itself names no fighter for that side.
    const SPlaySceneEntry* player = PlayScene::GetEnemyEntry(0, 1, 0);
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player->character, -1);
    EXPECT_EQ(player->controller, 12);
    EXPECT_EQ(player->action, 66);
    const SPlaySceneEntry* crane = PlayScene::GetEnemyEntry(14, 0, 0);
    ASSERT_NE(crane, nullptr);
    EXPECT_EQ(crane->action, 33);
    EXPECT_EQ(crane->base1, 1);
    EXPECT_THAT(crane->csd, ElementsAre(87, 88, 89, 90, 91, 92));
    // Opponent index 2 has no entry and answers null, which callers must check before they read a
    // field.
    EXPECT_EQ(PlayScene::GetEnemyEntry(14, 0, 2), nullptr);
    // The moving bases that carry the player: the ship's deck (3), and in
    // the factory's held-out mission (kind 23, scenes 39 and 61) conveyor
    // 1, which takes the player under the arm trap; the factory's fights
    // keep the player on the still floor.
    struct BaseRow {
        int32_t scene, base;
    };
    // Scenes 39 and 61 are step 17 of routes 1 and 2. Scenes 17 and 38 are the counterparts with
    // base 0, so an entry that wrongly moved every player would show up.
    for (const BaseRow& r : {BaseRow{4, 3}, BaseRow{17, 0}, BaseRow{39, 1}, BaseRow{61, 1}, BaseRow{38, 0}}) {
        SCOPED_TRACE(r.scene);
        const SPlaySceneEntry* own = PlayScene::GetEnemyEntry(r.scene, 1, 0);
        ASSERT_NE(own, nullptr);
        EXPECT_EQ(own->base1, r.base);
        EXPECT_EQ(own->base2, r.base);
    }

    EXPECT_FLOAT_EQ(PlayScene::GetCameraTargetOffset(19, 1), -40.0f);
    EXPECT_FLOAT_EQ(PlayScene::GetCameraTargetOffset(12, 1), 10.0f);
    EXPECT_FLOAT_EQ(PlayScene::GetCameraTargetOffset(71, 0), -20.0f);
    EXPECT_FLOAT_EQ(PlayScene::GetCameraTargetOffset(71, 3), 1.0f);
    EXPECT_EQ(PlayScene::GetStartDelay(21), 400);
    EXPECT_EQ(PlayScene::GetStartDelay(14), 55);
    EXPECT_EQ(PlayScene::GetLifeRecovery(18), 30);
    EXPECT_EQ(PlayScene::GetLifeRecovery(19), 40);
    // Only step 21 of a route is final, so scene 20, one step earlier, must answer false.
    EXPECT_TRUE(PlayScene::IsFinalScene(21));
    EXPECT_FALSE(PlayScene::IsFinalScene(20));
    EXPECT_TRUE(PlayScene::HasFlag4(32));  // route 1 step 10, flags 0x6
    EXPECT_FALSE(PlayScene::HasFlag4(30));
    // Row 71, the mid-stage event scene of route 3.
    EXPECT_EQ(PlayScene::GetKind(71), 26);
    // 0x86 is 0x80 plus 0x6, the flags that scene 32 has, so bit 0x4 is set in this row too.
    EXPECT_EQ(PlayScene::GetFlags(71), 0x86);
    EXPECT_EQ(PlayScene::GetEnemyEntry(71, 0, 0)->csd[3], 130);
    EXPECT_EQ(PlayScene::GetEnemyEntry(71, 0, 0)->controller, 11);
    EXPECT_EQ(PlayScene::GetRow(71)->banks[0], 269);
}

// A scene list runs from the player's character banks through area, row and opponent banks to 160,
// followed by the companion banks. Companions keep the order of the banks that bring them in: in
// scene 2 bank 475 brings 33 and the row bank 238 brings 2, and practice, which has 475 but not
// 238, ends with 33 alone.
TEST_F(StateTest, SceneBankListsWithCompanions) {
    TakePrinted();
    // Scene 2: character 0, area 0, row bank 238, opponent 9.
    EXPECT_THAT(SceneBanks(0, 2, 0), ElementsAre(106, 107, 108, 475, 232, 238, 143, 144, 145, 206, 160, 33, 2));
    const std::string printed = TakePrinted();
    EXPECT_THAT(printed, HasSubstr("Additional 475"));
    EXPECT_THAT(printed, HasSubstr("Additional 238"));
    // The tutorial (kind 4) and the practice (kind 5) have no bank 206.
    EXPECT_THAT(SceneBanks(0, 0, 0), ElementsAre(106, 107, 108, 193, 194, 160));
    EXPECT_THAT(SceneBanks(0, 1, 0), ElementsAre(106, 107, 108, 475, 232, 228, 324, 143, 144, 145, 160, 33));
    // The player's variation 1; character 3 has a companion of its own.
    EXPECT_THAT(SceneBanks(3, 13, 1),
                ElementsAre(122, 123, 126, 127, 477, 478, 235, 243, 143, 144, 145, 206, 160, 1, 34));
    // Every scene: 160 last before the companions, 206 unless kind 4 or 5,
    // an opponent of character 6 with the banks of variation 1.
    for (int32_t scene = 0; scene < PLAY_SCENE_COUNT; ++scene) {
        SCOPED_TRACE(scene);
        // The player is character 2 throughout, so banks of character 6 found below can only come
        // from an opponent.
        const std::vector<int32_t> banks = SceneBanks(2, scene, 0);
        ASSERT_FALSE(banks.empty());
        // Without a 160 this would stay 0, and the limit of 35 below would then apply to nearly
        // the whole list and fail on ordinary banks.
        size_t last = 0;
        for (size_t i = 0; i < banks.size(); ++i) {
            if (banks[i] == 160) last = i;
        }
        // Companion banks have low numbers, such as 1, 2, 33 and 34 in the lists above, so a
        // larger number here means an ordinary bank was added too late.
        for (size_t i = last + 1; i < banks.size(); ++i) EXPECT_LT(banks[i], 35);
        const int32_t kind = PlayScene::GetKind(scene);
        const bool has206 = std::find(banks.begin(), banks.end(), 206) != banks.end();
        EXPECT_EQ(has206, kind != 4 && kind != 5);
        const SPlaySceneDesc* d = PlayScene::GetDesc(scene);
        for (const SPlaySceneEntry& o : d->opponent) {
            if (o.character != 6) continue;
            // Bank 140 belongs to character 6 in variation 0, as the versus list of characters 3
            // and 6 shows; 142 stands for variation 1. Checking both catches a list that loads the
            // two variations together.
            EXPECT_NE(std::find(banks.begin(), banks.end(), 142), banks.end());
            EXPECT_EQ(std::find(banks.begin(), banks.end(), 140), banks.end());
        }
    }
    // Route 1 step 9 fights character 6.
    EXPECT_EQ(PlayScene::GetEnemyEntry(31, 0, 0)->character, 6);
    // Refused: a character, variation or scene outside the tables.
    int32_t out[PLAY_SCENE_MAX_BANKS];
    // Starts at a value no refusal gives, so that the 0 shows the count is written even when the
    // request is turned down. Characters end at 10, scenes at 131 and variations at 1.
    int32_t count = 9;
    EXPECT_EQ(PlayScene::GetSceneBankList(11, 2, &count, out, 0), 0);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(PlayScene::GetSceneBankList(0, 132, &count, out, 0), 0);
    EXPECT_EQ(PlayScene::GetSceneBankList(0, 2, &count, out, 2), 0);
}

// The vehicle body scripts the bomb car of scene 32 and the drive-ins of
// scenes 56 and 123; those rows, of kinds no route 0 row has, load the car's
// bank, or their car waits for it for the whole scene and never appears.
TEST_F(StateTest, TheCarScenesLoadTheCarsBank) {
    // These three fix that rows of both kinds exist, so the loop below cannot pass by skipping
    // everything. It still goes through the whole table, so a further row given one of these kinds
    // is checked as well.
    EXPECT_EQ(PlayScene::GetKind(32), 14);
    EXPECT_EQ(PlayScene::GetKind(56), 21);
    EXPECT_EQ(PlayScene::GetKind(123), 21);
    for (int32_t scene = 0; scene < PLAY_SCENE_COUNT; ++scene) {
        const int32_t kind = PlayScene::GetKind(scene);
        if (kind != 14 && kind != 21) continue;
        SCOPED_TRACE(scene);
        const std::vector<int32_t> banks = SceneBanks(0, scene, 0);
        EXPECT_NE(std::find(banks.begin(), banks.end(), 316), banks.end());
    }
}

TEST_F(StateTest, VersusBankLists) {
    int32_t out[PLAY_SCENE_MAX_BANKS];
    int32_t count = 0;
    // The arguments are the two characters, the area, the outputs and then one variation for each
    // character. Bank 316 follows 160 here, so the rule that only numbers below 35 come after 160
    // holds for scene lists, not for versus lists.
    const int32_t n = PlayScene::GetBankList(3, 6, 2, &count, out, 1, 0);
    EXPECT_THAT(std::vector<int32_t>(out, out + n),
                ElementsAre(122, 123, 139, 126, 127, 140, 141, 467, 468, 188, 160, 316, 1, 28));
    EXPECT_EQ(count, n);
    // GameState offers the same kind of list. Character 10 is the last valid one, and companion 26
    // comes from bank 464.
    const int32_t m = GameState::GetBankList(0, 10, 5, &count, out, 0, 1);
    EXPECT_THAT(std::vector<int32_t>(out, out + m), ElementsAre(106, 105, 107, 108, 104, 464, 465, 188, 160, 0, 26));
    // Areas end at 10, so area 11 is refused, as is variation 5 in the next call; both give a
    // length of 0.
    EXPECT_EQ(PlayScene::GetBankList(0, 1, 11, &count, out, 0, 0), 0);
    EXPECT_EQ(PlayScene::GetBankList(0, 1, 3, &count, out, 0, 5), 0);
}

TEST_F(StateTest, EventsAndOverlays) {
    SPlaySceneEventInfo info{};
    ASSERT_TRUE(PlayScene::GetEventInfo(2, 0, &info));
    EXPECT_EQ(info.pause, 1);
    EXPECT_FLOAT_EQ(info.length, 490.0f);
    EXPECT_EQ(info.bank, 238);
    EXPECT_EQ(info.dataItem, 0);
    EXPECT_EQ(info.resourceItem, 3);
    EXPECT_EQ(PlayScene::GetEventBank(2), 238);
    EXPECT_FALSE(PlayScene::HasEvent(4, 0));
    // The structure still holds the values of scene 2, pause 1 and bank 238, so the zeros below
    // show that a failed lookup clears it.
    EXPECT_FALSE(PlayScene::GetEventInfo(4, 0, &info));
    EXPECT_EQ(info.pause, 0);
    EXPECT_EQ(info.bank, 0);
    EXPECT_TRUE(PlayScene::HasEvent(19, 7));
    ASSERT_TRUE(PlayScene::GetEventInfo(19, 7, &info));
    EXPECT_FLOAT_EQ(info.length, -1.0f);
    // The event index is checked per scene: 8 does not exist for scene 19, yet the final scene 21
    // has it.
    EXPECT_FALSE(PlayScene::HasEvent(19, 8));
    EXPECT_TRUE(PlayScene::HasEvent(21, 8));
    // Route 1 plays its own event bank in step 2.
    ASSERT_TRUE(PlayScene::GetEventInfo(24, 0, &info));
    EXPECT_EQ(info.bank, 247);

    // Room for three rows of 15 values; the result is the number of rows used. Short rows are
    // padded with -1, and a full set ends with the common row.
    int32_t rows[45];
    ASSERT_EQ(PlayScene::GetOverlayRows(rows, 2, 0), 3);
    EXPECT_THAT(std::vector<int32_t>(rows, rows + 15),
                ElementsAre(206, 112, 110, 35, 13, 87, 91, 90, 68, 79, -1, 14, -1, -1, -1));
    EXPECT_THAT(std::vector<int32_t>(rows + 15, rows + 30),
                ElementsAre(232, 22, 21, 1, 0, 18, 6, 8, 2, 20, -1, -1, -1, -1, -1));
    EXPECT_THAT(std::vector<int32_t>(rows + 30, rows + 45), ElementsAreArray(kPlaySceneCommonOverlay));
    EXPECT_EQ(PlayScene::GetOverlayRows(rows, 4, 0), 1);
    // The previous call left 232 in this place. The -1 shows that rows beyond the returned count
    // are overwritten, so a reader who walks the whole buffer finds no old values.
    EXPECT_EQ(rows[15], -1);
    EXPECT_EQ(PlayScene::GetOverlayRows(rows, 4, 7), 0);
    EXPECT_EQ(PlayScene::GetOverlayRows(rows, 19, 7), 3);
    EXPECT_EQ(rows[0], rows[15]);
    EXPECT_EQ(PlayScene::GetOverlayRows(rows, 19, 8), 0);
    EXPECT_EQ(PlayScene::GetOverlayRows(rows, 21, 8), 3);
    // For event 8 of the final scene the second row is taken from the overlay7 field of its table
    // row.
    EXPECT_EQ(rows[15], PlayScene::GetRow(21)->overlay7[0]);
    EXPECT_EQ(PlayScene::GetOverlayRows(rows, -1, 0), 0);
}

TEST_F(StateTest, AreasCharactersAndFiles) {
    // These compare pointers: areas 8 and 0 share one data block, as do 9 and 2, so changing the
    // block of one area changes the other.
    EXPECT_EQ(PlayScene::GetAreaData(8), PlayScene::GetAreaData(0));
    EXPECT_EQ(PlayScene::GetAreaData(9), PlayScene::GetAreaData(2));
    EXPECT_NE(PlayScene::GetAreaData(1), PlayScene::GetAreaData(0));
    EXPECT_EQ(PlayScene::GetSceneAreaData(13), PlayScene::GetAreaData(3));
    const float* fog = PlayScene::GetAreaFog(6);
    ASSERT_NE(fog, nullptr);
    EXPECT_FLOAT_EQ(fog[0], 1.0f);
    EXPECT_FLOAT_EQ(fog[1], 0.49f);
    EXPECT_FLOAT_EQ(fog[6], 2500.0f);
    EXPECT_FLOAT_EQ(PlayScene::GetSceneFog(11)[6], 2000.0f);  // area 2, desert
    EXPECT_FLOAT_EQ(PlayScene::GetAreaFog(10)[0], 0.0f);
    // Areas run from 0 to 10; area 10 still has fog data, starting with 0, while 11 gives null.
    EXPECT_EQ(PlayScene::GetAreaFog(11), nullptr);
    EXPECT_FLOAT_EQ(PlayScene::GetAreaShaderVectors(4)[7], 4.0f);
    EXPECT_NE(PlayScene::GetAreaShadowParams(4, 1), nullptr);
    EXPECT_EQ(PlayScene::GetAreaShadowParams(4, 2), nullptr);
    const SPlaySceneEffectEntry area = PlayScene::GetAreaEffectEntry(3);
    // Scene 13 uses the data of area 3, and this bank 477 is the one that appears in its bank
    // list.
    EXPECT_EQ(area.bank, 477);
    EXPECT_EQ(area.flag, 1);
    // A bank of -1 is the answer both for area 9, which is valid but has no effect bank, and for
    // character 11, which is outside the table. The bank alone does not tell the two apart.
    EXPECT_EQ(PlayScene::GetAreaEffectEntry(9).bank, -1);
    EXPECT_EQ(PlayScene::GetCharaEffectEntry(10).bank, 104);
    EXPECT_EQ(PlayScene::GetCharaEffectEntry(11).bank, -1);
    // The result points to five values for an area and a side; both iterators come from the same
    // lookup, so they bound one range.
    EXPECT_THAT(std::vector<int32_t>(PlayScene::GetSideStart(6, 1), PlayScene::GetSideStart(6, 1) + 5),
                ElementsAre(7, 2, 0, 1, 1));
    EXPECT_EQ(PlayScene::GetSideStart(1, 2)[1], 4);
    EXPECT_EQ(PlayScene::GetSideStart(1, 0)[1], 4);
    EXPECT_EQ(PlayScene::GetSideStart(11, 1), nullptr);
    // The local variant takes its area from the shared byte, so the byte must be set first. Area
    // 12 is out of range and turns the answer into null.
    GameState::SetByte(SHARED_AREA, 7);
    EXPECT_EQ(PlayScene::GetLocalSideStart(2)[3], 3);
    GameState::SetByte(SHARED_AREA, 12);
    EXPECT_EQ(PlayScene::GetLocalSideStart(1), nullptr);
    EXPECT_EQ(PlayScene::GetCompanionBank(464), 26);
    EXPECT_EQ(PlayScene::GetCompanionBank(465), -1);

    const char* files[50];
    // Fills every slot with a marker so that leftovers can be told from written entries. The
    // lookup sets the unused slots to null up to the given capacity, which is why slot 49 is
    // checked with only two files found.
    for (const char*& f : files) f = "stale";
    int32_t count = 0;
    EXPECT_EQ(PlayScene::GetSceneEntityFiles(14, 50, &count, files), 2);
    EXPECT_EQ(count, 2);
    EXPECT_STREQ(files[0], "mid_7_01.mxe");
    EXPECT_STREQ(files[1], "crane.mxe");
    EXPECT_EQ(files[49], nullptr);
    EXPECT_EQ(PlayScene::GetAreaEntityFiles(10, 50, &count, files), 0);
    // The slot held a file name from the call before, so null shows that an empty list also clears
    // the array.
    EXPECT_EQ(files[0], nullptr);
    EXPECT_EQ(PlayScene::GetAreaEntityFiles(5, 50, &count, files), 1);
    EXPECT_STREQ(files[0], "stage_boss_01.mxe");
    EXPECT_EQ(PlayScene::GetSceneEntityFiles(-1, 50, &count, files), 0);
    // Lists of the named size hold every scene's and area's files.
    for (int32_t scene = 0; scene < PLAY_SCENE_COUNT; ++scene)
        EXPECT_LE(PlayScene::GetSceneEntityFiles(scene, 50, &count, files), PLAY_SCENE_MAX_ENTITY_FILES) << scene;
    for (int32_t area = 0; area < PLAY_SCENE_AREAS; ++area)
        EXPECT_LE(PlayScene::GetAreaEntityFiles(area, 50, &count, files), PLAY_SCENE_MAX_ENTITY_FILES) << area;
}

// Each route step by step: its scenes, their kinds, the stage ends and
// what every scene needs to be built.
TEST_F(StateTest, EveryRouteWalkedStepByStep) {
    // Rows are routes and columns are steps, so kinds[2][12] = 21 describes scene 2 * 22 + 12 =
    // 56. A changed scene table needs the same change here and in the times below.
    const int32_t kinds[6][22] = {
        {4, 5, 0, 2, 1, 1, 20, 15, 25, 1, 19, 1, 6, 7, 11, 12, 17, 1, 24, 8, 9, 10},
        {4, 5, 0, 2, 3, 18, 1, 1, 1, 7, 14, 1, 1, 11, 12, 17, 1, 23, 24, 8, 9, 10},
        {4, 5, 0, 2, 1, 1, 7, 25, 1, 1, 1, 1, 21, 11, 12, 17, 1, 23, 24, 8, 9, 10},
        {4, 5, 0, 2, 3, 26, 3, 18, 1, 1, 7, 1, 1, 22, 11, 12, 17, 1, 24, 8, 9, 10},
        {4, 5, 0, 2, 1, 1, 20, 25, 1, 1, 19, 1, 6, 7, 11, 12, 17, 1, 24, 8, 9, 10},
        {4, 5, 0, 2, 1, 26, 1, 1, 22, 7, 16, 25, 1, 21, 11, 12, 17, 1, 24, 8, 9, 10},
    };
    const int32_t times[6][22] = {
        {18000, 5940, 1800, 1200, 3000, 1200, 1200, 1200, 1800, 2100, 900,
         1800,  3600, 3600, 1800, 1200, 2160, 1200, 3600, 3600, 3600, 3600},
        {18000, 5940, 1800, 1200, 2100, 1200, 1800, 1800, 1200, 3000, 1200,
         3600,  1800, 1800, 1200, 2100, 1800, 1200, 3600, 3600, 3600, 3600},
        {18000, 5940, 1800, 1200, 3600, 1800, 3600, 1800, 2400, 1800, 1800,
         2400,  300,  1800, 1200, 2220, 1500, 1200, 3600, 3600, 3600, 3600},
        {18000, 5940, 1800, 1200, 1800, 1200, 2100, 1200, 1800, 900,  3600,
         3600,  1800, 600,  1800, 1200, 1920, 1800, 3600, 3600, 3600, 3600},
        {18000, 5940, 1800, 1200, 3000, 1200, 1200, 1800, 2400, 1800, 900,
         1800,  3600, 3600, 1800, 1200, 1980, 1800, 3600, 3600, 3600, 3600},
        {18000, 5940, 1800, 1200, 1800, 1200, 3000, 1800, 600,  3600, 1200,
         1800,  2400, 300,  1800, 1200, 2280, 1500, 3600, 3600, 3600, 3600},
    };
    // Each route owns one unbroken range of event banks, and the ranges follow each other without
    // gaps: 238 to 246, 247 to 256 and so on up to 292.
    const int32_t firstBank[6] = {238, 247, 257, 266, 275, 284};
    const int32_t lastBank[6] = {246, 256, 265, 274, 283, 292};
    for (int32_t route = 0; route < 6; ++route) {
        int32_t stages = 0;
        for (int32_t step = 0; step < 22; ++step) {
            SCOPED_TRACE(testing::Message() << "route " << route << " step " << step);
            const int32_t scene = PlayScene::GetTableValue(route, step);
            // Asserted, not just expected, because every later check in this step reads the row
            // found under this number.
            ASSERT_EQ(scene, route * 22 + step);
            const SPlaySceneDesc* d = PlayScene::GetDesc(scene);
            ASSERT_NE(d, nullptr);
            EXPECT_EQ(d->kind, kinds[route][step]);
            EXPECT_EQ(d->time, times[route][step]);
            EXPECT_GE(d->area, 0);
            EXPECT_LE(d->area, 10);
            EXPECT_NE(d->file1, nullptr);
            // The expression on the right is the value that must not occur. The listed kinds must
            // lack bit 2, since they clear by other reasons, such as 11 for kind 4 or 6 for kind
            // 16; all other kinds must have it.
            EXPECT_NE(d->clearMask & 0x4,
                      d->kind == 4 || d->kind == 16 || d->kind == 18 || d->kind == 19 || d->kind == 20 || d->kind == 23
                          ? 0x4
                          : 0);
            EXPECT_EQ(PlayScene::IsFinalScene(scene), step == 21);
            const SPlaySceneRow* row = PlayScene::GetRow(scene);
            if (step == 2 || step == 3) EXPECT_EQ(row->banks[0], firstBank[route]);
            if (step >= 18) EXPECT_EQ(row->banks[0], lastBank[route]);
            // The steps in between may use any bank of their route, as scene 71 does with 269
            // inside 266 to 274. Steps 0 and 1 are left out of the range checks.
            if (step >= 4 && step <= 17) {
                EXPECT_GE(row->banks[0], firstBank[route]);
                EXPECT_LE(row->banks[0], lastBank[route]);
            }
            // Normal scenes carry bonuses, extra missions none.
            int32_t condition = 0, points = 0;
            // The result is ignored on purpose: what counts is what the outputs hold afterwards,
            // whether or not an entry was found.
            PlayScene::GetBonusEntry(scene, 0, &condition, &points);
            if (!PlayScene::IsNormal(scene)) EXPECT_EQ(condition, 0);
            if (PlayScene::IsNormal(scene) && step >= 2) EXPECT_GT(points, 0);
            for (const SPlaySceneEntry& o : d->opponent) {
                EXPECT_GE(o.character, -1);
                EXPECT_LE(o.character, 10);
            }
            // The route number doubles as the player's character here, so the walk builds lists
            // for characters 0 to 5.
            EXPECT_FALSE(SceneBanks(route, scene, 0).empty());
            int32_t count = 0;
            const char* files[50];
            EXPECT_GE(PlayScene::GetSceneEntityFiles(scene, 50, &count, files), 1);
            stages += PlayScene::IsLastOfStage(scene) ? 1 : 0;
        }
        EXPECT_GE(stages, 7) << route;
        // The count covers steps below the second argument, so 22 takes in the whole route and
        // must agree with the stage ends added up above.
        EXPECT_EQ(GameState::CountStagesBefore(route, 22), stages) << route;
    }
    // Shared steps share route 0's scene designs.
    EXPECT_EQ(PlayScene::GetDesc(22 * 3 + 19), PlayScene::GetDesc(19));
    EXPECT_NE(PlayScene::GetRow(22 * 3 + 19), PlayScene::GetRow(19));
}

}  // namespace
