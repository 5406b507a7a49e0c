#pragma once

#include <cstddef>
#include <cstdint>

#include "graphics/xgld_model_data.h"

// Model copies with private materials, and material motions that animate
// them (GL back end).
//
// A model copy is one block: the source's 88-byte header, its material
// table, then per copied material its data (28, or 32 for a shader material
// with a profile word), its colour record (76) and its stage array (64 a
// shader stage, 80 a fixed-function stage). Vertex lists, index lists,
// nodes and textures stay shared with the source, and so does a
// fixed-function material's separate back colour record. Without a motion
// every material is copied whole; with a material motion only the
// materials, colour records and stage arrays its channels animate.
//
// Material motion ("NLMA", motion kind 16 in the low five flag bits): the
// node motion's layout; a channel's kind word carries its target above the
// low byte, its target word the material index (low 16 bits) and the stage
// index (high 16 bits). Targets (kind AND NOT 0xFF):
//   0x200, 0x400, 0x800 diffuse R, G, B; 0xE00 diffuse RGB; 0x1000 alpha;
//   0x2000, 0x4000, 0x8000 specular R, G, B; 0xE000 specular RGB;
//   0x10000 specular level (shader) or a factor on the specular RGB (fixed);
//   0x20000 shininess = 2^(10 v + 2);
//   0x40000, 0x80000, 0x100000 ambient R, G, B; 0x1C0000 ambient RGB;
//   0x200000 stage texture index (constant keys); 0x400000 stage level
//   (shader) or environment colour RGB (fixed); 0x800000, 0x1000000 U, V
//   offset; 0x1800000 both; 0x2000000 the material's second flag word
//   (integer: linear, constant or event keys).
// Float targets take linear, constant, Bezier or Hermite keys, vectors
// linear or constant keys; other interpolations write nothing. Channels
// naming a material, colour record or stage the copy does not own write
// nothing (the shared source data is never written).
// Main thread only.

inline constexpr uint32_t XGGLD_MOTION_KIND_MASK = 0x1F;
inline constexpr uint32_t XGGLD_MOTION_KIND_MATERIAL = 16;

uint32_t xggldModelCopySize(const XggldModel* model, const XggldMotionData* motion);
// Builds the copy in a block (low region) of xggldModelCopySize bytes for
// the same model and motion; returns the bytes used.
uint32_t xggldModelCopy(void* destination, const XggldModel* model, const XggldMotionData* motion);
// Resets the copied values from the source, then writes every channel
// active at the frame. Nothing for a motion of another kind; a frame the
// motion does not map leaves the source values.
void xggldModelApplyMaterialMotion(XggldModel* copy, const XggldModel* source, const XggldMotionData* motion,
                                   float frame);

// Check of a loaded material motion against the bytes from its payload to
// the end of its chunk (header, channels, keys by target and
// interpolation). 0 when good; a refusal prints the fault.
int32_t xggldCheckMaterialMotion(const XggldMotionData* motion, size_t size);
// Key bytes a material channel's evaluation reads (0: never evaluated).
uint32_t xggldMaterialKeyBytes(const XggldChannel* channel);
