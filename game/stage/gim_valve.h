#pragma once

#include <cstdint>

#include "game/stage/gim_base.h"
#include "game/stage/gim_placement.h"

class CCollAreaShape;
class CCollStageShape;
class CGimEffectTask;

constexpr uint32_t GIM_VALVE_HIT_SOUND = 0x80002777u;
constexpr uint32_t GIM_VALVE_BREAK_SOUND = 0x80027533u;
constexpr uint32_t GIM_VALVE_HISS_SOUND = 0x80027534u;
constexpr uint32_t GIM_WOODEN_BOX_BREAK_SOUND = 0x800676C5u;
constexpr float GIM_WOODEN_BOX_SLIDE_LIMIT = 50.0f;

// The four small props of the warehouse and the ship: none is a cover. Each
// is placed with two blocks (the base block and its own block), waits for
// its bank, makes its colliders, then runs.

// The valve: any hit breaks it (blasts only of damage type 5); it plays its
// break motion and starts the steam effect with a looping hiss and a steam
// area beside it, and is done once the steam has ended.
class CGimVulve : public CGimBase {
public:
    CGimVulve(ApTask* parent, SMxeRoot* root, SMxeEntityRecord* record);
    ~CGimVulve() override;

    void Main() override;
    void Draw() override;
    void Finish() override;

    int32_t GetStep() const { return m_Step; }
    CCollAreaShape* GetSteamArea() const { return m_SteamArea; }
    int32_t GetHissPlayer() const { return m_Hiss; }
    CGimEffectTask* GetSteam();

private:
    void Break();
    void StopHiss();

    void* m_Own = nullptr;
    int32_t m_Step = 0;
    SGimFall m_Break;
    int32_t m_SteamId = 0;  // task id of the steam effect
    void ReleaseSteamArea();
    CCollAreaShape* m_SteamArea = nullptr;
    int32_t m_Hiss = -2;
    xgVec3 m_Scale{1.0f, 1.0f, 1.0f, 1.0f};
};

// The pipe: never breaks; every shot contact spurts two effects (and a hit
// sound while its hit points are above 0). A pipe placed without hit
// points leaves after 360 frames.
class CGimVulvePipe : public CGimBase {
public:
    CGimVulvePipe(ApTask* parent, SMxeRoot* root, SMxeEntityRecord* record);
    ~CGimVulvePipe() override;

    void Main() override;
    void Draw() override;
    void Finish() override;

    int32_t GetStep() const { return m_Step; }

private:
    void* m_Own = nullptr;
    int32_t m_Step = 0;
    float m_Countdown = 360.0f;
    xgVec3 m_Scale{1.0f, 1.0f, 1.0f, 1.0f};
};

// The wooden box: breaks into debris and, on a rolling floor, slides along
// its z by the floor's roll and its weight (clamped at +-50), carrying the
// cover linked to it.
class CGimWoodenBox : public CGimBase {
public:
    CGimWoodenBox(ApTask* parent, SMxeRoot* root, SMxeEntityRecord* record);
    ~CGimWoodenBox() override;

    void Main() override;
    void Draw() override;

    // The signed slide speed at a floor roll angle for a weight: negative
    // toward -z on a negative roll; 0 when the roll is too small to move
    // the weight.
    static float SlideSpeed(int32_t angle, float weight);
    const xgVec3& GetSlide() const { return m_Slide; }
    int32_t GetStep() const { return m_Step; }

private:
    void Build(int32_t item);
    void Slide();

    void* m_Own = nullptr;
    int32_t m_Step = 0;
    SGimFall m_Debris;
    xgVec3 m_Slide{0.0f, 0.0f, 0.0f, 1.0f};
    float m_Weight = 0.0f;
    xgVec3 m_Scale{1.0f, 1.0f, 1.0f, 1.0f};
};

// The cardboard: takes no damage; turns see-through (alpha 0.2) while the
// line from the main camera to player 0's fighter meets its shape on a
// surface of attribute 31.
class CGimCardBoard : public CGimBase {
public:
    CGimCardBoard(ApTask* parent, SMxeRoot* root, SMxeEntityRecord* record);
    ~CGimCardBoard() override;

    void Main() override;
    void Draw() override;
    void Finish() override;

    float GetBoardAlpha() const { return m_BoardAlpha; }
    int32_t GetStep() const { return m_Step; }

private:
    void* m_Own = nullptr;
    int32_t m_Step = 0;
    float m_BoardAlpha = 1.0f;
    CCollStageShape* m_Shape = nullptr;
};
