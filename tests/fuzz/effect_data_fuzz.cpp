// Fuzz target of the effect data blocks. Input: a 32-bit little-endian
// length n, then an "ABDA" block of n bytes, then an "ABRS" block (the
// rest). The blocks are checked, bound to a data bank, and every effect is
// played for a few frames with its draw. Bad data must end in a "[Vqk][Err]"
// line, a refusal or a failed leaf, never a crash or a read outside.
#include <cstdint>
#include <cstdlib>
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
#include "game/effect/effect_game_modules.h"
#include "game/render/screen_copy_node.h"
#include "effect/vq_modules_transform.h"
#include "effect/vq_track.h"
#include "framework/ko_heap.h"
#include "framework/ko_print.h"
#include "scene/scn_holder.h"
#include "graphics/scn_node.h"
#include "scene/scn_prim_node.h"
#include "graphics/scn_scene.h"
#include "scene/scn_system.h"

namespace {

// Takes any resource block without looking at it: Load ignores the bytes and reports success, so
// what the run tests is the effect code around the holder. GetFamily and HolderTag must return the
// same number.
struct FuzzHolder : ScnDataHolder {
    uint32_t GetFamily() override { return 0x54455354; }
    int32_t Load(const void*, size_t) override { return 1; }
};
ScnDataHolder* CreateHolder(const void*, size_t) { return new FuzzHolder(); }
uint32_t HolderTag() { return 0x54455354; }  // "TEST"

ScnNode* CreateNode() { return new ScnNode(); }
// A primitive node that takes the modules' commands but draws nothing (no
// GL here); they are released with the node.
struct QuietPrimitiveNode : ScnPrimitiveNode {
    void Draw(int32_t) override {}
};
ScnNode* CreatePrimitiveNode() { return new QuietPrimitiveNode(); }
// The node factory is given functions, not numbers, so each node kind needs one that returns it.
int32_t Kind0() { return 0; }
int32_t Kind4() { return 4; }
int32_t Kind5() { return 5; }
int32_t Kind7() { return 7; }
int32_t Kind8() { return 8; }

// Reads its parameter block (16 bytes when it has them) and moves the leaf.
class ParamModule : public VqModule {
public:
    using VqModule::VqModule;
    // Copies the parameters out with memcpy, because a block taken from fuzz bytes promises no
    // alignment for floats. A null from GetParams ends the update with the matrix untouched.
    void Update(float* matrix, float step) override {
        const uint8_t* p = GetParams(16);
        if (p == nullptr) return;
        float v[4];
        std::memcpy(v, p, sizeof v);
        // The test is written in the negative so that NaN fails it too, as every ordered
        // comparison with NaN is false. Without this step the cast of v[3] to int32_t below would
        // be undefined for NaN or a value like 1e30.
        for (float& x : v)
            if (!(x > -1e6f && x < 1e6f)) x = 0.0f;
        // The low two bits of the step choose one of four modes, 0 to 3: a step of 1.0 gives 1,
        // and steps of 0.5 and 0.004 both give 0.
        ApplyTranslation(matrix, int32_t(step) & 3, v);
        if (GetResourceCount() != 0) GetResource(int32_t(v[3]));
    }
};
VqModule* CreateParam(VqTrackContext* c, VqBranchState* o, VqLeafOutput* out) { return new ParamModule(c, o, out); }
uint32_t ParamType() { return 1; }

// Owns a 16-byte aligned heap copy of one part of the input. An empty part still allocates 4
// bytes, so a null block means only that the allocation failed; size keeps the real length, 0
// included.
struct Low {
    explicit Low(const uint8_t* data, size_t size) : size(size) {
        block = static_cast<uint8_t*>(KoHeapAllocAlign(size != 0 ? size : 4, 16, 0));
        if (block != nullptr && size != 0) std::memcpy(block, data, size);
    }
    ~Low() { KoHeapFree(block, 0); }
    uint8_t* block;
    size_t size;
};

VqModuleRegistry* g_Registry = nullptr;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The static initialiser runs once per process, so the scene system, the factory and
    // g_Registry are shared by all later inputs and are not rebuilt between them.
    static const bool ready = [] {
        // Bad data prints a line per refusal; writing them out would cost
        // more than the run itself.
        KoDebugSetLevel(0);
        KoDebugSetOutput(0);
        constexpr size_t kArea = 8 << 20;
        scnSystemInit(KoHeapAllocAlign(kArea, 64, 0), kArea);
        auto* loaders = new ScnLoaderRegistry();
        scnLoaderRegistrySetCurrent(loaders);
        scnLoaderRegistryAdd(loaders, CreateHolder, HolderTag);
        auto* factory = new ScnNodeFactory(256);
        for (ScnNodeTypeFunc kind : {Kind0, Kind4, Kind5, Kind7}) scnNodeFactoryAdd(factory, CreateNode, kind);
        scnNodeFactoryAdd(factory, CreatePrimitiveNode, Kind8);
        scnNodeFactorySetCurrent(factory);
        g_Registry = new VqModuleRegistry();
        g_Registry->Register(CreateParam, ParamType);
        g_Registry->Register(VqCreateParticleSystem, VqParticleSystemTypeId);
        g_Registry->Register(VqCreateSceneLight, VqSceneLightTypeId);
        g_Registry->Register(VqCreateCornerQuad, VqCornerQuadTypeId);
        // This table and the one below are paired by index: creates[i] is registered under
        // types[i]. The static_assert compares only their lengths, so a new module must go to the
        // same place in both.
        const VqModuleCreateFunc creates[] = {
            VqCreateColorConst,      VqCreateColorWave,        VqCreateColorRandom,      VqCreateColorRandomWave,
            VqCreateColorKeys,       VqCreateColorRandomKeys,  VqCreateColorByDistance,  VqCreateColorByAngle,
            VqCreateBackgroundColor, VqCreateCameraEye,        VqCreateCameraTarget,     VqCreateCameraRoll,
            VqCreateCameraPlacement, VqCreateDetach,           VqCreateSceneFog,         VqCreateAmbientLight,
            VqCreateFanSpread,       VqCreateLineSpread,       VqCreateTransformSelect,  VqCreatePathSpread,
            VqCreatePointLight,      VqCreateScaleAccel,       VqCreateBillboardEmitter, VqCreateSpriteEmitter,
            VqCreateTrailEmitter,    VqCreateLensFlare,        VqCreateGameFogColor,     VqCreateEventOverlayCommand,
            VqCreateEventSound,      VqCreateEventFighterFade, VqCreateEventAmbient,     VqCreateScreenCopy,
            VqCreateTextureReplace,  VqCreateMotionFrame,      VqCreateModelSelect,      VqCreateModelMotion,
            VqCreateMotionSequence,  VqCreateTwoPointTrail};
        const VqModuleTypeFunc types[] = {
            VqColorConstTypeId,      VqColorWaveTypeId,        VqColorRandomTypeId,      VqColorRandomWaveTypeId,
            VqColorKeysTypeId,       VqColorRandomKeysTypeId,  VqColorByDistanceTypeId,  VqColorByAngleTypeId,
            VqBackgroundColorTypeId, VqCameraEyeTypeId,        VqCameraTargetTypeId,     VqCameraRollTypeId,
            VqCameraPlacementTypeId, VqDetachTypeId,           VqSceneFogTypeId,         VqAmbientLightTypeId,
            VqFanSpreadTypeId,       VqLineSpreadTypeId,       VqTransformSelectTypeId,  VqPathSpreadTypeId,
            VqPointLightTypeId,      VqScaleAccelTypeId,       VqBillboardEmitterTypeId, VqSpriteEmitterTypeId,
            VqTrailEmitterTypeId,    VqLensFlareTypeId,        VqGameFogColorTypeId,     VqEventOverlayCommandTypeId,
            VqEventSoundTypeId,      VqEventFighterFadeTypeId, VqEventAmbientTypeId,     VqScreenCopyTypeId,
            VqTextureReplaceTypeId,  VqMotionFrameTypeId,      VqModelSelectTypeId,      VqModelMotionTypeId,
            VqMotionSequenceTypeId,  VqTwoPointTrailTypeId};
        static_assert(sizeof creates / sizeof creates[0] == sizeof types / sizeof types[0]);
        for (size_t i = 0; i < sizeof creates / sizeof creates[0]; ++i) g_Registry->Register(creates[i], types[i]);
        // Sounds are watched, not played.
        VqSetEventSoundHook([](const VqEventSoundCall&) {});
        size_t classCount = 0;
        const VqModuleClass* classes = VqTransformClasses(&classCount);
        for (size_t i = 0; i < classCount; ++i) g_Registry->Register(classes[i].create, classes[i].typeId);
        return true;
    }();
    (void)ready;
    if (size < 4) return 0;
    uint32_t abdaSize;
    std::memcpy(&abdaSize, data, 4);
    data += 4;
    size -= 4;
    // A stated length past the end is cut to what is there: 100 with 40 bytes left gives a 40-byte
    // first block and an empty second one.
    if (abdaSize > size) abdaSize = uint32_t(size);
    Low abda(data, abdaSize);
    Low abrs(data + abdaSize, size - abdaSize);
    if (abda.block == nullptr || abrs.block == nullptr) return 0;
    // A fixed seed makes whatever draws from std::rand repeat, so an input behaves the same on
    // each replay.
    std::srand(1);
    auto* bank = new VqDataBank(abda.block, abda.size);
    if (bank == nullptr) return 0;
    if (abrs.size != 0) bank->BindResources(abrs.block, abrs.size);
    // At most four effects are played, which bounds the time one input can take.
    const uint32_t effects = bank->GetEffectCount() < 4 ? bank->GetEffectCount() : 4;
    for (uint32_t e = 0; e < effects; ++e) {
        auto* track = new VqTrack(1.0f);
        if (track == nullptr) break;
        track->Start(bank, int32_t(e), nullptr, g_Registry);
        for (int frame = 0; frame < 6; ++frame) {
            // The steps are 1, 1, 1 and 0.5, 0.004, 1, 1, in all 5.504 frames. Frame 2 advances
            // twice before one update, and frame 3 hardly moves at all.
            track->Advance(frame == 3 ? 0.004f : 1.0f);
            if (frame == 2) track->Advance(0.5f);
            track->Update();
            track->Draw();
            track->IsFinished();
        }
        // Events and the stop come after the frames, so they meet a track that may have finished
        // already.
        track->SendEvent(-1, 0, 1, 2);
        track->Stop(-1, 0);
        track->IsFinished();
        delete track;
    }
    // The bank goes after its tracks, which were started on it, and before abda and abrs, whose
    // memory it was given; those two are freed when the function returns.
    delete bank;
    return 0;
}
