#pragma once

#include <cstddef>
#include <cstdint>

#include "framework/ko_object.h"
#include "graphics/xg_dds.h"

class KoHeap;
struct KoHeapInfo;
class XgTextureUnit;

// The texture system (tag "HTXS"): the one owner of every GL texture the
// library makes. Each GL texture lives in a reference-counted texture unit
// (tag "HTXU") that texture handles and surfaces share.
//
// A unit from a texture chunk is made either at once (its GL texture filled
// during construction) or, while loadParam is non-null, deferred: it shows
// the placeholder texture and waits in the upload queue until a step
// uploads it (one unit per step, oldest first). A deferred unit copies its
// data into texture-system memory when loadFlags is non-zero (freed after
// the upload); with 0 it keeps a pointer to the caller's data, which must
// stay valid until the upload. Each unit remembers which it did, so a later
// change of loadFlags never frees a caller's block.
//
// Main thread only; uploads run in the GL context current at the step.
class XgTextureSystem : public KoObject {
public:
    explicit XgTextureSystem(KoHeap* heap);
    // Units still alive are reported (error 25) and left as they are.
    ~XgTextureSystem() override;

    // Uploads the oldest queued unit, if any.
    void Step();
    // Texture data copies: from the heap, else KoHeapAllocAlign (4 bytes).
    void* AllocData(size_t size);
    void FreeData(void* data);
    void LinkUnit(XgTextureUnit* unit);
    void UnlinkUnit(XgTextureUnit* unit);
    void Enqueue(XgTextureUnit* unit);
    // Takes the unit out of the queue (to the done list when it is the
    // queue's head) or out of the done list.
    void Dequeue(XgTextureUnit* unit, bool toDoneList);

    KoHeap* heap;
    XgTextureUnit* firstUnit = nullptr;
    int32_t unusedWord = 0;
    int32_t unitCount = 0;
    XgTextureUnit* doneList = nullptr;
    XgTextureUnit* queueHead = nullptr;  // oldest, uploaded next
    XgTextureUnit* queueTail = nullptr;  // newest
    uintptr_t loadParam = 0;
    uint32_t loadFlags = 1;
};

class XgTextureUnit : public KoObject {
public:
    static constexpr uint32_t kStatusConstructed = 0x1000;

    // A unit from one texture chunk ("DDS ", "DSCK", "PVRT") of size readable
    // bytes; its name record is written to out (the placeholder's while the
    // upload waits). A chunk that is no texture, or whose data do not fit,
    // fails the unit (error 36).
    XgTextureUnit(XgTextureSystem* system, const void* chunk, XgTextureNameRecord* out,
                  size_t size = XG_DATA_SIZE_UNKNOWN);
    // A unit for a texture surface of a format word (top byte 0xF2 empty,
    // 0xF3 none, 0xF5 colour, 0xF6 depth-stencil, 0xF7 depth, 0xF8 shadow
    // map, 0xF9 cube map; anything else: data is a texture chunk).
    XgTextureUnit(XgTextureSystem* system, XgTextureNameRecord* out, int32_t width, int32_t height, uint32_t format,
                  const void* data, size_t size = XG_DATA_SIZE_UNKNOWN);
    // Leaves the queue and the unit list, frees its data and GL texture.
    ~XgTextureUnit() override;

    void AddRef() { ++refCount; }
    // Drops one reference and deletes the unit at 0.
    static void Drop(XgTextureUnit* unit);
    // Uploads pending data now (the step's work for this unit).
    void UploadPending();
    bool IsConstructed() const { return (GetStatus() & kStatusConstructed) != 0; }

    XgGLTexture* glTexture = nullptr;
    XgTextureUnit* next = nullptr;
    XgTextureUnit* prev = nullptr;
    int32_t refCount = 0;
    XgTextureSystem* system;
    uint32_t format = 0;
    int32_t furtherWord = 0;
    const void* pendingData = nullptr;
    void* extraData = nullptr;
    int32_t uploaded = 0;
    XgTextureUnit* queueNewer = nullptr;
    XgTextureUnit* queueOlder = nullptr;
    // Whether pendingData is the system's copy, and its readable size.
    int32_t pendingCopied = 0;
    size_t pendingSize = 0;

private:
    void Start();
    void FromChunk(const void* chunk, XgTextureNameRecord* out, size_t size);
    void Fail();
};

// Clears the singleton pointer (system start, before creation).
void xgTextureSystemReset();
// Creates the singleton on heap; 1, or 0 with error 22 (one exists) or 23
// (no memory). The placeholder texture is created in every case.
int xgTextureSystemInit(KoHeap* heap);
// Deletes the singleton and the placeholder; 0 with error 24 without one.
int xgTextureSystemTerm();
XgTextureSystem* xgGetTextureSystem();
// The texture module's check at system start and stop: returns 1.
int xgTextureCheck();
int32_t xgTextureSystemGetUnitCount();
// The unit n steps from the newest; null past the end.
XgTextureUnit* xgTextureSystemGetUnit(int32_t n);
// One upload step (xgTextureSystemStep): nothing without queued units.
void xgTextureSystemStep(XgTextureSystem* system);

// Pumps of the graphics system. Without a texture system each returns 0 or
// null (the heap queries also report error 24).
int xgTextureSystemUpdate();  // one step; 1 when a system exists
void xgTextureSystemSetLoadParam(uintptr_t value);
uintptr_t xgTextureSystemGetLoadParam();
void xgTextureSystemSetLoadFlags(uint32_t flags);
uint32_t xgTextureSystemGetLoadFlags();
// True while units wait in the queue and a load parameter is set.
int xgTextureSystemIsLoading();
// Steps until nothing is loading; returns 1.
int xgTextureSystemFlushUploads();
KoHeap* xgTextureSystemGetHeap();
void* xgTextureSystemAlloc(size_t size);
void xgTextureSystemFree(void* data);
int xgTextureSystemGetHeapInfo(KoHeapInfo* info);

int xgTextureUnitReload(XgTextureUnit* unit, XgTextureNameRecord* out, const void* chunk,
                        size_t size = XG_DATA_SIZE_UNKNOWN);
XgTextureNameRecord* xgTextureGetGLNamePtr(XgTextureUnit* unit);
int32_t xgTextureUnitGetWidth(XgTextureUnit* unit);
int32_t xgTextureUnitGetHeight(XgTextureUnit* unit);
void xgTextureUnitSetFilter(XgTextureUnit* unit, int32_t filterCode, int32_t magnifyCode);
int xgTextureUnitMakeResident(XgTextureUnit* unit, int32_t stage);
