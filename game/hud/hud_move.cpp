/*
 * Steps and draws seven kinds of guide sprite, chosen by m_Kind. Main loads and builds the scene
 * from the kKinds row, then, only while the match state is playing, hands a fighter record to the
 * step method of the kind. Those methods leave their result in the animation frame, m_MoveSide and
 * m_Visible, which Draw combines with a fresh fighter record to decide whether to draw. A non-zero
 * match end code stops both.
 */
#include "game/hud/hud_move.h"

#include "game/app_screen.h"
#include "game/hud/hud_links.h"
#include "game/hud/hud_player_state.h"
#include "game/machine/backup_mgr.h"
#include "game/net/net_link_data.h"
#include "game/state/player_status.h"

namespace {

struct SGuideKind {
    int32_t bank;
    int32_t scene;
    int32_t list;
    int32_t image;
    int32_t loop;
    int32_t shown;
};
constexpr SGuideKind kKinds[7] = {
    {487, 29, 115, 122, 1, 1}, {487, 57, 115, 122, 1, 1}, {487, 38, 115, 122, 0, 1}, {487, 38, 115, 122, 0, 1},
    {487, 76, 112, 119, 1, 0}, {487, 77, 112, 119, 1, 0}, {211, 6, 28, 35, 1, 0},
};
constexpr uint32_t kSeBuzz = 0x80002784u;
constexpr int32_t kMatchPlaying = 12;

}  // namespace

TCSprMove::TCSprMove(ApTask* parent, const SHudPlace& place, int32_t kind) : TCSpr(parent, place), m_Kind(kind) {}

TCSprMove* TCSprMove::Create(ApTask* parent, const SHudPlace& place, int32_t kind) {
    return GameTaskCreate<TCSprMove>(parent, place, kind);
}

void TCSprMove::Replay() {
    m_PlayOnce = 1;
    m_Anim.SetFrame(1.0f);
}

void TCSprMove::Main() {
    if (HudGetMatchEndCode() != 0 || m_Kind < 0 || m_Kind > 6) return;
    if (m_Step < 2 && !StepLoad(HUD_BANK_SPR, "void TCSprMove::Main()")) return;
    if (m_Step == 2) {
        const SGuideKind& k = kKinds[m_Kind];
        if (!BuildMain(k.bank, k.scene, k.list, k.image, k.loop)) return;
        // This overrides a Show made before the build. One made afterwards stands for kinds 5 and
        // 6, while StepStateGuide recomputes the flag for kind 4.
        if (!k.shown) m_Visible = 0;
        m_Step = 3;
    }
    if (HudGetMatchState() != kMatchPlaying) return;
    const SHudFighter fighter = HudGetFighter(HUD_FIGHTER_PLAYER0);
    switch (m_Kind) {
        case 0:
        case 1:
            StepArrow(fighter);
            break;
        case 2:
        case 3:
            StepMarker(fighter);
            break;
        case 4:
            StepStateGuide(fighter);
            break;
        default:
            // Rewinding while hidden makes the next show start from the beginning.
            if (m_Visible)
                Advance(m_Anim, FrameStep());
            else
                m_Anim.SetFrame(0.0f);
            break;
    }
    Evaluate(m_Anim);
}

// The arrow rests one frame before its last: with a last frame of 30, a finished replay and a
// standing fighter both park it at 29. A replay takes precedence and leaves m_MoveSide untouched
// while it runs.
void TCSprMove::StepArrow(const SHudFighter& f) {
    if (!f.exists) return;
    const float last = static_cast<float>(m_Anim.GetLastFrame());
    if (m_PlayOnce) {
        Advance(m_Anim, FrameStep());
        if (m_Anim.GetFrame() >= last - 1.0f) {
            m_PlayOnce = 0;
            m_Anim.SetFrame(last - 1.0f);
        }
    } else if (f.moving) {
        if (f.coverSide == 1) {
            m_MoveSide = 1;
            Advance(m_Anim, FrameStep());
        } else if (f.coverSide == 0) {
            m_MoveSide = 2;
            Advance(m_Anim, FrameStep());
        } else {
            m_MoveSide = 0;
        }
    } else {
        m_Anim.SetFrame(last - 1.0f);
        m_MoveSide = 0;
    }
}

// Frame 0 is the resting state. A press rewinds and advances once to leave it, and the block at
// the end plays on to the last frame and returns to 0. While the press condition stays true, each
// call restarts the flash.
void TCSprMove::StepMarker(const SHudFighter& f) {
    CNetLinkData* link = CNetLinkData::Get();
    m_UserWord = link;
    if (!f.exists) return;
    const float last = static_cast<float>(m_Anim.GetLastFrame());
    if (f.hasHide && !f.moving && !f.slideEdge && !f.down && !f.hitReacting && link) {
        const bool pressed = m_Kind == 2 ? (!f.hasNextHide && link->input0.pedalRight != 0)
                                         : (!f.hasPrevHide && link->input0.pedalLeft != 0);
        if (pressed) {
            m_Anim.SetFrame(0.0f);
            Advance(m_Anim, FrameStep());
            if (HudIsEnabled() && m_Visible && !HudIsHidden()) {
                HudPlaySe(kSeBuzz);
                m_Anim.SetAnimation(1);
            }
        }
    }
    if (m_Anim.GetFrame() < last && m_Anim.GetFrame() != 0.0f) {
        Advance(m_Anim, FrameStep());
        if (m_Anim.GetFrame() >= last) {
            m_Anim.SetFrame(0.0f);
            m_PlayOnce = 0;
        }
    }
}

// The GoOffStart state hides the guide even when the fighter is damaged. Hiding does not rewind
// the frame, so the guide resumes where it stopped.
void TCSprMove::StepStateGuide(const SHudFighter& f) {
    if (!f.exists) return;
    if (f.actionId == HUD_ZP_GO_OFF_START) {
        m_Visible = 0;
        return;
    }
    m_Visible = (f.damaged || f.actionId == HUD_ZP_GO_OFF_DOWN || f.vanishing) ? 1 : 0;
    if (m_Visible) Advance(m_Anim, FrameStep());
}

void TCSprMove::Draw() {
    if (HudGetMatchEndCode() != 0) return;
    if (!HudIsEnabled() || !m_Visible || HudIsHidden() || PlayerStatus::GetLife0() <= 0 || !m_Scene) return;
    const SHudFighter f = HudGetFighter(HUD_FIGHTER_SIDE0);
    xgMatrix identity;
    xgMatrixIdentity(&identity);
    switch (m_Kind) {
        case 0:
        case 1: {
            const bool towardNext = m_Kind == 1;
            // In cover, kind 1 needs a next cover and is dropped while m_MoveSide is 1; out of
            // cover or in player state 8 it shows only while m_MoveSide is 2. Kind 0 mirrors this
            // with the previous cover and the sides swapped.
            if (f.hasHide && HudGetPlayerState() != 8) {
                const bool neighbour = towardNext ? f.hasNextHide : f.hasPrevHide;
                if (neighbour && m_MoveSide != (towardNext ? 1 : 2)) DrawAnim(m_Anim, PlacedMatrix(true));
            } else if (m_MoveSide == (towardNext ? 2 : 1)) {
                DrawAnim(m_Anim, PlacedMatrix(false));
            }
            break;
        }
        case 2:
        case 3: {
            const int32_t state = HudGetPlayerState();
            if (!f.hasHide || state == 4 || state == 5 || state == 6 || state == 8) break;
            if ((m_Kind == 2 ? f.hasNextHide : f.hasPrevHide) || f.moving) break;
            int32_t w = 0, h = 0;
            AppGetScreenSize(&w, &h);
            const bool vga = CBackupMgr::IsVgaLayout() != 0;
            // On a 640 by 480 screen in the VGA layout, kind 2 lands at (590, 421) and kind 3 at
            // (40, 421). The x and y given at creation are overwritten.
            const float x = m_Kind == 2 ? static_cast<float>(w) - (vga ? 50.0f : 100.0f) : (vga ? 40.0f : 80.0f);
            m_Position.x = x;
            m_Position.y = static_cast<float>(h) - (vga ? 59.0f : 118.0f);
            DrawAnim(m_Anim, PlacedMatrix(true));
            break;
        }
        default:
            DrawAnim(m_Anim, identity);
            break;
    }
}
