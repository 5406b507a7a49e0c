// The fighter against the stage: foot offset and floor ray, floor snap,
// wall push-out by the body probes and the states that switch probes off,
// floors that carry the fighter, and the area codes of its position.
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "game/collision/coll_area.h"
#include "game/collision/coll_stage.h"
#include "tests/game/collision/coll_world_fixture.h"
#include "tests/game/fighter/fighter_kind_fixture.h"

namespace {

using collfix::P;

// A fighter whose body probes the test sets (all on the root unless told),
// with the members the ground step reads open to the test.
class GroundZp : public KindZp {
public:
    using KindZp::KindZp;
    const SZpProbe* GetProbePoints() override { return baseProbes ? CZp::GetProbePoints() : probes; }
    // Every probe but the given ones far above the root, out of the way.
    void ProbesAbove(std::initializer_list<int32_t> kept) {
        for (int32_t i = 0; i < ZP_PROBE_COUNT; ++i) probes[i] = SZpProbe{0, {0, 50.0f, 0, 1}};
        for (int32_t i : kept) probes[i].offset = xgVec3{0, 0, 0, 1};
    }
    void SetRootHeight(float h) { GetModel()->GetChannel(0)->rootHeight = h; }
    void SetStart(const xgVec3& p) { m_StartPosition = p; }
    void Place(const xgVec3& p) {
        SetPosition(&p);
        m_StartPosition = p;
    }
    xgVec3 Position() {
        xgVec3 p;
        CalcPosition(&p);
        return p;
    }
    void SetRiding(int32_t riding) { m_Riding = riding; }
    void SetBaseTurnMode(int32_t mode) { m_BaseTurnMode = mode; }
    void SetPlannerSide(int32_t side) { m_PlannerSide = side; }
    void SetNormalEnables(int32_t floor, int32_t wall) {
        m_FloorNormalEnable = floor;
        m_WallNormalEnable = wall;
    }
    void SetWallProbeDisable(int32_t value) { m_WallProbeDisable = value; }
    void SetAreaHitEnable(int32_t value) { m_AreaHitEnable = value; }
    const CCollList<int32_t>& AreaCodes() const { return m_AreaCodes; }

    SZpProbe probes[ZP_PROBE_COUNT] = {};
    bool baseProbes = false;
};

// A quad of side 2 x half through the origin with the given unit normal
// (one-sided unless asked), its edges along z and along n x z.
ToolCollMesh Plane(xgVec3 n, float half, bool doubleSided = false) {
    // u x z = n for u = (-n.y, n.x, 0) when n.z = 0.
    const float ux = -n.y, uy = n.x;
    auto at = [&](float su, float sz) { return ToolCollPoint{su * half * ux, su * half * uy, sz * half}; };
    ToolCollPart part;
    part.doubleSided = doubleSided;
    part.vertices = {at(-1, -1), at(1, -1), at(1, 1), at(-1, 1)};
    part.triangles = {{0, 1, 3, 1}, {1, 2, 3, 1}};
    ToolCollMesh mesh;
    mesh.parts.push_back(part);
    return mesh;
}

xgVec3 Unit(float x, float y, float z) {
    xgVec3 v{x, y, z, 1.0f};
    xgVec3NormalizeSelf(&v);
    return v;
}

// Fighters of the stand-in kind on a stage of meshes written by the tool;
// the stage and area worlds are empty before and after.
class GroundTest : public KindTest {
protected:
    void SetUp() override {
        KindTest::SetUp();
        CCollStage::Clear(31);
        CCollArea::Clear();
    }
    void TearDown() override {
        KindTest::TearDown();  // the fighters first
        CCollStage::Clear(31);
        CCollArea::Clear();
        m_Blocks.clear();
    }
    GroundZp* MakeGround(int32_t state, int32_t charaType = 0) {
        SZpParticipant p = Participant(0, 0, 1);
        p.charaType = charaType;
        const SCharaModelDesc noModel{};
        GroundZp* zp = GameTaskCreate<GroundZp>(CCharaMgr::GetRootTask(), p, noModel, &param);
        zp->ProbesAbove({});
        zp->SetTransitionCheck(0);
        zp->HoldStates();
        zp->Enter(state);
        return zp;
    }
    collfix::Block* Keep(const ToolCollMesh& mesh) {
        m_Blocks.push_back(std::make_unique<collfix::Block>(mesh));
        return m_Blocks.back().get();
    }
    CCollStageShape* AddStage(const ToolCollMesh& mesh, const xgVec3& position, uint32_t group = 1) {
        collfix::Block* block = Keep(mesh);
        CCollStageShape* shape = CCollStageShape::Create(block->Mesh(), block->Size());
        EXPECT_NE(shape, nullptr);
        shape->SetPosition(&position);
        EXPECT_EQ(CCollStage::Register(group, shape), 1);
        return shape;
    }
    // A floor square at a height, facing up.
    void AddFloor(float height, uint32_t group = 1) { AddStage(ToolCollMeshSquare(50.0f, 0), P(0, height, 0), group); }
    // A closed box whose every face carries the code, in the area world.
    void AddArea(ToolCollPoint min, ToolCollPoint max, int32_t code) {
        ToolCollMesh mesh = ToolCollMeshBox(min, max);
        for (ToolCollTriangle& t : mesh.parts[0].triangles) t.attribute = code;
        collfix::Block* block = Keep(mesh);
        CCollAreaShape* shape = CCollAreaShape::Create(block->Mesh(), block->Size());
        ASSERT_NE(shape, nullptr);
        EXPECT_EQ(CCollArea::Register(shape), 1);
        shape->Detach();  // the world keeps the only reference
    }

private:
    std::vector<std::unique_ptr<collfix::Block>> m_Blocks;
};

// --- Ground step ---------------------------------------------------------------------

// A frame that lowers the root past a floor at 2.0 puts it at the floor plus
// the foot offset: the motion's root height where the foot-offset rule holds,
// else the depth of the lowest probe below the root.
TEST_F(GroundTest, FloorRayPutsTheRootAtTheFloorPlusTheFootOffset) {
    AddFloor(2.0f);
    struct Row {
        const char* what;
        int32_t state;
        float rootHeight, probeDepth;  // depth of probe 0 below the root
        int32_t turnMode;
        float expected;
    };
    const Row rows[] = {
        {"root height", ZP_ST_LOSE_FIX, 0.3f, 0.0f, 0, 2.3f},
        {"lowest probe", ZP_ST_LOSE_FIX, 0.0f, 0.3f, 0, 2.3f},
        {"the larger of both", ZP_ST_LOSE_FIX, 0.3f, 0.45f, 0, 2.45f},
        {"moving, turn mode 0", ZP_ST_MOVE_LOOP, 0.3f, 0.0f, 0, 2.3f},
        {"moving with turn mode 1: no root height", ZP_ST_MOVE_LOOP, 0.3f, 0.0f, 1, 2.0f},
        {"slide loop: no root height", ZP_ST_SLIDE_LOOP, 0.3f, 0.0f, 0, 2.0f},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        GroundZp* zp = MakeGround(r.state);
        zp->ProbesAbove({0});
        zp->probes[0].offset.y = -r.probeDepth;
        zp->SetRootHeight(r.rootHeight);
        zp->SetBaseTurnMode(r.turnMode);
        zp->Place(P(1.0f, 2.35f, -3.0f));
        zp->GetVelocity()->y = -0.5f;  // the root ends the frame below the floor
        stepper.Step();
        const xgVec3 p = zp->Position();
        EXPECT_NEAR(p.y, r.expected, 1e-5f);
        EXPECT_FLOAT_EQ(p.x, 1.0f);
        EXPECT_FLOAT_EQ(p.z, -3.0f);
        EXPECT_TRUE(zp->IsGrounded());
        delete zp;
    }
}

TEST_F(GroundTest, AGroundedFighterStaysOnTheFloorFrameAfterFrame) {
    AddFloor(2.0f);
    GroundZp* zp = MakeGround(ZP_ST_LOSE_FIX);
    zp->SetRootHeight(0.3f);
    zp->Place(P(0, 4.0f, 0));
    for (int frame = 0; frame < 40 && !zp->IsGrounded(); ++frame) stepper.Step();
    ASSERT_TRUE(zp->IsGrounded());
    for (int frame = 0; frame < 5; ++frame) {
        stepper.Step();
        EXPECT_NEAR(zp->Position().y, 2.3f, 1e-5f) << frame;
        EXPECT_TRUE(zp->IsGrounded()) << frame;
        EXPECT_FLOAT_EQ(zp->GetVelocity()->y, 0.0f);
    }
}

// The base table's lowest row (bone 4, 1.3121 down) sets the offset of a
// fighter whose bones all sit at the root.
TEST_F(GroundTest, BaseProbeTableHangsItsLowestRowBelowTheRoot) {
    GroundZp* zp = MakeGround(ZP_ST_LOSE_FIX);
    zp->baseProbes = true;
    zp->Place(P(0, 10.0f, 0));
    EXPECT_NEAR(zp->GetFootOffset(), 1.3121f, 1e-5f);
    const SZpProbe* rows = zp->GetProbePoints();
    EXPECT_EQ(rows[7].bone, 34);
    EXPECT_EQ(rows[13].bone, 43);
    EXPECT_FLOAT_EQ(rows[10].offset.x, 1.265f);
    EXPECT_EQ(rows[14].bone, 0);
    EXPECT_EQ(rows[15].bone, 0);
}

TEST_F(GroundTest, AtASlideEdgeTheFighterIsGroundedButKeepsItsHeight) {
    AddFloor(2.0f);
    struct Row {
        int32_t state;
        float expected;
    };
    const float moved = 2.35f - 0.5f - ZP_GRAVITY;  // where the frame's fall ends
    for (const Row r : {Row{ZP_ST_SLIDE_END, moved}, Row{ZP_ST_LOSE_FIX, 2.3f}}) {
        SCOPED_TRACE(ZpStateName(r.state));
        GroundZp* zp = MakeGround(r.state);
        zp->SetRootHeight(0.3f);
        zp->Place(P(0, 2.35f, 0));
        zp->GetVelocity()->y = -0.5f;
        stepper.Step();
        EXPECT_TRUE(zp->IsGrounded());
        EXPECT_NEAR(zp->Position().y, r.expected, 1e-5f);
        delete zp;
    }
}

// --- Floor snap ----------------------------------------------------------------------

// Base states, the approach of a move and MoveDamage put the root on the
// floor below (height 0 without one); the boss never snaps.
TEST_F(GroundTest, FloorSnapPutsTheFeetOnTheFloorBelowOrAtZero) {
    struct Row {
        int32_t state, charaType;
        bool floor;
        float expected;
        bool grounded;
    };
    const Row rows[] = {
        {ZP_ST_BASE_WAIT, 0, false, 0.0f, true},   {ZP_ST_BASE_WAIT, 0, true, 2.0f, true},
        {ZP_ST_MOVE_DAMAGE, 3, false, 0.0f, true}, {ZP_ST_MOVE_CURRENT, 0, true, 2.0f, true},
        {ZP_ST_BASE_WAIT, 10, false, 4.0f, false},  // the boss falls (no floor ray hit)
        {ZP_ST_LOSE_FIX, 0, false, 4.0f, false},    // no snap: nothing below
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << ZpStateName(r.state) << " type " << r.charaType << " floor " << r.floor);
        if (r.floor) AddFloor(2.0f, 2);  // a gimmick's floor counts too
        GroundZp* zp = MakeGround(r.state, r.charaType);
        zp->Place(P(3.0f, 4.0f, 5.0f));
        zp->UpdateGround();
        const xgVec3 p = zp->Position();
        EXPECT_FLOAT_EQ(p.y, r.expected);
        EXPECT_FLOAT_EQ(p.x, 3.0f);
        EXPECT_FLOAT_EQ(p.z, 5.0f);
        EXPECT_EQ(zp->IsGrounded(), r.grounded ? 1 : 0);
        delete zp;
        CCollStage::Clear(31);
    }
}

// Feet a rounding under the floor they stood on (a moving floor carries
// them by its matrix and its collider by a position and a rotation) still
// find that floor, by the snap and by a run's floor ray, frame after frame;
// the probes start only a little above the feet, so a floor a unit over
// them is no floor to stand on.
TEST_F(GroundTest, FeetARoundingUnderTheirFloorKeepIt) {
    struct Row {
        const char* what;
        int32_t state;
        float feet, expected;
    };
    const Row rows[] = {
        {"snap", ZP_ST_BASE_WAIT, 2.0f - 0.002f, 2.0f},
        {"run", ZP_ST_MOVE_LOOP, 2.0f - 0.002f, 2.0f},
        {"snap", ZP_ST_BASE_WAIT, 2.0f - 0.3f, 2.0f},
        {"run", ZP_ST_MOVE_LOOP, 2.0f - 0.3f, 2.0f},
        {"snap under a floor a unit up", ZP_ST_BASE_WAIT, 1.0f, -3.0f},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        AddFloor(2.0f);
        AddFloor(-3.0f);
        GroundZp* zp = MakeGround(r.state);
        zp->Place(P(1.0f, r.feet, -3.0f));
        for (int frame = 0; frame < 10; ++frame) {
            stepper.Step();
            EXPECT_NEAR(zp->Position().y, r.expected, 1e-4f) << "frame " << frame;
            EXPECT_TRUE(zp->IsGrounded()) << "frame " << frame;
        }
        delete zp;
        CCollStage::Clear(31);
    }
}

TEST_F(GroundTest, ProbeHeightRuleByStateAndType) {
    struct Row {
        int32_t state, charaType;
        bool snaps;
    };
    const Row rows[] = {
        {ZP_ST_BASE_START, 0, true},  {ZP_ST_HIDE_TABLE, 0, true},    {ZP_ST_MOVE_NEAR, 0, true},
        {ZP_ST_MOVE_DAMAGE, 0, true}, {ZP_ST_BASE_DAMAGE, 0, false},  {ZP_ST_MOVE_LOOP, 0, false},
        {ZP_ST_LOSE_FIX, 0, false},   {ZP_ST_MOVE_DAMAGE, 10, false}, {ZP_ST_BASE_WAIT, 9, true},
    };
    for (const Row& r : rows) {
        GroundZp* zp = MakeGround(r.state, r.charaType);
        EXPECT_EQ(zp->UsesProbeHeight(), r.snaps) << ZpStateName(r.state) << " type " << r.charaType;
        delete zp;
    }
}

// --- Walls ---------------------------------------------------------------------------

// The ground ray and probe 0 cross a surface through the origin from its
// front side: a surface steeper than 67.5 degrees grounds nobody and pushes
// out horizontally; a gentler one grounds and pushes along its normal.
TEST_F(GroundTest, SteepSurfacesPushOutHorizontallyAndDoNotGround) {
    struct Row {
        const char* what;
        xgVec3 normal;
        bool grounded, wall;
    };
    const Row rows[] = {
        {"steep (0.95, 0.31, 0)", Unit(0.95f, 0.31f, 0), false, true},
        {"45-degree slope", Unit(1.0f, 1.0f, 0), true, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        AddStage(Plane(r.normal, 20.0f), P(0, 0, 0));
        GroundZp* zp = MakeGround(ZP_ST_LOSE_FIX);
        zp->ProbesAbove({0});
        const xgVec3 start = P(0.5f, 1.0f, 0), root = P(0.5f, -2.0f, 0);
        zp->SetPosition(&root);
        zp->SetStart(start);
        zp->UpdateGround();
        EXPECT_EQ(zp->IsGrounded(), r.grounded ? 1 : 0);
        EXPECT_EQ(zp->IsWallContact(), r.wall ? 1 : 0);
        const xgVec3& n = r.normal;
        // Where the vertical segment from the start meets the plane n.p = 0.
        const float hitY = -n.x * 0.5f / n.y;
        xgVec3 expected = root;
        if (r.wall) {
            // Probe 0 (the root) went this deep behind the wall; out along
            // the normal's horizontal part only.
            const float depth = (root.y - hitY) * n.y;
            expected.x = root.x - depth * n.x;
        } else {
            // Lifted onto the slope (h is 0); the probe then lies on it.
            expected.y = hitY;
        }
        const xgVec3 p = zp->Position();
        EXPECT_NEAR(p.x, expected.x, 1e-4f);
        EXPECT_NEAR(p.y, expected.y, 1e-4f);
        EXPECT_FLOAT_EQ(p.z, 0.0f);
        if (r.wall) EXPECT_FLOAT_EQ(p.y, root.y);  // the height stays
        delete zp;
        CCollStage::Clear(31);
    }
}

// On a long frame a fighter running past a crate's corner can cross the
// crate's side before the floor: it lands on the floor straight below
// where it ended, rather than falling through it (the first surface the
// feet's path met was a wall, which grounds no one).
TEST_F(GroundTest, AFeetPathThatMeetsAWallFirstStillLandsOnTheFloorBelow) {
    AddFloor(0.0f);
    // A crate's side: the plane x = 0 facing -x, 3 high from the floor.
    AddStage(Plane(Unit(-1.0f, 0.0f, 0.0f), 1.5f), P(0, 1.5f, 0));
    GroundZp* zp = MakeGround(ZP_ST_MOVE_LOOP);
    zp->ProbesAbove({});
    // The feet's path meets the side at a height of 0.33, the floor after.
    const xgVec3 start = P(-0.5f, 1.0f, 0), root = P(1.0f, -2.0f, 0);
    zp->SetPosition(&root);
    zp->SetStart(start);
    zp->UpdateGround();
    EXPECT_TRUE(zp->IsGrounded());
    const xgVec3 p = zp->Position();
    EXPECT_NEAR(p.y, 0.0f, 1e-4f);
    EXPECT_FLOAT_EQ(p.x, 1.0f);
    delete zp;
}

// A wall at x = 1 facing -x and a probe 2 units ahead of the root: the probe
// is pushed back to the wall, unless the state switches its probe off.
TEST_F(GroundTest, StatesSwitchProbesOff) {
    AddStage(Plane(P(-1, 0, 0), 20.0f), P(1.0f, 0, 0));
    struct Row {
        int32_t state, probe;
        bool pushed;
    };
    const Row rows[] = {
        {ZP_ST_LOSE_FIX, 0, true},      {ZP_ST_LOSE_FIX, 12, true},     {ZP_ST_LOSE_FIX, 14, true},
        {ZP_ST_SLIDE_START, 0, false},  {ZP_ST_SLIDE_START, 11, false}, {ZP_ST_SLIDE_START, 14, false},
        {ZP_ST_BASE_APPEAR, 0, true},   {ZP_ST_BASE_APPEAR, 11, true},  {ZP_ST_BASE_APPEAR, 14, false},
        {ZP_ST_BASE_APPEAR, 15, false}, {ZP_ST_BASE_APPEAR, 12, false}, {ZP_ST_BASE_WAIT, 14, true},
        {ZP_ST_STEP, 12, true},         {ZP_ST_MOVE_LOOP, 13, false},   {ZP_ST_QUICK_ZOOM_LOOP, 12, false},
        {ZP_ST_SLIDE_LOOP, 13, false},  {ZP_ST_SLIDE_LOOP, 15, true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << ZpStateName(r.state) << " probe " << r.probe);
        GroundZp* zp = MakeGround(r.state);
        zp->probes[r.probe].offset = xgVec3{2.0f, 0, 0, 1};
        zp->Place(P(0, 0, 0));
        zp->UpdateGround();
        EXPECT_EQ(zp->IsWallContact(), r.pushed ? 1 : 0);
        EXPECT_NEAR(zp->Position().x, r.pushed ? -1.0f : 0.0f, 1e-5f);
        delete zp;
    }
    // The wall-probe disable switches them all off.
    GroundZp* zp = MakeGround(ZP_ST_LOSE_FIX);
    zp->probes[0].offset = xgVec3{2.0f, 0, 0, 1};
    zp->SetWallProbeDisable(1);
    zp->Place(P(0, 0, 0));
    zp->UpdateGround();
    EXPECT_EQ(zp->IsWallContact(), 0);
    EXPECT_FLOAT_EQ(zp->Position().x, 0.0f);
}

TEST_F(GroundTest, Probes12And13RuleByState) {
    struct Row {
        int32_t state;
        bool used;
    };
    const Row rows[] = {
        {ZP_ST_STEP, true},
        {ZP_ST_GO_OFF_START, false},
        {ZP_ST_JUMP_ATTACK, false},
        {ZP_ST_COUNTER_ATTACK, false},
        {ZP_ST_SLIDE_START, false},
        {ZP_ST_SLIDE_LOOP, false},
        {ZP_ST_SLIDE_END, false},
        {ZP_ST_BASE_WAIT, false},
        {ZP_ST_HIDE_TABLE, false},
        {ZP_ST_MOVE_LOOP, false},
        {ZP_ST_MOVE_TURN_SOON, false},
        {ZP_ST_QUICK_ZOOM_START, false},
        {ZP_ST_QUICK_ZOOM_END, false},
        {ZP_ST_SIDE_STEP, true},
        {ZP_ST_HEAD_SHOT, true},
        {ZP_ST_GO_OFF_END, true},
        {ZP_ST_LOSE_FIX, true},
        {ZP_ST_CAR_WAIT, true},
    };
    for (const Row& r : rows) {
        GroundZp* zp = MakeGround(r.state);
        EXPECT_EQ(zp->UsesProbes12And13(), r.used) << ZpStateName(r.state);
        delete zp;
    }
}

// Moving along a wall adds a sideways push of 0.1 by the route side; the
// height stays. The wall's normal (-1, 0, 0) turned by -90 degrees x sign
// about the vertical: side 0 (sign -1) pushes toward +z, side 1 toward -z,
// side 2 (sign 0) straight out of the wall.
TEST_F(GroundTest, AMovingFighterSlidesAlongAWallByItsRouteSide) {
    AddStage(Plane(P(-1, 0, 0), 20.0f), P(1.0f, 0, 0));
    struct Row {
        int32_t state, side;
        float x, z;
    };
    const Row rows[] = {
        {ZP_ST_MOVE_LOOP, 0, -1.0f, ZP_WALL_SLIDE},
        {ZP_ST_MOVE_LOOP, 1, -1.0f, -ZP_WALL_SLIDE},
        {ZP_ST_MOVE_LOOP, 2, -1.0f - ZP_WALL_SLIDE, 0.0f},
        {ZP_ST_LOSE_FIX, 0, -1.0f, 0.0f},  // not moving
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << ZpStateName(r.state) << " side " << r.side);
        GroundZp* zp = MakeGround(r.state);
        zp->probes[0].offset = xgVec3{2.0f, 0, 0, 1};
        zp->SetPlannerSide(r.side);
        zp->Place(P(0, 0.5f, 0));
        zp->UpdateGround();
        const xgVec3 p = zp->Position();
        EXPECT_NEAR(p.x, r.x, 1e-5f);
        EXPECT_NEAR(p.z, r.z, 1e-5f);
        EXPECT_FLOAT_EQ(p.y, 0.5f);
        EXPECT_EQ(zp->IsWallContact(), 1);
        delete zp;
    }
}

// A double-sided wall met from its back side pushes toward that side; the
// enables rule hits out by the steepness of their normal.
TEST_F(GroundTest, BackSideHitsAndTheNormalEnables) {
    AddStage(Plane(P(1, 0, 0), 20.0f, true), P(-1.0f, 0, 0));  // at x = -1, front toward +x
    struct Row {
        const char* what;
        float rootX, probeX;
        int32_t floorEnable, wallEnable;
        float expectedX;
    };
    const Row rows[] = {
        {"front side", 0.0f, -2.0f, 1, 1, 1.0f},
        {"back side", -2.0f, 2.0f, 1, 1, -3.0f},
        {"wall-normal enable clear: walls still count", 0.0f, -2.0f, 1, 0, 1.0f},
        {"floor-normal enable clear: walls do not count", 0.0f, -2.0f, 0, 1, 0.0f},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        GroundZp* zp = MakeGround(ZP_ST_LOSE_FIX);
        zp->probes[0].offset = xgVec3{r.probeX, 0, 0, 1};
        zp->SetNormalEnables(r.floorEnable, r.wallEnable);
        zp->Place(P(r.rootX, 0, 0));
        zp->UpdateGround();
        EXPECT_NEAR(zp->Position().x, r.expectedX, 1e-5f);
        delete zp;
    }
}

TEST_F(GroundTest, TheNormalEnablesFilterFloorHits) {
    AddFloor(2.0f);
    struct Row {
        int32_t floorEnable, wallEnable;
        bool grounded;
    };
    for (const Row r : {Row{1, 1, true}, Row{0, 1, true}, Row{1, 0, false}, Row{0, 0, false}}) {
        SCOPED_TRACE(testing::Message() << r.floorEnable << " " << r.wallEnable);
        GroundZp* zp = MakeGround(ZP_ST_LOSE_FIX);
        zp->SetNormalEnables(r.floorEnable, r.wallEnable);
        zp->SetRootHeight(0.3f);
        zp->SetStart(P(0, 2.35f, 0));
        const xgVec3 root = P(0, 2.15f, 0);
        zp->SetPosition(&root);
        zp->UpdateGround();
        EXPECT_EQ(zp->IsGrounded(), r.grounded ? 1 : 0);
        EXPECT_NEAR(zp->Position().y, r.grounded ? 2.3f : 2.15f, 1e-5f);
        delete zp;
    }
}

// --- Moving floors -------------------------------------------------------------------

// Floor 1 turns a quarter turn about the vertical and moves: the fighter's
// position follows in both cases, its facing only while it rides.
TEST_F(GroundTest, RidingTurnsWithTheFloorOtherwiseOnlyMoves) {
    for (int32_t riding : {1, 0}) {
        SCOPED_TRACE(riding ? "riding" : "not riding");
        xgMatrix floor;
        xgMatrixIdentity(&floor);
        CCharaMgr::SetBaseMatrix(1, &floor);
        GroundZp* zp = MakeGround(ZP_ST_LOSE_FIX);
        zp->SetFloor(1);
        zp->SetRiding(riding);
        const xgVec3 local = P(2.0f, 0, 0);
        zp->SetPosition(&local);

        xgMatrixRotateYSelf(&floor, 0x4000);
        const xgVec3 move = P(10.0f, 1.0f, 0);
        xgMatrixSetTranslation(&floor, &move);
        CCharaMgr::SetBaseMatrix(1, &floor);

        xgVec3 expected;
        xgMatrixTransformPoint(&expected, &floor, &local);
        const xgVec3 p = zp->Position();
        EXPECT_NEAR(p.x, expected.x, 1e-5f);
        EXPECT_NEAR(p.y, expected.y, 1e-5f);
        EXPECT_NEAR(p.z, expected.z, 1e-5f);
        xgMatrix world;
        zp->GetWorldMatrix(&world);
        EXPECT_NEAR(world.m[12], expected.x, 1e-5f);
        EXPECT_NEAR(world.m[14], expected.z, 1e-5f);
        // The facing: the rotation part of the world matrix.
        for (int i : {0, 2, 8, 10})
            EXPECT_NEAR(world.m[i], riding ? floor.m[i] : (i == 0 || i == 10 ? 1.0f : 0.0f), 1e-5f);
        delete zp;
    }
    xgMatrix identity;
    xgMatrixIdentity(&identity);
    CCharaMgr::SetBaseMatrix(1, &identity);
}

// A fighter turned a quarter turn, 2 ahead on floor 1 (turned a quarter turn
// and moved to (10, 1, 0)). Leaving the floor as its rider keeps the world
// placement; SetFloor carries only the floor's translation over.
TEST_F(GroundTest, ChangingFloorsCarriesTheLocalPlacement) {
    xgMatrix floor;
    xgMatrixIdentity(&floor);
    xgMatrixRotateYSelf(&floor, 0x4000);
    const xgVec3 move = P(10.0f, 1.0f, 0);
    xgMatrixSetTranslation(&floor, &move);
    CCharaMgr::SetBaseMatrix(1, &floor);
    const xgVec3 local = P(2.0f, 0, 0);
    struct Row {
        const char* what;
        bool crane;  // leaves as the crane's rider (action 34)
    };
    for (const Row r : {Row{"SetFloor", false}, Row{"leaving the crane", true}}) {
        SCOPED_TRACE(r.what);
        GroundZp* zp = MakeGround(ZP_ST_LOSE_FIX);
        const int32_t angles[4] = {0, 0x4000, 0, 0};
        zp->GetMover()->SetAngles(angles);
        zp->GetMover()->SetPosition(&local);
        zp->SetFloor(1);  // from floor 0: nothing moves
        EXPECT_NEAR(zp->GetMover()->GetPositionPtr()->x, 2.0f, 1e-5f);
        xgMatrix own, ridden;
        zp->GetMover()->GetMatrix(&own);
        zp->SetRiding(1);
        zp->GetWorldMatrix(&ridden);
        // Riding, the world is the floor after the fighter's own placement.
        xgVec3 carried;
        xgMatrixTransformPoint(&carried, &floor, &local);
        EXPECT_NEAR(ridden.m[12], carried.x, 1e-4f);
        EXPECT_NEAR(ridden.m[14], carried.z, 1e-4f);
        if (r.crane) {
            zp->RequestAction(33);
            zp->RequestAction(34);
        } else {
            zp->SetRiding(0);
            zp->SetFloor(0);
        }
        EXPECT_EQ(zp->GetFloorIndex(), 0);
        const xgVec3 expected = r.crane ? carried : P(local.x + move.x, local.y + move.y, local.z + move.z);
        const xgVec3 p = zp->Position();
        EXPECT_NEAR(p.x, expected.x, 1e-4f);
        EXPECT_NEAR(p.y, expected.y, 1e-4f);
        EXPECT_NEAR(p.z, expected.z, 1e-4f);
        // The crane's rider keeps the floor's turn with its own; SetFloor
        // keeps only its own.
        xgMatrix after;
        zp->GetWorldMatrix(&after);
        for (int k : {0, 2, 8, 10}) EXPECT_NEAR(after.m[k], r.crane ? ridden.m[k] : own.m[k], 1e-4f) << k;
        delete zp;
    }
    xgMatrix identity;
    xgMatrixIdentity(&identity);
    CCharaMgr::SetBaseMatrix(1, &identity);
}

// --- Areas ---------------------------------------------------------------------------

// Prepare collects the code of every area that contains the position raised
// by 5; Vanish areas (103) then send the fighter into "CZp::Vanish".
TEST_F(GroundTest, AreaTestFillsTheCodesOfTheAreasAboveTheFeet) {
    AddArea({-2, 4, -2}, {2, 6, 2}, 103);
    AddArea({0, 0, 0}, {4, 8, 4}, 7);
    struct Row {
        xgVec3 position;
        std::vector<int32_t> codes;
    };
    const Row rows[] = {
        {P(-1, 0, -1), {103}},   // 5 above the feet: inside the first
        {P(1, 0, 1), {103, 7}},  // inside both, in registration order
        {P(1, 2, 1), {7}},       // 7 is above the first
        {P(-1, 4, -1), {}},      // 9: above both
        {P(2, 1, 2), {103, 7}},  // on a face counts as inside
    };
    GroundZp* zp = MakeGround(ZP_ST_LOSE_FIX);
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.position.x << " " << r.position.y << " " << r.position.z);
        zp->Place(r.position);
        zp->Prepare();
        std::vector<int32_t> codes;
        for (uint32_t i = 0; i < zp->AreaCodes().Count(); ++i) codes.push_back(zp->AreaCodes()[i]);
        EXPECT_EQ(codes, r.codes);
        EXPECT_EQ(zp->InArea(103), std::find(r.codes.begin(), r.codes.end(), 103) != r.codes.end());
    }
    // A Vanish area ends in the vanish state when the fighter may vanish.
    zp->Place(P(-1, 0, -1));
    zp->SetTransitionCheck(1);
    stepper.Step();
    EXPECT_STREQ(Current(zp), "CZp::Vanish");
}

}  // namespace
