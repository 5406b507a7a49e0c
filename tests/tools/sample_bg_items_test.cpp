#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <tuple>
#include <set>
#include <vector>

#include "game/flow/mid_event.h"
#include "game/stage/bg_tables.h"
#include "game/stage/gim_bg_part.h"
#include "game/stage/gim_rock_wall.h"
#include "framework/ko_chunk.h"
#include "tools/bank_writer.h"
#include "tools/coll_mesh_writer.h"
#include "tools/sample_placements.h"
#include "tools/sample_banks.h"
#include "tools/sample_stage_banks.h"
#include "tools/xgld_sample_model.h"
#include "tests/support/segment_box.h"

namespace {

// Every model a stage table list names for a bank lands in a model entry of
// that bank's sample assembly with the background's own file (the room, not
// a gimmick's small box that took the number first: the Hong Kong street
// drew black so), and no model entry sits on a collision entry the
// background reads.
TEST(SampleStageBanks, TheBackgroundsModelsAndMeshesHaveTheirOwnEntries) {
    const std::pair<int32_t, std::vector<BgList>> banks[] = {{475, {}},
                                                             {470, {}},
                                                             {467, {}},
                                                             {477, {}},
                                                             {472, {BgList::JapanShort}},
                                                             {464, {BgList::BossA, BgList::BossB}},
                                                             {469, {BgList::Factory1500, BgList::FactoryFour}},
                                                             {474, {BgList::ShipNoDoor}},
                                                             {490, {}}};
    for (const auto& [bank, variants] : banks) {
        SCOPED_TRACE(bank);
        ASSERT_TRUE(ToolIsSampleStageBank(bank));
        ToolBankAssembly a;
        ASSERT_TRUE(ToolAddStageGimmickItems(bank, &a));
        ASSERT_TRUE(ToolAddStageBackgroundItems(bank, &a));
        std::vector<const SBgModelRec*> lists(variants.size());
        for (size_t i = 0; i < variants.size(); ++i) lists[i] = BgGetModelList(variants[i]);
        std::set<int32_t> meshes;
        for (int32_t kind = 0; kind < BG_STAGE_KINDS; ++kind) {
            const SBgStageRow* row = BgGetDefaultStageRow(kind);
            if (row->bank != bank) continue;
            lists.push_back(row->models);
            const SBgCollLists* c = BgGetDefaultCollLists(kind);
            for (const int32_t* list : {c->group1, c->group4, c->group8, c->shot})
                for (int32_t i = 0; i < BG_LIST_MAX && list[i] != -1; ++i) meshes.insert(list[i]);
            if (c->area != -1) meshes.insert(c->area);
        }
        for (const SBgModelRec* list : lists) {
            for (int32_t i = 0; list[i].entry != -1; ++i) {
                const int32_t entry = a.ModelEntry(list[i].entry);
                EXPECT_GE(entry, 0) << list[i].name;
                // The ship's skies (4, 5) are still the stage models' fill.
                if (bank != 474 || list[i].entry > 5)
                    EXPECT_EQ(a.ModelSource(list[i].entry), "CBgStage") << list[i].name << " model " << list[i].entry;
                EXPECT_EQ(meshes.count(entry), 0u) << list[i].name;
            }
        }
        ToolBankWriter writer;
        EXPECT_TRUE(a.Write(&writer, true));
    }
}

// The stage tables list several background models at one place; the
// sample draws its room once there: every place a list of a stage bank
// draws at holds exactly one room entry (a second would draw the whole
// room again, a missing one leaves the place empty), and the room is
// never a record drawn with shadow reception where the place has another.
TEST(SampleStageBanks, EachPlaceOfABackgroundListDrawsTheRoomOnce) {
    for (const int32_t bank : {475, 470, 467, 477, 472, 464, 469, 474, 490}) {
        SCOPED_TRACE(bank);
        const std::set<int32_t> rooms = ToolSampleRoomEntries(bank);
        const std::vector<const SBgModelRec*> lists = ToolSampleBankModelLists(bank);
        ASSERT_FALSE(lists.empty());
        for (const SBgModelRec* list : lists) {
            std::map<std::tuple<float, float, float, int32_t>, std::vector<const SBgModelRec*>> places;
            for (int32_t i = 0; list[i].entry != -1; ++i) {
                // The ship's skies (4, 5) are never its room.
                if (bank == 474 && list[i].entry <= 5) {
                    EXPECT_EQ(rooms.count(list[i].entry), 0u);
                    continue;
                }
                const SBgModelRec& r = list[i];
                places[{r.position[0], r.position[1], r.position[2], BgFactoryPartOfName(r.name)}].push_back(&r);
            }
            for (const auto& [place, records] : places) {
                int32_t roomCount = 0;
                bool plainThere = false, roomPlain = false;
                for (const SBgModelRec* r : records) {
                    plainThere = plainThere || !r->shadow;
                    if (rooms.count(r->entry)) {
                        ++roomCount;
                        roomPlain = !r->shadow;
                    }
                }
                EXPECT_EQ(roomCount, 1) << records.front()->name << " at z " << std::get<2>(place);
                if (plainThere) EXPECT_TRUE(roomPlain) << records.front()->name;
            }
        }
    }
    // The warehouse: six models at one place, the first of them the room.
    EXPECT_EQ(ToolSampleRoomEntries(475), std::set<int32_t>{100});
}

// Mission objects and marks keep their own models in their stage's bank,
// where another source's boxes (props, stage models, the fill's default
// figure) took those numbers first: the Japan stage's bomber's bomb and
// the hostage's fourteen targets beside the table's props; the ship's case
// (whole, broken) and its piece beside the stage models; the tutorial's
// cover mark beside its wall.
TEST(SampleStageBanks, MissionObjectsKeepTheirOwnModelsInTheirBanks) {
    struct Model {
        int32_t bank, model;
        const char* source;
    };
    std::vector<Model> models = {{472, 0, "CGimBomberMan"},   {472, 1, "CGimTable"},       {474, 0, "CGimShipMission"},
                                 {474, 3, "CGimShipMission"}, {474, 6, "CGimShipMission"}, {474, 44, "CGimStageModel"},
                                 {197, 77, "CTutorial2"},     {197, 78, "CGimRockWall"}};
    for (int32_t i = 0; i < 7; ++i) {
        models.push_back({472, 17 + i, "CGimHostage"});
        models.push_back({472, 31 + i, "CGimHostage"});
    }
    for (const int32_t bank : {472, 474, 197}) {
        ToolBankAssembly a;
        ASSERT_TRUE(ToolAddStageGimmickItems(bank, &a));
        ASSERT_TRUE(ToolAddStageBackgroundItems(bank, &a));
        for (const Model& m : models)
            if (m.bank == bank) EXPECT_EQ(a.ModelSource(m.model), m.source) << "bank " << bank << " model " << m.model;
    }
}

// Every stage collision entry that a stage kind's lists name is a mesh in
// the sample bank as the game loads it (with its graphics) and as the
// fighter tests load it (without): a model that took a mesh's entry leaves
// that stage without a floor, and whatever is knocked off its feet there
// falls for ever. The shot lists too.
TEST(SampleStageBanks, EveryKindsCollisionEntriesAreMeshesWithAndWithoutGraphics) {
    const uint32_t mesh = KoChunkTagValue("MCDB");
    for (int32_t kind = 0; kind < BG_STAGE_KINDS; ++kind) {
        const int32_t id = BgGetDefaultStageRow(kind)->bank;
        const SBgCollLists* c = BgGetDefaultCollLists(kind);
        for (bool graphics : {true, false}) {
            SCOPED_TRACE(std::to_string(kind) + (graphics ? " with graphics" : " without graphics"));
            ToolBankWriter bank;
            ASSERT_TRUE(ToolSampleBank(id, &bank, graphics)) << id;
            for (const int32_t* list : {c->group1, c->group4, c->group8, c->shot})
                for (int32_t i = 0; i < BG_LIST_MAX && list[i] != -1; ++i)
                    EXPECT_EQ(bank.GetEntryTag(list[i]), mesh) << "bank " << id << " entry " << list[i];
            if (c->area != -1) EXPECT_EQ(bank.GetEntryTag(c->area), mesh) << "bank " << id << " area " << c->area;
        }
    }
}

bool Inside(const XggldShadedBox& b, float x, float y, float z);

// The tutorial's stage kind lists no background models, so its lesson stage
// model (model 0 of bank 197) is all a person sees of the room: it must be
// the room (a floor under the fighters, walls round them), not the box
// figure that fills unnamed model numbers, and bare of the story stages'
// crates, one of which would stand between the player's cover and the
// rival's wall and hide the rival.
TEST(SampleStageBanks, TheTutorialsLessonStageModelIsItsBareRoom) {
    EXPECT_EQ(BgGetDefaultStageRow(BG_STAGE_KINDS - 1)->bank, 193);
    EXPECT_EQ(BgGetDefaultStageRow(BG_STAGE_KINDS - 1)->models[0].entry, -1);
    ToolBankAssembly a;
    ASSERT_TRUE(ToolAddStageGimmickItems(197, &a));
    ASSERT_TRUE(ToolAddStageBackgroundItems(197, &a));
    EXPECT_EQ(a.ModelEntry(0), 0);
    ToolBankWriter bank;
    ASSERT_TRUE(ToolSampleBank(197, &bank, true));
    EXPECT_EQ(bank.GetEntryTag(0), KoChunkTagValue("HMDL"));

    const std::vector<XggldShadedBox> room = ToolSampleStageRoomBoxes(197, false);
    bool floor = false, farWall = false;
    for (const XggldShadedBox& b : room) {
        floor = floor || (Inside(b, -30.0f, -1.0f, 0.0f) && Inside(b, 0.0f, -1.0f, 160.0f));
        farWall = farWall || Inside(b, 0.0f, 5.0f, 255.0f);
        // Nothing above the floor on the line from the player's covers to
        // the rival's wall and second cover.
        for (float t = 0.05f; t < 1.0f; t += 0.05f)
            for (float xFrom : {-30.0f, 30.0f})
                EXPECT_FALSE(Inside(b, xFrom * (1.0f - t), 3.0f, -10.0f + 170.0f * t)) << t;
    }
    EXPECT_TRUE(floor);
    EXPECT_TRUE(farWall);
}

// The rival's first cover in the tutorial is the breakable wall the scenery
// lesson has the player shoot: a brick wall a person sees at the rival's
// hide point, on the floor along the hide point's line, its end by the
// rival's stand point (the wall's placement) and running away from the
// rival's second cover, wider than two of a story cover's crates and at
// most 2 high (the aim lesson shoots the rival over it); every piece's
// brick inside the wall's own mesh; the cover mark (model 77) a model of
// its own, not the small figure that fills unnamed model numbers.
TEST(SampleStageBanks, TheTutorialWallStandsAtTheRivalsCoverWithItsMark) {
    ToolBankAssembly a;
    ASSERT_TRUE(ToolAddStageGimmickItems(197, &a));
    ASSERT_TRUE(ToolAddStageBackgroundItems(197, &a));
    const SGimRockWallVariant* wall = GimRockWallVariant(3);
    ASSERT_NE(wall, nullptr);
    ASSERT_EQ(wall->bank, 197);
    EXPECT_EQ(a.ModelSource(wall->wallModel), "CGimRockWall");
    EXPECT_EQ(a.ModelSource(wall->damagedModel), "CGimRockWall");
    EXPECT_EQ(a.ModelSource(77), "CTutorial2");

    ToolCollPoint low, high;
    ToolTutorialWallBounds(&low, &high);
    EXPECT_FLOAT_EQ(low.y, 0.0f);
    EXPECT_LT(low.z, 0.0f);
    EXPECT_GT(high.z, 0.0f) << "the wall stands across the hide point's line";
    EXPECT_LT(high.z - low.z, 2.0f);
    EXPECT_GT(high.x, 0.0f) << "the rival's stand point is behind the wall's end";
    EXPECT_LT(high.x, kToolCoverCrateHalfWidth * 2.0f);
    EXPECT_LT(high.x, kSampleTutorialRivalCover2[0]) << "the wall runs away from the second cover";
    EXPECT_GT(high.x - low.x, kToolCoverCrateHalfWidth * 4.0f);
    EXPECT_GE(high.y, 1.5f);
    EXPECT_LE(high.y, 2.0f + 1e-4f);
    std::set<std::pair<float, float>> bricks;
    for (int32_t piece = 0; piece < wall->pieces; ++piece) {
        const SGimRockWallRow* row = GimRockWallRow(3, piece);
        ASSERT_NE(row, nullptr);
        ToolCollPoint c;
        ToolTutorialWallPiecePlace(row->node, &c);
        const float h = kToolTutorialWallBrick / 2.0f;
        EXPECT_TRUE(c.x - h > low.x && c.x + h < high.x && c.y - h >= low.y && c.y + h < high.y && c.z - h > low.z &&
                    c.z + h < high.z)
            << "piece " << piece;
        bricks.insert({c.x, c.y});
    }
    EXPECT_EQ(static_cast<int32_t>(bricks.size()), wall->pieces) << "two pieces share a brick";
}

TEST(SampleStageBanks, TheFactoryBankHoldsEveryFloorPart) {
    ToolBankAssembly a;
    ASSERT_TRUE(ToolAddStageGimmickItems(469, &a));
    ASSERT_TRUE(ToolAddStageBackgroundItems(469, &a));
    for (int32_t part = 0; part < GIM_BG_PART_COUNT; ++part) EXPECT_GE(a.ModelEntry(GimBgPartRow(part)->model), 0);
    for (int32_t variant = 0; variant < 6; ++variant) EXPECT_GE(a.ModelEntry(GimBgPieceRow(variant)->model), 0);
}

bool Inside(const XggldShadedBox& b, float x, float y, float z) {
    return x > b.min[0] && x < b.max[0] && y > b.min[1] && y < b.max[1] && z > b.min[2] && z < b.max[2];
}

// The window scene (the mid-stage event) places the opponent at a window's
// centre and the fight camera looks at the wall: the sample ship must hold
// the opponent there, in the opening, where the camera sees it, rather than
// let it drop to the deck below the picture.
TEST(SampleStageBanks, TheShipsWindowWallHoldsTheOpponentInItsOpenings) {
    std::vector<XggldShadedBox> wall;
    ToolAddSampleShipWindowWall(&wall);
    ASSERT_FALSE(wall.empty());
    const ToolCollMesh ground = ToolSampleShipGroundMesh();
    for (int32_t i = 0; i < MID_EVENT_WINDOWS; ++i) {
        SCOPED_TRACE(i);
        const SMidEventWindowRow* w = MidEventWindowRow(i);
        const float floorTop = ToolShipWindowFloor(i / 5);
        // The opening: clear from the floor to the lintel at the centre, the
        // centre itself above the floor; the wall stands beside it.
        EXPECT_LT(floorTop, w->centre.y);
        for (float y : {floorTop + 0.5f, floorTop + 1.5f, floorTop + 3.0f, w->centre.y})
            for (const XggldShadedBox& b : wall) EXPECT_FALSE(Inside(b, w->centre.x, y, w->centre.z)) << y;
        bool post = false;
        for (const XggldShadedBox& b : wall)
            post = post || Inside(b, w->firstPivot.x - 0.5f, floorTop + 3.0f, w->firstPivot.z - 1.0f);
        EXPECT_TRUE(post);
        // A ground collider under the centre with its top at the floor.
        bool floor = false;
        for (const ToolCollPart& part : ground.parts) {
            float lo[3] = {1e9f, 1e9f, 1e9f}, hi[3] = {-1e9f, -1e9f, -1e9f};
            for (const ToolCollPoint& v : part.vertices) {
                const float c[3] = {v.x, v.y, v.z};
                for (int k = 0; k < 3; ++k) lo[k] = std::min(lo[k], c[k]), hi[k] = std::max(hi[k], c[k]);
            }
            floor = floor || (hi[1] == floorTop && lo[0] < w->centre.x && hi[0] > w->centre.x && lo[2] < w->centre.z &&
                              hi[2] > w->centre.z);
        }
        EXPECT_TRUE(floor);
    }
    // The opponent's covers of that scene: one in each window, hiding and
    // standing in the opening on its floor; the first in the window open
    // from the start.
    const std::vector<ToolWindowCover> covers = ToolSampleWindowCovers(kToolWindowSceneFile);
    ASSERT_EQ(covers.size(), size_t(MID_EVENT_WINDOWS));
    std::set<int32_t> windows;
    for (size_t k = 0; k < covers.size(); ++k) {
        const ToolWindowCover& c = covers[k];
        const int32_t window = ToolWindowOfCover(c.hideId);
        windows.insert(window);
        const SMidEventWindowRow* w = MidEventWindowRow(window);
        EXPECT_EQ(c.slot, 2);
        EXPECT_EQ(c.hideId, k + 1);
        for (float x : {c.hide[0], c.hide[0] + float(c.standOffset)}) {
            EXPECT_GT(x, w->firstPivot.x);
            EXPECT_LT(x, w->secondPivot.x);
        }
        EXPECT_FLOAT_EQ(c.hide[1], ToolShipWindowFloor(window / 5));
        EXPECT_FLOAT_EQ(c.hide[2], w->centre.z);
    }
    EXPECT_EQ(windows.size(), size_t(MID_EVENT_WINDOWS));
    EXPECT_EQ(ToolWindowOfCover(1), MID_EVENT_START_WINDOW);
    EXPECT_TRUE(ToolSampleWindowCovers("mid_3_01_zp04.mxe").empty());
}

// The opponent a window takes stands at its centre, 8 behind the doors, and
// the player looks up at the wall from the deck: from every cover of the
// player (its hide point, where it steps out, and the shoulder camera
// behind it) the lines to that fighter's body and head pass through the
// opening and over the room's floor. With the floors at the sills reaching
// to the facade, the sill's edge hid the body in every row above the
// lowest, and the survey saw the opponent in none of its frames.
TEST(SampleStageBanks, ThePlayerBelowSeesTheOpponentStandingInEveryWindow) {
    constexpr float kBodyHeight = 1.5f, kHeadHeight = 4.0f, kEyeHeight = 4.0f;
    constexpr float kCameraBack = 12.5f, kCameraHeight = 3.5f;
    std::vector<XggldShadedBox> wall;
    ToolAddSampleShipWindowWall(&wall);
    std::vector<ToolStoryStartCover> players;
    for (const ToolStoryStartCover& c : ToolSampleSceneCovers(kToolWindowSceneFile))
        if (c.slot == 1) players.push_back(c);
    ASSERT_FALSE(players.empty());
    for (int32_t i = 0; i < MID_EVENT_WINDOWS; ++i) {
        const SMidEventWindowRow* w = MidEventWindowRow(i);
        const float floor = ToolShipWindowFloor(i / 5);
        for (const ToolStoryStartCover& p : players) {
            for (const float x : {p.x, p.x + float(p.standOffset)}) {
                const float eyes[2][3] = {{x, kEyeHeight, p.z}, {x, kCameraHeight, p.z + kCameraBack}};
                for (const auto& eye : eyes) {
                    for (const float rise : {kBodyHeight, kHeadHeight}) {
                        const float point[3] = {w->centre.x, floor + rise, w->centre.z};
                        for (const XggldShadedBox& b : wall)
                            EXPECT_FALSE(testkit::SegmentCrossesBox(eye, point, b.min, b.max))
                                << "window " << i << " seen from x " << eye[0] << " z " << eye[2] << " at height "
                                << rise << " meets the box from (" << b.min[0] << ", " << b.min[1] << ", " << b.min[2]
                                << ")";
                    }
                }
            }
        }
    }
}

// The window scene's player covers stand behind the rows (they look back at
// the wall from farther off than the rows' crates): the ship's room draws a
// crate at each of them too, where the cover's fighter hides, and no other
// room does.
TEST(SampleStageBanks, TheShipsRoomHasACrateAtEachWindowScenePlayerCover) {
    std::vector<ToolStoryStartCover> players;
    for (const ToolStoryStartCover& c : ToolSampleSceneCovers(kToolWindowSceneFile))
        if (c.slot == 1) players.push_back(c);
    ASSERT_FALSE(players.empty());
    auto hasCrate = [](const std::vector<XggldShadedBox>& boxes, const ToolStoryStartCover& c) {
        ToolCollPoint low, high;
        ToolSampleCoverCrate(c, &low, &high);
        for (const XggldShadedBox& b : boxes)
            if (b.min[0] == low.x && b.min[1] == low.y && b.min[2] == low.z && b.max[0] == high.x &&
                b.max[1] == high.y && b.max[2] == high.z)
                return true;
        return false;
    };
    const std::vector<XggldShadedBox> ship = ToolSampleStageRoomBoxes(474), street = ToolSampleStageRoomBoxes(470);
    for (const ToolStoryStartCover& c : players) {
        EXPECT_EQ(c.z, kToolWindowScenePlayerZ);
        EXPECT_TRUE(hasCrate(ship, c)) << "cover " << c.hideId;
        EXPECT_FALSE(hasCrate(street, c)) << "cover " << c.hideId;
    }
}

}  // namespace
