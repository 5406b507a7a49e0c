/*
 * Reads the gun through the board's input state and lets the operator check, adjust or reset its
 * calibration. The menu at the end links three pages: the mark check shows the gun with the stored
 * values, the adjustment edits a working copy that is stored on EXIT, and the default page stores
 * a fixed set after confirmation. Pages load the calibration on entry and write it through
 * GunStoreCalibration, which also requests the settings save. GunReadInputState delivers levels,
 * so the adjustment page keeps the previous start and trigger itself to find new presses.
 */
#include "testmode/tcl_gun_adjust.h"

#include <initializer_list>
#include <cstdio>
#include <cstring>

#include "framework/ko_print.h"
#include "game/machine/backup_mgr.h"
#include "game/machine/board_io.h"
#include "game/machine/gun_map.h"
#include "game/machine/system_io.h"
#include "testmode/tcl_game_assignments.h"
#include "testmode/tcl_gl_draw.h"

namespace {

constexpr uint32_t kWhite = 0xFFFFFFFFu;
// Two separate defaults: this one is what the DEFAULT line puts into the adjustment page's working
// copy, the next one is what the default page stores directly. The page shows high bytes, so
// 0x1000 reads as 10.
constexpr GunCalibration kAdjustDefault = {0x1000, 0x1000, 0x8000, 0x8000, 0xF000, 0xF000};
constexpr GunCalibration kPageDefault = {0x0C00, 0x0C00, 0x8000, 0x8000, 0xF400, 0xF400};
constexpr char kOutOfScreen[] = "[OUT OF SCREEN]";

// The gun's cursor at p (the GL renderer's cursor picture), or the
// out-of-screen text there.
void ShowGun(TCL_POINT pos, const GunCalibration& calibration) {
    GunInputState gun;
    int16_t x = 0, y = 0;
    // An unreadable board, a gun off the screen and a GunToScreen result other than 1 all end in
    // the text below. The address of top stands for the whole set, so the calibration values must
    // lie one after another from top on.
    if (GunReadInputState(&gun) && !gun.screenOut && GunToScreen(&x, &y, gun.rawX, gun.rawY, &calibration.top) == 1) {
        // An aimed gun returns even without a GL renderer: then neither the cursor nor the text is
        // drawn.
        if (TCL_GL_DRAW* gl = TclGetCurrentGlDraw()) gl->DrawCursor(x, y);
        return;
    }
    if (TCL_DRAW* draw = TclGetCurrentDraw()) draw->DrawText(pos, kOutOfScreen, kWhite, 0, 0);
}

}  // namespace

int32_t GunReadInputState(GunInputState* state) {
    // Zeroed first, so a caller that gets 0 back sees nothing pressed, service and test buttons
    // included.
    std::memset(state, 0, sizeof *state);
    const BoardIoState* board = CSystemIo::GetBoardState(0);
    if (!board) return 0;
    const uint32_t switches = CSystemIo::GetSwitch();
    const JvsNodeRecord& node = board->nodes[0];
    state->service = (switches & SYSTEM_IO_SW_SERVICE) ? 1 : 0;
    state->test = (switches & SYSTEM_IO_SW_TEST) ? 1 : 0;
    // The bits are reduced to 0 or 1. A first byte of 0x82 means start and trigger held with the
    // gun on the screen; 0x01 means off the screen and nothing pulled.
    state->start = (node.player1[0].current & 0x80) ? 1 : 0;
    state->button4 = (node.player1[1].current & 0x40) ? 1 : 0;
    state->trigger = (node.player1[0].current & 0x02) ? 1 : 0;
    state->button3 = (node.player1[1].current & 0x80) ? 1 : 0;
    state->screenOut = (node.player1[0].current & 0x01) ? 1 : 0;
    state->rawX = node.analog[0].current;
    state->rawY = node.analog[1].current;
    return 1;
}

GunCalibration GunReadStoredCalibration() {
    GunCalibration calibration;
    // A raw copy, so the settings' gunAdjust bytes must keep the layout of GunCalibration, here
    // and in the store below.
    std::memcpy(&calibration, CBackupMgr::GetSettings()->gunAdjust, sizeof calibration);
    return calibration;
}

void GunStoreCalibration(const GunCalibration& calibration) {
    std::memcpy(CBackupMgr::GetSettings()->gunAdjust, &calibration, sizeof calibration);
    // Requested after the copy, so the save picks up the new values.
    CBackupMgr::RequestSaveSettings();
}

// The marks lie kMarkInset pixels inside the screen's edges; their crosses
// reach kCrossHalf pixels each way.
constexpr int32_t kMarkInset = 32;
constexpr int32_t kCrossHalf = 16;

// With a half length of 16, a cross at y 32 covers 16 to 48, the figure that the adjustment page's
// layout has to clear.
void DrawCross(int32_t x, int32_t y) {
    TCL_DRAW* draw = TclGetCurrentDraw();
    if (!draw) return;
    draw->DrawLine(x - kCrossHalf, y, x + kCrossHalf, y, kWhite);
    draw->DrawLine(x, y - kCrossHalf, x, y + kCrossHalf, kWhite);
}

// ---- GUN MARK CHECK

TCL_GUNMARK_MENU::TCL_GUNMARK_MENU() : title_("GUN MARK CHECK"), guide_("PRESS TEST TO EXIT", 1) {
    AddItem(&title_);
    AddItem(&guide_);
    SetCursor(-1);
}

void TCL_GUNMARK_MENU::OnEnter() {
    // Taken once per visit; values stored by the other pages show up on the next entry.
    calibration_ = GunReadStoredCalibration();
    TCL_MENU::OnEnter();
}

TCL_POINT TCL_GUNMARK_MENU::Draw(TCL_POINT pos) {
    // The out-of-screen text gets the row passed in, and the title moves one row down so the two
    // don't overlap.
    ShowGun(pos, calibration_);
    pos.Offset(0, 1);
    title_.Draw(pos);
    pos.y = TclGuideRow();
    return guide_.Draw(pos);
}

// ---- PLAYER GUN ADJUSTMENT

TCL_GUNADJUST_MENU::TCL_GUNADJUST_MENU()
    : title_("GUN ADJUSTMENT"),
      header_("            OLD NEW", ""),
      top_("TOP"),
      left_("LEFT"),
      centerX_("CENTER X"),
      centerY_("         Y", ""),
      right_("RIGHT"),
      bottom_("BOTTOM"),
      default_("DEFAULT"),
      cancel_("CANCEL"),
      check_("CHECK"),
      exit_("EXIT"),
      guide_("", 0) {
    // The cursor constants from kTop to kExit are compared with GetCursor, so they must agree with
    // this order; moving an item means changing both.
    for (TCL_ITEM* item :
         {static_cast<TCL_ITEM*>(&title_), static_cast<TCL_ITEM*>(&header_), static_cast<TCL_ITEM*>(&top_),
          static_cast<TCL_ITEM*>(&left_), static_cast<TCL_ITEM*>(&centerX_), static_cast<TCL_ITEM*>(&centerY_),
          static_cast<TCL_ITEM*>(&right_), static_cast<TCL_ITEM*>(&bottom_), static_cast<TCL_ITEM*>(&default_),
          static_cast<TCL_ITEM*>(&cancel_), static_cast<TCL_ITEM*>(&check_), static_cast<TCL_ITEM*>(&exit_),
          static_cast<TCL_ITEM*>(&guide_)}) {
        AddItem(item);
    }
    SetCursor(-1);
}

void TCL_GUNADJUST_MENU::OnEnter() {
    // Both copies start equal: new_ takes the shots, old_ stays as the OLD column and as what
    // CANCEL returns to. entered_ keeps Draw from using new_ for the CHECK cursor before it has
    // been loaded.
    old_ = new_ = GunReadStoredCalibration();
    entered_ = 1;
    tickCount_ = 0;
    previousStart_ = 0;
    previousTrigger_ = 0;
}

void TCL_GUNADJUST_MENU::Capture(const GunInputState& gun) {
    std::fprintf(stderr, "%d", GetCursor());
    switch (GetCursor()) {
        // The top and bottom marks take the vertical reading and the side marks the horizontal
        // one. A shot at raw (0x7F20, 0x1180) on TOP sets top to 0x1180 and shows as 11.
        case kTop:
            new_.top = gun.rawY;
            break;
        case kLeft:
            new_.left = gun.rawX;
            break;
        // One shot at the centre sets both axes; the Y line below it just shows the second value.
        case kCenterX:
            new_.centerX = gun.rawX;
            new_.centerY = gun.rawY;
            break;
        case kRight:
            new_.right = gun.rawX;
            break;
        case kBottom:
            new_.bottom = gun.rawY;
            break;
        default:
            break;
    }
}

void TCL_GUNADJUST_MENU::OnTick(uint32_t flags) {
    // On enter and exit ticks the gun is not read, so nothing is captured or chosen and the edge
    // memory stays as it was.
    if (flags & (kTclFlagEnter | kTclFlagExit)) {
        TCL_MENU::OnTick(flags);
        ++tickCount_;
        return;
    }
    GunInputState gun;
    // While the board state is unavailable the edge memory keeps what it
    // had, so a press held through the gap is not taken twice.
    if (GunReadInputState(&gun)) {
        // The cursor moves before the trigger is handled, so a pull in the same tick acts on the
        // newly selected line.
        if (gun.start && !previousStart_) MoveCursor(1);
        // Only the change from released to pulled counts: trigger levels 0, 1, 1, 0, 1 give pulls
        // on the second and fifth tick.
        const bool pulled = gun.trigger && !previousTrigger_;
        if ((flags & kTclInputTest) || pulled) {
            // A measurement needs a pull with the gun on the screen. The TEST button never
            // captures, while an off-screen pull can still choose DEFAULT, CANCEL or EXIT below.
            if (pulled && !gun.screenOut) Capture(gun);
            switch (GetCursor()) {
                case kDefault:
                    new_ = kAdjustDefault;
                    break;
                case kCancel:
                    new_ = old_;
                    break;
                case kExit:
                    // The one place where this page stores anything: DEFAULT and CANCEL change
                    // just the working copy, so CANCEL followed by EXIT writes the old values
                    // back.
                    GunStoreCalibration(new_);
                    if (GetTest()) GetTest()->RequestPop();
                    break;
                default:
                    break;
            }
        }
        previousStart_ = gun.start;
        previousTrigger_ = gun.trigger;
    }
    TCL_MENU::OnTick(flags);
    ++tickCount_;
}

TCL_POINT TCL_GUNADJUST_MENU::Draw(TCL_POINT pos) {
    TCL_DRAW* draw = TclGetCurrentDraw();
    const int32_t left = pos.x;
    int32_t valueRows[6] = {};
    // The top mark's cross reaches 48 pixels down: on screens whose rows are
    // under 24 pixels high (640x480, 800x480, 800x600) the title's row would
    // lie under it, so the page starts on the first row below the cross.
    if (draw) {
        const int32_t ch = draw->GetCharHeight();
        const int32_t clear = ch > 0 ? (kMarkInset + kCrossHalf) / ch + 1 : 0;
        // Rows of 16 pixels give 48 / 16 + 1 = 4, starting at pixel 64; rows of 20 give 3,
        // starting at 60. A row beginning exactly on pixel 48 still counts as touched.
        if (pos.y * ch <= kMarkInset + kCrossHalf) pos.y = clear;
    }
    pos = title_.Draw(pos);
    pos = header_.Draw(pos);
    TCL_ITEM* lines[] = {&top_, &left_, &centerX_, &centerY_, &right_, &bottom_, &default_, &cancel_, &check_, &exit_};
    int32_t valueIndex = 0;
    for (TCL_ITEM* line : lines) {
        // Noted before drawing, since Draw returns the next line's position. The first six entries
        // must keep the order of the two value arrays below.
        if (valueIndex < 6) valueRows[valueIndex++] = pos.y;
        pos = line->Draw(pos);
    }
    const int32_t guideRow = TclGuideRow();
    pos.Set(left, guideRow);
    const TCL_POINT end = guide_.Draw(pos);
    if (!draw) return end;

    const int32_t w = draw->GetWidthAsSeen(), h = draw->GetHeightAsSeen();
    // At 640x480 the marks are (320, 32), (320, 448), (32, 240), (608, 240) and the centre (320,
    // 240).
    DrawCross(w / 2, kMarkInset);
    DrawCross(w / 2, h - kMarkInset);
    DrawCross(kMarkInset, h / 2);
    DrawCross(w - kMarkInset, h / 2);
    DrawCross(w / 2, h / 2);

    const uint16_t oldValues[6] = {old_.top, old_.left, old_.centerX, old_.centerY, old_.right, old_.bottom};
    const uint16_t newValues[6] = {new_.top, new_.left, new_.centerX, new_.centerY, new_.right, new_.bottom};
    const int32_t cw = draw->GetCharWidth(), ch = draw->GetCharHeight();
    char text[8];
    for (int32_t i = 0; i < 6; ++i) {
        // The high byte is shown, so 0x8000 reads as 80 and changes below 0x0100 may not show.
        // Columns 12 and 16 match where OLD and NEW begin in the header's text.
        std::snprintf(text, sizeof text, "%02x", oldValues[i] >> 8);
        draw->DrawString((left + 12) * cw, valueRows[i] * ch, kWhite, text);
        std::snprintf(text, sizeof text, "%02x", newValues[i] >> 8);
        draw->DrawString((left + 16) * cw, valueRows[i] * ch, kWhite, text);
    }
    // The same on the bottom mark: where its cross would touch the second
    // line (rows of 16 pixels), both lines stand a row higher.
    const int32_t lineRow = guideRow * ch >= h - kMarkInset - kCrossHalf ? guideRow - 1 : guideRow;
    // At 480 pixels high the bottom cross starts at 432. With 16 pixel rows and a guide row of 27,
    // the second line would end at 432, so lineRow becomes 26.
    draw->DrawText({0, lineRow - 2}, "SELECT WITH START / SERVICE BUTTON", kWhite, 1, 0);
    draw->DrawText({0, lineRow - 1}, "AND PULL TRIGGER / PRESS TEST BUTTON", kWhite, 1, 0);

    // Five rows under BOTTOM, which leaves room for the four lines that follow it at one row each.
    const TCL_POINT gunPos(left + 4, valueRows[5] + 5);
    GunInputState gun;
    const int32_t readable = GunReadInputState(&gun);
    // CHECK tries the unsaved values, so the operator sees their effect before EXIT stores them.
    // On other lines an unreadable board shows nothing.
    if (GetCursor() == kCheck && entered_) {
        ShowGun(gunPos, new_);
    } else if (readable && gun.screenOut) {
        draw->DrawText(gunPos, kOutOfScreen, kWhite, 0, 0);
    }
    return end;
}

// ---- PLAYER GUN DEFAULT ADJUSTMENT

TCL_GUNDEFAULT_MENU::TCL_GUNDEFAULT_MENU() : title_(""), guide_("SERVICE : TO CANCEL", 0) {
    AddItem(&title_);
    AddItem(&guide_);
    SetCursor(-1);
}

// Without this reset a second visit would find confirmed_ still set and skip the question.
void TCL_GUNDEFAULT_MENU::OnEnter() {
    done_ = 0;
    confirmed_ = 0;
    title_.SetText("GUN DEFAULT ADJUSTMENT");
    TCL_MENU::OnEnter();
}

void TCL_GUNDEFAULT_MENU::OnTick(uint32_t flags) {
    if (!(flags & (kTclFlagEnter | kTclFlagExit))) {
        // The steps take separate ticks: TEST confirms, the next tick stores the defaults, and the
        // one after asks to leave. SERVICE leaves without storing as long as nothing is confirmed.
        if (confirmed_) {
            if (!done_) {
                GunStoreCalibration(kPageDefault);
                KoPrintWarning("KOKO DE KAKIKOMI\n");
                done_ = 1;
            } else if (GetTest()) {
                GetTest()->RequestPop();
            }
        } else {
            if ((flags & kTclInputService) && GetTest()) GetTest()->RequestPop();
            if (flags & kTclInputTest) confirmed_ = 1;
        }
    }
    TCL_MENU::OnTick(flags);
}

TCL_POINT TCL_GUNDEFAULT_MENU::Draw(TCL_POINT pos) {
    TCL_DRAW* draw = TclGetCurrentDraw();
    pos = title_.Draw(pos);
    if (!draw) return pos;
    if (confirmed_) {
        const int32_t cw = draw->GetCharWidth(), ch = draw->GetCharHeight();
        const int32_t columns = cw > 0 ? draw->GetWidthAsSeen() / cw : 0;
        const int32_t rows = ch > 0 ? draw->GetHeightAsSeen() / ch : 0;
        // Centred by hand in cells, 9 being the length of the word: 640x480 with 8 by 16 cells
        // gives column 35, row 15.
        draw->DrawText({(columns - 9) / 2, rows / 2}, "COMPLETED", kWhite, 0, 0);
        return pos;
    }
    const int32_t guideRow = TclGuideRow();
    pos.y = guideRow;
    pos = guide_.Draw(pos);
    // Shares the guide's row, starting at column 31 to stand beside the SERVICE text.
    draw->DrawText({31, guideRow}, "TEST    : TO SET DEFAULT", kWhite, 0, 0);
    return pos;
}

// ---- GUN CALIBRATION SETTING

TCL_GUNSETTING_MENU::TCL_GUNSETTING_MENU()
    : title_("GUN CALIBRATION SETTING"),
      markLink_("GUN MARK CHECK                     ", &mark_),
      adjustLink_("PLAYER GUN ADJUSTMENT              ", &adjust_),
      defaultLink_("PLAYER GUN DEFAULT ADJUSTMENT      ", &default_),
      blank_(""),
      exit_("EXIT                                ", nullptr),
      guide_("SELECT WITH SERVICE AND PRESS TEST", 0) {
    // The same blank_ fills three places in the list. The casts are needed because a braced list
    // in a for loop must have one element type.
    for (TCL_ITEM* item : {static_cast<TCL_ITEM*>(&title_), static_cast<TCL_ITEM*>(&markLink_),
                           static_cast<TCL_ITEM*>(&adjustLink_), static_cast<TCL_ITEM*>(&defaultLink_), &blank_,
                           &blank_, &blank_, static_cast<TCL_ITEM*>(&exit_), static_cast<TCL_ITEM*>(&guide_)}) {
        AddItem(item);
    }
    SetCursor(-1);
    KoPrintWarning("TCL_GUNSETTING_MENU::TCL_GUNSETTING_MENU()\n");
}

TCL_GUNSETTING_MENU::~TCL_GUNSETTING_MENU() { KoPrintWarning("TCL_GUNSETTING_MENU::~TCL_GUNSETTING_MENU()\n"); }

void TCL_GUNSETTING_MENU::OnTick(uint32_t flags) {
    // Enabled again before each base tick, so EXIT can be chosen in that tick.
    exit_.SetDisable(0);
    TCL_MENU::OnTick(flags);
}

TCL_POINT TCL_GUNSETTING_MENU::Draw(TCL_POINT pos) {
    const int32_t left = pos.x;
    pos = title_.Draw(pos);
    pos = markLink_.Draw(pos);
    pos = adjustLink_.Draw(pos);
    pos = defaultLink_.Draw(pos);
    // Draw skips the gap by rows and does not draw blank_, so changing the blanks in the list does
    // not move EXIT on the screen.
    pos.Offset(0, 4);
    pos = exit_.Draw(pos);
    pos.Set(left, TclGuideRow());
    return guide_.Draw(pos);
}
