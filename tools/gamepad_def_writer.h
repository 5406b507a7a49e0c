#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Writer of the pad assignment file "gamepad.def": property-tree text whose
// first top-level symbol holds one "ASSIGN_PORT_<letter>" symbol per port,
// each holding entries KO_PAD_... (KIND = "Btn" or "Axe") { values }.
// The text is made by KoPropertyTree::Write. The writer writes what it is
// given, so tests can also make assignments that the pad server refuses.

// One value of an entry: an integer, a real or a quoted string.
struct ToolPadValue {
    enum class Type { kInt, kReal, kString };
    Type type = Type::kInt;
    int32_t integer = 0;
    float real = 0.0f;
    std::string text;

    static ToolPadValue Int(int32_t value);
    static ToolPadValue Real(float value);
    static ToolPadValue String(const std::string& value);
};

// One entry: key name ("KO_PAD_A"), KIND ("Btn", "Axe", or empty for no
// KIND property) and its values.
struct ToolPadEntry {
    std::string key;
    std::string kind;
    std::vector<ToolPadValue> values;
};

// A port symbol ("ASSIGN_PORT_A") and its entries.
struct ToolPadPortAssign {
    std::string name;
    std::vector<ToolPadEntry> entries;
};

// A digital key on joystick button n: KIND "Btn" { n }.
ToolPadEntry ToolPadButton(const std::string& key, int32_t button);
// A digital key on an axis past a threshold: KIND "Axe" { axis, "<" or ">",
// threshold }.
ToolPadEntry ToolPadAxisThreshold(const std::string& key, int32_t axis, const std::string& comparison,
                                  int32_t threshold);
// An analog key on an axis: KIND "Axe" { axis, raw for -128, raw centre, raw
// for 127 }.
ToolPadEntry ToolPadAnalog(const std::string& key, int32_t axis, int32_t minimum, int32_t centre, int32_t maximum);

// The file's text: a top symbol of the given name, with the comment above it
// when not empty, holding the ports in order.
std::string ToolGamepadDefText(const std::vector<ToolPadPortAssign>& ports, const std::string& topName = "GAMEPAD",
                               const std::string& comment = "");

// The sample assignment: port A as a common USB pad (the Xbox 360 layout of
// the Linux xpad driver): D-pad on the hat axes 6 and 7, left stick on axes 0
// and 1, right stick on axes 3 and 4, triggers (axes 2 and 5) as L2 and R2,
// A B X Y on buttons 0 to 3, shoulders L and R, BACK as SELECT, START, stick
// clicks as C and Z.
std::vector<ToolPadPortAssign> ToolSampleGamepadAssign();
std::string ToolSampleGamepadDefText();
// Writes the sample at path unless a file is already there, so an operator's
// edits are kept. Returns false with a message when it cannot write.
bool ToolWriteSampleGamepadDef(const std::string& path);
