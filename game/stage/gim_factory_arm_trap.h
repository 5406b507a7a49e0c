#pragma once

#include <cstdint>

#include "game/stage/gim_base.h"

constexpr int32_t GIM_FACTORY_ARM_TRAP_TYPE = 40;
constexpr int32_t GIM_ARM_GROUP_SLOTS = 20;
// A new sector recycles only this far (strictly) from the last point.
constexpr float GIM_ARM_TRAP_ADVANCE_DISTANCE = 250.0f;

// The factory corridor's arm layout: a short ring of arm groups (four in
// layout mode 3, else two), each up to 20 arms (its children), filled for
// the sector fighter 0 will reach next. Whenever fighter 0 stands in a new
// sector more than 250 units from where the last recycling happened, the
// oldest group is cleared and refilled for the coming sector. Every
// placement moves the layout offset along z by the sector's step. Layout
// modes: 0 hanging arms with bombs, 1 sliding arms, 2 swinging arms in two
// random rows, 3 swinging arms of kind 2 without strike; another mode
// places nothing. Placed with two blocks: the base block (its world
// position) and {layout mode}. Draws nothing. Main thread only.
class CGimFactoryArmTrapCtrl : public CGimBase {
public:
    CGimFactoryArmTrapCtrl(ApTask* parent, SMxeRoot* root, SMxeEntityRecord* record);
    ~CGimFactoryArmTrapCtrl() override;

    void Main() override;

    bool IsNextSectorReached();
    void AdvanceGroups();
    // Fills the group for the sector (nothing for a null group or a
    // negative sector; the offset moves in every other case).
    void Populate(CGimBase** group, int32_t sector);
    // Deletes every arm the group holds and empties its slots.
    static void ClearGroup(CGimBase** group);

    int32_t GetStep() const { return m_Step; }
    int32_t GetLayoutMode() const { return m_LayoutMode; }
    int32_t GetCurrentSector() const { return m_CurrentSector; }
    int32_t GetGroupCount() const { return m_GroupCount; }
    // Group i of the ring (0 the oldest), or null.
    CGimBase** GetGroup(int32_t i) const;
    const xgVec3& GetLayoutOffset() const { return m_LayoutOffset; }
    const xgVec3& GetLastAdvancePoint() const { return m_LastAdvance; }
    int32_t GetSwingArmCount() const { return m_SwingArms; }

private:
    bool Fighter0Position(xgVec3* out) const;
    void PopulateHanging(CGimBase** group, int32_t sector);
    void PopulateSliding(CGimBase** group, int32_t sector);
    void PopulateSwinging(CGimBase** group, int32_t sector);

    void* m_Block1 = nullptr;
    int32_t m_Step = 0;
    int32_t m_LayoutMode = 0;
    int32_t m_CurrentSector = -1;
    xgVec3 m_LayoutOffset{0.0f, 0.0f, 0.0f, 0.0f};
    int32_t m_GroupCount = 2;
    CGimBase** m_Storage = nullptr;
    CGimBase*** m_Groups = nullptr;
    xgVec3 m_LastAdvance{0.0f, 0.0f, 0.0f, 0.0f};
    int32_t m_SwingArms = 0;
};
