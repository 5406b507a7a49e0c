/*
 * Shows the elapsed stage time as an animation frame and turns the last seconds into separate
 * digit scenes with sound and voice. Prepare copies the elapsed time and limit, in sixtieths of a
 * second, and Main compares the whole second with that of its previous run, so Prepare has to run
 * first. One animation object serves main scene and digits, so attaching one replaces the other.
 * During the HUD's life freeze the copies stand still and SetRate sets the frame.
 */
#include "game/hud/hud_timer.h"

#include <algorithm>

#include "game/hud/hud_callins.h"
#include "game/hud/hud_links.h"
#include "game/stage/game_timer.h"
#include "game/state/play_scene.h"

namespace {

constexpr int32_t kMainScene = 83;
constexpr int32_t kFirstDigit = 43;
constexpr int32_t kList = 115;
constexpr int32_t kImage = 122;
constexpr uint32_t kSeSecond = 0x8000278bu;
constexpr uint32_t kSeTimeUp = 0x8000278cu;
constexpr uint32_t kSeHurry = 0x800027e9u;
constexpr int32_t kVoiceTimeUp = 1085;
constexpr int32_t kHurryPlayerKind = 5;
constexpr float kHurryStart = 89.0f;
constexpr float kHurryEnd = 91.0f;

// The end second is one past the limit: 3600 gives 61, so second 60 still falls inside the
// countdown and shows digit 0.
int32_t EndSecondOf(float limit) { return static_cast<int32_t>(limit) / 60 + 1; }

}  // namespace

TCSprTimer::TCSprTimer(ApTask* parent, const SHudPlace& place, const int32_t* record, int32_t timeUpSound)
    : TCSpr(parent, place), m_Mode(record ? record[0] : 1), m_TimeUpSound(timeUpSound) {
    m_EndSecond = static_cast<int32_t>(GameTimerGetLimit() / 60.0f + 1.0f);
    // Counting starts after this second: an end of 61 gives 54, so seconds 55 to 60 count. The max
    // keeps a short limit from giving a negative start.
    m_FirstCounted = std::max(m_EndSecond, 7) - 7;
    m_PrevElapsed = static_cast<float>(m_EndSecond);
}

TCSprTimer::~TCSprTimer() {
    for (int32_t i = 0; i < 10; ++i) {
        delete m_DigitLists[i];
        delete m_DigitScenes[i];
    }
    DropHurryPlayer(true);
}

TCSprTimer* TCSprTimer::Create(ApTask* parent, const SHudPlace& place, const int32_t* record, int32_t timeUpSound) {
    return GameTaskCreate<TCSprTimer>(parent, place, record, timeUpSound);
}

// A handle counts as held only when a player was created: the manager
// never hands out -2 (none) or the two default players 0 and 1.
void TCSprTimer::DropHurryPlayer(bool release) {
    if (m_SoundHandle < 2) {
        m_SoundHandle = -2;
        return;
    }
    HudSound(HUD_SOUND_STOP_PLAYER, static_cast<uint32_t>(m_SoundHandle));
    if (release) HudSound(HUD_SOUND_RELEASE_PLAYER, static_cast<uint32_t>(m_SoundHandle));
    m_SoundHandle = -2;
}

int32_t TCSprTimer::GetShownDigit() const {
    for (int32_t i = 0; i < 10; ++i) {
        if (m_DigitScenes[i] && m_Anim.GetScene() == m_DigitScenes[i]) return i;
    }
    return -1;
}

void TCSprTimer::AttachMain() {
    m_Anim.Setup(m_TexList, m_Scene, 0, 1.0f, static_cast<int32_t>(m_Position.z));
    m_Anim.SetFrame(static_cast<float>(100 - m_EndSecond));
}

void TCSprTimer::Prepare() {
    if (!HudIsLifeFrozen()) {
        m_Elapsed = GameTimerGetElapsed();
        m_EndSecond = EndSecondOf(GameTimerGetLimit());
        m_FirstCounted = std::max(m_EndSecond, 7) - 7;
    }
    // A restarted stage timer brings the main display back.
    if (m_Elapsed == 0.0f && m_Step >= 3 && m_Scene && m_TexList) AttachMain();
}

void TCSprTimer::SetRate(float rate) {
    if (!HudIsLifeFrozen() || !m_Scene || !m_TexList) return;
    if (!m_MainAttached) {
        AttachMain();
        m_MainAttached = 1;
    }
    const float t = static_cast<float>(static_cast<int32_t>(FrameStep()));
    // With end 61, elapsed 3000 and t 1, rate 1 gives about frame 89, rate 0.5 about 94.5 and rate
    // 0 exactly 100.
    m_Anim.SetFrame(100.0f - (static_cast<float>(m_EndSecond) - (t + m_Elapsed) / 60.0f) * rate);
}

void TCSprTimer::Main() {
    if (m_Step < 2 && !StepLoad(HUD_BANK_SPR, "void TCSprTimer::Main()")) return;
    if (m_Step == 2) {
        if (!BuildMain(HUD_BANK_SPR, kMainScene, kList, kImage, 0)) return;
        m_Anim.SetFrame(static_cast<float>(100 - m_EndSecond));
        for (int32_t i = 0; i < 10; ++i) {
            // A failed build ends the loop, yet the timer still goes on to step 3; the digits left
            // null are tested for before use.
            if (!BuildParts(HUD_BANK_SPR, kFirstDigit + i, kList, kImage, &m_DigitScenes[i], &m_DigitLists[i])) break;
        }
        m_Anim.SetPlaying(1);
        m_Step = 3;
    }
    if (!HudIsLifeFrozen()) UpdateShowing();
    Evaluate(m_Anim);
    m_PrevElapsed = m_Elapsed;
}

void TCSprTimer::UpdateShowing() {
    const int32_t s = static_cast<int32_t>(m_Elapsed / 60.0f);
    const int32_t sPrev = static_cast<int32_t>(m_PrevElapsed / 60.0f);
    if (s != sPrev) {
        if (m_FirstCounted < s && s < m_EndSecond) {
            m_Counting = 1;
            // With end 61, second 55 gives digit 5 and voice 1080, and second 60 gives digit 0.
            const int32_t k = m_EndSecond - s - 1;
            if (k >= 0 && k < 10 && m_DigitScenes[k]) {
                m_Anim.Setup(m_DigitLists[k], m_DigitScenes[k], 0, 1.0f, static_cast<int32_t>(m_Position.z));
                m_Anim.SetFrame(0.0f);
                m_MainAttached = 0;
            }
            if (GameTimerGetRemaining() / 60.0f <= 0.0f) {
                if (m_TimeUpSound) HudPlaySe(kSeTimeUp);
                if (!m_Announced[0]) {
                    HudPlayVoice(kVoiceTimeUp);
                    m_Announced[0] = 1;
                }
            } else if (k >= 0 && k < 10 && !m_Announced[k]) {
                HudPlaySe(kSeSecond);
                HudPlayVoice(kVoiceTimeUp - k);
                m_Announced[k] = 1;
            }
        } else if (GameTimerIsRunning()) {
            // Leaving the window while the timer runs re-arms the announcements for the next
            // countdown. A stopped timer does not get here, so a digit on show keeps playing and
            // is not announced twice.
            m_Counting = 0;
            for (int32_t& a : m_Announced) a = 0;
        }
    }
    if (m_Counting) {
        Advance(m_Anim, FrameStep());
        return;
    }
    if (!GameTimerIsRunning()) {
        // Stopped: the player is stopped and forgotten, not released.
        DropHurryPlayer(false);
        return;
    }
    // The old frame is read before the new one replaces it, so the warning starts on crossing 89
    // and not on each later frame. With end 61 that is second 50.
    const float f0 = m_Anim.GetFrame();
    const float frame = static_cast<float>(s - m_EndSecond + 100);
    m_Anim.SetFrame(frame);
    if (PlayScene::GetSubIndex() > 0) {
        if (f0 < kHurryStart && frame >= kHurryStart) {
            HudSetBanner27Visible(1);
            m_SoundHandle = HudSound(HUD_SOUND_CREATE_PLAYER, kHurryPlayerKind);
            HudPlaySe(kSeHurry);
        }
        // Stays true after the warning, when dropping an empty handle changes nothing. A jump from
        // below 89 to 91 or more creates and releases the player in one call.
        if (frame >= kHurryEnd) {
            HudSetBanner27Visible(0);
            DropHurryPlayer(true);
        }
    }
}

void TCSprTimer::Draw() {
    if (!CanDraw()) return;
    xgMatrix m;
    xgMatrixIdentity(&m);
    xgMatrixTranslate(&m, &m, &m_Offset);
    xgMatrixTranslate(&m, &m, &m_Position);
    DrawAnim(m_Anim, m);
}
