/*
 * Converts joystick events to and from their 8-byte form and supplies those bytes from two
 * backends behind one interface: real device nodes and in-memory queues. Both hand out raw bytes,
 * so a reader decodes them the same way and must cope with an event split across two reads. In the
 * queue backend the port number doubles as the handle. Its Open must succeed before counts or
 * bytes can be had, though events may be queued earlier.
 */
#include "platform/joystick.h"

#include <fcntl.h>
#include <linux/joystick.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdio>

void PlatformEncodeJoystickEvent(const PlatformJoystickEvent& event, uint8_t bytes[PLATFORM_JOYSTICK_EVENT_SIZE]) {
    // The unsigned copy keeps the two's complement bits, so -2 becomes 0xFFFE and is stored as FE
    // FF.
    const uint16_t value = static_cast<uint16_t>(event.value);
    bytes[0] = uint8_t(event.time);
    bytes[1] = uint8_t(event.time >> 8);
    bytes[2] = uint8_t(event.time >> 16);
    bytes[3] = uint8_t(event.time >> 24);
    bytes[4] = uint8_t(value);
    bytes[5] = uint8_t(value >> 8);
    bytes[6] = event.type;
    bytes[7] = event.number;
}

PlatformJoystickEvent PlatformDecodeJoystickEvent(const uint8_t bytes[PLATFORM_JOYSTICK_EVENT_SIZE]) {
    PlatformJoystickEvent event;
    event.time = uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
    // Going back through int16_t restores the sign: bytes 01 80 give 0x8001, which is -32767.
    event.value = static_cast<int16_t>(uint16_t(bytes[4] | bytes[5] << 8));
    event.type = bytes[6];
    event.number = bytes[7];
    return event;
}

namespace {

class RealJoystickSource : public PlatformJoystickSource {
public:
    int Open(int port) override {
        if (port < 0 || port >= PLATFORM_JOYSTICK_PORTS) return -1;
        char path[32];
        std::snprintf(path, sizeof path, "/dev/input/js%d", port);
        // Non-blocking from the start, so no read can ever wait for a device.
        return ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    }

    void QueryCounts(int handle, int32_t* axisCount, int32_t* buttonCount) override {
        // These requests write a single byte, so they need a byte-sized local rather than the
        // caller's 32-bit counts.
        uint8_t count = 0;
        if (::ioctl(handle, JSIOCGAXES, &count) >= 0) *axisCount = count;
        count = 0;
        if (::ioctl(handle, JSIOCGBUTTONS, &count) >= 0) *buttonCount = count;
    }

    long Read(int handle, void* buffer, size_t size) override { return ::read(handle, buffer, size); }

    void Close(int handle) override { ::close(handle); }
};

}  // namespace

PlatformJoystickSource* PlatformRealJoystickSource() {
    static RealJoystickSource source;
    return &source;
}

PlatformJoystickQueue::Device* PlatformJoystickQueue::Find(int port) {
    return port >= 0 && port < PLATFORM_JOYSTICK_PORTS ? &m_Devices[port] : nullptr;
}

const PlatformJoystickQueue::Device* PlatformJoystickQueue::Find(int port) const {
    return port >= 0 && port < PLATFORM_JOYSTICK_PORTS ? &m_Devices[port] : nullptr;
}

void PlatformJoystickQueue::SetDevice(int port, bool present, int32_t axisCount, int32_t buttonCount) {
    Device* device = Find(port);
    if (!device) return;
    // Only Open tests presence, so a port that is already open stays open and keeps its queued
    // bytes when it is marked absent.
    device->present = present;
    device->axisCount = axisCount;
    device->buttonCount = buttonCount;
}

void PlatformJoystickQueue::Push(int port, const PlatformJoystickEvent& event) {
    uint8_t bytes[PLATFORM_JOYSTICK_EVENT_SIZE];
    PlatformEncodeJoystickEvent(event, bytes);
    PushBytes(port, bytes, sizeof bytes);
}

void PlatformJoystickQueue::PushBytes(int port, const uint8_t* bytes, size_t size) {
    Device* device = Find(port);
    if (!device) return;
    // Bytes are accepted whether or not the port is present or open; only an out-of-range port
    // drops them.
    device->bytes.insert(device->bytes.end(), bytes, bytes + size);
}

size_t PlatformJoystickQueue::Pending(int port) const {
    const Device* device = Find(port);
    return device ? device->bytes.size() : 0;
}

bool PlatformJoystickQueue::IsOpen(int port) const {
    const Device* device = Find(port);
    return device && device->open;
}

int PlatformJoystickQueue::Open(int port) {
    Device* device = Find(port);
    if (!device || !device->present) return -1;
    // The queue is not cleared here, so events pushed before opening are the first ones read.
    device->open = true;
    return port;
}

void PlatformJoystickQueue::QueryCounts(int handle, int32_t* axisCount, int32_t* buttonCount) {
    const Device* device = Find(handle);
    if (!device || !device->open) return;
    // The device answers one byte each, as the real API does.
    *axisCount = uint8_t(device->axisCount);
    *buttonCount = uint8_t(device->buttonCount);
}

long PlatformJoystickQueue::Read(int handle, void* buffer, size_t size) {
    Device* device = Find(handle);
    if (!device || !device->open || device->bytes.empty()) return -1;
    uint8_t* out = static_cast<uint8_t*>(buffer);
    size_t count = 0;
    // Event boundaries play no part: with 8 bytes queued and a size of 5, one call returns 5 and
    // the next returns 3.
    while (count < size && !device->bytes.empty()) {
        out[count++] = device->bytes.front();
        device->bytes.pop_front();
    }
    return long(count);
}

void PlatformJoystickQueue::Close(int handle) {
    Device* device = Find(handle);
    // Unread bytes survive the close and are delivered after the next Open.
    if (device) device->open = false;
}
