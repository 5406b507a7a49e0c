#pragma once

#include <cstdint>

#include "testmode/tcl_draw.h"

// The operator page library: a controller (TCL_TEST) turns six buttons into a
// per-tick flag word and keeps a stack of pages (TCL_MENU); only the top page
// is ticked and drawn. A page holds up to 32 lines (TCL_ITEM and its kinds)
// and a cursor that skips lines that cannot be selected. Pages and lines are
// plain objects owned by their creators; the library never allocates or
// frees one. Drawing goes through the current renderer (TclGetCurrentDraw).

// Input bits given to TCL_TEST::Tick.
constexpr uint32_t kTclInputRight = 0x01;
constexpr uint32_t kTclInputLeft = 0x02;
constexpr uint32_t kTclInputDown = 0x04;
constexpr uint32_t kTclInputUp = 0x08;
constexpr uint32_t kTclInputService = 0x10;  // select: next line
constexpr uint32_t kTclInputTest = 0x20;     // enter: decide

// The tick flag word.
constexpr uint32_t kTclFlagHeld = 0x3F;
constexpr uint32_t kTclFlagPress = 0x3F00;        // new press
constexpr uint32_t kTclFlagRepeat = 0x3F0000;     // new press or auto-repeat
constexpr uint32_t kTclFlagDecide = 0x2000;       // new press of TEST
constexpr uint32_t kTclFlagUp = 0x20000000;       // new press of up
constexpr uint32_t kTclFlagDown = 0x40000000;     // new press of down or SERVICE
constexpr uint32_t kTclFlagEnter = 0x10000000;    // the page's first tick
constexpr uint32_t kTclFlagExit = 0x08000000;     // the page is popped after this tick
constexpr uint32_t kTclFlagCoExit = 0x04000000;   // the page above was popped
constexpr uint32_t kTclFlagCursor = 0x80000000u;  // given to the line under the cursor

constexpr uint32_t kTclColorNormal = 0xFFFFFFFFu;
constexpr uint32_t kTclColorGrey = 0x808080FFu;

constexpr int32_t kTclMaxPages = 8;
constexpr int32_t kTclMaxItems = 32;
constexpr int32_t kTclMaxChain = 16;
constexpr int32_t kTclTextSize = 64;

class TCL_MENU;
class TCL_ITEM;

class TCL_TEST {
public:
    TCL_TEST() = default;
    virtual ~TCL_TEST() = default;
    TCL_TEST(const TCL_TEST&) = delete;
    TCL_TEST& operator=(const TCL_TEST&) = delete;

    // Builds the flag word from the input bits (bits above 5 ignored), ticks
    // the top page, pops it when its exit flag was delivered. Returns the
    // depth after the tick.
    virtual int32_t Tick(uint32_t input);
    // Draws the top page only; an empty stack draws nothing and returns pos.
    virtual TCL_POINT Draw(TCL_POINT pos);

    // -1 (nothing changed) for a null page or a full stack; else the page's
    // stack index. The page gets the enter flag on the next tick.
    int32_t Push(TCL_MENU* page);
    // The top page at the next tick gets the exit flag and is popped after it.
    void RequestPop();
    // Drops the top page (not destroyed); the next top gets the co-exit flag.
    void Pop();

    int32_t GetDepth() const { return depth_; }
    TCL_MENU* GetTop() const { return depth_ > 0 ? pages_[depth_ - 1] : nullptr; }
    uint32_t GetPreviousFlags() const { return previousFlags_; }

private:
    uint8_t holdCounters_[8] = {};
    uint8_t repeatDelay_ = 60;
    uint8_t repeatInterval_ = 6;
    uint32_t previousFlags_ = 0;
    int32_t popState_ = 0;  // 0 none, 1 requested, 2 exit flag delivered
    int32_t enterPending_ = 0;
    int32_t coExitPending_ = 0;
    int32_t depth_ = 0;
    TCL_MENU* pages_[kTclMaxPages] = {};
    int32_t firstTick_ = 1;
};

class TCL_MENU {
public:
    TCL_MENU() = default;
    virtual ~TCL_MENU() = default;
    TCL_MENU(const TCL_MENU&) = delete;
    TCL_MENU& operator=(const TCL_MENU&) = delete;

    // Runs OnCoExit, OnExit, OnEnter as flagged, then ticks every line; the
    // line under the cursor as it was at the start gets kTclFlagCursor.
    virtual void OnTick(uint32_t flags);
    virtual void OnEnter() {}
    virtual void OnExit() {}
    virtual void OnCoExit() {}
    // Every line in order, each starting where the previous one ended.
    virtual TCL_POINT Draw(TCL_POINT pos);
    // The cursor goes to the n-th selectable line (negative counts from the
    // end); unchanged without selectable lines. Returns the cursor.
    virtual int32_t SetCursor(int32_t n);
    // Moves over step selectable lines, wrapping; unchanged for step 0 or
    // without selectable lines. Returns the cursor.
    virtual int32_t MoveCursor(int32_t step);

    // -1 for a null line or a full page; else the line's index.
    int32_t AddItem(TCL_ITEM* item);
    // Drops the last line; a cursor at or past the new end becomes -1.
    // Returns the new count.
    int32_t RemoveLastItem();
    TCL_TEST* GetTest() const { return owner_; }
    int32_t CountSelectable() const;

    int32_t GetCursor() const { return cursor_; }
    int32_t GetItemCount() const { return itemCount_; }
    TCL_ITEM* GetItem(int32_t index) const;

private:
    friend class TCL_TEST;
    int32_t StepToSelectable(int32_t from, int32_t k) const;

    TCL_TEST* owner_ = nullptr;
    int32_t cursor_ = -1;
    int32_t itemCount_ = 0;
    TCL_ITEM* items_[kTclMaxItems] = {};
};

// Shows a chain of pages one after the other, then leaves.
class TCL_CONTINUOUS_MENU : public TCL_MENU {
public:
    void OnEnter() override;
    void OnCoExit() override;
    // 0 when 16 pages are chained already, else 1.
    int32_t AddPage(TCL_MENU* page);

private:
    TCL_MENU* chain_[kTclMaxChain] = {};
    int32_t chainLength_ = 0;
    int32_t nextIndex_ = 0;
};

class TCL_ITEM {
public:
    explicit TCL_ITEM(const char* label);
    TCL_ITEM(const char* label, int32_t attribute);
    virtual ~TCL_ITEM() = default;
    TCL_ITEM(const TCL_ITEM&) = delete;
    TCL_ITEM& operator=(const TCL_ITEM&) = delete;

    virtual void OnTick(uint32_t /*flags*/) {}
    // Invisible: draws nothing and returns pos; else one row.
    virtual TCL_POINT Draw(TCL_POINT pos);
    virtual const char* GetText() { return label_; }
    virtual int32_t GetAlign() { return align_; }
    virtual int32_t GetAttribute() { return attribute_; }
    virtual int32_t IsVisible() { return visible_; }
    virtual int32_t IsDisable() { return disabled_; }
    virtual int32_t IsSelectable() { return 0; }

    TCL_MENU* GetParent() const { return parent_; }
    // At most 63 characters; null is stored as "(null)".
    void SetText(const char* label);
    const char* GetLabel() const { return label_; }
    void SetAlign(int32_t align) { align_ = align; }
    void SetAttribute(int32_t attribute) { attribute_ = attribute; }
    void SetVisible(int32_t visible) { visible_ = visible; }
    void SetDisable(int32_t disabled) { disabled_ = disabled; }

protected:
    // One row of text in the line's colour, alignment and attribute.
    void DrawRow(TCL_POINT pos, const char* text, int32_t attribute);

private:
    friend class TCL_MENU;
    TCL_MENU* parent_ = nullptr;
    char label_[kTclTextSize] = {};
    int32_t align_ = 0;
    int32_t visible_ = 1;
    int32_t disabled_ = 0;
    int32_t attribute_ = 0;
};

// A line that can take the cursor; shows "->" while it has it.
class TCL_CURSOR_ITEM : public TCL_ITEM {
public:
    explicit TCL_CURSOR_ITEM(const char* label) : TCL_ITEM(label) {}

    // On the cursor line the first that applies: decide, up, down.
    void OnTick(uint32_t flags) override;
    const char* GetText() override;
    int32_t IsSelectable() override { return IsVisible() && !IsDisable(); }
    virtual void OnDecide() {}
    virtual void OnUp();
    virtual void OnDown();
    virtual int32_t IsChanged() { return changed_; }
    virtual void SetChanged(int32_t changed) { changed_ = changed; }

    uint32_t GetCursorFlag() const { return cursorFlag_; }

protected:
    void StoreCursorFlag(uint32_t flags) { cursorFlag_ = flags & kTclFlagCursor; }

private:
    uint32_t cursorFlag_ = 0;
    char text_[kTclTextSize] = {};
    int32_t changed_ = 0;
};

// Decide pushes the target page; without one the line leaves its page.
class TCL_LINK_ITEM : public TCL_CURSOR_ITEM {
public:
    TCL_LINK_ITEM(const char* label, TCL_MENU* target) : TCL_CURSOR_ITEM(label), target_(target) {}
    void OnDecide() override;

private:
    TCL_MENU* target_;
};

// A byte counted from minimum to maximum by decide, wrapping. The label is a
// printf format given the value.
class TCL_INTEGER_ITEM : public TCL_CURSOR_ITEM {
public:
    TCL_INTEGER_ITEM(const char* label, uint8_t* value, int32_t minimum, int32_t maximum);
    const char* GetText() override;
    void OnDecide() override { Increment(); }
    // The bound byte, or the minimum when unbound.
    virtual int32_t GetValue();
    virtual void SetMax(int32_t maximum) { maximum_ = maximum; }
    virtual void SetMin(int32_t minimum) { minimum_ = minimum; }
    virtual void Increment();

private:
    uint8_t* value_;
    int32_t minimum_;
    int32_t maximum_;
    char text_[kTclTextSize] = {};
};

// A byte choosing one of a null-terminated list of option texts.
class TCL_TOGGLE_ITEM : public TCL_CURSOR_ITEM {
public:
    TCL_TOGGLE_ITEM(const char* label, uint8_t* value, const char* const* options);
    const char* GetText() override;
    void OnDecide() override { Next(); }
    virtual int32_t GetValue();
    // Stores v clamped to the last option and returns what was stored.
    virtual int32_t SetValue(int32_t v);
    virtual void Next();
    // Writes 0 to the bound byte and takes the new list.
    void SetOptions(const char* const* options);
    int32_t GetOptionCount() const { return count_; }

private:
    uint8_t* value_;
    const char* const* options_ = nullptr;
    int32_t count_ = 0;
    char text_[kTclTextSize] = {};
};

// An IPv4 address editor. Edit positions 0-11 are the twelve digits of the
// four octets (hundreds first), 12 is SET and 13 CANCEL. While the
// automatic-flag byte is set the line is grey and shows dashes when the
// network status is 2 (waiting for an address) or 3 (no client).
class TCL_IPADR_ITEM : public TCL_CURSOR_ITEM {
public:
    TCL_IPADR_ITEM(const char* label, uint8_t* automatic, int32_t* status, uint8_t* stored);
    void OnTick(uint32_t flags) override;
    TCL_POINT Draw(TCL_POINT pos) override;
    const char* GetText() override;
    int32_t IsDisable() override;
    void OnDecide() override;
    virtual void AddValue(int32_t step);
    virtual void MoveField(int32_t step);

    int32_t IsEditing() const { return editing_; }
    int32_t GetEditPosition() const { return editPosition_; }
    const uint8_t* GetWorkingAddress() const { return working_; }
    const char* GetAddressText() const { return addressText_; }
    const char* GetMarkerText() const { return markerText_; }

private:
    void LoadStored();

    int32_t editing_ = 0;
    int32_t editPosition_ = 13;
    uint8_t* automatic_;
    int32_t* status_;
    uint8_t* stored_;  // four octets in memory order
    uint8_t working_[4] = {};
    char addressText_[kTclTextSize] = {};
    char markerText_[kTclTextSize] = {};
};

// The label followed by a text (no arrow).
class TCL_STRING_ITEM : public TCL_ITEM {
public:
    TCL_STRING_ITEM(const char* label, const char* value) : TCL_ITEM(label), value_(value) {}
    const char* GetText() override;

private:
    const char* value_;
    char text_[kTclTextSize] = {};
};

// The label followed by one of two texts as a word is zero or not.
class TCL_BOOL_ITEM : public TCL_ITEM {
public:
    TCL_BOOL_ITEM(const char* label, const int32_t* value, const char* trueText, const char* falseText);
    const char* GetText() override;

private:
    const int32_t* value_;
    char text_[kTclTextSize] = {};
    char trueText_[kTclTextSize] = {};
    char falseText_[kTclTextSize] = {};
};

// A centred title with an optional second line, then a blank row.
class TCL_TITLE_ITEM : public TCL_ITEM {
public:
    explicit TCL_TITLE_ITEM(const char* label);
    TCL_TITLE_ITEM(const char* label, int32_t attribute);
    TCL_TITLE_ITEM(const char* label, const char* second);
    TCL_POINT Draw(TCL_POINT pos) override;
    virtual const char* GetTitle() { return second_; }
    // At most 63 characters; null clears the second line.
    void SetTitle(const char* second);

private:
    char second_[kTclTextSize] = {};
};

// The guide line; with leaving enabled a TEST press on any line leaves the
// page. With the bottom flag it sits three rows above the screen's end.
class TCL_GUIDE_ITEM : public TCL_ITEM {
public:
    TCL_GUIDE_ITEM(const char* label, int32_t exitEnabled);
    TCL_GUIDE_ITEM(const char* label, int32_t exitEnabled, int32_t attribute, int32_t bottom);
    void OnTick(uint32_t flags) override;
    TCL_POINT Draw(TCL_POINT pos) override;
    virtual int32_t IsExitEnabled() { return exitEnabled_; }
    virtual void SetExitEnabled(int32_t enabled) { exitEnabled_ = enabled; }

private:
    int32_t exitEnabled_;
    int32_t bottom_ = 0;
};
