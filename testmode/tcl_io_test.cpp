/*
 * Shows the cabinet's inputs live and drives its outputs by hand, as two operator pages. On the
 * input page each tick copies the board state into plain fields, and the lines hold pointers to
 * those fields and format them when drawn. The output page works the other way round: its lines
 * change bytes in one array, and the page's tick sends that array to the hardware. Both pages do
 * their own board work before the base tick runs their lines.
 */
#include "testmode/tcl_io_test.h"

#include <initializer_list>
#include <cstdio>

#include "game/machine/backup_mgr.h"
#include "game/machine/board_io.h"
#include "game/machine/system_io.h"
#include "testmode/tcl_game_assignments.h"

namespace {

const char* const kOffOn[] = {"OFF    ", "ON     ", nullptr};
// Index 1 is chosen by a set bit, so a set screen bit reads OUT.
const char* const kScreen[] = {"IN     ", "OUT    ", nullptr};
const char* const kToggleOffOn[] = {"OFF", "ON", nullptr};

bool TestHeld() { return (CSystemIo::GetSwitch() & SYSTEM_IO_SW_TEST) != 0; }
bool ServiceHeld() { return (CSystemIo::GetSwitch() & SYSTEM_IO_SW_SERVICE) != 0; }

}  // namespace

// ---- INPUT TEST

TCL_INPUT_SWITCH_ITEM::TCL_INPUT_SWITCH_ITEM(const char* label, const int32_t* value, const char* const* texts)
    : TCL_ITEM(label), value_(value), texts_(texts) {}

const char* TCL_INPUT_SWITCH_ITEM::GetText() {
    // A missing value pointer reads as off, and any non-zero value picks the second text.
    std::snprintf(text_, sizeof text_, "%s%s", GetLabel(), texts_[(value_ && *value_) ? 1 : 0]);
    return text_;
}

TCL_INPUT_HEX_ITEM::TCL_INPUT_HEX_ITEM(const char* label, const uint8_t* value) : TCL_ITEM(label), value_(value) {}

const char* TCL_INPUT_HEX_ITEM::GetText() {
    // The label is cut to 60 characters so that the two digits and the terminator still fit in the
    // 64-byte line.
    std::snprintf(text_, sizeof text_, "%.60s%02x", GetLabel(), value_ ? *value_ : 0);
    return text_;
}

TCL_INPUT_GUIDE_ITEM::TCL_INPUT_GUIDE_ITEM(const char* label) : TCL_ITEM(label) { SetAlign(3); }

void TCL_INPUT_GUIDE_ITEM::OnTick(uint32_t /*flags*/) {
    if (!IsExitEnabled()) return;
    // TEST has to be newly pressed while SERVICE is merely down. Either button alone does nothing
    // here, so both can be tried out on the page without leaving it.
    if (!(CSystemIo::GetSwitchTrigger() & SYSTEM_IO_SW_TEST) || !ServiceHeld()) return;
    TCL_TEST* test = GetParent() ? GetParent()->GetTest() : nullptr;
    if (test) test->RequestPop();
}

TCL_POINT TCL_INPUT_GUIDE_ITEM::Draw(TCL_POINT pos) {
    pos.Offset(0, 1);
    return TCL_ITEM::Draw(pos);
}

TCL_INPUT_TEST_MENU::TCL_INPUT_TEST_MENU()
    : title_("INPUT TEST"),
      triggerLine_("             GUN TRIGGER        ", &trigger_, kOffOn),
      gunXLine_("             GUN X              ", &gunX_),
      gunYLine_("             GUN Y              ", &gunY_),
      screenLine_("             SCREEN IN          ", &screenOut_, kScreen),
      pedalLeftLine_("             PEDAL LEFT         ", &pedalLeft_, kOffOn),
      pedalRightLine_("             PEDAL RIGHT        ", &pedalRight_, kOffOn),
      startLine_("             START              ", &start_, kOffOn),
      serviceLine_("             SERVICE            ", &service_, kOffOn),
      testLine_("             TEST               ", &test_, kOffOn),
      guide_("PRESS TEST AND SERVICE BUTTON TO EXIT") {
    // AddItem also sets each line's parent, through which the guide finds the controller when it
    // asks to leave.
    for (TCL_ITEM* item :
         {static_cast<TCL_ITEM*>(&title_), static_cast<TCL_ITEM*>(&triggerLine_), static_cast<TCL_ITEM*>(&gunXLine_),
          static_cast<TCL_ITEM*>(&gunYLine_), static_cast<TCL_ITEM*>(&screenLine_),
          static_cast<TCL_ITEM*>(&pedalLeftLine_), static_cast<TCL_ITEM*>(&pedalRightLine_),
          static_cast<TCL_ITEM*>(&startLine_), static_cast<TCL_ITEM*>(&serviceLine_),
          static_cast<TCL_ITEM*>(&testLine_), static_cast<TCL_ITEM*>(&guide_)}) {
        AddItem(item);
    }
}

void TCL_INPUT_TEST_MENU::OnTick(uint32_t flags) {
    // Without a board state the last samples stay on display, and the base tick below still runs
    // so that the guide can end the page.
    if (const BoardIoState* state = CSystemIo::GetBoardState(0)) {
        const uint8_t switches = state->nodes[0].player1[0].current;
        trigger_ = (switches & SYSTEM_IO_P1_TRIGGER) ? 1 : 0;
        screenOut_ = (switches & SYSTEM_IO_P1_SCREEN_IN) ? 1 : 0;
        pedalLeft_ = (switches & SYSTEM_IO_P1_PEDAL_LEFT) ? 1 : 0;
        pedalRight_ = (switches & SYSTEM_IO_P1_PEDAL_RIGHT) ? 1 : 0;
        start_ = (switches & SYSTEM_IO_P1_START) ? 1 : 0;
        service_ = ServiceHeld() ? 1 : 0;
        test_ = TestHeld() ? 1 : 0;
        // Only bits 8 to 15 are kept: a raw 0x1234 is shown as 12.
        gunX_ = static_cast<uint8_t>(state->nodes[0].analog[0].current >> 8);
        gunY_ = static_cast<uint8_t>(state->nodes[0].analog[1].current >> 8);
    }
    TCL_MENU::OnTick(flags);
}

TCL_POINT TCL_INPUT_TEST_MENU::Draw(TCL_POINT pos) {
    for (TCL_ITEM* item : {static_cast<TCL_ITEM*>(&title_), static_cast<TCL_ITEM*>(&triggerLine_),
                           static_cast<TCL_ITEM*>(&gunXLine_), static_cast<TCL_ITEM*>(&gunYLine_),
                           static_cast<TCL_ITEM*>(&screenLine_), static_cast<TCL_ITEM*>(&pedalLeftLine_),
                           static_cast<TCL_ITEM*>(&pedalRightLine_), static_cast<TCL_ITEM*>(&startLine_),
                           static_cast<TCL_ITEM*>(&serviceLine_), static_cast<TCL_ITEM*>(&testLine_)}) {
        pos = item->Draw(pos);
    }
    // The guide has a fixed row instead of following the last line, which is why this page draws
    // its lines itself; the guide then adds one row of its own.
    pos.y = TclGuideRow();
    return guide_.Draw(pos);
}

// ---- OUTPUT TEST

TCL_OUTPUT_PULSE_ITEM::TCL_OUTPUT_PULSE_ITEM(const char* label, uint8_t* value, const char* const* options)
    : TCL_TOGGLE_ITEM(label, value, options), value_(value) {}

// Decide is tested first, so the press itself fires and the ticks after it, with TEST still down,
// go to OnRepeat. That branch also comes before up and down, which keeps the cursor in place while
// TEST is held.
void TCL_OUTPUT_PULSE_ITEM::OnTick(uint32_t flags) {
    StoreCursorFlag(flags);
    if (!(flags & kTclFlagCursor)) return;
    if (flags & kTclFlagDecide) {
        OnDecide();
    } else if (TestHeld()) {
        OnRepeat();
    } else if (flags & kTclFlagUp) {
        OnUp();
    } else if (flags & kTclFlagDown) {
        OnDown();
    }
}

void TCL_OUTPUT_PULSE_ITEM::OnDecide() {
    // Sets the byte instead of toggling it; the page's next tick sends the 1 and clears it.
    if (value_) *value_ = 1;
}

void TCL_OUTPUT_PULSE_ITEM::OnRepeat() {
    if (repeat_ && value_) *value_ = 1;
}

// Every output line is bound to one byte of outputs_. LED n uses index kLed1 + n - 1, so the six
// LEDs take indices 3 to 8 and end the nine-byte array. The guide is built with 0 because it would
// otherwise leave the page on any decide, and here a decide operates the lines.
TCL_OUTPUT_TEST_MENU::TCL_OUTPUT_TEST_MENU()
    : title_("OUTPUT TEST"),
      startLamp_("START LAMP      ", &outputs_[kStartLamp], kToggleOffOn),
      panel_("CABINET PANEL   ", &outputs_[kPanel], kToggleOffOn),
      led1_("CABINET LED 1   ", &outputs_[kLed1], kToggleOffOn),
      led2_("CABINET LED 2   ", &outputs_[kLed1 + 1], kToggleOffOn),
      led3_("CABINET LED 3   ", &outputs_[kLed1 + 2], kToggleOffOn),
      led4_("CABINET LED 4   ", &outputs_[kLed1 + 3], kToggleOffOn),
      led5_("CABINET LED 5   ", &outputs_[kLed1 + 4], kToggleOffOn),
      led6_("CABINET LED 6   ", &outputs_[kLed1 + 5], kToggleOffOn),
      knock_("GUN KNOCKING    ", &outputs_[kKnock], kToggleOffOn),
      blank_(""),
      exit_("EXIT", nullptr),
      guide_("AND PRESS TEST BUTTON", 0) {
    // blank_ is entered three times; the list stores pointers, so one object can fill several
    // places.
    for (TCL_ITEM* item :
         {static_cast<TCL_ITEM*>(&title_), static_cast<TCL_ITEM*>(&startLamp_), static_cast<TCL_ITEM*>(&panel_),
          static_cast<TCL_ITEM*>(&led1_), static_cast<TCL_ITEM*>(&led2_), static_cast<TCL_ITEM*>(&led3_),
          static_cast<TCL_ITEM*>(&led4_), static_cast<TCL_ITEM*>(&led5_), static_cast<TCL_ITEM*>(&led6_),
          static_cast<TCL_ITEM*>(&knock_), &blank_, static_cast<TCL_ITEM*>(&exit_), &blank_, &blank_,
          static_cast<TCL_ITEM*>(&guide_)}) {
        AddItem(item);
    }
    // Minus one counts back from the end, so the cursor starts on the last selectable line.
    SetCursor(-1);
}

void TCL_OUTPUT_TEST_MENU::SwitchEverythingOff() {
    CSystemIo::SetStartLamp(0);
    CSystemIo::SetPanelLamp(0);
    CSystemIo::SetCabinetLeds(0);
    CSystemIo::SetGunKnock(0);
}

void TCL_OUTPUT_TEST_MENU::OnEnter() { SwitchEverythingOff(); }

// Sends the bytes before the lines get their tick, so a change made by a decide reaches the
// hardware one tick later.
void TCL_OUTPUT_TEST_MENU::OnTick(uint32_t flags) {
    CSystemIo::SetStartLamp(outputs_[kStartLamp]);
    CSystemIo::SetPanelLamp(outputs_[kPanel]);
    uint32_t leds = 0;
    for (int32_t i = 0; i < 6; ++i) {
        // LED 1 is bit 0: LEDs 1 and 3 on give 1 + 4 = 5.
        if (outputs_[kLed1 + i]) leds |= 1u << i;
    }
    CSystemIo::SetCabinetLeds(leds);
    CSystemIo::SetGunKnock(outputs_[kKnock]);
    // Clearing right after sending makes one decide one pulse. It must stay ahead of the base
    // tick, where the line sets the byte again; clearing after that would lose the pulse.
    outputs_[kKnock] = 0;
    TCL_MENU::OnTick(flags);
}

void TCL_OUTPUT_TEST_MENU::OnExit() {
    // The bytes are cleared along with the hardware, since the first tick of the next visit sends
    // them before OnEnter runs.
    for (uint8_t& output : outputs_) output = 0;
    SwitchEverythingOff();
}

TCL_POINT TCL_OUTPUT_TEST_MENU::Draw(TCL_POINT pos) {
    const int32_t left = pos.x;
    pos = title_.Draw(pos);
    pos.Offset(20, 1);
    for (TCL_ITEM* item :
         {static_cast<TCL_ITEM*>(&startLamp_), static_cast<TCL_ITEM*>(&panel_), static_cast<TCL_ITEM*>(&led1_),
          static_cast<TCL_ITEM*>(&led2_), static_cast<TCL_ITEM*>(&led3_), static_cast<TCL_ITEM*>(&led4_),
          static_cast<TCL_ITEM*>(&led5_), static_cast<TCL_ITEM*>(&led6_), static_cast<TCL_ITEM*>(&knock_), &blank_,
          &blank_, static_cast<TCL_ITEM*>(&exit_)}) {
        pos = item->Draw(pos);
    }
    // The lines were drawn 20 columns in; the two closing texts go back to the column the page was
    // given.
    pos.Set(left, TclSelectGuideRow());
    if (TCL_DRAW* draw = TclGetCurrentDraw()) draw->DrawText(pos, "SELECT WITH SERVICE BUTTON", kTclColorNormal, 1, 0);
    pos.Offset(0, 1);
    return guide_.Draw(pos);
}
