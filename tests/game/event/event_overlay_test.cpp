// The event overlay: rows of cells shown and hidden by command kind,
// portraits, captions' table, the skip's muting and bad values.
#include "effect/vq_param_list.h"
#include "game/effect/effect_game_modules.h"
#include "game/machine/backup_mgr.h"
#include "game/sprite/scne_anim.h"
#include "tests/game/event/event_fixture.h"

namespace {

class EventOverlayTest : public EventTest {
protected:
    // The rows of route 0's first event: row 0 the mission row of bank 206
    // (cell 1 a one-animation scene, cell 8 a two-animation one), row 1
    // bank 232, row 2 the common row of bank 206.
    void LoadRows() {
        ASSERT_NO_FATAL_FAILURE(LoadEventBanks());
        const int32_t scene = EventScene();
        ASSERT_GE(scene, 0);
        CEventOverlay::LoadEvent(0, 0, scene, 0);
        ASSERT_EQ(CEventOverlay::GetRowCount(), 3);
    }
    static int32_t State(int32_t row, int32_t cell) { return CEventOverlay::GetCellState(row, cell); }
};

TEST_F(EventOverlayTest, CellsShowAndHideByKind) {
    ASSERT_NO_FATAL_FAILURE(LoadRows());
    struct Case {
        int32_t kind, row;
        std::vector<int32_t> cells;
    };
    for (const Case& c : {Case{2, 0, {0, 2, 3}}, Case{10, 1, {0, 1, 6}}, Case{21, 2, {1, 7}}, Case{32, 2, {5, 11}}}) {
        SCOPED_TRACE(c.kind);
        for (int32_t k : c.cells) EXPECT_EQ(State(c.row, k), EVOVL_IDLE);
        CEventOverlay::Show(c.kind, 0, 0, 0);
        for (int32_t k : c.cells) EXPECT_EQ(State(c.row, k), EVOVL_INTRO) << k;
        CEventOverlay::Hide(c.kind);
        for (int32_t k : c.cells) EXPECT_EQ(State(c.row, k), EVOVL_OUTRO) << k;
    }
    // Other rows' cells stay as they were; kinds outside 2-32 do nothing.
    EXPECT_EQ(State(2, 0), EVOVL_IDLE);
    CEventOverlay::Show(33, 0, 0, 0);
    CEventOverlay::Show(1, 0, 0, 0);
    EXPECT_EQ(State(2, 0), EVOVL_IDLE);
}

TEST_F(EventOverlayTest, ShortScenesNeverHide) {
    ASSERT_NO_FATAL_FAILURE(LoadRows());
    CEventOverlay::Show(2, 0, 0, 0);
    for (int32_t k : {1, 8}) EXPECT_EQ(State(0, k), EVOVL_INTRO) << k;
    CEventOverlay::Hide(2);
    // One- and two-animation scenes stay; the three-animation ones go out.
    EXPECT_EQ(State(0, 1), EVOVL_INTRO);
    EXPECT_EQ(State(0, 8), EVOVL_INTRO);
    EXPECT_EQ(State(0, 0), EVOVL_OUTRO);
    EXPECT_EQ(CEventOverlay::IsEventFlag(), 0);
    // The intro plays to its end into the loop; the outro ends hidden.
    driver->Step(70);
    for (int32_t i = 0; i < 70; ++i) CEventOverlay::Animate();
    EXPECT_EQ(State(0, 0), EVOVL_HIDDEN);
    EXPECT_EQ(State(0, 1), EVOVL_LOOP);
    // HideRow hides every cell at once.
    CEventOverlay::HideRow(0);
    EXPECT_EQ(State(0, 1), EVOVL_HIDDEN);
    CEventOverlay::HideRow(3);  // no such row
}

TEST_F(EventOverlayTest, SoundsOfTheKinds) {
    // Kind 2 plays its sound even without rows.
    CEventOverlay::Show(2, 0, 0, 0);
    EXPECT_EQ(Count(CEventOverlay::kShowSound), 1);
    ASSERT_NO_FATAL_FAILURE(LoadRows());
    CEventOverlay::Show(10, 0, 0, 0);  // event type 0: silent
    EXPECT_EQ(Count(CEventOverlay::kRowOneSound), 0);
    CEventOverlay::LoadEvent(0, 0, EventScene(), 6);
    CEventOverlay::Show(10, 0, 0, 0);
    EXPECT_EQ(Count(CEventOverlay::kRowOneSound), 1);
}

TEST_F(EventOverlayTest, SkipMutesLaterCommands) {
    ASSERT_NO_FATAL_FAILURE(LoadRows());
    CEventOverlay::SetBusyB(1);
    EXPECT_TRUE(VqEventOverlayBusy());
    for (int32_t kind : {10, 20, 31}) CEventOverlay::Command(kind, 0, 1, 0, 0, 0);
    EXPECT_EQ(State(1, 0), EVOVL_IDLE);
    EXPECT_EQ(State(2, 0), EVOVL_IDLE);
    EXPECT_EQ(State(2, 4), EVOVL_IDLE);
    // Kind 2 and the portraits are not muted.
    CEventOverlay::Command(2, 0, 1, 0, 0, 0);
    EXPECT_EQ(State(0, 0), EVOVL_INTRO);
    CEventOverlay::Command(4, 3, 1, 0, 0, 0);
    EXPECT_EQ(CEventOverlay::GetPortraitIndex(), 2);
    CEventOverlay::SetBusyB(0);
    CEventOverlay::Command(20, 0, 1, 0, 0, 0);
    EXPECT_EQ(State(2, 0), EVOVL_INTRO);
    EXPECT_FALSE(VqEventOverlayBusy());
}

TEST_F(EventOverlayTest, VgaLayoutHalvesCaptionPositions) {
    ASSERT_NO_FATAL_FAILURE(LoadRows());
    struct Case {
        int32_t width, height;
        float x, y;
    };
    for (const Case& c : {Case{1280, 768, 100, 60}, Case{640, 480, 50, 30}}) {
        CBackupMgr::Create(c.width, c.height);
        CEventOverlay::Show(22, 0, 100, 60);
        for (int32_t k : {2, 8}) {
            float x = 0, y = 0;
            CEventOverlay::GetCellOffset(2, k, &x, &y);
            EXPECT_FLOAT_EQ(x, c.x) << c.width << " cell " << k;
            EXPECT_FLOAT_EQ(y, c.y) << c.width << " cell " << k;
        }
        CBackupMgr::Destroy();
    }
    // Later cells of kinds 20-32 draw in front: their priority falls by ten each.
    CScneAnim* a = CEventOverlay::GetCell(2, 2);
    CScneAnim* b = CEventOverlay::GetCell(2, 8);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->GetPriority() - b->GetPriority(), 10);
}

TEST_F(EventOverlayTest, PortraitValues) {
    ASSERT_NO_FATAL_FAILURE(LoadSampleBank(162));
    MakeFighter(0, V(0, 0, 0));  // character type 0
    const int32_t characters[3] = {0, 4, 10};
    CEventOverlay::LoadPortraits(3, characters);
    for (int32_t c : {0, 4, 10}) EXPECT_EQ(CEventOverlay::HasPortrait(c), 1) << c;
    EXPECT_EQ(CEventOverlay::HasPortrait(1), 0);
    struct Case {
        int32_t kind, value, on, index;
    };
    // Kind 4 (player 0) and 3 (player 1); values 1-11 name character v - 1,
    // 100 and 200 the players; 12, 99 and other values are ignored.
    for (const Case& c : {Case{4, 0, 1, 0}, Case{4, 5, 1, 4}, Case{4, 11, 1, 10}, Case{4, 12, 1, 10},
                          Case{4, 99, 1, 10}, Case{3, 0, 1, 10}, Case{3, 1, 1, 0}, Case{4, 1, 0, -1}}) {
        CEventOverlay::Command(c.kind, c.value, c.on, 0, 0, 0);
        EXPECT_EQ(CEventOverlay::GetPortraitIndex(), c.index) << c.kind << " " << c.value << " " << c.on;
    }
    // Player 1 has no fighter: nothing changes.
    CEventOverlay::SetCharacter(3, -1);
    CEventOverlay::SetCharacter(200, -1);
    EXPECT_EQ(CEventOverlay::GetPortraitIndex(), 3);
    for (int32_t n : {-1, 11, 12, 100 + 1, 1000}) CEventOverlay::SetCharacter(n, -1);
    EXPECT_EQ(CEventOverlay::GetPortraitIndex(), 3);
    CEventOverlay::ReleasePortraits();
    EXPECT_EQ(CEventOverlay::HasPortrait(0), 0);
    EXPECT_EQ(CEventOverlay::GetPortraitIndex(), -1);
}

TEST_F(EventOverlayTest, CaptionTableBounds) {
    struct Case {
        int32_t row, character;
        bool found;
        int32_t bank, item;
    };
    for (const Case& c : {Case{0, 0, true, 238, 6}, Case{0, 3, true, 266, 14}, Case{8, 5, true, 290, 10},
                          Case{4, 2, true, 258, 10}, Case{0, 6, false, 0, 0}, Case{0, 8, false, 0, 0},
                          Case{0, 10, false, 0, 0}, Case{9, 0, false, 0, 0}, Case{-1, 0, false, 0, 0}}) {
        int32_t bank = 0, item = 0;
        EXPECT_EQ(CEventOverlay::CaptionEntry(c.row, c.character, &bank, &item), c.found)
            << c.row << " " << c.character;
        if (c.found) {
            EXPECT_EQ(bank, c.bank);
            EXPECT_EQ(item, c.item);
        }
    }
    // A caption cell outside the table shows without a caption.
    ASSERT_NO_FATAL_FAILURE(LoadRows());
    CEventOverlay::SetPlacement(Placement(1, 2, 10, 12));
    CEventOverlay::Show(20, 1100001, 0, 0);
    EXPECT_EQ(State(2, 6), EVOVL_INTRO);
    EXPECT_EQ(CEventOverlay::GetCaptionCount(), 0);
}

// Each entry's id list: (column + 1) x 100000 + n from n = 1, three ids on
// row 0, twelve on the other rows; the position
// is the caption's surface.
TEST_F(EventOverlayTest, CaptionIdListsHoldThreeToTwelveIds) {
    struct Case {
        int32_t row, character, id, position;
    };
    for (const Case& c : {Case{0, 0, 100001, 0}, Case{0, 0, 100003, 2}, Case{0, 0, 100004, -1}, Case{0, 5, 600003, 2},
                          Case{1, 0, 100004, 3}, Case{1, 0, 100012, 11}, Case{1, 0, 100013, -1}, Case{4, 2, 300007, 6},
                          Case{8, 5, 600012, 11}, Case{1, 0, 200004, -1}, Case{1, 0, 100000, -1},
                          Case{1, 6, 700001, -1}, Case{9, 0, 100001, -1}}) {
        EXPECT_EQ(CEventOverlay::CaptionIdPosition(c.row, c.character, c.id), c.position)
            << c.row << " " << c.character << " " << c.id;
    }
}

TEST_F(EventOverlayTest, WithoutRowsOrOverlayNothingBreaks) {
    for (int32_t kind : {2, 10, 20, 30}) {
        CEventOverlay::Show(kind, 0, 0, 0);
        CEventOverlay::Hide(kind);
    }
    EXPECT_EQ(CEventOverlay::LoadEvent(0, 0, -5, 0), 0);
    CEventOverlay::Destroy();
    CEventOverlay::Show(2, 0, 0, 0);
    CEventOverlay::Command(4, 1, 1, 0, 0, 0);
    CEventOverlay::Animate();
    EXPECT_EQ(CEventOverlay::IsBusyA(), 0);
    EXPECT_EQ(CEventOverlay::GetPortraitIndex(), -1);
}

}  // namespace
