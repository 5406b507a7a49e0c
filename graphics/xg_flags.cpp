/*
 * Keeps the model draw's flag words as file-local globals behind plain setters and getters. A
 * masked setter ANDs with its keep mask before ORing in the new bits, so render flags 0x307 with
 * keep 0xFFFFFCFF and set 0x100 become 0x107.
 */
#include "graphics/xg_flags.h"

namespace {

uint32_t g_DrawFlagsA = 0x000F0000u;
uint32_t g_DrawFlagsB = 0;
uint32_t g_RenderFlags = 0x307u;
uint32_t g_UserFlags = 0;
uint32_t g_FragmentLightWord = 0x000F0000u;
uint32_t g_FragmentLightHigh = 0;
int32_t g_KindFilterBypass = 1;
int32_t g_ObjectKindFilter = 0;
int32_t g_CullEnable = 1;

constexpr uint32_t kFragmentLightMask = 0x000F0000u;

}  // namespace

uint64_t xgSetDrawFlags(uint32_t keepA, uint32_t keepB, uint32_t setA, uint32_t setB) {
    g_DrawFlagsA = (g_DrawFlagsA & keepA) | setA;
    g_DrawFlagsB = (g_DrawFlagsB & keepB) | setB;
    return xgGetDrawFlags();
}

// B is widened before the shift, since shifting a 32-bit value by 32 is undefined.
uint64_t xgGetDrawFlags() { return (uint64_t(g_DrawFlagsB) << 32) | g_DrawFlagsA; }

void xgSetRenderFlags(uint32_t keep, uint32_t set) { g_RenderFlags = (g_RenderFlags & keep) | set; }

uint32_t xgGetRenderFlags() { return g_RenderFlags; }

uint32_t xgSetUserFlags(uint32_t keep, uint32_t set) { return g_UserFlags = (g_UserFlags & keep) | set; }

uint32_t xgGetUserFlags() { return g_UserFlags; }

// Counts wrap modulo 4 instead of clamping: 1 and 2 give 0x00090000, while 4 is stored as 0 and -1
// as 3.
void xgSetFragmentLightCounts(int32_t parallel, int32_t point) {
    g_FragmentLightWord = ((uint32_t(parallel) & 3u) << 16) | ((uint32_t(point) & 3u) << 18);
    g_FragmentLightHigh = 0;
}

void xgGetFragmentLightCounts(int32_t* parallel, int32_t* point) {
    *parallel = int32_t((g_FragmentLightWord >> 16) & 3u);
    *point = int32_t((g_FragmentLightWord >> 18) & 3u);
}

uint64_t xgGetFragmentLightBits() { return g_FragmentLightWord & kFragmentLightMask; }

void xgSetKindFilterBypass(int32_t value) { g_KindFilterBypass = value; }
int32_t xgGetKindFilterBypass() { return g_KindFilterBypass; }
void xgSetObjectKindFilter(int32_t value) { g_ObjectKindFilter = value; }
int32_t xgGetObjectKindFilter() { return g_ObjectKindFilter; }
void xgSetCullEnable(int32_t value) { g_CullEnable = value; }
int32_t xgGetCullEnable() { return g_CullEnable; }
