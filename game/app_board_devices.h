#pragma once

#include "platform/board_settings.h"

// Installs the board's device backends from the board settings: the software
// baseboard (SRAM in "../nvram/sram.bin", the settings' JVS I/O nodes), software
// chipset ports with the settings' DIP-switch byte and the software EEPROM
// ("../nvram/eeprom.bin"), or the real driver, ports and EEPROM where the
// settings turn them on. The devices live until
// AppRemoveBoardDevices.
void AppInstallBoardDevices(const PlatformBoardSettings& settings);
void AppRemoveBoardDevices();
