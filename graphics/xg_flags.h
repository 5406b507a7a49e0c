#pragma once

#include <cstdint>

// Library flag words that travel with every model draw. Plain globals of the
// main thread, changed only through these functions and read by the back
// end's model draw.
//
// Draw flags: one 64-bit value, A the low half (initially 0x000F0000), B the
// high half (initially 0). Render flag word (initially 0x307): the kind mask
// of the model draw, bits 0 to 2 the mesh-set kinds 1, 2 and 4, 0x100
// node-bound sets, 0x200 vertex-blended sets.

// A := (A & keepA) | setA; B := (B & keepB) | setB. Returns the new value.
uint64_t xgSetDrawFlags(uint32_t keepA, uint32_t keepB, uint32_t setA, uint32_t setB);
uint64_t xgGetDrawFlags();

// word := (word & keep) | set.
void xgSetRenderFlags(uint32_t keep, uint32_t set);
uint32_t xgGetRenderFlags();

// A word of the game's with nothing in the library reading it (initially 0).
// Returns the new value.
uint32_t xgSetUserFlags(uint32_t keep, uint32_t set);
uint32_t xgGetUserFlags();

// Per-fragment light counts, each masked to two bits: parallel lights in
// bits 16-17, point lights in bits 18-19 of the fragment light word
// (initially 0x000F0000, that is 3 and 3).
void xgSetFragmentLightCounts(int32_t parallel, int32_t point);
void xgGetFragmentLightCounts(int32_t* parallel, int32_t* point);
// The fragment light word & 0xF0000 in the low half, 0 in the high half:
// what the attribute application ORs into draw flags A.
uint64_t xgGetFragmentLightBits();

// While nonzero (initially 1) the model steps do not filter models by kind.
void xgSetKindFilterBypass(int32_t value);
int32_t xgGetKindFilterBypass();
// Nonzero while the object being drawn asks for the kind filter (initially 0).
void xgSetObjectKindFilter(int32_t value);
int32_t xgGetObjectKindFilter();
// While nonzero (initially 1) the object draw may skip a model by its
// bounding test.
void xgSetCullEnable(int32_t value);
int32_t xgGetCullEnable();
