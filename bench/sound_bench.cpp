// One period of the sound thread's work at 60 Hz: the effect renderer mixing
// 800 samples (7 blocks of 128) with 32 voices playing, and the ADX decoding
// of 800 samples for each of the two music and voice streams (stereo). The
// counters give the period's cost in microseconds and in percent of the
// 16,667 us period.
#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

#include "platform/adx_codec.h"
#include "platform/cri_audio.h"
#include "tools/sound_writers.h"

namespace {

void BM_SoundThreadPeriod(benchmark::State& state) {
    // Static because the library may call this function several times while it settles the
    // iteration count. Each call builds a fresh heap on the same 32 MiB and destroys it at the
    // end.
    static std::vector<uint8_t> area(32 << 20);
    CriHeap* heap = CriHeap::Create(area.data(), area.size());
    CriSoundRendererBasic* renderer = CriSoundRendererBasic::Create(heap, 48000.0f, 128);
    std::vector<ToolCue> cues;
    for (uint32_t id = 0; id < 32; ++id) {
        ToolCue cue{id, {}};
        // Tones rise from 200 Hz for cue 0 to 1347 Hz for cue 31. Even cues are at 44100 Hz and
        // odd ones at 48000, so half the voices differ from the renderer's rate.
        ToolWriteAdx(ToolMakeTone(200.0 + 37.0 * id, 0.1, 48000 * 5, 1, id % 2 ? 48000 : 44100), 1,
                     id % 2 ? 48000 : 44100, &cue.adx);
        cues.push_back(std::move(cue));
    }
    std::vector<uint8_t> sheetData;
    ToolBuildCueSheet(cues, &sheetData);
    CriAuCueSheet* sheet = CriAuCueSheet::Create(heap, renderer);
    sheet->LoadFromMemory(sheetData.data(), sheetData.size(), "data");
    CriAuObj* object = CriAuObj::Create(heap, renderer, "Tutorial", 20);
    object->AttachCueSheet(sheet);
    CriAuPlayer* player = CriAuPlayer::Create(heap, object);

    std::vector<uint8_t> music;
    ToolWriteAdx(ToolMakeTone(300.0, 0.5, 48000 * 10, 2, 48000), 2, 48000, &music);
    AdxInfo info;
    AdxParseHeader(music.data(), music.size(), &info);
    // Both decoders read the same bytes, but each keeps its own decoding state.
    AdxDecoder* streams[2] = {AdxDecoderCreate(music.data(), music.size()),
                              AdxDecoderCreate(music.data(), music.size())};
    const int32_t framesPerPeriod = 25;  // 800 samples
    // Stopping one period short keeps every read inside the data. With 480,000 samples in blocks
    // of 32 there are 15,000 frames, so the limit is 14,975.
    const int32_t totalFrames = static_cast<int32_t>(info.totalSamples / ADX_BLOCK_SAMPLES) - framesPerPeriod;
    int32_t at = 0;
    std::vector<int16_t> pcm(framesPerPeriod * ADX_BLOCK_SAMPLES * 2);
    std::vector<float> channels(8 * 128);
    // Eight channels of 128 samples in one allocation; channel c starts at sample 128 * c.
    float* pointers[8];
    for (int c = 0; c < 8; ++c) pointers[c] = channels.data() + 128 * c;

    double totalUsec = 0;
    for (auto _ : state) {
        const auto begin = std::chrono::steady_clock::now();
        // Tops the voices up as tones run out, starting again from cue 0. The bound on id ends the
        // loop even if a start adds no voice. This counts towards the period's time.
        if (object->GetNumVoices() < 32) {
            for (uint32_t id = 0; id < 32 && object->GetNumVoices() < 32; ++id) {
                player->SetCue(id);
                player->Start();
            }
        }
        // Whole blocks only: six give 768 samples, too few for 800, so seven are mixed, making
        // 896.
        for (int block = 0; block < 7; ++block) renderer->Render(pointers, 8, 128);
        for (AdxDecoder* stream : streams) {
            // Both streams write to the same pcm buffer, as only the decoding time matters.
            AdxDecoderDecode(stream, music.data() + info.dataOffset + static_cast<size_t>(at) * AdxFrameBytes(2),
                             framesPerPeriod, pcm.data());
        }
        at += framesPerPeriod;
        if (at >= totalFrames) {
            at = 0;
            // ADX predicts each sample from the ones before it, so a jump back to the start needs
            // the history cleared.
            for (AdxDecoder* stream : streams) AdxDecoderReset(stream);
        }
        benchmark::DoNotOptimize(channels.data());
        totalUsec += std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - begin).count();
    }
    const double period = state.iterations() ? totalUsec / static_cast<double>(state.iterations()) : 0;
    state.counters["period_us"] = period;
    // A period of 500 us, for example, gives 3 percent.
    state.counters["share_pct"] = 100.0 * period / 16666.666;
    // Destroyed in reverse order of creation, with the heap last because the sound objects were
    // created on it.
    for (AdxDecoder* stream : streams) AdxDecoderDestroy(stream);
    CriAuPlayer::Destroy(player);
    CriAuObj::Destroy(object);
    CriAuCueSheet::Destroy(sheet);
    CriSoundRendererBasic::Destroy(renderer);
    CriHeap::Destroy(heap);
}
BENCHMARK(BM_SoundThreadPeriod)->Unit(benchmark::kMicrosecond);

}  // namespace
