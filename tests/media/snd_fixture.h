#pragma once

#include <unistd.h>

#include <atomic>
#include <string>
#include <vector>

#include "framework/ko_timer.h"
#include "game/app_frame_timer.h"
#include "game/app_sound_hooks.h"
#include "media/snd_manager.h"
#include "tests/media/sound_fixture.h"
#include "tests/support/audio.h"
#include "tools/sound_writers.h"
#include "tests/support/build_paths.h"

// Fixture of the sound-manager tests: OpenAL Soft's wave backend writing
// into this process's own file, the sound library started as the game does,
// the music and voice archives in the test's data tree, a clock the test
// drives, the sound manager created, and the common sound bank's cue sheet
// (cues 10100 to 10103, 10118 and 10119: one-second tones) loaded.
class SndTest : public SoundLayerTest {
protected:
    static std::string WavePath() {
        return std::string(testkit::TestTmpRoot()) + "/sound-" + std::to_string(getpid()) + ".wav";
    }

    void SetUp() override {
        ASSERT_TRUE(testkit::UseOpenAlWave(WavePath()));
        Now() = 1000000;
        KoClockSetSource([] { return Now().load(); });
        SoundLayerTest::SetUp();
        AppInstallSoundHooks();
        AppCreateFrameTimer();
        WriteData("bgm/bgm.afs", Archive(29, true));
        WriteData("bgm/voice_jp.afs", Archive(1113, false));
        WriteData("bgm/voice_en.afs", Archive(1113, false));
        SndCreate();
        ASSERT_EQ(SndIsStarted(), 1);
        const std::vector<uint8_t> sheet = CommonSheet();
        EXPECT_EQ(SndLoadCueSheet(437, sheet.data(), static_cast<uint32_t>(sheet.size())), -1);
        ASSERT_EQ(SndIsSheetLoaded(0), 1);
        SndUpdate();
        TakePrinted();
    }

    void TearDown() override {
        SndDestroy();
        AppDestroyFrameTimer();
        SoundLayerTest::TearDown();
        KoClockSetSource(nullptr);
    }

    static std::atomic<int64_t>& Now() {
        static std::atomic<int64_t> now{0};
        return now;
    }

    static int32_t Voices() {
        int32_t count = -1;
        SndCountVoices(&count);
        return count;
    }

    // count files; music files are one-second stereo tones at 200 + 50 i Hz
    // (file 0 lasts three seconds),
    // voice files are 64 + 32 i samples of mono tone (i below 8) or 64.
    static std::string Archive(int32_t count, bool music) {
        static std::string cache[2];
        std::string& bytes = cache[music ? 1 : 0];
        if (!bytes.empty()) return bytes;
        std::vector<std::vector<uint8_t>> files(static_cast<size_t>(count));
        for (int32_t i = 0; i < count; ++i) {
            const ToolSamples samples = music ? ToolMakeTone(200.0 + 50.0 * i, 0.5, i == 0 ? 144000 : 48000, 2, 48000)
                                              : ToolMakeTone(600.0, 0.5, i < 8 ? 64 + 32 * i : 64, 1, 48000);
            EXPECT_TRUE(ToolWriteAdx(samples, music ? 2 : 1, 48000, &files[static_cast<size_t>(i)]));
        }
        std::vector<uint8_t> archive;
        EXPECT_TRUE(ToolBuildAfs(files, &archive));
        bytes.assign(archive.begin(), archive.end());
        return bytes;
    }

    static std::vector<uint8_t> CommonSheet(double hz = 1000.0, double amplitude = 0.5) {
        std::vector<ToolCue> cues;
        for (uint32_t id : ToolSampleCueIds(437)) {
            ToolCue cue{id, {}};
            EXPECT_TRUE(ToolWriteAdx(ToolMakeTone(hz, amplitude, 48000, 1, 48000), 1, 48000, &cue.adx));
            cues.push_back(std::move(cue));
        }
        std::vector<uint8_t> sheet;
        EXPECT_TRUE(ToolBuildCueSheet(cues, &sheet));
        return sheet;
    }

    // Runs the background service until stream index is idle or rounds pass.
    static void ServiceUntilIdle(int32_t index, int rounds) {
        for (int i = 0; i < rounds; ++i) {
            ServiceRound();
            const int32_t status = ArAdxGetStatus(index);
            if (status == 0 || status == 5 || status == 6) return;
            usleep(1000);
        }
    }
};
