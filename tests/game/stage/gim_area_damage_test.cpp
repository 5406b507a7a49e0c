// The blast stepped frame by frame against the body world: the query it
// hands over, the sphere's growth and life, target selection, and what the
// real receivers make of it (a fighter's hit body, a gimmick's body shape).
#include <gtest/gtest.h>

#include <vector>

#include "framework/ko_task.h"
#include "game/app_frame_timer.h"
#include "game/collision/coll_body.h"
#include "game/stage/gim_area_damage.h"
#include "tests/game/collision/coll_world_fixture.h"
#include "tests/game/stage/stage_task_fixture.h"
#include "tests/support/frame_stepper.h"

using namespace collfix;

namespace {

// A body-world entry of either type that takes every test and keeps what
// it was handed.
class RecordingBody : public CCollBodyTarget {
public:
    // What one sphere test was given. The query is copied, so it can be read after the call that
    // passed it has returned.
    struct Test {
        xgVec3 centre;
        float radius;
        SCollQuery query;
    };
    explicit RecordingBody(int32_t type) : m_Type(type), m_Key(uint32_t(0x7000 + type)) {}
    uint32_t GetKey() override { return m_Key; }
    int32_t Attach() override { return 0; }
    int32_t Detach() override { return 0; }
    int32_t TestSphere(const xgVec3* point, float radius, const SCollQuery* query) override {
        tests.push_back(Test{*point, radius, query ? *query : SCollQuery()});
        return 1;
    }
    int32_t TestMesh(const SCollMesh*, SCollTransform*, const SCollQuery*) override { return 0; }
    int32_t SetProperty(int32_t, SCollProperty*) override { return 0; }
    // Answers only code 0, the body's type, which decides whether a blast's selection includes
    // this entry: 1 for fighters, 0 for gimmicks.
    int32_t GetProperty(int32_t code, SCollProperty* p) override {
        if (code != 0 || p == nullptr) return 0;
        p->value = m_Type;
        return 1;
    }
    std::vector<Test> tests;

private:
    int32_t m_Type;
    uint32_t m_Key;
};

// A blast at the origin. life counts frames here, growth is added to the radius after a frame's
// test, and maxRadius caps it; the rows in GrowthLifeAndEnding trace these.
SGimAreaDamageParam Blast(float radius, float maxRadius, float life, float growth, int32_t selection = 0,
                          uint32_t damage = 10) {
    SGimAreaDamageParam p{};
    p.centre[3] = 1.0f;
    p.radius = radius;
    p.maxRadius = maxRadius;
    p.life = life;
    p.growth = growth;
    p.selection = selection;
    p.damage = damage;
    // Nonzero, so a key passed on into the query would show: HandsEveryShapeTheSameQuery expects
    // attackerKey 0.
    p.key = 99;
    return p;
}

class AreaDamageTest : public WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        m_Time = new FixedFrameTime;
        m_System = new KoTaskSystem;
        m_Root = new CGameTask(m_System);
        m_Stepper.AddSystem(m_System);
        CCollBody::Register(&m_Fighters);
        CCollBody::Register(&m_Gimmicks);
    }
    void TearDown() override {
        delete m_System;
        delete m_Time;
        WorldTest::TearDown();
    }
    // The defaults are a type that hurts fighters, no spared slot and a blast that ends itself
    // when its life is over.
    CGimAreaDamage* Start(const SGimAreaDamageParam& p, int32_t type = 3, int32_t spared = 0, int32_t selfEnding = 1) {
        CGimAreaDamage* blast = CGimAreaDamage::Create(m_Root, &p, type, spared, selfEnding);
        EXPECT_NE(blast, nullptr);
        return blast;
    }
    // Looks the address up among the root's children and reads the task only when it is found
    // there, so it may be asked about a blast that has already been deleted.
    bool Alive(ApTask* task) const {
        for (ApTask* c = m_Root->GetFirstChild(); c; c = c->GetNext())
            if (c == task) return !c->IsKilled();
        return false;
    }
    static std::vector<float> Radii(const RecordingBody& body) {
        std::vector<float> radii;
        for (const RecordingBody::Test& t : body.tests) radii.push_back(t.radius);
        return radii;
    }

    FixedFrameTime* m_Time = nullptr;
    KoTaskSystem* m_System = nullptr;
    CGameTask* m_Root = nullptr;
    testkit::FrameStepper m_Stepper;
    RecordingBody m_Fighters{1};
    RecordingBody m_Gimmicks{0};
};

// With selection 0 both entries are tested in the same frame and must see identical data: damage
// 25 as a float, the type and spared slot unchanged, and a zero direction with w 1.
TEST_F(AreaDamageTest, HandsEveryShapeTheSameQuery) {
    SGimAreaDamageParam p = Blast(4.0f, 4.0f, 3.0f, 0.0f, 0, 25);
    p.centre[0] = 7.0f;
    p.centre[2] = -2.0f;
    Start(p, 13, 2);
    m_Stepper.Step();
    for (RecordingBody* body : {&m_Fighters, &m_Gimmicks}) {
        ASSERT_EQ(body->tests.size(), 1u);
        const RecordingBody::Test& t = body->tests[0];
        EXPECT_EQ(t.query.attackerKey, 0u);
        EXPECT_EQ(t.query.value, 25.0f);
        EXPECT_EQ(t.query.damageType, 13);
        EXPECT_EQ(t.query.slotNo, 2);
        EXPECT_EQ(t.query.direction.x, 0.0f);
        EXPECT_EQ(t.query.direction.y, 0.0f);
        EXPECT_EQ(t.query.direction.z, 0.0f);
        EXPECT_EQ(t.query.direction.w, 1.0f);
        EXPECT_EQ(t.centre.x, 7.0f);
        EXPECT_EQ(t.centre.z, -2.0f);
        EXPECT_EQ(t.radius, 4.0f);
    }
    // The unsigned damage is converted as it is.
    m_Fighters.tests.clear();
    // 0x80000000 is 2147483648 unsigned but negative if read as signed, and a float holds it
    // exactly. The earlier blast has life 3 and tests again in this step, so the last record, from
    // the newer blast, is the one compared.
    Start(Blast(1.0f, 1.0f, 1.0f, 0.0f, 1, 0x80000000u));
    m_Stepper.Step();
    ASSERT_FALSE(m_Fighters.tests.empty());
    EXPECT_EQ(m_Fighters.tests.back().query.value, 2147483648.0f);
}

TEST_F(AreaDamageTest, GrowthLifeAndEnding) {
    struct Case {
        const char* name;
        SGimAreaDamageParam param;
        int32_t selfEnding;
        std::vector<float> radii;  // of the tests over 12 frames
        int killedIn;              // frame whose end reaps it; 0: alive after 12
    };
    // A blast tests first and then grows and ages. In the first row radii 1, 1.5, 2, 2.5 and 3 are
    // tested, the cap holds for three more frames, and life 8 reaches 0 in frame 8; frame 9 brings
    // no test and the kill. In the second row 2 + 1 is cut to 2.2. With self-ending 0 the end of
    // life does not stop the tests, and a life that starts negative also keeps the radius from
    // growing.
    const Case cases[] = {
        {"grows to its maximum", Blast(1.0f, 3.0f, 8.0f, 0.5f), 1, {1, 1.5f, 2, 2.5f, 3, 3, 3, 3}, 9},
        {"growth cut at the maximum", Blast(1.0f, 2.2f, 4.0f, 1.0f), 1, {1, 2, 2.2f, 2.2f}, 5},
        {"radius at its maximum keeps its size", Blast(2.0f, 2.0f, 5.0f, 1.0f), 1, {2, 2, 2, 2, 2}, 6},
        // Above, life 5 reaches exactly 0 in frame 5: no test in frame 6,
        // killed there as it falls below 0. Life 4.5 falls below 0 at once.
        {"a fractional life is killed in its last test's frame", Blast(1.0f, 1.0f, 4.5f, 0.0f), 1, {1, 1, 1, 1, 1}, 5},
        {"self-ending 0 outlives its life at full size",
         Blast(1.0f, 3.0f, 2.0f, 1.0f),
         0,
         {1, 2, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3},
         0},
        {"self-ending 0 with a negative life is a permanent zone", Blast(1.5f, 9.0f, -1.0f, 2.0f), 0,
         std::vector<float>(12, 1.5f), 0},
        {"self-ending 1 with a negative life never tests", Blast(1.5f, 9.0f, -1.0f, 2.0f), 1, {}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_Gimmicks.tests.clear();
        CGimAreaDamage* blast = Start(c.param, 3, 0, c.selfEnding);
        int killedIn = 0;
        // The blast is looked up after the step, so a kill made in Main and reaped at the end of
        // the same step counts for that frame.
        for (int frame = 1; frame <= 12 && killedIn == 0; ++frame) {
            m_Stepper.Step();
            if (!Alive(blast)) killedIn = frame;
        }
        EXPECT_EQ(Radii(m_Gimmicks), c.radii);
        EXPECT_EQ(killedIn, c.killedIn);
        // Zones that do not end themselves must be removed here, or they would add tests to the
        // next row.
        if (killedIn == 0) {
            blast->Kill();
            m_Stepper.Step();
        }
    }
}

TEST_F(AreaDamageTest, LifeExactlyZeroStopsTestingBeforeTheKill) {
    CGimAreaDamage* blast = Start(Blast(1.0f, 1.0f, 2.0f, 0.0f));
    // Two frames take life from 2 to exactly 0. A self-ending blast tests only while life is above
    // 0 and is killed only once it is below 0, which leaves a moment in which it exists without
    // testing.
    m_Stepper.Step(2);
    EXPECT_EQ(blast->GetLife(), 0.0f);
    EXPECT_TRUE(Alive(blast));
    EXPECT_EQ(m_Gimmicks.tests.size(), 2u);
    // Its own Prepare and Main, without the reap: no test, then the kill.
    blast->Prepare();
    EXPECT_EQ(m_Gimmicks.tests.size(), 2u);
    blast->Main();
    EXPECT_TRUE(blast->IsKilled());
    m_Stepper.Step();
}

TEST_F(AreaDamageTest, SelectionChoosesTheBodyType) {
    struct Case {
        int32_t selection;
        size_t fighterTests, gimmickTests;
    };
    // Only 1 and 2 narrow the choice; 7 and -1 behave like 0 and reach both types.
    for (const Case& c : {Case{0, 1, 1}, Case{1, 1, 0}, Case{2, 0, 1}, Case{7, 1, 1}, Case{-1, 1, 1}}) {
        SCOPED_TRACE(c.selection);
        m_Fighters.tests.clear();
        m_Gimmicks.tests.clear();
        Start(Blast(1.0f, 1.0f, 1.0f, 0.0f, c.selection));
        // Life 1 allows one test, in the first frame; the other steps show that no second one
        // comes and let the blast go before the next row.
        m_Stepper.Step(3);
        EXPECT_EQ(m_Fighters.tests.size(), c.fighterTests);
        EXPECT_EQ(m_Gimmicks.tests.size(), c.gimmickTests);
    }
}

TEST_F(AreaDamageTest, MovingTheCentreMovesTheNextTest) {
    // Negative life with self-ending 0 makes a lasting zone of constant radius, so only the centre
    // differs between the two tests.
    CGimAreaDamage* blast = Start(Blast(1.0f, 1.0f, -1.0f, 0.0f), 3, 0, 0);
    m_Stepper.Step();
    const float moved[4] = {5.0f, 6.0f, 7.0f, 1.0f};
    blast->SetCentre(moved);
    EXPECT_EQ(blast->GetCentre()[1], 6.0f);
    m_Stepper.Step();
    ASSERT_EQ(m_Gimmicks.tests.size(), 2u);
    EXPECT_EQ(m_Gimmicks.tests[0].centre.x, 0.0f);
    EXPECT_EQ(m_Gimmicks.tests[1].centre.x, 5.0f);
    EXPECT_EQ(m_Gimmicks.tests[1].centre.y, 6.0f);
    EXPECT_EQ(m_Gimmicks.tests[1].centre.z, 7.0f);
    blast->SetCentre(nullptr);  // ignored
    EXPECT_EQ(blast->GetCentre()[0], 5.0f);
}

TEST_F(AreaDamageTest, CreateRefusesWhatItCannotStart) {
    const SGimAreaDamageParam p = Blast(1.0f, 1.0f, 1.0f, 0.0f);
    EXPECT_EQ(CGimAreaDamage::Create(m_Root, nullptr, 3, 0, 1), nullptr);
    EXPECT_EQ(CGimAreaDamage::Create(nullptr, &p, 3, 0, 1), nullptr);
    Printed().clear();
    m_Stepper.Step();
    EXPECT_TRUE(m_Gimmicks.tests.empty());
}

// The real receivers: fighters' hit bodies (slots 1 and 2) and a gimmick's
// sphere body shape, all at the origin, under blasts of every selection.
class AreaDamageReceiverTest : public AreaDamageTest {
protected:
    void SetUp() override {
        AreaDamageTest::SetUp();
        // Drops the two recorders the base registered, leaving the real receivers alone in the
        // world.
        CCollBody::Clear();
        m_Slot1.uid = 41;
        m_Slot1.slot = 1;
        m_Slot2.uid = 42;
        m_Slot2.slot = 2;
        m_Body1 = new HitBodyFixture(&m_Slot1, {}, {Sphere(0, 0.5f)}, {});
        m_Body2 = new HitBodyFixture(&m_Slot2, {}, {Sphere(0, 0.5f)}, {});
        m_Body1->Place(0, 0, 0);
        m_Body2->Place(0, 0, 0);
        const xgVec3 origin = P(0, 0, 0);
        m_Shape = CCollBodyShape::Create(&origin, 0, 0.5f);
        ASSERT_NE(m_Shape, nullptr);
        CCollBody::Register(m_Body1->hitBody->BodyTarget());
        CCollBody::Register(m_Body2->hitBody->BodyTarget());
        CCollBody::Register(m_Shape);
    }
    void TearDown() override {
        // The world is cleared before the bodies are deleted, because it was given pointers to
        // them.
        CCollBody::Clear();
        delete m_Body1;
        delete m_Body2;
        delete m_Shape;
        AreaDamageTest::TearDown();
    }
    float GimmickDamage() {
        int32_t hit = 0;
        float value = 0.0f;
        // Property 1 tells whether the shape was hit and property 6 the damage; a result of 0
        // stands for no hit.
        CCollBodyShape::GetProp1(m_Shape, &hit);
        if (!hit || !CCollBodyShape::GetProp6(m_Shape, &value)) return 0.0f;
        return value;
    }

    RecordingOwner m_Slot1, m_Slot2;
    HitBodyFixture* m_Body1 = nullptr;
    HitBodyFixture* m_Body2 = nullptr;
    CCollBodyShape* m_Shape = nullptr;
};

TEST_F(AreaDamageReceiverTest, SelectionSlotAndTypeDecideWhoIsHurt) {
    struct Case {
        const char* name;
        int32_t selection, type, spared;
        size_t slot1, slot2;  // damage records of each fighter
        float gimmick;        // damage the gimmick's shape reports
    };
    // Sparing and type 5 concern fighters only: with slot 1 spared the gimmick still reports 30.
    // The row with slot 2 spared shows 0 for the gimmick because it selects fighters only.
    const Case cases[] = {
        {"both", 0, 3, 0, 1, 1, 30.0f},
        {"fighters only", 1, 3, 0, 1, 1, 0.0f},
        {"gimmicks only", 2, 14, 0, 0, 0, 30.0f},
        {"slot 1 spared", 0, 13, 1, 0, 1, 30.0f},
        {"slot 2 spared", 1, 13, 2, 1, 0, 0.0f},
        {"no such slot", 0, 13, 3, 1, 1, 30.0f},
        {"type 5 spares every fighter", 0, 5, 0, 0, 0, 30.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_Slot1.damages.clear();
        m_Slot2.damages.clear();
        // Clears the hit kept on the shape, so that a row expecting 0 does not read the 30 of the
        // row before.
        CCollBody::ResetHits();
        Start(Blast(1.0f, 1.0f, 1.0f, 0.0f, c.selection, 30), c.type, c.spared);
        m_Stepper.Step();
        EXPECT_EQ(m_Slot1.damages.size(), c.slot1);
        EXPECT_EQ(m_Slot2.damages.size(), c.slot2);
        EXPECT_EQ(GimmickDamage(), c.gimmick);
        for (const RecordingOwner* owner : {&m_Slot1, &m_Slot2}) {
            for (const RecordingOwner::Damage& d : owner->damages) {
                EXPECT_EQ(d.type, c.type);
                EXPECT_EQ(d.value, 30.0f);
                EXPECT_EQ(d.attacker, 0u);
            }
        }
        if (c.gimmick != 0.0f) {
            int32_t type = 0;
            EXPECT_EQ(CCollBodyShape::GetProp3(m_Shape, &type), 1);
            EXPECT_EQ(type, c.type);
        }
        m_Stepper.Step();  // the blast is reaped
    }
}

TEST_F(AreaDamageReceiverTest, NoFallOffAndOnlyOverlapsAreHit) {
    // Moved away from the origin the blast misses everything; moved back it
    // hits every receiver with the full damage.
    CGimAreaDamage* blast = Start(Blast(1.0f, 1.0f, -1.0f, 0.0f, 0, 12), 3, 0, 0);
    // At distance 10 the blast's radius of 1.0 and the shapes' 0.5 leave a wide gap, so nothing is
    // hit.
    const float far[4] = {10.0f, 0.0f, 0.0f, 1.0f};
    blast->SetCentre(far);
    m_Stepper.Step();
    EXPECT_TRUE(m_Slot1.damages.empty());
    EXPECT_EQ(GimmickDamage(), 0.0f);
    const float edge[4] = {1.4f, 0.0f, 0.0f, 1.0f};  // 1.0 + 0.5 reaches the origin's shapes
    blast->SetCentre(edge);
    m_Stepper.Step();
    ASSERT_EQ(m_Slot1.damages.size(), 1u);
    // At 1.4 the spheres overlap by only 0.1, yet the value is the full 12: distance does not
    // weaken the blast.
    EXPECT_EQ(m_Slot1.damages[0].value, 12.0f);
    EXPECT_EQ(GimmickDamage(), 12.0f);
    // Every frame of overlap hits again.
    m_Stepper.Step(2);
    EXPECT_EQ(m_Slot1.damages.size(), 3u);
}

}  // namespace
