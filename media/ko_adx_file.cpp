/*
 * Reads files and AFS entries for the file framework by running each request as a small state
 * machine. FrameStep() holds the place reached: returning 0 asks to be called again from that
 * step, and nonzero ends the request, whether it succeeded or an error was set. An open puts a
 * handle in m_Handle and adds it to the shared open-file count; size, seek and read requests then
 * use that handle until Close gives both back. Synchronous requests also run the file system's
 * server themselves between polls.
 */
#include "media/ko_adx_file.h"

#include <algorithm>
#include <new>

#include "framework/ko_file.h"
#include "framework/ko_print.h"
#include "framework/ko_ring_buffer.h"
#include "graphics/xg_prim.h"
#include "media/ar_afs_partition.h"
#include "media/ko_adx_system.h"
#include "platform/adx_fs.h"

namespace {

// Rounds up to whole sectors: 0 bytes give 0, 2048 give 1 and 2049 give 2. The sum is made in 64
// bits because a length near the top of uint32_t would otherwise wrap to a tiny count.
int32_t SectorsFor(uint32_t bytes) {
    return static_cast<int32_t>((static_cast<uint64_t>(bytes) + KoAdxFile::kSectorSize - 1) / KoAdxFile::kSectorSize);
}

}  // namespace

// The null m_Partition is what marks a file named by path: CheckPartition then passes it and
// OpenHandle uses m_Path.
KoAdxFile::KoAdxFile(const char* assignAndDir, const char* fileName, int32_t /*option*/)
    : KoFileDevice(assignAndDir, fileName),
      m_ReadStatus(kReadIdle),
      m_Handle(nullptr),
      m_Partition(nullptr),
      m_PartitionId(-1),
      m_FileId(-1) {}

KoAdxFile::KoAdxFile(ArAfsPartition* partition, int32_t fileId)
    : KoFileDevice(partition ? partition->GetAssign() : nullptr, partition ? partition->GetFileName() : nullptr),
      m_ReadStatus(kReadIdle),
      m_Handle(nullptr),
      m_Partition(partition),
      m_PartitionId(partition ? partition->GetPartitionId() : -1),
      m_FileId(fileId) {
    // The initialisers above accept a null partition, so the failure can be recorded here in the
    // device status.
    if (!partition) SetStatus(GetStatus() | kStatusError);
}

// Close must run here, while the object is still a KoAdxFile; in the base destructor this override
// would no longer be reached.
KoAdxFile::~KoAdxFile() { Close(); }

// A handle in m_Handle has been counted once, so the count drops only when there is one to close.
// A second call returns 0 and changes nothing. m_Size keeps its value.
int32_t KoAdxFile::Close() {
    if (!m_Handle) return 0;
    AdxFsClose(m_Handle);
    m_ReadStatus = kReadIdle;
    m_Handle = nullptr;
    m_Opened = 0;
    KoAdxDecOpenFile();
    return 1;
}

// Gives the file system one turn from inside a synchronous request, so a started read can advance
// without KoAdxExecServer being called in between. Registered partitions are not polled here.
void KoAdxFile::ServiceStep() {
    AdxFsExecServer();
    if (KoAdxGetWaitFlag()) {
        AdxFsExecWait();
    } else {
        xgClearDrawHook();
    }
}

// On failure the error is already set, so callers just return 1 to end the request.
int32_t KoAdxFile::CheckPartition() {
    if (m_Partition && !m_Partition->HasLoaded()) {
        SetError(KOFS_ERROR_OPEN);
        return 0;
    }
    return 1;
}

// The partition decides which open is used. An entry number of -1 is refused before the file
// system is asked.
AdxFsFile* KoAdxFile::OpenHandle() {
    if (m_Partition) return m_FileId == -1 ? nullptr : AdxFsOpenAfs(m_PartitionId, m_FileId);
    return AdxFsOpen(m_Path, 0);
}

int32_t KoAdxFile::_execReadOpenLow() {
    switch (FrameStep()) {
        case 0:
            if (!CheckPartition()) return 1;
            // Already open: finish without counting the handle a second time.
            if (m_Handle) return 1;
            FrameStep() = 1;
            [[fallthrough]];
        case 1: {
            const uint32_t limit = KoAdxGetMaxOpenFile();
            const uint32_t reserved = KoAdxGetReservedFileNum();
            // With no room beyond the reserve, closing devices could never help, so the request
            // fails instead of waiting forever.
            if (limit <= reserved) {
                KoPrintWarning("KoAdxFile: no ADX file handle left (limit %u, reserved %u).", limit, reserved);
                return SetError(KOFS_ERROR_OPEN);
            }
            // With a limit of 16 and 2 reserved, the open goes ahead at 13 open files (16 > 15)
            // and waits at 14 (16 <= 16). The 64-bit sum cannot wrap.
            if (static_cast<uint64_t>(limit) <= static_cast<uint64_t>(KoAdxGetOpenFileNum()) + reserved) {
                // All handles in use: free one and try again on the next step.
                if (GetServer()) GetServer()->CloseIdleDevice();
                // The step stays at 1, so the next call reads the counters afresh but does not
                // check the partition again.
                return 0;
            }
            // The place is taken before the open is tried, and a failed open below gives it back.
            KoAdxIncOpenFile();
            FrameStep() = 2;
        }
            [[fallthrough]];
        case 2:
            m_Handle = OpenHandle();
            if (!m_Handle) {
                KoAdxDecOpenFile();
                return SetError(KOFS_ERROR_OPEN);
            }
            m_Opened = 1;
            return 1;
        default:
            return SetError(KOFS_ERROR_BAD_STEP);
    }
}

// Opens within a single call, so any step other than 0 is an error. The count may pass the limit
// here, which makes later asynchronous opens wait.
int32_t KoAdxFile::_execSyncReadOpenLow() {
    if (FrameStep() != 0) return SetError(KOFS_ERROR_BAD_STEP);
    if (!CheckPartition()) return 1;
    if (m_Handle) return 1;
    m_Handle = OpenHandle();
    if (!m_Handle) return SetError(KOFS_ERROR_OPEN);
    m_Opened = 1;
    // Counted like an asynchronous open (without waiting for the limit), so
    // that the count stays true when the handle is closed.
    KoAdxIncOpenFile();
    ServiceStep();
    return 1;
}

int32_t KoAdxFile::_execWriteOpenLow() {
    // The ADX device writes nothing: finishing here would report success
    // with nothing written, so only a write of nothing finishes; any other
    // fails instead of reporting success, as on the host device.
    if (m_Frame.args.length == 0) return 1;
    KoPrintWarning("KoAdxFile: files cannot be written.");
    return SetError(KOFS_ERROR_OPEN);
}

int32_t KoAdxFile::_execGetSizeLow() {
    switch (FrameStep()) {
        case 0:
            if (!CheckPartition()) return 1;
            // A size of 0 or more is already known and is reused; a negative one means it must be
            // asked for through the open handle.
            if (m_Size >= 0) return 1;
            FrameStep() = 1;
            [[fallthrough]];
        case 1: {
            const int32_t sectors = AdxFsGetSizeSectors(m_Handle);
            const int64_t size = static_cast<int64_t>(sectors) * kSectorSize;
            // The 64-bit product keeps the range test valid: 1048575 sectors give 2147481600 bytes
            // and pass, while 1048576 give one more than INT32_MAX and fail.
            if (sectors < 0 || size > INT32_MAX) return SetError(KOFS_ERROR_SIZE);
            m_Size = static_cast<int32_t>(size);
            return 1;
        }
        default:
            return SetError(KOFS_ERROR_BAD_STEP);
    }
}

// Copies the handle's status to m_ReadStatus and turns it into a step result. Idle counts as
// finished, just like read end. Even a synchronous read polls once per call and returns 0 while
// busy, so the caller has to repeat it.
int32_t KoAdxFile::PollRead(bool sync) {
    switch (AdxFsGetStatus(m_Handle)) {
        case kReadIdle:
            m_ReadStatus = kReadIdle;
            if (sync) ServiceStep();
            return 1;
        case kReading:
            m_ReadStatus = kReading;
            if (sync) ServiceStep();
            return 0;
        case kReadEnd:
            m_ReadStatus = kReadEnd;
            if (sync) ServiceStep();
            return 1;
        case kReadError:
            m_ReadStatus = kReadError;
            return SetError(KOFS_ERROR_READ);
        default:
            m_ReadStatus = kReadUnknown;
            return SetError(KOFS_ERROR_READ);
    }
}

int32_t KoAdxFile::ReadLow(bool sync) {
    const KoFileArgs& args = m_Frame.args;
    switch (FrameStep()) {
        case 0:
            m_ReadStatus = kReading;
            if (!CheckPartition()) return 1;
            if (args.length % kSectorSize != 0) {
                KoPrintWarning("KoAdxFile warning: request read size is not sector aligned.");
            }
            // This only starts the transfer, so the buffer must stay valid until polling ends. It
            // also needs room for the rounded length: a request for 3000 bytes reads 2 sectors,
            // 4096 bytes.
            AdxFsReadNw(m_Handle, SectorsFor(args.length), args.buffer);
            FrameStep() = 1;
            [[fallthrough]];
        case 1:
            return PollRead(sync);
        default:
            return SetError(KOFS_ERROR_BAD_STEP);
    }
}

int32_t KoAdxFile::_execReadLow() { return ReadLow(false); }
int32_t KoAdxFile::_execSyncReadLow() { return ReadLow(true); }

int32_t KoAdxFile::_execSeekLow() {
    switch (FrameStep()) {
        case 0: {
            if (!CheckPartition()) return 1;
            const uint32_t offset = m_Frame.args.offset;
            if (offset % kSectorSize != 0) {
                KoPrintWarning("KoAdxFile warning: seeking position is not on a sector boundary.");
            }
            // An offset of 5000 becomes sector 3, byte 6144.
            if (AdxFsSeek(m_Handle, SectorsFor(offset)) < 0) return SetError(KOFS_ERROR_SEEK);
            FrameStep() = 1;
            return 1;
        }
        case 1:
            return 1;
        default:
            return SetError(KOFS_ERROR_BAD_STEP);
    }
}

// Feeds a ring buffer chunk by chunk. Step 0 starts a read into the control block's data area,
// step 1 waits for it, copies it to the ring and goes back to step 0, until nothing remains. The
// control block lies at the start of m_Buffer.
int32_t KoAdxFile::_execFIFOReadLow() {
    KoFileFifoControl* control = reinterpret_cast<KoFileFifoControl*>(m_Buffer);
    switch (FrameStep()) {
        case 0: {
            if (!CheckPartition()) return 1;
            m_ReadStatus = kReading;
            if (control->remaining == 0) return 1;
            // Only whole sectors of free space count: a sector read moves the
            // file position by whole sectors, and whatever of it did not fit
            // the ring buffer would be lost.
            const uint32_t space = control->ringBuffer->GetFree() / kSectorSize * kSectorSize;
            if (space == 0) return 0;  // wait for the consumer
            // With 11000 bytes free, space is 10240; if 5000 bytes remain and chunkSize is larger,
            // count is 5000. That reads 3 sectors, so the data area must hold 6144 bytes.
            const uint32_t count = std::min({control->chunkSize, space, control->remaining});
            control->remaining -= count;
            // Kept because remaining has already been lowered when the read ends, and the copy
            // needs the chunk's exact length.
            control->lastChunkLength = count;
            AdxFsReadNw(m_Handle, SectorsFor(count), control->Data());
            FrameStep() = 1;
        }
            [[fallthrough]];
        case 1:
            switch (AdxFsGetStatus(m_Handle)) {
                case kReading:
                    m_ReadStatus = kReading;
                    return 0;
                case kReadEnd:
                    m_ReadStatus = kReadEnd;
                    // Copies the counted bytes only, which keeps the padding of a last partial
                    // sector out of the ring. They fit because step 0 measured the space, as long
                    // as nothing else writes to the ring meanwhile.
                    control->ringBuffer->Write(control->Data(), control->lastChunkLength);
                    FrameStep() = 0;
                    return 0;  // the next chunk starts on the next step
                case kReadIdle:
                    m_ReadStatus = kReadIdle;
                    return 1;
                case kReadError:
                    m_ReadStatus = kReadError;
                    return SetError(KOFS_ERROR_READ);
                default:
                    m_ReadStatus = kReadUnknown;
                    return SetError(KOFS_ERROR_READ);
            }
        default:
            return SetError(KOFS_ERROR_BAD_STEP);
    }
}

namespace {

KoFileDevice* MakeAdxFile(const char* assignAndDir, const char* fileName) {
    // A failed allocation gives the framework a null device rather than an exception.
    return new (std::nothrow) KoAdxFile(assignAndDir, fileName);
}

}  // namespace

void KoAdxFileInstall() { KoFileSetAdxDeviceMaker(MakeAdxFile); }
