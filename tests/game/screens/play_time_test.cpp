// The play-time display: the shown digits of a play time, the cap, the
// build that waits for bank 98 and the layout by screen mode.
#include <gtest/gtest.h>

#include "game/screens/play_time.h"
#include "game/stage/game_timer.h"
#include "tests/game/screens/screens_fixture.h"

namespace {

// The fixture puts a game timer under m_Root before any display is made, so a test sets the
// elapsed frames by hand and reads the resulting time from the display.
class PlayTimeTest : public ScreensTest {
protected:
    void SetUp() override {
        ScreensTest::SetUp();
        PlayTimeClear();
        m_Timer = CGameTimer::Create(m_Root);
        ASSERT_NE(m_Timer, nullptr);
    }
    void TearDown() override {
        PlayTimeClear();
        ScreensTest::TearDown();
    }
    // Goes through GetShownTime, the capped value, while GetTime keeps the uncapped one. The text
    // is eight characters and a terminator, so it fits the 16 bytes.
    static std::string Shown(const TCSprPlayTime* t) {
        int32_t d[6];
        TCSprPlayTime::Digits(t->GetShownTime(), d);
        char text[16];
        std::snprintf(text, sizeof text, "%d%d:%d%d.%d%d", d[0], d[1], d[2], d[3], d[4], d[5]);
        return text;
    }
    CGameTimer* m_Timer = nullptr;
};

TEST_F(PlayTimeTest, ShowsMinutesSecondsAndHundredthsCappedAt99_59_99) {
    struct Case {
        float frames;
        const char* shown;
        int32_t time;  // uncapped hundredths
    };
    // Frames count at 60 a second and the hundredths are cut, not rounded: 59 frames are 98.33
    // hundredths and show as 98.
    const Case cases[] = {
        {0.0f, "00:00.00", 0},           {3661.0f, "01:01.01", 6101},  // 61.016... s
        {59.0f, "00:00.98", 98},         {36000.0f, "10:00.00", 60000},
        {359999.0f, "99:59.98", 599998}, {3600000.0f, "99:59.99", 6000000},  // 1000 minutes: the display stops
    };
    ASSERT_NO_FATAL_FAILURE(LoadBanks({98}));
    TCSprPlayTime* t = TCSprPlayTime::Create(m_Root);
    ASSERT_NE(t, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frames);
        m_Timer->SetElapsed(c.frames);
        // The display takes over the new elapsed frames in its own update, so a step must come
        // between setting the timer and reading the digits.
        Step();
        EXPECT_EQ(Shown(t), c.shown);
        EXPECT_EQ(t->GetTime(), c.time);
    }
}

TEST_F(PlayTimeTest, StartsHiddenWithTheTimeAndBuildsOnceBank98IsLoaded) {
    // Set before Create, because the constructor already turns the 120 frames into 200 hundredths;
    // no step runs before that check.
    m_Timer->SetElapsed(120.0f);
    TCSprPlayTime* t = TCSprPlayTime::Create(m_Root);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->GetTime(), 200);  // computed at construction
    EXPECT_EQ(t->IsVisible(), 0);
    Step(3);
    EXPECT_EQ(t->IsBuilt(), 0);  // retried every frame
    // The time follows the play time whether built or shown or not.
    m_Timer->SetElapsed(180.0f);
    Step();
    EXPECT_EQ(t->GetTime(), 300);
    ASSERT_NO_FATAL_FAILURE(LoadBanks({98}));
    Step();
    EXPECT_EQ(t->IsBuilt(), 1);
    t->Show();
    EXPECT_EQ(t->IsVisible(), 1);
    t->Hide();
    EXPECT_EQ(t->IsVisible(), 0);
}

// The mode is set before each Create and the layout is read without a step or a loaded bank. Entry
// 0 of xy is the frame and entries 1 to 6 are the digits. In mode 1 the digits span 50.5 across,
// half of the 101 in mode 7.
TEST_F(PlayTimeTest, TheLayoutFollowsTheScreenMode) {
    struct Case {
        int32_t mode;
        float frame[2];
        float firstDigit[2];
        float lastDigit[2];
    };
    const Case cases[] = {
        {7, {0.0f, 0.0f}, {56.0f, 730.0f}, {157.0f, 730.0f}},
        {1, {0.0f, 48.0f}, {28.0f, 413.0f}, {78.5f, 413.0f}},
    };
    for (const Case& c : cases) {
        AppSetScreenMode(c.mode);
        TCSprPlayTime* t = TCSprPlayTime::Create(m_Root);
        ASSERT_NE(t, nullptr);
        const TCSprPlayTime::SLayout* layout = t->GetLayout();
        EXPECT_FLOAT_EQ(layout->xy[0][0], c.frame[0]);
        EXPECT_FLOAT_EQ(layout->xy[0][1], c.frame[1]);
        EXPECT_FLOAT_EQ(layout->xy[1][0], c.firstDigit[0]);
        EXPECT_FLOAT_EQ(layout->xy[1][1], c.firstDigit[1]);
        EXPECT_FLOAT_EQ(layout->xy[6][0], c.lastDigit[0]);
        EXPECT_FLOAT_EQ(layout->xy[6][1], c.lastDigit[1]);
    }
}

}  // namespace
