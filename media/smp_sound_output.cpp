/*
 * Plays pulled float audio through two mono OpenAL sources, one placed left and one right, each
 * with its own queue of 16-bit buffers. A client sets a callback and calls Start, and ExecServer
 * must then run repeatedly: it swaps played buffers for fresh ones, restarts sources that ran dry
 * and pulls blocks ahead into a ring. FillHalf takes samples from that ring and calls the callback
 * directly when the ring has none. Stop only lowers a flag that ExecServer acts on, while Close
 * gives back the OpenAL objects, sample memory and device.
 */
#include "media/smp_sound_output.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/al_device.h"

namespace {

SmpSoundOutput* g_Output = nullptr;

}  // namespace

// Creation is retried on each call until it succeeds, so null means the device or its buffers
// could not be set up this time. After Close, the next call builds the output again on the same
// object.
SmpSoundOutput* SmpSoundOutput::GetInstance() {
    if (!g_Output) g_Output = new SmpSoundOutput;
    if (g_Output->m_Created) return g_Output;
    return g_Output->Create() ? g_Output : nullptr;
}

int32_t SmpSoundOutput::CheckAlError(const char* context) {
    // Reading the error also clears it, so a check answers for every OpenAL call since the
    // previous read.
    const ALenum error = alGetError();
    if (error == AL_NO_ERROR) return 0;
    std::printf("SmpSoundOutput::OpenAL error[%d]. %s\n", error, context);
    return 1;
}

// A negative count means that side gave no answer, and the other side decides alone: (-1, 3) gives
// 3, (6, 2) gives 2, (-1, -1) gives -1. The cap of 4 bounds the work of one pass.
int32_t SmpSoundOutput::RefillCount(int32_t left, int32_t right) {
    int32_t count;
    if (left < 0 && right < 0) {
        count = -1;
    } else if (left < 0) {
        count = right;
    } else if (right < 0) {
        count = left;
    } else {
        count = std::min(left, right);
    }
    return std::min(count, 4);
}

// Full scale is clipped at both ends; values between are truncated toward zero, so 0.5 gives
// 16383.
int16_t SmpSoundOutput::ToSample(float value) {
    if (value > 1.0f) return 32767;
    if (value <= -1.0f) return -32768;
    return static_cast<int16_t>(value * 32767.0f);
}

void SmpSoundOutput::ResetRing() {
    std::fill(m_RingCounts, m_RingCounts + kRing, 0);
    m_Write = m_Read = m_Filled = 0;
    m_DirectPulls = 0;
}

bool SmpSoundOutput::Create() {
    // The OpenAL device stands for the run time the output starts here.
    m_DeviceHeld = true;
    if (!AlDeviceAcquire()) {
        AlDeviceRelease();
        m_DeviceHeld = false;
        return false;
    }
    // Drops any error left by earlier calls, which the first check below would otherwise report as
    // a failed source.
    alGetError();
    m_Format = AL_FORMAT_MONO16;
    m_ChannelCount = 1;
    m_Frequency = kRate;
    m_SamplesPerBuffer = kBufferSamples;
    m_BytesPerBuffer = kBufferSamples * 2;
    m_Left = static_cast<int16_t*>(std::calloc(1, 512));
    m_Right = static_cast<int16_t*>(std::calloc(1, 512));
    if (!m_Left || !m_Right) {
        std::printf("Can not allocate memory.\n");
        std::free(m_Left);
        std::free(m_Right);
        m_Left = m_Right = nullptr;
        AlDeviceRelease();
        m_DeviceHeld = false;
        return false;
    }
    ResetRing();
    bool ok = true;
    alGenSources(2, m_Sources);
    if (CheckAlError("Can not create source.")) ok = false;
    int16_t* memories[2] = {m_Left, m_Right};
    for (int32_t side = 0; side < 2 && ok; ++side) {
        alGenBuffers(kBuffers, m_BufferNames[side]);
        if (CheckAlError("Can not create buffer.")) {
            ok = false;
            break;
        }
        for (int32_t i = 0; i < kBuffers && ok; ++i) {
            // OpenAL copies the data, so one zeroed block can fill every buffer of a side; the
            // queue starts out as silence.
            alBufferData(m_BufferNames[side][i], m_Format, memories[side], m_BytesPerBuffer, m_Frequency);
            if (CheckAlError("Failed to copy data.")) ok = false;
        }
        if (!ok) break;
        alSourceQueueBuffers(m_Sources[side], kBuffers, m_BufferNames[side]);
        if (CheckAlError("Failed to queue buffer.")) ok = false;
    }
    if (!ok) {
        for (int32_t side = 0; side < 2; ++side) {
            if (alIsBuffer(m_BufferNames[side][0])) alDeleteBuffers(kBuffers, m_BufferNames[side]);
            if (alIsSource(m_Sources[side])) alDeleteSources(1, &m_Sources[side]);
        }
        std::free(m_Left);
        std::free(m_Right);
        m_Left = m_Right = nullptr;
        std::memset(m_BufferNames, 0, sizeof m_BufferNames);
        std::memset(m_Sources, 0, sizeof m_Sources);
        alGetError();
        AlDeviceRelease();
        m_DeviceHeld = false;
        return false;
    }
    alListener3f(AL_POSITION, 0.0f, 0.0f, 0.0f);
    // Only mono buffers are positioned by OpenAL, which is why stereo is made from two mono
    // sources on either side of the listener.
    alSource3f(m_Sources[0], AL_POSITION, -1.0f, 0.0f, 0.0f);
    alSource3f(m_Sources[1], AL_POSITION, 1.0f, 0.0f, 0.0f);
    m_Created = 1;
    return true;
}

int32_t SmpSoundOutput::QueryProcessed() const {
    if (!m_Created) return 0;
    ALint processed[2] = {0, 0};
    alGetSourcei(m_Sources[0], AL_BUFFERS_PROCESSED, &processed[0]);
    alGetSourcei(m_Sources[1], AL_BUFFERS_PROCESSED, &processed[1]);
    return std::max(RefillCount(processed[0], processed[1]), 0);
}

void SmpSoundOutput::SetCallback(SmpPullCallback callback, void* userData) {
    m_Callback = callback;
    m_UserData = userData;
}

int32_t SmpSoundOutput::Start() {
    alSourcePlay(m_Sources[0]);
    CheckAlError("SmpSoundOutput::Start");
    alSourcePlay(m_Sources[1]);
    const int32_t result = CheckAlError("SmpSoundOutput::Start");
    // Set even when a source reported an error, so ExecServer keeps serving the queues.
    m_Running = 1;
    return result;
}

// The sources keep playing until the next ExecServer, which stops them and empties the ring.
void SmpSoundOutput::Stop() { m_Running = 0; }

// A full ring returns 0 without calling the callback. A block for which the callback gave 0 still
// takes a slot, and FillHalf later replaces it with a direct pull.
int32_t SmpSoundOutput::RingWrite() {
    if (m_Filled == kRing) return 0;
    float* channels[kChannels];
    for (int32_t c = 0; c < kChannels; ++c) channels[c] = m_Ring[m_Write][c];
    const int32_t count = m_Callback(m_UserData, kChannels, channels, kBlock);
    m_RingCounts[m_Write] = count;
    ++m_Filled;
    m_Write = (m_Write + 1) % kRing;
    return count;
}

int32_t SmpSoundOutput::RingRead(float** channels) {
    if (m_Filled == 0) {
        for (int32_t c = 0; c < kChannels; ++c) channels[c] = nullptr;
        return 0;
    }
    // These point into the ring slot itself, so the samples must be used before RingWrite comes
    // round to it again.
    for (int32_t c = 0; c < kChannels; ++c) channels[c] = m_Ring[m_Read][c];
    const int32_t count = m_RingCounts[m_Read];
    --m_Filled;
    m_Read = (m_Read + 1) % kRing;
    return count;
}

void SmpSoundOutput::FillHalf(int32_t half) {
    float* channels[kChannels];
    int32_t count = RingRead(channels);
    if (count == 0) {
        for (int32_t c = 0; c < kChannels; ++c) channels[c] = m_Scratch[c];
        count = m_Callback(m_UserData, kChannels, channels, kBlock);
        ++m_DirectPulls;
    }
    // The count comes from the callback; limiting it keeps the writes inside this half of the
    // buffer.
    count = std::clamp(count, 0, static_cast<int32_t>(kBlock));
    int16_t* left = m_Left + half * kBlock;
    int16_t* right = m_Right + half * kBlock;
    for (int32_t i = 0; i < count; ++i) {
        left[i] = ToSample(channels[0][i]);
        right[i] = ToSample(channels[1][i]);
    }
}

void SmpSoundOutput::ExecServer() {
    if (!m_Created) return;
    if (!m_Running) {
        alSourceStop(m_Sources[0]);
        alSourceStop(m_Sources[1]);
        ResetRing();
        return;
    }
    if (!m_Callback) return;
    ALint state = 0;
    alGetSourcei(m_Sources[0], AL_SOURCE_STATE, &state);
    if (CheckAlError("Failed to get source status.")) return;
    // Starting at -1 lets RefillCount tell a query that wrote nothing from a true count of zero.
    ALint processed[2] = {-1, -1};
    alGetSourcei(m_Sources[0], AL_BUFFERS_PROCESSED, &processed[0]);
    CheckAlError("Failed to processed buffers.");
    alGetSourcei(m_Sources[1], AL_BUFFERS_PROCESSED, &processed[1]);
    CheckAlError("Failed to processed buffers.");
    int32_t refill = RefillCount(processed[0], processed[1]);
    // Playing a stopped source starts its whole queue again from its head:
    // a source that ran dry gets every played buffer refilled before it
    // starts, or it would repeat blocks already heard.
    if (state == AL_STOPPED && processed[0] >= 0 && processed[1] >= 0)
        refill = std::min({processed[0], processed[1], kBuffers});
    m_DirectPulls = 0;
    for (int32_t n = 0; n < refill; ++n) {
        ALuint buffers[2] = {0, 0};
        // One buffer leaves and rejoins each queue per turn, which keeps left and right in step.
        alSourceUnqueueBuffers(m_Sources[0], 1, &buffers[0]);
        CheckAlError("Failed to unqueue buffers.");
        alSourceUnqueueBuffers(m_Sources[1], 1, &buffers[1]);
        CheckAlError("Failed to unqueue buffers.");
        FillHalf(0);
        FillHalf(1);
        alBufferData(buffers[0], m_Format, m_Left, m_BytesPerBuffer, m_Frequency);
        alSourceQueueBuffers(m_Sources[0], 1, &buffers[0]);
        alBufferData(buffers[1], m_Format, m_Right, m_BytesPerBuffer, m_Frequency);
        alSourceQueueBuffers(m_Sources[1], 1, &buffers[1]);
        CheckAlError("Failed to set queue buffers.");
    }
    // Counts frames per channel, not single samples of both sides. Relaxed order suffices for a
    // plain running total.
    if (refill > 0) m_PlayedFrames.fetch_add(int64_t{refill} * m_SamplesPerBuffer, std::memory_order_relaxed);
    if (state == AL_STOPPED) Start();
    // Blocks pulled directly during the refill reduce the read-ahead, evening out callback work
    // per pass: 0 direct pulls allow four ring writes, 3 allow three, 8 allow none.
    for (int32_t limit = 2; limit <= 8; limit += 2) {
        if (m_DirectPulls < limit) RingWrite();
    }
}

void SmpSoundOutput::Close() {
    // Cleared first, so ExecServer and QueryProcessed return early from here on.
    m_Created = 0;
    for (int32_t side = 0; side < 2; ++side) {
        ALint state = 0;
        alGetSourcei(m_Sources[side], AL_SOURCE_STATE, &state);
        if (CheckAlError("Failed to get source status.")) return;
        if (state != AL_STOPPED) alSourceStop(m_Sources[side]);
        ALuint names[kBuffers];
        // Detaches the whole queue; OpenAL refuses to delete buffers still attached to a source.
        alSourcei(m_Sources[side], AL_BUFFER, 0);
        (void)names;
        if (alIsBuffer(m_BufferNames[side][0])) alDeleteBuffers(kBuffers, m_BufferNames[side]);
    }
    if (alIsSource(m_Sources[0])) alDeleteSources(2, m_Sources);
    alGetError();
    std::free(m_Left);
    std::free(m_Right);
    m_Left = m_Right = nullptr;
    if (m_DeviceHeld) AlDeviceRelease();
    m_DeviceHeld = false;
}
