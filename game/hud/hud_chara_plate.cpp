/*
 * Puts one still portrait or fixed plate on the screen. Main counts two frames, then picks a scene
 * through SceneOf, builds it and starts the animation; from then on it only re-evaluates the same
 * frame. Draw depends on that start, since it shows nothing until the animation is playing.
 */
#include "game/hud/hud_chara_plate.h"

#include "game/hud/hud_links.h"
#include "game/bank/data_bank.h"
#include "game/render/render_layer_mgr.h"
#include "graphics/xgld_math.h"

namespace {

constexpr int32_t kList = 115;
constexpr int32_t kImage = 122;
constexpr int32_t kSceneA = 39;
constexpr int32_t kSceneB = 40;
constexpr int32_t kSwapIndex = 7;
constexpr int32_t kSwapVariation = 1;

// Portrait scenes by display index 0-13, as the own side and as the other
// side sees them; -1 where no index leads.
constexpr int32_t kOwnSide[14] = {-1, 94, 96, 97, 98, 99, 100, 102, 104, 107, 105, 106, -1, 109};
// The two rows differ at indexes 1, 6, 7 and 9, which have separate art for each side. Elsewhere
// both sides share a scene.
constexpr int32_t kOtherSide[14] = {-1, 95, 96, 97, 98, 99, 101, 103, 104, 108, 105, 106, -1, 109};

}  // namespace

TCSprCharaPlate::TCSprCharaPlate(ApTask* parent, const xgVec3& place, int32_t kind, int32_t displayIndex)
    : TCSpr(parent), m_Kind(kind), m_DisplayIndex(displayIndex) {
    m_Position = place;
}

TCSprCharaPlate* TCSprCharaPlate::Create(ApTask* parent, const xgVec3& place, int32_t kind, int32_t displayIndex) {
    return GameTaskCreate<TCSprCharaPlate>(parent, place, kind, displayIndex);
}

// Index 7 trades sides with variation 1: the player goes from scene 102 unmirrored to 103
// mirrored, the opponent from 102 mirrored to 103 unmirrored. The mirror flag can be set along
// with a result of -1, so test the scene first.
int32_t TCSprCharaPlate::SceneOf(int32_t kind, int32_t index, int32_t variation, bool* mirrored) {
    *mirrored = false;
    if (kind == kPlateA) return kSceneA;
    if (kind == kPlateB) return kSceneB;
    if ((kind != kPlayer && kind != kOpponent) || index < 0 || index > 13) return -1;
    const bool swapped = index == kSwapIndex && variation == kSwapVariation;
    if (kind == kPlayer) {
        *mirrored = swapped;
        return swapped ? kOtherSide[index] : kOwnSide[index];
    }
    *mirrored = !(index == 1 || index == 6 || index == 8 || index == 9 || swapped);
    return index == kSwapIndex && !swapped ? kOwnSide[index] : kOtherSide[index];
}

void TCSprCharaPlate::Main() {
    if (m_Step < 2) {
        ++m_Step;
        return;
    }
    if (m_Step == 2) {
        // Bank 487 stays loaded from power-on; a plate made before that
        // waits for it rather than look into an empty bank.
        if (!CDataBank::IsReady(HUD_BANK_SPR)) return;
        const SHudFighter fighter = HudGetFighter(m_Kind == kOpponent ? HUD_FIGHTER_PLAYER1 : HUD_FIGHTER_PLAYER0);
        bool mirrored = false;
        const int32_t scene = SceneOf(m_Kind, m_DisplayIndex, fighter.exists ? fighter.variation : 0, &mirrored);
        // On failure the step stays 2, so the next frame reads the variation and picks the scene
        // again.
        if (scene < 0 || !BuildParts(HUD_BANK_SPR, scene, kList, kImage, &m_Scene, &m_TexList)) return;
        // The z of the place serves as the draw priority, cut to a whole number.
        m_Anim.Setup(m_TexList, m_Scene, 1, 1.0f, static_cast<int32_t>(m_Position.z));
        m_Anim.SetFlipU(mirrored ? 1 : 0);
        m_Anim.SetPlaying(1);
        m_Anim.SetFrame(0.0f);
        m_Step = 3;
    }
    if (m_Anim.IsPlaying()) Evaluate(m_Anim);
}

void TCSprCharaPlate::Draw() {
    if (!CanDraw() || !m_Anim.IsPlaying()) return;
    xgMatrix m = PlacedMatrix();
    if (m_Kind == kOpponent) {
        xggldMatScale(m.m, m.m, m_Scale, m_Scale, m_Scale);
    }
    DrawAnim(m_Anim, m);
    CRenderLayerMgr::Select(RENDER_LAYER_MAIN);
}
