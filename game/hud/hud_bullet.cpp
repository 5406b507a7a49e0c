/*
 * Draws one animated icon for each bullet player 0 has left. Main waits for the sprite bank,
 * builds a single animation from the kind's table row and steps it. Draw asks for the count anew
 * and repeats that animation along the row, so a changed count shows without a call to this class.
 */
#include "game/hud/hud_bullet.h"

#include "game/machine/backup_mgr.h"
#include "game/state/player_status.h"

namespace {

struct SBulletKind {
    int32_t scene;
    float spacing;
};
// Rows follow HudGetCharaSlot's answers; reordering them gives characters the wrong icons.
constexpr SBulletKind kKinds[5] = {{15, 20.8f}, {80, 35.2f}, {79, 16.0f}, {82, 28.8f}, {81, 35.2f}};
constexpr int32_t kList = 115;
constexpr int32_t kImage = 122;

}  // namespace

TCSprBullet::TCSprBullet(ApTask* parent, const SHudPlace& place, int32_t kind) : TCSpr(parent, place), m_Kind(kind) {}

TCSprBullet* TCSprBullet::Create(ApTask* parent, const SHudPlace& place, int32_t kind) {
    return GameTaskCreate<TCSprBullet>(parent, place, kind);
}

void TCSprBullet::Main() {
    if (m_Step < 2 && !StepLoad(HUD_BANK_SPR, "void TCSprBullet::Main()")) return;
    if (m_Step == 2) {
        // A kind outside the table shows kind 0's icons.
        const SBulletKind& k = kKinds[m_Kind >= 0 && m_Kind < 5 ? m_Kind : 0];
        // Step 3 is set only after the build succeeds, so a failed try can be repeated by a later
        // Main.
        if (!BuildMain(HUD_BANK_SPR, k.scene, kList, kImage, 1)) return;
        m_Spacing = CBackupMgr::IsVgaLayout() ? k.spacing * 0.5f : k.spacing;
        m_Step = 3;
    }
    // One frame per update, whatever the frame delta.
    if (m_Anim.GetFrame() >= static_cast<float>(m_Anim.GetLastFrame())) m_Anim.SetFrame(0.0f);
    Advance(m_Anim, 1.0f);
    Evaluate(m_Anim);
}

void TCSprBullet::Draw() {
    if (!CanDraw()) return;
    xgMatrix m = PlacedMatrix();
    const xgVec3 step{m_Spacing, 0.0f, 0.0f, 1.0f};
    const int32_t n = PlayerStatus::GetBullets(0);
    // The moves add up in one matrix: with a spacing of 20.8 the fourth icon stands 62.4 from the
    // first. A count of 0 draws nothing.
    for (int32_t i = 0; i < n; ++i) {
        if (i > 0) xgMatrixTranslate(&m, &m, &step);
        DrawAnim(m_Anim, m);
    }
}
