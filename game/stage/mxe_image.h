#pragma once

#include <cstddef>
#include <cstdint>

#include "game/stage/mxe_format.h"

// The checks and steps of loading a stage placement image in place. An image
// read from a file is checked whole before anything in it is changed: every
// word the loader and the entities read must lie inside the body chunk, and
// must be listed in the relocation stream exactly when it is a pointer; link
// slots may overlap nothing the loader reads, nor each other; a definition's
// parameter block pointer serves as no other pointer. What passes can
// be relocated and resolved without a further test.

// Sound: 1. Otherwise 0 and *fault names the first problem (static text).
int32_t MxeCheckImage(const uint8_t* image, size_t size, const char** fault);

// The body chunk's header (what every offset counts from) of a checked image.
uint8_t* MxeGetBase(uint8_t* image);
// Applies the relocation stream of a checked image; returns the root record.
SMxeRoot* MxeRelocate(uint8_t* image);
// Resolves the link slots of a relocated image in their listed order.
void MxeResolveLinks(uint8_t* base, SMxeRoot* root);
