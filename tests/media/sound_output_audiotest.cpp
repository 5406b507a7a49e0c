// What reaches the speakers: OpenAL Soft's wave backend records the mix, and
// the recording is measured.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>
#include <unistd.h>

#include "game/app_frame_timer.h"
#include "media/ar_adx.h"
#include "media/smp_sound_output.h"
#include "platform/monotonic_clock.h"
#include "tests/media/snd_fixture.h"
#include "tests/support/build_paths.h"

namespace {

// Frame of the first sample above the threshold on the channel, or -1.
long Onset(const testkit::WaveData& wave, int channel, float threshold) {
    const size_t frames = wave.samples.size() / wave.channels;
    for (size_t i = 0; i < frames; ++i) {
        if (std::fabs(wave.samples[i * wave.channels + channel]) > threshold) return static_cast<long>(i);
    }
    return -1;
}

// Stops the sound library so that the wave file is complete, and reads it.
testkit::WaveData Recording(const std::string& path) {
    SndDestroy();
    ArServerFinish();
    KoAdxSystemFinish();
    testkit::WaveData wave;
    EXPECT_TRUE(testkit::ReadWave(path, &wave));
    EXPECT_EQ(wave.rate, 48000);
    EXPECT_EQ(wave.channels, 2);
    return wave;
}

// The recording from frame `from` on with every run of at least `gap`
// frames of digital silence (on both channels) taken out. Such a run is no
// part of a tone: it is the device mixing on while the output waits for a
// late refill, after which the sound goes on where it stopped.
testkit::WaveData WithoutGaps(const testkit::WaveData& wave, size_t from, size_t gap) {
    testkit::WaveData out;
    out.rate = wave.rate;
    out.channels = wave.channels;
    const size_t channels = static_cast<size_t>(wave.channels);
    const size_t frames = wave.samples.size() / channels;
    size_t silent = 0;  // silent frames held back before frame i
    for (size_t i = from; i < frames; ++i) {
        const float* frame = &wave.samples[i * channels];
        if (std::all_of(frame, frame + channels, [](float v) { return v == 0.0f; })) {
            ++silent;
            continue;
        }
        if (silent < gap) out.samples.insert(out.samples.end(), silent * channels, 0.0f);
        silent = 0;
        out.samples.insert(out.samples.end(), frame, frame + channels);
    }
    return out;
}

// Waits (at most a minute) until the device has mixed frames more frames;
// with an output, serves it every 2 ms meanwhile, as the sound thread does.
void MixFrames(int64_t frames, SmpSoundOutput* serve = nullptr) {
    const int64_t until = testkit::OpenAlMixedFrames() + frames;
    const int64_t giveUp = PlatformMonotonicUsec() + 60000000;
    while (testkit::OpenAlMixedFrames() < until && PlatformMonotonicUsec() < giveUp) {
        if (serve) serve->ExecServer();
        usleep(2000);
    }
}

TEST_F(SndTest, ToneEffectComesOutAtItsFrequencyAndLevel) {
    // The cue is a 1 kHz tone at half scale; the system player plays at 0.97.
    SndPlaySystemSe(0x80002774u);
    ASSERT_GE(testkit::OpenAlMixedFrames(), 0) << "the device clock cannot be read";
    MixFrames(33600);  // 0.7 s of the mix
    const testkit::WaveData wave = Recording(WavePath());
    const long onset = Onset(wave, 0, 0.05f);
    ASSERT_GE(onset, 0) << "nothing was heard";
    const testkit::WaveData tone = WithoutGaps(wave, static_cast<size_t>(onset), 8);
    ASSERT_GE(tone.samples.size() / 2, 4800u + 4096u) << "the tone was cut short";
    double hz = 0;
    double amplitude = 0;
    testkit::FindPeak(tone, 0, 4800, 4096, &hz, &amplitude);
    EXPECT_NEAR(hz, 1000.0, 48000.0 / 4096);
    // The left source sits fully left: the left channel carries the tone at
    // the player's gain.
    EXPECT_NEAR(amplitude, 0.5 * 0.97, 0.06);
    double rightHz = 0;
    double rightAmplitude = 0;
    testkit::FindPeak(tone, 1, 4800, 4096, &rightHz, &rightAmplitude);
    EXPECT_NEAR(rightHz, 1000.0, 48000.0 / 4096);
    EXPECT_NEAR(rightAmplitude, amplitude, 0.06);
}

TEST_F(SndTest, BgmFadeOutFollowsTheVolumeCurveInTheMix) {
    // 60 frames in steps of 3, one step per update. Each volume is held
    // until the device has mixed kHold frames under it, counted on the
    // device's own clock, so every step is in the recording however the
    // threads were scheduled; its level is measured over exactly the frames
    // mixed after it was set (less the mix that may have been under way)
    // and before the next one. A starved sound thread leaves gaps in the
    // mix, so the hold also lasts until the output has played as much
    // music as the window needs: the buffers it refills were played, and
    // those played before the window are at most its whole queue.
    constexpr int64_t kUnderWay = 3 * 512;  // device periods of 512 frames
    constexpr int64_t kHold = 4800;
    constexpr int64_t kQueued = int64_t{SmpSoundOutput::kBuffers} * SmpSoundOutput::kBufferSamples;
    SmpSoundOutput* output = SmpSoundOutput::GetInstance();
    ASSERT_NE(output, nullptr);
    AppSetFixedFrameDelta(3.0f);
    AppEnableFixedFrameDelta();
    SndPlayBgm(0);
    for (int i = 0; i < 3; ++i) ServiceRound();
    ASSERT_GE(testkit::OpenAlMixedFrames(), 0) << "the device clock cannot be read";
    std::vector<std::pair<int64_t, int64_t>> windows;  // [from, to) frames per volume
    const auto hold = [&windows, output] {
        const int64_t from = testkit::OpenAlMixedFrames() + kUnderWay;
        const int64_t heard = output->GetPlayedFrames() + kUnderWay + kHold + kQueued;
        const int64_t giveUp = PlatformMonotonicUsec() + 60000000;
        while ((testkit::OpenAlMixedFrames() < from + kHold || output->GetPlayedFrames() < heard) &&
               PlatformMonotonicUsec() < giveUp) {
            ServiceRound();
            usleep(2000);
        }
        windows.emplace_back(from, testkit::OpenAlMixedFrames());
    };
    SndUpdate();
    hold();
    SndFadeOutBgm(60.0f);
    for (int k = 1; k <= 20; ++k) {
        SndUpdate();
        hold();
    }
    AppDisableFixedFrameDelta();
    const testkit::WaveData wave = Recording(WavePath());
    ASSERT_LE(static_cast<size_t>(windows.back().second), wave.samples.size() / 2);

    // The level of a window over whole periods of the 200 Hz tone. Periods
    // that hold a run of digital silence are left out: the device mixes on while the stream
    // waits for a late refill, and that gap is no volume of the fade.
    constexpr size_t kPeriod = 240;
    const auto level = [&wave](std::pair<int64_t, int64_t> window, bool skipGaps, size_t* periods) {
        double sum = 0;
        *periods = 0;
        for (size_t at = static_cast<size_t>(window.first); at + kPeriod <= static_cast<size_t>(window.second);
             at += kPeriod) {
            size_t run = 0;
            bool gap = false;
            for (size_t i = at; i < at + kPeriod && !gap; ++i) {
                run = wave.samples[i * 2] == 0.0f ? run + 1 : 0;
                gap = run >= 8;
            }
            if (gap && skipGaps) continue;
            const double rms = testkit::Rms(wave, 0, at, kPeriod);
            sum += rms * rms;
            ++*periods;
        }
        return *periods ? std::sqrt(sum / static_cast<double>(*periods)) : 0.0;
    };
    size_t periods = 0;
    const double full = level(windows[0], true, &periods);
    ASSERT_GE(periods, 10u) << "the music was not heard";
    ASSERT_GT(full, 0.1);
    for (int k = 1; k < 20; ++k) {
        // Volume after step k: 0.97 x (60 - 3k) / 60 on the 0-to-1 scale.
        const int32_t out = ArAdxVolumeToOut(0.97f * (60 - 3 * k) / 60, 0, -960);
        const double expected = std::pow(10.0, out / 200.0) / std::pow(10.0, ArAdxVolumeToOut(0.97f, 0, -960) / 200.0);
        SCOPED_TRACE(testing::Message() << "step " << k << " out " << out);
        if (expected > 0.01) {
            const double measured = level(windows[static_cast<size_t>(k)], true, &periods) / full;
            ASSERT_GE(periods, 10u) << "the step was not heard";
            EXPECT_NEAR(20 * std::log10(measured), 20 * std::log10(expected), 0.5);
        } else {
            EXPECT_LT(level(windows[static_cast<size_t>(k)], false, &periods) / full, 0.02);
        }
    }
    // The last step leaves the music running silent.
    EXPECT_LT(level(windows[20], false, &periods), full * 0.001);
}

}  // namespace

namespace {

struct PullLog {
    int calls = 0;
    int32_t give = 128;
    float value = 0.25f;
};

int32_t Pull(void* user, int32_t channelCount, float* const* channels, int32_t count) {
    PullLog* log = static_cast<PullLog*>(user);
    ++log->calls;
    EXPECT_EQ(channelCount, 8);
    EXPECT_EQ(count, 128);
    const int32_t n = std::min(log->give, count);
    for (int32_t c = 0; c < 2; ++c) {
        for (int32_t i = 0; i < n; ++i) channels[c][i] = log->value;
    }
    return n;
}

// Mixes the loopback device in short steps until both sources have played
// at least two buffers (at most the whole queue's worth, the sources then
// having run dry): how far they have played is the test's doing.
int32_t MixUntilPlayed(const SmpSoundOutput* output) {
    constexpr int32_t kStep = 32;
    for (int32_t mixed = 0; mixed < SmpSoundOutput::kBuffers * SmpSoundOutput::kBufferSamples; mixed += kStep) {
        if (output->QueryProcessed() >= 2) break;
        if (!testkit::MixOpenAl(kStep)) return -1;
    }
    return output->QueryProcessed();
}

TEST(SmpSoundOutputAudioTest, RingRendersAheadAndAStopEmptiesIt) {
    // The device plays only what the test mixes: the sources cannot run dry
    // (and so need more than the ring holds) while the test is not looking.
    ASSERT_TRUE(testkit::UseOpenAlLoopback());
    SmpSoundOutput* output = SmpSoundOutput::GetInstance();
    ASSERT_NE(output, nullptr);
    EXPECT_EQ(SmpSoundOutput::GetInstance(), output);
    PullLog log;
    output->ExecServer();  // no callback: nothing
    EXPECT_EQ(log.calls, 0);
    output->SetCallback(Pull, &log);
    EXPECT_EQ(output->Start(), 0);
    // First run: nothing played yet, so nothing to refill; 4 blocks ahead.
    output->ExecServer();
    EXPECT_EQ(output->GetFilledBlocks(), 4);
    EXPECT_EQ(log.calls, 4);
    const int64_t played = output->GetPlayedFrames();
    output->ExecServer();
    output->ExecServer();
    EXPECT_EQ(output->GetFilledBlocks(), 8);  // a full ring takes no more
    EXPECT_EQ(log.calls, 8);
    // Played buffers are refilled from the ring (two blocks each), then
    // rendered ahead again until the ring is full.
    ASSERT_EQ(MixUntilPlayed(output), 2);
    EXPECT_EQ(output->GetPlayedFrames(), played);  // played, not refilled yet
    output->ExecServer();
    // The two refilled buffers count as heard.
    EXPECT_EQ(output->GetPlayedFrames(), played + 2 * SmpSoundOutput::kBufferSamples);
    EXPECT_EQ(output->GetDirectPulls(), 0);
    EXPECT_EQ(output->GetFilledBlocks(), 8);
    EXPECT_EQ(log.calls, 12);

    output->Stop();
    output->ExecServer();
    EXPECT_EQ(output->GetFilledBlocks(), 0);
    const int calls = log.calls;
    output->ExecServer();
    EXPECT_EQ(log.calls, calls);
    // Started again from an empty ring: played buffers are pulled directly.
    output->Start();
    ASSERT_EQ(MixUntilPlayed(output), 2);
    output->ExecServer();
    EXPECT_EQ(output->GetDirectPulls(), 4);
    output->Stop();
    output->SetCallback(nullptr, nullptr);
    output->Close();
}

// Every block the renderer gives is one step louder than the one before, so
// the recording tells which block it is hearing.
int32_t g_Blocks = 0;
int32_t RisingBlocks(void*, int32_t channels, float* const* out, int32_t count) {
    const float level = static_cast<float>(++g_Blocks) / 2048.0f;
    for (int32_t c = 0; c < channels; ++c) std::fill(out[c], out[c] + count, level);
    return count;
}

float MedianLevel(const testkit::WaveData& wave, size_t from, size_t to) {
    std::vector<float> levels;
    for (size_t i = from; i < to; ++i) levels.push_back(std::fabs(wave.samples[i * 2]));
    std::nth_element(levels.begin(), levels.begin() + levels.size() / 2, levels.end());
    return levels[levels.size() / 2];
}

// Playing a stopped OpenAL source starts its whole queue again: a source
// started again before its played buffers were refilled would repeat the
// blocks already heard (a jump back in the sound each time the sound thread
// came late). After the gap the sound goes on with blocks not heard yet.
TEST(SmpSoundOutputAudioTest, ASourceThatRanDryGoesOnWithNewBlocks) {
    const std::string path = std::string(testkit::TestTmpRoot()) + "/sound-" + std::to_string(getpid()) + ".wav";
    ASSERT_TRUE(testkit::UseOpenAlWave(path));
    SmpSoundOutput* output = SmpSoundOutput::GetInstance();
    ASSERT_NE(output, nullptr);
    output->SetCallback(RisingBlocks, nullptr);
    output->Start();
    ASSERT_GE(testkit::OpenAlMixedFrames(), 0) << "the device clock cannot be read";
    MixFrames(14400, output);
    // Ten buffers of 256 samples are 2,560 frames: a fifth of a second
    // without service runs the queue dry.
    MixFrames(9600);
    MixFrames(14400, output);
    output->Stop();
    output->ExecServer();
    output->SetCallback(nullptr, nullptr);
    output->Close();
    testkit::WaveData wave;
    ASSERT_TRUE(testkit::ReadWave(path, &wave));
    ASSERT_EQ(wave.channels, 2);
    const size_t frames = wave.samples.size() / 2;
    // The gap: the longest run of silence between the first sound and the
    // last. The device mixes on after the stop until it is closed, and on a
    // busy machine that silence can outlast the gap.
    size_t onset = 0;
    while (onset < frames && std::fabs(wave.samples[onset * 2]) < 1e-3f) ++onset;
    size_t last = frames;
    while (last > onset && std::fabs(wave.samples[(last - 1) * 2]) < 1e-3f) --last;
    size_t gapStart = 0, gapEnd = 0;
    for (size_t i = onset, run = 0; i < last; ++i) {
        run = std::fabs(wave.samples[i * 2]) < 1e-4f ? run + 1 : 0;
        if (run > gapEnd - gapStart) {
            gapStart = i + 1 - run;
            gapEnd = i + 1;
        }
    }
    ASSERT_GT(gapEnd - gapStart, 2560u) << "the queue never ran dry";
    ASSERT_GT(gapStart, onset + 512);
    ASSERT_LT(gapEnd + 512, last) << "nothing was heard after the gap";
    const float before = MedianLevel(wave, gapStart - 384, gapStart - 128);
    const float after = MedianLevel(wave, gapEnd + 128, gapEnd + 384);
    EXPECT_GT(after, before) << "blocks heard before the gap were played again";
}

}  // namespace
