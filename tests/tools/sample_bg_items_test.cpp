#include <gtest/gtest.h>

#include <set>

#include "game/stage/bg_tables.h"
#include "game/stage/gim_bg_part.h"
#include "tools/bank_writer.h"
#include "tools/sample_stage_banks.h"

namespace {

// Every model a stage table list names for a bank lands in a model entry of
// that bank's sample assembly, and no model entry sits on a collision entry
// the background reads.
TEST(SampleStageBanks, TheBackgroundsModelsAndMeshesHaveTheirOwnEntries) {
    const std::pair<int32_t, std::vector<BgList>> banks[] = {{475, {}},
                                                             {470, {}},
                                                             {467, {}},
                                                             {477, {}},
                                                             {472, {BgList::JapanShort}},
                                                             {464, {BgList::BossA, BgList::BossB}},
                                                             {469, {BgList::Factory1500, BgList::FactoryFour}},
                                                             {474, {BgList::ShipNoDoor}},
                                                             {490, {}}};
    for (const auto& [bank, variants] : banks) {
        SCOPED_TRACE(bank);
        ASSERT_TRUE(ToolIsSampleStageBank(bank));
        ToolBankAssembly a;
        ASSERT_TRUE(ToolAddStageGimmickItems(bank, &a));
        ASSERT_TRUE(ToolAddStageBackgroundItems(bank, &a));
        std::vector<const SBgModelRec*> lists(variants.size());
        for (size_t i = 0; i < variants.size(); ++i) lists[i] = BgGetModelList(variants[i]);
        std::set<int32_t> meshes;
        for (int32_t kind = 0; kind < BG_STAGE_KINDS; ++kind) {
            const SBgStageRow* row = BgGetDefaultStageRow(kind);
            if (row->bank != bank) continue;
            lists.push_back(row->models);
            const SBgCollLists* c = BgGetDefaultCollLists(kind);
            for (const int32_t* list : {c->group1, c->group4, c->group8, c->shot})
                for (int32_t i = 0; i < BG_LIST_MAX && list[i] != -1; ++i) meshes.insert(list[i]);
            if (c->area != -1) meshes.insert(c->area);
        }
        for (const SBgModelRec* list : lists) {
            for (int32_t i = 0; list[i].entry != -1; ++i) {
                const int32_t entry = a.ModelEntry(list[i].entry);
                EXPECT_GE(entry, 0) << list[i].name;
                EXPECT_EQ(meshes.count(entry), 0u) << list[i].name;
            }
        }
        ToolBankWriter writer;
        EXPECT_TRUE(a.Write(&writer, true));
    }
}

TEST(SampleStageBanks, TheFactoryBankHoldsEveryFloorPart) {
    ToolBankAssembly a;
    ASSERT_TRUE(ToolAddStageGimmickItems(469, &a));
    ASSERT_TRUE(ToolAddStageBackgroundItems(469, &a));
    for (int32_t part = 0; part < GIM_BG_PART_COUNT; ++part) EXPECT_GE(a.ModelEntry(GimBgPartRow(part)->model), 0);
    for (int32_t variant = 0; variant < 6; ++variant) EXPECT_GE(a.ModelEntry(GimBgPieceRow(variant)->model), 0);
}

}  // namespace
