#pragma once

#include <cstdint>

#include "game/game_task.h"
#include "game/sprite/spr_part.h"

class CScneTexList;

// The practice course's 2D sprites: one scene of the practice sprite bank
// (324) played through animation 0 (in), 1 (shown) and 2 (out), and the
// result banner after the practice scene. Without the bank's scene a sprite
// runs its phases with empty animations, so the course goes on unseen.

inline constexpr int32_t PRACTICE_SPRITE_BANK = 324;

struct SPracticeSpriteDesc {
    int32_t item;
    int32_t priority;
    int32_t loop;
    int32_t autoKill;
    int32_t endWithHold;
    int32_t threePhase;
    float holdFrames;
};

class TPracticeSprite : public CGameTask {
public:
    TPracticeSprite(ApTask* parent, int32_t bank, CScneTexList* texList, const SPracticeSpriteDesc& desc);
    ~TPracticeSprite() override;
    // Null when the allocation fails.
    static TPracticeSprite* Create(ApTask* parent, int32_t bank, CScneTexList* texList,
                                   const SPracticeSpriteDesc& desc);
    void Main() override;
    void Draw() override;

    // Animation 2 from frame 0, finished cleared: the sprite leaves.
    void Leave();
    // The next animation from frame 0.
    void NextAnimation();
    int32_t GetAnimation() const { return m_Animation; }
    int32_t IsFinished() const { return m_Finished; }
    int32_t IsHolding() const { return m_Mode == 1; }
    int32_t GetItem() const { return m_Item; }

private:
    void SetAnimation(int32_t index, bool rewind);
    float LastFrame() const;
    void End();

    CSprPart m_Part;
    int32_t m_Item;
    int32_t m_Mode = 0;  // 0 playing, 1 holding
    int32_t m_Loop;
    int32_t m_AutoKill;
    int32_t m_Finished = 0;
    int32_t m_ThreePhase;
    int32_t m_EndWithHold;
    float m_HoldFrames;
    int32_t m_Animation = 0;
    float m_HoldTimer = 0.0f;
};

// The result banner of the practice course: sprites A (item 26), B (25)
// and C (27 for type 1, 28 for type 2) with their own texture list; it
// reports finished once A leaves.
class TPracticeBanner : public CGameTask {
public:
    TPracticeBanner(ApTask* parent, int32_t type);
    ~TPracticeBanner() override;
    void Main() override;
    TPracticeSprite* GetSprite(int32_t i) const { return i >= 0 && i < 3 ? m_Sprites[i] : nullptr; }

private:
    CScneTexList* m_TexList = nullptr;
    TPracticeSprite* m_Sprites[3] = {};
    float m_Timer = 0.0f;
};

// Type 1 or 2: the banner with its sound; any other type makes nothing.
TPracticeBanner* PracticeShowBanner(ApTask* parent, int32_t type);
// The practice sprite bank's texture list (entry 30 bound to the image of
// entry 32); null with a message when the bank does not hold it.
CScneTexList* PracticeNewTexList(const char* owner);
