#pragma once

#include <cstddef>
#include <cstdint>

#include "framework/ko_object.h"

typedef unsigned long XID;
typedef XID Window;

class KoKeyboardClient;
class KoPadClient;
class KoPropertyTree;
class PlatformJoystickSource;

// The pad server reads up to four joysticks, turns their raw buttons and axes
// into fixed logical inputs through the assignment tree ("gamepad.def") and
// keeps per port a 64-bit button word and 15 analog channels. Pad clients bind
// to one port each and make per-frame button words (current, pressed,
// released, auto-repeat, previous) and thresholded analog directions. Main
// thread only, once per frame, never blocking.

constexpr int32_t KO_PAD_PORT_COUNT = 4;
constexpr int32_t KO_PAD_ANALOG_COUNT = 15;
constexpr int32_t KO_PAD_SLOT_COUNT = 76;
constexpr int32_t KO_JS_MAX_AXES = 16;

// Key codes: the names of the assignment file and the slot each fills.
constexpr int32_t KO_PAD_UP = 1;
constexpr int32_t KO_PAD_DOWN = 2;
constexpr int32_t KO_PAD_LEFT = 3;
constexpr int32_t KO_PAD_RIGHT = 4;
constexpr int32_t KO_PAD_A = 5;
constexpr int32_t KO_PAD_B = 6;
constexpr int32_t KO_PAD_C = 7;
constexpr int32_t KO_PAD_X = 8;
constexpr int32_t KO_PAD_Y = 9;
constexpr int32_t KO_PAD_Z = 10;
constexpr int32_t KO_PAD_L = 11;
constexpr int32_t KO_PAD_R = 12;
constexpr int32_t KO_PAD_START = 13;
constexpr int32_t KO_PAD_SELECT = 14;
constexpr int32_t KO_PAD_L2 = 41;
constexpr int32_t KO_PAD_R2 = 42;
constexpr int32_t KO_PAD_AKEY_Y1 = 65;
constexpr int32_t KO_PAD_AKEY_X1 = 66;
constexpr int32_t KO_PAD_AKEY_Y2 = 67;
constexpr int32_t KO_PAD_AKEY_X2 = 68;
// The hat angle slot (hundredths of a degree clockwise from up, -1 centred).
constexpr int32_t KO_PAD_HAT_SLOT = 75;
// A digital slot's value while its input is on.
constexpr int32_t KO_PAD_SLOT_ON = 0x80;

// Button word bits (port and client words share the layout).
constexpr uint64_t KoPadHigh(uint32_t bits) { return uint64_t(bits) << 32; }
constexpr uint64_t KO_PAD_BIT_UP = 0x1;
constexpr uint64_t KO_PAD_BIT_DOWN = 0x2;
constexpr uint64_t KO_PAD_BIT_LEFT = 0x4;
constexpr uint64_t KO_PAD_BIT_RIGHT = 0x8;
constexpr uint64_t KO_PAD_BIT_A = 0x10;
constexpr uint64_t KO_PAD_BIT_B = 0x20;
constexpr uint64_t KO_PAD_BIT_C = 0x40;
constexpr uint64_t KO_PAD_BIT_X = 0x80;
constexpr uint64_t KO_PAD_BIT_Y = 0x100;
constexpr uint64_t KO_PAD_BIT_Z = 0x200;
constexpr uint64_t KO_PAD_BIT_L = 0x400;
constexpr uint64_t KO_PAD_BIT_R = 0x800;
constexpr uint64_t KO_PAD_BIT_START = 0x1000;
constexpr uint64_t KO_PAD_BIT_SELECT = 0x2000;
constexpr uint64_t KO_PAD_BIT_L2 = KoPadHigh(0x100);
constexpr uint64_t KO_PAD_BIT_R2 = KoPadHigh(0x200);
// Port flags.
constexpr uint8_t KO_PAD_PORT_ACTIVE = 0x40;
constexpr uint8_t KO_PAD_PORT_FRESH = 0x20;

// One joystick port, a plain record inside the server. Index 0 to 3.
struct KoPadPort {
    static constexpr int16_t kStateReset = 0;
    static constexpr int16_t kStateRunning = 1001;

    uint8_t index = 0;
    uint8_t reserved0 = 0;
    uint8_t flags = 0;
    uint8_t reserved1 = 0;
    int16_t state = kStateReset;
    int32_t keepRepeat = 0;
    uint64_t buttons = 0;
    int16_t analog[KO_PAD_ANALOG_COUNT] = {};
    uint64_t supportedMask = 0;
    uint8_t analogSupported[KO_PAD_ANALOG_COUNT] = {};
    uint64_t defaultSupportedMask = 0;
    uint8_t defaultAnalogSupported[KO_PAD_ANALOG_COUNT] = {};
    int32_t supportLevel = 0;
    int32_t requiredSupportLevel = 0;
    int32_t noDevice = 1;
    uint8_t event[8] = {};
    uint32_t rawButtons = 0;
    float rawAxes[KO_JS_MAX_AXES] = {};
    int32_t handle = -1;
    int32_t axisCount = 2;
    int32_t buttonCount = 32;
    int32_t slots[KO_PAD_SLOT_COUNT] = {};

    // Keep-repeat 1, required support level 1, slots 0 and the hat slot -1.
    void Init(uint8_t portIndex);
    // Opens the port's device through source (null: no device) and reads its
    // counts. A device with more than KO_JS_MAX_AXES axes is kept open but
    // never read, with a message.
    void Open(PlatformJoystickSource* source);
    // Closes the device handle, if any.
    void Close(PlatformJoystickSource* source);
    // The first call resets the port and starts it running (active and fresh);
    // every call drains the device's queued events and rebuilds the buttons
    // and channels from the slots. Returns 1.
    int Update(PlatformJoystickSource* source);
    void BuildButtons();
    void BuildAnalog();
};

// One analog channel of a client. Evaluate turns raw into held (dead zone
// around the centre, then hysteresis) and returns the positive or negative
// mask once held is at least threshold away from the centre.
struct KoPadAxisRecord {
    int16_t centre = 0;
    int16_t deadZone = 0;
    int16_t hysteresis = 0;
    int16_t threshold = 0;
    uint64_t positiveMask = 0;
    uint64_t negativeMask = 0;
    int16_t raw = 0;
    int16_t held = 0;
    float rawNormalized = 0.0f;
    float heldNormalized = 0.0f;

    uint64_t Evaluate();
    // Maps raw and held from minimum..maximum onto low..high; 0 maps to 0.0.
    void Normalize(int32_t minimum, int32_t maximum, float low, float high);
};

// Remap entry: when the word meets an input mask, the outputs are added.
struct KoPadRemapEntry {
    uint32_t inputLow;
    uint32_t inputHigh;
    uint32_t outputLow;
    uint32_t outputHigh;
};
// Key table entry of AttachKeyboard: an X key code and the low bits it sets.
struct KoPadKeyEntry {
    uint32_t key;
    uint32_t bits;
};

// The default tables, each ended by an entry of zeros.
const KoPadRemapEntry* KoPadGetDefaultRemapTable();
const KoPadKeyEntry* KoPadGetDefaultKeyTable();
// The outputs of every entry of table (up to the zero entry) that word meets;
// 0 for a null table.
uint64_t KoPadRemap(const KoPadRemapEntry* table, uint64_t word);

// The singleton. Owns its ports, their device handles (closed on
// destruction) and its assignment tree. It does not own the clients: those
// left at destruction are detached and read nothing afterwards.
class KoPadServer : public KoObject {
public:
    static constexpr int32_t kStateClosed = 0;
    static constexpr int32_t kStateOpen = 1000;

    // Reads joysticks through source (null: none); the source must outlive
    // the server.
    explicit KoPadServer(PlatformJoystickSource* source);
    ~KoPadServer() override;

    // The frame step: open the devices (first call), apply the assignment to
    // the slots from the raw state of the previous frame, update the ports,
    // then every client, newest first. Returns 1 when every port and client
    // update succeeded, else 0.
    int Update();
    // Parses length bytes of assignment text (need not be terminated; a NUL
    // inside ends the text) and keeps the tree, replacing one already held.
    // A text that does not parse leaves no tree, with one warning that gives
    // name (the file's, for the reader), the line and the reason. Returns 1.
    int SetAssign(const char* text, size_t length, const char* name = nullptr);
    // Forgets the text and deletes the tree. Returns 1.
    int ClearAssign();

    KoPadPort* GetPort(int32_t port);
    int32_t GetPortCount() const { return m_PortCount; }
    int32_t GetState() const { return m_State; }
    KoPropertyTree* GetAssignTree() const { return m_AssignTree; }
    KoPadClient* GetFirstClient() const { return m_FirstClient; }

    // Port number outside 0 to port count - 1: getters 0, setters 0;
    // otherwise setters return 1.
    int32_t GetRequireLevel(int32_t port) const;
    int32_t SetRequireLevel(int32_t port, int32_t level);
    int32_t GetKeepRepeat(int32_t port) const;
    int32_t SetKeepRepeat(int32_t port, int32_t value);

    void SetFlag(int32_t flag) { m_UserFlag = flag; }
    int32_t GetFlag() const { return m_UserFlag; }

private:
    friend class KoPadClient;

    void OpenDevices();
    // Walks the tree into the slots; stops at the first error with its message.
    void ApplyAssign();
    bool IsPort(int32_t port) const { return port >= 0 && port < m_PortCount; }

    KoPadPort m_Ports[KO_PAD_PORT_COUNT];
    int32_t m_PortCount = KO_PAD_PORT_COUNT;
    int32_t m_State = kStateClosed;
    // The caller's text last given; never read after parsing.
    const char* m_AssignText = nullptr;
    KoPropertyTree* m_AssignTree = nullptr;
    KoPadClient* m_FirstClient = nullptr;
    int32_t m_UserFlag = 0;
    PlatformJoystickSource* m_Source = nullptr;
};

// Where KoPadServerCreate's server reads joysticks; null (the default) means
// no joysticks. Set before KoPadServerCreate; the source must outlive the
// server. The launch passes PlatformRealJoystickSource() when the board
// settings turn real joysticks on.
void KoPadServerSetJoystickSource(PlatformJoystickSource* source);
PlatformJoystickSource* KoPadServerGetJoystickSource();

// Singleton functions. Without a server each prints "pad server does not
// exist." and returns 0, except KoPadServerCreate ("pad server already
// exists." and 0 when there is one), KoPadServerGet, the window functions,
// KoPadServerClearInstance, KoPadGetPortCount and
// KoPadSetDefaultSupportRequireLevel.
int KoPadServerCreate();
int KoPadServerDestroy();
int KoPadServerUpdate();
// See KoPadServer::SetAssign: the file buffer is read for length bytes only.
int KoPadServerSetAssign(const char* text, size_t length, const char* name = nullptr);
int KoPadServerClearAssign();
KoPadServer* KoPadServerGet();
// The window is only kept for whoever asks.
void KoPadServerSetWindow(Window window);
Window KoPadServerGetWindow();
// Forgets the singleton without deleting it (the application runs it before
// it creates the server). Returns 1.
int KoPadServerClearInstance();
void KoPadServerSetFlag();
void KoPadServerClearFlag();
int32_t KoPadServerGetFlag();
// 4; no server needed.
int32_t KoPadGetPortCount();
// The port's required support level or keep-repeat word; 0 for a port
// outside 0 to 3. The setter returns 1.
int32_t KoPadGetSupportRequireLevel(int32_t port);
int32_t KoPadGetKeepRepeat(int32_t port);
int32_t KoPadSetKeepRepeat(int32_t port, int32_t value);
// Not supported: a debug message, nothing changes. Returns 1.
int KoPadSetDefaultSupportRequireLevel();

// A reader of one port. Construction links the client into the server's list
// (newest first) and runs one Update; with a port outside 0 to 3 ("Illegal
// port number.") or without a server ("Pad server does not exist.") the
// client carries the construction-failed bit, stays unlinked and its Update
// and queries return 0. Callers read the public words and axis records and
// may rewrite the axis records, the remap table and the repeat timing. A
// client unlinks itself and deletes its keyboard client on destruction.
class KoPadClient : public KoObject {
public:
    explicit KoPadClient(int32_t port);
    ~KoPadClient() override;

    // Run by the server every frame. 0 for a failed or detached client.
    virtual int Update();
    // The port's button word; its analog channel i (0 outside 0 to 14).
    virtual uint64_t GetRawButtons();
    virtual int32_t GetAnalog(int32_t i);

    // Stores v OR 0x80 in the option word. Returns 1.
    int SetOption(int32_t v);
    int32_t GetOption() const { return m_Option; }
    // Whether the port supports any of the bits, or channel i.
    int IsSupported(uint32_t low, uint32_t high);
    int IsAnalogSupported(int32_t i);
    // The port's active flag (0x40) when the port meets the required level.
    int IsConnected();
    int GetSupportLevel();
    // Adds the keys of table (the default key table for null, at most 256
    // entries, ended by a zero entry) to current through a keyboard client
    // made here. The table must outlive the client. Returns 1.
    int AttachKeyboard(const KoPadKeyEntry* table);
    // Deletes the keyboard client. Returns 1.
    int DetachKeyboard();

    int32_t GetPort() const { return m_Port; }
    KoKeyboardClient* GetKeyboardClient() const { return m_KeyboardClient; }

    // Repeat timing: the timer grows by step per update while anything is on;
    // past delay, repeat is set each time (timer - delay) / interval passes a
    // whole number.
    float repeatTimer = 0.0f;
    float repeatCount = -1.0f;
    float repeatStep = 1.0f;
    float repeatDelay = 26.0f;
    float repeatInterval = 4.0f;
    // 0: a new press restarts the repeat delay.
    int32_t keepRepeat = 0;
    int32_t enabled = 1;
    // Nonzero: the port is read even when not enabled or not supported.
    int32_t forced = 0;

    uint64_t current = 0;
    uint64_t pressed = 0;
    uint64_t released = 0;
    uint64_t repeat = 0;
    uint64_t previous = 0;
    KoPadAxisRecord axes[KO_PAD_ANALOG_COUNT];
    const KoPadRemapEntry* remapTable = nullptr;

private:
    friend class KoPadServer;

    KoPadPort* Port() const;

    KoPadServer* m_Server = nullptr;
    KoPadClient* m_Next = nullptr;
    KoPadClient* m_Previous = nullptr;
    int32_t m_Port = 0;
    int32_t m_Option = 0;
    int16_t m_Baselines[KO_PAD_ANALOG_COUNT] = {};
    int32_t m_Moved[KO_PAD_ANALOG_COUNT] = {};
    int32_t m_RequiredSupportLevel = 0;
    KoKeyboardClient* m_KeyboardClient = nullptr;
    const KoPadKeyEntry* m_KeyTable = nullptr;
};
