// The factory arm trap controller on a built factory background: the
// groups it fills per layout mode and sector, the offset's steps, the ring
// of two or four groups, and recycling by sector and distance.
#include <cmath>
#include <set>

#include "game/stage/bg_ctrl.h"
#include "game/stage/entity_loader.h"
#include "game/stage/gim_arm_bomb.h"
#include "game/stage/gim_factory_arm.h"
#include "game/stage/gim_factory_arm_trap.h"
#include "graphics/xg_math.h"
#include "tests/game/stage/bg_fixture.h"
#include "tools/sample_placements.h"

namespace {

class ArmTrapTest : public BgTest {
protected:
    void SetUp() override {
        BgTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(UseBank(469));
        xgSrand(7);
        xgSetRandState(11, 0);
    }
    CGimFactoryArmTrapCtrl* MakeCtrl(int32_t mode) {
        return dynamic_cast<CGimFactoryArmTrapCtrl*>(PlaceEntity(
            "CGimFactoryArmTrapCtrl", {ToolMxeBaseBlockBytes(ToolMxeBaseBlock{}), ToolMxeArmTrapBlockBytes({mode})}));
    }
    static int32_t Filled(CGimBase** group) {
        int32_t n = 0;
        for (int32_t i = 0; i < GIM_ARM_GROUP_SLOTS; ++i) n += group[i] ? 1 : 0;
        return n;
    }
    TestZp* Fighter(float x, float z) {
        if (!zp) zp = MakeZp();
        const xgVec3 at{x, 0.0f, z, 1.0f};
        zp->SetPosition(&at);
        return zp;
    }
    TestZp* zp = nullptr;
};

TEST_F(ArmTrapTest, ModeZeroFillsTwelveSlotsWithBombsByTheSlotTableThreeAtTheBareOffset) {
    for (int32_t sector : {0, 1}) {
        SCOPED_TRACE(sector);
        CGimFactoryArmTrapCtrl* ctrl = MakeCtrl(0);
        ASSERT_NE(ctrl, nullptr);
        CGimBase** group = ctrl->GetGroup(1);
        ASSERT_NE(group, nullptr);
        ctrl->Populate(group, sector);
        EXPECT_EQ(Filled(group), 12);
        int32_t bare = 0;
        for (int32_t slot = 0; slot < 12; ++slot) {
            auto* arm = dynamic_cast<CGimFactoryArm*>(group[slot]);
            ASSERT_NE(arm, nullptr);
            const SGimFactoryArmDesc& d = arm->GetDesc();
            bare += d.position.x == 0.0f && d.position.y == 0.0f && d.position.z == 0.0f ? 1 : 0;
            EXPECT_EQ(d.model, 52);
            EXPECT_EQ(d.motion, 62);
            EXPECT_FLOAT_EQ(d.triggerRadius, 200.0f);
            EXPECT_EQ(d.loadKind, slot == 3 || slot == 7 || slot == 10 ? 2 : 1) << slot;
            EXPECT_EQ(d.loadHp, 40);
            EXPECT_EQ(d.loadBlastDamage, 300);
            ASSERT_NE(arm->GetLoad(), nullptr);
            EXPECT_EQ(arm->GetParent(), ctrl);
        }
        EXPECT_EQ(bare, 3);
        EXPECT_EQ(dynamic_cast<CGimFactoryArm*>(group[0])->GetDesc().position.z, 10.0f);
        EXPECT_FLOAT_EQ(ctrl->GetLayoutOffset().z, -500.0f);
        ctrl->GetParent()->Kill();
        stepper.Step();
    }
}

// A record of one parameter block makes a working controller in the
// hanging-arm mode at block 0's position; without one or two blocks it
// stands at the origin.
TEST_F(ArmTrapTest, ARecordOfOneBlockMakesAHangingArmController) {
    ToolMxeBaseBlock base{};
    base.worldPosition[0] = 35.0f;
    base.worldPosition[1] = 10.0f;
    base.worldPosition[2] = -1000.0f;
    struct Case {
        const char* name;
        std::vector<std::vector<uint8_t>> blocks;
        float x;
    };
    const Case cases[] = {{"one block", {ToolMxeBaseBlockBytes(base)}, 35.0f},
                          {"three blocks",
                           {ToolMxeBaseBlockBytes(base), ToolMxeArmTrapBlockBytes({1}), ToolMxeArmTrapBlockBytes({1})},
                           0.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* ctrl = dynamic_cast<CGimFactoryArmTrapCtrl*>(PlaceEntity("CGimFactoryArmTrapCtrl", c.blocks));
        ASSERT_NE(ctrl, nullptr);
        EXPECT_EQ(ctrl->GetLayoutMode(), 0);
        EXPECT_EQ(ctrl->GetGroupCount(), 2);
        EXPECT_FLOAT_EQ(ctrl->GetPosition()->x, c.x);
        EXPECT_EQ(CGimMgr::FindByType(GIM_FACTORY_ARM_TRAP_TYPE), ctrl);
        CGimBase** group = ctrl->GetGroup(1);
        ASSERT_NE(group, nullptr);
        ctrl->Populate(group, 0);
        EXPECT_EQ(Filled(group), 12);
        ctrl->GetParent()->Kill();
        stepper.Step();
    }
}

TEST_F(ArmTrapTest, EveryPlacementMovesTheOffsetAndLaterArmsStandAtIt) {
    CGimFactoryArmTrapCtrl* ctrl = MakeCtrl(0);
    ASSERT_NE(ctrl, nullptr);
    ctrl->Populate(ctrl->GetGroup(0), 2);  // sector 2: every point at the offset
    for (int32_t slot = 0; slot < 12; ++slot) {
        auto* arm = dynamic_cast<CGimFactoryArm*>(ctrl->GetGroup(0)[slot]);
        ASSERT_NE(arm, nullptr);
        EXPECT_FLOAT_EQ(arm->GetDesc().position.z, 0.0f);
    }
    ctrl->Populate(ctrl->GetGroup(1), 3);
    auto* first = dynamic_cast<CGimFactoryArm*>(ctrl->GetGroup(1)[0]);
    ASSERT_NE(first, nullptr);
    EXPECT_FLOAT_EQ(first->GetDesc().position.z, 200.0f - 500.0f);
    EXPECT_EQ(first->GetDesc().model, 53);
    EXPECT_EQ(first->GetDesc().motion, 63);
    EXPECT_FLOAT_EQ(ctrl->GetLayoutOffset().z, -1000.0f);
    // Refilling a group replaces its arms.
    ctrl->Populate(ctrl->GetGroup(1), 3);
    EXPECT_EQ(Filled(ctrl->GetGroup(1)), 12);
    int32_t arms = 0;
    for (ApTask* child = ctrl->GetFirstChild(); child; child = child->GetNext())
        arms += dynamic_cast<CGimFactoryArm*>(child) && !child->IsKilled() ? 1 : 0;
    EXPECT_EQ(arms, 24);
    // A null group or a negative sector: nothing, not even the offset.
    ctrl->Populate(nullptr, 1);
    ctrl->Populate(ctrl->GetGroup(0), -1);
    EXPECT_FLOAT_EQ(ctrl->GetLayoutOffset().z, -1500.0f);
}

TEST_F(ArmTrapTest, SwingingModesPlaceNothingOnSectorsZeroAndOneButStillStepTheOffset) {
    for (int32_t mode : {2, 3, 4, -1}) {
        for (int32_t sector : {0, 1, 2, 3}) {
            if (mode >= 2 && mode <= 3 && sector >= 2) continue;
            SCOPED_TRACE(testing::Message() << mode << " " << sector);
            CGimFactoryArmTrapCtrl* ctrl = MakeCtrl(mode);
            ASSERT_NE(ctrl, nullptr);
            ctrl->Populate(ctrl->GetGroup(0), sector);
            EXPECT_EQ(Filled(ctrl->GetGroup(0)), 0);
            EXPECT_FLOAT_EQ(ctrl->GetLayoutOffset().z, -500.0f);
            ctrl->GetParent()->Kill();
            stepper.Step();
        }
    }
}

TEST_F(ArmTrapTest, ModeThreeKeepsFourGroupsTheOthersTwo) {
    for (int32_t mode : {0, 1, 2, 3, 4, -1}) {
        CGimFactoryArmTrapCtrl* ctrl = MakeCtrl(mode);
        ASSERT_NE(ctrl, nullptr);
        EXPECT_EQ(ctrl->GetGroupCount(), mode == 3 ? 4 : 2) << mode;
        EXPECT_EQ(ctrl->GetTypeId(), GIM_FACTORY_ARM_TRAP_TYPE);
        EXPECT_NE(ctrl->GetGroup(ctrl->GetGroupCount() - 1), nullptr);
        EXPECT_EQ(ctrl->GetGroup(ctrl->GetGroupCount()), nullptr);
    }
}

TEST_F(ArmTrapTest, ModeThreeSwingsKindTwoEverywhereWithoutStrikeOrGuide) {
    CGimFactoryArmTrapCtrl* ctrl = MakeCtrl(3);
    ctrl->Populate(ctrl->GetGroup(0), 3);
    for (int32_t i = 0; i < 8; ++i) {
        auto* arm = dynamic_cast<CGimFactoryArmSwing*>(ctrl->GetGroup(0)[i]);
        ASSERT_NE(arm, nullptr);
        const SGimFactoryArmSwingDesc& d = arm->GetDesc();
        EXPECT_EQ(d.model, 47);
        EXPECT_EQ(d.motion, 56);
        EXPECT_EQ(d.loop, 1);
        EXPECT_EQ(d.strikeEffect, -1);
        EXPECT_FLOAT_EQ(d.triggerRadius, 300.0f);
        EXPECT_LT(d.guideDelay, 0.0f);
        EXPECT_EQ(d.yaw, i < 4 ? 0 : 32768);
        EXPECT_FLOAT_EQ(d.position.x, i < 4 ? 133.08f : -133.08f);
    }
    EXPECT_EQ(ctrl->GetSwingArmCount(), 0);
}

// Over many seeds mode 2 uses only its two kind rows, and only the
// controller's first swinging arm has a guide.
TEST_F(ArmTrapTest, ModeTwoDrawsOneOfTwoKindRowsAndGuidesOnlyItsFirstArm) {
    const std::vector<int32_t> rowA = {0, 1, 0, 1, 0, 1, 0, 1}, rowB = {0, 1, 1, 1, 0, 1, 1, 1};
    std::set<std::vector<int32_t>> seen;
    for (uint32_t seed = 1; seed <= 12; ++seed) {
        xgSetRandState(seed, 0);
        CGimFactoryArmTrapCtrl* ctrl = MakeCtrl(2);
        ASSERT_NE(ctrl, nullptr);
        for (int32_t pass = 0; pass < 2; ++pass) {
            ctrl->Populate(ctrl->GetGroup(pass), 2);
            std::vector<int32_t> kinds;
            for (int32_t i = 0; i < 8; ++i) {
                auto* arm = dynamic_cast<CGimFactoryArmSwing*>(ctrl->GetGroup(pass)[i]);
                ASSERT_NE(arm, nullptr);
                const SGimFactoryArmSwingDesc& d = arm->GetDesc();
                const int32_t kind = d.model == 48 ? 0 : d.model == 50 ? 1 : -1;
                kinds.push_back(kind);
                EXPECT_EQ(d.strikeEffect, 0);
                EXPECT_FLOAT_EQ(d.triggerRadius, kind == 0 ? 150.0f : 130.0f);
                const bool first = pass == 0 && i == 0;
                EXPECT_FLOAT_EQ(d.guideDelay, first ? 140.0f : -1.0f);
                EXPECT_FLOAT_EQ(d.guideTime, first ? 100.0f : 0.0f);
            }
            EXPECT_TRUE(kinds == rowA || kinds == rowB);
            seen.insert(kinds);
        }
        EXPECT_EQ(ctrl->GetSwingArmCount(), 16);
        ctrl->GetParent()->Kill();
        stepper.Step();
    }
    EXPECT_EQ(seen.size(), 2u);
}

TEST_F(ArmTrapTest, ModeOneMakesThreeSlidingArmsEndingAtOneOfTheTwoRails) {
    CGimFactoryArmTrapCtrl* ctrl = MakeCtrl(1);
    ctrl->Populate(ctrl->GetGroup(0), 0);
    EXPECT_EQ(Filled(ctrl->GetGroup(0)), 3);
    for (int32_t slot = 0; slot < 3; ++slot) {
        auto* arm = dynamic_cast<CGimFactoryArmSlide*>(ctrl->GetGroup(0)[slot]);
        ASSERT_NE(arm, nullptr);
        const SGimFactoryArmDesc& d = arm->GetDesc();
        EXPECT_TRUE(d.endPosition.x == 35.0f || d.endPosition.x == 55.0f);
        EXPECT_FLOAT_EQ(d.endPosition.z, d.position.z);
        EXPECT_FLOAT_EQ(d.slideTime, 60.0f);
        EXPECT_FLOAT_EQ(d.slideTriggerRadius, 300.0f);
        EXPECT_EQ(d.loadKind, 1);
    }
}

// The first placement waits for fighter 0 in a factory sector; recycling
// needs a new sector and more than 250 from the last point, which starts at
// the origin. Versus play: factory sectors 0-3 centred at z 500, 0, -500
// and -1000.
TEST_F(ArmTrapTest, RecyclingNeedsANewSectorAndMoreThan250FromTheLastPoint) {
    GameState::SetByte(SHARED_PLAY_KIND, 1);
    ASSERT_NE(MakeBuilt(6), nullptr);
    CGimFactoryArmTrapCtrl* ctrl = MakeCtrl(0);
    ASSERT_NE(ctrl, nullptr);
    stepper.Step(3);
    EXPECT_EQ(ctrl->GetStep(), 1);  // no fighter 0
    Fighter(0.0f, 900.0f);          // outside every sector
    stepper.Step(2);
    EXPECT_EQ(ctrl->GetStep(), 1);
    Fighter(0.0f, 500.0f);
    stepper.Step();
    ASSERT_EQ(ctrl->GetStep(), 2);
    EXPECT_EQ(ctrl->GetCurrentSector(), 0);
    EXPECT_EQ(Filled(ctrl->GetGroup(1)), 12);  // the newest group, for sector 1
    EXPECT_EQ(Filled(ctrl->GetGroup(0)), 0);
    EXPECT_FLOAT_EQ(ctrl->GetLayoutOffset().z, -1000.0f);
    CGimBase* newest = ctrl->GetGroup(1)[0];
    stepper.Step(5);
    EXPECT_EQ(ctrl->GetGroup(1)[0], newest);  // same sector: nothing
    Fighter(0.0f, 0.0f);                      // sector 1, but at the origin
    stepper.Step(3);
    EXPECT_EQ(ctrl->GetGroup(1)[0], newest);
    EXPECT_EQ(ctrl->GetCurrentSector(), 0);
    Fighter(0.0f, -500.0f);  // sector 2, 500 away: the ring turns
    stepper.Step();
    EXPECT_EQ(ctrl->GetCurrentSector(), 2);
    EXPECT_EQ(ctrl->GetGroup(0)[0], newest);
    EXPECT_EQ(Filled(ctrl->GetGroup(1)), 12);  // refilled for sector 3
    EXPECT_EQ(dynamic_cast<CGimFactoryArm*>(ctrl->GetGroup(1)[0])->GetDesc().model, 53);
    EXPECT_FLOAT_EQ(ctrl->GetLastAdvancePoint().z, -500.0f);
    EXPECT_FLOAT_EQ(ctrl->GetLayoutOffset().z, -1500.0f);
    CGimBase* refilled = ctrl->GetGroup(1)[0];
    stepper.Step(3);
    EXPECT_EQ(ctrl->GetGroup(1)[0], refilled);
    // Back in sector 1, 500 from the last point: the oldest goes again.
    Fighter(0.0f, 0.0f);
    stepper.Step();
    EXPECT_EQ(ctrl->GetGroup(0)[0], refilled);
    EXPECT_EQ(ctrl->GetCurrentSector(), 1);
}

// The sample factory file on a built factory background: as fighter 0
// walks the corridor toward -z, each new sector refills the oldest group,
// so two groups of twelve arms always lie ahead.
TEST_F(ArmTrapTest, TheFactoryFileFillsTheCorridorAsFighterZeroWalks) {
    GameState::SetByte(SHARED_PLAY_KIND, 1);
    ASSERT_NE(MakeBuilt(6), nullptr);
    m_PlacedFiles.push_back(ToolSampleMxeFile("mid_8_01_zp01.mxe"));
    CEntityLoader* loader = GameTaskCreate<CEntityLoader>(root);
    ASSERT_NE(loader, nullptr);
    ASSERT_TRUE(loader->LoadBytes("mid_8_01_zp01.mxe", m_PlacedFiles.back().data(), m_PlacedFiles.back().size()));
    CGimFactoryArmTrapCtrl* ctrl = nullptr;
    for (ApTask* child = loader->GetFirstChild(); child; child = child->GetNext())
        if (auto* c = dynamic_cast<CGimFactoryArmTrapCtrl*>(child)) ctrl = c;
    ASSERT_NE(ctrl, nullptr);
    EXPECT_EQ(CGimMgr::FindByType(GIM_FACTORY_ARM_TRAP_TYPE), ctrl);
    int32_t recycled = 0;
    CGimBase* newest = nullptr;
    // (Steps that never land exactly on a sector border, which lies in none.)
    for (float z = 601.0f; z >= -1100.0f; z -= 6.0f) {
        Fighter(0.0f, z);
        stepper.Step();
        if (ctrl->GetStep() == 2 && ctrl->GetGroup(1)[0] != newest) {
            newest = ctrl->GetGroup(1)[0];
            ++recycled;
        }
    }
    // The first placement (in sector 0), then sectors 2 and 3: sector 1
    // lies within 250 of the origin, where the first recycling is measured.
    EXPECT_EQ(recycled, 3);
    EXPECT_EQ(ctrl->GetCurrentSector(), 3);
    int32_t arms = 0;
    for (ApTask* child = ctrl->GetFirstChild(); child; child = child->GetNext())
        arms += dynamic_cast<CGimFactoryArm*>(child) && !child->IsKilled() ? 1 : 0;
    EXPECT_EQ(arms, 24);
    EXPECT_FLOAT_EQ(ctrl->GetLayoutOffset().z, -2000.0f);
}

}  // namespace
