/*
 * Matches commands to replies through a table of slots: the slot number travels in the top byte of
 * the command word and comes back in the reply. bcWriteHostCommand claims a slot, bcFdRead files
 * whichever reply arrives, and bcWaitAckOld collects it and frees the slot. The print helper is
 * separate and can be called without the command lock.
 */
#include "board/bc_cmd_old.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "board/bc_lib.h"

const char bcCmdOldVersionText[] = "bcCmdOld Ver.0.17 Build:" __DATE__ " " __TIME__;

namespace {

constexpr int SLOT_COUNT = 128;
constexpr int SLOTS_PER_RANGE = 64;
constexpr uint32_t HIGH_RANGE_CODE = 0x1000;
constexpr int64_t HOST_BUSY_LIMIT_US = 5000;
constexpr int64_t REPLY_WAIT_US = 10 * 1000000;
constexpr int ERROR_HOST_BUSY = -21;
constexpr int ERROR_BAD_SLOT = -22;

// Atomic because bcLog also runs outside the command lock, as in bcWaitAck's check of the id.
std::atomic<uint32_t> g_LogLevel{0};

// The older protocol's slot table; used only under the command lock that
// bcSendBaseCommand and bcWaitAck hold.
struct HostSlots {
    CbbCommandRecord reply[SLOT_COUNT];
    int64_t sendTime[SLOT_COUNT];
    // Set from the send until bcWaitAckOld collects the reply; ready covers only the time between
    // arrival and collection.
    bool busy[SLOT_COUNT];
    bool ready[SLOT_COUNT];
};
HostSlots g_Slots;

}  // namespace

void bcLog(uint32_t mask, const char* format, ...) {
    if ((mask & g_LogLevel.load()) == 0) return;
    char text[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    std::printf("(BC):%s", text);
    std::fflush(stdout);
}

uint32_t bcSetLogLevel(uint32_t level) { return g_LogLevel.exchange(level); }

void bcResetHostSlots() { std::memset(&g_Slots, 0, sizeof(g_Slots)); }

int bcWriteHostCommand(const CbbCommandRecord* record) {
    PlatformBaseboardDevice* device = bcGetDevice();
    const int fd = bcGetDeviceFd();
    if (device == nullptr || fd < 0) return -1;

    const int64_t start = bcNowMicroseconds();
    for (;;) {
        int32_t status = -1;
        if (device->Ioctl(fd, CBB_IOCTL_HOST_STATUS, reinterpret_cast<uintptr_t>(&status)) == 0 && status >= 0) break;
        if (bcElapsedMicroseconds(start) >= HOST_BUSY_LIMIT_US) return ERROR_HOST_BUSY;
    }

    const uint32_t code = record->word[0];
    const int first = code < HIGH_RANGE_CODE ? 0 : SLOTS_PER_RANGE;
    int slot = -1;
    for (int i = first; i < first + SLOTS_PER_RANGE; ++i) {
        if (!g_Slots.busy[i]) {
            slot = i;
            break;
        }
    }
    // Waiting here would hold the command lock against the very waits that
    // free slots, so a full range fails the send.
    if (slot < 0) {
        bcLog(1, "[%s] no free slot for %08X\n", "bcWriteHostCommand", code);
        return -1;
    }
    g_Slots.busy[slot] = true;

    CbbCommandRecord host = *record;
    // Bit 31 is set, the slot takes bits 24 to 30 and the code keeps the low 24 bits: slot 5 with
    // code 0x220 gives 0x85000220. bcFdRead gets the 5 back by masking with 0x7F, which also keeps
    // the index within the table.
    host.word[0] = 0x80000000u | static_cast<uint32_t>(slot) << 24 | (code & 0xFFFFFFu);
    if (device->Ioctl(fd, CBB_IOCTL_HOST_WRITE, reinterpret_cast<uintptr_t>(&host)) != 0) {
        // Without an accepted request no reply would come to free the slot.
        g_Slots.busy[slot] = false;
        return -1;
    }
    g_Slots.sendTime[slot] = bcNowMicroseconds();
    return slot;
}

void bcFdRead() {
    PlatformBaseboardDevice* device = bcGetDevice();
    const int fd = bcGetDeviceFd();
    if (device == nullptr || fd < 0) return;
    if (device->WaitReadable(fd, REPLY_WAIT_US) != 1) return;
    CbbCommandRecord reply;
    if (device->Ioctl(fd, CBB_IOCTL_HOST_READ, reinterpret_cast<uintptr_t>(&reply)) != 0) return;
    const int slot = static_cast<int>((reply.word[0] >> 24) & 0x7F);
    // The reply may belong to another request than the one being waited for; it stays here until
    // that slot's own wait.
    g_Slots.reply[slot] = reply;
    g_Slots.ready[slot] = true;
}

int bcWaitAckOld(int slot, uint32_t* out, uint32_t flags) {
    if (slot < 0 || slot >= SLOT_COUNT) return ERROR_BAD_SLOT;
    const uint32_t wanted = flags & 7;
    const uint32_t count = wanted >= 2 && wanted <= 6 ? wanted : 1;
    int result = 0;
    do {
        // Waits up to 10 s for data even when BC_WAIT_POLL is set; that flag only limits the loop
        // to one pass.
        bcFdRead();
        if (g_Slots.ready[slot]) {
            CbbCommandRecord& entry = g_Slots.reply[slot];
            result = static_cast<int32_t>(entry.word[1]);
            if (out != nullptr) std::memcpy(out, entry.word + 2, count * sizeof(uint32_t));
            g_Slots.busy[slot] = false;
            g_Slots.ready[slot] = false;
            entry.word[0] = 0;
        }
    } while (result == 0 && (flags & BC_WAIT_POLL) == 0);
    return result;
}
