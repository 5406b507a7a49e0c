/*
 * Talks to JVS I/O boards through the base-board command layer: it builds request packets, sends
 * them escaped, unescapes and checks the replies, and picks values out of the reports. A caller
 * clears a packet, appends commands with the amJvsReq builders, sends it, polls
 * amJvsRecvAcknowledge until it stops returning 1, then reads results with the amJvsAck functions.
 * The same request goes to every step, because its command positions and arguments tell where each
 * report lies and how large it is. amJvsInit must succeed before ordinary commands are accepted;
 * it resets the bus and numbers the nodes over the same send and poll path. Slots, node count,
 * callback and start flag sit in one static state under one mutex, while packets and replies
 * belong to the caller and are not locked.
 */
#include "board/am_jvs.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <mutex>

#include "board/am_lib.h"
#include "board/am_misc.h"
#include "board/bc_cmd.h"
#include "board/bc_lib.h"
#include "board/bc_shm.h"

const char amJvsVersionText[] = "amJvs Ver.0.45 Build:" __DATE__ " " __TIME__;

namespace {

// Size of each shared buffer and of the escaped packet. amJvsRecvAcknowledge also reads up to this
// many bytes into reply->bytes, so a larger value needs a reply array at least as large.
constexpr uint32_t kBufferSize = 256;
constexpr int64_t kResetPause = 1000000;  // microseconds between the two resets

// One request in flight, held from the send until its reply is collected or fails. Replies are
// matched by node and not by packet, so collect a node's reply before sending to that node again.
struct Slot {
    uint32_t sendBuffer;
    uint32_t replyBuffer;
    uint32_t busy;
    // What bcCmdJvsSend returned for this request; -1 while nothing has been sent.
    int32_t id;
    uint32_t node;
};

struct JvsState {
    // Set only once the bus is reset and the nodes are numbered, so during amJvsInit the buffers
    // exist while this is still 0.
    int initialised = 0;
    int nodeCount = 0;
    AmJvsUserCallback callback = nullptr;
    bool buffers = false;  // the slots' shared buffers are allocated
    Slot slots[AM_JVS_SLOTS] = {};
};

// Not recursive: the functions ending in Locked expect the caller to hold it, and whoever holds it
// must not call a function that takes it, such as amJvsSendRequest.
std::mutex g_Mutex;
JvsState g_Jvs;
int g_LogLevel = 0;

void Log(const char* text) {
    if (g_LogLevel > 0) std::fputs(text, stderr);
}

// Leaves the shared buffers and the node alone, so the slot can be used again without a new
// allocation.
void FreeSlot(Slot& slot) {
    slot.busy = 0;
    slot.id = -1;
}

void ResetSlotsLocked() {
    for (Slot& slot : g_Jvs.slots) {
        FreeSlot(slot);
        slot.node = 0;
    }
}

// A zero handle means nothing is allocated, so this also cleans up after a partial allocation, and
// calling it twice does no harm.
void FreeBuffersLocked() {
    for (Slot& slot : g_Jvs.slots) {
        if (slot.sendBuffer) bcShmFree(slot.sendBuffer);
        if (slot.replyBuffer) bcShmFree(slot.replyBuffer);
        slot.sendBuffer = 0;
        slot.replyBuffer = 0;
    }
    g_Jvs.buffers = false;
}

// All or nothing: one failed allocation releases those already made. Handles are overwritten
// without a look, so call it only while no buffers are held; amJvsInit checks that first.
bool AllocBuffersLocked() {
    for (Slot& slot : g_Jvs.slots) {
        slot.sendBuffer = bcShmAlloc(kBufferSize);
        slot.replyBuffer = bcShmAlloc(kBufferSize);
        if (!slot.sendBuffer || !slot.replyBuffer) {
            FreeBuffersLocked();
            return false;
        }
    }
    g_Jvs.buffers = true;
    return true;
}

// Way out of amJvsInit for failures after the buffers were allocated. It takes the mutex itself,
// so call it without the lock; afterwards amJvsInit can be tried again.
int FailInit() {
    std::lock_guard<std::mutex> lock(g_Mutex);
    FreeBuffersLocked();
    ResetSlotsLocked();
    return AM_JVS_ERR_INIT;
}

// Expected report size of a command (status byte included; 255 variable).
uint8_t ReportSize(const uint8_t* bytes, int n) {
    // An argument missing from the command counts as 0, so a short command is never read past its
    // end.
    auto arg = [&](int k) { return k < n ? static_cast<int>(bytes[k]) : 0; };
    int size;
    switch (bytes[0]) {
        case 0x10:
        case 0x14:
        case 0x15:
            // The length depends on the data, so amJvsParseAcknowledge looks for the closing zero
            // instead of using this value.
            return 255;
        case 0x11:
        case 0x12:
        case 0x13:
        case 0x24:
            return 2;
        case 0x20:
            // Status, one byte shared by all players, then each player's bytes: 2 players with 2
            // bytes each give 2 * 2 + 2 = 6.
            size = arg(1) * arg(2) + 2;
            break;
        case 0x21:
        case 0x22:
        case 0x23:
            // Status and one pair of bytes per entry: 3 entries give 7.
            size = 2 * arg(1) + 1;
            break;
        case 0x25:
        case 0x2E:
            return 5;
        case 0x26:
            size = arg(1) + 2;
            break;
        case 0x30:
        case 0x31:
        case 0x32:
        case 0x33:
        case 0x34:
        case 0x35:
        case 0x36:
        case 0x37:
        case 0x38:
        case 0xF1:
            return 1;
        default:
            // Covers commands without a report and codes left to the user callback; the parser
            // does not use the stored size for either.
            return 0;
    }
    // A report that large never fits a reply; keep it apart from "variable".
    return static_cast<uint8_t>(std::min(size, 254));
}

int CommandCount(const AmJvsPacket* request) {
    // A zero position ends the list. It cannot be a real position, because the first command of a
    // packet sits at index 3, behind sync, node and length.
    int count = 0;
    while (count < 256 && request->commandPos[count] != 0) ++count;
    return count;
}

// Poll until the reply is no longer pending.
int PollUntilDone(const AmJvsPacket* request, AmJvsReply* reply) {
    int result;
    do {
        result = amJvsRecvAcknowledge(request, reply);
    } while (result == 1);
    return result;
}

// Sends a broadcast (reset or address set) built by `build`.
template <typename Build>
int SendBroadcast(AmJvsPacket* request, Build build, const char* buildError) {
    // Clearing first lets amJvsInit use one packet variable for every broadcast; otherwise each
    // command would be appended to the previous ones.
    amJvsClearRequest(request, AM_JVS_BROADCAST);
    if (build(request) != 0) {
        Log(buildError);
        return -1;
    }
    if (amJvsSendRequest(request) != 0) {
        Log("amJvsSendRequest() : NG\n");
        return -1;
    }
    return 0;
}

int ReadSense(int* sense) {
    if (amJvsGetSense(sense) != 0) {
        Log("amJvsGetSense() : NG\n");
        return -1;
    }
    return 0;
}

void MarkStarted(int nodeCount) {
    // Count and flag change under one lock, so amJvsGetNodeCount cannot see the module started
    // with an old count.
    std::lock_guard<std::mutex> lock(g_Mutex);
    g_Jvs.nodeCount = nodeCount;
    g_Jvs.initialised = 1;
}

// The data bytes of a report must lie before the reply's checksum.
bool Fits(const AmJvsReply* reply, int position, int count) { return position + count <= reply->length - 1; }

}  // namespace

// ---------------------------------------------------------------- module

int amJvsInit() {
    {
        // The lock covers only this block. The broadcasts below lock the same mutex inside
        // amJvsSendRequest and amJvsRecvAcknowledge and would deadlock if it were still held.
        std::lock_guard<std::mutex> lock(g_Mutex);
        // The buffers flag also turns away a second call made while a first one is still numbering
        // the nodes.
        if (g_Jvs.initialised || g_Jvs.buffers) return AM_JVS_ERR_INIT;
        g_Jvs.nodeCount = 0;
        g_Jvs.callback = nullptr;
        ResetSlotsLocked();
        if (!amLibIsReady() || !AllocBuffersLocked()) {
            ResetSlotsLocked();
            return AM_JVS_ERR_INIT;
        }
    }

    AmJvsPacket request;
    AmJvsReply reply;
    // Polling after each reset matters although no reply is expected: it frees the slot. A slot
    // left busy for the broadcast node would be found first when the reply to an address set is
    // collected.
    for (int i = 0; i < 2; ++i) {
        if (SendBroadcast(&request, amJvsReqReset, "amJvsReqReset() : NG\n") != 0) return FailInit();
        PollUntilDone(&request, &reply);  // a reset gets no reply: an error is fine
        amMiscSleepUsec(kResetPause);
    }

    int sense = 0;
    if (ReadSense(&sense) != 0) return FailInit();
    // An empty bus is not an error: the module counts as started with 0 nodes.
    if (sense == 2) {
        Log("No JVS I/O Board\n");
        MarkStarted(0);
        return 0;
    }
    // The same value has two meanings: straight after a reset it is an error, but after an address
    // set it says that no node is left to number.
    if (sense == 1) {
        Log("Reset Error1\n");
        return FailInit();
    }
    if (sense != 3) {
        Log("Reset Error2\n");
        return FailInit();
    }

    // The farthest unaddressed node takes each address; the standard's range
    // (and the node table) ends at 31.
    for (int address = 1; address <= AM_JVS_MAX_NODES; ++address) {
        // The lambda gives SendBroadcast the one-argument builder it expects, with the address for
        // this round bound in.
        auto build = [address](AmJvsPacket* r) { return amJvsReqAddressSet(r, static_cast<uint8_t>(address)); };
        if (SendBroadcast(&request, build, "Failed amJvsReqAddressSet()\n") != 0) return FailInit();
        // Unlike a reset, an address set must be answered, so an error here ends the start.
        if (PollUntilDone(&request, &reply) != 0) {
            Log("amJvsRecvAcknowledge() : NG\n");
            return FailInit();
        }
        if (ReadSense(&sense) != 0) return FailInit();
        // Addresses are given out from 1 without gaps, so the last one equals the node count. With
        // two nodes, sense reads 3 after address 1 and 1 after address 2, and the count becomes 2.
        if (sense == 1) {
            MarkStarted(address);
            return 0;
        }
        if (sense != 3) return FailInit();
    }
    Log("Too many JVS nodes\n");
    return FailInit();
}

// Requests still in flight are dropped, as their slots and buffers are released here. After a
// failed amJvsInit there is nothing to undo and this returns AM_JVS_ERR_NOT_STARTED.
int amJvsExit() {
    std::lock_guard<std::mutex> lock(g_Mutex);
    if (!g_Jvs.initialised) return AM_JVS_ERR_NOT_STARTED;
    g_Jvs.initialised = 0;
    g_Jvs.callback = nullptr;
    FreeBuffersLocked();
    ResetSlotsLocked();
    return 0;
}

int amJvsIsInit() {
    std::lock_guard<std::mutex> lock(g_Mutex);
    return g_Jvs.initialised;
}

int amJvsGetNodeCount() {
    std::lock_guard<std::mutex> lock(g_Mutex);
    // Zero is a valid count, for a bus without boards, so a module that is not started answers
    // with an error code instead.
    return g_Jvs.initialised ? g_Jvs.nodeCount : AM_JVS_ERR_NOT_STARTED;
}

// Needs neither the mutex nor a started module, which is why amJvsInit can call it between
// broadcasts. The output is written only on success.
int amJvsGetSense(int* sense) {
    if (!sense) return AM_JVS_ERR_ARGUMENT;
    int id = bcCmdJvsSense();
    if (id < 0) return -1;
    uint32_t value = 0;
    int result;
    do {
        result = bcWaitAck(id, &value, BC_WAIT_POLL | 1);
    } while (result == 0);
    if (result < 0) return -1;
    *sense = static_cast<int>(value);
    return 0;
}

// Call it after amJvsInit, which clears the callback. Null is refused, so a callback can be
// replaced but is removed only by amJvsExit or the next start.
int amJvsSetUserCallback(AmJvsUserCallback callback) {
    if (!callback) return AM_JVS_ERR_ARGUMENT;
    std::lock_guard<std::mutex> lock(g_Mutex);
    g_Jvs.callback = callback;
    return 0;
}

int amJvsSetLogLevel(int level) {
    // Returning the old level lets a caller restore it later.
    int old = g_LogLevel;
    g_LogLevel = level;
    return old;
}

// ---------------------------------------------------------------- requests

int amJvsClearRequest(AmJvsPacket* request, uint8_t node) {
    if (!request) return AM_JVS_ERR_ARGUMENT;
    // The zeros carry meaning: length 0 makes amJvsAddCommand write a new header, and a zero in
    // commandPos ends the command list. A packet must therefore be cleared before its first
    // command.
    std::memset(request, 0, sizeof *request);
    request->node = node;
    return 0;
}

// Appends one command, arguments included, and renews length byte and checksum. The work happens
// in a local copy, so a refused command leaves the request as it was. Adding 0x20, 2, 2 to an
// empty packet for node 1 gives sync, 1, 4, 0x20, 2, 2 and the checksum 0x29.
int amJvsAddCommand(AmJvsPacket* request, const uint8_t* bytes, int n) {
    if (!request || !bytes || n < 1) return AM_JVS_ERR_ARGUMENT;
    uint8_t packet[256];
    int length = request->length;
    if (length == 0) {
        packet[0] = AM_JVS_SYNC;
        packet[1] = request->node;
        // This byte counts what follows it, checksum included, so it starts at 1 and grows by n
        // with each command.
        packet[2] = 1;  // the checksum
        packet[3] = 0;
        length = 4;
    } else if (length < 4) {
        return AM_JVS_ERR_ARGUMENT;  // not a packet this module built
    } else {
        std::memcpy(packet, request->packet, length);
    }
    int newLength = length + n;
    // The total is stored in a uint8_t, and the local packet has 256 bytes; 255 keeps within both.
    if (newLength > 255) return AM_JVS_ERR_TOO_LONG;

    // The new command starts on top of the old checksum, which is written again at the new end.
    std::memcpy(packet + length - 1, bytes, n);
    packet[2] = static_cast<uint8_t>(packet[2] + n);
    uint8_t sum = 0;
    // The sum wraps at 256 and leaves out the sync byte and the checksum itself.
    for (int i = 1; i < newLength - 1; ++i) sum = static_cast<uint8_t>(sum + packet[i]);
    packet[newLength - 1] = sum;

    int escapes = 0;
    // Each sync or escape value after the first byte takes two bytes on the wire. Counting them
    // now reports an oversized packet to the builder rather than at send time; the checksum counts
    // too, so it must already be in place.
    for (int i = 1; i < newLength; ++i) escapes += (packet[i] == AM_JVS_SYNC || packet[i] == AM_JVS_ESCAPE);
    if (newLength + escapes > 255) return AM_JVS_ERR_TOO_LONG;

    int index = CommandCount(request);
    if (index >= 256) return AM_JVS_ERR_TOO_LONG;
    std::memcpy(request->packet, packet, newLength);
    request->length = static_cast<uint8_t>(newLength);
    // Position of the command code, where the old checksum was: 3 for the first command. The
    // parser and the readers rely on commandPos and reportSize sharing one index.
    request->commandPos[index] = static_cast<uint8_t>(length - 1);
    request->reportSize[index] = ReportSize(bytes, n);
    return 0;
}

int amJvsSendRequest(const AmJvsPacket* request) {
    // Sync, node, length, one command byte and the checksum make 5, so a packet without commands
    // is refused.
    if (!request || request->length < 5) return AM_JVS_ERR_ARGUMENT;

    // Resets and address assignments go out before the module has started.
    bool needsStart = false;
    // One command other than 0xF0 or 0xF1 is enough to make the whole packet wait for the start.
    for (int i = 0; i < 256 && request->commandPos[i] != 0; ++i) {
        uint8_t code = request->packet[request->commandPos[i]];
        if (code != 0xF0 && code != 0xF1) needsStart = true;
    }

    uint8_t wire[kBufferSize];
    uint32_t size = 0;
    // The leading sync goes out unescaped because it marks the start of the packet; the same value
    // further on must be escaped.
    wire[size++] = request->packet[0];
    for (int i = 1; i < request->length; ++i) {
        uint8_t byte = request->packet[i];
        bool escape = byte == AM_JVS_SYNC || byte == AM_JVS_ESCAPE;
        if (size + (escape ? 2 : 1) > kBufferSize) return AM_JVS_ERR_TOO_LONG;
        if (escape) {
            // The second byte is the value minus one, so AM_JVS_SYNC travels as AM_JVS_ESCAPE and
            // AM_JVS_SYNC - 1. amJvsRecvAcknowledge adds the one back.
            wire[size++] = AM_JVS_ESCAPE;
            wire[size++] = static_cast<uint8_t>(byte - 1);
        } else {
            wire[size++] = byte;
        }
    }

    std::lock_guard<std::mutex> lock(g_Mutex);
    // Broadcasts may go out before the start, but they too need the buffers that amJvsInit
    // allocates ahead of its first reset.
    if ((needsStart && !g_Jvs.initialised) || !g_Jvs.buffers) return AM_JVS_ERR_NOT_STARTED;
    Slot* slot = nullptr;
    for (Slot& candidate : g_Jvs.slots) {
        if (!candidate.busy) {
            slot = &candidate;
            break;
        }
    }
    // All slots wait for replies; one comes free when amJvsRecvAcknowledge finishes a request.
    if (!slot) return AM_JVS_ERR_BUSY;
    slot->busy = 1;
    slot->node = request->node;
    slot->id = -1;
    // A refused write or send leaves the id -1: the next poll reports it.
    if (bcShmWrite(slot->sendBuffer, wire, size) == static_cast<int>(size)) {
        slot->id = bcCmdJvsSend(slot->sendBuffer, size, slot->replyBuffer, kBufferSize);
    }
    return 0;
}

// Returns 1 while the reply is pending, 0 when it is checked and its reports are located,
// otherwise an error. Once the base board has answered or failed the slot is free, even if the
// reply proves bad, so another try needs a new send.
int amJvsRecvAcknowledge(const AmJvsPacket* request, AmJvsReply* reply) {
    if (!request || !reply) return AM_JVS_ERR_ARGUMENT;
    int length = 0;
    {
        // Released before the reply is decoded, because amJvsParseAcknowledge takes the same mutex
        // to fetch the callback.
        std::lock_guard<std::mutex> lock(g_Mutex);
        Slot* slot = nullptr;
        for (Slot& candidate : g_Jvs.slots) {
            if (candidate.busy && candidate.node == request->node) {
                slot = &candidate;
                break;
            }
        }
        if (!slot) return AM_JVS_ERR_NO_REQUEST;

        uint32_t replyBuffer = 0, replyLength = 0;
        int result = bcCmdJvsRecv(slot->id, &replyBuffer, &replyLength);
        if (result == 0) return 1;
        if (result < 0) {
            FreeSlot(*slot);
            // Errors are sorted in bands of ten, so the order of these tests matters: -5 gives
            // AM_JVS_ERR_BASEBOARD1, -12 AM_JVS_ERR_BASEBOARD2, -25 AM_JVS_ERR_ARGUMENT and
            // anything below -29 AM_JVS_ERR_BUSY.
            if (result >= -9) return AM_JVS_ERR_BASEBOARD1;
            if (result >= -19) return AM_JVS_ERR_BASEBOARD2;
            if (result >= -29) return AM_JVS_ERR_ARGUMENT;
            return AM_JVS_ERR_BUSY;
        }
        // The reply must fit the buffer it was written into.
        bool read = replyLength >= 1 && replyLength <= kBufferSize &&
                    bcShmRead(reply->bytes, slot->replyBuffer, replyLength) == static_cast<int>(replyLength);
        // Only after the copy: a free slot may be taken by the next send, whose reply goes into
        // the same buffer.
        FreeSlot(*slot);
        if (!read) return AM_JVS_ERR_BAD_REPLY;
        length = static_cast<int>(replyLength);
    }

    // With length 0 no report passes Fits, so a reply rejected while it is being unescaped yields
    // no values.
    reply->length = 0;
    if (reply->bytes[0] != AM_JVS_SYNC) {
        Log("Ack SYNC Code Error\n");
        return AM_JVS_ERR_BAD_REPLY;
    }
    // Unescapes in place, which works because the write index never passes the read index. Eight
    // received bytes with one escaped pair become seven.
    int out = 1;
    for (int in = 1; in < length; ++in, ++out) {
        if (reply->bytes[in] == AM_JVS_ESCAPE) {
            if (++in == length) return AM_JVS_ERR_BAD_REPLY;  // escape with nothing after it
            reply->bytes[out] = static_cast<uint8_t>(reply->bytes[in] + 1);
        } else {
            reply->bytes[out] = reply->bytes[in];
        }
    }
    // Sync, node, length, status and checksum at least; the length field
    // holds at most 255.
    if (out < 5 || out > 255) return AM_JVS_ERR_BAD_REPLY;
    reply->length = static_cast<uint8_t>(out);

    uint8_t sum = 0;
    for (int i = 1; i < out - 1; ++i) sum = static_cast<uint8_t>(sum + reply->bytes[i]);
    // Byte 3 is the status of the whole reply; each report carries its own status as well.
    if (sum != reply->bytes[out - 1] || reply->bytes[3] != 1) return AM_JVS_ERR_BAD_REPLY;

    int parsed = amJvsParseAcknowledge(request, reply);
    return parsed < 0 ? parsed : 0;
}

// Walks the commands and the reply side by side and notes in reportPos where each command's report
// starts. Every position depends on the sizes of the reports before it, so one wrong size shifts
// all that follow.
int amJvsParseAcknowledge(const AmJvsPacket* request, AmJvsReply* reply) {
    if (!request || !reply) return AM_JVS_ERR_ARGUMENT;
    AmJvsUserCallback callback;
    {
        std::lock_guard<std::mutex> lock(g_Mutex);
        // Copied under the lock but called without it, so the callback may itself use functions
        // that take the mutex.
        callback = g_Jvs.callback;
    }
    // Commands the loop does not reach keep position 0, which amJvsGetReport refuses because
    // reports start at 4.
    std::memset(reply->reportPos, 0, sizeof reply->reportPos);
    const int length = reply->length;
    // Positions past the checksum mark missing reports; they stop at 256.
    auto statusAt = [&](int at) { return at < length - 1 ? reply->bytes[at] : 0; };
    int position = 4;
    for (int i = 0; i < 256 && request->commandPos[i] != 0; ++i) {
        reply->reportPos[i] = static_cast<uint8_t>(std::min(position, 255));
        const int commandAt = request->commandPos[i];
        const uint8_t code = request->packet[commandAt];
        // A report whose status is not 1 is taken to be that single byte, and the next one follows
        // directly.
        const bool good = statusAt(position) == 1;
        switch (code) {
            case 0x10:
            case 0x15:
                if (good) {
                    // Skips a text up to its zero. With the status at 4 and three characters at 5
                    // to 7, the zero is at 8 and the next report starts at 9.
                    int at = position + 1;
                    while (at < length - 1 && reply->bytes[at] != 0) ++at;
                    position = at + 1;
                } else {
                    position += 1;
                }
                break;
            case 0x14:
                if (good) {
                    // Entries are four bytes long, and only the first byte of each is tested, so a
                    // zero parameter does not end the list. Two entries at 5 and 9 put the closing
                    // zero at 13 and the next report at 14.
                    int at = position + 1;
                    while (at < length - 1 && reply->bytes[at] != 0) at += 4;
                    position = at + 1;
                } else {
                    position += 1;
                }
                break;
            case 0x11:
            case 0x12:
            case 0x13:
            case 0x20:
            case 0x21:
            case 0x22:
            case 0x23:
            case 0x24:
            case 0x25:
            case 0x26:
            case 0x2E:
            case 0x30:
            case 0x31:
            case 0x32:
            case 0x33:
            case 0x34:
            case 0x35:
            case 0x36:
            case 0x37:
            case 0x38:
            case 0xF1:
                // A good switch report of 6 bytes at 4, followed by a coin report of 5, puts the
                // third report at 15.
                position += good ? request->reportSize[i] : 1;
                break;
            case 0xF0:
            case 0xF2:
            case 0x2F:
                // These commands get no report, so the position stays where it is for the next
                // command.
                break;
            default: {
                // Without a size nothing behind this command can be located; the positions already
                // noted stay, and the later ones remain 0.
                if (!callback) return AM_JVS_ERR_UNKNOWN;
                int at = std::min(position, 255);
                // The callback sees the rest of the request and of the reply, later commands and
                // checksums included, and returns the size of its report. A negative result counts
                // as a report of one status byte.
                int size = callback(request->packet + commandAt, request->length - commandAt, reply->bytes + at,
                                    std::max(length - position, 0));
                position += size < 0 ? 1 : size;
                break;
            }
        }
        position = std::min(position, 256);
    }
    return 0;
}

// Finds the first match only, so when a packet holds the same command twice the readers reach just
// the first report.
int amJvsFindCommand(const AmJvsPacket* request, uint8_t command) {
    if (!request) return AM_JVS_ERR_ARGUMENT;
    for (int i = 0; i < 256 && request->commandPos[i] != 0; ++i) {
        if (request->packet[request->commandPos[i]] == command) return i;
    }
    return AM_JVS_ERR_NO_COMMAND;
}

int amJvsGetReport(const AmJvsPacket* request, const AmJvsReply* reply, uint8_t command, int* index, int* position) {
    if (!request || !reply) return AM_JVS_ERR_ARGUMENT;
    int found = amJvsFindCommand(request, command);
    if (found < 0) return found;
    int at = reply->reportPos[found];
    // Both outputs are optional, and they are set before the status is tested, so they are filled
    // even when AM_JVS_ERR_REPORT follows.
    if (index) *index = found;
    if (position) *position = at;
    // A report that is missing, cut off or refused by the node gives the same error.
    if (at < 4 || !Fits(reply, at, 1) || reply->bytes[at] != 1) return AM_JVS_ERR_REPORT;
    return 0;
}

// ---------------------------------------------------------------- builders

namespace {

// Does not look at the request; amJvsAddCommand refuses a null one, which is why the short
// builders have no check of their own.
int Add(AmJvsPacket* request, std::initializer_list<uint8_t> bytes) {
    return amJvsAddCommand(request, bytes.begin(), static_cast<int>(bytes.size()));
}

// Command code, one byte, then `count` bytes.
int AddWithBytes(AmJvsPacket* request, uint8_t code, uint8_t first, const uint8_t* bytes, int count) {
    if (!request || (count > 0 && !bytes)) return AM_JVS_ERR_ARGUMENT;
    // Keeps the copy inside the local array. The packet's own limit is tighter and is applied by
    // amJvsAddCommand.
    if (count + 2 > 255) return AM_JVS_ERR_TOO_LONG;
    uint8_t command[256];
    command[0] = code;
    command[1] = first;
    if (count > 0) std::memcpy(command + 2, bytes, count);
    return amJvsAddCommand(request, command, count + 2);
}

int AddAmount(AmJvsPacket* request, uint8_t code, uint8_t slot, uint16_t amount) {
    // High byte first: an amount of 300 is sent as 0x01, 0x2C.
    return Add(request, {code, slot, static_cast<uint8_t>(amount >> 8), static_cast<uint8_t>(amount)});
}

}  // namespace

int amJvsReqReset(AmJvsPacket* request) {
    if (!request) return AM_JVS_ERR_ARGUMENT;
    // Set before the command is added, because the first command copies the node into the packet
    // header.
    request->node = AM_JVS_BROADCAST;
    return Add(request, {0xF0, 0xD9});
}

int amJvsReqAddressSet(AmJvsPacket* request, uint8_t address) {
    if (!request) return AM_JVS_ERR_ARGUMENT;
    request->node = AM_JVS_BROADCAST;
    return Add(request, {0xF1, address});
}

int amJvsReqIoIdentify(AmJvsPacket* request) { return Add(request, {0x10}); }
int amJvsReqCommandRevision(AmJvsPacket* request) { return Add(request, {0x11}); }
int amJvsReqJvsRevision(AmJvsPacket* request) { return Add(request, {0x12}); }
int amJvsReqCommVersion(AmJvsPacket* request) { return Add(request, {0x13}); }
int amJvsReqFeatureCheck(AmJvsPacket* request) { return Add(request, {0x14}); }

// Copies exactly length bytes and adds no terminating zero; a caller who wants one sent must count
// it in length.
int amJvsReqMainId(AmJvsPacket* request, const char* text, int length) {
    if (!request || !text || length < 0) return AM_JVS_ERR_ARGUMENT;
    if (length + 1 > 255) return AM_JVS_ERR_TOO_LONG;
    uint8_t command[256];
    command[0] = 0x15;
    std::memcpy(command + 1, text, length);
    return amJvsAddCommand(request, command, length + 1);
}

int amJvsReqSwitchInput(AmJvsPacket* request, uint8_t players, uint8_t bytesPerPlayer) {
    // Both numbers fix the report size in ReportSize, and amJvsAckSwitchInput reads them back from
    // the packet to find a player's bytes.
    return Add(request, {0x20, players, bytesPerPlayer});
}
int amJvsReqCoinInput(AmJvsPacket* request, uint8_t slots) { return Add(request, {0x21, slots}); }
int amJvsReqAnalogInput(AmJvsPacket* request, uint8_t channels) { return Add(request, {0x22, channels}); }
int amJvsReqRotaryInput(AmJvsPacket* request, uint8_t channels) { return Add(request, {0x23, channels}); }
int amJvsReqKeycodeInput(AmJvsPacket* request) { return Add(request, {0x24}); }
int amJvsReqScreenPosition(AmJvsPacket* request, uint8_t channel) { return Add(request, {0x25, channel}); }
int amJvsReqMiscSwitch(AmJvsPacket* request, uint8_t bytes) { return Add(request, {0x26, bytes}); }
int amJvsReqPayoutRemaining(AmJvsPacket* request, uint8_t slot) { return Add(request, {0x2E, slot}); }

int amJvsReqCoinDecrease(AmJvsPacket* request, uint8_t slot, uint16_t amount) {
    return AddAmount(request, 0x30, slot, amount);
}
int amJvsReqPayoutIncrease(AmJvsPacket* request, uint8_t slot, uint16_t amount) {
    return AddAmount(request, 0x31, slot, amount);
}
int amJvsReqOutput1(AmJvsPacket* request, uint8_t count, const uint8_t* bytes) {
    return AddWithBytes(request, 0x32, count, bytes, count);
}
int amJvsReqAnalogOutput(AmJvsPacket* request, uint8_t channels, const uint8_t* data) {
    // Each channel takes two bytes, so data must hold twice as many bytes as there are channels.
    return AddWithBytes(request, 0x33, channels, data, channels * 2);
}
int amJvsReqCharOutput(AmJvsPacket* request, uint8_t count, const uint8_t* bytes) {
    return AddWithBytes(request, 0x34, count, bytes, count);
}
int amJvsReqCoinIncrease(AmJvsPacket* request, uint8_t slot, uint16_t amount) {
    return AddAmount(request, 0x35, slot, amount);
}
int amJvsReqPayoutDecrease(AmJvsPacket* request, uint8_t slot, uint16_t amount) {
    return AddAmount(request, 0x36, slot, amount);
}
int amJvsReqOutput2(AmJvsPacket* request, uint8_t byteIndex, uint8_t data) {
    return Add(request, {0x37, byteIndex, data});
}
int amJvsReqOutput3(AmJvsPacket* request, uint8_t byteIndex, uint8_t data) {
    return Add(request, {0x38, byteIndex, data});
}

// Only the first byte is recorded as a command, so pass one command per call. A code the parser
// does not list needs a user callback to size its report.
int amJvsReqRaw(AmJvsPacket* request, const uint8_t* bytes, int length) {
    if (!request || !bytes || length <= 0) return AM_JVS_ERR_ARGUMENT;
    return amJvsAddCommand(request, bytes, length);
}

// Puts four commands into one packet, to be read back with amJvsAckIdentification. If one does not
// fit, those before it stay in the packet.
int amJvsReqIdentification(AmJvsPacket* request) {
    int result;
    if ((result = amJvsReqCommandRevision(request)) != 0) return result;
    if ((result = amJvsReqJvsRevision(request)) != 0) return result;
    if ((result = amJvsReqCommVersion(request)) != 0) return result;
    return amJvsReqFeatureCheck(request);
}

// Asks only for inputs with a nonzero count in the feature list. If there are none it returns 0
// and adds nothing, and amJvsSendRequest refuses a packet that is still empty.
int amJvsReqFeatureInputs(AmJvsPacket* request, const AmJvsFeature* feature) {
    if (!request || !feature) return AM_JVS_ERR_ARGUMENT;
    int result = 0;
    if (feature->switchPlayers && feature->switchCount) {
        // Rounds the switches up to whole bytes: 8 need 1 byte, 13 need 2.
        result =
            amJvsReqSwitchInput(request, feature->switchPlayers, static_cast<uint8_t>((feature->switchCount + 7) / 8));
        if (result != 0) return result;
    }
    if (feature->coinSlots && (result = amJvsReqCoinInput(request, feature->coinSlots)) != 0) return result;
    if (feature->analogChannels && (result = amJvsReqAnalogInput(request, feature->analogChannels)) != 0) {
        return result;
    }
    if (feature->rotaryChannels && (result = amJvsReqRotaryInput(request, feature->rotaryChannels)) != 0) {
        return result;
    }
    if (feature->keycodeInput) result = amJvsReqKeycodeInput(request);
    return result;
}

// ---------------------------------------------------------------- readers

namespace {

// The byte after the report status.
int ByteAfterStatus(const AmJvsPacket* request, const AmJvsReply* reply, uint8_t command) {
    int position;
    int result = amJvsGetReport(request, reply, command, nullptr, &position);
    if (result != 0) return result;
    if (!Fits(reply, position + 1, 1)) return AM_JVS_ERR_REPORT;
    // A value from 0 to 255; amJvsAckIdentification tells it from an error by the sign.
    return reply->bytes[position + 1];
}

// The request's argument byte `k` of the command at `index`.
uint8_t Argument(const AmJvsPacket* request, int index, int k) {
    // With k = 0 this is the command code, so arguments count from 1. The checksum is never
    // returned as an argument.
    int at = request->commandPos[index] + k;
    return at < request->length - 1 ? request->packet[at] : 0;
}

// Two bytes of entry `entry` of a report of 2-byte entries.
int ReadPair(const AmJvsPacket* request, const AmJvsReply* reply, uint8_t command, int entry, int outOfRange,
             uint8_t* out) {
    if (!out) return AM_JVS_ERR_ARGUMENT;
    int index, position;
    int result = amJvsGetReport(request, reply, command, &index, &position);
    if (result != 0) return result;
    // The limit is the count sent in the request, not one taken from the reply. The caller chooses
    // the error because the readers differ in it.
    if (entry < 0 || entry >= Argument(request, index, 1)) return outOfRange;
    // Skips the status and the pairs before it: entry 1 of a report at 10 is read from 13 and 14.
    int at = position + 1 + entry * 2;
    if (!Fits(reply, at, 2)) return AM_JVS_ERR_REPORT;
    out[0] = reply->bytes[at];
    out[1] = reply->bytes[at + 1];
    return 0;
}

}  // namespace

int amJvsAckAddressSet(const AmJvsPacket* request, const AmJvsReply* reply) {
    return amJvsGetReport(request, reply, 0xF1, nullptr, nullptr);
}

int amJvsAckIoIdentify(const AmJvsPacket* request, const AmJvsReply* reply, char* text) {
    if (!text) return AM_JVS_ERR_ARGUMENT;
    int position;
    int result = amJvsGetReport(request, reply, 0x10, nullptr, &position);
    if (result != 0) return result;
    int start = position + 1;
    for (int at = start; at < reply->length - 1; ++at) {
        if (reply->bytes[at] == 0) {
            // The terminator is copied too. With the report at 4 at the earliest and the checksum
            // at 254 at the latest, text needs room for up to 249 bytes.
            std::memcpy(text, reply->bytes + start, at - start + 1);
            return 0;
        }
    }
    // No zero before the checksum: the text is incomplete and the output stays untouched.
    return AM_JVS_ERR_DATA;
}

int amJvsAckCommandRevision(const AmJvsPacket* request, const AmJvsReply* reply) {
    return ByteAfterStatus(request, reply, 0x11);
}
int amJvsAckJvsRevision(const AmJvsPacket* request, const AmJvsReply* reply) {
    return ByteAfterStatus(request, reply, 0x12);
}
int amJvsAckCommVersion(const AmJvsPacket* request, const AmJvsReply* reply) {
    return ByteAfterStatus(request, reply, 0x13);
}

int amJvsAckFeatureCheck(const AmJvsPacket* request, const AmJvsReply* reply, AmJvsFeature* feature) {
    if (!feature) return AM_JVS_ERR_ARGUMENT;
    // Cleared before the report is looked up, so after an error the structure holds zeros, or the
    // entries read up to the bad one.
    std::memset(feature, 0, sizeof *feature);
    int position;
    int result = amJvsGetReport(request, reply, 0x14, nullptr, &position);
    if (result != 0) return result;
    // A closing zero right before the checksum leaves fewer than four bytes, so the loop ends by
    // itself; the zero case below is met when more data follows. Both ways return 0.
    for (int at = position + 1; Fits(reply, at, 4); at += 4) {
        const uint8_t* entry = reply->bytes + at;
        const uint8_t p1 = entry[1], p2 = entry[2], p3 = entry[3];
        switch (entry[0]) {
            case 0x00:
                return 0;
            case 0x01:
                feature->switchInput = 1;
                // An entry of 0x01, 2, 13, 0 means 2 players with 13 switches, for which
                // amJvsReqFeatureInputs asks 2 bytes per player.
                feature->switchPlayers = p1;
                feature->switchCount = p2;
                break;
            case 0x02:
                feature->coinInput = 1;
                feature->coinSlots = p1;
                break;
            case 0x03:
                feature->analogInput = 1;
                feature->analogChannels = p1;
                feature->analogBits = p2;
                break;
            case 0x04:
                feature->rotaryInput = 1;
                feature->rotaryChannels = p1;
                break;
            case 0x05:
                feature->keycodeInput = 1;
                break;
            case 0x06:
                feature->screenPosition = 1;
                feature->screenXBits = p1;
                feature->screenYBits = p2;
                feature->screenChannels = p3;
                break;
            case 0x07:
                feature->miscSwitch = 1;
                feature->miscSwitch1 = p1;
                feature->miscSwitch2 = p2;
                break;
            case 0x10:
                feature->cardSystem = 1;
                feature->cardSlots = p1;
                break;
            case 0x11:
                feature->medalHopper = 1;
                feature->hopperChannels = p1;
                break;
            case 0x12:
                feature->generalOutput = 1;
                feature->generalOutputSlots = p1;
                break;
            case 0x13:
                feature->analogOutput = 1;
                feature->analogOutputChannels = p1;
                break;
            case 0x14:
                feature->characterOutput = 1;
                feature->characterWidth = p1;
                feature->characterHeight = p2;
                feature->characterType = p3;
                break;
            case 0x15:
                feature->backup = 1;
                break;
            default:
                return AM_JVS_ERR_DATA;
        }
    }
    return 0;
}

int amJvsAckMainId(const AmJvsPacket* request, const AmJvsReply* reply) {
    return amJvsGetReport(request, reply, 0x15, nullptr, nullptr);
}

int amJvsAckSwitchInput(const AmJvsPacket* request, const AmJvsReply* reply, int player, int size, uint8_t* out) {
    if (!out || size < 0) return AM_JVS_ERR_ARGUMENT;
    int index, position;
    int result = amJvsGetReport(request, reply, 0x20, &index, &position);
    if (result != 0) return result;
    // Bytes of out beyond what a player has in the report stay zero.
    std::memset(out, 0, size);
    // Player 255 selects the single byte between the status and the first player's data.
    if (player == 255) {
        if (!Fits(reply, position + 1, 1)) return AM_JVS_ERR_REPORT;
        if (size > 0) out[0] = reply->bytes[position + 1];
        return 0;
    }
    const int players = Argument(request, index, 1);
    const int bytesPerPlayer = Argument(request, index, 2);
    if (player < 0 || player >= players) return AM_JVS_ERR_ARGUMENT;
    // Skips the status, the shared byte and the players before: with the report at 4 and 2 bytes
    // each, player 1 starts at 8.
    int at = position + 2 + player * bytesPerPlayer;
    int count = std::min(bytesPerPlayer, size);
    if (!Fits(reply, at, count)) return AM_JVS_ERR_REPORT;
    std::memcpy(out, reply->bytes + at, count);
    return 0;
}

int amJvsAckCoinInput(const AmJvsPacket* request, const AmJvsReply* reply, int slot, uint8_t* out) {
    // Slots count from 1 here, while analog and rotary channels count from 0. Slot 0 becomes entry
    // -1 and is refused.
    return ReadPair(request, reply, 0x21, slot - 1, AM_JVS_ERR_ARGUMENT, out);
}

int amJvsAckAnalogInput(const AmJvsPacket* request, const AmJvsReply* reply, int channel, uint8_t* out) {
    return ReadPair(request, reply, 0x22, channel, AM_JVS_ERR_ARGUMENT, out);
}

int amJvsAckRotaryInput(const AmJvsPacket* request, const AmJvsReply* reply, int channel, uint8_t* out) {
    // Unlike the coin and analog readers, a channel out of range gives AM_JVS_ERR_DATA here.
    return ReadPair(request, reply, 0x23, channel, AM_JVS_ERR_DATA, out);
}

int amJvsAckKeycodeInput(const AmJvsPacket* request, const AmJvsReply* reply) {
    return ByteAfterStatus(request, reply, 0x24);
}

int amJvsAckScreenPosition(const AmJvsPacket* request, const AmJvsReply* reply, uint8_t* out) {
    if (!out) return AM_JVS_ERR_ARGUMENT;
    int position;
    int result = amJvsGetReport(request, reply, 0x25, nullptr, &position);
    if (result != 0) return result;
    if (!Fits(reply, position + 1, 4)) return AM_JVS_ERR_REPORT;
    // Handed over in the order received; these four bytes and the status make up the 5 that
    // ReportSize gives.
    std::memcpy(out, reply->bytes + position + 1, 4);
    return 0;
}

int amJvsAckMiscSwitch(const AmJvsPacket* request, const AmJvsReply* reply, int size, uint8_t* out) {
    if (!out || size < 0) return AM_JVS_ERR_ARGUMENT;
    int index, position;
    int result = amJvsGetReport(request, reply, 0x26, &index, &position);
    if (result != 0) return result;
    std::memset(out, 0, size);
    // The smaller of the requested count and the caller's size, so a short buffer gets only the
    // leading bytes and a long one keeps zeros at its end.
    int count = std::min(static_cast<int>(Argument(request, index, 1)), size);
    if (!Fits(reply, position + 1, count)) return AM_JVS_ERR_REPORT;
    std::memcpy(out, reply->bytes + position + 1, count);
    return 0;
}

int amJvsAckPayoutRemaining(const AmJvsPacket* request, const AmJvsReply* reply, uint8_t* out) {
    if (!out) return AM_JVS_ERR_ARGUMENT;
    int position;
    int result = amJvsGetReport(request, reply, 0x2E, nullptr, &position);
    if (result != 0) return result;
    if (!Fits(reply, position + 1, 4)) return AM_JVS_ERR_REPORT;
    std::memcpy(out, reply->bytes + position + 1, 4);
    return 0;
}

// Expects a request with the four commands of amJvsReqIdentification. Fields are filled in turn,
// so after an error the earlier ones are already new and the rest keep their old contents.
int amJvsAckIdentification(const AmJvsPacket* request, const AmJvsReply* reply, AmJvsIdentification* identification) {
    if (!identification) return AM_JVS_ERR_ARGUMENT;
    int value;
    if ((value = amJvsAckCommandRevision(request, reply)) < 0) return value;
    identification->commandRevision = static_cast<uint8_t>(value);
    if ((value = amJvsAckJvsRevision(request, reply)) < 0) return value;
    identification->jvsRevision = static_cast<uint8_t>(value);
    if ((value = amJvsAckCommVersion(request, reply)) < 0) return value;
    identification->commVersion = static_cast<uint8_t>(value);
    return amJvsAckFeatureCheck(request, reply, &identification->feature);
}
