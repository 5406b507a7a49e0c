/*
 * Manages handles that each hold one data block, through a single global manager that must exist
 * before a handle is built. A new handle joins the active list, Release moves it to the released
 * list, and the per-frame call counts down its delay and then deletes it together with its block.
 * When compaction was requested, the same frame call then lets the heap move blocks, and callbacks
 * write the new addresses into the owning handles.
 */
#include "graphics/xg_handle.h"

#include <cstring>
#include <new>

#include "framework/ko_heap.h"
#include "framework/ko_print.h"
#include "graphics/xg_chunk.h"
#include "graphics/xg_error.h"

namespace {

XgObjectManager* g_ObjectManager = nullptr;

constexpr char kNlFileTag[4] = {'N', 'L', 'I', 'F'};
constexpr char kEmptyBlockTag[4] = {'T', 'P', 'M', 'E'};
constexpr uint32_t kHeaderSize = sizeof(XgDataHeader);

// Move answers of the heap walk: 4 moves the block; 1 and 8 only go on.
constexpr uint32_t kMoveAndGoOn = 5;
constexpr uint32_t kLeaveAndGoOn = 9;

// Copies the bytes out, so the block need not be aligned for a 32-bit read.
uint32_t ReadWord(const void* block, size_t offset) {
    uint32_t value;
    std::memcpy(&value, static_cast<const uint8_t*>(block) + offset, sizeof value);
    return value;
}

// Bytes of a source block to copy; 0 when the block is refused.
uint64_t SourceBlockSize(const void* source, size_t sourceSize) {
    // The length test comes first so that a source shorter than the tag is not read past its end.
    if (sourceSize >= sizeof kNlFileTag && std::memcmp(source, kNlFileTag, sizeof kNlFileTag) == 0) {
        return xgFindNlChunkSize(source, sourceSize);
    }
    if (sourceSize < kHeaderSize) {
        KoPrintWarning("data block of %zu bytes has no room for its header.", sourceSize);
        return 0;
    }
    const uint32_t payloadSize = ReadWord(source, offsetof(XgDataHeader, payloadSize));
    const uint32_t headerSize = ReadWord(source, offsetof(XgDataHeader, headerSize));
    // Added in 64 bits so the sum can't wrap: a header of 32 and a payload of 4294967280 would
    // come to 16 in 32 bits and pass the size test.
    const uint64_t size = uint64_t(headerSize) + payloadSize;
    if (headerSize < kHeaderSize || size > sourceSize || size > UINT32_MAX) {
        KoPrintWarning("bad data block header (header %u bytes, payload %u bytes, block %zu bytes).", headerSize,
                       payloadSize, sourceSize);
        return 0;
    }
    return size;
}

}  // namespace

// --- XgHandle ---------------------------------------------------------------

XgHandle::XgHandle(const void* source, size_t sourceSize) {
    XgObjectManager* manager = g_ObjectManager;
    if (!manager) {
        xgReportError(3, 19);
        m_Status |= kStatusConstructFailed;
        return;
    }
    m_Manager = manager;
    manager->Register(this);
    // A null source leaves the handle without a block, ready for AllocData. A failed copy sets the
    // status bit, but the handle stays registered and still has to be released.
    if (source) {
        m_Data = manager->CopyData(source, sourceSize);
        if (!m_Data) m_Status |= kStatusConstructFailed;
    }
}

// Frees the block but does not touch the lists; DeleteExpired unlinks a handle before deleting it.
// Handles that outlive their manager have a null m_Manager and take the error branch.
XgHandle::~XgHandle() {
    if (m_Manager) {
        m_Manager->FreeData(m_Data);
    } else {
        xgReportError(3, 19);
        m_Status |= kStatusConstructFailed;
    }
    m_Data = nullptr;
}

void XgHandle::Release() {
    if (m_Manager) m_Manager->Release(this);
}

int32_t XgHandle::GetDataKind() {
    if (!m_Data) return 0;
    uint16_t flags;
    std::memcpy(&flags, static_cast<const uint8_t*>(m_Data) + offsetof(XgDataHeader, kindFlags), sizeof flags);
    // The kind sits in the low four bits, so flags of 0x0123 give 3. A handle without data also
    // answers 0.
    return flags & 0xF;
}

int XgHandle::AllocData(uint32_t size) {
    // An existing block is refused rather than replaced, so its address is not lost.
    if (m_Data || !m_Manager) return 0;
    m_Data = m_Manager->AllocEmptyBlock(size);
    return m_Data ? 1 : 0;
}

// --- XgObjectManager --------------------------------------------------------

XgObjectManager::XgObjectManager(KoHeap* heap) : m_Heap(heap) { SetTag("HOMN"); }

// Each DeleteExpired pass lowers the remaining delays by one, so the loop repeats until the
// released list is empty; a delay of 2 takes three passes. Handles still active are not deleted,
// only reported and detached.
XgObjectManager::~XgObjectManager() {
    while (m_Released) DeleteExpired();
    if (m_Active || m_HandleCount != 0) xgReportError(3, 20);
    // What is left stays alive but must never reach this manager again.
    for (XgHandle* handle = m_Active; handle;) {
        XgHandle* next = handle->m_Next;
        handle->m_Previous = nullptr;
        handle->m_Next = nullptr;
        handle->m_ListState = XgHandle::kNotListed;
        handle->m_Manager = nullptr;
        handle = next;
    }
    m_Active = nullptr;
}

void XgObjectManager::Register(XgHandle* handle) {
    if (handle->m_ListState != XgHandle::kNotListed) return;
    handle->m_Previous = nullptr;
    handle->m_Next = m_Active;
    if (m_Active) m_Active->m_Previous = handle;
    m_Active = handle;
    handle->m_ListState = XgHandle::kActive;
    // Counts handles on both lists: Release leaves it alone and only deletion lowers it.
    m_HandleCount++;
}

void XgObjectManager::Release(XgHandle* handle) {
    // Makes a second Release harmless, since a handle already on the released list is not linked
    // again.
    if (handle->m_ListState != XgHandle::kActive) return;
    if (handle->m_Previous) {
        handle->m_Previous->m_Next = handle->m_Next;
    } else {
        m_Active = handle->m_Next;
    }
    if (handle->m_Next) handle->m_Next->m_Previous = handle->m_Previous;
    handle->m_Previous = nullptr;
    handle->m_Next = m_Released;
    if (m_Released) m_Released->m_Previous = handle;
    m_Released = handle;
    handle->m_ListState = XgHandle::kReleased;
}

void* XgObjectManager::CopyData(const void* source, size_t sourceSize) {
    const uint64_t size = SourceBlockSize(source, sourceSize);
    void* copy = nullptr;
    if (size != 0) copy = m_Heap ? m_Heap->Alloc(size, 0) : KoHeapAlloc(size, 0);
    if (!copy) {
        xgReportError(3, 21);
        return nullptr;
    }
    // Copies the size found in the block, not sourceSize: if header and payload add up to 132
    // bytes in a 200-byte source, the last 68 stay behind.
    std::memcpy(copy, source, size);
    return copy;
}

void* XgObjectManager::AllocEmptyBlock(uint32_t size) {
    // Rounds up to a multiple of 16: 20 becomes 32 and 0 stays 0. In 64 bits a request of
    // 0xFFFFFFFF becomes 0x100000000 instead of wrapping to 0, and the limit test below then
    // refuses it.
    const uint64_t payload = (uint64_t(size) + 15) & ~uint64_t(15);
    void* block = nullptr;
    if (payload + kHeaderSize <= UINT32_MAX) {
        block = m_Heap ? m_Heap->Alloc(payload + kHeaderSize, 0) : KoHeapAlloc(payload + kHeaderSize, 0);
    }
    if (!block) {
        xgReportError(3, 21);
        return nullptr;
    }
    XgDataHeader header{};
    std::memcpy(header.tag, kEmptyBlockTag, sizeof header.tag);
    // Records the rounded size, which can be larger than the caller asked for. The payload bytes
    // themselves are not initialised here.
    header.payloadSize = uint32_t(payload);
    header.headerSize = kHeaderSize;
    std::memcpy(block, &header, sizeof header);
    return block;
}

void XgObjectManager::FreeData(void* block) {
    if (!block) return;
    // Must make the same heap choice as CopyData and AllocEmptyBlock, so that a block returns to
    // the heap it came from.
    if (m_Heap) {
        m_Heap->Free(block, 0);
    } else {
        KoHeapFree(block, 0);
    }
}

void XgObjectManager::DeleteExpired() {
    for (XgHandle* handle = m_Released; handle;) {
        // Read before the handle can be deleted.
        XgHandle* next = handle->m_Next;
        // Lowered before the test, so a delay of 0 expires on the first pass and a delay of 2 on
        // the third.
        if (--handle->m_ReleaseDelay < 0) {
            if (handle->m_Previous) {
                handle->m_Previous->m_Next = next;
            } else {
                m_Released = next;
            }
            if (next) next->m_Previous = handle->m_Previous;
            handle->m_Previous = nullptr;
            handle->m_Next = nullptr;
            handle->m_ListState = XgHandle::kNotListed;
            delete handle;
            m_HandleCount--;
        }
        handle = next;
    }
}

XgHandle* XgObjectManager::FindByData(const void* data) const {
    for (XgHandle* handle = m_Active; handle; handle = handle->m_Next) {
        if (handle->m_Data == data) return handle;
    }
    // Released handles are searched too, because they keep their blocks in the heap until they are
    // deleted.
    for (XgHandle* handle = m_Released; handle; handle = handle->m_Next) {
        if (handle->m_Data == data) return handle;
    }
    return nullptr;
}

// Answers the heap's question whether a block may move. A block without a handle stays put, since
// no stored pointer could be updated for it.
uint32_t XgObjectManager::AskMove(void* oldAddress, void* newAddress, void* userData) {
    XgHandle* handle = static_cast<XgObjectManager*>(userData)->FindByData(oldAddress);
    if (!handle) return kLeaveAndGoOn;
    handle->BeforeMove(oldAddress, newAddress);
    return kMoveAndGoOn;
}

void XgObjectManager::Moved(void* oldAddress, void* newAddress, void* userData) {
    // The lookup by old address works because m_Data changes only at the end of this function;
    // AfterMove therefore still sees the old value there.
    XgHandle* handle = static_cast<XgObjectManager*>(userData)->FindByData(oldAddress);
    if (!handle) {
        xgReportError(4, 108);
        return;
    }
    handle->AfterMove(oldAddress, newAddress);
    handle->m_Data = newAddress;
}

void XgObjectManager::Compact() {
    // Without a heap of its own the manager compacts nothing.
    if (m_Heap) m_Heap->Walk(AskMove, Moved, this, 0);
}

// --- Manager functions ------------------------------------------------------

XgObjectManager* xgGetObjectManager() { return g_ObjectManager; }

int xgCreateObjectManager(KoHeap* heap) {
    if (g_ObjectManager) {
        xgReportError(3, 18);
        return 0;
    }
    g_ObjectManager = new (std::nothrow) XgObjectManager(heap);
    if (!g_ObjectManager) {
        xgReportError(4, 16);
        return 0;
    }
    return 1;
}

// Forgets the manager without deleting it. Existing handles keep their own pointer to it, but the
// frame call no longer reaches it.
void xgObjectManagerReset() { g_ObjectManager = nullptr; }

int xgObjectManagerDestroy() {
    if (!g_ObjectManager) {
        xgReportError(3, 19);
        return 0;
    }
    // The global is cleared only after the delete, so handle destructors run while the manager can
    // still be found.
    delete g_ObjectManager;
    g_ObjectManager = nullptr;
    return 1;
}

int xgObjectManagerCheckGone() {
    if (!g_ObjectManager) return 1;
    xgReportError(3, 17);
    return 0;
}

int xgObjectManagerFrame() {
    if (!g_ObjectManager) return 0;
    // Runs before compaction, so blocks of expired handles are freed rather than moved.
    g_ObjectManager->DeleteExpired();
    if (g_ObjectManager->IsCompactionRequested()) {
        // Cleared first: a handle hook may ask again for the next frame.
        g_ObjectManager->CancelCompaction();
        g_ObjectManager->Compact();
    }
    return 1;
}

void xgObjectManagerRequestCompaction() {
    if (g_ObjectManager) g_ObjectManager->RequestCompaction();
}

namespace {

int32_t CountList(const XgHandle* head) {
    int32_t count = 0;
    for (const XgHandle* handle = head; handle; handle = handle->GetListNext()) count++;
    return count;
}

}  // namespace

int32_t xgObjectManagerCountActive() { return g_ObjectManager ? CountList(g_ObjectManager->GetActiveHead()) : 0; }

int32_t xgObjectManagerCountReleased() { return g_ObjectManager ? CountList(g_ObjectManager->GetReleasedHead()) : 0; }

// With no manager it returns 0 and leaves the output untouched; a manager without its own heap
// gives zeroed info and still returns 1.
int xgObjectManagerGetHeapInfo(KoHeapInfo* info) {
    if (!g_ObjectManager) return 0;
    if (KoHeap* heap = g_ObjectManager->GetHeap()) {
        heap->GetInfo(info, 0);
    } else {
        *info = KoHeapInfo{};
    }
    return 1;
}

KoHeap* xgObjectManagerGetHeap() { return g_ObjectManager ? g_ObjectManager->GetHeap() : nullptr; }

// Returns a raw block with no header and no handle, so compaction leaves it at its address. Give
// it back through xgObjectManagerFree while the same manager exists.
void* xgObjectManagerAlloc(uint32_t size) {
    if (!g_ObjectManager) return nullptr;
    if (KoHeap* heap = g_ObjectManager->GetHeap()) return heap->Alloc(size, 0);
    return KoHeapAlloc(size, 0);
}

void xgObjectManagerFree(void* pointer) {
    if (!g_ObjectManager) return;
    g_ObjectManager->FreeData(pointer);
}
