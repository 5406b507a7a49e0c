#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace testkit {

// Chooses OpenAL Soft's backend for this process before its first device
// open: the null backend, or the wave writer into wavePath (48 kHz, stereo,
// 16-bit). OpenAL Soft reads its configuration once per process, so the
// first choice holds for the process; later calls return whether it
// matches. The configuration file lives beside wavePath (or in the build's
// test folder for the null backend).
bool UseOpenAlNull();
bool UseOpenAlWave(const std::string& wavePath);
// A backend list that names no real backend: every device open fails.
bool UseOpenAlNoDevice();
// A loopback device in place of a backend (48 kHz, stereo, 16-bit): the
// sources play only as far as the test mixes them with MixOpenAl, so what
// has played is the same on an idle machine and on a busy one.
bool UseOpenAlLoopback();
// Mixes `frames` frames on the current context's loopback device (the mix
// goes nowhere); false without one.
bool MixOpenAl(int32_t frames);

struct WaveData {
    int rate = 0;
    int channels = 0;
    std::vector<float> samples;  // interleaved, -1..1
};
// Reads a 16-bit PCM or 32-bit float WAVE file (the data chunk may still be
// open, its size then comes from the file's length).
bool ReadWave(const std::string& path, WaveData* wave);

// Frequency (Hz) of the strongest bin and its amplitude (of full scale) in
// count samples of one channel from frame start, through a Hann-windowed DFT.
void FindPeak(const WaveData& wave, int channel, size_t start, size_t count, double* hz, double* amplitude);
// Root-mean-square level of one channel over a frame range.
double Rms(const WaveData& wave, int channel, size_t start, size_t count);

// Frames the device of the current OpenAL context has mixed since it was
// opened (its clock), or -1 without a context or the clock extension. With
// the wave backend this is the frame of the recording the next mix writes.
int64_t OpenAlMixedFrames();

}  // namespace testkit
