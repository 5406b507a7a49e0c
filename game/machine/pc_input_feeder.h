#pragma once

#include <cstdint>

#include "platform/board_settings.h"
#include "platform/jvs_bus_sim.h"

// Player 1's cabinet controls on a PC: each frame the game's own window
// feeds the software baseboard's first JVS node (the player-1 node). The
// pointer is the gun, converted to raw gun values through the inverse of the
// calibration so that the game's gun position lands under it; keys stand
// for the rest:
//   left button            GUN TRIGGER
//   right button           SCREEN IN (gun off the screen), as is leaving the window
// and keys (defaults; the board settings can name others):
//   Z / X                  PEDAL LEFT / PEDAL RIGHT
//   Return                 START
//   5 / 6                  COIN 1 / COIN 2 (one coin per press)
//   9                      SERVICE
//   0                      TEST (the I/O board's)
// Nothing is written while another baseboard backend is installed.

// What the window gives for one frame.
struct PcInputControls {
    int32_t pointerX = 0;  // screen pixels
    int32_t pointerY = 0;
    bool pointerInWindow = false;
    bool trigger = false;
    bool screenOut = false;
    bool pedalLeft = false;
    bool pedalRight = false;
    bool start = false;
    bool service = false;
    bool test = false;
    bool coin1Pressed = false;  // new presses this frame
    bool coin2Pressed = false;
};

// The node's inputs for the frame: switches from the controls, the gun at
// the pointer (kept where it was while the pointer is outside the window),
// and the previous coin counters plus this frame's coins (14-bit counters).
PlatformJvsNodeInputs PcInputMakeNodeInputs(const PcInputControls& controls, const PlatformJvsNodeInputs& previous,
                                            const uint16_t* calibration, int32_t screenWidth, int32_t screenHeight);

// The keys the next PcInputFeederCreate uses, as X key symbol names; a name
// X does not know keeps that control's default key, with a warning.
void PcInputFeederSetKeyNames(const PlatformPcKeyNames& names);

// Makes the feeder with its mouse and keyboard clients (after the servers
// exist); 1, or 0 when it exists already.
int PcInputFeederCreate();
// Deletes the feeder and its clients (before the servers go).
void PcInputFeederDestroy();
// Once per frame after the input servers' update and before the board's
// requests go out: reads the clients and sets node 0's inputs when the
// software baseboard is installed.
void PcInputFeederUpdate();
