#pragma once

#include <cstdint>
#include <cstdio>

#include "framework/ko_object.h"

class KoFileDevice;
class KoFileServer;
class KoHeap;
class KoRingBuffer;

// A step of a device: a request operation or a low-level operation. Returns
// nonzero when finished, 0 when it must be called again on a later step.
using KoFileOperation = int32_t (KoFileDevice::*)();

// Arguments of a request or operation.
struct KoFileArgs {
    KoHeap* heap = nullptr;              // load: where the buffer comes from (null: KoHeapAlloc)
    KoRingBuffer* ringBuffer = nullptr;  // FIFO read
    void* buffer = nullptr;
    uint32_t offset = 0;
    uint32_t length = 0;
};

struct KoFileFrame {
    int32_t step = 0;
    KoFileOperation operation = nullptr;
    KoFileArgs args;
};

// Queued request (from KoHeapAlloc).
struct KoFileRequest {
    KoFileOperation operation;
    KoFileArgs args;
    KoFileRequest* next;
};

// Control block of a FIFO read, kept in the device buffer; the chunk data
// area follows it.
struct KoFileFifoControl {
    uint32_t remaining;        // bytes still to stream
    uint32_t lastChunkLength;  // bytes of the chunk being read
    uint32_t chunkSize;
    KoRingBuffer* ringBuffer;

    uint8_t* Data() { return reinterpret_cast<uint8_t*>(this + 1); }
};

// The sector of the ADX file device (media/ko_adx_file.h), in which every FIFO
// read is chunked whatever the device.
constexpr int32_t KOFS_SECTOR_SIZE = 2048;

// Error numbers of KoFileDevice::GetErrorNumber.
constexpr int32_t KOFS_ERROR_BAD_STEP = 1;  // an operation was called at a step it does not have
constexpr int32_t KOFS_ERROR_PUSH = 3;      // a low-level operation could not be started
constexpr int32_t KOFS_ERROR_ALLOC = 4;     // load buffer or FIFO control block ("File buffer alloc fail.")
constexpr int32_t KOFS_ERROR_OPEN = 10;     // open failed, or the archive is not loaded
constexpr int32_t KOFS_ERROR_SIZE = 11;     // the size could not be determined
constexpr int32_t KOFS_ERROR_READ = 12;     // a read failed
constexpr int32_t KOFS_ERROR_SEEK = 13;     // seek failed or offset outside the file ("bad seek point.")

// Base of the file devices (tag "FILE"). A device executes queued requests
// one at a time in queue order; each request is a small state machine over
// the low-level operations of the subclass, stepped by Step until it has to
// wait. Status bit 31 is the busy bit (requests queued or running), bit 30 the
// error bit (construction failed, or the last request failed; queuing a new
// request clears it). A device whose construction failed is never stepped and
// refuses requests. The device owns the buffer of its last load.
class KoFileDevice : public KoObject {
public:
    static constexpr uint32_t kStatusBusy = 0x80000000u;
    static constexpr uint32_t kStatusError = 0x40000000u;

    // Resolves the path through the file server and joins its device list;
    // without a server ("File server does not exist.") or a resolvable path
    // (or with a null name) the error bit is set and the device stays out.
    KoFileDevice(const char* assignAndDir, const char* fileName);
    // Drops queued requests, frees the buffer and the path, leaves the list.
    // Subclasses close their file first.
    ~KoFileDevice() override;

    // Request calls. Asynchronous: 1 when queued, 0 when not ("alloc fail.",
    // a device whose construction failed, a FIFO read refused as described at
    // KoFile::FIFOReadAsync). Synchronous:
    // queue, then Step until idle; 1 when the request succeeded.
    int32_t OpenAsync();
    int32_t ReadAsync(void* buffer, uint32_t offset, uint32_t length);
    int32_t LoadAsync(KoHeap* heap, uint32_t offset, uint32_t length);
    int32_t WriteAsync(const void* buffer, uint32_t offset, uint32_t length);
    int32_t FIFOReadAsync(KoRingBuffer* ringBuffer, uint32_t chunkSize);
    int32_t Open();
    int32_t Read(void* buffer, uint32_t offset, uint32_t length);
    int32_t Load(KoHeap* heap, uint32_t offset, uint32_t length);
    int32_t Write(const void* buffer, uint32_t offset, uint32_t length);

    // Advances the device as far as it gets without waiting. Always 1.
    int32_t Step();
    // Starts a low-level operation from inside a request operation (which has
    // stored the step to resume at and then returns 0). 1, or 0 when one is
    // already running.
    int32_t PushOperation(KoFileOperation operation, const KoFileArgs& args);
    // Fails the running request: error bit and number set, queue emptied,
    // back to the request level. 1.
    int32_t SetError(int32_t number);
    // Appends a request without touching the status bits. 1, or "alloc fail." and 0.
    int32_t AddRequest(KoFileOperation operation, const KoFileArgs& args);
    // Takes the first queued request into the current frame; 0 when none.
    int32_t PopRequest();
    int32_t HasRequest() const { return m_Requests != nullptr; }
    void ClearRequests();

    // Closes the file or handle; nonzero when something was closed.
    virtual int32_t Close() = 0;

    bool IsBusy() const { return (GetStatus() & kStatusBusy) != 0; }
    bool HasError() const { return (GetStatus() & kStatusError) != 0; }
    int32_t GetErrorNumber() const { return m_ErrorNumber; }
    // 0 not registered (construction failed), 1 idle, 2 running a request.
    int16_t GetState() const { return m_State; }
    bool IsOpened() const { return m_Opened != 0; }
    const char* GetPath() const { return m_Path; }
    void* GetBuffer() const { return m_Buffer; }
    // File size in bytes, -1 while unknown.
    int32_t GetSize() const { return m_Size; }
    // The assign's device type, 0 for a name without assign.
    int32_t GetType() const { return m_Type; }
    KoFileServer* GetServer() const { return m_Server; }
    KoFileDevice* GetNextDevice() const { return m_NextDevice; }

protected:
    // Low-level operations: read their arguments from m_Frame, return nonzero
    // when finished, 0 when they must be called again on a later step.
    virtual int32_t _execReadOpenLow() = 0;
    virtual int32_t _execWriteOpenLow() = 0;
    virtual int32_t _execGetSizeLow() = 0;
    virtual int32_t _execReadLow() = 0;
    virtual int32_t _execWriteLow() = 0;
    virtual int32_t _execFIFOReadLow() = 0;
    virtual int32_t _execSeekLow() = 0;
    // Forms for synchronous requests: a device whose waits need an outside
    // service step performs it here.
    virtual int32_t _execSyncReadOpenLow() = 0;
    virtual int32_t _execSyncWriteOpenLow() = 0;
    virtual int32_t _execSyncGetSizeLow() = 0;
    virtual int32_t _execSyncReadLow() = 0;
    virtual int32_t _execSyncWriteLow() = 0;
    virtual int32_t _execSyncSeekLow() = 0;

    // The current frame's step: m_Frame.step.
    int32_t& FrameStep() { return m_Frame.step; }

    int32_t m_ErrorNumber;
    int16_t m_State;
    int16_t m_Opened;
    char* m_Path;
    uint8_t* m_Buffer;
    int32_t m_Size;
    int32_t m_Type;
    KoFileFrame m_Frame;

    // Request operations: each pushes the low-level operations it needs in turn.
    int32_t _execOpen();
    int32_t _execRead();
    int32_t _execLoad();
    int32_t _execFIFORead();
    int32_t _execWrite();
    int32_t _execOpenSync();
    int32_t _execReadSync();
    int32_t _execLoadSync();
    int32_t _execWriteSync();

private:
    friend class KoFileServer;

    int32_t RunOpen(bool sync);
    int32_t RunRead(bool sync);
    int32_t RunLoad(bool sync);
    int32_t RunWrite(bool sync);
    // Stores the step to resume at and pushes; on refusal fails the request.
    int32_t PushOrFail(int32_t resumeStep, KoFileOperation operation, const KoFileArgs& args);
    // PushOrFail of one low-level step with the frame's arguments, in its
    // waiting (sync) or non-waiting form.
    int32_t PushReadOpen(int32_t resumeStep, bool sync);
    int32_t PushGetSize(int32_t resumeStep, bool sync);
    int32_t PushSeek(int32_t resumeStep, bool sync);
    int32_t PushRead(int32_t resumeStep, bool sync);
    // Range check of a read or load; 0 after failing the request.
    int32_t CheckRange();
    void FreeBuffer();

    int32_t Queue(KoFileOperation operation, const KoFileArgs& args);
    int32_t RunSync(KoFileOperation operation, const KoFileArgs& args);
    // Leaves the server (its list and pointer) without touching the device otherwise.
    void DetachServer();

    KoFileDevice* m_NextDevice;
    KoFileDevice* m_PreviousDevice;
    KoFileServer* m_Server;
    KoFileRequest* m_Requests;
    int32_t m_Depth;
    KoFileFrame m_SavedFrame;
};

// Host file read through stdio. Cannot write or stream (those requests fail
// with KOFS_ERROR_OPEN and KOFS_ERROR_READ after "not yet..." messages).
class KoStdFile : public KoFileDevice {
public:
    KoStdFile(const char* assignAndDir, const char* fileName);
    ~KoStdFile() override;

    // fclose; "File close error." and 0 when it fails (the handle stays).
    int32_t Close() override;
    FILE* GetHandle() const { return m_Handle; }

protected:
    int32_t _execReadOpenLow() override;
    int32_t _execWriteOpenLow() override;
    int32_t _execGetSizeLow() override;
    int32_t _execReadLow() override;
    int32_t _execWriteLow() override;
    int32_t _execFIFOReadLow() override;
    int32_t _execSeekLow() override;
    int32_t _execSyncReadOpenLow() override { return _execReadOpenLow(); }
    int32_t _execSyncWriteOpenLow() override { return _execWriteOpenLow(); }
    int32_t _execSyncGetSizeLow() override { return _execGetSizeLow(); }
    int32_t _execSyncReadLow() override { return _execReadLow(); }
    int32_t _execSyncWriteLow() override { return _execWriteLow(); }
    int32_t _execSyncSeekLow() override { return _execSeekLow(); }

private:
    FILE* m_Handle;
};
