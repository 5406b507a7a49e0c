#pragma once

#include <cmath>
#include <vector>

#include "game/app_frame_timer.h"
#include "game/collision/coll_stage.h"
#include "game/stage/gim_mgr.h"
#include "tests/game/collision/coll_world_fixture.h"
#include "tests/game/fighter/fighter_model_fixture.h"
#include "tests/game/stage/test_cover.h"

// The state stand-in at covers: it records its reload requests (the reload
// states come later) and lets the test set what the start handlers, the
// gun step, the area test and the route planner would have left.
class CoverStateZp : public StateZp {
public:
    using StateZp::StateZp;
    void RequestReload(int32_t mode) override { reloads.push_back(mode); }
    // The table-hide record, when set, in place of the table's.
    const SZpMotionLength* GetHideTableMotion() override {
        return tableMotion ? tableMotion : CZp::GetHideTableMotion();
    }
    const SZpMotionLength* tableMotion = nullptr;
    void SetMoveTargetRequest(int32_t value) { m_MoveTargetRequest = value; }
    void SetAimRegion(int32_t region) { m_AimRegion = region; }
    void SetStateFlag(int32_t value) { m_StateFlag = value; }
    void SetCoverSide(int32_t side) { m_CoverSide = side; }
    void SetTimeLimit(float limit) { m_StateTimeLimit = limit; }
    void SetPathDistance(float distance) { m_PathDistance = distance; }
    // Marks the run as going somewhere far off; `RoutePlannedFromHere` then
    // tells whether the route was reset (its target is where the fighter stands).
    void SetFarMoveTarget() {
        const xgVec3 far{900.0f, 0.0f, 900.0f, 1.0f};
        SetMoveTarget(&far);
    }
    bool RoutePlannedFromHere() {
        xgVec3 target, here;
        GetMoveTarget(&target);
        CalcPosition(&here);
        return std::fabs(target.x - here.x) < 1e-3f && std::fabs(target.z - here.z) < 1e-3f;
    }
    void SetSteerPoint(const xgVec3& p) { m_SteerPoint = p; }
    void SetDoublePress(int32_t direction) { m_PedalDouble = direction; }
    void SetPressed(int32_t direction) { m_PedalPressed = direction; }
    void SetZoomHeldFlag(int32_t value) { m_ZoomHeld = value; }
    void SetArea(int32_t code) {
        m_AreaCodes.Clear();
        if (code != 0) m_AreaCodes.Append(code);
    }
    // The action machine's pending record: what a check asked for.
    const char* Pending() const { return m_ActionMachine.GetPending().name; }
    bool NothingPending() const { return m_ActionMachine.GetPending().id == 0; }
    // The queue: entry 1 is the head (entry 0 the record last taken).
    const char* Queued(int32_t i) const { return m_ActionMachine.GetQueued(i).name; }
    std::vector<int32_t> reloads;
};

// Fighters of the sample model at covers of their slot (1) over the stage
// world, with the gimmick manager under the test's root task. Motions:
// kLong runs 0..100, kShort 0..10 frames.
class CoverStateTest : public ModelFighterTest {
protected:
    static constexpr int32_t kMagazine = 6;
    static constexpr SMotionRef kLong{1, SAMPLE_SHARED_BANK, SAMPLE_MOTION_EXTRA};
    static constexpr SMotionRef kShort{1, SAMPLE_SHARED_BANK, SAMPLE_MOTION_EXTRA + 1};

    void SetUp() override {
        extraMotionLengths = {100.0f, 10.0f};
        ModelFighterTest::SetUp();
        table.SetInt(0, CSD_MAGAZINE, kMagazine);
        SetCsd();
        ASSERT_TRUE(LoadCsdDataFrom(table.Bytes().data(), table.Bytes().size()));
        CCollStage::ClearAll();
        ASSERT_NE(CGimMgr::Create(root), nullptr);
        AppSetFixedFrameDelta(1.0f);
        AppEnableFixedFrameDelta();
        AppSetTimeScale(1.0f);
    }
    void TearDown() override {
        AppDisableFixedFrameDelta();
        ModelFighterTest::TearDown();
        CCollStage::ClearAll();
        boxes.Clear();
    }
    // Further status values before the table loads.
    virtual void SetCsd() {}

    static xgVec3 P(float x, float y, float z) { return xgVec3{x, y, z, 1.0f}; }
    TestCover* Cover(uint32_t id, int32_t type, const xgVec3& hide, const xgVec3& stand) {
        TestCover* cover = GameTaskCreate<TestCover>(root);
        cover->Record(1, id, hide, stand).Type(type).At(hide.x, hide.y, hide.z);
        CGimMgr::Register(cover);
        return cover;
    }
    // Three covers along x, 30 apart, hiding toward +z, stand points at z 0.
    std::vector<TestCover*> Chain(int32_t prevType = 0, int32_t type = 0, int32_t nextType = 0) {
        const int32_t types[3] = {prevType, type, nextType};
        std::vector<TestCover*> covers;
        for (uint32_t i = 0; i < 3; ++i) {
            const float x = 30.0f * float(i);
            covers.push_back(Cover(i + 1, types[i], P(x, 0, 10), P(x, 0, 0)));
        }
        return covers;
    }
    // A fighter with a full magazine at its base, then moved to `at`, with
    // the long motion playing on channel 0 (no state ends by its motion).
    CoverStateZp* Fighter(int32_t baseId, const xgVec3& at) {
        CoverStateZp* zp = MakeModelZp<CoverStateZp>(0, 0, at.x, at.z);
        zp->SetAmmo(kMagazine);
        zp->SetBase(baseId);
        zp->SetPosition(&at);
        PlayAt(zp, kLong, 0.0f);
        TakePrinted();
        return zp;
    }
    static void PlayAt(CZp* zp, const SMotionRef& ref, float frame) { zp->GetModel()->PlayMotionAt(ref, frame, 0); }

    collfix::StageBoxes boxes;
};
