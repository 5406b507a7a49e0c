#pragma once

#include <cstdint>

#include "game/game_task.h"

class CScneAnim;
class CScneTexList;
class ScneScene;
class XgHandle;

// The play-time display of a match: the game's total play time
// (PlayTimeGet) as minutes, seconds and hundredths, a frame graphic and
// six digits of bank 98 ("battle_commonspr"). It builds itself once bank
// 98 is loaded, follows the play time every frame whether shown or not,
// and draws only while shown. The match task creates, shows, hides and
// reads it. Main thread only.
class TCSprPlayTime : public CGameTask {
public:
    // Frame position, then the six digits' offsets from the frame.
    struct SLayout {
        float xy[7][2];
    };
    static constexpr int32_t kMaxShown = 599999;  // 99:59.99

    // Null when the allocation fails. The layout follows the screen mode.
    static TCSprPlayTime* Create(ApTask* parent);
    TCSprPlayTime(ApTask* parent, const SLayout* layout);
    ~TCSprPlayTime() override;

    void Main() override;
    void Draw() override;

    void Show() { m_Visible = 1; }
    void Hide() { m_Visible = 0; }
    int32_t IsVisible() const { return m_Visible; }
    int32_t IsBuilt() const { return m_Built; }
    // Hundredths of a second, uncapped.
    int32_t GetTime() const { return m_Time; }
    int32_t GetShownTime() const { return m_ShownTime; }
    const SLayout* GetLayout() const { return m_Layout; }

    // Hundredths of a second of a play time in frames, truncated.
    static int32_t TimeOf(float frames);
    // The six digits of a shown time: tens of minutes, minutes, tens of
    // seconds, seconds, tenths, hundredths.
    static void Digits(int32_t shown, int32_t out[6]);

private:
    bool Build();
    void FollowPlayTime();

    XgHandle* m_Image = nullptr;
    CScneTexList* m_TexList = nullptr;
    ScneScene* m_Scenes[11] = {};
    CScneAnim* m_Anims[11] = {};
    int32_t m_Built = 0;
    int32_t m_Visible = 0;
    int32_t m_Time = 0;
    int32_t m_ShownTime = 0;
    const SLayout* m_Layout = nullptr;
};
