// Fuzz target of the stage placement loader: the whole check, relocation,
// link resolution and entity creation of one file, then the first frames of
// what it created and the loader's death. A refused file leaves no image
// and no entity; an accepted one gives every entity parameter blocks inside
// its image.
#include <cstdint>
#include <cstdlib>

#include "framework/ko_print.h"
#include "game/app_task_system.h"
#include "game/game_task.h"
#include "game/stage/entity_loader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const int quiet = KoDebugSetLevel(0);
    (void)quiet;
    CGameTaskSystem* system = new CGameTaskSystem;
    ApTask* root = new CGameTask(system);
    CEntityLoader* loader = GameTaskCreate<CEntityLoader>(root);
    if (!loader) std::abort();
    const int32_t loaded = loader->LoadBytes("fuzz.mxe", data, size);
    if (!loaded) {
        if (loader->GetImage() || loader->GetRoot() || loader->GetFirstChild()) std::abort();
    } else {
        const uint8_t* image = loader->GetImage();
        const uint8_t* end = image + loader->GetImageSize();
        for (ApTask* child = loader->GetFirstChild(); child; child = child->GetNext()) {
            const CEntity* entity = dynamic_cast<const CEntity*>(child);
            if (!entity) std::abort();
            const char* name = entity->GetClassName();
            if (reinterpret_cast<const uint8_t*>(name) < image || reinterpret_cast<const uint8_t*>(name) >= end)
                std::abort();
            for (uint32_t n = 0; n < entity->GetParamCount() && n < 8; ++n) {
                const uint8_t* block = static_cast<const uint8_t*>(entity->GetParam(n));
                if (block < image || block >= end) std::abort();
            }
            if (entity->GetParam(entity->GetParamCount())) std::abort();
        }
    }
    for (int frame = 0; frame < 3; ++frame) {
        system->ExecPrepare();
        system->ExecMain();
        system->ExecDraw();
        system->ExecFinish();
        system->Reap();
    }
    loader->Kill();
    system->Reap();
    delete system;
    return 0;
}
