/*
 * Runs file requests as small resumable step machines, so that one body of code serves both the
 * blocking and the queued calls. A request waits in the device's list until Step moves it into
 * m_Frame and calls its operation; that operation pushes low operations (open, size, seek, read)
 * one at a time, with its own frame parked in m_SavedFrame meanwhile. An operation returns 1 when
 * it is finished, also when it failed, and 0 when it pushed another or has to wait. KoStdFile
 * supplies low operations on stdio. The file server must exist before a device is built, since the
 * constructor resolves the path through it and joins its list.
 */
#include "framework/ko_file_device.h"

#include <algorithm>
#include <cstdint>
#include <new>
#include <sys/stat.h>

#include "framework/ko_file.h"
#include "framework/ko_heap.h"
#include "framework/ko_print.h"
#include "framework/ko_ring_buffer.h"

// --- KoFileDevice -----------------------------------------------------------

KoFileDevice::KoFileDevice(const char* assignAndDir, const char* fileName)
    : m_ErrorNumber(0),
      m_State(0),
      m_Opened(0),
      m_Path(nullptr),
      m_Buffer(nullptr),
      m_Size(-1),
      m_Type(0),
      m_NextDevice(nullptr),
      m_PreviousDevice(nullptr),
      m_Server(nullptr),
      m_Requests(nullptr),
      m_Depth(0) {
    // m_State becomes 1 only at the very end. Each early return leaves it 0, and Queue and Step
    // both test for that, so a device without a path or server never runs an operation. State 1
    // means no request is current, 2 that one is under way.
    SetTag("FILE");
    KoFileServer* server = KoFileServerGet();
    if (!server) {
        KoPrintWarning("File server does not exist.");
        SetStatus(GetStatus() | kStatusError);
        return;
    }
    if (!assignAndDir || !fileName) {
        SetStatus(GetStatus() | kStatusError);
        return;
    }
    m_Type = server->GetPath(&m_Path, assignAndDir, fileName);
    if (m_Type < 0) {
        SetStatus(GetStatus() | kStatusError);
        return;
    }
    server->AddDevice(this);
    m_Server = server;
    m_State = 1;
}

// The path, the requests and the buffer belong to the device. m_Server is null when the device
// never joined or was detached, and then there is no list to leave.
KoFileDevice::~KoFileDevice() {
    ClearRequests();
    FreeBuffer();
    if (m_Path) KoHeapFree(m_Path, 0);
    if (m_Server) m_Server->RemoveDevice(this);
}

// Setting the state to 0 makes later requests fail and ends a RunSync loop in progress. Requests
// still waiting are not run any more; the destructor frees them.
void KoFileDevice::DetachServer() {
    if (m_Server) m_Server->RemoveDevice(this);
    m_Server = nullptr;
    m_State = 0;
}

// A pointer the caller took from GetBuffer is dead after this. Clearing m_Buffer keeps the
// destructor from freeing the block a second time.
void KoFileDevice::FreeBuffer() {
    if (m_Buffer) KoHeapFree(m_Buffer, 0);
    m_Buffer = nullptr;
}

// --- Queue ------------------------------------------------------------------

int32_t KoFileDevice::AddRequest(KoFileOperation operation, const KoFileArgs& args) {
    // Goes to the end of the list so that requests run in the order they were made. The end link
    // is written only once the memory is there, so a failed allocation leaves the list unchanged.
    KoFileRequest** end = &m_Requests;
    while (*end) end = &(*end)->next;
    void* memory = KoHeapAlloc(sizeof(KoFileRequest), 0);
    if (!memory) {
        KoPrintWarning("alloc fail.");
        return 0;
    }
    *end = new (memory) KoFileRequest{operation, args, nullptr};
    return 1;
}

// Copies the request into the current frame and frees its record before the operation starts, so a
// running request is no longer in m_Requests. ClearRequests therefore drops the waiting ones
// without touching the current one.
int32_t KoFileDevice::PopRequest() {
    KoFileRequest* request = m_Requests;
    if (!request) return 0;
    m_Requests = request->next;
    m_Frame.step = 0;
    m_Frame.operation = request->operation;
    m_Frame.args = request->args;
    KoHeapFree(request, 0);
    return 1;
}

void KoFileDevice::ClearRequests() {
    while (m_Requests) {
        KoFileRequest* request = m_Requests;
        m_Requests = request->next;
        KoHeapFree(request, 0);
    }
}

int32_t KoFileDevice::Queue(KoFileOperation operation, const KoFileArgs& args) {
    // A device that never joined the server is never stepped: a request
    // would stay busy for ever.
    if (m_State == 0) return 0;
    // The error bit is cleared already when a request is queued, so a caller that queues another
    // one before it has asked for the result of the last loses that failure.
    SetStatus((GetStatus() | kStatusBusy) & ~kStatusError);
    if (!AddRequest(operation, args)) {
        // Busy is taken back only when no request is current (state 1) and none waits; otherwise
        // the earlier work still needs the bit.
        if (m_State == 1 && !m_Requests) SetStatus(GetStatus() & ~kStatusBusy);
        return 0;
    }
    return 1;
}

// Steps this device alone, without a pause, until its queue is empty. Asynchronous requests queued
// earlier run first, and if one of them fails, SetError drops this request too and the result is
// 0.
int32_t KoFileDevice::RunSync(KoFileOperation operation, const KoFileArgs& args) {
    if (!Queue(operation, args)) return 0;
    while (IsBusy() && m_State != 0) Step();
    return HasError() ? 0 : 1;
}

int32_t KoFileDevice::OpenAsync() { return Queue(&KoFileDevice::_execOpen, KoFileArgs{}); }

int32_t KoFileDevice::ReadAsync(void* buffer, uint32_t offset, uint32_t length) {
    return Queue(&KoFileDevice::_execRead, KoFileArgs{nullptr, nullptr, buffer, offset, length});
}

int32_t KoFileDevice::LoadAsync(KoHeap* heap, uint32_t offset, uint32_t length) {
    return Queue(&KoFileDevice::_execLoad, KoFileArgs{heap, nullptr, nullptr, offset, length});
}

int32_t KoFileDevice::WriteAsync(const void* buffer, uint32_t offset, uint32_t length) {
    // KoFileArgs has one buffer pointer for both directions, so the const has to go here; a write
    // operation must still only read from it.
    return Queue(&KoFileDevice::_execWrite, KoFileArgs{nullptr, nullptr, const_cast<void*>(buffer), offset, length});
}

int32_t KoFileDevice::FIFOReadAsync(KoRingBuffer* ringBuffer, uint32_t chunkSize) {
    if (!ringBuffer) {
        KoPrintWarning("KoFileDevice::FIFOReadAsync(): no ring buffer.");
        return 0;
    }
    // Each chunk is read in whole sectors into a data area of chunkSize bytes,
    // and only when the ring buffer has room for whole sectors.
    if (chunkSize == 0 || chunkSize % KOFS_SECTOR_SIZE != 0) {
        KoPrintWarning("KoFileDevice::FIFOReadAsync(): chunk size %u is not a multiple of %d.", chunkSize,
                       KOFS_SECTOR_SIZE);
        return 0;
    }
    if (ringBuffer->GetCapacity() < static_cast<uint32_t>(KOFS_SECTOR_SIZE)) {
        KoPrintWarning("KoFileDevice::FIFOReadAsync(): ring buffer of %u bytes is smaller than a sector.",
                       ringBuffer->GetCapacity());
        return 0;
    }
    // The chunk size travels in the length field. _execFIFORead takes it from there and never
    // treats it as a range in the file.
    return Queue(&KoFileDevice::_execFIFORead, KoFileArgs{nullptr, ringBuffer, nullptr, 0, chunkSize});
}

// Blocking calls take the same path through the queue as the asynchronous ones; the difference
// lies in the _exec…Sync operation, which picks the sync variants of the low operations.
int32_t KoFileDevice::Open() { return RunSync(&KoFileDevice::_execOpenSync, KoFileArgs{}); }

int32_t KoFileDevice::Read(void* buffer, uint32_t offset, uint32_t length) {
    return RunSync(&KoFileDevice::_execReadSync, KoFileArgs{nullptr, nullptr, buffer, offset, length});
}

int32_t KoFileDevice::Load(KoHeap* heap, uint32_t offset, uint32_t length) {
    return RunSync(&KoFileDevice::_execLoadSync, KoFileArgs{heap, nullptr, nullptr, offset, length});
}

int32_t KoFileDevice::Write(const void* buffer, uint32_t offset, uint32_t length) {
    return RunSync(&KoFileDevice::_execWriteSync,
                   KoFileArgs{nullptr, nullptr, const_cast<void*>(buffer), offset, length});
}

// --- Stepping ---------------------------------------------------------------

int32_t KoFileDevice::Step() {
    // Runs operations until one has to wait or the queue is empty, so a single step can finish
    // several requests. The KoStdFile low operations shown here do not wait, so an asynchronous
    // read of an unopened file goes through open, size, seek and read in one call. The result is 1
    // in each case.
    if (m_State == 0) return 1;
    // Takes the next request into the current frame; false when none is left.
    auto startNext = [this]() {
        if (!PopRequest()) {
            SetStatus(GetStatus() & ~kStatusBusy);
            return false;
        }
        SetStatus(GetStatus() | kStatusBusy);
        m_Depth = 0;
        return true;
    };
    // In state 2 the frame still holds a request that waited on the last step, so nothing is
    // popped and that operation is called again where it left off.
    if (m_State == 1 && !startNext()) return 1;
    for (;;) {
        m_State = 2;
        // Remembered to tell the two meanings of a 0 result apart: if the depth has changed, an
        // operation was pushed and runs at once; if not, the current one is waiting.
        const int32_t depth = m_Depth;
        if ((this->*m_Frame.operation)()) {
            if (m_Depth == 1) {
                // The pushed operation is done: resume the request operation.
                m_Depth = 0;
                // The saved frame already holds the step to go on with, as PushOrFail sets it
                // before the push. After an error in a pushed operation the depth is 0, so this is
                // skipped and the whole request ends.
                m_Frame = m_SavedFrame;
                continue;
            }
            if (!m_Requests) SetStatus(GetStatus() & ~kStatusBusy);
            m_State = 1;
            if (!startNext()) return 1;
        } else if (m_Depth == depth) {
            return 1;  // waits; called again on the next step
        }
    }
}

// There is room for one saved frame, so a pushed operation cannot push another. args may be
// m_Frame.args itself, which is why nothing changes the arguments before they are assigned.
// Whatever the pushed operation changes in its own arguments is gone when the saved frame comes
// back.
int32_t KoFileDevice::PushOperation(KoFileOperation operation, const KoFileArgs& args) {
    if (m_Depth == 1) return 0;
    m_SavedFrame = m_Frame;
    m_Frame.step = 0;
    m_Frame.operation = operation;
    m_Frame.args = args;
    m_Depth = 1;
    return 1;
}

// Returns 1, the value for "finished", so an operation can end with "return SetError(...)". A
// failure also drops the requests still waiting, since they may build on the failed one, and a
// depth of 0 keeps Step from resuming the request that pushed the failed operation.
int32_t KoFileDevice::SetError(int32_t number) {
    SetStatus(GetStatus() | kStatusError);
    m_ErrorNumber = number;
    ClearRequests();
    m_Depth = 0;
    return 1;
}

// The resume step is stored before the push, because the push saves the frame as it stands; set
// afterwards it would land in the pushed operation's frame. The 0 returned tells Step that the
// request is not finished.
int32_t KoFileDevice::PushOrFail(int32_t resumeStep, KoFileOperation operation, const KoFileArgs& args) {
    m_Frame.step = resumeStep;
    if (!PushOperation(operation, args)) return SetError(KOFS_ERROR_PUSH);
    return 0;
}

// Needs a known size. With a size of 5000 and offset 4096, a length of 0 becomes 904, and so does
// a length of 2048, as 6144 lies past the end. An offset equal to the size is an error, so an
// empty file fails here for each read or load. On 0 the error is already set and the caller just
// finishes.
int32_t KoFileDevice::CheckRange() {
    KoFileArgs& args = m_Frame.args;
    const uint32_t size = static_cast<uint32_t>(m_Size);
    if (args.offset >= size) {
        KoPrintWarning("bad seek point.");
        SetError(KOFS_ERROR_SEEK);
        return 0;
    }
    if (args.length == 0) args.length = size - args.offset;
    // Added in 64 bits, because a large length on top of the offset could wrap round in 32 bits
    // and pass as small.
    if (static_cast<uint64_t>(args.offset) + args.length > size) {
        KoPrintWarning("read request size is too large. limited to file-end.");
        args.length = size - args.offset;
    }
    return 1;
}

// --- Request operations -----------------------------------------------------

int32_t KoFileDevice::RunOpen(bool sync) {
    // The steps say where to go on after a pushed operation. A step that has nothing to do falls
    // through to the next, so a request can skip the open or the size query.
    switch (m_Frame.step) {
        case 0:
            // A known size counts as done, even if the file has been closed since; the next read
            // or load opens it again.
            if (m_Size >= 0) return 1;
            if (!m_Opened) {
                return PushReadOpen(1, sync);
            }
            [[fallthrough]];
        case 1:
            return PushGetSize(2, sync);
        case 2:
            return 1;
        default:
            return SetError(KOFS_ERROR_BAD_STEP);
    }
}

// The resume step is the caller's own step number, not one of the pushed operation, which starts
// at step 0. The sync flag chooses between the two low variants in this helper and the three
// below.
int32_t KoFileDevice::PushReadOpen(int32_t resumeStep, bool sync) {
    return PushOrFail(resumeStep, sync ? &KoFileDevice::_execSyncReadOpenLow : &KoFileDevice::_execReadOpenLow,
                      m_Frame.args);
}

int32_t KoFileDevice::PushGetSize(int32_t resumeStep, bool sync) {
    return PushOrFail(resumeStep, sync ? &KoFileDevice::_execSyncGetSizeLow : &KoFileDevice::_execGetSizeLow,
                      m_Frame.args);
}

int32_t KoFileDevice::PushSeek(int32_t resumeStep, bool sync) {
    return PushOrFail(resumeStep, sync ? &KoFileDevice::_execSyncSeekLow : &KoFileDevice::_execSeekLow, m_Frame.args);
}

int32_t KoFileDevice::PushRead(int32_t resumeStep, bool sync) {
    return PushOrFail(resumeStep, sync ? &KoFileDevice::_execSyncReadLow : &KoFileDevice::_execReadLow, m_Frame.args);
}

int32_t KoFileDevice::RunRead(bool sync) {
    switch (m_Frame.step) {
        case 0:
            // The KoStdFile operations do not set m_Opened, so for that device the open is pushed
            // on each read and returns at once when the handle is still there.
            if (!m_Opened) {
                return PushReadOpen(1, sync);
            }
            [[fallthrough]];
        case 1:
            if (m_Size < 0) {
                return PushGetSize(2, sync);
            }
            [[fallthrough]];
        case 2:
            // CheckRange corrects the length in the current frame, and both pushes below pass that
            // frame on, so the seek and the read see the cut range.
            if (!CheckRange()) return 1;
            return PushSeek(3, sync);
        case 3:
            return PushRead(4, sync);
        case 4:
            return 1;
        default:
            return SetError(KOFS_ERROR_BAD_STEP);
    }
}

int32_t KoFileDevice::RunLoad(bool sync) {
    switch (m_Frame.step) {
        case 0:
            if (!m_Opened) {
                return PushReadOpen(1, sync);
            }
            [[fallthrough]];
        case 1:
            if (m_Size < 0) {
                return PushGetSize(2, sync);
            }
            [[fallthrough]];
        case 2: {
            // The range is checked before the old buffer goes, so a load with a bad offset leaves
            // the last loaded data in place. A failed allocation further down does not: the old
            // buffer is freed by then.
            if (!CheckRange()) return 1;
            FreeBuffer();
            // One byte more than the file, zero, so that text can be parsed in place.
            const size_t bytes = static_cast<size_t>(m_Size) + 1;
            KoHeap* heap = m_Frame.args.heap;
            m_Buffer = static_cast<uint8_t*>(heap ? heap->Alloc(bytes, 0) : KoHeapAlloc(bytes, 0));
            if (!m_Buffer) {
                KoPrintWarning("File buffer alloc fail.");
                return SetError(KOFS_ERROR_ALLOC);
            }
            // The zero goes behind the file's full size, not behind the requested range. For a
            // file of 100 bytes with offset 40 and length 20, 101 bytes are allocated, the data
            // fills 0 to 19 and the zero is at 100; nothing here fills the bytes from 20 to 99.
            m_Buffer[m_Size] = 0;
            // Points the frame at the new buffer so that the read pushed in step 3 fills it; the
            // caller of a load gives no buffer.
            m_Frame.args.buffer = m_Buffer;
            return PushSeek(3, sync);
        }
        case 3:
            return PushRead(4, sync);
        case 4:
            // The size stays known after the close, so a later load opens the file but skips the
            // size query.
            if (!sync) Close();
            return 1;
        default:
            return SetError(KOFS_ERROR_BAD_STEP);
    }
}

// Has no range check, as a write may go past the present end of a file. A length of 0 therefore
// stays 0 and does not mean the rest of the file as it does for a read.
int32_t KoFileDevice::RunWrite(bool sync) {
    switch (m_Frame.step) {
        case 0:
            return PushOrFail(1, sync ? &KoFileDevice::_execSyncWriteOpenLow : &KoFileDevice::_execWriteOpenLow,
                              m_Frame.args);
        case 1:
            return PushOrFail(2, sync ? &KoFileDevice::_execSyncWriteLow : &KoFileDevice::_execWriteLow, m_Frame.args);
        case 2:
            return 1;
        default:
            return SetError(KOFS_ERROR_BAD_STEP);
    }
}

int32_t KoFileDevice::_execFIFORead() {
    switch (m_Frame.step) {
        case 0:
            if (!m_Opened) return PushOrFail(1, &KoFileDevice::_execReadOpenLow, m_Frame.args);
            [[fallthrough]];
        case 1:
            if (m_Size < 0) return PushOrFail(2, &KoFileDevice::_execGetSizeLow, m_Frame.args);
            [[fallthrough]];
        case 2: {
            // CheckRange is not used here, so an empty file gets as far as the streaming operation
            // instead of failing as a bad seek.
            FreeBuffer();
            const uint32_t chunkSize = m_Frame.args.length;
            // The control block and the chunk's data area share one allocation held by m_Buffer,
            // so FreeBuffer releases them together. Until the next load or stream, GetBuffer
            // points at this control block and not at file data.
            void* memory = KoHeapAlloc(sizeof(KoFileFifoControl) + chunkSize, 0);
            if (!memory) {
                KoPrintWarning("File buffer alloc fail.");
                return SetError(KOFS_ERROR_ALLOC);
            }
            m_Buffer = static_cast<uint8_t*>(memory);
            new (memory) KoFileFifoControl{static_cast<uint32_t>(m_Size), 0, chunkSize, m_Frame.args.ringBuffer};
            // Empty arguments mean offset 0, the start of the file. The ring buffer and the chunk
            // size need not be passed on, as the streaming operation finds them in the control
            // block.
            return PushOrFail(3, &KoFileDevice::_execSeekLow, KoFileArgs{});
        }
        case 3:
            return PushOrFail(4, &KoFileDevice::_execFIFOReadLow, KoFileArgs{});
        case 4:
            return 1;
        default:
            return SetError(KOFS_ERROR_BAD_STEP);
    }
}

// The queue stores pointers to member functions without parameters, so these wrappers fix the sync
// flag for the shared Run functions.
int32_t KoFileDevice::_execOpen() { return RunOpen(false); }
int32_t KoFileDevice::_execRead() { return RunRead(false); }
int32_t KoFileDevice::_execLoad() { return RunLoad(false); }
int32_t KoFileDevice::_execWrite() { return RunWrite(false); }
int32_t KoFileDevice::_execOpenSync() { return RunOpen(true); }
int32_t KoFileDevice::_execReadSync() { return RunRead(true); }
int32_t KoFileDevice::_execLoadSync() { return RunLoad(true); }
int32_t KoFileDevice::_execWriteSync() { return RunWrite(true); }

// --- KoStdFile --------------------------------------------------------------

KoStdFile::KoStdFile(const char* assignAndDir, const char* fileName)
    : KoFileDevice(assignAndDir, fileName), m_Handle(nullptr) {}

// The derived class closes its own handle, because by the time the base destructor runs the
// KoStdFile part is gone.
KoStdFile::~KoStdFile() { Close(); }

// Gives 1 only when a file was really closed, which CloseIdleDevice relies on to decide whether to
// look further. The known size is kept.
int32_t KoStdFile::Close() {
    if (!m_Handle) return 0;
    FILE* handle = m_Handle;
    // The stream is gone after fclose even when it fails; closing it again
    // would be undefined.
    m_Handle = nullptr;
    if (std::fclose(handle) != 0) {
        KoPrintWarning("File close error.");
        return 0;
    }
    KoPrintDebug("KOFS: Close");
    return 1;
}

int32_t KoStdFile::_execReadOpenLow() {
    switch (FrameStep()) {
        case 0:
            // An open handle is reused. Its position may be anywhere, which is why reads and loads
            // push a seek before they read.
            if (m_Handle) return 1;
            FrameStep() = 1;
            [[fallthrough]];
        case 1: {
            KoPrintDebug("[%s]", m_Path);
            m_Handle = std::fopen(m_Path, "rb");
            struct stat info;
            if (m_Handle && (fstat(fileno(m_Handle), &info) != 0 || S_ISDIR(info.st_mode))) {
                // A directory opens, but cannot be read as a file.
                std::fclose(m_Handle);
                m_Handle = nullptr;
            }
            if (!m_Handle) {
                KoPrintDebug("KOFS: Read open error %s (%d)", m_Path, 0);
                return SetError(KOFS_ERROR_OPEN);
            }
            FrameStep() = 2;
            return 1;
        }
        case 2:
            return 1;
        default:
            return SetError(KOFS_ERROR_BAD_STEP);
    }
}

int32_t KoStdFile::_execWriteOpenLow() {
    KoPrintWarning("KoStdFile::_execWriteOpenLow(): not yet...");
    // The host device writes nothing: finishing here would report success
    // with nothing written, so only a write of nothing finishes; any other
    // fails instead of reporting success.
    if (m_Frame.args.length == 0) return 1;
    return SetError(KOFS_ERROR_OPEN);
}

int32_t KoStdFile::_execGetSizeLow() {
    switch (FrameStep()) {
        case 0:
            if (m_Size >= 0) return 1;
            FrameStep() = 1;
            [[fallthrough]];
        case 1: {
            if (!m_Handle) return SetError(KOFS_ERROR_SIZE);
            // The position is saved and put back around the jump to the end, so that asking for
            // the size does not move a later read.
            const long position = std::ftell(m_Handle);
            std::fseek(m_Handle, 0, SEEK_END);
            const long end = std::ftell(m_Handle);
            std::fseek(m_Handle, position, SEEK_SET);
            // ftell gives -1 on failure, which must not reach m_Size, where a negative value means
            // that the size is not known yet.
            if (end < 0) return SetError(KOFS_ERROR_SIZE);
            if (end > INT32_MAX) {
                KoPrintWarning("KOFS: %s is 2 GiB or larger.", m_Path);
                return SetError(KOFS_ERROR_SIZE);
            }
            m_Size = static_cast<int32_t>(end);
            FrameStep() = 2;
            KoPrintDebug("KOFS: Get size of %s = %d.", m_Path, m_Size);
            return 1;
        }
        case 2:
            KoPrintDebug("KOFS: Get size of %s = %d.", m_Path, m_Size);
            return 1;
        default:
            return SetError(KOFS_ERROR_BAD_STEP);
    }
}

int32_t KoStdFile::_execReadLow() {
    const KoFileArgs& args = m_Frame.args;
    switch (FrameStep()) {
        case 0:
            if (!m_Handle) return SetError(KOFS_ERROR_READ);
            // A short read means the file changed under us: fail rather than
            // hand out a buffer whose tail was never filled.
            if (args.length > 0 && std::fread(args.buffer, args.length, 1, m_Handle) != 1) {
                KoPrintWarning("KOFS: Read error on %s.", m_Path);
                return SetError(KOFS_ERROR_READ);
            }
            FrameStep() = 1;
            [[fallthrough]];
        case 1:
            KoPrintDebug("KOFS: Read %d byte on %s.", static_cast<int32_t>(args.length), m_Path);
            return 1;
        default:
            return SetError(KOFS_ERROR_BAD_STEP);
    }
}

// In an asynchronous write this runs only after _execWriteOpenLow let the request pass, which it
// does for a length of 0, so there is nothing to write and 1 is a true result.
int32_t KoStdFile::_execWriteLow() {
    KoPrintWarning("KoStdFile::_execWriteLow(): not yet...");
    return 1;
}

int32_t KoStdFile::_execFIFOReadLow() {
    KoPrintWarning("KoStdFile::_execFIFOReadLow(): not yet...");
    // The host device streams nothing. Finishing with nothing streamed is
    // the whole stream of an empty file; for any other file it would report
    // success with the file unread, so the request fails instead.
    const auto* control = reinterpret_cast<const KoFileFifoControl*>(m_Buffer);
    if (control && control->remaining == 0) return 1;
    return SetError(KOFS_ERROR_READ);
}

int32_t KoStdFile::_execSeekLow() {
    const KoFileArgs& args = m_Frame.args;
    switch (FrameStep()) {
        case 0:
            // For reads and loads CheckRange has kept the offset below the size, which fits an
            // int32_t, so the cast to long loses nothing. The streaming request comes with offset
            // 0.
            if (!m_Handle || std::fseek(m_Handle, static_cast<long>(args.offset), SEEK_SET) < 0) {
                return SetError(KOFS_ERROR_SEEK);
            }
            FrameStep() = 1;
            [[fallthrough]];
        case 1:
            KoPrintDebug("KOFS: Seek at %d on %s.", static_cast<int32_t>(args.offset), m_Path);
            return 1;
        default:
            return SetError(KOFS_ERROR_BAD_STEP);
    }
}
