// The crane: its placement refusal, the contact damage by the shared
// record's byte 9, the girder simulation (gravity, relaxation, damping, the
// floor, a seeded run's invariants), the head's travel and turns, the touch
// test at the girder's ends, the guide and the base matrices it publishes.
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "game/fighter/zp_states.h"
#include "game/stage/gim_crane.h"
#include "game/state/game_state.h"
#include "game/state/play_scene.h"
#include "graphics/xg_math.h"
#include "tests/game/fighter/fighter_kind_fixture.h"
#include "tests/game/stage/gim_fixture.h"
#include "tests/game/stage/stage_task_fixture.h"
#include "tests/game/stage/touch_probe.h"

namespace {

// Block order matters: the base block goes in first and the crane's switch block second. With
// twoBlocks false the entity lists the base block alone, which is the record the refusal test
// needs; drawSwitch is then unused.
std::vector<uint8_t> CraneFile(int32_t drawSwitch, bool twoBlocks = true) {
    ToolMxeWriter w;
    const uint32_t b0 = w.AddDefinition(ToolMxeBaseBlockBytes(ToolMxeBaseBlock{}));
    std::vector<uint32_t> blocks{b0};
    if (twoBlocks) blocks.push_back(w.AddDefinition(ToolMxeCraneSwitchBytes(drawSwitch)));
    w.AddEntity("CGimCrane", blocks);
    return w.Bytes();
}

// Only x, y and z count. Some points compared here are built with w 1, so w is left out of the
// distance.
float Distance(const xgVec3& a, const xgVec3& b) {
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}

// Fixture for a crane on model bank 475 with a fixed frame time. It owns the frame time and the
// probes; cranes and fighters are created as tasks. Damage byte and second play index are global,
// so each test starts from 0 for both and sets what it needs itself.
class CraneTest : public GimTest {
protected:
    void SetUp() override {
        GimTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(WriteSampleBank(475));
        ASSERT_NO_FATAL_FAILURE(LoadBank(475));
        // Byte 0 selects a contact damage of 70, and a second index of 0 keeps the head still
        // while leaving the touch test on.
        GameState::SetByte(SHARED_CHARACTER, 0);
        PlayScene::SetSubIndex(0);
        time = new FixedFrameTime;
    }
    void TearDown() override {
        // The probes are registered with CCollBody by pointer, so they leave it and are deleted
        // before the base fixture takes the rest down.
        ClearProbes();
        delete time;
        GimTest::TearDown();
    }

    // A crane loaded from a placement file as the game loads one.
    CGimCrane* MakeCrane(int32_t drawSwitch = 1, bool twoBlocks = true) {
        const std::vector<uint8_t> bytes = CraneFile(drawSwitch, twoBlocks);
        CEntityLoader* loader = GameTaskCreate<CEntityLoader>(root);
        if (!loader || !loader->LoadBytes("crane.mxe", bytes.data(), bytes.size())) return nullptr;
        // The loader makes the entities its own children, so the crane is looked for there. A
        // record that produced no crane ends in the nullptr below, just as a failed load does.
        for (ApTask* child = loader->GetFirstChild(); child; child = child->GetNext())
            if (auto* crane = dynamic_cast<CGimCrane*>(child)) return crane;
        return nullptr;
    }
    // Player 0's fighter in the given action state.
    KindZp* MakePlayer0(int32_t state = ZP_ST_BASE_WAIT + 1) {
        // The default state is neither BaseStart nor BaseWait. Either of those would stop the
        // crane's touch test, and an absent player 0 does so too, so tests that expect a touch
        // call this first.
        const SCharaModelDesc noModel{};
        KindZp* zp = GameTaskCreate<KindZp>(CCharaMgr::GetRootTask(), Participant(0, 0, 1), noModel, nullptr);
        if (zp) zp->Enter(state);
        return zp;
    }
    // A fighter-type body shape (a stand-in for a hit body) at a point of
    // the girder's frame.
    TouchProbe* ProbeAt(CGimCrane* crane, float x) {
        // The point is turned into world space once, with the girder's matrix of this moment. The
        // probe does not follow the girder, so place it after the last Main and before Prepare.
        const xgVec3 local{x, 0.0f, 0.0f, 1.0f};
        xgVec3 world;
        xgMatrixTransformPoint(&world, &crane->GetModelMatrix(GIM_CRANE_GIRDER_MODEL), &local);
        auto* probe = new TouchProbe(world, 0.5f);
        CCollBody::Register(probe);
        // The fixture keeps ownership; callers must not delete the probe they get back.
        probes.push_back(probe);
        return probe;
    }
    static int32_t Touched(TouchProbe* probe) { return probe->touches; }
    void ClearProbes() {
        for (TouchProbe* p : probes) {
            // Unregister comes before delete, otherwise the collision list would hold a dangling
            // pointer.
            CCollBody::Unregister(p);
            delete p;
        }
        // Emptying the list lets a test clear its probes midway: TearDown calls this again and
        // must not delete them twice.
        probes.clear();
    }

    FixedFrameTime* time = nullptr;
    std::vector<TouchProbe*> probes;
};

TEST_F(CraneTest, RecordWithoutTwoBlocksIsRefusedWithOneMessage) {
    // Drains what was printed so far, so the search below sees only the refused record's message.
    TakePrinted();
    EXPECT_EQ(MakeCrane(1, false), nullptr);
    // A refused crane must not stay behind in the manager either, where a lookup by type would
    // find it.
    EXPECT_EQ(CGimMgr::FindByType(GIM_CRANE_TYPE), nullptr);
    const std::string printed = TakePrinted();
    EXPECT_NE(printed.find("CGimCrane: placement record with 1 parameter blocks"), std::string::npos) << printed;
    CGimCrane* crane = MakeCrane(1, true);
    ASSERT_NE(crane, nullptr);
    EXPECT_EQ(CGimMgr::FindByType(GIM_CRANE_TYPE), crane);
    EXPECT_EQ(crane->GetReady(), 1);
    EXPECT_EQ(crane->GetLoaded(), 1);
    EXPECT_NE(crane->GetShotMesh(), nullptr);
    EXPECT_NE(crane->GetBody(), nullptr);
}

// Each byte is checked twice: through the static lookup, and through a living crane whose touch
// spheres must hand on the same value. For example 6 gives 26 silently, while 8 and 200 lie past
// the table, fall back to 70 and print a message.
TEST_F(CraneTest, ContactDamageFollowsByte9AndClampsWhatLiesBeyondTheTable) {
    struct Case {
        int32_t byte9, damage;
        bool told;
    };
    const Case cases[] = {{0, 70, false}, {3, 70, false}, {5, 70, false}, {6, 26, false},
                          {7, 5, false},  {8, 70, true},  {200, 70, true}};
    CGimCrane* crane = MakeCrane();
    ASSERT_NE(crane, nullptr);
    // Without a player 0 in a permitted state, Prepare would skip the touch test and the probes
    // below would count nothing.
    KindZp* zp = MakePlayer0();
    ASSERT_NE(zp, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.byte9);
        EXPECT_EQ(CGimCrane::ContactDamageFor(c.byte9), c.damage);
        ASSERT_TRUE(GameState::SetByte(SHARED_CHARACTER, c.byte9));
        TakePrinted();
        CGimCrane* fresh = MakeCrane();  // the message comes once per crane
        ASSERT_NE(fresh, nullptr);
        // Three frames rather than one: a message printed per frame would then turn up a second
        // time in the output.
        for (int frame = 0; frame < 3; ++frame) fresh->Main();
        EXPECT_EQ(fresh->GetContactDamage(), c.damage);
        const std::string printed = TakePrinted();
        const size_t first = printed.find("damage index");
        EXPECT_EQ(first != std::string::npos, c.told) << printed;
        if (c.told) {
            EXPECT_EQ(printed.find("damage index", first + 1), std::string::npos) << printed;
        }

        // Each end's touch sphere hands that damage, type 6, no attacker.
        TouchProbe* ends[2] = {ProbeAt(fresh, 30.0f), ProbeAt(fresh, -30.0f)};
        // Prepare, not Main, runs the touch test, so one call means exactly one touch per probe.
        fresh->Prepare();
        for (TouchProbe* end : ends) {
            EXPECT_EQ(Touched(end), 1);
            EXPECT_EQ(end->query.value, float(c.damage));
            EXPECT_EQ(end->query.damageType, GIM_CRANE_DAMAGE_TYPE);
            EXPECT_EQ(end->query.attackerKey, 0u);
            EXPECT_EQ(end->query.slotNo, 0);
        }
        ClearProbes();
        fresh->Kill();
        stepper.Step(1);
    }
}

// The ends lie at x 30 and -30. A probe at 36 or -24 is 6 from its end and touches; at 37 or -23
// it is 7 away and misses; at 0 it is 30 from both.
TEST_F(CraneTest, TouchSpheresOfRadius6AtTheGirdersEnds) {
    struct Case {
        float x;
        bool touched;
    };
    // Probe radius 0.5: within 6.5 of an end touches.
    const Case cases[] = {{30.0f, true},  {-30.0f, true}, {36.0f, true},   {-24.0f, true},
                          {37.0f, false}, {0.0f, false},  {-23.0f, false}, {23.0f, false}};
    CGimCrane* crane = MakeCrane();
    ASSERT_NE(crane, nullptr);
    ASSERT_NE(MakePlayer0(), nullptr);
    for (int frame = 0; frame < 30; ++frame) crane->Main();  // a swinging girder, not the rest pose
    std::vector<TouchProbe*> shapes;
    // The probes are placed together on the swung girder, then judged by a single Prepare, so the
    // hits and misses belong to one pose.
    for (const Case& c : cases) shapes.push_back(ProbeAt(crane, c.x));
    crane->Prepare();
    for (size_t i = 0; i < shapes.size(); ++i) EXPECT_EQ(Touched(shapes[i]) != 0, cases[i].touched) << cases[i].x;
    // The end points the crane reports must be the same girder points carried by the same matrix,
    // which ties the touch spheres to what is drawn.
    for (int i = 0; i < 2; ++i) {
        const xgVec3 local{i == 0 ? 30.0f : -30.0f, 0.0f, 0.0f, 1.0f};
        xgVec3 end;
        xgMatrixTransformPoint(&end, &crane->GetModelMatrix(GIM_CRANE_GIRDER_MODEL), &local);
        EXPECT_LT(Distance(end, crane->GetEndPoint(i)), 1e-4f);
    }
}

// Covers the conditions that gate the touch test: player 0 must exist, must be in neither of the
// two base states, and the second index must not be -1. The guide follows the same gate, as it is
// shown by a touch.
TEST_F(CraneTest, Player0AtBaseStartOrWaitStopsTheTouchTestForEveryone) {
    struct Case {
        const char* name;
        int32_t state;  // 0: no player 0
        int32_t subIndex;
        bool tested;
    };
    const Case cases[] = {
        {"BaseStart", ZP_ST_BASE_START, 0, false},           {"BaseWait", ZP_ST_BASE_WAIT, 0, false},
        {"another state", ZP_ST_BASE_WAIT + 1, 0, true},     {"no player 0", 0, 0, false},
        {"second index -1", ZP_ST_BASE_WAIT + 1, -1, false}, {"second index 3", ZP_ST_BASE_WAIT + 1, 3, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlayScene::SetSubIndex(c.subIndex);
        // A new crane per case, since the guide's shown flag stays set once a touch has raised it
        // and would spoil the cases after it.
        CGimCrane* crane = MakeCrane();
        ASSERT_NE(crane, nullptr);
        KindZp* zp = c.state ? MakePlayer0(c.state) : nullptr;
        if (c.state) {
            // Makes sure the fighter really is in the state asked for, so that the result can be
            // put down to that state.
            ASSERT_EQ(zp->GetActionStateId(), c.state);
        }
        // The probe sits at the centre of one end's sphere, so distance cannot be the reason for a
        // miss.
        TouchProbe* end = ProbeAt(crane, 30.0f);
        crane->Prepare();
        EXPECT_EQ(Touched(end) != 0, c.tested);
        EXPECT_EQ(crane->IsGuideShown(), c.tested ? 1 : 0);
        ClearProbes();
        crane->Kill();
        if (zp) zp->Kill();
        stepper.Step(1);
    }
}

// The Prepare that shows the guide leaves its timer at 0 and each later one adds 1. After 60 more
// calls the timer reads 60 and the guide is still visible; the 61st hides it.
TEST_F(CraneTest, GuideShowsOnTheFirstTouchOnlyAndHides60FramesLater) {
    CGimCrane* crane = MakeCrane();
    ASSERT_NE(crane, nullptr);
    ASSERT_NE(MakePlayer0(), nullptr);
    crane->Prepare();  // nothing touched yet
    EXPECT_EQ(crane->IsGuideShown(), 0);
    EXPECT_EQ(crane->IsGuideVisible(), 0);
    TouchProbe* end = ProbeAt(crane, -30.0f);
    crane->Prepare();
    EXPECT_NE(Touched(end), 0);
    EXPECT_EQ(crane->IsGuideShown(), 1);
    EXPECT_EQ(crane->IsGuideVisible(), 1);
    EXPECT_EQ(crane->GetGuideTimer(), 0.0f);
    for (int frame = 1; frame <= 60; ++frame) {
        crane->Prepare();  // touching all along: no second showing
        ASSERT_EQ(crane->IsGuideVisible(), 1) << frame;
    }
    EXPECT_EQ(crane->GetGuideTimer(), 60.0f);
    crane->Prepare();
    EXPECT_EQ(crane->IsGuideVisible(), 0);
    // The probe is still touching here. The shown flag stays 1 after hiding, and that is what
    // keeps the guide from coming back.
    for (int frame = 0; frame < 10; ++frame) crane->Prepare();
    EXPECT_EQ(crane->IsGuideVisible(), 0);
    EXPECT_EQ(crane->IsGuideShown(), 1);
}

TEST_F(CraneTest, StartPoseAndConstraintsAreTheRestPose) {
    CGimCrane* crane = MakeCrane();
    ASSERT_NE(crane, nullptr);
    ASSERT_EQ(crane->GetConstraintCount(), GIM_CRANE_CONSTRAINT_COUNT);
    const SGimCraneConstraint* c = crane->GetConstraints();
    const int32_t pairs[][2] = {{0, 1}, {7, 8}, {8, 10}, {8, 9}, {10, 11}, {13, 12}, {9, 14}};
    // The third length is the cable from point 8 to corner 10: 32.5 along (half the girder's 65),
    // 14.9 down (the rest length from 8 to 9) and 3 across, about 35.88 in all.
    const float rests[] = {1.8f, 7.3f, std::sqrt(32.5f * 32.5f + 14.9f * 14.9f + 9.0f), 14.9f, 65.0f, 65.0f, 10.0f};
    // Positions in the constraint list, matched one to one with the pairs and lengths above. The
    // seeded run also relies on this order: it treats 0 to 7 as the chain's links and 8 onwards as
    // cables, girder and weight.
    const int32_t index[] = {0, 7, 8, 12, 13, 15, 21};
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(c[index[i]].a, pairs[i][0]);
        EXPECT_EQ(c[index[i]].b, pairs[i][1]);
        EXPECT_NEAR(c[index[i]].rest, rests[i], 1e-4f) << i;
    }
    EXPECT_EQ(crane->GetHead().y, GIM_CRANE_HEAD_Y);
    // The crane starts in its approach, phase 0: a negative speed takes the head toward the limit
    // of -40, and the moving-back flag follows from that sign.
    EXPECT_EQ(crane->GetSpeed(), -0.8f);
    EXPECT_EQ(crane->GetLeftLimit(), -40.0f);
    EXPECT_EQ(crane->GetPhase(), 0);
    EXPECT_EQ(crane->IsHeadMovingBack(), 1);
}

TEST_F(CraneTest, OneStepIsGravityThenRelaxationThenDamping) {
    CGimCrane* crane = MakeCrane();
    ASSERT_NE(crane, nullptr);
    // A free weight far from everything: gravity 0.294 and damping 0.97
    // alone move it; its constraint to the girder centre then pulls it.
    SGimCranePoint& weight = crane->EditPoint(14);
    // This has to be a copy: weight refers to the crane's own point, which Simulate overwrites.
    const SGimCranePoint before = weight;
    const xgVec3 centre = crane->GetPoint(9).position;
    crane->Simulate();
    // Velocity = (position - previous) x 0.97 after the step.
    EXPECT_NEAR(weight.velocity.y, (weight.position.y - before.position.y) * GIM_CRANE_DAMPING, 1e-5f);
    // After a step the previous position has caught up with the current one, so the step's
    // movement can only be measured against the copy taken beforehand.
    EXPECT_EQ(weight.previous.y, weight.position.y);
    // Relaxed: the weight stays 10 from the centre within a small error.
    EXPECT_NEAR(Distance(weight.position, crane->GetPoint(9).position), 10.0f, 0.05f);
    (void)centre;
}

TEST_F(CraneTest, PinLiftsALowCornerToTheFloorAndBouncesAt90Percent) {
    struct Case {
        float y, vy;
        float outY, outVy;
    };
    // The bounce turns a falling speed round and keeps 90 percent of it: -2 becomes 1.8. A corner
    // below the floor that is already rising at 1 is lifted but keeps its speed.
    const Case cases[] = {
        {5.0f, -2.0f, GIM_CRANE_FLOOR_Y, 1.8f},  // lifted, bounced
        {5.0f, 1.0f, GIM_CRANE_FLOOR_Y, 1.0f},   // lifted, already rising
        {9.2f, -2.0f, 9.2f, -2.0f},              // above the floor: free
    };
    CGimCrane* crane = MakeCrane();
    ASSERT_NE(crane, nullptr);
    for (const Case& c : cases) {
        // Points 10 to 13 are the girder's corners. Both y values are set again for each corner,
        // so earlier Pin calls in the loop do not affect the result.
        for (int32_t i = 10; i <= 13; ++i) {
            SCOPED_TRACE(i);
            SGimCranePoint& corner = crane->EditPoint(i);
            corner.position.y = c.y;
            corner.velocity.y = c.vy;
            crane->Pin();
            EXPECT_FLOAT_EQ(corner.position.y, c.outY);
            EXPECT_FLOAT_EQ(corner.velocity.y, c.outVy);
        }
    }
    // The head holds point 0; the chain's x stays within -30..30.
    crane->EditPoint(5).position.x = 44.0f;
    // One point past each side of the range: 44 comes back to 30 and -31 to -30. Point 9 gets the
    // same 44 and must keep it.
    crane->EditPoint(6).position.x = -31.0f;
    crane->EditPoint(9).position.x = 44.0f;  // the girder centre is free
    crane->EditPoint(0).position.y = 0.0f;
    crane->Pin();
    EXPECT_EQ(crane->GetPoint(5).position.x, 30.0f);
    EXPECT_EQ(crane->GetPoint(6).position.x, -30.0f);
    EXPECT_EQ(crane->GetPoint(9).position.x, 44.0f);
    // Point 0 was pulled down to y 0; Pin puts it back at the head's height.
    EXPECT_EQ(crane->GetPoint(0).position.y, crane->GetHead().y);
}

// The pillar's axis stands at x 45, z -60, and the distance to keep is 6, measured in x and z.
// Corners are handled by ClampPillar, and edges passing too near between their corners by
// ConstrainEdges.
TEST_F(CraneTest, PillarPushesCornersOutAndEdgesAround) {
    CGimCrane* crane = MakeCrane();
    ASSERT_NE(crane, nullptr);
    SGimCranePoint& corner = crane->EditPoint(10);
    corner.position.x = 43.0f;
    corner.position.z = -60.0f - 1.0f;  // 2.236 from the axis
    crane->ClampPillar();
    const float ox = corner.position.x - 45.0f, oz = corner.position.z + 60.0f;
    EXPECT_NEAR(std::sqrt(ox * ox + oz * oz), 6.0f, 1e-4f);
    // Beyond the pillar, within 5 of its z: to z -65 or -55.
    corner.position.x = 50.0f;
    // At x 50 the corner is moved in z only, to the side it is already on: -61 goes to -65 and,
    // below, -58 goes to -55.
    corner.position.z = -61.0f;
    crane->ClampPillar();
    EXPECT_EQ(corner.position.z, -65.0f);
    corner.position.z = -58.0f;
    crane->ClampPillar();
    EXPECT_EQ(corner.position.z, -55.0f);

    // An edge whose middle passes 2 from the axis: the pushed point lies 6
    // out and the second corner 65 from the first through it.
    SGimCranePoint& a = crane->EditPoint(12);
    SGimCranePoint& b = crane->EditPoint(13);
    // The edge runs from x 12.5 to 77.5 at z -58, so both corners are far from the pillar while
    // the middle passes 2 from its axis. The nearest point is therefore half-way, at parameter
    // 0.5.
    a.position.x = 45.0f - 32.5f;
    b.position.x = 45.0f + 32.5f;
    a.position.z = b.position.z = -58.0f;
    xgVec3 nearest;
    EXPECT_NEAR(CGimCrane::NearestOnSegment(a.position, b.position, xgVec3{45.0f, 0.0f, -60.0f, 0.0f}, &nearest), 0.5f,
                1e-5f);
    crane->ConstrainEdges();
    const float dx = b.position.x - a.position.x, dz = b.position.z - a.position.z;
    EXPECT_NEAR(std::sqrt(dx * dx + dz * dz), 65.0f, 1e-3f);
    // The nearest point is worked out afresh because the edge has moved. Its tolerance is wider
    // than the length's, as re-extending the second corner can turn the edge slightly.
    CGimCrane::NearestOnSegment(a.position, b.position, xgVec3{45.0f, 0.0f, -60.0f, 0.0f}, &nearest);
    EXPECT_NEAR(std::hypot(nearest.x - 45.0f, nearest.z + 60.0f), 6.0f, 0.05f);
}

TEST_F(CraneTest, SeededRunKeepsItsGirderAndStaysAboveTheFloor) {
    PlayScene::SetSubIndex(1);
    ASSERT_NE(MakePlayer0(), nullptr);
    // Seeded before the crane is made, so that random draws during creation would belong to the
    // repeatable run too. The second run keeps this order.
    xgSetRandState(1234, 0);
    CGimCrane* crane = MakeCrane();
    ASSERT_NE(crane, nullptr);
    std::vector<float> trajectory;
    float worst[GIM_CRANE_CONSTRAINT_COUNT] = {};
    for (int frame = 0; frame < 1500; ++frame) {
        crane->Main();
        const SGimCraneConstraint* c = crane->GetConstraints();
        for (int32_t i = 0; i < crane->GetConstraintCount(); ++i) {
            const float d = Distance(crane->GetPoint(c[i].a).position, crane->GetPoint(c[i].b).position);
            // Stretch relative to the rest length: a constraint of 10 measured at 10.1 counts as
            // 0.01. The largest value over the run is kept.
            worst[i] = std::max(worst[i], std::fabs(d - c[i].rest) / c[i].rest);
        }
        for (int32_t i = 10; i <= 13; ++i) ASSERT_GE(crane->GetPoint(i).position.y, GIM_CRANE_FLOOR_Y) << frame;
        // Needed beside the length check: if a distance became NaN, std::max would keep its first
        // argument and the stretch would look unchanged.
        for (int32_t i = 0; i < GIM_CRANE_POINT_COUNT; ++i) ASSERT_TRUE(std::isfinite(crane->GetPoint(i).position.y));
        trajectory.push_back(crane->GetPoint(14).position.x);
    }
    // The cables, the girder and the weight keep their lengths; the chain's
    // links stretch where its x range (-30..30) holds them while the head
    // goes out to the left limit.
    for (int32_t i = 8; i < GIM_CRANE_CONSTRAINT_COUNT; ++i) EXPECT_LT(worst[i], 0.02f) << i;
    // The chain gets a loose bound on purpose: a deviation of 3.0 allows a link up to four times
    // its rest length.
    for (int32_t i = 0; i < 8; ++i) EXPECT_LT(worst[i], 3.0f) << i;
    EXPECT_EQ(crane->GetPhase(), 1);
    // The same seed gives the same run.
    crane->Kill();
    xgSetRandState(1234, 0);
    CGimCrane* again = MakeCrane();
    ASSERT_NE(again, nullptr);
    for (int frame = 0; frame < 1500; ++frame) {
        again->Main();
        // Exact equality, not a tolerance: one random draw more or less, or a changed order of
        // steps, would show at the first frame that differs.
        ASSERT_EQ(again->GetPoint(14).position.x, trajectory[size_t(frame)]) << frame;
    }
}

TEST_F(CraneTest, WithTheHeadStillTheGirderSettles) {
    PlayScene::SetSubIndex(0);
    CGimCrane* crane = MakeCrane();
    ASSERT_NE(crane, nullptr);
    for (int frame = 0; frame < 600; ++frame) crane->Main();
    const float headX = crane->GetHead().x;
    float speed = 0.0f;
    for (int32_t i = 0; i < GIM_CRANE_POINT_COUNT; ++i) {
        const xgVec3& v = crane->GetPoint(i).velocity;
        // The largest speed over the points, in x and z only; vertical speed is not judged.
        speed = std::max(speed, std::sqrt(v.x * v.x + v.z * v.z));
    }
    EXPECT_EQ(headX, 0.0f);  // the sway counter stood still
    EXPECT_EQ(crane->GetSwayCounter(), 0);
    EXPECT_LT(speed, 0.01f);
    // Hanging: the weight below the girder centre below the hook.
    EXPECT_LT(crane->GetPoint(14).position.y, crane->GetPoint(9).position.y);
    EXPECT_LT(crane->GetPoint(9).position.y, crane->GetPoint(8).position.y);
}

TEST_F(CraneTest, HeadMovesOnlyWhileTheSecondIndexIsAbove0) {
    CGimCrane* crane = MakeCrane();
    ASSERT_NE(crane, nullptr);
    ASSERT_NE(MakePlayer0(), nullptr);
    PlayScene::SetSubIndex(1);
    // The cap makes a head that never finishes its approach fail the assertion below instead of
    // looping for ever.
    for (int frame = 0; frame < 400 && crane->GetPhase() == 0; ++frame) crane->Main();
    ASSERT_EQ(crane->GetPhase(), 1);
    // A turn's pause still reads 29 at the end of the turn's own frame, so 40 frames are enough to
    // run it out.
    for (int frame = 0; frame < 40; ++frame) crane->Main();  // past the first pause
    for (int32_t index : {0, -1, 2}) {
        PlayScene::SetSubIndex(index);
        const float x = crane->GetHead().x;
        const float pause = crane->GetPause();
        crane->Main();
        if (index > 0) {
            // Either change will do, since the head may be travelling or counting down a pause
            // when this frame comes.
            EXPECT_TRUE(crane->GetHead().x != x || crane->GetPause() != pause) << index;
        } else {
            // With the index at 0 or below the pause must stand still as well, otherwise the head
            // would resume early once the index rises.
            EXPECT_EQ(crane->GetHead().x, x) << index;
            EXPECT_EQ(crane->GetPause(), pause) << index;
        }
    }
}

TEST_F(CraneTest, RightTurnsChooseTheLeftLimitMinus32TwiceAsOftenAsMinus20) {
    PlayScene::SetSubIndex(1);
    xgSetRandState(77, 0);
    CGimCrane* crane = MakeCrane();
    ASSERT_NE(crane, nullptr);
    ASSERT_NE(MakePlayer0(), nullptr);
    // Float keys work here because the limits are compared as exact constants, not as computed
    // values.
    std::map<float, int> limits;
    // Drops the sounds made so far, so the counts at the end cover only the turns in the loop.
    Sounds().clear();
    float lastSpeed = crane->GetSpeed();
    for (int frame = 0; frame < 60000; ++frame) {
        crane->Main();
        // A change of sign between two frames marks a turn: positive to negative is the one that
        // picks a new left limit, negative to positive the one that picks a new target.
        if (lastSpeed > 0.0f && crane->GetSpeed() < 0.0f) {
            ++limits[crane->GetLeftLimit()];
            EXPECT_EQ(crane->GetPause(), 29.0f);  // the turn's frame counts already
        }
        if (lastSpeed < 0.0f && crane->GetSpeed() > 0.0f) {
            // A left turn takes player 0's z, moved to -50 (it stands at 0).
            EXPECT_EQ(crane->GetTarget().z, -50.0f);
            EXPECT_EQ(crane->GetPause(), 29.0f);  // the turn's frame counts already
        }
        lastSpeed = crane->GetSpeed();
        EXPECT_EQ(crane->IsHeadMovingBack(), crane->GetSpeed() < 0.0f ? 1 : 0);
    }
    // Must come before the lookups below: operator[] adds a missing key, which would hide a limit
    // that was never chosen.
    ASSERT_EQ(limits.size(), 2u);
    const int total = limits[-32.0f] + limits[-20.0f];
    ASSERT_GT(total, 200);
    // Two out of three within 0.07. The fixed seed makes the share the same on each run, so this
    // cannot fail by chance.
    EXPECT_NEAR(double(limits[-32.0f]) / total, 2.0 / 3.0, 0.07);
    int rights = 0, lefts = 0;
    for (uint32_t id : Sounds()) {
        rights += id == GIM_CRANE_TURN_RIGHT_SOUND;
        lefts += id == GIM_CRANE_TURN_LEFT_SOUND;
    }
    // The left sound goes with positive-to-negative turns, the ones total counts, one for one. The
    // speed starts negative, so an opposite turn comes before each of them; the next check allows
    // one of those to pass without its sound.
    EXPECT_EQ(lefts, total);
    EXPECT_GE(rights, total - 1);
}

TEST_F(CraneTest, LeftTurnWithoutPlayer0KeepsTheTarget) {
    PlayScene::SetSubIndex(1);
    CGimCrane* crane = MakeCrane();
    ASSERT_NE(crane, nullptr);
    float lastSpeed = crane->GetSpeed();
    int turns = 0;
    for (int frame = 0; frame < 3000; ++frame) {
        crane->Main();
        if (lastSpeed < 0.0f && crane->GetSpeed() > 0.0f) ++turns;
        lastSpeed = crane->GetSpeed();
    }
    // At least one turn must have happened, or the unchanged target below would prove nothing.
    EXPECT_GT(turns, 0);
    EXPECT_EQ(crane->GetTarget().z, -60.0f);  // the approach's target, kept
    EXPECT_EQ(crane->GetTarget().x, 0.0f);
}

TEST_F(CraneTest, BaseMatricesCarryTheGirderAndTheWeight) {
    PlayScene::SetSubIndex(1);
    CGimCrane* crane = MakeCrane();
    ASSERT_NE(crane, nullptr);
    for (int frame = 0; frame < 200; ++frame) crane->Main();
    const xgMatrix* m1 = CCharaMgr::GetBaseMatrix(1);
    const xgMatrix* m2 = CCharaMgr::GetBaseMatrix(2);
    const xgMatrix* m3 = CCharaMgr::GetBaseMatrix(3);
    const xgMatrix& girder = crane->GetModelMatrix(GIM_CRANE_GIRDER_MODEL);
    for (int k = 0; k < 16; ++k) {
        // Matrix 1 need only be close to the girder's model matrix, but must equal the crane's own
        // published copy exactly.
        EXPECT_NEAR(m1->m[k], girder.m[k], 1e-4f) << k;
        EXPECT_EQ(m1->m[k], crane->GetBaseMatrix1().m[k]) << k;
    }
    const xgVec3& weight = crane->GetPoint(14).position;
    EXPECT_EQ(m2->m[12], weight.x);
    EXPECT_EQ(m2->m[13], weight.y);
    EXPECT_EQ(m2->m[14], weight.z);
    // Matrix 3 has no rotation: a unit diagonal and zeros beside it. Its translation is matrix 2's
    // minus matrix 1's, that is, the weight's place relative to the girder.
    for (int k : {0, 5, 10, 15}) EXPECT_EQ(m3->m[k], 1.0f);
    for (int k : {1, 2, 4, 6, 8, 9}) EXPECT_EQ(m3->m[k], 0.0f);
    for (int k = 12; k < 15; ++k) EXPECT_FLOAT_EQ(m3->m[k], m2->m[k] - m1->m[k]) << k;
    // The girder's frame is orthonormal.
    const float* g = girder.m;
    for (int a = 0; a < 3; ++a) {
        for (int b = 0; b < 3; ++b) {
            // Dot product of two of the matrix's axes, stored four floats apart: 1 for an axis
            // with itself, 0 for two different ones.
            const float dot = g[a * 4] * g[b * 4] + g[a * 4 + 1] * g[b * 4 + 1] + g[a * 4 + 2] * g[b * 4 + 2];
            EXPECT_NEAR(dot, a == b ? 1.0f : 0.0f, 1e-4f);
        }
    }
}

TEST_F(CraneTest, RidersHaveNoTargetWhileTheHeadMovesBack) {
    EXPECT_EQ(GimCraneHasNoTarget(), 0);  // no crane
    CGimCrane* crane = MakeCrane();
    ASSERT_NE(crane, nullptr);
    EXPECT_EQ(GimCraneHasNoTarget(), 1);  // speed -0.8 at start
    // The rider is put straight into the crane attack state while the head moves back. With no
    // target it must not count as attacking, and its next request must end in the defence action.
    KindZp* rider = MakePlayer0(ZP_ST_CRANE_ATTACK);
    ASSERT_NE(rider, nullptr);
    EXPECT_FALSE(rider->IsAttacking());
    rider->RequestAction(35);
    // The pending action is read, not the current one, because no frame has run since the request.
    EXPECT_STREQ(rider->GetActionMachine().GetPending().name, "CZp::CraneDefense");
}

}  // namespace

namespace {

TEST_F(CraneTest, ARiderOnFloor1MovesWithTheGirder) {
    PlayScene::SetSubIndex(1);
    CGimCrane* crane = MakeCrane();
    ASSERT_NE(crane, nullptr);
    KindZp* rider = MakePlayer0();
    ASSERT_NE(rider, nullptr);
    // Floor 1 ties the rider to base matrix 1, which the crane publishes from its girder.
    rider->SetFloor(1);
    ASSERT_EQ(rider->GetFloorIndex(), 1);
    xgVec3 first{}, last{};
    for (int frame = 0; frame < 150; ++frame) {
        // The crane moves first, so the rider's position is worked out from this frame's matrix
        // and not the one before.
        crane->Main();
        xgVec3 at;
        rider->CalcPosition(&at);
        const xgMatrix& girder = crane->GetBaseMatrix1();
        // Elements 12 to 14 are the matrix's translation; the rider has not moved on the girder,
        // so it stands at the girder's origin.
        ASSERT_NEAR(at.x, girder.m[12], 1e-3f) << frame;
        ASSERT_NEAR(at.y, girder.m[13], 1e-3f) << frame;
        ASSERT_NEAR(at.z, girder.m[14], 1e-3f) << frame;
        (frame == 0 ? first : last) = at;
    }
    // Without this the loop would pass just as well on a girder that never moved.
    EXPECT_GT(Distance(first, last), 5.0f);  // carried toward the approach's z
}

}  // namespace
