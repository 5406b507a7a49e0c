#pragma once

#include <cstdint>

class CZp;
struct SZpDamageResult;

// What the HUD sprites ask of the rest of the game, each through one call:
// sounds, the fighters' states, the match task's state and the play root's
// zoom values. Tests install their own answers where a hook is offered, so
// that HUD behaviour runs without sound system, fighters or match task.

// --- Sounds -------------------------------------------------------------------------------
enum HudSoundKind : int32_t {
    HUD_SOUND_SE = 0,              // value: SE id, volume 1.0
    HUD_SOUND_VOICE = 1,           // value: voice file id
    HUD_SOUND_STOP_BGM = 2,        // value unused
    HUD_SOUND_PLAY_BGM = 3,        // value: BGM number
    HUD_SOUND_CREATE_PLAYER = 4,   // value: player kind; answers the handle or -2
    HUD_SOUND_STOP_PLAYER = 5,     // value: handle
    HUD_SOUND_RELEASE_PLAYER = 6,  // value: handle
};
struct SHudSoundCall {
    int32_t kind;
    uint32_t value;
};
// With a hook installed the hook takes every call instead of the sound
// manager (and answers the player handle of a create).
using HudSoundHook = int32_t (*)(const SHudSoundCall& call);
HudSoundHook HudSetSoundHook(HudSoundHook hook);  // returns the one it replaced
int32_t HudSound(int32_t kind, uint32_t value);
inline void HudPlaySe(uint32_t id) { HudSound(HUD_SOUND_SE, id); }
inline void HudPlayVoice(int32_t fileId) { HudSound(HUD_SOUND_VOICE, static_cast<uint32_t>(fileId)); }

// --- Fighters -----------------------------------------------------------------------------
// What the HUD reads of one fighter in one go.
struct SHudFighter {
    bool exists = false;
    int32_t actionId = 0;  // CZp::GetActionStateId
    bool moving = false, hitReacting = false, damaged = false, slideEdge = false;
    bool waiting = false, down = false, vanishing = false;
    bool aiming = false, quickZoom = false, reloadStart = false;
    int32_t coverSide = 0;
    int32_t comboCount = 0;
    int32_t variation = 0;  // CZp::GetVariation
    // The hide the fighter stands at (HudGetCurrentHide) and its neighbours.
    bool hasHide = false, hasNextHide = false, hasPrevHide = false;
};
enum HudFighterWho : int32_t {
    HUD_FIGHTER_SIDE0 = 0,    // CCharaMgr::GetZpBySide(0), the first side
    HUD_FIGHTER_PLAYER0 = 1,  // CCharaMgr::GetZpByPlayer(0)
    HUD_FIGHTER_PLAYER1 = 2,  // CCharaMgr::GetZpByPlayer(1), the opponent
};
// A fighter's snapshot; exists false without the fighter.
SHudFighter HudReadFighter(CZp* zp);
SHudFighter HudGetFighter(int32_t who);
using HudFighterSource = SHudFighter (*)(int32_t who);
HudFighterSource HudSetFighterSource(HudFighterSource source);  // null: the character manager

// The hide gimmick the first side's fighter stands at, or null.
class CGimBase;
CGimBase* HudGetCurrentHide();

// The resolved damage of one frame as a banner reads it.
struct SHudDamage {
    int32_t partClass;   // body part code of the deciding hit (0-14)
    int32_t playerFlag;  // the resolved record's player flag
    int32_t level;       // reaction level 0-9
    float stagger;       // stagger peak of the frame
};
SHudDamage HudDamageOf(const SZpDamageResult* result);

// --- Match and play root ------------------------------------------------------------------
// The match task's state word (AppGetGameMainState): 12 while a bout is
// played, 26 without a match task. The match task installs its answer.
using HudMatchStateQuery = int32_t (*)();
HudMatchStateQuery HudSetMatchStateQuery(HudMatchStateQuery query);
int32_t HudGetMatchState();

// The attract controller's scene (AdvtsGetScene): 9 while none runs, that
// is during a game. A test installs its own answer.
using HudAttractSceneQuery = int32_t (*)();
HudAttractSceneQuery HudSetAttractSceneQuery(HudAttractSceneQuery query);
int32_t HudGetAttractScene();

// The match-end code, byte 26 of player 0's shared game record.
int32_t HudGetMatchEndCode();

// Player 0's zoom value and limit (CtrlGenerateGetZoomValue0, ...Limit0)
// and camera phase: 0 without a play root's zoom controller.
float HudGetZoomValue0();
float HudGetZoomLimit0();
int32_t HudGetCameraPhase0();

// A 30-frame grey tint of the render layers under the parent (level < 0:
// the default strength).
class ApTask;
void HudStartScreenFlash(ApTask* parent, float level);
