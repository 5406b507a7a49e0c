#pragma once

#include "game/hud/hud_spr.h"

// One digit of the mission counter: its value is the frame of scene 24 of
// bank 211 (the animation is not advanced).
class TCSprMissionDigit : public TCSpr {
public:
    TCSprMissionDigit(ApTask* parent, const xgVec3& place, int32_t digit);
    ~TCSprMissionDigit() override = default;
    static TCSprMissionDigit* Create(ApTask* parent, const xgVec3& place, int32_t digit);

    void Main() override;
    void Draw() override;
    // Shows a value (any int, negative too) from now on.
    void SetDigit(int32_t digit);
    int32_t GetDigit() const { return m_Digit; }

private:
    int32_t m_Digit;
};

// The counter's frame (scene 22 of bank 211).
class TCSprMissionGroupFrame : public TCSpr {
public:
    TCSprMissionGroupFrame(ApTask* parent, const xgVec3& place);
    ~TCSprMissionGroupFrame() override = default;
    static TCSprMissionGroupFrame* Create(ApTask* parent, const xgVec3& place);

    void Main() override;
    void Draw() override;
};

// The counter's label by kind 0-3; only this part also needs the HUD's
// enable flag to draw.
class TCSprMissionGroupLabel : public TCSpr {
public:
    TCSprMissionGroupLabel(ApTask* parent, const xgVec3& place, int32_t kind);
    ~TCSprMissionGroupLabel() override = default;
    static TCSprMissionGroupLabel* Create(ApTask* parent, const xgVec3& place, int32_t kind);

    void Main() override;
    void Draw() override;
    int32_t GetKind() const { return m_Kind; }

private:
    int32_t m_Kind;
};

// The mission counter: two two-digit numbers (left: the count so far,
// right: the goal) with a frame and a label, all child sprites made in the
// group's first frame. Kind 0 follows the enemy crowd's counts every frame;
// the other kinds show what the stage gimmicks set through the HUD. The
// group itself draws nothing.
class TCSprMissionGroup : public TCSpr {
public:
    TCSprMissionGroup(ApTask* parent, const xgVec3& place, int32_t kind);
    ~TCSprMissionGroup() override = default;
    static TCSprMissionGroup* Create(ApTask* parent, const xgVec3& place, int32_t kind);

    void Main() override;
    void Draw() override {}

    // The last two digits of n (truncating, so a negative n gives negative
    // digits); a missing digit sprite is skipped.
    void SetLeftNumber(int32_t n);
    void SetRightNumber(int32_t n);

    int32_t GetKind() const { return m_Kind; }
    enum : int32_t { kRightOnes = 0, kRightTens = 1, kLeftOnes = 2, kLeftTens = 3 };
    TCSprMissionDigit* GetDigit(int32_t which) const { return which >= 0 && which < 4 ? m_Digits[which] : nullptr; }
    TCSprMissionGroupFrame* GetFrame() const { return m_Frame; }
    TCSprMissionGroupLabel* GetLabel() const { return m_Label; }

private:
    void BuildChildren();
    static void SetPair(TCSprMissionDigit* ones, TCSprMissionDigit* tens, int32_t n);

    TCSprMissionDigit* m_Digits[4] = {};
    int32_t m_Kind;
    TCSprMissionGroupFrame* m_Frame = nullptr;
    TCSprMissionGroupLabel* m_Label = nullptr;
};
