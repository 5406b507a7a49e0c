#pragma once

#include "game/hud/hud_spr.h"

// The count message of the game flow: a first animation and a second one
// chosen by the kind and announced by a sound, played once together; then
// hidden and marked finished for the task that waits on it. Kind 7 (both
// sides one win short of the match count) shows only its second animation.
// Draws while the HUD is enabled, hidden HUD or not.
class TCSprFlowMsg : public TCSpr {
public:
    TCSprFlowMsg(ApTask* parent, int32_t kind);
    ~TCSprFlowMsg() override;
    static TCSprFlowMsg* Create(ApTask* parent, int32_t kind);

    void Main() override;
    void Draw() override;

    int32_t GetKind() const { return m_Kind; }
    int32_t GetMsgStep() const { return m_MsgStep; }
    CScneAnim& SecondAnim() { return m_Second; }
    bool HasSecond() const { return m_SecondScene != nullptr; }
    // The animations handed to the draw by the last Draw: bit 0 the first,
    // bit 1 the second.
    int32_t GetLastDrawn() const { return m_LastDrawn; }

private:
    void Build();
    // Advances one animation to its last frame; at the end the message is
    // hidden and finished. An animation without a scene takes no part.
    void Play(CScneAnim& anim);

    xgVec3 m_DrawPoint{0.0f, 0.0f, 3000.0f, 0.0f};
    int32_t m_MsgStep = 0;
    int32_t m_Kind;
    CScneAnim m_Second;
    ScneScene* m_SecondScene = nullptr;
    CScneTexList* m_SecondList = nullptr;
    int32_t m_LastDrawn = 0;
};

// A one-animation message over the common sprite bank (kind 0 or 1; other
// kinds show nothing and finish at once), made by the match task's timed
// message. Draws while the HUD is enabled, hidden HUD or not.
class TCSprCommonMsg : public TCSpr {
public:
    TCSprCommonMsg(ApTask* parent, int32_t kind);
    ~TCSprCommonMsg() override = default;
    static TCSprCommonMsg* Create(ApTask* parent, int32_t kind);

    void Main() override;
    void Draw() override;

    int32_t GetKind() const { return m_Kind; }
    int32_t GetMsgStep() const { return m_MsgStep; }

private:
    int32_t m_MsgStep = 0;
    int32_t m_Kind;
};
