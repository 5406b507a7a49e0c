#pragma once

#include <cstddef>
#include <cstdint>

#include "graphics/scn_base.h"

// Base of every effect-runtime object: a scene-library object (allocated on
// the library heap with scnNew, freed with scnDelete) with its own tag and
// the shared meaning of the 16-bit flag word. Arrays and buffers of effect
// objects come from the same heap (VqHeapAlloc, owner 0).
//
// Main thread only.

// Flag bits shared by the effect objects.
enum : uint16_t {
    VQ_FLAG_RUNNING = 0x1,  // track: start delay over
    VQ_FLAG_ERROR = 0x2,    // construction or allocation failed; operations return at once
    VQ_FLAG_STARTED = 0x8,
    VQ_FLAG_DEAD = 0x10,
    VQ_FLAG_HIDDEN = 0x20,
};

class VqObject : public ScnBase {
public:
    VqObject();
    ~VqObject() override;

    bool HasFlag(uint16_t bits) const { return (m_Flags & bits) != 0; }
    void SetFlag(uint16_t bits) { m_Flags = static_cast<uint16_t>(m_Flags | bits); }
    void ClearFlag(uint16_t bits) { m_Flags = static_cast<uint16_t>(m_Flags & ~bits); }
    void SetFlags(uint16_t value) { m_Flags = value; }
    // The tag as a four-character text in memory order.
    void WriteTag(const char* tag4) { SetTag(tag4); }
};

// Blocks from the current library heap (the one scnNew serves); null when
// none is set or it is exhausted.
void* VqHeapAlloc(size_t size);
// Null does nothing.
void VqHeapFree(void* block);
