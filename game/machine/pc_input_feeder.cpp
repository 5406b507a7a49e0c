#include "game/machine/pc_input_feeder.h"

#include "game/machine/backup_mgr.h"
#include "game/machine/gun_map.h"
#include "framework/ko_keyboard.h"
#include "framework/ko_mouse.h"
#include "framework/ko_print.h"
#include "platform/baseboard_device.h"
#include "platform/software_baseboard.h"

#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace {

constexpr uint16_t kCoinCounterMask = 0x3FFF;
constexpr int kTriggerButton = 0;    // left
constexpr int kScreenOutButton = 1;  // right

struct Keys {
    int pedalLeft, pedalRight, start, coin1, coin2, service, test;
};

struct Feeder {
    KoMouseClient* mouse = nullptr;
    KoKeyboardClient* keyboard = nullptr;
    Keys keys{};
};

Feeder* g_Feeder = nullptr;
PlatformPcKeyNames g_KeyNames;

// The key code of a named key, or of the default name when X does not know
// the name.
int KeyOf(Display* display, const std::string& name, const char* fallback) {
    if (!display) return 0;
    KeySym symbol = XStringToKeysym(name.c_str());
    if (symbol == NoSymbol) {
        KoPrintWarning("unknown key name \"%s\"; using \"%s\".", name.c_str(), fallback);
        symbol = XStringToKeysym(fallback);
    }
    return XKeysymToKeycode(display, symbol);
}

// Whether the pointer is in the game's window, as its enter and leave
// events said (motion events stop at the window's edge).
bool PointerInWindow(int32_t width, int32_t height, const KoMouseClient& mouse) {
    const KoMouseServer* server = KoMouseServerGet();
    if (!server || !server->IsPointerInside()) return false;
    return mouse.GetX() >= 0 && mouse.GetX() < width && mouse.GetY() >= 0 && mouse.GetY() < height;
}

PcInputControls ReadControls(const Feeder& feeder, int32_t width, int32_t height) {
    PcInputControls controls;
    if (feeder.mouse) {
        controls.pointerX = feeder.mouse->GetX();
        controls.pointerY = feeder.mouse->GetY();
        controls.pointerInWindow = PointerInWindow(width, height, *feeder.mouse);
        controls.trigger = feeder.mouse->IsOn(kTriggerButton) != 0;
        controls.screenOut = feeder.mouse->IsOn(kScreenOutButton) != 0;
    }
    if (feeder.keyboard) {
        const KoKeyboardClient& keyboard = *feeder.keyboard;
        const Keys& keys = feeder.keys;
        controls.pedalLeft = keyboard.IsOn(keys.pedalLeft) != 0;
        controls.pedalRight = keyboard.IsOn(keys.pedalRight) != 0;
        controls.start = keyboard.IsOn(keys.start) != 0;
        controls.service = keyboard.IsOn(keys.service) != 0;
        controls.test = keyboard.IsOn(keys.test) != 0;
        controls.coin1Pressed = keyboard.IsPressed(keys.coin1) != 0;
        controls.coin2Pressed = keyboard.IsPressed(keys.coin2) != 0;
    }
    return controls;
}

}  // namespace

PlatformJvsNodeInputs PcInputMakeNodeInputs(const PcInputControls& controls, const PlatformJvsNodeInputs& previous,
                                            const uint16_t* calibration, int32_t screenWidth, int32_t screenHeight) {
    PlatformJvsNodeInputs inputs = previous;
    if (controls.pointerInWindow) {
        GunFromScreenSized(&inputs.gunX, &inputs.gunY, controls.pointerX, controls.pointerY, calibration, screenWidth,
                           screenHeight);
    }
    inputs.screenIn = controls.screenOut || !controls.pointerInWindow;
    inputs.trigger = controls.trigger;
    inputs.pedalLeft = controls.pedalLeft;
    inputs.pedalRight = controls.pedalRight;
    inputs.start = controls.start;
    inputs.service = controls.service;
    inputs.test = controls.test;
    if (controls.coin1Pressed) inputs.coins[0] = static_cast<uint16_t>((previous.coins[0] + 1) & kCoinCounterMask);
    if (controls.coin2Pressed) inputs.coins[1] = static_cast<uint16_t>((previous.coins[1] + 1) & kCoinCounterMask);
    return inputs;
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
    g_Feeder->keys = {KeyOf(display, names.pedalLeft, defaults.pedalLeft.c_str()),
                      KeyOf(display, names.pedalRight, defaults.pedalRight.c_str()),
                      KeyOf(display, names.start, defaults.start.c_str()),
                      KeyOf(display, names.coin1, defaults.coin1.c_str()),
                      KeyOf(display, names.coin2, defaults.coin2.c_str()),
                      KeyOf(display, names.service, defaults.service.c_str()),
                      KeyOf(display, names.test, defaults.test.c_str())};
    return 1;
}

void PcInputFeederDestroy() {
    if (!g_Feeder) return;
    delete g_Feeder->mouse;
    delete g_Feeder->keyboard;
    delete g_Feeder;
    g_Feeder = nullptr;
}

void PcInputFeederUpdate() {
    if (!g_Feeder) return;
    auto* board = dynamic_cast<PlatformSoftwareBaseboard*>(PlatformGetBaseboardDevice());
    if (!board) return;
    int32_t width = 0;
    int32_t height = 0;
    CBackupMgr::GetScreenSize(&width, &height);
    const PcInputControls controls = ReadControls(*g_Feeder, width, height);
    PlatformJvsBusSim& bus = board->JvsBus();
    // The game maps the gun through the operator's calibration: its inverse puts the gun under the pointer.
    const PlatformJvsNodeInputs inputs =
        PcInputMakeNodeInputs(controls, bus.GetInputs(0), CBackupMgr::GetGunAdjust(), width, height);
    bus.SetInputs(0, inputs);
}
