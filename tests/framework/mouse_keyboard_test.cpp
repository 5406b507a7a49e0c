/*
 * Drives the mouse and keyboard servers with hand-made input, so no X display is needed. Events or
 * key writes change the server's pending state, and an update passes that state to the linked
 * clients, which work out presses, releases, deltas and repeats from it. The first update after
 * creation only starts the server, so tests spend one before they expect clients to see anything.
 * Both servers are single global instances that the fixtures create and destroy around each test.
 * RepeatHolds is shared by both devices to compare their repeat rules.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <X11/Xlib.h>

#include "framework/ko_keyboard.h"
#include "framework/ko_mouse.h"

namespace {

using testing::HasSubstr;
using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

// The event is zeroed first, so fields the test does not set have a known value.
XEvent Motion(int x, int y) {
    XEvent event{};
    event.type = MotionNotify;
    event.xmotion.x = x;
    event.xmotion.y = y;
    return event;
}

// The number is the X button, not the client index: X button 3, for example, is index 1.
XEvent Button(int type, unsigned int button) {
    XEvent event{};
    event.type = type;
    event.xbutton.button = button;
    return event;
}

XEvent Crossing(int type, int x, int y) {
    XEvent event{};
    event.type = type;
    event.xcrossing.x = x;
    event.xcrossing.y = y;
    return event;
}

// Drops the result; the lifecycle test calls KoMouseServerEvent itself because it needs the return
// value.
void Send(const XEvent& event) { KoMouseServerEvent(&event); }

class MouseServerTest : public testing::Test {
protected:
    void SetUp() override {
        // An arbitrary handle, set before creation; tests only check that it is handed back by the
        // server and its clients.
        KoMouseServerSetWindow(0x1234);
        ASSERT_EQ(KoMouseServerCreate(), 1);
    }
    void TearDown() override {
        // Some tests destroy the server themselves, and destroying a missing mouse server fails
        // with a message, hence the check.
        if (KoMouseServerGet()) KoMouseServerDestroy();
    }
};

TEST_F(MouseServerTest, LifecycleMessages) {
    CaptureStderr();
    // A second create is refused and must leave the existing instance in place, which the pointer
    // comparison confirms.
    EXPECT_EQ(KoMouseServerCreate(), 0);
    KoMouseServer* first = KoMouseServerGet();
    EXPECT_THAT(GetCapturedStderr(), HasSubstr("mouse server already exists."));
    EXPECT_EQ(KoMouseServerGet(), first);
    EXPECT_TRUE(first->HasTag("MUSS"));
    EXPECT_EQ(KoMouseServerGetWindow(), 0x1234u);

    EXPECT_EQ(KoMouseServerDestroy(), 1);
    EXPECT_EQ(KoMouseServerGet(), nullptr);
    CaptureStderr();
    EXPECT_EQ(KoMouseServerDestroy(), 0);
    EXPECT_EQ(KoMouseServerUpdate(), 0);
    XEvent motion = Motion(1, 2);
    EXPECT_EQ(KoMouseServerEvent(&motion), 0);
    const std::string text = GetCapturedStderr();
    EXPECT_THAT(text, HasSubstr("mouse server does not exist."));

    CaptureStderr();
    // A client built without a server is marked as failed but stays usable: updates return 0 and
    // reads give zeros.
    KoMouseClient orphan;
    EXPECT_THAT(GetCapturedStderr(), HasSubstr("Mouse server does not exist."));
    EXPECT_TRUE(orphan.IsConstructFailed());
    EXPECT_EQ(orphan.Update(), 0);
    EXPECT_EQ(orphan.IsOn(0), 0);
    EXPECT_EQ(orphan.GetX(), 0);
}

TEST_F(MouseServerTest, FirstUpdateGivesNoDeltaAndClientsSeeSecondUpdate) {
    KoMouseClient client;
    EXPECT_TRUE(client.HasTag("MUSC"));
    EXPECT_EQ(client.GetWindow(), 0x1234u);
    Send(Motion(100, 50));
    KoMouseServerUpdate();
    EXPECT_EQ(client.GetDeltaX(), 0);
    EXPECT_EQ(client.GetX(), 0);
    EXPECT_EQ(KoMouseServerGet()->GetRunState(), 1);

    // No event is sent in between: the motion from before the first update is kept and arrives
    // now. The delta is measured from 0, 0, so it equals the position.
    KoMouseServerUpdate();
    EXPECT_EQ(client.GetX(), 100);
    EXPECT_EQ(client.GetY(), 50);
    EXPECT_EQ(client.GetDeltaX(), 100);
    EXPECT_EQ(client.GetDeltaY(), 50);

    // Only the last motion of a frame counts.
    Send(Motion(120, 40));
    // This replaces the pending 120, 40. Deltas run from the last published position: 130 - 100 =
    // 30 and 45 - 50 = -5.
    Send(Motion(130, 45));
    KoMouseServerUpdate();
    KoMouseVector position{};
    client.GetPosition(&position);
    EXPECT_EQ(position.x, 130);
    EXPECT_EQ(position.y, 45);
    EXPECT_EQ(position.z, 0);
    EXPECT_EQ(client.GetDeltaX(), 30);
    EXPECT_EQ(client.GetDeltaY(), -5);

    // Without a new motion the delta falls to 0 while the position stays.
    KoMouseServerUpdate();
    EXPECT_EQ(client.GetDeltaX(), 0);
    EXPECT_EQ(client.GetX(), 130);
}

TEST_F(MouseServerTest, EnterAndLeaveEventsTellWhetherThePointerIsInside) {
    KoMouseClient client;
    KoMouseServer* server = KoMouseServerGet();
    EXPECT_EQ(server->IsPointerInside(), 0);
    Send(Crossing(EnterNotify, 10, 20));
    // The inside flag changes as soon as the event is handled, whereas the coordinates wait for an
    // update.
    EXPECT_EQ(server->IsPointerInside(), 1);
    KoMouseServerUpdate();
    // Two updates are needed, as the first one only starts the server.
    KoMouseServerUpdate();
    EXPECT_EQ(client.GetX(), 10);
    EXPECT_EQ(client.GetY(), 20);
    // Leaving gives the crossing point, past the last motion.
    Send(Motion(630, 20));
    // The crossing overrides the pending motion at 630, so the clients end at 645, 21.
    Send(Crossing(LeaveNotify, 645, 21));
    EXPECT_EQ(server->IsPointerInside(), 0);
    KoMouseServerUpdate();
    EXPECT_EQ(client.GetX(), 645);
    EXPECT_EQ(client.GetY(), 21);
}

TEST_F(MouseServerTest, ButtonBytesAndEdges) {
    KoMouseClient client;
    KoMouseServerUpdate();  // first update: nothing reaches the clients

    struct Case {
        unsigned int xButton;
        int index;
    };
    // X buttons 2 and 3 swap places: 3 gives index 1 and 2 gives index 2. The other numbers tried,
    // 4, 5 and 8, share index 0 with button 1, so each is released before the next is pressed.
    for (const Case c : {Case{1, 0}, Case{3, 1}, Case{2, 2}, Case{4, 0}, Case{5, 0}, Case{8, 0}}) {
        SCOPED_TRACE(c.xButton);
        Send(Button(ButtonPress, c.xButton));
        KoMouseServerUpdate();
        EXPECT_TRUE(client.IsOn(c.index));
        EXPECT_TRUE(client.IsPressed(c.index));
        for (int other = 0; other < 3; ++other) {
            if (other != c.index) {
                EXPECT_FALSE(client.IsOn(other));
            }
        }
        // A press edge lasts for one update; from the second on the button is only held.
        KoMouseServerUpdate();
        EXPECT_TRUE(client.IsOn(c.index));
        EXPECT_FALSE(client.IsPressed(c.index));
        EXPECT_FALSE(client.IsReleased(c.index));
        Send(Button(ButtonRelease, c.xButton));
        KoMouseServerUpdate();
        EXPECT_FALSE(client.IsOn(c.index));
        EXPECT_TRUE(client.IsReleased(c.index));
        KoMouseServerUpdate();
        EXPECT_FALSE(client.IsReleased(c.index));
    }

    // Pressed and released between two updates: never seen.
    Send(Button(ButtonPress, 1));
    // Clients compare the state at one update with that at the next, and it is up at both, so
    // neither edge appears.
    Send(Button(ButtonRelease, 1));
    KoMouseServerUpdate();
    EXPECT_FALSE(client.IsOn(0));
    EXPECT_FALSE(client.IsPressed(0));
    // Indices outside the three buttons read as up.
    EXPECT_FALSE(client.IsOn(3));
    EXPECT_FALSE(client.IsOn(-1));
}

// Kept at namespace scope because the hook is a plain function that receives nothing but the
// button.
std::vector<int> g_PressedButtons;
void RecordPress(int button) { g_PressedButtons.push_back(button); }

// The press hook hears each button as it goes down, before any update, so a
// click shorter than a frame is not lost; a held button is told once, wheel
// steps never.
TEST_F(MouseServerTest, PressHookTellsEachButtonAsItGoesDown) {
    g_PressedButtons.clear();
    KoMouseServerSetPressHook(RecordPress);
    struct Case {
        std::vector<std::pair<int, unsigned int>> events;  // type, X button
        // Client indices in the order heard, so X buttons 3 then 2 are expected as 1 then 2.
        std::vector<int> told;
    };
    const Case cases[] = {
        {{{ButtonPress, 1}, {ButtonRelease, 1}}, {0}},
        {{{ButtonPress, 3}, {ButtonRelease, 3}, {ButtonPress, 2}, {ButtonRelease, 2}}, {1, 2}},
        {{{ButtonPress, 1}, {ButtonPress, 1}, {ButtonRelease, 1}}, {0}},
        {{{ButtonPress, 1}, {ButtonRelease, 1}, {ButtonPress, 1}, {ButtonRelease, 1}}, {0, 0}},
        {{{ButtonPress, 4}, {ButtonRelease, 4}, {ButtonPress, 5}, {ButtonRelease, 5}}, {}},
    };
    for (const Case& c : cases) {
        g_PressedButtons.clear();
        for (const auto& [type, button] : c.events) Send(Button(type, button));
        EXPECT_EQ(g_PressedButtons, c.told);
    }
    // A null hook switches the reports off; the click that follows must leave the list empty.
    KoMouseServerSetPressHook(nullptr);
    g_PressedButtons.clear();
    Send(Button(ButtonPress, 1));
    Send(Button(ButtonRelease, 1));
    EXPECT_TRUE(g_PressedButtons.empty());
}

// Hold counts (1 = press frame) at which a held button or key repeats.
template <typename Client, typename Press, typename Release, typename Update>
std::vector<int> RepeatHolds(Client& client, Press press, Release release, Update update, int frames) {
    // Besides hold counts the list can receive -1, for a repeat in the release update, or -2, for
    // one in the update after it. The expected lists contain neither, so a repeat on a button that
    // is up fails the comparison.
    std::vector<int> holds;
    press();
    for (int hold = 1; hold <= frames; ++hold) {
        // The press was sent before the loop, so the first pass is the press frame and hold is 1.
        update();
        if (client.IsRepeat(0)) holds.push_back(hold);
    }
    release();
    update();
    if (client.IsRepeat(0)) holds.push_back(-1);
    update();
    if (client.IsRepeat(0)) holds.push_back(-2);
    return holds;
}

TEST_F(MouseServerTest, RepeatRules) {
    KoMouseClient client;
    KoMouseServerUpdate();
    auto press = [] { Send(Button(ButtonPress, 1)); };
    auto release = [] { Send(Button(ButtonRelease, 1)); };
    auto update = [] { KoMouseServerUpdate(); };

    client.SetRepeat(10, 5);
    // The listed holds are the multiples of 5 above the delay of 10, so hold 10 itself is absent
    // and 15 comes first. The release after 26 frames comes before 30 could be reached.
    EXPECT_EQ(RepeatHolds(client, press, release, update, 26), (std::vector<int>{15, 20, 25}));
    // Defaults: delay 0, interval 1, every held frame repeats.
    client.SetRepeat(0, 1);
    EXPECT_EQ(RepeatHolds(client, press, release, update, 3), (std::vector<int>{1, 2, 3}));
    // A negative delay makes the press frame a repeat, but never a button that is up.
    client.SetRepeat(-1, 2);
    EXPECT_EQ(RepeatHolds(client, press, release, update, 4), (std::vector<int>{2, 4}));
    client.SetRepeat(-1, 1);
    // Interval 1 brings in hold 1, which interval 2 left out.
    EXPECT_EQ(RepeatHolds(client, press, release, update, 2), (std::vector<int>{1, 2}));

    int32_t delay = 0;
    int32_t interval = 0;
    // An interval below 1 is stored as 1, while the delay is kept as given.
    for (int32_t given : {0, -3}) {
        client.SetRepeat(7, given);
        client.GetRepeat(&delay, &interval);
        EXPECT_EQ(delay, 7);
        EXPECT_EQ(interval, 1);
    }
    client.SetRepeat(7, 2);
    client.GetRepeat(&delay, &interval);
    EXPECT_EQ(interval, 2);
}

TEST_F(MouseServerTest, ClientsUnlinkAndOutliveNoServer) {
    auto* a = new KoMouseClient;
    auto* b = new KoMouseClient;
    auto* c = new KoMouseClient;
    // Spent before the press, so that the next update is one the clients can see.
    KoMouseServerUpdate();
    // Clients on both sides of the removed one must stay reachable, which is why a and c are both
    // checked after the next update.
    delete b;  // middle of the list
    Send(Button(ButtonPress, 1));
    KoMouseServerUpdate();
    EXPECT_TRUE(a->IsOn(0));
    EXPECT_TRUE(c->IsOn(0));
    delete c;  // head of the list
    // a must still be updated once the head is gone: the button stays on, and the press edge ends
    // only because this update reached it.
    KoMouseServerUpdate();
    EXPECT_TRUE(a->IsOn(0));
    EXPECT_FALSE(a->IsPressed(0));
    // The server goes first: the client is detached and reads no deltas.
    KoMouseServerDestroy();
    EXPECT_EQ(a->Update(), 0);
    EXPECT_EQ(a->GetDeltaX(), 0);
    // The destructor runs with no server left to unlink from.
    delete a;
}

class KeyboardServerTest : public testing::Test {
protected:
    // Window, display and auto-repeat are set before the server is created. The null display keeps
    // the tests independent of a running X server.
    void SetUp() override {
        KoKeyboardServerSetWindow(0x4321);
        KoKeyboardServerSetDisplay(nullptr);
        KoKeyboardServerSetAutoRepeatOff(0);
        ASSERT_EQ(KoKeyboardServerCreate(), 1);
    }
    // Needs no check, unlike the mouse fixture: destroying a missing keyboard server succeeds and
    // prints nothing.
    void TearDown() override { KoKeyboardServerDestroy(); }

    // The last argument masks the old byte before the new bits are added. 0xFF keeps what is there
    // and adds the held bit.
    static void Press(int key) { KoKeyboardServerSetKey(key, KO_KEY_HELD, 0xFF); }
    // This mask removes the held bit alone. The cast is needed because ~ works on an int and the
    // mask is a byte.
    static void Release(int key) { KoKeyboardServerSetKey(key, 0, uint8_t(~KO_KEY_HELD)); }
};

TEST_F(KeyboardServerTest, LifecycleMessages) {
    KoKeyboardServer* first = KoKeyboardServerGet();
    EXPECT_TRUE(first->HasTag("KBDS"));
    CaptureStderr();
    EXPECT_EQ(KoKeyboardServerCreate(), 0);
    EXPECT_THAT(GetCapturedStderr(), HasSubstr("Keybord Server already exist."));
    EXPECT_EQ(KoKeyboardServerGet(), first);
    EXPECT_EQ(KoKeyboardServerGetWindow(), 0x4321u);

    EXPECT_EQ(KoKeyboardServerDestroy(), 1);
    CaptureStderr();
    // A repeated destroy returns 1 silently, where the mouse server returns 0 and complains.
    EXPECT_EQ(KoKeyboardServerDestroy(), 1);
    EXPECT_EQ(GetCapturedStderr(), "");
    EXPECT_EQ(KoKeyboardServerGetKeys(), nullptr);
    KoKeyboardServerSetKey(10, 0x80, 0xFF);  // ignored without a server
    CaptureStderr();
    EXPECT_EQ(KoKeyboardServerUpdate(), 0);
    EXPECT_THAT(GetCapturedStderr(), HasSubstr("keyboard server does not exist."));

    CaptureStderr();
    KoKeyboardClient orphan;
    EXPECT_THAT(GetCapturedStderr(), HasSubstr("Keyboard server does not exist."));
    EXPECT_TRUE(orphan.IsConstructFailed());
    EXPECT_EQ(orphan.Update(), 0);
    EXPECT_EQ(orphan.IsOn(10), 0);
    ASSERT_EQ(KoKeyboardServerCreate(), 1);  // for TearDown
}

TEST_F(KeyboardServerTest, FirstUpdateClearsKeysThenClientsFollow) {
    KoKeyboardClient client;
    EXPECT_TRUE(client.HasTag("KBDC"));
    Press(38);
    // The key table changes at once, before any update.
    EXPECT_EQ(KoKeyboardServerGetKeys()[38], KO_KEY_HELD);
    KoKeyboardServerUpdate();
    // The first update wipes keys set earlier, so the press is lost; the mouse server, by
    // contrast, keeps a motion sent before its first update.
    EXPECT_EQ(KoKeyboardServerGetKeys()[38], 0);
    EXPECT_FALSE(client.IsOn(38));

    KoKeyboardServerSetKey(38, 0x81, 0xFF);
    EXPECT_EQ(KoKeyboardServerGetKeys()[38], 0x81);
    // Value 0 with mask 0x01 only clears bits: 0x81 & 0x01 leaves 0x01.
    KoKeyboardServerSetKey(38, 0, 0x01);
    EXPECT_EQ(KoKeyboardServerGetKeys()[38], 0x01);
    KoKeyboardServerSetKey(300, 0x80, 0xFF);  // out of range: ignored

    Press(38);
    KoKeyboardServerUpdate();
    EXPECT_TRUE(client.IsOn(38));
    EXPECT_TRUE(client.IsPressed(38));
    EXPECT_FALSE(client.IsOn(39));
    KoKeyboardServerUpdate();
    EXPECT_TRUE(client.IsOn(38));
    EXPECT_FALSE(client.IsPressed(38));
    Release(38);
    KoKeyboardServerUpdate();
    EXPECT_TRUE(client.IsReleased(38));
    EXPECT_FALSE(client.IsOn(38));
    KoKeyboardServerUpdate();
    EXPECT_FALSE(client.IsReleased(38));
    // Valid keys are 0 to 255; -1 and 256 lie just outside and read as up.
    EXPECT_FALSE(client.IsOn(-1));
    EXPECT_FALSE(client.IsPressed(256));
}

TEST_F(KeyboardServerTest, RepeatRules) {
    KoKeyboardClient client;
    KoKeyboardServerUpdate();
    // Key 0 is the probe, as the mouse client's button 0.
    auto press = [] { Press(0); };
    auto release = [] { Release(0); };
    auto update = [] { KoKeyboardServerUpdate(); };

    client.SetRepeat(10, 5);
    // The same settings give a mouse button 15, 20 and 25; a key also reports its press frame, so
    // 1 is added in front.
    EXPECT_EQ(RepeatHolds(client, press, release, update, 26), (std::vector<int>{1, 15, 20, 25}));
    client.SetRepeat(-1, 3);
    // Holds 3 and 6 come from the interval; 1 is again the press frame.
    EXPECT_EQ(RepeatHolds(client, press, release, update, 6), (std::vector<int>{1, 3, 6}));

    int32_t delay = 0;
    int32_t interval = 0;
    // 0 and -2 are raised to 1, and 1 itself passes unchanged.
    for (int32_t given : {0, 1, -2}) {
        client.SetRepeat(4, given);
        client.GetRepeat(&delay, &interval);
        EXPECT_EQ(delay, 4);
        EXPECT_EQ(interval, 1);
    }
    client.SetRepeat(4, 2);
    client.GetRepeat(&delay, &interval);
    EXPECT_EQ(interval, 2);
}

TEST_F(KeyboardServerTest, ClientsUnlinkAndOutliveNoServer) {
    auto* a = new KoKeyboardClient;
    auto* b = new KoKeyboardClient;
    KoKeyboardServerUpdate();
    delete b;
    // Pressed only after the first update, which would have cleared the key. With b unlinked, a
    // must still receive it.
    Press(5);
    KoKeyboardServerUpdate();
    EXPECT_TRUE(a->IsPressed(5));
    // The server goes before its client, which must then refuse updates and still be deletable.
    KoKeyboardServerDestroy();
    EXPECT_EQ(a->Update(), 0);
    delete a;
    ASSERT_EQ(KoKeyboardServerCreate(), 1);  // for TearDown
}

}  // namespace
