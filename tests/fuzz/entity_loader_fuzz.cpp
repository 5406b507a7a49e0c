// Fuzz target of the stage placement loader: the whole check, relocation,
// link resolution and entity creation of one file, then the first frames of
// what it created and the loader's death. A refused file leaves no image
// and no entity; an accepted one gives every entity parameter blocks inside
// its image, and reads its record and class name from the loader's own
// copy, which the blocks cannot overwrite. Every record with two parameter
// blocks is also taken as a cover (a hide-able gimmick with block 1 as its hide record, listed with
// the gimmick manager): its slot, id and type stay in range whatever the
// record holds, and the chain searches end.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "framework/ko_print.h"
#include "game/app_task_system.h"
#include "game/game_task.h"
#include "game/stage/entity_loader.h"
#include "game/stage/gim_hide_base.h"
#include "game/stage/gim_mgr.h"

namespace {

// A hide-able gimmick as the covers make one: both blocks taken at a count
// of two, the hide type from the record's word 44.
class FuzzCover : public CGimHideBase {
public:
    FuzzCover(ApTask* parent, SMxeRoot* root, SMxeEntityRecord* record) : CGimHideBase(parent, root, record) {
        if (TakePlacementBlocks(2)) SetHideType(HideWord(GIM_HIDE_TYPE));
    }
};

void ProbeCover(FuzzCover* cover) {
    const int32_t kind = cover->GetHideKind(), id = cover->GetHideId(), type = cover->GetHideType();
    if (kind < 0 || kind > 3 || id < 0 || id >= int32_t(GIM_HIDE_ID_LIMIT) || type < 0 || type >= GIM_HIDE_TYPE_COUNT)
        std::abort();
    for (int32_t flag = 0; flag < 2; ++flag) {
        if (CGimBase* next = cover->FindNextHide(flag); next && next->GetHideId() <= id) std::abort();
        if (CGimBase* prev = cover->FindPrevHide(flag); prev && prev->GetHideId() >= id) std::abort();
    }
    cover->GetNeighbourDir(0);
    cover->GetNeighbourDir(1);
    cover->GetRelativeAngle(cover->GetPosition());
    cover->GetFacingAngle();
    for (int32_t group = 0; group < 8; ++group) CGimHideBase::IsInHideGroup(group, type);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const int quiet = KoDebugSetLevel(0);
    (void)quiet;
    CGameTaskSystem* system = new CGameTaskSystem;
    ApTask* root = new CGameTask(system);
    CGimMgr::Create(root);
    CEntityLoader* loader = GameTaskCreate<CEntityLoader>(root);
    if (!loader) std::abort();
    const int32_t loaded = loader->LoadBytes("fuzz.mxe", data, size);
    if (!loaded) {
        if (loader->GetImage() || loader->GetRoot() || loader->GetFirstChild()) std::abort();
    } else {
        const uint8_t* image = loader->GetImage();
        const uint8_t* end = image + loader->GetImageSize();
        // Records and names are read from the loader's copy of the body,
        // which no parameter block overlaps.
        const uint8_t* copy = loader->GetRecordCopy();
        const uint8_t* copyEnd = copy + loader->GetRecordCopySize();
        for (ApTask* child = loader->GetFirstChild(); child; child = child->GetNext()) {
            const CEntity* entity = dynamic_cast<const CEntity*>(child);
            if (!entity) std::abort();
            const char* name = entity->GetClassName();
            if (reinterpret_cast<const uint8_t*>(name) < copy || reinterpret_cast<const uint8_t*>(name) >= copyEnd)
                std::abort();
            const uint8_t* record = reinterpret_cast<const uint8_t*>(entity->GetRecord());
            if (record < copy || record >= copyEnd) std::abort();
            for (uint32_t n = 0; n < entity->GetParamCount() && n < 8; ++n) {
                const uint8_t* block = static_cast<const uint8_t*>(entity->GetParam(n));
                if (block < image || block >= end) std::abort();
            }
            if (entity->GetParam(entity->GetParamCount())) std::abort();
        }
        SMxeEntityList* list = loader->GetRoot()->entities.Get();
        std::vector<FuzzCover*> covers;
        for (uint32_t i = 0; i < list->count && i < 64; ++i) {
            SMxeEntityRecord* record = &list->records.Get()[i];
            if (record->paramCount != 2) continue;
            FuzzCover* cover = GameTaskCreate<FuzzCover>(loader, loader->GetRoot(), record);
            if (!cover) std::abort();
            CGimMgr::Register(cover);
            covers.push_back(cover);
        }
        for (FuzzCover* cover : covers) ProbeCover(cover);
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
