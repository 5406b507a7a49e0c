// The pad server and its clients, fed with joystick events through the
// software joystick queue (the same reading code as real devices).
#include "framework/ko_pad.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "framework/ko_keyboard.h"
#include "framework/ko_print.h"
#include "framework/ko_property_tree.h"
#include "platform/joystick.h"
#include "tests/support/print_capture.h"
#include "tools/gamepad_def_writer.h"

namespace {

using testing::ElementsAre;
using testing::ElementsAreArray;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::Not;

// KoDebugSetCallback takes a plain function, so the captured text lives in a global and not in the
// fixture. It keeps growing until a test clears it, so tests clear it just before the step whose
// output they compare.
std::string g_Printed;
void Capture(const char* text) { g_Printed += text; }

// Gives the whole printed line with prefix and newline, so a test can chain copies and compare
// exactly. An extra or missing message then fails as well.
std::string SyntaxError(int code) {
    return "00000000/KoPadServer: assign file syntax-error[" + std::to_string(code) + "]\n";
}

// The remap step adds these bits to the client's words, so a pressed A shows up as KO_PAD_BIT_A |
// kAnyA. Exact comparisons of current must include them.
constexpr uint64_t kAnyB = 0x01000000;  // remap: B or X
constexpr uint64_t kAnyA = 0x02000000;  // remap: A or Y
constexpr uint64_t kAnyUp = 0x10000000;
constexpr uint64_t kAnyDown = 0x20000000;
constexpr uint64_t kAnyLeft = 0x40000000;
constexpr uint64_t kAnyRight = 0x80000000;

// Gives each test a fresh pad server that reads from m_Queue. A test pushes events with Button or
// Axis, runs updates with Frames, and then looks at its clients, at Port() or at g_Printed. The
// debug settings are process-wide, so they are saved before the test and put back after it.
class PadTest : public testing::Test {
protected:
    void SetUp() override {
        g_Printed.clear();
        m_Output = KoDebugGetOutput();
        m_Level = KoDebugGetLevel();
        KoDebugSetOutput(KO_DEBUG_OUTPUT_CALLBACK);
        m_Callback = KoDebugSetCallback(Capture);
        // Devices and source are in place before the server exists, so its first update already
        // finds a joystick on each port. Tests that want other devices change them before their
        // first frame.
        for (int port = 0; port < PLATFORM_JOYSTICK_PORTS; ++port) m_Queue.SetDevice(port, true);
        KoPadServerSetJoystickSource(&m_Queue);
        ASSERT_EQ(KoPadServerCreate(), 1);
    }

    void TearDown() override {
        // Some tests destroy or forget the server themselves. Without the check, this call would
        // print a "does not exist" message in those tests.
        if (KoPadServerGet()) KoPadServerDestroy();
        // The server goes first and the source second, so no live server is left with a pointer to
        // m_Queue, which dies with the fixture.
        KoPadServerSetJoystickSource(nullptr);
        KoDebugSetCallback(m_Callback);
        KoDebugSetOutput(m_Output);
        KoDebugSetLevel(m_Level);
    }

    static void Assign(const std::vector<ToolPadPortAssign>& ports) { AssignText(ToolGamepadDefText(ports)); }
    // A failed ASSERT in a helper returns from the helper only, so the test body would still run
    // on. The return value does not tell whether the text parsed: a text that fails to parse also
    // gives 1.
    static void AssignText(const std::string& text) { ASSERT_EQ(KoPadServerSetAssign(text.data(), text.size()), 1); }
    static void AssignPortA(const std::vector<ToolPadEntry>& entries) { Assign({{"ASSIGN_PORT_A", entries}}); }

    // The event fields are time, value, type and number. The type parameter lets a test add
    // PLATFORM_JOYSTICK_INIT, the flag on events that report a state found at opening.
    void Button(int port, int number, bool down, uint8_t type = PLATFORM_JOYSTICK_BUTTON) {
        m_Queue.Push(port, {0, int16_t(down ? 1 : 0), type, uint8_t(number)});
    }
    void Axis(int port, int number, int value) {
        m_Queue.Push(port, {0, int16_t(value), PLATFORM_JOYSTICK_AXIS, uint8_t(number)});
    }
    // An event needs two updates to reach a client through an assignment: one reads it into the
    // port's raw state, the next assigns it. That is why most tests run two frames after a push.
    static void Frames(int n) {
        for (int i = 0; i < n; ++i) KoPadServerUpdate();
    }
    static KoPadPort* Port(int port) { return KoPadServerGet()->GetPort(port); }

    PlatformJoystickQueue m_Queue;

private:
    uint32_t m_Output = 0;
    int32_t m_Level = 0;
    KoDebugCallback m_Callback = nullptr;
};

TEST_F(PadTest, SingletonAndPortQueries) {
    KoPadServer* server = KoPadServerGet();
    ASSERT_NE(server, nullptr);
    EXPECT_TRUE(server->HasTag("PADS"));
    EXPECT_EQ(server->GetState(), KoPadServer::kStateClosed);
    // A second create is refused with 0 and a message, and the first server stays the current one.
    EXPECT_EQ(KoPadServerCreate(), 0);
    EXPECT_EQ(g_Printed, "00000000/pad server already exists.\n");
    EXPECT_EQ(KoPadServerGet(), server);

    EXPECT_EQ(KoPadGetPortCount(), 4);
    EXPECT_EQ(KoPadGetSupportRequireLevel(3), 1);
    EXPECT_EQ(KoPadGetKeepRepeat(0), 1);
    EXPECT_EQ(KoPadSetKeepRepeat(2, 0), 1);
    EXPECT_EQ(KoPadGetKeepRepeat(2), 0);
    // Valid ports are 0 to 3, so -1 and 4 are the nearest values outside on either side. Getters
    // and setters both answer 0 for them.
    for (int32_t outside : {-1, 4}) {
        EXPECT_EQ(KoPadGetSupportRequireLevel(outside), 0);
        EXPECT_EQ(KoPadGetKeepRepeat(outside), 0);
        EXPECT_EQ(KoPadSetKeepRepeat(outside, 5), 0);
        EXPECT_EQ(server->SetRequireLevel(outside, 5), 0);
        EXPECT_EQ(server->GetPort(outside), nullptr);
    }

    KoPadServerSetFlag();
    EXPECT_EQ(KoPadServerGetFlag(), 1);
    KoPadServerClearFlag();
    EXPECT_EQ(KoPadServerGetFlag(), 0);

    KoPadServerSetWindow(0x4321);
    EXPECT_EQ(KoPadServerGetWindow(), 0x4321u);

    g_Printed.clear();
    KoDebugSetLevel(3);
    // The call reports success although it prints that it is not supported, and the level of port
    // 0 is still 1 afterwards.
    EXPECT_EQ(KoPadSetDefaultSupportRequireLevel(), 1);
    EXPECT_EQ(g_Printed, "KoPadSetDefaultSupportRequireLevel() is not supported.\n");
    EXPECT_EQ(KoPadGetSupportRequireLevel(0), 1);

    // Forgetting the instance deletes nothing: the caller still holds it.
    EXPECT_EQ(KoPadServerClearInstance(), 1);
    EXPECT_EQ(KoPadServerGet(), nullptr);
    // With the instance forgotten, TearDown finds no server and skips its destroy, so the test has
    // to delete the object itself.
    delete server;
}

TEST_F(PadTest, EveryCallWithoutAServerSaysSo) {
    // Removes the server SetUp made, so each call below meets the missing one.
    ASSERT_EQ(KoPadServerDestroy(), 1);
    // The functions that return nothing use the comma operator to yield 0, so they fit the same
    // signature and the same check as the others.
    const std::vector<std::function<int()>> calls = {
        [] { return KoPadServerDestroy(); },
        [] { return KoPadServerUpdate(); },
        [] { return KoPadServerSetAssign("X {}", 4); },
        [] { return KoPadServerClearAssign(); },
        [] { return int(KoPadServerGetFlag()); },
        [] { return int(KoPadGetSupportRequireLevel(0)); },
        [] { return int(KoPadGetKeepRepeat(0)); },
        [] { return int(KoPadSetKeepRepeat(0, 1)); },
        [] { return KoPadServerSetFlag(), 0; },
        [] { return KoPadServerClearFlag(), 0; },
    };
    for (size_t i = 0; i < calls.size(); ++i) {
        g_Printed.clear();
        EXPECT_EQ(calls[i](), 0) << "call " << i;
        EXPECT_EQ(g_Printed, "00000000/pad server does not exist.\n") << "call " << i;
    }
    // The port count is a fixed 4 and needs no server.
    EXPECT_EQ(KoPadGetPortCount(), 4);

    g_Printed.clear();
    // The constructor has its own message, with a capital P, so it is compared apart from the
    // calls above. The object still exists after the failure and can be asked and updated; both
    // are harmless.
    KoPadClient orphan(0);
    EXPECT_EQ(g_Printed, "00000000/Pad server does not exist.\n");
    EXPECT_TRUE(orphan.IsConstructFailed());
    EXPECT_EQ(orphan.Update(), 0);
}

TEST_F(PadTest, ClientOfABadPortFailsAndReadsNothing) {
    // Port 4 is the first number past the end. The failed client is not linked into the server's
    // list, so Frames does not reach it, and its own queries all answer 0.
    KoPadClient bad(4);
    EXPECT_EQ(g_Printed, "00000000/Illegal port number.\n");
    EXPECT_TRUE(bad.HasTag("PADC"));
    EXPECT_TRUE(bad.IsConstructFailed());
    EXPECT_EQ(KoPadServerGet()->GetFirstClient(), nullptr);
    Frames(2);
    EXPECT_EQ(bad.Update(), 0);
    EXPECT_EQ(bad.IsConnected(), 0);
    EXPECT_EQ(bad.IsSupported(0xffffffff, 0xffffffff), 0);
    EXPECT_EQ(bad.IsAnalogSupported(0), 0);
    EXPECT_EQ(bad.GetSupportLevel(), 0);
    EXPECT_EQ(bad.GetRawButtons(), 0u);
    EXPECT_EQ(bad.SetOption(1), 1);
    // The option reads back with 0x80 set beside the 1 just stored, so callers must not compare it
    // with the plain value they passed in.
    EXPECT_EQ(bad.GetOption(), 0x81);
}

TEST_F(PadTest, WithoutJoysticksEveryPortRunsEmptyAndSilent) {
    // Two ways of having no joystick are run through the same checks: no source at all, and a
    // source whose ports hold no device.
    for (PlatformJoystickSource* source :
         {static_cast<PlatformJoystickSource*>(nullptr), static_cast<PlatformJoystickSource*>(&m_Queue)}) {
        // The server from SetUp or from the previous round has to go before devices and source
        // change, so each round starts with a server that has known nothing else.
        KoPadServerDestroy();
        for (int port = 0; port < PLATFORM_JOYSTICK_PORTS; ++port) m_Queue.SetDevice(port, false);
        KoPadServerSetJoystickSource(source);
        ASSERT_EQ(KoPadServerCreate(), 1);
        g_Printed.clear();
        std::vector<std::unique_ptr<KoPadClient>> clients;
        for (int port = 0; port < 4; ++port) clients.push_back(std::make_unique<KoPadClient>(port));
        Frames(3);
        EXPECT_EQ(KoPadServerGet()->GetState(), KoPadServer::kStateOpen);
        for (auto& client : clients) {
            SCOPED_TRACE(client->GetPort());
            EXPECT_EQ(Port(client->GetPort())->noDevice, 1);
            EXPECT_EQ(Port(client->GetPort())->state, KoPadPort::kStateRunning);
            EXPECT_EQ(client->IsConnected(), 0x40);
            EXPECT_EQ(client->GetSupportLevel(), 1);
            // The low mask 0x3fff covers bits 0 to 13, and 0x4000 is the first bit beyond it. A
            // port without a device still offers this full set.
            EXPECT_EQ(client->IsSupported(0x3fff, 0), 1);
            EXPECT_EQ(client->IsSupported(0x4000, 0), 0);
            EXPECT_EQ(client->IsSupported(0, 0x300), 1);
            EXPECT_EQ(client->IsAnalogSupported(14), 1);
            // Joining the five words with OR gives 0 only if each of them is 0.
            EXPECT_EQ(client->current | client->pressed | client->released | client->repeat | client->previous, 0u);
            for (const KoPadAxisRecord& axis : client->axes) {
                // Exactly 0.0 at rest, whatever the channel's range.
                EXPECT_EQ(axis.rawNormalized, 0.0f);
                EXPECT_EQ(axis.heldNormalized, 0.0f);
            }
        }
        EXPECT_THAT(g_Printed, IsEmpty());
    }
}

TEST_F(PadTest, DeviceWithTooManyAxesIsReportedAndNeverRead) {
    // Replaces the device on port 1 with one of 17 axes and 12 buttons, one axis more than the
    // port can store. This happens before the first frame, soon enough for the server to notice.
    m_Queue.SetDevice(1, true, 17, 12);
    AssignText(ToolGamepadDefText({{"ASSIGN_PORT_B", {ToolPadButton("KO_PAD_A", 0)}}}));
    Button(1, 0, true);
    KoPadClient client(1);
    Frames(3);
    // Three frames ran and the message stands there once, so it is not repeated with each update.
    EXPECT_EQ(g_Printed, "00000000/pad init error(num_axes(17) > KO_JS_MAX_AXES(16))\n");
    // One encoded event is 8 bytes, so the button press pushed above is still waiting untouched.
    // The device stays open all the same, until the server is destroyed.
    EXPECT_EQ(m_Queue.Pending(1), 8u);
    EXPECT_TRUE(m_Queue.IsOpen(1));
    EXPECT_EQ(client.current, 0u);
    EXPECT_EQ(client.IsConnected(), 0x40);
    KoPadServerDestroy();
    EXPECT_FALSE(m_Queue.IsOpen(1));
}

TEST_F(PadTest, AssignmentActsOneFrameLate) {
    AssignPortA({ToolPadButton("KO_PAD_A", 3), ToolPadButton("KO_PAD_START", 36)});
    KoPadClient client(0);
    Button(0, 3, true);
    Button(0, 4, true, PLATFORM_JOYSTICK_BUTTON | PLATFORM_JOYSTICK_INIT);  // button 36 is 4 modulo 32
    Frames(1);
    EXPECT_EQ(m_Queue.Pending(0), 0u);  // read in this frame...
    EXPECT_EQ(client.current, 0u);      // ...assigned in the next
    Frames(1);
    const uint64_t on = KO_PAD_BIT_A | KO_PAD_BIT_START | kAnyA;
    EXPECT_EQ(client.current, on);
    EXPECT_EQ(client.pressed, on);

    // The release takes the same two steps as the press: after one frame current still shows A,
    // and after the second it is gone.
    Button(0, 3, false);
    Frames(1);
    EXPECT_EQ(client.current, on);
    Frames(1);
    EXPECT_EQ(client.current, KO_PAD_BIT_START);
    // The combined bit is released together with A. START is still held, so it appears in current
    // and in previous but not in released.
    EXPECT_EQ(client.released, KO_PAD_BIT_A | kAnyA);
    EXPECT_EQ(client.previous, on);
}

TEST_F(PadTest, DigitalAxisEntriesCompareWithTheirThreshold) {
    // The comparisons are strict: -16001 sets UP and -16000 does not, 16001 sets DOWN and 16000
    // does not. The threshold may also be a real number; with 0.5, a raw value of 1 sets L2 and 0
    // does not.
    AssignPortA({ToolPadAxisThreshold("KO_PAD_UP", 1, "<", -16000),
                 ToolPadAxisThreshold("KO_PAD_DOWN", 1, ">", 16000),
                 {"KO_PAD_L2", "Axe", {ToolPadValue::Int(2), ToolPadValue::String(">"), ToolPadValue::Real(0.5f)}}});
    KoPadClient client(0);
    struct Case {
        int axis1;
        int axis2;
        uint64_t expected;
    };
    const Case cases[] = {
        {-16001, 0, KO_PAD_BIT_UP | kAnyUp},
        {-16000, 0, 0},
        {16000, 0, 0},
        {16001, 0, KO_PAD_BIT_DOWN | kAnyDown},
        {-32767, 1, KO_PAD_BIT_UP | kAnyUp | KO_PAD_BIT_L2 | 0x04000000},
        {0, 0, 0},
    };
    for (const Case& c : cases) {
        Axis(0, 1, c.axis1);
        Axis(0, 2, c.axis2);
        Frames(2);
        EXPECT_EQ(client.current, c.expected) << c.axis1 << " " << c.axis2;
    }
}

TEST_F(PadTest, AnalogEntriesMapMinimumCentreAndMaximum) {
    // The numbers after the axis are minimum, centre and maximum, which map to -128, 0 and 127
    // with a straight line on each side of the centre. Raw 3000 between 2000 and 4000 is half way
    // up: 63.5, cut to 63. The Y channels are negated afterwards, so their minimum reads 128 and
    // their maximum -127.
    AssignPortA({
        ToolPadAnalog("KO_PAD_AKEY_Y1", 0, -32767, 0, 32767), ToolPadAnalog("KO_PAD_AKEY_X1", 1, 1000, 2000, 4000),
        ToolPadAnalog("KO_PAD_AKEY_Y2", 2, 32767, 0, -32767),  // reversed
        ToolPadAnalog("KO_PAD_AKEY_X2", 3, -100, 0, 0),        // no range above the centre
    });
    KoPadClient client(0);
    struct Case {
        int raw[4];
        int channel[4];
    };
    // Values past the ends are clamped: 5000 gives 127 on X1 and -1000 gives -128 on X2. X2 has
    // its maximum at its centre, so raw 50 has no range to be scaled by and gives 0.
    const Case cases[] = {
        {{-32767, 1000, 32767, -100}, {128, -128, 128, -128}},
        {{32767, 3000, -32767, 50}, {-127, 63, -127, 0}},
        {{0, 2000, 0, 0}, {0, 0, 0, 0}},
        {{-16384, 5000, 16384, -50}, {64, 127, 64, -64}},
        {{1, 0, -1, -1000}, {0, -128, 0, -128}},
    };
    for (const Case& c : cases) {
        for (int a = 0; a < 4; ++a) Axis(0, a, c.raw[a]);
        Frames(2);
        for (int ch = 0; ch < 4; ++ch) {
            EXPECT_EQ(client.GetAnalog(ch), c.channel[ch]) << "channel " << ch << " raw " << c.raw[ch];
        }
    }
    // Channel numbers outside the range read as 0 and do not touch memory beyond the channels.
    EXPECT_EQ(client.GetAnalog(15), 0);
    EXPECT_EQ(client.GetAnalog(-1), 0);
}

TEST_F(PadTest, StickDirectionsUseDeadZoneThresholdAndHysteresis) {
    // With -128, 0 and 127 as minimum, centre and maximum the mapping changes nothing, so the
    // steps below can be written in channel units.
    AssignPortA({ToolPadAnalog("KO_PAD_AKEY_X1", 0, -128, 0, 127)});  // slot = raw value
    KoPadClient client(0);
    const uint64_t right = KoPadHigh(0x8) | kAnyRight;
    const uint64_t left = KoPadHigh(0x4) | kAnyLeft;
    struct Step {
        int value;
        int16_t raw;
        int16_t held;
        uint64_t bits;
    };
    // The order matters, because each step starts from the value held by the one before. Held
    // follows raw once they differ by 3 (63 to 66, 66 to 63) and stays for a difference of 1 or 2.
    // The direction bits follow held and not raw, so raw 64 gives no direction after 63 but keeps
    // RIGHT after 66.
    const Step steps[] = {
        {16, 0, 0, 0},        // inside the dead zone: at the centre
        {63, 63, 63, 0},      // below the threshold
        {64, 64, 63, 0},      // within the hysteresis of the held value
        {66, 66, 66, right},  //
        {64, 64, 66, right},  // held stays
        {63, 63, 63, 0},      //
        {-64, -64, -64, left}, {-16, 0, 0, 0},
    };
    for (const Step& s : steps) {
        Axis(0, 0, s.value);
        Frames(2);
        const KoPadAxisRecord& axis = client.axes[1];
        EXPECT_EQ(axis.raw, s.raw) << s.value;
        EXPECT_EQ(axis.held, s.held) << s.value;
        EXPECT_EQ(client.current, s.bits) << s.value;
        // The range -128 to 127 maps onto -1.0 to 1.0, so held 66 gives -1 + 2 * 194 / 255, about
        // 0.52. By the same formula 0 would give about 0.004, which is why the centre is a case of
        // its own.
        EXPECT_FLOAT_EQ(axis.heldNormalized, s.held == 0 ? 0.0f : -1.0f + 2.0f * float(s.held + 128) / 255.0f);
    }
}

TEST_F(PadTest, InputsHeldBeforeTheClientAreNotNews) {
    AssignPortA({ToolPadButton("KO_PAD_A", 0), ToolPadAnalog("KO_PAD_AKEY_X1", 0, -128, 0, 127)});
    Button(0, 0, true);
    Axis(0, 0, 100);
    // The port runs without any client here, so button and axis are already in its state when the
    // first client is built.
    Frames(2);

    // The first client after the port started sees the fresh flag.
    KoPadClient first(0);
    EXPECT_EQ(first.current, KO_PAD_BIT_A | kAnyA);
    EXPECT_EQ(first.pressed, 0u);
    EXPECT_EQ(first.axes[1].raw, 0);  // away from rest since construction: at rest
    // The first client's constructor uses the flag up, which is why the second client, built with
    // no frame in between, sees the same button as newly pressed.
    EXPECT_EQ(Port(0)->flags & KO_PAD_PORT_FRESH, 0);
    // A later client does not.
    KoPadClient second(0);
    EXPECT_EQ(second.pressed, KO_PAD_BIT_A | kAnyA);

    Frames(1);
    EXPECT_EQ(first.pressed, 0u);
    // Another frame with the stick unmoved at 100 still gives no direction, although 100 is far
    // beyond the threshold.
    EXPECT_EQ(first.current & KoPadHigh(0x8), 0u);

    // Any new position ends the suppression. After the move to 90 the axis counts again, and a
    // later 100 is read as 100.
    Axis(0, 0, 90);
    Frames(2);
    EXPECT_EQ(first.axes[1].raw, 90);
    EXPECT_EQ(first.current & KoPadHigh(0x8), KoPadHigh(0x8));
    Axis(0, 0, 100);
    Frames(2);
    EXPECT_EQ(first.axes[1].raw, 100);  // moved once: now read as it is
}

class PadRepeatTest : public PadTest {
protected:
    // Runs updates 0 to count - 1, calling before(i) ahead of update i, and
    // returns the updates whose repeat word has bit.
    std::vector<int> Repeats(KoPadClient& client, uint64_t bit, int count, const std::function<void(int)>& before) {
        std::vector<int> hits;
        for (int i = 0; i < count; ++i) {
            // Runs ahead of the update, so whatever it reads from the client is still the result
            // of update i - 1.
            before(i);
            Frames(1);
            if (client.repeat & bit) hits.push_back(i);
        }
        return hits;
    }
};

TEST_F(PadRepeatTest, HeldButtonRepeatsAfterTheDelayAtTheInterval) {
    AssignPortA({ToolPadButton("KO_PAD_A", 0), ToolPadButton("KO_PAD_B", 1)});
    KoPadClient client(0);
    // The press is read at update 0 and assigned at update 1.
    const auto pressA = [&](int i) {
        if (i == 0) Button(0, 0, true);
    };
    // The press itself counts as the first hit. The next comes 27 updates later, then one after 3
    // updates, and from there on one every 4.
    EXPECT_THAT(Repeats(client, KO_PAD_BIT_A, 45, pressA), ElementsAre(1, 28, 31, 35, 39, 43));

    // Both frames are needed, one to read the release and one to assign it. The timer must be back
    // at 0 here, or the second run below would start in the middle of a delay.
    Button(0, 0, false);
    Frames(2);
    EXPECT_EQ(client.current, 0u);
    EXPECT_EQ(client.repeatTimer, 0.0f);

    // Keep-repeat (the default): a second press does not restart the delay.
    std::vector<int> bHits;
    // The repeat word seen here belongs to the update before, hence i - 1.
    const auto pressAThenB = [&](int i) {
        if (i == 0) Button(0, 0, true);
        if (i == 10) Button(0, 1, true);
        if (client.repeat & KO_PAD_BIT_B) bHits.push_back(i - 1);
    };
    // The press update of B does not advance the timer: A's repeats come one
    // update later, not 27 updates after B.
    EXPECT_THAT(Repeats(client, KO_PAD_BIT_A, 45, pressAThenB), ElementsAre(1, 29, 32, 36, 40, 44));
    // B first shows at its press, update 11, and then repeats together with A, as the client has
    // one timer for its buttons. A's last hit at 44 is missing from this list because no further
    // call comes after update 44 to record it.
    EXPECT_THAT(bHits, ElementsAre(11, 29, 32, 36, 40));
}

TEST_F(PadRepeatTest, WithoutKeepRepeatANewPressRestartsTheDelay) {
    AssignPortA({ToolPadButton("KO_PAD_A", 0), ToolPadButton("KO_PAD_B", 1)});
    // Set on the port before the client is built, since the client starts with the port's value.
    KoPadSetKeepRepeat(0, 0);
    KoPadClient client(0);
    EXPECT_EQ(client.keepRepeat, 0);
    const auto pressAThenB = [&](int i) {
        if (i == 0) Button(0, 0, true);
        if (i == 10) Button(0, 1, true);
    };
    // B arrives at update 11 and starts the delay anew: 11 + 27 is 38, then 41. The next repeat
    // would fall on 45, just past the last update of the run.
    EXPECT_THAT(Repeats(client, KO_PAD_BIT_A, 45, pressAThenB), ElementsAre(1, 38, 41));
}

TEST_F(PadRepeatTest, CallersMayRewriteTheTiming) {
    AssignPortA({ToolPadButton("KO_PAD_A", 0)});
    KoPadClient client(0);
    // Timing belongs to the client and is counted in updates. With a delay of 5 and an interval of
    // 2 the press at 1 is followed by 7, then 8, and then every second update.
    client.repeatDelay = 5.0f;
    client.repeatInterval = 2.0f;
    const auto pressA = [&](int i) {
        if (i == 0) Button(0, 0, true);
    };
    EXPECT_THAT(Repeats(client, KO_PAD_BIT_A, 15, pressA), ElementsAre(1, 7, 8, 10, 12, 14));
}

TEST_F(PadTest, FourPortsKeepTheirOwnInputs) {
    // The ports use the same input number 0 for different keys, so an event or an assignment that
    // reached the wrong port would show up as a wrong bit.
    Assign({
        {"ASSIGN_PORT_A", {ToolPadButton("KO_PAD_A", 0)}},
        {"ASSIGN_PORT_B", {ToolPadButton("KO_PAD_B", 0)}},
        {"ASSIGN_PORT_C", {ToolPadAxisThreshold("KO_PAD_X", 0, ">", 100)}},
        {"ASSIGN_PORT_D", {ToolPadAnalog("KO_PAD_AKEY_X1", 0, -32767, 0, 32767)}},
    });
    std::vector<std::unique_ptr<KoPadClient>> clients;
    for (int port = 0; port < 4; ++port) clients.push_back(std::make_unique<KoPadClient>(port));
    Button(0, 0, true);
    Button(1, 0, true);
    Axis(2, 0, 200);
    Axis(3, 0, 32767);
    Frames(2);
    EXPECT_EQ(clients[0]->current, KO_PAD_BIT_A | kAnyA);
    EXPECT_EQ(clients[1]->current, KO_PAD_BIT_B | kAnyB);
    EXPECT_EQ(clients[2]->current, KO_PAD_BIT_X | kAnyB);
    // Raw 32767 is the maximum and gives 127 on channel 1, which is beyond the direction
    // threshold, so the stick also sets its right bit.
    EXPECT_EQ(clients[3]->current, KoPadHigh(0x8) | kAnyRight);
    EXPECT_EQ(clients[3]->GetAnalog(1), 127);
    for (int port = 0; port < 3; ++port) EXPECT_EQ(clients[port]->GetAnalog(1), 0) << port;
    EXPECT_THAT(g_Printed, IsEmpty());
}

TEST_F(PadTest, PortNamesOutsideAToDAreSkipped) {
    // A letter past D, a missing letter and a lower-case letter are passed over without a message.
    // They give button 0 to B, so taking one of them for port A would make B appear. A name
    // without the whole prefix is an error instead, as the next test shows.
    Assign({
        {"ASSIGN_PORT_E", {ToolPadButton("KO_PAD_B", 0)}},
        {"ASSIGN_PORT_", {ToolPadButton("KO_PAD_B", 0)}},
        {"ASSIGN_PORT_a", {ToolPadButton("KO_PAD_B", 0)}},
        {"ASSIGN_PORT_A", {ToolPadButton("KO_PAD_A", 0)}},
    });
    KoPadClient client(0);
    Button(0, 0, true);
    Frames(2);
    EXPECT_EQ(client.current, KO_PAD_BIT_A | kAnyA);
    EXPECT_THAT(g_Printed, IsEmpty());
}

TEST_F(PadTest, AssignmentErrorsRepeatEveryFrameAndStopTheWalk) {
    const ToolPadEntry goodA = ToolPadButton("KO_PAD_A", 0);
    const ToolPadEntry goodB = ToolPadButton("KO_PAD_B", 1);
    // The bad entry stands between two good ones: A in the result shows that the walk reached the
    // error, and a missing B shows that it stopped there.
    const auto portA = [&](const ToolPadEntry& bad) {
        return ToolGamepadDefText({{"ASSIGN_PORT_A", {goodA, bad, goodB}}});
    };
    std::vector<ToolPadPortAssign> five;
    for (const char* name : {"ASSIGN_PORT_A", "ASSIGN_PORT_B", "ASSIGN_PORT_C", "ASSIGN_PORT_D", "ASSIGN_PORT_B"}) {
        five.push_back({name, {goodA, goodB}});
    }
    struct Case {
        const char* name;
        std::string text;
        int code;  // -1: no error
        uint64_t expected;
    };
    const uint64_t a = KO_PAD_BIT_A | kAnyA;
    const uint64_t ab = KO_PAD_BIT_A | KO_PAD_BIT_B | kAnyA | kAnyB;
    // Codes 0 to 2 concern the blocks and leave no key set, not even from a good block later in
    // the text. Codes 3 to 8 concern one entry, so A before it survives. A button takes exactly
    // one value, a threshold three and an analog axis four.
    const Case cases[] = {
        {"five ports", ToolGamepadDefText(five), 0, 0},
        {"value child", "GAMEPAD { 5, ASSIGN_PORT_A { KO_PAD_A(KIND = \"Btn\") { 0 } } }", 1, 0},
        {"port name", ToolGamepadDefText({{"PORT_A", {goodA}}, {"ASSIGN_PORT_A", {goodA}}}), 2, 0},
        {"kind", portA({"KO_PAD_C", "Bt", {ToolPadValue::Int(2)}}), 3, a},
        {"no kind", portA({"KO_PAD_C", "", {ToolPadValue::Int(2)}}), 3, a},
        {"key name", portA(ToolPadButton("KO_PAD_D", 2)), 4, a},
        {"button values", portA({"KO_PAD_C", "Btn", {ToolPadValue::Int(2), ToolPadValue::Int(3)}}), 5, a},
        {"button no value", portA({"KO_PAD_C", "Btn", {}}), 5, a},
        {"axis values", portA({"KO_PAD_UP", "Axe", {ToolPadValue::Int(2), ToolPadValue::String("<")}}), 6, a},
        {"comparison", portA(ToolPadAxisThreshold("KO_PAD_UP", 1, "=", 5)), 7, a},
        {"analog values",
         portA({"KO_PAD_AKEY_X1", "Axe", {ToolPadValue::Int(0), ToolPadValue::Int(-5), ToolPadValue::Int(0)}}), 8, a},
        {"analog button ignored", portA({"KO_PAD_AKEY_X1", "Btn", {}}), -1, ab},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a new server, so no key or raw state of the case before can pass for a
        // result of this one.
        KoPadServerDestroy();
        ASSERT_EQ(KoPadServerCreate(), 1);
        AssignText(c.text);
        // These texts do parse. Their errors are found only when an update walks the tree, which
        // is why the messages come per frame and not from the assign call.
        ASSERT_NE(KoPadServerGet()->GetAssignTree(), nullptr);
        KoPadClient client(0);
        Button(0, 0, true);
        Button(0, 1, true);
        g_Printed.clear();
        Frames(3);
        if (c.code < 0) {
            EXPECT_THAT(g_Printed, IsEmpty());
        } else {
            EXPECT_EQ(g_Printed, SyntaxError(c.code) + SyntaxError(c.code) + SyntaxError(c.code));
        }
        // Entries before the error keep their values; the rest are skipped.
        EXPECT_EQ(client.current, c.expected);
    }
}

TEST_F(PadTest, TextThatDoesNotParseLeavesNoTreeAndNoInput) {
    struct Case {
        const char* name;
        std::string text;
        std::string printed;  // a piece of the parser's message
    };
    const Case cases[] = {
        {"unquoted KIND", "GAMEPAD { ASSIGN_PORT_A { KO_PAD_A(KIND = Btn) { 0 } } }", "'KIND'"},
        {"unterminated block", "GAMEPAD { ASSIGN_PORT_A { KO_PAD_A(KIND = \"Btn\") { 0 },", "'}'"},
        // Text of the file never becomes a format.
        {"format directives", "GAMEPAD { ASSIGN_PORT_A { KO_PAD_A(KIND = \"Btn\") { %s%n%s } } }", "'%'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new server per case also means that a missing tree comes from this text and not from
        // an earlier one.
        KoPadServerDestroy();
        ASSERT_EQ(KoPadServerCreate(), 1);
        g_Printed.clear();
        AssignText(c.text);
        EXPECT_EQ(KoPadServerGet()->GetAssignTree(), nullptr);
        EXPECT_THAT(g_Printed, HasSubstr(c.printed));
        KoPadClient client(0);
        Button(0, 0, true);
        // Cleared a second time to separate the parser's message from the frames. With no tree
        // there is nothing to walk, so the updates print nothing, unlike the syntax errors above.
        g_Printed.clear();
        Frames(3);
        EXPECT_EQ(client.current, 0u);
        EXPECT_THAT(g_Printed, IsEmpty());
    }
}

// A file buffer of exactly the file's bytes with an unreadable page right
// behind it: reading one byte past the end faults.
class GuardedBuffer {
public:
    explicit GuardedBuffer(const std::string& bytes) {
        m_PageSize = size_t(sysconf(_SC_PAGESIZE));
        m_Base = static_cast<char*>(
            mmap(nullptr, 2 * m_PageSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
        // Bytes longer than one page cannot be placed directly before the guard page. Callers must
        // check Ok() before they use Data().
        if (m_Base == MAP_FAILED || bytes.size() > m_PageSize) {
            m_Base = nullptr;
            return;
        }
        mprotect(m_Base + m_PageSize, m_PageSize, PROT_NONE);
        // Places the text so that its last byte is the last one of the readable page. With
        // 4096-byte pages and 100 bytes it starts at offset 3996, and offset 4096 already faults.
        // The start has no particular alignment.
        m_Data = m_Base + m_PageSize - bytes.size();
        std::memcpy(m_Data, bytes.data(), bytes.size());
    }
    ~GuardedBuffer() {
        // One call gives back both pages, the readable one and the guard.
        if (m_Base) munmap(m_Base, 2 * m_PageSize);
    }
    const char* Data() const { return m_Data; }
    bool Ok() const { return m_Base != nullptr; }

private:
    size_t m_PageSize = 0;
    char* m_Base = nullptr;
    char* m_Data = nullptr;
};

TEST_F(PadTest, AssignmentBufferIsReadForItsLengthOnly) {
    const std::string text = ToolGamepadDefText({{"ASSIGN_PORT_A", {ToolPadButton("KO_PAD_A", 0)}}});
    {
        // The buffer is unmapped at the end of this block, before the frames below use the
        // assignment. The tree must therefore hold its own copy of what it needs from the text.
        GuardedBuffer file(text);
        ASSERT_TRUE(file.Ok());
        EXPECT_EQ(KoPadServerSetAssign(file.Data(), text.size()), 1);
        EXPECT_NE(KoPadServerGet()->GetAssignTree(), nullptr);
    }
    KoPadClient client(0);
    Button(0, 0, true);
    Frames(2);
    EXPECT_EQ(client.current, KO_PAD_BIT_A | kAnyA);

    // A file cut short ends inside its blocks: refused, no tree.
    const std::string cut = text.substr(0, text.size() / 2);
    {
        GuardedBuffer file(cut);
        ASSERT_TRUE(file.Ok());
        g_Printed.clear();
        EXPECT_EQ(KoPadServerSetAssign(file.Data(), cut.size()), 1);
        // The good tree set before is gone too: a text that fails to parse replaces it with
        // nothing.
        EXPECT_EQ(KoPadServerGet()->GetAssignTree(), nullptr);
        EXPECT_THAT(g_Printed, Not(IsEmpty()));
    }
    // A NUL inside the buffer ends the text.
    const std::string withNul = text + std::string(1, '\0') + "garbage {";
    EXPECT_EQ(KoPadServerSetAssign(withNul.data(), withNul.size()), 1);
    EXPECT_NE(KoPadServerGet()->GetAssignTree(), nullptr);
    EXPECT_EQ(KoPadServerClearAssign(), 1);
    EXPECT_EQ(KoPadServerGet()->GetAssignTree(), nullptr);
}

// A file cut short is told in one message, with the name the loader gives
// and the parser's line and reason; the pads keep no assignment.
TEST_F(PadTest, ACutFileIsToldOnceByItsName) {
    const std::string text = ToolSampleGamepadDefText();
    const std::string cut = text.substr(0, text.size() / 2);
    KoPadClient client(0);
    {
        testkit::PrintCapture printed;
        EXPECT_EQ(KoPadServerSetAssign(cut.data(), cut.size(), "../fs/test/gamepad.def"), 1);
        // An empty pattern counts every line. With one line in total, the file name and the reason
        // below have to be in that same line.
        EXPECT_EQ(printed.CountLines(""), 1) << printed.Text();
        EXPECT_EQ(printed.CountLines("../fs/test/gamepad.def"), 1) << printed.Text();
        EXPECT_EQ(printed.CountLines("does not parse"), 1) << printed.Text();
    }
    EXPECT_EQ(KoPadServerGet()->GetAssignTree(), nullptr);
    Button(0, 0, true);
    Frames(2);
    EXPECT_EQ(client.current, 0u);
}

TEST_F(PadTest, EventsAreDecodedAndOddOnesIgnored) {
    KoPadClient client(0);
    // No assignment is loaded, so this test looks at the port's raw state, where a single frame is
    // enough. Buttons fold into 32 bits, so 33 lands on bit 1.
    Button(0, 33, true, PLATFORM_JOYSTICK_BUTTON | PLATFORM_JOYSTICK_INIT);  // bit 1
    Button(0, 5, true);
    // Press and release arrive in the same frame and are handled in order, so bit 5 ends up clear.
    Button(0, 5, false);
    Axis(0, 3, -5);
    m_Queue.Push(0, {0, 1, 0x03, 0});                      // unknown type
    m_Queue.Push(0, {0, 7, PLATFORM_JOYSTICK_AXIS, 200});  // axis the port does not keep
    m_Queue.Push(0, {0, 9, PLATFORM_JOYSTICK_AXIS, 16});   //
    // Fewer bytes than one 8-byte event. They are taken out of the queue and change nothing, as
    // the empty queue at the end shows.
    const uint8_t torn[3] = {1, 2, 3};
    m_Queue.PushBytes(0, torn, sizeof torn);
    Frames(1);
    const KoPadPort* port = Port(0);
    EXPECT_EQ(port->rawButtons, 0x2u);
    for (int axis = 0; axis < KO_JS_MAX_AXES; ++axis) EXPECT_EQ(port->rawAxes[axis], axis == 3 ? -5.0f : 0.0f);
    EXPECT_EQ(m_Queue.Pending(0), 0u);
}

TEST_F(PadTest, HatAngleGivesItsChannelsAndDirections) {
    KoPadClient client(0);
    // Brings the port into its running state before its slot is written by hand.
    Frames(1);
    struct Case {
        int32_t angle;
        int16_t channel12;
        uint64_t low;   // port buttons
        uint64_t high;  // client hat bits
    };
    // Angles are hundredths of a degree, clockwise from up, and -1 means the hat is at rest.
    // Channel 12 reads 0 both for rest and for up, so only the direction bits tell the two apart.
    const Case cases[] = {
        {-1, 0, 0, 0},
        {0, 0, KO_PAD_BIT_UP, KoPadHigh(0x1000)},
        {9000, 9000, KO_PAD_BIT_RIGHT, KoPadHigh(0x8000)},
        {18000, 18000, KO_PAD_BIT_DOWN, KoPadHigh(0x2000)},
        {27000, 27000, KO_PAD_BIT_LEFT, KoPadHigh(0x4000)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.angle);
        // Written straight into the slot, behind the event reading, so one frame brings it to the
        // client.
        Port(0)->slots[KO_PAD_HAT_SLOT] = c.angle;
        Frames(1);
        EXPECT_EQ(Port(0)->analog[12], c.channel12);
        EXPECT_EQ(Port(0)->buttons, c.low);
        EXPECT_EQ(client.current & KoPadHigh(0xf000), c.high);
    }
    Port(0)->slots[KO_PAD_HAT_SLOT] = 0;
    Frames(1);
    EXPECT_EQ(Port(0)->analog[13], 127);
    EXPECT_EQ(Port(0)->analog[14], 0);
    EXPECT_EQ(client.axes[12].heldNormalized, 0.0f);
    // Channel 12 runs from 0 to 127 onto 0.0 to 1.0.
    Port(0)->slots[KO_PAD_HAT_SLOT] = 127;
    Frames(1);
    EXPECT_EQ(client.axes[12].heldNormalized, 1.0f);
}

TEST_F(PadTest, ClientReadsOnlyWhenEnabledAndSupportedUnlessForced) {
    AssignPortA({ToolPadButton("KO_PAD_A", 0)});
    KoPadClient client(0);
    Button(0, 0, true);
    Frames(2);
    ASSERT_EQ(client.current, KO_PAD_BIT_A | kAnyA);
    // Switching the client off counts as letting go: the button is still down on the port, but the
    // client reports it as released.
    client.enabled = 0;
    Frames(1);
    EXPECT_EQ(client.current, 0u);
    EXPECT_EQ(client.released, KO_PAD_BIT_A | kAnyA);
    client.forced = 1;
    Frames(1);
    EXPECT_EQ(client.current, KO_PAD_BIT_A | kAnyA);

    // The port supports level 1, so asking for 2 makes it unsupported. The new client reads
    // nothing although the button is still held.
    KoPadServerGet()->SetRequireLevel(0, 2);
    KoPadClient demanding(0);
    Frames(1);
    EXPECT_EQ(demanding.IsConnected(), 0);
    EXPECT_EQ(demanding.current, 0u);
}

TEST_F(PadTest, KeyboardKeysJoinTheButtons) {
    ASSERT_EQ(KoKeyboardServerCreate(), 1);
    KoKeyboardServerUpdate();  // the first update clears the key state
    // An empty port block, so the bits seen below come from the keyboard alone.
    AssignPortA({});
    KoPadClient client(0);
    Frames(1);
    // A null table selects the default one, which maps key 38 to A and key 36 to START.
    EXPECT_EQ(client.AttachKeyboard(nullptr), 1);
    ASSERT_NE(client.GetKeyboardClient(), nullptr);

    KoKeyboardServerSetKey(38, KO_KEY_HELD, 0xff);
    KoKeyboardServerSetKey(36, KO_KEY_HELD, 0xff);
    // The keyboard server is updated before the pad server, so that the pad client finds the new
    // key states in the same frame.
    KoKeyboardServerUpdate();
    Frames(1);
    EXPECT_EQ(client.current, KO_PAD_BIT_A | KO_PAD_BIT_START | kAnyA);
    EXPECT_EQ(client.pressed, KO_PAD_BIT_A | KO_PAD_BIT_START | kAnyA);

    // The zero entry ends the table. Key 38 behind it is still held but adds no bit, so just the
    // entry for key 36 counts.
    static const KoPadKeyEntry kTable[] = {{36, 0x800}, {0, 0}, {38, 0x10}};
    client.AttachKeyboard(kTable);
    KoKeyboardServerUpdate();
    Frames(1);
    EXPECT_EQ(client.current, KO_PAD_BIT_R | 0x08000000);

    EXPECT_EQ(client.DetachKeyboard(), 1);
    EXPECT_EQ(client.GetKeyboardClient(), nullptr);
    Frames(1);
    EXPECT_EQ(client.current, 0u);
    // TearDown takes care of the pad server only, so the keyboard server has to be destroyed here.
    KoKeyboardServerDestroy();
}

TEST_F(PadTest, DestroyingTheServerCutsClientsLooseAndClosesDevices) {
    AssignPortA({ToolPadButton("KO_PAD_A", 0)});
    auto a = std::make_unique<KoPadClient>(0);
    auto b = std::make_unique<KoPadClient>(3);
    Frames(1);
    // Ports 1 and 2 have no client and are open as well: the server opens its devices whether or
    // not someone reads them.
    for (int port = 0; port < 4; ++port) EXPECT_TRUE(m_Queue.IsOpen(port));
    EXPECT_EQ(KoPadServerDestroy(), 1);
    for (int port = 0; port < 4; ++port) EXPECT_FALSE(m_Queue.IsOpen(port));
    EXPECT_EQ(a->Update(), 0);
    EXPECT_EQ(a->IsConnected(), 0);
    EXPECT_EQ(b->GetRawButtons(), 0u);
    // The clients outlive their server here, so their destructors must not try to unlink from its
    // list.
    a.reset();
    b.reset();
}

TEST_F(PadTest, ClientsUnlinkThemselvesAndUpdateNewestFirst) {
    auto a = std::make_unique<KoPadClient>(0);
    auto b = std::make_unique<KoPadClient>(1);
    auto c = std::make_unique<KoPadClient>(2);
    EXPECT_EQ(KoPadServerGet()->GetFirstClient(), c.get());
    // Removes the middle of the list first and then its head. If b had not joined its neighbours,
    // the list would no longer lead to a.
    b.reset();
    c.reset();
    EXPECT_EQ(KoPadServerGet()->GetFirstClient(), a.get());
    EXPECT_EQ(KoPadServerUpdate(), 1);
    a.reset();
    EXPECT_EQ(KoPadServerGet()->GetFirstClient(), nullptr);
}

TEST(PadRemapTest, DefaultTableCombinesButtons) {
    const KoPadRemapEntry* table = KoPadGetDefaultRemapTable();
    struct Case {
        uint64_t word;
        uint64_t expected;
    };
    // Several inputs share one combined bit: the hat's up, the second direction of a stick and the
    // plain cross buttons end in the same four directions. START, SELECT, C and Z have no entry
    // and give 0.
    const Case cases[] = {
        {0, 0},
        {KO_PAD_BIT_B, kAnyB},
        {KO_PAD_BIT_X, kAnyB},
        {KO_PAD_BIT_A | KO_PAD_BIT_Y, kAnyA},
        {KO_PAD_BIT_L2, 0x04000000},
        {KO_PAD_BIT_R, 0x08000000},
        {KoPadHigh(0x1000), kAnyUp},
        {KoPadHigh(0x20), kAnyDown},
        {KO_PAD_BIT_LEFT | KoPadHigh(0x4), kAnyLeft},
        {KoPadHigh(0x80), kAnyRight},
        {KO_PAD_BIT_START | KO_PAD_BIT_SELECT | KO_PAD_BIT_C | KO_PAD_BIT_Z, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(KoPadRemap(table, c.word), c.expected) << std::hex << c.word;
    EXPECT_EQ(KoPadRemap(nullptr, ~uint64_t(0)), 0u);
    // Each entry holds a low and a high mask to look for, then a low and a high mask to set. The
    // all-zero entry ends the table, so the third entry is not reached although its bit 0x1 is in
    // the word.
    const KoPadRemapEntry custom[] = {{0, 0x1, 0, 0x10}, {0, 0, 0, 0}, {0x1, 0, 0x2, 0}};
    EXPECT_EQ(KoPadRemap(custom, KoPadHigh(0x1) | 0x1), KoPadHigh(0x10));
}

TEST(PadJoystickEventTest, EncodesTheDeviceLayout) {
    uint8_t bytes[PLATFORM_JOYSTICK_EVENT_SIZE];
    PlatformEncodeJoystickEvent({0x04030201, -2, PLATFORM_JOYSTICK_AXIS | PLATFORM_JOYSTICK_INIT, 7}, bytes);
    // Little-endian order: the time with its lowest byte first, then -2 as fe ff, then type 0x82,
    // which is axis 0x02 with the init flag 0x80, then the number. Decoding must restore the sign
    // and must leave the init flag in the type.
    EXPECT_THAT(bytes, ElementsAreArray({0x01, 0x02, 0x03, 0x04, 0xfe, 0xff, 0x82, 0x07}));
    const PlatformJoystickEvent back = PlatformDecodeJoystickEvent(bytes);
    EXPECT_EQ(back.time, 0x04030201u);
    EXPECT_EQ(back.value, -2);
    EXPECT_EQ(back.type, 0x82);
    EXPECT_EQ(back.number, 7);
}

}  // namespace
