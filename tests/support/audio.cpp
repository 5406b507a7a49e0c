/*
 * Chooses the OpenAL Soft driver a test process runs on, then renders, reads back and measures
 * what was mixed. Each UseOpenAl function goes through Choose, which writes a config file and
 * points ALSOFT_CONF at it, so it has to run before OpenAL reads its configuration. A process
 * keeps its first choice. With the loopback driver the test pulls samples through MixOpenAl; with
 * the wave driver it loads the recording with ReadWave and hands it to FindPeak or Rms.
 */
#include "tests/support/audio.h"

#include <AL/alc.h>
#include <AL/alext.h>

#include <cmath>
#include <complex>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <algorithm>
#include <unistd.h>

#include "platform/al_device.h"
#include "tests/support/temp_dirs.h"
#include "tests/support/build_paths.h"

namespace testkit {

namespace {

// The key of the driver chosen for this process; empty until a choice has succeeded.
std::string& Chosen() {
    static std::string chosen;
    return chosen;
}

// Asking again for the same key succeeds without writing anything, and asking for another one
// fails. The key is stored last, so a config file that could not be written leaves the choice
// open.
bool Choose(const std::string& key, const std::string& config, const std::string& configPath) {
    if (!Chosen().empty()) return Chosen() == key;
    if (!WriteFile(configPath, config)) return false;
    setenv("ALSOFT_CONF", configPath.c_str(), 1);
    // The environment's driver list would override the file's.
    unsetenv("ALSOFT_DRIVERS");
    Chosen() = key;
    return true;
}

// The top byte is widened before its shift, since a byte of 0x80 or more shifted by 24 does not
// fit an int.
uint32_t Le32(const unsigned char* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }
uint16_t Le16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

}  // namespace

bool UseOpenAlNull() {
    // The process id keeps test processes running side by side from overwriting each other's
    // config.
    const std::string path = std::string(testkit::TestTmpRoot()) + "/alsoft-null-" + std::to_string(getpid()) + ".conf";
    return Choose("null", "[general]\ndrivers=null\n", path);
}

bool UseOpenAlNoDevice() {
    const std::string path = std::string(testkit::TestTmpRoot()) + "/alsoft-none-" + std::to_string(getpid()) + ".conf";
    // No driver has this name, so there is no device to open.
    return Choose("none", "[general]\ndrivers=no-such-backend\n", path);
}

bool UseOpenAlLoopback() {
    const std::string path =
        std::string(testkit::TestTmpRoot()) + "/alsoft-loopback-" + std::to_string(getpid()) + ".conf";
    // The config equals the null one but the key differs, so the two cannot be mixed in one
    // process. The loopback switch is reached only if the choice holds.
    return Choose("loopback", "[general]\ndrivers=null\n", path) && AlDeviceUseLoopback(true);
}

bool MixOpenAl(int32_t frames) {
    ALCcontext* context = alcGetCurrentContext();
    ALCdevice* device = context ? alcGetContextsDevice(context) : nullptr;
    if (!device || frames < 0) return false;
    auto render = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(device, "alcRenderSamplesSOFT"));
    if (!render) return false;
    // Two 16-bit samples a frame: the loopback device must have been opened as 16-bit stereo for
    // the buffer to fit.
    std::vector<int16_t> mix(static_cast<size_t>(frames) * 2);
    // Clears an older error, so that the check below reports on this render alone.
    alcGetError(device);
    render(device, mix.data(), frames);
    return alcGetError(device) == ALC_NO_ERROR;
}

bool UseOpenAlWave(const std::string& wavePath) {
    // No dither: the device's silent periods, mixed while a late refill is
    // awaited, must record as digital silence, which the measurements take
    // out of a tone; dithered to int16 they read as noise a bit deep.
    const std::string config =
        "[general]\ndrivers=wave\nfrequency=48000\nchannels=stereo\nsample-type=int16\n"
        "dither=false\nperiod_size=512\n[wave]\nfile=" +
        wavePath + "\n";
    // The path is part of the key: a second recording to another file in the same process is
    // refused.
    return Choose("wave:" + wavePath, config, wavePath + ".conf");
}

bool ReadWave(const std::string& path, WaveData* wave) {
    std::string bytes;
    if (!ReadFile(path, &bytes) || bytes.size() < 12) return false;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(bytes.data());
    if (std::memcmp(p, "RIFF", 4) != 0 || std::memcmp(p + 8, "WAVE", 4) != 0) return false;
    size_t at = 12;
    int format = 0, bits = 0;
    while (at + 8 <= bytes.size()) {
        const uint32_t size = Le32(p + at + 4);
        // The format fields read here end 16 bytes into the chunk, 24 with its header.
        if (std::memcmp(p + at, "fmt ", 4) == 0 && at + 24 <= bytes.size()) {
            format = Le16(p + at + 8);
            wave->channels = Le16(p + at + 10);
            wave->rate = static_cast<int>(Le32(p + at + 12));
            bits = Le16(p + at + 22);
        } else if (std::memcmp(p + at, "data", 4) == 0) {
            const size_t begin = at + 8;
            // A size of 0 or one that runs past the file means the data goes on to the end of the
            // file.
            const size_t end = size == 0 || begin + size > bytes.size() ? bytes.size() : begin + size;
            wave->samples.clear();
            // The format chunk has to come before the data; otherwise bits is still 0 and the file
            // is refused.
            if (bits == 16) {
                for (size_t i = begin; i + 2 <= end; i += 2) {
                    wave->samples.push_back(static_cast<int16_t>(Le16(p + i)) / 32768.0f);
                }
            } else if (bits == 32 && (format == 3 || format == 0xFFFE)) {
                for (size_t i = begin; i + 4 <= end; i += 4) {
                    float v;
                    std::memcpy(&v, p + i, 4);
                    wave->samples.push_back(v);
                }
            } else {
                return false;
            }
            return wave->channels > 0;
        }
        // Chunks are padded to an even length: one of 5 bytes takes 8 + 5 + 1 = 14.
        at += 8 + size + (size & 1);
    }
    return false;
}

// Windows the range, then takes the strongest bin of a plain DFT. The result is as fine as rate /
// count: 4800 frames at 48000 Hz give steps of 10 Hz. Both results stay 0 if the range does not
// fit the recording.
void FindPeak(const WaveData& wave, int channel, size_t start, size_t count, double* hz, double* amplitude) {
    *hz = 0;
    *amplitude = 0;
    const size_t frames = wave.samples.size() / wave.channels;
    if (start + count > frames || count < 2) return;
    std::vector<double> x(count);
    // The window lowers the peak by its own sum, so dividing by that sum at the end gives back the
    // tone's amplitude.
    double windowSum = 0;
    for (size_t i = 0; i < count; ++i) {
        const double w = 0.5 - 0.5 * std::cos(2 * M_PI * i / (count - 1));
        windowSum += w;
        x[i] = w * wave.samples[(start + i) * wave.channels + channel];
    }
    // A plain DFT over the audible bins; the counts here are small.
    double best = 0;
    size_t bestBin = 0;
    // Starts at 1 to leave out the constant part of the signal.
    for (size_t k = 1; k < count / 2; ++k) {
        std::complex<double> sum = 0;
        const double step = -2 * M_PI * k / count;
        for (size_t i = 0; i < count; ++i) sum += x[i] * std::polar(1.0, step * i);
        if (std::abs(sum) > best) {
            best = std::abs(sum);
            bestBin = k;
        }
    }
    *hz = static_cast<double>(bestBin) * wave.rate / count;
    *amplitude = 2 * best / windowSum;
}

// Unlike FindPeak, this shortens a range that runs past the end and measures what is there.
double Rms(const WaveData& wave, int channel, size_t start, size_t count) {
    const size_t frames = wave.samples.size() / wave.channels;
    if (start >= frames || count == 0) return 0;
    count = std::min(count, frames - start);
    double sum = 0;
    for (size_t i = 0; i < count; ++i) {
        const double v = wave.samples[(start + i) * wave.channels + channel];
        sum += v * v;
    }
    return std::sqrt(sum / count);
}

// Turns the device clock into frames, or gives -1 without a current device, the clock extension or
// a usable rate.
int64_t OpenAlMixedFrames() {
    ALCcontext* context = alcGetCurrentContext();
    ALCdevice* device = context ? alcGetContextsDevice(context) : nullptr;
    if (!device || !alcIsExtensionPresent(device, "ALC_SOFT_device_clock")) return -1;
    auto get = reinterpret_cast<LPALCGETINTEGER64VSOFT>(alcGetProcAddress(device, "alcGetInteger64vSOFT"));
    ALCint rate = 0;
    alcGetIntegerv(device, ALC_FREQUENCY, 1, &rate);
    if (!get || rate <= 0) return -1;
    ALCint64SOFT nanoseconds = 0;
    get(device, ALC_DEVICE_CLOCK_SOFT, 1, &nanoseconds);
    // Rounded: the clock is kept in whole nanoseconds.
    return (static_cast<int64_t>(nanoseconds) * rate + 500000000) / 1000000000;
}

}  // namespace testkit
