/*
 * Exercises the network assignments page on a simulated board, from the settings in memory to the
 * screen and back to the stored bytes. A test boots, optionally plants settings with Store, opens
 * the page, decides on lines by index and then reads the screen, the page or the storage. Store
 * has to come before Open, because the page takes its starting values from the settings when it
 * opens. Much of the checking concerns the operation mode line, whose visibility, greyness and
 * value depend on the other two lines.
 */
#include "testmode/tcl_network_assignments.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/support/print_capture.h"
#include "tests/testmode/test_mode_board.h"

namespace {

// Item indices on the page, used both to fetch an item and to decide on a line.
enum { kCommunication = 2, kCabinet = 3, kOperationMode = 4, kExit = 5 };

class NetworkAssignmentsTest : public tmtest::TestModeBoard {
protected:
    // Writes the settings in memory without saving them. The cabinet id counts from zero here, so
    // 0 is the cabinet shown as 1.
    void Store(uint8_t communication, uint8_t cabinetId, uint8_t operationMode) {
        BackupSettings* settings = CBackupMgr::GetSettings();
        settings->communication = communication;
        settings->cabinetId = cabinetId;
        settings->operationMode = operationMode;
    }
    TCL_ITEM* ModeLine() { return page_->GetItem(kOperationMode); }
    bool ModeShown() { return draw_->Snapshot().find("OPERATION MODE") != std::string::npos; }
    // A page as the test menu makes it; a table case makes a fresh one, since
    // a page keeps its lines' changed marks from visit to visit.
    std::unique_ptr<TCL_NETWORK_MENU> page_ = std::make_unique<TCL_NETWORK_MENU>();
};

TEST_F(NetworkAssignmentsTest, ANewRecordIsStandAloneCabinetOneWithAGreyNormalMode) {
    Boot();
    Open(page_.get());
    EXPECT_EQ(draw_->Snapshot(),
              "                               NETWORK ASSIGNMENTS\n"
              "\n"
              "\n"
              "                           COMMUNICATION    STAND-ALONE\n"
              "\n"
              "                           CABINET ID       1\n"
              "\n"
              "                           OPERATION MODE   NORMAL\n"
              "\n"
              "                         ->EXIT\n" +
                  std::string(16, '\n') +
                  "                           SELECT WITH SERVICE BUTTON\n"
                  "\n"
                  "                              AND PRESS TEST BUTTON\n");
    for (const auto& call : draw_->calls) {
        if (call.text.find("OPERATION MODE") != std::string::npos) {
            EXPECT_EQ(call.color, kTclColorGrey);
        }
    }
    // Grey is more than a colour: the cursor cannot stop on the line either.
    EXPECT_EQ(ModeLine()->IsSelectable(), 0);
}

// Hidden and grey are separate states. Cabinet 2 hides the line but keeps the stored mode, while
// STAND-ALONE greys it and resets the mode to 0. A cabinet step alone does not lift the grey:
// opened on NETWORK cabinet 2, the line is grey, and stepping to cabinet 1 only reveals it. Two
// communication steps, to STAND-ALONE and back to NETWORK, then free it.
TEST_F(NetworkAssignmentsTest, TheOperationModeFollowsCommunicationAndCabinet) {
    struct Case {
        const char* name;
        uint8_t communication, cabinetId, mode;  // stored
        std::vector<int32_t> decides;
        int32_t grey, shown;
        uint8_t expectMode;
    } cases[] = {
        {"stored EVENT on STAND-ALONE is NORMAL", 0, 0, 1, {}, 1, 1, 0},
        {"NETWORK cabinet 1 can choose", 1, 0, 1, {}, 0, 1, 1},
        {"NETWORK cabinet 2 hides it", 1, 1, 1, {}, 1, 0, 1},
        {"to NETWORK makes it selectable", 0, 0, 0, {kCommunication}, 0, 1, 0},
        {"cabinet to 2 hides it", 1, 0, 0, {kCabinet}, 0, 0, 0},
        {"back to STAND-ALONE greys and clears it", 1, 0, 1, {kCommunication}, 1, 1, 0},
        {"cabinet 2 to 1 stays grey", 1, 1, 0, {kCabinet}, 1, 1, 0},
        {"then a communication step frees it", 1, 1, 0, {kCabinet, kCommunication, kCommunication}, 0, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Restart();
        page_ = std::make_unique<TCL_NETWORK_MENU>();
        Boot();
        Store(c.communication, c.cabinetId, c.mode);
        Open(page_.get());
        for (int32_t line : c.decides) DecideOn(line);
        Tick(0);
        EXPECT_EQ(ModeLine()->IsDisable(), c.grey);
        EXPECT_EQ(ModeShown(), c.shown != 0);
        // The cursor may stop on the line only when it is both shown and not grey.
        EXPECT_EQ(ModeLine()->IsSelectable(), (c.grey == 0 && c.shown) ? 1 : 0);
        EXPECT_EQ(page_->GetOperationMode(), c.expectMode);
    }
}

TEST_F(NetworkAssignmentsTest, CabinetIdStepsOneTwoOne) {
    Boot();
    Open(page_.get());
    std::vector<int> seen;
    for (int i = 0; i < 3; ++i) {
        DecideOn(kCabinet);
        // GetCabinet gives the number as displayed, 1 or 2, not the zero-based stored id.
        seen.push_back(page_->GetCabinet());
    }
    EXPECT_EQ(seen, (std::vector<int>{2, 1, 2}));
}

TEST_F(NetworkAssignmentsTest, EveryExitSavesAndLogs) {
    Boot();
    testkit::PrintCapture capture;
    Store(0, 0, 1);  // EVENT on a stand-alone cabinet
    Open(page_.get());
    DecideOn(kExit);
    Tick(0);
    EXPECT_EQ(test_->GetTop(), &opener_);
    EXPECT_EQ(capture.CountLines("SAVE PARAM"), 1);
    std::vector<uint8_t> stored = StoredSettings();
    // The saved bytes must equal the settings in memory, so the correction to NORMAL has reached
    // both.
    EXPECT_EQ(stored, SettingsImage());
    EXPECT_EQ(stored[13], 0);
    EXPECT_EQ(stored[14], 0);
    EXPECT_EQ(stored[21], 0);  // saved as NORMAL

    Open(page_.get());
    DecideOn(kCommunication);
    DecideOn(kCabinet);
    DecideOn(kExit);
    Tick(0);
    // The capture spans both visits, so the second save brings the count to 2.
    EXPECT_EQ(capture.CountLines("SAVE PARAM"), 2);
    stored = StoredSettings();
    EXPECT_EQ(stored[13], 1);
    EXPECT_EQ(stored[14], 1);
    EXPECT_EQ(CBackupMgr::GetCabinetId(), 1);
}

}  // namespace
