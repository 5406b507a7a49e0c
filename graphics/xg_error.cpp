/*
 * Turns numeric error codes into message texts through two separate hash tables, one for the
 * system codes and one for the data codes, and passes reported codes to a handler the caller
 * installs. Each table is a static array whose entries are linked into buckets by its init
 * function; until that has run, every lookup in it yields nullptr and its level is 0. Lookups,
 * bucket access and clearing then share the same helpers for both tables. Levels, handler, print
 * hook and library flag are plain file-level state behind setters and getters, and some of it is
 * reset by init, so custom values belong after the init calls.
 */
#include "graphics/xg_error.h"

namespace {

// Message texts are the system's own, spelling included.
XgErrorEntry g_SystemTable[] = {
    {1, "Graphics System Heap is not ready.", nullptr},
    {2, "Object manager is not ready.", nullptr},
    {3, "Texture system is not ready.", nullptr},
    {4, "Buffer system is not ready.", nullptr},
    {5, "Env system is not ready.", nullptr},
    {6, "Light system is not ready.", nullptr},
    {7, "Debug-print system is not ready.", nullptr},
    {8, "Graphics System Heap allocation failed.", nullptr},
    {9, "System buffer overruns.", nullptr},
    {10, "System buffer crushed.", nullptr},
    {11, "Entry work allocation failed.", nullptr},
    {12, "Bad display mode.", nullptr},
    {13, "Framebuffer memory overflowed.", nullptr},
    {14, "Bad callback ID.", nullptr},
    {15, "Callback entry full.", nullptr},
    {16, "Object manager init failed.", nullptr},
    {17, "Object manager is remaining.", nullptr},
    {18, "Object manager exists.", nullptr},
    {19, "No object manager.", nullptr},
    {20, "Object manager found some remaining container on memory.", nullptr},
    {21, "Container allocation failed.", nullptr},
    {22, "Texture system exists.", nullptr},
    {23, "Texture system init failed.", nullptr},
    {24, "No texture system.", nullptr},
    {25, "Texture system found some remaining texture-unit on memory.", nullptr},
    {26, "Texture system has no heap.", nullptr},
    {27, "Bad texture-surface format.", nullptr},
    {28, "Bad texture format.", nullptr},
    {29, "Bad texture-unit format.", nullptr},
    {30, "Bad palette-unit format.", nullptr},
    {31, "Texture unit is busy.", nullptr},
    {32, "Texture allocation failed.", nullptr},
    {33, "Texture surface allocation failed.", nullptr},
    {34, "Texture VRAM is full.", nullptr},
    {35, "Invalid texture format.", nullptr},
    {36, "Texture surface creation failed.", nullptr},
    {37, "Empty texture surface.", nullptr},
    {38, "Texture does not have palette.", nullptr},
    {39, "Bad palette instance.", nullptr},
    {40, "Set palette failed.", nullptr},
    {41, "Empty texture CG.", nullptr},
    {42, "Empty texture palette.", nullptr},
    {43, "Texture reload failed.", nullptr},
    {44, "Texture buffer cannot export.", nullptr},
    {45, "Buffer texture creation failed.", nullptr},
    {46, "Memory texture creation failed.", nullptr},
    {47, "Bad texture index.", nullptr},
    {48, "Texture is empty.", nullptr},
    {49, "Texture surface is empty.", nullptr},
    {50, "Texture unit is empty.", nullptr},
    {51, "Texture VRAM setup failed.", nullptr},
    {52, "Palette system exists.", nullptr},
    {53, "Palette system init failed.", nullptr},
    {54, "No palette system.", nullptr},
    {55, "Palette system found some remaining palette-unit on memory.", nullptr},
    {56, "Palette buffer allocation failed.", nullptr},
    {57, "Palette creattion failed.", nullptr},
    {58, "Palette unit is busy.", nullptr},
    {59, "Bad palette color format.", nullptr},
    {60, "Bad palette color number.", nullptr},
    {61, "Palette unit is empty.", nullptr},
    {62, "Bad model chunk data.", nullptr},
    {63, "Bad model data type.", nullptr},
    {64, "Bad motion chunk data.", nullptr},
    {65, "Bad motion data type.", nullptr},
    {66, "Bad IK chunk data.", nullptr},
    {67, "Invalid IK handle.", nullptr},
    {68, "Bad morph target chunk data.", nullptr},
    {69, "Bad morph motion chunk data.", nullptr},
    {70, "Morph creation failed.", nullptr},
    {71, "Invalid morph handle.", nullptr},
    {72, "Invalid morph target handle.", nullptr},
    {73, "Bad morph target index.", nullptr},
    {74, "Bad node number.", nullptr},
    {75, "Camera creation failed.", nullptr},
    {76, "Camera motion creation failed.", nullptr},
    {77, "Light creation failed.", nullptr},
    {78, "Light motion creation failed.", nullptr},
    {79, "Bad light ID.", nullptr},
    {80, "Screen creation failed.", nullptr},
    {81, "Screen motion creation failed.", nullptr},
    {82, "Matrix stack was overflowed.", nullptr},
    {83, "Matrix stack was underflowed.", nullptr},
    {84, "Debug print stack failed.", nullptr},
    {85, "Debug print stack was underflowed.", nullptr},
    {86, "Debug print system find some remaining stack.", nullptr},
    {87, "Env creation failed.", nullptr},
    {88, "Env entry-buffer allocation failed.", nullptr},
    {89, "Env does not have any screen.", nullptr},
    {90, "Bad multi texture stage number.", nullptr},
    {91, "Duplicate use volume declarations.", nullptr},
    {92, "Use volume declarations was too much.(max 8)", nullptr},
    {93, "Render texture buffer setup failed.", nullptr},
    {94, "Render texture frame setup failed.", nullptr},
    {95, "Stencil volume buffer setup failed.", nullptr},
    {96, "Bad texture buffer for stencil volume.", nullptr},
    {97, "Color filter buffer setup failed.", nullptr},
    {98, "Glare filter buffer setup failed.", nullptr},
    {99, "Bad texture uv-set.", nullptr},
    {100, "Bad multi texture stage number.", nullptr},
    {101, "Object Attach failed.", nullptr},
    {102, "Primitive begin re-entered.", nullptr},
    {103, "Primitive end mismatched.", nullptr},
    {104, "Primitive begin is missing.", nullptr},
    {105, "Primitive type is not set.", nullptr},
    {106, "Bad primitive vertex type.", nullptr},
    {107, "Primitive function call was not correct.", nullptr},
    {108, "Unexpected system error.", nullptr},
    {109, "Bad BSP model chunk data.", nullptr},
    {110, "Bad BSP model data type.", nullptr},
    {111, "BSP model called bad method.", nullptr},
    {112, "Sprite creation failed.", nullptr},
    {113, "Sprite memory allocation failed.", nullptr},
    {114, "Bad LOD Level.", nullptr},
    {115, "Texture capturing memory allocation failed.", nullptr},
    {116, "Texture capture surface creation failed.", nullptr},
    {117, "Bad Texture Surface.", nullptr},
    {118, "Texture capture failed.", nullptr},
    {119, "Not implemented function.", nullptr},
    {120, nullptr, nullptr},
};

// Codes are numbered independently of g_SystemTable, so a number means nothing without its table:
// 5 is "Env system is not ready." there and "Bad handle." here. As in that table, the last row has
// a null message and ends the scan, so new rows must go before it. Neither array can be const,
// because chaining writes the next links into the rows.
XgErrorEntry g_DataTable[] = {
    {1, "Bad compiler setting.", nullptr},
    {2, "Bad data tag.", nullptr},
    {3, "Bad data align.", nullptr},
    {4, "Bad memory align.", nullptr},
    {5, "Bad handle.", nullptr},
    {6, "Bad model data.", nullptr},
    {7, "Bad motion data.", nullptr},
    {8, "Bad texture data.", nullptr},
    {9, "Bad CLUT data.", nullptr},
    {10, "Bad camera data.", nullptr},
    {11, "Bad camera-motion data.", nullptr},
    {12, "Bad light data.", nullptr},
    {13, "Bad light-motion data.", nullptr},
    {14, "Bad screen data.", nullptr},
    {15, "Bad screen-motion data.", nullptr},
    {16, "Bad motion blend data.", nullptr},
    {17, "Bad stack release.", nullptr},
    {18, "Stack overflowed.Bad texture id.", nullptr},
    {19, "Bad texture id.", nullptr},
    {20, "Bad texture stage.", nullptr},
    {21, "Bad texture scroll layer.", nullptr},
    {22, "Invalid texture handle.", nullptr},
    {23, "Invalid clut handle.", nullptr},
    {24, "Bad motion version.", nullptr},
    {25, "Bad node number.", nullptr},
    {26, "Bad node count.", nullptr},
    {27, "Unknown texture type.", nullptr},
    {28, "Unknown clut type.", nullptr},
    {29, "POF0 is not found.", nullptr},
    {30, "POF0 is already applied.", nullptr},
    {31, "POF0 is not applied.", nullptr},
    {32, "Doublebuffer memory short.", nullptr},
    {33, "Doublebuffer re-enter.", nullptr},
    {34, "Doublebuffer not begin.", nullptr},
    {35, "Doublebuffer not end.", nullptr},
    {36, "OP tag buffer overruns.", nullptr},
    {37, "PT tag buffer overruns.", nullptr},
    {38, "TR tag buffer overruns.", nullptr},
    {39, "Data buffer overruns.", nullptr},
    {40, "Doublebuffer clushed.", nullptr},
    {41, "Plugin id is not found.", nullptr},
    {42, "Bad store setup.", nullptr},
    {43, "Null packet.", nullptr},
    {44, "Bad primitive packet.", nullptr},
    {45, "Bad render texture size.", nullptr},
    {46, "Bad render texture format.", nullptr},
    {47, "Bad MacroBlock texture format.", nullptr},
    {48, "Bad matrix access.", nullptr},
    {49, "Frame buffer capture failed.", nullptr},
    {50, "Texture capture failed.", nullptr},
    {51, "Unknown texture surface format.", nullptr},
    {52, "Bad texture mipmap level.", nullptr},
    {53, "Function is not implemented.", nullptr},
    {54, "Bad Argument.", nullptr},
    {55, "Bad shape data.", nullptr},
    {56, "Bad morph data.", nullptr},
    {57, "Bad morph list data.", nullptr},
    {58, "Bad morph motion data.", nullptr},
    {59, "Bad particle birth type.", nullptr},
    {60, "Bad particle divishion type.", nullptr},
    {61, "Bad particle rotation pattern anime type.", nullptr},
    {62, "Bad sprite data.", nullptr},
    {63, "Bad sprite action number.", nullptr},
    {64, "Bad sprite shot data.", nullptr},
    {65, "Bad Ik data.", nullptr},
    {66, "Bad Ik data number.", nullptr},
    {67, "Bad LOD level.", nullptr},
    {68, "Bad Attach setting.", nullptr},
    {69, "Dralvin Buffer is not enough.", nullptr},
    {70, nullptr, nullptr},
};

// Pairs a static entry array with the bucket heads that index it. It owns no memory: buckets and
// next links both point into the array, so building the index allocates nothing.
struct ErrorTable {
    XgErrorEntry* entries;
    // Each head starts a list linked through the entries' next members; nullptr marks an empty
    // bucket.
    XgErrorEntry* buckets[XG_ERROR_BUCKET_COUNT];
    // 0 until the table is first chained, then 3 unless a setter changes it. Clearing the buckets
    // leaves it alone.
    int32_t level;
};

// The empty braces null every bucket head, which makes a lookup before init a plain miss.
ErrorTable g_System{g_SystemTable, {}, 0};
ErrorTable g_Data{g_DataTable, {}, 0};
// While this is null, xgReportErrorCode does nothing.
XgErrorHandler g_Handler = nullptr;
// Only held here for xgGetPrintHook to hand out; xgReportErrorCode goes through g_Handler alone.
XgPrintHook g_PrintHook = nullptr;
// Starts at 1 and is untouched by both init functions, so a value set earlier survives them.
int32_t g_LibraryFlag = 1;

// Detaches the lists by dropping their heads only. The entries keep their old next links, which is
// harmless because Chain rewrites each link before the entry can be reached again.
void ClearBuckets(ErrorTable& table) {
    for (XgErrorEntry*& head : table.buckets) head = nullptr;
}

// Each entry goes in front of its bucket, so a bucket lists its codes from
// the last to the first.
void Chain(ErrorTable& table) {
    // Needed when a table is chained a second time. Suppose a bucket holds 17 -> 1: with the old
    // head still in place, entry 1 would be linked to 17 and then 17 to 1, and a search for an
    // absent code in that bucket would never end.
    ClearBuckets(table);
    // The null message, not the code, stops the loop, so the closing row is never linked and
    // looking up its number (120 or 70) finds nothing.
    for (XgErrorEntry* entry = table.entries; entry->message != nullptr; ++entry) {
        // The mask picks a bucket by the low bits of the code, which reaches every bucket only if
        // XG_ERROR_BUCKET_COUNT is a power of two. With a count of 16, for example, codes 5, 21
        // and 37 would all land in bucket 5. Find must use the same expression or it would search
        // the wrong list.
        XgErrorEntry*& head = table.buckets[entry->code & (XG_ERROR_BUCKET_COUNT - 1)];
        // The old head has to be saved in the entry before it is replaced, or the rest of the list
        // would be lost.
        entry->next = head;
        head = entry;
    }
    // Every init puts the level back to 3, discarding whatever a setter stored before.
    table.level = 3;
}

// Walks only the bucket the code hashes to. The result points at the table's own string literal,
// so it stays valid for the whole run and must not be freed.
const char* Find(const ErrorTable& table, int32_t code) {
    for (const XgErrorEntry* entry = table.buckets[code & (XG_ERROR_BUCKET_COUNT - 1)]; entry != nullptr;
         entry = entry->next) {
        // Different codes share a bucket, so the full code is compared. If a table ever held the
        // same code twice, the later row would win, since it sits nearer the head.
        if (entry->code == code) return entry->message;
    }
    // Reached for unknown codes and for any code while the buckets are empty; callers must check
    // before printing.
    return nullptr;
}

// Takes a bucket number, not an error code. Out-of-range numbers and empty buckets both give
// nullptr, so a caller can't tell them apart from the result.
const XgErrorEntry* Bucket(const ErrorTable& table, int index) {
    return index >= 0 && index < XG_ERROR_BUCKET_COUNT ? table.buckets[index] : nullptr;
}

}  // namespace

void xgReportError(int32_t, int32_t) {}
void xgInitSystemErrorTable() { Chain(g_System); }
// Makes all system lookups miss until xgInitSystemErrorTable runs again.
void xgClearSystemErrorBuckets() { ClearBuckets(g_System); }
int32_t xgGetErrorLevel() { return g_System.level; }
void xgSetErrorLevel(int32_t level) { g_System.level = level; }

// Besides chaining the data table, this removes the installed handler and print hook, which
// xgInitSystemErrorTable does not do. Install both after this call, and again after any repeat of
// it.
void xgInitErrorTable() {
    Chain(g_Data);
    g_Handler = nullptr;
    g_PrintHook = nullptr;
}

// Unlike xgInitErrorTable, keeps the handler, hook and level, so codes are still reported while
// their texts can't be found.
void xgClearErrorBuckets() { ClearBuckets(g_Data); }

// Forwards both numbers unchanged. The level is not compared with the stored one and the code is
// not looked up, so filtering by xgGetErrorCodeLevel and fetching the text with
// xgGetErrorCodeMessage are up to the handler.
void xgReportErrorCode(int32_t level, int32_t code) {
    if (g_Handler != nullptr) g_Handler(level, code);
}

// Replaces the previous handler rather than adding to it; nullptr turns reporting off. To restore
// the old one later, fetch it with xgGetErrorHandler first.
void xgSetErrorHandler(XgErrorHandler handler) { g_Handler = handler; }
XgErrorHandler xgGetErrorHandler() { return g_Handler; }
void xgSetPrintHook(XgPrintHook hook) { g_PrintHook = hook; }
XgPrintHook xgGetPrintHook() { return g_PrintHook; }
int32_t xgGetErrorCodeLevel() { return g_Data.level; }
// Stores the value without a range check, separately from the system table's level.
void xgSetErrorCodeLevel(int32_t level) { g_Data.level = level; }

const char* xgGetSystemErrorMessage(int32_t code) { return Find(g_System, code); }
const char* xgGetErrorCodeMessage(int32_t code) { return Find(g_Data, code); }
// The caller can follow next from the returned entry to list the whole bucket.
const XgErrorEntry* xgGetSystemErrorBucket(int index) { return Bucket(g_System, index); }
const XgErrorEntry* xgGetErrorCodeBucket(int index) { return Bucket(g_Data, index); }

void xgSetLibraryFlag(int32_t value) { g_LibraryFlag = value; }
int32_t xgGetLibraryFlag() { return g_LibraryFlag; }
