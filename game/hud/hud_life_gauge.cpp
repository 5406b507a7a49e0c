/*
 * Turns a fighter's life into a frame of one gauge layer. Main loads and builds the scene, then
 * hands each kind to its own step method; these share m_Value, the life seen last, to detect
 * changes, and TargetFrame to turn life into a frame. The trail and regain layers also share
 * m_Hold, a countdown that delays their movement after a change. Draw only places the result.
 */
#include "game/hud/hud_life_gauge.h"

#include "game/app_frame_timer.h"
#include "game/hud/hud_callins.h"
#include "game/hud/hud_links.h"
#include "game/machine/backup_mgr.h"
#include "game/state/player_status.h"

namespace {

constexpr int32_t kList = 115;
constexpr int32_t kImage = 122;
constexpr float kHoldFrames = 60.0f;
constexpr int32_t kLowLifeBgm = 13;

// A kind without a scene gives -1, which keeps Main in step 2, so none of the step methods run.
int32_t SceneOf(int32_t kind) {
    switch (kind) {
        case 2:
            return 33;
        case 3:
            return 30;
        case 4:
            return 36;
        case 5:
            return 37;
        case 6:
            return 35;
        case 7:
            return 32;
        case 8:
            return 2;
        case 9:
            return 4;
        case 11:
            return 31;
        default:
            return -1;
    }
}

}  // namespace

TCSprLifeGauge::TCSprLifeGauge(ApTask* parent, const SHudPlace& place, const int32_t* record, int32_t selector)
    : TCSpr(parent, place), m_Kind(record ? record[0] : 0), m_Selector(selector) {
    // Half the distance in the VGA layout. Draw uses it as it is for kinds 2 and 6, and negated
    // for kinds 3, 7 and 11.
    m_BarShift = CBackupMgr::IsVgaLayout() ? -306.0f : -612.0f;
    m_Visible = 1;
    // Read once, so the scale of the gauge stays that of the moment it was made.
    m_Maximum = PlayerStatus::GetMaxLife(IsOwn() ? 0 : (m_Selector >= 2 ? 2 : 1));
}

TCSprLifeGauge* TCSprLifeGauge::Create(ApTask* parent, const SHudPlace& place, const int32_t* record,
                                       int32_t selector) {
    return GameTaskCreate<TCSprLifeGauge>(parent, place, record, selector);
}

bool TCSprLifeGauge::IsOwn() const { return m_Kind == 2 || m_Kind == 4 || m_Kind == 6 || m_Kind == 8; }

int32_t TCSprLifeGauge::ReadLife() const {
    const int32_t life = IsOwn() ? PlayerStatus::GetLife0() : PlayerStatus::GetLife(m_Selector >= 2 ? 2 : 1);
    return life < 0 ? 0 : life;
}

float TCSprLifeGauge::TargetFrame(int32_t value) const {
    // A gauge without a maximum (no player status at construction) shows
    // empty rather than dividing by zero.
    if (m_Maximum <= 0) return 100.0f;
    // With a maximum of 120, a life of 30 gives 100 - 25 = frame 75, and a full 120 gives frame 0.
    return 100.0f - 100.0f * static_cast<float>(value) / static_cast<float>(m_Maximum);
}

// Lasts only while the life is frozen, as StepBar otherwise overwrites the value with the real
// life. A life of 75 at rate 0.5 gives 37.
void TCSprLifeGauge::SetRate(float rate) {
    m_Value = static_cast<int32_t>(static_cast<float>(PlayerStatus::GetLife0()) * rate);
}

void TCSprLifeGauge::Main() {
    if (m_Step < 2 && !StepLoad(HUD_BANK_SPR, nullptr)) return;
    if (m_Step == 2) {
        const int32_t scene = SceneOf(m_Kind);
        if (scene < 0 || !BuildMain(HUD_BANK_SPR, scene, kList, kImage, m_Kind == 8 || m_Kind == 9)) return;
        m_Step = 3;
    }
    switch (m_Kind) {
        case 2:
        case 11:
            StepBar();
            break;
        case 6:
        case 7:
            StepTrail();
            break;
        case 3:
            StepRegain();
            break;
        case 8:
        case 9:
            StepWarning();
            break;
        default:
            Evaluate(m_Anim);
            break;
    }
}

void TCSprLifeGauge::StepBar() {
    int32_t value = m_Kind == 2 && HudIsLifeFrozen() ? m_Value : ReadLife();
    if (value < 0) value = 0;
    m_Value = value;
    m_Anim.SetFrame(TargetFrame(value));
    Evaluate(m_Anim);
}

// Lets lost life linger before the layer catches up with the bar. For a drop from 100 to 70 of 100
// the frame waits at 0 for the hold of 60, then runs up to 30 and is capped there.
void TCSprLifeGauge::StepTrail() {
    const int32_t life = ReadLife();
    // Regained life moves this trail at once. m_Value starts at 0, so the first reading of a
    // living opponent also counts as a rise and sets the starting frame.
    if (m_Kind == 7 && life > m_Value) m_Anim.SetFrame(TargetFrame(life));
    const bool starts = m_Kind == 7 ? life < m_Value : life != m_Value;
    // A further hit during the hold does not restart it; the trail then runs straight to the
    // newest target.
    if (starts && m_Hold <= 0.0f) m_Hold = kHoldFrames;
    m_Value = life;
    if (m_Hold > 0.0f) {
        m_Hold -= AppGetFrameDelta();
    } else {
        const float target = TargetFrame(life);
        if (m_Anim.GetFrame() < target) {
            // By real time: the trail does not slow with the time scale.
            Advance(m_Anim, AppGetFrameDelta());
            if (m_Anim.GetFrame() > target) m_Anim.SetFrame(target);
        }
    }
    Evaluate(m_Anim);
}

// The reverse of the trail: a rise in life starts the hold, then the frame runs back towards full
// at half speed. From 40 to 60 of 100 it waits at frame 60, then falls to 40. Outside a hold, lost
// life is followed at once.
void TCSprLifeGauge::StepRegain() {
    const int32_t life = ReadLife();
    if (life > m_Value && m_Hold <= 0.0f) m_Hold = kHoldFrames;
    m_Value = life;
    if (m_Hold > 0.0f) {
        m_Hold -= AppGetFrameDelta();
    } else {
        const float target = TargetFrame(life);
        if (m_Anim.GetFrame() > target) {
            Advance(m_Anim, -0.5f * FrameStep());
            if (m_Anim.GetFrame() < target) m_Anim.SetFrame(target);
        } else {
            m_Anim.SetFrame(target);
        }
    }
    Evaluate(m_Anim);
}

void TCSprLifeGauge::StepWarning() {
    const int32_t life = IsOwn() ? PlayerStatus::GetLife0() : PlayerStatus::GetLife(m_Selector >= 2 ? 2 : 1);
    // Kept from before the update below, because the music switch needs the life of the previous
    // frame.
    const int32_t before = m_Value;
    if (life <= 0 || m_Maximum <= 0) {
        m_Value = life <= 0 ? 0 : life;
        m_Visible = 0;
        return;
    }
    m_Value = life;
    const float ratio = HudGetLowLifeRatio();
    // The limit itself counts as low: with a maximum of 100 and a ratio of 0.25, a life of 25
    // shows the warning and 26 hides it.
    if (static_cast<float>(life) > static_cast<float>(m_Maximum) * ratio) {
        m_Visible = 0;
        return;
    }
    Advance(m_Anim, FrameStep());
    m_Visible = 1;
    Evaluate(m_Anim);
    // True only on the frame that crosses the limit, so the music is not restarted on each low
    // frame. A gauge made when life is already low starts from a value of 0 and leaves the music
    // alone.
    if (m_Kind == 8 && static_cast<float>(before) > static_cast<float>(PlayerStatus::GetMaxLife(0)) * ratio) {
        HudSound(HUD_SOUND_STOP_BGM, 0);
        HudSound(HUD_SOUND_PLAY_BGM, kLowLifeBgm);
    }
}

void TCSprLifeGauge::Draw() {
    if (!CanDraw()) return;
    xgMatrix m = PlacedMatrix();
    float shift = 0.0f;
    if (m_Kind == 2 || m_Kind == 6) shift = m_BarShift;
    if (m_Kind == 3 || m_Kind == 7 || m_Kind == 11) shift = -m_BarShift;
    if (shift != 0.0f) {
        const xgVec3 v{shift, 0.0f, 0.0f, 1.0f};
        xgMatrixTranslate(&m, &m, &v);
    }
    DrawAnim(m_Anim, m);
}
