// Fuzz target of the scene library's "DBLK" loader: any resource block
// (its offset word included) turned into a scene or texture-list holder
// and loaded; nothing may read outside the block.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "framework/ko_heap.h"
#include "scene/scn_scene_file.h"
#include "scene/scn_system.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static void* area = nullptr;
    constexpr size_t kArea = 1 << 20;
    if (area == nullptr) {
        area = KoHeapAllocAlign(kArea, 64, 0);
        if (area == nullptr) std::abort();
        scnSystemInit(area, kArea);
    }
    // A private copy of exactly the input's size, so that reads past it show.
    uint8_t* block = static_cast<uint8_t*>(std::malloc(size ? size : 1));
    if (size) std::memcpy(block, data, size);
    ScnDataHolder* holder = scnLoadDblk(block, size);
    if (holder != nullptr) {
        holder->Load(block, size);
        auto* scene = dynamic_cast<ScnSceneHolder*>(holder);
        if (scene != nullptr && scene->m_Scene != nullptr && scene->m_Scene->GetAnimationCount() < 0) std::abort();
        delete holder;
    }
    std::free(block);
    return 0;
}
