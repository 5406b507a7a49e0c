#pragma once

#include <cstdint>

#include "framework/ko_object.h"

typedef unsigned long XID;
typedef XID Window;
typedef union _XEvent XEvent;

class KoMouseClient;

// Button bytes: bit 7 set while the button is held.
constexpr uint8_t KO_MOUSE_BUTTON_HELD = 0x80;
constexpr int KO_MOUSE_BUTTON_COUNT = 3;

// The part of the mouse server that clients read. Zeroed when the server is
// made.
struct KoMouseState {
    int32_t x, y, z;                         // position as of the last update
    int32_t eventX, eventY, eventZ;          // latest position from motion events
    int32_t deltaX, deltaY, deltaZ;          // change at the last update
    uint8_t buttons[KO_MOUSE_BUTTON_COUNT];  // 0: X button 1 and all but 2, 3; 1: button 3; 2: button 2
};

struct KoMouseVector {
    int32_t x, y, z;
};

// The mouse server: one instance, fed with X events (motion, buttons, the
// pointer entering and leaving the window) by the main loop and
// updated once a frame. The first update only marks the server running; each
// later one takes the latest event position (so only a frame's last motion
// counts), computes the deltas and updates every client from the head of the
// list. Deleting the server detaches its remaining clients (they then read
// nothing).
class KoMouseServer : public KoObject {
public:
    KoMouseServer();
    ~KoMouseServer() override;

    void Update();
    void Event(const XEvent* event);

    const KoMouseState* GetState() const { return &m_State; }
    int GetRunState() const { return m_RunState; }
    // 1 from the pointer's entering the window (an enter event) to its
    // leaving it (a leave event), else 0.
    int IsPointerInside() const { return m_PointerInside; }

private:
    friend class KoMouseClient;

    KoMouseClient* m_FirstClient = nullptr;
    uint16_t m_RunState = 0;
    KoMouseState m_State{};
    int m_PointerInside = 0;
};

// Stores the window given to clients and forgets the server instance (the
// caller destroys any earlier one first). Returns whether the window is
// nonzero.
int KoMouseServerSetWindow(Window window);
Window KoMouseServerGetWindow();
// Makes the server; "mouse server already exists." and 0 when there is one.
int KoMouseServerCreate();
KoMouseServer* KoMouseServerGet();
// Deletes the server; "mouse server does not exist." and 0 when there is none.
int KoMouseServerDestroy();
// One frame's update; "mouse server does not exist." and 0 when there is none.
int KoMouseServerUpdate();
// MotionNotify, ButtonPress and ButtonRelease change the server's event
// state; other events are ignored. Returns 0.
int KoMouseServerEvent(const XEvent* event);
// Told of every button (index 0 to 2, as clients read it) that goes down as
// the event arrives, so that a click released before the next update is not
// lost to a reader of the held state; wheel steps are not told. Null:
// nobody. Main thread only.
using KoMousePressHook = void (*)(int button);
void KoMouseServerSetPressHook(KoMousePressHook hook);

// A reader of the mouse server with its own button edges, taken at every
// server update. Made without a server it prints "Mouse server does not
// exist.", carries the construction-failed bit, is never updated and reads 0.
// Clients must be deleted before the server they read.
class KoMouseClient : public KoObject {
public:
    KoMouseClient();
    ~KoMouseClient() override;

    // Called by the server: takes the position and button edges of this
    // update. Returns 0 without a server.
    int Update();

    void GetPosition(KoMouseVector* position) const;
    int32_t GetX() const { return m_X; }
    int32_t GetY() const { return m_Y; }
    int32_t GetZ() const { return m_Z; }
    void SetPosition(int32_t x, int32_t y, int32_t z);
    // The server's deltas of its last update (0 without a server).
    int32_t GetDeltaX() const;
    int32_t GetDeltaY() const;
    int32_t GetDeltaZ() const;

    // Button index 0, 1 or 2; any other index reads 0.
    int IsOn(int button) const;
    int IsPressed(int button) const;
    int IsReleased(int button) const;
    // Held for more than the delay and the hold count divisible by the
    // interval; with delay 10 and interval 5: hold counts 15, 20, 25 ...
    int IsRepeat(int button) const;
    // An interval below 1 is stored as 1.
    void SetRepeat(int32_t delay, int32_t interval);
    void GetRepeat(int32_t* delay, int32_t* interval) const;

    Window GetWindow() const { return m_Window; }

private:
    friend class KoMouseServer;

    struct Button {
        int32_t on;
        int32_t previousOn;
        int32_t holdCount;
    };

    KoMouseClient* m_Next = nullptr;
    KoMouseClient* m_Previous = nullptr;
    Window m_Window = 0;
    const KoMouseState* m_ServerState = nullptr;
    KoMouseServer* m_Server = nullptr;
    Button m_Buttons[KO_MOUSE_BUTTON_COUNT]{};
    int32_t m_RepeatDelay = 0;
    int32_t m_RepeatInterval = 1;
    int32_t m_X = 0;
    int32_t m_Y = 0;
    int32_t m_Z = 0;
};
