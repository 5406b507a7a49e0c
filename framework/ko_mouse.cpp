/*
 * Collects X pointer and button events into one server state and passes it to clients once a
 * frame. Events write the pending position and the held bits; the server's update turns the
 * pending position into the current one with its deltas, then lets each client copy position and
 * buttons. Deltas are not copied: clients read them straight from the server's state through a
 * pointer. Button edges and hold counts belong to each client and advance only in its own update.
 */
#include "framework/ko_mouse.h"

#include <X11/Xlib.h>

#include "framework/ko_print.h"

namespace {

KoMouseServer* g_MouseServer = nullptr;
Window g_MouseWindow = 0;
KoMousePressHook g_PressHook = nullptr;

// X button 3 is byte 1, button 2 byte 2, every other number (the wheel too) byte 0.
int ButtonByte(unsigned int xButton) {
    if (xButton == 3) return 1;
    if (xButton == 2) return 2;
    return 0;
}

bool IsButtonIndex(int button) { return button >= 0 && button < KO_MOUSE_BUTTON_COUNT; }

}  // namespace

KoMouseServer::KoMouseServer() { SetTag("MUSS"); }

KoMouseServer::~KoMouseServer() {
    // Detach what is left so that a late client never reaches freed memory.
    for (KoMouseClient* client = m_FirstClient; client;) {
        // Saved first, since the next line clears the link the walk depends on.
        KoMouseClient* next = client->m_Next;
        client->m_Next = nullptr;
        client->m_Previous = nullptr;
        client->m_Server = nullptr;
        // This pointer leads into the server's own memory; once it is null, the delta getters
        // return 0 and Update does nothing.
        client->m_ServerState = nullptr;
        client = next;
    }
    m_FirstClient = nullptr;
}

void KoMouseServer::Update() {
    // Event positions that arrived earlier stay pending, so the second update measures them from
    // the zeroed position: a pending x of 100 gives a deltaX of 100.
    if (m_RunState == 0) {
        m_RunState = 1;
        return;
    }
    // Deltas must be taken before the position is overwritten. With x 40 and eventX 55, deltaX is
    // 15 and x becomes 55; if no event follows, the next update gives 0.
    m_State.deltaX = m_State.eventX - m_State.x;
    m_State.deltaY = m_State.eventY - m_State.y;
    m_State.deltaZ = m_State.eventZ - m_State.z;
    m_State.x = m_State.eventX;
    m_State.y = m_State.eventY;
    m_State.z = m_State.eventZ;
    // Clients run last so that they copy this frame's position, not the one before.
    for (KoMouseClient* client = m_FirstClient; client; client = client->m_Next) {
        client->Update();
    }
}

void KoMouseServer::Event(const XEvent* event) {
    switch (event->type) {
        case MotionNotify:
            m_State.eventX = event->xmotion.x;
            m_State.eventY = event->xmotion.y;
            m_State.eventZ = 0;
            break;
        case ButtonPress: {
            // A reference, so the test for the hook and the later set work on the same byte.
            uint8_t& held = m_State.buttons[ButtonByte(event->xbutton.button)];
            // Wheel steps (X buttons 4 and up) are no presses of a button.
            if (g_PressHook && event->xbutton.button <= 3 && !(held & KO_MOUSE_BUTTON_HELD)) {
                // Called while the held bit is still clear, so a hook that looks at the server
                // state does not yet see this button down.
                g_PressHook(ButtonByte(event->xbutton.button));
            }
            held |= KO_MOUSE_BUTTON_HELD;
            break;
        }
        case ButtonRelease:
            m_State.buttons[ButtonByte(event->xbutton.button)] &= uint8_t(~KO_MOUSE_BUTTON_HELD);
            break;
        case EnterNotify:
        case LeaveNotify:
            // Where the pointer crossed: motion events stop at the edge.
            m_PointerInside = event->type == EnterNotify ? 1 : 0;
            m_State.eventX = event->xcrossing.x;
            m_State.eventY = event->xcrossing.y;
            m_State.eventZ = 0;
            break;
        default:
            break;
    }
}

int KoMouseServerSetWindow(Window window) {
    g_MouseWindow = window;
    // Only the pointer is cleared; nothing is deleted here. KoMouseServerCreate can then make a
    // new instance for the new window.
    g_MouseServer = nullptr;
    return window != 0;
}

Window KoMouseServerGetWindow() { return g_MouseWindow; }

void KoMouseServerSetPressHook(KoMousePressHook hook) { g_PressHook = hook; }

int KoMouseServerCreate() {
    if (g_MouseServer) {
        KoPrintWarning("mouse server already exists.");
        return 0;
    }
    g_MouseServer = new KoMouseServer;
    return g_MouseServer != nullptr;
}

KoMouseServer* KoMouseServerGet() { return g_MouseServer; }

int KoMouseServerDestroy() {
    if (!g_MouseServer) {
        KoPrintWarning("mouse server does not exist.");
        return 0;
    }
    delete g_MouseServer;
    g_MouseServer = nullptr;
    return 1;
}

int KoMouseServerUpdate() {
    if (!g_MouseServer) {
        KoPrintWarning("mouse server does not exist.");
        return 0;
    }
    g_MouseServer->Update();
    return 1;
}

int KoMouseServerEvent(const XEvent* event) {
    if (!g_MouseServer) {
        KoPrintWarning("mouse server does not exist.");
        return 0;
    }
    g_MouseServer->Event(event);
    // The result is 0 with or without a server, so callers cannot use it to tell whether the event
    // was taken.
    return 0;
}

KoMouseClient::KoMouseClient() {
    SetTag("MUSC");
    KoMouseServer* server = g_MouseServer;
    if (!server) {
        KoPrintWarning("Mouse server does not exist.");
        SetStatus(GetStatus() | kStatusConstructFailed);
        return;
    }
    m_Next = server->m_FirstClient;
    if (m_Next) m_Next->m_Previous = this;
    server->m_FirstClient = this;
    // Copied once: a later KoMouseServerSetWindow does not change the window this client reports.
    m_Window = g_MouseWindow;
    m_Server = server;
    m_ServerState = &server->m_State;
}

KoMouseClient::~KoMouseClient() {
    if (m_Previous) {
        // Neighbours are joined around this client. The head is moved only if it really points
        // here, which a detached client never reaches because its server is null.
        m_Previous->m_Next = m_Next;
    } else if (m_Server && m_Server->m_FirstClient == this) {
        m_Server->m_FirstClient = m_Next;
    }
    if (m_Next) m_Next->m_Previous = m_Previous;
}

int KoMouseClient::Update() {
    if (!m_ServerState) return 0;
    m_X = m_ServerState->x;
    m_Y = m_ServerState->y;
    // Z is reset at each update, whatever SetPosition stored.
    m_Z = 0;
    for (int i = 0; i < KO_MOUSE_BUTTON_COUNT; ++i) {
        Button& button = m_Buttons[i];
        // Saved before the new state is written, so an edge shows for exactly one update and both
        // flags agree while a button stays down or up.
        button.previousOn = button.on;
        if (m_ServerState->buttons[i] & KO_MOUSE_BUTTON_HELD) {
            button.on = 1;
            // Counts updates, not time: 1 on the first update that finds the button held.
            ++button.holdCount;
        } else {
            button.on = 0;
            button.holdCount = 0;
        }
    }
    return 1;
}

void KoMouseClient::GetPosition(KoMouseVector* position) const {
    position->x = m_X;
    position->y = m_Y;
    position->z = m_Z;
}

// Changes this client's copy only. The server's position and deltas stay as they are, and the next
// update overwrites the values set here.
void KoMouseClient::SetPosition(int32_t x, int32_t y, int32_t z) {
    m_X = x;
    m_Y = y;
    m_Z = z;
}

int32_t KoMouseClient::GetDeltaX() const { return m_ServerState ? m_ServerState->deltaX : 0; }
int32_t KoMouseClient::GetDeltaY() const { return m_ServerState ? m_ServerState->deltaY : 0; }
int32_t KoMouseClient::GetDeltaZ() const { return m_ServerState ? m_ServerState->deltaZ : 0; }

int KoMouseClient::IsOn(int button) const { return IsButtonIndex(button) && m_Buttons[button].on; }

int KoMouseClient::IsPressed(int button) const {
    return IsButtonIndex(button) && m_Buttons[button].on && !m_Buttons[button].previousOn;
}

int KoMouseClient::IsReleased(int button) const {
    return IsButtonIndex(button) && m_Buttons[button].previousOn && !m_Buttons[button].on;
}

int KoMouseClient::IsRepeat(int button) const {
    if (!IsButtonIndex(button)) return 0;
    // The press frame gets no special case, unlike the keyboard client: with delay 10 and interval
    // 5 it has count 1 and reads 0, and count 10 fails as well because it must exceed the delay.
    const int32_t hold = m_Buttons[button].holdCount;
    // A button that is up never repeats, whatever the delay.
    return hold > 0 && hold > m_RepeatDelay && hold % m_RepeatInterval == 0;
}

void KoMouseClient::SetRepeat(int32_t delay, int32_t interval) {
    m_RepeatDelay = delay;
    // An interval of 0 would make the modulo in IsRepeat divide by zero.
    m_RepeatInterval = interval < 1 ? 1 : interval;
}

void KoMouseClient::GetRepeat(int32_t* delay, int32_t* interval) const {
    if (delay) *delay = m_RepeatDelay;
    if (interval) *interval = m_RepeatInterval;
}
