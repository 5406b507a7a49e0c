/*
 * Sets up and shuts down the graphics library's core. It cuts one caller-supplied memory block
 * into aligned areas, puts heaps on some of them and starts the subsystems that use them. All
 * state sits in a single work record whose "up" flags tell shutdown what was started. The caller
 * sizes the block with xgGetSystemBlockSize, passes it to xgInitSystem with the same config,
 * brackets frames with xgBeginFrame and xgEndFrame, and finishes with xgTermSystem. Between those
 * calls the frame and scratch areas act as bump allocators that xgEndFrame rewinds, while heap
 * requests go to the graphics heap or, without one, to the framework heap.
 */
#include "graphics/xg_system.h"

#include "graphics/xg_gl.h"

#include <cstring>
#include <new>

#include "framework/ko_heap.h"
#include "framework/ko_timer.h"
#include "graphics/xg_debug_print.h"
#include "graphics/xg_env.h"
#include "graphics/xg_error.h"
#include "graphics/xg_framebuffer.h"
#include "graphics/xg_handle.h"
#include "graphics/xg_prim.h"
#include "graphics/xg_state.h"
#include "graphics/xg_texture_system.h"

namespace {

constexpr uint32_t kAreaAlignment = 64;
constexpr int32_t kMaxUniformSlots = 256;
constexpr char kGuardTag[4] = {'H', 'Y', 'G', 'A'};
// Word of the second information block that holds the frame area size, and
// the one xgClearInfoWord clears.
constexpr int kInfoFrameAreaSize = 8;
constexpr int kInfoClearedWord = 18;

// Replaced as a whole by xgInitSystem, unlike the display info, clear colour and swap interval
// beside it, which live outside this record.
XgSystemWork g_Work;
// Filled from the config at init. The setters below change only this copy, never g_Work.config, so
// the next init discards what they set.
XgDisplayInfo g_DisplayInfo;
float g_ClearColor[4] = {0.0f, 0.0f, 0.0f, 1.0f};
int32_t g_SwapInterval = 0;

// Rounds up to a multiple of 64, which the mask can do because 64 is a power of two: 0 stays 0, 1
// gives 64, 64 stays 64 and 65 gives 128.
uint64_t RoundUp64(uint64_t size) { return (size + kAreaAlignment - 1) & ~uint64_t(kAreaAlignment - 1); }

uint64_t DebugTextSize(const XgConfig* config) {
    // Widened before the multiplication, so that a large capacity is not cut to 32 bits.
    return uint64_t(config->debugTextCapacity) * XG_DEBUG_TEXT_BYTES_PER_CHAR;
}

// Area sizes in block order (before raising); the lead area's extra 64
// bytes are added by the carving.
void AreaSizes(const XgConfig* config, uint64_t sizes[XG_AREA_COUNT]) {
    sizes[XG_AREA_LEAD] = config->leadAreaSize;
    sizes[XG_AREA_A] = config->graphicsHeapSize;
    sizes[XG_AREA_B] = config->objectHeapSize;
    sizes[XG_AREA_C] = config->textureHeapSize;
    sizes[XG_AREA_D] = config->frameAreaSize;
    sizes[XG_AREA_E] = config->areaESize;
    sizes[XG_AREA_F] = DebugTextSize(config);
    sizes[XG_AREA_G] = config->debugPrintSize;
    sizes[XG_AREA_H] = config->scratchSize;
}

// Walks a cursor through the block, handing out areas and guards in call order. The start is
// rounded up to 64; later areas stay on that boundary only while area sizes and XG_GUARD_SIZE are
// multiples of 64.
class Carver {
public:
    explicit Carver(void* block) {
        const uintptr_t start = reinterpret_cast<uintptr_t>(block);
        m_Position = reinterpret_cast<uint8_t*>((start + kAreaAlignment - 1) & ~uintptr_t(kAreaAlignment - 1));
    }
    void Area(XgSystemArea area, uint64_t size) {
        g_Work.areaStart[area] = m_Position;
        g_Work.areaSize[area] = static_cast<uint32_t>(size);
        m_Position += size;
    }
    void Guard(uint32_t index) {
        g_Work.guard[index] = m_Position;
        // Fills the guard with repeated four-byte tags. XG_GUARD_SIZE has to be a multiple of 4,
        // or the last copy would run into the next area.
        for (uint32_t i = 0; i < XG_GUARD_SIZE; i += sizeof kGuardTag) std::memcpy(m_Position + i, kGuardTag, 4);
        m_Position += XG_GUARD_SIZE;
    }

private:
    uint8_t* m_Position;
};

// Lays out the areas from the config copy in g_Work, so that copy must be stored first. Areas,
// guards and the extra 64 bytes of the lead area must agree with the sum in xgGetSystemBlockSize;
// an area or guard added here has to be counted there as well.
void CarveBlock(void* block) {
    uint64_t sizes[XG_AREA_COUNT];
    AreaSizes(&g_Work.config, sizes);
    Carver carver(block);
    carver.Area(XG_AREA_LEAD, RoundUp64(sizes[XG_AREA_LEAD]) + kAreaAlignment);
    carver.Guard(0);
    carver.Area(XG_AREA_A, RoundUp64(sizes[XG_AREA_A]));
    carver.Guard(1);
    carver.Area(XG_AREA_B, RoundUp64(sizes[XG_AREA_B]));
    carver.Guard(2);
    carver.Area(XG_AREA_C, RoundUp64(sizes[XG_AREA_C]));
    carver.Guard(3);
    // Two guards stand back to back here, between areas C and D, so guard indices from here on run
    // one ahead of the area boundaries.
    carver.Guard(4);
    carver.Area(XG_AREA_D, RoundUp64(sizes[XG_AREA_D]));
    carver.Guard(5);
    carver.Area(XG_AREA_E, RoundUp64(sizes[XG_AREA_E]));
    carver.Guard(6);
    carver.Area(XG_AREA_F, RoundUp64(sizes[XG_AREA_F]));
    carver.Guard(7);
    carver.Area(XG_AREA_G, RoundUp64(sizes[XG_AREA_G]));
    carver.Guard(8);
    carver.Area(XG_AREA_H, RoundUp64(sizes[XG_AREA_H]));
}

void FillDisplayInfo() {
    const XgConfig& c = g_Work.config;
    g_DisplayInfo = XgDisplayInfo{};
    g_DisplayInfo.refreshRate = c.refreshRate;
    g_DisplayInfo.displayWord = c.displayWord;
    g_DisplayInfo.width = float(c.displayWidth);
    g_DisplayInfo.height = float(c.displayHeight);
    g_DisplayInfo.value6 = float(c.displayValue6);
    g_DisplayInfo.value7 = float(c.displayValue7);
    g_DisplayInfo.word8 = c.displayWord8;
    g_DisplayInfo.word9 = c.displayWord9;
    g_DisplayInfo.word10 = c.displayWord10;
    g_DisplayInfo.bufferFlag = c.bufferFlag;
    // Compared unsigned: a negative count also gives the maximum.
    g_DisplayInfo.uniformSlots =
        uint32_t(c.uniformSlots) < uint32_t(kMaxUniformSlots) ? c.uniformSlots : kMaxUniformSlots;
}

// A heap over one carved area; null when the object cannot be made or the
// area cannot hold a heap.
KoHeap* MakeAreaHeap(XgSystemArea area) {
    KoHeap* heap = new (std::nothrow) KoHeap(g_Work.areaStart[area], g_Work.areaSize[area], kAreaAlignment);
    // The constructor signals failure through this query, so an object that exists may still be
    // unusable and is deleted here.
    if (heap && heap->IsConstructFailed()) {
        delete heap;
        heap = nullptr;
    }
    return heap;
}

// A configured size of 0 is not an error: no heap is made and xgHeapAlloc then uses the framework
// heap. The up flag is set even when making the heap fails; the null pointer is what selects the
// fallback.
bool StartGraphicsHeap() {
    bool ok = true;
    if (g_Work.areaSize[XG_AREA_A] != 0) {
        g_Work.graphicsHeap = MakeAreaHeap(XG_AREA_A);
        if (!g_Work.graphicsHeap) {
            xgReportError(4, 1);
            ok = false;
        }
    }
    g_Work.graphicsHeapUp = 1;
    return ok;
}

// With a zero-sized area the manager is created with a null heap. The heap pointer and up flag are
// stored only after success, so shutdown never sees a heap deleted on the failure path.
bool StartObjectManager() {
    xgObjectManagerReset();
    KoHeap* heap = nullptr;
    if (g_Work.areaSize[XG_AREA_B] != 0) {
        heap = MakeAreaHeap(XG_AREA_B);
        if (!heap) {
            xgReportError(4, 2);
            return false;
        }
    }
    if (!xgCreateObjectManager(heap)) {
        delete heap;
        xgReportError(4, 2);
        return false;
    }
    g_Work.objectHeap = heap;
    g_Work.objectManagerUp = 1;
    return true;
}

void StartDebugPrint() {
    xgDebugPrintClear();
    xgDebugPrintSetPair0(0.0f, 0.0f);
    xgDebugPrintSetPair1(1.0f, 1.0f);
    g_Work.debugPrintUp = 1;
}

// Has no zero-size shortcut like the graphics and object heaps: without a heap the texture system
// does not start and an error is reported.
bool StartTextureSystem() {
    xgTextureSystemReset();
    KoHeap* heap = MakeAreaHeap(XG_AREA_C);
    if (heap == nullptr || !xgTextureSystemInit(heap)) {
        delete heap;
        xgReportError(4, 3);
        return false;
    }
    g_Work.textureHeap = heap;
    g_Work.textureSystemUp = 1;
    return true;
}

// The system is ended before its heap is deleted, since it was started on that heap.
void StopTextureSystem() {
    xgTextureSystemTerm();
    delete g_Work.textureHeap;
    g_Work.textureHeap = nullptr;
}

// The light system: every light number of the core light table off.
bool StartLightSystem() {
    // Light numbers start at 1, so the loop covers 1 to 10.
    for (int32_t i = 1; i <= 10; ++i) xgLightTableEnable(i, 0);
    g_Work.lightSystemUp = 1;
    return true;
}

// The manager goes before the heap it was created with, and the final check runs once both are
// gone.
void StopObjectManager() {
    xgObjectManagerDestroy();
    delete g_Work.objectHeap;
    g_Work.objectHeap = nullptr;
    xgObjectManagerCheckGone();
}

}  // namespace

// Starts from a freshly initialised XgConfig, so fields not assigned below, such as the lead area
// size and uniform slot count, keep that type's initial values.
void xgSetDefaultConfig(XgConfig* config, int32_t width, int32_t height) {
    *config = XgConfig{};
    config->refreshRate = 59.94f;
    config->displayWord = 1;
    config->displayWidth = width;
    config->displayHeight = height;
    config->secondWidth = 640;
    config->secondHeight = 480;
    config->bufferFlag = 1;
    config->objectHeapSize = 1024 * 1024;
    config->textureHeapSize = 16 * 1024 * 1024;
    config->textureSystemWord = 4096;
    config->frameAreaSize = 1024 * 1024;
    config->areaESize = 2 * 1024 * 1024;
    config->graphicsHeapSize = 1024 * 1024;
    config->debugTextCapacity = 1024;
    config->debugPrintSize = 256;
    config->scratchSize = 16 * 1024;
}

// Each area counts at its rounded size, so a 100-byte area adds 128. The separate kAreaAlignment
// term matches the extra 64 bytes CarveBlock gives the lead area.
size_t xgGetSystemBlockSize(const XgConfig* config) {
    uint64_t sizes[XG_AREA_COUNT];
    AreaSizes(config, sizes);
    uint64_t total = XG_GUARD_COUNT * XG_GUARD_SIZE + kAreaAlignment;
    for (uint64_t size : sizes) total += RoundUp64(size);
    return size_t(total);
}

const XgSystemWork* xgGetSystemWork() { return &g_Work; }

// Returns 1 only if everything started. A failed graphics heap, texture system or object manager
// is remembered in ok and startup goes on, while a failed state or environment init returns 0 at
// once. The GL context must already be current, because setting the clear colour calls
// glClearColor.
int xgInitSystem(Display* display, GLXDrawable drawable, GLXContext context, const XgConfig* config, void* block) {
    if (!config || !block) return 0;
    xgInitSystemErrorTable();
    // Drops the heap pointers and up flags of any earlier run without freeing anything, so
    // xgTermSystem has to come before a second init.
    g_Work = XgSystemWork{};
    g_Work.config = *config;
    xgCallbackSysInit();
    if (!xgSystemStateInit()) return 0;
    g_Work.display = display;
    g_Work.drawable = drawable;
    g_Work.context = context;

    CarveBlock(block);

    FillDisplayInfo();
    const uint64_t now = uint64_t(KoTimerGetElapsed1());
    // All stamps start from one reading, so the first intervals are measured from init and not
    // from zero.
    for (uint64_t& stamp : g_Work.timeStamp) stamp = now;

    bool ok = StartGraphicsHeap();
    g_Work.frameUsed = 0;
    g_Work.frameAreaUp = 1;
    g_Work.scratchUsed = 0;
    g_Work.scratchUp = 1;
    g_Work.scratchOpen = 0;
    if (!StartTextureSystem()) ok = false;
    if (!StartObjectManager()) ok = false;
    if (!xgEnvSystemInit()) {
        xgReportError(4, 5);
        return 0;
    }
    g_Work.envSystemUp = 1;
    if (!StartLightSystem()) {
        xgReportError(4, 6);
        return 0;
    }
    xgPrimSysInit();
    StartDebugPrint();

    xgSetClearColor(0.1f, 0.1f, 0.3f);
    g_Work.infoBlock[1][kInfoFrameAreaSize] = int32_t(g_Work.areaSize[XG_AREA_D]);
    xgDebugPrintInit(g_Work.areaStart[XG_AREA_F], g_Work.areaStart[XG_AREA_G], int32_t(g_Work.areaSize[XG_AREA_F]),
                     int32_t(g_Work.areaSize[XG_AREA_G]), int32_t(g_Work.config.debugTextCapacity));
    return ok ? 1 : 0;
}

// Stops things roughly in reverse order of their start, with the graphics heap near the end. The
// up flags let the guarded steps be skipped for parts that never started. The memory block itself
// is not released here, and must outlive this call because the heaps lie inside it.
int xgTermSystem() {
    if (g_Work.debugPrintUp) {
        xgDebugPrintTerm();
        g_Work.debugPrintUp = 0;
    }
    xgPrimSysFinal();
    g_Work.lightSystemUp = 0;
    if (g_Work.envSystemUp) xgEnvSystemTerm();
    g_Work.envSystemUp = 0;
    if (g_Work.objectManagerUp) {
        StopObjectManager();
        g_Work.objectManagerUp = 0;
    }
    if (g_Work.textureSystemUp) {
        StopTextureSystem();
        g_Work.textureSystemUp = 0;
    }
    g_Work.scratchUp = 0;
    g_Work.scratchOpen = 0;
    g_Work.frameAreaUp = 0;
    if (g_Work.graphicsHeapUp) {
        // The pointer is cleared too, so that the heap functions fall back to
        // the framework heap rather than reach a deleted heap.
        delete g_Work.graphicsHeap;
        g_Work.graphicsHeap = nullptr;
        g_Work.graphicsHeapUp = 0;
    }
    xgCallbackSysFinal();
    xgSystemStateTerm();
    xgClearSystemErrorBuckets();
    // The library no longer runs on them (the application closes them next).
    g_Work.display = nullptr;
    g_Work.drawable = 0;
    g_Work.context = nullptr;
    return 1;
}

int xgBeginFrame() {
    xgDebugPrintBeginFrame();
    return 1;
}

// Rewinds the frame and scratch areas, so pointers obtained from either must not be used after
// this call. The context is made current before the other end-of-frame work.
int xgEndFrame() {
    xgMakeCurrent();
    xgDebugPrintEndFrame();
    xgEnvResetAll();
    g_Work.frameUsed = 0;
    g_Work.scratchUsed = 0;
    xgObjectManagerFrame();
    g_Work.timeStamp[1] = uint64_t(KoTimerGetElapsed1());
    return 1;
}

// --- Frame area -------------------------------------------------------------

void* xgFrameAlloc(uint32_t size) {
    // A request for 100 bytes uses 128. A request for 0 uses nothing, so the next call returns the
    // same address.
    const uint64_t raised = RoundUp64(size);
    // Compared exactly in 64 bits: a float sum loses the low bits of large
    // areas and could let a block run past the area's end.
    if (!g_Work.frameAreaUp || uint64_t(g_Work.frameUsed) + raised > g_Work.areaSize[XG_AREA_D]) {
        xgReportError(3, 11);
        return nullptr;
    }
    void* block = g_Work.areaStart[XG_AREA_D] + g_Work.frameUsed;
    g_Work.frameUsed += uint32_t(raised);
    return block;
}

int32_t xgFrameAllocGetFree() { return int32_t(g_Work.areaSize[XG_AREA_D] - g_Work.frameUsed); }

int32_t xgFrameAllocGetSize() { return int32_t(g_Work.areaSize[XG_AREA_D]); }

// An area of size 0 counts as full from the start. Each call that finds the area full reports the
// error again.
int xgFrameAllocIsFull() {
    if (g_Work.frameUsed >= g_Work.areaSize[XG_AREA_D]) {
        xgReportError(2, 9);
        return 1;
    }
    return 0;
}

// --- Scratch area -----------------------------------------------------------

void* xgScratchBegin(uint32_t size) {
    if (!g_Work.scratchUp) return nullptr;
    if (size != 0 && uint64_t(g_Work.scratchUsed) + size > g_Work.areaSize[XG_AREA_H]) return nullptr;
    g_Work.scratchOpen = 1;
    return g_Work.areaStart[XG_AREA_H] + g_Work.scratchUsed;
}

// Commits the bytes written since xgScratchBegin and returns the total used, not the block's
// length: 100 bytes in an empty area give 128. With no block open it only returns the distance
// from the current position. An end before the start or past the area gives -1 and commits
// nothing, but still closes the block.
int32_t xgScratchEnd(const void* end) {
    const uint8_t* start = g_Work.areaStart[XG_AREA_H] + g_Work.scratchUsed;
    const intptr_t length = static_cast<const uint8_t*>(end) - start;
    if (!g_Work.scratchOpen) return int32_t(length);
    g_Work.scratchOpen = 0;
    if (length < 0 || uint64_t(length) > uint64_t(g_Work.areaSize[XG_AREA_H] - g_Work.scratchUsed)) return -1;
    // Rounding cannot pass the area's end, since the area size and scratchUsed are both multiples
    // of 64.
    g_Work.scratchUsed += uint32_t(RoundUp64(uint64_t(length)));
    return int32_t(g_Work.scratchUsed);
}

int32_t xgScratchGetFree() { return int32_t(g_Work.areaSize[XG_AREA_H] - g_Work.scratchUsed); }

int32_t xgScratchGetSize() { return int32_t(g_Work.areaSize[XG_AREA_H]); }

// --- Graphics heap ----------------------------------------------------------

void* xgHeapAlloc(uint32_t size) {
    if (g_Work.graphicsHeap) return g_Work.graphicsHeap->Alloc(size, 0);
    return KoHeapAlloc(size, 0);
}

// Picks the heap by the current pointer, just as xgHeapAlloc does. A block must therefore be freed
// while the same heap is in force as when it was allocated, not across init or xgTermSystem.
void xgHeapFree(void* pointer) {
    if (g_Work.graphicsHeap) {
        g_Work.graphicsHeap->Free(pointer, 0);
    } else {
        KoHeapFree(pointer, 0);
    }
}

// Returns 0 and leaves info untouched when there is no graphics heap; the framework heap is not
// queried instead.
int xgHeapGetInfo(KoHeapInfo* info) {
    if (!g_Work.graphicsHeap) return 0;
    return g_Work.graphicsHeap->GetInfo(info, 0);
}

KoHeap* xgGetHeap() { return g_Work.graphicsHeap; }

// --- Display info, context, clear colour ------------------------------------

XgDisplayInfo* xgGetDisplayInfo() { return &g_DisplayInfo; }
float xgGetRefreshRate() { return g_DisplayInfo.refreshRate; }
float xgSetRefreshRate(float rate) { return g_DisplayInfo.refreshRate = rate; }
int32_t xgGetDisplayWord() { return g_DisplayInfo.displayWord; }
int32_t xgSetDisplayWord(int32_t word) { return g_DisplayInfo.displayWord = word; }
float xgGetDisplayFloat() { return g_DisplayInfo.freeFloat; }
float xgSetDisplayFloat(float value) { return g_DisplayInfo.freeFloat = value; }
float xgGetDisplayWidth() { return g_DisplayInfo.width; }
float xgGetDisplayHeight() { return g_DisplayInfo.height; }
float xgSetDisplayWidth(float width) { return g_DisplayInfo.width = width; }
float xgSetDisplayHeight(float height) { return g_DisplayInfo.height = height; }
int32_t xgGetDisplayWord10() { return g_DisplayInfo.word10; }
int32_t xgSetDisplayWord10(int32_t word) { return g_DisplayInfo.word10 = word; }
int32_t xgSetBufferFlag(int32_t flag) { return g_DisplayInfo.bufferFlag = flag; }
// Turns any nonzero flag into 0 and 0 into 1, and returns the new value.
int32_t xgToggleBufferFlag() { return g_DisplayInfo.bufferFlag = g_DisplayInfo.bufferFlag ? 0 : 1; }
int32_t xgGetUniformSlotCount() { return g_DisplayInfo.uniformSlots; }
int32_t* xgGetInfoBlock0() { return g_Work.infoBlock[0]; }
int32_t* xgGetInfoBlock1() { return g_Work.infoBlock[1]; }
void xgClearInfoWord() { g_Work.infoBlock[1][kInfoClearedWord] = 0; }
int32_t xgGetInfoCounter() { return g_Work.infoCounter; }

int32_t xgSetSwapInterval(int32_t interval) {
    g_SwapInterval = interval;
    // The entry point is tested first because the GLX extension may be absent. The interval is
    // stored and returned either way, so the result does not show whether it took effect.
    if (glXSwapIntervalSGI) glXSwapIntervalSGI(interval);
    return g_SwapInterval;
}

int32_t xgGetSwapInterval() { return g_SwapInterval; }
Display* xgGetXDisplay() { return g_Work.display; }
GLXDrawable xgGetXDrawable() { return g_Work.drawable; }
GLXContext xgGetGLXContext() { return g_Work.context; }

void xgSetClearColor(float r, float g, float b) { xgSetClearColorRGBA(r, g, b, 1.0f); }

// Keeps a copy beside the GL state, so xgGetClearColor can answer without querying GL. Needs a
// current context.
void xgSetClearColorRGBA(float r, float g, float b, float a) {
    g_ClearColor[0] = r;
    g_ClearColor[1] = g;
    g_ClearColor[2] = b;
    g_ClearColor[3] = a;
    glClearColor(r, g, b, a);
}

const float* xgGetClearColor() { return g_ClearColor; }
