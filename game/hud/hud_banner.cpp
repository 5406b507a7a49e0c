/*
 * Runs the play screen's banners, one object per kind, from a table that gives each kind its
 * scene, start sound and the side of the fighter it listens to. Main loads and builds once, then
 * StepKind applies the kind's own rule each frame, and Draw shows the result. Hits arrive
 * separately: the receiver passes them through OnEvent to OnDamage, where the hit level decides
 * which kinds appear or vanish. Both paths write m_Visible and the animation frame, and the combo
 * count and countdown are shared between banners.
 */
#include "game/hud/hud_banner.h"

#include "game/bank/data_bank.h"

#include "game/app_frame_timer.h"
#include "game/app_test_settings.h"
#include "game/fighter/chara_mgr.h"
#include "game/fighter/zp.h"
#include "game/hud/hud_callins.h"
#include "game/hud/hud_player_state.h"
#include "game/net/net_link_data.h"
#include "game/render/render_layer_mgr.h"
#include "game/state/player_status.h"

namespace {

constexpr uint32_t kSeReload = 0x80002783u;
constexpr uint32_t kSeKind12 = 0x80002791u;
constexpr float kComboWindow = 30.0f;
constexpr float kReloadSecondAnim = 240.0f;
constexpr float kResultHold = 120.0f;
constexpr float kPlayerHitDelay = 8.0f;

enum SoundKind : int32_t { kNoSound, kEffect, kVoice };

struct SBannerKind {
    int32_t kind;
    int32_t bank;
    int32_t scene;
    int32_t list;
    int32_t image;
    int32_t loop;
    int32_t shown;
    int32_t sound;
    // An effect id when sound is kEffect, a voice number when it is kVoice.
    uint32_t soundId;
    int32_t listens;  // side of the fighter it listens to, -1 none
};

// Kinds 8 and 25 listen to side 0 and kinds 0, 2, 22, 23 and 26 to side 1, so a banner hears of
// one side's fighter at most. A kind without a row here is left idle by Main.
constexpr SBannerKind kKinds[] = {
    {0, 487, 23, 111, 118, 0, 0, kNoSound, 0, 1},
    {1, 487, 9, 115, 122, 1, 1, kNoSound, 0, -1},
    {2, 487, 24, 111, 118, 0, 0, kNoSound, 0, 1},
    {4, 487, 92, 116, 123, 0, 1, kEffect, 0x80002795u, -1},
    {8, 487, -1, -1, -1, 0, 0, kNoSound, 0, 0},
    {12, 487, 56, 111, 118, 0, 1, kEffect, 0x80002790u, -1},
    {13, 487, 22, 111, 118, 0, 1, kVoice, 1086, -1},
    {14, 487, 28, 111, 118, 0, 1, kEffect, 0x80002792u, -1},
    {17, 487, 84, 111, 118, 0, 1, kEffect, 0x80002793u, -1},
    {18, 487, 93, 116, 123, 0, 1, kEffect, 0x80002794u, -1},
    {19, 487, 19, 116, 123, 0, 1, kEffect, 0x80002796u, -1},
    {20, 211, 2, 28, 35, 1, 0, kNoSound, 0, -1},
    {22, 487, 27, 111, 118, 0, 0, kNoSound, 0, 1},
    {23, 487, 16, 111, 118, 0, 0, kNoSound, 0, 1},
    {24, 487, 21, 111, 118, 0, 0, kNoSound, 0, -1},
    {25, 487, 18, 111, 118, 0, 0, kNoSound, 0, 0},
    {26, 487, 26, 111, 118, 0, 0, kNoSound, 0, 1},
    {27, 487, 1, 110, 117, 1, 0, kNoSound, 0, -1},
};

const SBannerKind* KindRow(int32_t kind) {
    for (const SBannerKind& k : kKinds) {
        if (k.kind == kind) return &k;
    }
    return nullptr;
}

// Kept outside the banners, so the count outlives any one of them; it goes back to 0 when the
// countdown runs out or ResetCombo is called.
int32_t g_ComboCount = 0;
float g_ComboCountdown = 0.0f;

bool IsGoOff(int32_t id) { return id >= HUD_ZP_GO_OFF_START && id <= HUD_ZP_GO_OFF_LAST; }

// Body part classes 0, 2, 13 and 14 (group 1) flash the screen.
bool IsFlashGroup(int32_t partClass) { return partClass == 0 || partClass == 2 || partClass == 13 || partClass == 14; }

constexpr float kFlashPerStagger = 0.28333333f;

}  // namespace

int32_t CHudBannerReceiver::OnDamage(CZp* fighter, const SZpDamageResult* damage) {
    m_Owner->OnEvent(fighter, damage);
    return 0;
}

TCSprBanner::TCSprBanner(ApTask* parent, const SHudPlace& place, int32_t kind)
    : TCSpr(parent, place), m_Receiver(this), m_Kind(kind) {
    m_Anim.SetPlaying(0);
    const SBannerKind* row = KindRow(kind);
    // Registration is tried here alone: without a fighter on that side at this moment, the banner
    // gets no hits from it later either.
    if (row && row->listens >= 0) {
        if (CZp* zp = CCharaMgr::GetZpBySide(row->listens)) {
            zp->AddListener(&m_Receiver);
            m_ListenSide = row->listens;
        }
    }
}

// The receiver is a member, so the fighter must let go of it before the banner's memory is freed.
// The fighter is looked up again by side, and a missing one is passed over.
TCSprBanner::~TCSprBanner() {
    if (m_ListenSide >= 0) {
        if (CZp* zp = CCharaMgr::GetZpBySide(m_ListenSide)) zp->RemoveListener(&m_Receiver);
    }
}

TCSprBanner* TCSprBanner::Create(ApTask* parent, const SHudPlace& place, int32_t kind) {
    return GameTaskCreate<TCSprBanner>(parent, place, kind);
}

int32_t TCSprBanner::GetComboCount() { return g_ComboCount; }
float TCSprBanner::GetComboCountdown() { return g_ComboCountdown; }
void TCSprBanner::ResetCombo() {
    g_ComboCount = 0;
    g_ComboCountdown = 0.0f;
}

// The other kinds neither step nor draw while the match end code is not 0; a kind 12 banner, for
// one, does not finish during that time.
bool TCSprBanner::RunsAtMatchEnd() const {
    switch (m_Kind) {
        case 4:
        case 13:
        case 14:
        case 17:
        case 18:
        case 19:
            return true;
        default:
            return false;
    }
}

int32_t TCSprBanner::SetVisible(int32_t visible) {
    if (!m_Scene || !m_TexList) return visible;
    m_Visible = visible;
    // Each call on a built kind 26 counts one more and reopens the 30-frame window. The count is
    // used as the frame number of animation 1, so a count of 2 evaluates frame 2; this has to come
    // before the switch to animation 0 below, which sets the frame to 0.
    if (m_Kind == 26) {
        m_Anim.SetAnimation(1);
        ++g_ComboCount;
        m_Anim.SetFrame(static_cast<float>(g_ComboCount));
        g_ComboCountdown = kComboWindow;
        Evaluate(m_Anim);
    }
    if (m_Kind != 20) {
        m_Anim.SetAnimation(0);
        m_Anim.SetFrame(0.0f);
    }
    return visible;
}

void TCSprBanner::Main() {
    if (!RunsAtMatchEnd() && HudGetMatchEndCode() != 0) return;
    const SBannerKind* row = KindRow(m_Kind);
    if (!row) return;
    if (m_Step < 2 && !StepLoad(HUD_BANK_SPR, nullptr)) {
        // A refused sprite bank never comes (its message names it): a
        // banner the flow waits for ends unseen, so that play goes on.
        if (CDataBank::IsRefused(HUD_BANK_SPR)) Finish_();
        return;
    }
    if (m_Step == 2) {
        if (m_Kind != 8) {
            // A failed build leaves the step at 2, so it is tried again next frame, and the start
            // sound waits for the build and plays once.
            if (!BuildMain(row->bank, row->scene, row->list, row->image, row->loop)) return;
            m_Visible = row->shown;
            if (row->sound == kEffect) HudPlaySe(row->soundId);
            if (row->sound == kVoice) HudPlayVoice(static_cast<int32_t>(row->soundId));
            m_Anim.SetAnimation(0);
            m_Anim.SetFrame(0.0f);
        }
        m_Step = 3;
    }
    StepKind(HudGetFighter(HUD_FIGHTER_PLAYER0));
    if (m_Scene && m_TexList) Evaluate(m_Anim);
}

// Plays a shown banner once and hides it when the next step would reach the last frame: with a
// last frame of 40 and a delta of 1, frame 39 hides it. While hidden the frame is kept at 0, so
// the next showing begins at the start.
void TCSprBanner::StepHitRule(const SHudFighter& fighter, bool goOffTest) {
    const float delta = AppGetFrameDelta();
    if (goOffTest && IsGoOff(fighter.actionId)) {
        m_Visible = 0;
        m_Anim.SetFrame(0.0f);
    } else if (m_Visible) {
        if (m_Anim.GetFrame() + delta >= static_cast<float>(m_Anim.GetLastFrame()))
            m_Visible = 0;
        else
            Advance(m_Anim, delta);
    } else {
        m_Anim.SetFrame(0.0f);
    }
}

// Flow banners: play once to one frame before the end, then finished.
void TCSprBanner::StepOnce(float step) {
    const float end = static_cast<float>(m_Anim.GetLastFrame() - 1);
    if (m_Anim.GetFrame() < end) {
        Advance(m_Anim, step);
    } else {
        m_Anim.SetFrame(end);
        Finish_();
    }
}

void TCSprBanner::StepKind(const SHudFighter& fighter) {
    const float delta = AppGetFrameDelta();
    const float step = FrameStep();
    const float last = static_cast<float>(m_Anim.GetLastFrame());
    switch (m_Kind) {
        case 0:
            if (m_Visible) {
                if (m_Anim.GetFrame() >= last - 1.0f)
                    m_Visible = 0;
                else
                    Advance(m_Anim, delta);
            } else {
                m_Anim.SetFrame(0.0f);
            }
            break;
        case 1: {
            // The prompt shown or gone, told as a player sees it.
            const int32_t shown = PlayerStatus::GetBullets(0) > 0 || fighter.reloadStart ? 0 : 1;
            if (shown != m_TracedVisible) {
                m_TracedVisible = shown;
                AppTrace("reload prompt %d", shown);
            }
            if (!shown) {
                // Clearing the timer makes the sound play again at once when the prompt returns.
                m_Visible = 0;
                m_Anim.SetAnimation(0);
                m_Timer = 0.0f;
                break;
            }
            m_Visible = 1;
            Advance(m_Anim, step);
            if (m_Timer == 0.0f) HudPlaySe(kSeReload);
            m_Timer += step;
            if (m_Timer > kReloadSecondAnim && m_Anim.GetAnimation() == 0) {
                m_Anim.SetAnimation(1);
                m_Anim.SetFrame(0.0f);
            }
            CNetLinkData* link = CNetLinkData::Get();
            if (link && link->Input(m_PlayerIndex)->trigger) HudPlaySe(kSeReload);
            break;
        }
        case 22:
            // A delay of 8 with steps of 1 keeps the banner hidden for seven frames and shows it
            // on the eighth, when StepHitRule below already advances it.
            if (m_Delay > 0.0f) {
                m_Delay -= step;
                m_Visible = m_Delay <= 0.0f ? 1 : 0;
            }
            [[fallthrough]];
        case 26:
            if (g_ComboCountdown > 0.0f) {
                g_ComboCountdown -= step;
                if (g_ComboCountdown <= 0.0f) g_ComboCount = 0;
            }
            [[fallthrough]];
        case 2:
        case 23:
            StepHitRule(fighter, true);
            break;
        case 25:
            StepHitRule(fighter, false);
            break;
        case 24:
            if (fighter.vanishing) {
                if (!m_Visible) {
                    m_Visible = 1;
                    m_Anim.SetFrame(0.0f);
                }
                if (m_Anim.GetFrame() < last - 1.0f) Advance(m_Anim, delta);
            } else {
                m_Visible = 0;
            }
            break;
        case 20:
        case 27:
            if (m_Visible) Advance(m_Anim, delta);
            break;
        case 4:
        case 13:
        case 18:
        case 19:
            StepOnce(step);
            break;
        case 12: {
            m_Visible = 1;
            const float before = m_Anim.GetFrame();
            Advance(m_Anim, step);
            // Looks at the frame on both sides of the advance, so the sound plays once as 97 is
            // passed whatever the step, for example from 96.5 to 98.
            if (before <= 97.0f && m_Anim.GetFrame() > 97.0f) HudPlaySe(kSeKind12);
            if (m_Anim.GetFrame() >= last) {
                m_Anim.SetFrame(last);
                Finish_();
            }
            break;
        }
        case 14:
        case 17:
            // Holds the last frame until the timer passes 120; counted from 0 with a delta of 1,
            // it finishes on the 121st held frame.
            if (m_Anim.GetFrame() < last) {
                Advance(m_Anim, delta);
            } else {
                m_Anim.SetFrame(last);
                m_Timer += delta;
                if (m_Timer > kResultHold) Finish_();
            }
            break;
        default:
            break;
    }
}

void TCSprBanner::Draw() {
    if (!RunsAtMatchEnd() && HudGetMatchEndCode() != 0) return;
    if (HudIsHidden() && m_Kind != 12 && m_Kind != 25) return;
    if (!m_Scene || !m_Visible || m_Kind == 8) return;
    if (m_Kind == 1 && PlayerStatus::GetLife0() <= 0) return;
    // These kinds keep stepping under banner 25 and are just not drawn, so one may run out unseen.
    const bool yields = m_Kind == 0 || m_Kind == 2 || m_Kind == 22 || m_Kind == 23 || m_Kind == 26;
    if (yields && HudIsBanner25Visible()) return;
    DrawAnim(m_Anim, PlacedMatrix(false));
    CRenderLayerMgr::Select(4);
}

void TCSprBanner::OnEvent(CZp* fighter, const SZpDamageResult* damage) {
    if (!fighter || !damage) return;
    OnDamage(fighter->GetActionStateId(), fighter->GetHitComboCount(), HudDamageOf(damage));
}

// Level 7 can show kind 23, level 6 kind 0, level 8 kind 25, and the other levels kind 26 when a
// combo is counted. At levels 6 and 7 a go-off action hides the banner instead. Kind 8 has no
// picture of its own and answers hits by starting a screen flash.
void TCSprBanner::OnDamage(int32_t actionId, int32_t comboCount, const SHudDamage& r) {
    const bool goOff = IsGoOff(actionId);
    auto showAtStart = [this]() {
        m_Visible = 1;
        m_Anim.SetFrame(0.0f);
    };
    switch (r.level) {
        case 7:
            if (goOff) {
                m_Visible = 0;
            } else if (m_Visible && (m_Kind == 2 || m_Kind == 22 || m_Kind == 26)) {
                m_Visible = 0;
            } else {
                if (m_Kind == 23 && !m_Visible) showAtStart();
                if (m_Kind == 8) HudStartScreenFlash(this, -1.0f);
            }
            break;
        case 6:
            if (goOff) {
                m_Visible = 0;
            } else if (m_Visible && (m_Kind == 2 || m_Kind == 22 || m_Kind == 23 || m_Kind == 26)) {
                m_Visible = 0;
            } else {
                if (m_Kind == 0 && !m_Visible && !HudIsBanner25Visible()) showAtStart();
                if (m_Kind == 8) HudStartScreenFlash(this, -1.0f);
            }
            break;
        case 8:
            if (m_Visible && m_Kind != 25)
                m_Visible = 0;
            else if (!m_Visible && m_Kind == 25)
                showAtStart();
            break;
        default:
            if (m_Visible && (m_Kind == 0 || m_Kind == 2 || m_Kind == 23)) m_Visible = 0;
            if (actionId == HUD_ZP_GO_OFF_START) {
                m_Visible = 0;
            } else if (m_Kind == 26) {
                if (comboCount > 0) {
                    m_Visible = 1;
                    m_Anim.SetAnimation(1);
                    m_Anim.SetFrame(static_cast<float>(comboCount));
                    // An event can come before the build, when there is no scene to evaluate. With
                    // a combo of 3, frame 3 of animation 1 is evaluated first, then animation 0 is
                    // set to frame 5, past its opening.
                    if (m_Scene) Evaluate(m_Anim);
                    m_Anim.SetAnimation(0);
                    m_Anim.SetFrame(5.0f);
                }
            } else if (m_Kind == 25) {
                m_Visible = 0;
            } else if (m_Kind == 8 && IsFlashGroup(r.partClass)) {
                // A stagger of 30 gives 8.5.
                HudStartScreenFlash(this, r.stagger * kFlashPerStagger);
            }
            break;
    }
    // Comes after the level rules and can undo them: a level 7 hit that has just shown kind 23
    // hides it again when the flag is 1.
    if (r.playerFlag == 1) {
        if (m_Visible && (m_Kind == 2 || m_Kind == 23)) {
            m_Visible = 0;
            return;
        }
        if (m_Kind == 22) {
            m_Delay = kPlayerHitDelay;
            m_Anim.SetFrame(0.0f);
        }
    }
}
