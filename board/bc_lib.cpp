/*
 * Opens the baseboard driver, picks the protocol from its version and carries commands over it.
 * bcSendBaseCommand hands a record to the driver and bcWaitAck asks for its result, or both pass
 * the work to the slot protocol of older drivers. They share g_Lib and run under one mutex, so a
 * wait without BC_WAIT_POLL keeps other threads from sending until it ends. bcLibInit has to
 * succeed first; until then sends and waits fail at the descriptor check.
 */
#include "board/bc_lib.h"
#include "platform/monotonic_clock.h"

#include <atomic>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <mutex>

#include "board/bc_cmd_old.h"
#include "board/bc_shm.h"

const char bcLibVersionText[] = "bcLib Ver.0.40 Build:" __DATE__ " " __TIME__;

namespace {

constexpr uint32_t VERSION_NEW_SHM = 0x100;  // upper 16 bits of 0x1000000
constexpr uint32_t VERSION_NEW_CMD = 0x15;   // upper 16 bits of 0x150000
constexpr int64_t CLEANUP_WAIT_US = 200000;  // per pending-data wait
constexpr int ERROR_BAD_ACK = -11;

struct BcLibState {
    PlatformBaseboardDevice* device = nullptr;
    // Negative means closed; sends and waits test it before they touch device.
    int fd = -1;
    uint32_t version = 0;
    bool newShm = false;
    bool newCmd = false;
};

BcLibState g_Lib;
// Held for a whole send or acknowledgement wait (the older protocol's slot
// table lives under it too).
std::mutex g_CommandMutex;
std::atomic<BcClockFunction> g_Clock{nullptr};

void CloseDevice() {
    if (g_Lib.fd >= 0 && g_Lib.device != nullptr) g_Lib.device->Close(g_Lib.fd);
    // Restoring the defaults also clears the version and both protocol flags, so a later bcLibInit
    // starts afresh.
    g_Lib = BcLibState();
}

}  // namespace

int bcLibInit() {
    if (g_Lib.fd >= 0) {
        bcLog(1, "[%s] already open\n", "bcLibInit");
        return 0;
    }
    PlatformBaseboardDevice* device = PlatformGetBaseboardDevice();
    if (device == nullptr) return 0;
    const int fd = device->Open(CBB_DEVICE_PATH, O_RDWR);
    if (fd < 0) return 0;
    g_Lib.device = device;
    g_Lib.fd = fd;

    uint8_t bytes[4] = {0, 0, 0, 0};
    uint32_t version = 0;
    if (device->Ioctl(fd, CBB_IOCTL_GET_VERSION, reinterpret_cast<uintptr_t>(bytes)) == 0) {
        // Byte 0 is the most significant: 00 15 00 00 gives 0x150000. If the request fails the
        // version stays 0, which selects the older protocol.
        version = static_cast<uint32_t>(bytes[0]) << 24 | static_cast<uint32_t>(bytes[1]) << 16 |
                  static_cast<uint32_t>(bytes[2]) << 8 | bytes[3];
    }
    g_Lib.version = version;
    bcChangeDriverInterface(version);

    if (!bcShmInit()) {
        CloseDevice();
        return 0;
    }
    // Drivers with new shared memory get no host start request; the others must accept it, or
    // shared memory and the device are closed again.
    if (g_Lib.newShm) return 1;
    if (device->Ioctl(fd, CBB_IOCTL_HOST_START, 0) != 0) {
        bcShmExit();
        CloseDevice();
        return 0;
    }
    bcCleanUpTargetCommandArea();
    return 1;
}

int bcLibExit() {
    CloseDevice();
    bcShmExit();
    return 1;
}

void bcChangeDriverInterface(uint32_t version) {
    // Only the upper half counts: 0x14FFFF gives 0x14 and stays on the older commands, 0x150000
    // gives 0x15 and gets the new ones.
    const uint32_t upper = version >> 16;
    g_Lib.newShm = upper >= VERSION_NEW_SHM;
    g_Lib.newCmd = upper >= VERSION_NEW_CMD;
    bcResetHostSlots();
    if (!g_Lib.newCmd) bcCleanUpTargetCommandArea();
}

void bcCleanUpTargetCommandArea() {
    if (g_Lib.newCmd || g_Lib.fd < 0) return;
    while (g_Lib.device->WaitReadable(g_Lib.fd, CLEANUP_WAIT_US) == 1) {
        CbbCommandRecord record;
        // A record that cannot be read would keep the device readable forever.
        if (g_Lib.device->Ioctl(g_Lib.fd, CBB_IOCTL_HOST_READ, reinterpret_cast<uintptr_t>(&record)) != 0) break;
    }
}

uint32_t bcGetDriverVersion() { return g_Lib.version; }

int bcSendBaseCommand(const CbbCommandRecord* record) {
    if (record == nullptr) return -1;
    std::lock_guard<std::mutex> lock(g_CommandMutex);
    if (g_Lib.fd < 0) return -1;
    if (!g_Lib.newCmd) return bcWriteHostCommand(record);
    // The driver writes its answer into the record, so the caller's const one is copied. Bit 31
    // marks acceptance and the other bits are the id: 0x80000012 returns 0x12.
    CbbCommandRecord copy = *record;
    if (g_Lib.device->Ioctl(g_Lib.fd, CBB_IOCTL_COMMAND, reinterpret_cast<uintptr_t>(&copy)) != 0) return -1;
    if ((copy.word[0] & 0x80000000u) == 0) return -1;
    return static_cast<int>(copy.word[0] & 0x7FFFFFFFu);
}

int bcWaitAck(int id, uint32_t* out, uint32_t flags) {
    if (id < 0) {
        bcLog(1, "[%s] ID=%08X\n", "bcWaitAck", static_cast<unsigned>(id));
        return ERROR_BAD_ACK;
    }
    std::lock_guard<std::mutex> lock(g_CommandMutex);
    if (g_Lib.fd < 0) return ERROR_BAD_ACK;
    if (!g_Lib.newCmd) return bcWaitAckOld(id, out, flags);
    const uint32_t wanted = flags & 7;
    const uint32_t count = wanted >= 2 && wanted <= 6 ? wanted : 1;
    for (;;) {
        CbbAckRecord ack;
        std::memset(&ack, 0, sizeof(ack));
        ack.word[0] = static_cast<uint32_t>(id);
        if (g_Lib.device->Ioctl(g_Lib.fd, CBB_IOCTL_ACK, reinterpret_cast<uintptr_t>(&ack)) != 0) {
            return ERROR_BAD_ACK;
        }
        int result = 0;
        // With bit 31 clear the command is still pending, so the result stays 0 and the loop asks
        // again at once unless BC_WAIT_POLL is set.
        if (ack.word[0] & 0x80000000u) {
            result = static_cast<int32_t>(ack.word[1]);
            if (out != nullptr) std::memcpy(out, ack.word + 2, count * sizeof(uint32_t));
        }
        if ((flags & BC_WAIT_POLL) || result != 0) return result;
    }
}

bool bcIsNewSharedMemory() { return g_Lib.newShm; }
bool bcIsNewCommandProtocol() { return g_Lib.newCmd; }
int bcGetDeviceFd() { return g_Lib.fd; }
PlatformBaseboardDevice* bcGetDevice() { return g_Lib.device; }

void bcSetClock(BcClockFunction clock) { g_Clock.store(clock); }

int64_t bcNowMicroseconds() {
    // Loaded once, so that a bcSetClock(nullptr) on another thread can't make the pointer null
    // between the test and the call.
    BcClockFunction clock = g_Clock.load();
    if (clock != nullptr) return clock();
    return PlatformMonotonicUsec();
}

int64_t bcElapsedMicroseconds(int64_t start) {
    const int64_t now = bcNowMicroseconds();
    // A clock that went back must end a wait, not stretch it.
    if (now < start) return std::numeric_limits<int64_t>::max();
    return now - start;
}
