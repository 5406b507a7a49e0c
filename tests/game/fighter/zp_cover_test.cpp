// The fighter at its base: pedal directions and the double press, leaving
// the base by pedal (side steps, back to the stand point, on along the
// chain), the jump and the slide to the next base, placement at the base
// and the base check of the input step when the current base has gone.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "game/app_frame_timer.h"
#include "game/collision/coll_stage.h"
#include "graphics/xg_math.h"
#include "tests/game/collision/coll_world_fixture.h"
#include "tests/game/stage/gim_fixture.h"

namespace {

using collfix::P;

constexpr int32_t kWindow = 10;  // double-press window, frames

// Records the actions that leave the base instead of installing states.
class CoverZp : public TestZp {
public:
    using TestZp::TestZp;
    void RequestMoveCurrent() override { actions.push_back(1); }
    void RequestMoveNext() override { actions.push_back(3); }
    void RequestSlideStart() override { actions.push_back(16); }
    void RequestJumpAttack() override { actions.push_back(24); }
    void RequestJumpDefense() override { actions.push_back(25); }
    void RequestSideStep() override { actions.push_back(29); }
    void RequestSideStepMove() override { actions.push_back(30); }
    void SetPedals(int8_t right, int8_t rightHeld, int8_t left, int8_t leftHeld) {
        SNetInput* in = GetInputRecord();
        in->pedalRight = right;
        in->pedalRightHeld = rightHeld;
        in->pedalLeft = left;
        in->pedalLeftHeld = leftHeld;
        CZp::UpdatePedalDirections();
    }
    void SetAimingFlag(int32_t value) { m_Aiming = value; }
    void SetBaseChangeEnable(int32_t value) { m_BaseChangeEnable = value; }
    int32_t Action() const { return actions.empty() ? 0 : actions.back(); }
    using CZp::LeaveMovingBase;
    std::vector<int32_t> actions;
};

class CoverTest : public GimTest {
protected:
    void SetUp() override {
        table.SetInt(0, CSD_DOUBLE_PRESS, kWindow);
        GimTest::SetUp();
        AppSetFixedFrameDelta(1.0f);
        AppEnableFixedFrameDelta();
        AppSetTimeScale(1.0f);
    }
    void TearDown() override {
        AppDisableFixedFrameDelta();
        GimTest::TearDown();
        m_Boxes.Clear();
    }
    TestCover* Cover(uint32_t id, int32_t type, const xgVec3& hide, const xgVec3& stand) {
        TestCover* cover = MakeCover();
        cover->Record(1, id, hide, stand).Type(type).At(hide.x, hide.y, hide.z);
        Register(cover);
        return cover;
    }
    // Three covers along x, 30 apart, hiding toward +z; the middle one has
    // the given type, its neighbours theirs.
    void Chain(int32_t prevType, int32_t type, int32_t nextType) {
        const int32_t types[3] = {prevType, type, nextType};
        for (uint32_t i = 0; i < 3; ++i) {
            const float x = 30.0f * float(i);
            Cover(i + 1, types[i], P(x, 0, 10), P(x, 0, 0));
        }
    }
    CoverZp* Fighter(int32_t baseId, int32_t coverSide, const xgVec3& at, int32_t floor = 0) {
        const SCharaModelDesc noModel{};
        CoverZp* zp = GameTaskCreate<CoverZp>(CCharaMgr::GetRootTask(), Participant(), noModel, nullptr);
        zp->Restart(SZpRestart{0, baseId, coverSide, floor, 0});
        zp->SetPosition(&at);
        return zp;
    }
    void AddBox(ToolCollPoint min, ToolCollPoint max) { m_Boxes.Add(min, max); }

private:
    collfix::StageBoxes m_Boxes;
};

TEST_F(CoverTest, PedalBytesGiveHeldAndPressedDirections) {
    struct Case {
        int8_t right, rightHeld, left, leftHeld;
        int32_t held, pressed;
    };
    const Case cases[] = {
        {0, 0, 0, 0, 2, 2},  // nothing
        {1, 1, 0, 0, 0, 0},  // right
        {0, 0, 1, 1, 1, 1},  // left
        {1, 1, 1, 1, 2, 2},  // both pressed and held: no direction
        {1, 0, 1, 0, 2, 2},  // both pressed
        {0, 1, 0, 1, 2, 2},  // both held
        {0, 1, 1, 0, 0, 1},  // right held, left pressed
    };
    CoverZp* zp = Fighter(0, 2, P(0, 0, 0));
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.right) << int(c.rightHeld) << int(c.left) << int(c.leftHeld));
        zp->SetPedals(c.right, c.rightHeld, c.left, c.leftHeld);
        EXPECT_EQ(zp->GetHeldDirection(), c.held);
        EXPECT_EQ(zp->GetPressedDirection(), c.pressed);
    }
}

TEST_F(CoverTest, ASecondPressOfTheSamePedalBelowTheWindowIsADoublePress) {
    struct Case {
        const char* name;
        bool firstLeft, secondLeft, bothSecond;
        int32_t gap;  // empty frames between the presses
        int32_t doublePress;
    };
    // After the first press the timer reads 1 + the empty frames.
    const Case cases[] = {
        {"just below the window", true, true, false, kWindow - 2, 1},
        {"exactly at the window", true, true, false, kWindow - 1, 2},
        {"the right pedal", false, false, false, 0, 0},
        {"the other pedal", true, false, false, 0, 2},
        {"both pedals", true, true, true, 0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CGimMgr::Clear();
        CoverZp* zp = Fighter(0, 2, P(0, 0, 0));
        zp->SetPedals(!c.firstLeft, 0, c.firstLeft, 0);
        EXPECT_EQ(zp->GetDoublePressDirection(), 2);
        for (int32_t i = 0; i < c.gap; ++i) zp->SetPedals(0, 0, 0, 0);
        zp->SetPedals(!c.secondLeft || c.bothSecond, 0, c.secondLeft, 0);
        EXPECT_EQ(zp->GetDoublePressDirection(), c.doublePress);
        if (c.doublePress != 2) EXPECT_FLOAT_EQ(zp->GetLastDoublePressInterval(), float(c.gap + 1));
        zp->SetPedals(0, 0, 0, 0);
        EXPECT_EQ(zp->GetDoublePressDirection(), 2);  // one frame only
    }
}

TEST_F(CoverTest, APedalLeavesTheBaseBySideStepMoveBackOrMoveOn) {
    struct Case {
        const char* name;
        int32_t prevType, nextType;
        int8_t right, rightHeld, left, leftHeld;
        float behind;    // the fighter this far behind the middle base's stand point (its side 1)
        int32_t action;  // 0: none
        int32_t coverSide;
    };
    const Case cases[] = {
        {"type 15 ahead, held", 0, 15, 0, 1, 0, 0, 0.0f, 29, 0},
        {"type 16 ahead, pressed", 0, 16, 1, 0, 0, 0, 0.0f, 30, 0},
        {"type 15 before a move back", 15, 0, 0, 0, 1, 0, 25.0f, 29, 1},
        {"held beats pressed", 16, 15, 0, 1, 1, 0, 0.0f, 29, 0},
        {"move on", 0, 0, 1, 0, 0, 0, 0.0f, 3, 0},
        {"toward the base, 25 away: back", 0, 0, 0, 0, 1, 0, 25.0f, 1, 2},
        {"toward the base, 20 away: on", 0, 0, 0, 0, 1, 0, 20.0f, 3, 1},
        {"both pressed", 15, 15, 1, 0, 1, 0, 0.0f, 0, 2},
        {"nothing pressed", 15, 15, 0, 0, 0, 0, 0.0f, 0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CGimMgr::Clear();
        Chain(c.prevType, 0, c.nextType);
        CoverZp* zp = Fighter(2, 2, P(30, 0, 0));
        zp->SetBase(2);  // the base stand position (30, 0, 0)
        const xgVec3 at = P(30.0f, 0, -c.behind);
        zp->SetPosition(&at);
        zp->SetPedals(c.right, c.rightHeld, c.left, c.leftHeld);
        EXPECT_EQ(zp->CheckBaseChange(), c.action != 0 ? 1 : 0);
        EXPECT_EQ(zp->Action(), c.action);
        EXPECT_EQ(zp->GetCoverSide(), c.coverSide);
    }
}

TEST_F(CoverTest, WithBaseChangeOffOrItsBaseGoneTheFighterStaysOrOnlyTheWalkFindsABase) {
    Chain(0, 0, 15);
    CoverZp* zp = Fighter(2, 2, P(30, 0, 0));
    zp->SetPedals(0, 1, 0, 0);
    zp->SetBaseChangeEnable(0);
    EXPECT_EQ(zp->CheckBaseChange(), 0);
    zp->SetBaseChangeEnable(1);
    zp->SetBase(9);  // no such base: no neighbours, nothing read through it
    EXPECT_EQ(zp->GetBase(), nullptr);
    EXPECT_EQ(zp->CheckBaseChange(), 0);
    EXPECT_TRUE(zp->actions.empty());
}

TEST_F(CoverTest, ADoublePressOnTheCoverSideJumpsOrSlides) {
    struct Case {
        const char* name;
        int32_t type, nextType, coverSide, aiming;
        int32_t action;
    };
    const Case cases[] = {
        {"aiming", 0, 0, 0, 1, 24},
        {"not aiming", 0, 0, 0, 0, 25},
        {"two type-20 bases", 20, 20, 0, 1, 16},
        {"type 20 then another", 20, 0, 0, 0, 25},
        {"the other side", 0, 0, 1, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CGimMgr::Clear();
        Chain(0, c.type, c.nextType);
        CoverZp* zp = Fighter(2, c.coverSide, P(35, 0, 0));  // on side 0 of the middle base
        zp->SetAimingFlag(c.aiming);
        zp->SetPedals(1, 0, 0, 0);
        EXPECT_EQ(zp->CheckJumpToNextBase(), 0);  // a single press
        zp->SetPedals(1, 0, 0, 0);
        EXPECT_EQ(zp->CheckJumpToNextBase(), c.action != 0 ? 1 : 0);
        EXPECT_EQ(zp->Action(), c.action);
    }
}

TEST_F(CoverTest, PlacementFacesTheHidePointSnapsToTheFloorAndStaysOffWalls) {
    struct Case {
        const char* name;
        int32_t type;
        bool floor, wall;
        xgVec3 at;
        int32_t yaw, turnMode;
    };
    const int32_t facing = xgAtan2(0.0f, 10.0f);  // stand (0, 5, 0) toward hide (0, 5, 10)
    const Case cases[] = {
        {"no floor: height 0 + lift", 13, false, false, P(0, 2, 0), facing, 0},
        {"on a floor", 13, true, false, P(0, 3, 0), facing, 0},
        {"group A turns away", 19, false, false, P(0, 2, 0), (facing - 0x8000) & 0xFFFF, 0},
        {"group B, mode 1", 18, false, false, P(0, 2, 0), facing, 1},
        // A wall 6 in front, the clearance 10: pushed 4 back.
        {"a wall within clearance", 13, false, true, P(0, 2, -4), facing, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CGimMgr::Clear();
        CCollStage::Clear(31);
        if (c.floor) AddBox({-50, -5, -50}, {50, 1, 50});
        if (c.wall) AddBox({-50, -5, 6}, {50, 20, 8});
        Cover(1, c.type, P(0, 5, 10), P(0, 5, 0));
        CoverZp* zp = Fighter(1, 2, P(40, 0, 40));
        zp->RequestAction(7);
        xgVec3 at;
        zp->CalcPosition(&at);
        EXPECT_NEAR(at.x, c.at.x, 1e-3f);
        EXPECT_NEAR(at.y, c.at.y, 1e-3f);
        EXPECT_NEAR(at.z, c.at.z, 1e-3f);
        EXPECT_EQ(zp->GetBaseYaw(), c.yaw);
        EXPECT_EQ(zp->GetMover()->GetYaw(), c.yaw);
        EXPECT_EQ(zp->GetBaseTurnMode(), c.turnMode);
        EXPECT_NEAR(zp->GetBaseStandWorld().z, c.at.z, 1e-3f);
    }
}

TEST_F(CoverTest, WithoutAFloorTheStandPointKeepsItsPlaceAtHeightZeroPlusTheLift) {
    Cover(1, 13, P(30, 5, 10), P(30, 5, -6));
    CoverZp* zp = Fighter(1, 2, P(0, 0, 0));
    zp->RequestAction(7);
    xgVec3 at;
    zp->CalcPosition(&at);
    EXPECT_NEAR(at.x, 30.0f, 1e-3f);
    EXPECT_NEAR(at.y, 2.0f, 1e-3f);
    EXPECT_NEAR(at.z, -6.0f, 1e-3f);
}

TEST_F(CoverTest, TheRestartTakesTheStandPointUnsnappedAndTheRefreshFollowsBaseTracking) {
    Cover(1, 18, P(0, 5, 10), P(0, 5, 0));
    Cover(2, 13, P(30, 5, 10), P(30, 5, 0));
    CoverZp* zp = Fighter(1, 2, P(40, 0, 40));
    zp->RequestAction(45);
    xgVec3 at;
    zp->CalcPosition(&at);
    EXPECT_NEAR(at.y, 5.0f, 1e-3f);  // no floor snap, no lift
    EXPECT_NEAR(at.z, 0.0f, 1e-3f);
    EXPECT_EQ(zp->GetBaseTurnMode(), 1);  // group B
    EXPECT_NEAR(zp->GetBaseStandWorld().y, 5.0f, 1e-3f);
    // The restart turned base tracking off: the refresh and SetBase keep the base.
    zp->SetBase(2);
    zp->RequestAction(63);
    EXPECT_EQ(zp->GetCurrentBaseId(), 1);
}

TEST_F(CoverTest, TheInputStepTakesTheNearestBaseWhenTheCurrentOneIsGone) {
    Chain(0, 0, 0);
    CoverZp* zp = Fighter(7, 2, P(58, 0, 0));
    ASSERT_EQ(zp->GetBase(), nullptr);
    zp->Prepare();
    EXPECT_EQ(zp->GetCurrentBaseId(), 3);
    EXPECT_NEAR(zp->GetBaseStandWorld().x, 60.0f, 1e-3f);
    // Placement without a base leaves the fighter where it is.
    CGimMgr::Clear();
    zp->RequestAction(7);
    xgVec3 at;
    zp->CalcPosition(&at);
    EXPECT_NEAR(at.x, 58.0f, 1e-3f);
}

// The ship's deck carries the fighter and its cover together: the stand
// position the fighter waits at and returns to moves with the deck, so a
// fighter that stands still on it has not strayed from its base.
TEST_F(CoverTest, TheBaseStandPositionRidesTheFightersMovingFloor) {
    constexpr int32_t kDeck = 3;
    Cover(1, 13, P(0, 0, 10), P(0, 0, 0));
    CoverZp* zp = Fighter(1, 2, P(40, 0, 40), kDeck);
    zp->RequestAction(7);
    const xgVec3 placed = zp->GetBaseStandWorld();
    xgMatrix deck;
    xgMatrixUnit(&deck);
    const xgVec3 swayed{0.0f, -5.2f, 119.8f, 1.0f};
    xgMatrixSetTranslation(&deck, &swayed);
    xgMatrixRotateXYZSelf(&deck, 1820, 0, 0);
    CCharaMgr::SetBaseMatrix(kDeck, &deck);
    xgVec3 at;
    zp->CalcPosition(&at);
    const xgVec3 stand = zp->GetBaseStandWorld();
    EXPECT_NEAR(stand.x, at.x, 1e-3f);
    EXPECT_NEAR(stand.y, at.y, 1e-3f);
    EXPECT_NEAR(stand.z, at.z, 1e-3f);
    EXPECT_GT(stand.z - placed.z, 100.0f);
    // Waiting in cover with the move-target request set: no run back.
    zp->CheckBaseWait();
    EXPECT_EQ(zp->Action(), 0);
    zp->SetAimingFlag(0);
    EXPECT_EQ(zp->CheckReturnToCover(), 1);
    EXPECT_NE(zp->Action(), 1);
    // Stepping off the deck keeps the stand position where it is in the world.
    zp->LeaveMovingBase();
    const xgVec3 off = zp->GetBaseStandWorld();
    EXPECT_NEAR(off.x, stand.x, 1e-3f);
    EXPECT_NEAR(off.y, stand.y, 1e-3f);
    EXPECT_NEAR(off.z, stand.z, 1e-3f);
    xgMatrixUnit(&deck);
    CCharaMgr::SetBaseMatrix(kDeck, &deck);
}

}  // namespace
