// The "gamepad.def" writer: what it writes parses back to the assignment it
// was given, and the sample drives a common USB pad on port A.
#include "tools/gamepad_def_writer.h"

#include <cstring>
#include <memory>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "framework/ko_pad.h"
#include "framework/ko_print.h"
#include "framework/ko_property_tree.h"
#include "platform/joystick.h"
#include "tests/support/temp_dirs.h"

namespace {

using TreePtr = std::unique_ptr<KoPropertyTree>;

// The character classes are set up before parsing, so a test can call this without any
// preparation. The returned pointer owns the tree; node pointers taken from it must not be used
// after it is gone.
TreePtr Parse(const std::string& text) {
    KoPropertyInitCharClass();
    return TreePtr(KoPropertyTree::Parse(text.c_str()));
}

// The entries cover the three helpers, one entry built by hand with a real number, and one with an
// empty kind. Reading goes down the same levels as the text: top block, port, entry, and then the
// entry's values.
TEST(GamepadDefWriterTest, WritesEntriesThatParseBack) {
    const std::string text = ToolGamepadDefText(
        {{"ASSIGN_PORT_B",
          {ToolPadButton("KO_PAD_A", 3),
           ToolPadAxisThreshold("KO_PAD_UP", 1, "<", -16000),
           ToolPadAnalog("KO_PAD_AKEY_X1", 0, -32767, 0, 32767),
           {"KO_PAD_L2", "Axe", {ToolPadValue::Int(2), ToolPadValue::String(">"), ToolPadValue::Real(0.5f)}},
           {"KO_PAD_C", "", {}}}}},
        "PADS");
    TreePtr tree = Parse(text);
    ASSERT_NE(tree, nullptr) << text;
    ASSERT_EQ(tree->GetChildCount(), 1);
    KoPropertyNode* top = tree->GetChild(0);
    EXPECT_STREQ(top->GetText(), "PADS");
    ASSERT_EQ(top->GetChildCount(), 1);
    KoPropertyNode* port = top->GetChild(0);
    EXPECT_EQ(port->GetKind(), KoPropertyNode::kSymbol);
    EXPECT_STREQ(port->GetText(), "ASSIGN_PORT_B");
    ASSERT_EQ(port->GetChildCount(), 5);

    KoPropertyNode* button = port->GetChild(0);
    EXPECT_STREQ(button->GetText(), "KO_PAD_A");
    EXPECT_STREQ(button->GetProperty("KIND")->GetText(), "Btn");
    // The kind is a property and the values are children, so a button has one child, its number.
    ASSERT_EQ(button->GetChildCount(), 1);
    EXPECT_EQ(button->GetChild(0)->GetValue()->GetInt(), 3);

    KoPropertyNode* axis = port->GetChild(1);
    EXPECT_STREQ(axis->GetProperty("KIND")->GetText(), "Axe");
    ASSERT_EQ(axis->GetChildCount(), 3);
    EXPECT_STREQ(axis->GetChild(1)->GetText(), "<");
    // The lazy flag may still be set on a value, so it is masked off before the type is compared.
    // The comparison sign has to come back as a string.
    EXPECT_EQ(axis->GetChild(1)->GetValue()->type & ~KO_PROPERTY_TYPE_LAZY, KO_PROPERTY_TYPE_STRING);
    EXPECT_EQ(axis->GetChild(2)->GetValue()->GetInt(), -16000);

    KoPropertyNode* analog = port->GetChild(2);
    // The four values keep the order given to the helper: axis 0, then -32767, 0 and 32767.
    ASSERT_EQ(analog->GetChildCount(), 4);
    EXPECT_EQ(analog->GetChild(1)->GetValue()->GetInt(), -32767);
    EXPECT_EQ(analog->GetChild(3)->GetValue()->GetInt(), 32767);

    EXPECT_FLOAT_EQ(port->GetChild(3)->GetChild(2)->GetValue()->GetReal(), 0.5f);
    // An empty kind writes no KIND property and no values.
    EXPECT_EQ(port->GetChild(4)->HasProperty("KIND"), 0);
    EXPECT_EQ(port->GetChild(4)->GetChildCount(), 0);
}

TEST(GamepadDefWriterTest, SampleAssignsEveryKeyOfPortA) {
    TreePtr tree = Parse(ToolSampleGamepadDefText());
    ASSERT_NE(tree, nullptr);
    KoPropertyNode* port = tree->GetChild(0)->FindChild("ASSIGN_PORT_A", 0);
    ASSERT_NE(port, nullptr);
    EXPECT_EQ(tree->GetChild(0)->GetChildCount(), 1);
    // A set counts distinct key names, so a key listed twice cannot make up for a missing one in
    // the final count of 20.
    std::set<std::string> keys;
    for (KoPropertyNode* entry = port->GetFirstChild(); entry; entry = entry->GetNext()) {
        keys.insert(entry->GetText());
        // 12 is the length of the prefix "KO_PAD_AKEY_". Keys with it need an axis and three more
        // numbers; other axis keys need an axis, a comparison and a threshold.
        const bool analog = std::strncmp(entry->GetText(), "KO_PAD_AKEY_", 12) == 0;
        const std::string kind = entry->GetProperty("KIND")->GetText();
        if (kind == "Btn") {
            EXPECT_FALSE(analog) << entry->GetText();
            EXPECT_EQ(entry->GetChildCount(), 1) << entry->GetText();
        } else {
            EXPECT_EQ(kind, "Axe") << entry->GetText();
            EXPECT_EQ(entry->GetChildCount(), analog ? 4 : 3) << entry->GetText();
        }
    }
    EXPECT_EQ(keys.size(), 20u);
}

// The sample end to end through the pad server: no complaint, and the pad's
// buttons, D-pad, triggers and sticks arrive where the game expects them.
TEST(GamepadDefWriterTest, SampleDrivesThePadServer) {
    std::string printed;
    // The debug callback is a plain function pointer, so its lambda can capture nothing and
    // reaches the local string through this static pointer.
    static std::string* sink = nullptr;
    sink = &printed;
    // The setters return the new value: keep the old ones first.
    const uint32_t output = KoDebugGetOutput();
    const KoDebugCallback callback = KoDebugGetCallback();
    KoDebugSetOutput(KO_DEBUG_OUTPUT_CALLBACK);
    KoDebugSetCallback([](const char* text) { *sink += text; });

    PlatformJoystickQueue queue;
    queue.SetDevice(0, true, 8, 11);
    // The server reads from a queue on this stack frame, so the source is set back to null before
    // the test returns.
    KoPadServerSetJoystickSource(&queue);
    ASSERT_EQ(KoPadServerCreate(), 1);
    const std::string text = ToolSampleGamepadDefText();
    KoPadServerSetAssign(text.data(), text.size());
    {
        // The inner scope ends the client's life before KoPadServerDestroy runs.
        KoPadClient client(0);
        // Resting triggers sit at the bottom of their travel.
        queue.Push(0, {0, -32767, PLATFORM_JOYSTICK_AXIS | PLATFORM_JOYSTICK_INIT, 2});
        queue.Push(0, {0, -32767, PLATFORM_JOYSTICK_AXIS | PLATFORM_JOYSTICK_INIT, 5});
        KoPadServerUpdate();
        KoPadServerUpdate();
        // Both triggers rest at -32767, not 0. If the sample's thresholds took that for a press,
        // bits would be set here.
        EXPECT_EQ(client.current, 0u);

        queue.Push(0, {0, 1, PLATFORM_JOYSTICK_BUTTON, 0});     // A
        queue.Push(0, {0, 1, PLATFORM_JOYSTICK_BUTTON, 7});     // START
        queue.Push(0, {0, -32767, PLATFORM_JOYSTICK_AXIS, 7});  // D-pad up
        queue.Push(0, {0, 32767, PLATFORM_JOYSTICK_AXIS, 5});   // right trigger
        queue.Push(0, {0, -32767, PLATFORM_JOYSTICK_AXIS, 1});  // left stick up
        queue.Push(0, {0, 32767, PLATFORM_JOYSTICK_AXIS, 3});   // right stick right
        KoPadServerUpdate();
        KoPadServerUpdate();
        // The low 16 bits are compared as a whole, so a stray button among them fails the test.
        // The bits above them are checked separately, as the trigger and the sticks also set bits
        // there.
        EXPECT_EQ(client.current & 0xffff, KO_PAD_BIT_A | KO_PAD_BIT_START | KO_PAD_BIT_UP);
        EXPECT_EQ(client.current & KO_PAD_BIT_R2, KO_PAD_BIT_R2);
        // The two directions have different limits: a raw -32767 on axis 1 reads 128, while a raw
        // 32767 on axis 3 reads 127.
        EXPECT_EQ(client.GetAnalog(0), 128);  // stick up reads positive
        EXPECT_EQ(client.GetAnalog(3), 127);
        EXPECT_EQ(client.current & KoPadHigh(0x1 | 0x80), KoPadHigh(0x1 | 0x80));
    }
    KoPadServerDestroy();
    KoPadServerSetJoystickSource(nullptr);
    // The old callback goes back in before the string it writes to is destroyed.
    KoDebugSetCallback(callback);
    KoDebugSetOutput(output);
    // Checked last, so a message printed while the server shuts down counts as a complaint too.
    EXPECT_EQ(printed, "");
}

TEST(GamepadDefWriterTest, SampleFileIsWrittenOnlyWhenMissing) {
    testkit::TempDirs dirs;
    const std::string path = dirs.Fs() + "/test/gamepad.def";
    // The placeholder file brings the "test" folder into being; as the last case shows, the writer
    // does not create missing folders itself.
    ASSERT_TRUE(testkit::WriteFile(dirs.Fs() + "/test/.keep", ""));
    ASSERT_TRUE(ToolWriteSampleGamepadDef(path));
    std::string text;
    ASSERT_TRUE(testkit::ReadFile(path, &text));
    EXPECT_EQ(text, ToolSampleGamepadDefText());

    // An existing file counts as success but keeps its contents, so a user's own assignment is not
    // overwritten by the sample.
    ASSERT_TRUE(testkit::WriteFile(path, "GAMEPAD { }\n"));
    ASSERT_TRUE(ToolWriteSampleGamepadDef(path));
    ASSERT_TRUE(testkit::ReadFile(path, &text));
    EXPECT_EQ(text, "GAMEPAD { }\n");

    testing::internal::CaptureStderr();
    EXPECT_FALSE(ToolWriteSampleGamepadDef(dirs.Fs() + "/missing/folder/gamepad.def"));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("gamepad.def: cannot write"), std::string::npos);
}

}  // namespace
