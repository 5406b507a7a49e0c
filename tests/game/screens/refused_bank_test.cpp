// The result and name entry screens with their bank cut in half: the bank is
// refused with a message naming its file (once, however often it is asked
// for), and every screen that waits for it ends unseen so that the game goes
// on.
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "game/screens/name_entry.h"
#include "game/screens/result_root.h"
#include "game/screens/result_stage_list.h"
#include "tests/game/screens/screen_fixture.h"

namespace {

class RefusedScreenBankTest : public ScreenTest {};

TEST_F(RefusedScreenBankTest, EveryScreenWaitingOnARefusedBankEndsUnseen) {
    struct Case {
        const char* name;
        int32_t bank;
        std::function<ApTask*(ApTask*)> make;  // the screen (after any resource it needs)
        std::function<int()> refused;          // the screen's resource says it is refused
        int frames;                            // the most frames to its end
    };
    const Case cases[] = {
        {"result root", kSampleResultBank,
         [](ApTask* parent) -> ApTask* {
             Result::Create(parent);
             return Result::TRoot::Create(parent);
         },
         [] { return Result::IsRefused(); }, 10},
        {"stage list", kSampleResultBank,
         [](ApTask* parent) -> ApTask* {
             Result::Create(parent);
             return Result::TStageList::Create(parent, Result::SStageListDesc{1, 1, 0});
         },
         [] { return Result::IsRefused(); }, 10},
        // The name entry fades out for 120 frames before it ends.
        {"name entry", kSampleNameEntryBank, [](ApTask* parent) -> ApTask* { return NameEntry::TRoot::Create(parent); },
         [] { return NameEntry::IsRefused(); }, 140},
    };
    // A bank's file refused again is not told again: over the cases that
    // cut the same bank, its message comes once.
    std::string printed;
    TakePrinted();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CutSampleBankInHalf(c.bank);
        ApTask* parent = new CGameTask(m_Root);
        ApTask* screen = c.make(parent);
        ASSERT_NE(screen, nullptr);
        EXPECT_TRUE(StepUntil([&] { return Result::IsFinished(screen); }, c.frames));
        EXPECT_EQ(c.refused(), 1);
        // The message names the bank's file and the bank, once.
        printed += TakePrinted();
        const std::string named = ".bnk\" of bank " + std::to_string(c.bank);
        const size_t first = printed.find(named);
        EXPECT_NE(first, std::string::npos) << printed;
        EXPECT_EQ(printed.find(named, first + 1), std::string::npos) << printed;
        EXPECT_NE(printed.find("refused"), std::string::npos) << printed;
        // Nothing of the screen was shown.
        EXPECT_EQ(Count(SCREEN_CALL_OVERLAY_VISIBLE, 1), 0);
        EXPECT_EQ(CountKind(SCREEN_CALL_CREATE_PLAYER), 0);
        parent->Kill();
        Step(2);
    }
}

}  // namespace
