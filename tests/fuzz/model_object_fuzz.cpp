// Fuzz target of the model-object set-up: the input is an NL file; a model
// object is set up from a low-region copy without the buffer option (no GL),
// its model-level steps that need no GL run on what passed the checks, and
// it is released. A sanitizer sees any read or write the set-up lets
// through (the texture-list count, a missing model, a refused model).
#include <cstdint>
#include <cstring>

#include "framework/ko_heap.h"
#include "framework/ko_print.h"
#include "graphics/xg_model.h"
#include "graphics/xg_pose_work.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const int quiet = KoDebugSetLevel(0);
    (void)quiet;
    uint8_t* copy = static_cast<uint8_t*>(KoHeapAlloc(size != 0 ? size : 1, 0));
    if (copy == nullptr) return 0;
    if (size != 0) std::memcpy(copy, data, size);
    XgModelObject object;
    xgModelObjectInit(&object);
    xgModelObjectSetup(&object, copy, size, 0);
    xgModelObjectGetIndexCount(&object);
    if (object.modelData != nullptr && object.modelData->nodeCount <= 256) {
        const uint32_t workSize = xgPoseWorkSizeOf(object.modelData);
        void* work = workSize != 0 ? KoHeapAlloc(workSize, 0) : nullptr;
        if (work != nullptr) {
            xgPoseWorkLayout(static_cast<XgPoseWork*>(work), object.modelData);
            xgModelObjectCalcRestPose(&object, nullptr, nullptr, static_cast<XgPoseWork*>(work));
            float m[16];
            xgModelObjectGetNodeMatrix(&object, m, int32_t(object.modelData->nodeCount) - 1);
            KoHeapFree(work, 0);
        }
    }
    xgModelObjectRelease(&object);
    KoHeapFree(copy, 0);
    return 0;
}
