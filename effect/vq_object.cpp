#include "effect/vq_object.h"

VqObject::VqObject() { SetTag("VQBS"); }

VqObject::~VqObject() = default;

// The library heap that scnNew serves: effect objects and their arrays live
// and die together with it.
void* VqHeapAlloc(size_t size) { return scnHeapAlloc(size, 0); }

void VqHeapFree(void* block) {
    if (block != nullptr) scnHeapFree(block, 0);
}
