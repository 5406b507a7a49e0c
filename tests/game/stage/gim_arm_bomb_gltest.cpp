// The factory arms' bombs with their model templates (they go live only
// with a model): the nearness of fighter 0, the burst by shots with nobody
// near (blast, effect, sound, once), and the morph weight of the dented
// bomb, drawn under the test's own Xvfb.
#include <algorithm>

// The fighter kit first: the window system's headers define names it uses.
#include "tests/game/fighter/fighter_fixture.h"

#include "game/collision/coll_body.h"
#include "game/collision/coll_shot.h"
#include "game/collision/coll_shot_target.h"
#include "game/fighter/chara_mgr.h"
#include "game/fighter/csd_data.h"
#include "game/fighter/zp_sound.h"
#include "game/stage/gim_area_damage.h"
#include "game/stage/gim_arm_bomb.h"
#include "game/stage/gim_effect_task.h"
#include "game/stage/gim_factory_arm.h"
#include "graphics/xg_morph.h"
#include "game/render/camera_mgr.h"
#include "graphics/xg_camera.h"
#include "tests/game/effect/effect_task_gl_fixture.h"
#include "tests/support/object_trace.h"

namespace {

std::vector<uint32_t>& Sounds() {
    static std::vector<uint32_t> sounds;
    return sounds;
}

class ArmBombGLTest : public EffectTaskGLTest {
protected:
    void SetUp() override {
        EffectTaskGLTest::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_NO_FATAL_FAILURE(LoadSampleBank(469));
        ASSERT_NO_FATAL_FAILURE(LoadSampleBank(476));
        ASSERT_NO_FATAL_FAILURE(LoadSampleEffectBank(466));
        CAvpDiamanteCache::Add(466, 0, 1);
        ASSERT_TRUE(LoadCsdDataFrom(m_Table.Bytes().data(), m_Table.Bytes().size()));
        CCollShot::OnDestroy();
        CCollBody::Clear();
        m_Root = new ApTask(&m_System);
        ASSERT_NE(CCharaMgr::Create(m_Root), nullptr);
        Sounds().clear();
        m_Hook = ZpSetSoundHook([](const ZpSoundCall& call) { Sounds().push_back(call.id); });
    }
    void TearDown() override {
        delete m_Root;
        ZpSetSoundHook(m_Hook);
        CCollShot::OnDestroy();
        CCollBody::Clear();
        ClearCsdData();
        EffectTaskGLTest::TearDown();
    }

    CGimFactoryArm* MakeArm(int32_t loadKind, float x = 0.0f) {
        SGimFactoryArmDesc d;
        d.position = xgVec3{x, 60.0f, 0.0f, 1.0f};
        d.model = 52;
        d.motion = 62;
        d.triggerRadius = 0.0f;  // the arm itself never starts
        d.loadKind = loadKind;
        d.loadHp = 40;
        d.loadBlastDamage = 300;
        return GameTaskCreate<CGimFactoryArm>(m_Root, d);
    }
    // The arm's bomb once live, or null.
    CGimArmBombBase* LiveBomb(CGimFactoryArm* arm) {
        for (int i = 0; i < 3; ++i) {
            if (arm->GetLoad() && arm->GetLoad()->GetStep() == 1) break;
            Frame();
        }
        CGimArmBombBase* bomb = arm->GetLoad();
        return bomb && bomb->GetStep() == 1 ? bomb : nullptr;
    }
    void PlaceFighter(float x, float z) {
        if (!m_Zp) {
            const SZpParticipant p{0, 0, 0, 0, 1, 0, 0};
            const SCharaModelDesc noModel{};
            m_Zp = GameTaskCreate<TestZp>(CCharaMgr::GetRootTask(), p, noModel, nullptr);
            ASSERT_NE(m_Zp, nullptr);
        }
        const xgVec3 at{x, 0.0f, z, 1.0f};
        m_Zp->SetPosition(&at);
    }
    void Frame(int frames = 1) {
        for (int i = 0; i < frames; ++i) {
            RenderFrames(&m_System, 1);
            CCollShot::ResetHits();
            CCollBody::ResetHits();
        }
    }
    static bool Shoot(CCollShotTarget* target, float damage) {
        if (!target) return false;
        SShotRecord shot{};
        shot.damage = damage;
        SCollHit hit{};
        hit.hit = 1;
        hit.part = hit.triangle = -1;
        hit.normal = xgVec3{0.0f, 1.0f, 0.0f, 0.0f};
        return CCollShot::NotifyHit(target, &shot, &hit) == 1;
    }
    template <class T>
    static std::vector<T*> Under(ApTask* parent) {
        std::vector<T*> found;
        for (ApTask* child = parent->GetFirstChild(); child; child = child->GetNext())
            if (auto* t = dynamic_cast<T*>(child); t && !t->IsKilled()) found.push_back(t);
        return found;
    }
    static size_t Count(uint32_t sound) { return size_t(std::count(Sounds().begin(), Sounds().end(), sound)); }

    CGameTaskSystem m_System;
    ApTask* m_Root = nullptr;
    TestZp* m_Zp = nullptr;
    ToolCsdTable m_Table;
    ZpSoundHook m_Hook = nullptr;
};

TEST_F(ArmBombGLTest, BothBombsGoLiveWithTheirModelAndColliderBelowTheArmsNodeThree) {
    for (int32_t kind : {1, 2}) {
        SCOPED_TRACE(kind);
        CGimFactoryArm* arm = MakeArm(kind);
        ASSERT_NE(arm, nullptr);
        CGimArmBombBase* bomb = LiveBomb(arm);
        ASSERT_NE(bomb, nullptr);
        EXPECT_NE(bomb->GetObject(), nullptr);
        ASSERT_NE(bomb->GetShotCollider(), nullptr);
        xgMatrix node;
        arm->GetModel()->GetNodeMatrix(node.m, 3);
        EXPECT_NEAR(bomb->GetPosition()->x, node.m[12], 1e-4f);
        EXPECT_NEAR(bomb->GetPosition()->y, node.m[13] - 9.0f, 1e-4f);  // the node's frame is unturned
        EXPECT_NEAR(bomb->GetPosition()->z, node.m[14], 1e-4f);
        EXPECT_EQ(dynamic_cast<CGimArmMorphBomb*>(bomb) != nullptr, kind == 1);
        if (auto* morph = dynamic_cast<CGimArmMorphBomb*>(bomb)) EXPECT_NE(morph->GetMorph(), nullptr);
        arm->Kill();
        Frame();
    }
}

// Exactly 6.5 away (squared 42.25) does not set it off; any closer does.
TEST_F(ArmBombGLTest, FighterZeroSetsTheBombOffOnlyStrictlyInsideSixAndAHalf) {
    struct Case {
        float dx, dz;
        bool bursts;
    };
    const Case cases[] = {{6.5f, 0.0f, false}, {0.0f, -6.5f, false}, {6.49f, 0.0f, true},
                          {3.0f, 3.0f, true},  {0.0f, 0.0f, true},   {30.0f, 0.0f, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dx << ", " << c.dz);
        Sounds().clear();
        CGimFactoryArm* arm = MakeArm(2);
        CGimArmBombBase* bomb = LiveBomb(arm);
        ASSERT_NE(bomb, nullptr);
        ASSERT_NO_FATAL_FAILURE(PlaceFighter(bomb->GetPosition()->x + c.dx, bomb->GetPosition()->z + c.dz));
        Frame();
        EXPECT_EQ(arm->GetLoad() == nullptr, c.bursts);
        EXPECT_EQ(Count(GIM_ARM_BOMB_SOUND), c.bursts ? 1u : 0u);
        EXPECT_EQ(Under<CGimAreaDamage>(arm).size(), c.bursts ? 1u : 0u);
        arm->Kill();
        m_Zp->Kill();
        m_Zp = nullptr;
        Frame();
    }
}

TEST_F(ArmBombGLTest, AShotToZeroBurstsOnceWithNobodyNearWithItsBlastEffectAndSound) {
    CGimFactoryArm* arm = MakeArm(1);
    CGimArmBombBase* bomb = LiveBomb(arm);
    ASSERT_NE(bomb, nullptr);
    const float y = bomb->GetPosition()->y;
    ASSERT_TRUE(Shoot(bomb->GetShotCollider(), 39.0f));
    Frame();
    ASSERT_EQ(arm->GetLoad(), bomb);
    EXPECT_EQ(bomb->GetHp(), 1);
    EXPECT_EQ(Count(GIM_ARM_BOMB_SOUND), 0u);
    ASSERT_TRUE(Shoot(bomb->GetShotCollider(), 5.0f));
    Frame();
    EXPECT_EQ(arm->GetLoad(), nullptr);
    EXPECT_EQ(Count(GIM_ARM_BOMB_SOUND), 1u);
    std::vector<CGimAreaDamage*> blasts = Under<CGimAreaDamage>(arm);
    ASSERT_EQ(blasts.size(), 1u);
    EXPECT_FLOAT_EQ(blasts[0]->GetRadius(), 21.0f);
    EXPECT_EQ(blasts[0]->GetDamage(), 300u);
    EXPECT_EQ(blasts[0]->GetDamageType(), 13);
    EXPECT_EQ(blasts[0]->GetSpared(), 0);
    EXPECT_EQ(blasts[0]->IsSelfEnding(), 1);
    EXPECT_FLOAT_EQ(blasts[0]->GetCentre()[1], y);
    std::vector<CGimEffectTask*> effects = Under<CGimEffectTask>(arm);
    ASSERT_EQ(effects.size(), 1u);
    EXPECT_EQ(effects[0]->GetBank(), 466);
    EXPECT_EQ(effects[0]->GetItem(), 19);
    Frame(30);
    EXPECT_EQ(Count(GIM_ARM_BOMB_SOUND), 1u);
    EXPECT_TRUE(Under<CGimAreaDamage>(arm).empty());  // 25 frames, then gone
}

// The bombs are no listed stage objects: each tells its own screen point
// while it hangs live, and its end when it bursts, so that a player of the
// tests can aim at it.
TEST_F(ArmBombGLTest, LiveBombsTellTheirScreenPointsAndABurstOneItsEnd) {
    CGimArmBombBase* shot = LiveBomb(MakeArm(1, -10.0f));
    CGimArmBombBase* other = LiveBomb(MakeArm(2, 10.0f));
    ASSERT_NE(shot, nullptr);
    ASSERT_NE(other, nullptr);
    // The shot one is gone by the time the lines are read: keep the keys.
    const auto shotKey = shot->GetTraceKey(), otherKey = other->GetTraceKey();
    ASSERT_NE(shotKey, otherKey);
    XgCamera* camera = CCameraMgr::GetCamera(4);
    ASSERT_NE(camera, nullptr);
    xgCameraSetTargetXYZ(camera, 0.0f, shot->GetPosition()->y, 0.0f);
    testkit::ExpectShotObjectTraceEndsAroundShot(
        [&](int32_t n) { Frame(n); }, [&] { return Shoot(shot->GetShotCollider(), 40.0f); }, shotKey, otherKey);
}

TEST_F(ArmBombGLTest, TheMorphWeightIsTheLostShareOfHitPoints) {
    CGimFactoryArm* arm = MakeArm(1);
    auto* bomb = dynamic_cast<CGimArmMorphBomb*>(LiveBomb(arm));
    ASSERT_NE(bomb, nullptr);
    EXPECT_FLOAT_EQ(bomb->MorphWeight(), 0.0f);
    for (auto [damage, weight] : {std::pair{10.0f, 0.25f}, std::pair{20.0f, 0.75f}, std::pair{9.0f, 0.975f}}) {
        ASSERT_TRUE(Shoot(bomb->GetShotCollider(), damage));
        Frame();
        EXPECT_FLOAT_EQ(bomb->MorphWeight(), weight);
        EXPECT_FLOAT_EQ(xgMorphGetTargetWeight(bomb->GetMorph(), 0), weight);  // as the last draw set it
    }
    // At 0 the weight would be 1, but the bomb is gone in the same frame.
    ASSERT_TRUE(Shoot(bomb->GetShotCollider(), 1.0f));
    Frame();
    EXPECT_EQ(arm->GetLoad(), nullptr);
}

// With their models the arms' motions show: a hanging arm's frame stays
// at 0 until fighter 0 comes within its radius; a swinging arm without a
// strike effect plays its motion but never strikes.
TEST_F(ArmBombGLTest, ArmMotionsRunOnlyFromTheTrigger) {
    SGimFactoryArmDesc d;
    d.position = xgVec3{0.0f, 60.0f, 0.0f, 1.0f};
    d.model = 52;
    d.motion = 62;
    d.triggerRadius = 50.0f;
    auto* arm = GameTaskCreate<CGimFactoryArm>(m_Root, d);
    ASSERT_NE(arm, nullptr);
    SGimFactoryArmSwingDesc w;
    w.position = xgVec3{0.0f, 4.28f, 0.0f, 1.0f};
    w.model = 47;
    w.motion = 56;
    w.loop = 1;
    w.strikeEffect = -1;
    w.triggerRadius = 300.0f;
    auto* swing = GameTaskCreate<CGimFactoryArmSwing>(m_Root, w);
    ASSERT_NE(swing, nullptr);
    Frame(3);
    EXPECT_FLOAT_EQ(arm->GetModel()->GetFrame(), 0.0f);
    EXPECT_FLOAT_EQ(swing->GetModel()->GetFrame(), 0.0f);
    ASSERT_NO_FATAL_FAILURE(PlaceFighter(0.0f, 49.0f));
    Frame(3);
    EXPECT_GT(arm->GetModel()->GetFrame(), 0.0f);
    EXPECT_GT(swing->GetModel()->GetFrame(), 0.0f);
    EXPECT_EQ(swing->HasStruck(), 0);
    EXPECT_EQ(swing->GetStrikeEffect(), nullptr);
}

}  // namespace
