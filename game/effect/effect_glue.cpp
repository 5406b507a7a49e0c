#include "game/effect/effect_glue.h"

#include <cstring>

#include "effect/vq_data_bank.h"
#include "effect/vq_module.h"
#include "effect/vq_modules_band.h"
#include "effect/vq_modules_basic.h"
#include "effect/vq_modules_color.h"
#include "effect/vq_modules_emitter.h"
#include "effect/vq_modules_flare.h"
#include "effect/vq_modules_model.h"
#include "effect/vq_modules_scene.h"
#include "effect/vq_modules_trail.h"
#include "effect/vq_modules_transform.h"
#include "game/effect/effect_game_modules.h"
#include "game/render/screen_copy_node.h"
#include "framework/ko_heap.h"
#include "scene/scn_util.h"

// ---------------------------------------------------------------------------
// CEffectTrack

int32_t CEffectTrack::Start(VqDataBank* bank, int32_t effect, ScnNode* attach, VqModuleRegistry* registry, int32_t) {
    return VqTrack::Start(bank, effect, attach, registry);
}

void CEffectTrack::SetMatrix(const float* matrix) {
    PinLeaves();
    std::memcpy(GetContext()->matrix, matrix, sizeof(float) * 16);
}

// ---------------------------------------------------------------------------
// The game's module registry

namespace {

struct ModuleListRow {
    uint32_t id;
    VqModuleCreateFunc create;  // null: the class is not built yet
    VqModuleTypeFunc type;
};

// The game's registration list in call order (ids 9 and 21 twice: the
// second call is refused).
const ModuleListRow kModuleList[] = {
    {0, VqCreateModule0, VqModuleTypeId0},
    {1, VqCreateModule1, VqModuleTypeId1},
    {2, VqCreateModule2, VqModuleTypeId2},
    {3, VqCreateModule3, VqModuleTypeId3},
    {4, VqCreateModule4, VqModuleTypeId4},
    {5, VqCreateModule5, VqModuleTypeId5},
    {6, VqCreateModule6, VqModuleTypeId6},
    {7, VqCreateModule7, VqModuleTypeId7},
    {8, VqCreateModule8, VqModuleTypeId8},
    {9, VqCreateModule9, VqModuleTypeId9},
    {10, VqCreateModule10, VqModuleTypeId10},
    {11, VqCreateModule11, VqModuleTypeId11},
    {9, VqCreateModule9, VqModuleTypeId9},
    {810001, VqCreateModule810001, VqModuleTypeId810001},
    {21, VqCreateModule21, VqModuleTypeId21},
    {20, VqCreateModule20, VqModuleTypeId20},
    {21, VqCreateModule21, VqModuleTypeId21},
    {22, VqCreateModule22, VqModuleTypeId22},
    {23, VqCreateModule23, VqModuleTypeId23},
    {24, VqCreateModule24, VqModuleTypeId24},
    {25, VqCreateModule25, VqModuleTypeId25},
    {26, VqCreateModule26, VqModuleTypeId26},
    {27, VqCreateModule27, VqModuleTypeId27},
    {28, VqCreateModule28, VqModuleTypeId28},
    {29, VqCreateModule29, VqModuleTypeId29},
    {30, VqCreateModule30, VqModuleTypeId30},
    {31, VqCreateModule31, VqModuleTypeId31},
    {41, VqCreateModule41, VqModuleTypeId41},
    {42, VqCreateScaleAccel, VqScaleAccelTypeId},
    {50, VqCreateModule50, VqModuleTypeId50},
    {48, VqCreateModule48, VqModuleTypeId48},
    {40, VqCreateModule40, VqModuleTypeId40},
    {45, VqCreateModule45, VqModuleTypeId45},
    {44, VqCreateModule44, VqModuleTypeId44},
    {49, VqCreateModule49, VqModuleTypeId49},
    {43, VqCreateModule43, VqModuleTypeId43},
    {47, VqCreateModule47, VqModuleTypeId47},
    {46, VqCreateModule46, VqModuleTypeId46},
    {60, VqCreateFanSpread, VqFanSpreadTypeId},
    {61, VqCreateLineSpread, VqLineSpreadTypeId},
    {62, VqCreateTransformSelect, VqTransformSelectTypeId},
    {63, VqCreatePathSpread, VqPathSpreadTypeId},
    {450, VqCreateCameraEye, VqCameraEyeTypeId},
    {451, VqCreateCameraTarget, VqCameraTargetTypeId},
    {452, VqCreateCameraRoll, VqCameraRollTypeId},
    {150, VqCreateModule150, VqModuleTypeId150},
    {612, VqCreateCameraPlacement, VqCameraPlacementTypeId},
    {300, VqCreateModule300, VqModuleTypeId300},
    {370, VqCreatePointLight, VqPointLightTypeId},
    {373, VqCreateSceneLight, VqSceneLightTypeId},
    {374, VqCreateAmbientLight, VqAmbientLightTypeId},
    {602, VqCreateDetach, VqDetachTypeId},
    {302, VqCreateModule302, VqModuleTypeId302},
    {301, VqCreateModule301, VqModuleTypeId301},
    {303, VqCreateModule303, VqModuleTypeId303},
    {401, VqCreateSceneFog, VqSceneFogTypeId},
    {400, VqCreateGameFogColor, VqGameFogColorTypeId},
    {200, VqCreateColorConst, VqColorConstTypeId},
    {201, VqCreateColorWave, VqColorWaveTypeId},
    {202, VqCreateColorRandom, VqColorRandomTypeId},
    {203, VqCreateColorRandomWave, VqColorRandomWaveTypeId},
    {204, VqCreateColorKeys, VqColorKeysTypeId},
    {205, VqCreateColorRandomKeys, VqColorRandomKeysTypeId},
    {206, VqCreateColorByDistance, VqColorByDistanceTypeId},
    {207, VqCreateColorByAngle, VqColorByAngleTypeId},
    {502, VqCreateMotionFrame, VqMotionFrameTypeId},
    {500, VqCreateMotionSequence, VqMotionSequenceTypeId},
    {501, VqCreateModelMotion, VqModelMotionTypeId},
    {101, VqCreateBillboardEmitter, VqBillboardEmitterTypeId},
    {103, VqCreateSpriteEmitter, VqSpriteEmitterTypeId},
    {120, VqCreateTwoPointTrail, VqTwoPointTrailTypeId},
    {105, VqCreateParticleSystem, VqParticleSystemTypeId},
    {122, VqCreatePointTrail, VqPointTrailTypeId},
    {611, VqCreateCornerQuad, VqCornerQuadTypeId},
    {102, VqCreateTrailEmitter, VqTrailEmitterTypeId},
    {230, VqCreateModelSelect, VqModelSelectTypeId},
    {250, VqCreateModule250, VqModuleTypeId250},
    {253, VqCreateModule253, VqModuleTypeId253},
    {256, VqCreateModule256, VqModuleTypeId256},
    {251, VqCreateModule251, VqModuleTypeId251},
    {254, VqCreateModule254, VqModuleTypeId254},
    {255, VqCreateModule255, VqModuleTypeId255},
    {550, VqCreateModule550, VqModuleTypeId550},
    {650, VqCreateModule650, VqModuleTypeId650},
    {600, VqCreateModule600, VqModuleTypeId600},
    {613, VqCreateLensFlare, VqLensFlareTypeId},
    {607, VqCreateBackgroundColor, VqBackgroundColorTypeId},
    {702, VqCreateModule702, VqModuleTypeId702},
    {701, VqCreateModule701, VqModuleTypeId701},
    {709, VqCreateModule709, VqModuleTypeId709},
    {712, VqCreateModule712, VqModuleTypeId712},
    {708, VqCreateModule708, VqModuleTypeId708},
    {700, VqCreateModule700, VqModuleTypeId700},
    {706, VqCreateModule706, VqModuleTypeId706},
    {705, VqCreateModule705, VqModuleTypeId705},
    {711, VqCreateModule711, VqModuleTypeId711},
    {704, VqCreateModule704, VqModuleTypeId704},
    {707, VqCreateModule707, VqModuleTypeId707},
    {703, VqCreateModule703, VqModuleTypeId703},
    {710, VqCreateModule710, VqModuleTypeId710},
    {5200, VqCreateEventOverlayCommand, VqEventOverlayCommandTypeId},
    {5300, VqCreateEventSound, VqEventSoundTypeId},
    {5400, VqCreateEventFighterFade, VqEventFighterFadeTypeId},
    {5500, VqCreateEventAmbient, VqEventAmbientTypeId},
    {810003, VqCreateTextureReplace, VqTextureReplaceTypeId},
    {810004, VqCreateScreenCopy, VqScreenCopyTypeId},
};
static_assert(sizeof(kModuleList) / sizeof(kModuleList[0]) == 106);

VqModuleRegistry** g_RegistryHolder = nullptr;

}  // namespace

namespace CEffectModuleRegistry {

void Create() {
    if (g_RegistryHolder) Destroy();
    g_RegistryHolder = new VqModuleRegistry*(nullptr);
    VqModuleRegistry* registry = new VqModuleRegistry();
    *g_RegistryHolder = registry;
    if (!registry) {
        scnPrintWarning("[Vqk][Err]CEffectModuleRegistry: no memory for the registry\n");
        return;
    }
    int32_t missing = 0;
    for (const ModuleListRow& row : kModuleList) {
        if (row.create)
            registry->Register(row.create, row.type);
        else
            ++missing;
    }
    static bool told = false;
    if (missing && !told) {
        told = true;
        scnPrintWarning("effect modules: %d of the game's registration calls name classes not built yet\n", missing);
    }
    VqSetDefaultRegistry(registry);
}

void Destroy() {
    if (!g_RegistryHolder) return;
    delete *g_RegistryHolder;
    delete g_RegistryHolder;
    g_RegistryHolder = nullptr;
}

VqModuleRegistry* Get() { return g_RegistryHolder ? *g_RegistryHolder : nullptr; }

size_t GetListLength() { return sizeof(kModuleList) / sizeof(kModuleList[0]); }
uint32_t GetListId(size_t i) { return i < GetListLength() ? kModuleList[i].id : 0; }

}  // namespace CEffectModuleRegistry

// ---------------------------------------------------------------------------
// CEffectSetList

namespace {

VqTrack* NewStartedTrack(VqDataBank* bank, uint32_t i, VqModuleRegistry* registry) {
    VqTrack* track = new VqTrack(1.0f);
    if (track) track->Start(bank, static_cast<int32_t>(i), nullptr, registry);
    return track;
}

void EmptySet(CEffectSet* set) {
    VqHeapFree(set->name);
    set->name = nullptr;
    for (uint32_t i = 0; set->tracks && i < set->count; ++i) delete set->tracks[i];
    VqHeapFree(set->tracks);
    set->tracks = nullptr;
    set->count = 0;
    delete set->bank;
    set->bank = nullptr;
    if (set->effectBlock) KoHeapFree(set->effectBlock, 0);
    if (set->resourceBlock) KoHeapFree(set->resourceBlock, 0);
    set->effectBlock = set->resourceBlock = nullptr;
}

template <class F>
void ForTracks(CEffectSet* head, F&& f) {
    for (CEffectSet* set = head; set; set = set->next)
        for (uint32_t i = 0; set->tracks && i < set->count; ++i)
            if (set->tracks[i]) f(set, i);
}

void Renew(CEffectSet* set, uint32_t i, VqModuleRegistry* registry) {
    if (set->tracks[i]->IsFinished() != 1) return;
    delete set->tracks[i];
    set->tracks[i] = NewStartedTrack(set->bank, i, registry);
}

}  // namespace

void CEffectSetList::Init(VqModuleRegistry* reg) {
    heads[0] = heads[1] = heads[2] = nullptr;
    registry = reg;
}

int32_t CEffectSetList::ListOfName(const char* name) {
    const size_t n = name ? std::strlen(name) : 0;
    if (n < 6 || name[n - 6] != '_') return 0;
    if (name[n - 5] == 'o') return 1;
    if (name[n - 5] == 'c') return 2;
    return 0;
}

CEffectSet* CEffectSetList::LoadByName(void* effectBlock, size_t effectSize, void* resourceBlock, size_t resourceSize,
                                       const char* name, int32_t createTracks) {
    return LoadInto(ListOfName(name), effectBlock, effectSize, resourceBlock, resourceSize, name, createTracks);
}

CEffectSet* CEffectSetList::LoadInto(int32_t list, void* effectBlock, size_t effectSize, void* resourceBlock,
                                     size_t resourceSize, const char* name, int32_t createTracks) {
    if (list < 0 || list > 2 || !name) {
        scnPrintWarning("[Vqk][Err]CEffectSetList: list %d or name refused\n", list);
        if (effectBlock) KoHeapFree(effectBlock, 0);
        if (resourceBlock) KoHeapFree(resourceBlock, 0);
        return nullptr;
    }
    CEffectSet* set = nullptr;
    CEffectSet** tail = &heads[list];
    for (CEffectSet* s = heads[list]; s; s = s->next) {
        if (s->name && std::strcmp(s->name, name) == 0) {
            set = s;
            break;
        }
        tail = &s->next;
    }
    if (set) {
        EmptySet(set);
    } else {
        set = static_cast<CEffectSet*>(VqHeapAlloc(sizeof(CEffectSet)));
        if (!set) {
            scnPrintWarning("[Vqk][Err]CEffectSetList: no memory for the set \"%s\"\n", name);
            if (effectBlock) KoHeapFree(effectBlock, 0);
            if (resourceBlock) KoHeapFree(resourceBlock, 0);
            return nullptr;
        }
        std::memset(set, 0, sizeof *set);
        *tail = set;
    }
    const size_t length = std::strlen(name) + 1;
    set->name = static_cast<char*>(VqHeapAlloc(length));
    if (set->name) std::memcpy(set->name, name, length);
    set->effectBlock = effectBlock;
    set->resourceBlock = resourceBlock;
    set->bank = new VqDataBank(effectBlock, effectBlock ? effectSize : 0, 0, 0);
    if (set->bank && resourceBlock) set->bank->BindResources(resourceBlock, resourceSize);
    set->count = set->bank ? set->bank->GetEffectCount() : 0;
    if (set->count) {
        set->tracks = static_cast<VqTrack**>(VqHeapAlloc(sizeof(VqTrack*) * set->count));
        if (!set->tracks) set->count = 0;
    }
    for (uint32_t i = 0; i < set->count; ++i)
        set->tracks[i] = createTracks ? NewStartedTrack(set->bank, i, registry) : nullptr;
    return set;
}

void CEffectSetList::Advance(float delta, int32_t renewFinished) {
    for (int32_t l = 0; l < 2; ++l) {
        ForTracks(heads[l], [&](CEffectSet* set, uint32_t i) {
            if (renewFinished) Renew(set, i, registry);
            if (set->tracks[i]) set->tracks[i]->Advance(delta);
        });
    }
    ScnNode* state = nullptr;
    const float* matrix = nullptr;
    if (heads[1] && heads[1]->count && heads[1]->tracks[0]) {
        state = heads[1]->tracks[0]->GetFirstBranchState();
        matrix = heads[1]->tracks[0]->GetFirstBranchMatrix();
    }
    ForTracks(heads[2], [&](CEffectSet* set, uint32_t i) {
        if (renewFinished) Renew(set, i, registry);
        VqTrack* track = set->tracks[i];
        if (!track) return;
        if (matrix) {
            track->SetStartParam(state);
            std::memcpy(track->GetContext()->matrix, matrix, sizeof(float) * 16);
        } else if (!state) {
            track->SetStartParam(nullptr);
        }
        track->Advance(delta);
    });
}

void CEffectSetList::Update() {
    for (CEffectSet* head : heads) ForTracks(head, [](CEffectSet* s, uint32_t i) { s->tracks[i]->Update(); });
}

void CEffectSetList::Draw() {
    for (CEffectSet* head : heads) ForTracks(head, [](CEffectSet* s, uint32_t i) { VqTrack::QueueDraw(s->tracks[i]); });
}

void CEffectSetList::RestartAll() {
    for (CEffectSet* head : heads) ForTracks(head, [](CEffectSet* s, uint32_t i) { s->tracks[i]->Restart(); });
}

void CEffectSetList::SetNodeParam(int32_t node, int32_t leaf, float value) {
    ForTracks(heads[0], [&](CEffectSet* s, uint32_t i) { s->tracks[i]->SetNodeParam(node, leaf, value); });
}

void CEffectSetList::Hide(int32_t node) {
    ForTracks(heads[0], [&](CEffectSet* s, uint32_t i) { s->tracks[i]->Hide(node); });
}

void CEffectSetList::SetMatrix(const float* matrix) {
    for (CEffectSet* set : heads) {
        for (uint32_t i = 0; set && set->tracks && i < set->count; ++i)
            if (set->tracks[i]) std::memcpy(set->tracks[i]->GetContext()->matrix, matrix, sizeof(float) * 16);
    }
}

int32_t CEffectSetList::IsAllFinished() {
    // Every track is asked, so each keeps its own record of having played.
    int32_t all = 1;
    for (CEffectSet* set : heads) {
        for (uint32_t i = 0; set && set->tracks && i < set->count; ++i)
            if (set->tracks[i] && set->tracks[i]->IsFinished() != 1) all = 0;
    }
    return all;
}

VqTrack* CEffectSetList::GetTrack(int32_t list, uint32_t i) const {
    if (list < 0 || list > 2) return nullptr;
    const CEffectSet* set = heads[list];
    if (!set || !set->tracks || i >= set->count) return nullptr;
    return set->tracks[i];
}

void CEffectSetList::ReleaseList(int32_t list) {
    if (list < 0 || list > 2) return;
    CEffectSet* set = heads[list];
    while (set) {
        CEffectSet* next = set->next;
        EmptySet(set);
        VqHeapFree(set);
        set = next;
    }
    heads[list] = nullptr;
}

void CEffectSetList::ReleaseAll() {
    for (int32_t l = 0; l < 3; ++l) ReleaseList(l);
}
