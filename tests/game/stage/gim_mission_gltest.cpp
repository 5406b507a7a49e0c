// The mission objects that need their model templates, under the test's own
// Xvfb: the hostage's seven targets (their hit points, the count that
// outlives a scene, the clear by the seventh, the failure by the protected
// fighter's life first, the pose that keeps toggling), and a case piece
// whose draw queues a fainter alpha frame by frame as it fades, read back
// from the main layer's buffer (its sample model blends by that alpha).
#include <algorithm>

// The fighter kit first: the window system's headers define names it uses.
#include "tests/game/fighter/fighter_fixture.h"

#include "game/app_launch.h"
#include "game/app_screen.h"
#include "game/collision/coll_body.h"
#include "game/collision/coll_shot.h"
#include "game/collision/coll_shot_target.h"
#include "game/fighter/chara_mgr.h"
#include "game/fighter/csd_data.h"
#include "game/machine/backup_mgr.h"
#include "game/net/net_link_data.h"
#include "game/stage/entity_loader.h"
#include "game/stage/gim_case.h"
#include "game/hud/hud_mini_life_bar.h"
#include "game/stage/gim_hostage.h"
#include "game/stage/gim_mgr.h"
#include "game/state/game_level.h"
#include "game/state/game_state.h"
#include "game/state/play_scene.h"
#include "game/state/play_stats.h"
#include "game/state/player_status.h"
#include "tests/game/effect/effect_task_gl_fixture.h"
#include "tools/mxe_writer.h"

namespace {

// The protected fighter's character record: maximum life 100 at every level.
int32_t g_Record[23];
const int32_t* Lookup(int32_t id) { return id == 10 ? g_Record : nullptr; }

class MissionGLTest : public EffectTaskGLTest {
protected:
    void SetUp() override {
        EffectTaskGLTest::SetUp();
        if (HasFatalFailure()) return;
        AppSetSystemUsed(0);
        AppInitScreen(0, nullptr, 7, 1280);
        CBackupMgr::Create(1280, 768);
        CBackupMgr::Load();
        ASSERT_EQ(CNetLinkData::Create(), 1);
        PlayScene::Create();
        PlayStatsInit();
        GameLevelInit();
        GameState::ResetModule();
        PlayerStatus::Create();
        ASSERT_TRUE(LoadCsdDataFrom(m_Table.Bytes().data(), m_Table.Bytes().size()));
        for (int32_t level = 0; level < 16; ++level) g_Record[6 + level] = 100;
        PlayerStatus::SetCsdLookup(Lookup);
        CCollShot::OnDestroy();
        CCollBody::Clear();
        m_Root = new ApTask(&m_System);
        ASSERT_NE(CCharaMgr::Create(m_Root), nullptr);
        ASSERT_NE(CGimMgr::Create(m_Root), nullptr);
        PlayScene::Start(120);  // the hostage scene: fails with 5, clears with 6
        PlayScene::SetSubIndex(0);
        PlayScene::SetCounter(0);
        GameLevelSet(0);
    }
    void TearDown() override {
        delete m_Root;
        CCollShot::OnDestroy();
        CCollBody::Clear();
        PlayerStatus::Destroy();
        PlayerStatus::SetCsdLookup(nullptr);
        ClearCsdData();
        GameLevelExit();
        PlayStatsExit();
        PlayScene::Destroy();
        CNetLinkData::Destroy();
        CBackupMgr::Destroy();
        EffectTaskGLTest::TearDown();
    }

    CEntity* Place(const std::string& name, const std::vector<std::vector<uint8_t>>& blocks) {
        ToolMxeWriter w;
        std::vector<uint32_t> indices;
        for (const auto& b : blocks) indices.push_back(w.AddDefinition(b));
        w.AddEntity(name, indices);
        m_Files.push_back(w.Bytes());
        CEntityLoader* loader = GameTaskCreate<CEntityLoader>(m_Root);
        if (!loader || !loader->LoadBytes("test.mxe", m_Files.back().data(), m_Files.back().size())) return nullptr;
        return dynamic_cast<CEntity*>(loader->GetFirstChild());
    }
    CGimHostage* MakeHostage() {
        return dynamic_cast<CGimHostage*>(Place("CGimHostage", {ToolMxeBaseBlockBytes(ToolMxeBaseBlock{})}));
    }
    // The protected fighter (player 2) with its life in the exchanged block.
    void Protect(int32_t life) {
        if (!m_Protected) {
            const SZpParticipant p{0, 0, 2, 2, 3, 0, 0};
            const SCharaModelDesc noModel{};
            m_Protected = GameTaskCreate<TestZp>(CCharaMgr::GetRootTask(), p, noModel, nullptr);
            ASSERT_NE(m_Protected, nullptr);
            m_Protected->HoldStates();
            PlayerStatus::Ref(2)->charaId = 10;
        }
        SetLife(life);
    }
    static void SetLife(int32_t life) {
        PlayerStatus::SetLife(2, life);
        CNetLinkData::TakeInputs();
    }
    void Frame(int frames = 1) {
        for (int i = 0; i < frames; ++i) {
            RenderFrames(&m_System, 1);
            CCollShot::ResetHits();
            CCollBody::ResetHits();
        }
    }
    // A hostage running with the protected fighter at full life.
    CGimHostage* Running() {
        Protect(100);
        CGimHostage* hostage = MakeHostage();
        if (!hostage) return nullptr;
        for (int i = 0; i < 4 && hostage->GetStep() != 2; ++i) Frame();
        return hostage->GetStep() == 2 ? hostage : nullptr;
    }
    static bool Shoot(CCollNode* target, float damage) {
        if (!target) return false;
        SShotRecord shot{};
        shot.damage = damage;
        SCollHit hit{};
        hit.hit = 1;
        hit.part = hit.triangle = -1;
        hit.normal = xgVec3{0.0f, 1.0f, 0.0f, 0.0f};
        return CCollShot::NotifyHit(target, &shot, &hit) == 1;
    }

    static std::vector<CGimCasePiece*> ChildrenOf(ApTask* parent) {
        std::vector<CGimCasePiece*> found;
        for (ApTask* child = parent->GetFirstChild(); child; child = child->GetNext())
            if (auto* t = dynamic_cast<CGimCasePiece*>(child); t && !t->IsKilled()) found.push_back(t);
        return found;
    }

    CGameTaskSystem m_System;
    ApTask* m_Root = nullptr;
    TestZp* m_Protected = nullptr;
    ToolCsdTable m_Table;
    std::vector<std::vector<uint8_t>> m_Files;
};

// --- Hostage -----------------------------------------------------------------------------

TEST_F(MissionGLTest, HostageTargetsHave15HitPointsAtEveryLevel) {
    ASSERT_NO_FATAL_FAILURE(LoadSampleBank(472));
    for (int32_t level : {0, 7, 15}) {
        SCOPED_TRACE(level);
        GameLevelSet(level);
        EXPECT_EQ(GimHostageTargetHp(level), 15);
        CGimHostage* hostage = Running();
        ASSERT_NE(hostage, nullptr);
        EXPECT_EQ(hostage->GetRemaining(), 7);
        for (int32_t i = 0; i < GIM_HOSTAGE_TARGETS; ++i) {
            EXPECT_EQ(hostage->GetTargetHp(i), 15);
            EXPECT_NE(hostage->GetTargetCollider(i), nullptr);
            EXPECT_EQ(GimHostageIsAlive(i), 1);
        }
        // 14 leaves it standing; the 15th point takes it.
        ASSERT_TRUE(Shoot(hostage->GetTargetCollider(0), 14.0f));
        Frame();
        EXPECT_NE(hostage->GetTargetCollider(0), nullptr);
        ASSERT_TRUE(Shoot(hostage->GetTargetCollider(0), 1.0f));
        Frame();
        EXPECT_EQ(hostage->GetTargetCollider(0), nullptr);
        EXPECT_EQ(hostage->GetRemaining(), 6);
        EXPECT_EQ(hostage->IsDying(0), 1);
        delete hostage->GetParent();
        PlayScene::SetCounter(0);
    }
}

// A route that comes back after three targets were destroyed: remaining 4,
// the count 3 of 7, those three in their last dying pose without colliders.
TEST_F(MissionGLTest, HostageReEnteredAtCounterThreeContinuesTheCount) {
    ASSERT_NO_FATAL_FAILURE(LoadSampleBank(472));
    CGimHostage* first = Running();
    ASSERT_NE(first, nullptr);
    for (int32_t i : {1, 3, 5}) ASSERT_TRUE(Shoot(first->GetTargetCollider(i), 20.0f));
    Frame();
    EXPECT_EQ(first->GetRemaining(), 4);
    const float end = first->GetTargetFrame(1);
    Frame(60);
    EXPECT_GT(first->GetTargetFrame(1), end);  // the dying motion ran on
    const float last = first->GetTargetFrame(1);
    delete first->GetParent();
    EXPECT_EQ(PlayScene::GetCounter(), 3);

    CGimHostage* again = Running();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->GetRemaining(), 4);
    EXPECT_EQ(GIM_HOSTAGE_TARGETS - again->GetRemaining(), 3);  // the count the mission shows
    for (int32_t i = 0; i < GIM_HOSTAGE_TARGETS; ++i) {
        SCOPED_TRACE(i);
        const bool destroyed = i == 1 || i == 3 || i == 5;
        EXPECT_EQ(GimHostageIsAlive(i), destroyed ? 0 : 1);
        EXPECT_EQ(again->GetTargetCollider(i) == nullptr, destroyed);
        EXPECT_EQ(again->IsDying(i), destroyed ? 1 : 0);
        if (destroyed) EXPECT_FLOAT_EQ(again->GetTargetFrame(i), last);
    }
}

// The life test runs first: the protected fighter dying in the frame of the
// last target fails the scene (5), and no target is processed that frame.
TEST_F(MissionGLTest, HostageFailsFirstWhenTheProtectedFighterDiesWithTheLastTarget) {
    ASSERT_NO_FATAL_FAILURE(LoadSampleBank(472));
    CGimHostage* hostage = Running();
    ASSERT_NE(hostage, nullptr);
    for (int32_t i = 0; i < 6; ++i) ASSERT_TRUE(Shoot(hostage->GetTargetCollider(i), 15.0f));
    Frame();
    EXPECT_EQ(hostage->GetRemaining(), 1);
    ASSERT_TRUE(Shoot(hostage->GetTargetCollider(6), 15.0f));
    SetLife(0);
    Frame();
    EXPECT_EQ(PlayScene::GetState(), PLAY_SCENE_FAILED);
    EXPECT_EQ(PlayScene::GetFailReason(), 5);
    EXPECT_EQ(PlayScene::GetClearReason(), 0);
    EXPECT_EQ(hostage->GetTargetHp(6), 15);
    EXPECT_EQ(hostage->GetRemaining(), 1);
    EXPECT_EQ(hostage->GetStep(), 3);
}

// The seventh clears the scene (6); afterwards the dying motions stand
// still and the idle pose still toggles every 30 frames.
TEST_F(MissionGLTest, HostageSeventhTargetClearsAndThePoseGoesOnToggling) {
    ASSERT_NO_FATAL_FAILURE(LoadSampleBank(472));
    CGimHostage* hostage = Running();
    ASSERT_NE(hostage, nullptr);
    EXPECT_FLOAT_EQ(hostage->GetGaugeRate(), 1.0f);
    SetLife(40);
    Frame();
    EXPECT_FLOAT_EQ(hostage->GetGaugeRate(), 0.4f);
    // The small gauge over the protected fighter shows the same.
    ASSERT_NE(hostage->GetGauge(), nullptr);
    EXPECT_FLOAT_EQ(hostage->GetGauge()->GetTarget(), 40.0f);
    EXPECT_EQ(hostage->GetGauge()->IsPlaced(), 1);
    for (int32_t i = 0; i < GIM_HOSTAGE_TARGETS; ++i) ASSERT_TRUE(Shoot(hostage->GetTargetCollider(i), 15.0f));
    Frame();
    EXPECT_EQ(hostage->GetRemaining(), 0);
    EXPECT_EQ(PlayScene::GetState(), PLAY_SCENE_CLEARED);
    EXPECT_EQ(PlayScene::GetClearReason(), 6);
    EXPECT_EQ(hostage->GetStep(), 3);
    const float frame = hostage->GetTargetFrame(0);
    int32_t pose = hostage->GetPose();
    int toggles = 0, since = 0;
    std::vector<int> gaps;
    for (int f = 0; f < 95; ++f) {
        Frame();
        ++since;
        if (hostage->GetPose() != pose) {
            pose = hostage->GetPose();
            if (toggles++ > 0) gaps.push_back(since);
            since = 0;
        }
    }
    EXPECT_GE(toggles, 3);
    for (int gap : gaps) EXPECT_EQ(gap, 30);
    EXPECT_FLOAT_EQ(hostage->GetTargetFrame(0), frame);
}

// Without the protected fighter it waits, taking no damage; a maximum life
// of 0 (no character record) shows an empty gauge and judges nothing.
TEST_F(MissionGLTest, HostageWaitsForItsFighterAndJudgesNoUnknownLife) {
    ASSERT_NO_FATAL_FAILURE(LoadSampleBank(472));
    CGimHostage* hostage = MakeHostage();
    ASSERT_NE(hostage, nullptr);
    Frame(5);
    EXPECT_EQ(hostage->GetStep(), 1);
    ASSERT_TRUE(Shoot(hostage->GetTargetCollider(0), 15.0f));
    Frame();
    EXPECT_EQ(hostage->GetTargetHp(0), 15);
    Protect(0);
    PlayerStatus::Ref(2)->charaId = 99;  // no record: maximum 0
    Frame(3);
    EXPECT_EQ(hostage->GetStep(), 2);
    EXPECT_FLOAT_EQ(hostage->GetGaugeRate(), 0.0f);
    EXPECT_EQ(PlayScene::GetState(), PLAY_SCENE_RUNNING);
    PlayerStatus::Ref(2)->charaId = 10;
    Frame();
    EXPECT_EQ(PlayScene::GetState(), PLAY_SCENE_FAILED);
}

// Without its bank's entries the hostage keeps trying in its first state.
TEST_F(MissionGLTest, HostageWaitsForItsBank) {
    Protect(100);
    CGimHostage* hostage = MakeHostage();
    ASSERT_NE(hostage, nullptr);
    Frame(5);
    EXPECT_EQ(hostage->GetStep(), 0);
    ASSERT_NO_FATAL_FAILURE(LoadSampleBank(472));
    Frame(3);
    EXPECT_EQ(hostage->GetStep(), 2);
}

// --- A fading piece -------------------------------------------------------------------------

TEST_F(MissionGLTest, AFadingPieceDrawsFainterFrameByFrame) {
    ASSERT_NO_FATAL_FAILURE(LoadSampleBank(474));
    PlayScene::SetSubIndex(1);
    ToolMxeBaseBlock base;
    base.word188 = 1;
    auto* dropper =
        dynamic_cast<CGimCase*>(Place("CGimCase", {ToolMxeBaseBlockBytes(base), ToolMxeHpBlockBytes({10})}));
    ASSERT_NE(dropper, nullptr);
    Frame(2);
    // Beside the case's box (at the origin), which would hide it.
    const SGimCaseDrop drop{GIM_CASE_BANK, xgVec3{25.0f, 0.0f, 0.0f, 1.0f}, 1, 1.0f};
    auto* piece = GameTaskCreate<CGimCasePiece>(dropper, drop, 3.0f);
    ASSERT_NE(piece, nullptr);
    Frame(6);  // built (two frames), and its life of 3 spent: the fade has begun
    ASSERT_EQ(piece->IsFading(), 1);
    // The alpha its draw queues on layer 4, frame by frame, and the red of
    // its body (emission red, blended over the layer's clear colour) read
    // back from the layer's buffer at its place, next to the clear colour
    // below it.
    std::vector<int> reds, clears;
    const auto queued = [&] {
        ClearWindow(0.0f, 0.0f, 0.0f);
        CRenderLayerMgr::Clear(-1);
        XgEnv* env = CRenderLayerMgr::GetEnv(RENDER_LAYER_MAIN);
        const int32_t before = env->entryCount;
        m_System.ExecMain();
        m_System.ExecDraw();
        float alpha = -1.0f;
        for (int32_t e = before; e < env->entryCount; ++e) {
            const XgAttr* attr = env->entries[e].attr;
            if (attr && (attr->flags & XG_ATTR_ALPHA_OVERRIDE)) alpha = attr->alpha;
        }
        EXPECT_FALSE(env->attr->flags & XG_ATTR_ALPHA_OVERRIDE);  // put back after the draw
        m_System.ExecFinish();
        CRenderLayerMgr::Render(-1);
        xgEnvResetAll();
        xgVec3 at{0.0f, 0.0f, 0.0f, 1.0f};
        xgMatrixGetTranslation(&at, piece->GetMatrix());
        at.w = 1.0f;
        reds.push_back(MainBufferPixelAt(at)[0]);
        clears.push_back(MainBufferPixelAt(xgVec3{at.x, at.y - 6.0f, at.z, 1.0f})[0]);
        return alpha;
    };
    std::vector<float> seen{queued()};
    for (int f = 0; f < 5; ++f) {
        Frame(14);
        seen.push_back(queued());
    }
    EXPECT_GT(seen.front(), 0.9f);
    for (size_t i = 1; i < seen.size(); ++i) {
        EXPECT_NEAR(seen[i], seen[i - 1] - 0.15f, 1e-4f) << i;
    }
    // In the buffer: the red follows the alpha, and the piece grows fainter.
    ASSERT_EQ(reds.size(), seen.size());
    for (size_t i = 0; i < reds.size(); ++i) {
        ASSERT_GE(clears[i], 0) << i;
        EXPECT_NEAR(reds[i], 255.0f * seen[i] + float(clears[i]) * (1.0f - seen[i]), 3.0f) << i;
        if (i > 0) {
            EXPECT_LT(reds[i], reds[i - 1]) << i;
        }
    }
    Frame(30);
    EXPECT_TRUE(ChildrenOf(dropper).empty());  // faded out and ended
}

}  // namespace
