/*
 * Connects the HUD to sound, fighters, match state, attract scene, camera and screen flash, so
 * that HUD code asks here and not in those systems. Four replaceable function pointers hold the
 * shared state. An installed pointer answers in place of the default source, and each setter
 * returns the previous one so that the caller can put it back. Fighter and damage data are handed
 * over as plain records filled at the time of the call.
 */
#include "game/hud/hud_links.h"

#include "framework/ko_print.h"
#include "game/fighter/chara_mgr.h"
#include "game/fighter/zp.h"
#include "game/fighter/zp_damage.h"
#include "game/fighter/zp_states.h"
#include "game/flow/ctrl_generate.h"
#include "game/flow/screen_flash.h"
#include "game/net/net_link_data.h"
#include "game/screens/advts_scene.h"
#include "game/stage/gim_base.h"
#include "game/stage/gim_mgr.h"
#include "media/snd_manager.h"

namespace {

HudSoundHook g_SoundHook = nullptr;
HudFighterSource g_FighterSource = nullptr;
HudMatchStateQuery g_MatchState = nullptr;
HudAttractSceneQuery g_AttractScene = nullptr;

// Equal to the next constant by value only: this one is a match state, the other an index into the
// shared link bytes.
constexpr int32_t kNoMatchTask = 26;
constexpr int32_t kMatchEndByte = 26;

// Goes from the fighter to its nearest base and from that base's hide id to the entry in the list
// of the fighter's slot. Null when there is no fighter or no base.
CGimBase* CurrentHideOf(CZp* zp) {
    if (!zp) return nullptr;
    CGimBase* base = zp->FindNearestBase(2);
    if (!base) return nullptr;
    return CGimMgr::FindInList(zp->GetSlotNo(), base->GetHideId());
}

}  // namespace

HudSoundHook HudSetSoundHook(HudSoundHook hook) {
    HudSoundHook old = g_SoundHook;
    g_SoundHook = hook;
    return old;
}

// An installed hook takes the whole call, so nothing is played here and its result is returned.
// Otherwise only creating and releasing a player give a result of their own; the other kinds
// return 0.
int32_t HudSound(int32_t kind, uint32_t value) {
    if (g_SoundHook) return g_SoundHook(SHudSoundCall{kind, value});
    // Sound effects keep the unsigned value, since ids such as 0x800027a8 do not fit a signed
    // 32-bit integer. The other calls take the signed one.
    const int32_t n = static_cast<int32_t>(value);
    switch (kind) {
        case HUD_SOUND_SE:
            SndPlaySe(value, 1.0f);
            return 0;
        case HUD_SOUND_VOICE:
            SndPlayVoice(n);
            return 0;
        case HUD_SOUND_STOP_BGM:
            SndStopBgm();
            return 0;
        case HUD_SOUND_PLAY_BGM:
            SndPlayBgm(n);
            return 0;
        case HUD_SOUND_CREATE_PLAYER:
            return SndCreatePlayer(n);
        case HUD_SOUND_STOP_PLAYER:
            SndStopPlayer(n);
            return 0;
        case HUD_SOUND_RELEASE_PLAYER:
            return SndReleasePlayer(n);
        default:
            return 0;
    }
}

// Copies the fighter's state into a record, so the caller holds no pointer to the fighter. For
// null the record comes back as constructed, with nothing filled in.
SHudFighter HudReadFighter(CZp* zp) {
    SHudFighter f;
    if (!zp) return f;
    f.exists = true;
    f.actionId = zp->GetActionStateId();
    f.moving = zp->IsMoving();
    f.hitReacting = zp->IsHitReacting();
    f.damaged = zp->IsDamaged();
    f.slideEdge = zp->IsSlideEdge();
    f.waiting = zp->IsWaiting();
    f.down = zp->IsDown();
    f.vanishing = zp->IsVanishing();
    // Aiming: in the attack stance ("CZp::BaseAttack" or the zoom state) with the aim flag set.
    f.aiming = (f.actionId == ZP_ST_BASE_ATTACK || f.actionId == ZP_ST_ZOOM) && zp->IsAiming() != 0;
    f.quickZoom = zp->IsQuickZoom();
    f.reloadStart = zp->IsInReloadStart();
    f.coverSide = zp->GetCoverSide();
    f.comboCount = zp->GetHitComboCount();
    f.variation = zp->GetVariation();
    // The hide is always that of the first side's fighter.
    if (CGimBase* hide = CurrentHideOf(CCharaMgr::GetZpBySide(0))) {
        f.hasHide = true;
        f.hasNextHide = hide->FindNextHide(1) != nullptr;
        f.hasPrevHide = hide->FindPrevHide(1) != nullptr;
    }
    return f;
}

HudFighterSource HudSetFighterSource(HudFighterSource source) {
    HudFighterSource old = g_FighterSource;
    g_FighterSource = source;
    return old;
}

// A source answers for every value of who, side 0 included. Without one, anything other than side
// 0 or player 1 reads player 0.
SHudFighter HudGetFighter(int32_t who) {
    if (g_FighterSource) return g_FighterSource(who);
    if (who == HUD_FIGHTER_SIDE0) return HudReadFighter(CCharaMgr::GetZpBySide(0));
    return HudReadFighter(CCharaMgr::GetZpByPlayer(who == HUD_FIGHTER_PLAYER1 ? 1 : 0));
}

CGimBase* HudGetCurrentHide() { return CurrentHideOf(CCharaMgr::GetZpBySide(0)); }

// A null result gives a record of zeros, which looks the same as a real result whose values are
// all zero.
SHudDamage HudDamageOf(const SZpDamageResult* result) {
    SHudDamage d{};
    if (!result) return d;
    d.partClass = result->record.bodyPart;
    d.level = result->level;
    d.playerFlag = result->playerFlag;
    d.stagger = result->staggerPeak;
    return d;
}

HudMatchStateQuery HudSetMatchStateQuery(HudMatchStateQuery query) {
    HudMatchStateQuery old = g_MatchState;
    g_MatchState = query;
    return old;
}

// Without a query the answer is 26, so callers need no separate check for a missing match task.
int32_t HudGetMatchState() { return g_MatchState ? g_MatchState() : kNoMatchTask; }

HudAttractSceneQuery HudSetAttractSceneQuery(HudAttractSceneQuery query) {
    HudAttractSceneQuery old = g_AttractScene;
    g_AttractScene = query;
    return old;
}

int32_t HudGetAttractScene() { return g_AttractScene ? g_AttractScene() : AdvtsGetScene(); }

int32_t HudGetMatchEndCode() {
    CNetLinkData* link = CNetLinkData::Get();
    // Without link data the code is 0, the same as a stored 0.
    return link ? link->shared0[kMatchEndByte] : 0;
}

float HudGetZoomValue0() { return CtrlGenerateGetZoomValue0(); }
float HudGetZoomLimit0() { return CtrlGenerateGetZoomLimit0(); }
int32_t HudGetCameraPhase0() { return CtrlGenerateGetCameraPhase(0); }

void HudStartScreenFlash(ApTask* parent, float level) {
    // A negative level asks for the flash without a level of its own; 0 is passed on as a real
    // level.
    if (level < 0.0f)
        AppStartScreenFlash(parent);
    else
        AppStartScreenFlashLevel(parent, level);
}
