/*
 * Reads eight DIP switches and drives two output lines through chipset GPIO ports. amDipswInit
 * sets the bits for these lines in three select registers and remembers the old contents,
 * amDipswGetData and amDipswSetOutput then work on the level registers, and amDipswExit puts the
 * touched bits back. The library must be started and its base addresses read before amDipswInit;
 * until that succeeds the other calls fail.
 */
#include "board/am_dipsw.h"

#include "board/am_lib.h"
#include "platform/chipset_ports.h"

const char amDipswVersionText[] = "amDipsw Ver.0.03 Build:" __DATE__ " " __TIME__;

namespace {

// Registers (offsets from the GPIO base unless noted) and the bits touched.
constexpr uint16_t kUseSelect = 0x00;
constexpr uint16_t kOutputLevel = 0x0C;
constexpr uint16_t kUseSelect2 = 0x30;
constexpr uint16_t kSwitchLevel = 0x38;
constexpr uint16_t kPmSelect = 0x34;  // from the power-management base
constexpr uint32_t kOutputBits = 0x180000;
// Bits 2 to 4 and 7 to 11, the same lines that kSwitchLines lists, so the two must be changed
// together.
constexpr uint32_t kSwitchBits = 0xF9C;
constexpr uint32_t kOutputLine19 = 1u << 19;
constexpr uint32_t kOutputLine20 = 1u << 20;
constexpr uint16_t kDelayPort = 0x80;

// Register bits of the eight switch lines, in DIP-byte bit order.
constexpr int kSwitchLines[8] = {2, 3, 4, 7, 8, 9, 10, 11};

struct DipswState {
    int initialised = 0;
    uint32_t savedUseSelect = 0;
    uint32_t savedUseSelect2 = 0;
    uint32_t savedPmSelect = 0;
};

DipswState g_Dipsw;

// Every port access is followed by a byte to port 0x80 as an I/O delay.
uint32_t In(PlatformChipsetPorts* ports, uint16_t port) {
    uint32_t value = ports->In32(port);
    ports->Out8(kDelayPort, 0);
    return value;
}

void Out(PlatformChipsetPorts* ports, uint16_t port, uint32_t value) {
    ports->Out32(port, value);
    ports->Out8(kDelayPort, 0);
}

void SetBits(PlatformChipsetPorts* ports, uint16_t port, uint32_t bits, uint32_t* saved) {
    *saved = In(ports, port);
    Out(ports, port, *saved | bits);
}

// Takes only the named bits from the saved value and the rest from a fresh read, so changes made
// to other bits since the start survive.
void RestoreBits(PlatformChipsetPorts* ports, uint16_t port, uint32_t bits, uint32_t saved) {
    uint32_t now = In(ports, port);
    Out(ports, port, (now & ~bits) | (saved & bits));
}

// Null before a successful start and after the end, which is how the public calls avoid touching
// the ports then.
PlatformChipsetPorts* Ports() { return g_Dipsw.initialised ? PlatformGetChipsetPorts() : nullptr; }

}  // namespace

int amDipswInit() {
    g_Dipsw = DipswState{};
    PlatformChipsetPorts* ports = PlatformGetChipsetPorts();
    if (!amLibIsStarted() || !amLibIsBaseRead() || !ports) return -1;
    uint16_t gpio = amLibGetGpioBase();
    uint16_t pm = amLibGetPmBase();
    SetBits(ports, gpio + kUseSelect, kOutputBits, &g_Dipsw.savedUseSelect);
    SetBits(ports, gpio + kUseSelect2, kSwitchBits, &g_Dipsw.savedUseSelect2);
    SetBits(ports, pm + kPmSelect, kSwitchBits, &g_Dipsw.savedPmSelect);
    g_Dipsw.initialised = 1;
    return 0;
}

int amDipswExit() {
    PlatformChipsetPorts* ports = Ports();
    if (!ports) return -1;
    uint16_t gpio = amLibGetGpioBase();
    uint16_t pm = amLibGetPmBase();
    RestoreBits(ports, gpio + kUseSelect, kOutputBits, g_Dipsw.savedUseSelect);
    RestoreBits(ports, gpio + kUseSelect2, kSwitchBits, g_Dipsw.savedUseSelect2);
    RestoreBits(ports, pm + kPmSelect, kSwitchBits, g_Dipsw.savedPmSelect);
    // Ended for good: the library gives up the port rights next, and a port
    // access without them would fault.
    g_Dipsw.initialised = 0;
    return 0;
}

int amDipswGetData(uint8_t* data) {
    if (!data) return -2;
    PlatformChipsetPorts* ports = Ports();
    if (!ports) return -1;
    uint32_t level = In(ports, amLibGetGpioBase() + kSwitchLevel);
    uint8_t byte = 0;
    for (int i = 0; i < 8; ++i) {
        if (!(level & (1u << kSwitchLines[i]))) byte |= static_cast<uint8_t>(1u << i);
    }
    *data = byte;
    return 0;
}

int amDipswSetOutput(uint32_t value) {
    PlatformChipsetPorts* ports = Ports();
    if (!ports) return -1;
    uint16_t port = amLibGetGpioBase() + kOutputLevel;
    uint32_t level = In(ports, port);
    level = (value & 1) ? level & ~kOutputLine19 : level | kOutputLine19;
    level = (value & 2) ? level & ~kOutputLine20 : level | kOutputLine20;
    Out(ports, port, level);
    return 0;
}
