#pragma once

#include <cstdint>

#include "game/stage/gim_arm_effect.h"
#include "game/stage/gim_base.h"

class CCollNode;

constexpr int32_t GIM_HONGKONG_BOMB_TYPE = 28;
constexpr int32_t GIM_HONGKONG_BOMB_BANK = 470;  // "stage_hongkong"
constexpr int32_t GIM_HONGKONG_BOMB_PARTS = 9;
constexpr uint32_t GIM_HONGKONG_BOMB_ALL_PARTS = 0x1FF;
constexpr int32_t GIM_HONGKONG_BOMB_STEPS = 6;
constexpr int32_t GIM_HONGKONG_BOMB_OBJECTS = 34;
constexpr int32_t GIM_HONGKONG_BOMB_COLLIDERS = 11;
constexpr uint32_t GIM_HONGKONG_BOMB_TICK_SOUND = 0x800475FBu;
constexpr uint32_t GIM_HONGKONG_BOMB_CUT_SOUND = 0x80002777u;
constexpr uint32_t GIM_HONGKONG_BOMB_BODY_SOUND = 0x8000277Du;
constexpr uint32_t GIM_HONGKONG_BOMB_EXPLODE_SOUND = 0x80047602u;
constexpr int32_t GIM_HONGKONG_BOMB_SPARK = 13;
constexpr int32_t GIM_HONGKONG_BOMB_EXPLOSION = 19;
constexpr int32_t GIM_HONGKONG_BOMB_FAIL_REASON = 7;
constexpr int32_t GIM_HONGKONG_BOMB_CLEAR_REASON = 13;
constexpr int32_t GIM_HONGKONG_BOMB_CUT_STATISTIC = 25;

// The display's texture cell of a digit (any non-negative value, taken mod
// 10): cell c = (d + 9) mod 10 of a 5 x 2 strip, at u = (c mod 5) x
// 0.17578125 and v = (c div 5) x 0.5.
void GimBombDigitUv(int32_t digit, float* u, float* v);

// An effect of bank 466 (13 spark, 19 explosion) at a matrix, under the
// bomb; it ends with its track (idle without the effect holder).
class CGimHongkongBombEffectTask : public CGimArmEffectTask {
public:
    CGimHongkongBombEffectTask(ApTask* bomb, int32_t effect, const xgMatrix& matrix)
        : CGimArmEffectTask(bomb, effect, GIM_SPARK_BANK, matrix) {}
};

// The Hong Kong stage's time bomb: nine cuttable parts (0-2 the short
// group, 3-8 the long group), a detonator and a five-cell countdown. At
// placement it draws a six-step cutting order (1, 2, 1, 1, 2 and 1 parts;
// one short part stays out). Once the play's sub-index reaches 1 the
// countdown runs on the stage timer; shooting the parts of the front step
// cuts them, shooting another part only sparks; the eighth cut defuses it
// (the scene clears, reason 13), the detonator or the time running out
// explodes it (the scene fails, reason 7). Placed with two blocks (the base
// block and one it does not read). Main thread only.
class CGimHongkongBomb : public CGimBase {
public:
    enum EState { kLoading, kWaiting, kCounting, kExploded, kDefused };

    CGimHongkongBomb(ApTask* parent, SMxeRoot* root, SMxeEntityRecord* record);
    ~CGimHongkongBomb() override;

    void Main() override;
    void Draw() override;

    int32_t GetBombState() const { return m_BombState; }
    int32_t GetProgress() const { return m_Progress; }
    uint32_t GetFlags() const { return m_Flags; }
    int32_t GetTimeLimit() const { return m_TimeLimit; }
    int32_t GetShownMsec() const { return m_ShownMsec; }
    // The steps still to cut, front first (part masks).
    int32_t GetStepCount() const { return m_StepCount; }
    uint32_t GetStep(int32_t i) const { return i >= 0 && i < m_StepCount ? m_Steps[i] : 0; }
    // Collider 0 body, 1 detonator, 2 + k part k; null when gone.
    CCollNode* GetCollider(int32_t i) const;
    // The texture scroll last set on display cell i (0 tens of seconds,
    // 1 seconds, 2 colon, 3 tenths, 4 hundredths).
    float GetCellU(int32_t i) const { return m_CellUv[i][0]; }
    float GetCellV(int32_t i) const { return m_CellUv[i][1]; }
    XgObject* GetGraphicsObject(int32_t i) const { return m_Objects[i]; }
    // The key of part k in the trace lines ("object K aim X Y" of each part
    // of the step to cut, every few frames; "object K life 0" when cut).
    uint32_t PartTraceKey(int32_t part);
    static constexpr uint32_t kPartTraceKeys = 0x60000000u;

private:
    void BuildSequence();
    bool AppendStep(uint32_t mask);
    void RemoveFrontStep();
    void MakeObjects();
    void MakeColliders();
    void ResetDisplay();
    void ShowMsec(int32_t msec);
    void SetCell(int32_t cell, float u, float v);
    // True when it exploded.
    bool HandleHits();
    // True when it defused.
    bool CheckSteps();
    void CountDown();
    void Explode();
    void Spark(CCollNode* collider, int32_t contact);
    void PoseMatrix(xgMatrix* out) const;
    void DrawObject(XgObject* object, bool highlighted);
    // Trace lines (tracing on): "object K aim X Y" of each part of the front
    // step every few frames, "object K life 0" when one is cut.
    void TraceParts();
    int32_t m_TraceTick = 0;

    uint32_t* m_Steps = nullptr;  // framework heap, grown 32 entries at a time
    int32_t m_StepCount = 0;
    int32_t m_StepCapacity = 0;
    int32_t m_BombState = kLoading;
    int32_t m_Progress = 0;
    uint32_t m_Flags = 0;
    int32_t m_TimeLimit = 0;
    int32_t m_ShownMsec = 0;
    XgObject* m_Objects[GIM_HONGKONG_BOMB_OBJECTS] = {};
    CCollNode* m_Colliders[GIM_HONGKONG_BOMB_COLLIDERS] = {};
    float m_CellUv[5][2] = {};
};
