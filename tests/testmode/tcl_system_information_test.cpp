/*
 * Drives the system information page over a machine made of fixture files, canned program answers
 * and a board record, and checks the drawn rows as text. A test that changes the machine writes it
 * out before it calls OpenPage, so that the new page meets the change. The later tests work the
 * hidden editor: enough SERVICE presses and then TEST open it, SERVICE steps the value behind the
 * arrow, and TEST goes from region to model type and then saves. The depth of test_ is 1 while the
 * page is open and 0 once TEST has left it.
 */
#include "testmode/tcl_system_information.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/testmode/tcl_machine_kit.h"

namespace {

using tclkit::kService;
using tclkit::kTest;

class SystemInformationTest : public tclkit::MachinePageTest {
protected:
    // Opens a fresh page over the current fixture and records.
    void OpenPage() {
        while (test_.GetDepth() > 0) test_.Pop();
        Context();
        // test_ keeps a raw pointer to the open page, so it is emptied above before this
        // assignment destroys the previous one.
        page_ = std::make_unique<TCL_SYSTEM_INFORMATION_MENU>();
        Open(page_.get());
    }
    // Colour of the first recorded text call that holds the text anywhere in it. Zero means that
    // no call held it.
    uint32_t RowColour(const std::string& text) {
        for (const auto& call : draw_.calls) {
            if (call.kind == "text" && call.text.find(text) != std::string::npos) return call.color;
        }
        return 0;
    }

    // Owned here and not by test_: a page that TEST has left still exists and can be pushed again.
    std::unique_ptr<TCL_SYSTEM_INFORMATION_MENU> page_;
};

TEST_F(SystemInformationTest, ListsTheMachineFromTheBoardRecordAndTheSystemFiles) {
    std::memcpy(Board()->serial, "AAVE-01A12345678", 16);
    Board()->modelType = 7;
    OpenPage();
    EXPECT_EQ(Row("SERIAL NO."), "SERIAL NO.     AAVE-01A12345678");
    EXPECT_EQ(Row("KERNEL VERSION"), "KERNEL VERSION 2.6.11-sample");
    EXPECT_EQ(Row("BOOT VERSION"), "BOOT VERSION   1.02(BUILD 0003)");
    EXPECT_EQ(Row("REGION"), "REGION         JP");
    EXPECT_EQ(Row("MODEL TYPE"), "MODEL TYPE     7");
    EXPECT_EQ(Row("MEMORY SIZE"), "MEMORY SIZE    503 MB");
    EXPECT_EQ(Row("CPU MODEL"), "CPU MODEL      3.00");
    EXPECT_EQ(Row("STORAGE MODEL"), "STORAGE MODEL  SAMPLE-DISK 40GB");
    EXPECT_EQ(Row("STORAGE SIZE"), "STORAGE SIZE   38166 MB");
    EXPECT_EQ(Row("BIOS VERSION"), "BIOS VERSION   05.43.02.75.00");
    EXPECT_NE(Row("SOUND BOARD"), "");
    EXPECT_NE(draw_.Snapshot().find("Intel Corporation"), std::string::npos);
    EXPECT_NE(Row("BASE BOARD"), "");
    EXPECT_NE(Row("FIRM VERSION"), "");
    EXPECT_EQ(Row("PRESS TEST TO EXIT"), "PRESS TEST TO EXIT");
    // Titles first, values in the order of the page.
    const std::string snapshot = draw_.Snapshot();
    EXPECT_LT(snapshot.find("SYSTEM INFORMATION"), snapshot.find("MOTHER BOARD"));
    EXPECT_LT(snapshot.find("CPU MODEL"), snapshot.find("STORAGE DEVICE"));
    EXPECT_LT(snapshot.find("GRAPHIC BOARD"), snapshot.find("SOUND BOARD"));
    EXPECT_EQ(page_->CountSelectable(), 0);
}

// One change to the default machine and the row it must affect. The changes are lambdas without
// captures, as a plain function pointer needs, so they reach the machine through the two
// arguments.
struct FixtureCase {
    const char* name;
    void (*change)(ToolOsFixture* os, AmSysDataBoardRecord* board);
    const char* row;       // the row that starts with this text
    const char* expected;  // what it reads ("" when the row is hidden)
};

TEST_F(SystemInformationTest, ValuesFollowTheMachine) {
    const FixtureCase cases[] = {
        {"Celeron",
         [](ToolOsFixture* os, AmSysDataBoardRecord*) {
             os->cpuinfo = "model name\t: Intel(R) Celeron(R) CPU 2.80GHz\n";
         },
         "CPU MODEL", "CPU MODEL      2.80"},
        {"another processor",
         [](ToolOsFixture* os, AmSysDataBoardRecord*) { os->cpuinfo = "model name\t: AMD Athlon(tm) 64\n"; },
         "CPU MODEL", "CPU MODEL      UNKNOWN"},
        {"no processor information", [](ToolOsFixture* os, AmSysDataBoardRecord*) { os->cpuinfo = ""; }, "CPU MODEL",
         "CPU MODEL      UNKNOWN"},
        {"no boot version", [](ToolOsFixture* os, AmSysDataBoardRecord*) { os->bootVersion = ""; }, "BOOT VERSION",
         "BOOT VERSION   0.00(BUILD 0000)"},
        {"a two-digit major", [](ToolOsFixture* os, AmSysDataBoardRecord*) { os->bootVersion = "1A0B00FF\n"; },
         "BOOT VERSION", "BOOT VERSION   1A.0B(BUILD 00FF)"},
        {"region US", [](ToolOsFixture*, AmSysDataBoardRecord* board) { board->region = 1; }, "REGION",
         "REGION         US"},
        {"region EX", [](ToolOsFixture*, AmSysDataBoardRecord* board) { board->region = 2; }, "REGION",
         "REGION         EX"},
        {"a region out of range", [](ToolOsFixture*, AmSysDataBoardRecord* board) { board->region = 5; }, "REGION",
         "REGION         Unknown"},
        {"a model type out of range shows its number",
         [](ToolOsFixture*, AmSysDataBoardRecord* board) { board->modelType = 12; }, "MODEL TYPE", "MODEL TYPE     12"},
        {"no baseboard on the bus",
         [](ToolOsFixture* os, AmSysDataBoardRecord*) {
             os->lspci = "00:1f.5 Multimedia audio controller: Intel Corporation 82801EB AC'97\n";
         },
         "BASE BOARD", ""},
        {"the baseboard without its driver",
         [](ToolOsFixture* os, AmSysDataBoardRecord*) { os->modules = "snd 1 0 - Live 0x0\n"; }, "FIRM VERSION",
         "FIRM VERSION   -.--"},
    };
    const ToolOsFixture original = os_;
    for (const FixtureCase& c : cases) {
        os_ = original;
        // Undoes what the last case did to the record; without it region 5 would still stand when
        // the model type case runs.
        amSysDataInitBoardRecord(Board());
        c.change(&os_, Board());
        ASSERT_TRUE(WriteOs());
        // An empty text stands for a missing file: the file is removed after the write, so the
        // page meets an absent file and not an empty one.
        for (const char* path : {"/proc/cpuinfo", "/boot/version"}) {
            if ((std::string(path) == "/proc/cpuinfo" && os_.cpuinfo.empty()) ||
                (std::string(path) == "/boot/version" && os_.bootVersion.empty())) {
                std::remove((dirs_.Root() + path).c_str());
            }
        }
        // Program answers are not among the written files, so each case sets them again; otherwise
        // the previous case's listing would stay in force.
        programs_.Answer("lspci", 0, os_.lspci);
        programs_.Answer("lsmod", 0, os_.modules);
        OpenPage();
        EXPECT_EQ(Row(c.row), c.expected) << c.name;
        if (std::string(c.name) == "the baseboard without its driver") {
            // A missing driver must not cost the page its serial, which comes from the board
            // record. The length is given so that the copy does not depend on a terminating zero.
            EXPECT_EQ(Row("SERIAL NO.     "), "SERIAL NO.     " + std::string(Board()->serial, 16)) << c.name;
            EXPECT_EQ(draw_.Snapshot().find("Unknown"), std::string::npos) << c.name;
        }
        if (std::string(c.name) == "no baseboard on the bus") {
            EXPECT_EQ(Row("FIRM VERSION"), "") << c.name;
        }
    }
}

TEST_F(SystemInformationTest, WithoutAStorageModelTheStorageBlockIsGreyAndEmpty) {
    os_.ideModel = "";
    ASSERT_TRUE(WriteOs());
    // The capacity file is left in place, so the blank size below comes from the missing model and
    // not from a missing capacity.
    std::remove((dirs_.Root() + "/proc/ide/hdb/model").c_str());
    OpenPage();
    EXPECT_EQ(Row("STORAGE MODEL"), "STORAGE MODEL");
    EXPECT_EQ(Row("STORAGE SIZE"), "STORAGE SIZE");
    EXPECT_EQ(RowColour("STORAGE DEVICE"), kTclColorGrey);
    EXPECT_EQ(RowColour("STORAGE SIZE"), kTclColorGrey);
    EXPECT_EQ(RowColour("MEMORY SIZE"), kTclColorNormal);
}

TEST_F(SystemInformationTest, TheFullServiceCountThenTestOpensTheEditorAndOneFewerLeaves) {
    // The counts stand on both sides of the limit: none, one short, exact and two over. Extra
    // presses still open the editor, so the limit is a minimum.
    for (int presses : {0, kTclSystemInformationEditorCount - 1, kTclSystemInformationEditorCount,
                        kTclSystemInformationEditorCount + 2}) {
        OpenPage();
        Press(kService, presses);
        Press(kTest);
        const bool opens = presses >= kTclSystemInformationEditorCount;
        EXPECT_EQ(test_.GetDepth(), opens ? 1 : 0) << presses;
        EXPECT_EQ(page_->IsEditing(), opens ? 1 : 0) << presses;
        if (opens) {
            EXPECT_EQ(Row("->REGION"), "->REGION         JP") << presses;
            // The value line gives way to its editor.
            EXPECT_EQ(Row("REGION"), "") << presses;
        }
    }
}

TEST_F(SystemInformationTest, EachVisitStartsWithAClosedEditorAndNoCountedPresses) {
    OpenPage();
    // One short here plus the single press after the return make exactly the full count, so a
    // counter that survived the visit would open the editor.
    Press(kService, kTclSystemInformationEditorCount - 1);
    Press(kTest);  // leaves
    ASSERT_EQ(test_.GetDepth(), 0);
    // The same page object goes back on the stack; OpenPage would build a new one and prove
    // nothing about the reset.
    test_.Push(page_.get());
    Tick(0);
    Press(kService);
    Press(kTest);
    EXPECT_EQ(test_.GetDepth(), 0) << "the earlier presses must not count";
}

TEST_F(SystemInformationTest, ServiceCyclesTheRegionAndTestMovesToTheModelType) {
    OpenPage();
    Press(kService, kTclSystemInformationEditorCount);
    Press(kTest);
    // The region starts at JP, so the third press has to wrap round to it.
    const char* regions[] = {"US", "EX", "JP"};
    for (const char* region : regions) {
        Press(kService);
        EXPECT_EQ(Row("->REGION"), std::string("->REGION         ") + region);
    }
    EXPECT_EQ(test_.GetDepth(), 1);
    Press(kTest);
    EXPECT_EQ(page_->GetEditStep(), 1);
    EXPECT_EQ(Row("REGION"), "REGION         JP");
    EXPECT_EQ(Row("->MODEL TYPE"), "->MODEL TYPE     0");
    // The editor offers 0 to 9: the tenth press gives 10 % 10 = 0. A number such as 12 can stand
    // in the record but is not reached here.
    for (int model = 1; model <= 10; ++model) {
        Press(kService);
        EXPECT_EQ(Row("->MODEL TYPE"), "->MODEL TYPE     " + std::to_string(model % 10));
    }
}

TEST_F(SystemInformationTest, ConfirmingUsAndModelThreeSavesTheBoardRecordOnceAtTheEnd) {
    backup_.StoreBoardRecord(0);
    const std::vector<uint8_t> before = Stored(AM_SYSDATA_RECORD_BOARD);
    OpenPage();
    Press(kService, kTclSystemInformationEditorCount);
    Press(kTest);
    Press(kService);  // US
    Press(kTest);
    // Byte 14 of the record is the region and byte 13 the model type. The live record already
    // holds the new region here, while the stored copy keeps its old bytes until the model type is
    // confirmed.
    EXPECT_EQ(board_[14], 1);
    EXPECT_EQ(Stored(AM_SYSDATA_RECORD_BOARD), before) << "nothing is saved before the model type";
    EXPECT_EQ(test_.GetDepth(), 1);
    Press(kService, 3);
    Press(kTest);
    EXPECT_EQ(board_[14], 1);
    EXPECT_EQ(board_[13], 3);
    EXPECT_EQ(page_->IsEditing(), 0);
    EXPECT_EQ(Row("MODEL TYPE"), "MODEL TYPE     3");
    EXPECT_EQ(Row("REGION"), "REGION         US");
    const std::vector<uint8_t> stored = Stored(AM_SYSDATA_RECORD_BOARD);
    ASSERT_EQ(stored.size(), 32u);
    EXPECT_EQ(stored[14], 1);
    EXPECT_EQ(stored[13], 3);
    // The editor is closed: TEST leaves now.
    Press(kTest);
    EXPECT_EQ(test_.GetDepth(), 0);
}

}  // namespace
