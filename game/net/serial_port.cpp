/*
 * Moves packets between memory and a serial line as hex text. Outgoing packets gather in one batch
 * that Flush writes. Incoming text goes from Poll through Decode into a ring that Receive empties
 * oldest first. Decoder state lives in members, so a packet may be split over several reads. The
 * port paths and signal flags are shared by every device object, while descriptor, batch and ring
 * belong to each one.
 */
#include "game/net/serial_port.h"

#include <csignal>
#include <cstdio>
#include <cstring>

#include "framework/ko_print.h"
#include "platform/serial_line.h"

namespace {

std::string g_PortPath[2] = {"/dev/ttyS0", "/dev/ttyS1"};
// Written from signal handlers, hence the volatile sig_atomic_t type.
volatile sig_atomic_t g_Signal[2] = {0, 0};

int PortIndex(int32_t port) { return port == 2 ? 1 : 0; }

void Port1Signal(int signal) {
    KoPrintDebug("PORT1 SIGNAL:%d", signal);
    g_Signal[0] = 1;
}

void Port2Signal(int signal) {
    KoPrintDebug("PORT2 SIGNAL:%d", signal);
    g_Signal[1] = 1;
}

// Uppercase digits give -1 as well, matching the lowercase "%02x" that Send writes.
int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

}  // namespace

// Takes effect at the next Open; a line already open keeps its descriptor.
void SerialSetPortPath(int32_t port, const std::string& path) { g_PortPath[PortIndex(port)] = path; }

CSerialDevice::~CSerialDevice() { Close(); }

int CSerialDevice::Open(int32_t port, int32_t mode) {
    // Runs before the mode test, so even a refused mode closes the line that was open.
    Close();
    if (mode != 0 && mode != 1) return -1;
    m_Port = (port == 1 || port == 2) ? port : 1;
    const int fd = PlatformSerialOpen(g_PortPath[PortIndex(m_Port)], mode == 1, &m_Saved);
    if (fd < 0) return -1;
    m_Fd = fd;
    if (mode == 1) {
        g_Signal[PortIndex(m_Port)] = 0;
        // The handler must be in place before asynchronous mode starts, because the default action
        // of SIGIO can end the process.
        if (std::signal(SIGIO, m_Port == 2 ? Port2Signal : Port1Signal) == SIG_ERR || !PlatformSerialSetAsync(fd)) {
            Close();
            return -1;
        }
    }
    return m_Fd;
}

int CSerialDevice::Close() {
    if (m_Fd < 0) return 0;
    PlatformSerialClose(m_Fd);
    m_Fd = -1;
    return 1;
}

long CSerialDevice::ReadWait(void* buffer, int32_t size) {
    if (m_Fd < 0 || !PlatformSerialReadReady(m_Fd)) return 0;
    return PlatformSerialRead(m_Fd, buffer, static_cast<size_t>(size));
}

long CSerialDevice::WriteWait(const void* data, int32_t length) {
    if (m_Fd < 0 || !PlatformSerialWriteReady(m_Fd)) return 0;
    return PlatformSerialWrite(m_Fd, data, static_cast<size_t>(length));
}

void CSerialDevice::SetSignal(int32_t port, int value) { g_Signal[PortIndex(port)] = value; }
int CSerialDevice::GetSignal(int32_t port) { return g_Signal[PortIndex(port)]; }

CSerialPort::CSerialPort() { m_Queue = new Record[kQueueSlots](); }

CSerialPort::~CSerialPort() { delete[] m_Queue; }

int CSerialPort::Send(const uint8_t* packet, int32_t length) {
    if (length > kMaxSendLength) {
        KoPrintDebug("SERIAL ERROR:SEND DATA SIZE TOO LARGE!!");
        return 0;
    }
    if (length < 0) return 0;
    // Two digits a byte and the '/', with room for the batch's '\n'.
    const int32_t need = length * 2 + 1;
    // At 511 bytes need is 1023, and the '\n' makes exactly 1024, so the largest packet just fits
    // an empty batch.
    if (m_BatchLength + need + 1 > kBatchSize) Flush();
    for (int32_t i = 0; i < length; ++i) {
        // Size 3 covers two digits and a terminating zero, which the next digit or the '/'
        // overwrites.
        std::snprintf(m_Batch + m_BatchLength, 3, "%02x", packet[i]);
        m_BatchLength += 2;
    }
    m_Batch[m_BatchLength++] = '/';
    return 1;
}

void CSerialPort::Flush() {
    if (m_BatchLength == 0) return;
    m_Batch[m_BatchLength] = '\n';
    WriteWait(m_Batch, m_BatchLength + 1);
    // The batch is emptied whatever WriteWait returned, so text the line did not take is not sent
    // again.
    m_BatchLength = 0;
}

void CSerialPort::Poll() {
    char text[kBatchSize];
    const long n = ReadWait(text, kBatchSize);
    if (n > 0) Decode(text, static_cast<int32_t>(n));
}

void CSerialPort::Invalid(int code) {
    KoPrintDebug("SERIAL ERROR:RECEIVE DATA INVALID:%d", code);
    // Mutes the decoder until the next '/' or '\n', so one bad packet gives one message.
    m_Skipping = true;
}

// Example: "0a1f/" stores 0x0a, then 0x1f, and the '/' queues a two-byte packet. An odd digit
// count or an empty packet is reported and dropped.
void CSerialPort::Decode(const char* text, int32_t length) {
    for (int32_t i = 0; i < length; ++i) {
        const char c = text[i];
        if (c == '\n' || c == '/') {
            const bool whole = !m_Skipping && m_Digits % 2 == 0;
            if (c == '/') {
                if (!m_Skipping && (m_Current.length == 0 || !whole)) {
                    KoPrintDebug("SERIAL ERROR:RECEIVE DATA INVALID:%d", c);
                } else if (whole) {
                    Put(m_Current);
                }
            }
            // A packet is never carried across a line end.
            m_Current.length = 0;
            m_Digits = 0;
            m_Accumulator = 0;
            m_Skipping = false;
            continue;
        }
        if (m_Skipping) continue;
        const int value = HexValue(c);
        if (value < 0) {
            Invalid(static_cast<unsigned char>(c));
            continue;
        }
        m_Accumulator |= static_cast<uint32_t>(value);
        if (++m_Digits % 2 == 0) {
            if (m_Current.length >= kRecordSize) {
                // Longer than a record can hold: the packet is refused.
                Invalid(static_cast<unsigned char>(c));
                continue;
            }
            m_Current.data[m_Current.length++] = static_cast<uint8_t>(m_Accumulator);
            m_Accumulator = 0;
        } else {
            m_Accumulator <<= 4;
        }
    }
}

void CSerialPort::Put(const Record& record) {
    // When 99 packets wait, the new one is dropped and the older ones stay.
    if (m_Count >= kQueueSlots - 1) {
        KoPrintDebug("PUT QUEUE ERROR");
        return;
    }
    m_Queue[m_Write] = record;
    m_Write = (m_Write + 1) % kQueueSlots;
    ++m_Count;
}

// The buffer must have room for kRecordSize bytes. Decode never queues an empty packet, so 0 can
// only mean that none waits.
int32_t CSerialPort::Receive(uint8_t* buffer) {
    if (m_Count == 0) return 0;
    const Record& record = m_Queue[m_Read];
    std::memcpy(buffer, record.data, static_cast<size_t>(record.length));
    m_Read = (m_Read + 1) % kQueueSlots;
    --m_Count;
    return record.length;
}
