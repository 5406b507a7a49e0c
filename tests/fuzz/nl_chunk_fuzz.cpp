// Fuzz target of the NL file readers. The read-only walks run on the input
// itself (exactly sized, so a sanitizer sees any overrun); the opening
// readers run on low-region copies. A refused file must stay byte for byte
// as it was; an accepted one must relocate every listed word into the file
// and give payloads inside it.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "framework/ko_heap.h"
#include "framework/ko_print.h"
#include "graphics/xg_chunk.h"

namespace {

struct Copy {
    uint8_t* data;
    size_t size;
};

Copy MakeCopy(const uint8_t* data, size_t size) {
    uint8_t* block = static_cast<uint8_t*>(KoHeapAlloc(size != 0 ? size : 1, 0));
    if (block != nullptr && size != 0) std::memcpy(block, data, size);
    return {block, size};
}

void RequireInside(const Copy& copy, const void* pointer) {
    const uint8_t* at = static_cast<const uint8_t*>(pointer);
    if (at != nullptr && (at < copy.data || at > copy.data + copy.size)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Refusals are expected by the thousand; keep the log small.
    static const int quiet = KoDebugSetLevel(0);
    (void)quiet;

    const uint32_t fileSize = xgFindNlChunkSize(data, size);
    if (fileSize > size) std::abort();
    const int32_t checked = xgCheckNlFile(data, size);
    void* targets = nullptr;
    xgNlFindMtChunk(&targets, data, size);
    if (targets != nullptr && (static_cast<uint8_t*>(targets) < data || static_cast<uint8_t*>(targets) > data + size)) {
        std::abort();
    }

    Copy model = MakeCopy(data, size);
    Copy motion = MakeCopy(data, size);
    Copy camera = MakeCopy(data, size);
    if (model.data != nullptr && motion.data != nullptr && camera.data != nullptr) {
        void* object = nullptr;
        void* list = nullptr;
        const int32_t opened = xgNlFindObject(&object, &list, model.data, model.size);
        if (opened != checked) std::abort();
        if (opened != XG_NL_OK && size != 0 && std::memcmp(model.data, data, size) != 0) std::abort();
        RequireInside(model, object);
        RequireInside(model, list);
        if (opened == XG_NL_OK) {
            // Opened once: a second open is refused and changes nothing.
            if (xgNlFindObject(&object, &list, model.data, model.size) != XG_NL_ERROR_OPENED) std::abort();
            xgNlFindMtChunk(&targets, model.data, model.size);
            RequireInside(model, targets);
        }

        void* found = nullptr;
        xgNlFindMotion(&found, motion.data, motion.size);
        RequireInside(motion, found);

        void* pair[2] = {nullptr, nullptr};
        xgNlFindCameraMotion(&pair[0], &pair[1], camera.data, camera.size);
        RequireInside(camera, pair[0]);
        RequireInside(camera, pair[1]);
        if (checked != XG_NL_OK && size != 0 && std::memcmp(camera.data, data, size) != 0) std::abort();
    }
    KoHeapFree(model.data, 0);
    KoHeapFree(motion.data, 0);
    KoHeapFree(camera.data, 0);
    return 0;
}
