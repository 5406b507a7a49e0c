#pragma once

#include <AL/al.h>

#include <atomic>
#include <cstdint>

// The pull output of the sound-effect renderer: two mono OpenAL sources
// (left at (-1, 0, 0), right at (1, 0, 0)) with 10 buffers of 256 16-bit
// samples at 48 kHz each. Each service run takes the buffers OpenAL has
// played, refills them from a ring of rendered 128-sample blocks (rendering
// on demand when the ring is empty) and renders ahead into the ring. The
// service runs on the sound thread under the sound manager's mutex; every
// other call runs on the main thread while the sound thread is not running.

// Pull callback: writes up to count floats into each of the channelCount
// arrays; returns the samples written.
using SmpPullCallback = int32_t (*)(void* userData, int32_t channelCount, float* const* channels, int32_t count);

class SmpSoundOutputBase {
public:
    virtual void Close() = 0;
    virtual void SetCallback(SmpPullCallback callback, void* userData) = 0;
    virtual int32_t Start() = 0;
    virtual void Stop() = 0;
    virtual void ExecServer() = 0;
    virtual ~SmpSoundOutputBase() = default;
};

class SmpSoundOutput : public SmpSoundOutputBase {
public:
    static constexpr int32_t kChannels = 8;
    static constexpr int32_t kBlock = 128;
    static constexpr int32_t kRing = 8;
    static constexpr int32_t kBuffers = 10;
    static constexpr int32_t kBufferSamples = 256;
    static constexpr int32_t kRate = 48000;

    // The singleton, created on first use; null when the OpenAL objects
    // cannot be made (no device among them).
    static SmpSoundOutput* GetInstance();

    void Close() override;
    void SetCallback(SmpPullCallback callback, void* userData) override;
    int32_t Start() override;
    void Stop() override;
    void ExecServer() override;

    // Prints "SmpSoundOutput::OpenAL error[%d]. %s\n" on standard output and
    // returns nonzero when OpenAL holds an error.
    static int32_t CheckAlError(const char* context);
    // Buffers to refill for the two processed counts: the smaller,
    // a negative count taken as absent (-1 when both are), at most 4.
    static int32_t RefillCount(int32_t left, int32_t right);
    // A renderer sample as a 16-bit sample.
    static int16_t ToSample(float value);

    int32_t IsRunning() const { return m_Running; }
    int32_t GetFilledBlocks() const { return static_cast<int32_t>(m_Filled); }
    int32_t GetDirectPulls() const { return m_DirectPulls; }
    // Buffers both sources have played and not yet given back: the
    // sources start apart (one may begin a mixer update later), so the
    // smaller count is what the next ExecServer refills.
    int32_t QueryProcessed() const;
    // Frames of the sources' buffers played and refilled since the output
    // was made: a clock of what was heard, which stands still while the
    // sources run dry.
    int64_t GetPlayedFrames() const { return m_PlayedFrames.load(std::memory_order_relaxed); }

private:
    SmpSoundOutput() = default;
    bool Create();
    void ResetRing();
    int32_t RingWrite();
    int32_t RingRead(float** channels);
    void FillHalf(int32_t half);

    int32_t m_Running = 0;
    uint8_t m_Created = 0;
    SmpPullCallback m_Callback = nullptr;
    void* m_UserData = nullptr;
    float m_Scratch[kChannels][kBlock] = {};
    int16_t* m_Left = nullptr;
    int16_t* m_Right = nullptr;
    ALenum m_Format = 0;
    int32_t m_ChannelCount = 1;
    int32_t m_Frequency = kRate;
    int32_t m_SamplesPerBuffer = kBufferSamples;
    int32_t m_BytesPerBuffer = kBufferSamples * 2;
    ALuint m_BufferNames[2][kBuffers] = {};
    ALuint m_Sources[2] = {};
    float m_Ring[kRing][kChannels][kBlock] = {};
    int32_t m_RingCounts[kRing] = {};
    uint32_t m_Write = 0;
    uint32_t m_Read = 0;
    uint32_t m_Filled = 0;
    int32_t m_DirectPulls = 0;
    std::atomic<int64_t> m_PlayedFrames{0};
    bool m_DeviceHeld = false;
};
