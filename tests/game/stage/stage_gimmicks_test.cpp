/*
 * Builds stage gimmicks (rock walls, drums, valves, windows, crates and cover points) from records
 * made in memory, drives them through frames, shots and blasts, and checks what they do. A typical
 * test writes a bank with a box at the collision item it needs, loads it, places one entity
 * through a loader, steps until the gimmick is ready and then hits it. Hits wait on the shared
 * collision targets until the gimmick's next Main, and the results are read back as hit points,
 * sounds, child blasts and state numbers. Banks, targets, bodies and the sound list are shared, so
 * tests that loop over cases delete the loader and empty what they used before the next case.
 * Floor, camera and stage kind come from small callbacks that a test installs through the play
 * root queries.
 */
#include <gmock/gmock.h>

#include <algorithm>
#include <cstring>

#include "game/collision/coll_area.h"
#include "game/stage/entity_factory.h"
#include "game/stage/gim_area_damage.h"
#include "game/stage/play_root_query.h"
#include "game/state/game_level.h"
#include "game/state/game_state.h"
#include "game/state/play_scene.h"
#include "game/stage/game_timer.h"
#include "game/stage/gim_drum.h"
#include "game/stage/gim_dummy.h"
#include "game/stage/gim_hide_position.h"
#include "game/stage/gim_rock_wall.h"
#include "game/stage/gim_valve.h"
#include "game/stage/gim_wall_window.h"
#include "graphics/xg_camera.h"
#include "graphics/xg_math.h"
#include "tests/game/collision/coll_world_fixture.h"
#include "tests/game/stage/gim_fixture.h"
#include "tests/support/print_capture.h"
#include "tools/coll_mesh_writer.h"
#include "tools/xgld_sample_model.h"

namespace {

// A bank of no models whose listed items are boxes of side 20 on the floor
// at the origin, and motions (item, last frame) of the sample figure
// (entries between them of no kind).
void WriteBoxBank(const std::string& fs, int32_t id, const std::vector<int32_t>& items,
                  const std::vector<std::pair<int32_t, float>>& motions = {}) {
    // An item's number is its place in the bank, so gaps have to be filled: items {368, 379} give
    // 380 entries, two of them boxes and the other 378 of kind NONE. Without the fillers the boxes
    // would land at items 0 and 1.
    ToolBankWriter bank;
    // The motions must be in ascending item order, because only the last one is looked at here.
    // With both lists empty the result is 0, and the bank still gets one NONE entry.
    const int32_t last = std::max(items.empty() ? 0 : *std::max_element(items.begin(), items.end()),
                                  motions.empty() ? 0 : motions.back().first);
    for (int32_t item = 0; item <= last; ++item) {
        const bool box = std::find(items.begin(), items.end(), item) != items.end();
        // An item named in both lists becomes a box, since the box branch is tested first.
        auto motion = std::find_if(motions.begin(), motions.end(), [&](const auto& m) { return m.first == item; });
        if (box) {
            ToolAddCollMesh(&bank, 0,
                            ToolCollMeshBox(ToolCollPoint{-10.0f, 0.0f, -10.0f}, ToolCollPoint{10.0f, 20.0f, 10.0f}));
        } else if (motion != motions.end()) {
            XggldMotionWriter figure = XggldMakeBoxFigureMotion();
            figure.SetRange(0.0f, motion->second);
            bank.Add(0, "HMOT", XggldWriteMotionFile(figure));
        } else {
            bank.Add(0, "NONE", {0, 0, 0, 0});
        }
    }
    std::vector<uint8_t> bytes;
    // A fatal assertion leaves only this helper, not the test that called it. That is why callers
    // wrap the call in ASSERT_NO_FATAL_FAILURE.
    ASSERT_TRUE(bank.Build(&bytes));
    ASSERT_TRUE(testkit::WriteFile(fs + "/test/" + CDataBank::GetFileName(id) + ".bnk",
                                   std::string(bytes.begin(), bytes.end())));
}

// Copies the bit pattern, so that a float can travel through Words as one of its integers; a cast
// would convert the value instead. Bits(2.0f) is 0x40000000.
int32_t Bits(float f) {
    int32_t w;
    std::memcpy(&w, &f, 4);
    return w;
}

// Lays each word out low byte first: Words({-5, 9}) gives FB FF FF FF 09 00 00 00. The shift is
// done on the unsigned value, so negative words come out in two's complement.
std::vector<uint8_t> Words(std::initializer_list<int32_t> words) {
    std::vector<uint8_t> bytes;
    for (int32_t w : words)
        for (int i = 0; i < 4; ++i) bytes.push_back(uint8_t(uint32_t(w) >> (8 * i)));
    return bytes;
}

// Adds to the gimmick fixture what these tests share: placing an entity from raw blocks, shooting
// straight down at a spot, running whole frames and collecting blasts.
class StageGimmickTest : public GimTest {
protected:
    // Loads a file of one entity of the class with the blocks; the entity
    // made (or null).
    CEntity* Place(const std::string& name, const std::vector<std::vector<uint8_t>>& blocks) {
        // The blocks are added first because the entity refers to them by index, in the order
        // given. The number of blocks is therefore exactly what the caller passed, which the
        // refusal test relies on.
        ToolMxeWriter w;
        std::vector<uint32_t> indices;
        for (const auto& b : blocks) indices.push_back(w.AddDefinition(b));
        w.AddEntity(name, indices);
        m_Files.push_back(w.Bytes());
        // The loader hangs under the root and the entity under the loader. Tests remove a placed
        // gimmick by deleting its parent, which takes the loader and the entity together.
        CEntityLoader* loader = GameTaskCreate<CEntityLoader>(root);
        if (!loader || !loader->LoadBytes("test.mxe", m_Files.back().data(), m_Files.back().size())) return nullptr;
        // A refused record leaves the loader without a child, and the result is null. An entity
        // that is not a CEntity also gives null through the cast.
        ApTask* child = loader->GetFirstChild();
        return child ? dynamic_cast<CEntity*>(child) : nullptr;
    }
    static void Shoot(float x, float z, float damage, uint16_t code = 0) {
        // The ray starts at height 100 and points straight down, so it meets the top of a box from
        // WriteBoxBank at height 20 when x and z are within 10 of the origin.
        SShotRecord shot = collfix::Shot(0, 0, code);
        shot.damage = damage;
        const SCollRay ray = collfix::Ray(collfix::P(x, 100.0f, z), collfix::P(0.0f, -1.0f, 0.0f));
        SCollHit hit{};
        CCollShotTarget* target = nullptr;
        // A shot that meets no target fails the test here, so a gimmick must have its collider
        // before it is shot at. Most tests therefore step until it reports step 2 first.
        ASSERT_EQ(CCollShot::PickRay(&ray, &shot, &hit, &target), 1);
        // This only hands the hit over. Hit points change when the gimmick next runs, so two calls
        // in a row are both taken in the same Main.
        CCollShot::NotifyHit(target, &shot, &hit);
    }
    // One frame as the game runs it: the tasks, then every target and body
    // forgets this frame's hits.
    void Frame(int frames = 1) {
        // The order matters: shots are fired between frames, so the tasks must run before the hits
        // are cleared. Clearing first would drop a shot before its gimmick saw it, and not
        // clearing would leave it to be counted again in the next frame.
        for (int i = 0; i < frames; ++i) {
            stepper.Step();
            CCollShot::ResetHits();
            CCollBody::ResetHits();
        }
    }
    // The live blasts under a task.
    static std::vector<CGimAreaDamage*> Blasts(ApTask* parent) {
        std::vector<CGimAreaDamage*> blasts;
        // Looks at direct children only, so a blast started by a wall's piece is found under the
        // piece and not under the wall. Blasts already marked as killed are left out even while
        // they are still linked.
        for (ApTask* child = parent->GetFirstChild(); child; child = child->GetNext()) {
            auto* blast = dynamic_cast<CGimAreaDamage*>(child);
            if (blast && !blast->IsKilled()) blasts.push_back(blast);
        }
        return blasts;
    }
    // A two-frame blast on the gimmicks' body shapes at the origin.
    void BlastGimmicks(uint32_t damage, int32_t type) {
        // The centre at height 10 is the middle of the 20 high boxes that WriteBoxBank makes at
        // the origin.
        GimBlast(root, xgVec3{0.0f, 10.0f, 0.0f, 1.0f}, 15.0f, 15.0f, 2.0f, 0.0f, 2, damage, type, 0);
    }
    static std::vector<uint8_t> Base(int32_t active = 0, float x = 0.0f) {
        ToolMxeBaseBlock base;
        base.active = active;
        base.position[0] = x;
        return ToolMxeBaseBlockBytes(base);
    }
    // A record outside every chain, or in slot 1's at the id.
    static std::vector<uint8_t> Hide(int32_t type = 0, uint32_t id = 0) {
        ToolMxeHideRecord hide;
        hide.hideType = type;
        hide.hideId = id;
        // The slot follows from the id: Hide(20, 1) is in slot 1, while Hide(20) has id 0 and slot
        // 0.
        hide.slot = id != 0 ? 1 : 0;
        return ToolMxeHideRecordBytes(hide);
    }
    // Counts since the list was last cleared, not since the last frame. Tests that loop over cases
    // clear Sounds() or expect a growing count.
    size_t CountSound(uint32_t id) { return size_t(std::count(Sounds().begin(), Sounds().end(), id)); }
    // Keeps each file's bytes for as long as the fixture lives, since loaders are given a pointer
    // into them. Adding another file may move the inner vectors, but their data stays at the same
    // address.
    std::vector<std::vector<uint8_t>> m_Files;
};

// Floor answers for the box's slide: floor matrix 1 turned about x.
xgMatrix g_Floor;
// Gives the same matrix for any index; the wooden box test rewrites g_Floor before each of its
// cases.
const xgMatrix* FloorMatrix(int32_t) { return &g_Floor; }
const xgMatrix* BaseMatrix(int32_t index) {
    // Static because the caller receives a pointer to them. Both are rebuilt on every call, so a
    // change made through an earlier pointer cannot carry over.
    static xgMatrix unit, moved;
    xgMatrixUnit(&unit);
    moved = unit;
    const xgVec3 by{0.0f, 0.0f, 30.0f, 1.0f};
    xgMatrixSetTranslation(&moved, &by);
    return index == 1 ? &moved : &unit;  // slot 1's floor has moved 30 along z
}
// Owned by the cardboard test, which creates the camera, releases it and sets this back to null.
XgCamera* g_Camera = nullptr;
XgCamera* MainCamera() { return g_Camera; }
int32_t g_StageKind = -1;
int32_t StageKind() { return g_StageKind; }

TEST_F(StageGimmickTest, RecordsWithTheWrongBlockCountAreRefusedNamingTheClass) {
    struct Case {
        const char* name;
        uint32_t blocks;
    };
    // Each count is one that its class refuses. CGimHidePosition is given 0 blocks, so its entity
    // has no definitions at all.
    const Case cases[] = {{"CGimRockWall", 2}, {"CGimDrum", 4},         {"CGimVulve", 3},      {"CGimWoodenBox", 1},
                          {"CGimDummy", 2},    {"CGimHidePosition", 0}, {"CGimWallWindow", 2}, {"CGimCardBoard", 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::vector<uint8_t>> blocks(c.blocks, ToolMxeBaseBlockBytes({}));
        // A new capture for each class, made before Place because the message is printed during
        // loading.
        testkit::PrintCapture capture;
        // The count must be the same afterwards: a refused gimmick may not stay behind in the
        // manager's list.
        const int32_t before = CGimMgr::GetCount();
        EXPECT_EQ(Place(c.name, blocks), nullptr);
        EXPECT_EQ(CGimMgr::GetCount(), before);
        EXPECT_EQ(capture.CountLines(c.name), 1);
    }
}

TEST_F(StageGimmickTest, RockWallPieceTablesFollowTheirRings) {
    struct Case {
        int32_t variant, row;
        SGimRockWallRow expected;
    };
    // The rows are samples from both ends and the middle of the tables. In those of variant 0 the
    // collision item is 304 plus the row (row 62 gives 366), and in those of variant 3 it is 196
    // plus the row (row 8 gives 204).
    const Case cases[] = {
        {0, 0, {10, 128, 304, 2, 0}},       {0, 1, {18, 132, 305, 1, -8192}}, {0, 62, {85, 164, 366, 64, 0}},
        {0, 63, {53, 148, 367, 63, 49152}}, {3, 8, {13, 84, 204, 10, 0}},     {3, 11, {21, 88, 207, 11, 0}},
        {1, 19, {22, 132, 272, 20, 0}},     {4, 0, {12, 117, 382, 1, 0}},     {7, 29, {92, 197, 377, 30, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.variant << "/" << c.row);
        const SGimRockWallRow* row = GimRockWallRow(c.variant, c.row);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->model, c.expected.model);
        EXPECT_EQ(row->motion, c.expected.motion);
        EXPECT_EQ(row->collision, c.expected.collision);
        EXPECT_EQ(row->node, c.expected.node);
        EXPECT_EQ(row->yaw, c.expected.yaw);
    }
    // Past the end of a table the lookup gives null instead of running on into another one:
    // variant 4 has only row 0, and variant 8 does not exist.
    EXPECT_EQ(GimRockWallRow(4, 1), nullptr);
    EXPECT_EQ(GimRockWallRow(8, 0), nullptr);
}

TEST_F(StageGimmickTest, RockWallSwapsOnceWhenItsHpPassAThird) {
    ASSERT_NO_FATAL_FAILURE(WriteBoxBank(m_Dirs.Fs(), 475, {368, 379}));
    ASSERT_NO_FATAL_FAILURE(LoadBank(475));
    // Words({100, 0}) below are the wall's hit points and its variant.
    ToolMxeHideRecord hide;
    hide.slot = 1;
    auto* wall = dynamic_cast<CGimRockWall*>(
        Place("CGimRockWall", {ToolMxeBaseBlockBytes({}), ToolMxeHideRecordBytes(hide), Words({100, 0})}));
    ASSERT_NE(wall, nullptr);
    ASSERT_TRUE(stepper.StepUntil([&] { return wall->GetStep() == 2; }, 5));
    EXPECT_EQ(wall->GetPieceCount(), 64);
    // A third of 100 is 33.3. This shot leaves 34, just above it, so the wall must still be whole;
    // the next takes one more point and 33 is below.
    Shoot(0, 0, 66.0f);
    Frame();
    EXPECT_EQ(wall->GetHp(), 34);
    EXPECT_EQ(wall->IsDamaged(), 0);
    EXPECT_THAT(Sounds(), testing::Contains(GIM_ROCK_WALL_SHOT_SOUND));
    Shoot(0, 0, 1.0f);
    Frame();
    EXPECT_EQ(wall->GetHp(), 33);
    EXPECT_EQ(wall->IsDamaged(), 1);
    // Down to nothing: it breaks once.
    Sounds().clear();
    // The 33 points left go below zero. Three frames are run so that a wall breaking again in a
    // later frame would show as a second break sound.
    Shoot(0, 0, 50.0f);
    Frame(3);
    EXPECT_EQ(wall->IsBroken(), 1);
    EXPECT_EQ(std::count(Sounds().begin(), Sounds().end(), GIM_ROCK_WALL_BREAK_SOUND), 1);
    EXPECT_EQ(wall->GetState(), 2);
}

TEST_F(StageGimmickTest, RockWallVariantOutOfRangeIsTakenAsZero) {
    // Made before Place, because the message about the variant comes while the record is read; the
    // count is checked before the first step.
    testkit::PrintCapture capture;
    auto* wall = dynamic_cast<CGimRockWall*>(
        Place("CGimRockWall", {ToolMxeBaseBlockBytes({}), ToolMxeHideRecordBytes({}), Words({-5, 9})}));
    ASSERT_NE(wall, nullptr);
    // The variant 9 falls back to 0, and with it the bank: 475 is the one variant 0 uses.
    EXPECT_EQ(wall->GetVariant(), 0);
    EXPECT_EQ(wall->GetBank(), 475);
    EXPECT_EQ(capture.CountLines("CGimRockWall"), 1);
    stepper.Step(3);  // its bank is not loaded: it waits, nothing breaks
}

TEST_F(StageGimmickTest, DrumTimetablesAreRowsByLevel) {
    // A table ends at the row whose seconds are -1. Level 0 has ten rows, from 30 seconds down to
    // 7, so row 10 is the end mark.
    const SGimDrumSpawn* level0 = GimDrumSpawnTable(0);
    ASSERT_NE(level0, nullptr);
    EXPECT_EQ(level0[0].seconds, 30);
    EXPECT_EQ(level0[0].code, 90);
    EXPECT_EQ(level0[9].seconds, 7);
    EXPECT_EQ(level0[9].code, 91);
    EXPECT_EQ(level0[10].seconds, -1);
    // The pairs 8 and 9, 11 and 12, 14 and 15 sit on either side of a change of timetable, where
    // the same row gives a different code. Level 16 is past the last table.
    EXPECT_EQ(GimDrumSpawnTable(8)[2].code, 92);
    EXPECT_EQ(GimDrumSpawnTable(9)[2].code, 83);
    EXPECT_EQ(GimDrumSpawnTable(11)[4].code, 95);
    EXPECT_EQ(GimDrumSpawnTable(12)[4].code, 83);
    EXPECT_EQ(GimDrumSpawnTable(14)[0].code, 90);
    EXPECT_EQ(GimDrumSpawnTable(15)[0].code, 82);
    EXPECT_EQ(GimDrumSpawnTable(16), nullptr);
    // A code from the timetable is first turned into a motion row, and the row into its data.
    // Codes without a motion, such as 81 and 103, give -1.
    const SGimDrumMotion* row = GimDrumMotion(GimDrumMotionRow(82));
    ASSERT_NE(row, nullptr);
    // These numbers are played out in FallingDrumBouncesThenBurstsAtItsRowsFrame: four bounces,
    // then the burst after frame 500.
    EXPECT_EQ(row->burst, 500);
    EXPECT_THAT(std::vector<int32_t>(row->bounces, row->bounces + row->bounceCount),
                testing::ElementsAre(43, 113, 179, 261));
    EXPECT_EQ(GimDrumMotionRow(81), -1);
    EXPECT_EQ(GimDrumMotionRow(103), -1);
}

TEST_F(StageGimmickTest, DrumDentsWithItsHpAndAShotKillHasNoHitSound) {
    ASSERT_NO_FATAL_FAILURE(WriteBoxBank(m_Dirs.Fs(), 475, {300, 301}));
    ASSERT_NO_FATAL_FAILURE(LoadBank(475));
    auto* drum = dynamic_cast<CGimDrum*>(
        Place("CGimDrum", {ToolMxeBaseBlockBytes({}), ToolMxeHideRecordBytes({}), Words({10})}));
    ASSERT_NE(drum, nullptr);
    EXPECT_EQ(drum->DentWeight(), 0.0f);
    ASSERT_TRUE(stepper.StepUntil([&] { return drum->GetStep() == 2; }, 5));
    Shoot(0, 0, 5.0f);
    Frame();
    EXPECT_EQ(drum->GetHp(), 5);
    // The dent weight is the share of hit points lost: 5 of 10 gives 0.5, and an untouched drum
    // has 0.
    EXPECT_EQ(drum->DentWeight(), 0.5f);
    // ElementsAre also rules out any other sound, so the first shot makes exactly the hit sound.
    EXPECT_THAT(Sounds(), testing::ElementsAre(GIM_DRUM_HIT_SOUND));
    Sounds().clear();
    // The killing shot. The drum explodes instead of sounding as hit, leaves the active state and
    // gives up its collider, so nothing can hit it again.
    Shoot(0, 0, 5.0f);
    Frame();
    EXPECT_EQ(drum->GetHp(), 0);
    EXPECT_THAT(Sounds(), testing::Not(testing::Contains(GIM_DRUM_HIT_SOUND)));
    EXPECT_EQ(drum->IsActive(), 0);
    EXPECT_EQ(drum->GetShotCollider(), nullptr);
}

TEST_F(StageGimmickTest, DrumOfAStageWithoutDrumsStaysInert) {
    GameState::SetByte(SHARED_AREA, 5);
    testkit::PrintCapture capture;
    auto* drum = dynamic_cast<CGimDrum*>(
        Place("CGimDrum", {ToolMxeBaseBlockBytes({}), ToolMxeHideRecordBytes({}), Words({10})}));
    // Set back before the first assertion, so that a failing one cannot leave the area at 5 for
    // later tests. It also shows that the drum decides while loading: the area is 0 again before
    // its first frame, and it stays inert.
    GameState::SetByte(SHARED_AREA, 0);
    ASSERT_NE(drum, nullptr);
    EXPECT_TRUE(drum->IsInert());
    Frame(3);
    EXPECT_EQ(drum->GetStep(), 0);
}

// The search below ends at the largest whole angle whose cosine is still at least 0.99, so the
// test needs no knowledge of the angle unit.
TEST_F(StageGimmickTest, WoodenBoxSpeedFollowsTheRollAndWeight) {
    // The angle whose cosine is 0.99 and one beyond.
    int32_t tilt = 0;
    while (xgCos(tilt + 1) >= 0.99f) ++tilt;
    struct Case {
        int32_t angle;
        float weight, speed;
    };
    // With weight 0 the speed fits a hundred times one minus the cosine: 0.99 gives 1.0. Weight
    // 100 halves it to 0.5. The cosine is the same for both directions of tilt, so the sign has to
    // come from the angle.
    const Case cases[] = {
        {0, 0.0f, 0.0f}, {0, 100.0f, 0.0f}, {tilt, 100.0f, 0.5f}, {tilt, 0.0f, 1.0f}, {-tilt, 100.0f, -0.5f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.angle << " " << c.weight);
        // The tolerance covers the angle being a whole step, whose cosine is not exactly 0.99.
        EXPECT_NEAR(CGimWoodenBox::SlideSpeed(c.angle, c.weight), c.speed, 0.02f);
    }
}

TEST_F(StageGimmickTest, WindowPanesBreakAndPullTheirNeighbours) {
    // Item 593 is the collision shape of pane 10 (pane 7 has 590), so that pane is the one the
    // shots can meet.
    ASSERT_NO_FATAL_FAILURE(WriteBoxBank(m_Dirs.Fs(), 470, {593}));
    ASSERT_NO_FATAL_FAILURE(LoadBank(470));
    auto* window = dynamic_cast<CGimWallWindow*>(
        Place("CGimWallWindow", {ToolMxeBaseBlockBytes({}), ToolMxeHideRecordBytes({}), Words({5, 0})}));
    ASSERT_NE(window, nullptr);
    // The 5 hit points of the block go to ordinary panes such as pane 0; panes 21 to 26 have their
    // own small counts of 1 or 2.
    for (int32_t pane : {22, 24, 26}) EXPECT_EQ(window->GetPaneHp(pane), 1);
    for (int32_t pane : {21, 23, 25}) EXPECT_EQ(window->GetPaneHp(pane), 2);
    EXPECT_EQ(window->GetPaneHp(0), 5);
    EXPECT_EQ(window->GetPaneOffset(23), -30.0f);
    EXPECT_EQ(window->GetPaneOffset(25), 30.0f);
    ASSERT_TRUE(stepper.StepUntil([&] { return window->GetStep() == 2; }, 5));
    // Both hits wait for the same Main and add up to the pane's 5 points. Each still makes its own
    // sound and effect, hence two of both.
    Shoot(0, 0, 2.0f);
    Shoot(0, 0, 3.0f);
    // The wall's own Main, as the frame runs it: the contact effects live
    // under it until their first Main.
    window->Main();
    CCollShot::ResetHits();
    EXPECT_EQ(window->GetPaneHp(10), 0);
    EXPECT_EQ(std::count(Sounds().begin(), Sounds().end(), GIM_WALL_WINDOW_SOUND), 2);
    EXPECT_EQ(EffectsUnder(window).size(), 2u);
    // Breaking pane 10 takes panes 21 and 22 with it although neither was shot; pane 23 shows that
    // the pull stops there.
    for (int32_t pane : {10, 21, 22}) EXPECT_EQ(window->IsPaneBroken(pane), 1) << pane;
    EXPECT_EQ(window->IsPaneBroken(23), 0);
    // The window's own hit points read 0 here; what the shots wear down is the count of each pane.
    EXPECT_EQ(window->GetHp(), 0);
}

TEST_F(StageGimmickTest, DesertWindowHasSixPanes) {
    const SGimWallWindowPane* last = GimWallWindowPane(2, 5);
    ASSERT_NE(last, nullptr);
    // Without a falling motion the last pane stays where it is when broken, as
    // DesertWindowLeavesItsLastPaneInPlace checks.
    EXPECT_EQ(last->fallMotion, -1);
    EXPECT_EQ(GimWallWindowPane(2, 6), nullptr);
    EXPECT_EQ(GimWallWindowPane(0, 7)->collision, 590);
    EXPECT_EQ(GimWallWindowPane(1, 36)->collision, 627);
}

TEST_F(StageGimmickTest, DummyCountsShotsOnlyWithWordTwo) {
    ASSERT_NO_FATAL_FAILURE(WriteBoxBank(m_Dirs.Fs(), 490, {21}));
    ASSERT_NO_FATAL_FAILURE(WriteBoxBank(m_Dirs.Fs(), 475, {}));
    ASSERT_NO_FATAL_FAILURE(LoadBank(490));
    ASSERT_NO_FATAL_FAILURE(LoadBank(475));
    // The shot must reach the dummy's collider in both cases, since Shoot fails on a miss. Only
    // the third word decides whether it costs hit points: 10 - 4 = 6 with 1, still 10 with 0.
    for (int32_t counts : {0, 1}) {
        SCOPED_TRACE(counts);
        auto* dummy = dynamic_cast<CGimDummy*>(Place(
            "CGimDummy", {ToolMxeBaseBlockBytes({}), ToolMxeHideRecordBytes({}), Words({10, 0, counts, 0, 0, 1, 0})}));
        ASSERT_NE(dummy, nullptr);
        EXPECT_EQ(dummy->GetTypeId(), 2);
        ASSERT_TRUE(stepper.StepUntil([&] { return dummy->GetStep() == 2; }, 5));
        Shoot(0, 0, 4.0f);
        Frame();
        EXPECT_EQ(dummy->GetOwnHp(), counts ? 6 : 10);
        // The dummy keeps its count apart from the base class's hit points, which stay 0.
        EXPECT_EQ(dummy->GetHp(), 0);
        // Removes this dummy before the next one is placed on the same spot, where the ray could
        // otherwise meet the old one.
        delete dummy->GetParent();
        CCollShot::OnDestroy();
    }
}

TEST_F(StageGimmickTest, RockWallPiecesPassShotDamageByMarkAndVariant) {
    struct Case {
        const char* name;
        int32_t variant, bank, pieceItem, mark;
        uint16_t code;
        float damage;
        int32_t wallHp;  // after the shot (100 before)
        int32_t fallen;
    };
    // The first piece passes only the 1 point it lost, not the shot's 3. Code 5 ignores the damage
    // of 0.5 and takes 1000, giving 100 - 1000 = -900. Unmarked, a piece of variant 0 passes
    // nothing, while the one of variant 4 passes the full 5 without falling.
    const Case cases[] = {
        {"warehouse piece passes what it lost", 0, 475, 304, 1, 0, 3.0f, 99, 1},
        {"code 5 passes 1000", 0, 475, 304, 1, 5, 0.5f, -900, 1},
        {"mark 0: no damage at all", 0, 475, 304, 0, 0, 3.0f, 100, 0},
        {"mark 0: variant 4 still passes", 4, 464, 382, 0, 0, 5.0f, 95, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Sounds().clear();
        // The item is the collision of row 0 in the variant's piece table (304 or 382). As it is
        // the only box in the bank, the ray can meet only piece 0 and not the wall's own shape.
        ASSERT_NO_FATAL_FAILURE(WriteBoxBank(m_Dirs.Fs(), c.bank, {c.pieceItem}));
        ASSERT_NO_FATAL_FAILURE(LoadBank(c.bank));
        auto* wall = dynamic_cast<CGimRockWall*>(Place("CGimRockWall", {Base(), Hide(), Words({100, c.variant})}));
        ASSERT_NE(wall, nullptr);
        ASSERT_TRUE(stepper.StepUntil([&] { return wall->GetStep() == 2; }, 5));
        wall->SetMarked(c.mark);
        Frame();  // the pieces make their colliders
        CGimRockWallPiece* piece = wall->GetPiece(0);
        ASSERT_NE(piece, nullptr);
        ASSERT_NE(piece->GetShotCollider(), nullptr);
        Shoot(0, 0, c.damage, c.code);
        Frame();
        EXPECT_EQ(wall->GetHp(), c.wallHp);
        EXPECT_EQ(piece->IsFallen(), c.fallen);
        // The sound comes once in each case, even when the mark stops the damage.
        EXPECT_EQ(CountSound(GIM_ROCK_WALL_PIECE_SOUND), 1u);
        if (c.wallHp < 1) {
            // The piece broke the wall: both blasts once, under the piece.
            EXPECT_EQ(wall->IsBroken(), 1);
            EXPECT_EQ(Blasts(piece).size(), 2u);
            Frame(2);
            // Two more frames show that the wall, running after its piece broke it, does not start
            // blasts of its own as well.
            EXPECT_EQ(Blasts(wall).size(), 0u);
            EXPECT_EQ(CountSound(GIM_ROCK_WALL_BREAK_SOUND), 1u);
        }
        // The loader goes first, with the wall and its pieces, so that no live task is left when
        // the banks and the collision lists are emptied.
        delete wall->GetParent();
        CDataBank::ReleaseAll();
        CCollShot::OnDestroy();
        CCollBody::Clear();
        CCollStage::ClearAll();
    }
}

TEST_F(StageGimmickTest, RockWallBrokenByABlastStartsOnlyBlastB) {
    ASSERT_NO_FATAL_FAILURE(WriteBoxBank(m_Dirs.Fs(), 475, {368, 379}));
    ASSERT_NO_FATAL_FAILURE(LoadBank(475));
    auto* wall = dynamic_cast<CGimRockWall*>(Place("CGimRockWall", {Base(), Hide(), Words({10, 0})}));
    ASSERT_NE(wall, nullptr);
    ASSERT_TRUE(stepper.StepUntil([&] { return wall->GetStep() == 2; }, 5));
    // Damage 50 against 10 hit points, so one hit is enough. A wall broken through a shot piece
    // starts two blasts; this way it starts one, and without the shot sound.
    BlastGimmicks(50, 13);
    ASSERT_TRUE(stepper.StepUntil([&] { return wall->IsBroken() == 1; }, 4));
    const std::vector<CGimAreaDamage*> blasts = Blasts(wall);
    ASSERT_EQ(blasts.size(), 1u);
    EXPECT_EQ(blasts[0]->GetRadius(), 30.0f);  // B: on the fighters
    EXPECT_EQ(CountSound(GIM_ROCK_WALL_SHOT_SOUND), 0u);
    Frame(3);
    EXPECT_EQ(Blasts(wall).size(), 1u);  // still the one
    EXPECT_EQ(wall->GetState(), 2);
}

TEST_F(StageGimmickTest, DrumKilledByABlastExplodesInTurn) {
    ASSERT_NO_FATAL_FAILURE(WriteBoxBank(m_Dirs.Fs(), 475, {300, 301}));
    ASSERT_NO_FATAL_FAILURE(LoadBank(475));
    auto* drum = dynamic_cast<CGimDrum*>(Place("CGimDrum", {Base(1), Hide(), Words({10})}));
    ASSERT_NE(drum, nullptr);
    ASSERT_TRUE(stepper.StepUntil([&] { return drum->GetStep() == 2; }, 5));
    EXPECT_EQ(drum->IsActive(), 1);
    // The blast hits the drum's body and not its shot target, so the drum dies without the hit
    // sound and answers with its own blast of radius 21.
    BlastGimmicks(50, 13);
    ASSERT_TRUE(stepper.StepUntil([&] { return drum->GetHp() <= 0; }, 4));
    const std::vector<CGimAreaDamage*> blasts = Blasts(drum);
    ASSERT_EQ(blasts.size(), 1u);
    EXPECT_EQ(blasts[0]->GetRadius(), 21.0f);
    EXPECT_EQ(CountSound(GIM_DRUM_HIT_SOUND), 0u);
    EXPECT_EQ(drum->IsActive(), 0);  // out of the cover searches
    EXPECT_EQ(drum->GetShotCollider(), nullptr);
    Frame(2);
    EXPECT_EQ(drum->GetState(), 2);
}

TEST_F(StageGimmickTest, DrumSpawnsOnlyInItsScenesOfAnUnlinkedMatchWhileTheTimerRuns) {
    struct Case {
        const char* name;
        int32_t scene, linked, timer;
        int32_t step, spawned;
    };
    // Step 10 is the spawning drum and step 2 the ordinary one that stands in the stage. Scenes 34
    // and 49 choose spawning even when the timer is stopped; it then waits without ever reaching
    // row 0.
    const Case cases[] = {
        {"scene 34 with the timer", 34, 0, 1, 10, 1},
        {"scene 49 without a running timer", 49, 0, 0, 10, 0},
        {"scene 34 of a linked match: a drum", 34, 1, 1, 2, 0},
        {"another scene: a drum", 2, 0, 1, 2, 0},
    };
    ASSERT_NO_FATAL_FAILURE(WriteBoxBank(m_Dirs.Fs(), 475, {300, 301}));
    ASSERT_NO_FATAL_FAILURE(LoadBank(475));
    ASSERT_NE(CGameTimer::Create(root), nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Scene, level, link flag and timer are all set before Place, so the drum finds them in
        // place from loading on.
        PlayScene::Start(c.scene);
        GameLevelSet(0);
        GameState::SetByte(SHARED_PLAY_KIND, c.linked);
        GameTimerSetLimit(30.5f);  // row 0 (under 30 s left) after 31 frames
        if (c.timer) {
            GameTimerStart();
        } else {
            GameTimerStop();
        }
        auto* drum = dynamic_cast<CGimDrum*>(Place("CGimDrum", {Base(1), Hide(), Words({10})}));
        ASSERT_NE(drum, nullptr);
        // 70 frames pass the 31 needed for row 0 and leave about 29.3 seconds, so the index has
        // moved on by one row and no further.
        Frame(70);
        EXPECT_EQ(drum->GetStep(), c.step);
        // The timetable is filled in for an unlinked match whatever the scene: the drum in scene 2
        // has its rows too but does not use them.
        EXPECT_EQ(drum->GetSpawnCount(), c.linked ? 0 : GIM_DRUM_SPAWN_ROWS);
        EXPECT_GT(GameTimerGetElapsed(), c.timer ? 60.0f : -1.0f);
        EXPECT_EQ(drum->GetSpawnIndex(), c.spawned);
        CGimBase* fall = CGimMgr::FindByType(3);
        EXPECT_EQ(fall != nullptr, c.spawned != 0);
        // Row 0 of level 0 names code 90, so the drum that falls must play the motion of that
        // code.
        if (fall) EXPECT_EQ(static_cast<CGimDrumFall*>(fall)->GetRow(), GimDrumMotionRow(90));
        delete drum->GetParent();
        CCollShot::OnDestroy();
        CCollBody::Clear();
        CCollStage::ClearAll();
    }
    GameState::SetByte(SHARED_PLAY_KIND, 0);
}

TEST_F(StageGimmickTest, FallingDrumBouncesThenBurstsAtItsRowsFrame) {
    // The motion's item number is the drum's code, 82. It is made 700 frames long so that it
    // outlasts the burst at frame 500.
    ASSERT_NO_FATAL_FAILURE(WriteBoxBank(m_Dirs.Fs(), 475, {300, 301}, {{82, 700.0f}}));
    ASSERT_NO_FATAL_FAILURE(LoadBank(475));
    ASSERT_NE(CGameTimer::Create(root), nullptr);
    // The limit is far longer than the 600 frames the loop below may take, so time does not run
    // out during the fall.
    GameTimerSetLimit(100.0f);
    GameTimerStart();
    auto* drum = dynamic_cast<CGimDrum*>(Place("CGimDrum", {Base(1), Hide(), Words({10})}));
    ASSERT_NE(drum, nullptr);
    SGimDrumStage stage{};
    ASSERT_TRUE(GimDrumStageOf(0, &stage));
    // Made directly with the row for code 82, so the test does not depend on a timetable reaching
    // it.
    auto* fall = GameTaskCreate<CGimDrumFall>(drum, drum, stage, GimDrumMotionRow(82));
    ASSERT_NE(fall, nullptr);
    CGimMgr::Register(fall);
    Frame(2);
    // The end is the motion's last frame less one: 700 - 1 = 699.
    ASSERT_EQ(fall->GetEndFrame(), 699.0f);
    std::vector<float> bounces;
    int frames = 0;
    while (fall->GetStep() != 2 && frames < 600) {
        const size_t before = CountSound(GIM_DRUM_BOUNCE_SOUND);
        Frame();
        ++frames;
        // A rise in the sound count marks a bounce, and the frame it was heard in is kept. The
        // list must match the table's bounce frames in order, with none missing or doubled.
        if (CountSound(GIM_DRUM_BOUNCE_SOUND) != before) bounces.push_back(fall->GetFrame());
    }
    EXPECT_EQ(fall->GetStep(), 2);
    EXPECT_THAT(bounces, testing::ElementsAre(43.0f, 113.0f, 179.0f, 261.0f));
    // The motion advances one frame at a time, so the burst comes in the first frame past 500 and
    // not at the motion's end.
    EXPECT_GT(fall->GetFrame(), 500.0f);
    EXPECT_LE(fall->GetFrame(), 501.0f);
    EXPECT_EQ(CountSound(GIM_DRUM_EXPLODE_SOUND), 1u);
    EXPECT_EQ(Blasts(fall).size(), 1u);
    EXPECT_EQ(fall->GetVisible(), 0);
}

TEST_F(StageGimmickTest, FallingDrumExplodesNearPlayerZero) {
    ASSERT_NO_FATAL_FAILURE(WriteBoxBank(m_Dirs.Fs(), 475, {300, 301}, {{90, 700.0f}}));
    ASSERT_NO_FATAL_FAILURE(LoadBank(475));
    ASSERT_NE(CGameTimer::Create(root), nullptr);
    GameTimerSetLimit(100.0f);
    GameTimerStart();
    // The fighter has to stand there before the drum falls. Its nearness sets off the explosion
    // within the first frames, long before the burst frame of the motion.
    ASSERT_NE(MakeZp(Participant(0, 0, 1)), nullptr);  // at the origin
    auto* drum = dynamic_cast<CGimDrum*>(Place("CGimDrum", {Base(1), Hide(), Words({10})}));
    ASSERT_NE(drum, nullptr);
    SGimDrumStage stage{};
    ASSERT_TRUE(GimDrumStageOf(0, &stage));
    auto* fall = GameTaskCreate<CGimDrumFall>(drum, drum, stage, GimDrumMotionRow(90));
    ASSERT_NE(fall, nullptr);
    Frame(3);
    EXPECT_EQ(fall->GetStep(), 2);
    EXPECT_LT(fall->GetFrame(), 2.0f);
    EXPECT_EQ(CountSound(GIM_DRUM_EXPLODE_SOUND), 1u);
}

TEST_F(StageGimmickTest, ValveBreaksOnShotsAndTypeFiveBlastsOnly) {
    struct Case {
        const char* name;
        int32_t blastType;  // 0: a shot
        bool breaks, hitSound;
    };
    // A blast of type 13 does nothing even though its damage of 10 is above the valve's single hit
    // point, so the type decides and not the amount. Only the shot makes the hit sound.
    const Case cases[] = {
        {"a shot", 0, true, true},
        {"a type-5 blast", 5, true, false},
        {"a type-13 blast", 13, false, false},
    };
    ASSERT_NO_FATAL_FAILURE(WriteBoxBank(m_Dirs.Fs(), 475, {294, 295}));
    ASSERT_NO_FATAL_FAILURE(LoadBank(475));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Sounds().clear();
        auto* valve = dynamic_cast<CGimVulve*>(Place("CGimVulve", {Base(), Words({1})}));
        ASSERT_NE(valve, nullptr);
        ASSERT_TRUE(stepper.StepUntil([&] { return valve->GetStep() == 2; }, 5));
        if (c.blastType) {
            BlastGimmicks(10, c.blastType);
        } else {
            Shoot(0, 0, 1.0f);
        }
        // The return value is compared with the expected outcome: for type 13 all three steps must
        // pass with the valve unbroken.
        EXPECT_EQ(stepper.StepUntil([&] { return valve->GetHp() <= 0; }, 3), c.breaks);
        EXPECT_EQ(CountSound(GIM_VALVE_HIT_SOUND), c.hitSound ? 1u : 0u);
        EXPECT_EQ(CountSound(GIM_VALVE_BREAK_SOUND), c.breaks ? 1u : 0u);
        CCollAreaShape* steam = valve->GetSteamArea();
        EXPECT_EQ(steam != nullptr, c.breaks);
        if (steam) {
            // The valve stands at x = 0: the steam area (a box of side 20)
            // is centred at x = 10.
            const xgVec3 inside{15.0f, 5.0f, 0.0f, 1.0f}, outside{-5.0f, 5.0f, 0.0f, 1.0f};
            // A box of side 20 centred at x = 10 reaches from 0 to 20, so 15 is inside and -5 is
            // outside.
            EXPECT_EQ(steam->CollectAttributes(&inside, nullptr), 1);
            EXPECT_EQ(steam->CollectAttributes(&outside, nullptr), 0);
            EXPECT_EQ(valve->GetState(), 2);
            EXPECT_GE(valve->GetHissPlayer(), -2);
            // Without an effect holder the steam ends at once, and the valve
            // with it: its area goes.
            Frame(2);
            EXPECT_EQ(valve->GetState(), 3);
            EXPECT_EQ(valve->GetSteamArea(), nullptr);
            EXPECT_EQ(valve->GetHissPlayer(), -2);
        }
        delete valve->GetParent();
        CCollShot::OnDestroy();
        CCollBody::Clear();
        CCollStage::ClearAll();
    }
}

TEST_F(StageGimmickTest, PipeSpurtsAtEveryShotAndNeverBreaks) {
    ASSERT_NO_FATAL_FAILURE(WriteBoxBank(m_Dirs.Fs(), 475, {371}));
    ASSERT_NO_FATAL_FAILURE(LoadBank(475));
    // The pipe gets 3 hit points, and each shot below does 5, so a gimmick that counted damage
    // would break at the first.
    auto* pipe = dynamic_cast<CGimVulvePipe*>(Place("CGimVulvePipe", {Base(), Words({3})}));
    ASSERT_NE(pipe, nullptr);
    ASSERT_TRUE(stepper.StepUntil([&] { return pipe->GetStep() == 2; }, 5));
    for (int shot = 1; shot <= 3; ++shot) {
        SCOPED_TRACE(shot);
        Shoot(0, 0, 5.0f);
        // Its own Main, as the frame runs it: the effects live under it
        // until their first Main.
        pipe->Main();
        // Done by hand because Main was called directly and not through Frame. Otherwise the
        // following frames would take the same hit again and the sound count would run ahead of
        // the shots.
        CCollShot::ResetHits();
        EXPECT_EQ(EffectsUnder(pipe).size(), 2u);
        EXPECT_EQ(CountSound(GIM_VALVE_HIT_SOUND), size_t(shot));
        EXPECT_EQ(pipe->GetState(), 0);
        Frame(2);
        // The collider must still be there, or the next round's shot would miss.
        EXPECT_NE(pipe->GetShotCollider(), nullptr);
    }
}

TEST_F(StageGimmickTest, WoodenBoxSlidesWithTheRollToItsLimitsCarryingItsCover) {
    int32_t tilt = 0;  // cosine 0.985: speed 1.5 for weight 0
    while (xgCos(tilt + 1) >= 0.985f) ++tilt;
    struct Case {
        int32_t angle;
        float z;
    };
    // At speed 1.5 the box needs 34 frames to cover 50, and the test runs more than 60. Without
    // the limit it would go well past 50; the flat floor must not move it at all.
    const Case cases[] = {{0, 0.0f}, {tilt, 50.0f}, {-tilt, -50.0f}};
    // Only the floor matrix is answered; the other queries stay null.
    const SPlayRootQueries queries{nullptr, nullptr, &FloorMatrix, nullptr, nullptr};
    PlayRootSetQueries(&queries);
    ASSERT_NO_FATAL_FAILURE(LoadBank(474));
    ASSERT_NO_FATAL_FAILURE(WriteBoxBank(m_Dirs.Fs(), 161, {}));
    ASSERT_NO_FATAL_FAILURE(LoadBank(161));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.angle);
        xgMatrix unit;
        xgMatrixUnit(&unit);
        xgMatrixRotateX(&g_Floor, &unit, c.angle);
        auto* box = dynamic_cast<CGimWoodenBox*>(Place("CGimWoodenBox", {Base(1), Words({5, 0})}));
        ASSERT_NE(box, nullptr);
        auto* hide = dynamic_cast<CGimHidePosition*>(Place("CGimHidePosition", {Base(1), Hide(), Words({0})}));
        ASSERT_NE(hide, nullptr);
        // The cover needs a few frames to find the box it stands at. It must be attached before
        // its position is compared with the slide.
        Frame(3);
        EXPECT_EQ(hide->GetCarrier(), box);
        Frame(60);
        EXPECT_FLOAT_EQ(box->GetSlide().z, c.z);
        EXPECT_FLOAT_EQ(hide->GetHidePoint()->z, c.z);  // the cover rides along
        delete box->GetParent();
        delete hide->GetParent();
    }
}

TEST_F(StageGimmickTest, DummyBlastGrowsToTenTimesItsSize) {
    ASSERT_NO_FATAL_FAILURE(WriteBoxBank(m_Dirs.Fs(), 490, {21}));
    ASSERT_NO_FATAL_FAILURE(WriteBoxBank(m_Dirs.Fs(), 475, {}));
    ASSERT_NO_FATAL_FAILURE(LoadBank(490));
    ASSERT_NO_FATAL_FAILURE(LoadBank(475));
    // The fourth and fifth words ask for a blast of size 2, passed as float bits. One hit point
    // and counted shots make the single shot below enough to set it off.
    auto* dummy =
        dynamic_cast<CGimDummy*>(Place("CGimDummy", {Base(1), Hide(), Words({1, 0, 1, 1, Bits(2.0f), 0, 0})}));
    ASSERT_NE(dummy, nullptr);
    EXPECT_EQ(dummy->GetTypeId(), 1);
    ASSERT_TRUE(stepper.StepUntil([&] { return dummy->GetStep() == 2; }, 5));
    Shoot(0, 0, 4.0f);
    Frame();
    std::vector<CGimAreaDamage*> blasts = Blasts(dummy);
    ASSERT_EQ(blasts.size(), 1u);
    CGimAreaDamage* blast = blasts[0];
    std::vector<float> radii{blast->GetRadius()};
    int frames = 0;
    // The blast is read only after Blasts still lists it, so its pointer is not used once the task
    // is gone. The limit of 40 ends the loop if it never dies.
    while (!Blasts(dummy).empty() && frames < 40) {
        radii.push_back(blast->GetRadius());
        Frame();
        ++frames;
    }
    EXPECT_LE(frames, 27);  // its life is 25 frames
    EXPECT_EQ(*std::max_element(radii.begin(), radii.end()), 20.0f);
    // Growth must be gradual: from 2 to 20 in steps of at most 1.5 takes at least 12 frames, so a
    // jump to full size fails here.
    for (size_t i = 1; i < radii.size(); ++i) EXPECT_LE(radii[i] - radii[i - 1], 1.5f);
    EXPECT_EQ(dummy->GetState(), 2);
    EXPECT_EQ(dummy->GetShotCollider(), nullptr);
}

TEST_F(StageGimmickTest, HidePositionGoesInactiveWhenItsDrumExplodes) {
    struct Case {
        int32_t stand;  // distance of the stand point from the drum
        bool carried;
    };
    // The distances lie on either side of the reach within which a cover point attaches to a drum:
    // 24 still does, 26 does not.
    const Case cases[] = {{10, true}, {24, true}, {26, false}};
    ASSERT_NO_FATAL_FAILURE(WriteBoxBank(m_Dirs.Fs(), 475, {300, 301}));
    ASSERT_NO_FATAL_FAILURE(WriteBoxBank(m_Dirs.Fs(), 161, {}));
    ASSERT_NO_FATAL_FAILURE(LoadBank(475));
    ASSERT_NO_FATAL_FAILURE(LoadBank(161));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stand);
        auto* drum = dynamic_cast<CGimDrum*>(Place("CGimDrum", {Base(1), Hide(), Words({10})}));
        auto* hide = dynamic_cast<CGimHidePosition*>(Place("CGimHidePosition", {Base(1), Hide(), Words({c.stand})}));
        ASSERT_NE(drum, nullptr);
        ASSERT_NE(hide, nullptr);
        ASSERT_TRUE(stepper.StepUntil([&] { return drum->GetStep() == 2 && hide->GetStep() == 2; }, 5));
        // One more frame after both are ready, so that the cover point has looked for its carrier.
        Frame();
        EXPECT_EQ(hide->GetCarrier() == drum, c.carried);
        EXPECT_EQ(hide->IsActive(), 1);
        Shoot(0, 0, 10.0f);
        Frame(2);
        EXPECT_EQ(drum->GetHp(), 0);
        // Only a cover point carried by this drum goes with it. The one at 26 stays usable
        // although the drum is gone.
        EXPECT_EQ(hide->IsActive(), c.carried ? 0 : 1);
        delete drum->GetParent();
        delete hide->GetParent();
        CCollShot::OnDestroy();
        CCollBody::Clear();
        CCollStage::ClearAll();
    }
}

TEST_F(StageGimmickTest, HidePositionsOfTypeTwentyPairOnlyWithHideIdZero) {
    struct Case {
        uint32_t otherId;
        float otherX;
        bool paired;
    };
    // The asking point has id 1 and stands at x = 0. The other must have id 0 and be near enough:
    // 20 away pairs, 31 away does not, and id 1 fails even at 20.
    const Case cases[] = {{0, 20.0f, true}, {1, 20.0f, false}, {0, 31.0f, false}};
    ASSERT_NO_FATAL_FAILURE(WriteBoxBank(m_Dirs.Fs(), 161, {}));
    ASSERT_NO_FATAL_FAILURE(LoadBank(161));
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.otherId << " at " << c.otherX);
        auto* asking = dynamic_cast<CGimHidePosition*>(Place("CGimHidePosition", {Base(1), Hide(20, 1), Words({0})}));
        auto* other = dynamic_cast<CGimHidePosition*>(
            Place("CGimHidePosition", {Base(1, c.otherX), Hide(20, c.otherId), Words({0})}));
        ASSERT_NE(asking, nullptr);
        ASSERT_NE(other, nullptr);
        Frame(3);
        EXPECT_EQ(asking->QueryA(), c.paired ? 1 : 0);
        EXPECT_EQ(asking->GetPartner(), c.paired ? other : nullptr);
        delete asking->GetParent();
        delete other->GetParent();
    }
}

TEST_F(StageGimmickTest, DesertWindowLeavesItsLastPaneInPlace) {
    struct Case {
        int32_t pane, item;
        int32_t present;  // after breaking
    };
    // Items 61 and 62 are the shapes of panes 4 and 5. With one of them in the bank, a single pane
    // has a collider and takes the shot.
    const Case cases[] = {{4, 61, 0}, {5, 62, 1}};
    g_StageKind = 2;
    const SPlayRootQueries queries{&StageKind, nullptr, nullptr, nullptr, nullptr};
    PlayRootSetQueries(&queries);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pane);
        ASSERT_NO_FATAL_FAILURE(WriteBoxBank(m_Dirs.Fs(), 467, {c.item}));
        ASSERT_NO_FATAL_FAILURE(LoadBank(467));
        auto* window = dynamic_cast<CGimWallWindow*>(Place("CGimWallWindow", {Base(), Hide(), Words({1, 2})}));
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(window->GetPaneCount(), GIM_WALL_WINDOW_DESERT_PANES);
        ASSERT_TRUE(stepper.StepUntil([&] { return window->GetStep() == 2; }, 5));
        // Runs over the full pane count and not only the desert's six, so entries past the sixth
        // are checked to have no collider as well.
        for (int32_t i = 0; i < GIM_WALL_WINDOW_PANES; ++i)
            EXPECT_EQ(window->GetPaneCollider(i) != nullptr, i == c.pane) << i;
        Shoot(0, 0, 1.0f);
        Frame();
        EXPECT_EQ(window->IsPaneBroken(c.pane), 1);
        // Broken and present are separate: pane 5 has no falling motion, so it counts as broken
        // but stays in the frame.
        EXPECT_EQ(window->IsPanePresent(c.pane), c.present);
        EXPECT_EQ(CountSound(GIM_WALL_WINDOW_SOUND), 0u);  // the desert's panes are silent
        delete window->GetParent();
        // The next case writes bank 467 anew with another item, so the loaded one has to be
        // released before it is read again.
        CDataBank::ReleaseAll();
        CCollShot::OnDestroy();
        CCollBody::Clear();
        CCollStage::ClearAll();
    }
}

TEST_F(StageGimmickTest, OutOfRangeVariantsAreSaidOnceAndTakenAsZero) {
    struct Case {
        const char* name;
        std::vector<std::vector<uint8_t>> blocks;
    };
    // The second word is the variant in each of these records, and 9 is out of range for all three
    // classes.
    const Case cases[] = {
        {"CGimRockWall", {Base(), Hide(), Words({10, 9})}},
        {"CGimWallWindow", {Base(), Hide(), Words({5, 9})}},
        {"CGimDummy", {Base(), Hide(), Words({10, 9, 0, 0, 0, 0, 0})}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testkit::PrintCapture capture;
        CEntity* entity = Place(c.name, c.blocks);
        ASSERT_NE(entity, nullptr);
        EXPECT_EQ(capture.CountLines(c.name), 1);
        // Runs after the count is checked, to show that the gimmick can go on with variant 0.
        stepper.Step(2);
    }
}

TEST_F(StageGimmickTest, NegativeHitPointsBreakNothingElse) {
    ASSERT_NO_FATAL_FAILURE(WriteBoxBank(m_Dirs.Fs(), 475, {300, 301, 368, 379}));
    ASSERT_NO_FATAL_FAILURE(LoadBank(475));
    // The drum and the wall treat missing hit points differently: the drum just goes inactive,
    // while the wall breaks by itself without being hit.
    auto* drum = dynamic_cast<CGimDrum*>(Place("CGimDrum", {Base(1), Hide(), Words({-5})}));
    auto* wall = dynamic_cast<CGimRockWall*>(Place("CGimRockWall", {Base(), Hide(), Words({-5, 0})}));
    ASSERT_NE(drum, nullptr);
    ASSERT_NE(wall, nullptr);
    Frame(5);
    EXPECT_EQ(drum->IsActive(), 0);
    EXPECT_EQ(Blasts(drum).size(), 0u);  // never hit: no explosion
    EXPECT_EQ(wall->IsBroken(), 1);      // a wall without hit points breaks once
    // Five more frames, so that a wall breaking again in each frame would be heard more than once.
    Frame(5);
    EXPECT_EQ(CountSound(GIM_ROCK_WALL_BREAK_SOUND), 1u);
}

TEST_F(StageGimmickTest, HidePositionRidesItsSlotsFloorUnlessItsFloorModeIsTwo) {
    struct Case {
        int32_t slot, floorMode;
        float z;
    };
    // Slot 1's floor has moved by 30. Mode 2 keeps the point at 0 although the floor offset is
    // still worked out as 30, and slot 2's floor has not moved.
    const Case cases[] = {{1, 0, 30.0f}, {1, 2, 0.0f}, {2, 0, 0.0f}};
    const SPlayRootQueries queries{nullptr, &BaseMatrix, nullptr, nullptr, nullptr};
    PlayRootSetQueries(&queries);
    ASSERT_NO_FATAL_FAILURE(WriteBoxBank(m_Dirs.Fs(), 161, {}));
    ASSERT_NO_FATAL_FAILURE(LoadBank(161));
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "slot " << c.slot << " mode " << c.floorMode);
        ToolMxeBaseBlock base;
        base.active = 1;
        base.word188 = c.floorMode;
        ToolMxeHideRecord record;
        record.slot = c.slot;
        record.hideId = 1;
        auto* hide = dynamic_cast<CGimHidePosition*>(
            Place("CGimHidePosition",
                  {ToolMxeBaseBlockBytes(base), ToolMxeHideRecordBytes(record), ToolMxeHidePositionBlockBytes({10})}));
        ASSERT_NE(hide, nullptr);
        // Ten frames, so that an offset added up from frame to frame would show as 300 instead of
        // 30.
        Frame(10);
        EXPECT_EQ(hide->GetHidePoint()->z, c.z);
        EXPECT_EQ(hide->GetStandPoint()->z, c.z);
        EXPECT_EQ(hide->GetStandPoint()->x, 10.0f);  // the own block's distance along x
        // The floor offset is this frame's, not a sum over the frames.
        EXPECT_EQ(hide->GetFloorOffset().z, c.slot == 1 ? 30.0f : 0.0f);
        delete hide->GetParent();
    }
}

TEST_F(StageGimmickTest, CardboardTurnsSeeThroughOnlyOnAttributeThirtyOne) {
    struct Case {
        int32_t attribute;
        bool fighter;
        float alpha;
    };
    // The order matters: the case without a fighter comes first, because the fighter made for the
    // second stays for the third.
    const Case cases[] = {{31, false, 1.0f}, {31, true, 0.2f}, {30, true, 1.0f}};
    const xgVec3 eye{0.0f, 100.0f, 0.0f, 1.0f}, target{0.0f, 0.0f, 0.0f, 1.0f};
    g_Camera = new XgCamera(&eye, &target, 0);
    const SPlayRootQueries queries{nullptr, nullptr, nullptr, &MainCamera, nullptr};
    PlayRootSetQueries(&queries);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "attribute " << c.attribute << (c.fighter ? "" : " without a fighter"));
        // Item 298: a square between the camera above and the fighter below.
        ToolBankWriter bank;
        // Fills items 0 to 297 so that the square lands on item 298. WriteBoxBank cannot be used,
        // as its boxes do not carry a chosen attribute.
        for (int32_t item = 0; item < 298; ++item) bank.Add(0, "NONE", {0, 0, 0, 0});
        ToolAddCollMesh(&bank, 0, ToolCollMeshSquare(20.0f, c.attribute, 50.0f));
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(bank.Build(&bytes));
        ASSERT_TRUE(testkit::WriteFile(m_Dirs.Fs() + "/test/" + CDataBank::GetFileName(475) + ".bnk",
                                       std::string(bytes.begin(), bytes.end())));
        ASSERT_NO_FATAL_FAILURE(LoadBank(475));
        // The fighter is made once and kept; a second one for player 0 is not wanted when the
        // third case runs.
        if (c.fighter && !CCharaMgr::GetZpByPlayer(0)) ASSERT_NE(MakeZp(Participant(0, 0, 1)), nullptr);
        auto* board = dynamic_cast<CGimCardBoard*>(Place("CGimCardBoard", {Base(), ToolMxePropBlockBytes({0})}));
        ASSERT_NE(board, nullptr);
        Frame(4);
        EXPECT_EQ(board->GetStep(), 2);
        // The alpha drops to 0.2 only when the line from camera to fighter crosses a square with
        // attribute 31; attribute 30 in the same place leaves the board solid.
        EXPECT_EQ(board->GetBoardAlpha(), c.alpha);
        delete board->GetParent();
        CDataBank::ReleaseAll();
    }
    // The queries are removed before the camera is released, so that nothing can ask MainCamera
    // for a camera that is gone.
    PlayRootSetQueries(nullptr);
    g_Camera->Release();
    g_Camera = nullptr;
}

}  // namespace
