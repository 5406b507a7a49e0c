/*
 * Shows a hurt or zoom indicator and keeps the cabinet lamps in step with it. Main tests the
 * conditions each frame, and the playing flag of the animation is the on/off state that Main, Draw
 * and the switch methods share. Lamp calls are made on a change of that state and at destruction,
 * not on every frame.
 */
#include "game/hud/hud_chstate.h"

#include "game/flow/ctrl_generate.h"
#include "game/hud/hud_links.h"
#include "game/hud/hud_player_state.h"
#include "game/lamp.h"
#include "game/render/render_layer_mgr.h"
#include "game/screens/advts_scene.h"
#include "game/stage/play_root_query.h"
#include "game/state/player_status.h"

namespace {

constexpr int32_t kSceneHurt = 42;
constexpr int32_t kSceneZoom = 41;
constexpr int32_t kList = 111;
constexpr int32_t kImage = 118;
constexpr int32_t kLampHurt = 9;
constexpr int32_t kLampZoom = 7;
constexpr int32_t kLampOff = 10;
constexpr int32_t kBlinkFrames = 20;

// Lamps belong to the game only while no attract controller runs (the
// attract demo play has its own).
void SetLamp(int32_t pattern) {
    if (HudGetAttractScene() == ADVTS_NO_ATTRACT) LampSetMode(pattern);
}

}  // namespace

TCSprChstate::TCSprChstate(ApTask* parent, const SHudPlace& place, int32_t kind) : TCSpr(parent, place), m_Kind(kind) {}

TCSprChstate::~TCSprChstate() { SetLamp(kLampOff); }

TCSprChstate* TCSprChstate::Create(ApTask* parent, const SHudPlace& place, int32_t kind) {
    return GameTaskCreate<TCSprChstate>(parent, place, kind);
}

bool TCSprChstate::HurtCondition() {
    const SHudFighter player = HudGetFighter(HUD_FIGHTER_PLAYER0);
    if (!player.exists) return false;
    const int32_t state = HudGetPlayerState();
    return state == 4 || state == 7 || player.damaged;
}

// Phases 2 and 3 count only while the zoom mode test passes. Otherwise the player state (5 or 6)
// or the active zoom flag can still give true.
bool TCSprChstate::ZoomCondition() {
    if (!HudGetFighter(HUD_FIGHTER_PLAYER0).exists) return false;
    if (CtrlGenerateTestZoomMode(1)) {
        const int32_t phase = CtrlGenerateGetCameraPhase(1);
        if (phase == 3 || phase == 2) return true;
    }
    const int32_t state = HudGetPlayerState();
    return state == 5 || state == 6 || CtrlGenerateIsZoomActive0() != 0;
}

void TCSprChstate::SwitchOn(int32_t lamp) {
    m_Anim.SetPlaying(1);
    SetLamp(lamp);
}

void TCSprChstate::SwitchOff() {
    SetLamp(kLampOff);
    m_Anim.SetPlaying(0);
}

void TCSprChstate::Main() {
    if (m_Step < 2 && !StepLoad(HUD_BANK_SPR, "void TCSprChstate::Main()")) return;
    if (m_Step == 2) {
        if (!BuildMain(HUD_BANK_SPR, m_Kind == 0 ? kSceneHurt : kSceneZoom, kList, kImage, 1)) return;
        m_Step = 3;
    }
    const bool zoom = ZoomCondition();
    if (m_Kind == 0) {
        // Zooming overrides hurt, so a hurt indicator that is already on goes off when a zoom
        // starts.
        if (HurtCondition() && !zoom) {
            if (!IsOn()) SwitchOn(kLampHurt);
        } else if (IsOn()) {
            SwitchOff();
        }
    } else if (m_Kind == 1) {
        if (zoom) {
            if (!IsOn()) SwitchOn(kLampZoom);
        } else if (IsOn()) {
            SwitchOff();
        }
    }
    if (IsOn()) {
        ++m_OnCounter;
        Evaluate(m_Anim);
    } else {
        // Back to 0 so that the next switch-on blinks from the start.
        m_OnCounter = 0;
    }
}

void TCSprChstate::Draw() {
    // Life is tested only here: Main goes on switching the state and the lamps of an indicator
    // that is not drawn.
    if (!HudIsEnabled() || HudIsHidden() || !m_Scene || PlayerStatus::GetLife0() <= 0 || !IsOn()) return;
    if (m_Kind == 0 && m_OnCounter < kBlinkFrames) {
        // Main counts before the draw, so the count starts at 1: 1 to 3 are drawn, 4 to 6 skipped,
        // 7 to 9 drawn and so on, up to 19. From 20 the image is steady.
        const int32_t phase = m_OnCounter % 6;
        if (phase < 1 || phase > 3) return;
    }
    xgMatrix m = PlacedMatrix(false);
    DrawAnim(m_Anim, m);
    CRenderLayerMgr::Select(RENDER_LAYER_MAIN);
}
