/*
 * Starts the library in a fixed order: port privilege first, then the chipset's port bases, then
 * the baseboard layer. One static record keeps the outcome of these steps, and the getters just
 * read it. A refused privilege ends the start at once, while a failure of either later step leaves
 * its flag at 0, so a 0 from amLibInit does not by itself mean that amLibIsReady gives 1.
 */
#include "board/am_lib.h"

#include <cstdio>

#include "board/bc_lib.h"
#include "platform/chipset_ports.h"

const char amLibVersionText[] = "amLib Ver.0.02 Build:" __DATE__ " " __TIME__;

namespace {

struct LibState {
    int started = 0;
    int baseRead = 0;
    uint16_t gpioBase = 0;
    uint16_t pmBase = 0;
    int baseboardUp = 0;
};

LibState g_Lib;
int g_LogLevel = 0;

// Low byte first: bytes 0x81 0x11 give 0x1181, which the 0xFFFE mask in amLibInit turns into base
// 0x1180.
uint16_t ConfigWord(const uint8_t* config, int offset) {
    return static_cast<uint16_t>(config[offset] | config[offset + 1] << 8);
}

}  // namespace

int amLibInit(const AmLibOptions* options) {
    bool readBases = options ? options->readBases != 0 : true;
    bool startBaseboard = options ? options->startBaseboard != 0 : true;

    g_Lib = LibState{};
    g_Lib.started = 1;

    PlatformChipsetPorts* ports = PlatformGetChipsetPorts();
    if (!ports || !ports->SetPrivilege(3)) {
        if (g_LogLevel > 0) std::fprintf(stderr, "amLibInit: iopl ng.\n");
        return -1;
    }

    if (readBases) {
        uint8_t config[CHIPSET_BRIDGE_CONFIG_SIZE] = {};
        if (ports->ReadBridgeConfig(config)) {
            g_Lib.baseRead = 1;
            g_Lib.gpioBase = ConfigWord(config, 0x58) & 0xFFFE;
            g_Lib.pmBase = ConfigWord(config, 0x40) & 0xFFFE;
        } else if (g_LogLevel > 0) {
            std::fprintf(stderr, "amLibInit: cannot open %s\n", CHIPSET_BRIDGE_CONFIG_PATH);
        }
    }

    if (startBaseboard) {
        // bcLibInit signals success with 1, unlike the 0 used in this module.
        if (bcLibInit() == 1) {
            g_Lib.baseboardUp = 1;
        } else if (g_LogLevel > 0) {
            std::fprintf(stderr, "amLibInit: bcLibInit ng.\n");
        }
    }
    return 0;
}

int amLibExit() {
    // Reverse of the start order: the baseboard layer stops while the port privilege is still
    // held.
    if (g_Lib.baseboardUp) bcLibExit();
    if (PlatformChipsetPorts* ports = PlatformGetChipsetPorts()) ports->SetPrivilege(0);
    g_Lib = LibState{};
    return 0;
}

int amLibIsReady() { return g_Lib.started && g_Lib.baseboardUp ? 1 : 0; }

int amLibIsStarted() { return g_Lib.started; }

int amLibIsBaseRead() { return g_Lib.baseRead; }

uint16_t amLibGetGpioBase() { return g_Lib.gpioBase; }

uint16_t amLibGetPmBase() { return g_Lib.pmBase; }

int amLibSetLogLevel(int level) {
    int old = g_LogLevel;
    g_LogLevel = level;
    return old;
}
