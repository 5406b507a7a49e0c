#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "framework/ko_heap.h"
#include "framework/ko_print.h"
#include "game/collision/coll_body.h"
#include "game/collision/coll_shot.h"
#include "game/collision/coll_stage.h"
#include "game/collision/zp_hit_body.h"
#include "tools/coll_mesh_writer.h"
#include "tools/zp_hit_shape_writer.h"

namespace collfix {

inline xgVec3 P(float x, float y, float z) { return xgVec3{x, y, z, 1.0f}; }

// A block in the low region (its words become addresses when relocated).
class Block {
public:
    explicit Block(const std::vector<uint8_t>& bytes) : m_Size(bytes.size()) {
        m_Data = static_cast<uint8_t*>(KoHeapAlloc(m_Size, 0));
        std::memcpy(m_Data, bytes.data(), m_Size);
    }
    explicit Block(const ToolCollMesh& mesh) : Block(ToolWriteCollMesh(mesh)) {}
    ~Block() { KoHeapFree(m_Data, 0); }
    Block(const Block&) = delete;
    Block& operator=(const Block&) = delete;
    SCollMesh* Mesh() { return reinterpret_cast<SCollMesh*>(m_Data); }
    size_t Size() const { return m_Size; }
    uint8_t* Bytes() { return m_Data; }

private:
    uint8_t* m_Data = nullptr;
    size_t m_Size = 0;
};

// Mesh blocks kept for a test's life and the shapes made on them (a shape
// class with Create (mesh, size)). Clear frees the blocks, which must come
// after every shape on them is gone.
class MeshBlocks {
public:
    template <class Shape>
    Shape* Create(const ToolCollMesh& source) {
        m_Blocks.push_back(std::make_unique<Block>(source));
        Shape* shape = Shape::Create(m_Blocks.back()->Mesh(), m_Blocks.back()->Size());
        EXPECT_NE(shape, nullptr);
        return shape;
    }
    void Clear() { m_Blocks.clear(); }

private:
    std::vector<std::unique_ptr<Block>> m_Blocks;
};

// Box meshes put into stage group 1 at the origin; Clear after the stage
// world let go of the shapes.
class StageBoxes : public MeshBlocks {
public:
    void Add(ToolCollPoint min, ToolCollPoint max) {
        CCollStageShape* shape = Create<CCollStageShape>(ToolCollMeshBox(min, max));
        ASSERT_NE(shape, nullptr);
        const xgVec3 origin = P(0, 0, 0);
        shape->SetPosition(&origin);
        ASSERT_EQ(CCollStage::Register(1, shape), 1);
    }
};

// A fighter as the hit body sees it, recording every call.
class RecordingOwner : public CZpHitOwner {
public:
    struct Damage {
        int32_t type, part;
        float value;
        uint32_t attacker;
        xgVec3 source, point, normal;
    };
    uint32_t GetUid() override { return uid; }
    int32_t GetSlotNo() override { return slot; }
    void CalcPosition(xgVec3* out) override { *out = position; }
    int32_t AddDamage(int32_t type, int32_t part, float value, uint32_t attacker, const xgVec3* source,
                      const xgVec3* point, const xgVec3* normal) override {
        damages.push_back(Damage{type, part, value, attacker, *source, *point, *normal});
        return 1;
    }
    void ClearShotHit() override { ++clears; }
    void CountHitBodyRef(int32_t delta) override { refs += delta; }

    uint32_t uid = 0;
    int32_t slot = 0;
    xgVec3 position{0, 0, 0, 1};
    std::vector<Damage> damages;
    int clears = 0;
    int refs = 0;
};

// A hit body on lists written by the tool, held in low-region blocks.
class HitBodyFixture {
public:
    HitBodyFixture(RecordingOwner* owner, const std::vector<ToolHitShape>& gun, const std::vector<ToolHitShape>& attack,
                   const std::vector<ToolHitShape>& body)
        : m_Gun(ToolWriteHitShapeList(gun)),
          m_Attack(ToolWriteHitShapeList(attack)),
          m_Body(ToolWriteHitShapeList(body)) {
        const void* lists[3] = {m_Gun.Bytes(), m_Attack.Bytes(), m_Body.Bytes()};
        const size_t sizes[3] = {m_Gun.Size(), m_Attack.Size(), m_Body.Size()};
        hitBody = new CZpHitBody(owner, lists, sizes);
    }
    ~HitBodyFixture() { delete hitBody; }
    // Places the shapes on identity bones under a translation.
    void Place(float x, float y, float z, int32_t bones = 8) {
        std::vector<float> matrices(16 * size_t(bones), 0.0f);
        for (int32_t b = 0; b < bones; ++b) {
            for (int i = 0; i < 4; ++i) matrices[16 * size_t(b) + 5 * size_t(i)] = 1.0f;
        }
        xgMatrix world;
        xgMatrixUnit(&world);
        const xgVec3 t = P(x, y, z);
        xgMatrixSetTranslation(&world, &t);
        hitBody->Update(&world, matrices.data(), bones);
    }
    CZpHitBody* hitBody;

private:
    Block m_Gun, m_Attack, m_Body;
};

inline ToolHitShape Sphere(int32_t bone, float radius, float x = 0, float y = 0, float z = 0) {
    ToolHitShape s;
    s.bone = bone;
    s.type = 0;
    s.size8 = radius;
    s.offset[0] = x;
    s.offset[1] = y;
    s.offset[2] = z;
    return s;
}

// Both worlds empty before and after each test; prints captured.
class WorldTest : public testing::Test {
protected:
    void SetUp() override {
        CCollShot::OnDestroy();
        CCollBody::Clear();
        m_Level = KoDebugSetLevel(2);
        m_Output = KoDebugSetOutput(KO_DEBUG_OUTPUT_CALLBACK);
        m_Callback = KoDebugSetCallback(Capture);
        Printed().clear();
    }
    void TearDown() override {
        CCollShot::OnDestroy();
        CCollBody::Clear();
        KoDebugSetLevel(m_Level);
        KoDebugSetOutput(m_Output);
        KoDebugSetCallback(m_Callback);
    }
    static std::string& Printed() {
        static std::string text;
        return text;
    }

private:
    static void Capture(const char* text) { Printed() += text; }
    int32_t m_Level = 2;
    uint32_t m_Output = 0;
    KoDebugCallback m_Callback = nullptr;
};

// A ray from origin along direction.
inline SCollRay Ray(xgVec3 o, xgVec3 d) {
    SCollRay r;
    r.origin = o;
    r.direction = d;
    return r;
}

inline SShotRecord Shot(uint32_t flags = 0, uint32_t shooter = 0, uint16_t id = 0, uint16_t mode = 0) {
    SShotRecord s;
    std::memset(&s, 0, sizeof s);
    s.flags = flags;
    s.shooterKey = shooter;
    s.id = id;
    s.testMode = mode;
    s.damage = 2.5f;
    return s;
}

}  // namespace collfix
