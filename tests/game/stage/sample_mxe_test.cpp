// The sample data tree's placement files: one for every file the play-scene
// rows, the areas and the layout table name, each loading as a static model
// through "fsys+MxTestData"; the crane's file and the first Hong Kong file
// add their gimmicks after it, the boss stage its hide positions, the
// tutorial stage its covers.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "game/stage/gim_arm_bomb.h"
#include "game/stage/gim_bomber_man.h"
#include "game/stage/gim_car.h"
#include "game/stage/gim_crane.h"
#include "game/stage/gim_enemys.h"
#include "game/stage/gim_factory_arm_trap.h"
#include "game/stage/gim_hongkong_bomb.h"
#include "game/stage/gim_pump.h"
#include "game/stage/gim_rock_wall.h"
#include "game/stage/gim_hide_base.h"
#include "game/stage/gim_hide_position.h"
#include "game/stage/gim_signboard.h"
#include "game/stage/gim_train.h"
#include "game/stage/bg_tables.h"
#include "game/stage/play_root_query.h"
#include "game/state/play_scene.h"
#include "graphics/xg_vector.h"
#include "tests/game/stage/stage_fixture.h"
#include "tests/support/segment_box.h"
#include "tools/coll_mesh_writer.h"
#include "tools/sample_placements.h"
#include "tools/sample_stage_banks.h"
#include "tools/xgld_sample_model.h"

namespace {

using SampleMxeTest = StageTest;

// The play root's floors while it lives: conveyors 1 and 2 as they stand
// after running `travel` towards -z, every other floor still.
class ConveyorsTravelled {
public:
    ConveyorsTravelled() : m_Before(PlayRootSetQueries(&kQueries)) { s_Travel = 0.0f; }
    ~ConveyorsTravelled() { PlayRootSetQueries(m_Before); }
    ConveyorsTravelled(const ConveyorsTravelled&) = delete;
    ConveyorsTravelled& operator=(const ConveyorsTravelled&) = delete;
    void Set(float travel) { s_Travel = travel; }

private:
    static const xgMatrix* Floor(int32_t index) {
        xgMatrixUnit(&s_Floor);
        if (index == 1 || index == 2) {
            const xgVec3 t{0.0f, 0.0f, -s_Travel, 1.0f};
            xgMatrixSetTranslation(&s_Floor, &t);
        }
        return &s_Floor;
    }
    static inline float s_Travel = 0.0f;
    static inline xgMatrix s_Floor;
    static inline const SPlayRootQueries kQueries{nullptr, &Floor, nullptr, nullptr, nullptr};
    const SPlayRootQueries* m_Before;
};

TEST_F(SampleMxeTest, EveryNamedFileLoadsAsAStaticModel) {
    const std::vector<std::string> names = ToolSampleMxeFileNames();
    const std::set<std::string> named(names.begin(), names.end());
    EXPECT_EQ(named.size(), names.size());
    const char* files[PLAY_SCENE_MAX_ENTITY_FILES];
    int32_t count = 0;
    for (int32_t scene = 0; scene < PLAY_SCENE_COUNT; ++scene) {
        PlayScene::GetSceneEntityFiles(scene, PLAY_SCENE_MAX_ENTITY_FILES, &count, files);
        for (int32_t i = 0; i < count; ++i) EXPECT_TRUE(named.count(files[i])) << files[i];
    }
    for (const char* name : {"stage_souko_01.mxe", "stage_boss_10.mxe", "pos_test_05.mxe", "tutorial1.mxe", "crane.mxe",
                             "stage_ship_01.mxe"})
        EXPECT_TRUE(named.count(name)) << name;

    ASSERT_TRUE(ToolMakeSampleMxe(driver->Dirs().Fs()));
    std::vector<CEntityLoader*> loaders;
    for (const std::string& name : names) loaders.push_back(driver->AddLoader(name));
    driver->Step();
    for (size_t i = 0; i < names.size(); ++i) {
        SCOPED_TRACE(names[i]);
        const std::vector<ApTask*> children = Children(loaders[i]);
        // Placed gimmicks follow the model.
        // Every story scene's own file also holds the rows of covers for
        // its start points (the boss scenes the boss stage's points).
        const bool bossScene = names[i] == "mid_9_02.mxe" || names[i] == "mid_9_03.mxe" || names[i] == "mid_9_04.mxe";
        const size_t bossPoints = bossScene ? ToolSampleBossStagePoints(ToolSampleBossSceneVariant(names[i])).size() : 0;
        const size_t sceneCovers =
            ToolSampleSceneCovers(names[i]).size() + ToolSampleWindowCovers(names[i]).size() + bossPoints;
        const size_t placed =
            names[i] == "crane.mxe"               ? 1
            : names[i] == "stage_hongkong_01.mxe" ? 5
            : names[i] == "stage_souko_01.mxe"    ? 10
            : names[i] == "stage_boss_01.mxe"     ? ToolSampleBossStagePoints(-1).size()
            : names[i] == "stage_desert_01.mxe"   ? 3
            : names[i] == "stage_desert_02.mxe"   ? 1
            : names[i] == "enemys.mxe"            ? 1
            : names[i] == "mid_1_01_zp06.mxe"     ? 1
            : names[i] == "mid_3_03_zp01_ex.mxe"  ? 4
            : names[i] == "mid_3_02_zp04.mxe"     ? 1
            : names[i] == "mid_6_01_zp01.mxe"     ? 1
            : names[i] == "mid_6_02_zp04.mxe"     ? 2
            : names[i] == "mid_6_03_zp04_ex.mxe"  ? 2
            : names[i] == "mid_2_02_zp01_ex.mxe"  ? 1
            : names[i] == "mid_8_01_zp01.mxe"     ? 1
            : names[i] == kToolArmLaneFile        ? 1
            : ToolIsBomberFile(names[i])          ? 1
            : names[i] == kToolBombCarFile        ? 1
            : ToolIsDriveInCarFile(names[i])      ? 1
            : names[i] == "tutorial1.mxe"         ? 2
            : names[i] == "tutorial2.mxe"         ? 3
            : !ToolSampleStoryCovers(names[i]).empty()
                ? ToolSampleStoryCovers(names[i]).size()
                : size_t(ToolSamplePropEntityCount(names[i])) + ToolSampleVersusCovers(names[i]).size();
        const size_t gimmicks = placed + sceneCovers;
        ASSERT_EQ(children.size(), 1u + gimmicks);
        auto* model = dynamic_cast<CEntityStaticModel*>(children[0]);
        ASSERT_NE(model, nullptr);
        EXPECT_STREQ(static_cast<const char*>(model->GetModelDescription()), names[i].c_str());
        // The scene covers come last, every one a hide position.
        for (size_t g = placed + 1; g <= gimmicks; ++g)
            EXPECT_NE(dynamic_cast<CGimHidePosition*>(children[g]), nullptr) << "entity " << g;
        for (size_t g = 1; g <= placed; ++g) {
            if (ToolSamplePropEntityCount(names[i]) > 0) {
                // The stage props: every one a gimmick of its named class.
                auto* gimmick = dynamic_cast<CGimBase*>(children[g]);
                ASSERT_NE(gimmick, nullptr);
                EXPECT_EQ(std::string(gimmick->GetClassName()).rfind("CGim", 0), 0u);
            } else if (names[i] == "crane.mxe") {
                EXPECT_NE(dynamic_cast<CGimCrane*>(children[g]), nullptr);
            } else if (names[i] == "stage_hongkong_01.mxe") {
                auto* sign = dynamic_cast<CGimSignboard*>(children[g]);
                ASSERT_NE(sign, nullptr);
                EXPECT_EQ(sign->GetForm(), int32_t(g - 1));
                EXPECT_EQ(sign->GetHideKind(), g <= 3 ? 1 : 2);
                EXPECT_EQ(sign->GetHp(), 10);
            } else if (names[i] == "stage_desert_01.mxe") {
                // A car of each side, then a pump in slot 1's chain.
                if (g <= 2) {
                    auto* car = dynamic_cast<CGimCar*>(children[g]);
                    ASSERT_NE(car, nullptr);
                    EXPECT_EQ(car->GetHideKind(), int32_t(g));
                } else {
                    auto* pump = dynamic_cast<CGimPump*>(children[g]);
                    ASSERT_NE(pump, nullptr);
                    EXPECT_EQ(pump->GetMaxHp(), 100);
                }
            } else if (names[i] == kToolBombCarFile || ToolIsDriveInCarFile(names[i])) {
                // The bomb car and the drive-in car: in no fighter's chain,
                // so that the player can wreck it.
                auto* car = dynamic_cast<CGimCar*>(children[g]);
                ASSERT_NE(car, nullptr);
                EXPECT_EQ(car->GetHideKind(), 0);
                EXPECT_FLOAT_EQ(car->GetPosition()->x, kToolBombCarPosition[0]);
                EXPECT_FLOAT_EQ(car->GetPosition()->z, kToolBombCarPosition[2]);
            } else if (names[i] == "stage_desert_02.mxe" || names[i] == "enemys.mxe") {
                EXPECT_NE(dynamic_cast<CGimEnemys*>(children[g]), nullptr);
            } else if (names[i] == "stage_boss_01.mxe") {
                // The stand point its own block's distance along x from the
                // hide point, as the points' table gives it.
                const ToolBossStagePoint p = ToolSampleBossStagePoints(-1)[g - 1];
                auto* hide = dynamic_cast<CGimHidePosition*>(children[g]);
                ASSERT_NE(hide, nullptr);
                EXPECT_EQ(hide->GetSlotNo(), p.slot);
                EXPECT_EQ(hide->GetHideId(), p.hideId);
                const xgVec3* stand = hide->GetStandPoint();
                ASSERT_NE(stand, nullptr);
                EXPECT_FLOAT_EQ(stand->x, p.hide[0] + float(p.standOffset));
                EXPECT_FLOAT_EQ(stand->z, p.hide[2]);
                EXPECT_FLOAT_EQ(hide->GetHidePoint()->x, p.hide[0]);
            } else if (!ToolSampleStoryCovers(names[i]).empty()) {
                // Where the story scenes' fighters start, as the covers' table gives it.
                const ToolStoryStartCover c = ToolSampleStoryCovers(names[i])[g - 1];
                auto* hide = dynamic_cast<CGimHidePosition*>(children[g]);
                ASSERT_NE(hide, nullptr);
                EXPECT_EQ(hide->GetSlotNo(), c.slot);
                EXPECT_EQ(hide->GetHideId(), c.hideId);
                EXPECT_FLOAT_EQ(hide->GetHidePoint()->x, c.x);
                EXPECT_FLOAT_EQ(hide->GetHidePoint()->z, c.z);
                EXPECT_FLOAT_EQ(hide->GetStandPoint()->x, c.x + float(c.standOffset));
                EXPECT_FLOAT_EQ(hide->GetStandPoint()->z, c.z);
            } else if (names[i] == "tutorial1.mxe") {
                // The player's covers 1 and 2, in the file the player is made with.
                auto* cover = dynamic_cast<CGimHidePosition*>(children[g]);
                ASSERT_NE(cover, nullptr);
                EXPECT_EQ(cover->GetSlotNo(), 1);
                EXPECT_EQ(cover->GetHideId(), int32_t(g));
                EXPECT_FLOAT_EQ(cover->GetHidePoint()->x, kSampleTutorialPlayerCoverX[g - 1]);
            } else if (names[i] == "tutorial2.mxe") {
                // The rival's covers: its wall, a hide position; then the
                // small wall beside the player's second cover.
                if (g <= 2) {
                    auto* cover = dynamic_cast<CGimHideBase*>(children[g]);
                    ASSERT_NE(cover, nullptr);
                    EXPECT_EQ(cover->GetSlotNo(), 2);
                    EXPECT_EQ(cover->GetHideId(), int32_t(g));
                }
                if (g == 1) {
                    EXPECT_NE(dynamic_cast<CGimRockWall*>(children[g]), nullptr);
                    EXPECT_EQ(dynamic_cast<CGimBase*>(children[g])->GetMaxHp(), TOOL_SAMPLE_TUTORIAL_WALL_HP);
                }
                if (g == 2) {
                    // The rival, made at the origin without a cover, takes
                    // the nearest of its slot: the wall the lessons need.
                    const auto distance = [](CGimBase* b) {
                        const xgVec3* p = b->GetPosition();
                        return p->x * p->x + p->z * p->z;
                    };
                    EXPECT_GT(distance(dynamic_cast<CGimBase*>(children[2])),
                              distance(dynamic_cast<CGimBase*>(children[1])));
                }
                if (g == 3) {
                    // Unmarked until the surprise lesson marks it, then a
                    // target while it stands.
                    auto* target = dynamic_cast<CGimRockWall*>(children[g]);
                    ASSERT_NE(target, nullptr);
                    EXPECT_EQ(target->IsMarked(), 0);
                    EXPECT_EQ(target->GetHideId(), 0);
                    EXPECT_EQ(target->IsTargetType(), 1);
                }
            } else if (names[i].rfind("mid_6_0", 0) == 0) {
                auto* train = dynamic_cast<CGimTrain*>(children[g]);
                ASSERT_NE(train, nullptr);
                EXPECT_EQ(train->GetSlotNo(), int32_t(g));
            } else if (names[i] == "mid_2_02_zp01_ex.mxe") {
                EXPECT_NE(dynamic_cast<CGimHongkongBomb*>(children[g]), nullptr);
            } else if (ToolIsBomberFile(names[i])) {
                auto* bomber = dynamic_cast<CGimBomberMan*>(children[g]);
                ASSERT_NE(bomber, nullptr);
                EXPECT_FLOAT_EQ(bomber->GetPosition()->y, kToolBomberPosition[1]);
                EXPECT_FLOAT_EQ(bomber->GetPosition()->z, kToolBomberPosition[2]);
            } else if (names[i] == "mid_8_01_zp01.mxe" || names[i] == kToolArmLaneFile) {
                auto* trap = dynamic_cast<CGimFactoryArmTrapCtrl*>(children[g]);
                ASSERT_NE(trap, nullptr);
                EXPECT_EQ(trap->GetLayoutMode(), 0);
                EXPECT_FLOAT_EQ(trap->GetPosition()->z, -1000.0f);
            }
        }
    }
    EXPECT_EQ(print.Text(), "");
}

// A versus match loads its area's file: every area a versus match may pick
// (0 to 7) holds covers of both fighter slots, so that both fighters start
// at a cover facing each other, not at the origin.
TEST_F(SampleMxeTest, EveryVersusAreasFileHoldsCoversOfBothSlots) {
    ASSERT_TRUE(ToolMakeSampleMxe(driver->Dirs().Fs()));
    for (int32_t area = 0; area < 8; ++area) {
        const char* files[PLAY_SCENE_MAX_ENTITY_FILES];
        int32_t count = 0;
        PlayScene::GetAreaEntityFiles(area, PLAY_SCENE_MAX_ENTITY_FILES, &count, files);
        ASSERT_EQ(count, 1) << area;
        SCOPED_TRACE(files[0]);
        CEntityLoader* loader = driver->AddLoader(files[0]);
        driver->Step();
        int32_t slots[3] = {0, 0, 0};
        for (ApTask* child : Children(loader))
            if (auto* cover = dynamic_cast<CGimHideBase*>(child))
                if (cover->GetSlotNo() >= 0 && cover->GetSlotNo() <= 2) ++slots[cover->GetSlotNo()];
        EXPECT_GE(slots[1], 1);
        EXPECT_GE(slots[2], 1);
    }
}

// Whether the cover is one of the story, versus and window cover tables'
// (not a mission's own), and whether its fighter looks along +z.
bool FromCoverTables(const std::string& file, CGimHideBase* cover, bool* looksAlongZ) {
    const auto is = [cover](int32_t slot, uint32_t hideId) {
        return slot == cover->GetSlotNo() && int32_t(hideId) == cover->GetHideId();
    };
    for (const auto& table : {ToolSampleSceneCovers(file), ToolSampleStoryCovers(file), ToolSampleVersusCovers(file)})
        for (const ToolStoryStartCover& c : table)
            if (is(c.slot, c.hideId)) {
                *looksAlongZ = ToolCoverLooksAlongZ(c);
                return true;
            }
    for (const ToolWindowCover& c : ToolSampleWindowCovers(file))
        if (is(c.slot, c.hideId)) {
            *looksAlongZ = c.slot == 1;
            return true;
        }
    return false;
}

// The story covers stand their fighter beside the crate, open on one side
// only. The shoulder camera stands a shoulder width to the lean side, so a
// fighter leaning out on the crate's side puts the camera behind its own
// crate, which then fills the middle of the picture and hides the opponent
// (play scene 29, MISSION 29, was lost on the clock that way). Every such
// cover, as loaded, holds its fighter's lean side (hide group E: side 0,
// group F: side 1) on its open side: the side vector the shoulder work turns
// from its view direction (-90 degrees about y) points, scaled by the
// side's sign, from the hide point toward the stand point. A cover stood at
// its own hide point holds no side. The window scene's covers, stood beside
// their window's middle, lean out the same way, into the opening.
TEST_F(SampleMxeTest, EveryStoryCoverLeansOutOnItsOpenSide) {
    ASSERT_TRUE(ToolMakeSampleMxe(driver->Dirs().Fs()));
    std::vector<std::string> files;
    for (const std::string& name : ToolSampleMxeFileNames())
        if (!ToolSampleSceneCovers(name).empty() || !ToolSampleStoryCovers(name).empty() ||
            !ToolSampleVersusCovers(name).empty() || !ToolSampleWindowCovers(name).empty())
            files.push_back(name);
    ASSERT_THAT(files, testing::Contains("mid_2_02_zp02.mxe"));
    ASSERT_THAT(files, testing::Contains("mid_3_02_zp04.mxe"));
    std::vector<CEntityLoader*> loaders;
    for (const std::string& name : files) loaders.push_back(driver->AddLoader(name));
    driver->Step();
    int32_t oneSided = 0;
    for (size_t i = 0; i < files.size(); ++i) {
        SCOPED_TRACE(files[i]);
        for (ApTask* child : Children(loaders[i])) {
            auto* cover = dynamic_cast<CGimHidePosition*>(child);
            bool looksAlongZ = false;
            if (!cover || !FromCoverTables(files[i], cover, &looksAlongZ)) continue;
            SCOPED_TRACE(testing::Message() << "slot " << cover->GetSlotNo() << " hide id " << cover->GetHideId());
            const xgVec3 hide = *cover->GetHidePoint(), stand = *cover->GetStandPoint();
            const float beside = stand.x - hide.x;
            const int32_t type = cover->GetHideType();
            const bool holds0 = CGimHideBase::IsHideGroupE(type), holds1 = CGimHideBase::IsHideGroupF(type);
            if (beside == 0.0f) {
                EXPECT_FALSE(holds0 || holds1);
                continue;
            }
            ASSERT_NE(holds0, holds1) << "type " << type;
            ++oneSided;
            // The player (slot 1) looks along +z at the opponents, they along
            // -z; the other way round in the factory's story scenes.
            const xgVec3 view{0.0f, 0.0f, looksAlongZ ? 1.0f : -1.0f, 1.0f};
            xgMatrix identity, turn;
            xgMatrixUnit(&identity);
            xgMatrixRotateY(&turn, &identity, -16384);
            xgVec3 side;
            xgMatrixTransformVector(&side, &turn, &view);
            const float shoulder = (holds0 ? 1.0f : -1.0f) * side.x;
            EXPECT_GT(shoulder * beside, 0.0f) << "the camera would stand on the crate's side";
            // The plain cover's other groups stay: it faces and stands as type 0 does.
            for (int32_t group : {0, 1, 2, 3, 6, 7})
                EXPECT_EQ(CGimHideBase::IsInHideGroup(group, type), CGimHideBase::IsInHideGroup(group, 0))
                    << "type " << type << " group " << group;
        }
    }
    EXPECT_GT(oneSided, 0);
}

// The boss stage's points keep the plain hide type: the boss's start base
// and its drones' aim points are no covers a fighter leans out of (the boss
// is a fighter, and a lean type would fix its side), and the player's two
// covers there have no crate for the shoulder camera to stand behind.
TEST_F(SampleMxeTest, TheBossStagePointsKeepThePlainHideType) {
    ASSERT_TRUE(ToolMakeSampleMxe(driver->Dirs().Fs()));
    const std::vector<std::string> files = {"stage_boss_01.mxe", "mid_9_02.mxe", "mid_9_03.mxe", "mid_9_04.mxe"};
    std::vector<CEntityLoader*> loaders;
    for (const std::string& name : files) loaders.push_back(driver->AddLoader(name));
    driver->Step();
    for (size_t i = 0; i < files.size(); ++i) {
        SCOPED_TRACE(files[i]);
        int32_t points = 0;
        for (ApTask* child : Children(loaders[i]))
            if (auto* point = dynamic_cast<CGimHidePosition*>(child)) {
                EXPECT_EQ(point->GetHideType(), 0) << "slot " << point->GetSlotNo() << " hide id " << point->GetHideId();
                ++points;
            }
        EXPECT_EQ(points, int32_t(ToolSampleBossStagePoints(ToolSampleBossSceneVariant(files[i])).size()));
    }
}

// The factory's story scenes stand the player on the still floor and the
// opponent on conveyor 2, which runs towards -z from the fight's start (the
// scenes' own start records; the game's floors). Their placement files keep
// the player's covers where they are placed while the conveyors run, carry
// the opponent's covers with the opponent, and put these ahead of the
// player along the conveyor's run: the opponent rides away from the player
// in front of it, never at or through it. The factory room's segments, drawn
// at every segment place of the factory's stage lists, raise no wall across
// the line from any player cover to any opponent cover carried as far as
// the conveyor runs in a fight (about 900 in 30 seconds at 10 km/h after a
// first second at 20), so the opponent stays in sight all along.
TEST_F(SampleMxeTest, TheFactoryStoryScenesCarryTheOpponentAwayInFrontOfThePlayer) {
    std::set<std::string> files;
    for (int32_t scene = 0; scene < PLAY_SCENE_COUNT; ++scene) {
        const SPlaySceneDesc* d = PlayScene::GetDesc(scene);
        if (!d || d->area != 6 || d->opponent[0].character < 0) continue;
        SCOPED_TRACE(scene);
        EXPECT_EQ(d->player.base1, 0);
        EXPECT_EQ(d->opponent[0].base1, 2);
        EXPECT_TRUE(ToolIsFactoryStoryFile(d->file1)) << d->file1;
        files.insert(d->file1);
    }
    ASSERT_THAT(files, testing::Contains("mid_8_01_zp02.mxe"));  // play scene 38
    ASSERT_TRUE(ToolMakeSampleMxe(driver->Dirs().Fs()));
    std::vector<std::string> names(files.begin(), files.end());
    std::vector<CEntityLoader*> loaders;
    for (const std::string& name : names) loaders.push_back(driver->AddLoader(name));
    driver->Step();
    ConveyorsTravelled conveyors;
    constexpr float kTravels[3] = {0.0f, 450.0f, 900.0f};
    constexpr float kHead = 4.0f, kAim = 2.0f;
    std::vector<XggldShadedBox> walls;
    for (const SBgModelRec* list : {BgGetDefaultStageRow(BG_FACTORY_KIND)->models, BgGetModelList(BgList::FactoryFour)})
        for (int32_t i = 0; list[i].entry != -1; ++i)
            for (XggldShadedBox b : ToolSampleStageRoomBoxes(469))
                if (b.max[1] - b.min[1] > 10.0f) {  // the shell, not the floor or the crates
                    b.min[2] += list[i].position[2];
                    b.max[2] += list[i].position[2];
                    walls.push_back(b);
                }
    for (size_t i = 0; i < names.size(); ++i) {
        SCOPED_TRACE(names[i]);
        std::vector<CGimHidePosition*> players, opponents;
        for (ApTask* child : Children(loaders[i]))
            if (auto* cover = dynamic_cast<CGimHidePosition*>(child)) {
                if (cover->GetSlotNo() == 1) players.push_back(cover);
                if (cover->GetSlotNo() == 2) opponents.push_back(cover);
            }
        ASSERT_FALSE(players.empty());
        ASSERT_FALSE(opponents.empty());
        conveyors.Set(0.0f);
        std::vector<xgVec3> playerAt, opponentAt;
        for (CGimHidePosition* c : players) playerAt.push_back(*c->GetStandPoint());
        for (CGimHidePosition* c : opponents) opponentAt.push_back(*c->GetStandPoint());
        for (const float travel : kTravels) {
            SCOPED_TRACE(travel);
            conveyors.Set(travel);
            for (size_t p = 0; p < players.size(); ++p) {
                const xgVec3 at = *players[p]->GetStandPoint();
                EXPECT_FLOAT_EQ(at.z, playerAt[p].z) << "the player's cover " << players[p]->GetHideId() << " moved";
                for (size_t o = 0; o < opponents.size(); ++o) {
                    const xgVec3 other = *opponents[o]->GetStandPoint();
                    EXPECT_FLOAT_EQ(other.z, opponentAt[o].z - travel) << "the opponent's cover stayed behind";
                    EXPECT_LT(other.z, at.z - 40.0f) << "the opponent's cover " << opponents[o]->GetHideId()
                                                     << " is not ahead of the player's " << players[p]->GetHideId();
                    const float from[3] = {at.x, kHead, at.z}, to[3] = {other.x, kAim, other.z};
                    for (const XggldShadedBox& wall : walls)
                        EXPECT_FALSE(testkit::SegmentCrossesBox(from, to, wall.min, wall.max))
                            << "a wall at z " << wall.min[2] << " to " << wall.max[2] << " hides the opponent's cover "
                            << opponents[o]->GetHideId() << " from the player's " << players[p]->GetHideId();
                }
            }
        }
    }
}

// The factory's held-out mission: the game's table puts the player on
// conveyor 1, and the sample gives it the arm trap and covers in the arms'
// lanes that ride the conveyor with it, so that the bombs over its lane
// burst on it unless they are shot first (on the still floor, or beside
// the lanes, nothing ever came near it).
TEST_F(SampleMxeTest, TheArmLaneMissionCarriesThePlayerUnderTheArms) {
    for (int32_t scene : {39, 61}) {
        SCOPED_TRACE(scene);
        const SPlaySceneDesc* d = PlayScene::GetDesc(scene);
        ASSERT_NE(d, nullptr);
        EXPECT_STREQ(d->file1, kToolArmLaneFile);
        EXPECT_EQ(d->kind, 23);
        EXPECT_EQ(d->player.base1, 1);
    }
    ASSERT_TRUE(ToolMakeSampleMxe(driver->Dirs().Fs()));
    CEntityLoader* loader = driver->AddLoader(kToolArmLaneFile);
    driver->Step();
    ConveyorsTravelled conveyors;
    int32_t traps = 0;
    std::vector<CGimHidePosition*> players;
    for (ApTask* child : Children(loader)) {
        if (dynamic_cast<CGimFactoryArmTrapCtrl*>(child)) ++traps;
        if (auto* cover = dynamic_cast<CGimHidePosition*>(child); cover && cover->GetSlotNo() == 1)
            players.push_back(cover);
    }
    EXPECT_EQ(traps, 1);
    ASSERT_FALSE(players.empty());
    const float reach = std::sqrt(GIM_ARM_BOMB_NEAR_SQ);
    for (CGimHidePosition* cover : players) {
        SCOPED_TRACE(cover->GetHideId());
        conveyors.Set(0.0f);
        const xgVec3 start = *cover->GetStandPoint();
        const bool inLane = std::fabs(start.x - kToolArmLaneCoverX[0]) < reach ||
                            std::fabs(start.x - kToolArmLaneCoverX[1]) < reach;
        EXPECT_TRUE(inLane) << "stands at x " << start.x;
        conveyors.Set(500.0f);
        EXPECT_FLOAT_EQ(cover->GetStandPoint()->z, start.z - 500.0f) << "the cover stays behind the player";
    }
}

// Whether the segment from a to b passes through the crate [low, high].
bool SegmentMeetsCrate(const float a[3], const float b[3], const ToolCollPoint& low, const ToolCollPoint& high) {
    const float lo[3] = {low.x, low.y, low.z}, hi[3] = {high.x, high.y, high.z};
    return testkit::SegmentCrossesBox(a, b, lo, hi);
}

// The rival's first cover in the opening scenes and the versus areas: from
// every cover of the player, at its hide point and where it steps out, the
// rival stepped out of its cover stands in plain sight of the player's
// eyes past the crates of the opponents' row, and crouched at its hide
// point it is behind its own crate. Where the player stands out, its eyes
// and the shoulder camera behind it (a few units to the side it steps out
// to, 12.5 back) see the rival past the player's row of crates too.
// Straight ahead at z 150 the rival stood 50 behind the row's middle crate,
// which hid it from the player's hide point at the start of every try;
// with the player stepping out 10, the camera saw it at the very edge of
// the crate at x -20 of the player's own row.
TEST(SampleCoverSightTest, TheRivalsFirstCoverStandsInSightOfThePlayersCovers) {
    constexpr float kEyeHeight = 4.0f, kChestHeight = 3.0f, kCrouchedHeight = 2.0f;
    constexpr float kCameraBack = 12.5f, kCameraHeight = 3.5f, kClearance = 1.0f;
    for (const char* file : {"mid_0_01.mxe", "mid_0_02.mxe", "stage_subway_01.mxe", "stage_japan_01.mxe",
                             "stage_factory_01.mxe", "stage_ship_01.mxe"}) {
        SCOPED_TRACE(file);
        std::vector<ToolStoryStartCover> covers = ToolSampleStoryCovers(file);
        if (covers.empty()) covers = ToolSampleVersusCovers(file);
        const int32_t bank = std::string(file) == "stage_factory_01.mxe" ? 469 : 0;
        std::vector<ToolStoryStartCover> opponentsRow, playersRow;
        for (const ToolStoryStartCover& c : ToolSampleRoomCrateCovers(bank))
            (c.slot != 1 ? opponentsRow : playersRow).push_back(c);
        ASSERT_FALSE(opponentsRow.empty());
        const auto rival = std::find_if(covers.begin(), covers.end(), [](const ToolStoryStartCover& c) {
            return c.slot == 2 && c.hideId == 1;
        });
        ASSERT_NE(rival, covers.end());
        EXPECT_NE(rival->standOffset, 0) << "a cover stood at its hide point keeps its fighter behind the crate";
        const float stood[3] = {rival->x + float(rival->standOffset), kChestHeight, rival->z};
        const float crouched[3] = {rival->x, kCrouchedHeight, rival->z};
        ToolCollPoint ownLow, ownHigh;
        ToolSampleCoverCrate(*rival, &ownLow, &ownHigh);
        // The crate widened by the clearance: a line that grazes its edge
        // shows the fighter's point but hides half its body.
        auto meets = [&](const float eye[3], const ToolStoryStartCover& c, float clearance) {
            ToolCollPoint low, high;
            ToolSampleCoverCrate(c, &low, &high);
            low.x -= clearance;
            high.x += clearance;
            return SegmentMeetsCrate(eye, stood, low, high);
        };
        for (const ToolStoryStartCover& player : covers) {
            if (player.slot != 1) continue;
            for (const float x : {player.x, player.x + float(player.standOffset)}) {
                SCOPED_TRACE(testing::Message() << "player's hide id " << player.hideId << " at x " << x);
                const float eye[3] = {x, kEyeHeight, player.z};
                for (const ToolStoryStartCover& c : opponentsRow)
                    EXPECT_FALSE(meets(eye, c, 0.0f)) << "the crate at x " << c.x << " z " << c.z;
                EXPECT_TRUE(SegmentMeetsCrate(eye, crouched, ownLow, ownHigh));
            }
            const float side = player.standOffset < 0 ? -1.0f : 1.0f, x = player.x + float(player.standOffset);
            for (const float cameraSide : {0.0f, 4.8f, 5.8f}) {
                const float eyes[2][3] = {{x, kEyeHeight, player.z},
                                          {x + side * cameraSide, kCameraHeight, player.z - kCameraBack}};
                for (const auto& eye : eyes) {
                    SCOPED_TRACE(testing::Message() << "player's hide id " << player.hideId << " seen from x "
                                                    << eye[0] << " z " << eye[2]);
                    for (const ToolStoryStartCover& c : playersRow)
                        EXPECT_FALSE(meets(eye, c, kClearance)) << "the player's row crate at x " << c.x;
                    for (const ToolStoryStartCover& c : opponentsRow)
                        if (c.slot != rival->slot || c.hideId != rival->hideId)
                            EXPECT_FALSE(meets(eye, c, kClearance)) << "the crate at x " << c.x << " z " << c.z;
                }
            }
        }
    }
}

// The hostage scene: its row of seven targets stands 20 in front of the
// opponents' row. From every cover of the player, where it stands out (its
// eyes and a shoulder camera behind them), the lines to the chest and the
// head of an opponent stood out at any of its covers pass under every
// target's board. At chest height (boards from 2 to 5 up) the row hid the
// opponent whenever its cover lay behind one.
TEST(SampleCoverSightTest, TheHostageScenesTargetsHangAboveTheOpponents) {
    constexpr float kEyeHeight = 4.0f, kChestHeight = 3.0f, kHeadHeight = 4.0f;
    constexpr float kCameraBack = 12.5f, kCameraHeight = 3.5f;
    std::vector<ToolStoryStartCover> players, opponents;
    for (const ToolStoryStartCover& c : ToolSampleSceneCovers(kToolHostageFile))
        (c.slot == 1 ? players : opponents).push_back(c);
    ASSERT_FALSE(players.empty());
    ASSERT_FALSE(opponents.empty());
    for (const ToolStoryStartCover& player : players) {
        const float x = player.x + float(player.standOffset);
        const float eyes[2][3] = {{x, kEyeHeight, player.z}, {x, kCameraHeight, player.z - kCameraBack}};
        for (const auto& eye : eyes) {
            for (const ToolStoryStartCover& o : opponents) {
                for (const float height : {kChestHeight, kHeadHeight}) {
                    SCOPED_TRACE(testing::Message() << "player's cover " << player.hideId << " seen from z " << eye[2]
                                                    << ", opponent's cover " << o.slot << "/" << o.hideId
                                                    << " at height " << height);
                    const float at[3] = {o.x + float(o.standOffset), height, o.z};
                    for (int32_t t = 0; t < 7; ++t) {
                        ToolCollPoint low, high;
                        ToolHostageTargetBoard(t, &low, &high);
                        for (ToolCollPoint* p : {&low, &high})
                            *p = {p->x + kToolHostagePosition[0], p->y + kToolHostagePosition[1],
                                  p->z + kToolHostagePosition[2]};
                        EXPECT_FALSE(SegmentMeetsCrate(eye, at, low, high)) << "target " << t;
                    }
                }
            }
        }
    }
}

}  // namespace
