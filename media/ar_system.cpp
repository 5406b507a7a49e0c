/*
 * Keeps the whole state of the Ar sound layer in one global, g_Ar, behind free functions.
 * ArSystemInit makes the base, ArServerInit then builds the ports, streams, host command queue,
 * port map and SE table, and ArServerFinish frees these again. ArUpdate steps the streams and then
 * the port voices, whose slots move through start, playing and stop states. Host packets go
 * through a ring queue into a fetched array that callers read by index. SE packages are copied,
 * checked and indexed once, and play requests then hold voice slots by serial number.
 */
#include "media/ar_system.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <list>
#include <vector>

#include "framework/ko_print.h"
#include "media/ar_adx.h"
#include "media/ko_adx_system.h"

namespace {

// Reads byte by byte, so the address needs no alignment and the host's byte order does not matter.
// The bytes 01 02 00 00 give 513.
uint32_t Le32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}
uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

// --- ports ---------------------------------------------------------------------

struct PortFade {
    bool active = false;
    // Time and elapsed are measured in units of g_Ar.fadeStep: with the default step of 1.0, a
    // time of 4 ends at the fourth update.
    float start = 0, target = 0, time = 0, elapsed = 0;
};

// One voice listed on a port. Its slot indexes g_Ar.voiceSlots, which holds the play state; pan,
// pitch and fades live here and are pushed to the slot by UpdatePort.
struct PortVoice {
    int32_t slot = 0;
    uint8_t pan = 64;
    uint8_t volume = 127;
    int16_t cents = 0;
    PortFade fades[3];  // volume, pan, pitch
};

class ArPortState : public ArPort {
public:
    int32_t disabled = 0;
    // Read through the pointer at each voice update; null counts as a factor of 1.0.
    float* volume = nullptr;
    std::list<PortVoice> voices;
    uint8_t voiceCount = 0;
};

// The empty voice operations: nothing is driven, success is reported.
bool VoiceStart(int32_t) { return true; }
bool VoiceStop(int32_t) { return true; }
bool VoiceStillPlays(int32_t) { return false; }
void VoiceSetVolume(int32_t, float) {}
void VoiceSetPan(int32_t, float) {}
void VoiceSetPitch(int32_t, double) {}

struct VoiceSlotState {
    uint32_t handle = 0;
    // While this is nonzero, UpdatePort does not take a playing slot as ended.
    uint32_t busy = 0;
    uint8_t state = 0;  // 0 idle, 2 start requested, 3 playing, 4 stop requested
    int16_t owner = -1;
};

// --- host command queue --------------------------------------------------------

struct QueueEntry {
    ArHostPacket packet;
    uint16_t next;
};

// A ring of fixed capacity. The entries are linked by index once in Reset, and Push and Pop follow
// the links, so neither allocates. Indexes and count are 16 bits wide, which bounds the usable
// capacity.
class ArHostQueue : public KoObject {
public:
    explicit ArHostQueue(int32_t capacity) : entries(static_cast<size_t>(capacity)) { Reset(); }

    void Reset() {
        const size_t n = entries.size();
        for (size_t i = 0; i < n; ++i) {
            std::memset(&entries[i].packet, 0, sizeof(ArHostPacket));
            // Command -1 marks an entry without a command; ArFetchHostCommands skips such packets.
            entries[i].packet.command = -1;
            // The last entry links back to the first: with 4 entries the links are 1, 2, 3, 0.
            entries[i].next = static_cast<uint16_t>((i + 1) % n);
        }
        count = readIndex = writeIndex = 0;
    }

    bool Push(const ArHostPacket& packet) {
        // A full queue refuses the new packet and keeps the older ones.
        if (count >= entries.size()) return false;
        entries[writeIndex].packet = packet;
        // Data past the packet's block is never kept.
        if (entries[writeIndex].packet.size > AR_PACKET_DATA) entries[writeIndex].packet.size = AR_PACKET_DATA;
        writeIndex = entries[writeIndex].next;
        ++count;
        return true;
    }

    ArHostPacket Pop() {
        ArHostPacket packet{};
        // An empty queue yields a zeroed packet whose command is 0, not -1, so callers must look
        // at the count first.
        if (count == 0) return packet;
        packet = entries[readIndex].packet;
        std::memset(&entries[readIndex].packet, 0, sizeof(ArHostPacket));
        entries[readIndex].packet.command = -1;
        readIndex = entries[readIndex].next;
        --count;
        return packet;
    }

    std::vector<QueueEntry> entries;
    uint16_t count = 0, readIndex = 0, writeIndex = 0;
};

// --- SE packages ---------------------------------------------------------------

struct SePackage {
    // Owns the bytes that the slot and group pointers refer to. Moving the package keeps them
    // valid, since a moved vector hands over its buffer.
    std::vector<uint8_t> copy;
    uint32_t id = 0;
    uint32_t slotCount = 0;
    std::vector<const uint8_t*> slots;
    std::vector<std::vector<const uint8_t*>> groups;  // slot * 32 + group
    std::vector<std::vector<uint32_t>> extras;        // per slot, count word first (empty: none)
};

// A voice slot as seen by SE requests. The serial identifies the request that took it, so an older
// request can tell that the slot is no longer its own.
struct SeVoiceSlot {
    uint8_t priority = 0;
    uint32_t serial = 0;  // 0 free
    uint32_t hold = 0, play = 0, third = 0, start = 0;
};

class ArSeTable : public KoObject {
public:
    // The selected package. Its copy stays empty and its pointers refer to the copy of the same
    // package in the list, so it must be cleared before that one is erased.
    SePackage current;
    bool hasCurrent = false;
    std::list<SePackage> packages;
    // Id for the next package. It starts at 1 because id 0 stands for the current package in
    // lookups.
    uint32_t counter = 1;
    // Limits the slots ArSePlay may take; the stop functions still reach the whole array.
    int32_t voiceSlotCount = AR_VOICE_SLOTS;
    SeVoiceSlot slots[AR_VOICE_SLOTS];
    uint32_t serialCounter = 1;
};

// Maps a port number to an index within a group. Entries start at -1, meaning unmapped, and the
// sizes are fixed when the server is built.
class ArPortMap : public KoObject {
public:
    explicit ArPortMap(int32_t n)
        : index(static_cast<size_t>(n), -1), group(static_cast<size_t>(n), -1), spare(static_cast<size_t>(n)) {}
    std::vector<int32_t> index;
    std::vector<int16_t> group;
    std::vector<int16_t> spare;
};

struct HashRecord {
    uint32_t key;
    uint32_t value;
};

// The state of the layer. The raw pointers are owned: base by ArSystemInit and ArSystemFinish, the
// others by ArServerInit and ArServerFinish.
struct ArLayer {
    uint32_t flags = 0;
    KoObject* base = nullptr;
    int32_t userWord = 0;
    int32_t scanCount = 0;
    int32_t rate = 48000;
    // Number of voice slots, counted from the first, that ArUpdate examines for playing voices.
    int32_t bits = 16;
    int32_t masterVolume = 0;
    int32_t portCount = 0;
    int32_t streamCount = 0;
    ArPortState* ports[AR_MAX_PORTS] = {};
    ArAdxHandle* streams[AR_MAX_STREAMS] = {};
    VoiceSlotState voiceSlots[AR_VOICE_SLOTS];
    int32_t playingCount = 0;
    float fadeStep = 1.0f;
    int16_t rangeTop = 0;
    int16_t rangeBottom = -960;
    int32_t fetchedCount = 0;
    ArHostPacket fetched[AR_FETCH_MAX] = {};
    ArHostQueue* queue = nullptr;
    ArPortMap* portMap = nullptr;
    ArSeTable* seTable = nullptr;
    std::vector<HashRecord>* hash = nullptr;  // 8 buckets
    KoObject* nodeList = nullptr;
};

ArLayer g_Ar;

// Advances one fade and returns how far it is, from 0 to 1, for the caller to blend start and
// target. With a time of 4 and a step of 1.0 the first call gives 0.25. An inactive fade gives
// 1.0, so a finished one stays at its target.
void RunFade(PortFade& fade, float* factor) {
    *factor = 1.0f;
    if (!fade.active) return;
    if (fade.time != 0.0f) {
        fade.elapsed += g_Ar.fadeStep;
        if (fade.elapsed >= fade.time) {
            fade.elapsed = fade.time;
            fade.active = false;
        }
        *factor = fade.elapsed / fade.time;
    } else {
        // A fade without a length jumps to its target at once, which also avoids a division by
        // zero.
        fade.active = false;
    }
}

// Pushes the faded volume, pan and pitch of the port's voices to their slots, then advances the
// slot states. A voice leaves the list when its slot is idle or has been stopped. A disabled port
// is skipped whole, so its fades stand still too.
void UpdatePort(ArPortState* port) {
    if (port->disabled) return;
    for (auto it = port->voices.begin(); it != port->voices.end();) {
        PortVoice& voice = *it;
        VoiceSlotState& slot = g_Ar.voiceSlots[voice.slot];
        if (port->GetStatus() & 1) {
            if (slot.state != 0 && slot.state != 2) VoiceStop(voice.slot);
            port->SetStatus(port->GetStatus() & ~1u);
        } else {
            float f = 1.0f;
            RunFade(voice.fades[0], &f);
            VoiceSetVolume(voice.slot, (voice.fades[0].start + (voice.fades[0].target - voice.fades[0].start) * f) *
                                           (port->volume ? *port->volume : 1.0f));
            RunFade(voice.fades[1], &f);
            VoiceSetPan(voice.slot, voice.fades[1].start + (voice.fades[1].target - voice.fades[1].start) * f);
            RunFade(voice.fades[2], &f);
            const float cents = voice.fades[2].start + (voice.fades[2].target - voice.fades[2].start) * f;
            // The base is the twelve-hundredth root of 2, the ratio of one cent: 1200 cents double
            // the pitch and -1200 halve it.
            VoiceSetPitch(voice.slot, std::pow(1.000577789506555, static_cast<double>(cents)));
        }
        switch (slot.state) {
            case 2: {
                // Maps 0 to -1.0, the centre 64 to 0.0 and 127 to about 0.98.
                const float pan = voice.pan / 64.0f - 1.0f;
                // Start equals target and the time is 0, so these fades end at the next update and
                // hold the voice's initial values. The values applied above in this pass still
                // came from the earlier fades.
                voice.fades[0] = {true, 1.0f, 1.0f, 0, 0};
                voice.fades[1] = {true, pan, pan, 0, 0};
                voice.fades[2] = {true, static_cast<float>(voice.cents), static_cast<float>(voice.cents), 0, 0};
                if (VoiceStart(voice.slot)) {
                    slot.state = 3;
                } else {
                    // The slot keeps state 2, so the start is tried again at the next update.
                    KoPrintWarning("[Ar][PortPlay] Cannot Play.");
                }
                break;
            }
            case 3:
                if (!slot.busy && !VoiceStillPlays(voice.slot)) {
                    if (!VoiceStop(voice.slot)) KoPrintWarning("[Ar][PortStop] Cannot Stop.");
                    // The voice stays listed for now; the next pass finds the slot idle and
                    // removes it.
                    slot.state = 0;
                }
                break;
            case 4:
                if (VoiceStop(voice.slot)) {
                    slot.state = 0;
                } else {
                    KoPrintWarning("[Ar][PortStop] Cannot Stop.");
                    // The slot keeps state 4 and the voice its place in the list, so the stop is
                    // repeated at the next update.
                    break;
                }
                [[fallthrough]];
            case 0:
                slot.owner = -1;
                // The erase returns the following voice, so the continue below must skip the
                // increment at the end of the loop, or that voice would be passed over.
                it = port->voices.erase(it);
                if (port->voiceCount > 0) --port->voiceCount;
                continue;
            default:
                break;
        }
        ++it;
    }
}

// Id 0 means the selected package, other ids are searched in the list. The result is borrowed and
// ends with a removal, or for id 0 also changes with a selection.
const SePackage* FindPackage(uint32_t id) {
    if (!g_Ar.seTable) return nullptr;
    if (id == 0) return g_Ar.seTable->hasCurrent ? &g_Ar.seTable->current : nullptr;
    for (const SePackage& package : g_Ar.seTable->packages) {
        if (package.id == id) return &package;
    }
    return nullptr;
}

// Compares the low 16 bits of the id and returns the first match. A null package gives -1, so
// callers may pass the result of FindPackage unchecked.
int32_t FindSlotIndex(const SePackage* package, uint32_t slotId) {
    if (!package) return -1;
    for (uint32_t i = 0; i < package->slotCount; ++i) {
        if (Le16(package->slots[i]) == (slotId & 0xFFFFu)) return static_cast<int32_t>(i);
    }
    return -1;
}

const uint8_t* FindEntry(const SePackage* package, uint32_t slotId, uint32_t key) {
    const int32_t slot = FindSlotIndex(package, slotId);
    if (slot < 0) return nullptr;
    // The low five bits of the key pick the group, which shortens the search: in slot 2, key 37 is
    // looked up in group 2 x 32 + 5 = 69. ArSetSePackage files the entries by the same rule, so
    // both must change together.
    for (const uint8_t* entry : package->groups[static_cast<size_t>(slot) * AR_SE_GROUPS + (key & 31)]) {
        if (Le16(entry) == (key & 0xFFFFu)) return entry;
    }
    return nullptr;
}

void ClearFetched() {
    g_Ar.fetchedCount = 0;
    std::memset(g_Ar.fetched, 0, sizeof g_Ar.fetched);
}

}  // namespace

// --- base and server ------------------------------------------------------------

int32_t ArSystemInit(const ArSystemConfig* config) {
    if (!config) {
        // A null configuration marks the layer as not ready but keeps the base object and the rest
        // of the state.
        g_Ar.flags = (g_Ar.flags & ~AR_FLAG_BASE) | AR_FLAG_NOT_READY;
        return 0;
    }
    delete g_Ar.base;
    // This resets the pointers to the server's objects as well, so ArServerFinish has to come
    // before a repeated initialisation.
    g_Ar = ArLayer{};
    g_Ar.base = new KoObject;
    g_Ar.flags |= AR_FLAG_BASE;
    g_Ar.userWord = config->userWord;
    // Clamped because it bounds a loop over the fixed voiceSlots array.
    g_Ar.scanCount = std::clamp(config->scanCount, 0, AR_VOICE_SLOTS);
    g_Ar.rate = 48000;
    g_Ar.bits = 16;
    g_Ar.flags &= ~AR_FLAG_NOT_READY;
    return 1;
}

int32_t ArSystemFinish() {
    delete g_Ar.base;
    g_Ar.base = nullptr;
    g_Ar.flags &= ~AR_FLAG_BASE;
    return 1;
}

// Needs the base from ArSystemInit and counts within the fixed arrays; otherwise it sets the
// not-ready flag and builds nothing. With the server already started, an accepted configuration
// returns 0 without its counts being applied.
int32_t ArServerInit(const ArServerConfig* config) {
    if (!config || !g_Ar.base || config->portCount < 0 || config->portCount > AR_MAX_PORTS || config->streamCount < 0 ||
        config->streamCount > AR_MAX_STREAMS) {
        g_Ar.flags |= AR_FLAG_NOT_READY;
        return AR_ERR_NOT_READY;
    }
    if (g_Ar.flags & AR_FLAG_STARTED) return 0;
    g_Ar.fadeStep = 1.0f;
    // The counts and the port map must be in place before the port loop below, since ArPortMapSet
    // checks against both.
    g_Ar.portCount = config->portCount;
    g_Ar.streamCount = config->streamCount;
    g_Ar.portMap = new ArPortMap(config->portCount);
    g_Ar.hash = new std::vector<HashRecord>[8];
    g_Ar.nodeList = new KoObject;
    g_Ar.seTable = new ArSeTable;
    ClearFetched();
    g_Ar.queue = new ArHostQueue(AR_QUEUE_CAPACITY);
    g_Ar.flags |= AR_FLAG_RUNNING;
    for (int32_t i = 0; i < g_Ar.portCount; ++i) {
        g_Ar.ports[i] = new ArPortState;
        // Ports start out mapped to themselves in group 0.
        ArPortMapSet(i, i, 0);
    }
    for (int32_t i = 0; i < g_Ar.streamCount; ++i) g_Ar.streams[i] = new ArAdxHandle;
    if (g_Ar.streamCount >= 1) {
        g_Ar.flags |= AR_FLAG_STREAMS;
    } else {
        g_Ar.flags &= ~AR_FLAG_STREAMS;
    }
    if (static_cast<uint32_t>(g_Ar.streamCount) > KoAdxGetMaxOpenFile()) {
        // Only a warning: all the configured streams are still made.
        KoPrintWarning("[Ar] warning: ADX port number is over ADX max open file.");
    }
    g_Ar.rangeTop = 0;
    g_Ar.rangeBottom = -960;
    g_Ar.flags &= ~AR_FLAG_NOT_READY;
    g_Ar.flags |= AR_FLAG_STARTED;
    return 0;
}

// Frees what ArServerInit built and clears the pointers, so a repeated call finds nothing to free.
// The base and the voice slots are left alone.
int32_t ArServerFinish() {
    g_Ar.flags = (g_Ar.flags & ~0x50u) | 0x40u;
    for (ArPortState*& port : g_Ar.ports) {
        delete port;
        port = nullptr;
    }
    for (ArAdxHandle*& stream : g_Ar.streams) {
        // What the handle holds is released while the object still exists; the delete follows.
        if (stream) ArAdxDestroyHandle(stream);
        delete stream;
        stream = nullptr;
    }
    delete[] g_Ar.hash;
    g_Ar.hash = nullptr;
    delete g_Ar.queue;
    g_Ar.queue = nullptr;
    delete g_Ar.nodeList;
    g_Ar.nodeList = nullptr;
    delete g_Ar.seTable;
    g_Ar.seTable = nullptr;
    delete g_Ar.portMap;
    g_Ar.portMap = nullptr;
    // Started, running and the streams' flag all go, so the update skips the
    // freed handles and a later start builds the server again.
    g_Ar.flags &= ~(AR_FLAG_STARTED | AR_FLAG_RUNNING | AR_FLAG_STREAMS);
    g_Ar.streamCount = 0;
    g_Ar.portCount = 0;
    return 0;
}

// Drops queued and fetched packets and halts port updates. Ports and streams stay allocated, and
// ArUpdate goes on stepping the streams.
void ArServerStop() {
    if (!(g_Ar.flags & AR_FLAG_RUNNING)) return;
    ClearFetched();
    if (g_Ar.queue) g_Ar.queue->Reset();
    g_Ar.flags &= ~AR_FLAG_RUNNING;
}

// Does nothing while the server runs, so ArServerStop has to come first.
void ArServerReset() {
    if (g_Ar.flags & AR_FLAG_RUNNING) return;
    ClearFetched();
    if (g_Ar.queue) g_Ar.queue->Reset();
    g_Ar.flags |= AR_FLAG_RESET;
}

int32_t ArIsServerRunning() { return (g_Ar.flags & AR_FLAG_RUNNING) ? 1 : 0; }

// Not ready takes precedence: after a refused ArServerInit this reports the error even if a server
// is started.
int32_t ArGetStatus() {
    if (g_Ar.flags & AR_FLAG_NOT_READY) return AR_ERR_NOT_READY;
    if (g_Ar.flags & AR_FLAG_STARTED) return 0;
    return AR_ERR_NOT_STARTED;
}

uint32_t ArGetFlags() { return g_Ar.flags; }

// Streams depend on their own flag and advance even when the server is stopped; ports need the
// running flag. The playing count is taken after the ports, so it reflects the state changes of
// this pass.
int32_t ArUpdate() {
    if (g_Ar.flags & AR_FLAG_STREAMS) {
        for (int32_t i = 0; i < g_Ar.streamCount; ++i) {
            if (g_Ar.streams[i]) g_Ar.streams[i]->Update();
        }
    }
    if (g_Ar.flags & AR_FLAG_RUNNING) {
        for (int32_t i = 0; i < g_Ar.portCount; ++i) {
            if (g_Ar.ports[i]) UpdatePort(g_Ar.ports[i]);
        }
        int32_t playing = 0;
        for (int32_t i = 0; i < g_Ar.scanCount; ++i) playing += g_Ar.voiceSlots[i].state == 3;
        g_Ar.playingCount = playing;
    }
    return 0;
}

void ArSetMasterVolume(float volume) {
    // Stored as a whole number from 0 to 127 for volumes from 0 to 1, cut rather than rounded: 0.5
    // is kept as 63 and read back as about 0.496.
    if (g_Ar.base) g_Ar.masterVolume = static_cast<int32_t>(127.0f * volume);
}
float ArGetMasterVolume() { return g_Ar.masterVolume / 127.0f; }
void ArSetPortFadeStep(float step) {
    // Zero and negative steps are ignored, since a fade would never reach its end with them.
    if (step > 0.0f) g_Ar.fadeStep = step;
}
float ArGetPortFadeStep() { return g_Ar.fadeStep; }
void ArSetDefaultVolumeRange(int16_t top, int16_t bottom) {
    g_Ar.rangeTop = top;
    g_Ar.rangeBottom = bottom;
}
void ArGetDefaultVolumeRange(int16_t* top, int16_t* bottom) {
    *top = g_Ar.rangeTop;
    *bottom = g_Ar.rangeBottom;
}
int32_t ArGetPlayingPortCount() { return g_Ar.playingCount; }
int32_t ArPortGetVoiceCount(int32_t port) {
    if (port < 0 || port >= g_Ar.portCount || !g_Ar.ports[port]) return 0;
    return g_Ar.ports[port]->voiceCount;
}
int32_t ArGetStreamCount() { return g_Ar.streamCount; }
int32_t ArGetPortCount() { return g_Ar.portCount; }

int32_t ArPort::OneShotPlayPrepare() {
    KoPrintWarning("ArPort::OneShotPlayPrepare() is not support yet...");
    return 0;
}

ArPort* ArGetPort(int32_t index) {
    if (index < 0 || index >= g_Ar.portCount) return nullptr;
    return g_Ar.ports[index];
}

// Returns a borrowed handle, or null outside the configured streams. ArServerFinish deletes the
// handles and sets the count to 0, so pointers must not be kept beyond it.
ArAdxHandle* ArGetAdxHandle(int32_t index) {
    if (index < 0 || index >= g_Ar.streamCount) return nullptr;
    return g_Ar.streams[index];
}

// --- host commands ----------------------------------------------------------------

int32_t ArPostHostCommand(const ArHostPacket* packet) {
    if (!packet) return AR_ERR_NO_PACKET;
    // A server without a queue gives the same code as a full queue.
    if (!g_Ar.queue || !g_Ar.queue->Push(*packet)) return AR_ERR_QUEUE_FULL;
    return 0;
}

int32_t ArPushHostCommand(int16_t command, uint8_t value, uint32_t size, const void* data) {
    if (!g_Ar.queue) return 0;
    ArHostPacket packet{};
    packet.command = command;
    packet.value = value;
    // The data field holds 60 bytes; more is cut, never copied past it.
    const uint32_t kept = std::min<uint32_t>(size, AR_PACKET_DATA);
    packet.size = static_cast<uint8_t>(kept);
    // With null data the size is still recorded and the data bytes stay zero.
    if (data && kept) std::memcpy(packet.data, data, kept);
    return g_Ar.queue->Push(packet) ? 1 : 0;
}

// Moves queued packets into the fetched array, replacing the previous batch. If it returns 0, that
// batch stays readable. A result of 1 means packets were taken out, though the batch may be empty
// if they were all disabled.
int32_t ArFetchHostCommands() {
    if (!g_Ar.queue || (g_Ar.flags & AR_FLAG_NO_FETCH) || g_Ar.queue->count == 0) return 0;
    const int32_t queued = g_Ar.queue->count;
    int32_t kept = 0;
    // Disabled packets do not use up room in the batch. When the batch is full, the remaining
    // packets wait in the queue for the next call.
    for (int32_t popped = 0; popped < queued && kept < AR_FETCH_MAX; ++popped) {
        const ArHostPacket packet = g_Ar.queue->Pop();
        if (packet.command == -1) {
            KoPrintDebug("[Ar] disable command packet. sec_ct = %d, pri_ct = %d\n", popped, kept);
            continue;
        }
        g_Ar.fetched[kept++] = packet;
    }
    g_Ar.fetchedCount = kept;
    return 1;
}

int32_t ArGetFetchedCount() { return g_Ar.fetchedCount; }
const ArHostPacket* ArGetFetchedPacket(int32_t index) {
    return index >= 0 && index < g_Ar.fetchedCount ? &g_Ar.fetched[index] : nullptr;
}
int32_t ArGetQueuedCount() { return g_Ar.queue ? g_Ar.queue->count : 0; }

// --- SE packages ------------------------------------------------------------------

uint32_t ArSetSePackage(const void* data, uint32_t size) {
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    // The 40-byte minimum covers the header words read below, the last of them at offset 36.
    if (!g_Ar.seTable || !bytes || size < 40 || std::memcmp(bytes, "ASPK", 4) != 0) return 0;
    // Added in 64 bits so that two large words cannot wrap to a small total. With 32 at offset 4
    // and 40 at offset 8 the total is 72, which fits one slot with one entry: 16 + 16 bytes from
    // offset 40.
    const uint64_t total = static_cast<uint64_t>(Le32(bytes + 4)) + Le32(bytes + 8);
    const uint32_t first = Le32(bytes + 8);
    const uint32_t slotCount = Le32(bytes + 36);
    if (slotCount == 0) return 0;
    // Every block must lie within the package and the package within the data.
    if (slotCount > AR_SE_MAX_SLOTS || total > size || first < 40 || first > total) {
        KoPrintWarning("[Ar] SE package refused: its blocks do not fit its size.");
        return 0;
    }
    // Built locally and handed to the table at the end, so a refusal at any point leaves the
    // packages and the selection as they were.
    SePackage package;
    package.copy.assign(bytes, bytes + total);
    package.slotCount = slotCount;
    package.groups.resize(static_cast<size_t>(slotCount) * AR_SE_GROUPS);
    package.extras.resize(slotCount);
    // Pointers are taken into the copy, not into the caller's data, which may go away after the
    // call.
    const uint8_t* base = package.copy.data();
    uint64_t at = first;
    for (uint32_t s = 0; s < slotCount; ++s) {
        if (at + 16 > total) {
            KoPrintWarning("[Ar] SE package refused: its blocks do not fit its size.");
            return 0;
        }
        const uint8_t* slot = base + at;
        const uint32_t entries = Le16(slot + 10);
        const uint32_t extraOffset = Le32(slot + 12);
        // A 16-byte slot header is followed by 16 bytes for each entry; the extra table is added
        // further down.
        uint64_t length = 16 + 16ull * entries;
        if (at + length > total) {
            KoPrintWarning("[Ar] SE package refused: its blocks do not fit its size.");
            return 0;
        }
        package.slots.push_back(slot);
        for (uint32_t e = 0; e < entries; ++e) {
            const uint8_t* entry = slot + 16 + 16 * e;
            package.groups[static_cast<size_t>(s) * AR_SE_GROUPS + (Le16(entry) & 31)].push_back(entry);
        }
        if (extraOffset != 0) {
            // The offset counts from the start of the slot. The check covers the count word, which
            // has to be readable before the table's length is known.
            if (at + extraOffset + 4 > total) {
                KoPrintWarning("[Ar] SE package refused: its blocks do not fit its size.");
                return 0;
            }
            const uint32_t n = Le32(slot + extraOffset);
            // Dividing the space left avoids an overflow from a huge count. With a total of 100, a
            // slot at 40 and an offset of 32, there are 24 bytes after the count word, so at most
            // 6 words.
            if (n > (total - at - extraOffset - 4) / 4) {
                KoPrintWarning("[Ar] SE package refused: its blocks do not fit its size.");
                return 0;
            }
            std::vector<uint32_t>& extra = package.extras[s];
            // Runs to n inclusive because the count word is stored too. A table of zero words
            // therefore still differs from no table.
            for (uint32_t i = 0; i <= n; ++i) extra.push_back(Le32(slot + extraOffset + 4 * i));
            // The next slot is expected behind this one's entries and table, so the table's n
            // words and its count word add to the distance.
            length += 4ull * n + 4;
        }
        at += length;
    }
    ArSeTable* table = g_Ar.seTable;
    package.id = table->counter;
    // Skips 0 on wrapping, since that id selects the current package.
    table->counter = table->counter == 0xFFFFFFFFu ? 1 : table->counter + 1;
    // One byte more than the 16 copied, so the name is terminated even when it fills its field.
    char name[17] = {};
    std::memcpy(name, bytes + 20, 16);
    KoPrintDebug("[Ar] Set new SE package '%s', slot num = %d.", name, static_cast<int32_t>(slotCount));
    table->packages.push_front(std::move(package));
    // Read from the list because the local package has been moved from.
    const uint32_t id = table->packages.front().id;
    ArSelectSePackage(id);
    return id;
}

// Makes a package the one that id 0 and the play requests use. The index vectors are duplicated,
// but the bytes are not: they stay with the list entry. An unknown id returns 0 and keeps the
// earlier selection.
int32_t ArSelectSePackage(uint32_t id) {
    if (!g_Ar.seTable) return 0;
    for (const SePackage& package : g_Ar.seTable->packages) {
        if (package.id != id) continue;
        g_Ar.seTable->current = SePackage{};
        g_Ar.seTable->current.id = package.id;
        g_Ar.seTable->current.slotCount = package.slotCount;
        g_Ar.seTable->current.slots = package.slots;
        g_Ar.seTable->current.groups = package.groups;
        g_Ar.seTable->current.extras = package.extras;
        g_Ar.seTable->hasCurrent = true;
        return 1;
    }
    return 0;
}

// Here id 0 removes all packages and the selection, unlike in lookups, where it means the current
// one.
void ArRemoveSePackage(uint32_t id) {
    ArSeTable* table = g_Ar.seTable;
    if (!table) return;
    if (id == 0) {
        table->packages.clear();
        table->current = SePackage{};
        table->hasCurrent = false;
        return;
    }
    for (auto it = table->packages.begin(); it != table->packages.end(); ++it) {
        if (it->id != id) continue;
        if (table->hasCurrent && table->current.id == id) {
            // Cleared before the erase below, which frees the bytes these pointers refer to.
            table->current = SePackage{};
            table->hasCurrent = false;
        }
        table->packages.erase(it);
        return;
    }
}

int32_t ArSeGetSlotCount(uint32_t id) {
    const SePackage* package = FindPackage(id);
    return package ? static_cast<int32_t>(package->slotCount) : 0;
}

uint32_t ArSeFindSlotWord(uint32_t id, uint32_t slotId) {
    const SePackage* package = FindPackage(id);
    const int32_t slot = FindSlotIndex(package, slotId);
    return slot < 0 ? 0 : Le32(package->slots[slot] + 4);
}

uint32_t ArSeGetSlotEntryCount(uint32_t id, uint32_t slotId) {
    const SePackage* package = FindPackage(id);
    const int32_t slot = FindSlotIndex(package, slotId);
    return slot < 0 ? 0 : Le16(package->slots[slot] + 10);
}

uint32_t ArSeGetSlotField(uint32_t id, uint32_t slotId) {
    const SePackage* package = FindPackage(id);
    const int32_t slot = FindSlotIndex(package, slotId);
    return slot < 0 ? 0 : Le16(package->slots[slot] + 8);
}

const uint32_t* ArSeGetExtraTable(uint32_t id, uint32_t slotId) {
    const SePackage* package = FindPackage(id);
    const int32_t slot = FindSlotIndex(package, slotId);
    if (slot < 0 || package->extras[slot].empty()) return nullptr;
    // Steps over the count word, so the caller gets the first value. The memory belongs to the
    // package, and for id 0 it goes with the next selection or removal.
    return package->extras[slot].data() + 1;
}

int32_t ArSeGetEntryValue(const ArSeRequest* request) {
    const SePackage* package = FindPackage(0);
    if (!request || !package) return -1;
    const int32_t slot = FindSlotIndex(package, request->slotId);
    // The key serves as a position in the slot's entry array here, so it is checked against the
    // entry count rather than matched with the entries' own keys.
    if (slot < 0 || request->key >= Le16(package->slots[slot] + 10)) return -1;
    return Le16(package->slots[slot] + 16 + 16 * request->key + 6);
}

void ArSeSetVoiceSlotCount(int32_t count) {
    if (g_Ar.seTable && count >= 0 && count <= AR_VOICE_SLOTS) g_Ar.seTable->voiceSlotCount = count;
}

int32_t ArSeGetVoiceSlotCount() { return g_Ar.seTable ? g_Ar.seTable->voiceSlotCount : 0; }

int32_t ArSeGetVoiceSlotPriority(int32_t slot) {
    // A free slot gives -1, because 0 is a possible priority.
    if (!g_Ar.seTable || slot < 0 || slot >= AR_VOICE_SLOTS || g_Ar.seTable->slots[slot].serial == 0) return -1;
    return g_Ar.seTable->slots[slot].priority;
}

int32_t ArSeGetVoiceSlotState(int32_t slot) {
    if (!g_Ar.seTable || slot < 0 || slot >= AR_VOICE_SLOTS) return 0;
    const SeVoiceSlot& s = g_Ar.seTable->slots[slot];
    if (s.serial == 0) return 0;
    // The play word outranks the hold word. An occupied slot with neither set gives 0, the same as
    // a free one.
    return s.play ? 1 : s.hold ? 2 : 0;
}

int32_t ArSeGetRequestState(const ArSeRequest* request) {
    if (!request || !g_Ar.seTable || request->voiceSlot < 0 || request->voiceSlot >= AR_VOICE_SLOTS) return 0;
    // A differing serial means that the slot was freed or taken by another request, whose state
    // must not be reported here.
    if (g_Ar.seTable->slots[request->voiceSlot].serial != request->serial) return 0;
    return ArSeGetVoiceSlotState(request->voiceSlot);
}

void ArSeRefresh() {
    const SePackage* package = FindPackage(0);
    if (!package || !g_Ar.hash) return;
    for (const uint8_t* slot : package->slots) {
        const uint32_t key = Le32(slot + 4);
        for (const HashRecord& record : g_Ar.hash[key % 8]) {
            if (record.key == key) break;
        }
    }
}

// Finds the entry in the selected package and gives the request a voice slot: its own if it still
// holds one, else a free one, else one of lower priority. On success the request receives slot and
// serial, which the later stop and state calls need. If nothing fits, its slot is set to -1 and
// the result is 0.
int32_t ArSePlay(ArSeRequest* request) {
    ArSeTable* table = g_Ar.seTable;
    if (!request || !table) return 0;
    const uint8_t* entry = FindEntry(FindPackage(0), request->slotId, request->key);
    if (!entry) {
        request->voiceSlot = -1;
        return 0;
    }
    const uint8_t priority = entry[7];
    const int32_t n = table->voiceSlotCount;
    // Slot number and serial must both match. A slot passed on since then has another serial, and
    // the request is treated as new.
    if (request->voiceSlot >= 0 && request->voiceSlot < n && table->slots[request->voiceSlot].serial != 0 &&
        table->slots[request->voiceSlot].serial == request->serial) {
        SeVoiceSlot& slot = table->slots[request->voiceSlot];
        if (slot.play || slot.third) return 1;
        if (slot.hold) ArSeStop(request);
        VoiceStart(request->voiceSlot);
        return 1;
    }
    int32_t chosen = -1;
    for (int32_t i = 0; i < n && chosen < 0; ++i) {
        if (table->slots[i].serial == 0) {
            chosen = i;
            table->slots[i].start = 0;
        }
    }
    if (chosen < 0) {
        for (int32_t i = 0; i < n; ++i) {
            // Takes the lowest priority strictly below the new one, the first of equals. With
            // priorities 5, 3, 3 and a new sound of 4, slot 1 is chosen; a new sound of 3 finds
            // none.
            if (table->slots[i].priority < priority &&
                (chosen < 0 || table->slots[i].priority < table->slots[chosen].priority)) {
                chosen = i;
            }
        }
    }
    if (chosen < 0) {
        request->voiceSlot = -1;
        return 0;
    }
    SeVoiceSlot& slot = table->slots[chosen];
    slot = SeVoiceSlot{};
    slot.priority = priority;
    slot.serial = table->serialCounter++;
    // Serial 0 marks a free slot, so the counter skips it when it wraps.
    if (table->serialCounter == 0) table->serialCounter = 1;
    VoiceStart(chosen);
    request->voiceSlot = chosen;
    request->serial = slot.serial;
    return 1;
}

void ArSeStop(ArSeRequest* request) {
    ArSeTable* table = g_Ar.seTable;
    if (!request || !table || request->voiceSlot < 0 || request->voiceSlot >= AR_VOICE_SLOTS) return;
    SeVoiceSlot& slot = table->slots[request->voiceSlot];
    // A request whose slot has passed to another must not stop the new owner. It is then left
    // unchanged.
    if (slot.serial == 0 || slot.serial != request->serial) return;
    VoiceStop(request->voiceSlot);
    slot = SeVoiceSlot{};
    request->voiceSlot = -1;
    request->serial = 0;
}

// The limit itself is included: with 3, sounds of priority 3 and lower stop and those of 4 go on.
// The requests are not told, but their serials no longer match the cleared slots.
void ArSeStopBelow(uint8_t priority) {
    if (!g_Ar.seTable) return;
    for (int32_t i = 0; i < AR_VOICE_SLOTS; ++i) {
        SeVoiceSlot& slot = g_Ar.seTable->slots[i];
        if (slot.serial != 0 && slot.priority <= priority) {
            VoiceStop(i);
            slot = SeVoiceSlot{};
        }
    }
}

void ArSeStopAll() {
    if (!g_Ar.seTable) return;
    // Covers the whole array, because slots above a lowered voice slot count may still be taken.
    for (int32_t i = 0; i < AR_VOICE_SLOTS; ++i) {
        VoiceStop(i);
        g_Ar.seTable->slots[i] = SeVoiceSlot{};
    }
}

// --- port map ---------------------------------------------------------------------

void ArPortMapSet(int32_t port, int32_t index, int32_t group) {
    ArPortMap* map = g_Ar.portMap;
    if (!map || port < 0 || port >= static_cast<int32_t>(map->index.size()) || group < 0 || group > 2) return;
    // Group 0 refers to ports and group 2 to streams. Group 1 has a limit of 0, so no index is
    // accepted for it. A refused call leaves the earlier mapping in place.
    const int32_t limit = group == 0 ? g_Ar.portCount : group == 2 ? g_Ar.streamCount : 0;
    if (index < 0 || index >= limit) return;
    map->index[port] = index;
    map->group[port] = static_cast<int16_t>(group);
}

// The result -1 covers both a port outside the map and one that was never mapped.
int32_t ArPortMapGetIndex(int32_t port) {
    ArPortMap* map = g_Ar.portMap;
    if (!map || port < 0 || port >= static_cast<int32_t>(map->index.size())) return -1;
    return map->index[port];
}

int32_t ArPortMapGetGroup(int32_t port) {
    ArPortMap* map = g_Ar.portMap;
    if (!map || port < 0 || port >= static_cast<int32_t>(map->group.size())) return -1;
    return map->group[port];
}
