#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/baseboard_device.h"
#include "platform/image_file.h"
#include "platform/jvs_bus_sim.h"

// Settings of the software baseboard, given by its creator.
struct PlatformSoftwareBaseboardSettings {
    // Version the driver reports. Below 0x150000 the board speaks only the
    // older host-command protocol; below 0x1000000 it has no shared-buffer
    // allocation of its own (the caller keeps the shared area's free list).
    uint32_t driverVersion = 0x01000000;
    // The SRAM file, 256 KB, made (zero-filled) when missing or empty.
    std::string sramPath = "../nvram/sram.bin";
    // SRAM writes go to the file through a writer thread (in order, synced)
    // instead of reaching the disk before the copy returns.
    bool writeBehind = false;
    // JVS nodes on the bus, 0 to 3.
    int jvsNodeCount = 1;
};

// The software backend of the baseboard driver. It answers the version
// request, command and acknowledgement records (or, for an older driver, the
// host-command protocol), shared buffers in a 512 KB shared area, SRAM copies
// (at most 1,024 bytes per call, written through to the SRAM file at once
// and synced before the copy returns, or with write-behind queued in order)
// and the commands firmware information (0x120), JVS sense (0x210) and JVS
// send (0x220) over a simulated JVS bus. Commands complete at once, except
// JVS sends answered by a node with the late-reply fault. A wait for readable
// data returns at once: nothing arrives later but what polls release.
// One descriptor may be open at a time. Thread-safe.
class PlatformSoftwareBaseboard : public PlatformBaseboardDevice {
public:
    explicit PlatformSoftwareBaseboard(const PlatformSoftwareBaseboardSettings& settings);
    ~PlatformSoftwareBaseboard() override;

    int Open(const char* path, int flags) override;
    int Ioctl(int fd, unsigned long request, uintptr_t argument) override;
    ssize_t Read(int fd, void* buffer, size_t size) override;
    ssize_t Write(int fd, const void* data, size_t size) override;
    int WaitReadable(int fd, int64_t timeoutMicroseconds) override;
    int Close(int fd) override;

    // The simulated JVS bus (inputs, faults, request log).
    PlatformJvsBusSim& JvsBus() { return m_Bus; }

    // SRAM contents (opening the SRAM file if needed); empty when the file
    // cannot be used.
    std::vector<uint8_t> GetSramImage();
    // Writes bytes into the SRAM and through to its file, past the fault
    // hook; false when out of range or the file cannot be written.
    bool SetSramBytes(uint32_t offset, const void* data, size_t size);
    // Waits until every SRAM write is on disk (at once without write-behind);
    // false when one failed.
    bool FlushSram() { return m_SramFile.Flush(); }
    // Fault hook: SRAM writes stop after `bytes` more bytes have landed (the
    // write that crosses the limit lands in part and fails, as do all later
    // ones) until cleared; a negative count clears it.
    void SetSramWriteFault(int64_t bytes);
    bool SramWriteFaultHit() const;

    // Keeps the older protocol's host-command area busy (status negative).
    void SetHostAreaBusy(bool busy);

    // Commands the simulation does not run (the firmware's own, whose
    // meaning belongs to the driver) are refused, as a board without them
    // would. With an answer set they complete at once with that result
    // instead, so tests can see what a caller sends; a null answer restores
    // the refusal.
    void SetOtherCommandResult(const int32_t* result);
    // The newest 256 command records sent (either protocol), oldest first.
    std::vector<CbbCommandRecord> GetCommandLog() const;

    // Call counters: ioctls by request code (failed ones included), waits
    // for readable data, and the newest 4,096 SRAM copies in order.
    struct SramTransfer {
        bool write;
        uint32_t offset;
        uint32_t size;
    };
    uint64_t GetIoctlCount(unsigned long request) const;
    uint64_t GetTotalIoctlCount() const;
    uint64_t GetWaitCount() const;
    std::vector<SramTransfer> GetSramTransfers() const;
    void ResetCounters();

private:
    struct Result {
        bool completed = false;
        int32_t result = 0;
        uint32_t values[6] = {};
        int pollsLeft = 0;  // polls before a late result completes
    };
    struct HostReply {
        CbbCommandRecord record;
        int waitsLeft = 0;
    };

    bool OpenSramLocked();
    bool SramWriteLocked(uint32_t offset, const uint8_t* data, uint32_t size);
    int CommandLocked(const CbbCommandRecord& command, Result* result);
    int JvsSendLocked(const CbbCommandRecord& command, Result* result);
    void FirmInfoLocked(const CbbCommandRecord& command, Result* result);
    int AckLocked(CbbAckRecord* ack);
    int SramCopyLocked(unsigned long request, const CbbSramCopyRecord* record);
    int ShmAllocLocked(uint32_t* inOut);
    int ShmFreeLocked(uint32_t handle);
    int HostWriteLocked(const CbbCommandRecord* record);
    int HostReadLocked(CbbCommandRecord* record);
    bool NewCommands() const { return m_Settings.driverVersion >> 16 >= 0x15; }
    bool DriverShm() const { return m_Settings.driverVersion >> 16 >= 0x100; }

    PlatformSoftwareBaseboardSettings m_Settings;
    PlatformJvsBusSim m_Bus;

    mutable std::mutex m_Mutex;
    int m_Fd = -1;
    std::vector<uint8_t> m_Shared;             // the shared area
    uint32_t m_Position = 0;                   // read and write pointer in the shared area
    std::map<uint32_t, uint32_t> m_ShmBlocks;  // driver-allocated buffers: offset -> size
    std::map<uint32_t, Result> m_Pending;      // request id -> result
    uint32_t m_NextId = 1;
    std::deque<HostReply> m_HostReplies;
    bool m_HostBusy = false;
    bool m_AnswerOthers = false;
    int32_t m_OtherResult = 0;
    std::deque<CbbCommandRecord> m_CommandLog;

    PlatformImageFile m_SramFile;
    std::vector<uint8_t> m_Sram;
    int64_t m_SramFaultBytes = -1;
    bool m_SramFaultHit = false;

    std::map<unsigned long, uint64_t> m_IoctlCounts;
    uint64_t m_WaitCount = 0;
    std::deque<SramTransfer> m_SramTransfers;
};
