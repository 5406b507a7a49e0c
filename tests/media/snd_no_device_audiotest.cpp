// Without an audio device the sound manager runs silent, saying so once.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "framework/ko_print.h"
#include "media/snd_manager.h"
#include "tests/support/audio.h"
#include "tools/sound_writers.h"

namespace {

// Runs the sound manager twice from create to destroy on an OpenAL setup without a device, and
// checks that an effect still counts as a voice, that no sound thread runs and that the missing
// device is reported once over both rounds. The debug callback captures nothing, so the printed
// text is gathered in this function's static string, which keeps growing across the rounds.
std::string& Printed() {
    static std::string printed;
    return printed;
}

TEST(SndNoDeviceTest, RunsSilentWithOneMessage) {
    if (!testkit::UseOpenAlNoDevice()) GTEST_SKIP() << "this process already chose an OpenAL backend";
    const KoDebugCallback oldCallback = KoDebugSetCallback([](const char* text) { Printed() += text; });
    const uint32_t oldOutput = KoDebugSetOutput(KO_DEBUG_OUTPUT_CALLBACK);
    // The second round creates the manager anew, so a message printed per create, and not per
    // process, would show up twice in the text.
    for (int round = 0; round < 2; ++round) {
        SndCreate();
        std::vector<ToolCue> cues(1);
        cues[0].cueId = 10118;
        ASSERT_TRUE(ToolWriteAdx(ToolMakeTone(800, 0.5, 4800, 1, 48000), 1, 48000, &cues[0].adx));
        std::vector<uint8_t> sheet;
        ASSERT_TRUE(ToolBuildCueSheet(cues, &sheet));
        SndLoadCueSheet(437, sheet.data(), static_cast<uint32_t>(sheet.size()));
        SndUpdate();
        // Effects still play into the mix; nothing pulls it.
        SndPlaySystemSe(0x80002786u);
        int32_t voices = 0;
        SndCountVoices(&voices);
        EXPECT_EQ(voices, 1);
        EXPECT_EQ(SndIsThreadRunning(), 0);
        SndDestroy();
    }
    KoDebugSetCallback(oldCallback);
    KoDebugSetOutput(oldOutput);
    const std::string message = "No audio output device";
    const size_t first = Printed().find(message);
    ASSERT_NE(first, std::string::npos) << Printed();
    EXPECT_EQ(Printed().find(message, first + 1), std::string::npos) << "said more than once";
}

}  // namespace
