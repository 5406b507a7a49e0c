#pragma once

#include <cstdint>

#include "framework/ko_object.h"

typedef unsigned long XID;
typedef XID Window;
typedef union _XEvent XEvent;
typedef struct _XDisplay Display;

class KoKeyboardClient;

constexpr int KO_KEY_COUNT = 256;
// Key state bytes: bit 7 set while the key is held.
constexpr uint8_t KO_KEY_HELD = 0x80;

// The keyboard server: one instance holding a state byte per X key code, fed
// with X key events by the main loop and updated once a frame. The first
// update clears the key state (and, when asked for, switches the display's
// auto-repeat off); each later one updates every client from the head of the
// list. Deleting the server detaches its remaining clients.
class KoKeyboardServer : public KoObject {
public:
    KoKeyboardServer();
    ~KoKeyboardServer() override;

    void Update();
    void Event(XEvent* event);

    const uint8_t* GetKeys() const { return m_Keys; }
    void SetKey(int key, uint8_t orMask, uint8_t andMask);
    int GetRunState() const { return int(m_RunState); }

private:
    friend class KoKeyboardClient;

    KoKeyboardClient* m_FirstClient = nullptr;
    uint8_t m_Keys[KO_KEY_COUNT]{};
    uint32_t m_RunState = 0;
};

// The window of the keyboard server. Returns whether it is nonzero.
int KoKeyboardServerSetWindow(Window window);
Window KoKeyboardServerGetWindow();
// The display whose key map turns key symbols into key codes and whose
// auto-repeat the first update may switch off. The application sets it before
// creating the server (the graphics library's display is the same one).
void KoKeyboardServerSetDisplay(Display* display);
Display* KoKeyboardServerGetDisplay();
// Whether the first update switches auto-repeat off for the whole display
// (the display takeover); off by default. Restoring it is the caller's task.
void KoKeyboardServerSetAutoRepeatOff(int off);
// Makes the server; "Keybord Server already exist." and 0 when there is one.
int KoKeyboardServerCreate();
KoKeyboardServer* KoKeyboardServerGet();
// Deletes the server when there is one; always returns 1.
int KoKeyboardServerDestroy();
// One frame's update; "keyboard server does not exist." and 0 when there is
// none.
int KoKeyboardServerUpdate();
// KeyPress and KeyRelease set or clear the held bit of the key code of the
// event's key symbol (after modifiers); nothing without a server.
int KoKeyboardServerEvent(XEvent* event);
// Told of every key that goes down (its held bit was clear) as the event
// arrives, so that a key pressed and released between two updates is not
// lost to a reader of the held state; null: nobody. Main thread only.
using KoKeyboardPressHook = void (*)(int key);
void KoKeyboardServerSetPressHook(KoKeyboardPressHook hook);
// The 256 key state bytes; null when there is no server.
const uint8_t* KoKeyboardServerGetKeys();
// key byte = (byte | orMask) & andMask; ignored without a server or for a key
// outside 0 to 255.
void KoKeyboardServerSetKey(int key, uint8_t orMask, uint8_t andMask);

// A reader of the keyboard server with its own snapshots of the key state,
// taken at every server update. Made without a server it prints "Keyboard
// server does not exist.", carries the construction-failed bit and is never
// updated. Clients must be deleted before the server they read. Key codes
// outside 0 to 255 read 0.
class KoKeyboardClient : public KoObject {
public:
    KoKeyboardClient();
    ~KoKeyboardClient() override;

    // Called by the server: a new snapshot and the hold counts.
    int Update();

    int IsOn(int key) const;
    int IsPressed(int key) const;
    int IsReleased(int key) const;
    // Pressed this frame, or held for more than the delay with the hold count
    // divisible by the interval: delay 10, interval 5 gives the press frame
    // and hold counts 15, 20, 25 ...
    int IsRepeat(int key) const;
    // An interval below 2 is stored as 1.
    void SetRepeat(int32_t delay, int32_t interval);
    void GetRepeat(int32_t* delay, int32_t* interval) const;

private:
    friend class KoKeyboardServer;

    const uint8_t* Current() const { return m_Snapshots[m_CurrentSnapshot]; }
    const uint8_t* Previous() const { return m_Snapshots[m_CurrentSnapshot ^ 1]; }

    KoKeyboardClient* m_Next = nullptr;
    KoKeyboardClient* m_Previous = nullptr;
    int32_t m_HoldCounts[KO_KEY_COUNT]{};
    int32_t m_RepeatInterval = 1;
    int32_t m_RepeatDelay = 0;
    KoKeyboardServer* m_Server = nullptr;
    uint8_t m_CurrentSnapshot = 1;
    uint8_t m_Snapshots[2][KO_KEY_COUNT]{};
};
