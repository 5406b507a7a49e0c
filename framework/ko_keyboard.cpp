/*
 * Turns X key events into one shared table of held bits and gives each client a frame-by-frame
 * view of it. Events change the server's table at once; a client sees the change only when the
 * server's next update reaches it and copies the table. Each client keeps two snapshots, so
 * presses and releases come from comparing them, and repeats from a count of updates held. The
 * server must exist before a client is built, because the constructor links the client into the
 * server's list.
 */
#include "framework/ko_keyboard.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <cstring>

#include "framework/ko_graphics_hooks.h"
#include "framework/ko_print.h"

namespace {

KoKeyboardServer* g_KeyboardServer = nullptr;
Window g_KeyboardWindow = 0;
// Stands in for the graphics library's display while that library is not started.
Display* g_KeyboardDisplay = nullptr;
int g_AutoRepeatOff = 0;
KoKeyboardPressHook g_PressHook = nullptr;

// Guards every table index that comes from a caller; Event needs no such test because its index is
// a uint8_t.
bool IsKey(int key) { return key >= 0 && key < KO_KEY_COUNT; }

}  // namespace

KoKeyboardServer::KoKeyboardServer() { SetTag("KBDS"); }

KoKeyboardServer::~KoKeyboardServer() {
    // Detach what is left so that a late client never reaches freed memory.
    for (KoKeyboardClient* client = m_FirstClient; client;) {
        // The link is read before it is cleared, or the walk would stop at the first client.
        KoKeyboardClient* next = client->m_Next;
        client->m_Next = nullptr;
        client->m_Previous = nullptr;
        client->m_Server = nullptr;
        client = next;
    }
    m_FirstClient = nullptr;
}

void KoKeyboardServer::Update() {
    // Held bits gathered from events before this first update are dropped, and clients take no
    // snapshot until the second one.
    if (m_RunState == 0) {
        std::memset(m_Keys, 0, sizeof m_Keys);
        if (g_AutoRepeatOff && g_KeyboardDisplay) XAutoRepeatOff(g_KeyboardDisplay);
        m_RunState = 1;
        return;
    }
    for (KoKeyboardClient* client = m_FirstClient; client; client = client->m_Next) {
        client->Update();
    }
}

void KoKeyboardServer::Event(XEvent* event) {
    if (event->type != KeyPress && event->type != KeyRelease) return;
    char text[8];
    KeySym symbol = NoSymbol;
    XLookupString(&event->xkey, text, sizeof text, &symbol, nullptr);
    const KoGraphicsHooks* graphics = KoGetGraphicsHooks();
    Display* display = graphics && graphics->getXDisplay ? graphics->getXDisplay() : nullptr;
    if (!display) display = g_KeyboardDisplay ? g_KeyboardDisplay : event->xkey.display;
    // The symbol already reflects modifiers, so it is mapped back to a key code here instead of
    // using the event's own code. XKeysymToKeycode gives 0 for a symbol without a key, which then
    // lands in byte 0.
    const uint8_t key = XKeysymToKeycode(display, symbol);
    if (event->type == KeyPress) {
        // The test must come before the bit is set: an auto-repeated KeyPress finds the bit
        // already set and does not call the hook again.
        if (g_PressHook && !(m_Keys[key] & KO_KEY_HELD)) g_PressHook(key);
        m_Keys[key] |= KO_KEY_HELD;
    } else {
        m_Keys[key] &= uint8_t(~KO_KEY_HELD);
    }
}

void KoKeyboardServer::SetKey(int key, uint8_t orMask, uint8_t andMask) {
    if (!IsKey(key)) return;
    // The OR is applied first, so a bit missing from andMask ends up clear even if orMask has it:
    // byte 0x80 with orMask 0x01 and andMask 0x7F becomes 0x01.
    m_Keys[key] = uint8_t((m_Keys[key] | orMask) & andMask);
}

int KoKeyboardServerSetWindow(Window window) {
    g_KeyboardWindow = window;
    return window != 0;
}

Window KoKeyboardServerGetWindow() { return g_KeyboardWindow; }

void KoKeyboardServerSetDisplay(Display* display) { g_KeyboardDisplay = display; }

Display* KoKeyboardServerGetDisplay() { return g_KeyboardDisplay; }

void KoKeyboardServerSetAutoRepeatOff(int off) { g_AutoRepeatOff = off; }

void KoKeyboardServerSetPressHook(KoKeyboardPressHook hook) { g_PressHook = hook; }

int KoKeyboardServerCreate() {
    if (g_KeyboardServer) {
        KoPrintWarning("Keybord Server already exist.");
        return 0;
    }
    g_KeyboardServer = new KoKeyboardServer;
    return g_KeyboardServer != nullptr;
}

KoKeyboardServer* KoKeyboardServerGet() { return g_KeyboardServer; }

int KoKeyboardServerDestroy() {
    delete g_KeyboardServer;
    g_KeyboardServer = nullptr;
    return 1;
}

int KoKeyboardServerUpdate() {
    if (!g_KeyboardServer) {
        KoPrintWarning("keyboard server does not exist.");
        return 0;
    }
    g_KeyboardServer->Update();
    return 1;
}

int KoKeyboardServerEvent(XEvent* event) {
    if (g_KeyboardServer) g_KeyboardServer->Event(event);
    return 0;
}

const uint8_t* KoKeyboardServerGetKeys() { return g_KeyboardServer ? g_KeyboardServer->GetKeys() : nullptr; }

void KoKeyboardServerSetKey(int key, uint8_t orMask, uint8_t andMask) {
    if (g_KeyboardServer) g_KeyboardServer->SetKey(key, orMask, andMask);
}

KoKeyboardClient::KoKeyboardClient() {
    SetTag("KBDC");
    KoKeyboardServer* server = g_KeyboardServer;
    if (!server) {
        KoPrintWarning("Keyboard server does not exist.");
        SetStatus(GetStatus() | kStatusConstructFailed);
        return;
    }
    // New clients go in at the head, so the newest is updated first.
    m_Next = server->m_FirstClient;
    if (m_Next) m_Next->m_Previous = this;
    server->m_FirstClient = this;
    m_Server = server;
}

KoKeyboardClient::~KoKeyboardClient() {
    // Without a previous client this one is either the head or already detached; a detached client
    // has a null server and must leave the list head alone.
    if (m_Previous) {
        m_Previous->m_Next = m_Next;
    } else if (m_Server && m_Server->m_FirstClient == this) {
        m_Server->m_FirstClient = m_Next;
    }
    if (m_Next) m_Next->m_Previous = m_Previous;
}

int KoKeyboardClient::Update() {
    if (!m_Server) return 0;
    // Flipping the index turns the last snapshot into the previous one without copying it; the
    // older one is then overwritten.
    m_CurrentSnapshot ^= 1;
    uint8_t* current = m_Snapshots[m_CurrentSnapshot];
    std::memcpy(current, m_Server->m_Keys, KO_KEY_COUNT);
    for (int key = 0; key < KO_KEY_COUNT; ++key) {
        // The count is 1 on the first update that sees the key held and falls back to 0 on the
        // first that does not.
        m_HoldCounts[key] = (current[key] & KO_KEY_HELD) ? m_HoldCounts[key] + 1 : 0;
    }
    return 1;
}

int KoKeyboardClient::IsOn(int key) const { return IsKey(key) && (Current()[key] & KO_KEY_HELD) != 0; }

int KoKeyboardClient::IsPressed(int key) const {
    return IsKey(key) && (Current()[key] & KO_KEY_HELD) && !(Previous()[key] & KO_KEY_HELD);
}

int KoKeyboardClient::IsReleased(int key) const {
    return IsKey(key) && !(Current()[key] & KO_KEY_HELD) && (Previous()[key] & KO_KEY_HELD);
}

int KoKeyboardClient::IsRepeat(int key) const {
    if (!IsKey(key)) return 0;
    // The press frame has hold count 1, which a delay of 1 or more would reject below.
    if (IsPressed(key)) return 1;
    const int32_t hold = m_HoldCounts[key];
    // A key that is up never repeats, whatever the delay.
    return hold > 0 && hold > m_RepeatDelay && hold % m_RepeatInterval == 0;
}

void KoKeyboardClient::SetRepeat(int32_t delay, int32_t interval) {
    m_RepeatDelay = delay;
    // Keeping the interval at 1 or more protects the modulo in IsRepeat from dividing by zero.
    m_RepeatInterval = interval < 2 ? 1 : interval;
}

void KoKeyboardClient::GetRepeat(int32_t* delay, int32_t* interval) const {
    if (delay) *delay = m_RepeatDelay;
    if (interval) *interval = m_RepeatInterval;
}
