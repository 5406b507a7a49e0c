// The model-animation and debris tasks stepped frame by frame: lifetimes,
// the held last frame, fades, bounces through the ground probe and the
// contact sound.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "framework/ko_heap.h"
#include "game/app_frame_timer.h"
#include "game/app_task_system.h"
#include "game/collision/coll_stage.h"
#include "game/model/model_tasks.h"
#include "graphics/xg_handle.h"
#include "graphics/xg_math.h"
#include "graphics/xg_object.h"
#include "tools/coll_mesh_writer.h"
#include "tests/support/frame_stepper.h"

namespace {

// A floor at a fixed height, or none; counts the contact sounds.
class FloorDebris : public TDebrisTask {
public:
    using TDebrisTask::TDebrisTask;
    int32_t ProbeGround(const xgVec3* from, xgVec3* hit) override {
        ++probes;
        if (!floor) return 0;
        *hit = xgVec3{from->x, floorHeight, from->z, 1.0f};
        return 1;
    }
    void PlayContactSound() override { ++sounds; }
    bool floor = true;
    float floorHeight = 0.0f;
    int32_t probes = 0;
    int32_t sounds = 0;
};

class ModelTaskTest : public testing::Test {
protected:
    void SetUp() override {
        if (!xgGetObjectManager()) {
            ASSERT_EQ(xgCreateObjectManager(nullptr), 1);
            m_OwnManager = true;
        }
        m_System = new CGameTaskSystem;
        m_Root = new CGameTask(m_System);
        m_Stepper.AddSystem(m_System);
        AppSetFixedFrameDelta(1.0f);
        AppEnableFixedFrameDelta();
        AppSetTimeScale(1.0f);
        xgSetRandState(1, 2);
        xgSetRandfState(3, 4);
        m_Object = new XgObject();
    }
    void TearDown() override {
        delete m_System;
        AppDisableFixedFrameDelta();
        // Handles are deleted by their manager once released, never directly.
        m_Object->Release();
        m_Object = nullptr;
        if (m_OwnManager) {
            for (int i = 0; i < 4; ++i) xgObjectManagerFrame();
            xgObjectManagerDestroy();
        }
    }
    FloorDebris* Throw(float height) {
        const xgVec3 position{0.0f, height, 0.0f, 1.0f};
        const xgVec3 first{0.0f, 0.0f, 1.0f, 1.0f};
        const xgVec3 second{0.0f, 0.0f, 0.0f, 1.0f};
        FloorDebris* d = new FloorDebris(m_Root, -1, 0, &position, &first, &second);
        d->m_Model = m_Object;  // no bank in these tests: the piece's own object
        return d;
    }
    // Frames until the task is killed (it is reaped at the frame's end).
    template <class T>
    int FramesToDie(T* task, int limit) {
        for (int frame = 1; frame <= limit; ++frame) {
            m_Stepper.Step();
            if (!m_Root->GetFirstChild() || m_Root->GetFirstChild() != task) return frame;
        }
        return -1;
    }

    bool m_OwnManager = false;
    CGameTaskSystem* m_System = nullptr;
    CGameTask* m_Root = nullptr;
    testkit::FrameStepper m_Stepper;
    XgObject* m_Object = nullptr;
};

TEST_F(ModelTaskTest, DebrisLivesNinetyFramesWithOrWithoutAFloor) {
    for (bool floor : {true, false}) {
        FloorDebris* d = Throw(10.0f);
        d->floor = floor;
        EXPECT_EQ(FramesToDie(d, 200), 90) << floor;
    }
}

TEST_F(ModelTaskTest, DebrisWithoutFloorStaysWhereItIs) {
    FloorDebris* d = Throw(10.0f);
    d->floor = false;
    m_Stepper.Step(30);
    EXPECT_EQ(d->m_Position.y, 10.0f);
    EXPECT_EQ(d->m_Travel, 0.0f);
    EXPECT_EQ(d->probes, 30);
    EXPECT_EQ(d->sounds, 0);
}

TEST_F(ModelTaskTest, DebrisBouncesAndPlaysItsSoundOnce) {
    FloorDebris* d = Throw(0.5f);
    const float startSpeed = d->m_HorizontalSpeed;
    EXPECT_GE(startSpeed, 0.1f);
    EXPECT_LT(startSpeed, 0.4f);
    EXPECT_GE(d->m_VerticalSpeed, 5.0f);
    EXPECT_LT(d->m_VerticalSpeed, 15.0f);
    EXPECT_GE(d->m_YawOffset, -4096);
    EXPECT_LT(d->m_YawOffset, 4096);
    int contacts = 0;
    float lowest = 1e9f;
    for (int frame = 0; frame < 85; ++frame) {
        m_Stepper.Step();
        lowest = std::min(lowest, d->m_Position.y);
        if (d->m_Position.y == 0.0f && d->m_Counter == 1) ++contacts;
    }
    EXPECT_GT(contacts, 1);  // it bounced more than once
    EXPECT_EQ(d->sounds, 1);
    EXPECT_EQ(lowest, 0.0f);  // never below the floor
    EXPECT_FALSE(d->m_FirstBounce);
    EXPECT_GE(d->m_HorizontalSpeed, 0.0f);
    EXPECT_GT(d->m_Travel, 0.0f);
    // Spin limits shrink by 64 a step down to 0.
    EXPECT_EQ(d->m_SpinLimit[0], 8192 - 85 * 64);
    EXPECT_EQ(d->m_SpinLimit[1], 0);
    // The world matrix carries the position plus the lift.
    EXPECT_NEAR(d->m_World.m[13], d->m_Position.y + 0.2f, 1e-4f);
}

TEST_F(ModelTaskTest, DebrisFromAMatrixFliesAlongItsZ) {
    xgMatrix m;
    xgMatrixIdentity(&m);
    const xgVec3 at{5.0f, 2.0f, -1.0f, 1.0f};
    xgMatrixTranslate(&m, &m, &at);
    xgMatrixRotateY(&m, &m, 0x4000);
    FloorDebris* d = new FloorDebris(m_Root, -1, 0, &m);
    EXPECT_FLOAT_EQ(d->m_Position.x, 5.0f);
    EXPECT_NEAR(d->m_Flight.x, 1.0f, 1e-3f);
    EXPECT_NEAR(d->m_Yaw, 0x4000, 2);
    EXPECT_EQ(d->m_Pitch, 0);
    // No bank, so no model: it ends at its first step.
    testing::internal::CaptureStderr();
    EXPECT_EQ(FramesToDie(d, 5), 1);
    testing::internal::GetCapturedStderr();
}

TEST_F(ModelTaskTest, ModelTaskWithoutLifetimeHoldsItsLastFrame) {
    const float direction[3] = {0.0f, 0.0f, 1.0f};
    SModelAnimParam param{m_Object, {1, 2, 3, 1}, direction, 0, 1.0f};
    TModelAnimTask* task = TModelAnimTask::Create(m_Root, &param, 0.0f);
    ASSERT_NE(task, nullptr);
    // Give it a motion end: the task plays up to end - 1 and holds there.
    task->m_HasMotion = 1;
    task->m_EndFrame = 9.0f;
    task->m_State = 1;
    m_Stepper.Step(30);
    EXPECT_EQ(m_Root->GetFirstChild(), task);  // alive until its parent kills it
    EXPECT_EQ(task->m_Frame, 9.0f);
    EXPECT_TRUE(task->m_Done);
    m_Stepper.Step(100);
    EXPECT_EQ(task->m_Frame, 9.0f);
    EXPECT_EQ(m_Root->GetFirstChild(), task);
}

TEST_F(ModelTaskTest, ModelTaskLifetimesAndFades) {
    struct Case {
        float lifetime;
        int32_t fade;
        int dies;  // frame of the kill
    } cases[] = {
        {10.0f, 0, 11},   // the first step only starts it
        {10.0f, 1, 111},  // then 101 steps of 0.01 alpha (float)
        {0.0f, 0, -1},
    };
    for (const Case& c : cases) {
        SModelAnimParam param{m_Object, {0, 0, 0, 1}, nullptr, c.fade, 1.0f};
        TModelAnimTask* task = TModelAnimTask::Create(m_Root, &param, c.lifetime);
        EXPECT_EQ(task->m_Yaw, 0);
        EXPECT_EQ(FramesToDie(task, 150), c.dies) << c.lifetime << " " << c.fade;
        if (c.dies < 0) task->ApTask::Kill();
        m_Stepper.Step();
    }
}

TEST_F(ModelTaskTest, EmptyTaskGroupsAndKills) {
    TEmptyTask* group = TEmptyTask::Create(m_Root);
    ASSERT_NE(group, nullptr);
    SModelAnimParam param{m_Object, {0, 0, 0, 1}, nullptr, 0, 1.0f};
    TModelAnimTask::Create(group, &param, 0.0f);
    EXPECT_FALSE(TEmptyTask::Kill(nullptr));
    EXPECT_TRUE(TEmptyTask::Kill(group));
    m_Stepper.Step();
    EXPECT_EQ(m_Root->GetFirstChild(), nullptr);
}

TEST(TaskAnglesTest, DirectionsToAngles) {
    struct Case {
        float d[3];
        int32_t yaw, pitch;
    } cases[] = {{{0, 0, 1}, 0, 0}, {{0, 0, -1}, 0, 0}, {{1, 0, 0}, 0x4000, 0}, {{0, 1, 1}, 0, -8192}};
    for (const Case& c : cases) {
        int32_t yaw = 0, pitch = 0, roll = 5;
        TaskAnglesFromDirection(c.d, &yaw, &pitch, &roll);
        EXPECT_NEAR(yaw, c.yaw, 1);
        EXPECT_NEAR(pitch, c.pitch, 1);
        EXPECT_EQ(roll, 0);
    }
}

// The real probe: the nearest floor of stage group 1 below the piece, within
// 10000 units; other groups and floors above do not count.
TEST_F(ModelTaskTest, DebrisProbesStageGroupOneBelowIt) {
    CCollStage::ClearAll();
    struct Floor {
        float y;
        uint32_t group;
    } floors[] = {{2.0f, 1}, {-1.0f, 1}, {5.0f, 2}, {12.0f, 1}};
    std::vector<void*> blocks;
    for (const Floor& f : floors) {
        const std::vector<uint8_t> bytes = ToolWriteCollMesh(ToolCollMeshSquare(50.0f, 0, f.y));
        void* block = KoHeapAlloc(bytes.size(), 0);
        std::memcpy(block, bytes.data(), bytes.size());
        blocks.push_back(block);
        CCollStage::Register(f.group, CCollStageShape::Create(static_cast<SCollMesh*>(block), bytes.size()));
    }
    const xgVec3 position{0.0f, 10.0f, 0.0f, 1.0f};
    const xgVec3 first{0.0f, 0.0f, 1.0f, 1.0f}, second{0.0f, 0.0f, 0.0f, 1.0f};
    TDebrisTask* d = new TDebrisTask(m_Root, -1, 0, &position, &first, &second);
    struct Row {
        xgVec3 from;
        int32_t found;
        float y;
    } rows[] = {{{1, 10, 1, 1}, 1, 2.0f},
                {{1, 0, 1, 1}, 1, -1.0f},
                {{1, -2, 1, 1}, 0, 0.0f},
                {{1, 10005, 1, 1}, 1, 12.0f},
                {{1, 20000, 1, 1}, 0, 0.0f}};
    for (const Row& row : rows) {
        xgVec3 hit{7, 7, 7, 7};
        EXPECT_EQ(d->ProbeGround(&row.from, &hit), row.found) << row.from.y;
        if (row.found) {
            EXPECT_FLOAT_EQ(hit.y, row.y);
            EXPECT_FLOAT_EQ(hit.x, 1.0f);
        } else {
            EXPECT_EQ(hit.y, 7.0f);
        }
    }
    d->Kill();
    m_Stepper.Step();
    CCollStage::ClearAll();
    for (void* b : blocks) KoHeapFree(b, 0);
}

}  // namespace
