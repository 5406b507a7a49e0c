// The car, its vehicle body and parts: the cover points the car makes, the
// HP the body carries, the explosion and its blast by scene, the scripted
// scenes' clear, the base matrix, and the parts' reactions.
#include <algorithm>

#include "game/fighter/chara_mgr.h"
#include "game/stage/game_timer.h"
#include "game/stage/gim_area_damage.h"
#include "game/stage/gim_car.h"
#include "game/stage/gim_car_body.h"
#include "game/stage/gim_car_parts.h"
#include "game/state/game_state.h"
#include "game/state/play_scene.h"
#include "game/state/player_status.h"
#include "game/net/net_link_data.h"
#include "tests/game/collision/coll_world_fixture.h"
#include "tests/game/stage/gim_fixture.h"

namespace {

class GimCarTest : public GimTest {
protected:
    void SetUp() override {
        GimTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(WriteSampleBank(316));
        ASSERT_NO_FATAL_FAILURE(WriteSampleBank(467));
        ASSERT_NO_FATAL_FAILURE(LoadBank(316));
        ASSERT_NO_FATAL_FAILURE(CacheEffects(467));
        GameState::SetByte(SHARED_PLAY_KIND, 1);  // no story scene unless a test says so
        PlayScene::Start(2);
        PlayScene::SetSubIndex(1);
    }
    // A car of the slot and HP at (x, 0, z) turned by yaw degrees.
    CGimCar* MakeCar(int32_t slot, int32_t hp, int32_t noVehicle = 0, float yaw = 0.0f, float x = 0.0f,
                     int32_t word176 = 25) {
        ToolMxeBaseBlock base;
        base.position[0] = x;
        base.position[2] = 5.0f;
        base.rotation[1] = yaw;
        base.word176 = word176;
        ToolMxeHideRecord hide;
        hide.slot = slot;
        hide.hideId = 1;
        base.active = 1;
        return dynamic_cast<CGimCar*>(PlaceEntity("CGimCar", {ToolMxeBaseBlockBytes(base), ToolMxeHideRecordBytes(hide),
                                                              ToolMxeCarBlockBytes({hp, noVehicle})}));
    }
    // The car stepped until its body runs.
    CGimCarBody* Run(CGimCar* car) {
        if (!car) return nullptr;
        if (!stepper.StepUntil([&] { return car->GetVehicle() && car->GetVehicle()->GetStep() >= 2; }, 6))
            return nullptr;
        return car->GetVehicle();
    }
    void Frame(int frames = 1) {
        for (int i = 0; i < frames; ++i) {
            stepper.Step();
            CCollShot::ResetHits();
            CCollBody::ResetHits();
        }
    }
    // A shot on a gimmick's own collider, then a frame.
    void Shoot(CGimBase* gimmick, float damage, uint32_t shooter = 0) {
        ASSERT_TRUE(HitTarget(gimmick->GetShotCollider(), damage, shooter));
        Frame();
    }
    template <class T>
    static std::vector<T*> Under(ApTask* parent) {
        std::vector<T*> found;
        for (ApTask* child = parent->GetFirstChild(); child; child = child->GetNext())
            if (auto* t = dynamic_cast<T*>(child); t && !t->IsKilled()) found.push_back(t);
        return found;
    }
    template <class T>
    static T* Part(CGimCarBody* body, int32_t index) {
        for (T* part : Under<T>(body))
            if (part->GetIndex() == index) return part;
        return nullptr;
    }
    static size_t Count(uint32_t sound) { return size_t(std::count(Sounds().begin(), Sounds().end(), sound)); }
    // The car's loader and everything under it gone.
    void Remove(CGimCar* car) {
        car->GetParent()->Kill();
        Frame();
    }
    // Player 0's life as the link exchange delivers it.
    static void SetLife0(int32_t life) {
        PlayerStatus::SetLife0(life);
        CNetLinkData* block = CNetLinkData::Get();
        std::memcpy(block->extraReceived, block->extraToSend, sizeof block->extraReceived);
    }
    // Story play of a scene (the link mode byte 0).
    static void StoryScene(int32_t scene) {
        GameState::SetByte(SHARED_PLAY_KIND, 0);
        PlayScene::Start(scene);
        PlayScene::SetSubIndex(1);
    }
};

TEST_F(GimCarTest, CoverPointsFollowTheSlotAndTheTurnBecomesUnits) {
    struct Case {
        int32_t slot;
        float standX;
    };
    for (const Case& c : {Case{1, -10.0f}, Case{2, 10.0f}, Case{3, 0.0f}}) {
        SCOPED_TRACE(c.slot);
        CGimCar* car = MakeCar(c.slot, 30, 0, 90.0f, 100.0f);
        ASSERT_NE(car, nullptr);
        EXPECT_EQ(car->GetTypeId(), GIM_CAR_TYPE);
        EXPECT_EQ(car->GetHideType(), 0);
        const xgVec3* stand = car->GetStandPoint();
        const xgVec3* hide = car->GetHidePoint();
        ASSERT_TRUE(stand && hide);
        EXPECT_FLOAT_EQ(stand->x, 100.0f + c.standX);
        EXPECT_FLOAT_EQ(stand->y, 0.0f);
        EXPECT_FLOAT_EQ(stand->z, 5.0f);
        EXPECT_FLOAT_EQ(hide->x, 100.0f);
        EXPECT_FLOAT_EQ(hide->y, 5.0f);
        EXPECT_FLOAT_EQ(hide->z, 5.0f);
        EXPECT_EQ(car->GetAngles()[1], 16384);
        EXPECT_EQ(CGimMgr::FindInList(c.slot, 1), car);
        CGimMgr::Clear();
    }
}

TEST_F(GimCarTest, TheCarsHitPointsAreItsBodys) {
    CGimCar* car = MakeCar(1, 30);
    ASSERT_NE(car, nullptr);
    EXPECT_EQ(car->GetHp(), 0);  // no body yet
    CGimCarBody* body = Run(car);
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(car->GetReady(), 1);
    EXPECT_EQ(body->GetTypeId(), GIM_CAR_BODY_TYPE);
    EXPECT_EQ(body->GetSlotNo(), 1);
    EXPECT_EQ(car->GetHp(), 30);
    EXPECT_EQ(car->GetMaxHp(), 30);
    ASSERT_NO_FATAL_FAILURE(Shoot(body, 7.0f));
    EXPECT_EQ(car->GetHp(), 23);
    EXPECT_EQ(car->GetMaxHp(), 30);
    EXPECT_EQ(car->GetOwnHp(), 30);  // never lowered itself
    EXPECT_EQ(Count(GIM_CAR_SHOT_SOUND), 1u);
    EXPECT_EQ(CGimMgr::FindByType(GIM_CAR_BODY_TYPE), body);
    EXPECT_EQ(body->GetModelNo(), 0);  // the slot-1 colour
}

TEST_F(GimCarTest, WithoutAVehicleTheCarIsABareCoverThatIsStillReady) {
    struct Case {
        const char* name;
        int32_t noVehicle;
        bool failAllocation;
    };
    for (const Case& c : {Case{"no-vehicle flag", 1, false}, Case{"failed body allocation", 0, true}}) {
        SCOPED_TRACE(c.name);
        CGimCar* car = MakeCar(2, 30, c.noVehicle);
        ASSERT_NE(car, nullptr);
        if (c.failAllocation) CGimCar::FailNextVehicle();
        ASSERT_TRUE(stepper.StepUntil([&] { return car->GetStep() == 2; }, 5));
        EXPECT_EQ(car->GetReady(), 1);
        EXPECT_EQ(car->GetVehicle(), nullptr);
        EXPECT_EQ(car->GetHp(), 0);
        EXPECT_EQ(car->GetMaxHp(), 0);
        EXPECT_EQ(CGimMgr::FindByType(GIM_CAR_BODY_TYPE), nullptr);
        Frame(3);
    }
}

TEST_F(GimCarTest, BaseMatrixOneIsTheBodysWorldMatrix) {
    CGimCarBody* body = Run(MakeCar(1, 30, 0, 90.0f, 40.0f));
    ASSERT_NE(body, nullptr);
    Frame();
    const xgMatrix* base = CCharaMgr::GetBaseMatrix(1);
    for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(base->m[i], body->GetMatrix()->m[i]) << i;
    EXPECT_NEAR(body->GetMatrix()->m[12], 40.0f, 1e-4f);
    EXPECT_NEAR(body->GetMatrix()->m[14], 5.0f, 1e-4f);
    EXPECT_NEAR(body->GetMatrix()->m[8], 1.0f, 1e-4f);  // turned a quarter about y
}

// Outside the scripted scenes the explosion starts a blast of radius 60 for
// 15 frames that spares the shooter's slot; it happens once.
TEST_F(GimCarTest, ExplosionBlastSparesTheShootersSlotAndHappensOnce) {
    struct Case {
        int32_t slot, spared;
    };
    for (const Case& c : {Case{1, 2}, Case{2, 1}, Case{3, 3}}) {
        SCOPED_TRACE(c.slot);
        Sounds().clear();
        CGimCar* car = MakeCar(c.slot, 10);
        CGimCarBody* body = Run(car);
        ASSERT_NE(body, nullptr);
        ASSERT_NO_FATAL_FAILURE(Shoot(body, 10.0f));
        EXPECT_EQ(body->IsDestroyed(), 1);
        EXPECT_EQ(body->GetExplosions(), 1);
        EXPECT_EQ(body->GetModelNo(), c.slot == 1 ? 2 : 33);
        EXPECT_EQ(body->GetMotionNo(), 75);
        EXPECT_EQ(Count(GIM_CAR_EXPLODE_SOUND), 1u);
        std::vector<CGimAreaDamage*> blasts = Under<CGimAreaDamage>(body);
        ASSERT_EQ(blasts.size(), 1u);
        EXPECT_FLOAT_EQ(blasts[0]->GetRadius(), 60.0f);
        EXPECT_NEAR(blasts[0]->GetLife(), 14.5f, 0.5f);  // 15 frames, aged once since
        EXPECT_EQ(blasts[0]->GetSpared(), c.spared);
        EXPECT_EQ(blasts[0]->GetDamageType(), 12);
        EXPECT_EQ(blasts[0]->GetDamage(), 25u);
        EXPECT_EQ(blasts[0]->IsSelfEnding(), 1);
        // Through the wreck motion (it passes frame 126 with its sound)
        // and past it, hits change HP and nothing else.
        ASSERT_TRUE(stepper.StepUntil([&] { return body->IsWreckDone() == 1; }, 200));
        EXPECT_EQ(Count(GIM_CAR_WRECK_SOUND), 1u);
        Frame(2);
        const int32_t hp = body->GetHp();
        ASSERT_NO_FATAL_FAILURE(Shoot(body, 3.0f));
        EXPECT_EQ(body->GetHp(), hp - 3);
        Frame(3);
        EXPECT_EQ(body->GetExplosions(), 1);
        EXPECT_EQ(Count(GIM_CAR_EXPLODE_SOUND), 1u);
        EXPECT_EQ(PlayScene::GetClearReason(), 0);  // not a scripted scene
        CGimMgr::Clear();
    }
}

// The fighter of the car's own slot lowers the body's HP but never to 0.
TEST_F(GimCarTest, TheOwnSlotNeverBringsTheBodyToZero) {
    TestZp* own = MakeZp(Participant(0, 0, 1));
    TestZp* other = MakeZp(Participant(1, 1, 2));
    CGimCarBody* body = Run(MakeCar(1, 10));
    ASSERT_NE(body, nullptr);
    ASSERT_NO_FATAL_FAILURE(Shoot(body, 4.0f, own->GetUid()));
    EXPECT_EQ(body->GetHp(), 6);
    ASSERT_NO_FATAL_FAILURE(Shoot(body, 6.0f, own->GetUid()));
    EXPECT_EQ(body->GetHp(), 6);
    EXPECT_EQ(body->IsDestroyed(), 0);
    ASSERT_NO_FATAL_FAILURE(Shoot(body, 6.0f, other->GetUid()));
    EXPECT_EQ(body->IsDestroyed(), 1);
}

// Story scene 32: the bomb car with its permanent blast 20 above it, its
// motion at twice the frame speed that picks the next one only at its end,
// by the side player 0's fighter stands on.
TEST_F(GimCarTest, BombCarCarriesItsBlastAndTurnsItsMotionAtTheEnd) {
    StoryScene(32);
    TestZp* player = MakeZp(Participant(0, 0, 2));
    const xgVec3 right{50.0f, 0.0f, 5.0f, 1.0f};
    player->SetPosition(&right);
    CGimCarBody* body = Run(MakeCar(1, 10, 0, 0.0f, 10.0f));
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->IsBombCar(), 1);
    EXPECT_EQ(body->GetMotionNo(), 89);
    CGimAreaDamage* blast = body->GetBlast();
    ASSERT_NE(blast, nullptr);
    EXPECT_LE(blast->GetLife(), -1.0f);
    EXPECT_EQ(blast->IsSelfEnding(), 0);
    EXPECT_EQ(blast->GetSpared(), 2);
    EXPECT_EQ(blast->GetDamageType(), 6);
    Frame();
    EXPECT_NEAR(blast->GetCentre()[0], body->GetMatrix()->m[12], 1e-4f);
    EXPECT_NEAR(blast->GetCentre()[1], body->GetMatrix()->m[13] + 20.0f, 1e-4f);
    const float end = body->GetEndFrame();
    ASSERT_GT(end, 4.0f);
    const float before = body->GetFrame();
    Frame();
    EXPECT_FLOAT_EQ(body->GetFrame(), before + 2.0f);
    EXPECT_EQ(body->GetMotionNo(), 89);  // unchanged mid-motion although the fighter is on +x
    ASSERT_TRUE(stepper.StepUntil([&] { return body->GetMotionNo() == 84; }, int(end)));
    EXPECT_EQ(body->GetSide(), 1);
    EXPECT_FLOAT_EQ(body->GetFrame(), 0.0f);
    Frame(40);
    EXPECT_EQ(Under<CGimAreaDamage>(body).size(), 1u);  // never ends by itself
    EXPECT_FLOAT_EQ(blast->GetRadius(), 13.0f);
}

// While player 0 is hurt and at a base the guide shows late in every
// bomb-car motion, at most twice: after the second hiding it stays hidden.
TEST_F(GimCarTest, BombCarGuideShowsAtMostTwice) {
    StoryScene(32);
    TestZp* player = MakeZp(Participant(0, 0, 2));
    player->HoldStates();
    player->Restart(SZpRestart{9, 0, 2, 0, 0});
    ASSERT_TRUE(player->IsBaseAction());
    const int32_t max = PlayerStatus::GetMaxLife(0);
    SetLife0(max > 10 ? max - 10 : max + 10);  // any life but the maximum
    ASSERT_NE(PlayerStatus::GetLife0(), max);
    CGimCarBody* body = Run(MakeCar(1, 10));
    ASSERT_NE(body, nullptr);
    int32_t shows = 0, shown = 0;
    bool lateOnly = true;
    for (int i = 0; i < 300; ++i) {
        Frame();
        if (body->IsGuideShown() && !shown) {
            ++shows;
            lateOnly &= body->GetFrame() > 0.8f * body->GetEndFrame();
        }
        shown = body->IsGuideShown();
    }
    EXPECT_EQ(shows, 2);
    EXPECT_TRUE(lateOnly);
    EXPECT_EQ(body->GetGuideCount(), 2);
    EXPECT_EQ(body->IsGuideShown(), 0);

    // At full life the guide is left alone.
    SetLife0(max);
    CGimCarBody* other = Run(MakeCar(2, 10, 0, 0.0f, 80.0f));
    ASSERT_NE(other, nullptr);
    Frame(100);
    EXPECT_EQ(other->GetGuideCount(), 0);
    EXPECT_EQ(other->IsGuideShown(), 0);
}

// Drive-in scenes start no blast; story scenes 32, 56 and 123 clear with
// reason 6 once the wreck motion has passed frame 12; other scenes and
// linked play never.
TEST_F(GimCarTest, ScriptedScenesClearAfterWreckFrameTwelve) {
    struct Case {
        const char* name;
        int32_t scene;
        bool story;
        bool blast;
        bool clears;
    };
    const Case cases[] = {
        {"bomb car", 32, true, false, true},         {"drive-in 56", 56, true, false, true},
        {"drive-in 123", 123, true, false, true},    {"story scene 2", 2, true, true, false},
        {"linked scene 56", 56, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.story) {
            StoryScene(c.scene);
        } else {
            GameState::SetByte(SHARED_PLAY_KIND, 1);
            PlayScene::Start(c.scene);
            PlayScene::SetSubIndex(1);
        }
        GameTimerSetLimit(60.0f);
        GameTimerStart();
        CGimCar* car = MakeCar(2, 5);
        CGimCarBody* body = Run(car);
        ASSERT_NE(body, nullptr);
        ASSERT_NO_FATAL_FAILURE(Shoot(body, 5.0f));
        ASSERT_EQ(body->IsDestroyed(), 1);
        size_t explosionBlasts = 0;
        for (CGimAreaDamage* b : Under<CGimAreaDamage>(body)) explosionBlasts += b->GetDamageType() == 12 ? 1 : 0;
        EXPECT_EQ(explosionBlasts, c.blast ? 1u : 0u);
        Frame(11);  // wreck frame 12
        EXPECT_EQ(PlayScene::GetClearReason(), 0) << body->GetFrame();
        Frame(2);
        EXPECT_EQ(PlayScene::GetClearReason(), c.clears ? 6 : 0);
        if (c.clears) EXPECT_FLOAT_EQ(PlayScene::GetEndDelay(), 120.0f);
        if (c.story && c.scene != 32 && c.scene != 2) EXPECT_EQ(GameTimerIsRunning(), 0);  // the drive-in stops it
        EXPECT_EQ(body->GetSoundPlayer() < 0, true);
        Remove(car);  // a wreck of a scripted scene would clear the next one
    }
}

// Story scene 56: the body shows from progress 0 on, drives in only from
// progress 1, has no stage collider, and its wheels follow the drive-in.
TEST_F(GimCarTest, DriveInWaitsForTheSceneAndHasNoStageCollider) {
    StoryScene(56);
    PlayScene::SetSubIndex(-1);
    CGimCar* car = MakeCar(1, 10);
    ASSERT_NE(car, nullptr);
    ASSERT_TRUE(stepper.StepUntil([&] { return car->GetVehicle() != nullptr; }, 4));
    CGimCarBody* body = car->GetVehicle();
    Frame(2);
    EXPECT_EQ(body->IsDriveIn(), 1);
    EXPECT_EQ(body->GetMotionNo(), 94);
    EXPECT_EQ(body->GetStep(), 1);
    EXPECT_EQ(body->IsShown(), 0);
    EXPECT_EQ(body->GetStageCollider(), nullptr);
    EXPECT_NE(body->GetShotCollider(), nullptr);
    for (CGimCarWheel* wheel : Under<CGimCarWheel>(body)) EXPECT_EQ(wheel->IsDriveIn(), 1);
    PlayScene::SetSubIndex(0);
    Frame(3);
    EXPECT_EQ(body->GetStep(), 2);
    EXPECT_EQ(body->IsShown(), 1);
    EXPECT_FLOAT_EQ(body->GetFrame(), 0.0f);  // waits for progress 1
    PlayScene::SetSubIndex(1);
    Frame(3);
    EXPECT_FLOAT_EQ(body->GetFrame(), 3.0f);
    ASSERT_TRUE(stepper.StepUntil([&] { return body->GetFrame() >= body->GetEndFrame(); }, 100));

    // A window of the drive-in scenes only hides when it breaks.
    CGimCarWindow* window = body->GetWindow(1);
    ASSERT_NE(window, nullptr);
    ASSERT_NO_FATAL_FAILURE(Shoot(window, 1.0f));
    ASSERT_NO_FATAL_FAILURE(Shoot(window, 1.0f));
    EXPECT_EQ(window->GetDamageStage(), 2);
    EXPECT_EQ(window->IsShown(), 0);
    EXPECT_EQ(window->GetMotionNo(), -1);
    EXPECT_TRUE(Under<CGimPieceTask>(window).empty());
}

// --- Parts ------------------------------------------------------------------

TEST_F(GimCarTest, PartsAreMadeInTheirTablesPlaces) {
    CGimCarBody* body = Run(MakeCar(1, 30));
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(Under<CGimCarFrontPart>(body).size(), 1u);
    EXPECT_EQ(Under<CGimCarRearPart>(body).size(), 1u);
    EXPECT_EQ(Under<CGimCarWheel>(body).size(), 4u);
    EXPECT_EQ(Under<CGimCarDoor>(body).size(), 2u);
    EXPECT_EQ(Under<CGimCarWindow>(body).size(), 4u);
    Frame();
    for (int32_t door = 0; door < 2; ++door) {
        ASSERT_NE(body->GetDoor(door), nullptr);
        CGimCarWindow* window = body->GetDoor(door)->GetWindow();
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(window->GetIndex(), 2 + door);
    }
    EXPECT_FLOAT_EQ(Part<CGimCarWheel>(body, 3)->GetLocalOffset().z, -12.6244f);
    EXPECT_FLOAT_EQ(Part<CGimCarWheel>(body, 2)->GetLocalOffset().z, -12.2236f);
    EXPECT_FLOAT_EQ(Part<CGimCarWheel>(body, 0)->GetLocalOffset().z, 14.2236f);
    EXPECT_EQ(GimCarPartPlace(GIM_CAR_DOOR_TYPE, 0)->angles[1], -32768);
    EXPECT_EQ(GimCarPartPlace(GIM_CAR_WHEEL_TYPE, 4), nullptr);
    EXPECT_EQ(Part<CGimCarFrontPart>(body, 0)->GetSlotNo(), 1);
    EXPECT_EQ(Part<CGimCarDoor>(body, 1)->GetModelNo(), 11);
}

TEST_F(GimCarTest, AWindowCracksThenBreaksAndABlastCracksItSilently) {
    CGimCarBody* body = Run(MakeCar(1, 30));
    ASSERT_NE(body, nullptr);
    Frame();
    CGimCarWindow* window = body->GetWindow(0);
    ASSERT_NE(window, nullptr);
    ASSERT_NO_FATAL_FAILURE(Shoot(window, 1.0f));
    EXPECT_EQ(window->GetDamageStage(), 1);
    EXPECT_EQ(window->GetModelNo(), 20);
    EXPECT_EQ(Count(GIM_CAR_WINDOW_CRACK_SOUND), 1u);
    ASSERT_NO_FATAL_FAILURE(Shoot(window, 1.0f));
    EXPECT_EQ(window->GetDamageStage(), 2);
    EXPECT_EQ(Count(GIM_CAR_WINDOW_BREAK_SOUND), 1u);
    EXPECT_EQ(window->GetShotCollider(), nullptr);
    EXPECT_EQ(window->GetMotionNo(), 46);  // outside story play it plays its breaking motion
    bool shards = false;
    for (CGimEffectTask* e : EffectsUnder(window)) shards |= e->GetBank() == 467 && e->GetItem() == 4;
    EXPECT_TRUE(shards);
    EXPECT_EQ(body->GetHp(), 30);  // windows do not weaken the car

    // A blast touch on another window: cracked without the sound.
    CGimCarWindow* other = body->GetWindow(5);
    ASSERT_NE(other, nullptr);
    ASSERT_NE(other->GetBodyShape(), nullptr);
    SCollQuery query;
    query.Set(0, 1.0f, 3, 0);
    xgVec3 at;
    xgMatrixGetTranslation(&at, other->GetMatrix());
    at.w = 1.0f;
    CCollBody::TestAll(&at, 1.0f, &query);
    Frame();
    EXPECT_EQ(other->GetDamageStage(), 1);
    EXPECT_EQ(Count(GIM_CAR_WINDOW_CRACK_SOUND), 1u);
}

TEST_F(GimCarTest, WindowsDisappearWithTheirDestroyedOwner) {
    CGimCarBody* body = Run(MakeCar(1, 10));
    ASSERT_NE(body, nullptr);
    Frame();
    std::vector<CGimCarWindow*> windows = {body->GetWindow(0),
                                           body->GetWindow(1),
                                           body->GetWindow(4),
                                           body->GetWindow(5),
                                           body->GetDoor(0)->GetWindow(),
                                           body->GetDoor(1)->GetWindow()};
    for (CGimCarWindow* w : windows) {
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->IsShown(), 1);
    }
    ASSERT_NO_FATAL_FAILURE(Shoot(body, 10.0f));
    Frame(2);  // the doors switch to their wrecks, then their windows go
    for (CGimCarWindow* w : windows) {
        EXPECT_EQ(w->IsShown(), 0) << w->GetIndex();
        EXPECT_EQ(w->GetShotCollider(), nullptr) << w->GetIndex();
    }
    EXPECT_EQ(body->GetDoor(0)->IsDestroyed(), 1);
    EXPECT_EQ(Part<CGimCarFrontPart>(body, 0)->GetModelNo(), 3);
}

TEST_F(GimCarTest, DoorsWheelsAndTheRearNeverLowerTheCarsHitPoints) {
    CGimCarBody* body = Run(MakeCar(1, 30));
    ASSERT_NE(body, nullptr);
    Frame();
    std::vector<CGimCarPart*> parts = {body->GetDoor(0), body->GetDoor(1), Part<CGimCarRearPart>(body, 0)};
    for (int32_t i = 0; i < 4; ++i) parts.push_back(Part<CGimCarWheel>(body, i));
    for (CGimCarPart* part : parts) {
        ASSERT_NE(part, nullptr);
        Sounds().clear();
        ASSERT_NO_FATAL_FAILURE(Shoot(part, 50.0f));
        EXPECT_EQ(Count(GIM_CAR_SHOT_SOUND), 1u) << part->GetTypeId();
    }
    EXPECT_EQ(body->GetHp(), 30);
    EXPECT_EQ(body->IsDestroyed(), 0);
}

// The front part dips and bounces back a quarter as deep each time; a hit
// during a bounce restarts it at -10000.
TEST_F(GimCarTest, FrontPartBouncesWithHalvingSpeed) {
    CGimCarBody* body = Run(MakeCar(1, 30));
    ASSERT_NE(body, nullptr);
    Frame();
    CGimCarFrontPart* front = Part<CGimCarFrontPart>(body, 0);
    ASSERT_NE(front, nullptr);
    ASSERT_NO_FATAL_FAILURE(Shoot(front, 1.0f));
    EXPECT_EQ(Count(GIM_CAR_FRONT_HIT_SOUND), 1u);
    EXPECT_EQ(front->GetHp(), 9);
    std::vector<float> speeds = {front->GetSwingSpeed()};
    int32_t deepest = 0;
    for (int i = 0; i < 200 && speeds.size() < 4; ++i) {
        Frame();
        deepest = std::min(deepest, *front->GetAngleXAddr());
        if (front->GetSwingSpeed() != speeds.back()) speeds.push_back(front->GetSwingSpeed());
    }
    ASSERT_GE(speeds.size(), 3u);
    EXPECT_FLOAT_EQ(speeds[0], -10000.0f);
    EXPECT_FLOAT_EQ(speeds[1], -5000.0f);
    EXPECT_FLOAT_EQ(speeds[2], -2500.0f);
    EXPECT_NEAR(deepest, -2500, 30);  // the first dip
    ASSERT_NO_FATAL_FAILURE(Shoot(front, 1.0f));
    EXPECT_FLOAT_EQ(front->GetSwingSpeed(), -10000.0f);
}

TEST_F(GimCarTest, FrontSmokeStartsOnceAtHalfTheBodysHitPointsForOneHundredTwentyFrames) {
    CGimCarBody* body = Run(MakeCar(1, 30));
    ASSERT_NE(body, nullptr);
    Frame();
    CGimCarFrontPart* front = Part<CGimCarFrontPart>(body, 0);
    ASSERT_NO_FATAL_FAILURE(Shoot(body, 14.0f));
    EXPECT_EQ(front->GetSmokeStarts(), 0);  // 16 of 30 left
    ASSERT_NO_FATAL_FAILURE(Shoot(body, 1.0f));
    EXPECT_EQ(front->GetSmokeStarts(), 1);  // 15: half
    ASSERT_NE(front->GetSmoke(), nullptr);
    ASSERT_NO_FATAL_FAILURE(Shoot(body, 1.0f));
    EXPECT_EQ(front->GetSmokeStarts(), 1);
    const float left = front->GetSmokeTimer();
    EXPECT_GT(left, 100.0f);
    Frame(int(left) + 1);
    EXPECT_LE(front->GetSmokeTimer(), 0.0f);
    EXPECT_EQ(front->GetSmokeStarts(), 1);
}

}  // namespace
