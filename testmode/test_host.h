#pragma once

#include <cstdint>
#include <string>

#include "game/machine/pc_input_feeder.h"
#include "testmode/tcl_game_test_menu.h"
#include "testmode/tcl_gl_draw.h"
#include "testmode/tcl_menu.h"
#include "testmode/test_data_context.h"

struct BoardIoState;

// The pieces of the "-t" test program that do not need GLUT: its video mode,
// its input bits, the root test object, the host object and one display
// frame. test_main.cpp wires them to GLUT.

// The video mode of the display byte's bits 5 to 7.
struct TestModeVideoMode {
    const char* gameMode;  // GLUT game-mode string
    int32_t width;
    int32_t height;
};
TestModeVideoMode TestModeVideoModeFromDip(uint8_t dip);

// The controller's input bits from the board-state block: SERVICE (bit 4)
// while the board's or the first I/O board's player-1 SERVICE is held, TEST
// (bit 5) on a new press of the board's or the first I/O board's TEST. Null:
// 0.
uint32_t TestModeInputBits(const BoardIoState* state);

// The data context over the block's system records, as both hosts make it:
// board, small, main network, second network twice, coin settings, credit,
// and the host's four game values (TestModeGameValues).
TestDataContext* TestModeNewContext(BoardIoState* state);
// The game values both hosts give: the addresses of the board switch byte,
// the first JVS node record and its system and player-1 switch bytes.
TestGameValues TestModeGameValues(BoardIoState* state);
// The test program's I/O node information: the block's node count and, per
// used node record, its address, revisions, identification and record.
void TestModeFillIoNodeInfo(const BoardIoState* state, TestIoNodeInfo* info);

// The board work of one test frame: output word, backup saves, requests out.
void TestModeBoardService();

// Clears the screen and draws the caution of a 4:3 screen in region JP
// through the current renderer.
void TestModeDrawCaution();

// A root test object, ticked once per frame by the host.
class TestRoot {
public:
    virtual ~TestRoot() = default;
    virtual void Tick() {}
    virtual void OnKey(uint8_t /*key*/, int32_t /*x*/, int32_t /*y*/) {}
};

// The game's page tree over the board-state block's records.
class TCL_GAME_TEST : public TestRoot {
public:
    explicit TCL_GAME_TEST(BoardIoState* state);
    // Clears the screen, ticks the controller with the block's input bits
    // and draws the top page; finished once the root page was left.
    void Tick() override;

    int32_t IsFinished() const { return finished_; }
    TCL_TEST& GetController() { return controller_; }
    TCL_GAME_TEST_MENU& GetRootPage() { return rootPage_; }
    TestDataContext& GetContext() { return context_; }

private:
    BoardIoState* state_;
    int32_t finished_ = 0;
    int32_t result_ = 0;
    TCL_TEST controller_;
    TCL_GAME_TEST_MENU rootPage_;
    TestGameValues gameValues_;
    TestDataContext context_;
};

// The test program's host: its GL renderer and the root test object, made
// by the first frame. Constructing it makes it the current host.
class TestHost : public TCL_GL_DRAW {
public:
    TestHost();
    ~TestHost() override;

    static TestHost* GetCurrent();

    // One frame: the root is made when missing and ticked; once it has
    // finished it is deleted, the board's test-mode word cleared and the
    // exit flag set. Nothing happens after that.
    void Frame();

    TestRoot* GetRoot() const { return root_; }
    int32_t GetExitFlag() const { return exitFlag_; }
    int32_t GetFrameCount() const { return frameCount_; }

private:
    TestRoot* root_ = nullptr;
    int32_t exitFlag_ = 0;
    int32_t frameCount_ = 0;
};

// One redisplay of the test program before its buffer swap: the caution on
// a 4:3 screen in region JP (answers 1 on a new TEST press: leave), else the
// board service, the host's frame and the debug print over it (answers the
// exit flag).
int32_t TestModeDisplayFrame(TestHost* host);

// The graphics library's debug print in the test program. Some pages print
// through it (BOOKKEEPING's histograms on the 5:3 screen), but no graphics
// system runs here to start it and draw it at frame end, so the host does:
// Start loads the GL entry points, gives the print its own store and the
// screen's size (the GL context must be current); Draw puts what was printed
// this frame over the page and keeps the page's GL state as it was. Before
// Start (and after Stop) printing draws nothing and Draw does nothing.
void TestModeDebugPrintStart(int32_t width, int32_t height);
void TestModeDebugPrintDraw();
void TestModeDebugPrintStop();

// The cabinet's controls on a PC for the test program: the keys (ASCII, as
// GLUT reports them) and the mouse of its window feed the software
// baseboard's first JVS node, as the game's feeder does from its window.
class TestModeInputFeeder {
public:
    // Keys from the board settings' names; a name without a one-character
    // ASCII key keeps that control's default, with a warning.
    explicit TestModeInputFeeder(const PlatformPcKeyNames& names);

    void KeyDown(uint8_t key);
    void KeyUp(uint8_t key);
    // Button 0 left (trigger), 2 right (gun off the screen).
    void Button(int32_t button, bool down);
    void Pointer(int32_t x, int32_t y, bool inWindow);
    // Once a frame, before the requests go out: sets node 0's inputs while
    // the software baseboard is installed.
    void Update();

    // The ASCII key a key name stands for (X key symbol names: "9", "z",
    // "Return", "space"); 0 when it has none.
    static uint8_t KeyOfName(const std::string& name);

private:
    uint8_t keys_[PC_INPUT_KEY_COUNT] = {};
    bool held_[PC_INPUT_KEY_COUNT] = {};
    PcInputLatch latch_;
    PcInputControls pointer_;
};
