// The ranking display: start types and the page cycle, the budget, the
// time limits, the movie rotation, and the time and score glyphs.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <utility>
#include <vector>

#include "framework/ko_timer.h"
#include "game/screens/ranking_block.h"
#include "game/screens/rating.h"
#include "tests/game/screens/attract_fixture.h"
#include "tools/sample_attract_banks.h"

namespace {

using attracttest::AttractTest;

int64_t g_ClockUsec = 0;
int64_t TestClock() { return g_ClockUsec; }

class RankingPagesTest : public AttractTest {
protected:
    void SetUp() override {
        AttractTest::SetUp();
        g_ClockUsec = 5'000'000'000;
        KoClockSetSource(TestClock);
        KoTimerInit0();
        RankingWriteDefaultImage(CBackupMgr::GetRanking());
    }
    void TearDown() override {
        AttractTest::TearDown();
        KoClockSetSource(nullptr);
        KoTimerInit0();
    }
    static void AdvanceMs(int64_t ms) { g_ClockUsec += ms * 1000; }

    // Runs a display to its end and lists the pages it showed (-1 the
    // overall page, else the category); `watch` sees the page shown after
    // every frame.
    std::vector<int32_t> RunDisplay(int maxFrames = 20000,
                                    const std::function<void(const Ranking::TPage*)>& watch = nullptr) {
        auto* display = static_cast<Ranking::TRoot*>(Ranking::TRoot::Create(root));
        EXPECT_NE(display, nullptr);
        std::vector<int32_t> pages;
        const Ranking::TPage* last = nullptr;
        for (int i = 0; i < maxFrames && !(display->GetStatus() & GAME_TASK_FINISHED); ++i) {
            Step();
            AdvanceMs(1);
            const Ranking::TPage* page = display->GetPage();
            if (watch) watch(page);
            if (page && page != last) {
                auto* category = dynamic_cast<const Ranking::TCategoryPage*>(page);
                pages.push_back(category ? category->GetCategory() : -1);
                last = page;
            }
        }
        EXPECT_NE(display->GetStatus() & GAME_TASK_FINISHED, 0u);
        display->Kill();
        Step();
        return pages;
    }
};

TEST_F(RankingPagesTest, TimeAndScoreGlyphs) {
    int32_t t[6];
    Ranking::TimeDigits(599999, t);  // 99 minutes, 59 seconds, 99 hundredths
    EXPECT_EQ(std::vector<int32_t>(t, t + 6), (std::vector<int32_t>{9, 9, 5, 9, 9, 9}));
    Ranking::TimeDigits(600000 + 6123, t);  // modulo 600000: 1:01.23
    EXPECT_EQ(std::vector<int32_t>(t, t + 6), (std::vector<int32_t>{0, 1, 0, 1, 2, 3}));
    struct Case {
        int32_t score, count;
        std::vector<int32_t> digits;
    };
    const Case cases[] = {
        {0, 1, {0}}, {999, 3, {9, 9, 9}}, {1000, 4, {1, 0, 0, 0}}, {280000, 6, {2, 8, 0, 0, 0, 0}}, {1000007, 1, {7}}};
    for (const Case& c : cases) {
        int32_t d[6];
        const int32_t n = Ranking::ScoreDigits(c.score, d);
        ASSERT_EQ(n, c.count) << c.score;
        EXPECT_EQ(std::vector<int32_t>(d + 6 - n, d + 6), c.digits) << c.score;
    }
    EXPECT_EQ(Ranking::LetterGlyph('A'), 0);
    EXPECT_EQ(Ranking::LetterGlyph('!'), 29);
    EXPECT_EQ(Ranking::LetterGlyph(' '), -1);
    EXPECT_EQ(Ranking::LetterGlyph('a'), -1);
    EXPECT_EQ(Ranking::LetterGlyph(0), -1);
}

TEST_F(RankingPagesTest, VgaLayoutHalvesOffsetsAndUsesItsBank) {
    const Ranking::SLayout* wide = Ranking::LayoutFor(7);
    const Ranking::SLayout* vga = Ranking::LayoutFor(1);
    EXPECT_EQ(wide->bank, 428);
    EXPECT_EQ(vga->bank, 429);
    EXPECT_EQ(wide->letters[29], 12);
    EXPECT_EQ(wide->places[9], 58);
    EXPECT_EQ(wide->letterAnchors[2][0], 3);
    EXPECT_FLOAT_EQ(wide->timeDigits[0][0], -77.0f);
    EXPECT_FLOAT_EQ(vga->timeDigits[0][0], -38.5f);
    EXPECT_FLOAT_EQ(vga->thousands[1], 8.5f);
}

TEST_F(RankingPagesTest, StartTypesChooseThePagesAndTheCycleGoesOn) {
    LoadBank(428);
    struct Case {
        int32_t type;
        std::vector<int32_t> pages;
    };
    const std::vector<Case> cases = {
        {8, {5}},         // category 5 alone
        {0, {-1}},        // the overall page alone
        {1, {1, 0, 4}},   // then type 10 goes on ...
        {10, {3, 2, 5}},  // ... with the other three
        {10, {-1}},       // ... and the overall page
    };
    for (const Case& c : cases) {
        RankingSetStart(c.type);
        EXPECT_EQ(RunDisplay(), c.pages) << "type " << c.type;
    }
}

// Over the sample ranking bank, every row of the overall page and of the
// category pages counts its value up to the stored one and shows it to the
// row's end: at its page's end, or for the overall page's groups of three
// when the next group replaces them, each row shows its stored time or
// score, and has shown it long enough to be read. The overall page lasts
// its main animation and the hold in it, its first place on screen to the
// end.
TEST_F(RankingPagesTest, EveryRowShowsItsStoredValueToItsEnd) {
    LoadBank(428);
    constexpr int kReadableFrames = 120;
    constexpr int kHoldFrames = 1320;
    struct Seen {
        int32_t key = 0, shown = -1;
        int full = 0;  // frames shown at the stored value
    };
    struct Case {
        int32_t type;
        size_t rows;  // rows shown by the display's pages
    };
    for (const Case& c : {Case{0, 10}, Case{1, 9}}) {
        SCOPED_TRACE(c.type);
        // By page shown (its order) and place sprite.
        std::map<std::pair<int, int32_t>, Seen> rows;
        std::map<int, int> pageFrames;
        std::map<int, bool> firstPlaceAtTheEnd;
        const Ranking::TPage* last = nullptr;
        int pageNo = -1;
        RankingSetStart(c.type);
        RunDisplay(20000, [&](const Ranking::TPage* page) {
            if (!page) return;
            if (page != last) ++pageNo, last = page;
            if (page->GetState() != 2 && page->GetState() != 3) return;
            ++pageFrames[pageNo];
            firstPlaceAtTheEnd[pageNo] = false;
            for (ApTask* t = page->GetFirstChild(); t; t = t->GetNext()) {
                auto* row = dynamic_cast<Ranking::TRow*>(t);
                if (!row || row->IsKilled() || (row->GetState() != 2 && row->GetState() != 3)) continue;
                Seen& seen = rows[{pageNo, row->GetInit().placeSprite}];
                seen.key = row->GetInit().key;
                seen.shown = row->ShownValue();
                if (seen.shown == seen.key) ++seen.full;
                if (row->GetInit().placeSprite == page->GetLayout()->places[0] && seen.shown == seen.key)
                    firstPlaceAtTheEnd[pageNo] = true;
            }
        });
        EXPECT_EQ(rows.size(), c.rows);
        for (const auto& [id, seen] : rows) {
            SCOPED_TRACE(testing::Message() << "page " << id.first << " place sprite " << id.second);
            EXPECT_GT(seen.key, 0);
            EXPECT_EQ(seen.shown, seen.key);
            EXPECT_GE(seen.full, kReadableFrames);
        }
        for (const auto& [page, frames] : pageFrames) {
            EXPECT_TRUE(firstPlaceAtTheEnd[page]) << "page " << page;
            if (c.type == 0) EXPECT_GE(frames, kSampleRankingMainFrames + kHoldFrames);
        }
    }
}

TEST_F(RankingPagesTest, TheMovieIndexWrapsAfterThreeDisplays) {
    Ranking::TRoot::SetMovieIndex(0);
    RankingSetStart(10);
    for (int32_t expected : {1, 2, 3}) {
        auto* display = Ranking::TRoot::Create(root);
        ASSERT_NE(display, nullptr);
        Step(3);
        display->Kill();
        Step();
        EXPECT_EQ(Ranking::TRoot::GetMovieIndex(), expected);
    }
    // The fourth display plays movie index 0 again (it resets above 2).
    auto* display = static_cast<Ranking::TRoot*>(Ranking::TRoot::Create(root));
    Step(3);
    EXPECT_EQ(Ranking::TRoot::GetMovieIndex(), 0);
    display->Kill();
    Step();
}

TEST_F(RankingPagesTest, WithoutItsBankTheDisplayGivesUpAfterTwentySeconds) {
    RankingSetStart(0);
    auto* display = static_cast<Ranking::TRoot*>(Ranking::TRoot::Create(root));
    ASSERT_NE(display, nullptr);
    Step(3);
    AdvanceMs(19999);
    Step();
    EXPECT_EQ(display->GetState(), 2);
    AdvanceMs(1);
    Step(2);
    EXPECT_NE(display->GetStatus() & GAME_TASK_FINISHED, 0u);
    display->Kill();
    Step();
}

TEST_F(RankingPagesTest, TheWholeDisplayIsCutAfterFiftySeconds) {
    LoadBank(428);
    RankingSetStart(1);
    auto* display = static_cast<Ranking::TRoot*>(Ranking::TRoot::Create(root));
    ASSERT_NE(display, nullptr);
    Step(10);
    ASSERT_EQ(display->GetState(), 4);
    AdvanceMs(49999);
    Step();
    EXPECT_EQ(display->GetState(), 4);
    AdvanceMs(1);
    Step(2);
    EXPECT_NE(display->GetStatus() & GAME_TASK_FINISHED, 0u);
    display->Kill();
    Step();
}

TEST_F(RankingPagesTest, RatingPictureFollowsTheDipSwitch) {
    const Rating::SInfo info = {90, 19, 15, 4, 5};
    EXPECT_EQ(Rating::TRoot::SceneItemFor(info, 0x00), 4);
    EXPECT_EQ(Rating::TRoot::SceneItemFor(info, 0x04), 5);
    EXPECT_EQ(Rating::TRoot::SceneItemFor(info, 0xFB), 4);
}

TEST_F(RankingPagesTest, RatingNoticeTimesItselfOnceBuilt) {
    LoadBank(90);
    auto* notice = static_cast<Rating::TRoot*>(Rating::TRoot::Create(root));
    ASSERT_NE(notice, nullptr);
    int frames = 0;
    while (!(notice->GetStatus() & GAME_TASK_FINISHED) && frames < 1000) {
        Step();
        ++frames;
    }
    // 60 fade-in, 240 shown, 60 fade-out after the frames that build it.
    EXPECT_GE(frames, 360);
    EXPECT_LE(frames, 366);
    EXPECT_EQ(notice->GetPicture().player != nullptr, true);
    notice->Kill();
    Step();
}

}  // namespace
