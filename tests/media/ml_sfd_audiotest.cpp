// Movie sound as it reaches the speakers: OpenAL Soft's wave backend records
// the mix while a movie's tone plays under the movie task's volume levels.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "media/ml_sfd.h"
#include "media/ml_sfd_player.h"
#include "platform/monotonic_clock.h"
#include "tests/media/sound_fixture.h"
#include "tests/support/audio.h"
#include "tools/movie_writer.h"
#include "tests/support/build_paths.h"

namespace {

std::string WavePath() { return std::string(testkit::TestTmpRoot()) + "/movie-" + std::to_string(getpid()) + ".wav"; }

class MovieSoundTest : public SoundLayerTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(testkit::UseOpenAlWave(WavePath()));
        SoundLayerTest::SetUp();
        ASSERT_EQ(MlSfdSystemCreate(60.0f, 1), 1);
    }
    void TearDown() override {
        MlSfdSystemDestroy();
        SoundLayerTest::TearDown();
    }
    // One game frame's worth of the movie layer and the service rounds.
    static void Step() {
        MlSfdSystemUpdate();
        for (int i = 0; i < 6; ++i) ServiceRound();
        usleep(2000);
    }
};

// The strongest amplitude of the 1 kHz tone over the blocks of a window, so
// that a late refill's gap in one block does not lower the level.
double ToneLevel(const testkit::WaveData& wave, int64_t from, int64_t to) {
    double best = 0;
    for (int64_t at = from; at + 4096 <= to; at += 2048) {
        double hz = 0;
        double amplitude = 0;
        testkit::FindPeak(wave, 0, static_cast<size_t>(at), 4096, &hz, &amplitude);
        if (std::fabs(hz - 1000.0) < 48000.0 / 4096 * 2) best = std::max(best, amplitude);
    }
    return best;
}

TEST_F(MovieSoundTest, VolumeLevelsGiveTheirAttenuation) {
    ToolMovieOptions o;
    o.width = 160;
    o.height = 128;
    // Ten seconds: the movie's clock runs on while a busy machine is slow
    // to step through the five windows.
    o.frames = 600;
    o.audioRate = 48000;
    o.audioChannels = 2;
    o.toneHz = 1000.0;
    o.toneAmplitude = 0.5;
    std::vector<uint8_t> movie;
    ASSERT_TRUE(ToolWriteMovie(o, &movie));
    auto* p = new MlSfdPlayer(movie.data(), static_cast<int32_t>(movie.size()));
    ASSERT_EQ(p->Prepare(), 1);
    MlSfdSystemUpdate();
    const MlSfdStartParam start{31457280, 5, 1, 17, 4, 0, 0, 0, 0, 0};
    ASSERT_EQ(p->Start(&start, 0), 1);
    ASSERT_GE(testkit::OpenAlMixedFrames(), 0) << "the device clock cannot be read";
    // The movie task's levels 0 to 4.
    const int32_t kVolumes[5] = {0, -60, -120, -150, -960};
    constexpr int64_t kUnderWay = 3 * 512;
    constexpr int64_t kHold = 12000;
    // The source plays once the first picture is taken; on a busy machine the
    // decoder's first frames can take a while.
    const int64_t giveUpFirst = PlatformMonotonicUsec() + 30000000;
    while (!p->HasFrame() && PlatformMonotonicUsec() < giveUpFirst) Step();
    ASSERT_TRUE(p->HasFrame()) << "no picture came";
    for (int i = 0; i < 30; ++i) Step();  // the sound under way
    std::vector<std::pair<int64_t, int64_t>> windows;
    for (int32_t volume : kVolumes) {
        p->SetVolume(volume);
        const int64_t from = testkit::OpenAlMixedFrames() + kUnderWay;
        const int64_t giveUp = PlatformMonotonicUsec() + 30000000;
        while (testkit::OpenAlMixedFrames() < from + kHold && PlatformMonotonicUsec() < giveUp) Step();
        windows.emplace_back(from, testkit::OpenAlMixedFrames());
    }
    // The recording is complete once the device closes: the player goes,
    // then the stream library.
    p->Release();
    MlSfdSystemUpdate();
    ArServerFinish();
    KoAdxSystemFinish();
    testkit::WaveData wave;
    ASSERT_TRUE(testkit::ReadWave(WavePath(), &wave));
    ASSERT_LE(static_cast<size_t>(windows.back().second), wave.samples.size() / wave.channels);
    const double full = ToneLevel(wave, windows[0].first, windows[0].second);
    ASSERT_GT(full, 0.2) << "the tone was not heard";
    const double kDb[4] = {0.0, -6.0, -12.0, -15.0};
    for (int i = 1; i < 4; ++i) {
        const double level = ToneLevel(wave, windows[i].first, windows[i].second);
        ASSERT_GT(level, 0.0) << i;
        EXPECT_NEAR(20.0 * std::log10(level / full), kDb[i], 0.5) << i;
    }
    EXPECT_LT(testkit::Rms(wave, 0, static_cast<size_t>(windows[4].first),
                           static_cast<size_t>(windows[4].second - windows[4].first)),
              1e-4);
}

}  // namespace
