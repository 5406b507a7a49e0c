#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

// The simulated JVS bus behind the software baseboard: up to three I/O nodes
// in a chain, node 0 nearest the board. Packets follow the JVS framing (sync
// 0xE0, node, length, data, checksum; 0xE0 and 0xD0 after the sync escaped
// as 0xD0, byte - 1). The sense line follows the addressing state: after a
// reset every node is unaddressed, and the address command is taken by the
// farthest unaddressed node, so the nearest node ends with the highest
// address. All members are safe to call from several threads.

// What a node reports about itself (identification and feature list).
struct PlatformJvsNodeDescription {
    std::string identification = "CORAVEL;Software I/O Board;Ver1.00;Gun";
    uint8_t commandRevision = 0x13;  // BCD 1.3
    uint8_t jvsRevision = 0x30;      // BCD 3.0
    uint8_t commVersion = 0x10;      // BCD 1.0
    uint8_t players = 1;
    uint8_t switchesPerPlayer = 8;
    uint8_t coinSlots = 2;
    uint8_t analogChannels = 2;
    uint8_t analogBits = 16;
    uint8_t generalOutputs = 9;
};

// The cabinet inputs wired to a node. Player 1's switch byte 0 carries START
// (bit 7), SERVICE (6), the left pedal (3), the right pedal (2), the trigger
// (1) and SCREEN IN (0, which the cabinet sets while the gun does not see the
// screen); TEST is bit 7 of the system switch byte; the gun's X and Y are
// analog channels 0 and 1; coins are the slots' 14-bit counters.
struct PlatformJvsNodeInputs {
    uint16_t gunX = 0x8000;
    uint16_t gunY = 0x8000;
    bool trigger = false;
    bool screenIn = false;
    bool pedalLeft = false;
    bool pedalRight = false;
    bool start = false;
    bool service = false;
    bool test = false;
    uint16_t coins[2] = {0, 0};
};

// Faults a node can be told to show.
enum class PlatformJvsFault {
    None,
    NoReply,               // the node ignores every packet (the board sees a timeout)
    BadChecksum,           // replies carry a wrong checksum
    LateReply,             // replies complete only after the late-reply poll count
    FailedIdentification,  // identification commands 0x10 to 0x14 report status 2
};

// Sense-line values the board reports.
inline constexpr int PLATFORM_JVS_SENSE_ALL_ADDRESSED = 1;
inline constexpr int PLATFORM_JVS_SENSE_NO_BOARD = 2;
inline constexpr int PLATFORM_JVS_SENSE_UNADDRESSED = 3;

inline constexpr int PLATFORM_JVS_MAX_NODES = 3;

class PlatformJvsBusSim {
public:
    // The outcome of one packet sent on the bus.
    struct Transfer {
        bool replied = false;       // false: nobody answered (a timeout for the board)
        bool late = false;          // the answering node has the late-reply fault
        std::vector<uint8_t> wire;  // the reply as it came over the wire (escaped)
    };

    explicit PlatformJvsBusSim(int nodeCount = 1);

    // Replaces the nodes with count default nodes (0 to 3; false otherwise).
    // New nodes are unaddressed with neutral inputs and no fault.
    bool SetNodeCount(int count);
    int GetNodeCount() const;
    // Changes what node `index` reports; false for a node that does not exist.
    bool SetNodeDescription(int index, const PlatformJvsNodeDescription& description);

    // Sends one escaped packet as the master wrote it and returns the reply.
    // Packets with a bad sync, length or checksum, or for an address that no
    // node holds, get none. Every packet that begins with the sync is logged.
    Transfer Send(const uint8_t* wire, size_t size);
    // The sense line: 2 with no node, 1 when every node has an address, else 3.
    int Sense() const;

    // Inputs and outputs of node `index` (false or empty for a missing node).
    bool SetInputs(int index, const PlatformJvsNodeInputs& inputs);
    PlatformJvsNodeInputs GetInputs(int index) const;
    // The data bytes of the last general-purpose output command (0x32).
    std::vector<uint8_t> GetGeneralOutputs(int index) const;
    // The node's bus address, 0 while unaddressed.
    int GetAddress(int index) const;
    // Replies with a switch or coin report (commands 0x20, 0x21) the node has
    // sent intact since it took its address; 0 while unaddressed. Inputs set
    // while the count reads N have reached the master once it passes N.
    uint32_t GetInputReads(int index) const;

    bool SetFault(int index, PlatformJvsFault fault);
    // Polls a late reply stays pending (3 at start).
    void SetLateReplyPolls(int polls);
    int GetLateReplyPolls() const;

    // The unescaped request packets (sync to checksum) in sending order; the
    // log keeps the newest 4,096.
    std::vector<std::vector<uint8_t>> GetRequestLog() const;
    void ClearRequestLog();

    // Framing helpers (also for tests): escape everything after the sync;
    // unescape fails (false) on a trailing 0xD0.
    static std::vector<uint8_t> Escape(const std::vector<uint8_t>& packet);
    static bool Unescape(const uint8_t* wire, size_t size, std::vector<uint8_t>* packet);
    // Sum modulo 256 of the bytes from the node byte up to the checksum.
    static uint8_t Checksum(const uint8_t* packet, size_t size);
    // An unescaped packet: sync, node, length, the data bytes, checksum
    // (the data must be shorter than 255 bytes).
    static std::vector<uint8_t> Frame(uint8_t node, const std::vector<uint8_t>& data);

private:
    struct Node {
        PlatformJvsNodeDescription description;
        PlatformJvsNodeInputs inputs;
        std::vector<uint8_t> outputs;
        int address = 0;
        uint32_t inputReads = 0;
        PlatformJvsFault fault = PlatformJvsFault::None;
    };

    int SenseLocked() const;
    // Sets *readsInputs when the packet asks for switches or coins.
    bool Answer(Node& node, const uint8_t* data, size_t size, std::vector<uint8_t>* reply, bool* readsInputs);

    mutable std::mutex m_Mutex;
    std::vector<Node> m_Nodes;
    std::deque<std::vector<uint8_t>> m_Log;
    int m_LatePolls = 3;
};
