#pragma once

#include <cstdint>

// The game launch: brings the machine up in a fixed order, runs the
// application's main loop, deletes the application, tears the board down and
// leaves the marker file "/tmp/dizereve/test" (under the system root of the
// board settings). Returns the main loop's result (0), or 1 when the game
// window could not be made (the teardown still runs).
int AppRunGame(int argc, char** argv);

// Board used / ready flags: every per-frame board step is guarded by both.
int AppIsSystemUsed();
void AppSetSystemUsed(int flag);
// Stores 1 for a nonzero flag, else 0; only while the board is used.
void AppSetSystemReady(int flag);
// The ready flag while the board is used, else 0.
int AppIsSystemReady();

// The handler of SIGINT and SIGTERM: raises a lock-free flag and touches
// nothing else. AppTakeQuitSignal returns it (1 once raised) and lowers it;
// the game's frame end turns it into the application's quit flag.
void AppOnSignal(int signal);
int AppTakeQuitSignal();
// Whether the flag is raised, leaving it as it is.
int AppQuitSignalRaised();
// Shows (nonzero) or hides the cursor from the next loop iteration; returns 1.
int AppSetCursorMode(int flag);

// Screen mode from the board's DIP-switch byte: bits 5 to 7 reading 0x60
// give mode 7 (1280 x 768, render-buffer base width 800), anything else mode
// 1 (640 x 480, base width 640).
void AppScreenModeFromDip(uint8_t dip, int32_t* mode, uint32_t* baseWidth);

// The marker written at exit, through the system root.
constexpr const char* kAppExitMarkerPath = "/tmp/dizereve/test";
