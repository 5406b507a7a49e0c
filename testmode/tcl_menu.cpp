/*
 * Runs the operator menu as a stack of pages, each a list of lines. The controller's Tick turns
 * the held inputs into one flag word and gives it to the top page alone; the page runs its enter,
 * exit and return hooks, then ticks every line and marks the one under the cursor. Lines act by
 * calling back up through their parent, to move the cursor, push a page or ask for a pop. Pushes
 * and pops announce themselves through pending marks that the next Tick turns into flags. Drawing
 * hands a position from line to line, each returning where the next one starts.
 */
#include "testmode/tcl_menu.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

namespace {

// A null text becomes a visible "(null)", because giving null to %s is undefined; longer texts are
// cut to the buffer.
void CopyText(char* dest, const char* text) { std::snprintf(dest, kTclTextSize, "%s", text ? text : "(null)"); }

const char* OrNull(const char* text) { return text ? text : "(null)"; }

// dest := first + second, cut to the 63 characters a line text holds.
void JoinText(char* dest, const char* first, const char* second) {
    size_t n = 0;
    for (const char* part : {first, second}) {
        for (const char* c = part; *c && n < kTclTextSize - 1; ++c) dest[n++] = *c;
    }
    dest[n] = '\0';
}

}  // namespace

// ---- controller

int32_t TCL_TEST::Tick(uint32_t input) {
    // The flag word holds each input three times: input i is bit i while held, bit i + 8 when
    // newly pressed, and bit i + 16 when pressed or auto-repeated.
    const uint32_t held = input & kTclFlagHeld;
    uint32_t flags = held;
    // The first tick reports no presses, so a button still down from before the menu opened does
    // not act on it.
    if (firstTick_) {
        firstTick_ = 0;
    } else {
        flags |= (held & ~previousFlags_ & kTclFlagHeld) << 8;
    }
    for (int32_t i = 0; i < 8; ++i) {
        if (held & (1u << i)) {
            // The counter is a byte and would wrap to 0 here. With a delay of 20 and an interval
            // of 6, 255 is one tick past a repeat (235 % 6 = 1), so it goes on at 20 + 1 + 1 = 22
            // and the next repeat comes at 26, five ticks later as it should.
            if (holdCounters_[i] == 255) {
                // Continue the repeat rhythm instead of restarting the delay.
                holdCounters_[i] = static_cast<uint8_t>(repeatDelay_ + (255 - repeatDelay_) % repeatInterval_ + 1);
            } else {
                ++holdCounters_[i];
            }
        } else {
            holdCounters_[i] = 0;
        }
        const int32_t counter = holdCounters_[i];
        const bool repeat = counter >= repeatDelay_ && (counter - repeatDelay_) % repeatInterval_ == 0;
        // A new press sets the repeat bit too, so code that follows repeats needs to test only
        // this one bit.
        if ((flags & (0x100u << i)) || (repeat && (held & (1u << i)))) flags |= 0x10000u << i;
    }
    // Cursor moves come from new presses, not repeats, and SERVICE counts as down.
    if (flags & ((kTclInputService | kTclInputDown) << 8)) flags |= kTclFlagDown;
    if (flags & (kTclInputUp << 8)) flags |= kTclFlagUp;
    if (coExitPending_) {
        flags |= kTclFlagCoExit;
        coExitPending_ = 0;
    }
    if (enterPending_) {
        flags |= kTclFlagEnter;
        enterPending_ = 0;
    }
    // A requested pop takes two steps: the page first gets a tick with the exit flag while still
    // on top, and is removed only after that tick.
    if (popState_ == 1) {
        flags |= kTclFlagExit;
        popState_ = 2;
    }
    if (depth_ > 0) {
        pages_[depth_ - 1]->OnTick(flags);
        if (popState_ == 2) Pop();
    }
    previousFlags_ = flags;
    // The depth tells the caller when the last page is gone: it is then 0.
    return depth_;
}

TCL_POINT TCL_TEST::Draw(TCL_POINT pos) {
    if (depth_ <= 0) return pos;
    return pages_[depth_ - 1]->Draw(pos);
}

// Returns the page's stack index, or -1 when page is null or the stack is full. The stack keeps
// only the pointer, so the page must outlive its stay. It gets its enter flag in the next Tick,
// not in this one.
int32_t TCL_TEST::Push(TCL_MENU* page) {
    if (!page || depth_ >= kTclMaxPages) return -1;
    pages_[depth_] = page;
    page->owner_ = this;
    ++depth_;
    enterPending_ = 1;
    return depth_ - 1;
}

// Only marks the wish, so a line can call it in the middle of its page's tick without the page
// vanishing under it.
void TCL_TEST::RequestPop() { popState_ = 1; }

void TCL_TEST::Pop() {
    // The page uncovered by the pop learns of it through OnCoExit in the next tick.
    coExitPending_ = 1;
    popState_ = 0;
    if (depth_ > 0) --depth_;
}

// ---- page

TCL_ITEM* TCL_MENU::GetItem(int32_t index) const {
    return (index >= 0 && index < itemCount_) ? items_[index] : nullptr;
}

void TCL_MENU::OnTick(uint32_t flags) {
    const int32_t cursor = cursor_;
    if (flags & kTclFlagCoExit) OnCoExit();
    if (flags & kTclFlagExit) OnExit();
    if (flags & kTclFlagEnter) OnEnter();
    for (int32_t i = 0; i < itemCount_; ++i) {
        items_[i]->OnTick(i == cursor ? (flags | kTclFlagCursor) : flags);
    }
}

TCL_POINT TCL_MENU::Draw(TCL_POINT pos) {
    for (int32_t i = 0; i < itemCount_; ++i) pos = items_[i]->Draw(pos);
    return pos;
}

// Walks forward, wrapping at the end, until k selectable lines have been met. At least one line
// must be selectable when k is above 0, or the loop would not end; both callers check this first.
int32_t TCL_MENU::StepToSelectable(int32_t from, int32_t k) const {
    int32_t index = from;
    while (k > 0) {
        index = (index + 1) % itemCount_;
        if (items_[index]->IsSelectable()) --k;
    }
    return index;
}

int32_t TCL_MENU::SetCursor(int32_t n) {
    const int32_t selectable = CountSelectable();
    if (selectable == 0) return cursor_;
    while (n < 0) n += selectable;
    const int32_t k = n % selectable + (items_[0]->IsSelectable() ? 0 : 1);
    cursor_ = StepToSelectable(0, k);
    return cursor_;
}

// Moving back is done as a longer walk forward: with three selectable lines, -1 becomes 2 steps
// on, which wraps round to the line before.
int32_t TCL_MENU::MoveCursor(int32_t step) {
    const int32_t selectable = CountSelectable();
    if (selectable == 0 || step == 0) return cursor_;
    while (step < 0) step += selectable;
    const TCL_ITEM* current = GetItem(cursor_);
    const int32_t k = step % selectable + ((current && items_[cursor_]->IsSelectable()) ? 0 : 1);
    // From no line (-1) the first step lands on line 0.
    const int32_t from = current ? cursor_ : itemCount_ - 1;
    cursor_ = StepToSelectable(from, k);
    return cursor_;
}

// Returns the line's index, or -1 for a null item or a full page. An item knows one parent, so
// adding it to a second page sends its later calls there.
int32_t TCL_MENU::AddItem(TCL_ITEM* item) {
    if (!item || itemCount_ >= kTclMaxItems) return -1;
    items_[itemCount_] = item;
    item->parent_ = this;
    return itemCount_++;
}

int32_t TCL_MENU::RemoveLastItem() {
    if (itemCount_ <= 0) return 0;
    --itemCount_;
    items_[itemCount_] = nullptr;
    // A cursor on the removed line would point past the list, so it becomes -1, no line.
    if (cursor_ >= itemCount_) cursor_ = -1;
    return itemCount_;
}

int32_t TCL_MENU::CountSelectable() const {
    int32_t count = 0;
    for (int32_t i = 0; i < itemCount_; ++i) count += items_[i]->IsSelectable() ? 1 : 0;
    return count;
}

// ---- chained pages

void TCL_CONTINUOUS_MENU::OnEnter() {
    std::printf("TCL_CONTINUOUS_MENU::OnEnter\n");
    // Page 0 is pushed right here, so the first return continues with page 1.
    nextIndex_ = 1;
    if (GetTest()) GetTest()->Push(chain_[0]);
}

// The chain page stays on the stack beneath the page it shows and runs again each time that one is
// popped. With three pages, the first two returns push pages 1 and 2, and the third asks for the
// chain's own pop.
void TCL_CONTINUOUS_MENU::OnCoExit() {
    std::printf("TCL_CONTINUOUS_MENU::OnCoExit\n");
    if (!GetTest()) return;
    if (nextIndex_ < chainLength_) {
        GetTest()->Push(chain_[nextIndex_++]);
    } else {
        GetTest()->RequestPop();
    }
}

int32_t TCL_CONTINUOUS_MENU::AddPage(TCL_MENU* page) {
    if (chainLength_ >= kTclMaxChain) return 0;
    chain_[chainLength_++] = page;
    return 1;
}

// ---- lines

TCL_ITEM::TCL_ITEM(const char* label) { CopyText(label_, label); }

TCL_ITEM::TCL_ITEM(const char* label, int32_t attribute) : attribute_(attribute) { CopyText(label_, label); }

void TCL_ITEM::SetText(const char* label) { CopyText(label_, label); }

void TCL_ITEM::DrawRow(TCL_POINT pos, const char* text, int32_t attribute) {
    TCL_DRAW* draw = TclGetCurrentDraw();
    if (!draw) return;
    draw->DrawText(pos, text, IsDisable() ? kTclColorGrey : kTclColorNormal, GetAlign(), attribute);
}

TCL_POINT TCL_ITEM::Draw(TCL_POINT pos) {
    // A hidden line returns the position unchanged, so the lines after it close up.
    if (!IsVisible()) return pos;
    DrawRow(pos, GetText(), GetAttribute());
    pos.Offset(0, 1);
    return pos;
}

void TCL_CURSOR_ITEM::OnTick(uint32_t flags) {
    // Stored on every tick, also without the cursor, so that the arrow disappears once the cursor
    // has moved on.
    StoreCursorFlag(flags);
    if (!(flags & kTclFlagCursor)) return;
    if (flags & kTclFlagDecide) {
        OnDecide();
    } else if (flags & kTclFlagUp) {
        OnUp();
    } else if (flags & kTclFlagDown) {
        OnDown();
    }
}

const char* TCL_CURSOR_ITEM::GetText() {
    // Both prefixes are two characters wide, which keeps labels in line as the cursor moves.
    JoinText(text_, cursorFlag_ ? "->" : "  ", GetLabel());
    return text_;
}

void TCL_CURSOR_ITEM::OnUp() {
    if (GetParent()) GetParent()->MoveCursor(-1);
}

void TCL_CURSOR_ITEM::OnDown() {
    if (GetParent()) GetParent()->MoveCursor(1);
}

void TCL_LINK_ITEM::OnDecide() {
    TCL_TEST* test = GetParent() ? GetParent()->GetTest() : nullptr;
    if (!test) return;
    // A link without a target is an exit line: it asks for its own page to be popped.
    if (target_) {
        test->Push(target_);
    } else {
        test->RequestPop();
    }
}

TCL_INTEGER_ITEM::TCL_INTEGER_ITEM(const char* label, uint8_t* value, int32_t minimum, int32_t maximum)
    : TCL_CURSOR_ITEM(label), value_(value), minimum_(minimum), maximum_(maximum) {}

const char* TCL_INTEGER_ITEM::GetText() {
    // The label is the page's own printf format for the value.
    const char* format = TCL_CURSOR_ITEM::GetText();
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
#pragma GCC diagnostic ignored "-Wformat-security"
    // The value fills the first conversion and up to four more print 0. Labels may therefore hold
    // integer conversions only, and a literal percent sign has to be doubled.
    std::snprintf(text_, sizeof(text_), format, GetValue(), 0, 0, 0, 0);
#pragma GCC diagnostic pop
    return text_;
}

int32_t TCL_INTEGER_ITEM::GetValue() { return value_ ? *value_ : minimum_; }

void TCL_INTEGER_ITEM::Increment() {
    if (!value_) return;
    // The sum is an int, so 255 + 1 is compared as 256 and wraps to the minimum even when the
    // maximum is 255.
    const int32_t next = *value_ + 1;
    *value_ = static_cast<uint8_t>(next > maximum_ ? minimum_ : next);
    SetChanged(1);
}

TCL_TOGGLE_ITEM::TCL_TOGGLE_ITEM(const char* label, uint8_t* value, const char* const* options)
    : TCL_CURSOR_ITEM(label), value_(value) {
    options_ = options;
    count_ = 0;
    while (options_ && options_[count_]) ++count_;
}

const char* TCL_TOGGLE_ITEM::GetText() {
    const char* cursorText = TCL_CURSOR_ITEM::GetText();
    int32_t index = GetValue();
    // A stored byte beyond the list shows the last option but is not changed. An empty list gives
    // index -1, which prints "(null)".
    if (index > count_ - 1) index = count_ - 1;
    const char* option = (options_ && index >= 0) ? options_[index] : nullptr;
    JoinText(text_, cursorText, OrNull(option));
    return text_;
}

int32_t TCL_TOGGLE_ITEM::GetValue() { return value_ ? *value_ : 0; }

int32_t TCL_TOGGLE_ITEM::SetValue(int32_t v) {
    // Clamped to the last option: one past it would reach the records the
    // pages bind (a region byte, for one).
    const int32_t last = count_ > 0 ? count_ - 1 : 0;
    if (v > last) v = last;
    if (v < 0) v = 0;
    if (value_) *value_ = static_cast<uint8_t>(v);
    return v;
}

void TCL_TOGGLE_ITEM::Next() {
    if (value_) {
        // With two options 0 becomes 1 and 1 becomes 0; a stored value already out of range also
        // returns to 0.
        const int32_t next = *value_ + 1;
        *value_ = static_cast<uint8_t>(next >= count_ ? 0 : next);
    }
    SetChanged(1);
}

void TCL_TOGGLE_ITEM::SetOptions(const char* const* options) {
    // This writes to the bound byte itself, not just to the display: the old choice is lost and
    // the new list starts at its first option.
    if (value_) *value_ = 0;
    options_ = options;
    count_ = 0;
    while (options_ && options_[count_]) ++count_;
    text_[0] = '\0';
}

TCL_IPADR_ITEM::TCL_IPADR_ITEM(const char* label, uint8_t* automatic, int32_t* status, uint8_t* stored)
    : TCL_CURSOR_ITEM(label), automatic_(automatic), status_(status), stored_(stored) {
    LoadStored();
}

void TCL_IPADR_ITEM::LoadStored() {
    if (stored_) {
        std::memcpy(working_, stored_, 4);
    } else {
        std::memset(working_, 0, 4);
    }
}

void TCL_IPADR_ITEM::OnTick(uint32_t flags) {
    // Outside editing the working copy follows the stored address, so a change made elsewhere
    // shows up; during editing a reload would wipe out the operator's digits.
    if (!editing_ && stored_) LoadStored();
    StoreCursorFlag(flags);
    if (!(flags & kTclFlagCursor)) return;
    if (flags & kTclFlagDecide) OnDecide();
    if (editing_) {
        // Editing reads the raw press bits instead of the cursor flags, because SERVICE also
        // raises the down flag and would lower the digit. Here SERVICE steps to the next field,
        // repeating while held.
        if (flags & (kTclInputUp << 8)) {
            AddValue(1);
        } else if (flags & (kTclInputDown << 8)) {
            AddValue(-1);
        } else if (flags & (kTclInputLeft << 8)) {
            MoveField(-1);
        } else if ((flags & (kTclInputRight << 8)) || (flags & (kTclInputService << 16))) {
            MoveField(1);
        }
    } else if (flags & kTclFlagUp) {
        OnUp();
    } else if (flags & kTclFlagDown) {
        OnDown();
    }
}

// Positions 0 to 11 are the twelve digits, 12 is SET and 13 is CANCEL. Editing starts on CANCEL,
// so a second decide leaves without a change. Only SET copies the working bytes into the stored
// address.
void TCL_IPADR_ITEM::OnDecide() {
    if (!stored_) return;
    if (!editing_) {
        editing_ = 1;
        editPosition_ = 13;
        LoadStored();
    } else if (editPosition_ == 12) {
        editing_ = 0;
        std::memcpy(stored_, working_, 4);
        SetChanged(1);
    } else if (editPosition_ == 13) {
        editing_ = 0;
        LoadStored();
    } else {
        AddValue(1);
    }
}

void TCL_IPADR_ITEM::MoveField(int32_t step) {
    if (step < 0) {
        editPosition_ = editPosition_ == 0 ? 13 : editPosition_ - 1;
    } else if (step > 0) {
        editPosition_ = editPosition_ == 13 ? 0 : editPosition_ + 1;
    }
}

// Steps one decimal digit and keeps the octet within 255; only the sign of step counts. Raising
// the hundreds of 255 would give 355, so that digit becomes 0 and the octet 55. Lowering the last
// digit of 250 tries 259 and comes down to 255.
void TCL_IPADR_ITEM::AddValue(int32_t step) {
    if (editPosition_ < 0 || editPosition_ >= 12 || step == 0) return;
    uint8_t& octet = working_[editPosition_ / 3];
    int32_t digits[3] = {octet / 100, octet / 10 % 10, octet % 10};
    int32_t& digit = digits[editPosition_ % 3];
    auto value = [&digits] { return digits[0] * 100 + digits[1] * 10 + digits[2]; };
    if (step < 0) {
        digit = digit == 0 ? 9 : digit - 1;
        while (value() > 255) --digit;
    } else {
        digit = digit == 9 ? 0 : digit + 1;
        if (value() > 255) digit = 0;
    }
    octet = static_cast<uint8_t>(value());
}

const char* TCL_IPADR_ITEM::GetText() {
    const bool waiting = automatic_ && *automatic_ && status_ && (*status_ == 2 || *status_ == 3);
    const char* set = editing_ ? "SET" : "   ";
    const char* cancel = editing_ ? "CANCEL" : "      ";
    if (waiting) {
        std::snprintf(addressText_, sizeof(addressText_), "    ---.---.---.--- %s %s", set, cancel);
    } else {
        std::snprintf(addressText_, sizeof(addressText_), "    %3d.%3d.%3d.%3d %s %s", working_[0], working_[1],
                      working_[2], working_[3], set, cancel);
    }
    markerText_[0] = '\0';
    if (editing_) {
        char blanks[31];
        std::memset(blanks, ' ', 30);
        blanks[30] = '\0';
        if (editPosition_ == 12) {
            std::memset(blanks + 20, '_', 3);
        } else if (editPosition_ == 13) {
            std::memset(blanks + 24, '_', 6);
        } else {
            // The address starts at column 4 and each earlier octet adds a dot: position 4, the
            // middle digit of the second octet, is column 4 + 4 + 1 = 9. SET begins at column 20
            // and CANCEL at column 24.
            blanks[4 + editPosition_ + editPosition_ / 3] = '_';
        }
        std::snprintf(markerText_, sizeof(markerText_), "\t%s\t", blanks);
    }
    return TCL_CURSOR_ITEM::GetText();
}

TCL_POINT TCL_IPADR_ITEM::Draw(TCL_POINT pos) {
    if (!IsVisible()) return pos;
    // GetText must run first, since it also fills the address and marker texts drawn below. The
    // marker goes over the address on the same row, so the line takes two rows.
    DrawRow(pos, GetText(), GetAttribute());
    pos.Offset(0, 1);
    DrawRow(pos, addressText_, 0);
    // Attribute 1 drops the underscores under the digits; the tabs blink them.
    if (editing_) DrawRow(pos, markerText_, 1);
    pos.Offset(0, 1);
    return pos;
}

int32_t TCL_IPADR_ITEM::IsDisable() { return (automatic_ && *automatic_) || TCL_ITEM::IsDisable(); }

const char* TCL_STRING_ITEM::GetText() {
    JoinText(text_, GetLabel(), OrNull(value_));
    return text_;
}

TCL_BOOL_ITEM::TCL_BOOL_ITEM(const char* label, const int32_t* value, const char* trueText, const char* falseText)
    : TCL_ITEM(label), value_(value) {
    CopyText(trueText_, trueText);
    CopyText(falseText_, falseText);
}

const char* TCL_BOOL_ITEM::GetText() {
    const char* state = value_ ? (*value_ ? trueText_ : falseText_) : nullptr;
    JoinText(text_, GetLabel(), OrNull(state));
    return text_;
}

TCL_TITLE_ITEM::TCL_TITLE_ITEM(const char* label) : TCL_ITEM(label) { SetAlign(3); }

TCL_TITLE_ITEM::TCL_TITLE_ITEM(const char* label, int32_t attribute) : TCL_ITEM(label, attribute) { SetAlign(3); }

TCL_TITLE_ITEM::TCL_TITLE_ITEM(const char* label, const char* second) : TCL_ITEM(label) {
    SetAlign(3);
    SetTitle(second);
}

void TCL_TITLE_ITEM::SetTitle(const char* second) {
    if (!second) {
        second_[0] = '\0';
        return;
    }
    std::snprintf(second_, sizeof(second_), "%s", second);
}

TCL_POINT TCL_TITLE_ITEM::Draw(TCL_POINT pos) {
    if (!IsVisible()) return pos;
    DrawRow(pos, GetText(), GetAttribute());
    pos.Offset(0, 1);
    const char* second = GetTitle();
    if (second && second[0]) {
        DrawRow(pos, second, GetAttribute());
        pos.Offset(0, 1);
    }
    // One blank row always follows the title, so a single title takes two rows and one with a
    // second text takes three.
    pos.Offset(0, 1);
    return pos;
}

TCL_GUIDE_ITEM::TCL_GUIDE_ITEM(const char* label, int32_t exitEnabled) : TCL_ITEM(label), exitEnabled_(exitEnabled) {
    SetAlign(3);
}

TCL_GUIDE_ITEM::TCL_GUIDE_ITEM(const char* label, int32_t exitEnabled, int32_t attribute, int32_t bottom)
    : TCL_ITEM(label, attribute), exitEnabled_(exitEnabled), bottom_(bottom) {
    SetAlign(3);
}

void TCL_GUIDE_ITEM::OnTick(uint32_t flags) {
    // The cursor flag is not looked at, so a decide anywhere on the page leaves it. Pages whose
    // lines use decide themselves need exitEnabled 0.
    if (!IsExitEnabled() || !(flags & kTclFlagDecide)) return;
    TCL_TEST* test = GetParent() ? GetParent()->GetTest() : nullptr;
    if (test) test->RequestPop();
}

TCL_POINT TCL_GUIDE_ITEM::Draw(TCL_POINT pos) {
    if (!IsVisible()) return pos;
    if (bottom_) {
        TCL_DRAW* draw = TclGetCurrentDraw();
        const int32_t columns = draw ? draw->GetColumnsAsSeen() : 0;
        const int32_t rows = draw ? draw->GetRowsAsSeen() : 0;
        const int32_t len = static_cast<int32_t>(std::strlen(GetText()));
        // Half the text goes left of the middle: 40 columns and 25 characters give x = 20 - 12 =
        // 8, on the third row from the bottom.
        pos.Set(columns / 2 - len / 2, rows - 3);
    } else {
        pos.Offset(0, 1);
        // A page longer than the screen (DETAIL SETTING with its two rate
        // tables on the 24 rows of a 5:3 screen) would push its guide below
        // the last row, where the operator never sees it: it stands on the
        // last row instead, right under the page.
        TCL_DRAW* draw = TclGetCurrentDraw();
        const int32_t rows = draw ? draw->GetRowsAsSeen() : 0;
        // On 24 rows a y of 30 becomes 23; the check on rows keeps y from turning into -1 when
        // there is no current draw.
        if (rows > 0 && pos.y > rows - 1) pos.y = rows - 1;
    }
    return TCL_ITEM::Draw(pos);
}
