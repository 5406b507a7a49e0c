/*
 * Turns joystick events into per-frame button words and analog channels. On each server update the
 * assignment tree maps every port's raw buttons and axes into its slots, the port then drains new
 * events and rebuilds its button word and channels from those slots, and last each linked client
 * derives presses, releases, repeats and directions. The free functions act on one shared server
 * pointer, which the client constructor reads too. So the order is: set the joystick source,
 * create the server, make clients, then update once per frame.
 */
#include "framework/ko_pad.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "framework/ko_graphics_hooks.h"
#include "framework/ko_keyboard.h"
#include "framework/ko_print.h"
#include "framework/ko_property_tree.h"
#include "platform/joystick.h"

namespace {

// The graphics library's angle functions when installed; else the same
// computation (single precision, 65536ths of a turn).
constexpr float kRadiansPerAngleUnit = 9.58738e-5f;  // 2 pi / 65536

float SinAngle(int32_t angle) {
    const KoGraphicsHooks* graphics = KoGetGraphicsHooks();
    // The hook table and its function pointer are tested separately, so a table that lacks this
    // function still gets the fallback. A quarter turn, 16384 units, times the constant is about
    // 1.5708 radians, giving a sine of 1.
    return graphics && graphics->sinAngle ? graphics->sinAngle(angle) : sinf(float(angle) * kRadiansPerAngleUnit);
}

float CosAngle(int32_t angle) {
    const KoGraphicsHooks* graphics = KoGetGraphicsHooks();
    return graphics && graphics->cosAngle ? graphics->cosAngle(angle) : cosf(float(angle) * kRadiansPerAngleUnit);
}

// Read by the free functions and by the client constructor. A client keeps its own server pointer
// afterwards, so clearing this one does not unlink clients already made.
KoPadServer* g_PadServer = nullptr;
Window g_PadWindow = 0;
PlatformJoystickSource* g_JoystickSource = nullptr;

const char kNoServer[] = "pad server does not exist.";
const char kPortPrefix[] = "ASSIGN_PORT_";
// sizeof counts the terminating NUL, so one is taken off: 12 characters, and the port letter sits
// at index 12.
constexpr size_t kPortPrefixLength = sizeof kPortPrefix - 1;
// Bounds the walk over a key table, so a table without its closing zero entry is not read beyond
// 256 entries.
constexpr int kMaxKeyEntries = 256;

// Columns are input low, input high, output low, output high. The high inputs of the direction
// rows are the masks in kAxisDefaults: 0x1011 in the up row is 0x1, 0x10 and 0x1000, the positive
// masks of channels 0, 2 and 13. Change both tables together.
const KoPadRemapEntry kDefaultRemapTable[] = {
    {0xa0, 0, 0x01000000, 0},       // B or X
    {0x110, 0, 0x02000000, 0},      // A or Y
    {0x400, 0x500, 0x04000000, 0},  // any L
    {0x800, 0xa00, 0x08000000, 0},  // any R
    {0x1, 0x1011, 0x10000000, 0},   // any up: UP, stick 1, stick 2, hat
    {0x2, 0x2022, 0x20000000, 0},   // any down
    {0x4, 0x4044, 0x40000000, 0},   // any left
    {0x8, 0x8088, 0x80000000, 0},   // any right
    {0, 0, 0, 0},
};

// Entries set bits in the low half of the word only. The table covers the fourteen bits from up to
// select, while L2 and R2 lie in the high half and cannot be reached from a key.
const KoPadKeyEntry kDefaultKeyTable[] = {
    {38, 0x10}, {56, 0x20}, {54, 0x40}, {53, 0x80}, {29, 0x100},  {52, 0x200},  {46, 0x400}, {27, 0x800},
    {98, 0x1},  {104, 0x2}, {100, 0x4}, {102, 0x8}, {36, 0x1000}, {22, 0x2000}, {0, 0},
};

// Both masks are given as the high half of the button word; the client constructor shifts them up
// with KoPadHigh, which keeps analog directions apart from the digital direction bits.
struct AxisDefaults {
    int16_t deadZone;
    int16_t threshold;
    uint32_t positiveHigh;
    uint32_t negativeHigh;
};

// Indexed by channel, in the order BuildAnalog fills them. Rows with zero masks never yield a
// direction, whatever their threshold.
const AxisDefaults kAxisDefaults[KO_PAD_ANALOG_COUNT] = {
    {16, 64, 0x1, 0x2}, {16, 64, 0x8, 0x4}, {16, 64, 0x10, 0x20}, {16, 64, 0x80, 0x40},     {0, 128, 0, 0},
    {0, 128, 0, 0},     {0, 128, 0, 0},     {0, 128, 0, 0},       {0, 128, 0, 0},           {0, 128, 0, 0},
    {0, 128, 0, 0},     {0, 128, 0, 0},     {0, 64, 0, 0},        {16, 64, 0x1000, 0x2000}, {16, 64, 0x8000, 0x4000},
};
// Used for all channels. The held value follows raw only when they differ by more than this, so a
// change of exactly 2 is ignored.
constexpr int16_t kAxisHysteresis = 2;

// Channel 12 carries a hat angle from 0; every other channel is signed.
constexpr int kHatAngleChannel = 12;

struct KeyName {
    const char* name;
    int32_t code;
    bool analog;
};

const KeyName kKeyNames[] = {
    {"KO_PAD_UP", KO_PAD_UP, false},
    {"KO_PAD_DOWN", KO_PAD_DOWN, false},
    {"KO_PAD_LEFT", KO_PAD_LEFT, false},
    {"KO_PAD_RIGHT", KO_PAD_RIGHT, false},
    {"KO_PAD_A", KO_PAD_A, false},
    {"KO_PAD_B", KO_PAD_B, false},
    {"KO_PAD_C", KO_PAD_C, false},
    {"KO_PAD_X", KO_PAD_X, false},
    {"KO_PAD_Y", KO_PAD_Y, false},
    {"KO_PAD_Z", KO_PAD_Z, false},
    {"KO_PAD_L", KO_PAD_L, false},
    {"KO_PAD_R", KO_PAD_R, false},
    {"KO_PAD_START", KO_PAD_START, false},
    {"KO_PAD_SELECT", KO_PAD_SELECT, false},
    {"KO_PAD_L2", KO_PAD_L2, false},
    {"KO_PAD_R2", KO_PAD_R2, false},
    {"KO_PAD_AKEY_Y1", KO_PAD_AKEY_Y1, true},
    {"KO_PAD_AKEY_X1", KO_PAD_AKEY_X1, true},
    {"KO_PAD_AKEY_Y2", KO_PAD_AKEY_Y2, true},
    {"KO_PAD_AKEY_X2", KO_PAD_AKEY_X2, true},
};

// Exact, case-sensitive match. An unknown name gives null, which ApplyAssign reports as error 4.
const KeyName* FindKey(const char* name) {
    for (const KeyName& key : kKeyNames) {
        if (std::strcmp(key.name, name) == 0) return &key;
    }
    return nullptr;
}

// The code tells which check in ApplyAssign failed, 0 to 8. ApplyAssign runs on each server
// update, so a tree that fails a check prints its warning again each frame.
void AssignError(int code) { KoPrintWarning("KoPadServer: assign file syntax-error[%d]", code); }

// The raw value of an axis, or false for an axis number the port does not
// keep (the entry then reads as off or centred).
bool RawAxis(const KoPadPort& port, int32_t axis, float* value) {
    // The limit is the size of rawAxes, not the device's axis count. An axis from 0 to 15 that the
    // device lacks therefore reads the 0 left by Open.
    if (axis < 0 || axis >= KO_JS_MAX_AXES) return false;
    *value = port.rawAxes[axis];
    return true;
}

// Scales each side of the centre on its own: the minimum end goes to -128 and the maximum end to
// 127. With -100, 0, 100, a raw -50 gives -64 and a raw 50 gives 63.5, cut to 63.
int32_t AnalogSlot(float v, float minimum, float centre, float maximum) {
    float r = 0.0f;
    // Testing both orders lets an axis run backwards. With minimum 100, centre 0 and maximum -100,
    // a raw 50 is on the minimum side and gives -64.
    if ((minimum < centre && v < centre) || (minimum > centre && v > centre)) {
        r = (v - centre) * -128.0f / (minimum - centre);
    } else if (maximum != centre) {
        // Reached only when maximum differs from centre, which avoids a division by zero;
        // otherwise r stays 0. When minimum equals centre, values on both sides of the centre are
        // scaled here.
        r = (v - centre) * 127.0f / (maximum - centre);
    }
    // Raw values may lie outside the range the assignment states. Clamping comes before the cast,
    // since converting a float too large for the integer type is undefined.
    if (r < -128.0f) return -128;
    if (r > 127.0f) return 127;
    return static_cast<int32_t>(r);
}

KoPropertyValue* ValueOf(KoPropertyNode* node) { return node->GetValue(); }

}  // namespace

// ---------------------------------------------------------------- tables

const KoPadRemapEntry* KoPadGetDefaultRemapTable() { return kDefaultRemapTable; }
const KoPadKeyEntry* KoPadGetDefaultKeyTable() { return kDefaultKeyTable; }

uint64_t KoPadRemap(const KoPadRemapEntry* table, uint64_t word) {
    uint64_t result = 0;
    if (!table) return result;
    const uint32_t low = uint32_t(word);
    const uint32_t high = uint32_t(word >> 32);
    // An entry with both inputs zero ends the table even if its outputs are set.
    for (const KoPadRemapEntry* entry = table; entry->inputLow || entry->inputHigh; ++entry) {
        // One shared bit is enough. The test uses the original word, not the result, so outputs
        // never trigger other entries and row order does not matter. With the default table, 0x401
        // (L and up) gives 0x14000000.
        if ((low & entry->inputLow) || (high & entry->inputHigh)) {
            result |= uint64_t(entry->outputLow) | KoPadHigh(entry->outputHigh);
        }
    }
    return result;
}

// ---------------------------------------------------------------- port

void KoPadPort::Init(uint8_t portIndex) {
    index = portIndex;
    keepRepeat = 1;
    requiredSupportLevel = 1;
    std::memset(slots, 0, sizeof slots);
    // 0 is a real angle, straight up, so a hat slot left at 0 would turn on the up button. -1
    // marks the centred hat.
    slots[KO_PAD_HAT_SLOT] = -1;
}

void KoPadPort::Open(PlatformJoystickSource* source) {
    // These counts stand when no device opens; otherwise QueryCounts may overwrite them through
    // the pointers.
    axisCount = 2;
    buttonCount = 32;
    std::memset(rawAxes, 0, sizeof rawAxes);
    rawButtons = 0;
    handle = source ? source->Open(index) : -1;
    noDevice = handle < 0;
    if (handle < 0) return;
    source->QueryCounts(handle, &axisCount, &buttonCount);
    if (axisCount > KO_JS_MAX_AXES) {
        KoPrintWarning("pad init error(num_axes(%d) > KO_JS_MAX_AXES(%d))", axisCount, KO_JS_MAX_AXES);
        // The flag alone stops Update from reading. The handle is kept, so Close can still release
        // the device.
        noDevice = 1;
    }
}

void KoPadPort::Close(PlatformJoystickSource* source) {
    // Tests the handle, not noDevice, because a device refused for having too many axes is still
    // open. Setting the handle to -1 afterwards keeps a second call from closing it twice.
    if (handle >= 0 && source) source->Close(handle);
    handle = -1;
    noDevice = 1;
}

int KoPadPort::Update(PlatformJoystickSource* source) {
    if (state == kStateReset) {
        flags &= uint8_t(~KO_PAD_PORT_ACTIVE);
        buttons = 0;
        supportedMask = 0;
        defaultSupportedMask = 0;
        supportLevel = 0;
        std::memset(analogSupported, 0, sizeof analogSupported);
        std::memset(defaultAnalogSupported, 0, sizeof defaultAnalogSupported);
        reserved1 = 0;

        // The fourteen low bits from up to select, plus L2 and R2 in the high half.
        defaultSupportedMask = 0x3fff | KoPadHigh(0x300);
        std::memset(defaultAnalogSupported, 1, sizeof defaultAnalogSupported);
        // Equal to the required level that Init sets, so a client with default settings reads the
        // port even when no device was opened.
        supportLevel = 1;

        // The fresh flag is left for a client's Update to clear; the port does not clear it.
        flags |= KO_PAD_PORT_ACTIVE | KO_PAD_PORT_FRESH;
        supportedMask = defaultSupportedMask;
        std::memcpy(analogSupported, defaultAnalogSupported, sizeof analogSupported);
        state = kStateRunning;
    }
    if (state != kStateRunning || !(flags & KO_PAD_PORT_ACTIVE)) return 1;

    if (!noDevice && source) {
        // Drain every queued event; a short read (nothing waiting) ends it.
        while (source->Read(handle, event, sizeof event) == long(sizeof event)) {
            const PlatformJoystickEvent e = PlatformDecodeJoystickEvent(event);
            // The init flag is masked off, so an event that carries it sets the button or axis
            // state like any other event.
            switch (e.type & uint8_t(~PLATFORM_JOYSTICK_INIT)) {
                case PLATFORM_JOYSTICK_BUTTON: {
                    // The mask keeps the shift within 32 bits, so button 33 shares the bit of
                    // button 1. ApplyAssign masks its button numbers the same way.
                    const uint32_t bit = 1u << (e.number & 31);
                    rawButtons = e.value ? (rawButtons | bit) : (rawButtons & ~bit);
                    break;
                }
                case PLATFORM_JOYSTICK_AXIS:
                    // Axes beyond those kept are dropped rather than written past the array.
                    if (e.number < KO_JS_MAX_AXES) rawAxes[e.number] = float(e.value);
                    break;
                default:
                    break;
            }
        }
    }
    // The word must be cleared first because both builders only add bits. BuildAnalog adds the hat
    // directions to what BuildButtons found.
    buttons = 0;
    BuildButtons();
    BuildAnalog();
    return 1;
}

void KoPadPort::BuildButtons() {
    if (!(flags & KO_PAD_PORT_ACTIVE)) return;
    for (int32_t code = KO_PAD_UP; code <= KO_PAD_SELECT; ++code) {
        // Bit number is key code minus one: KO_PAD_A is 5 and gives bit 4, 0x10. L2 and R2 follow
        // the same rule, at bits 40 and 41, but their codes lie outside this loop's range.
        if (slots[code]) buttons |= uint64_t(1) << (code - 1);
    }
    if (slots[KO_PAD_L2]) buttons |= KO_PAD_BIT_L2;
    if (slots[KO_PAD_R2]) buttons |= KO_PAD_BIT_R2;
}

void KoPadPort::BuildAnalog() {
    // The vertical slots are negated, so a slot below zero becomes a positive channel value, which
    // the default masks treat as up. A slot of -128 becomes 128, which int16_t holds but int8_t
    // would not.
    analog[0] = int16_t(-slots[KO_PAD_AKEY_Y1]);
    analog[1] = int16_t(slots[KO_PAD_AKEY_X1]);
    analog[2] = int16_t(-slots[KO_PAD_AKEY_Y2]);
    analog[3] = int16_t(slots[KO_PAD_AKEY_X2]);
    for (int i = 0; i < 4; ++i) analog[4 + i] = int16_t(slots[69 + i]);
    // Slots 73 and 74 each feed two channels with opposite signs: a slot of 50 gives 50 and -50.
    analog[8] = int16_t(slots[73]);
    analog[9] = int16_t(-slots[73]);
    analog[10] = int16_t(slots[74]);
    analog[11] = int16_t(-slots[74]);

    const int32_t angle = slots[KO_PAD_HAT_SLOT];
    // Returning here also skips the direction bits below, so a centred hat leaves the button word
    // as BuildButtons made it.
    if (angle == -1) {
        analog[12] = analog[13] = analog[14] = 0;
        return;
    }
    analog[12] = int16_t(angle);
    // Hundredths of a degree to 65536ths of a turn.
    const int32_t turn = int32_t(angle / 100.0 * 0.017453292 * 10430.378);
    // Channel 14 is horizontal and 13 vertical. An angle of 9000 becomes turn 16383; with the
    // fallback math the sine gives 127 and the tiny cosine is cut to 0, so right is set without up
    // or down.
    analog[14] = int16_t(127.0f * SinAngle(turn));
    analog[13] = int16_t(127.0f * CosAngle(turn));
    if (analog[14] > 0) buttons |= KO_PAD_BIT_RIGHT;
    if (analog[14] < 0) buttons |= KO_PAD_BIT_LEFT;
    if (analog[13] > 0) buttons |= KO_PAD_BIT_UP;
    if (analog[13] < 0) buttons |= KO_PAD_BIT_DOWN;
}

// ---------------------------------------------------------------- axis record

uint64_t KoPadAxisRecord::Evaluate() {
    const int32_t offset = int32_t(raw) - centre;
    // Both values snap to the centre, passing over the hysteresis test; otherwise held could stay
    // a step or two off centre. With a dead zone of 16, an offset of 16 snaps and 17 does not.
    if (offset >= -deadZone && offset <= deadZone) raw = held = centre;
    // Keeps a direction from flickering at its threshold. With threshold 64 and hysteresis 2, raw
    // 65 turns it on, raw 63 leaves held at 65 and still on, and raw 62 moves held to 62 and turns
    // it off.
    if (std::abs(int32_t(raw) - held) > hysteresis) held = raw;
    const int32_t d = int32_t(held) - centre;
    if (d > 0) return d >= threshold ? positiveMask : 0;
    return d <= -threshold ? negativeMask : 0;
}

void KoPadAxisRecord::Normalize(int32_t minimum, int32_t maximum, float low, float high) {
    auto map = [&](int16_t v) {
        // -128 to 127 has no exact middle: the formula would turn 0 into about 0.004. The special
        // case makes rest exactly 0.0.
        if (v == 0) return 0.0f;
        return low + (high - low) * float(v - minimum) / float(maximum - minimum);
    };
    rawNormalized = map(raw);
    heldNormalized = map(held);
}

// ---------------------------------------------------------------- server

KoPadServer::KoPadServer(PlatformJoystickSource* source) : m_Source(source) {
    SetTag("PADS");
    // Ports are only initialised here. Their devices are opened by the first Update.
    for (int32_t i = 0; i < KO_PAD_PORT_COUNT; ++i) m_Ports[i].Init(uint8_t(i));
}

KoPadServer::~KoPadServer() {
    // Clients belong to their makers; cut them loose so a late one reads
    // nothing instead of freed memory.
    for (KoPadClient* client = m_FirstClient; client;) {
        KoPadClient* next = client->m_Next;
        client->m_Next = nullptr;
        client->m_Previous = nullptr;
        // With a null server, Port() returns null, so later updates and queries give 0 and the
        // client's destructor leaves the list alone.
        client->m_Server = nullptr;
        client = next;
    }
    m_FirstClient = nullptr;
    for (KoPadPort& port : m_Ports) port.Close(m_Source);
    delete m_AssignTree;
    m_AssignTree = nullptr;
}

KoPadPort* KoPadServer::GetPort(int32_t port) { return IsPort(port) ? &m_Ports[port] : nullptr; }

int32_t KoPadServer::GetRequireLevel(int32_t port) const {
    return IsPort(port) ? m_Ports[port].requiredSupportLevel : 0;
}

// A client copies the level when it is constructed, so a change reaches only clients made later.
// The same holds for SetKeepRepeat.
int32_t KoPadServer::SetRequireLevel(int32_t port, int32_t level) {
    if (!IsPort(port)) return 0;
    m_Ports[port].requiredSupportLevel = level;
    return 1;
}

int32_t KoPadServer::GetKeepRepeat(int32_t port) const { return IsPort(port) ? m_Ports[port].keepRepeat : 0; }

int32_t KoPadServer::SetKeepRepeat(int32_t port, int32_t value) {
    if (!IsPort(port)) return 0;
    m_Ports[port].keepRepeat = value;
    return 1;
}

int KoPadServer::SetAssign(const char* text, size_t length, const char* name) {
    KoPropertyInitCharClass();
    m_AssignText = text;
    // The old tree goes before the new text is parsed, so a failed parse does not fall back to it.
    delete m_AssignTree;
    m_AssignTree = nullptr;
    // The file buffer holds exactly the file's bytes: parse a terminated copy
    // so the parser never reads past it.
    const std::string copy = text ? std::string(text, strnlen(text, length)) : std::string();
    MlString error;
    m_AssignTree = KoPropertyTree::Parse(copy.c_str(), &error);
    if (!m_AssignTree) {
        KoPrintWarning("KoPadServer: assign file %s does not parse %s; the pads have no assignment.",
                       name ? name : "(unnamed)", error.GetText());
    }
    // A parse failure also returns 1; GetAssignTree returning null is how a caller can tell.
    return 1;
}

int KoPadServer::ClearAssign() {
    m_AssignText = nullptr;
    delete m_AssignTree;
    m_AssignTree = nullptr;
    return 1;
}

void KoPadServer::OpenDevices() {
    for (KoPadPort& port : m_Ports) port.Open(m_Source);
    // Set whether or not any device opened, so Update makes this pass once.
    m_State = kStateOpen;
}

// Goes from the top node to port nodes, to key entries, to their value children, and writes one
// slot per entry. An error ends the walk at once, but slots written before it keep their new
// values.
void KoPadServer::ApplyAssign() {
    if (!m_AssignTree) return;
    KoPropertyNode* top = m_AssignTree->GetFirstChild();
    if (!top) return;
    // Checked before any slot is touched.
    if (top->GetChildCount() > KO_PAD_PORT_COUNT) return AssignError(0);
    for (KoPropertyNode* portNode = top->GetFirstChild(); portNode; portNode = portNode->GetNext()) {
        if (portNode->GetKind() != KoPropertyNode::kSymbol) return AssignError(1);
        const char* portName = portNode->GetText();
        if (std::strncmp(portName, kPortPrefix, kPortPrefixLength) != 0) return AssignError(2);
        // A letter outside A to D (or none) names no port: skipped.
        const int32_t portIndex = portName[kPortPrefixLength] - 'A';
        if (!IsPort(portIndex)) continue;
        KoPadPort& port = m_Ports[portIndex];

        for (KoPropertyNode* entry = portNode->GetFirstChild(); entry; entry = entry->GetNext()) {
            const char* kind = entry->GetProperty("KIND")->GetText();
            const bool isButton = std::strcmp(kind, "Btn") == 0;
            if (!isButton && std::strcmp(kind, "Axe") != 0) return AssignError(3);
            const KeyName* key = FindKey(entry->GetText());
            if (!key) return AssignError(4);
            const int32_t count = entry->GetChildCount();
            KoPropertyNode* first = entry->GetFirstChild();
            int32_t& slot = port.slots[key->code];

            if (key->analog) {
                if (isButton) continue;  // accepted and ignored
                // The chain of GetNext calls below relies on four children: axis number, minimum,
                // centre and maximum.
                if (count != 4) return AssignError(8);
                KoPropertyNode* minimumNode = first->GetNext();
                KoPropertyNode* centreNode = minimumNode->GetNext();
                KoPropertyNode* maximumNode = centreNode->GetNext();
                float v = 0.0f;
                if (!RawAxis(port, ValueOf(first)->GetInt(), &v)) {
                    slot = 0;
                    continue;
                }
                slot = AnalogSlot(v, float(ValueOf(minimumNode)->GetInt()), float(ValueOf(centreNode)->GetInt()),
                                  float(ValueOf(maximumNode)->GetInt()));
            } else if (isButton) {
                if (count != 1) return AssignError(5);
                // Button number 3 tests bit 0x8 of the raw word.
                const uint32_t bit = 1u << (uint32_t(ValueOf(first)->GetInt()) & 31);
                slot = (port.rawButtons & bit) ? KO_PAD_SLOT_ON : 0;
            } else {
                // The three children are axis number, comparison sign and threshold.
                if (count != 3) return AssignError(6);
                KoPropertyNode* comparisonNode = first->GetNext();
                const char* comparison = comparisonNode->GetText();
                const bool below = std::strcmp(comparison, "<") == 0;
                if (!below && std::strcmp(comparison, ">") != 0) return AssignError(7);
                const float threshold = ValueOf(comparisonNode->GetNext())->GetReal();
                float v = 0.0f;
                if (!RawAxis(port, ValueOf(first)->GetInt(), &v)) {
                    slot = 0;
                    continue;
                }
                // Both comparisons are strict. For "<" and -10000, a raw -12000 turns the slot on,
                // while exactly -10000 leaves it off.
                slot = (below ? v < threshold : v > threshold) ? KO_PAD_SLOT_ON : 0;
            }
        }
    }
}

int KoPadServer::Update() {
    if (m_State == kStateClosed) OpenDevices();
    // The slots come from the raw state as it stands: this frame's events
    // are read below, so an assignment acts one frame late.
    ApplyAssign();
    int result = 1;
    for (KoPadPort& port : m_Ports) {
        // A failed update lowers the result but does not stop the remaining ports and clients.
        if (!port.Update(m_Source)) result = 0;
    }
    for (KoPadClient* client = m_FirstClient; client;) {
        // The next link is read before the call, so the walk does not touch this client again once
        // its virtual Update has run.
        KoPadClient* next = client->m_Next;
        if (!client->Update()) result = 0;
        client = next;
    }
    return result;
}

// ---------------------------------------------------------------- singleton

void KoPadServerSetJoystickSource(PlatformJoystickSource* source) { g_JoystickSource = source; }
PlatformJoystickSource* KoPadServerGetJoystickSource() { return g_JoystickSource; }

int KoPadServerCreate() {
    if (g_PadServer) {
        KoPrintWarning("pad server already exists.");
        return 0;
    }
    g_PadServer = new KoPadServer(g_JoystickSource);
    return 1;
}

int KoPadServerDestroy() {
    if (!g_PadServer) {
        KoPrintWarning(kNoServer);
        return 0;
    }
    // The destructor detaches the remaining clients, so they may be destroyed after the server.
    delete g_PadServer;
    g_PadServer = nullptr;
    return 1;
}

int KoPadServerUpdate() {
    if (!g_PadServer) {
        KoPrintWarning(kNoServer);
        return 0;
    }
    return g_PadServer->Update();
}

int KoPadServerSetAssign(const char* text, size_t length, const char* name) {
    if (!g_PadServer) {
        KoPrintWarning(kNoServer);
        return 0;
    }
    return g_PadServer->SetAssign(text, length, name);
}

int KoPadServerClearAssign() {
    if (!g_PadServer) {
        KoPrintWarning(kNoServer);
        return 0;
    }
    return g_PadServer->ClearAssign();
}

KoPadServer* KoPadServerGet() { return g_PadServer; }

void KoPadServerSetWindow(Window window) { g_PadWindow = window; }
Window KoPadServerGetWindow() { return g_PadWindow; }

int KoPadServerClearInstance() {
    g_PadServer = nullptr;
    return 1;
}

void KoPadServerSetFlag() {
    if (!g_PadServer) return KoPrintWarning(kNoServer);
    g_PadServer->SetFlag(1);
}

void KoPadServerClearFlag() {
    if (!g_PadServer) return KoPrintWarning(kNoServer);
    g_PadServer->SetFlag(0);
}

int32_t KoPadServerGetFlag() {
    if (!g_PadServer) {
        KoPrintWarning(kNoServer);
        return 0;
    }
    return g_PadServer->GetFlag();
}

int32_t KoPadGetPortCount() { return KO_PAD_PORT_COUNT; }

int32_t KoPadGetSupportRequireLevel(int32_t port) {
    if (!g_PadServer) {
        KoPrintWarning(kNoServer);
        return 0;
    }
    return g_PadServer->GetRequireLevel(port);
}

int32_t KoPadGetKeepRepeat(int32_t port) {
    if (!g_PadServer) {
        KoPrintWarning(kNoServer);
        return 0;
    }
    return g_PadServer->GetKeepRepeat(port);
}

int32_t KoPadSetKeepRepeat(int32_t port, int32_t value) {
    if (!g_PadServer) {
        KoPrintWarning(kNoServer);
        return 0;
    }
    return g_PadServer->SetKeepRepeat(port, value);
}

int KoPadSetDefaultSupportRequireLevel() {
    KoPrintDebug("KoPadSetDefaultSupportRequireLevel() is not supported.");
    return 1;
}

// ---------------------------------------------------------------- client

KoPadClient::KoPadClient(int32_t port) : remapTable(kDefaultRemapTable), m_Port(port) {
    SetTag("PADC");
    // Filled before the checks below, so a client that fails construction still has usable axis
    // records.
    for (int i = 0; i < KO_PAD_ANALOG_COUNT; ++i) {
        const AxisDefaults& d = kAxisDefaults[i];
        axes[i].deadZone = d.deadZone;
        axes[i].hysteresis = kAxisHysteresis;
        axes[i].threshold = d.threshold;
        axes[i].positiveMask = KoPadHigh(d.positiveHigh);
        axes[i].negativeMask = KoPadHigh(d.negativeHigh);
    }
    if (port < 0 || port >= KO_PAD_PORT_COUNT) {
        KoPrintWarning("Illegal port number.");
        // Returning before m_Server is set is what keeps a failed client inert, since its methods
        // reach the port through Port().
        SetStatus(GetStatus() | kStatusConstructFailed);
        return;
    }
    KoPadServer* server = g_PadServer;
    if (!server) {
        KoPrintWarning("Pad server does not exist.");
        SetStatus(GetStatus() | kStatusConstructFailed);
        return;
    }
    m_Server = server;
    // Inserted at the head, so the newest client has a null m_Previous. The destructor relies on
    // that to know when m_FirstClient must move.
    m_Next = server->m_FirstClient;
    if (m_Next) m_Next->m_Previous = this;
    server->m_FirstClient = this;

    const KoPadPort* p = Port();
    m_RequiredSupportLevel = p->requiredSupportLevel;
    keepRepeat = p->keepRepeat;
    for (int i = 0; i < KO_PAD_ANALOG_COUNT; ++i) {
        m_Moved[i] = 0;
        // Remembers where each channel stood when the client was made; Update treats it as centred
        // until it first differs. The baselines must be set before the Update call below.
        m_Baselines[i] = p->analogSupported[i] ? p->analog[i] : 0;
    }
    // Inside a constructor a virtual call runs this class's Update, not an override in a derived
    // class.
    Update();
}

KoPadClient::~KoPadClient() {
    // Without a previous client this one is either the head or not linked, so the server's head
    // pointer is compared before it is changed.
    if (m_Previous) {
        m_Previous->m_Next = m_Next;
    } else if (m_Server && m_Server->m_FirstClient == this) {
        m_Server->m_FirstClient = m_Next;
    }
    if (m_Next) m_Next->m_Previous = m_Previous;
    DetachKeyboard();
}

KoPadPort* KoPadClient::Port() const { return m_Server ? &m_Server->m_Ports[m_Port] : nullptr; }

uint64_t KoPadClient::GetRawButtons() {
    const KoPadPort* port = Port();
    return port ? port->buttons : 0;
}

int32_t KoPadClient::GetAnalog(int32_t i) {
    const KoPadPort* port = Port();
    if (!port || i < 0 || i >= KO_PAD_ANALOG_COUNT) return 0;
    return port->analog[i];
}

int KoPadClient::Update() {
    KoPadPort* port = Port();
    if (!port) return 0;

    // forced overrides both the support level and the enabled switch.
    const bool reading = (m_RequiredSupportLevel <= port->supportLevel && enabled != 0) || forced != 0;
    previous = current;
    // When the port is not read, its buttons drop to 0, so those held until now appear in
    // released.
    current = reading ? GetRawButtons() : 0;

    uint64_t directions = 0;
    for (int i = 0; i < KO_PAD_ANALOG_COUNT; ++i) {
        KoPadAxisRecord& axis = axes[i];
        if (port->analogSupported[i] && reading) {
            const int32_t v = GetAnalog(i);
            // A channel resting at 40 when the client was made reads as centred until it gives
            // another value. From then on m_Moved stays set, and a return to 40 counts as 40.
            if (!m_Moved[i] && v == m_Baselines[i]) {
                // Not moved since the client was made: at rest.
                axis.raw = axis.held = axis.centre;
            } else {
                m_Moved[i] = 1;
                axis.raw = int16_t(v);
                directions |= axis.Evaluate();
            }
        } else {
            axis.raw = axis.held = axis.centre;
        }
        if (i == kHatAngleChannel) {
            axis.Normalize(0, 127, 0.0f, 1.0f);
        } else {
            axis.Normalize(-128, 127, -1.0f, 1.0f);
        }
    }

    // Keys are added after the reading test, so they work on a disabled port too. They come before
    // the remap, so a key that sets 0x20 also turns on 0x01000000.
    if (m_KeyboardClient && m_KeyTable) {
        for (int i = 0; i < kMaxKeyEntries; ++i) {
            const KoPadKeyEntry& entry = m_KeyTable[i];
            if (!entry.key && !entry.bits) break;
            if (m_KeyboardClient->IsOn(int(entry.key))) current |= entry.bits;
        }
    }

    // Directions join the word before remapping. Channel 0 at 100 sets high bit 0x1, and the
    // default table then adds 0x10000000, the same output the digital up button gives.
    current |= directions | KoPadRemap(remapTable, current | directions);

    if (port->flags & KO_PAD_PORT_FRESH) {
        // Buttons already on when the port started are no news.
        port->flags &= uint8_t(~KO_PAD_PORT_FRESH);
        pressed = released = 0;
        previous = current;
    } else {
        // Going from 0x30 to 0x50 gives pressed 0x40 and released 0x20. Remapped bits and analog
        // directions take part as well.
        pressed = current & ~previous;
        released = previous & ~current;
    }

    if (pressed) {
        // A new press shows in repeat at once, and only the newly pressed bits do. With keepRepeat
        // set, the timer keeps its value, so adding a second button does not restart the delay.
        repeat = pressed;
        if (!keepRepeat) {
            repeatTimer = 0.0f;
            repeatCount = -1.0f;
        }
    } else if (current) {
        repeatTimer += repeatStep;
        if (repeatTimer > repeatDelay) {
            // With step 1, delay 26 and interval 4, the first repeat comes when the timer reaches
            // 27: the count goes from -1 to 0.25, whose whole parts differ. The next come at 30,
            // 34 and 38. Each reports the entire current word.
            const int32_t old = int32_t(repeatCount);
            repeatCount = (repeatTimer - repeatDelay) / repeatInterval;
            repeat = int32_t(repeatCount) != old ? current : 0;
        } else {
            repeat = 0;
        }
    } else {
        // The count returns to -1, not 0; from 0 the first repeat after the delay would be missed.
        repeatTimer = 0.0f;
        repeatCount = -1.0f;
        repeat = 0;
    }
    return 1;
}

int KoPadClient::SetOption(int32_t v) {
    m_Option = v | 0x80;
    return 1;
}

int KoPadClient::IsSupported(uint32_t low, uint32_t high) {
    const KoPadPort* port = Port();
    if (!port) return 0;
    // Tests the port's mask, not the client's word, so a remap output such as 0x01000000 is
    // outside the default mask and gives 0.
    return ((low & uint32_t(port->supportedMask)) | (high & uint32_t(port->supportedMask >> 32))) != 0;
}

int KoPadClient::IsAnalogSupported(int32_t i) {
    const KoPadPort* port = Port();
    if (!port || i < 0 || i >= KO_PAD_ANALOG_COUNT) return 0;
    return port->analogSupported[i] != 0;
}

int KoPadClient::IsConnected() {
    const KoPadPort* port = Port();
    if (!port || m_RequiredSupportLevel > port->supportLevel) return 0;
    // Gives 0x40 or 0, not 1. The port's first Update sets the flag with or without a device, and
    // the support level is 0 until then.
    return port->flags & KO_PAD_PORT_ACTIVE;
}

int KoPadClient::GetSupportLevel() {
    const KoPadPort* port = Port();
    return port ? port->supportLevel : 0;
}

int KoPadClient::AttachKeyboard(const KoPadKeyEntry* table) {
    // An earlier keyboard client is replaced, so calling this again just switches tables.
    delete m_KeyboardClient;
    m_KeyTable = table ? table : kDefaultKeyTable;
    m_KeyboardClient = new KoKeyboardClient;
    return 1;
}

int KoPadClient::DetachKeyboard() {
    delete m_KeyboardClient;
    m_KeyboardClient = nullptr;
    // Update needs both the client and the table, and the destructor calls this too; deleting a
    // null client does nothing.
    m_KeyTable = nullptr;
    return 1;
}
