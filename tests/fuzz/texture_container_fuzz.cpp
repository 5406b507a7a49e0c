// Fuzz target of the texture readers: the container walk, the payload
// lookup of every texture chunk it yields, the DDS header parse and the
// level-size walk. Everything runs on the input itself (exactly sized), so a
// sanitizer sees any read past it; a parsed header must give image data
// inside the input, and the level walk must stay inside it too.
#include <cstdint>
#include <cstdlib>

#include "framework/ko_print.h"
#include "graphics/xg_dds.h"
#include "graphics/xg_texture.h"

namespace {

void CheckTexture(const uint8_t* data, size_t size, const uint8_t* chunk) {
    const size_t available = size - size_t(chunk - data);
    size_t payloadSize = 0;
    const uint8_t* payload = xgFindTexturePayload(chunk, available, &payloadSize);
    if (payload == nullptr) return;
    if (payload < data || payload + payloadSize > data + size) std::abort();
    XgDdsInfo info{};
    if (!xgParseDdsHeader(payload, &info, payloadSize)) return;
    if (info.data != payload + XG_DDS_HEADER_SIZE || info.mipCount < 1 || info.width < 0 || info.height < 0) {
        std::abort();
    }
    // The accepted header's levels all lie inside the payload.
    const uint64_t end = xgDdsGetUploadSize(payload, payloadSize);
    if (end < XG_DDS_HEADER_SIZE || end > payloadSize + 3) std::abort();
    xgDdsGetDataSize(payload);  // the header alone: 128 bytes are there
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Refusals are expected by the thousand; keep the log small.
    static const int quiet = KoDebugSetLevel(0);
    (void)quiet;

    int32_t count = 0;
    uint64_t offset = 0;
    if (xgTextureContainerFirst(data, size, &count, &offset) == XG_TEXTURE_WALK_OK) {
        if (count < 1 || offset > size) std::abort();
        for (int32_t i = 0; i < count && offset + 8 <= size; ++i) {
            CheckTexture(data, size, data + offset);
            const uint64_t next = xgTextureContainerNext(data, size, offset);
            if (next <= offset || next > size) std::abort();
            offset = next;
        }
    }
    // Any input as a texture chunk of its own.
    if (size >= 4) CheckTexture(data, size, data);
    return 0;
}
