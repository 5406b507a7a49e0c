#pragma once

#include "game/hud/hud_spr.h"

// The stage timer in whole seconds: the main scene's frame grows by one a
// second (100 - seconds left); in the last seconds a digit scene per second
// replaces it, announced by voice; ten seconds before the end a hurry
// warning plays while the play scene's second index is above 0. It only
// shows CGameTimer, read every frame.
class TCSprTimer : public TCSpr {
public:
    // record: {mode, seconds}; only the mode is read (1).
    TCSprTimer(ApTask* parent, const SHudPlace& place, const int32_t* record, int32_t timeUpSound);
    ~TCSprTimer() override;
    static TCSprTimer* Create(ApTask* parent, const SHudPlace& place, const int32_t* record, int32_t timeUpSound);

    void Prepare() override;
    void Main() override;
    void Draw() override;
    // While the HUD's life freeze is on: frame 100 - (E - (t + elapsed) / 60)
    // x rate, t the frame step truncated.
    void SetRate(float rate);

    int32_t GetEndSecond() const { return m_EndSecond; }
    int32_t GetFirstCounted() const { return m_FirstCounted; }
    int32_t IsCounting() const { return m_Counting; }
    int32_t IsMainAttached() const { return m_MainAttached; }
    int32_t GetSoundHandle() const { return m_SoundHandle; }
    // The digit 0-9 whose scene is attached, -1 for the main scene.
    int32_t GetShownDigit() const;

private:
    void AttachMain();
    void UpdateShowing();
    void DropHurryPlayer(bool release);

    int32_t m_Mode;
    int32_t m_SoundHandle = -2;
    int32_t m_Announced[10] = {};
    ScneScene* m_DigitScenes[10] = {};
    CScneTexList* m_DigitLists[10] = {};
    float m_Elapsed = 0.0f;
    float m_PrevElapsed = 0.0f;
    int32_t m_EndSecond = 0;
    int32_t m_FirstCounted = 0;
    int32_t m_Counting = 0;
    int32_t m_MainAttached = 1;
    int32_t m_TimeUpSound;
};
