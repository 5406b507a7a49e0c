/*
 * Checks what a KoApplication holds right after construction and how its Update drives the two
 * overridable hooks. Two tests build an object and read its getters, first from zeros and nulls,
 * then from real values. The last one uses a subclass that logs each hook call, so that both the
 * order and the result can be compared.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "framework/ko_application.h"

namespace {

TEST(ApplicationTest, ZeroArgumentsAndNullTitleGiveDefaults) {
    // A zero size or rate and a null title select the defaults, so 0 by 0 becomes 640 by 480 at
    // 60.
    KoApplication app(nullptr, 0, 0, 0, 0, 0, 0, nullptr);
    EXPECT_TRUE(app.HasTag("BASE"));
    EXPECT_STREQ(app.GetApplicationName(), "Korimo Application Base Sample");
    // "Sample framework" in katakana, Shift-JIS.
    EXPECT_STREQ(app.GetTitle(),
                 "\x83\x54\x83\x93\x83\x76\x83\x8B\x83\x74\x83\x8C\x81\x5B\x83\x80\x83\x8F\x81\x5B\x83\x4E");
    EXPECT_EQ(app.GetWindowWidth(), 640);
    EXPECT_EQ(app.GetWindowHeight(), 480);
    EXPECT_EQ(app.GetModeWidth(), 640);
    EXPECT_EQ(app.GetModeHeight(), 480);
    EXPECT_EQ(app.GetRefreshRate(), 60);
    EXPECT_EQ(app.GetQuit(), 0);
    EXPECT_EQ(app.UsesKeyboardServer(), 1);
    EXPECT_EQ(app.UsesMouseServer(), 1);
    EXPECT_EQ(app.UsesPadServer(), 1);
    EXPECT_EQ(app.UsesFileServer(), 1);
    EXPECT_EQ(app.GetCursorWanted(), 0);
    EXPECT_EQ(app.GetCursorApplied(), 1);
    EXPECT_EQ(app.GetActive(), 1);
    EXPECT_EQ(app.GetDisplay(), nullptr);
    EXPECT_EQ(app.GetWindow(), 0u);
    EXPECT_EQ(app.GetGLXContext(), nullptr);
    EXPECT_EQ(app.GetServersStarted(), 0);
    EXPECT_FALSE(app.GetDisplayTakeover());
}

TEST(ApplicationTest, ArgumentsAreKept) {
    char name[] = "game";
    char* argv[] = {name, nullptr};
    // Window and mode heights differ (768 and 960), so mixing the two up would show.
    KoApplication app("Title", 1280, 768, 1280, 960, 75, 1, argv);
    EXPECT_STREQ(app.GetTitle(), "Title");
    EXPECT_EQ(app.GetWindowWidth(), 1280);
    EXPECT_EQ(app.GetWindowHeight(), 768);
    EXPECT_EQ(app.GetModeWidth(), 1280);
    EXPECT_EQ(app.GetModeHeight(), 960);
    EXPECT_EQ(app.GetRefreshRate(), 75);
    EXPECT_EQ(app.GetArgc(), 1);
    // This compares addresses: the application hands back the caller's own array.
    EXPECT_EQ(app.GetArgv(), argv);
}

// Update runs UpdateBegin, then UpdateEnd only when that succeeded.
class HookApp : public KoApplication {
public:
    HookApp(int begin, int end) : KoApplication(nullptr, 0, 0, 0, 0, 0, 0, nullptr), m_Begin(begin), m_End(end) {}
    int UpdateBegin() override {
        m_Calls += "B";
        return m_Begin;
    }
    int UpdateEnd() override {
        m_Calls += "E";
        return m_End;
    }
    std::string m_Calls;

private:
    int m_Begin;
    int m_End;
};

TEST(ApplicationTest, UpdateRunsBothHooksOnlyWhileTheySucceed) {
    struct Case {
        int begin, end, result;
        const char* calls;
    };
    // A hook succeeds with any nonzero value, but Update itself gives 1: an end result of 7 still
    // yields 1. A begin result of 0 leaves only "B" in the log.
    for (const Case c : {Case{1, 1, 1, "BE"}, Case{1, 7, 1, "BE"}, Case{0, 1, 0, "B"}, Case{1, 0, 0, "BE"}}) {
        HookApp app(c.begin, c.end);
        EXPECT_EQ(app.Update(), c.result) << c.begin << "," << c.end;
        EXPECT_EQ(app.m_Calls, c.calls);
    }
}

}  // namespace
