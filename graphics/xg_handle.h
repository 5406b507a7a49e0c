#pragma once

#include <cstddef>
#include <cstdint>

#include "framework/ko_object.h"

class KoHeap;
struct KoHeapInfo;
class XgObjectManager;

// Header of a generic source data block (every handle source that is not an
// NL file). The block is header size + payload size bytes long.
struct XgDataHeader {
    char tag[4];
    uint32_t payloadSize;
    uint32_t headerSize;  // 16
    uint16_t kindFlags;   // low four bits: the data kind
    uint16_t reserved;    // 0
};
static_assert(sizeof(XgDataHeader) == 16);

// Source size for a block whose readable length the caller does not know:
// the block's own size fields are trusted.
constexpr size_t XG_DATA_SIZE_UNKNOWN = SIZE_MAX;

// Base of every resource that game code holds in the graphics library.
//
// A handle registers with the object manager at construction and keeps a
// private copy of its source data in the manager's heap. Game code never
// deletes a handle: it calls Release, and the manager deletes it at the
// (delay + 1)-th xgEndFrame after the release, so draw entries queued in the
// frame of the release can still use it. The manager may move the data copy
// during a compaction; it calls BeforeMove and AfterMove around the move and
// then GetData returns the new address.
//
// Construction failure (no manager, failed copy) sets status bit 30; the
// handle is still registered when a manager exists. A kind's constructor
// tests IsConstructFailed before building anything, and sets the release
// delay, the state word and the ready bit (29) once its implementation
// exists.
class XgHandle : public KoObject {
public:
    static constexpr uint32_t kStatusReady = 0x20000000u;

    enum ListState : int32_t { kNotListed = 0, kActive = 1, kReleased = 2 };

    // source: the data block to copy (null: none). An "NLIF" block is copied
    // up to its "NEND" chunk, any other block for its header size + payload
    // size. sourceSize bounds what may be read; a block that claims more, or
    // a generic header shorter than 16 bytes, is refused (bit 30).
    explicit XgHandle(const void* source, size_t sourceSize = XG_DATA_SIZE_UNKNOWN);
    // Frees the data copy through the manager (no manager: error 19, bit 30).
    // Does not unlink: only the manager deletes handles, after they left its
    // lists.
    ~XgHandle() override;

    // Around a move of the data copy by the manager's compaction.
    virtual void BeforeMove(void* oldAddress, void* newAddress) = 0;
    virtual void AfterMove(void* oldAddress, void* newAddress) = 0;
    // Moves the handle from the active list to the released list; nothing
    // for a handle that is not active (released twice, or never registered).
    virtual void Release();
    // Low four bits of the 16-bit word at byte 12 of the data copy; 0 without
    // a copy.
    virtual int32_t GetDataKind();
    virtual int32_t Reserved() { return 0; }

    // Gives a handle without data copy an empty "TPME" block of size bytes;
    // 1 when that worked, 0 otherwise (also when it already has a copy).
    int AllocData(uint32_t size);

    void* GetData() const { return m_Data; }
    int32_t GetReleaseDelay() const { return m_ReleaseDelay; }
    int32_t GetListState() const { return m_ListState; }
    int32_t GetStateWord() const { return m_StateWord; }
    XgObjectManager* GetManager() const { return m_Manager; }
    // Neighbours in the manager's list that holds the handle.
    XgHandle* GetListPrevious() const { return m_Previous; }
    XgHandle* GetListNext() const { return m_Next; }
    bool IsReady() const { return (m_Status & kStatusReady) != 0; }

protected:
    void SetReleaseDelay(int32_t delay) { m_ReleaseDelay = delay; }
    void SetStateWord(int32_t word) { m_StateWord = word; }
    void SetReady() { m_Status |= kStatusReady; }
    void ClearReady() { m_Status &= ~kStatusReady; }

private:
    friend class XgObjectManager;

    XgHandle* m_Previous = nullptr;
    XgHandle* m_Next = nullptr;
    int32_t m_ReleaseDelay = 0;
    void* m_Data = nullptr;
    XgObjectManager* m_Manager = nullptr;
    int32_t m_ListState = kNotListed;
    int32_t m_Word0 = 0;
    int32_t m_Word1 = 0;
    int32_t m_StateWord = 0;
};

// The one manager of every handle (tag "HOMN"): an active list (newest
// first), a released list (most recently released first) and the heap of the
// data copies (null: copies come from the framework heap).
class XgObjectManager : public KoObject {
public:
    explicit XgObjectManager(KoHeap* heap);
    // Deletes every released handle (each deletion pass counts every delay
    // down by one). Handles still active are reported (error 20) and
    // detached, not deleted: they no longer reach the manager.
    ~XgObjectManager() override;

    void Register(XgHandle* handle);  // only for a handle in no list
    void Release(XgHandle* handle);   // only for an active handle
    // A copy of the source block in the heap (see XgHandle's constructor);
    // null with error 21 when it cannot be made.
    void* CopyData(const void* source, size_t sourceSize);
    // A "TPME" block: 16-byte header, payload of size raised to a multiple
    // of 16. Null with error 21 on failure.
    void* AllocEmptyBlock(uint32_t size);
    void FreeData(void* block);
    // One deletion pass over the released list: every delay counts down by
    // one; handles whose delay falls below 0 are unlinked and deleted.
    void DeleteExpired();
    // Compacts the heap of data copies through KoHeap::Walk; only blocks
    // that a handle owns are moved. Nothing without a heap.
    void Compact();

    KoHeap* GetHeap() const { return m_Heap; }
    XgHandle* GetActiveHead() const { return m_Active; }
    XgHandle* GetReleasedHead() const { return m_Released; }
    // Handles registered and not yet deleted (released ones included).
    uint64_t GetHandleCount() const { return m_HandleCount; }
    void RequestCompaction() { m_CompactionRequest = 1; }
    void CancelCompaction() { m_CompactionRequest = 0; }
    int32_t IsCompactionRequested() const { return m_CompactionRequest; }
    // The handle whose data copy is at the address (active list first);
    // null when none.
    XgHandle* FindByData(const void* data) const;

private:
    static uint32_t AskMove(void* oldAddress, void* newAddress, void* userData);
    static void Moved(void* oldAddress, void* newAddress, void* userData);

    KoHeap* m_Heap;
    XgHandle* m_Active = nullptr;
    XgHandle* m_Released = nullptr;
    int32_t m_CompactionRequest = 0;
    uint64_t m_HandleCount = 0;
};

// The manager or null.
XgObjectManager* xgGetObjectManager();
// Makes the manager on the heap (or without one). 0 with error 18 when one
// exists, 0 with error 16 when it cannot be allocated; else 1.
int xgCreateObjectManager(KoHeap* heap);
// Forgets the manager without deleting it (system start).
void xgObjectManagerReset();
// Deletes the manager (its heap stays the caller's). 0 with error 19 when
// there is none, else 1.
int xgObjectManagerDestroy();
// 1 when no manager exists, else 0 with error 17.
int xgObjectManagerCheckGone();
// Per-frame step (xgEndFrame): one deletion pass, then a requested
// compaction. 0 without a manager, else 1.
int xgObjectManagerFrame();
void xgObjectManagerRequestCompaction();
// List lengths; 0 without a manager.
int32_t xgObjectManagerCountActive();
int32_t xgObjectManagerCountReleased();
// The heap's statistics, or a zeroed record when the manager has no heap.
// 1, or 0 without a manager.
int xgObjectManagerGetHeapInfo(KoHeapInfo* info);
KoHeap* xgObjectManagerGetHeap();
// From the manager's heap, else KoHeapAlloc (owner 0); null without a
// manager. xgObjectManagerFree is the matching release.
void* xgObjectManagerAlloc(uint32_t size);
void xgObjectManagerFree(void* pointer);
