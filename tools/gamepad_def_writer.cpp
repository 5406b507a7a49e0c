/*
 * Turns pad assignments held in plain structs into property-tree text and puts a ready-made sample
 * on disk. The value and entry helpers only fill structs; ToolGamepadDefText then nests them as
 * top symbol, port, entry and values in a local tree and serialises it. The sample runs from
 * ToolSampleGamepadAssign through ToolSampleGamepadDefText to ToolWriteSampleGamepadDef, the one
 * function here that touches the disk. No state is kept between calls.
 */
#include "tools/gamepad_def_writer.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "framework/ko_property_tree.h"

namespace {

// Returns the new node so that the caller can hang the next level under it.
KoPropertyNode* AddSymbol(KoPropertyNode* parent, const std::string& name) {
    KoPropertyNode* node = parent->AddChild();
    node->SetKind(KoPropertyNode::kSymbol);
    node->GetValue()->SetString(name.c_str());
    return node;
}

// Only the field that matches value.type is read; the other fields of the struct are ignored. Each
// value becomes a child node of its own, so call order is the order of the values in the text.
void AddValue(KoPropertyNode* parent, const ToolPadValue& value) {
    KoPropertyNode* node = parent->AddChild();
    node->SetKind(KoPropertyNode::kValue);
    switch (value.type) {
        case ToolPadValue::Type::kInt:
            node->GetValue()->SetInt(value.integer);
            break;
        case ToolPadValue::Type::kReal:
            node->GetValue()->SetReal(value.real);
            break;
        case ToolPadValue::Type::kString:
            node->GetValue()->SetString(value.text.c_str());
            break;
    }
}

}  // namespace

ToolPadValue ToolPadValue::Int(int32_t value) {
    ToolPadValue v;
    v.type = Type::kInt;
    v.integer = value;
    return v;
}

ToolPadValue ToolPadValue::Real(float value) {
    ToolPadValue v;
    v.type = Type::kReal;
    v.real = value;
    return v;
}

ToolPadValue ToolPadValue::String(const std::string& value) {
    ToolPadValue v;
    v.type = Type::kString;
    v.text = value;
    return v;
}

ToolPadEntry ToolPadButton(const std::string& key, int32_t button) { return {key, "Btn", {ToolPadValue::Int(button)}}; }

// Shares KIND "Axe" with ToolPadAnalog. The two differ in their values: here the second is a
// string and there are three, while an analog entry has four integers.
ToolPadEntry ToolPadAxisThreshold(const std::string& key, int32_t axis, const std::string& comparison,
                                  int32_t threshold) {
    return {key, "Axe", {ToolPadValue::Int(axis), ToolPadValue::String(comparison), ToolPadValue::Int(threshold)}};
}

ToolPadEntry ToolPadAnalog(const std::string& key, int32_t axis, int32_t minimum, int32_t centre, int32_t maximum) {
    return {
        key,
        "Axe",
        {ToolPadValue::Int(axis), ToolPadValue::Int(minimum), ToolPadValue::Int(centre), ToolPadValue::Int(maximum)}};
}

// The node pointers belong to the local tree and must not outlive this call. The result is a
// std::string built from the written text before the tree and that text are destroyed.
std::string ToolGamepadDefText(const std::vector<ToolPadPortAssign>& ports, const std::string& topName,
                               const std::string& comment) {
    KoPropertyTree tree;
    KoPropertyNode* top = AddSymbol(&tree, topName);
    top->SetComment(comment.c_str());
    for (const ToolPadPortAssign& port : ports) {
        KoPropertyNode* portNode = AddSymbol(top, port.name);
        for (const ToolPadEntry& entry : port.entries) {
            KoPropertyNode* entryNode = AddSymbol(portNode, entry.key);
            // An empty kind leaves the property out altogether, which is not the same as a KIND
            // with an empty string.
            if (!entry.kind.empty()) {
                KoPropertyValue kind;
                kind.SetString(entry.kind.c_str());
                entryNode->SetProperty("KIND", kind);
            }
            for (const ToolPadValue& value : entry.values) AddValue(entryNode, value);
        }
    }
    MlString text = KoPropertyTree::Write(&tree, true);
    return text.GetText();
}

std::vector<ToolPadPortAssign> ToolSampleGamepadAssign() {
    // Axis halves past half travel count as pressed; the hat axes give only
    // -32767, 0 and 32767, the triggers rest at -32767.
    constexpr int32_t kHalf = 16000;
    constexpr int32_t kFull = 32767;
    ToolPadPortAssign port{"ASSIGN_PORT_A", {}};
    // A hat pushed up gives -32767, which is below -16000, so KO_PAD_UP counts as pressed; at 0
    // neither up nor down does. The triggers compare with 0 because they start from -32767, so 0
    // is the middle of their travel, not their rest position.
    port.entries = {
        ToolPadAxisThreshold("KO_PAD_UP", 7, "<", -kHalf),
        ToolPadAxisThreshold("KO_PAD_DOWN", 7, ">", kHalf),
        ToolPadAxisThreshold("KO_PAD_LEFT", 6, "<", -kHalf),
        ToolPadAxisThreshold("KO_PAD_RIGHT", 6, ">", kHalf),
        ToolPadButton("KO_PAD_A", 0),
        ToolPadButton("KO_PAD_B", 1),
        ToolPadButton("KO_PAD_C", 9),
        ToolPadButton("KO_PAD_X", 2),
        ToolPadButton("KO_PAD_Y", 3),
        ToolPadButton("KO_PAD_Z", 10),
        ToolPadButton("KO_PAD_L", 4),
        ToolPadButton("KO_PAD_R", 5),
        ToolPadButton("KO_PAD_START", 7),
        ToolPadButton("KO_PAD_SELECT", 6),
        ToolPadAxisThreshold("KO_PAD_L2", 2, ">", 0),
        ToolPadAxisThreshold("KO_PAD_R2", 5, ">", 0),
        // Stick up and left are negative on the device.
        ToolPadAnalog("KO_PAD_AKEY_Y1", 1, -kFull, 0, kFull),
        ToolPadAnalog("KO_PAD_AKEY_X1", 0, -kFull, 0, kFull),
        ToolPadAnalog("KO_PAD_AKEY_Y2", 4, -kFull, 0, kFull),
        ToolPadAnalog("KO_PAD_AKEY_X2", 3, -kFull, 0, kFull),
    };
    return {port};
}

std::string ToolSampleGamepadDefText() {
    return ToolGamepadDefText(ToolSampleGamepadAssign(), "GAMEPAD",
                              "Joystick assignment of the pad ports A to D (the keyboard keys are built in).\n"
                              "KIND \"Btn\": { button }; \"Axe\": { axis, \"<\" or \">\", threshold },\n"
                              "or for KO_PAD_AKEY_*: { axis, raw for -128, raw centre, raw for 127 }.");
}

// An existing file counts as success and is left untouched, whatever it contains. If the existence
// check itself fails, exists returns false and the write is tried. Missing parent directories are
// not created, so the open then fails.
bool ToolWriteSampleGamepadDef(const std::string& path) {
    std::error_code ec;
    if (std::filesystem::exists(path, ec)) return true;
    std::ofstream out(path, std::ios::binary);
    const std::string text = ToolSampleGamepadDefText();
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    // A failed open leaves the stream in a failed state and the write does nothing, so this one
    // test covers both.
    if (!out) {
        std::fprintf(stderr, "gamepad.def: cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}
