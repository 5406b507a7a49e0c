// Fuzz target of the camera and light readers: the "NLCA"/"NLMC" and
// "NLLI"/"NLML" payloads of an NL file are checked against their chunks and,
// when accepted, evaluated at a few frames (view and projection matrices,
// the target form, camera moves, light data into a back-end slot). Every
// read must stay inside the file's low-region copy.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "framework/ko_heap.h"
#include "framework/ko_print.h"
#include "graphics/xg_chunk.h"
#include "graphics/xgld_camera.h"
#include "graphics/xgld_light.h"

namespace {

// Each reader gets its own writable bytes this way. An empty input still asks for one byte, so a
// null result means the allocation failed and not that the input was empty. The caller frees the
// block.
uint8_t* MakeCopy(const uint8_t* data, size_t size) {
    auto* block = static_cast<uint8_t*>(KoHeapAlloc(size != 0 ? size : 1, 0));
    if (block != nullptr && size != 0) std::memcpy(block, data, size);
    return block;
}

// Samples a negative time, zero, a fraction between whole frames and 1e9, so evaluation is also
// asked for times a motion is unlikely to cover.
constexpr float kFrames[] = {-1.0f, 0.0f, 0.5f, 3.0f, 30.0f, 1e9f};

// Evaluates only what xggldCameraCheckData accepts, each payload being measured against the end of
// its own chunk. The matrices and moves are not compared with anything: the reads they cause are
// the test.
void RunCamera(uint8_t* copy, size_t size) {
    void* object = nullptr;
    void* motion = nullptr;
    if (!xgNlFindCameraMotion(&object, &motion, copy, size)) return;
    const auto* chunk = static_cast<const XggldCameraChunk*>(object);
    const auto* header = static_cast<const XggldCameraMotion*>(motion);
    if (!xggldCameraCheckData(chunk, xgNlPayloadChunkEnd(copy, size, object), header,
                              xgNlPayloadChunkEnd(copy, size, motion))) {
        return;
    }
    // The check can be passed without a camera object, and the block below dereferences it.
    if (chunk == nullptr) return;
    const XggldCameraBlock block{chunk->code, chunk->params.Get()};
    float m[16];
    xggldCameraViewMatrix(m, &block);
    xggldCameraProjectionMatrix(m, &block);
    // The form starts from the file's block, and each move then works on the result of the one
    // before.
    XggldCameraParams form{};
    xggldCameraParamsFromBlock(&form, &block);
    xggldCameraOrbitSide(&form, 0x1234);
    xggldCameraDollyEye(&form, 1.0f);
    xggldCameraMoveLocal(&form, 1.0f, 2.0f, 3.0f);
    for (float frame : kFrames) {
        XggldCameraEvaluated evaluated;
        xggldCameraEvalMotion(&evaluated, &block, header, frame);
        // Feeding the evaluated block back in makes the interpolated parameters be read as well as
        // written.
        xggldCameraViewMatrix(m, &evaluated.block);
    }
}

void RunLight(uint8_t* copy, size_t size) {
    void* object = nullptr;
    void* motion = nullptr;
    if (!xgNlFindLightMotion(&object, &motion, copy, size)) return;
    const auto* light = static_cast<const XggldLightBlock*>(object);
    const auto* header = static_cast<const XggldMotionHeader*>(motion);
    if (!xggldLightCheckData(light, xgNlPayloadChunkEnd(copy, size, object), header,
                             xgNlPayloadChunkEnd(copy, size, motion))) {
        return;
    }
    if (light == nullptr) return;
    // The record's params must lead to its own data array, so it comes from KoHeapAlloc like the
    // file copies, not from the stack.
    auto* out = static_cast<XggldEvaluatedLight*>(KoHeapAlloc(XGGLD_EVALUATED_LIGHT_SIZE, 0));
    if (out == nullptr) return;
    for (float frame : kFrames) {
        xggldLightSetFromParams(out, light, header, frame);
        // Evaluated parameters must lie in the record itself and not point back into the file's
        // light block.
        if (out->params.Get() != out->data) std::abort();
        xggldLightSet(0, out->params.Get(), int32_t(out->kind));
    }
    KoHeapFree(out, 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const int quiet = KoDebugSetLevel(0);
    (void)quiet;
    // The finders take a writable pointer, so with separate copies neither reader can see what the
    // other did to the bytes.
    uint8_t* camera = MakeCopy(data, size);
    uint8_t* light = MakeCopy(data, size);
    if (camera != nullptr) RunCamera(camera, size);
    if (light != nullptr) RunLight(light, size);
    KoHeapFree(camera, 0);
    KoHeapFree(light, 0);
    return 0;
}
