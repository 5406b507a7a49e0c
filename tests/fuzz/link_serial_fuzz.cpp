// Fuzz target of the serial line's decoder: arbitrary text in pieces, then
// every queued packet taken out; no packet is longer than a record and no
// more than 99 wait.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "framework/ko_print.h"
#include "game/net/serial_port.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = (KoDebugSetOutput(0), true);
    (void)quiet;
    CSerialPort port;
    const char* text = reinterpret_cast<const char*>(data);
    const size_t half = size / 2;
    port.Decode(text, static_cast<int32_t>(half));
    port.Decode(text + half, static_cast<int32_t>(size - half));
    if (port.QueueCount() > CSerialPort::kQueueSlots - 1) std::abort();
    uint8_t buffer[CSerialPort::kRecordSize];
    int taken = 0;
    for (int32_t n; (n = port.Receive(buffer)) > 0; ++taken) {
        if (n > CSerialPort::kRecordSize) std::abort();
    }
    if (port.QueueCount() != 0 || taken > CSerialPort::kQueueSlots - 1) std::abort();
    return 0;
}
