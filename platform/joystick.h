#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>

// Joysticks as the Linux joystick API delivers them: one device per port,
// read-only and non-blocking, giving 8-byte events. The reader (the pad
// server) owns the reading code; a source only opens, answers the counts,
// hands out bytes and closes, so tests drive the same code through the queue
// backend that the real devices drive through the real one.

constexpr int PLATFORM_JOYSTICK_PORTS = 4;
constexpr size_t PLATFORM_JOYSTICK_EVENT_SIZE = 8;

// Event types; the initial-state flag marks the events a device sends
// right after opening.
constexpr uint8_t PLATFORM_JOYSTICK_BUTTON = 0x01;
constexpr uint8_t PLATFORM_JOYSTICK_AXIS = 0x02;
constexpr uint8_t PLATFORM_JOYSTICK_INIT = 0x80;

// One event (struct js_event): time in ms, value, type, button or axis number.
struct PlatformJoystickEvent {
    uint32_t time = 0;
    int16_t value = 0;
    uint8_t type = 0;
    uint8_t number = 0;
};

// The 8 bytes in the device's order (little-endian on this board) and back.
void PlatformEncodeJoystickEvent(const PlatformJoystickEvent& event, uint8_t bytes[PLATFORM_JOYSTICK_EVENT_SIZE]);
PlatformJoystickEvent PlatformDecodeJoystickEvent(const uint8_t bytes[PLATFORM_JOYSTICK_EVENT_SIZE]);

class PlatformJoystickSource {
public:
    virtual ~PlatformJoystickSource() = default;

    // Opens the device of port 0..3 read-only and non-blocking. Returns a
    // handle (0 or more), or -1 when there is no device: absence is normal
    // and needs no message.
    virtual int Open(int port) = 0;
    // Writes the device's axis and button counts; a count the device does
    // not answer is left as it was.
    virtual void QueryCounts(int handle, int32_t* axisCount, int32_t* buttonCount) = 0;
    // Reads at most size bytes of queued events without waiting. Returns the
    // bytes read, or 0 or -1 when nothing is waiting (as read(2) does).
    virtual long Read(int handle, void* buffer, size_t size) = 0;
    // Closes a handle from Open.
    virtual void Close(int handle) = 0;
};

// The real backend: "/dev/input/js%d", JSIOCGAXES and JSIOCGBUTTONS.
// Process-wide and stateless (handles are file descriptors). Use it only
// when the board settings turn real joysticks on.
PlatformJoystickSource* PlatformRealJoystickSource();

// The software backend: per port a device that is present or absent, with
// its counts and a byte queue of events. A present device defaults to 2 axes
// and 12 buttons; every port starts absent.
class PlatformJoystickQueue : public PlatformJoystickSource {
public:
    // Takes effect at the next Open of the port.
    void SetDevice(int port, bool present, int32_t axisCount = 2, int32_t buttonCount = 12);
    // Queues one event, or raw bytes (a torn event, say), on the port.
    void Push(int port, const PlatformJoystickEvent& event);
    void PushBytes(int port, const uint8_t* bytes, size_t size);
    // Bytes waiting on the port.
    size_t Pending(int port) const;
    bool IsOpen(int port) const;

    int Open(int port) override;
    void QueryCounts(int handle, int32_t* axisCount, int32_t* buttonCount) override;
    long Read(int handle, void* buffer, size_t size) override;
    void Close(int handle) override;

private:
    struct Device {
        bool present = false;
        bool open = false;
        int32_t axisCount = 2;
        int32_t buttonCount = 12;
        std::deque<uint8_t> bytes;
    };
    Device* Find(int port);
    const Device* Find(int port) const;

    Device m_Devices[PLATFORM_JOYSTICK_PORTS];
};
