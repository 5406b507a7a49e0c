/*
 * Runs the input and output pages of the test mode on a software board. Each test boots the board,
 * opens its page above an opener page, feeds button words through Tick or DecideOn, and then
 * compares the drawn snapshot, the cursor or the top of the page stack. The output tests follow a
 * bit further, from a line of the page to the output word of CSystemIo and from there to the bytes
 * that node 0 received, which are read a tick later than the word.
 */
#include "testmode/tcl_io_test.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/testmode/test_mode_board.h"

namespace {

// ---- INPUT TEST

class InputTestPage : public tmtest::TestModeBoard {
protected:
    // The row of the snapshot that holds the label.
    std::string Row(const std::string& label) {
        // Takes the first match in the snapshot, so a label must not occur in an earlier row. That
        // is why TEST is looked up with two blanks behind it: the bare word would match the title
        // INPUT TEST.
        const std::string snapshot = draw_->Snapshot();
        const size_t at = snapshot.find(label);
        if (at == std::string::npos) return "";
        // On the first row rfind finds no line break, and npos + 1 wraps to 0, the start of the
        // snapshot.
        const size_t begin = snapshot.rfind('\n', at) + 1;
        return snapshot.substr(begin, snapshot.find('\n', at) - begin);
    }
    TCL_INPUT_TEST_MENU page_;
};

TEST_F(InputTestPage, ShowsEveryInputAtRest) {
    Boot();
    Open(&page_);
    EXPECT_EQ(draw_->Snapshot(),
              "                                   INPUT TEST\n"
              "\n"
              "             GUN TRIGGER        OFF\n"
              "             GUN X              80\n"
              "             GUN Y              80\n"
              "             SCREEN IN          IN\n"
              "             PEDAL LEFT         OFF\n"
              "             PEDAL RIGHT        OFF\n"
              "             START              OFF\n"
              "             SERVICE            OFF\n"
              "             TEST               OFF\n" +
                  std::string(17, '\n') + "                      PRESS TEST AND SERVICE BUTTON TO EXIT\n");
    // With no selectable line there is no cursor, so SERVICE and TEST can be shown as inputs
    // without moving or deciding anything.
    EXPECT_EQ(page_.CountSelectable(), 0);
}

TEST_F(InputTestPage, EachInputShowsOnItsOwnLine) {
    // The gun rows print the high byte as two lowercase hex digits: 0x12FF reads 12, 0xFF00 reads
    // ff and 0x00FF reads 00.
    struct Case {
        const char* name;
        void (*set)(PlatformJvsNodeInputs*);
        uint32_t buttons;
        const char* label;
        const char* row;
    } cases[] = {
        {"trigger", [](PlatformJvsNodeInputs* in) { in->trigger = true; }, 0, "GUN TRIGGER",
         "             GUN TRIGGER        ON"},
        {"gun X high byte", [](PlatformJvsNodeInputs* in) { in->gunX = 0x12FF; }, 0, "GUN X",
         "             GUN X              12"},
        {"gun Y high byte", [](PlatformJvsNodeInputs* in) { in->gunY = 0xFF00; }, 0, "GUN Y",
         "             GUN Y              ff"},
        {"gun Y low byte is not shown", [](PlatformJvsNodeInputs* in) { in->gunY = 0x00FF; }, 0, "GUN Y",
         "             GUN Y              00"},
        {"off the screen", [](PlatformJvsNodeInputs* in) { in->screenIn = true; }, 0, "SCREEN IN",
         "             SCREEN IN          OUT"},
        {"left pedal", [](PlatformJvsNodeInputs* in) { in->pedalLeft = true; }, 0, "PEDAL LEFT",
         "             PEDAL LEFT         ON"},
        {"right pedal", [](PlatformJvsNodeInputs* in) { in->pedalRight = true; }, 0, "PEDAL RIGHT",
         "             PEDAL RIGHT        ON"},
        {"start", [](PlatformJvsNodeInputs* in) { in->start = true; }, 0, "START",
         "             START              ON"},
        {"service", [](PlatformJvsNodeInputs*) {}, kTclInputService, "SERVICE", "             SERVICE            ON"},
        {"test", [](PlatformJvsNodeInputs*) {}, kTclInputTest, "TEST  ", "             TEST               ON"},
    };
    Boot();
    Open(&page_);
    for (const Case& c : cases) {
        gun_ = PlatformJvsNodeInputs{};
        c.set(&gun_);
        Tick(c.buttons);
        // The value column starts at 32, after 13 blanks and a label field of 19. The check after
        // this one reads the trigger row from there, which must say OFF in each case but the
        // trigger's own.
        EXPECT_EQ(Row(c.label), c.row) << c.name;
        // Only its own line changed.
        EXPECT_EQ(Row("GUN TRIGGER").substr(32), c.label == std::string("GUN TRIGGER") ? "ON" : "OFF") << c.name;
        // Neither SERVICE nor TEST by itself may close the page.
        EXPECT_EQ(test_->GetTop(), &page_) << c.name;
        // Releases everything for one tick, so that SERVICE of one case and TEST of the next are
        // never in adjacent ticks.
        gun_ = PlatformJvsNodeInputs{};
        Tick(0);
    }
}

TEST_F(InputTestPage, OnlyTestPressedWhileServiceIsHeldLeaves) {
    struct Case {
        const char* name;
        // Button words, one per tick. A page is popped in the tick after its leave is requested,
        // so the single released tick that ends the first three cases is enough to expose a wrong
        // leave.
        std::vector<uint32_t> frames;
        bool leaves;
    } cases[] = {
        {"TEST alone", {kTclInputTest, 0}, false},
        {"SERVICE alone", {kTclInputService, 0}, false},
        {"SERVICE pressed while TEST held", {kTclInputTest, kTclInputTest | kTclInputService, 0}, false},
        {"TEST pressed while SERVICE held", {kTclInputService, kTclInputService | kTclInputTest, 0, 0}, true},
    };
    for (const Case& c : cases) {
        // A case that leaves ends with the opener on top, so every case boots and opens afresh.
        Boot();
        Open(&page_);
        for (uint32_t buttons : c.frames) Tick(buttons);
        EXPECT_EQ(test_->GetTop() == &opener_, c.leaves) << c.name;
        Restart();
    }
}

// ---- OUTPUT TEST

enum { kStartLamp = 1, kPanel = 2, kLed1 = 3, kKnock = 9, kExit = 11 };

class OutputTestPage : public tmtest::TestModeBoard {
protected:
    // Frames in which the first node was sent the recoil bit.
    int knocks_ = 0;
    // Counts frames, not pulses: a recoil bit that stayed on for two frames would add 2. The tests
    // can therefore demand a pulse of exactly one frame. A node without outputs counts as no
    // knock.
    void CountedTick(uint32_t buttons) {
        Tick(buttons);
        const std::vector<uint8_t> outputs = Board().GetOutputs(0);
        if (!outputs.empty() && (outputs[0] & 0x40)) ++knocks_;
    }
    TCL_OUTPUT_TEST_MENU page_;
};

// Opening has to clear what was left on. Of 0xFFC0 the page owns 0xFEC0, so only 0x0100 remains.
TEST_F(OutputTestPage, ShowsEveryOutputOffWithTheCursorOnExit) {
    Boot();
    CSystemIo::SetOutputWord(0xFFC0);  // left on by the game
    Open(&page_);
    EXPECT_EQ(CSystemIo::GetOutputWord() & 0xFFC0, 0x100u);  // bit 8 is none of the page's
    EXPECT_EQ(page_.GetCursor(), kExit);
    EXPECT_EQ(draw_->Snapshot(),
              "                                   OUTPUT TEST\n"
              "\n"
              "\n"
              "                      START LAMP      OFF\n"
              "                      CABINET PANEL   OFF\n"
              "                      CABINET LED 1   OFF\n"
              "                      CABINET LED 2   OFF\n"
              "                      CABINET LED 3   OFF\n"
              "                      CABINET LED 4   OFF\n"
              "                      CABINET LED 5   OFF\n"
              "                      CABINET LED 6   OFF\n"
              "                      GUN KNOCKING    OFF\n"
              "\n"
              "\n"
              "                    ->EXIT\n" +
                  std::string(11, '\n') +
                  "                           SELECT WITH SERVICE BUTTON\n"
                  "\n"
                  "                              AND PRESS TEST BUTTON\n");
}

TEST_F(OutputTestPage, EachToggleDrivesItsOutputBitAlone) {
    struct Case {
        int32_t line;
        uint32_t bit;
    } cases[] = {
        {kStartLamp, 0x80},    {kPanel, 0x8000},      {kLed1, 1u << 9},      {kLed1 + 1, 1u << 10},
        {kLed1 + 2, 1u << 11}, {kLed1 + 3, 1u << 12}, {kLed1 + 4, 1u << 13}, {kLed1 + 5, 1u << 14},
    };
    // Every bit the page drives, 0xFEC0 in sum: start lamp, panel, LEDs on bits 9 to 14, and
    // recoil. Masking with all of them shows that a toggle sets its own bit and no neighbour's.
    constexpr uint32_t kAll = 0x80 | 0x8000 | 0x7E00 | 0x40;
    Boot();
    Open(&page_);
    for (const auto& c : cases) {
        DecideOn(c.line);  // on
        Tick(0);
        EXPECT_EQ(CSystemIo::GetOutputWord() & kAll, c.bit) << "line " << c.line;
        // Gives the word one more tick to arrive at the node.
        Tick(0);
        const std::vector<uint8_t> outputs = Board().GetOutputs(0);
        ASSERT_GE(outputs.size(), 2u);
        // The node gets the low byte first: the panel's 0x8000 arrives as 0x80 in the second byte.
        EXPECT_EQ((outputs[0] | outputs[1] << 8) & kAll, c.bit) << "line " << c.line << " at the node";
        DecideOn(c.line);  // off again
        Tick(0);
        EXPECT_EQ(CSystemIo::GetOutputWord() & kAll, 0u) << "line " << c.line;
    }
}

TEST_F(OutputTestPage, EachTestPressOnGunKnockingGivesOnePulse) {
    Boot();
    Open(&page_);
    ASSERT_TRUE(MoveTo(kKnock));
    for (int press = 1; press <= 3; ++press) {
        CountedTick(kTclInputTest);
        // The released frames would reveal a pulse that lasts too long or comes twice, as the
        // count must still equal the number of presses.
        for (int i = 0; i < 5; ++i) CountedTick(0);
        EXPECT_EQ(knocks_, press);
    }
    // Held: one pulse, and SERVICE does not move the cursor off the line.
    CountedTick(kTclInputTest);
    // 80 ticks run past the point, at 60, where a held button starts to repeat, so a repeat taken
    // for a press would knock again. SERVICE goes down on every odd tick and would move the cursor
    // if TEST were not held.
    for (int i = 0; i < 80; ++i) CountedTick(kTclInputTest | (i % 2 ? kTclInputService : 0));
    CountedTick(0);
    CountedTick(0);
    EXPECT_EQ(knocks_, 4);
    EXPECT_EQ(page_.GetCursor(), kKnock);
}

TEST_F(OutputTestPage, LeavingSwitchesEverythingOffAndTheTogglesReadOffAgain) {
    Boot();
    Open(&page_);
    DecideOn(kStartLamp);
    DecideOn(kLed1 + 2);
    Tick(0);
    EXPECT_NE(CSystemIo::GetOutputWord() & 0x80, 0u);
    DecideOn(kExit);
    Tick(0);
    EXPECT_EQ(test_->GetTop(), &opener_);
    // 0xFEC0 is every bit of the page, so this covers the lamp and the LED switched on above along
    // with the rest.
    EXPECT_EQ(CSystemIo::GetOutputWord() & 0xFEC0, 0u);
    Tick(0);
    const std::vector<uint8_t> outputs = Board().GetOutputs(0);
    ASSERT_GE(outputs.size(), 2u);
    EXPECT_EQ(outputs[0] & 0x80, 0);
    // The same page object is opened again, so its toggles must have been reset and not only the
    // output bits.
    Open(&page_);
    // The blank before ON matters: the guide text holds the word BUTTON, which a search for ON
    // alone would find.
    EXPECT_EQ(draw_->Snapshot().find(" ON"), std::string::npos);
}

}  // namespace
