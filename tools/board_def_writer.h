#pragma once

#include <string>

// Writes the sample software-board settings "board.def" (property-tree text)
// at path unless a file is already there, so an operator's edits are kept.
// The sample turns on only the joysticks (read-only) and sets the DIP-switch
// byte to 0x60 (1280x768). systemRoot is the root of the system paths it
// names ("/" by default; the sample data tree passes its own OS tree).
// Returns false with a message when it cannot write.
bool ToolWriteSampleBoardDef(const std::string& path, const std::string& systemRoot = "/");

// The sample's text.
std::string ToolSampleBoardDefText(const std::string& systemRoot = "/");
