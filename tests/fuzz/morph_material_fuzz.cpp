// Fuzz target of the morph target set, morph motion and material motion
// readers. The input is an NL file; its model ("NLOB"), target set
// ("NLMT"), morph motion ("NLMM") and material motion ("NLMA") are checked
// against their chunks on a low-region copy, and what passes is used the way
// the back end uses it: a work copy built and morphed at a few weights, the
// weights evaluated at a few frames, a material copy made and animated. A
// sanitizer sees any read the checks let through.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "framework/ko_heap.h"
#include "framework/ko_print.h"
#include "graphics/xg_chunk.h"
#include "graphics/xgld_material_motion.h"
#include "graphics/xgld_model_check.h"
#include "graphics/xgld_morph.h"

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

// A block of exactly `size` bytes with a guard after it; aborts when the
// guard is touched.
struct Guarded {
    uint8_t* block;
    uint32_t size;
    explicit Guarded(uint32_t n) : block(static_cast<uint8_t*>(KoHeapAlloc(n + 16, 0))), size(n) {
        if (block != nullptr) std::memset(block + n, 0x5A, 16);
    }
    ~Guarded() {
        if (block == nullptr) return;
        for (int i = 0; i < 16; ++i) {
            if (block[size + i] != 0x5A) std::abort();
        }
        KoHeapFree(block, 0);
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const int quiet = KoDebugSetLevel(0);
    (void)quiet;
    if (size < 24) return 0;
    uint8_t* copy = static_cast<uint8_t*>(KoHeapAlloc(size, 0));
    if (copy == nullptr) return 0;
    std::memcpy(copy, data, size);
    if (xgOpenNlFile(copy, size, nullptr, nullptr, nullptr) == XG_NL_OK) {
        auto* model = static_cast<XggldModel*>(FindChunk(copy, size, XgNlTag("NLOB")));
        auto* set = static_cast<XggldMorphTargetSet*>(FindChunk(copy, size, XgNlTag("NLMT")));
        auto* morph = static_cast<XggldMotionData*>(FindChunk(copy, size, XgNlTag("NLMM")));
        auto* material = static_cast<XggldMotionData*>(FindChunk(copy, size, XgNlTag("NLMA")));
        const size_t modelSize = xggldNlPayloadSize(copy, size, model);
        const bool modelOk = model != nullptr && modelSize != 0 && xggldCheckModelData(model, modelSize) == 0;
        const size_t setSize = xggldNlPayloadSize(copy, size, set);
        const bool setOk = set != nullptr && setSize != 0 && xggldCheckMorphTargetSet(set, setSize, nullptr) == 0;
        const size_t morphSize = xggldNlPayloadSize(copy, size, morph);
        const bool morphOk = morph != nullptr && morphSize != 0 && xggldCheckMorphMotion(morph, morphSize) == 0;
        const size_t materialSize = xggldNlPayloadSize(copy, size, material);
        const bool materialOk =
            material != nullptr && materialSize != 0 && xggldCheckMaterialMotion(material, materialSize) == 0;

        std::vector<float> weights(setOk && set->count <= 4096 ? set->count : 0);
        if (setOk && morphOk && !weights.empty()) {
            for (float frame : {-1.0f, 0.0f, 2.5f, 1000.0f}) {
                xggldMorphMotionEvalWeights(weights.data(), set, morph, frame);
            }
        }
        if (modelOk && setOk && !weights.empty() && xggldCheckMorphTargetSet(set, setSize, model) == 0) {
            const uint32_t workSize = xggldModelBuildBuffersSize(model, set, 0x3FF);
            if (workSize <= (1u << 22)) {
                Guarded work(workSize);
                if (work.block != nullptr) {
                    if (xggldModelBuildBuffers(work.block, model, set, 0x3FF) != workSize) std::abort();
                    for (float w : {0.0f, 0.5f, 1.0f}) {
                        for (float& x : weights) x = w;
                        xggldMorphApply(reinterpret_cast<XggldModel*>(work.block), model, set, weights.data(), 0x1FFF);
                    }
                }
            }
        }
        if (modelOk) {
            const XggldMotionData* motion = materialOk ? material : nullptr;
            const uint32_t copySize = xggldModelCopySize(model, motion);
            if (copySize <= (1u << 22)) {
                Guarded materials(copySize);
                if (materials.block != nullptr) {
                    if (xggldModelCopy(materials.block, model, motion) != copySize) std::abort();
                    if (motion != nullptr) {
                        for (float frame : {0.0f, 3.5f, 1000.0f}) {
                            xggldModelApplyMaterialMotion(reinterpret_cast<XggldModel*>(materials.block), model, motion,
                                                          frame);
                        }
                    }
                }
            }
        }
    }
    KoHeapFree(copy, 0);
    return 0;
}
