#pragma once

#include <cstdint>

#include "game/game_task.h"

// What a breaking object fills on its stack to start a blast; the blast
// copies it.
struct SGimAreaDamageParam {
    float centre[4];    // world x, y, z and a fourth word
    float radius;       // at the first test
    float maxRadius;    // the radius never grows past it
    float life;         // frames
    float growth;       // radius added per frame
    int32_t selection;  // 1 fighters' hit bodies only, 2 gimmicks' body shapes only, else both
    uint32_t damage;    // handed to every shape the sphere overlaps
    int32_t key;        // the starter's key; the blast does not read it
};

// The blast of the stage: a sphere of damage at a point, tested against the
// body world once a frame (phase 1) and grown and aged in phase 2. It deals
// no damage itself: every overlapped body shape receives the same query
// {no attacker, damage, damage type, spared slot} and its owner turns it into
// damage on its next step, deciding itself whether a repeated hit counts.
// Never drawn. A self-ending blast stops testing once its life is 0 or less
// and kills itself when the life falls below 0; any other lives until its
// parent kills it (and may be moved meanwhile). Main thread only.
//
// A game task only for its zero-filled allocation: starters take the memory
// with CGameTask::operator new and start no blast when it fails.
class CGimAreaDamage : public CGameTask {
public:
    // The record is copied (it need not outlive the call). damageType is
    // passed on in the query (3 drum, 13 rock wall, 14 falling drum);
    // fighters whose slot number equals spared ignore the blast (0 spares
    // nobody).
    CGimAreaDamage(ApTask* parent, const SGimAreaDamageParam* param, int32_t damageType, int32_t spared,
                   int32_t selfEnding);
    // Allocates and constructs one under the parent; null when the memory,
    // the record or the parent is missing.
    static CGimAreaDamage* Create(ApTask* parent, const SGimAreaDamageParam* param, int32_t damageType, int32_t spared,
                                  int32_t selfEnding);

    void Prepare() override;
    void Main() override;

    // Four floats; the next test is made there.
    void SetCentre(const float* centre);
    const float* GetCentre() const { return m_Centre; }
    float GetRadius() const { return m_Radius; }
    float GetLife() const { return m_Life; }
    float GetGrowth() const { return m_Growth; }
    int32_t GetDamageType() const { return m_DamageType; }
    int32_t GetSpared() const { return m_Spared; }
    int32_t IsSelfEnding() const { return m_SelfEnding; }
    uint32_t GetDamage() const { return m_Damage; }

private:
    float m_Radius;
    float m_MaxRadius;
    float m_Centre[4];
    float m_Life;
    float m_Growth;
    int32_t m_Selection;
    uint32_t m_Damage;
    int32_t m_DamageType;
    int32_t m_Spared;
    int32_t m_SelfEnding;
};
