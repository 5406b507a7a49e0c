/*
 * Makes, queues, refreshes and frees GL textures through units owned by one system object. A unit
 * checks its chunk during construction, then either fills its GL texture there or shows the
 * placeholder and joins a queue; Step later uploads the unit at the queue's head and moves it to
 * the done list. Each unit is linked through next and prev for its whole life, while queueNewer
 * and queueOlder serve the queue or the done list, never both at once. Init must run before units
 * are made, and Term after the last one is dropped. The functions near the end reach the system
 * through g_System.
 */
#include "graphics/xg_texture_system.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "framework/ko_heap.h"
#include "graphics/xg_error.h"
#include "graphics/xg_system.h"
// Last: the X11 headers it brings define macros such as None and Bool.
#include "graphics/xg_gl.h"

namespace {

// Second argument of xgReportError. The first is 2 for units left at shutdown, 4 when the system
// itself cannot be allocated, and 3 in the other calls here.
constexpr int32_t kErrorSystemExists = 22;
constexpr int32_t kErrorInitFailed = 23;
constexpr int32_t kErrorNoSystem = 24;
constexpr int32_t kErrorUnitsRemain = 25;
constexpr int32_t kErrorAllocation = 32;
constexpr int32_t kErrorCreation = 36;
constexpr int32_t kErrorEmpty = 37;
constexpr int32_t kErrorNotImplemented = 119;

// Set by xgTextureSystemInit and cleared by xgTextureSystemTerm; null stands for no system.
XgTextureSystem* g_System = nullptr;

// Rounds up to a multiple of 4: 5 gives 8, and 8 stays 8.
size_t Pad4(size_t size) { return (size + 3) & ~size_t(3); }

// Internal format for the low byte of a format word. Cube maps get the float formats only for 0x14
// and 0x15; the one- and two-channel float formats fall back to GL_RGBA there, as does any low
// byte not listed.
uint32_t ColourFormat(uint32_t low, bool cube) {
    switch (low) {
        case 0x14:
            return GL_RGBA16F_ARB;
        case 0x15:
            return GL_RGBA32F_ARB;
        case 0x16:
        case 0x17:
            return cube ? GL_RGBA : GL_LUMINANCE_ALPHA32F_ARB;
        case 0x18:
            return cube ? GL_RGBA : GL_LUMINANCE16F_ARB;
        case 0x19:
            return cube ? GL_RGBA : GL_LUMINANCE32F_ARB;
        default:
            return GL_RGBA;
    }
}

// Acts on whatever texture is bound to GL_TEXTURE_2D. With GL_NONE as compareMode a lookup returns
// the stored depth as luminance; with GL_COMPARE_R_TO_TEXTURE it returns the result of the
// GL_LEQUAL test.
void DepthParameters(uint32_t filter, uint32_t compareMode) {
    static const float kWhite[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GLint(filter));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GLint(filter));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_BORDER);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_BORDER);
    // Outside the image a lookup reads depth 1, the farthest value, so with comparison on, a point
    // beyond the shadow map's edge passes the test and counts as lit.
    glTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, kWhite);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GLint(compareMode));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glTexParameteri(GL_TEXTURE_2D, GL_DEPTH_TEXTURE_MODE, GL_LUMINANCE);
}

// The image and parameters of a render-target format on the bound texture.
void SpecifySurface(uint32_t format, int32_t width, int32_t height) {
    // The top byte picks the kind and the low byte the colour format; the middle bytes are ignored
    // here. For example 0xF5000014 is kind 0xF5 with low byte 0x14, a GL_RGBA16F_ARB colour
    // surface.
    const uint32_t kind = format >> 24;
    const uint32_t low = format & 0xFF;
    switch (kind) {
        case 0xF5:
            // The null pointer makes GL reserve storage without reading pixels, so the contents
            // are undefined until something is rendered or copied into the texture.
            glTexImage2D(GL_TEXTURE_2D, 0, GLint(ColourFormat(low, false)), width, height, 0, GL_LUMINANCE,
                         GL_UNSIGNED_BYTE, nullptr);
            // Only level 0 exists. GL's default minifying filter wants mipmaps and would leave the
            // texture incomplete, so a filter without them has to be set.
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP);
            break;
        case 0xF6:
            glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_STENCIL_NV, width, height, 0, GL_DEPTH_STENCIL_NV,
                         GL_UNSIGNED_INT_24_8_NV, nullptr);
            DepthParameters(GL_NEAREST, GL_NONE);
            break;
        case 0xF7:
            glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT, width, height, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT,
                         nullptr);
            DepthParameters(GL_NEAREST, GL_NONE);
            break;
        case 0xF8:
            glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT, width, height, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT,
                         nullptr);
            // Same storage as 0xF7; only the linear filter and the depth comparison turn it into a
            // shadow map.
            DepthParameters(GL_LINEAR, GL_COMPARE_R_TO_TEXTURE);
            break;
        case 0xF9:
            // All six faces get the same size and format, which GL requires before a cube map is
            // complete.
            for (int32_t face = 0; face < 6; ++face) {
                glTexImage2D(xgCubeFaceTarget(face), 0, GLint(ColourFormat(low, true)), width, height, 0, GL_LUMINANCE,
                             GL_UNSIGNED_BYTE, nullptr);
            }
            glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
            break;
        default:  // 0xF2: the name alone
            break;
    }
}

// Kinds for which a GL texture is created empty. 0xF3 is left out because the constructor handles
// it apart, and 0xF4 is left out too, so it is read as a texture chunk.
bool IsSurfaceKind(uint32_t kind) { return kind == 0xF2 || (kind >= 0xF5 && kind <= 0xF9); }

// Returns null when memory runs out. The block comes from xgHeapAlloc and not from the system's
// own heap, so it must go back through DeleteGLTexture.
XgGLTexture* NewGLTexture() {
    XgGLTexture* texture = static_cast<XgGLTexture*>(xgHeapAlloc(sizeof(XgGLTexture)));
    if (texture != nullptr) xgGLTextureInit(texture);
    return texture;
}

void DeleteGLTexture(XgGLTexture* texture) {
    if (texture == nullptr) return;
    // Release first: it works on the structure that the next call frees.
    xgGLTextureRelease(texture);
    xgHeapFree(texture);
}

}  // namespace

// --- System -------------------------------------------------------------------

XgTextureSystem::XgTextureSystem(KoHeap* heapIn) : heap(heapIn) { SetTag("HTXS"); }

XgTextureSystem::~XgTextureSystem() {
    if (firstUnit != nullptr) xgReportError(2, kErrorUnitsRemain);
}

// FreeData makes the same choice by heap, so heap must not change while blocks from here are still
// in use.
void* XgTextureSystem::AllocData(size_t size) {
    if (heap != nullptr) return heap->Alloc(size, 0);
    return KoHeapAllocAlign(size, 4, 0);
}

void XgTextureSystem::FreeData(void* data) {
    if (data == nullptr) return;
    if (heap != nullptr) {
        heap->Free(data, 0);
    } else {
        KoHeapFree(data, 0);
    }
}

// New units go to the front, which is why xgTextureSystemGetUnit counts from the newest.
void XgTextureSystem::LinkUnit(XgTextureUnit* unit) {
    unit->prev = nullptr;
    unit->next = firstUnit;
    if (firstUnit != nullptr) firstUnit->prev = unit;
    firstUnit = unit;
}

void XgTextureSystem::UnlinkUnit(XgTextureUnit* unit) {
    if (unit->prev != nullptr) unit->prev->next = unit->next;
    if (unit->next != nullptr) unit->next->prev = unit->prev;
    if (firstUnit == unit) firstUnit = unit->next;
    // Cleared links make a second unlink harmless.
    unit->next = unit->prev = nullptr;
}

// Joins at the tail. After A and then B are queued, queueHead is A, queueTail is B, A's queueNewer
// is B and B's queueOlder is A.
void XgTextureSystem::Enqueue(XgTextureUnit* unit) {
    unit->queueNewer = nullptr;
    unit->queueOlder = queueTail;
    if (queueTail != nullptr) queueTail->queueNewer = unit;
    queueTail = unit;
    if (queueHead == nullptr) queueHead = unit;
}

void XgTextureSystem::Dequeue(XgTextureUnit* unit, bool toDoneList) {
    // The done list reuses the queue's link fields, so the unit must be fully out of the queue
    // before it is pushed on the front of the done list.
    if (toDoneList && unit == queueHead) {
        queueHead = unit->queueNewer;
        if (queueHead != nullptr) queueHead->queueOlder = nullptr;
        if (queueTail == unit) queueTail = nullptr;
        if (doneList != nullptr) doneList->queueOlder = unit;
        unit->queueNewer = doneList;
        unit->queueOlder = nullptr;
        doneList = unit;
        return;
    }
    // Plain removal, which works for the queue and the done list alike because both use these
    // links. A unit in neither list has null links and matches none of the three ends, so nothing
    // changes.
    if (unit->queueNewer != nullptr) unit->queueNewer->queueOlder = unit->queueOlder;
    if (unit->queueOlder != nullptr) unit->queueOlder->queueNewer = unit->queueNewer;
    if (queueTail == unit) queueTail = unit->queueOlder;
    if (queueHead == unit) queueHead = unit->queueNewer;
    if (doneList == unit) doneList = unit->queueNewer;
    unit->queueNewer = unit->queueOlder = nullptr;
}

void XgTextureSystem::Step() {
    XgTextureUnit* unit = queueHead;
    if (unit == nullptr) return;
    // The unit leaves the queue whether or not there was data to upload, so repeated steps always
    // come to an end.
    unit->UploadPending();
    Dequeue(unit, true);
}

void xgTextureSystemStep(XgTextureSystem* system) {
    if (system != nullptr) system->Step();
}

// --- Units --------------------------------------------------------------------

void XgTextureUnit::Start() {
    SetTag("HTXU");
    system->LinkUnit(this);
}

void XgTextureUnit::Fail() {
    // Construction does not throw. The failure is kept as a status bit, so whoever creates a unit
    // has to test its status afterwards.
    xgReportError(3, kErrorCreation);
    SetStatus(GetStatus() | kStatusConstructFailed);
}

// Shared by both constructors. On success it sets the constructed bit and counts the unit; on each
// failure path it returns before both, so a failed unit is never counted.
void XgTextureUnit::FromChunk(const void* chunk, XgTextureNameRecord* out, size_t size) {
    size_t payloadSize = 0;
    const uint8_t* payload = xgFindTexturePayload(chunk, size, &payloadSize);
    XgDdsInfo info;
    // Checked now also for a deferred unit, so that a bad chunk fails here
    // and not silently at its upload.
    if (payload == nullptr || !xgParseDdsHeader(payload, &info, payloadSize)) {
        Fail();
        return;
    }
    // The choice is made once per unit, here. Changing loadParam later does not move a unit
    // between immediate and deferred loading.
    if (system->loadParam == 0) {
        glTexture = NewGLTexture();
        if (glTexture == nullptr) {
            Fail();
            return;
        }
        if (!xgGLTextureCreateFromContainer(glTexture, payload, out, -1, -1, payloadSize)) {
            Fail();
            return;
        }
        uploaded = 1;
    } else {
        // Every face and slice, not only the first image: a cube map or
        // volume copied short would be read past its copy at the upload.
        const uint64_t need = xgDdsGetUploadSize(payload, payloadSize);
        // Rounded to whole words; the bytes added by rounding are cleared below, so the upload
        // never sees uninitialised memory.
        const size_t dataSize = Pad4(size_t(need));
        if (system->loadFlags != 0) {
            void* copy = system->AllocData(dataSize);
            if (copy == nullptr) {
                xgReportError(3, kErrorAllocation);
                SetStatus(GetStatus() | kStatusConstructFailed);
                return;
            }
            // Whole words as far as the chunk goes; the padding is zeros.
            const size_t readable = std::min(dataSize, payloadSize);
            // With need 10, dataSize is 12. If 11 bytes are readable, words is 8: eight bytes are
            // copied, bytes 8 to 11 are cleared, then the last three are copied over them, leaving
            // byte 11 zero. Clearing has to come before the tail copy, or it would wipe those
            // three bytes.
            const size_t words = readable & ~size_t(3);
            KoMemCopy32(copy, payload, words);
            std::memset(static_cast<uint8_t*>(copy) + words, 0, dataSize - words);
            std::memcpy(static_cast<uint8_t*>(copy) + words, payload + words, readable - words);
            pendingData = copy;
            pendingCopied = 1;
            pendingSize = dataSize;
        } else {
            // Borrowed, not owned. pendingCopied stays 0, so neither the upload nor the destructor
            // frees it.
            pendingData = payload;
            pendingCopied = 0;
            pendingSize = payloadSize;
        }
        // If this fails, a copy made above still hangs on pendingData and is freed by the
        // destructor.
        glTexture = NewGLTexture();
        if (glTexture == nullptr) {
            Fail();
            return;
        }
        xgGLTextureUsePlaceholder(glTexture, payload, out, -1, -1);
        // Queued only after everything that can fail, so the queue does not hold units that failed
        // here.
        system->Enqueue(this);
    }
    ++system->unitCount;
    SetStatus(GetStatus() | kStatusConstructed);
}

XgTextureUnit::XgTextureUnit(XgTextureSystem* sys, const void* chunk, XgTextureNameRecord* out, size_t size)
    : system(sys) {
    // Linked before loading starts, so even a failed unit is on the unit list until its destructor
    // takes it off.
    Start();
    FromChunk(chunk, out, size);
}

XgTextureUnit::XgTextureUnit(XgTextureSystem* sys, XgTextureNameRecord* out, int32_t width, int32_t height,
                             uint32_t formatWord, const void* data, size_t size)
    : system(sys) {
    Start();
    const uint32_t kind = formatWord >> 24;
    if (IsSurfaceKind(kind)) {
        glTexture = NewGLTexture();
        if (glTexture == nullptr) {
            Fail();
            return;
        }
        // SpecifySurface below binds nothing itself and relies on this call leaving the new
        // texture bound, so nothing that changes the binding may come between them.
        xgGLTextureCreateEmpty(glTexture, out, width, height, kind == 0xF9 ? XG_DDS_CUBE : XG_DDS_2D, 1, 1);
        // A first word of zero in the name record is taken as a failed creation.
        if (out->words[0] == 0) {
            Fail();
            return;
        }
        SpecifySurface(formatWord, width, height);
        uploaded = 1;
    } else if (kind == 0xF3) {
        // This kind reports error 119 and yet ends up constructed and counted, with no GL texture.
        // Code that uses glTexture has to allow for null.
        glTexture = nullptr;
        uploaded = 1;
        xgReportError(3, kErrorNotImplemented);
    } else {
        FromChunk(data, out, size);
        // A failed chunk leaves format at 0.
        if (IsConstructFailed()) return;
        format = formatWord;
        return;  // FromChunk counted the unit
    }
    format = formatWord;
    SetStatus(GetStatus() | kStatusConstructed);
    ++system->unitCount;
}

// Leaves both lists before its memory goes, so no neighbour keeps a pointer to it. Pending data is
// freed only when it is the system's own copy.
XgTextureUnit::~XgTextureUnit() {
    system->Dequeue(this, false);
    if (pendingData != nullptr && pendingCopied) system->FreeData(const_cast<void*>(pendingData));
    pendingData = nullptr;
    system->UnlinkUnit(this);
    if (extraData != nullptr) system->FreeData(extraData);
    extraData = nullptr;
    DeleteGLTexture(glTexture);
    glTexture = nullptr;
    // Matches the count made at construction; failed units were never added.
    if (IsConstructed()) --system->unitCount;
}

void XgTextureUnit::Drop(XgTextureUnit* unit) {
    if (unit == nullptr) return;
    // refCount starts at 0, so a Drop without any AddRef also deletes the unit: the count becomes
    // -1, which passes the test.
    if (--unit->refCount <= 0) delete unit;
}

void XgTextureUnit::UploadPending() {
    // Also makes a second call harmless, since pendingData is cleared after the first upload.
    if (pendingData == nullptr) return;
    if (glTexture != nullptr) xgGLTextureReload(glTexture, pendingData, pendingSize);
    if (pendingCopied) system->FreeData(const_cast<void*>(pendingData));
    pendingData = nullptr;
    pendingCopied = 0;
    uploaded = 1;
}

int xgTextureUnitReload(XgTextureUnit* unit, XgTextureNameRecord* out, const void* chunk, size_t size) {
    XgTextureSystem* system = unit->system;
    // Finishes a waiting upload first. Left in the queue, the old data would be uploaded by a
    // later step, over the new image.
    unit->UploadPending();
    // Moves the unit to the done list if it was next in the queue; otherwise takes it out of
    // whichever list it is in.
    system->Dequeue(unit, unit == system->queueHead);
    if (out != nullptr && unit->uploaded && unit->glTexture != nullptr && unit->glTexture->nameRecord != nullptr) {
        *out = *unit->glTexture->nameRecord;
    }
    if (unit->glTexture == nullptr) {
        xgReportError(3, kErrorEmpty);
        return 0;
    }
    // Without out, the update works on the texture's own name record.
    XgTextureNameRecord* record = out != nullptr ? out : unit->glTexture->nameRecord;
    if (!xgGLTextureUpdateFromContainer(unit->glTexture, chunk, record, -1, -1, size)) {
        xgReportError(3, kErrorCreation);
        return 0;
    }
    return 1;
}

XgTextureNameRecord* xgTextureGetGLNamePtr(XgTextureUnit* unit) {
    return unit->glTexture != nullptr ? xgTextureUnitGetName(unit->glTexture) : nullptr;
}
// The unit must have a GL texture here and in the height query; one of kind 0xF3 has none.
int32_t xgTextureUnitGetWidth(XgTextureUnit* unit) { return unit->glTexture->width; }
int32_t xgTextureUnitGetHeight(XgTextureUnit* unit) { return unit->glTexture->height; }

void xgTextureUnitSetFilter(XgTextureUnit* unit, int32_t filterCode, int32_t magnifyCode) {
    if (unit->glTexture != nullptr) xgGLTextureSetFilter(unit->glTexture, filterCode, magnifyCode);
}

// The second argument is ignored, and the result is 1 even without a GL texture.
int xgTextureUnitMakeResident(XgTextureUnit* unit, int32_t) {
    if (unit->glTexture != nullptr) xgGLTextureMakeResident(unit->glTexture);
    return 1;
}

// --- Singleton and pumps ----------------------------------------------------------

void xgTextureSystemReset() { g_System = nullptr; }

int xgTextureSystemInit(KoHeap* heap) {
    int result = 0;
    if (g_System != nullptr) {
        xgReportError(3, kErrorSystemExists);
    } else {
        // Raw memory with placement new, so that the system can live in the caller's heap;
        // xgTextureSystemTerm therefore calls the destructor by hand and frees the block itself.
        void* memory = heap != nullptr ? heap->Alloc(sizeof(XgTextureSystem), 0)
                                       : KoHeapAllocAlign(sizeof(XgTextureSystem), alignof(XgTextureSystem), 0);
        if (memory == nullptr) {
            xgReportError(4, kErrorInitFailed);
        } else {
            g_System = new (memory) XgTextureSystem(heap);
            result = 1;
        }
    }
    xgCreatePlaceholderTexture();
    return result;
}

int xgTextureSystemTerm() {
    if (g_System == nullptr) {
        xgReportError(3, kErrorNoSystem);
        xgDeletePlaceholderTexture();
        return 0;
    }
    // Read before the destructor runs, because the heap pointer lives inside the object being
    // destroyed.
    KoHeap* heap = g_System->heap;
    g_System->~XgTextureSystem();
    if (heap != nullptr) {
        heap->Free(g_System, 0);
    } else {
        KoHeapFree(g_System, 0);
    }
    g_System = nullptr;
    xgDeletePlaceholderTexture();
    return 1;
}

XgTextureSystem* xgGetTextureSystem() { return g_System; }
int xgTextureCheck() { return 1; }

int32_t xgTextureSystemGetUnitCount() {
    if (g_System == nullptr) {
        xgReportError(3, kErrorNoSystem);
        return 0;
    }
    return g_System->unitCount;
}

// With units A, B and C made in that order, 0 gives C and 2 gives A. Failed units not yet deleted
// are on the list too, so it can be longer than the unit count.
XgTextureUnit* xgTextureSystemGetUnit(int32_t n) {
    if (g_System == nullptr) {
        xgReportError(3, kErrorNoSystem);
        return nullptr;
    }
    XgTextureUnit* unit = g_System->firstUnit;
    for (int32_t i = 0; i < n && unit != nullptr; ++i) unit = unit->next;
    return n < 0 ? nullptr : unit;
}

int xgTextureSystemUpdate() {
    if (g_System == nullptr) return 0;
    // Steps whatever loadParam is, unlike xgTextureSystemFlushUploads.
    g_System->Step();
    return 1;
}

void xgTextureSystemSetLoadParam(uintptr_t value) {
    if (g_System != nullptr) g_System->loadParam = value;
}
uintptr_t xgTextureSystemGetLoadParam() { return g_System != nullptr ? g_System->loadParam : 0; }
void xgTextureSystemSetLoadFlags(uint32_t flags) {
    if (g_System != nullptr) g_System->loadFlags = flags;
}
uint32_t xgTextureSystemGetLoadFlags() { return g_System != nullptr ? g_System->loadFlags : 0; }

int xgTextureSystemIsLoading() {
    return g_System != nullptr && g_System->queueHead != nullptr && g_System->loadParam != 0 ? 1 : 0;
}

// Each step takes one unit off the queue, so the loop ends. With loadParam 0 it does not run at
// all, and units queued earlier wait for xgTextureSystemUpdate.
int xgTextureSystemFlushUploads() {
    while (xgTextureSystemIsLoading()) g_System->Step();
    return 1;
}

KoHeap* xgTextureSystemGetHeap() {
    if (g_System == nullptr) {
        xgReportError(3, kErrorNoSystem);
        return nullptr;
    }
    return g_System->heap;
}

void* xgTextureSystemAlloc(size_t size) {
    if (g_System == nullptr) {
        xgReportError(3, kErrorNoSystem);
        return nullptr;
    }
    if (g_System->heap != nullptr) return g_System->heap->Alloc(size, 0);
    return KoHeapAlloc(size, 0);
}

void xgTextureSystemFree(void* data) {
    // Back to where xgTextureSystemAlloc took it from.
    if (g_System != nullptr) {
        g_System->FreeData(data);
    } else {
        KoHeapFree(data, 0);
    }
}

int xgTextureSystemGetHeapInfo(KoHeapInfo* info) {
    // A system created without a heap of its own is reported the same way as no system.
    if (g_System == nullptr || g_System->heap == nullptr) {
        xgReportError(3, kErrorNoSystem);
        return 0;
    }
    return g_System->heap->GetInfo(info, 0);
}
