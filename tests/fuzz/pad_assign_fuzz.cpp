// Fuzz target of the application of a pad assignment file ("gamepad.def",
// which the application hands to the pad server whole): the input is a
// 16-bit little-endian length and the file's text, then one byte per
// joystick port (bit 7 present, bits 0-5 its axis count; the button count
// is 12 + the low bits again), then joystick event bytes (8 per event, each
// to the port its first byte names) read over a few frames. The assignment
// is applied to every port's slots each frame, whatever axis, button,
// comparison or range it names; a client of each port reads its words and
// every analog channel.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "framework/ko_pad.h"
#include "framework/ko_print.h"
#include "platform/joystick.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const int quiet = [] {
        KoDebugSetOutput(0);
        return 0;
    }();
    (void)quiet;
    size_t at = 0;
    size_t length = size >= 2 ? (data[0] | static_cast<size_t>(data[1]) << 8) : 0;
    at = size >= 2 ? 2 : size;
    if (length > size - at) length = size - at;
    const char* text = reinterpret_cast<const char*>(data + at);
    at += length;

    PlatformJoystickQueue queue;
    for (int port = 0; port < PLATFORM_JOYSTICK_PORTS; ++port) {
        const uint8_t device = at < size ? data[at++] : 0x82;
        queue.SetDevice(port, (device & 0x80) != 0, device & 0x3F, 12 + (device & 0x3F));
    }
    KoPadServerSetJoystickSource(&queue);
    if (KoPadServerCreate() != 1) std::abort();
    if (length) KoPadServerSetAssign(text, length, "gamepad.def");
    KoPadClient* clients[PLATFORM_JOYSTICK_PORTS];
    for (int port = 0; port < PLATFORM_JOYSTICK_PORTS; ++port) clients[port] = new KoPadClient(port);
    for (int frame = 0; frame < 4; ++frame) {
        // A quarter of the events each frame.
        const size_t events = (size - at) / PLATFORM_JOYSTICK_EVENT_SIZE;
        for (size_t e = 0; e < (events + 3) / 4 && at + PLATFORM_JOYSTICK_EVENT_SIZE <= size; ++e) {
            queue.PushBytes(data[at] % PLATFORM_JOYSTICK_PORTS, data + at, PLATFORM_JOYSTICK_EVENT_SIZE);
            at += PLATFORM_JOYSTICK_EVENT_SIZE;
        }
        KoPadServerUpdate();
        for (KoPadClient* client : clients) {
            client->GetRawButtons();
            client->IsConnected();
            for (int32_t channel = -1; channel <= 15; ++channel) client->GetAnalog(channel);
        }
    }
    // Applied once more after the file is taken back.
    KoPadServerClearAssign();
    KoPadServerUpdate();
    for (KoPadClient* client : clients) delete client;
    KoPadServerDestroy();
    KoPadServerSetJoystickSource(nullptr);
    return 0;
}
