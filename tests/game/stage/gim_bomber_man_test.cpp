// The bomber of the Japan stage: its throw intervals counted in Main calls,
// the bombs per throw, the 30-degree arc that meets fighter 0's height, the
// failure of a landed bomb, the burst of a shot one, the silent end after
// the scene, and the skipped throw without fighter 0.
#include <algorithm>

#include "game/render/camera_mgr.h"
#include "game/render/render_layer_mgr.h"
#include "game/stage/gim_bomber_man.h"
#include "game/state/play_scene.h"
#include "graphics/xg_camera.h"
#include "tests/game/stage/bg_fixture.h"
#include "tests/support/object_trace.h"

namespace {

class BomberTest : public BgTest {
protected:
    void SetUp() override {
        BgTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(UseBank(472));
        PlayScene::Reset();
        PlayScene::Start(27);  // fails with reason 7
        PlayScene::SetSubIndex(1);
    }
    void TearDown() override {
        AppSetFixedFrameDelta(1.0f);
        PlayScene::Reset();
        BgTest::TearDown();
    }
    CGimBomberMan* MakeBomber(std::vector<std::vector<uint8_t>> blocks) {
        return dynamic_cast<CGimBomberMan*>(PlaceEntity("CGimBomberMan", blocks));
    }
    static std::vector<uint8_t> Base(float x, float y, float z) {
        ToolMxeBaseBlock base;
        base.position[0] = x;
        base.position[1] = y;
        base.position[2] = z;
        return ToolMxeBaseBlockBytes(base);
    }
    TestZp* Target(float x, float y, float z) {
        TestZp* zp = MakeZp(Participant(0, 0, 1));
        if (!zp) return nullptr;
        zp->HoldStates();
        const xgVec3 at{x, y, z, 1.0f};
        zp->SetPosition(&at);
        return zp;
    }
    void Frame(int frames = 1) {
        for (int i = 0; i < frames; ++i) {
            stepper.Step();
            CCollShot::ResetHits();
        }
    }
    static size_t CountSound(uint32_t id) { return size_t(std::count(Sounds().begin(), Sounds().end(), id)); }
};

TEST_F(BomberTest, EveryLevelThrowsOneBombEvery90To200CallsWithAFullAim) {
    for (int32_t level = 0; level < 16; ++level) {
        const SGimBomberLevel* row = GimBomberLevel(level);
        EXPECT_EQ(row->intervalMax, 200);
        EXPECT_EQ(row->intervalMin, 90);
        EXPECT_EQ(row->aimMax, 100);
        EXPECT_EQ(row->aimMin, 100);
        EXPECT_EQ(row->flightMax, 360);
        EXPECT_EQ(row->flightMin, 180);
        EXPECT_EQ(row->spread, 0.0f);
        EXPECT_EQ(row->bombsMax, 1);
        EXPECT_EQ(row->bombsMin, 1);
    }
}

// The count is of Main calls: a throw comes interval + 1 calls after the
// last at a frame delta of 1 and of 2 alike, so at the lower frame rate
// half as often in time. Each throw is one bomb aimed at fighter 0 with a
// flight of 180-360 frames.
TEST_F(BomberTest, IntervalsCountMainCallsNotTime) {
    PlayScene::Start(6);  // landed bombs do not end this scene
    Target(0.0f, 0.0f, 0.0f);
    for (float delta : {1.0f, 2.0f}) {
        SCOPED_TRACE(delta);
        AppSetFixedFrameDelta(delta);
        xgSrand(42);
        CGimBomberMan* bomber = MakeBomber({Base(50.0f, 40.0f, -60.0f)});
        ASSERT_NE(bomber, nullptr);
        Frame(2);
        ASSERT_EQ(bomber->GetStep(), 2);
        size_t thrown = 0;
        int32_t interval = bomber->GetInterval();
        int calls = 0;
        for (int call = 0; call < 2000; ++call) {
            EXPECT_GE(interval, 90);
            EXPECT_LE(interval, 200);
            Frame();
            ++calls;
            const size_t sounds = CountSound(GIM_BOMBER_THROW_SOUND);
            if (sounds != thrown) {
                EXPECT_EQ(sounds, thrown + 1);
                EXPECT_EQ(calls, interval + 1);
                EXPECT_EQ(bomber->GetFrameCounter(), 0);
                std::vector<CGimThrownBomb*> bombs = ChildrenOf<CGimThrownBomb>(bomber);
                ASSERT_FALSE(bombs.empty());
                const SGimThrowRecord& r = bombs.back()->GetRecord();
                EXPECT_FLOAT_EQ(r.target.x, 0.0f);
                EXPECT_FLOAT_EQ(r.target.z, 0.0f);
                EXPECT_GE(r.flightTime, 180);
                EXPECT_LE(r.flightTime, 360);
                calls = 0;
            }
            thrown = sounds;
            interval = bomber->GetInterval();
        }
        EXPECT_GE(thrown, 9u);
        delete bomber->GetParent();
        Sounds().clear();
    }
}

// A 30-degree climb whose arc meets the target's height after the flight
// time; on the ground while the scene runs it bursts and fails it (7).
TEST_F(BomberTest, TheArcMeetsFighterZerosHeightAndALandedBombFailsTheScene) {
    Target(100.0f, 10.0f, 0.0f);
    CGimBomberMan* bomber = MakeBomber({Base(0.0f, 50.0f, 0.0f)});
    ASSERT_NE(bomber, nullptr);
    SGimThrowRecord record{nullptr, xgVec3{0.0f, 50.0f, 0.0f, 1.0f}, xgVec3{100.0f, 10.0f, 0.0f, 1.0f}, 120};
    auto* bomb = GameTaskCreate<CGimThrownBomb>(bomber, record);
    ASSERT_NE(bomb, nullptr);
    EXPECT_FLOAT_EQ(bomb->GetGround(), 10.0f);
    const float* v = bomb->GetVelocity();
    EXPECT_NEAR(v[0], 100.0f / 120.0f, 1e-6f);
    EXPECT_NEAR(v[1] / v[0], std::tan(3.14159265 / 6.0), 1e-3);
    EXPECT_GE(bomb->GetSpinSpeed(), 65536 / 360);
    EXPECT_LE(bomb->GetSpinSpeed(), 10 * 65536 / 360);
    float peak = 0.0f;
    int frames = 0;
    xgVec3 last{};
    // The bomb is deleted in the frame it lands: ask its parent, not the bomb.
    auto flying = [&] {
        for (CGimThrownBomb* b : ChildrenOf<CGimThrownBomb>(bomber))
            if (b == bomb) return true;
        return false;
    };
    while (flying() && frames < 400) {
        last = bomb->GetPosition();
        peak = std::max(peak, last.y);
        Frame();
        ++frames;
    }
    EXPECT_NEAR(frames, 121, 2);  // flight, then the frame on the ground
    EXPECT_NEAR(last.x, 100.0f, 2.0f);
    EXPECT_LE(last.y, 10.0f);
    EXPECT_GT(peak, 50.0f);
    EXPECT_EQ(PlayScene::GetState(), PLAY_SCENE_FAILED);
    EXPECT_EQ(PlayScene::GetFailReason(), 7);
    EXPECT_EQ(CountSound(GIM_BOMBER_LANDED_SOUND), 1u);
    const std::vector<CGimBomberEffectTask*> bursts = ChildrenOf<CGimBomberEffectTask>(bomber);
    ASSERT_EQ(bursts.size(), 1u);
    EXPECT_EQ(bursts[0]->GetItem(), GIM_BOMBER_BURST_EFFECT);
    EXPECT_EQ(bursts[0]->GetBank(), 466);
}

// Shot in the air it bursts with its own sound; once the scene has stopped,
// a landing bomb goes without effect, sound or failure.
TEST_F(BomberTest, ShotBombsBurstAndLateBombsGoSilently) {
    Target(60.0f, 0.0f, 0.0f);
    CGimBomberMan* bomber = MakeBomber({Base(0.0f, 30.0f, 0.0f)});
    ASSERT_NE(bomber, nullptr);
    const SGimThrowRecord record{nullptr, xgVec3{0.0f, 30.0f, 0.0f, 1.0f}, xgVec3{60.0f, 0.0f, 0.0f, 1.0f}, 60};
    auto* shot = GameTaskCreate<CGimThrownBomb>(bomber, record);
    ASSERT_NE(shot, nullptr);
    Frame(10);
    ASSERT_TRUE(HitTarget(shot->GetTarget(), 1.0f));
    Frame();
    EXPECT_TRUE(ChildrenOf<CGimThrownBomb>(bomber).empty());
    EXPECT_EQ(CountSound(GIM_BOMBER_SHOT_SOUND), 1u);
    EXPECT_EQ(ChildrenOf<CGimBomberEffectTask>(bomber).size(), 1u);
    EXPECT_EQ(PlayScene::GetState(), PLAY_SCENE_RUNNING);

    auto* late = GameTaskCreate<CGimThrownBomb>(bomber, record);
    ASSERT_NE(late, nullptr);
    PlayScene::SetCleared(14, 120.0f);
    ASSERT_NE(PlayScene::GetState(), PLAY_SCENE_RUNNING);
    Frame(100);
    EXPECT_TRUE(ChildrenOf<CGimThrownBomb>(bomber).empty());
    EXPECT_EQ(CountSound(GIM_BOMBER_LANDED_SOUND), 0u);
    EXPECT_EQ(ChildrenOf<CGimBomberEffectTask>(bomber).size(), 1u);
    EXPECT_EQ(PlayScene::GetFailReason(), 0);
    EXPECT_EQ(bomber->GetStep(), 3);  // no more throws
}

// With tracing on a flying bomb tells its screen point as the view shows it
// (a person's gun, and a test's, aims from it) and its end when shot; a
// shot bomb is told no more. Two bombs have two keys.
TEST_F(BomberTest, FlyingBombsTellTheirScreenPointsAndTheShotOneItsEnd) {
    CCameraMgr::Create();
    XgCamera* camera = CCameraMgr::GetCamera(RENDER_LAYER_MAIN);
    ASSERT_NE(camera, nullptr);
    const xgVec3 eye{0.0f, 20.0f, -150.0f, 1.0f}, look{0.0f, 20.0f, 0.0f, 1.0f};
    xgCameraSetPositionTarget(camera, &eye, &look);
    xgCameraSetFov(camera, 16384);
    xgCameraSetAspect(camera, 1.5f);
    Target(0.0f, 0.0f, -60.0f);
    CGimBomberMan* bomber = MakeBomber({Base(0.0f, 30.0f, 60.0f)});
    ASSERT_NE(bomber, nullptr);
    const SGimThrowRecord record{nullptr, xgVec3{0.0f, 30.0f, 60.0f, 1.0f}, xgVec3{0.0f, 0.0f, -60.0f, 1.0f}, 200};
    auto* shot = GameTaskCreate<CGimThrownBomb>(bomber, record);
    auto* other = GameTaskCreate<CGimThrownBomb>(bomber, record);
    ASSERT_NE(shot, nullptr);
    ASSERT_NE(other, nullptr);
    // The shot one is gone by the time the lines are read: keep the keys.
    const auto shotKey = shot->GetKey(), otherKey = other->GetKey();
    ASSERT_NE(shotKey, otherKey);
    testkit::ExpectShotObjectTraceEndsAroundShot([&](int32_t n) { Frame(n); },
                                                 [&] { return HitTarget(shot->GetTarget(), 1.0f); }, shotKey, otherKey);
    CCameraMgr::Destroy();
}

// Without fighter 0 a due throw is skipped and the interval starts again;
// a bomb thrown anyway takes the ground at 0.
TEST_F(BomberTest, WithoutFighterZeroThrowsAreSkipped) {
    CGimBomberMan* bomber = MakeBomber({Base(0.0f, 30.0f, 0.0f)});
    ASSERT_NE(bomber, nullptr);
    Frame(2);
    const int32_t interval = bomber->GetInterval();
    Frame(interval + 1);
    EXPECT_EQ(bomber->GetFrameCounter(), 0);
    EXPECT_TRUE(ChildrenOf<CGimThrownBomb>(bomber).empty());
    EXPECT_EQ(CountSound(GIM_BOMBER_THROW_SOUND), 0u);
    const SGimThrowRecord record{nullptr, xgVec3{0.0f, 30.0f, 0.0f, 1.0f}, xgVec3{10.0f, 0.0f, 0.0f, 1.0f}, 60};
    auto* bomb = GameTaskCreate<CGimThrownBomb>(bomber, record);
    ASSERT_NE(bomb, nullptr);
    EXPECT_EQ(bomb->GetGround(), 0.0f);
}

// One block gives its place; any other count the fixed place; the bomber
// waits for its sub index and its bank.
TEST_F(BomberTest, PlacementAndWaiting) {
    struct Case {
        const char* name;
        std::vector<std::vector<uint8_t>> blocks;
        xgVec3 at;
    };
    const Case cases[] = {
        {"one block", {Base(1.0f, 2.0f, 3.0f)}, {1.0f, 2.0f, 3.0f, 1.0f}},
        {"none", {}, {164.0f, 55.0f, -157.0f, 1.0f}},
        {"two blocks", {Base(1.0f, 2.0f, 3.0f), Base(4.0f, 5.0f, 6.0f)}, {164.0f, 55.0f, -157.0f, 1.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CGimBomberMan* bomber = MakeBomber(c.blocks);
        ASSERT_NE(bomber, nullptr);
        EXPECT_EQ(bomber->GetTypeId(), GIM_BOMBER_MAN_TYPE);
        EXPECT_FLOAT_EQ(bomber->GetPosition()->x, c.at.x);
        EXPECT_FLOAT_EQ(bomber->GetPosition()->y, c.at.y);
        EXPECT_FLOAT_EQ(bomber->GetPosition()->z, c.at.z);
        delete bomber->GetParent();
    }
    PlayScene::SetSubIndex(0);
    CGimBomberMan* bomber = MakeBomber({Base(0.0f, 0.0f, 0.0f)});
    Frame(5);
    EXPECT_EQ(bomber->GetStep(), 1);
    PlayScene::SetSubIndex(1);
    Frame();
    EXPECT_EQ(bomber->GetStep(), 2);
    CDataBank::ReleaseAll();
    CGimBomberMan* unloaded = MakeBomber({Base(0.0f, 0.0f, 0.0f)});
    Frame(3);
    EXPECT_EQ(unloaded->GetStep(), 0);
}

}  // namespace
