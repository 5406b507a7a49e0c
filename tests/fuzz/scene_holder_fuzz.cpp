// Fuzz target of the scene library's data holders. Input: a first byte
// choosing the reader, then a resource block. 0: an NL block (holder choice,
// then relocation and chunk search through the holder's Load; model holders,
// which need GL, are only chosen; a loaded camera is played on a camera
// node); 1: a "DDM " block walked with every DDS checked; 2: a "DDS " block
// checked. Nothing may be read outside the block.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "framework/ko_heap.h"
#include "framework/ko_print.h"
#include "scene/scn_camera_node.h"
#include "scene/scn_holder.h"
#include "scene/scn_system.h"

namespace {

void CheckEach(const uint8_t* dds, size_t ddsSize, int32_t, void*) { scnCheckDds(dds, ddsSize, nullptr, nullptr); }

// A loaded camera as a scene file plays it: attached to a camera node,
// which copies its parameters, then evaluated at frames inside and past
// its motion.
void PlayCamera(ScnDataHolder* holder) {
    ScnNode* node = scnCreateCameraNode();
    if (node == nullptr) return;
    node->Attach(holder);
    for (float frame : {0.0f, 5.5f, 1000.0f}) {
        node->SetFrame(frame);
        node->ApplyToScene();
    }
    delete node;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = [] {
        KoDebugSetLevel(0);
        constexpr size_t kArea = 1 << 20;
        scnSystemInit(KoHeapAllocAlign(kArea, 64, 0), kArea);
        return true;
    }();
    (void)ready;
    if (size < 1) return 0;
    const uint8_t choice = data[0];
    const size_t blockSize = size - 1;
    // The block lies in the low region: NL payloads are relocated in place.
    uint8_t* block = static_cast<uint8_t*>(KoHeapAlloc(blockSize != 0 ? blockSize : 1, 0));
    if (block == nullptr) return 0;
    if (blockSize != 0) std::memcpy(block, data + 1, blockSize);
    switch (choice % 3) {
        case 0: {
            ScnDataHolder* holder = scnCreateNlHolders(block, blockSize);
            if (holder != nullptr && dynamic_cast<ScnModelHolder*>(holder) == nullptr &&
                holder->Load(block, blockSize) == 1 && dynamic_cast<ScnCameraHolder*>(holder) != nullptr) {
                PlayCamera(holder);
            }
            delete holder;
            break;
        }
        case 1:
            if (blockSize >= 12) {
                const uint32_t offset = uint32_t(block[8]) | uint32_t(block[9]) << 8 | uint32_t(block[10]) << 16 |
                                        uint32_t(block[11]) << 24;
                if (offset >= 12 && offset < blockSize)
                    scnDdmWalk(block + offset, blockSize - offset, CheckEach, nullptr);
            }
            break;
        default:
            if (blockSize >= 12) {
                const uint32_t offset = uint32_t(block[8]) | uint32_t(block[9]) << 8 | uint32_t(block[10]) << 16 |
                                        uint32_t(block[11]) << 24;
                if (offset >= 12 && offset < blockSize)
                    scnCheckDds(block + offset, blockSize - offset, nullptr, nullptr);
            }
            break;
    }
    KoHeapFree(block, 0);
    return 0;
}
