#pragma once

#include "game/app_test_settings.h"
#include "platform/board_settings.h"

// Where the launch reads the board settings, relative to the run folder.
constexpr const char* kAppBoardSettingsPath = "../nvram/board.def";

// Reads the board settings file (property-tree text, first symbol "BOARD"
// with one property per setting). A missing file gives the defaults
// silently; a file that does not parse gives the defaults with a warning.
// Returns false only for a file that exists but could not be used.
bool AppReadBoardSettings(const char* path, PlatformBoardSettings* settings);

// The same, also reading the test-only keys into *test (null: not read);
// those that change the run are named in one line on the diagnostics output,
// "board: test settings in force: KEY=value ..." (AppTestSettingsInForce),
// and none when no test key does.
bool AppReadBoardSettings(const char* path, PlatformBoardSettings* settings, AppTestSettings* test);
