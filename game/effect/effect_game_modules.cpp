/*
 * Effect modules that let a running effect act on the game: fog, overlay commands, sounds, fades,
 * ambient light and a swapped texture. Each module has a create function and a type id function,
 * by which it can be made without knowing its class. A constructor that finds the parameter block
 * too short sets the failed flag, and Begin and Update2 test that flag before they use the
 * parameters. Overlay, sound and fade act once in Begin, while fog, ambient and texture
 * replacement do their work in Update2.
 */
#include "framework/ko_print.h"
#include "game/effect/effect_game_modules.h"

#include <cstring>

#include "effect/vq_param_list.h"
#include "game/event/event_overlay.h"
#include "game/fighter/chara_mgr.h"
#include "game/fighter/zp.h"
#include "game/render/fade_mgr.h"
#include "game/render/fog_mgr.h"
#include "graphics/xgld_light.h"
#include "media/snd_manager.h"
#include "graphics/xgld_view.h"
#include "scene/scn_holder.h"
#include "graphics/scn_node.h"
#include "scene/scn_system.h"
#include "graphics/scn_util.h"

namespace {

constexpr uint16_t kFailed = VQ_FLAG_ERROR;
// Shared by all sound modules. While it is null, VqEventSound plays through the sound manager
// itself.
VqEventSoundHook g_SoundHook = nullptr;

using vqparam::I;

// Offsets in the event modules' blocks; the size is the block's length.
enum : uint32_t {
    // Byte offsets of consecutive four-byte values. The block size is the last offset plus 4 and
    // is what the constructor checks, so it has to grow with any field added at the end.
    kOverlayCommand = 0x00,
    kOverlayValue = 0x04,
    kOverlayOn = 0x08,
    kOverlayParam = 0x0C,
    kOverlayX = 0x10,
    kOverlayY = 0x14,
    kOverlayBlockSize = 0x18,
};
enum : uint32_t {
    kSoundNumber = 0x00,  // below 100000 a sound effect, else a voice
    kSoundBlockSize = 0x04,
};
// Player 0 or 1 selects a fighter, and another value selects none. Actions 1 and 2 concern that
// fighter, 10001 to 10006 the whole screen.
enum : uint32_t {
    kFadePlayer = 0x00,
    kFadeAction = 0x04,
    kFadeFrames = 0x08,
    kFadeBlockSize = 0x0C,
};
enum : uint32_t {
    kAmbientMode = 0x00,
    kAmbientBlockSize = 0x04,
};

// Offsets in the texture replace's block.
enum : uint32_t {
    kReplaceResource = 0x04,  // the resource whose textures are copied
    kReplaceSlot = 0x08,
    kReplaceTextureId = 0x0C,
    kReplaceBlockSize = 0x10,
};

// One message per missing service for the whole run.

}  // namespace

// Holds back sounds and screen fades. Overlay commands and the fighter switch go ahead regardless.
bool VqEventOverlayBusy() { return CEventOverlay::IsBusyA() || CEventOverlay::IsBusyB(); }

// The hook takes the place of playback and does not run beside it; null restores direct playback.
void VqSetEventSoundHook(VqEventSoundHook hook) { g_SoundHook = hook; }

VqModule* VqCreateGameFogColor(VqTrackContext* c, VqBranchState* o, VqLeafOutput* out) {
    return new VqGameFogColor(c, o, out);
}
uint32_t VqGameFogColorTypeId() { return 400; }
VqModule* VqCreateEventOverlayCommand(VqTrackContext* c, VqBranchState* o, VqLeafOutput* out) {
    return new VqEventOverlayCommand(c, o, out);
}
uint32_t VqEventOverlayCommandTypeId() { return 5200; }
VqModule* VqCreateEventSound(VqTrackContext* c, VqBranchState* o, VqLeafOutput* out) {
    return new VqEventSound(c, o, out);
}
uint32_t VqEventSoundTypeId() { return 5300; }
VqModule* VqCreateEventFighterFade(VqTrackContext* c, VqBranchState* o, VqLeafOutput* out) {
    return new VqEventFighterFade(c, o, out);
}
uint32_t VqEventFighterFadeTypeId() { return 5400; }
VqModule* VqCreateEventAmbient(VqTrackContext* c, VqBranchState* o, VqLeafOutput* out) {
    return new VqEventAmbient(c, o, out);
}
uint32_t VqEventAmbientTypeId() { return 5500; }

// ---------------------------------------------------------------------------
// 400 "MFGS"

VqGameFogColor::VqGameFogColor(VqTrackContext* c, VqBranchState* o, VqLeafOutput* out) : VqModule(c, o, out) {
    WriteTag("MFGS");
    m_State |= kSecondPass;
}

// Copies the node's current colour into all six fog entries on each call, so the fog follows a
// colour that the effect animates. Without a node the fog is left alone.
void VqGameFogColor::Update2(float*, float) {
    if (HasFlag(kFailed) || m_Output->node == nullptr) return;
    const float* c = m_Output->node->m_Color;
    for (int32_t r = 0; r < 6; ++r) {
        CFogMgr::Enable(r);
        CFogMgr::Set(r, c[0], c[1], c[2], 1.0f, 1000.0f);
    }
}

void VqGameFogColor::AddParamOffset(int32_t index, float value) {
    if (index >= 0 && index <= 3) m_Offsets[index] += value;
}

void VqGameFogColor::ResetParamOffsets() {
    for (float& v : m_Offsets) v = 0.0f;
}

// ---------------------------------------------------------------------------
// The event modules

VqEventModule::VqEventModule(VqTrackContext* c, VqBranchState* o, VqLeafOutput* out, size_t size)
    : VqModule(c, o, out) {
    WriteTag("MPRD");
    m_State |= kSecondPass;
    // Null when the block is shorter than size. The derived modules read m_P without a null check
    // of their own, so the failed flag set below is what keeps them from it.
    m_P = GetParams(size);
    if (m_P == nullptr) {
        scnPrintWarning("[Vqk][Err]MPRD: parameter block shorter than %zu bytes\n", size);
        SetFlag(kFailed);
    }
}

VqEventOverlayCommand::VqEventOverlayCommand(VqTrackContext* c, VqBranchState* o, VqLeafOutput* out)
    : VqEventModule(c, o, out, kOverlayBlockSize) {}

// Not held back by a busy overlay, unlike sounds and screen fades, since the command is addressed
// to the overlay itself.
void VqEventOverlayCommand::Begin(float*, float) {
    if (HasFlag(kFailed)) return;
    CEventOverlay::Command(I(m_P, kOverlayCommand), I(m_P, kOverlayValue), I(m_P, kOverlayOn), I(m_P, kOverlayParam),
                           I(m_P, kOverlayX), I(m_P, kOverlayY));
}

VqEventSound::VqEventSound(VqTrackContext* c, VqBranchState* o, VqLeafOutput* out)
    : VqEventModule(c, o, out, kSoundBlockSize) {}

void VqEventSound::Begin(float*, float) {
    // A sound that falls into a busy overlay is dropped, not played later.
    if (HasFlag(kFailed) || VqEventOverlayBusy()) return;
    const int32_t number = I(m_P, kSoundNumber);
    // 99999 is still a sound effect (kind 1), 100000 the first voice (kind 2). The number is
    // passed on unchanged, without subtracting the limit.
    const VqEventSoundCall call{number < 100000 ? 1 : 2, number};
    if (g_SoundHook != nullptr)
        g_SoundHook(call);
    else if (call.kind == 1)
        SndPlaySeByNumber(number);
    else
        SndPlayVoiceByNumber(number);
}

VqEventFighterFade::VqEventFighterFade(VqTrackContext* c, VqBranchState* o, VqLeafOutput* out)
    : VqEventModule(c, o, out, kFadeBlockSize) {}

// One action value serves two targets. The fighter part comes first because the overlay check
// after it ends the method, and that check is meant for the screen fades only.
void VqEventFighterFade::Begin(float*, float) {
    if (HasFlag(kFailed)) return;
    const int32_t player = I(m_P, kFadePlayer), action = I(m_P, kFadeAction), frames = I(m_P, kFadeFrames);
    if (player == 0 || player == 1) {
        // There may be no fighter for the player; the action is then skipped.
        if (CZp* zp = CCharaMgr::GetZpByPlayer(player)) {
            if (action == 1) zp->SwitchEffectOn();
            if (action == 2) zp->SwitchEffectOff();
        }
    }
    if (VqEventOverlayBusy()) return;
    // Actions 1 and 2, handled above, end in the default case, so one block never switches a
    // fighter and fades the screen together.
    switch (action) {
        case 10001:
            CFadeMgr::FadeInWhite(frames);
            break;
        case 10002:
            CFadeMgr::FadeOutWhite(frames);
            break;
        case 10003:
            CFadeMgr::FadeIn(frames);
            break;
        case 10004:
            CFadeMgr::FadeOut(frames);
            break;
        case 10005:
            CFadeMgr::FadeInColor(frames);
            break;
        case 10006:
            CFadeMgr::FadeOutColor(frames);
            break;
        default:
            break;
    }
}

VqEventAmbient::VqEventAmbient(VqTrackContext* c, VqBranchState* o, VqLeafOutput* out)
    : VqEventModule(c, o, out, kAmbientBlockSize) {}

// Writes the ambient light again on each call, not just once when the module begins.
void VqEventAmbient::Update2(float*, float) {
    if (HasFlag(kFailed)) return;
    const int32_t mode = I(m_P, kAmbientMode);
    // Modes 100 and 101 first set white or black; every mode then leaves
    // the ambient black.
    if (mode == 100) {
        xggldLightSetAmbient(1.0f, 1.0f, 1.0f);
        xggldLightApplyAll();
    } else if (mode == 101) {
        xggldLightSetAmbient(0.0f, 0.0f, 0.0f);
        xggldLightApplyAll();
    }
    xggldLightSetAmbient(0.0f, 0.0f, 0.0f);
    xggldLightApplyAll();
}

// ---------------------------------------------------------------------------
// 810003 "TRSR"

namespace {

// A texture holder whose list is a copy of another's: it frees its list
// and arrays but leaves the textures to their owner.
class CopiedTextureHolder : public ScnTextureHolder {
public:
    // Returns false without a usable list when the count is out of range or the allocation fails;
    // the caller then deletes the holder. A source without a list gives an empty copy.
    bool CopyFrom(ScnTextureHolder* source) {
        XggldTexList* list = source->GetTextureList();
        const int32_t count = list != nullptr ? list->count : 0;
        // The list and both size arrays must exist before the loop below writes to them.
        if (count < 0 || count > 4096 || !MakeList(count, true)) return false;
        for (int32_t i = 0; i < count; ++i) {
            // The entry is copied by value: replacing it later in this list leaves the source's
            // list as it was, while the texture behind it is shared.
            m_List->Entries()[i] = list->Entries()[i];
            m_Widths[i] = source->GetWidth(i);
            m_Heights[i] = source->GetHeight(i);
        }
        SetTag("TEX ");
        return true;
    }
    ~CopiedTextureHolder() override {
        if (m_ListBuffer != nullptr) scnHeapFree(m_ListBuffer, 0);
        if (m_Widths != nullptr) scnHeapFree(m_Widths, 0);
        if (m_Heights != nullptr) scnHeapFree(m_Heights, 0);
        // Cleared so that the base destructor, which runs next, finds neither the buffers just
        // freed nor the shared textures.
        m_List = nullptr;
        m_ListBuffer = nullptr;
        m_Widths = m_Heights = nullptr;
    }
    // An index outside the list answers 0, as does a holder whose arrays were not made.
    int32_t GetWidth(int32_t i) override { return m_Widths && i >= 0 && i < m_List->count ? m_Widths[i] : 0; }
    int32_t GetHeight(int32_t i) override { return m_Heights && i >= 0 && i < m_List->count ? m_Heights[i] : 0; }
    // Refuses data, since the contents come from CopyFrom alone.
    int32_t Load(const void*, size_t) override { return 0; }
};

}  // namespace

VqModule* VqCreateTextureReplace(VqTrackContext* c, VqBranchState* o, VqLeafOutput* out) {
    return new VqTextureReplace(c, o, out);
}
uint32_t VqTextureReplaceTypeId() { return 810003; }

VqTextureReplace::VqTextureReplace(VqTrackContext* c, VqBranchState* o, VqLeafOutput* out) : VqModule(c, o, out) {
    WriteTag("TRSR");
    m_State |= kSecondPass;
    if (GetParams(kReplaceBlockSize) == nullptr) {
        scnPrintWarning("[Vqk][Err]TRSR: parameter block shorter than %u bytes\n", kReplaceBlockSize);
        SetFlag(kFailed);
    }
}

// The module owns the copy. It is still null if Update2 never found its source, and deleting null
// is harmless.
VqTextureReplace::~VqTextureReplace() { delete m_Copy; }

void VqTextureReplace::Begin(float*, float) {
    if (HasFlag(kFailed)) return;
    // Cannot be null here: the constructor asked for the same size and would have set the failed
    // flag.
    const uint8_t* p = GetParams(kReplaceBlockSize);
    m_Resource = I(p, kReplaceResource);
    m_Slot = I(p, kReplaceSlot);
    m_TextureId = I(p, kReplaceTextureId);
}

// Makes the copy once, then on each call puts the texture with the wanted id into the slot and
// attaches the copy to the node. The source holder is never changed, so other users of the
// resource keep their textures.
void VqTextureReplace::Update2(float*, float) {
    if (HasFlag(kFailed) || m_Output->node == nullptr) return;
    if (m_Copy == nullptr) {
        ScnDataHolder* source = GetResource(m_Resource);
        auto* textures = dynamic_cast<ScnTextureHolder*>(source);
        // A source that is missing or of another kind does not set the failed flag, so the next
        // call tries again. The null test must come first, because a null source has no tag to
        // read.
        if (textures == nullptr || std::strncmp(source->GetTag(), "TEX ", 4) != 0) return;
        auto* copy = new CopiedTextureHolder();
        if (copy == nullptr) return;
        if (!copy->CopyFrom(textures)) {
            delete copy;
            // A copy that could not be made is final: the module does nothing from here on.
            SetFlag(kFailed);
            return;
        }
        m_Copy = copy;
    }
    // A slot outside the copy's list is refused.
    XggldTexList* list = m_Copy->GetTextureList();
    const int32_t slot = m_Slot;
    // Looked up on each call, so a texture registered under the id later is still picked up. Until
    // then the slot keeps the entry copied from the source.
    if (const void* entry = scnIdTableFind(m_TextureId, nullptr)) {
        // In a list of 4, slots 0 to 3 are accepted; slot 4 or -1 would write outside the entries.
        if (list != nullptr && slot >= 0 && slot < list->count)
            std::memcpy(&list->Entries()[slot], entry, sizeof(XggldTexEntry));
    }
    // Done even when no replacement was found; the node then shows the source's own textures
    // through the copy.
    m_Output->node->Attach(m_Copy);
}
