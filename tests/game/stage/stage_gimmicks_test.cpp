#include <gmock/gmock.h>

#include "game/stage/entity_factory.h"
#include "game/stage/game_timer.h"
#include "game/stage/gim_drum.h"
#include "game/stage/gim_dummy.h"
#include "game/stage/gim_hide_position.h"
#include "game/stage/gim_rock_wall.h"
#include "game/stage/gim_valve.h"
#include "game/stage/gim_wall_window.h"
#include "graphics/xg_math.h"
#include "tests/game/collision/coll_world_fixture.h"
#include "tests/game/stage/gim_fixture.h"
#include "tests/support/print_capture.h"
#include "tools/coll_mesh_writer.h"

namespace {

// A bank of no models whose listed items are boxes of side 20 on the floor
// at the origin (entries before them of no kind).
void WriteBoxBank(const std::string& fs, int32_t id, const std::vector<int32_t>& items) {
    ToolBankWriter bank;
    int32_t next = 0;
    for (int32_t item : items) {
        while (next < item) {
            bank.Add(0, "NONE", {0, 0, 0, 0});
            ++next;
        }
        ToolAddCollMesh(&bank, 0,
                        ToolCollMeshBox(ToolCollPoint{-10.0f, 0.0f, -10.0f}, ToolCollPoint{10.0f, 20.0f, 10.0f}));
        ++next;
    }
    if (items.empty()) bank.Add(0, "NONE", {0, 0, 0, 0});
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(bank.Build(&bytes));
    ASSERT_TRUE(testkit::WriteFile(fs + "/test/" + CDataBank::GetFileName(id) + ".bnk",
                                   std::string(bytes.begin(), bytes.end())));
}

std::vector<uint8_t> Words(std::initializer_list<int32_t> words) {
    std::vector<uint8_t> bytes;
    for (int32_t w : words)
        for (int i = 0; i < 4; ++i) bytes.push_back(uint8_t(uint32_t(w) >> (8 * i)));
    return bytes;
}

class StageGimmickTest : public GimTest {
protected:
    // Loads a file of one entity of the class with the blocks; the entity
    // made (or null).
    CEntity* Place(const std::string& name, const std::vector<std::vector<uint8_t>>& blocks) {
        ToolMxeWriter w;
        std::vector<uint32_t> indices;
        for (const auto& b : blocks) indices.push_back(w.AddDefinition(b));
        w.AddEntity(name, indices);
        m_Files.push_back(w.Bytes());
        CEntityLoader* loader = GameTaskCreate<CEntityLoader>(root);
        if (!loader || !loader->LoadBytes("test.mxe", m_Files.back().data(), m_Files.back().size())) return nullptr;
        ApTask* child = loader->GetFirstChild();
        return child ? dynamic_cast<CEntity*>(child) : nullptr;
    }
    static void Shoot(float x, float z, float damage, uint16_t code = 0) {
        SShotRecord shot = collfix::Shot(0, 0, code);
        shot.damage = damage;
        const SCollRay ray = collfix::Ray(collfix::P(x, 100.0f, z), collfix::P(0.0f, -1.0f, 0.0f));
        SCollHit hit{};
        CCollShotTarget* target = nullptr;
        ASSERT_EQ(CCollShot::PickRay(&ray, &shot, &hit, &target), 1);
        CCollShot::NotifyHit(target, &shot, &hit);
    }
    std::vector<std::vector<uint8_t>> m_Files;
};

TEST_F(StageGimmickTest, RecordsWithTheWrongBlockCountAreRefusedNamingTheClass) {
    struct Case {
        const char* name;
        uint32_t blocks;
    };
    const Case cases[] = {{"CGimRockWall", 2}, {"CGimDrum", 4},         {"CGimVulve", 3},      {"CGimWoodenBox", 1},
                          {"CGimDummy", 2},    {"CGimHidePosition", 0}, {"CGimWallWindow", 2}, {"CGimCardBoard", 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::vector<uint8_t>> blocks(c.blocks, ToolMxeBaseBlockBytes({}));
        testkit::PrintCapture capture;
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
    EXPECT_EQ(GimRockWallRow(4, 1), nullptr);
    EXPECT_EQ(GimRockWallRow(8, 0), nullptr);
}

TEST_F(StageGimmickTest, RockWallSwapsOnceWhenItsHpPassAThird) {
    ASSERT_NO_FATAL_FAILURE(WriteBoxBank(m_Dirs.Fs(), 475, {368, 379}));
    ASSERT_NO_FATAL_FAILURE(LoadBank(475));
    ToolMxeHideRecord hide;
    hide.slot = 1;
    auto* wall = dynamic_cast<CGimRockWall*>(
        Place("CGimRockWall", {ToolMxeBaseBlockBytes({}), ToolMxeHideRecordBytes(hide), Words({100, 0})}));
    ASSERT_NE(wall, nullptr);
    ASSERT_TRUE(stepper.StepUntil([&] { return wall->GetStep() == 2; }, 5));
    EXPECT_EQ(wall->GetPieceCount(), 64);
    Shoot(0, 0, 66.0f);
    stepper.Step();
    EXPECT_EQ(wall->GetHp(), 34);
    EXPECT_EQ(wall->IsDamaged(), 0);
    EXPECT_THAT(Sounds(), testing::Contains(GIM_ROCK_WALL_SHOT_SOUND));
    Shoot(0, 0, 1.0f);
    stepper.Step();
    EXPECT_EQ(wall->GetHp(), 33);
    EXPECT_EQ(wall->IsDamaged(), 1);
    // Down to nothing: it breaks once.
    Sounds().clear();
    Shoot(0, 0, 50.0f);
    stepper.Step(3);
    EXPECT_EQ(wall->IsBroken(), 1);
    EXPECT_EQ(std::count(Sounds().begin(), Sounds().end(), GIM_ROCK_WALL_BREAK_SOUND), 1);
    EXPECT_EQ(wall->GetState(), 2);
}

TEST_F(StageGimmickTest, RockWallVariantOutOfRangeIsTakenAsZero) {
    testkit::PrintCapture capture;
    auto* wall = dynamic_cast<CGimRockWall*>(
        Place("CGimRockWall", {ToolMxeBaseBlockBytes({}), ToolMxeHideRecordBytes({}), Words({-5, 9})}));
    ASSERT_NE(wall, nullptr);
    EXPECT_EQ(wall->GetVariant(), 0);
    EXPECT_EQ(wall->GetBank(), 475);
    EXPECT_EQ(capture.CountLines("CGimRockWall"), 1);
    stepper.Step(3);  // its bank is not loaded: it waits, nothing breaks
}

TEST_F(StageGimmickTest, DrumTimetablesAreRowsByLevel) {
    const SGimDrumSpawn* level0 = GimDrumSpawnTable(0);
    ASSERT_NE(level0, nullptr);
    EXPECT_EQ(level0[0].seconds, 30);
    EXPECT_EQ(level0[0].code, 90);
    EXPECT_EQ(level0[9].seconds, 7);
    EXPECT_EQ(level0[9].code, 91);
    EXPECT_EQ(level0[10].seconds, -1);
    EXPECT_EQ(GimDrumSpawnTable(8)[2].code, 92);
    EXPECT_EQ(GimDrumSpawnTable(9)[2].code, 83);
    EXPECT_EQ(GimDrumSpawnTable(11)[4].code, 95);
    EXPECT_EQ(GimDrumSpawnTable(12)[4].code, 83);
    EXPECT_EQ(GimDrumSpawnTable(14)[0].code, 90);
    EXPECT_EQ(GimDrumSpawnTable(15)[0].code, 82);
    EXPECT_EQ(GimDrumSpawnTable(16), nullptr);
    const SGimDrumMotion* row = GimDrumMotion(GimDrumMotionRow(82));
    ASSERT_NE(row, nullptr);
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
    stepper.Step();
    EXPECT_EQ(drum->GetHp(), 5);
    EXPECT_EQ(drum->DentWeight(), 0.5f);
    EXPECT_THAT(Sounds(), testing::ElementsAre(GIM_DRUM_HIT_SOUND));
    Sounds().clear();
    Shoot(0, 0, 5.0f);
    stepper.Step();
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
    GameState::SetByte(SHARED_AREA, 0);
    ASSERT_NE(drum, nullptr);
    EXPECT_TRUE(drum->IsInert());
    stepper.Step(3);
    EXPECT_EQ(drum->GetStep(), 0);
}

TEST_F(StageGimmickTest, WoodenBoxSpeedFollowsTheRollAndWeight) {
    // The angle whose cosine is 0.99 and one beyond.
    int32_t tilt = 0;
    while (xgCos(tilt + 1) >= 0.99f) ++tilt;
    struct Case {
        int32_t angle;
        float weight, speed;
    };
    const Case cases[] = {
        {0, 0.0f, 0.0f}, {0, 100.0f, -0.5f}, {tilt, 100.0f, 0.5f}, {tilt, 0.0f, 1.0f}, {-tilt, 100.0f, -0.5f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.angle << " " << c.weight);
        EXPECT_NEAR(CGimWoodenBox::SlideSpeed(c.angle, c.weight), c.speed, 0.02f);
    }
}

TEST_F(StageGimmickTest, WindowPanesBreakAndPullTheirNeighbours) {
    ASSERT_NO_FATAL_FAILURE(WriteBoxBank(m_Dirs.Fs(), 470, {592}));
    ASSERT_NO_FATAL_FAILURE(LoadBank(470));
    auto* window = dynamic_cast<CGimWallWindow*>(
        Place("CGimWallWindow", {ToolMxeBaseBlockBytes({}), ToolMxeHideRecordBytes({}), Words({5, 0})}));
    ASSERT_NE(window, nullptr);
    for (int32_t pane : {22, 24, 26}) EXPECT_EQ(window->GetPaneHp(pane), 1);
    for (int32_t pane : {21, 23, 25}) EXPECT_EQ(window->GetPaneHp(pane), 2);
    EXPECT_EQ(window->GetPaneHp(0), 5);
    EXPECT_EQ(window->GetPaneOffset(23), -30.0f);
    EXPECT_EQ(window->GetPaneOffset(25), 30.0f);
    ASSERT_TRUE(stepper.StepUntil([&] { return window->GetStep() == 2; }, 5));
    Shoot(0, 0, 2.0f);
    Shoot(0, 0, 3.0f);
    stepper.Step();
    EXPECT_EQ(window->GetPaneHp(10), 0);
    EXPECT_EQ(std::count(Sounds().begin(), Sounds().end(), GIM_WALL_WINDOW_SOUND), 2);
    EXPECT_EQ(EffectsUnder(window).size(), 2u);
    for (int32_t pane : {10, 21, 22}) EXPECT_EQ(window->IsPaneBroken(pane), 1) << pane;
    EXPECT_EQ(window->IsPaneBroken(23), 0);
    EXPECT_EQ(window->GetHp(), 0);
}

TEST_F(StageGimmickTest, DesertWindowHasSixPanes) {
    const SGimWallWindowPane* last = GimWallWindowPane(2, 5);
    ASSERT_NE(last, nullptr);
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
    for (int32_t counts : {0, 1}) {
        SCOPED_TRACE(counts);
        auto* dummy = dynamic_cast<CGimDummy*>(Place(
            "CGimDummy", {ToolMxeBaseBlockBytes({}), ToolMxeHideRecordBytes({}), Words({10, 0, counts, 0, 0, 1, 0})}));
        ASSERT_NE(dummy, nullptr);
        EXPECT_EQ(dummy->GetTypeId(), 2);
        ASSERT_TRUE(stepper.StepUntil([&] { return dummy->GetStep() == 2; }, 5));
        Shoot(0, 0, 4.0f);
        stepper.Step();
        EXPECT_EQ(dummy->GetOwnHp(), counts ? 6 : 10);
        EXPECT_EQ(dummy->GetHp(), 0);
        delete dummy->GetParent();
        CCollShot::OnDestroy();
    }
}

}  // namespace
