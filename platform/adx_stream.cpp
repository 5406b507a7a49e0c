/*
 * Plays ADX audio from a host file, an AFS entry or memory through an OpenAL source; a stream
 * without a source runs the same steps against the clock. Each AdxStreamExecServer call moves
 * every stream on by one step: take back played buffers, collect the finished read and start the
 * next, parse the header, decode into the free buffers, then start the output. File reads finish
 * only in AdxFsExecServer, so the two server steps must alternate for a file to progress. The
 * start functions merely open the input; the status field carries the progress from call to call.
 */
#include "platform/adx_stream.h"

#include <AL/al.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "platform/adx_codec.h"
#include "platform/al_device.h"
#include "platform/monotonic_clock.h"

namespace {

// Eight buffers of 1,024 samples hold 8,192, about 170 ms at 48,000 Hz; a longer gap between
// server steps drains the output.
constexpr int32_t kBufferCount = 8;
constexpr int32_t kFramesPerBuffer = 32;  // 1,024 samples per channel
// One read brings 16 x 2,048 = 32,768 bytes. A new one starts only while fewer than kReadAhead
// bytes are undecoded.
constexpr int32_t kReadSectors = 16;
constexpr size_t kReadAhead = 64 * 1024;

// Says how to open an input again, so loops and seamless lists can replay it. The memory pointer
// is borrowed: the caller's archive must stay valid as long as the stream may begin this source
// again.
struct Source {
    enum Kind { kNone, kFile, kAfs, kMem } kind = kNone;
    std::string path;
    int32_t partitionId = 0;
    int32_t fileId = 0;
    const uint8_t* memory = nullptr;
    size_t memorySize = 0;
};

}  // namespace

// Input state (file to pcm) belongs to one source and is dropped by CloseInput; output state
// outlives it, so that sources can follow one another without a gap.
struct AdxStream {
    int32_t maxChannels = 2;
    void* work = nullptr;
    int32_t workSize = 0;

    ALuint source = 0;
    ALuint buffers[kBufferCount] = {};
    std::vector<ALuint> freeBuffers;
    std::deque<int32_t> silentQueue;  // samples of each buffer handed out without a device
    // Clock reading up to which elapsed time has been credited to silentBudget.
    int64_t silentMark = 0;
    // Samples the elapsed time has paid for but no whole buffer has used up yet.
    double silentBudget = 0;
    int32_t outputRate = 48000;  // of the samples handed out last

    int32_t status = ADXSTREAM_STATUS_STOP;
    int32_t errCode = 0;
    int32_t outVol = 0;
    int32_t pan[2] = {ADXSTREAM_PAN_AUTO, ADXSTREAM_PAN_AUTO};
    bool paused = false;
    bool loop = false;
    int32_t loopCount = 0;
    int32_t reloadSectors = 0;

    Source current;
    std::deque<Source> entries;
    bool seamlessLoop = false;
    std::vector<Source> seamlessList;  // what a seamless loop replays

    AdxFsFile* file = nullptr;
    // Undecoded bytes start at inputPos; the bytes before it are spent and are erased now and then
    // by ServiceInput.
    std::vector<uint8_t> input;
    size_t inputPos = 0;
    // Target of the running read: it must not be resized or freed while readPending is set.
    std::vector<uint8_t> readBuffer;
    bool readPending = false;
    // Set when nothing more will be appended to input; only then is running short of bytes final.
    bool inputEnd = false;

    AdxDecoder* decoder = nullptr;
    AdxInfo info;
    // Per channel and for the current source only, whereas queuedSamples runs on across loops and
    // entries.
    uint32_t decodedSamples = 0;
    int64_t queuedSamples = 0;
    std::vector<int16_t> pcm;
};

namespace {

// users counts the AIX users too, as each of them also takes a stream user. The streams listed
// belong to whoever created them.
struct StreamLib {
    int32_t users = 0;
    int32_t aixUsers = 0;
    bool device = false;
    std::vector<AdxStream*> streams;
};

StreamLib g_Lib;

void Report(const char* text) { AdxFsReportError(text); }

// Volume is in tenths of a decibel: -200 gives 10^-1 = 0.1, and 0 gives 1. The minimum is cut to
// exact silence.
float GainOf(int32_t volume) {
    if (volume <= ADXSTREAM_VOLUME_MIN) return 0.0f;
    return static_cast<float>(std::pow(10.0, volume / 200.0));
}

void ApplyVolume(AdxStream* s) {
    if (s->source) alSourcef(s->source, AL_GAIN, GainOf(s->outVol));
}

void ApplyPan(AdxStream* s) {
    if (!s->source) return;
    // Only a mono stream is placed; a stereo one keeps its own channels.
    float x = 0.0f;
    // Channel 0's setting places the source on a half circle of radius 1 before the listener: pan
    // 9 gives x = 0.6 and z = -0.8, so the distance stays the same.
    if (s->pan[0] != ADXSTREAM_PAN_AUTO) x = std::clamp(s->pan[0], -15, 15) / 15.0f;
    alSource3f(s->source, AL_POSITION, x, 0.0f, -std::sqrt(1.0f - x * x));
}

// On any failure source stays 0, which sends the stream down the clock-driven path. A nonzero
// source therefore implies that its buffers exist.
void MakeSource(AdxStream* s) {
    if (!AlDeviceIsOpen()) return;
    // Clears an older error, so that the checks below see only their own calls.
    alGetError();
    alGenSources(1, &s->source);
    if (alGetError() != AL_NO_ERROR) {
        s->source = 0;
        return;
    }
    alGenBuffers(kBufferCount, s->buffers);
    if (alGetError() != AL_NO_ERROR) {
        alDeleteSources(1, &s->source);
        s->source = 0;
        return;
    }
    // Position is taken relative to the listener and distance does not weaken the sound, so only
    // pan and volume shape it.
    alSourcei(s->source, AL_SOURCE_RELATIVE, AL_TRUE);
    alSourcef(s->source, AL_ROLLOFF_FACTOR, 0.0f);
    ApplyVolume(s);
    ApplyPan(s);
}

void DropSource(AdxStream* s) {
    if (!s->source) return;
    alSourceStop(s->source);
    // Detaches the queue first: OpenAL refuses to delete buffers that a source still holds.
    alSourcei(s->source, AL_BUFFER, 0);
    alDeleteSources(1, &s->source);
    alDeleteBuffers(kBufferCount, s->buffers);
    s->source = 0;
}

void CloseInput(AdxStream* s) {
    // Closing the handle drops a running read, after which readBuffer may be reused. Status and
    // output queue are left alone.
    AdxFsClose(s->file);
    s->file = nullptr;
    s->readPending = false;
    s->input.clear();
    s->inputPos = 0;
    s->inputEnd = false;
    AdxDecoderDestroy(s->decoder);
    s->decoder = nullptr;
    s->info = AdxInfo{};
    s->decodedSamples = 0;
}

// Stops the output and empties its queue.
void ResetOutput(AdxStream* s) {
    // All buffers count as free at once, which holds because the source is stopped and its queue
    // detached below.
    s->freeBuffers.assign(s->buffers, s->buffers + kBufferCount);
    s->silentQueue.clear();
    s->silentBudget = 0;
    if (s->source) {
        alSourceStop(s->source);
        alSourcei(s->source, AL_BUFFER, 0);
    }
}

// Ends the input only; buffers already queued are not stopped here. Callers that want silence call
// ResetOutput first.
void Fail(AdxStream* s, int32_t code) {
    CloseInput(s);
    s->errCode = code;
    s->status = ADXSTREAM_STATUS_ERROR;
}

bool OpenInput(AdxStream* s, const Source& source) {
    CloseInput(s);
    switch (source.kind) {
        case Source::kFile:
            s->file = AdxFsOpen(source.path.c_str(), 0);
            break;
        case Source::kAfs:
            s->file = AdxFsOpenAfs(source.partitionId, source.fileId);
            break;
        case Source::kMem:
            // Memory is copied whole, so there is no file and ServiceInput has nothing to do.
            s->input.assign(source.memory, source.memory + source.memorySize);
            s->inputEnd = true;
            return true;
        case Source::kNone:
            break;
    }
    return s->file != nullptr;
}

// Begins one source; the output queue is kept (seamless and loop play).
void Begin(AdxStream* s, const Source& source) {
    // Remembered for the loop flag, which replays the latest source.
    s->current = source;
    s->errCode = 0;
    if (!OpenInput(s, source)) {
        Fail(s, ADXSTREAM_ERROR_READ);
        return;
    }
    s->status = ADXSTREAM_STATUS_DECINFO;
}

void StartFresh(AdxStream* s, const Source& source) {
    CloseInput(s);
    ResetOutput(s);
    s->queuedSamples = 0;
    s->loopCount = 0;
    // Time before the start must not count as played.
    s->silentMark = PlatformMonotonicUsec();
    Begin(s, source);
}

// Keeps at most one read running. A finished read is collected and the next one started in the
// same call.
void ServiceInput(AdxStream* s) {
    if (!s->file) return;
    if (s->readPending) {
        const int32_t st = AdxFsGetStatus(s->file);
        if (st == ADXFS_STATUS_READING) return;
        s->readPending = false;
        if (st != ADXFS_STATUS_READ_END) {
            Fail(s, ADXSTREAM_ERROR_READ);
            return;
        }
        const int32_t got = AdxFsGetReadSectors(s->file);
        s->input.insert(s->input.end(), s->readBuffer.begin(), s->readBuffer.begin() + got * ADXFS_SECTOR_SIZE);
        // A short read marks the end. A file of exactly 32 sectors needs a third read, which
        // delivers 0.
        if (got < kReadSectors) s->inputEnd = true;
    }
    if (s->inputEnd || s->input.size() - s->inputPos >= kReadAhead) return;
    // Spent bytes are erased only after more than 64 KB of them, so the remaining bytes are not
    // moved on every read.
    if (s->inputPos > kReadAhead) {
        s->input.erase(s->input.begin(), s->input.begin() + static_cast<std::ptrdiff_t>(s->inputPos));
        s->inputPos = 0;
    }
    s->readBuffer.resize(static_cast<size_t>(kReadSectors) * ADXFS_SECTOR_SIZE);
    if (AdxFsReadNw(s->file, kReadSectors, s->readBuffer.data()) < 0) {
        Fail(s, ADXSTREAM_ERROR_READ);
        return;
    }
    s->readPending = true;
}

// False means either "wait for more data" or "failed"; the status tells which.
bool ReadHeader(AdxStream* s) {
    const size_t have = s->input.size();
    if (have < 4) return !s->inputEnd ? false : (Fail(s, ADXSTREAM_ERROR_DATA), false);
    // Bytes 2 and 3 hold a big-endian length that leaves out the first four bytes: 0x01 0x20 gives
    // 288 + 4 = 292 bytes to wait for.
    const size_t need = (static_cast<size_t>(s->input[2]) << 8 | s->input[3]) + 4;
    if (have < need) {
        if (s->inputEnd) Fail(s, ADXSTREAM_ERROR_DATA);
        return false;
    }
    AdxInfo info;
    if (!AdxParseHeader(s->input.data(), have, &info) || info.channels > s->maxChannels) {
        Fail(s, ADXSTREAM_ERROR_DATA);
        return false;
    }
    // Every source gets a new decoder, so a loop starts without state from the previous pass.
    s->decoder = AdxDecoderCreate(s->input.data(), have);
    if (!s->decoder) {
        Fail(s, ADXSTREAM_ERROR_DATA);
        return false;
    }
    s->info = info;
    s->inputPos = info.dataOffset;
    s->decodedSamples = 0;
    s->status = ADXSTREAM_STATUS_PREP;
    return true;
}

bool HaveOutputRoom(const AdxStream* s) {
    if (s->source) return !s->freeBuffers.empty();
    return static_cast<int32_t>(s->silentQueue.size()) < kBufferCount;
}

// Call only after HaveOutputRoom: taking a buffer from an empty free list is undefined. count is
// per channel, so 1,024 stereo samples make 4,096 bytes.
void Queue(AdxStream* s, const int16_t* samples, int32_t count) {
    s->queuedSamples += count;
    s->outputRate = s->info.sampleRate;
    if (!s->source) {
        s->silentQueue.push_back(count);
        return;
    }
    const ALuint buffer = s->freeBuffers.back();
    s->freeBuffers.pop_back();
    const ALenum format = s->info.channels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16;
    alBufferData(buffer, format, samples, count * s->info.channels * static_cast<ALsizei>(sizeof(int16_t)),
                 s->info.sampleRate);
    // alBufferData has copied the samples, so the caller may overwrite pcm straight away.
    alSourceQueueBuffers(s->source, 1, &buffer);
}

void Decode(AdxStream* s) {
    const int32_t frameBytes = AdxFrameBytes(s->info.channels);
    while (HaveOutputRoom(s) && s->decodedSamples < s->info.totalSamples) {
        const uint32_t left = s->info.totalSamples - s->decodedSamples;
        // Rounds up to whole frames: with 32-sample blocks, 100 samples left need 4 frames, and
        // the 128 decoded samples are cut back to 100 below.
        const int32_t wanted = std::min<int32_t>(kFramesPerBuffer, (left + ADX_BLOCK_SAMPLES - 1) / ADX_BLOCK_SAMPLES);
        const int32_t available = static_cast<int32_t>((s->input.size() - s->inputPos) / frameBytes);
        const int32_t frames = std::min(wanted, available);
        // Waits for a full buffer's worth, so that short buffers occur only at the end of the
        // data.
        if (frames < wanted && !s->inputEnd) return;  // wait for more data
        if (frames <= 0) {
            // The data ends before the header's sample count: play what there was.
            s->decodedSamples = s->info.totalSamples;
            return;
        }
        s->pcm.resize(static_cast<size_t>(frames) * ADX_BLOCK_SAMPLES * s->info.channels);
        const int32_t got = AdxDecoderDecode(s->decoder, s->input.data() + s->inputPos, frames, s->pcm.data());
        if (got < 0) {
            Fail(s, ADXSTREAM_ERROR_DATA);
            return;
        }
        // Moves on by the frames passed in, not by the samples returned, so the loop ends even if
        // the decoder yields none.
        s->inputPos += static_cast<size_t>(frames) * frameBytes;
        const int32_t count = static_cast<int32_t>(std::min<uint32_t>(static_cast<uint32_t>(got), left));
        s->decodedSamples += count;
        if (count > 0) Queue(s, s->pcm.data(), count);
    }
}

// Takes back played buffers; returns how many are still queued.
int32_t Reclaim(AdxStream* s) {
    if (!s->source) {
        const int64_t now = PlatformMonotonicUsec();
        // At 48,000 Hz, 0.1 s adds 4,800 samples: four buffers of 1,024 are released and 704
        // samples stay in the budget.
        if (!s->paused) s->silentBudget += (now - s->silentMark) * 1e-6 * s->outputRate;
        // Moved during a pause as well, otherwise the paused time would be credited on resuming.
        s->silentMark = now;
        while (!s->silentQueue.empty() && s->silentBudget >= s->silentQueue.front()) {
            s->silentBudget -= s->silentQueue.front();
            s->silentQueue.pop_front();
        }
        // Time spent with an empty queue must not pay for buffers queued later.
        if (s->silentQueue.empty()) s->silentBudget = 0;
        return static_cast<int32_t>(s->silentQueue.size());
    }
    ALint processed = 0;
    alGetSourcei(s->source, AL_BUFFERS_PROCESSED, &processed);
    while (processed-- > 0) {
        ALuint buffer = 0;
        alSourceUnqueueBuffers(s->source, 1, &buffer);
        if (alGetError() != AL_NO_ERROR) break;
        s->freeBuffers.push_back(buffer);
    }
    return kBufferCount - static_cast<int32_t>(s->freeBuffers.size());
}

void KeepPlaying(AdxStream* s, int32_t queued) {
    if (!s->source || s->paused || queued == 0) return;
    ALint state = 0;
    alGetSourcei(s->source, AL_SOURCE_STATE, &state);
    // OpenAL stops a source whose queue has run dry, so late data needs a fresh start.
    if (state != AL_PLAYING) alSourcePlay(s->source);
}

// Waiting entries come before the loop flag. The output queue is kept, so the next source's
// samples join on behind this one's.
void SourceEnded(AdxStream* s) {
    if (!s->entries.empty()) {
        // Copied, since pop_front destroys the element.
        const Source next = s->entries.front();
        s->entries.pop_front();
        // Back to the end of the queue, which makes the entries rotate endlessly.
        if (s->seamlessLoop) s->entries.push_back(next);
        Begin(s, next);
        return;
    }
    if (s->loop) {
        ++s->loopCount;
        Begin(s, s->current);
        return;
    }
    CloseInput(s);
    // Decoding is over but queued buffers still sound; Service reports PLAYEND once they are gone.
    s->status = ADXSTREAM_STATUS_DECEND;
}

void Service(AdxStream* s) {
    if (s->status == ADXSTREAM_STATUS_STOP || s->status == ADXSTREAM_STATUS_PLAYEND ||
        s->status == ADXSTREAM_STATUS_ERROR) {
        return;
    }
    // Comes first, so that Decode finds the buffers just played free again.
    const int32_t queued = Reclaim(s);
    if (s->status == ADXSTREAM_STATUS_DECEND) {
        if (queued == 0) s->status = ADXSTREAM_STATUS_PLAYEND;
        return;
    }
    ServiceInput(s);
    if (s->status == ADXSTREAM_STATUS_ERROR) return;
    if (s->status == ADXSTREAM_STATUS_DECINFO && !ReadHeader(s)) return;
    Decode(s);
    // After a failure the sample counts are reset, and the end test below could wrongly begin the
    // next entry.
    if (s->status == ADXSTREAM_STATUS_ERROR) return;
    const int32_t nowQueued = s->source ? kBufferCount - static_cast<int32_t>(s->freeBuffers.size())
                                        : static_cast<int32_t>(s->silentQueue.size());
    // Playing starts with a full queue, or earlier when the whole source is shorter: 3,000 samples
    // fill only three buffers.
    if (s->status == ADXSTREAM_STATUS_PREP &&
        (nowQueued == kBufferCount || s->decodedSamples >= s->info.totalSamples)) {
        s->status = ADXSTREAM_STATUS_PLAYING;
    }
    // Must precede SourceEnded: a short source goes on to DECEND in this same call, and that state
    // never starts the output.
    if (s->status == ADXSTREAM_STATUS_PLAYING) KeepPlaying(s, nowQueued);
    if (s->decodedSamples >= s->info.totalSamples) SourceEnded(s);
}

Source FileSource(const char* path) {
    Source source;
    source.kind = Source::kFile;
    // A null path becomes an empty one, which AdxFsOpen refuses, so the start ends in a read
    // error.
    source.path = path ? path : "";
    return source;
}

Source AfsSource(int32_t partitionId, int32_t fileId) {
    Source source;
    source.kind = Source::kAfs;
    source.partitionId = partitionId;
    source.fileId = fileId;
    return source;
}

}  // namespace

int32_t AdxStreamLibInit() {
    if (g_Lib.users++ == 0) g_Lib.device = AlDeviceAcquire();
    return g_Lib.users;
}

int32_t AdxStreamLibFinish() {
    if (g_Lib.users <= 0) return 0;
    if (--g_Lib.users == 0) {
        // Sources must go before the device does. The streams themselves stay valid and carry on
        // against the clock.
        for (AdxStream* s : g_Lib.streams) DropSource(s);
        AlDeviceRelease();
        g_Lib.device = false;
    }
    return g_Lib.users;
}

int32_t AdxStreamLibUsers() { return g_Lib.users; }

// Also takes a stream library user, which AdxAixLibFinish gives back.
int32_t AdxAixLibInit() {
    AdxStreamLibInit();
    return ++g_Lib.aixUsers;
}

int32_t AdxAixLibFinish() {
    if (g_Lib.aixUsers <= 0) return 0;
    AdxStreamLibFinish();
    return --g_Lib.aixUsers;
}

int32_t AdxAixLibUsers() { return g_Lib.aixUsers; }

AdxStream* AdxStreamCreate(int32_t maxChannels, void* work, int32_t workSize) {
    if (maxChannels < 1 || maxChannels > ADX_MAX_CHANNELS || !work || workSize <= 0) return nullptr;
    AdxStream* s = new AdxStream;
    s->maxChannels = maxChannels;
    s->work = work;
    s->workSize = workSize;
    // The only place that makes a source: a stream created before the library is initialised stays
    // silent for life.
    if (g_Lib.users > 0) MakeSource(s);
    // Has to follow MakeSource, which fills in the buffer names.
    s->freeBuffers.assign(s->buffers, s->buffers + kBufferCount);
    g_Lib.streams.push_back(s);
    return s;
}

void AdxStreamDestroy(AdxStream* stream) {
    if (!stream) return;
    // Drops a running read before the memory it would write to is freed.
    CloseInput(stream);
    DropSource(stream);
    auto it = std::find(g_Lib.streams.begin(), g_Lib.streams.end(), stream);
    if (it != g_Lib.streams.end()) g_Lib.streams.erase(it);
    delete stream;
}

void AdxStreamStartFile(AdxStream* stream, const char* path) {
    if (stream) StartFresh(stream, FileSource(path));
}

void AdxStreamStartAfs(AdxStream* stream, int32_t partitionId, int32_t fileId) {
    if (stream) StartFresh(stream, AfsSource(partitionId, fileId));
}

void AdxStreamStartMemIdx(AdxStream* stream, const void* archive, int32_t fileId) {
    if (!stream) return;
    Source source;
    source.kind = Source::kMem;
    const uint8_t* data = static_cast<const uint8_t*>(archive);
    // Compares four bytes, the terminating zero included, as the archive form demands.
    if (data && std::memcmp(data, "AFS", 4) == 0) {
        uint32_t count = 0;
        std::memcpy(&count, data + 4, 4);
        // The limit keeps 12 + 2 x count small, at most 131,082 bytes. No archive size is known
        // here, so the caller must supply the whole archive in memory.
        if (count <= 0xFFFFu &&
            AdxFsCheckAfsDirectory(data, AdxFsAfsDirectoryBytes(static_cast<int32_t>(count)), -1, nullptr) >= 0 &&
            fileId >= 0 && static_cast<uint32_t>(fileId) < count) {
            int64_t sector = 0;
            int64_t sectors = 0;
            AdxFsAfsEntry(data, fileId, &sector, &sectors);
            source.memory = data + sector * ADXFS_SECTOR_SIZE;
            source.memorySize = static_cast<size_t>(sectors) * ADXFS_SECTOR_SIZE;
        }
    }
    if (!source.memory) {
        CloseInput(stream);
        ResetOutput(stream);
        Fail(stream, ADXSTREAM_ERROR_DATA);
        return;
    }
    StartFresh(stream, source);
}

void AdxStreamStartSj(AdxStream* stream, const void* /*input*/) {
    if (!stream) return;
    Report("stream-joint input is not supported");
    CloseInput(stream);
    ResetOutput(stream);
    Fail(stream, ADXSTREAM_ERROR_UNSUPPORTED);
}

void AdxStreamStop(AdxStream* stream) {
    if (!stream) return;
    CloseInput(stream);
    ResetOutput(stream);
    // Error code, loop count and sample count keep their last values until the next start.
    stream->status = ADXSTREAM_STATUS_STOP;
}

void AdxStreamPause(AdxStream* stream, int32_t paused) {
    if (!stream) return;
    // The flag outlasts stops and starts: a stream started while paused fills its queue but stays
    // quiet until resumed.
    stream->paused = paused != 0;
    if (!stream->source) return;
    if (stream->paused) {
        // DECEND is included because Service no longer restarts the source in that state. Relies
        // on the order of the status values.
        alSourcePause(stream->source);
    } else if (stream->status >= ADXSTREAM_STATUS_PLAYING && stream->status <= ADXSTREAM_STATUS_DECEND) {
        alSourcePlay(stream->source);
    }
}

int32_t AdxStreamGetStatus(const AdxStream* stream) { return stream ? stream->status : ADXSTREAM_STATUS_ERROR; }
int32_t AdxStreamGetErrCode(const AdxStream* stream) { return stream ? stream->errCode : 0; }

void AdxStreamSetOutVol(AdxStream* stream, int32_t volume) {
    if (!stream) return;
    stream->outVol = std::clamp(volume, ADXSTREAM_VOLUME_MIN, 0);
    ApplyVolume(stream);
}

int32_t AdxStreamGetOutVol(const AdxStream* stream) { return stream ? stream->outVol : ADXSTREAM_VOLUME_MIN; }

void AdxStreamSetOutPan(AdxStream* stream, int32_t channel, int32_t pan) {
    if (!stream || channel < 0 || channel > 1) return;
    // The automatic value bypasses the clamp so that ApplyPan can still recognise it.
    stream->pan[channel] = pan == ADXSTREAM_PAN_AUTO ? pan : std::clamp(pan, -15, 15);
    ApplyPan(stream);
}

int32_t AdxStreamGetOutPan(const AdxStream* stream, int32_t channel) {
    if (!stream || channel < 0 || channel > 1) return 0;
    return stream->pan[channel];
}

void AdxStreamSetLoopFlag(AdxStream* stream, int32_t loop) {
    // Looked at only when a source ends, so clearing it lets the current pass play out.
    if (stream) stream->loop = loop != 0;
}

// Counts restarts made by the loop flag: 0 during the first pass. Seamless rotation does not add
// to it.
int32_t AdxStreamGetLoopCount(const AdxStream* stream) { return stream ? stream->loopCount : 0; }

void AdxStreamSetReloadSector(AdxStream* stream, int32_t sectors) {
    // Reads always fetch a fixed run of sectors; the setting is kept only.
    if (stream) stream->reloadSectors = sectors;
}

void AdxStreamEntryFile(AdxStream* stream, const char* path) {
    // Playback works on a copy of the list, so a new entry counts from the next
    // AdxStreamStartSeamless.
    if (stream && path) stream->seamlessList.push_back(FileSource(path));
}

void AdxStreamEntryAfs(AdxStream* stream, int32_t partitionId, int32_t fileId) {
    if (stream) stream->seamlessList.push_back(AfsSource(partitionId, fileId));
}

void AdxStreamResetEntry(AdxStream* stream) {
    if (!stream) return;
    stream->seamlessList.clear();
    // A running seamless play thus has no successor left after its current source.
    stream->entries.clear();
}

// Set it before AdxStreamStartSeamless: when set later, the first entry is missing from the
// rotation.
void AdxStreamSetSeamlessLoop(AdxStream* stream, int32_t loop) {
    if (stream) stream->seamlessLoop = loop != 0;
}

void AdxStreamStartSeamless(AdxStream* stream) {
    if (!stream) return;
    if (stream->seamlessList.empty()) {
        AdxStreamStop(stream);
        return;
    }
    // For A, B, C the queue becomes B, C, and with the loop also A. A starts now; when it ends, B
    // begins and moves to the back, leaving C, A, B.
    stream->entries.assign(stream->seamlessList.begin() + 1, stream->seamlessList.end());
    if (stream->seamlessLoop) stream->entries.push_back(stream->seamlessList.front());
    StartFresh(stream, stream->seamlessList.front());
}

int32_t AdxStreamGetEntryCount(const AdxStream* stream) {
    return stream ? static_cast<int32_t>(stream->seamlessList.size()) : 0;
}

int32_t AdxStreamAttachAhx(AdxStream* stream, void* /*work*/, int32_t /*workSize*/) {
    if (stream) Report("AHX decoding is not supported");
    return 0;
}

void AdxStreamDetachAhx(AdxStream* /*stream*/) {}

// Samples per channel handed to the output since the last start, including those not heard yet.
int64_t AdxStreamGetQueuedSamples(const AdxStream* stream) { return stream ? stream->queuedSamples : 0; }

void AdxStreamExecServer() {
    // The error callback must not create or destroy streams, as this loop walks the list they
    // change.
    for (AdxStream* s : g_Lib.streams) Service(s);
}
