/*
 * Exercises the menu framework without a board: the controller TCL_TEST, the page stack, the line
 * kinds and the drawing. Tick turns a button word into a flag word and hands it to the top page,
 * which passes moves and decides on to its lines; Push and RequestPop change the stack, and a page
 * learns of it through enter, exit and co-exit flags in its ticks. Pages and lines are linked by
 * plain pointers to objects the test owns. A TclRecordDraw is not handed to anything: while it
 * exists, it receives what pages and lines draw.
 */
#include "testmode/tcl_menu.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/support/tcl_record_draw.h"

namespace {

// ---- controller flags

// Flags of the tick at which each input of the script was given.
std::vector<uint32_t> RunScript(const std::vector<uint32_t>& inputs, TCL_TEST& test) {
    std::vector<uint32_t> flags;
    // GetPreviousFlags is read straight after Tick and so gives the word built from this very
    // input. The result has one entry per input, and callers that use back() need a script that is
    // not empty.
    for (uint32_t input : inputs) {
        test.Tick(input);
        flags.push_back(test.GetPreviousFlags());
    }
    return flags;
}

struct FlagCase {
    const char* name;
    std::vector<uint32_t> inputs;
    uint32_t lastFlags;  // of the last tick
};

TEST(TclTestFlags, BuildsTheFlagWordFromTheButtons) {
    // Bits 0 to 5 are the held buttons, the same bits shifted by 8 are new presses, and shifted by
    // 16 presses and repeats. 0x40000000 moves down and 0x20000000 up. SERVICE, 0x10, pressed
    // after a released tick thus gives 0x10, 0x1000, 0x100000 and 0x40000000. TEST, left and right
    // have no move bit.
    const FlagCase cases[] = {
        {"first tick reports held only", {0x10}, 0x10},
        {"first tick with every button", {0x3F}, 0x3F},
        {"bits above 5 are ignored", {0, 0xFFC0}, 0},
        {"SERVICE pressed", {0, 0x10}, 0x10 | 0x1000 | 0x100000 | 0x40000000},
        {"SERVICE held on", {0, 0x10, 0x10}, 0x10},
        {"TEST pressed decides, does not move", {0, 0x20}, 0x20 | 0x2000 | 0x200000},
        {"down pressed", {0, 0x04}, 0x04 | 0x0400 | 0x040000 | 0x40000000},
        {"up pressed", {0, 0x08}, 0x08 | 0x0800 | 0x080000 | 0x20000000},
        {"right and left pressed", {0, 0x03}, 0x03 | 0x0300 | 0x030000},
        {"SERVICE held from the first tick gets no press", {0x10, 0x10}, 0x10},
        {"a release and a new press", {0, 0x10, 0, 0x10}, 0x10 | 0x1000 | 0x100000 | 0x40000000},
        {"TEST added while SERVICE held", {0, 0x10, 0x30}, 0x30 | 0x2000 | 0x200000},
    };
    for (const FlagCase& c : cases) {
        // The controller remembers the last input, so each script needs a new one.
        TCL_TEST test;
        std::vector<uint32_t> flags = RunScript(c.inputs, test);
        EXPECT_EQ(flags.back(), c.lastFlags) << c.name;
    }
}

TEST(TclTestFlags, HoldingRepeatsAfterSixtyTicksEverySixEvenPastTheCounterLimit) {
    for (uint32_t button : {0x10u, 0x20u, 0x04u}) {
        TCL_TEST test;
        // A button already down in the first tick is not reported as a press, so a released tick
        // has to come first.
        test.Tick(0);
        std::vector<int> repeats;
        std::vector<int> downs;
        for (int t = 1; t <= 400; ++t) {
            test.Tick(button);
            const uint32_t flags = test.GetPreviousFlags();
            // Shifted by 16 is the flag that repeats while the button is held.
            if (flags & (button << 16)) repeats.push_back(t);
            // The move flag must come with the press alone, or a held SERVICE would run the cursor
            // down the page.
            if (flags & 0x40000000) downs.push_back(t);
        }
        // The press in tick 1, then 60, 66, 72 and so on up to 396.
        std::vector<int> expected = {1};
        for (int t = 60; t <= 400; t += 6) expected.push_back(t);
        EXPECT_EQ(repeats, expected) << "button " << button;
        if (button == 0x20) {
            EXPECT_TRUE(downs.empty());
        } else {
            EXPECT_EQ(downs, std::vector<int>{1}) << "button " << button;
        }
    }
}

TEST(TclTestFlags, AReleaseRestartsTheDelay) {
    TCL_TEST test;
    test.Tick(0);
    // Goes beyond the first repeats at 60 and 66. If the count survived the release below, the
    // second hold would repeat before its own tick 60.
    for (int t = 0; t < 70; ++t) test.Tick(0x10);
    test.Tick(0);
    std::vector<int> repeats;
    for (int t = 1; t <= 61; ++t) {
        test.Tick(0x10);
        if (test.GetPreviousFlags() & 0x100000) repeats.push_back(t);
    }
    EXPECT_EQ(repeats, (std::vector<int>{1, 60}));
}

// ---- page stack

// A page that logs its events and the flags it was ticked with.
class LogPage : public TCL_MENU {
public:
    // Keeps the pointer, so the log must outlive the page. Several pages share one log, which is
    // how the order between them becomes visible.
    LogPage(std::vector<std::string>* log, const char* name) : log_(log), name_(name) {}
    // Logs before it calls the base class, which is what runs OnEnter, OnExit and OnCoExit. A tick
    // therefore stands in the log ahead of the event it caused, and without the base call no event
    // would be logged.
    void OnTick(uint32_t flags) override {
        lastFlags = flags;
        log_->push_back(name_ + " tick");
        TCL_MENU::OnTick(flags);
    }
    void OnEnter() override { log_->push_back(name_ + " enter"); }
    void OnExit() override { log_->push_back(name_ + " exit"); }
    void OnCoExit() override { log_->push_back(name_ + " coexit"); }
    uint32_t lastFlags = 0;

private:
    std::vector<std::string>* log_;
    std::string name_;
};

TEST(TclTestStack, PushEnterExitAndCoExitRunInOrder) {
    std::vector<std::string> log;
    LogPage root(&log, "root");
    LogPage child(&log, "child");
    TCL_TEST test;
    // Push returns the index of the new page, and Tick the depth that is left when it ends.
    EXPECT_EQ(test.Push(&root), 0);
    EXPECT_EQ(root.GetTest(), &test);
    EXPECT_EQ(test.Tick(0), 1);
    // The mask covers the enter, exit and co-exit flags, so the comparison also proves that the
    // other two are clear.
    EXPECT_EQ(root.lastFlags & 0x1C000000u, kTclFlagEnter);
    EXPECT_EQ(test.Push(&child), 1);
    EXPECT_EQ(test.Tick(0), 2);
    // Only a request: the page stays on the stack for one more tick, in which it gets the exit
    // flag.
    test.RequestPop();
    EXPECT_EQ(test.Tick(0), 1);  // child got the exit flag and is popped after it
    EXPECT_EQ(child.lastFlags & 0x1C000000u, kTclFlagExit);
    // The page underneath hears of the child's end one tick after the pop, and just once: its next
    // tick has none of the three flags.
    EXPECT_EQ(test.Tick(0), 1);
    EXPECT_EQ(root.lastFlags & 0x1C000000u, kTclFlagCoExit);
    EXPECT_EQ(test.Tick(0), 1);
    EXPECT_EQ(root.lastFlags & 0x1C000000u, 0u);
    test.RequestPop();
    EXPECT_EQ(test.Tick(0), 0);
    EXPECT_EQ(test.Tick(0), 0);  // an empty stack ticks nothing
    const std::vector<std::string> expected = {"root tick",  "root enter", "child tick", "child enter",
                                               "child tick", "child exit", "root tick",  "root coexit",
                                               "root tick",  "root tick",  "root exit"};
    EXPECT_EQ(log, expected);
}

TEST(TclTestStack, NullAndNinthPushAreRefused) {
    std::vector<std::string> log;
    std::vector<std::unique_ptr<LogPage>> pages;
    TCL_TEST test;
    EXPECT_EQ(test.Push(nullptr), -1);
    EXPECT_EQ(test.GetDepth(), 0);
    for (int i = 0; i < 9; ++i) pages.push_back(std::make_unique<LogPage>(&log, "p"));
    // The stack holds eight pages, at indexes 0 to 7.
    for (int i = 0; i < 8; ++i) EXPECT_EQ(test.Push(pages[i].get()), i);
    EXPECT_EQ(test.Push(pages[8].get()), -1);
    EXPECT_EQ(test.GetDepth(), 8);
    EXPECT_EQ(test.GetTop(), pages[7].get());
    // A refused page is not bound to the controller either.
    EXPECT_EQ(pages[8]->GetTest(), nullptr);
}

TEST(TclTestStack, OnlyTheTopPageIsDrawn) {
    TclRecordDraw draw;
    TCL_TEST test;
    // With no page on the stack, Draw gives back the position it was called with.
    EXPECT_EQ(test.Draw({3, 4}).y, 4);
    TCL_MENU bottom, top;
    TCL_ITEM a("BOTTOM"), b("TOP");
    bottom.AddItem(&a);
    top.AddItem(&b);
    test.Push(&bottom);
    test.Push(&top);
    // The end position is the row below the last line: one line from row 2 ends at 3. A bottom
    // page that was drawn too would have taken a row more.
    TCL_POINT end = test.Draw({0, 2});
    EXPECT_EQ(end.y, 3);
    EXPECT_EQ(draw.Texts(), std::vector<std::string>{"TOP"});
}

TEST(TclTestStack, ContinuousPageRunsItsChainThenLeaves) {
    std::vector<std::string> log;
    LogPage first(&log, "first"), second(&log, "second");
    TCL_CONTINUOUS_MENU chain;
    EXPECT_EQ(chain.AddPage(&first), 1);
    EXPECT_EQ(chain.AddPage(&second), 1);
    TCL_TEST test;
    // The chain page stays at the bottom of the stack and pushes its pages one at a time, the
    // first on its enter and the next on each co-exit.
    test.Push(&chain);
    test.Tick(0);  // chain enters, pushes first
    EXPECT_EQ(test.GetTop(), &first);
    test.Tick(0);
    test.RequestPop();
    test.Tick(0);  // first leaves
    test.Tick(0);  // chain's co-exit pushes second
    EXPECT_EQ(test.GetTop(), &second);
    test.Tick(0);
    test.RequestPop();
    test.Tick(0);
    // The leave is a request here too, so the chain is still on top after this tick and goes in
    // the next.
    test.Tick(0);  // chain's co-exit: nothing left, leave
    EXPECT_EQ(test.GetTop(), &chain);
    EXPECT_EQ(test.Tick(0), 0);

    // A chain takes 16 entries, and the same page may be entered more than once. AddPage answers 1
    // or 0, not an index.
    TCL_CONTINUOUS_MENU full;
    for (int i = 0; i < 16; ++i) EXPECT_EQ(full.AddPage(&first), 1);
    EXPECT_EQ(full.AddPage(&first), 0);
}

// ---- lines and cursor

TEST(TclMenuItems, AddItemStopsAtThirtyTwoAndRemoveLastItemDropsTheCursor) {
    TCL_MENU page;
    std::vector<std::unique_ptr<TCL_CURSOR_ITEM>> items;
    for (int i = 0; i < 33; ++i) items.push_back(std::make_unique<TCL_CURSOR_ITEM>("LINE"));
    EXPECT_EQ(page.AddItem(nullptr), -1);
    for (int i = 0; i < 32; ++i) EXPECT_EQ(page.AddItem(items[i].get()), i);
    EXPECT_EQ(page.AddItem(items[32].get()), -1);
    EXPECT_EQ(items[0]->GetParent(), &page);
    EXPECT_EQ(items[32]->GetParent(), nullptr);
    // All 32 lines are selectable here, so the cursor argument and the line index agree.
    EXPECT_EQ(page.SetCursor(31), 31);
    EXPECT_EQ(page.RemoveLastItem(), 31);
    EXPECT_EQ(page.GetCursor(), -1);
    EXPECT_EQ(page.SetCursor(5), 5);
    EXPECT_EQ(page.RemoveLastItem(), 30);
    EXPECT_EQ(page.GetCursor(), 5);
}

// A page of lines: 's' selectable, 'g' greyed, 'h' hidden, 'p' plain text.
struct LinePage {
    // Lines live behind unique_ptr because the page keeps their addresses, which must not change
    // while the vectors grow.
    explicit LinePage(const char* kinds) {
        for (const char* k = kinds; *k; ++k) {
            if (*k == 'p') {
                plain.push_back(std::make_unique<TCL_ITEM>("TEXT"));
                page.AddItem(plain.back().get());
                continue;
            }
            lines.push_back(std::make_unique<TCL_CURSOR_ITEM>("LINE"));
            lines.back()->SetDisable(*k == 'g');
            lines.back()->SetVisible(*k != 'h');
            page.AddItem(lines.back().get());
        }
    }
    TCL_MENU page;
    std::vector<std::unique_ptr<TCL_CURSOR_ITEM>> lines;
    std::vector<std::unique_ptr<TCL_ITEM>> plain;
};

struct CursorCase {
    const char* kinds;
    int32_t start;  // SetCursor argument
    int32_t step;   // then MoveCursor with this (0: none)
    int32_t expected;
};

TEST(TclMenuCursor, SetAndMoveSkipGreyHiddenAndPlainLinesAndWrap) {
    // SetCursor counts selectable lines, while GetCursor answers with the index among all lines.
    // In "psps" an argument of 1 is the second selectable line, index 3; -1 is the last one, and 3
    // in "sss" wraps to the first. MoveCursor counts selectable lines too: in "sss" four steps
    // back from 0 pass 2, 1 and 0 and end on 2.
    const CursorCase cases[] = {
        {"sss", 0, 0, 0},    {"sss", 2, 0, 2},   {"sss", 3, 0, 0},  {"sss", -1, 0, 2}, {"psps", 0, 0, 1},
        {"psps", 1, 0, 3},   {"psps", -1, 0, 3}, {"sgsh", 1, 0, 2}, {"sss", 2, 1, 0},  {"sss", 0, -1, 2},
        {"sss", 1, -1, 0},   {"sgs", 0, 1, 2},   {"shs", 1, 1, 0},  {"sghs", 0, 1, 3}, {"psgps", 0, 1, 4},
        {"psgps", 0, -1, 4}, {"psgps", 1, 1, 1}, {"sss", 0, 3, 0},  {"sss", 1, 0, 1},  {"ppps", -1, 0, 3},
        {"sss", 0, -4, 2},   {"ssss", 1, 2, 3},
    };
    for (const CursorCase& c : cases) {
        LinePage lines(c.kinds);
        lines.page.SetCursor(c.start);
        if (c.step) lines.page.MoveCursor(c.step);
        EXPECT_EQ(lines.page.GetCursor(), c.expected) << c.kinds << " set " << c.start << " move " << c.step;
    }
}

TEST(TclMenuCursor, APageWithoutSelectableLinesKeepsItsCursor) {
    // An empty page, plain text only, and grey, hidden and plain together: the search must end
    // without a hit and report -1.
    for (const char* kinds : {"", "p", "ghp"}) {
        LinePage lines(kinds);
        EXPECT_EQ(lines.page.SetCursor(-1), -1) << kinds;
        EXPECT_EQ(lines.page.MoveCursor(1), -1) << kinds;
    }
}

TEST(TclMenuCursor, ServiceMovesOncePerPressAndTheArrowFollowsNextTick) {
    TclRecordDraw draw;
    LinePage lines("sps");
    TCL_TEST test;
    test.Push(&lines.page);
    lines.page.SetCursor(0);
    test.Tick(0);
    EXPECT_EQ(std::string(lines.lines[0]->GetText()), "->LINE");
    // The cursor moves within this tick, from 0 over the plain line to 2, but the lines take on
    // their arrow in the next.
    test.Tick(0x10);
    EXPECT_EQ(lines.page.GetCursor(), 2);
    EXPECT_EQ(std::string(lines.lines[1]->GetText()), "  LINE");  // not told yet
    for (int t = 0; t < 100; ++t) test.Tick(0x10);                // held: no further moves
    EXPECT_EQ(lines.page.GetCursor(), 2);
    EXPECT_EQ(std::string(lines.lines[1]->GetText()), "->LINE");
    EXPECT_EQ(std::string(lines.lines[0]->GetText()), "  LINE");
    test.Tick(0);
    test.Tick(0x10);
    EXPECT_EQ(lines.page.GetCursor(), 0);  // wrapped
}

// Counts decides.
class DecideItem : public TCL_CURSOR_ITEM {
public:
    using TCL_CURSOR_ITEM::TCL_CURSOR_ITEM;
    // Replaces the decide of the base class, so a press leaves no trace but the count.
    void OnDecide() override { ++decides; }
    int decides = 0;
};

TEST(TclMenuItems, DecideReachesOnlyTheCursorLineOncePerPress) {
    TCL_MENU page;
    DecideItem a("A"), b("B");
    page.AddItem(&a);
    page.AddItem(&b);
    page.SetCursor(1);
    TCL_TEST test;
    test.Push(&page);
    test.Tick(0);
    // 80 ticks include repeats from tick 60 on, so a decide that listened to the repeat flag would
    // count more than one.
    for (int t = 0; t < 80; ++t) test.Tick(0x20);
    EXPECT_EQ(a.decides, 0);
    EXPECT_EQ(b.decides, 1);
}

TEST(TclMenuItems, LinkPushesItsTargetOrLeavesAndGuideLeavesFromAnyLine) {
    TCL_MENU root, child;
    // A link with a target pushes that page when decided; one with a null target asks for its own
    // page to be left.
    TCL_LINK_ITEM toChild("CHILD", &child);
    TCL_CURSOR_ITEM other("OTHER");
    TCL_LINK_ITEM exitLink("EXIT", nullptr);
    TCL_GUIDE_ITEM guide("PRESS TEST TO EXIT", 1);
    root.AddItem(&toChild);
    child.AddItem(&other);
    child.AddItem(&exitLink);
    child.AddItem(&guide);
    TCL_TEST test;
    test.Push(&root);
    root.SetCursor(0);
    test.Tick(0);
    test.Tick(0x20);
    EXPECT_EQ(test.GetTop(), &child);
    // The child's enter tick, which also releases TEST. Without it the next TEST would be a held
    // button and not a press.
    test.Tick(0);
    child.SetCursor(0);
    test.Tick(0x20);  // guide requests the leave; the cursor is on OTHER
    EXPECT_EQ(test.Tick(0), 1);
    EXPECT_EQ(test.GetTop(), &root);

    // From here on TEST reaches just the line under the cursor, so the child closes through its
    // EXIT link alone.
    guide.SetExitEnabled(0);
    // This is also the root's co-exit tick, and the press in it still counts.
    test.Tick(0x20);  // root's link pushes the child again
    test.Tick(0);
    test.Tick(0x20);  // guide disabled: stays
    test.Tick(0);
    EXPECT_EQ(test.GetTop(), &child);
    child.SetCursor(1);
    test.Tick(0x20);  // EXIT link
    EXPECT_EQ(test.Tick(0), 1);
}

TEST(TclMenuItems, IntegerLinesCountAndWrap) {
    struct Case {
        // A decide adds one, and a result above the maximum goes to the minimum: 9 of 1 to 9
        // becomes 1, and so does an invalid 200.
        uint8_t value, minimum, maximum, expected;
    } cases[] = {{9, 1, 9, 1}, {1, 1, 9, 2}, {0, 0, 0, 0}, {254, 0, 255, 255}, {200, 1, 9, 1}};
    for (const Case& c : cases) {
        uint8_t value = c.value;
        TCL_INTEGER_ITEM item("CREDITS %d", &value, c.minimum, c.maximum);
        item.OnDecide();
        EXPECT_EQ(value, c.expected) << int(c.value);
        // Holds for the range 0 to 0 as well, where the value stays 0: the mark says that a decide
        // took place, not that the value differs.
        EXPECT_EQ(item.IsChanged(), 1);
    }
    uint8_t value = 7;
    TCL_INTEGER_ITEM item("GAME COST %d COIN(S)", &value, 1, 9);
    EXPECT_STREQ(item.GetText(), "  GAME COST 7 COIN(S)");
    // The value 7 is now above the maximum, and the next decide brings it back to 1.
    item.SetMax(5);
    item.OnDecide();
    EXPECT_EQ(value, 1);
    // Without a bound value the line shows its minimum, and a decide neither stores nor marks
    // anything.
    TCL_INTEGER_ITEM unbound("VALUE %d", nullptr, 3, 9);
    EXPECT_EQ(unbound.GetValue(), 3);
    unbound.OnDecide();
    EXPECT_EQ(unbound.IsChanged(), 0);
}

// The null at the end is what the option count comes from: this list has 3.
const char* const kThreeOptions[] = {"ONE", "TWO", "THREE", nullptr};
const char* const kTwoOptions[] = {"OFF", "ON", nullptr};

TEST(TclMenuItems, ToggleLinesCycleAndNeverStoreAnIndexPastTheLast) {
    uint8_t value = 2;
    TCL_TOGGLE_ITEM item("MODE ", &value, kThreeOptions);
    EXPECT_EQ(item.GetOptionCount(), 3);
    EXPECT_STREQ(item.GetText(), "  MODE THREE");
    item.OnDecide();
    EXPECT_EQ(value, 0);
    EXPECT_EQ(item.IsChanged(), 1);
    struct Case {
        // SetValue clamps and returns what it stored: 200 becomes 2, the last option, and -1
        // becomes 0.
        int32_t set, stored;
    } cases[] = {{0, 0}, {2, 2}, {3, 2}, {200, 2}, {-1, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(item.SetValue(c.set), c.stored) << c.set;
        EXPECT_EQ(value, c.stored) << c.set;
    }
    value = 7;  // a byte from the records, out of range
    EXPECT_STREQ(item.GetText(), "  MODE THREE");
    // The new list ends at 1, and the index goes to 0 instead of being clamped to the last option.
    item.SetOptions(kTwoOptions);
    EXPECT_EQ(value, 0);
    EXPECT_EQ(item.GetOptionCount(), 2);
    EXPECT_STREQ(item.GetText(), "  MODE OFF");
    item.SetOptions(nullptr);
    EXPECT_STREQ(item.GetText(), "  MODE (null)");
}

TEST(TclMenuItems, TextsOfPlainLineKinds) {
    int32_t on = 1, off = 0;
    TCL_STRING_ITEM text("VERSION ", "1.00");
    TCL_STRING_ITEM noText("VERSION ", nullptr);
    TCL_BOOL_ITEM yes("LINK ", &on, "OK", "NG");
    TCL_BOOL_ITEM no("LINK ", &off, "OK", "NG");
    TCL_BOOL_ITEM unbound("LINK ", nullptr, "OK", "NG");
    TCL_ITEM nullLabel(nullptr);
    // Texts are cut after 63 characters.
    const std::string longLabel(100, 'A');
    TCL_ITEM longLine(longLabel.c_str());
    const struct {
        TCL_ITEM* item;
        std::string text;
    } cases[] = {
        {&text, "VERSION 1.00"},
        {&noText, "VERSION (null)"},
        {&yes, "LINK OK"},
        {&no, "LINK NG"},
        {&unbound, "LINK (null)"},
        {&nullLabel, "(null)"},
        {&longLine, std::string(63, 'A')},
    };
    // The expected side is a std::string, so contents are compared and not addresses.
    for (const auto& c : cases) EXPECT_EQ(c.item->GetText(), c.text);
}

// ---- address line

struct AddressStep {
    uint8_t octet;
    int32_t position;  // digit position within the first octet (0-2)
    int32_t step;
    uint8_t expected;
};

TEST(TclIpAddress, DigitsStepWithinAnOctet) {
    // A digit wraps on its own without a carry: 9 plus one in the units gives 0. Digits that would
    // take the octet over 255 are passed over. Hundreds of 99 stepped down would give 299 and so
    // give 199; units of 250 stepped down give 255, not 259; tens of 249 stepped up give 209, not
    // 259.
    const AddressStep cases[] = {
        {255, 0, 1, 55},   {99, 0, -1, 199},  {0, 0, -1, 200},   {0, 2, -1, 9},    {9, 2, 1, 0},
        {250, 2, -1, 255}, {250, 1, -1, 240}, {205, 1, -1, 255}, {200, 1, 1, 210}, {249, 1, 1, 209},
        {123, 2, 1, 124},  {100, 0, -1, 0},   {199, 0, 1, 99},   {155, 0, 1, 255}, {0, 1, -1, 90},
    };
    for (const AddressStep& c : cases) {
        uint8_t automatic = 0;
        int32_t status = 0;
        uint8_t stored[4] = {c.octet, 0, 0, 0};
        TCL_IPADR_ITEM item("IP ADDRESS", &automatic, &status, stored);
        item.OnDecide();  // start editing at CANCEL
        // CANCEL is the last field, so the first step wraps to digit 0. Position 2 therefore takes
        // three steps.
        for (int i = 0; i <= c.position; ++i) item.MoveField(1);
        ASSERT_EQ(item.GetEditPosition(), c.position);
        item.AddValue(c.step);
        EXPECT_EQ(item.GetWorkingAddress()[0], c.expected)
            << int(c.octet) << " digit " << c.position << " step " << c.step;
        EXPECT_EQ(stored[0], c.octet);  // nothing stored before SET
    }
}

TEST(TclIpAddress, EditingThroughTheButtonsStoresOnSetAndRestoresOnCancel) {
    TclRecordDraw draw;
    uint8_t automatic = 0;
    int32_t status = 0;
    uint8_t stored[4] = {192, 168, 0, 10};
    TCL_MENU page;
    TCL_IPADR_ITEM item("IP ADDRESS", &automatic, &status, stored);
    page.AddItem(&item);
    page.SetCursor(0);
    TCL_TEST test;
    test.Push(&page);
    test.Tick(0);
    // The released tick makes the next call a new press even for the same button.
    auto press = [&test](uint32_t bits) {
        test.Tick(bits);
        test.Tick(0);
    };
    press(0x20);  // start editing at CANCEL
    EXPECT_TRUE(item.IsEditing());
    // Fields 0 to 11 are the digits, three per octet, 12 is SET and 13 is CANCEL.
    EXPECT_EQ(item.GetEditPosition(), 13);
    press(0x10);  // SERVICE: CANCEL wraps to the first digit
    EXPECT_EQ(item.GetEditPosition(), 0);
    press(0x02);  // left wraps back
    EXPECT_EQ(item.GetEditPosition(), 13);
    // One press wraps from 13 to 0, and the other eleven reach 11.
    for (int i = 0; i < 12; ++i) press(0x10);
    EXPECT_EQ(item.GetEditPosition(), 11);  // units of the last octet
    // Up takes the last octet from 10 to 11 and the decide that follows to 12, both in the working
    // copy. The stored byte stays 10 until SET.
    press(0x08);                            // up
    press(0x20);                            // decide on a digit also counts up
    EXPECT_EQ(item.GetWorkingAddress()[3], 12);
    EXPECT_EQ(stored[3], 10);
    press(0x10);
    press(0x20);  // SET
    EXPECT_FALSE(item.IsEditing());
    EXPECT_EQ(stored[3], 12);
    EXPECT_EQ(item.IsChanged(), 1);

    press(0x20);
    press(0x10);
    press(0x04);  // hundreds of the first octet down: 192 -> 092
    EXPECT_EQ(item.GetWorkingAddress()[0], 92);
    press(0x02);
    press(0x20);  // CANCEL
    EXPECT_FALSE(item.IsEditing());
    EXPECT_EQ(item.GetWorkingAddress()[0], 192);
    EXPECT_EQ(stored[0], 192);

    // Outside of editing, each tick takes the stored address over into the working copy.
    stored[1] = 1;  // changed by someone else: shown while not editing
    test.Tick(0);
    EXPECT_EQ(item.GetWorkingAddress()[1], 1);
}

TEST(TclIpAddress, TextAndMarkerRows) {
    TclRecordDraw draw;
    uint8_t automatic = 0;
    int32_t status = 0;
    uint8_t stored[4] = {10, 0, 1, 255};
    TCL_IPADR_ITEM item("IP ADDRESS", &automatic, &status, stored);
    TCL_POINT end = item.Draw({0, 5});
    // The item takes two rows, the label and the address, so row 5 ends at 7.
    EXPECT_EQ(end.y, 7);
    EXPECT_EQ(draw.Texts(), (std::vector<std::string>{"  IP ADDRESS", "     10.  0.  1.255           "}));
    EXPECT_EQ(item.GetAddressText(), std::string("     10.  0.  1.255           "));

    struct Case {
        int32_t position;
        const char* marker;  // the marker row without its tabs
    } cases[] = {
        {0, "    _                         "},  {2, "      _                       "},
        {3, "        _                     "},  {11, "                  _           "},
        {12, "                    ___       "}, {13, "                        ______"},
    };
    // Editing fills the last 11 columns of the address row with SET and CANCEL, which are blank
    // otherwise, so the row is 30 wide either way.
    item.OnDecide();
    // A digit's marker stands in column 4 + position + position / 3, the last part for the dots
    // passed: position 11 gives 4 + 11 + 3 = 18. SET and CANCEL are underlined in full, from
    // columns 20 and 24.
    for (const Case& c : cases) {
        while (item.GetEditPosition() != c.position) item.MoveField(1);
        draw.Clear();
        item.Draw({0, 0});
        // Label, address and marker. The marker is drawn last, on the same row as the address.
        ASSERT_EQ(draw.calls.size(), 3u);
        EXPECT_EQ(draw.calls[1].text, "     10.  0.  1.255 SET CANCEL");
        EXPECT_EQ(draw.calls[1].attribute, 0);
        EXPECT_EQ(draw.calls[2].text, c.marker) << c.position;
        EXPECT_EQ(draw.calls[2].attribute, 1);
        EXPECT_EQ(draw.calls[2].pos.y, 1);
    }
    draw.SetTabMode(1);  // the marker blinks
    draw.Clear();
    item.Draw({0, 0});
    // The marker is still drawn in this mode, as a row of 30 blanks.
    EXPECT_EQ(draw.calls[2].text, std::string(30, ' '));
}

TEST(TclIpAddress, AnAutomaticAddressIsGreyAndShowsDashesWhileWaiting) {
    struct Case {
        uint8_t automatic;
        int32_t status;
        bool dashes;
        bool grey;
    } cases[] = {
        {1, 2, true, true},  {1, 3, true, true},   {1, 0, false, true},
        {1, 1, false, true}, {0, 2, false, false}, {0, 3, false, false},
    };
    // The grey follows the automatic flag alone, whatever the status. Dashes need the flag
    // together with status 2 or 3; a manual address is shown even then.
    for (const Case& c : cases) {
        TclRecordDraw draw;
        uint8_t automatic = c.automatic;
        int32_t status = c.status;
        uint8_t stored[4] = {1, 2, 3, 4};
        TCL_MENU page;
        TCL_IPADR_ITEM item("IP ADDRESS", &automatic, &status, stored);
        page.AddItem(&item);
        item.Draw({0, 0});
        ASSERT_EQ(draw.calls.size(), 2u);
        EXPECT_EQ(draw.calls[1].text, c.dashes ? "    ---.---.---.---           " : "      1.  2.  3.  4           ")
            << int(c.automatic) << " " << c.status;
        EXPECT_EQ(draw.calls[0].color, c.grey ? kTclColorGrey : kTclColorNormal);
        EXPECT_EQ(draw.calls[1].color, c.grey ? kTclColorGrey : kTclColorNormal);
        EXPECT_EQ(item.IsSelectable(), c.grey ? 0 : 1);
        // A grey address cannot take the cursor, and as the page has no other line the result is
        // -1.
        EXPECT_EQ(page.SetCursor(0), c.grey ? -1 : 0);
    }
}

TEST(TclIpAddress, WithoutAStoredAddressDecideDoesNothing) {
    TCL_IPADR_ITEM item("IP ADDRESS", nullptr, nullptr, nullptr);
    // With no place to store to, the item must refuse to start editing.
    item.OnDecide();
    EXPECT_FALSE(item.IsEditing());
    EXPECT_EQ(std::memcmp(item.GetWorkingAddress(), "\0\0\0\0", 4), 0);
}

// ---- drawing a page

TEST(TclMenuDraw, APageDrawsAsTextRows) {
    TclRecordDraw draw(640, 480, 80, 24);
    uint8_t cost = 2, mode = 1;
    TCL_MENU page;
    TCL_TITLE_ITEM title("GAME ASSIGNMENTS", "SETTING");
    TCL_INTEGER_ITEM costLine("GAME COST %d", &cost, 1, 9);
    TCL_TOGGLE_ITEM modeLine("MODE        ", &mode, kTwoOptions);
    TCL_CURSOR_ITEM grey("UNUSED");
    TCL_CURSOR_ITEM hidden("HIDDEN");
    TCL_LINK_ITEM exitLine("EXIT", nullptr);
    TCL_GUIDE_ITEM guide("SELECT WITH SERVICE AND PRESS TEST", 0);
    // The fourth argument puts the guide near the bottom of the screen instead of below the line
    // before it.
    TCL_GUIDE_ITEM bottom("BOTTOM", 0, 0, 1);
    grey.SetDisable(1);
    hidden.SetVisible(0);
    // The list type is spelled out because the lines are of different classes and their pointers
    // have no common type to deduce.
    for (TCL_ITEM* item :
         std::initializer_list<TCL_ITEM*>{&title, &costLine, &modeLine, &grey, &hidden, &exitLine, &guide, &bottom}) {
        page.AddItem(item);
    }
    TCL_TEST test;
    test.Push(&page);
    page.SetCursor(0);
    // The arrow appears on a line in a tick, so the page has to be ticked before it is drawn.
    test.Tick(0);
    test.Draw({2, 1});
    // Titles and guides are centred and ignore the x of 2 that shifts the lines: 16 characters
    // start at 40 - 8 = 32. The hidden line takes up no row, so EXIT follows UNUSED directly. The
    // bottom guide stands in row 24 - 3 = 21.
    const std::string expected =
        "\n"
        "                                GAME ASSIGNMENTS\n"
        "                                     SETTING\n"
        "\n"
        "  ->GAME COST 2\n"
        "    MODE        ON\n"
        "    UNUSED\n"
        "    EXIT\n"
        "\n"
        "                       SELECT WITH SERVICE AND PRESS TEST\n" +
        std::string(11, '\n') +  // rows 10 to 20
        "                                     BOTTOM\n";
    EXPECT_EQ(draw.Snapshot(), expected);
    for (const auto& call : draw.calls) {
        // The text as recorded has the two arrow columns but not the page's x offset.
        EXPECT_EQ(call.color, call.text == "  UNUSED" ? kTclColorGrey : kTclColorNormal) << call.text;
    }
}

TEST(TclMenuDraw, BottomGuideUsesTheSizesAsSeen) {
    struct Case {
        int32_t rotated;
        TCL_POINT expected;
    } cases[] = {{0, {80 / 2 - 2, 24 - 3}}, {1, {24 / 2 - 2, 80 - 3}}};
    for (const Case& c : cases) {
        TclRecordDraw draw(1360, 768, 80, 24, c.rotated);
        TCL_GUIDE_ITEM guide("EXIT", 0, 0, 1);
        // The position passed in has no effect on a bottom guide, and the returned row is the one
        // below the guide.
        TCL_POINT end = guide.Draw({5, 5});
        ASSERT_EQ(draw.calls.size(), 1u);
        EXPECT_EQ(draw.calls[0].pos.x, c.expected.x) << c.rotated;
        EXPECT_EQ(draw.calls[0].pos.y, c.expected.y) << c.rotated;
        EXPECT_EQ(end.y, c.expected.y + 1);
    }
}

}  // namespace
