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
// Key and trigger presses are taken as they arrive (PcInputLatch), so a tap
// or click shorter than a frame still reaches the board. Nothing is written
// while another baseboard backend is installed.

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
    int32_t coins[2] = {0, 0};  // coins to add to the counters this frame
};

// The controls the feeder latches: keys, and the trigger (the left button).
enum PcInputKey : int32_t {
    PC_INPUT_PEDAL_LEFT,
    PC_INPUT_PEDAL_RIGHT,
    PC_INPUT_START,
    PC_INPUT_SERVICE,
    PC_INPUT_TEST,
    PC_INPUT_TRIGGER,
    PC_INPUT_COIN1,
    PC_INPUT_COIN2,
    PC_INPUT_KEY_COUNT,
};

// Presses kept until the board has seen them. The keyboard's and mouse's
// held states miss a key or button pressed and released between two frames
// (or within one of power-on's long frames), so every press event is
// latched:
// - a switch (a key, or the trigger) shows as on from its press until the
//   board's master has read the node since then, even when let go before;
//   after that it follows the key or button;
// - a coin key press is one coin. Coins wait while the node cannot count
//   them: unaddressed, or not read since it took its address (the master
//   counts from its first reading, so coins before it would vanish); then
//   the waiting ones go to the counters together.
// The read count is the node's (PlatformJvsBusSim::GetInputReads).
class PcInputLatch {
public:
    void Press(PcInputKey key);
    // The frame's switches and coins: held[key] is whether each key (or the
    // trigger) is down now, reads the node's read count before the frame's
    // inputs go on.
    void Take(const bool (&held)[PC_INPUT_KEY_COUNT], uint32_t reads, PcInputControls* controls);
    // The node's read count just after the frame's inputs went on.
    void Placed(uint32_t reads) { m_PlacedAt = reads; }

private:
    uint32_t m_Presses[PC_INPUT_KEY_COUNT]{};  // since the last Take
    bool m_Latched[PC_INPUT_KEY_COUNT]{};
    int32_t m_WaitingCoins[2]{};
    uint32_t m_PlacedAt = 0;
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
// exist) and takes the keyboard and mouse servers' press events; 1, or 0
// when it exists already.
int PcInputFeederCreate();
// Deletes the feeder and its clients (before the servers go).
void PcInputFeederDestroy();
// Once per frame after the input servers' update and before the board's
// requests go out: reads the clients and sets node 0's inputs when the
// software baseboard is installed.
void PcInputFeederUpdate();
