#pragma once

#include <cstdint>

// FNV-1a hash of this frame's link data: both input records in the master's
// order (the master's first), then the extra block. Two linked cabinets in
// lock-step print equal hashes for equal frames.
uint32_t NetFrameHash();
