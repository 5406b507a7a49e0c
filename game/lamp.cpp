/*
 * Plays a lamp pattern by working out both outputs from a frame counter. LampSetMode picks the
 * pattern and clears its state; LampUpdate turns the counter into a reload signal, a blink phase
 * or a running band, sends the result and counts one frame. The functions share one global state,
 * and LampCreate has to come before LampSetMode, because its reset puts the pattern back to 0.
 */
#include "game/lamp.h"

#include "game/machine/system_io.h"

namespace {

constexpr uint32_t kAllLeds = 0x3F;
constexpr uint32_t kRisingReload = 0xE0;      // band entering below LED 1
constexpr uint32_t kFallingReload = 0x70000;  // band entering above LED 6

struct LampState {
    bool created = false;
    int32_t pattern = 0;
    float time = 0.0f;   // frames since the pattern was selected
    uint32_t shift = 0;  // running light; bits 8 to 13 are the LEDs shown
    int32_t direction = 1;
};

LampState g_Lamp;

uint32_t ShownLeds() { return (g_Lamp.shift >> 8) & kAllLeds; }

// After a reload, one doubling brings the three-bit band to bit 8, LED 1; three doublings light
// LEDs 1 to 3, and the ninth moves it out past LED 6.
void RunUp(bool reload) { g_Lamp.shift = reload ? kRisingReload : g_Lamp.shift * 2; }
void RunDown(bool reload) { g_Lamp.shift = reload ? kFallingReload : g_Lamp.shift / 2; }

void Show(bool panel, uint32_t leds) {
    CSystemIo::SetPanelLamp(panel ? 1 : 0);
    CSystemIo::SetCabinetLeds(leds);
}

}  // namespace

void LampCreate() {
    g_Lamp.created = true;
    LampReset();
}

// Stops the updates without writing an output, so the lamps hold what was last sent.
void LampDestroy() { g_Lamp.created = false; }

void LampSetMode(int32_t pattern) {
    g_Lamp.shift = 0;
    g_Lamp.time = 0.0f;
    g_Lamp.pattern = pattern;
    g_Lamp.direction = 1;
}

void LampReset() {
    g_Lamp.direction = 1;
    g_Lamp.time = 0.0f;
    g_Lamp.pattern = 0;
}

int32_t LampGetMode() { return g_Lamp.pattern; }

void LampUpdate() {
    if (!g_Lamp.created) return;
    const int32_t frame = static_cast<int32_t>(g_Lamp.time);
    const int32_t step = frame / 3;
    // True for three frames in every 24, at 0 to 2, 24 to 26 and so on, which leaves 21 frames of
    // shifting for a sweep.
    const bool reload = step % 8 == 0;
    int32_t period = 30;
    if (g_Lamp.pattern == 5 || g_Lamp.pattern == 18) period = 15;
    if (g_Lamp.pattern == 6 || g_Lamp.pattern == 19) period = 5;
    // Begins with the off half: at period 30, frames 0 to 29 are off and 30 to 59 on.
    const bool blink = (frame / period) % 2 == 1;

    switch (g_Lamp.pattern) {
        case 0:
        case 16:
            Show(false, 0);
            break;
        case 1:
            Show(true, kAllLeds);
            break;
        case 2:
            RunUp(reload);
            Show(false, ShownLeds());
            break;
        case 3:
            RunDown(reload);
            Show(false, ShownLeds());
            break;
        case 4:
        case 5:
        case 6:
            Show(false, blink ? kAllLeds : 0);
            break;
        case 7:
            Show(false, kAllLeds);
            break;
        case 8:
            // Back and forth: each reload frame turns the sweep round.
            if (g_Lamp.direction > 0) {
                if (reload) {
                    // A reload lasts three frames, so the direction flips three times, which nets
                    // one turn. Starting from direction 1, the first sweep therefore runs down.
                    g_Lamp.direction = -1;
                    g_Lamp.shift = kFallingReload;
                } else {
                    RunUp(false);
                }
            } else {
                if (reload) {
                    g_Lamp.direction = 1;
                    g_Lamp.shift = kRisingReload;
                } else {
                    RunDown(false);
                }
            }
            Show(false, ShownLeds());
            break;
        case 9:
            Show(blink, 0);
            break;
        case 10:
            Show(true, 0);
            break;
        case 11:
            Show(false, 0x3E);
            break;
        case 12:
            Show(false, 0x3C);
            break;
        case 13:
            Show(false, 0x38);
            break;
        case 14:
            Show(false, 0x30);
            break;
        case 15:
            Show(false, 0x20);
            break;
        case 17:
        case 18:
        case 19:
            Show(!blink, blink ? kAllLeds : 0);
            break;
        default:
            break;
    }
    g_Lamp.time += 1.0f;
}
