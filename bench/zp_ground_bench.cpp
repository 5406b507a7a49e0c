// The ground and wall step of one fighter against a stage of about 2,000
// triangles (a rolling floor of 4 x 4 parts, 8 x 8 quads each, and a ring of
// walls): the floor ray and the 16 body-probe rays. The fighter stands near a
// wall and walks into it, so that probes meet the wall every step. The time
// is per step (microseconds).
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "framework/ko_heap.h"
#include "game/app_task_system.h"
#include "game/collision/coll_stage.h"
#include "game/fighter/chara_mgr.h"
#include "game/fighter/zp.h"
#include "tools/coll_mesh_writer.h"

namespace {

// The fighter with its frame's start position and state open to the bench;
// no model (every bone on the root), the base probe table.
class BenchZp : public CZp {
public:
    using CZp::CZp;
    void Stand(const xgVec3& start, const xgVec3& now) {
        m_StartPosition = start;
        SetPosition(&now);
    }
    void Enter(int32_t id) {
        m_ActionMachine.Request(StateRecord(id));
        m_ActionMachine.Update();
    }
};

class GroundScene {
public:
    GroundScene() {
        const ToolCollMesh mesh = ToolCollMeshStage(4, 8, 8.0f);
        for (const ToolCollPart& part : mesh.parts) m_Triangles += int64_t(part.triangles.size());
        const std::vector<uint8_t> bytes = ToolWriteCollMesh(mesh);
        m_Block = KoHeapAlloc(bytes.size(), 0);
        std::memcpy(m_Block, bytes.data(), bytes.size());
        m_Shape = CCollStageShape::Create(static_cast<SCollMesh*>(m_Block), bytes.size());
        CCollStage::Register(1, m_Shape);
        m_System = new CGameTaskSystem;
        m_Root = new ApTask(m_System);
        CCharaMgr::Create(m_Root);
        const SZpParticipant participant{0, 0, 0, 0, 1, 0, 0};
        const SCharaModelDesc noModel{};
        m_Zp = GameTaskCreate<BenchZp>(CCharaMgr::GetRootTask(), participant, noModel, nullptr);
        // Walking (no floor snap, every probe in use but 12 and 13) toward
        // the wall at z = -16.
        m_Zp->Enter(ZP_ST_MOVE_LOOP);
    }
    ~GroundScene() {
        delete m_System;  // the manager and the fighter with it
        CCollStage::Clear(31);
        KoHeapFree(m_Block, 0);
    }
    // One step from just above the floor into the wall's reach.
    int Step() {
        m_Zp->Stand(xgVec3{3.0f, 1.6f, -14.0f, 1}, xgVec3{3.0f, 1.2f, -14.6f, 1});
        m_Zp->UpdateGround();
        return m_Zp->IsGrounded() + 2 * m_Zp->IsWallContact();
    }
    int64_t Triangles() const { return m_Triangles; }

private:
    void* m_Block = nullptr;
    CCollStageShape* m_Shape = nullptr;
    CGameTaskSystem* m_System = nullptr;
    ApTask* m_Root = nullptr;
    BenchZp* m_Zp = nullptr;
    int64_t m_Triangles = 0;
};

void BM_ZpGroundStep(benchmark::State& state) {
    GroundScene scene;
    int contacts = 0;
    for (auto _ : state) {
        contacts = scene.Step();
        benchmark::DoNotOptimize(contacts);
    }
    state.counters["triangles"] = double(scene.Triangles());
    state.counters["grounded+2*wall"] = contacts;
}

}  // namespace

BENCHMARK(BM_ZpGroundStep)->Unit(benchmark::kMicrosecond);
