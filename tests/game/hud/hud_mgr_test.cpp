/*
 * Checks what the HUD manager creates for a versus or a story match, and how the free call-in
 * functions then act on it. A test first sets game state, play scene and fighters, since the build
 * reads them, then calls Build, which creates the manager, runs HudBuild and steps until the
 * sprites exist. Fighters reach the build through static functions that read static tables, so
 * SetUp has to clear those tables and TearDown has to put the former hooks back. Tests that build
 * several HUDs destroy each one and step before the next, because Create hands back a living
 * manager instead of making a new one. The last test stands apart and drives the element list
 * alone with made-up pointers.
 */
#include <cstdint>
#include <functional>
#include <vector>

#include "game/app_screen.h"
#include "game/hud/hud_bullet.h"
#include "game/hud/hud_chara_plate.h"
#include "game/hud/hud_life_gauge.h"
#include "game/hud/hud_mission_gauge.h"
#include "game/hud/hud_mission_group.h"
#include "game/hud/hud_aim_sight.h"
#include "game/hud/hud_mgr.h"
#include "game/hud/hud_move.h"
#include "game/hud/hud_timer.h"
#include "game/hud/hud_win_symbol.h"
#include "game/state/game_state.h"
#include "game/state/play_scene.h"
#include "tests/game/hud/hud_fixture.h"

namespace {

// The HUD manager on the HUD test harness: the build's fighters answered by
// the test, the sprites' queries answered by the manager itself.
class HudMgrTest : public HudTest {
protected:
    // The fixture installs its own manager answers, so they are taken out after its SetUp has run;
    // with null in place the sprites ask the real manager. The fighters and the disabled players
    // are static and outlive a test, hence the clearing here.
    void SetUp() override {
        HudTest::SetUp();
        m_OldAnswersOfFixture = HudSetManagerAnswers(nullptr);
        for (int i = 0; i < 3; ++i) BuildFighters()[i] = SHudBuildFighter{};
        Disabled().clear();
        m_OldFighters = HudSetBuildFighters(&kFighters);
        // The slide offset lives outside the manager and outlasts it, so a test that ended at -300
        // would otherwise shift the elements of the next one.
        HudSlideOffset() = xgVec3{0.0f, 0.0f, 1.0f, 1.0f};
    }
    // The HUD goes first, while the root task and the stepper of the fixture still exist. The
    // hooks return to their former values only after that, and the fixture's own teardown comes
    // last.
    void TearDown() override {
        CHudMgr::Destroy();
        m_Stepper.Step();  // the killed HUD is reaped
        HudSetBuildFighters(m_OldFighters);
        HudSetManagerAnswers(m_OldAnswersOfFixture);
        // Some tests switch the screen to 640 wide; this brings back the 1280 layout for whatever
        // runs next.
        AppInitScreen(0, nullptr, 7, 1280);
        HudTest::TearDown();
    }

    // A function-local static, because the hooks in kFighters are plain functions without access
    // to a fixture object.
    static SHudBuildFighter* BuildFighters() {
        static SHudBuildFighter fighters[3];
        return fighters;
    }
    // Keeps the players in the order in which the build switched them off, duplicates included, so
    // a test can compare the whole list.
    static std::vector<int32_t>& Disabled() {
        static std::vector<int32_t> players;
        return players;
    }
    // Replaces the whole entry and marks the fighter as present. The player must be 0 to 2, as the
    // index isn't checked here.
    static void SetFighter(int32_t player, int32_t type, int32_t word420 = 0) {
        BuildFighters()[player] = SHudBuildFighter{true, type, word420};
    }
    // A versus match: shared byte 2 non-zero, both fighters.
    static void Versus() {
        // A failed ASSERT leaves only this helper, so the calling test carries on after it, with
        // the fighters unset.
        ASSERT_TRUE(GameState::SetByte(2, 1));
        SetFighter(0, 2);
        SetFighter(1, 3);
    }
    // A story match on the first play scene that satisfies the predicate.
    static int32_t Story(const std::function<bool(int32_t)>& wanted) {
        // Byte 2 at zero selects the story build. It is cleared before the search, so it stays
        // cleared even when no scene fits and -1 comes back with no scene started.
        GameState::SetByte(2, 0);
        for (int32_t scene = 0; scene < PLAY_SCENE_COUNT; ++scene) {
            if (PlayScene::GetDesc(scene) && wanted(scene)) {
                PlayScene::Start(scene);
                return scene;
            }
        }
        return -1;
    }
    // Gives 0 when the scene has no first enemy or its character is negative, so a test of bit 0
    // reads as not set in those cases.
    static int32_t EnemyWord(int32_t scene) {
        const SPlaySceneEntry* e = PlayScene::GetEnemyEntry(scene, 0, 0);
        return e && e->character >= 0 ? e->variation : 0;
    }
    // Creates and builds the HUD, then lets its sprites build.
    CHudMgr* Build() {
        // Create returns an existing manager unchanged, so a test must destroy the previous HUD
        // before it calls this again. The three steps give the new sprites frames in which to
        // build; before that their state isn't ready to compare.
        CHudMgr* hud = CHudMgr::Create(m_Root);
        EXPECT_NE(hud, nullptr);
        EXPECT_EQ(HudBuild(), 1);
        m_Stepper.Step(3);
        return hud;
    }
    // Empty slots are skipped, so a position in the result equals the slot number only while the
    // filled slots have no gap before it.
    static std::vector<int32_t> GaugeKinds(CHudMgr* hud) {
        std::vector<int32_t> kinds;
        for (int32_t slot = 0; slot < CHudMgr::kGaugeSlots; ++slot) {
            if (hud->Gauge(slot)) kinds.push_back(hud->Gauge(slot)->GetKind());
        }
        return kinds;
    }

private:
    // A player outside 0 to 2 gets an empty fighter, the same answer as a player nobody has set.
    static SHudBuildFighter Get(int32_t player) {
        return player >= 0 && player < 3 ? BuildFighters()[player] : SHudBuildFighter{};
    }
    static void Disable(int32_t player) { Disabled().push_back(player); }
    // Static storage keeps the address given to HudSetBuildFighters valid after the fixture object
    // of a test is gone.
    static constexpr SHudBuildFighters kFighters{Get, Disable};

    const SHudManagerAnswers* m_OldAnswersOfFixture = nullptr;
    const SHudBuildFighters* m_OldFighters = nullptr;
};

// HudBuild answers 0 while no manager exists. Destroy forgets the manager at once but only marks
// the object as killed, so reading it through the old pointer works here because no step has run
// to reap it.
TEST_F(HudMgrTest, CreateTwiceKeepsTheFirstAndDestroyForgetsIt) {
    EXPECT_EQ(HudBuild(), 0);
    CHudMgr* first = CHudMgr::Create(m_Root);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(CHudMgr::Create(m_Root), first);
    EXPECT_EQ(CHudMgr::Get(), first);
    EXPECT_EQ(first->GetLowLifeRatio(), 0.2f);
    for (int32_t i = 0; i < CHudMgr::LIST_COUNT; ++i) EXPECT_EQ(first->List(i).GetCapacity(), 32);
    CHudMgr::Destroy();
    EXPECT_EQ(CHudMgr::Get(), nullptr);
    EXPECT_TRUE(first->IsKilled());
    CHudMgr::Destroy();  // nothing left to kill
}

// Walks through one complete versus build: counts, order within the lists, and the lookup by kind,
// which must lead to the same objects as the lists.
TEST_F(HudMgrTest, VersusBuildOfTimerGuidesBannersGaugesAndBullets) {
    Versus();
    CHudMgr* hud = Build();
    EXPECT_EQ(GameTimerGetLimit(), 60.0f * 60.0f);  // 60 s, in frames
    // The build sets the time limit but leaves the clock stopped; starting it is a separate act.
    EXPECT_EQ(GameTimerIsRunning(), 0);
    ASSERT_EQ(hud->List(CHudMgr::LIST_TIMER).GetCount(), 1);
    EXPECT_EQ(hud->GetTimer()->GetPosition().z, 2000.0f);
    EXPECT_EQ(hud->List(CHudMgr::LIST_GUIDES).GetCount(), 7);
    EXPECT_EQ(hud->List(CHudMgr::LIST_BANNERS).GetCount(), 11);
    // The order is the slot order: four layers of the player's own gauge (2, 4, 6, 8), then five
    // of the opponent's. Story scenes drop or repeat the second part as a block.
    EXPECT_EQ(GaugeKinds(hud), (std::vector<int32_t>{2, 4, 6, 8, 3, 5, 7, 11, 9}));
    EXPECT_EQ(hud->List(CHudMgr::LIST_GAUGES).GetCount(), 9);
    // Guides listed by kind 0 to 6; slots by kind.
    for (int32_t kind = 0; kind <= 6; ++kind) {
        // The list stores base pointers, so the entry is cast back before it is compared with the
        // guide found by kind.
        EXPECT_EQ(static_cast<TCSprMove*>(hud->List(CHudMgr::LIST_GUIDES).Get(kind)), hud->GuideOfKind(kind));
        EXPECT_EQ(hud->GuideOfKind(kind)->GetKind(), kind);
    }
    for (int32_t kind : {26, 0, 22, 23, 1, 20, 25, 27}) {
        ASSERT_NE(hud->BannerOfKind(kind), nullptr) << kind;
        EXPECT_EQ(hud->BannerOfKind(kind)->GetKind(), kind);
    }
    EXPECT_EQ(hud->BannerOfKind(22)->GetPosition().y, -220.0f);
    EXPECT_EQ(hud->BannerOfKind(1)->GetPosition().x, 640.0f);
    EXPECT_EQ(hud->BannerOfKind(1)->GetPosition().y, 384.0f);
    // Player 0 is of type 2: bullet slot 1.
    ASSERT_NE(hud->GetBullet(), nullptr);
    // The position comes from row 1 of the placement table, (174, 137), which CharacterTables
    // checks in full.
    EXPECT_EQ(hud->GetBullet()->GetKind(), 1);
    EXPECT_EQ(hud->GetBullet()->GetPosition().x, 174.0f);
    EXPECT_EQ(hud->GetBullet()->GetPosition().y, 137.0f);
    // Plates: side plate A, player 0, the bullet row, player 1; no plate B
    // without S byte 6.
    const TCSpr* listed[] = {hud->Plate(3), hud->Plate(0), hud->GetBullet(), hud->Plate(1)};
    // The order matters as well as the count, so each entry is compared with the object the
    // accessors return.
    ASSERT_EQ(hud->List(CHudMgr::LIST_PLATES).GetCount(), 4);
    for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(hud->List(CHudMgr::LIST_PLATES).Get(i), listed[i]) << i;
    EXPECT_EQ(hud->Plate(4), nullptr);
    EXPECT_EQ(hud->Plate(0)->GetKind(), 4);
    // The display index agrees with HudGetCharaKind: type 2 gives 3, and type 3 gives 4 on the
    // other plate.
    EXPECT_EQ(hud->Plate(0)->GetDisplayIndex(), 3);  // type 2
    EXPECT_EQ(hud->Plate(0)->GetPosition().x, 90.0f);
    EXPECT_EQ(hud->Plate(0)->GetPosition().y, 117.0f);
    EXPECT_EQ(hud->Plate(1)->GetKind(), 5);
    EXPECT_EQ(hud->Plate(1)->GetDisplayIndex(), 4);  // type 3
    // The opponent's plate mirrors the player's across the 1280 wide screen: 1280 - 90 = 1190.
    EXPECT_EQ(hud->Plate(1)->GetPosition().x, 1190.0f);
    // The win symbol in list 5 with the counts of S bytes 16 and 17.
    ASSERT_EQ(hud->List(CHudMgr::LIST_SCORE).GetCount(), 1);
    EXPECT_EQ(hud->List(CHudMgr::LIST_SCORE).Get(0), hud->GetWinSymbol());
    EXPECT_EQ(hud->GetMissionGauge(), nullptr);
    EXPECT_EQ(hud->GetMissionGroup(), nullptr);
    // A versus build switches off damage for nobody; only a story scene with the enemy's bit 0
    // does that.
    EXPECT_TRUE(Disabled().empty());
}

// The cabinet number swaps the kinds of the two side plates and moves them by 1105 to opposite
// sides, while the players' own plates stay where they are. The 4:3 layout halves the shift to
// 552.5.
TEST_F(HudMgrTest, VersusPlatesByCabinetAndWinCounts) {
    struct Case {
        int32_t cabinet;
        bool vga;
        int32_t kindA, kindB;
        float xA, xB;
    } cases[] = {{0, false, 2, 3, 0.0f, 0.0f},
                 {1, false, 3, 2, -1105.0f, 1105.0f},
                 {1, true, 3, 2, -552.5f, 552.5f},
                 {0, true, 2, 3, 0.0f, 0.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "cabinet " << c.cabinet << " vga " << c.vga);
        // The layout switch and the screen mode are set together so that both describe the same
        // layout when the build reads them.
        SetVga(c.vga);
        AppInitScreen(0, nullptr, c.vga ? 1 : 7, c.vga ? 640 : 1280);
        CBackupMgr::GetSettings()->cabinetId = static_cast<uint8_t>(c.cabinet);
        Versus();
        // Byte 6 is what makes the second side plate appear. It and the win counts in bytes 16 and
        // 17 must be in place before Build, which takes them over.
        ASSERT_TRUE(GameState::SetByte(6, 1));
        ASSERT_TRUE(GameState::SetByte(16, 2));
        ASSERT_TRUE(GameState::SetByte(17, 0));
        CHudMgr* hud = Build();
        ASSERT_NE(hud->Plate(3), nullptr);
        ASSERT_NE(hud->Plate(4), nullptr);
        EXPECT_EQ(hud->Plate(3)->GetKind(), c.kindA);
        EXPECT_EQ(hud->Plate(4)->GetKind(), c.kindB);
        EXPECT_EQ(hud->Plate(3)->GetPosition().x, c.xA);
        EXPECT_EQ(hud->Plate(4)->GetPosition().x, c.xB);
        EXPECT_EQ(hud->Plate(0)->GetPosition().x, c.vga ? 45.0f : 90.0f);
        EXPECT_EQ(hud->Plate(0)->GetPosition().y, c.vga ? 58.5f : 117.0f);
        EXPECT_EQ(hud->Plate(1)->GetPosition().x, c.vga ? 595.0f : 1190.0f);
        ASSERT_NE(hud->GetWinSymbol(), nullptr);
        // The mark count is one less than the wins and stops at zero: 2 wins show 1 mark, 0 wins
        // show none.
        EXPECT_EQ(hud->GetWinSymbol()->GetShownCount(0), 1);  // a mark for the second win
        EXPECT_EQ(hud->GetWinSymbol()->GetShownCount(1), 0);
        // A single win is still below the first mark, so the shown count stays 0.
        HudSetWinCount(1, 1);
        EXPECT_EQ(hud->GetWinSymbol()->GetShownCount(1), 0);
        CHudMgr::Destroy();
        m_Stepper.Step();
    }
    CBackupMgr::GetSettings()->cabinetId = 0;
}

// The x values halve in the 4:3 layout (170 to 85, 1110 to 555), but the guides' y follows the
// screen height: 650 x 480 / 768 = 406.25. Banner 22 and the bullet row are simply halved, so the
// two rules must not be mixed.
TEST_F(HudMgrTest, GuidesStandByTheLayout) {
    struct Case {
        bool vga;
        float left, right, y;
    } cases[] = {{false, 170.0f, 1110.0f, 650.0f}, {true, 85.0f, 555.0f, 406.25f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.vga);
        SetVga(c.vga);
        AppInitScreen(0, nullptr, c.vga ? 1 : 7, c.vga ? 640 : 1280);
        Versus();
        CHudMgr* hud = Build();
        EXPECT_EQ(hud->GuideOfKind(0)->GetPosition().x, c.left);
        for (int32_t kind = 1; kind <= 5; ++kind) {
            EXPECT_EQ(hud->GuideOfKind(kind)->GetPosition().x, c.right) << kind;
            EXPECT_NEAR(hud->GuideOfKind(kind)->GetPosition().y, c.y, 1e-3f) << kind;
        }
        EXPECT_EQ(hud->GuideOfKind(6)->GetPosition().x, 0.0f);
        EXPECT_EQ(hud->BannerOfKind(22)->GetPosition().y, c.vga ? -110.0f : -220.0f);
        EXPECT_EQ(hud->GetBullet()->GetPosition().x, c.vga ? 87.0f : 174.0f);
        CHudMgr::Destroy();
        m_Stepper.Step();
    }
}

// Each case picks its scene by a property instead of a number, so it holds for whichever scene of
// the table has that property. The gauge list then shows whether the scene counts as having no,
// one or two opponents.
TEST_F(HudMgrTest, StoryGaugesByTheScene) {
    struct Case {
        const char* what;
        std::function<bool(int32_t)> scene;
        std::vector<int32_t> kinds;
        bool damageOff;
    };
    const std::vector<int32_t> two = {2, 4, 6, 8, 3, 5, 7, 11, 9};
    // A second opponent adds another set of the five opponent layers behind the first nine slots,
    // 14 in all.
    std::vector<int32_t> three = two;
    three.insert(three.end(), {3, 5, 7, 11, 9});
    // Neither of the two conditions that remove the opponent's gauges, so the remaining cases
    // differ only in the special enemies and the scene kind.
    auto plain = [](int32_t s) { return !(PlayScene::GetFlags(s) & 0x20) && !(EnemyWord(s) & 1); };
    const Case cases[] = {
        {"flag 0x20",
         [](int32_t s) { return (PlayScene::GetFlags(s) & 0x20) && !(EnemyWord(s) & 1); },
         {2, 4, 6, 8},
         false},
        // The play-scene table has no variation with bit 0: the test sets one (below).
        {"enemy bit 0", [](int32_t s) { return (EnemyWord(s) & 1) != 0; }, {2, 4, 6, 8}, true},
        {"one special enemy", [&](int32_t s) { return plain(s) && PlayScene::CountSpecialEnemies(s) < 2; }, two, false},
        {"two special enemies",
         [&](int32_t s) { return plain(s) && PlayScene::CountSpecialEnemies(s) >= 2 && PlayScene::GetKind(s) != 15; },
         three, false},
        {"two special enemies, kind 15",
         [&](int32_t s) { return plain(s) && PlayScene::CountSpecialEnemies(s) >= 2 && PlayScene::GetKind(s) == 15; },
         two, false},
    };
    // A scene of an enemy whose variation word gets bit 0 for the case.
    const int32_t marked = Story([&](int32_t s) {
        // This search runs before any word is changed. The character must be valid, because
        // EnemyWord reads 0 for a negative one and the marked bit would never be seen.
        const SPlaySceneEntry* e = PlayScene::GetEnemyEntry(s, 0, 0);
        return plain(s) && e && e->character >= 0 && !(PlayScene::GetFlags(s) & 0x20);
    });
    ASSERT_GE(marked, 0);
    auto* markedEntry = const_cast<SPlaySceneEntry*>(PlayScene::GetEnemyEntry(marked, 0, 0));
    // Puts the word back on every way out of the test, a failed ASSERT included, since the table
    // is shared with the tests that follow.
    struct Restore {
        SPlaySceneEntry* entry;
        int32_t word;
        ~Restore() { entry->variation = word; }
    } restore{markedEntry, markedEntry->variation};
    // The former word has been saved just above; setting the bit any earlier would make the
    // restore keep it.
    markedEntry->variation |= 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // All three fighters are present in every case, so a missing plate is due to the scene and
        // not to an absent fighter.
        SetFighter(0, 0);
        SetFighter(1, 4);
        SetFighter(2, 5);
        // Every build adds to this list, so without the clearing a case would see the players of
        // the one before.
        Disabled().clear();
        const int32_t scene = Story(c.scene);
        // A case without a scene counts as a failure, yet the other cases still run.
        if (scene < 0) {
            ADD_FAILURE() << "no play scene of the case";
            continue;
        }
        CHudMgr* hud = Build();
        EXPECT_EQ(GaugeKinds(hud), c.kinds) << scene;
        // The integer division cuts the time down to whole seconds: 3650 frames become 60 seconds
        // and then 3600 frames.
        EXPECT_EQ(GameTimerGetLimit(), static_cast<float>(PlayScene::GetDesc(scene)->time / 60 * 60));
        EXPECT_EQ(Disabled(), c.damageOff ? std::vector<int32_t>{1} : std::vector<int32_t>{});
        const bool flag20 = (PlayScene::GetFlags(scene) & 0x20) != 0;
        // Player 1's plate unless flag 0x20 (its fighter exists here).
        EXPECT_EQ(hud->Plate(1) != nullptr, !flag20);
        // Fourteen gauges mean two opponents. The second set, slots 9 to 13, stands at (50, 50).
        if (c.kinds.size() == 14) {
            for (int32_t slot = 9; slot < 14; ++slot) {
                EXPECT_EQ(hud->Gauge(slot)->GetPosition().x, 50.0f);
                EXPECT_EQ(hud->Gauge(slot)->GetPosition().y, 50.0f);
            }
            // The two opponents' plates shrink and part.
            ASSERT_NE(hud->Plate(2), nullptr);
            // Both plates shrink to 0.7 and move apart from the single plate's place at (1190,
            // 117): the first to (1165, 77), the second to (1215, 147).
            EXPECT_EQ(hud->Plate(1)->GetScale(), 0.7f);
            EXPECT_EQ(hud->Plate(1)->GetPosition().x, 1190.0f - 25.0f);
            EXPECT_EQ(hud->Plate(1)->GetPosition().y, 117.0f - 40.0f);
            EXPECT_EQ(hud->Plate(2)->GetScale(), 0.7f);
            EXPECT_EQ(hud->Plate(2)->GetPosition().x, 1190.0f + 25.0f);
            EXPECT_EQ(hud->Plate(2)->GetPosition().y, 117.0f + 30.0f);
            EXPECT_EQ(hud->Plate(2)->GetDisplayIndex(), 6);  // type 5
        } else {
            // Fighter 2 exists here too, so two special enemies in a scene of kind 15 get neither
            // the extra gauges nor the plate.
            EXPECT_EQ(hud->Plate(2), nullptr);
        }
        EXPECT_EQ(hud->GetWinSymbol(), nullptr);
        // The two mission elements are independent: the gauge depends on the scene kind, the group
        // on flag 8.
        EXPECT_EQ(hud->GetMissionGauge() != nullptr, PlayScene::GetKind(scene) != 4);
        EXPECT_EQ(hud->GetMissionGroup() != nullptr, (PlayScene::GetFlags(scene) & 8) != 0);
        CHudMgr::Destroy();
        m_Stepper.Step();
    }
}

// Player 1 has no fighter here. A versus build refuses that, but a scene with flag 0x20 has no
// opponent plate to fill, so the build succeeds.
TEST_F(HudMgrTest, StoryWithoutAnOpponentFighterHasNoOpponentPlate) {
    SetFighter(0, 0);
    ASSERT_GE(Story([](int32_t s) { return (PlayScene::GetFlags(s) & 0x20) != 0; }), 0);
    CHudMgr* hud = Build();
    EXPECT_EQ(hud->Plate(1), nullptr);
    EXPECT_NE(hud->Plate(0), nullptr);
    EXPECT_EQ(GaugeKinds(hud), (std::vector<int32_t>{2, 4, 6, 8}));
}

TEST_F(HudMgrTest, MissionItemsOfAStoryScene) {
    struct Case {
        int32_t scene, groupKind;
    } cases[] = {{6, 1}, {94, 1}, {120, 2}, {10, 3}, {98, 3}};
    SetFighter(0, 0);
    // Byte 20 holds the points the gauge starts with, so it must be set before the build.
    ASSERT_TRUE(GameState::SetByte(20, 3));
    int32_t tried = 0;
    for (const Case& c : cases) {
        // Scenes without a description or without flag 8 have no group to look at. The count of
        // tried scenes keeps the test from passing when all were skipped.
        if (!PlayScene::GetDesc(c.scene) || !(PlayScene::GetFlags(c.scene) & 8)) continue;
        ++tried;
        SCOPED_TRACE(c.scene);
        GameState::SetByte(2, 0);
        PlayScene::Start(c.scene);
        CHudMgr* hud = Build();
        ASSERT_NE(hud->GetMissionGroup(), nullptr);
        EXPECT_EQ(hud->GetMissionGroup()->GetKind(), c.groupKind);
        // The group is appended to the plates' list after everything else, so it is the last
        // entry.
        EXPECT_EQ(hud->List(CHudMgr::LIST_PLATES).Get(hud->List(CHudMgr::LIST_PLATES).GetCount() - 1),
                  hud->GetMissionGroup());
        // Each side shows two digits. The value 7 gives 07 on the right; 123 gives 23 on the left,
        // the hundreds being dropped. The digits are read after two further steps.
        HudMissionGroupSet(7);
        HudMissionGroupSetCount(123);
        m_Stepper.Step(2);
        TCSprMissionGroup* group = hud->GetMissionGroup();
        ASSERT_NE(group->GetDigit(TCSprMissionGroup::kRightOnes), nullptr);
        EXPECT_EQ(group->GetDigit(TCSprMissionGroup::kRightOnes)->GetDigit(), 7);
        EXPECT_EQ(group->GetDigit(TCSprMissionGroup::kRightTens)->GetDigit(), 0);
        EXPECT_EQ(group->GetDigit(TCSprMissionGroup::kLeftOnes)->GetDigit(), 3);
        EXPECT_EQ(group->GetDigit(TCSprMissionGroup::kLeftTens)->GetDigit(), 2);
        if (PlayScene::GetKind(c.scene) != 4) {
            ASSERT_NE(hud->GetMissionGauge(), nullptr);
            EXPECT_EQ(hud->GetMissionGauge()->GetPoints(), 3);
            EXPECT_EQ(hud->GetMissionGauge()->GetMaximum(), GameState::GetMaxMissionPoint());
            // Unlike the digits, the points are read back straight after the call, without a step.
            HudMissionGaugeSet(5);
            EXPECT_EQ(hud->GetMissionGauge()->GetPoints(), 5);
        }
        CHudMgr::Destroy();
        m_Stepper.Step();
    }
    EXPECT_GT(tried, 0);
}

TEST_F(HudMgrTest, SceneKindFourHasNoMissionGauge) {
    SetFighter(0, 0);
    ASSERT_TRUE(GameState::SetByte(20, 2));
    for (bool kind4 : {true, false}) {
        SCOPED_TRACE(kind4);
        // The comparison with kind4 lets one predicate find a scene of kind 4 in the first pass
        // and a scene of another kind in the second.
        const int32_t scene = Story([kind4](int32_t s) { return (PlayScene::GetKind(s) == 4) == kind4; });
        ASSERT_GE(scene, 0);
        CHudMgr* hud = Build();
        EXPECT_EQ(hud->GetMissionGauge() == nullptr, kind4);
        EXPECT_EQ(hud->GetWinSymbol(), nullptr);
        if (!kind4) EXPECT_EQ(hud->GetMissionGauge()->GetPoints(), 2);
        CHudMgr::Destroy();
        m_Stepper.Step();
    }
}

// A refused build must not leave half a HUD: all lists stay empty and no timer exists. The manager
// itself stays alive, so HudBuild can be called on it again.
TEST_F(HudMgrTest, BuildRefusesWhatItWouldDereference) {
    // Versus without player 1's fighter.
    ASSERT_TRUE(GameState::SetByte(2, 1));
    SetFighter(0, 2);
    CHudMgr* hud = CHudMgr::Create(m_Root);
    TakePrinted();
    EXPECT_EQ(HudBuild(), 0);
    for (int32_t i = 0; i < CHudMgr::LIST_COUNT; ++i) EXPECT_EQ(hud->List(i).GetCount(), 0) << i;
    EXPECT_EQ(hud->GetTimer(), nullptr);
    // Without the link data block.
    CNetLinkData::Destroy();
    EXPECT_EQ(HudBuild(), 0);
    EXPECT_EQ(hud->GetTimer(), nullptr);
    // Puts the link data block back so that the fixture ends with the same state it began with.
    ASSERT_EQ(CNetLinkData::Create(), 1);
}

// The kind is not simply the type plus one: 7 gives 9, 8 gives 13 and 9 gives 8. Types outside the
// table, such as 11 and -1, fall back to kind 2 and slot 0.
TEST_F(HudMgrTest, CharacterTables) {
    struct Case {
        int32_t type, kind, slot;
    } cases[] = {{0, 1, 0}, {1, 2, 0}, {2, 3, 1},  {3, 4, 2}, {4, 5, 0},  {5, 6, 3},
                 {6, 7, 4}, {7, 9, 0}, {8, 13, 0}, {9, 8, 0}, {11, 2, 0}, {-1, 2, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(HudGetCharaKind(c.type), c.kind) << c.type;
        EXPECT_EQ(HudGetCharaSlot(c.type), c.slot) << c.type;
    }
    // Type 10 reads player 1's character-status word at byte 420.
    EXPECT_EQ(HudGetCharaKind(10), 10);
    // The word is compared as a value, not by its bits: 2 turns kind 10 into 11, while 3, which
    // also contains that bit, leaves it at 10.
    SetFighter(1, 10, 2);
    EXPECT_EQ(HudGetCharaKind(10), 11);
    SetFighter(1, 10, 3);
    EXPECT_EQ(HudGetCharaKind(10), 10);

    const float places[5][2] = {{160, 129}, {174, 137}, {154, 135}, {164, 137}, {174, 140}};
    for (bool vga : {false, true}) {
        SetVga(vga);
        for (int32_t slot = 0; slot < 5; ++slot) {
            const xgVec3 p = HudGetCharaPlacement(slot);
            // Here the 4:3 layout halves x and y alike, while the depth stays at 3000.
            EXPECT_EQ(p.x, places[slot][0] * (vga ? 0.5f : 1.0f));
            EXPECT_EQ(p.y, places[slot][1] * (vga ? 0.5f : 1.0f));
            EXPECT_EQ(p.z, 3000.0f);
            EXPECT_EQ(p.w, 1.0f);
        }
        // A slot just outside the table on either side gives the origin with w at 1 and reads no
        // row.
        for (int32_t slot : {-1, 5}) {
            const xgVec3 p = HudGetCharaPlacement(slot);
            EXPECT_EQ(p.x + p.y + p.z, 0.0f);
            EXPECT_EQ(p.w, 1.0f);
        }
    }
}

// The slide goes 10 pixels a step over 300 pixels, thus 30 steps. The odd delta of 2.5 shows that
// steps count and not time; a scaled slide would move 25 at once.
TEST_F(HudMgrTest, SlideMovesOnlyTheSideElementsWhateverTheDelta) {
    Versus();
    CHudMgr* hud = Build();
    AppSetFixedFrameDelta(2.5f);
    HudSlideIn();
    // Sliding in jumps to the start at -300 before the first step, wherever the HUD stood.
    EXPECT_EQ(HudSlideOffset().y, -300.0f);
    EXPECT_EQ(hud->GetSlideState(), CHudMgr::SLIDE_IN);
    m_Stepper.Step();
    EXPECT_EQ(hud->Gauge(0)->GetOffset().y, -290.0f);
    // With the single step before, 29 steps are done: -300 + 290 = -10. The next one lands on 0,
    // and further steps must not run past it.
    m_Stepper.Step(28);
    EXPECT_EQ(HudSlideOffset().y, -10.0f);
    m_Stepper.Step();
    EXPECT_EQ(HudSlideOffset().y, 0.0f);
    m_Stepper.Step(5);
    EXPECT_EQ(HudSlideOffset().y, 0.0f);
    HudSlideOut();
    m_Stepper.Step(30);
    EXPECT_EQ(HudSlideOffset().y, -300.0f);
    // The same limit at the other end: the offset stays at -300 when more steps follow.
    m_Stepper.Step(3);
    EXPECT_EQ(HudSlideOffset().y, -300.0f);
    for (int32_t slot = 0; slot < 9; ++slot) EXPECT_EQ(hud->Gauge(slot)->GetOffset().y, -300.0f) << slot;
    EXPECT_EQ(hud->GetTimer()->GetOffset().y, -300.0f);
    EXPECT_EQ(hud->GetBullet()->GetOffset().y, -300.0f);
    // Guides and banners are left out of the slide, so their offset is still 0 while the gauges,
    // the timer and the bullet row are off the screen.
    for (int32_t kind = 0; kind <= 6; ++kind) EXPECT_EQ(hud->GuideOfKind(kind)->GetOffset().y, 0.0f);
    for (int32_t kind : {26, 0, 22, 23, 1, 20, 25, 27}) EXPECT_EQ(hud->BannerOfKind(kind)->GetOffset().y, 0.0f);
    // A reset puts (0, 0, 0, 1) on them at once and stops the slide.
    HudResetSlide();
    EXPECT_EQ(hud->GetSlideState(), CHudMgr::SLIDE_STILL);
    // Read before any step, because the reset writes to the elements itself instead of waiting for
    // the next update. The step after it shows that no slide is still running.
    EXPECT_EQ(hud->Gauge(0)->GetOffset().y, 0.0f);
    EXPECT_EQ(hud->Gauge(0)->GetOffset().w, 1.0f);
    m_Stepper.Step();
    EXPECT_EQ(hud->Gauge(0)->GetOffset().y, 0.0f);
}

// The second pass runs after a HUD has been built, killed and reaped, so a call-in that kept a
// pointer to it would be caught as well.
TEST_F(HudMgrTest, CallInsWithoutAHudChangeNothing) {
    // Before any HUD, and after one is gone.
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        HudSetGuides12Visible(1);
        HudSetGuides03Visible(0);
        HudSetGuide4Visible(1);
        HudSetGuide5Visible(0);
        HudSetMissionGuideVisible(1);
        HudSetBanner27Visible(1);
        HudReplayGuides(0);
        HudSetBannerVisible(1, 1);
        HudPauseBanners(1);
        HudResumeBanners(1);
        HudResume();
        HudShowGroup(3);
        HudHideGroup(4);
        HudSetTimerVisible(0);
        HudSetWinCount(2, 1);
        HudSetWinSymbolValue(5);
        HudSetRecorderSource(1);
        HudSetLifeFreeze(1);
        HudSetLifeGaugeValue(0.5f);
        HudSetTimerValue(0.5f);
        HudMissionGroupSet(7);
        HudMissionGroupSetCount(3);
        HudMissionGaugeSet(9);
        HudSetLowLifeRatio(0.8f);
        HudResetSlide();
        // A ratio of -1 is the answer for no manager, apart from real ratios; the other queries
        // answer 0.
        EXPECT_EQ(HudGetLowLifeRatio(), -1.0f);
        EXPECT_EQ(HudIsLifeFrozen(), 0);
        EXPECT_EQ(HudGetWinSymbolValue(), 0);
        EXPECT_EQ(HudIsBanner25Visible(), 0);
        EXPECT_EQ(HudBuild(), 0);
        // The slide offset and the two switches live without a HUD.
        HudSlideOffset() = xgVec3{0.0f, -50.0f, 1.0f, 1.0f};
        HudSlideIn();
        EXPECT_EQ(HudSlideOffset().y, -300.0f);
        HudSlideOut();
        EXPECT_EQ(HudSlideOffset().y, 0.0f);
        HudSetVisible(0);
        EXPECT_EQ(HudIsHidden(), 1);
        HudSetVisible(1);
        EXPECT_EQ(HudIsHidden(), 0);
        HudSetEnabled(0);
        EXPECT_EQ(HudIsEnabled(), 0);
        HudSetEnabled(1);
        if (pass == 0) {
            Versus();
            Build();
            EXPECT_EQ(HudGetLowLifeRatio(), 0.2f);
            CHudMgr::Destroy();
            m_Stepper.Step();
        }
    }
}

// Covers which elements a group number or selection reaches. Calls add up on the same HUD, so each
// part first hides its elements to start from a known state.
TEST_F(HudMgrTest, GroupsAndBannerCallIns) {
    Versus();
    CHudMgr* hud = Build();
    const int32_t bannerKinds[] = {26, 0, 22, 23, 1, 20, 25, 27};
    auto visibleBanners = [&]() {
        std::vector<int32_t> kinds;
        for (int32_t kind : bannerKinds)
            if (hud->BannerOfKind(kind)->IsVisible()) kinds.push_back(kind);
        return kinds;
    };
    // Showing first makes sure that the hiding has visible banners to act on.
    HudShowGroup(3);
    HudHideGroup(3);
    for (int32_t i = 0; i < hud->List(CHudMgr::LIST_BANNERS).GetCount(); ++i)
        EXPECT_EQ(hud->List(CHudMgr::LIST_BANNERS).Get(i)->IsVisible(), 0) << i;
    struct Case {
        int32_t group;
        std::vector<int32_t> shown;
    } cases[] = {{0, {26}}, {1, {26, 0}}, {2, {26, 22}}, {3, {23}}, {4, {1}}, {5, {}}};
    for (const Case& c : cases) {
        // A selection only shows its banners and hides no others, so without this the results of
        // earlier cases would pile up. Selection 5 matches nothing.
        HudHideGroup(3);
        HudSetBannerVisible(c.group, 1);
        EXPECT_EQ(visibleBanners(), c.shown) << c.group;
    }
    // Banner 25's flag, and 27 through its call-in.
    HudHideGroup(3);
    EXPECT_EQ(HudIsBanner25Visible(), 0);
    hud->BannerOfKind(25)->Show();
    EXPECT_EQ(HudIsBanner25Visible(), 1);
    HudSetBanner27Visible(1);
    EXPECT_EQ(hud->BannerOfKind(27)->IsVisible(), 1);
    // One call-in reaches two lists: banner 20 and guide 6 appear together.
    HudSetMissionGuideVisible(1);
    EXPECT_EQ(hud->BannerOfKind(20)->IsVisible(), 1);
    EXPECT_EQ(hud->GuideOfKind(6)->IsVisible(), 1);

    // Pause then resume leaves the banners' flags as they were.
    std::vector<uint32_t> before;
    // Taken before the pause, in the order of bannerKinds, so before[1] below belongs to banner 0.
    for (int32_t kind : bannerKinds) before.push_back(hud->BannerOfKind(kind)->GetFlags());
    HudPauseBanners(2);
    // Selection 2 pauses the same pair that it shows, banners 22 and 26, by setting all bits of
    // the mask; banner 0 must keep its flags.
    EXPECT_EQ(hud->BannerOfKind(22)->GetFlags() & 0x0EF08000u, 0x0EF08000u);
    EXPECT_EQ(hud->BannerOfKind(26)->GetFlags() & 0x0EF08000u, 0x0EF08000u);
    EXPECT_EQ(hud->BannerOfKind(0)->GetFlags(), before[1]);
    HudResumeBanners(2);
    for (size_t i = 0; i < before.size(); ++i) EXPECT_EQ(hud->BannerOfKind(bannerKinds[i])->GetFlags(), before[i]);

    // Guides: group 4 all, group 7 kinds 0 to 3, the pairs.
    HudHideGroup(4);
    for (int32_t kind = 0; kind <= 6; ++kind) EXPECT_EQ(hud->GuideOfKind(kind)->IsVisible(), 0);
    HudShowGroup(7);
    for (int32_t kind = 0; kind <= 6; ++kind) EXPECT_EQ(hud->GuideOfKind(kind)->IsVisible(), kind <= 3 ? 1 : 0);
    HudSetGuides12Visible(0);
    HudSetGuide5Visible(1);
    // Group 7 has shown guides 0 to 3; hiding 1 and 2 leaves 0 and 3, and guide 5 is added.
    const int32_t expect[7] = {1, 0, 0, 1, 0, 1, 0};
    for (int32_t kind = 0; kind <= 6; ++kind) EXPECT_EQ(hud->GuideOfKind(kind)->IsVisible(), expect[kind]) << kind;

    // Gauges and timer: group 0 and group 1.
    HudHideGroup(0);
    for (int32_t slot = 0; slot < 9; ++slot) EXPECT_EQ(hud->Gauge(slot)->IsVisible(), 0);
    HudShowGroup(0);
    HudHideGroup(1);
    EXPECT_EQ(hud->GetTimer()->IsVisible(), 0);
    HudSetTimerVisible(1);
    EXPECT_EQ(hud->GetTimer()->IsVisible(), 1);
}

// The recorder-source call-in reaches a sight placed in group 6 and does
// nothing while the group is empty, as the build leaves it.
TEST_F(HudMgrTest, TheRecorderSourceSetsTheGroupSixSight) {
    Versus();
    CHudMgr* hud = Build();
    ASSERT_EQ(hud->GetGroup6(), nullptr);
    HudSetRecorderSource(1);  // empty: nothing to set
    TCSprAimSight* sight = TCSprAimSight::Create(hud, SHudPlace{320.0f, 100.0f, 1900.0f}, 1);
    ASSERT_NE(sight, nullptr);
    hud->SetGroup6(sight);
    // The value is handed on unchanged, not reduced to 0 or 1, which is why 7 is among the cases.
    for (int32_t value : {1, 0, 7}) {
        HudSetRecorderSource(value);
        EXPECT_EQ(sight->GetFullSight(), value);
    }
}

// Each selection replays its own guides and only those.
TEST_F(HudMgrTest, ReplayGuidesReplaysTheGuidesOfTheSelection) {
    Versus();
    CHudMgr* hud = Build();
    struct Case {
        int32_t which;
        std::vector<int32_t> kinds;
    };
    for (const Case& c : {Case{0, {0, 1, 2, 3}}, Case{1, {1, 2}}, Case{2, {0, 3}}, Case{3, {}}}) {
        SCOPED_TRACE(c.which);
        // Frame 0 marks a guide as untouched, since a replay leaves it on frame 1. No step may
        // come between the call and the check, or the running animations would move the frames.
        for (int32_t kind = 0; kind <= 6; ++kind)
            if (TCSprMove* guide = hud->GuideOfKind(kind)) guide->Anim().SetFrame(0.0f);
        HudReplayGuides(c.which);
        std::vector<int32_t> replayed;
        for (int32_t kind = 0; kind <= 6; ++kind)
            if (TCSprMove* guide = hud->GuideOfKind(kind); guide && guide->Anim().GetFrame() == 1.0f)
                replayed.push_back(kind);
        EXPECT_EQ(replayed, c.kinds);
    }
}

TEST_F(HudMgrTest, ManagerValuesAndTheLifeGaugeValue) {
    Versus();
    CHudMgr* hud = Build();
    HudSetLowLifeRatio(0.8f);
    EXPECT_EQ(HudGetLowLifeRatio(), 0.8f);
    HudSetLifeFreeze(1);
    EXPECT_EQ(HudIsLifeFrozen(), 1);
    HudSetWinSymbolValue(3);
    EXPECT_EQ(HudGetWinSymbolValue(), 3);
    // The life is read at the moment of the call: 120 x 0.5 = 60, with no step in between.
    SetLife(0, 120);
    // The flags are noted first because the call hides only the layers of kinds 6 and 8, and the
    // others must stay as the build left them.
    int32_t visible[9];
    for (int32_t slot = 0; slot < 9; ++slot) visible[slot] = hud->Gauge(slot)->IsVisible();
    HudSetLifeGaugeValue(0.5f);
    for (int32_t slot = 0; slot < 9; ++slot) {
        const TCSprLifeGauge* gauge = hud->Gauge(slot);
        const int32_t kind = gauge->GetKind();
        if (kind == 2) EXPECT_EQ(gauge->GetValue(), 60);
        EXPECT_EQ(gauge->IsVisible(), kind == 6 || kind == 8 ? 0 : visible[slot]) << kind;
    }
}

TEST_F(HudMgrTest, KilledElementsLeaveTheirLists) {
    Versus();
    CHudMgr* hud = Build();
    // Kills the timer and guides 0 to 3. They must leave the lists and the lookups at once, so
    // three of the seven guides remain before anything is reaped.
    hud->KillGuidesAndTimer();
    EXPECT_EQ(hud->GetTimer(), nullptr);
    for (int32_t kind = 0; kind <= 3; ++kind) EXPECT_EQ(hud->GuideOfKind(kind), nullptr);
    EXPECT_NE(hud->GuideOfKind(4), nullptr);
    EXPECT_EQ(hud->List(CHudMgr::LIST_GUIDES).GetCount(), 3);
    EXPECT_EQ(hud->List(CHudMgr::LIST_TIMER).GetCount(), 0);
    m_Stepper.Step();  // reaped: the group call-ins must not reach them
    HudHideGroup(4);
    HudShowGroup(1);
    HudSetGuides03Visible(1);
    // Guide 4 survived the kill, and its change shows that the group call still works through the
    // shortened list.
    EXPECT_EQ(hud->GuideOfKind(4)->IsVisible(), 0);
}

TEST(HudElementList, GrowsByItsStepAndKeepsItsArrayWhenGrowthFails) {
    // The list only stores and compares these pointers, so made-up addresses will do. The base of
    // 0x1000 keeps even the first one from being null, which Append refuses.
    auto fake = [](uintptr_t i) { return reinterpret_cast<TCSpr*>(0x1000 + 8 * i); };
    HudElementList list;
    ASSERT_TRUE(list.Init(32, 32));
    for (uintptr_t i = 0; i < 32; ++i) ASSERT_TRUE(list.Append(fake(i)));
    EXPECT_EQ(list.GetCapacity(), 32);
    EXPECT_FALSE(list.Append(nullptr));
    // A failed growth: the 32 stay, the append is refused.
    static bool fail = false;
    // The flag is static so that the lambda can read it without a capture. The hook itself is
    // shared by all lists, so the former one is kept and put back.
    HudElementList::FailHook old = HudElementList::SetFailHook([]() { return fail; });
    fail = true;
    // The list is full at 32, so this append needs to grow; when it can't, the old array and its
    // contents must stay in use.
    EXPECT_FALSE(list.Append(fake(32)));
    EXPECT_EQ(list.GetCount(), 32);
    EXPECT_EQ(list.GetCapacity(), 32);
    for (uintptr_t i = 0; i < 32; ++i) EXPECT_EQ(list.Get(static_cast<int32_t>(i)), fake(i));
    fail = false;
    for (uintptr_t i = 32; i < 70; ++i) ASSERT_TRUE(list.Append(fake(i)));
    // The capacity grows by the step and doesn't double: 32, 64, then 96 for 70 entries.
    EXPECT_EQ(list.GetCapacity(), 96);
    for (uintptr_t i = 0; i < 70; ++i) EXPECT_EQ(list.Get(static_cast<int32_t>(i)), fake(i));
    // An index equal to the count gives null instead of reading an unused place in the array.
    EXPECT_EQ(list.Get(70), nullptr);
    // Removal closes the gap and keeps the order, so the entry after it moves to index 3.
    list.Remove(fake(3));
    EXPECT_EQ(list.GetCount(), 69);
    EXPECT_EQ(list.Get(3), fake(4));
    HudElementList::SetFailHook(old);
    // An initial allocation that fails leaves a list that still grows later.
    HudElementList empty;
    fail = true;
    HudElementList::SetFailHook([]() { return fail; });
    EXPECT_FALSE(empty.Init(4, 4));
    fail = false;
    // The step of 4 was kept although the first allocation failed, so this append makes the first
    // array with that capacity.
    EXPECT_TRUE(empty.Append(fake(1)));
    EXPECT_EQ(empty.GetCapacity(), 4);
    HudElementList::SetFailHook(old);
}

}  // namespace
