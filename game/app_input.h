#pragma once

#include <cstdint>

class KoMouseClient;
class KoPadClient;

// The game's input devices: the pad clients of ports 0 and 1, set up with
// the game's thresholds and button remapping, and the pointer, a mouse
// client turned into a position in screen pixels with per-frame button
// edges. On the cabinet the guns and pedals come through the JVS board; these
// serve development set-ups and the pause toggle. Main thread only.

// Extra bits the game's remap table adds to a pad's button words.
constexpr uint64_t APP_PAD_BIT_AC = 0x01000000;  // A or C
constexpr uint64_t APP_PAD_BIT_B = 0x02000000;
constexpr uint64_t APP_PAD_BIT_ANY_L = 0x04000000;
constexpr uint64_t APP_PAD_BIT_ANY_R = 0x08000000;
constexpr uint64_t APP_PAD_BIT_UP = 0x10000000;  // UP or stick 1 up; so on for the other three
constexpr uint64_t APP_PAD_BIT_DOWN = 0x20000000;
constexpr uint64_t APP_PAD_BIT_LEFT = 0x40000000;
constexpr uint64_t APP_PAD_BIT_RIGHT = 0x80000000;

// The pointer object. Positions and deltas are (x, y, z); button bytes hold
// bit i for mouse button i (0 to 2).
struct AppPointer {
    KoMouseClient* client;  // null when none could be made
    int32_t valid;          // 1 while the client exists
    int32_t inside;         // the last mouse position lay inside the screen
    float position[3];
    float previous[3];
    float delta[3];  // movement of the last frame (x, y, wheel)
    uint8_t held;
    uint8_t pressed;
    uint8_t released;
    uint8_t repeat;
};

// Creates the pad clients, arms their one rebuild (third AppUpdateInput from
// now, once the pad server has opened its devices) and creates the pointer
// with its mouse client (without a mouse server the pointer stays at
// (0, 0, 0), outside, with no buttons).
void AppInitInput();
// For port 0, then 1: replaces the port's pad client by a new one with the
// game's settings. A client made without a pad server stays and reads 0.
void AppCreatePads();
// First step of every frame: updates the pointer, then counts the pad
// rebuild down.
void AppUpdateInput();
// Deletes the pad clients and the pointer.
void AppFinishInput();

// The pad client of port 0 or 1; null for any other index or before
// AppInitInput. (The pointer is AppGetPointer.)
KoPadClient* AppGetPad(int32_t i);
AppPointer* AppGetPointer();

// Button i (0 to 2) of the pointer: held, newly pressed, released,
// repeating. 0 for any other i or without a pointer.
int AppPointerIsOn(int32_t i);
int AppPointerIsPressed(int32_t i);
int AppPointerIsReleased(int32_t i);
int AppPointerIsRepeat(int32_t i);
// Copy the position or last delta (three floats); zeros without a pointer.
void AppPointerGetPosition(float* out);
void AppPointerGetDelta(float* out);
// Deletes the pointer's mouse client: not valid, not inside.
void AppPointerReset(AppPointer* pointer);
