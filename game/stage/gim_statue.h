#pragma once

#include <cstdint>

#include "game/stage/gim_base.h"
#include "game/stage/gim_placement.h"

constexpr int32_t GIM_STATUE_TYPE = 39;
constexpr int32_t GIM_STATUE_BANK = 464;
constexpr int32_t GIM_STATUE_MODEL = 6;
constexpr int32_t GIM_STATUE_DAMAGED_MODEL = 106;
constexpr int32_t GIM_STATUE_BROKEN_MODEL = 107;
constexpr int32_t GIM_STATUE_PARTS = 3;
constexpr uint32_t GIM_STATUE_PART_SOUND = 0x800977EDu;
constexpr int32_t GIM_STATUE_BLAST_DAMAGE = 50;
constexpr int32_t GIM_STATUE_BLAST_TYPE = 13;
constexpr int32_t GIM_STATUE_STAT = 22;

class CGimStatuePart;

// The boss stage's statue: shots on its body do nothing; it carries three
// parts with hit points of their own. The first part destroyed switches it
// to its damaged model; part 1 worn to a third switches it to its broken
// model (never back); part 1 destroyed destroys the statue with a blast and
// drops the other parts. Placed with exactly two blocks (the base block and
// {hit points}); another count is refused by the factory.
class CGimStatue : public CGimBase {
public:
    CGimStatue(ApTask* parent, SMxeRoot* root, SMxeEntityRecord* record);
    ~CGimStatue() override;

    void Main() override;
    void Draw() override;

    // The damaged model unless damaged or broken already or a node is
    // hidden; damaged from then on.
    void ShowDamaged();
    // Node 1-3 of the statue model hidden, and remembered for later models.
    void HidePartNode(int32_t node);
    // Hit points 0, unseen, colliders gone, no longer breakable.
    void Destroy();

    int32_t GetStep() const { return m_Step; }
    int32_t IsDamaged() const { return m_Damaged; }
    int32_t IsBroken() const { return m_Broken; }
    // The statue model shown: 6, 106 or 107 (-1 before it is loaded).
    int32_t GetModelNo() const { return m_ModelNo; }
    int32_t IsNodeHidden(int32_t node) const { return node >= 1 && node <= 3 ? m_NodeHidden[node - 1] : 0; }
    CGimStatuePart* GetPart(int32_t i) const { return i >= 0 && i < GIM_STATUE_PARTS ? m_Parts[i] : nullptr; }
    const int32_t* GetAngles() const { return m_Angles; }
    XgObject* GetDrawObject() const { return m_Object; }

private:
    void ShowModel(int32_t item);

    int32_t m_Step = 0;
    CGimStatuePart* m_Parts[GIM_STATUE_PARTS] = {};
    int32_t m_Damaged = 0;
    int32_t m_Broken = 0;
    int32_t m_NodeHidden[3] = {};
    int32_t m_ModelNo = -1;
    xgVec3 m_Scale{1.0f, 1.0f, 1.0f, 1.0f};
};

// A destructible part of the statue: colliders of its item with the
// statue's hit points at creation; it draws nothing (its look is a node of
// the statue model and, once broken off, its falling piece). Its own block
// carries the statue's kind list and the blast value 50.
class CGimStatuePart : public CGimBase {
public:
    CGimStatuePart(CGimStatue* statue, int32_t index);
    ~CGimStatuePart() override;

    void Main() override;
    void Draw() override {}

    // The falling piece and the dust, once, when the part model exists.
    void BreakOff();

    int32_t GetIndex() const { return m_Index; }
    int32_t GetStep() const { return m_Step; }
    int32_t IsBrokenOff() const { return m_BrokenOff; }
    // 1 hit this frame, 2 done.
    int32_t GetHitMarker() const { return m_HitMarker; }

private:
    void Destruct(bool bodyContact);

    CGimStatue* m_Statue;
    int32_t m_Index;
    int32_t m_Step = 0;
    int32_t m_BrokenOff = 0;
    int32_t m_HitMarker = 0;
    SGimFall m_Fall;
    uint8_t m_Block[GIM_PARAM_BLOCK_SIZE] = {};
};
