/*
 * Builds the registry of effect module classes from a fixed table and keeps loaded effect sets in
 * three linked lists whose tracks are stepped together. Loading takes over two data blocks, builds
 * a data bank on them and can start one track per effect in that bank. Each frame Advance moves
 * lists 0 and 1 first, then hands the state and matrix of list 1's leading track to the tracks of
 * list 2. The registry has to exist before tracks are started with it, and a set's tracks, bank
 * and blocks are torn down in that order.
 */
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
#include "graphics/scn_util.h"

// ---------------------------------------------------------------------------
// CEffectTrack

int32_t CEffectTrack::Start(VqDataBank* bank, int32_t effect, ScnNode* attach, VqModuleRegistry* registry, int32_t) {
    return VqTrack::Start(bank, effect, attach, registry);
}

// Unlike this method, CEffectSetList writes the context matrix directly in its SetMatrix and
// Advance, without pinning the leaves.
void CEffectTrack::SetMatrix(const float* matrix) {
    PinLeaves();
    std::memcpy(GetContext()->matrix, matrix, sizeof(float) * 16);
}

// ---------------------------------------------------------------------------
// The game's module registry

namespace {

// Registration hands over only the two functions, so the id written here is what GetListId reports
// and has no influence on which id the module is registered under.
struct ModuleListRow {
    uint32_t id;
    const char* tag;  // the tag the created module carries
    VqModuleCreateFunc create;
    VqModuleTypeFunc type;
};

// The game's registration list in call order (ids 9 and 21 twice: the
// second call is refused).
const ModuleListRow kModuleList[] = {
    {0, "MTNO", VqCreateTranslation, VqTranslationTypeId},
    {1, "MTAD", VqCreateTranslationRate, VqTranslationRateTypeId},
    {2, "MTAX", VqCreateTranslationAccel, VqTranslationAccelTypeId},
    {3, "TRNO", VqCreateRandomTranslation, VqRandomTranslationTypeId},
    {4, "TRAD", VqCreateRandomTranslationRate, VqRandomTranslationRateTypeId},
    {5, "TRAX", VqCreateRandomTranslationAccel, VqRandomTranslationAccelTypeId},
    {6, "MTSI", VqCreateTranslationSine, VqTranslationSineTypeId},
    {7, "TRSI", VqCreateRandomTranslationSine, VqRandomTranslationSineTypeId},
    {8, "MTGO", VqCreateTranslationKeys, VqTranslationKeysTypeId},
    {9, "MTSP", VqCreateSplinePath, VqSplinePathTypeId},
    {10, "MTAG", VqCreateTranslationRateKeys, VqTranslationRateKeysTypeId},
    {11, "MTGO", VqCreateRandomTranslationKeys, VqRandomTranslationKeysTypeId},
    {9, "MTSP", VqCreateSplinePath, VqSplinePathTypeId},
    {810001, "TRSR", VqCreateWrapBox, VqWrapBoxTypeId},
    {21, "MRAD", VqCreateRotationRate, VqRotationRateTypeId},
    {20, "MRNO", VqCreateRotation, VqRotationTypeId},
    {21, "MRAD", VqCreateRotationRate, VqRotationRateTypeId},
    {22, "MRAX", VqCreateRotationAccel, VqRotationAccelTypeId},
    {23, "RRNO", VqCreateRandomRotation, VqRandomRotationTypeId},
    {24, "RRAD", VqCreateRandomRotationRate, VqRandomRotationRateTypeId},
    {25, "RRAX", VqCreateRandomRotationAccel, VqRandomRotationAccelTypeId},
    {26, "MRSI", VqCreateRotationSine, VqRotationSineTypeId},
    {27, "RRSI", VqCreateRandomRotationSine, VqRandomRotationSineTypeId},
    {28, "MRGO", VqCreateRotationKeys, VqRotationKeysTypeId},
    {29, "MRGO", VqCreateRandomRotationKeys, VqRandomRotationKeysTypeId},
    {30, "MSAG", VqCreateRotationRateKeys, VqRotationRateKeysTypeId},
    {31, "MRER", VqCreateRotationReset, VqRotationResetTypeId},
    {41, "MSAD", VqCreateScaleRate, VqScaleRateTypeId},
    {42, "MSAX", VqCreateScaleAccel, VqScaleAccelTypeId},
    {50, "MSAG", VqCreateScaleRateKeys, VqScaleRateKeysTypeId},
    {48, "MSGO", VqCreateScaleKeys, VqScaleKeysTypeId},
    {40, "MSNO", VqCreateScale, VqScaleTypeId},
    {45, "SRAX", VqCreateRandomScaleAccel, VqRandomScaleAccelTypeId},
    {44, "SRAD", VqCreateRandomScaleRate, VqRandomScaleRateTypeId},
    {49, "MSGO", VqCreateRandomScaleKeys, VqRandomScaleKeysTypeId},
    {43, "SRNO", VqCreateRandomScale, VqRandomScaleTypeId},
    {47, "SRSI", VqCreateRandomScaleSine, VqRandomScaleSineTypeId},
    {46, "MSSI", VqCreateScaleSine, VqScaleSineTypeId},
    {60, "MPFS", VqCreateFanSpread, VqFanSpreadTypeId},
    {61, "MPLS", VqCreateLineSpread, VqLineSpreadTypeId},
    {62, "MPSL", VqCreateTransformSelect, VqTransformSelectTypeId},
    {63, "MPPS", VqCreatePathSpread, VqPathSpreadTypeId},
    {450, "MCMP", VqCreateCameraEye, VqCameraEyeTypeId},
    {451, "MCMT", VqCreateCameraTarget, VqCameraTargetTypeId},
    {452, "MCRL", VqCreateCameraRoll, VqCameraRollTypeId},
    {150, "MTCM", VqCreateFaceCamera, VqFaceCameraTypeId},
    {612, "MTNO", VqCreateCameraPlacement, VqCameraPlacementTypeId},
    {300, "UVCD", VqCreateUvCamera, VqUvCameraTypeId},
    {370, "MPLD", VqCreatePointLight, VqPointLightTypeId},
    {373, "MSLD", VqCreateSceneLight, VqSceneLightTypeId},
    {374, "MALI", VqCreateAmbientLight, VqAmbientLightTypeId},
    {602, "MDEC", VqCreateDetach, VqDetachTypeId},
    {302, "MUVS", VqCreateUvSineScroll, VqUvSineScrollTypeId},
    {301, "MUVN", VqCreateUvScroll, VqUvScrollTypeId},
    {303, "MUVS", VqCreateUvFed, VqUvFedTypeId},
    {401, "MFGS", VqCreateSceneFog, VqSceneFogTypeId},
    {400, "MFGS", VqCreateGameFogColor, VqGameFogColorTypeId},
    {200, "MMCN", VqCreateColorConst, VqColorConstTypeId},
    {201, "MMCS", VqCreateColorWave, VqColorWaveTypeId},
    {202, "MCRN", VqCreateColorRandom, VqColorRandomTypeId},
    {203, "MCRS", VqCreateColorRandomWave, VqColorRandomWaveTypeId},
    {204, "MMCG", VqCreateColorKeys, VqColorKeysTypeId},
    {205, "MCRG", VqCreateColorRandomKeys, VqColorRandomKeysTypeId},
    {206, "MCCD", VqCreateColorByDistance, VqColorByDistanceTypeId},
    {207, "MCCD", VqCreateColorByAngle, VqColorByAngleTypeId},
    {502, "MBMT", VqCreateMotionFrame, VqMotionFrameTypeId},
    {500, "MMTS", VqCreateMotionSequence, VqMotionSequenceTypeId},
    {501, "MMT2", VqCreateModelMotion, VqModelMotionTypeId},
    {101, "MPBE", VqCreateBillboardEmitter, VqBillboardEmitterTypeId},
    {103, "MPBP", VqCreateSpriteEmitter, VqSpriteEmitterTypeId},
    {120, "MBBT", VqCreateTwoPointTrail, VqTwoPointTrailTypeId},
    {105, "MPBT", VqCreateParticleSystem, VqParticleSystemTypeId},
    {122, "MBBT", VqCreatePointTrail, VqPointTrailTypeId},
    {611, "MPBE", VqCreateCornerQuad, VqCornerQuadTypeId},
    {102, "MPBE", VqCreateTrailEmitter, VqTrailEmitterTypeId},
    {230, "MMDS", VqCreateModelSelect, VqModelSelectTypeId},
    {250, "MTSA", VqCreateTextureFlipBook, VqTextureFlipBookTypeId},
    {253, "MTAE", VqCreateTextureRange, VqTextureRangeTypeId},
    {256, "MTXS", VqCreateTextureSelect, VqTextureSelectTypeId},
    {251, "MTPA", VqCreateCellFlipBook, VqCellFlipBookTypeId},
    {254, "MTPE", VqCreateCellRange, VqCellRangeTypeId},
    {255, "MTLA", VqCreateResourceFlipBook, VqResourceFlipBookTypeId},
    {550, "MSCP", VqCreateFieldOfView, VqFieldOfViewTypeId},
    {650, "MTRN", VqCreateLeafRate, VqLeafRateTypeId},
    {600, "MTHU", VqCreateStrip, VqStripTypeId},
    {613, "MLFL", VqCreateLensFlare, VqLensFlareTypeId},
    {607, "MBGC", VqCreateBackgroundColor, VqBackgroundColorTypeId},
    {702, "SPAC", VqCreateSourceAccel, VqSourceAccelTypeId},
    {701, "SPAD", VqCreateSourceRate, VqSourceRateTypeId},
    {709, "SPAG", VqCreateSourceRateKeys, VqSourceRateKeysTypeId},
    {712, "SPES", VqCreateSourceSpread, VqSourceSpreadTypeId},
    {708, "SPGL", VqCreateSourceKeys, VqSourceKeysTypeId},
    {700, "SPNR", VqCreateSourceConstant, VqSourceConstantTypeId},
    {706, "SRAC", VqCreateRandomSourceAccel, VqRandomSourceAccelTypeId},
    {705, "SRAD", VqCreateRandomSourceRate, VqRandomSourceRateTypeId},
    {711, "SPRG", VqCreateRandomSourceKeys, VqRandomSourceKeysTypeId},
    {704, "SRNR", VqCreateRandomSource, VqRandomSourceTypeId},
    {707, "SRSI", VqCreateRandomSourceSine, VqRandomSourceSineTypeId},
    {703, "SPAD", VqCreateSourceSine, VqSourceSineTypeId},
    {710, "SPSP", VqCreateSourceSpline, VqSourceSplineTypeId},
    {5200, "MPRD", VqCreateEventOverlayCommand, VqEventOverlayCommandTypeId},
    {5300, "MPRD", VqCreateEventSound, VqEventSoundTypeId},
    {5400, "MPRD", VqCreateEventFighterFade, VqEventFighterFadeTypeId},
    {5500, "MPRD", VqCreateEventAmbient, VqEventAmbientTypeId},
    {810003, "TRSR", VqCreateTextureReplace, VqTextureReplaceTypeId},
    {810004, "TRSR", VqCreateScreenCopy, VqScreenCopyTypeId},
};
// The count is of rows, so the repeated rows for ids 9 and 21 are included; adding or removing a
// row means changing this number too.
static_assert(sizeof(kModuleList) / sizeof(kModuleList[0]) == 106);

// Null until Create and again after Destroy. The extra level of pointer lets the holder exist with
// a null registry inside, which Get then returns as null.
VqModuleRegistry** g_RegistryHolder = nullptr;

}  // namespace

namespace CEffectModuleRegistry {

void Create() {
    // A second Create replaces the first registry, so a pointer taken earlier from Get, such as
    // the one a CEffectSetList stores at Init, has to be fetched again.
    if (g_RegistryHolder) Destroy();
    g_RegistryHolder = new VqModuleRegistry*(nullptr);
    VqModuleRegistry* registry = new VqModuleRegistry();
    *g_RegistryHolder = registry;
    // The holder stays in place here with null in it, so Get returns null and Destroy still frees
    // the holder.
    if (!registry) {
        scnPrintWarning("[Vqk][Err]CEffectModuleRegistry: no memory for the registry\n");
        return;
    }
    // The result of a call is not looked at, so a refused repeat does not stop the rows after it.
    for (const ModuleListRow& row : kModuleList) registry->Register(row.create, row.type);
    VqSetDefaultRegistry(registry);
}

// The registry goes before its holder, because it is reached through the holder. Calling this
// twice, or before Create, does nothing.
void Destroy() {
    if (!g_RegistryHolder) return;
    delete *g_RegistryHolder;
    delete g_RegistryHolder;
    g_RegistryHolder = nullptr;
}

VqModuleRegistry* Get() { return g_RegistryHolder ? *g_RegistryHolder : nullptr; }

size_t GetListLength() { return sizeof(kModuleList) / sizeof(kModuleList[0]); }
// An index past the end gives 0, which is also the id of the first row, so callers should stop at
// GetListLength and not at a zero.
uint32_t GetListId(size_t i) { return i < GetListLength() ? kModuleList[i].id : 0; }

}  // namespace CEffectModuleRegistry

// ---------------------------------------------------------------------------
// CEffectSetList

namespace {

// Slot i of a set plays effect i of its bank, which is why the index doubles as the effect number.
// The result of Start is not checked, and the track is returned whatever Start reports.
VqTrack* NewStartedTrack(VqDataBank* bank, uint32_t i, VqModuleRegistry* registry) {
    VqTrack* track = new VqTrack(1.0f);
    if (track) track->Start(bank, static_cast<int32_t>(i), nullptr, registry);
    return track;
}

// Strips a set to an empty shell but keeps the shell and its next link, so LoadInto can refill it
// without moving it in the list. Tracks go before the bank they were started from, and the bank
// before the blocks it was built on.
void EmptySet(CEffectSet* set) {
    VqHeapFree(set->name);
    set->name = nullptr;
    for (uint32_t i = 0; set->tracks && i < set->count; ++i) delete set->tracks[i];
    VqHeapFree(set->tracks);
    set->tracks = nullptr;
    set->count = 0;
    delete set->bank;
    set->bank = nullptr;
    // The blocks belong to the Ko heap, while the name, the track array and the set itself come
    // from VqHeapAlloc; the two kinds of free must not be mixed.
    if (set->effectBlock) KoHeapFree(set->effectBlock, 0);
    if (set->resourceBlock) KoHeapFree(set->resourceBlock, 0);
    set->effectBlock = set->resourceBlock = nullptr;
}

// Walks the whole chain from head and calls f for each filled slot. It passes the set and index,
// not the track, so that f can replace the track in its slot, as Renew does.
template <class F>
void ForTracks(CEffectSet* head, F&& f) {
    for (CEffectSet* set = head; set; set = set->next)
        for (uint32_t i = 0; set->tracks && i < set->count; ++i)
            if (set->tracks[i]) f(set, i);
}

// Swaps a finished track for a fresh one playing the same effect. Nothing is copied from the old
// track, so its matrix and parameters are lost and pointers obtained from GetTrack go stale. The
// slot can end up null if no new track is made.
void Renew(CEffectSet* set, uint32_t i, VqModuleRegistry* registry) {
    if (set->tracks[i]->IsFinished() != 1) return;
    delete set->tracks[i];
    set->tracks[i] = NewStartedTrack(set->bank, i, registry);
}

}  // namespace

// Overwrites the heads without freeing anything, so it belongs on a new list or after ReleaseAll.
// The registry is borrowed and is used again each time a track is started or renewed.
void CEffectSetList::Init(VqModuleRegistry* reg) {
    heads[0] = heads[1] = heads[2] = nullptr;
    registry = reg;
}

// The position is counted from the end: "hit_o0001" has 9 characters, '_' at index 3 and 'o' at
// index 4, giving list 1, while "fx_c001" has 'x' at index 1 and falls to list 0. The length test
// also keeps n - 6 from wrapping below zero.
int32_t CEffectSetList::ListOfName(const char* name) {
    const size_t n = name ? std::strlen(name) : 0;
    if (n < 6 || name[n - 6] != '_') return 0;
    if (name[n - 5] == 'o') return 1;
    if (name[n - 5] == 'c') return 2;
    return 0;
}

// A null name maps to list 0 here and is then refused by LoadInto, which frees the blocks.
CEffectSet* CEffectSetList::LoadByName(void* effectBlock, size_t effectSize, void* resourceBlock, size_t resourceSize,
                                       const char* name, int32_t createTracks) {
    return LoadInto(ListOfName(name), effectBlock, effectSize, resourceBlock, resourceSize, name, createTracks);
}

// Finds or appends the set, then rebuilds its contents from the new blocks. Names are compared
// within the one list, so the same name may exist once in each list.
CEffectSet* CEffectSetList::LoadInto(int32_t list, void* effectBlock, size_t effectSize, void* resourceBlock,
                                     size_t resourceSize, const char* name, int32_t createTracks) {
    if (list < 0 || list > 2 || !name) {
        scnPrintWarning("[Vqk][Err]CEffectSetList: list %d or name refused\n", list);
        if (effectBlock) KoHeapFree(effectBlock, 0);
        if (resourceBlock) KoHeapFree(resourceBlock, 0);
        return nullptr;
    }
    CEffectSet* set = nullptr;
    // Points at the link to fill if no set matches: the head when the list is empty, otherwise the
    // last set's next. New sets therefore go to the end, and the first one loaded stays at the
    // head, which Advance, SetMatrix, IsAllFinished and GetTrack depend on.
    CEffectSet** tail = &heads[list];
    for (CEffectSet* s = heads[list]; s; s = s->next) {
        // A set whose name could not be allocated has a null name and is passed over, so a later
        // load cannot match it.
        if (s->name && std::strcmp(s->name, name) == 0) {
            set = s;
            break;
        }
        tail = &s->next;
    }
    if (set) {
        // The old tracks are deleted here, so track pointers into this set end with the reload,
        // while the CEffectSet pointer itself stays valid.
        EmptySet(set);
    } else {
        set = static_cast<CEffectSet*>(VqHeapAlloc(sizeof(CEffectSet)));
        if (!set) {
            scnPrintWarning("[Vqk][Err]CEffectSetList: no memory for the set \"%s\"\n", name);
            if (effectBlock) KoHeapFree(effectBlock, 0);
            if (resourceBlock) KoHeapFree(resourceBlock, 0);
            return nullptr;
        }
        // Zeroing makes next null, which ends the chain once the set is linked in, and gives
        // EmptySet null pointers to pass over.
        std::memset(set, 0, sizeof *set);
        *tail = set;
    }
    const size_t length = std::strlen(name) + 1;
    set->name = static_cast<char*>(VqHeapAlloc(length));
    if (set->name) std::memcpy(set->name, name, length);
    set->effectBlock = effectBlock;
    set->resourceBlock = resourceBlock;
    // Without an effect block the size is forced to 0, whatever the caller passed.
    set->bank = new VqDataBank(effectBlock, effectBlock ? effectSize : 0, 0, 0);
    // Resources are bound before the tracks below are started from this bank.
    if (set->bank && resourceBlock) set->bank->BindResources(resourceBlock, resourceSize);
    set->count = set->bank ? set->bank->GetEffectCount() : 0;
    if (set->count) {
        set->tracks = static_cast<VqTrack**>(VqHeapAlloc(sizeof(VqTrack*) * set->count));
        // With the count at 0 the loop below and later walks never touch the missing array.
        if (!set->tracks) set->count = 0;
    }
    // Every slot is written, since nothing else clears the new array. Without createTracks the
    // slots are null: ForTracks skips them and GetTrack returns null, though count still gives the
    // number of effects.
    for (uint32_t i = 0; i < set->count; ++i)
        set->tracks[i] = createTracks ? NewStartedTrack(set->bank, i, registry) : nullptr;
    return set;
}

// Steps the tracks, first replacing finished ones when renewFinished is set. List 2 comes last
// because it follows list 1 and needs the values of the current step.
void CEffectSetList::Advance(float delta, int32_t renewFinished) {
    for (int32_t l = 0; l < 2; ++l) {
        ForTracks(heads[l], [&](CEffectSet* set, uint32_t i) {
            if (renewFinished) Renew(set, i, registry);
            // Tested again because Renew may have left the slot null.
            if (set->tracks[i]) set->tracks[i]->Advance(delta);
        });
    }
    // Read only after list 1 has been stepped: Renew may have deleted its old first track, and
    // pointers taken earlier would belong to that one.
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
        // With a matrix, the track takes over both state and matrix. With neither, its start
        // parameter is cleared. With a state but no matrix, the track keeps what it had.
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

// Works on existing tracks; slots left null by a load without createTracks stay null.
void CEffectSetList::RestartAll() {
    for (CEffectSet* head : heads) ForTracks(head, [](CEffectSet* s, uint32_t i) { s->tracks[i]->Restart(); });
}

// Reaches every set of list 0 but leaves lists 1 and 2 alone, as does Hide.
void CEffectSetList::SetNodeParam(int32_t node, int32_t leaf, float value) {
    ForTracks(heads[0], [&](CEffectSet* s, uint32_t i) { s->tracks[i]->SetNodeParam(node, leaf, value); });
}

void CEffectSetList::Hide(int32_t node) {
    ForTracks(heads[0], [&](CEffectSet* s, uint32_t i) { s->tracks[i]->Hide(node); });
}

// Goes to the head set of each list and not along next, unlike the calls built on ForTracks. For
// list 2 the value lasts until the next Advance in which list 1 supplies a matrix.
void CEffectSetList::SetMatrix(const float* matrix) {
    for (CEffectSet* set : heads) {
        for (uint32_t i = 0; set && set->tracks && i < set->count; ++i)
            if (set->tracks[i]) std::memcpy(set->tracks[i]->GetContext()->matrix, matrix, sizeof(float) * 16);
    }
}

// Looks at the head set of each list. Empty lists and null slots count as finished, so a list with
// nothing loaded returns 1.
int32_t CEffectSetList::IsAllFinished() {
    // Every track is asked, so each keeps its own record of having played.
    int32_t all = 1;
    for (CEffectSet* set : heads) {
        for (uint32_t i = 0; set && set->tracks && i < set->count; ++i)
            if (set->tracks[i] && set->tracks[i]->IsFinished() != 1) all = 0;
    }
    return all;
}

// The index counts within the head set, not across the chain. The pointer stays owned by the set
// and ends with a renewal, a reload or a release.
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
        // Read before the set is freed, as the link lives inside it.
        CEffectSet* next = set->next;
        EmptySet(set);
        VqHeapFree(set);
        set = next;
    }
    heads[list] = nullptr;
}

// The registry pointer is kept, so sets can be loaded again without another Init.
void CEffectSetList::ReleaseAll() {
    for (int32_t l = 0; l < 3; ++l) ReleaseList(l);
}
