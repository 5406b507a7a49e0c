#pragma once

#include <cstdint>

#include "game/game_task.h"
#include "game/sprite/spr_layout.h"

class TCSprBanner;
class TEpilogue;
namespace Staff {
class TRoot;
}
namespace NameEntry {
class TRoot;
}

// The screens between matches that the game main creates. Each sets the
// started bit after its first step and the finished bit at its end; the
// game main polls the bits and kills the task. The skip request is a new
// press of player 0's START in the game main's input copy.

// The continue countdown (bank 165): digits 9 down to 0, each spoken; START
// pays for a continue (shared byte 22 = 1 when paid), a trigger or pedal
// takes a digit off from 6 down, a coin sets the countdown back to 9. A
// payment that fails leaves the countdown running.
class TGameContinue : public CGameTask {
public:
    static constexpr int32_t kBank = 165;
    static constexpr int32_t kOpeningVoice = 1075;
    static constexpr uint32_t kPaidSe = 0x80002785u;
    static constexpr uint32_t kDigitSe = 0x8000278bu;

    explicit TGameContinue(ApTask* parent);
    ~TGameContinue() override;
    // Null when the allocation fails.
    static TGameContinue* Create(ApTask* parent);

    void Main() override;
    void Draw() override;

    // The voice of digit d (0-9): 1085 - d.
    static int32_t DigitVoice(int32_t digit) { return 1085 - digit; }
    // The layout item of digit d: 10 - d.
    static int32_t DigitItem(int32_t digit) { return 10 - digit; }

    int32_t GetStep() const { return m_Step; }
    int32_t GetDigit() const { return m_Digit; }
    float GetTimer() const { return m_Timer; }
    const CSprLayoutSet& GetLayout() const { return m_Layout; }

private:
    void Countdown();
    void Build();
    void EndCountdown();
    void AdvanceItem(int32_t item);

    float m_Timer = 0.0f;
    CSprLayoutSet m_Layout;
    int32_t m_Digit = 9;
    int32_t m_SpeakDigit = 0;
    int32_t m_Step = 0;
};

// The game-over banner (kind 13) after the fade, for 240 frames or until
// START; then the end of the play goes into the bookkeeping.
class TGameOver : public CGameTask {
public:
    static constexpr float kShowFrames = 240.0f;

    TGameOver(ApTask* parent, int32_t releaseBank);
    // Null when the allocation fails. With releaseBank the continue's bank
    // is let go first (the game main passes 0).
    static TGameOver* Create(ApTask* parent, int32_t releaseBank);

    void Main() override;
    void Draw() override {}

    int32_t GetStep() const { return m_Step; }
    TCSprBanner* GetBanner() const { return m_Banner; }

private:
    int32_t m_ReleaseBank = 0;
    float m_Timer = 0.0f;
    TCSprBanner* m_Banner = nullptr;
    int32_t m_Step = 0;
    int32_t m_NextStep = 0;
};

// The ending after the route's last scene: the epilogue (story only), the
// staff roll and the name entry, one after the other.
class TGameEnding : public CGameTask {
public:
    explicit TGameEnding(ApTask* parent);
    // Null when the allocation fails.
    static TGameEnding* Create(ApTask* parent);

    void Main() override;
    void Draw() override {}

    int32_t GetStep() const { return m_Step; }
    TEpilogue* GetEpilogue() const { return m_Epilogue; }
    Staff::TRoot* GetStaffRoll() const { return m_StaffRoll; }
    NameEntry::TRoot* GetNameEntry() const { return m_NameEntry; }

private:
    void StartStaffRoll();

    int32_t m_Step = 0;
    TEpilogue* m_Epilogue = nullptr;
    Staff::TRoot* m_StaffRoll = nullptr;
    NameEntry::TRoot* m_NameEntry = nullptr;
};
