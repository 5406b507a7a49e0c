/*
 * Drives the game assignments page as an operator would: boot the board, open the page, move to a
 * line, press, and leave through EXIT. The page works on its own six value bytes, taken from the
 * settings in memory on opening and written to the stored record on exit. The tests check those
 * bytes, the screen and the record, and the last one checks the limits of a bound integer line
 * alone.
 */
#include "testmode/tcl_game_assignments.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/print_capture.h"
#include "tests/testmode/test_mode_board.h"

namespace {

// Cursor positions, not screen rows: headings count, which is why 6 (MISSION POINT SETTING) is
// skipped, but the blank row before EXIT does not.
enum { kVersus = 3, kStory = 4, kMatch = 5, kInitial = 7, kMax = 8, kAdvertise = 9, kExit = 10 };

class GameAssignmentsTest : public tmtest::TestModeBoard {
protected:
    // The settings bytes 15 to 20 as stored.
    std::vector<uint8_t> StoredAssign() {
        const std::vector<uint8_t> stored = StoredSettings();
        // The end is exclusive, giving six bytes in the order of the page's values: versus, story,
        // match count, initial point, maximum point, advertise sound.
        return std::vector<uint8_t>(stored.begin() + 15, stored.begin() + 21);
    }
    // Sets the memory copy only, so it has to run before Open for the page to pick the values up.
    // It does no clamping, which lets a case start with an initial point above the maximum.
    void Store(uint8_t initial, uint8_t maximum) {
        CBackupMgr::GetSettings()->initialMissionPoint = initial;
        CBackupMgr::GetSettings()->maxMissionPoint = maximum;
    }
    TCL_GAMEASG_MENU page_;
};

TEST_F(GameAssignmentsTest, ANewRecordShowsTheDefaults) {
    Boot();
    Open(&page_);
    EXPECT_EQ(draw_->Snapshot(),
              "                                GAME ASSIGNMENTS\n"
              "\n"
              "\n"
              "                        GAME DIFFICULTY\n"
              "                         VERSUS MODE            NORMAL\n"
              "                         STORY MODE             NORMAL\n"
              "                        MATCH COUNT             2\n"
              "                        MISSION POINT SETTING\n"
              "                         INITIAL MISSION POINT  2\n"
              "                         MAX MISSION POINT      3\n"
              "                        ADVERTISE SOUND         NORMAL\n"
              "\n"
              "                      ->EXIT\n" +
                  std::string(13, '\n') +
                  "                           SELECT WITH SERVICE BUTTON\n"
                  "\n"
                  "                              AND PRESS TEST BUTTON\n");
    // The page opens on EXIT, so a press without moving leaves it.
    EXPECT_EQ(page_.GetCursor(), kExit);
}

// The maximum runs from 1 to 6 and wraps, and the initial point runs from 1 to the current
// maximum. From 4 and 6, one step takes the maximum to 1 and pulls the initial point to 1; the
// next raises the maximum to 2 but does not bring the old 4 back.
TEST_F(GameAssignmentsTest, TheInitialMissionPointFollowsTheMaximum) {
    struct Case {
        const char* name;
        uint8_t initial, maximum;
        std::vector<int32_t> decides;  // lines decided in order
        uint8_t expectInitial, expectMaximum;
    } cases[] = {
        {"max 3 to 4 keeps 3", 3, 3, {kMax}, 3, 4},
        {"max on to 5, 6 and 1 sets 1", 3, 3, {kMax, kMax, kMax, kMax}, 1, 1},
        {"initial wraps at the maximum", 2, 2, {kInitial}, 1, 2},
        {"initial climbs to the maximum", 1, 2, {kInitial}, 2, 2},
        {"initial at max 6 wraps past 6", 6, 6, {kInitial}, 1, 6},
        {"max to 1 and back keeps 1", 4, 6, {kMax, kMax}, 1, 2},
        {"stored initial above max is lowered on entry", 5, 3, {}, 3, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Boot();
        Store(c.initial, c.maximum);
        Open(&page_);
        for (int32_t line : c.decides) DecideOn(line);
        EXPECT_EQ(page_.GetValues()[3], c.expectInitial);
        EXPECT_EQ(page_.GetValues()[4], c.expectMaximum);
        DecideOn(kExit);
        // The opener is back on top after one more tick without input.
        Tick(0);
        EXPECT_EQ(test_->GetTop(), &opener_);
        EXPECT_EQ(StoredAssign()[3], c.expectInitial);
        EXPECT_EQ(StoredAssign()[4], c.expectMaximum);
        Restart();
    }
}

TEST_F(GameAssignmentsTest, TheMaximumPullsTheInitialDownOnTheTickItChanges) {
    Boot();
    Store(3, 6);
    Open(&page_);
    ASSERT_TRUE(MoveTo(kMax));
    // No further tick follows, so the lowered value must be both stored and drawn within this one.
    Tick(kTclInputTest);  // 6 wraps to 1
    EXPECT_EQ(page_.GetValues()[4], 1);
    EXPECT_EQ(page_.GetValues()[3], 1);
    EXPECT_NE(draw_->Snapshot().find("INITIAL MISSION POINT  1"), std::string::npos);
}

// Four presses from the default show the range. Match count goes 2, 3, 4, then 1; the other two
// lines wrap from 4 to 0, with NORMAL being 2 for the versus mode and 1 for the sound.
TEST_F(GameAssignmentsTest, LinesStepUpAndWrap) {
    struct Case {
        int32_t line;
        int32_t index;  // page byte
        std::vector<uint8_t> values;
    } cases[] = {
        {kMatch, 2, {3, 4, 1, 2}},      // from 2
        {kVersus, 0, {3, 4, 0, 1}},     // from NORMAL
        {kAdvertise, 5, {2, 3, 4, 0}},  // from NORMAL
    };
    for (const Case& c : cases) {
        Boot();
        Open(&page_);
        for (uint8_t expected : c.values) {
            DecideOn(c.line);
            EXPECT_EQ(page_.GetValues()[c.index], expected) << "line " << c.line;
        }
        Restart();
    }
}

TEST_F(GameAssignmentsTest, EveryExitRewritesTheSettingsRecord) {
    Boot();
    testkit::PrintCapture capture;
    // Changed in memory behind the page's back: the exit writes the image.
    CBackupMgr::GetSettings()->storyDifficulty = 4;
    Open(&page_);
    DecideOn(kVersus);  // NORMAL to HARD
    DecideOn(kExit);
    Tick(0);
    EXPECT_EQ(test_->GetTop(), &opener_);
    EXPECT_EQ(StoredSettings(), SettingsImage());
    // Versus went from 2 to 3, story is the 4 set in memory, and the rest are defaults.
    EXPECT_EQ(StoredAssign(), (std::vector<uint8_t>{3, 4, 2, 2, 3, 1}));

    // Untouched: the record is written all the same.
    m_Eeprom->SetBytes(BACKUP_SETTINGS_ADDRESS, std::vector<uint8_t>(36, 0).data(), 36);
    // With both copies zeroed, a match with the image afterwards can only come from the write on
    // exit.
    m_Eeprom->SetBytes(BACKUP_SETTINGS_MIRROR, std::vector<uint8_t>(36, 0).data(), 36);
    Open(&page_);
    DecideOn(kExit);
    Tick(0);
    EXPECT_EQ(StoredSettings(), SettingsImage());
}

// Moving a limit past the value drags the value along and marks the line changed; a limit the
// value already satisfies leaves the mark alone. The latest limit wins, even when it puts the
// minimum above the maximum.
TEST(GameIntegerItem, LimitsPullTheBoundValueInside) {
    uint8_t value = 5;
    TCL_GAME_INTEGER_ITEM line("%d", &value, 1, 6);
    line.SetMax(4);
    EXPECT_EQ(value, 4);
    EXPECT_EQ(line.GetMax(), 4);
    EXPECT_EQ(line.IsChanged(), 1);
    line.SetChanged(0);
    line.SetMin(2);
    EXPECT_EQ(value, 4);
    EXPECT_EQ(line.IsChanged(), 0);
    line.SetMin(5);
    EXPECT_EQ(value, 5);
    EXPECT_EQ(line.GetMin(), 5);
    line.Increment();
    EXPECT_EQ(value, 5);  // max 4 below min 5: wraps to the minimum

    // Without a bound value both setters leave the limits as constructed, 1 and 6.
    TCL_GAME_INTEGER_ITEM unbound("%d", nullptr, 1, 6);
    unbound.SetMax(2);
    unbound.SetMin(3);
    EXPECT_EQ(unbound.GetMax(), 6);
    EXPECT_EQ(unbound.GetMin(), 1);
}

}  // namespace
