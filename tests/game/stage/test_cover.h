#pragma once

#include <cstring>
#include <utility>
#include <vector>

#include "game/stage/entity_loader.h"
#include "game/stage/gim_hide_base.h"
#include "game/stage/gim_mgr.h"
#include "tools/mxe_writer.h"

// The stand-in for the concrete covers. Placement form: with two parameter
// blocks (the base block and the hide record) it takes its position from
// the base block and its hide type from the record's word 44. Child form:
// its own base block and hide record, set by the test.
class TestCover : public CGimHideBase {
public:
    TestCover(ApTask* parent, SMxeRoot* root, SMxeEntityRecord* record) : CGimHideBase(parent, root, record) {
        if (!TakePlacementBlocks(2)) return;
        float p[3];
        std::memcpy(p, static_cast<uint8_t*>(m_Params) + 64, sizeof p);  // the block's position
        m_Position = xgVec3{p[0], p[1], p[2], 1.0f};
        SetHideType(HideWord(GIM_HIDE_TYPE));
    }
    explicit TestCover(ApTask* parent) : CGimHideBase(parent) {
        m_Params = m_Block;
        SetWord(m_Block, GIM_PARAM_ACTIVE, 1);
    }

    // Slot, id and points of the own record (taken as a placement record is).
    TestCover& Record(int32_t slot, uint32_t id, const xgVec3& hide, const xgVec3& stand) {
        std::memcpy(m_Record + GIM_HIDE_POINT, &hide, 12);
        std::memcpy(m_Record + GIM_HIDE_STAND_POINT, &stand, 16);
        SetWord(m_Record, GIM_HIDE_SLOT, slot);
        SetWord(m_Record, GIM_HIDE_ID, int32_t(id));
        SetHideRecord(m_Record);
        return *this;
    }
    void TakeRecord(void* record) { SetHideRecord(record); }
    // A shot target of the test's that counts as one of the cover's parts
    // (the covers' own colliders come from banks).
    TestCover& OwnPart(uint32_t key) {
        m_PartKey = key;
        return *this;
    }
    int32_t OwnsPart(uint32_t id) override { return (m_PartKey != 0 && id == m_PartKey) || CGimHideBase::OwnsPart(id); }
    TestCover& Chain(int32_t slot, uint32_t id) { return Record(slot, id, xgVec3{0, 0, 0, 0}, xgVec3{0, 0, 0, 1}); }
    TestCover& Active(int32_t active) {
        SetWord(m_Block, GIM_PARAM_ACTIVE, active);
        return *this;
    }
    TestCover& At(float x, float y, float z) {
        m_Position = xgVec3{x, y, z, 1.0f};
        return *this;
    }
    TestCover& Type(int32_t type) {
        SetHideType(type);
        return *this;
    }

private:
    static void SetWord(uint8_t* block, uint32_t offset, int32_t v) { std::memcpy(block + offset, &v, 4); }
    uint32_t m_PartKey = 0;
    alignas(4) uint8_t m_Block[GIM_PARAM_BLOCK_SIZE] = {};
    alignas(4) uint8_t m_Record[GIM_HIDE_RECORD_SIZE] = {};
};

// A placement file of covers: each a base block and a hide record, under
// the class name of the bare hide position (whose class takes three blocks
// and refuses these two, so the loader creates nothing for it).
inline std::vector<uint8_t> CoverFile(const std::vector<std::pair<ToolMxeBaseBlock, ToolMxeHideRecord>>& covers) {
    ToolMxeWriter w;
    for (const auto& [base, hide] : covers) {
        const uint32_t b0 = w.AddDefinition(ToolMxeBaseBlockBytes(base));
        const uint32_t b1 = w.AddDefinition(ToolMxeHideRecordBytes(hide));
        w.AddEntity("CGimHidePosition", {b0, b1});
    }
    return w.Bytes();
}
// Loads the file with a loader under root and makes a test cover of
// every record as the factory makes a gimmick: constructed under the
// loader from the placement records, then registered.
inline std::vector<TestCover*> LoadTestCovers(ApTask* root, const std::vector<uint8_t>& bytes) {
    std::vector<TestCover*> covers;
    CEntityLoader* loader = GameTaskCreate<CEntityLoader>(root);
    if (!loader || !loader->LoadBytes("covers.mxe", bytes.data(), bytes.size())) return covers;
    SMxeEntityList* list = loader->GetRoot()->entities.Get();
    for (uint32_t i = 0; i < list->count; ++i) {
        TestCover* cover = GameTaskCreate<TestCover>(loader, loader->GetRoot(), &list->records.Get()[i]);
        CGimMgr::Register(cover);
        covers.push_back(cover);
    }
    return covers;
}
