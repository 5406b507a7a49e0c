/*
 * Picks a real or a software backend for the baseboard, the chipset ports and the EEPROM, keeps
 * each object in a file-level pointer that owns it, and gives the platform layer its bare address.
 * Since the platform gets only that address, an object must stay alive as long as it is
 * registered, which sets the order of steps in both functions.
 */
#include "game/app_board_devices.h"

#include <memory>

#include "platform/baseboard_device.h"
#include "platform/chipset_ports.h"
#include "platform/i2c_device.h"
#include "platform/software_baseboard.h"
#include "platform/software_eeprom.h"

namespace {

std::unique_ptr<PlatformBaseboardDevice> g_Baseboard;
std::unique_ptr<PlatformChipsetPorts> g_ChipsetPorts;
std::unique_ptr<PlatformI2cDevice> g_Eeprom;

constexpr const char* kSramPath = "../nvram/sram.bin";
constexpr const char* kEepromPath = "../nvram/eeprom.bin";

}  // namespace

void AppInstallBoardDevices(const PlatformBoardSettings& settings) {
    // The assignments below destroy any earlier device, so on a repeated install the platform must
    // let go of the old addresses first.
    AppRemoveBoardDevices();
    if (settings.realBaseboard) {
        g_Baseboard = PlatformCreateCbbDevice();
    } else {
        PlatformSoftwareBaseboardSettings board;
        board.driverVersion = settings.driverVersion;
        board.sramPath = kSramPath;
        board.jvsNodeCount = settings.jvsNodeCount;
        // One sync costs milliseconds on a disk, two per mirrored record:
        // the frame hands the writes to the writer thread.
        board.writeBehind = true;
        auto software = std::make_unique<PlatformSoftwareBaseboard>(board);
        // Done before the move into g_Baseboard, while the concrete type with JvsBus() is still at
        // hand. All nodes get the same text; with a count of 0 the loop does nothing.
        if (!settings.jvsNodeIdentification.empty()) {
            for (int node = 0; node < settings.jvsNodeCount; ++node) {
                PlatformJvsNodeDescription description;
                description.identification = settings.jvsNodeIdentification;
                software->JvsBus().SetNodeDescription(node, description);
            }
        }
        g_Baseboard = std::move(software);
    }
    PlatformSetBaseboardDevice(g_Baseboard.get());

    // The three choices are independent of each other: real ports can run beside a software
    // baseboard.
    if (settings.realChipsetPorts) {
        g_ChipsetPorts = PlatformCreateRealChipsetPorts();
    } else {
        g_ChipsetPorts = std::make_unique<PlatformSoftwareChipsetPorts>(settings.dipSwitches);
    }
    PlatformSetChipsetPorts(g_ChipsetPorts.get());

    if (settings.realEeprom) {
        g_Eeprom = PlatformCreateI2cDevice();
    } else {
        PlatformSoftwareEepromSettings eeprom;
        eeprom.imagePath = kEepromPath;
        eeprom.writeBehind = true;
        g_Eeprom = std::make_unique<PlatformSoftwareEeprom>(eeprom);
    }
    PlatformSetI2cDevice(g_Eeprom.get());
}

// Unregisters all devices before deleting the first one. With nothing installed the resets do
// nothing, so the call may be repeated.
void AppRemoveBoardDevices() {
    PlatformSetI2cDevice(nullptr);
    PlatformSetChipsetPorts(nullptr);
    PlatformSetBaseboardDevice(nullptr);
    g_Eeprom.reset();
    g_ChipsetPorts.reset();
    g_Baseboard.reset();
}
