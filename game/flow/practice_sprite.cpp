/*
 * Plays the course's 2D sprites through up to three animations (0 to enter, 1 to stay, 2 to leave)
 * and builds the result banner from three of them. A sprite moves itself from 0 to 1 in Main(),
 * while its owner starts the leaving animation with Leave() or NextAnimation(). Reaching the end
 * sets m_Finished, and the sprite kills itself only if it was created with autoKill. The banner
 * steps its sprites together, taking its timing from the first.
 */
#include "game/flow/practice_sprite.h"

#include "game/app_frame_timer.h"
#include "game/render/render_layer_mgr.h"
#include "game/sprite/scne_anim.h"
#include "graphics/xg_vector.h"
#include "media/snd_manager.h"

namespace {

float Step() { return AppGetFrameDelta() * AppGetTimeScale(); }

constexpr uint32_t kBannerSe[2] = {0x800027d8u, 0x800027d9u};

}  // namespace

CScneTexList* PracticeNewTexList(const char* owner) { return SprNewTexList(PRACTICE_SPRITE_BANK, 30, 32, owner); }

// --- TPracticeSprite

TPracticeSprite::TPracticeSprite(ApTask* parent, int32_t bank, CScneTexList* texList, const SPracticeSpriteDesc& desc)
    : CGameTask(parent),
      m_Item(desc.item),
      m_Loop(desc.loop),
      m_AutoKill(desc.autoKill),
      m_ThreePhase(desc.threePhase),
      m_EndWithHold(desc.endWithHold),
      m_HoldFrames(desc.holdFrames) {
    m_Part.Init();
    if (texList && m_Part.Create(bank, texList, desc.item, desc.priority)) m_Part.SetLoop(desc.loop);
}

TPracticeSprite::~TPracticeSprite() { m_Part.Release(); }

TPracticeSprite* TPracticeSprite::Create(ApTask* parent, int32_t bank, CScneTexList* texList,
                                         const SPracticeSpriteDesc& desc) {
    return GameTaskCreate<TPracticeSprite>(parent, bank, texList, desc);
}

// The index is recorded even without a player, so the phase logic still moves on. Without rewind
// the new animation continues at the current frame position.
void TPracticeSprite::SetAnimation(int32_t index, bool rewind) {
    m_Animation = index;
    m_Part.animation = index;
    if (!m_Part.player) return;
    m_Part.player->ScnePlayer::SetAnimation(index);
    if (rewind) m_Part.player->ScnePlayer::SetFrame(0.0f);
}

float TPracticeSprite::LastFrame() const {
    return m_Part.player ? static_cast<float>(m_Part.player->GetLastFrame()) : 0.0f;
}

// Jumps to the leaving animation from any phase. The sprite stays a task until Main() finds that
// animation at its end.
void TPracticeSprite::Leave() {
    SetAnimation(2, true);
    m_Finished = 0;
}

void TPracticeSprite::NextAnimation() { SetAnimation(m_Animation + 1, true); }

void TPracticeSprite::End() {
    if (m_AutoKill) Kill();
}

void TPracticeSprite::Main() {
    if (m_Mode == 1) {
        // The test comes before the subtraction and 0 does not end the hold: 60 frames at a step
        // of 1 call End() on the 62nd pass.
        if (m_HoldTimer < 0.0f) End();
        m_HoldTimer -= Step();
        return;
    }
    if (m_Part.player) m_Part.player->ScnePlayer::Update(Step());
    // A looping sprite has no end to reach, so none of the phase changes below apply to it.
    if (m_Loop) return;
    if (m_Part.GetFrame() >= LastFrame()) {
        if (m_EndWithHold) {
            m_Finished = 1;
            // A negative hold time means no hold: the sprite ends in this same call.
            if (m_HoldFrames >= 0.0f) {
                m_Mode = 1;
                m_HoldTimer = m_HoldFrames;
            } else {
                End();
            }
        } else {
            // The frame position stays: a three-phase sprite runs through to
            // its end here, any other stays shown in animation 1.
            if (m_Animation == 0) SetAnimation(1, false);
            if (m_ThreePhase && m_Animation == 1) SetAnimation(2, false);
            // Sprites sent to animation 2 by Leave() or NextAnimation() also finish here, whether
            // three-phase or not.
            if (m_Animation == 2) {
                m_Finished = 1;
                End();
            }
        }
    }
    if (m_Part.player) m_Part.player->ScnePlayer::Draw(false);
}

void TPracticeSprite::Draw() {
    if (!m_Part.player) return;
    CRenderLayerMgr::Select(RENDER_LAYER_2D);
    xgMatrix identity;
    m_Part.player->Draw(xgMatrixIdentity(&identity));
}

// --- TPracticeBanner

TPracticeBanner::TPracticeBanner(ApTask* parent, int32_t type) : CGameTask(parent) {
    m_TexList = PracticeNewTexList("TPracticeBanner");
    const SPracticeSpriteDesc descs[3] = {
        {26, 1999, 0, 0, 0, 0, 0.0f},
        {25, 1998, 0, 0, 0, 0, 0.0f},
        {type == 1 ? 27 : 28, 1998, 0, 0, 0, 0, 0.0f},
    };
    for (int32_t i = 0; i < 3; ++i)
        m_Sprites[i] = TPracticeSprite::Create(this, PRACTICE_SPRITE_BANK, m_TexList, descs[i]);
    // Type 1 pairs item 27 with the first sound, any other type item 28 with the second.
    SndPlaySe(kBannerSe[type == 1 ? 0 : 1]);
}

TPracticeBanner::~TPracticeBanner() {
    // The sprites are children: they go with the banner, before its list.
    delete m_TexList;
}

// The sprites are created without autoKill, so they remain valid for the banner to step until it
// finishes itself.
void TPracticeBanner::Main() {
    TPracticeSprite* a = m_Sprites[0];
    if (!a) {
        // Without its first sprite the banner has nothing to wait for.
        SetStatus(GetStatus() | GAME_TASK_FINISHED);
        return;
    }
    if (a->GetAnimation() == 2) {
        SetStatus(GetStatus() | GAME_TASK_FINISHED);
    } else if (a->GetAnimation() == 0 && a->IsFinished()) {
        for (TPracticeSprite* s : m_Sprites)
            if (s) s->NextAnimation();
    } else if (a->GetAnimation() == 1) {
        // Counts only while the first sprite is in animation 1, so the time it takes to enter is
        // not part of the 180 frames.
        m_Timer += Step();
        if (m_Timer > 180.0f) {
            for (TPracticeSprite* s : m_Sprites)
                if (s) s->NextAnimation();
        }
    }
}

TPracticeBanner* PracticeShowBanner(ApTask* parent, int32_t type) {
    // Any other type, 0 included, gets no banner, so callers have to accept null as a normal
    // result.
    if (type != 1 && type != 2) return nullptr;
    return GameTaskCreate<TPracticeBanner>(parent, type);
}
