/*
 * Feeds the mouse and keyboard state of the game window to node 0 of the software baseboard.
 * PcInputFeederCreate resolves key names to key codes and hooks the press events; from then on the
 * hooks count presses in the latch, and PcInputFeederUpdate merges them with the held states once
 * a frame. The merged controls and the node's previous inputs give the new input record. The latch
 * relies on the order within an update: Take gets the node's read count before SetInputs, Placed
 * the count after it. Key names must be set before Create, which looks them up once.
 */
#include "game/machine/pc_input_feeder.h"

#include "game/machine/backup_mgr.h"
#include "game/machine/gun_map.h"
#include "framework/ko_keyboard.h"
#include "framework/ko_mouse.h"
#include "framework/ko_print.h"
#include "platform/baseboard_device.h"
#include "platform/software_baseboard.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace {

// The counters have 14 bits: 0x3FFF plus one coin wraps to 0.
constexpr uint16_t kCoinCounterMask = 0x3FFF;
constexpr int kTriggerButton = 0;    // left
constexpr int kScreenOutButton = 1;  // right

struct Feeder {
    KoMouseClient* mouse = nullptr;
    KoKeyboardClient* keyboard = nullptr;
    int keys[PC_INPUT_KEY_COUNT]{};  // X key codes (0: none, as for the trigger)
    PcInputLatch latch;
};

Feeder* g_Feeder = nullptr;
PlatformPcKeyNames g_KeyNames;

void OnKeyPress(int key) {
    if (!g_Feeder) return;
    for (int i = 0; i < PC_INPUT_KEY_COUNT; ++i) {
        // Code 0 means unbound and must not match an event. The loop goes on after a match, so one
        // key bound to two controls presses both.
        if (g_Feeder->keys[i] != 0 && g_Feeder->keys[i] == key) g_Feeder->latch.Press(static_cast<PcInputKey>(i));
    }
}

void OnButtonPress(int button) {
    if (g_Feeder && button == kTriggerButton) g_Feeder->latch.Press(PC_INPUT_TRIGGER);
}

// The key code of a named key, or of the default name when X does not know
// the name.
int KeyOf(Display* display, const std::string& name, const char* fallback) {
    // Without a display each control gets code 0 and stays unbound.
    if (!display) return 0;
    KeySym symbol = XStringToKeysym(name.c_str());
    if (symbol == NoSymbol) {
        KoPrintWarning("unknown key name \"%s\"; using \"%s\".", name.c_str(), fallback);
        symbol = XStringToKeysym(fallback);
    }
    // Gives 0 when no key of the current layout makes the symbol, which leaves the control
    // unbound; the fallback covers unknown names alone.
    return XKeysymToKeycode(display, symbol);
}

// Whether the pointer is in the game's window, as its enter and leave
// events said (motion events stop at the window's edge).
bool PointerInWindow(int32_t width, int32_t height, const KoMouseClient& mouse) {
    const KoMouseServer* server = KoMouseServerGet();
    if (!server || !server->IsPointerInside()) return false;
    // Valid positions end one short of the size: a width of 640 accepts x from 0 to 639.
    return mouse.GetX() >= 0 && mouse.GetX() < width && mouse.GetY() >= 0 && mouse.GetY() < height;
}

PcInputControls ReadPointer(const Feeder& feeder, int32_t width, int32_t height) {
    PcInputControls controls;
    // Without a mouse client the defaults stay, so the pointer counts as outside the window and
    // the node gets screenIn.
    if (feeder.mouse) {
        controls.pointerX = feeder.mouse->GetX();
        controls.pointerY = feeder.mouse->GetY();
        controls.pointerInWindow = PointerInWindow(width, height, *feeder.mouse);
        controls.trigger = feeder.mouse->IsOn(kTriggerButton) != 0;
        controls.screenOut = feeder.mouse->IsOn(kScreenOutButton) != 0;
    }
    return controls;
}

}  // namespace

PlatformJvsNodeInputs PcInputMakeNodeInputs(const PcInputControls& controls, const PlatformJvsNodeInputs& previous,
                                            const uint16_t* calibration, int32_t screenWidth, int32_t screenHeight) {
    // Starting from the previous record keeps the last gun position while the pointer is outside,
    // and the coin counters to add to.
    PlatformJvsNodeInputs inputs = previous;
    if (controls.pointerInWindow) {
        GunFromScreenSized(&inputs.gunX, &inputs.gunY, controls.pointerX, controls.pointerY, calibration, screenWidth,
                           screenHeight);
    }
    // screenIn is set when the gun does not see the screen, so both causes raise it.
    inputs.screenIn = controls.screenOut || !controls.pointerInWindow;
    inputs.trigger = controls.trigger;
    inputs.pedalLeft = controls.pedalLeft;
    inputs.pedalRight = controls.pedalRight;
    inputs.start = controls.start;
    inputs.service = controls.service;
    inputs.test = controls.test;
    for (int slot = 0; slot < 2; ++slot) {
        // The sum is taken as int and then masked: 0x3FFF plus 2 coins gives 1.
        inputs.coins[slot] = static_cast<uint16_t>((previous.coins[slot] + controls.coins[slot]) & kCoinCounterMask);
    }
    return inputs;
}

void PcInputLatch::Press(PcInputKey key) {
    if (key >= 0 && key < PC_INPUT_KEY_COUNT) ++m_Presses[key];
}

void PcInputLatch::Take(const bool (&held)[PC_INPUT_KEY_COUNT], uint32_t reads, PcInputControls* controls) {
    // 0: nothing has read the node since it took its address.
    const bool readSincePlaced = reads != 0 && reads != m_PlacedAt;
    // Relies on the enum order: the switches, trigger included, come before PC_INPUT_COIN1.
    for (int key = 0; key < PC_INPUT_COIN1; ++key) {
        if (readSincePlaced) m_Latched[key] = false;
        // Set after the clearing above, because a press since the last Take was not in the inputs
        // that were read; the other order would lose it.
        if (m_Presses[key] != 0) m_Latched[key] = true;
    }
    controls->pedalLeft = held[PC_INPUT_PEDAL_LEFT] || m_Latched[PC_INPUT_PEDAL_LEFT];
    controls->pedalRight = held[PC_INPUT_PEDAL_RIGHT] || m_Latched[PC_INPUT_PEDAL_RIGHT];
    controls->start = held[PC_INPUT_START] || m_Latched[PC_INPUT_START];
    controls->service = held[PC_INPUT_SERVICE] || m_Latched[PC_INPUT_SERVICE];
    controls->test = held[PC_INPUT_TEST] || m_Latched[PC_INPUT_TEST];
    controls->trigger = held[PC_INPUT_TRIGGER] || m_Latched[PC_INPUT_TRIGGER];
    for (int slot = 0; slot < 2; ++slot) {
        m_WaitingCoins[slot] += static_cast<int32_t>(m_Presses[PC_INPUT_COIN1 + slot]);
        controls->coins[slot] = 0;
        // Three presses while the count is 0 wait as 3 and give no coin; the first Take with a
        // non-zero count hands over all 3 at once.
        if (reads != 0) {
            controls->coins[slot] = m_WaitingCoins[slot];
            m_WaitingCoins[slot] = 0;
        }
    }
    // Each press is counted by one Take alone; left standing, it would add a coin every frame.
    for (uint32_t& presses : m_Presses) presses = 0;
}

void PcInputFeederSetKeyNames(const PlatformPcKeyNames& names) { g_KeyNames = names; }

int PcInputFeederCreate() {
    if (g_Feeder) return 0;
    g_Feeder = new Feeder;
    // Clients made without their server never read anything: none then.
    g_Feeder->mouse = new KoMouseClient;
    if (g_Feeder->mouse->IsConstructFailed()) {
        delete g_Feeder->mouse;
        g_Feeder->mouse = nullptr;
    }
    g_Feeder->keyboard = new KoKeyboardClient;
    if (g_Feeder->keyboard->IsConstructFailed()) {
        delete g_Feeder->keyboard;
        g_Feeder->keyboard = nullptr;
    }
    Display* display = KoKeyboardServerGetDisplay();
    const PlatformPcKeyNames defaults;
    const PlatformPcKeyNames& names = g_KeyNames;
    int* keys = g_Feeder->keys;
    keys[PC_INPUT_PEDAL_LEFT] = KeyOf(display, names.pedalLeft, defaults.pedalLeft.c_str());
    keys[PC_INPUT_PEDAL_RIGHT] = KeyOf(display, names.pedalRight, defaults.pedalRight.c_str());
    keys[PC_INPUT_START] = KeyOf(display, names.start, defaults.start.c_str());
    keys[PC_INPUT_SERVICE] = KeyOf(display, names.service, defaults.service.c_str());
    keys[PC_INPUT_TEST] = KeyOf(display, names.test, defaults.test.c_str());
    keys[PC_INPUT_COIN1] = KeyOf(display, names.coin1, defaults.coin1.c_str());
    keys[PC_INPUT_COIN2] = KeyOf(display, names.coin2, defaults.coin2.c_str());
    // A held key's auto-repeat then comes as presses alone, which the
    // keyboard server does not report again: one press, one coin.
    if (display) XkbSetDetectableAutoRepeat(display, True, nullptr);
    // Hooked last, when the key codes that OnKeyPress compares with are in place.
    KoKeyboardServerSetPressHook(OnKeyPress);
    KoMouseServerSetPressHook(OnButtonPress);
    return 1;
}

void PcInputFeederDestroy() {
    if (!g_Feeder) return;
    // Unhooked first, so that no press event reaches a feeder being deleted.
    KoKeyboardServerSetPressHook(nullptr);
    KoMouseServerSetPressHook(nullptr);
    delete g_Feeder->mouse;
    delete g_Feeder->keyboard;
    delete g_Feeder;
    g_Feeder = nullptr;
}

void PcInputFeederUpdate() {
    if (!g_Feeder) return;
    auto* board = dynamic_cast<PlatformSoftwareBaseboard*>(PlatformGetBaseboardDevice());
    // With another backend Take is not called, and presses go on adding up in the latch.
    if (!board) return;
    int32_t width = 0;
    int32_t height = 0;
    CBackupMgr::GetScreenSize(&width, &height);
    PcInputControls controls = ReadPointer(*g_Feeder, width, height);
    bool held[PC_INPUT_KEY_COUNT] = {};
    if (const KoKeyboardClient* keyboard = g_Feeder->keyboard) {
        for (int key = 0; key < PC_INPUT_KEY_COUNT; ++key) {
            if (g_Feeder->keys[key] != 0) held[key] = keyboard->IsOn(g_Feeder->keys[key]) != 0;
        }
    }
    // The trigger has no key code, so its held state comes from the mouse. Take rewrites
    // controls.trigger from held, and without this line a held button would drop out once its
    // latch clears.
    held[PC_INPUT_TRIGGER] = controls.trigger;
    PlatformJvsBusSim& bus = board->JvsBus();
    g_Feeder->latch.Take(held, bus.GetInputReads(0), &controls);
    // The game maps the gun through the operator's calibration: its inverse puts the gun under the pointer.
    const PlatformJvsNodeInputs inputs =
        PcInputMakeNodeInputs(controls, bus.GetInputs(0), CBackupMgr::GetGunAdjust(), width, height);
    bus.SetInputs(0, inputs);
    // The next frame's Take compares against this count to tell whether these inputs were read.
    g_Feeder->latch.Placed(bus.GetInputReads(0));
}
