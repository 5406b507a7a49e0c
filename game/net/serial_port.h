#pragma once

#include <termios.h>

#include <cstdint>
#include <string>

// The link's serial line. CSerialDevice opens port 1 or 2 (paths from the
// link settings, "/dev/ttyS0" and "/dev/ttyS1" by default) in blocking mode
// (0) or asynchronous mode (1, SIGIO sets the port's flag). CSerialPort frames
// packets as text: every byte as two lowercase hex digits, '/' after each
// packet, one '\n' ending a batch written once per service; received lines
// are decoded into a queue of at most 99 packets of up to 256 bytes.

class CSerialDevice {
public:
    CSerialDevice() = default;
    virtual ~CSerialDevice();
    CSerialDevice(const CSerialDevice&) = delete;
    CSerialDevice& operator=(const CSerialDevice&) = delete;

    // The descriptor, or -1. A port other than 1 or 2 is port 1; a mode other
    // than 0 or 1 is refused (-1).
    int Open(int32_t port, int32_t mode);
    int Close();
    // Test the line without waiting, then read or write; 0 when not ready.
    long ReadWait(void* buffer, int32_t size);
    long WriteWait(const void* data, int32_t length);
    int IsOpen() const { return m_Fd >= 0; }

    static void SetSignal(int32_t port, int value);
    static int GetSignal(int32_t port);

protected:
    int32_t m_Port = 1;
    int m_Fd = -1;
    termios m_Saved = {};
};

class CSerialPort : public CSerialDevice {
public:
    static constexpr int32_t kBatchSize = 1024;  // '\n' included
    static constexpr int32_t kRecordSize = 256;
    static constexpr int32_t kQueueSlots = 100;  // one always stays free
    static constexpr int32_t kMaxSendLength = 511;

    CSerialPort();
    ~CSerialPort() override;

    // Appends the packet to the batch (written first when the packet would
    // not fit); 0 for a packet over 511 bytes.
    int Send(const uint8_t* packet, int32_t length);
    void Flush();
    void Poll();
    void Service() {
        Flush();
        Poll();
    }
    // The oldest received packet; its length, 0 when none waits.
    int32_t Receive(uint8_t* buffer);

    // Decodes received text into the queue (the reading half of Poll).
    void Decode(const char* text, int32_t length);
    const char* Batch() const { return m_Batch; }
    int32_t BatchLength() const { return m_BatchLength; }
    int32_t QueueCount() const { return m_Count; }

private:
    struct Record {
        int32_t length;
        uint8_t data[kRecordSize];
    };
    void Put(const Record& record);
    void Invalid(int code);

    char m_Batch[kBatchSize] = {};
    int32_t m_BatchLength = 0;
    Record* m_Queue = nullptr;
    int32_t m_Read = 0;
    int32_t m_Write = 0;
    int32_t m_Count = 0;
    // Decoder state across reads.
    Record m_Current = {};
    int32_t m_Digits = 0;
    uint32_t m_Accumulator = 0;
    bool m_Skipping = false;  // the packet being decoded was refused
};

// Paths of ports 1 and 2 (from the link settings).
void SerialSetPortPath(int32_t port, const std::string& path);
