/*
 * Runs the test program frame by frame. TestModeDisplayFrame either shows the resolution caution
 * or services the board, lets the host tick its root object and lays the debug print over the
 * page. The host builds the root on the first frame that has a board state and deletes it once the
 * root page is left, which raises the exit flag. TestModeInputFeeder turns window keys and mouse
 * into the software baseboard's inputs; its Update has to run before the frame's board service
 * sends the requests.
 */
#include "testmode/test_host.h"

#include <GL/gl.h>

#include <new>

#include "board/am_misc.h"
#include "framework/ko_print.h"
#include "game/machine/backup_mgr.h"
#include "game/machine/board_io.h"
#include "game/machine/system_io.h"
#include "graphics/xg_debug_print.h"
#include "graphics/xg_gl_loader.h"
#include "graphics/xgld_view.h"
#include "platform/baseboard_device.h"
#include "platform/software_baseboard.h"

// X11 last: its macros (None, Bool) clash with the names above.
#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace {

TestHost* g_Host = nullptr;

constexpr uint32_t kWhite = 0xFFFFFFFFu;

// The order is the rule: the position in the table is the value of the display byte's top three
// bits.
const TestModeVideoMode kVideoModes[8] = {
    {"640x480:32@60", 640, 480},     {"800x480:32@60", 800, 480},   {"1024x768:32@60", 1024, 768},
    {"1280x768:32@60", 1280, 768},   {"800x600:32@60", 800, 600},   {"1024x600:32@60", 1024, 600},
    {"1280x1024:32@60", 1280, 1024}, {"1360x768:32@60", 1360, 768},
};

constexpr uint8_t kBoardTest = 0x01;
constexpr uint8_t kBoardService = 0x02;
constexpr uint8_t kIoTest = 0x80;

}  // namespace

// Masking and shifting leaves 0 to 7, so the index cannot leave the table: 0x40 gives 2, the
// 1024x768 mode.
TestModeVideoMode TestModeVideoModeFromDip(uint8_t dip) { return kVideoModes[(dip & 0xE0) >> 5]; }

uint32_t TestModeInputBits(const BoardIoState* state) {
    if (!state) return 0;
    const JvsNodeRecord& node = state->nodes[0];
    uint32_t bits = 0;
    // SERVICE is held, so the controller repeats it; TEST is one pulse a press.
    if ((state->dip.current & kBoardService) || (node.player1[0].current & SYSTEM_IO_P1_SERVICE)) {
        bits |= kTclInputService;
    }
    if ((state->dip.pressed & kBoardTest) || (node.system.pressed & kIoTest)) bits |= kTclInputTest;
    return bits;
}

// Takes addresses, not copies, so the values follow the block as it changes. The state must not be
// null and must outlive whoever keeps the result.
TestGameValues TestModeGameValues(BoardIoState* state) {
    JvsNodeRecord& node = state->nodes[0];
    return TestGameValues{{&state->dip, &node, &node.system, &node.player1[0]}};
}

void TestModeFillIoNodeInfo(const BoardIoState* state, TestIoNodeInfo* info) {
    *info = {};
    const int32_t count = state->nodeCount < 0 ? 0 : state->nodeCount;
    // The count is held to 0 to 31, the size of the info tables. The loop also stops at the
    // block's own node limit, and entries past that stay zero, which reads as no node.
    info->nodeCount = count < kTestIoNodeMax ? count : kTestIoNodeMax;
    for (int32_t i = 0; i < info->nodeCount && i < BOARD_IO_MAX_NODES; ++i) {
        const JvsNodeRecord& node = state->nodes[i];
        info->nodes[i] = {node.address, node.info.commandRevision, node.info.jvsRevision, node.info.commVersion};
        info->identification[i] = node.identification;
        info->record[i] = &node;
    }
}

// The caller owns the result, which is null when memory runs out. Views 1 and 2 share networkSub,
// so an edit through one shows in the other.
TestDataContext* TestModeNewContext(BoardIoState* state) {
    const TestGameValues values = TestModeGameValues(state);
    return new (std::nothrow)
        TestDataContext(&state->boardRecord, &state->smallRecord, &state->networkMain, &state->networkSub,
                        &state->networkSub, &state->coinRecord, &state->creditRecord, &values);
}

// Sending comes last, so that what the update and the saves have prepared can go out in the same
// frame.
void TestModeBoardService() {
    CSystemIo::Update();
    CBackupMgr::Save();
    BoardIoSendAll();
}

void TestModeDrawCaution() {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    TCL_DRAW* draw = TclGetCurrentDraw();
    // The screen has already been cleared, so without a renderer it stays blank and nothing is
    // drawn through null.
    if (!draw) return;
    draw->DrawText(TCL_POINT(0, 12), "Caution 51               ", kWhite, 3, 0);
    draw->DrawText(TCL_POINT(0, 13), "", kWhite, 3, 0);
    draw->DrawText(TCL_POINT(0, 14), "Wrong Resolution Setting.", kWhite, 3, 0);
}

// ---- root test object

TCL_GAME_TEST::TCL_GAME_TEST(BoardIoState* state)
    : state_(state),
      gameValues_(TestModeGameValues(state)),
      context_(&state->boardRecord, &state->smallRecord, &state->networkMain, &state->networkSub, &state->networkSub,
               &state->coinRecord, &state->creditRecord, &gameValues_) {
    controller_.Push(&rootPage_);
    // Has to follow the context's construction, which zeroes the node information.
    TestModeFillIoNodeInfo(state, &context_.GetIoNodeInfo());
}

void TCL_GAME_TEST::Tick() {
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glClearColor(0.3f, 0.3f, 0.3f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    const uint32_t bits = TestModeInputBits(state_);
    // Text between tab pairs is hidden in the last quarter of each second.
    AmMiscTime now = {};
    amMiscTimeGet(&now);
    if (TCL_DRAW* draw = TclGetCurrentDraw()) draw->SetTabMode(now.microseconds >= 750000 ? 1 : 0);
    // A result above 0 means a page is still open. On the tick that leaves the root page nothing
    // is drawn, so that frame shows only the cleared background.
    if (controller_.Tick(bits) > 0) {
        controller_.Draw(TCL_POINT(11, 2));
    } else if (!finished_) {
        finished_ = 1;
        result_ = 0;
    }
}

// ---- host

TestHost::TestHost() { g_Host = this; }

TestHost::~TestHost() {
    // Done in the destructor's body, while the renderer base class still exists, so the pages go
    // before the renderer does.
    delete root_;
    root_ = nullptr;
    if (g_Host == this) g_Host = nullptr;
}

TestHost* TestHost::GetCurrent() { return g_Host; }

void TestHost::Frame() {
    if (exitFlag_) return;
    if (!root_) {
        BoardIoState* state = CSystemIo::GetBoardState(1);
        root_ = state ? new (std::nothrow) TCL_GAME_TEST(state) : nullptr;
        if (!root_) {
            // No board state or no memory yet: the frame is counted and the next call tries again.
            ++frameCount_;
            return;
        }
    }
    root_->Tick();
    // Only a TCL_GAME_TEST can report that it has finished; another kind of root would go on being
    // ticked.
    auto* game = dynamic_cast<TCL_GAME_TEST*>(root_);
    if (game && game->IsFinished()) {
        delete root_;
        root_ = nullptr;
        // The state is fetched again and may be null; the exit flag is raised either way, so the
        // program can still leave.
        if (BoardIoState* state = CSystemIo::GetBoardState(1)) state->testMode = 0;
        exitFlag_ = 1;
    }
    ++frameCount_;
}

// ---- debug print

namespace {

constexpr int32_t kDebugPrintCapacity = 4096;  // characters a frame
constexpr int32_t kDebugFormatSize = 1024;
// 96 bytes a character: four vertices of 24 bytes.
alignas(16) uint8_t g_DebugStore[kDebugPrintCapacity * 96];
char g_DebugFormat[kDebugFormatSize];
// Lets Draw and Stop do nothing outside the time between Start and Stop.
bool g_DebugPrintStarted = false;

}  // namespace

void TestModeDebugPrintStart(int32_t width, int32_t height) {
    // The back end's draw binds a default program and sets blending through
    // entry points that are loaded, not linked.
    xgLoadGLExtensions(0);
    // A 640x480 screen passes 320, 240, 640 and 480: the half sizes, then the full ones.
    xggldSetScreenMapping(static_cast<float>(width) / 2.0f, static_cast<float>(height) / 2.0f,
                          static_cast<float>(width), static_cast<float>(height));
    xgDebugPrintInit(g_DebugStore, g_DebugFormat, static_cast<int32_t>(sizeof g_DebugStore), kDebugFormatSize,
                     kDebugPrintCapacity);
    g_DebugPrintStarted = true;
}

void TestModeDebugPrintDraw() {
    if (!g_DebugPrintStarted) return;
    // The back end leaves flat shading, an alpha and a depth test on; the
    // pages' gradients and boxes want the state they had.
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    // Vertex array state lives on the client side and is not covered by glPushAttrib, so it needs
    // its own push and pop.
    glPushClientAttrib(GL_CLIENT_ALL_ATTRIB_BITS);
    xgDebugPrintFlush();
    glPopClientAttrib();
    glPopAttrib();
}

void TestModeDebugPrintStop() {
    if (!g_DebugPrintStarted) return;
    xgDebugPrintTerm();
    g_DebugPrintStarted = false;
}

int32_t TestModeDisplayFrame(TestHost* host) {
    if (CBackupMgr::GetScreenType() == 1 && !CBackupMgr::IsOverseas()) {
        // The caution path needs the board service too: without it the switches would not be
        // refreshed and the TEST press that leaves the caution could be missed.
        TestModeBoardService();
        TestModeDrawCaution();
        return (CSystemIo::GetSwitchTrigger() & SYSTEM_IO_SW_TEST) ? 1 : 0;
    }
    if (!host) return 0;
    // Service comes before the page tick so the pages see this frame's switches; the debug print
    // comes after it, or the page's clear would wipe it.
    TestModeBoardService();
    host->Frame();
    TestModeDebugPrintDraw();
    return host->GetExitFlag();
}

// ---- PC controls

uint8_t TestModeInputFeeder::KeyOfName(const std::string& name) {
    const KeySym symbol = XStringToKeysym(name.c_str());
    if (symbol == NoSymbol) return 0;
    // These four symbols lie far above the ASCII range, so they are mapped by hand to the control
    // codes GLUT reports.
    if (symbol == XK_Return) return '\r';
    if (symbol == XK_Escape) return 27;
    if (symbol == XK_BackSpace) return 8;
    if (symbol == XK_Tab) return '\t';
    // Latin-1 key symbols are their characters; GLUT reports letters as typed.
    if (symbol >= 0x20 && symbol < 0x7F) return static_cast<uint8_t>(symbol);
    // A key such as "F1" (symbol 0xFFBE) has no ASCII code. The 0 also marks an unassigned control
    // in keys_.
    return 0;
}

TestModeInputFeeder::TestModeInputFeeder(const PlatformPcKeyNames& names) {
    const PlatformPcKeyNames defaults;
    const struct {
        PcInputKey key;
        const std::string& name;
        const std::string& fallback;
    } rows[] = {
        {PC_INPUT_PEDAL_LEFT, names.pedalLeft, defaults.pedalLeft},
        {PC_INPUT_PEDAL_RIGHT, names.pedalRight, defaults.pedalRight},
        {PC_INPUT_START, names.start, defaults.start},
        {PC_INPUT_SERVICE, names.service, defaults.service},
        {PC_INPUT_TEST, names.test, defaults.test},
        {PC_INPUT_COIN1, names.coin1, defaults.coin1},
        {PC_INPUT_COIN2, names.coin2, defaults.coin2},
    };
    // The trigger has no row because the mouse works it. A control without a row keeps key 0,
    // which KeyDown and KeyUp skip.
    for (const auto& row : rows) {
        uint8_t key = KeyOfName(row.name);
        if (key == 0) {
            KoPrintWarning("the test program has no key \"%s\"; using \"%s\".", row.name.c_str(), row.fallback.c_str());
            key = KeyOfName(row.fallback);
        }
        keys_[row.key] = key;
    }
}

// There is no early exit, so a key given to two controls presses both. With "z" configured, 'Z'
// (90) matches as well, since 90 + 32 is 122.
void TestModeInputFeeder::KeyDown(uint8_t key) {
    for (int i = 0; i < PC_INPUT_KEY_COUNT; ++i) {
        // Letters count in either case.
        if (keys_[i] != 0 && (keys_[i] == key || (key >= 'A' && key <= 'Z' && keys_[i] == key + 32))) {
            // Only the change from up to down is latched, so the repeated calls of a key held down
            // do not count as new presses.
            if (!held_[i]) latch_.Press(static_cast<PcInputKey>(i));
            held_[i] = true;
        }
    }
}

// Matches as KeyDown does, so 'z' pressed and 'Z' released, with Shift going down in between,
// still lets go. The latch is left alone: a tap that starts and ends between two Updates is still
// there for Take.
void TestModeInputFeeder::KeyUp(uint8_t key) {
    for (int i = 0; i < PC_INPUT_KEY_COUNT; ++i) {
        if (keys_[i] != 0 && (keys_[i] == key || (key >= 'A' && key <= 'Z' && keys_[i] == key + 32))) held_[i] = false;
    }
}

void TestModeInputFeeder::Button(int32_t button, bool down) {
    if (button == 0) {
        if (down && !held_[PC_INPUT_TRIGGER]) latch_.Press(PC_INPUT_TRIGGER);
        held_[PC_INPUT_TRIGGER] = down;
    } else if (button == 2) {
        // The right button is a plain level kept with the pointer state; it does not go through
        // the latch. Other buttons are ignored.
        pointer_.screenOut = down;
    }
}

void TestModeInputFeeder::Pointer(int32_t x, int32_t y, bool inWindow) {
    pointer_.pointerX = x;
    pointer_.pointerY = y;
    pointer_.pointerInWindow = inWindow;
}

void TestModeInputFeeder::Update() {
    auto* board = dynamic_cast<PlatformSoftwareBaseboard*>(PlatformGetBaseboardDevice());
    // With another baseboard device, or none, nothing is taken from the latch.
    if (!board) return;
    int32_t width = 0;
    int32_t height = 0;
    CBackupMgr::GetScreenSize(&width, &height);
    // A copy, so that the held keys Take adds do not stay in the stored pointer state.
    PcInputControls controls = pointer_;
    PlatformJvsBusSim& bus = board->JvsBus();
    latch_.Take(held_, bus.GetInputReads(0), &controls);
    bus.SetInputs(0, PcInputMakeNodeInputs(controls, bus.GetInputs(0), CBackupMgr::GetGunAdjust(), width, height));
    // Keep this order: Take gets the node's read count from before the new inputs are set, Placed
    // the count from after.
    latch_.Placed(bus.GetInputReads(0));
}
