/*
 * Owns two pad clients and one mouse-driven pointer in file-level globals. AppInitInput must run
 * first; from then on AppUpdateInput copies the mouse client's state into the pointer once a
 * frame, and the pointer getters read that copy, so their answers hold still between updates. Pads
 * are handed out as raw pointers and are not read here. AppFinishInput frees the devices and
 * returns the globals to their starting values, after which the getters answer null or zero.
 */
#include "game/app_input.h"

#include "framework/ko_mouse.h"
#include "framework/ko_pad.h"
#include "game/app_screen.h"

namespace {

constexpr int32_t kPadCount = 2;

// Input low, input high, output low, output high; an all-zero entry ends it.
const KoPadRemapEntry kGameRemapTable[] = {
    {0x50, 0, uint32_t(APP_PAD_BIT_AC), 0},
    {0x20, 0, uint32_t(APP_PAD_BIT_B), 0},
    {0x400, 0x500, uint32_t(APP_PAD_BIT_ANY_L), 0},
    {0x800, 0xA00, uint32_t(APP_PAD_BIT_ANY_R), 0},
    {0x1, 0x1, uint32_t(APP_PAD_BIT_UP), 0},
    {0x2, 0x2, uint32_t(APP_PAD_BIT_DOWN), 0},
    {0x4, 0x4, uint32_t(APP_PAD_BIT_LEFT), 0},
    {0x8, 0x8, uint32_t(APP_PAD_BIT_RIGHT), 0},
    {0, 0, 0, 0},
};

constexpr int32_t kPadOption = 1;
constexpr int16_t kStickDeadZone = 32;
constexpr int kStickAxisCount = 4;  // axis records 0 to 3: the two sticks
constexpr float kPadRepeatDelay = 30.0f;
constexpr float kPadRepeatInterval = 4.0f;

// Owned here. AppCreatePads deletes and replaces the clients, so a pointer from AppGetPad must not
// be kept across a rebuild.
KoPadClient* g_Pads[kPadCount] = {};
AppPointer* g_Pointer = nullptr;
// Updates left until the pads are rebuilt; 0 and -1 both mean that none is due.
int32_t g_PadRebuildCountdown = -1;

// Needed for each new client: the settings live in the client and are lost when AppCreatePads
// replaces it.
void ApplyPadSettings(KoPadClient* pad) {
    pad->SetOption(kPadOption);
    for (int i = 0; i < kStickAxisCount; ++i) pad->axes[i].deadZone = kStickDeadZone;
    pad->repeatDelay = kPadRepeatDelay;
    pad->repeatInterval = kPadRepeatInterval;
    pad->remapTable = kGameRemapTable;
}

// On failure the pointer keeps the null client and valid 0 it was value-initialised with, which
// UpdatePointer accepts.
void PointerOpen(AppPointer* pointer) {
    KoMouseClient* client = new KoMouseClient;
    // A client made without a mouse server never reads anything: none.
    if (client->IsConstructFailed()) {
        delete client;
        return;
    }
    pointer->client = client;
    pointer->valid = 1;
}

void UpdatePointer(AppPointer* pointer) {
    // Saved before position is overwritten, so previous holds the position of the update before.
    for (int i = 0; i < 3; ++i) pointer->previous[i] = pointer->position[i];

    KoMouseClient* client = pointer->client;
    if (client) {
        int32_t width = 0;
        int32_t height = 0;
        AppGetScreenSize(&width, &height);
        // The mouse reports window pixels; the window shows the screen at
        // its own size, so they are screen pixels as they stand.
        const float x = static_cast<float>(client->GetX());
        const float y = static_cast<float>(client->GetY());
        // The upper bounds are exclusive: at 640 x 480 the last accepted pixel is (639, 479).
        // Outside, position and delta keep their last inside values.
        if (x >= 0.0f && x < static_cast<float>(width) && y >= 0.0f && y < static_cast<float>(height)) {
            pointer->inside = 1;
            pointer->position[0] = x;
            pointer->position[1] = y;
            pointer->position[2] = static_cast<float>(client->GetZ());
            pointer->delta[0] = static_cast<float>(client->GetDeltaX());
            pointer->delta[1] = static_cast<float>(client->GetDeltaY());
            pointer->delta[2] = static_cast<float>(client->GetDeltaZ());
        } else {
            pointer->inside = 0;
        }
    }

    // Cleared ahead of the null check, so a pointer without a client reports no buttons. Buttons
    // are read whether or not the mouse is inside.
    pointer->held = pointer->pressed = pointer->released = pointer->repeat = 0;
    if (!client) return;
    for (int button = 0; button < KO_MOUSE_BUTTON_COUNT; ++button) {
        const uint8_t bit = static_cast<uint8_t>(1u << button);
        if (client->IsOn(button)) pointer->held |= bit;
        if (client->IsPressed(button)) pointer->pressed |= bit;
        if (client->IsReleased(button)) pointer->released |= bit;
        if (client->IsRepeat(button)) pointer->repeat |= bit;
    }
}

// The member pointer picks the button byte to test. The result is the masked bit, not 0 or 1:
// button 2 gives 4, so callers must test for nonzero.
int PointerBit(uint8_t AppPointer::*byte, int32_t i) {
    if (!g_Pointer || i < 0 || i >= KO_MOUSE_BUTTON_COUNT) return 0;
    return g_Pointer->*byte & (1 << i);
}

void CopyVector(const float* from, float* out) {
    for (int i = 0; i < 3; ++i) out[i] = from ? from[i] : 0.0f;
}

}  // namespace

void AppInitInput() {
    AppCreatePads();
    g_PadRebuildCountdown = 3;
    // A repeated call renews the pads but keeps the existing pointer.
    if (!g_Pointer) {
        g_Pointer = new AppPointer{};
        PointerOpen(g_Pointer);
    }
}

void AppCreatePads() {
    for (int32_t port = 0; port < kPadCount; ++port) {
        delete g_Pads[port];
        g_Pads[port] = new KoPadClient(port);
        ApplyPadSettings(g_Pads[port]);
    }
}

void AppUpdateInput() {
    if (g_Pointer) UpdatePointer(g_Pointer);
    // Tests the old value, then lowers it: 3 becomes 2, 2 becomes 1, and the third call sees 1,
    // stores 0 and rebuilds. At 0 the first condition fails, so one arming gives one rebuild.
    if (g_PadRebuildCountdown >= 1 && g_PadRebuildCountdown-- == 1) AppCreatePads();
}

void AppFinishInput() {
    for (KoPadClient*& pad : g_Pads) {
        delete pad;
        pad = nullptr;
    }
    if (g_Pointer) {
        // AppPointer has no destructor, so its mouse client must be deleted first or it would
        // leak.
        AppPointerReset(g_Pointer);
        delete g_Pointer;
        g_Pointer = nullptr;
    }
    // Disarms a rebuild still pending; otherwise a later AppUpdateInput would create pads again.
    g_PadRebuildCountdown = -1;
}

KoPadClient* AppGetPad(int32_t i) { return i >= 0 && i < kPadCount ? g_Pads[i] : nullptr; }

AppPointer* AppGetPointer() { return g_Pointer; }

int AppPointerIsOn(int32_t i) { return PointerBit(&AppPointer::held, i); }
int AppPointerIsPressed(int32_t i) { return PointerBit(&AppPointer::pressed, i); }
int AppPointerIsReleased(int32_t i) { return PointerBit(&AppPointer::released, i); }
int AppPointerIsRepeat(int32_t i) { return PointerBit(&AppPointer::repeat, i); }

void AppPointerGetPosition(float* out) { CopyVector(g_Pointer ? g_Pointer->position : nullptr, out); }
void AppPointerGetDelta(float* out) { CopyVector(g_Pointer ? g_Pointer->delta : nullptr, out); }

void AppPointerReset(AppPointer* pointer) {
    if (!pointer) return;
    delete pointer->client;
    pointer->client = nullptr;
    pointer->valid = 0;
    pointer->inside = 0;
}
