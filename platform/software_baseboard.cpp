/*
 * Answers the calls of a baseboard device driver (open, ioctl, read, write, wait) in software,
 * over a shared memory area, a file-backed SRAM image and a simulated JVS bus. A caller puts
 * request bytes into the shared area and issues a command. The result is then collected in one of
 * two ways, by acknowledging an id or by waiting for and reading a queued host reply, and
 * NewCommands() decides which of the two is accepted. Methods ending in Locked expect m_Mutex to
 * be held already, and calling a public method from one would deadlock.
 */
#include "platform/software_baseboard.h"
#include "platform/image_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The descriptor handed out; only this backend ever sees it again.
constexpr int SOFTWARE_FD = 1000;
// Bit 31 marks an accepted or finished request, so ids must stay within the low 31 bits.
constexpr uint32_t ACCEPTED = 0x80000000u;
// Largest byte count a single SRAM read or write request may carry; longer ones fail with EINVAL.
constexpr uint32_t MAX_SRAM_CHUNK = 1024;
// The allocator hands out nothing below this offset, so allocated blocks never overlap the first
// 4096 bytes of the shared area.
constexpr uint32_t SHM_FIRST_OFFSET = 4096;
constexpr size_t PENDING_LIMIT = 1024;
constexpr size_t COMMAND_LOG_LIMIT = 256;
constexpr size_t TRANSFER_LOG_LIMIT = 4096;

// Results of a JVS send as the board reports them.
constexpr int32_t JVS_TIMEOUT = -1;
// Reported when the reply exceeds the caller's capacity; nothing is copied then, not even a
// truncated part.
constexpr int32_t JVS_REPLY_TOO_LONG = -2;

// Firmware information block: the identification text and the version
// record that the operating-system information reads, the latter stored as
// a big-endian word as the board keeps it.
constexpr uint32_t FIRM_INFO_SIZE = 1024;
// Fifteen characters, copied without their terminator; the zeroed block supplies the ending zero.
constexpr const char* FIRM_ID = "SOFTWARE-BASEBD";
constexpr uint8_t FIRM_VERSION[4] = {0x01, 0x00, 0x00, 0x00};

// Sets errno and yields -1 in one expression, so each error path can report the way a system call
// does.
int Fail(int error) {
    errno = error;
    return -1;
}

}  // namespace

// The node count is clamped before the bus is built, so a negative or oversized setting still
// gives a valid bus.
PlatformSoftwareBaseboard::PlatformSoftwareBaseboard(const PlatformSoftwareBaseboardSettings& settings)
    : m_Settings(settings), m_Bus(std::clamp(settings.jvsNodeCount, 0, PLATFORM_JVS_MAX_NODES)) {
    m_Shared.assign(CBB_SHARED_AREA_SIZE, 0);
}

PlatformSoftwareBaseboard::~PlatformSoftwareBaseboard() { m_SramFile.Close(); }

// Opens the SRAM file on first need and returns at once when it is already open. SRAM requests and
// the test accessors come through here too, so the image can be used before the device is opened
// and after it is closed.
bool PlatformSoftwareBaseboard::OpenSramLocked() {
    if (m_SramFile.IsOpen()) return true;
    return m_SramFile.Open(m_Settings.sramPath.c_str(), CBB_SRAM_SIZE, 0, "software baseboard", m_Settings.writeBehind,
                           &m_Sram);
}

int PlatformSoftwareBaseboard::Open(const char* path, int /*flags*/) {
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (path == nullptr || std::strcmp(path, CBB_DEVICE_PATH) != 0) return Fail(ENOENT);
    // Only one descriptor exists at a time; a second open fails until Close resets m_Fd.
    if (m_Fd >= 0) return Fail(EBUSY);
    if (!OpenSramLocked()) return Fail(EIO);
    m_Fd = SOFTWARE_FD;
    m_Position = 0;
    return m_Fd;
}

int PlatformSoftwareBaseboard::Close(int fd) {
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (fd < 0 || fd != m_Fd) return Fail(EBADF);
    // The driver drops what the closing process had in flight.
    m_Fd = -1;
    // Shared memory contents, the SRAM file and the id counter survive a close; only allocations
    // and outstanding results go.
    m_ShmBlocks.clear();
    m_Pending.clear();
    m_HostReplies.clear();
    return 0;
}

int PlatformSoftwareBaseboard::Ioctl(int fd, unsigned long request, uintptr_t argument) {
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (fd < 0 || fd != m_Fd) return Fail(EBADF);
    // Counted before the request is examined, so unsupported and failing requests are included
    // too.
    ++m_IoctlCounts[request];
    switch (request) {
        case CBB_IOCTL_GET_VERSION: {
            auto* bytes = reinterpret_cast<uint8_t*>(argument);
            const uint32_t version = m_Settings.driverVersion;
            // The version goes out most significant byte first: 0x01020304 is stored as 1, 2, 3,
            // 4, whatever the host's byte order.
            bytes[0] = static_cast<uint8_t>(version >> 24);
            bytes[1] = static_cast<uint8_t>(version >> 16);
            bytes[2] = static_cast<uint8_t>(version >> 8);
            bytes[3] = static_cast<uint8_t>(version);
            return 0;
        }
        case CBB_IOCTL_COMMAND: {
            if (!NewCommands()) return Fail(ENOTTY);
            auto* record = reinterpret_cast<CbbCommandRecord*>(argument);
            Result result;
            if (CommandLocked(*record, &result) < 0) {
                // A refused command is no ioctl failure: the call returns 0 and a zero word tells
                // the caller that no id was given.
                record->word[0] = 0;
                return 0;
            }
            const uint32_t id = m_NextId;
            // Wraps from 0x7FFFFFFF to 1, keeping bit 31 free for ACCEPTED and passing over id 0.
            m_NextId = m_NextId >= 0x7FFFFFFFu ? 1 : m_NextId + 1;
            m_Pending[id] = result;
            // Requests nobody asks about again must not pile up.
            if (m_Pending.size() > PENDING_LIMIT) m_Pending.erase(m_Pending.begin());
            record->word[0] = ACCEPTED | id;
            return 0;
        }
        case CBB_IOCTL_ACK:
            if (!NewCommands()) return Fail(ENOTTY);
            return AckLocked(reinterpret_cast<CbbAckRecord*>(argument));
        case CBB_IOCTL_SHM_ALLOC:
            if (DriverShm()) return ShmAllocLocked(reinterpret_cast<uint32_t*>(argument));
            return Fail(ENOTTY);
        case CBB_IOCTL_SHM_FREE:
            if (DriverShm()) return ShmFreeLocked(static_cast<uint32_t>(argument));
            return Fail(ENOTTY);
        case CBB_IOCTL_SEEK:
            // Keeps the position strictly inside the area; Read and Write rely on it never
            // exceeding the size when they subtract.
            if (argument >= CBB_SHARED_AREA_SIZE) return Fail(EINVAL);
            m_Position = static_cast<uint32_t>(argument);
            return 0;
        case CBB_IOCTL_SRAM_READ:
        case CBB_IOCTL_SRAM_WRITE:
            return SramCopyLocked(request, reinterpret_cast<const CbbSramCopyRecord*>(argument));
        case CBB_IOCTL_HOST_START:
            // Depends on DriverShm(), unlike the other host requests, which depend on
            // NewCommands().
            return DriverShm() ? Fail(ENOTTY) : 0;
        case CBB_IOCTL_HOST_STATUS:
            if (NewCommands()) return Fail(ENOTTY);
            *reinterpret_cast<int32_t*>(argument) = m_HostBusy ? -1 : 0;
            return 0;
        case CBB_IOCTL_HOST_WRITE:
            if (NewCommands()) return Fail(ENOTTY);
            return HostWriteLocked(reinterpret_cast<const CbbCommandRecord*>(argument));
        case CBB_IOCTL_HOST_READ:
            if (NewCommands()) return Fail(ENOTTY);
            return HostReadLocked(reinterpret_cast<CbbCommandRecord*>(argument));
        default:
            return Fail(ENOTTY);
    }
}

// Runs a command; -1 when the board does not take it.
int PlatformSoftwareBaseboard::CommandLocked(const CbbCommandRecord& command, Result* result) {
    // Logged before dispatch, so refused commands appear as well. Host writes are logged with the
    // slot bits already stripped from the first word.
    m_CommandLog.push_back(command);
    if (m_CommandLog.size() > COMMAND_LOG_LIMIT) m_CommandLog.pop_front();
    switch (command.word[0]) {
        case CBB_CMD_FIRM_INFO:
            FirmInfoLocked(command, result);
            return 0;
        case CBB_CMD_JVS_SENSE:
            result->completed = true;
            result->result = 1;
            result->values[0] = static_cast<uint32_t>(m_Bus.Sense());
            return 0;
        case CBB_CMD_JVS_SEND:
            return JvsSendLocked(command, result);
        default:
            // Unknown commands are refused unless a test has set a fixed answer through
            // SetOtherCommandResult.
            if (!m_AnswerOthers) return -1;
            result->completed = true;
            result->result = m_OtherResult;
            return 0;
    }
}

// Null goes back to refusing unknown commands; otherwise the value is copied, so the pointer need
// not outlive the call.
void PlatformSoftwareBaseboard::SetOtherCommandResult(const int32_t* result) {
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_AnswerOthers = result != nullptr;
    m_OtherResult = result ? *result : 0;
}

std::vector<CbbCommandRecord> PlatformSoftwareBaseboard::GetCommandLog() const {
    std::lock_guard<std::mutex> lock(m_Mutex);
    return std::vector<CbbCommandRecord>(m_CommandLog.begin(), m_CommandLog.end());
}

void PlatformSoftwareBaseboard::FirmInfoLocked(const CbbCommandRecord& command, Result* result) {
    const uint32_t handle = command.word[1];
    const uint32_t size = std::min(command.word[2], FIRM_INFO_SIZE);
    result->completed = true;
    // Comparing size with the room left after handle avoids the wraparound that handle + size
    // could suffer. A bad range still completes the command, with result -1.
    if (handle >= CBB_SHARED_AREA_SIZE || size > CBB_SHARED_AREA_SIZE - handle) {
        result->result = -1;
        return;
    }
    uint8_t block[FIRM_INFO_SIZE] = {};
    // Reverses the version bytes: {1, 0, 0, 0} lands at offsets 36 to 39 as 0, 0, 0, 1.
    for (int i = 0; i < 4; ++i) block[36 + i] = FIRM_VERSION[3 - i];
    std::memcpy(block + 96, FIRM_ID, std::strlen(FIRM_ID));
    // A short request gets only the start of the block: 100 bytes cover the version and the first
    // four characters of the identification.
    std::memcpy(m_Shared.data() + handle, block, size);
    result->result = 1;
}

// Sends a request from the shared area over the bus and puts the reply back into that area. A bad
// range returns -1, meaning the command is not taken; a timeout or an overlong reply is a
// completed command with a negative result.
int PlatformSoftwareBaseboard::JvsSendLocked(const CbbCommandRecord& command, Result* result) {
    const uint32_t send = command.word[1];
    const uint32_t length = command.word[2];
    const uint32_t reply = command.word[3];
    const uint32_t capacity = command.word[4];
    if (send >= CBB_SHARED_AREA_SIZE || length > CBB_SHARED_AREA_SIZE - send) return -1;
    if (reply >= CBB_SHARED_AREA_SIZE || capacity > CBB_SHARED_AREA_SIZE - reply) return -1;

    PlatformJvsBusSim::Transfer transfer = m_Bus.Send(m_Shared.data() + send, length);
    result->completed = true;
    if (!transfer.replied) {
        result->result = JVS_TIMEOUT;
        return 0;
    }
    if (transfer.wire.size() > capacity) {
        result->result = JVS_REPLY_TOO_LONG;
        return 0;
    }
    std::memcpy(m_Shared.data() + reply, transfer.wire.data(), transfer.wire.size());
    result->result = 1;
    result->values[0] = reply;
    result->values[1] = static_cast<uint32_t>(transfer.wire.size());
    // The reply bytes are already in the shared area; lateness only delays the moment the result
    // is reported.
    if (transfer.late) result->pollsLeft = m_Bus.GetLateReplyPolls();
    return 0;
}

int PlatformSoftwareBaseboard::AckLocked(CbbAckRecord* ack) {
    const uint32_t id = ack->word[0];
    auto it = m_Pending.find(id);
    if (it == m_Pending.end()) return Fail(EINVAL);
    Result& result = it->second;
    // With pollsLeft at 2, two polls return the bare id with the other words cleared, and the
    // third returns the id with ACCEPTED set and the result.
    if (result.pollsLeft > 0) {
        --result.pollsLeft;
        std::memset(ack->word + 1, 0, sizeof(ack->word) - sizeof(ack->word[0]));
        ack->word[0] = id;
        return 0;
    }
    ack->word[0] = ACCEPTED | id;
    ack->word[1] = static_cast<uint32_t>(result.result);
    std::memcpy(ack->word + 2, result.values, sizeof(result.values));
    // A result can be collected once; asking again for the same id fails with EINVAL.
    m_Pending.erase(it);
    return 0;
}

// First fit over the allocated blocks, with the size passed in and the offset passed out through
// the same word. With one 32-byte block at 4096, a request for 20 rounds up to 32, finds no gap
// before that block and is placed at 4128.
int PlatformSoftwareBaseboard::ShmAllocLocked(uint32_t* inOut) {
    const uint32_t size = *inOut;
    // Checking the size before rounding also keeps the addition of 15 from overflowing.
    if (size == 0 || size > CBB_SHARED_AREA_SIZE) return Fail(EINVAL);
    const uint32_t rounded = (size + 15) & ~15u;
    uint32_t start = SHM_FIRST_OFFSET;
    for (const auto& [offset, used] : m_ShmBlocks) {
        // The walk needs blocks in ascending offset order; start never passes the next offset
        // then, so the unsigned difference is the true gap.
        if (offset - start >= rounded) break;
        start = offset + used;
    }
    if (start > CBB_SHARED_AREA_SIZE || rounded > CBB_SHARED_AREA_SIZE - start) return Fail(ENOMEM);
    m_ShmBlocks[start] = rounded;
    *inOut = start;
    return 0;
}

int PlatformSoftwareBaseboard::ShmFreeLocked(uint32_t handle) {
    // Only the exact start offset of a live block is accepted, so an inner offset or a second free
    // gives EINVAL.
    if (m_ShmBlocks.erase(handle) == 0) return Fail(EINVAL);
    return 0;
}

int PlatformSoftwareBaseboard::SramCopyLocked(unsigned long request, const CbbSramCopyRecord* record) {
    const bool write = request == CBB_IOCTL_SRAM_WRITE;
    // The SRAM side of the record is an offset, the other side a caller's pointer: a write has its
    // offset in destination, a read in source.
    const uintptr_t offset = write ? record->destination : record->source;
    const uintptr_t count = record->count;
    if (count > MAX_SRAM_CHUNK || offset > CBB_SRAM_SIZE || count > CBB_SRAM_SIZE - offset) return Fail(EINVAL);
    // Logged after the range check but before the copy, so rejected ranges are absent while
    // transfers that fail later are present.
    m_SramTransfers.push_back({write, static_cast<uint32_t>(offset), static_cast<uint32_t>(count)});
    if (m_SramTransfers.size() > TRANSFER_LOG_LIMIT) m_SramTransfers.pop_front();
    if (!OpenSramLocked()) return Fail(EIO);
    if (!write) {
        std::memcpy(reinterpret_cast<void*>(record->destination), m_Sram.data() + offset, count);
        return 0;
    }
    return SramWriteLocked(static_cast<uint32_t>(offset), reinterpret_cast<const uint8_t*>(record->source),
                           static_cast<uint32_t>(count))
               ? 0
               : Fail(EIO);
}

// Writes through the fault hook: past the limit nothing more lands.
bool PlatformSoftwareBaseboard::SramWriteLocked(uint32_t offset, const uint8_t* data, uint32_t size) {
    uint32_t allowed = size;
    // With a limit of 100, a first 64-byte write lands whole and leaves 36; the next lands 36
    // bytes and fails, and later non-empty writes land nothing. A write that exactly uses up the
    // limit still succeeds.
    if (m_SramFaultBytes >= 0 && m_SramFaultBytes < static_cast<int64_t>(size)) {
        allowed = static_cast<uint32_t>(m_SramFaultBytes);
    }
    if (allowed > 0) {
        // Image and file are updated together, since reads are served from the image alone.
        std::memcpy(m_Sram.data() + offset, data, allowed);
        if (!m_SramFile.Write(data, allowed, offset)) return false;
    }
    if (m_SramFaultBytes >= 0) {
        m_SramFaultBytes -= allowed;
        if (allowed < size) {
            m_SramFaultHit = true;
            return false;
        }
    }
    return true;
}

int PlatformSoftwareBaseboard::HostWriteLocked(const CbbCommandRecord* record) {
    // The first word carries a 7-bit slot above a 24-bit command code. A word of 0x03000012 means
    // slot 3, code 0x12, and its reply begins with 0x83000012, which lets the caller match the
    // two.
    const uint32_t slot = (record->word[0] >> 24) & 0x7F;
    const uint32_t code = record->word[0] & 0xFFFFFF;
    CbbCommandRecord command = *record;
    command.word[0] = code;
    Result result;
    if (CommandLocked(command, &result) < 0) return Fail(EINVAL);
    HostReply reply;
    reply.record.word[0] = ACCEPTED | slot << 24 | code;
    reply.record.word[1] = static_cast<uint32_t>(result.result);
    std::memcpy(reply.record.word + 2, result.values, sizeof(result.values));
    reply.waitsLeft = result.pollsLeft;
    m_HostReplies.push_back(reply);
    // Bounds the queue by dropping the oldest reply, whether or not it was ready to be read.
    if (m_HostReplies.size() > PENDING_LIMIT) m_HostReplies.pop_front();
    return 0;
}

// Takes the oldest reply that is ready, so a prompt one can overtake a late one queued before it.
// EAGAIN means none is ready, including when late ones are still waiting.
int PlatformSoftwareBaseboard::HostReadLocked(CbbCommandRecord* record) {
    for (auto it = m_HostReplies.begin(); it != m_HostReplies.end(); ++it) {
        if (it->waitsLeft == 0) {
            *record = it->record;
            m_HostReplies.erase(it);
            return 0;
        }
    }
    return Fail(EAGAIN);
}

ssize_t PlatformSoftwareBaseboard::Read(int fd, void* buffer, size_t size) {
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (fd < 0 || fd != m_Fd) return Fail(EBADF);
    // Clips to the end of the area, where further reads return 0. Read and Write share one
    // position, so a caller has to seek between writing a block and reading it back.
    size = std::min<size_t>(size, CBB_SHARED_AREA_SIZE - m_Position);
    std::memcpy(buffer, m_Shared.data() + m_Position, size);
    m_Position += static_cast<uint32_t>(size);
    return static_cast<ssize_t>(size);
}

ssize_t PlatformSoftwareBaseboard::Write(int fd, const void* data, size_t size) {
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (fd < 0 || fd != m_Fd) return Fail(EBADF);
    size = std::min<size_t>(size, CBB_SHARED_AREA_SIZE - m_Position);
    std::memcpy(m_Shared.data() + m_Position, data, size);
    m_Position += static_cast<uint32_t>(size);
    return static_cast<ssize_t>(size);
}

// Host replies of late commands show up only after that many waits; the
// wait itself never sleeps, as nothing else could arrive meanwhile.
int PlatformSoftwareBaseboard::WaitReadable(int fd, int64_t /*timeoutMicroseconds*/) {
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (fd < 0 || fd != m_Fd) return Fail(EBADF);
    ++m_WaitCount;
    for (const HostReply& reply : m_HostReplies) {
        if (reply.waitsLeft == 0) return 1;
    }
    // No count is zero here, so none can drop below it. A reply with waitsLeft 2 makes two calls
    // return 0, and the third returns 1.
    for (HostReply& reply : m_HostReplies) --reply.waitsLeft;
    return 0;
}

// Returns a copy of the whole image, or an empty vector when the file cannot be opened.
std::vector<uint8_t> PlatformSoftwareBaseboard::GetSramImage() {
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (!OpenSramLocked()) return {};
    return m_Sram;
}

// Changes image and file directly, outside the fault limit, the chunk limit and the transfer log,
// so a test can prepare contents without disturbing what it measures.
bool PlatformSoftwareBaseboard::SetSramBytes(uint32_t offset, const void* data, size_t size) {
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (offset > CBB_SRAM_SIZE || size > CBB_SRAM_SIZE - offset) return false;
    if (!OpenSramLocked()) return false;
    std::memcpy(m_Sram.data() + offset, data, size);
    return m_SramFile.Write(static_cast<const uint8_t*>(data), size, offset);
}

// Sets how many more bytes SRAM write requests may land; 0 blocks them at once and any negative
// value removes the limit. The hit flag is cleared for the new run.
void PlatformSoftwareBaseboard::SetSramWriteFault(int64_t bytes) {
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_SramFaultBytes = bytes < 0 ? -1 : bytes;
    m_SramFaultHit = false;
}

bool PlatformSoftwareBaseboard::SramWriteFaultHit() const {
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_SramFaultHit;
}

void PlatformSoftwareBaseboard::SetHostAreaBusy(bool busy) {
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_HostBusy = busy;
}

uint64_t PlatformSoftwareBaseboard::GetIoctlCount(unsigned long request) const {
    std::lock_guard<std::mutex> lock(m_Mutex);
    // Looks the request up without inserting, so asking about one never issued gives 0 and leaves
    // the map unchanged.
    auto it = m_IoctlCounts.find(request);
    return it == m_IoctlCounts.end() ? 0 : it->second;
}

uint64_t PlatformSoftwareBaseboard::GetTotalIoctlCount() const {
    std::lock_guard<std::mutex> lock(m_Mutex);
    uint64_t total = 0;
    for (const auto& entry : m_IoctlCounts) total += entry.second;
    return total;
}

uint64_t PlatformSoftwareBaseboard::GetWaitCount() const {
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_WaitCount;
}

std::vector<PlatformSoftwareBaseboard::SramTransfer> PlatformSoftwareBaseboard::GetSramTransfers() const {
    std::lock_guard<std::mutex> lock(m_Mutex);
    return {m_SramTransfers.begin(), m_SramTransfers.end()};
}

// Clears the ioctl counts, wait count and transfer log only; the command log, the fault limit and
// outstanding replies stay.
void PlatformSoftwareBaseboard::ResetCounters() {
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_IoctlCounts.clear();
    m_WaitCount = 0;
    m_SramTransfers.clear();
}
