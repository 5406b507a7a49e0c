/*
 * Shows the running play time as a frame graphic with six digits on it. Main retries Build until
 * the bank is loaded and refreshes the time on each call; Draw splits the capped time into digits
 * and places them relative to the frame. There is one animation per digit value, not per position,
 * so a repeated digit draws the same object again with another matrix.
 */
#include "game/screens/play_time.h"

#include <algorithm>

#include "game/app_screen.h"
#include "game/bank/data_bank.h"
#include "game/render/render_layer_mgr.h"
#include "game/sprite/spr_part.h"
#include "game/sprite/scne_anim.h"
#include "game/stage/game_timer.h"
#include "graphics/xg_vector.h"
#include "scene/scne_data.h"

namespace {

constexpr int32_t kBank = 98;
constexpr int32_t kImageItem = 30;
constexpr int32_t kTexListItem = 28;
constexpr int32_t kFrameItem = 6;
constexpr int32_t kFirstDigitItem = 17;
constexpr int32_t kPriority = 4000;
constexpr int32_t kLayer = 13;
constexpr const char* kWho = "play-time display";

constexpr TCSprPlayTime::SLayout kLayoutVga = {{{0.0f, 48.0f},
                                                {28.0f, 413.0f},
                                                {35.5f, 413.0f},
                                                {48.5f, 413.0f},
                                                {56.0f, 413.0f},
                                                {71.0f, 413.0f},
                                                {78.5f, 413.0f}}};
constexpr TCSprPlayTime::SLayout kLayoutWide = {{{0.0f, 0.0f},
                                                 {56.0f, 730.0f},
                                                 {71.0f, 730.0f},
                                                 {97.0f, 730.0f},
                                                 {112.0f, 730.0f},
                                                 {142.0f, 730.0f},
                                                 {157.0f, 730.0f}}};

}  // namespace

TCSprPlayTime* TCSprPlayTime::Create(ApTask* parent) {
    return GameTaskCreate<TCSprPlayTime>(parent, AppGetScreenMode() == 1 ? &kLayoutVga : &kLayoutWide);
}

TCSprPlayTime::TCSprPlayTime(ApTask* parent, const SLayout* layout) : CGameTask(parent), m_Layout(layout) {
    // Sets both times at once, so the getters are valid before the first Main.
    FollowPlayTime();
}

TCSprPlayTime::~TCSprPlayTime() {
    // The animations hold pointers to the scenes and the texture list, so each goes before its
    // scene and the list goes last.
    for (int32_t i = 0; i < 11; ++i) {
        delete m_Anims[i];
        delete m_Scenes[i];
    }
    delete m_TexList;
}

// At 60 frames a second, 90 frames give 150 hundredths.
int32_t TCSprPlayTime::TimeOf(float frames) { return static_cast<int32_t>(frames * 100.0f / 60.0f); }

void TCSprPlayTime::Digits(int32_t t, int32_t out[6]) {
    out[0] = (t / 60000) % 10;
    out[1] = (t / 6000) % 10;
    // Modulo 6 works because a minute is six whole thousands of hundredths: 83456 gives 83 % 6 =
    // 5, and the full result is 1, 3, 5, 4, 5, 6, or 13:54.56.
    out[2] = (t / 1000) % 6;
    out[3] = (t / 100) % 10;
    out[4] = (t / 10) % 10;
    out[5] = t % 10;
}

void TCSprPlayTime::FollowPlayTime() {
    m_Time = TimeOf(PlayTimeGet());
    // Without the cap, 600000 would wrap round to 00:00.00.
    m_ShownTime = std::min(m_Time, kMaxShown);
}

bool TCSprPlayTime::Build() {
    if (!CDataBank::IsLoaded(kBank)) return false;
    m_Image = CDataBank::GetEntry(kBank, kImageItem);
    m_TexList = SprNewTexList(kBank, kTexListItem, kImageItem, kWho);
    for (int32_t i = 0; i < 11; ++i) {
        // Index 0 is the frame and indices 1 to 10 are items 17 to 26, so digit d sits at index 1
        // + d, as Draw expects.
        const int32_t item = i == 0 ? kFrameItem : kFirstDigitItem + i - 1;
        // A missing texture list or scene leaves a null entry that Draw skips; Build still
        // succeeds and is not tried again.
        m_Scenes[i] = m_TexList ? SprNewScene(kBank, item, kWho) : nullptr;
        if (!m_Scenes[i]) continue;
        auto* anim = new CScneAnim;
        anim->SetPriority(kPriority);
        anim->SetTexList(m_TexList);
        anim->SetScene(m_Scenes[i]);
        anim->Bind();
        anim->SetLoop(false);
        anim->SetSpeed(1.0f);
        anim->SetAnimation(0);
        anim->SetFrame(0.0f);
        anim->ScnePlayer::Draw(false);
        m_Anims[i] = anim;
    }
    return true;
}

void TCSprPlayTime::Main() {
    if (!m_Built && Build()) m_Built = 1;
    FollowPlayTime();
}

void TCSprPlayTime::Draw() {
    if (!m_Built || !m_Visible) return;
    if (!CRenderLayerMgr::Select(kLayer)) return;
    xgMatrix frame;
    xgMatrixIdentity(&frame);
    const xgVec3 at{m_Layout->xy[0][0], m_Layout->xy[0][1], 0.0f, 1.0f};
    xgMatrixTranslate(&frame, &frame, &at);
    if (m_Anims[0]) m_Anims[0]->Draw(&frame);
    int32_t digits[6];
    Digits(m_ShownTime, digits);
    for (int32_t k = 0; k < 6; ++k) {
        CScneAnim* anim = m_Anims[1 + digits[k]];
        if (!anim) continue;
        xgMatrix m;
        const xgVec3 offset{m_Layout->xy[1 + k][0], m_Layout->xy[1 + k][1], 0.0f, 1.0f};
        // Starts from the frame's matrix, so moving the frame moves the digits with it.
        xgMatrixTranslate(&m, &frame, &offset);
        anim->Draw(&m);
    }
}
