#pragma once

#include <string>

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
};
