#pragma once

#include <cstdint>
#include <string>

#include "platform/link_net.h"
#include "platform/network_service.h"

// Keys of the cabinet controls on a PC, as X key symbol names
// ("Return", "z", "5", ...).
struct PlatformPcKeyNames {
    std::string pedalLeft = "z";
    std::string pedalRight = "x";
    std::string start = "Return";
    std::string coin1 = "5";
    std::string coin2 = "6";
    std::string service = "9";
    std::string test = "0";
};

// The software board's settings, read once by the launch from
// "../nvram/board.def" and handed to the layers that use them. Every field
// keeps its default when the file or the key is missing.
struct PlatformBoardSettings {
    // Root of the system's own OS paths (marker files and the like).
    std::string systemRoot = "/";
    // Video-mode switch, pointer grab, input focus and display-wide key
    // auto-repeat change, as on the cabinet. Off: the game runs in its window.
    bool displayTakeover = false;
    // Joysticks read from "/dev/input/js0" to "js3" (read-only). Off: no
    // joystick is opened.
    bool realJoysticks = false;
    // The board's DIP-switch byte as the software chipset ports report it.
    uint8_t dipSwitches = 0;
    // Version the software baseboard's driver reports (below 0x150000: the
    // older host-command protocol).
    uint32_t driverVersion = 0x01000000;
    // Real hardware backends: the baseboard driver "/dev/cbb" and the
    // chipset's ports (iopl). Off: the software board. Never on outside a
    // cabinet: on an ordinary PC these paths belong to other hardware.
    bool realBaseboard = false;
    bool realChipsetPorts = false;
    // The I2C EEPROM "/dev/i2c/0". Off: the software EEPROM. Never on outside
    // a cabinet: address 0x57 is often a memory module's EEPROM on a PC.
    bool realEeprom = false;
    // The host's clock, set by the operator's CLOCK SETTING page. Off: the
    // software clock, which only records the changes.
    bool realClock = false;
    // The software baseboard's JVS bus: 0 to 3 I/O nodes, and the
    // identification text they report (empty: the built-in one).
    int jvsNodeCount = 1;
    std::string jvsNodeIdentification;
    // The keys that stand for the cabinet's controls.
    PlatformPcKeyNames keys;
    // The file that stands for the install volume "/dev/hdb3" (release
    // images). Only "/dev/hdb3" itself opens the real partition.
    std::string installVolume = "../nvram/install.img";
    // The cabinet link: ports, the other cabinet's address, the real network
    // set-up (off) and the fault hook.
    PlatformLinkSettings link;
    // The network service the operator's network test fetches a page from.
    PlatformNetworkServiceSettings networkService;
    // Threads that compile the initial shader programs ahead at power-on:
    // below 0 as many as the cores the process may use allow, 0 none.
    int shaderBuildWorkers = -1;
};
