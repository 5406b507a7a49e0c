// Fuzz target of the model-data and motion checks. The input is an NL file;
// its model ("NLOB") and motion ("NLMO") are checked on a low-region copy,
// and data that passes is walked the way the back end walks it: node
// matrices at a few frames, palettes, single-node queries, the draw
// statistics and a deep copy (which must fill exactly the bytes its size
// query gave and pass the check itself). A sanitizer sees any read the
// checks let through.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "framework/ko_heap.h"
#include "framework/ko_print.h"
#include "graphics/xg_chunk.h"
#include "graphics/xgld_model_buffers.h"
#include "graphics/xgld_model_check.h"
#include "graphics/xgld_model_draw.h"
#include "graphics/xgld_node.h"

namespace {

void* FindChunk(uint8_t* file, size_t size, uint32_t tag) {
    uint32_t word[3];
    std::memcpy(word, file + 8, 8);
    const int32_t count = static_cast<int32_t>(word[0]);
    uint8_t* base = file + word[1];
    size_t chunk = word[1];
    for (int32_t i = 0; i < count && chunk + 12 <= size; ++i) {
        std::memcpy(word, file + chunk, 12);
        if (word[0] == XgNlTag("NEND")) break;
        if (word[0] == tag) return base + word[2];
        chunk += 8 + size_t{word[1]};
    }
    return nullptr;
}

bool HasStreamLists(const XggldModel* model) {
    for (uint32_t i = 0; i < model->vertexListCount; ++i) {
        const XggldListEntry& entry = model->vertexLists.Get()[i];
        if (!(entry.flags & XGGLD_VLIST_ARRAY) && entry.record) return true;
    }
    for (uint32_t i = 0; i < model->indexListCount; ++i) {
        const XggldListEntry& entry = model->indexLists.Get()[i];
        if (!(entry.flags & XGGLD_ILIST_ARRAY) && entry.record) return true;
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const int quiet = KoDebugSetLevel(0);
    (void)quiet;
    uint8_t* copy = static_cast<uint8_t*>(KoHeapAlloc(size != 0 ? size : 1, 0));
    if (copy == nullptr) return 0;
    if (size != 0) std::memcpy(copy, data, size);
    void* object = nullptr;
    if (xgNlFindObject(&object, nullptr, copy, size) == XG_NL_OK) {
        XggldModel* model = static_cast<XggldModel*>(object);
        XggldMotionData* motion = static_cast<XggldMotionData*>(FindChunk(copy, size, XgNlTag("NLMO")));
        const size_t modelSize = xggldNlPayloadSize(copy, size, model);
        const bool modelOk = model != nullptr && modelSize != 0 && xggldCheckModelData(model, modelSize) == 0;
        const size_t motionSize = xggldNlPayloadSize(copy, size, motion);
        const bool motionOk = motion != nullptr && motionSize != 0 &&
                              xggldCheckMotionData(motion, motionSize, modelOk ? model : nullptr) == 0;
        if (modelOk && model->nodeCount != 0 && model->nodeCount <= 256 && model->matrixCount <= 256) {
            std::vector<float> matrices(16 * model->nodeCount), palette(16 * (model->matrixCount + 1));
            xggldModelCalcRestMatrices(matrices.data(), model, nullptr);
            xggldModelCalcWorldMatrices(palette.data(), model, matrices.data(), nullptr);
            float one[16];
            xggldModelGetNodeMatrix(one, model, model->nodeCount - 1, nullptr);
            if (motionOk) {
                for (float frame : {0.0f, 3.5f, 1000.0f}) {
                    xggldModelCalcMotionMatrices(matrices.data(), model, motion, frame, nullptr);
                    xggldModelGetNodeMatrixAnimated(one, model, model->nodeCount - 1, motion, frame, nullptr);
                }
            }
        }
        if (modelOk) {
            XggldModelStats all{}, draw{};
            xggldModelCountStats(&all, &draw, model, 0, nullptr, 0x307);
            // Lists that have no GL buffers copy without GL.
            const uint32_t deepSize = xggldModelDeepCopySize(model);
            if (deepSize <= (1u << 20)) {
                uint8_t* deep = static_cast<uint8_t*>(KoHeapAlloc(deepSize + 16, 0));
                if (deep != nullptr) {
                    std::memset(deep + deepSize, 0x5A, 16);
                    if (xggldModelDeepCopy(deep, model, 0) != deepSize) std::abort();
                    for (int i = 0; i < 16; ++i) {
                        if (deep[deepSize + i] != 0x5A) std::abort();
                    }
                    // Stream-form lists are shared with the source until
                    // their copies exist: such a copy points outside itself.
                    if (!HasStreamLists(model) &&
                        xggldCheckModelData(reinterpret_cast<XggldModel*>(deep), deepSize) != 0) {
                        std::abort();
                    }
                    KoHeapFree(deep, 0);
                }
            }
        }
    }
    KoHeapFree(copy, 0);
    return 0;
}
