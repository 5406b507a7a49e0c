/*
 * Simulates an I2C EEPROM by turning each SMBus request into the bytes that would cross the bus,
 * then applying them to a memory image backed by a file. A transfer needs a successful open and
 * then a slave selection, since opening clears the selected slave. It passes parameter checks,
 * logging, injected failures, the slave match and the busy check in that order before it touches
 * the address pointer or the image. Public methods take the mutex and the helpers ending in Locked
 * rely on it being held, so a helper must not call back into a public method.
 */
#include "platform/software_eeprom.h"
#include "platform/monotonic_clock.h"
#include "platform/image_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Masking wraps an address only because the size is a power of two: 8192 - 1 is 0x1FFF, so 0x2005
// becomes 0x0005.
constexpr uint32_t ADDRESS_MASK = PLATFORM_SOFTWARE_EEPROM_SIZE - 1;
constexpr size_t TRANSFER_LOG_LIMIT = 4096;

int Fail(int error) {
    errno = error;
    return -1;
}

// The adapter capability a transfer kind needs; 0 for kinds it never offers.
unsigned long NeededFunction(uint8_t readWrite, uint32_t size) {
    // Anything other than read counts as a write here; SmbusLocked rejects out-of-range directions
    // before calling.
    const bool read = readWrite == PLATFORM_I2C_SMBUS_READ;
    switch (size) {
        case PLATFORM_I2C_SMBUS_QUICK:
            return PLATFORM_I2C_FUNC_SMBUS_QUICK;
        case PLATFORM_I2C_SMBUS_BYTE:
            return read ? PLATFORM_I2C_FUNC_SMBUS_READ_BYTE : PLATFORM_I2C_FUNC_SMBUS_WRITE_BYTE;
        case PLATFORM_I2C_SMBUS_BYTE_DATA:
            return read ? PLATFORM_I2C_FUNC_SMBUS_READ_BYTE_DATA : PLATFORM_I2C_FUNC_SMBUS_WRITE_BYTE_DATA;
        case PLATFORM_I2C_SMBUS_WORD_DATA:
            return read ? PLATFORM_I2C_FUNC_SMBUS_READ_WORD_DATA : PLATFORM_I2C_FUNC_SMBUS_WRITE_WORD_DATA;
        case PLATFORM_I2C_SMBUS_PROC_CALL:
            return PLATFORM_I2C_FUNC_SMBUS_PROC_CALL;
        case PLATFORM_I2C_SMBUS_BLOCK_DATA:
            return read ? PLATFORM_I2C_FUNC_SMBUS_READ_BLOCK_DATA : PLATFORM_I2C_FUNC_SMBUS_WRITE_BLOCK_DATA;
        case PLATFORM_I2C_SMBUS_I2C_BLOCK_BROKEN:
        case PLATFORM_I2C_SMBUS_I2C_BLOCK_DATA:
            return read ? PLATFORM_I2C_FUNC_SMBUS_READ_I2C_BLOCK : PLATFORM_I2C_FUNC_SMBUS_WRITE_I2C_BLOCK;
        default:
            return 0;
    }
}

}  // namespace

PlatformSoftwareEeprom::PlatformSoftwareEeprom(const PlatformSoftwareEepromSettings& settings) : m_Settings(settings) {}

PlatformSoftwareEeprom::~PlatformSoftwareEeprom() { m_ImageFile.Close(); }

bool PlatformSoftwareEeprom::OpenImageLocked() {
    if (m_ImageFile.IsOpen()) return true;
    return m_ImageFile.Open(m_Settings.imagePath.c_str(), PLATFORM_SOFTWARE_EEPROM_SIZE, 0xFF, "software EEPROM",
                            m_Settings.writeBehind, &m_Image);
}

int64_t PlatformSoftwareEeprom::NowLocked() const {
    return m_Settings.clock ? m_Settings.clock(m_Settings.clockUser) : PlatformMonotonicUsec();
}

int PlatformSoftwareEeprom::Open(const char* path, int /*flags*/) {
    std::lock_guard<std::mutex> lock(m_Mutex);
    // The null test must come first, because comparing a std::string with a null pointer is
    // undefined.
    if (path == nullptr || m_Settings.devicePath != path) return Fail(ENOENT);
    if (m_Fd >= 0) return Fail(EBUSY);
    // A negative descriptor would look like a failed open to the caller and like the closed state
    // in m_Fd.
    if (m_Settings.descriptor < 0) return Fail(EINVAL);
    if (!OpenImageLocked()) return Fail(EIO);
    m_Fd = m_Settings.descriptor;
    // Only the slave selection starts afresh; the address pointer, busy state and injected faults
    // carry over from an earlier open.
    m_Slave = 0;
    return m_Fd;
}

int PlatformSoftwareEeprom::Close(int fd) {
    std::lock_guard<std::mutex> lock(m_Mutex);
    // While closed m_Fd is -1, so without the sign test a call with -1 would match it.
    if (fd < 0 || fd != m_Fd) return Fail(EBADF);
    // The image file stays open, so GetImage, SetBytes and a later Open go on with the same image.
    m_Fd = -1;
    return 0;
}

int PlatformSoftwareEeprom::Ioctl(int fd, unsigned long request, uintptr_t argument) {
    std::lock_guard<std::mutex> lock(m_Mutex);
    ++m_IoctlCounts[request];
    if (fd < 0 || fd != m_Fd) return Fail(EBADF);
    switch (request) {
        case PLATFORM_I2C_IOCTL_FUNCS: {
            auto* out = reinterpret_cast<unsigned long*>(argument);
            if (out == nullptr) return Fail(EFAULT);
            *out = m_Settings.functionality;
            return 0;
        }
        case PLATFORM_I2C_IOCTL_SLAVE:
            // Slave addresses have 7 bits. An address without a chip is accepted here and fails
            // only when a transfer is tried.
            if (argument > 0x7F) return Fail(EINVAL);
            m_Slave = argument;
            return 0;
        case PLATFORM_I2C_IOCTL_SMBUS:
            return SmbusLocked(reinterpret_cast<PlatformI2cSmbusIoctlData*>(argument));
        default:
            // i2c-dev knows no block-device requests such as the buffer flush.
            return Fail(ENOTTY);
    }
}

// Lands data at the pointer through the fault hook, rolling over within the
// page, and writes the touched page through to the file.
bool PlatformSoftwareEeprom::WriteDataLocked(const uint8_t* data, size_t count) {
    size_t allowed = count;
    // With 3 bytes left in the fault budget and 5 to write, 3 land and the call fails; the budget
    // is then 0, so later data writes land nothing. A write that exactly uses up the budget still
    // succeeds.
    if (m_FaultBytes >= 0 && m_FaultBytes < static_cast<int64_t>(count)) allowed = static_cast<size_t>(m_FaultBytes);
    const uint32_t page = m_Pointer & ~(PLATFORM_SOFTWARE_EEPROM_PAGE - 1);
    uint32_t offset = m_Pointer;
    for (size_t i = 0; i < allowed; ++i) {
        m_Image[offset] = data[i];
        // Only the low four bits advance: 4 bytes written from 0x1E go to 0x1E, 0x1F, 0x10 and
        // 0x11, leaving the pointer at 0x12.
        offset = page | ((offset + 1) & (PLATFORM_SOFTWARE_EEPROM_PAGE - 1));
    }
    m_Pointer = offset;
    // The whole page is written because a rollover can touch bytes before the starting address.
    if (allowed > 0 && !m_ImageFile.Write(m_Image.data() + page, PLATFORM_SOFTWARE_EEPROM_PAGE, page)) return false;
    if (m_FaultBytes >= 0) {
        m_FaultBytes -= static_cast<int64_t>(allowed);
        if (allowed < count) {
            m_FaultHit = true;
            return false;
        }
    }
    return true;
}

int PlatformSoftwareEeprom::SmbusLocked(PlatformI2cSmbusIoctlData* request) {
    if (request == nullptr) return Fail(EFAULT);
    const uint8_t readWrite = request->readWrite;
    const uint32_t size = request->size;
    PlatformI2cSmbusData* data = request->data;
    if (readWrite > PLATFORM_I2C_SMBUS_READ) return Fail(EINVAL);
    // As in i2c-dev, a quick transfer and a byte write carry no data record.
    const bool noData =
        size == PLATFORM_I2C_SMBUS_QUICK || (size == PLATFORM_I2C_SMBUS_BYTE && readWrite == PLATFORM_I2C_SMBUS_WRITE);
    if (!noData && data == nullptr) return Fail(EFAULT);
    const unsigned long needed = NeededFunction(readWrite, size);
    // Refusals up to this point, and bad block lengths below, return before the transfer is
    // logged.
    if (needed == 0 || (m_Settings.functionality & needed) == 0) return Fail(EOPNOTSUPP);

    // The bytes on the bus after the slave address, and how many come back.
    const bool read = readWrite == PLATFORM_I2C_SMBUS_READ;
    std::vector<uint8_t> sent;
    size_t readCount = 0;
    switch (size) {
        case PLATFORM_I2C_SMBUS_QUICK:
            break;
        case PLATFORM_I2C_SMBUS_BYTE:
            if (read) {
                readCount = 1;
            } else {
                sent = {request->command};
            }
            break;
        case PLATFORM_I2C_SMBUS_BYTE_DATA:
            // For a write, the command and data byte together form just an address: command 0x01
            // with byte 0x20 sets the pointer to 0x0120 and stores nothing.
            sent = {request->command};
            if (read) {
                readCount = 1;
            } else {
                sent.push_back(data->byte);
            }
            break;
        case PLATFORM_I2C_SMBUS_WORD_DATA:
        case PLATFORM_I2C_SMBUS_PROC_CALL:
            sent = {request->command};
            if (!read || size == PLATFORM_I2C_SMBUS_PROC_CALL) {
                // The low byte goes first, so a word write of 0x5520 with command 0x01 stores 0x55
                // at address 0x0120.
                sent.push_back(static_cast<uint8_t>(data->word & 0xFF));
                sent.push_back(static_cast<uint8_t>(data->word >> 8));
            }
            if (read || size == PLATFORM_I2C_SMBUS_PROC_CALL) readCount = 2;
            break;
        case PLATFORM_I2C_SMBUS_BLOCK_DATA:
        case PLATFORM_I2C_SMBUS_I2C_BLOCK_BROKEN:
        case PLATFORM_I2C_SMBUS_I2C_BLOCK_DATA: {
            sent = {request->command};
            const bool counted = size == PLATFORM_I2C_SMBUS_BLOCK_DATA;
            if (read) {
                if (size == PLATFORM_I2C_SMBUS_I2C_BLOCK_DATA) {
                    // The caller states the wanted length in block[0] for this kind, so it is
                    // checked before use.
                    if (data->block[0] == 0 || data->block[0] > PLATFORM_I2C_SMBUS_BLOCK_MAX) return Fail(EINVAL);
                    readCount = data->block[0];
                } else {
                    readCount = counted ? 1 : PLATFORM_I2C_SMBUS_BLOCK_MAX;
                }
            } else {
                const uint8_t length = data->block[0];
                if (length == 0 || length > PLATFORM_I2C_SMBUS_BLOCK_MAX) return Fail(EINVAL);
                // The length byte travels on the bus here and so lands in the low address
                // position: command 0x01 with 3 data bytes writes them from 0x0103. Without it,
                // the first block byte completes the address.
                if (counted) sent.push_back(length);
                sent.insert(sent.end(), data->block + 1, data->block + 1 + length);
            }
            break;
        }
        default:
            return Fail(EOPNOTSUPP);
    }

    Transfer transfer;
    transfer.readWrite = readWrite;
    transfer.command = request->command;
    transfer.size = size;
    transfer.sent = sent;
    // Logged before the outcome is known, so unanswered transfers appear too, with acknowledged
    // left false.
    m_Transfers.push_back(transfer);
    if (m_Transfers.size() > TRANSFER_LOG_LIMIT) m_Transfers.pop_front();
    Transfer& logged = m_Transfers.back();

    if (!OpenImageLocked()) return Fail(EIO);
    // With after 2 and count 1, two transfers pass, the third fails and the fourth passes.
    // Transfers to other slaves use up these counts too, as the slave is checked later. A negative
    // count is never decremented.
    if (m_NakAfter > 0) {
        --m_NakAfter;
    } else if (m_NakCount != 0) {
        if (m_NakCount > 0) --m_NakCount;
        return Fail(ENXIO);
    }
    if (m_Slave != PLATFORM_SOFTWARE_EEPROM_SLAVE) return Fail(ENXIO);
    if (m_Busy) {
        // The chip answers again at the exact end time: with an end of 1500, 1499 is still busy
        // and 1500 is not.
        if (NowLocked() - m_BusyUntil < 0) return Fail(ENXIO);
        m_Busy = false;
    }

    // Past this check, only the quick and plain byte kinds can still be reads; a quick read
    // returns no bytes.
    if (readCount > 0 && !sent.empty()) return Fail(EIO);
    if (read) {
        for (size_t i = 0; i < readCount; ++i) {
            logged.received.push_back(m_Image[m_Pointer]);
            m_Pointer = (m_Pointer + 1) & ADDRESS_MASK;
        }
        if (size == PLATFORM_I2C_SMBUS_BYTE) data->byte = logged.received[0];
        logged.acknowledged = true;
        return 0;
    }
    // A single sent byte is acknowledged but leaves the pointer alone. Bytes 0xE1 and 0x20 give
    // 0xE120, masked to 0x0120.
    if (sent.size() >= 2) m_Pointer = ((static_cast<uint32_t>(sent[0]) << 8) | sent[1]) & ADDRESS_MASK;
    if (sent.size() > 2) {
        const bool landed = WriteDataLocked(sent.data() + 2, sent.size() - 2);
        // The busy period also follows a write that failed to land, and is timed from after the
        // file write.
        if (m_Settings.writeCycleMicroseconds > 0) {
            m_Busy = true;
            m_BusyUntil = NowLocked() + m_Settings.writeCycleMicroseconds;
        }
        if (!landed) return Fail(EIO);
    }
    logged.acknowledged = true;
    return 0;
}

std::vector<uint8_t> PlatformSoftwareEeprom::GetImage() {
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (!OpenImageLocked()) return {};
    return m_Image;
}

bool PlatformSoftwareEeprom::SetBytes(uint32_t offset, const void* data, size_t size) {
    std::lock_guard<std::mutex> lock(m_Mutex);
    // Testing the offset first keeps the subtraction from wrapping below zero. At offset 8190, 2
    // bytes fit and 4 are refused.
    if (offset > PLATFORM_SOFTWARE_EEPROM_SIZE || size > PLATFORM_SOFTWARE_EEPROM_SIZE - offset) return false;
    if (!OpenImageLocked()) return false;
    std::memcpy(m_Image.data() + offset, data, size);
    return m_ImageFile.Write(static_cast<const uint8_t*>(data), size, offset);
}

void PlatformSoftwareEeprom::SetWriteFault(int64_t bytes) {
    std::lock_guard<std::mutex> lock(m_Mutex);
    // A count of 0 makes the next data write fail with nothing landed, while writes that only set
    // the address still succeed.
    m_FaultBytes = bytes < 0 ? -1 : bytes;
    m_FaultHit = false;
}

bool PlatformSoftwareEeprom::WriteFaultHit() const {
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_FaultHit;
}

void PlatformSoftwareEeprom::InjectNaks(int count, int after) {
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_NakCount = count;
    m_NakAfter = count == 0 || after < 0 ? 0 : after;
}

std::vector<PlatformSoftwareEeprom::Transfer> PlatformSoftwareEeprom::GetTransfers() const {
    std::lock_guard<std::mutex> lock(m_Mutex);
    return {m_Transfers.begin(), m_Transfers.end()};
}

uint64_t PlatformSoftwareEeprom::GetIoctlCount(unsigned long request) const {
    std::lock_guard<std::mutex> lock(m_Mutex);
    // A lookup with find adds no entry for a request that was never counted.
    auto it = m_IoctlCounts.find(request);
    return it == m_IoctlCounts.end() ? 0 : it->second;
}

uint32_t PlatformSoftwareEeprom::GetCurrentAddress() const {
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Pointer;
}

void PlatformSoftwareEeprom::ResetCounters() {
    std::lock_guard<std::mutex> lock(m_Mutex);
    // Clears only the records; the image, pointer and pending faults stay as they are.
    m_Transfers.clear();
    m_IoctlCounts.clear();
}
