#pragma once

#include "platform/board_settings.h"

// Installs the board's device backends from the board settings: the software
// baseboard (SRAM in "../nvram/sram.bin", one JVS I/O node) and software
// chipset ports with the settings' DIP-switch byte, or the real driver and
// ports where the settings turn them on. The devices live until
// AppRemoveBoardDevices.
void AppInstallBoardDevices(const PlatformBoardSettings& settings);
void AppRemoveBoardDevices();
