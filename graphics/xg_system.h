#pragma once

#include <cstddef>
#include <cstdint>

// The graphics system: start and stop, the frame cycle, the per-frame work
// area, the scratch area, the graphics heap, the display settings and the
// clear colour.
//
// One memory block, supplied by the application, is carved once by
// xgInitSystem into guarded areas (every area and guard starts on a 64-byte
// boundary):
//   lead area (word 14 + 64) | guard 0 | A graphics heap (word 20) | guard 1 |
//   B object-manager heap (word 15) | guard 2 | C texture-system heap
//   (word 16) | guard 3 | guard 4 | D frame area (word 18) | guard 5 |
//   E unused (word 19) | guard 6 | F debug-text store (word 21 x 96) |
//   guard 7 | G debug-print work (word 22) | guard 8 | H scratch (word 23)
// Each guard is 64 bytes of "HYGA" repeated. Every size is raised to a
// multiple of 64. Nothing checks the guards after they are written.
//
// Everything runs on the main thread with the application's GL context
// current; no locks.

typedef struct _XDisplay Display;
typedef unsigned long XID;
typedef XID GLXDrawable;
typedef struct __GLXcontextRec* GLXContext;

class KoHeap;
struct KoHeapInfo;

// Graphics configuration record (24 words). Sizes in bytes.
struct XgConfig {
    float refreshRate;      // 0: Hz
    int32_t displayWord;    // 1: kept in the display info
    int32_t displayWidth;   // 2: pixels
    int32_t displayHeight;  // 3
    int32_t secondWidth;    // 4: kept, not read
    int32_t secondHeight;   // 5
    int32_t displayValue6;  // 6, 7: kept in the display info as floats
    int32_t displayValue7;
    int32_t displayWord8;  // 8, 9: kept in the display info
    int32_t displayWord9;
    int32_t displayWord10;       // 10: with a getter and a setter
    int32_t bufferFlag;          // 11: flipped by XgApplication::Update
    int32_t unused12;            // 12
    int32_t uniformSlots;        // 13: per render context, at most 256
    uint32_t leadAreaSize;       // 14: no user
    uint32_t objectHeapSize;     // 15: area B
    uint32_t textureHeapSize;    // 16: area C
    uint32_t textureSystemWord;  // 17: passed to the texture system
    uint32_t frameAreaSize;      // 18: area D
    uint32_t areaESize;          // 19: area E, no user
    uint32_t graphicsHeapSize;   // 20: area A
    uint32_t debugTextCapacity;  // 21: characters; area F holds 96 bytes each
    uint32_t debugPrintSize;     // 22: area G
    uint32_t scratchSize;        // 23: area H
};
static_assert(sizeof(XgConfig) == 96);

// The library's defaults for a display of the given size.
void xgSetDefaultConfig(XgConfig* config, int32_t width, int32_t height);

// Bytes of the back end's debug-text store per character.
constexpr uint32_t XG_DEBUG_TEXT_BYTES_PER_CHAR = 96;
constexpr uint32_t XG_GUARD_SIZE = 64;
constexpr uint32_t XG_GUARD_COUNT = 9;

// The carved areas, in block order.
enum XgSystemArea : uint32_t {
    XG_AREA_LEAD,
    XG_AREA_A,  // graphics heap
    XG_AREA_B,  // object-manager heap
    XG_AREA_C,  // texture-system heap
    XG_AREA_D,  // frame area
    XG_AREA_E,
    XG_AREA_F,  // debug-text store
    XG_AREA_G,  // debug-print work
    XG_AREA_H,  // scratch area
    XG_AREA_COUNT
};

// The block size the configuration needs: the nine area sizes, each raised
// to a multiple of 64, plus 640 (the nine guards and the lead area's extra
// 64 bytes). The carving raises the block's start to a multiple of 64, so a
// block must start on a 64-byte boundary or be XG_BLOCK_SLACK bytes larger.
size_t xgGetSystemBlockSize(const XgConfig* config);
constexpr size_t XG_BLOCK_SLACK = 64;

// Display info (13 words).
struct XgDisplayInfo {
    float refreshRate;
    int32_t displayWord;
    float freeFloat;
    float width;
    float height;
    float value6;
    float value7;
    int32_t word8;
    int32_t word9;
    int32_t word10;
    int32_t bufferFlag;
    int32_t fogFlag;       // set by the attribute apply of the render contexts
    int32_t uniformSlots;  // configuration word 13, at most 256
};
static_assert(sizeof(XgDisplayInfo) == 52);

constexpr int XG_INFO_BLOCK_WORDS = 26;

// The system record, zeroed and filled by xgInitSystem.
struct XgSystemWork {
    XgConfig config;
    Display* display;
    GLXDrawable drawable;
    GLXContext context;
    uint8_t* areaStart[XG_AREA_COUNT];
    uint32_t areaSize[XG_AREA_COUNT];
    uint8_t* guard[XG_GUARD_COUNT];
    // Up flags, one per service.
    int32_t textureSystemUp;
    int32_t objectManagerUp;
    int32_t graphicsHeapUp;
    int32_t envSystemUp;
    int32_t lightSystemUp;
    int32_t debugPrintUp;
    int32_t frameAreaUp;
    int32_t scratchUp;
    KoHeap* graphicsHeap;
    KoHeap* objectHeap;   // on area B
    KoHeap* textureHeap;  // on area C
    uint32_t frameUsed;
    uint32_t scratchUsed;
    int32_t scratchOpen;
    int32_t infoBlock[2][XG_INFO_BLOCK_WORDS];
    // Framework timer channel 1: [0] start, [1] last frame end; [2] and [3]
    // are taken at start and not read.
    uint64_t timeStamp[4];
    int32_t infoCounter;  // stays 0
};

// The system record (read-only; for inspection and tests).
const XgSystemWork* xgGetSystemWork();

// --- Start, stop, frame -----------------------------------------------------

// Starts the library on the display, drawable and GLX context, with the
// configuration (copied) and a memory block of xgGetSystemBlockSize bytes
// (see the slack above). Brings up, in order: the error lookup, the graphics
// heap (area A; size 0 means none), the frame and scratch areas, the texture
// system (on area C; it makes its placeholder texture in the current GL
// context), the object manager (on area B; size 0 means no heap of its own)
// and the debug print. A failed graphics heap, texture system or object
// manager is reported, does not stop the later steps, and makes the result 0; 1 when every service came up. A null
// block or configuration starts nothing and returns 0.
int xgInitSystem(Display* display, GLXDrawable drawable, GLXContext context, const XgConfig* config, void* block);
// Stops every service that is up, newest first, and marks it down. The
// caller frees the block afterwards. Returns 1.
int xgTermSystem();
// Frame start: drops the debug-print settings stack. Returns 1.
int xgBeginFrame();
// Frame end: makes the library's main GL context current again (a pbuffer
// context may be current), draws the debug text, empties the frame and scratch areas, runs
// the object manager's frame step (deletion of expired handles, a requested
// compaction) and takes the frame-end time stamp. Everything handed out by
// the frame and scratch areas during the frame is invalid afterwards. The
// caller swaps buffers after it. Returns 1.
int xgEndFrame();

// --- Frame area (area D) ----------------------------------------------------

// A block of size bytes, raised to a multiple of 64, valid until the next
// xgEndFrame; no free. Null (error 11 at level 3) when it does not fit or the
// area is not up.
void* xgFrameAlloc(uint32_t size);
int32_t xgFrameAllocGetFree();
int32_t xgFrameAllocGetSize();
// 1 (error 9 at level 2) when the area is used up, else 0.
int xgFrameAllocIsFull();

// --- Scratch area (area H) --------------------------------------------------

// Opens the area for writing at its first free byte and returns that address;
// null when size is not 0 and size bytes do not fit (size 0 skips the test),
// or when the area is not up.
void* xgScratchBegin(uint32_t size);
// Closes an open area behind the written end: the length written (end minus
// the address xgScratchBegin returned), raised to a multiple of 64, is taken
// and the new used count returned. Without an open area it returns the length
// and changes nothing. An end outside the area's free part takes nothing
// (an open area is closed) and returns -1.
int32_t xgScratchEnd(const void* end);
int32_t xgScratchGetFree();
int32_t xgScratchGetSize();

// --- Graphics heap (area A) -------------------------------------------------

// From the graphics heap when there is one, else KoHeapAlloc (owner 0).
void* xgHeapAlloc(uint32_t size);
void xgHeapFree(void* pointer);
// The graphics heap's statistics; 0 when there is none.
int xgHeapGetInfo(KoHeapInfo* info);
KoHeap* xgGetHeap();

// --- Display info, context, clear colour ------------------------------------
// The setters return their argument.

XgDisplayInfo* xgGetDisplayInfo();
float xgGetRefreshRate();
float xgSetRefreshRate(float rate);
int32_t xgGetDisplayWord();
int32_t xgSetDisplayWord(int32_t word);
float xgGetDisplayFloat();
float xgSetDisplayFloat(float value);
float xgGetDisplayWidth();
float xgGetDisplayHeight();
float xgSetDisplayWidth(float width);
float xgSetDisplayHeight(float height);
int32_t xgGetDisplayWord10();
int32_t xgSetDisplayWord10(int32_t word);
int32_t xgSetBufferFlag(int32_t flag);
// Flips the buffer flag; returns the new value.
int32_t xgToggleBufferFlag();
int32_t xgGetUniformSlotCount();
// The two information blocks (26 words each); word 8 of the second holds the
// frame area size.
int32_t* xgGetInfoBlock0();
int32_t* xgGetInfoBlock1();
// Word 18 of the second information block := 0.
void xgClearInfoWord();
int32_t xgGetInfoCounter();
// Stores the interval and hands it to glXSwapIntervalSGI when the GL
// implementation has it. Returns the stored value.
int32_t xgSetSwapInterval(int32_t interval);
int32_t xgGetSwapInterval();
Display* xgGetXDisplay();
GLXDrawable xgGetXDrawable();
GLXContext xgGetGLXContext();
// Stores r, g, b with alpha 1.0 (or all four) and calls glClearColor.
void xgSetClearColor(float r, float g, float b);
void xgSetClearColorRGBA(float r, float g, float b, float a);
// The stored r, g, b, a.
const float* xgGetClearColor();

// The texture-system pumps (xgTextureSystemUpdate, xgTextureSystemIsLoading,
// the load parameter and flag words, its heap) are declared with the texture
// system in graphics/xg_texture_system.h.
