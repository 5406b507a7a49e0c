/*
 * Plays SFDM movies, a small header followed by an MPEG program stream, with FFmpeg decoding and
 * OpenAL sound. A start copies the entry list and launches a decoder thread, which fills picture
 * slots in the caller's work memory and queues 16-bit sound. Slots travel from freeSlots to ready,
 * to the caller's held picture and back. SfdGetCurFrm picks the picture due by a play clock that
 * begins with the first one taken, while SfdExecServer has to be called regularly to feed and
 * start the sound. SfdStop joins the thread before the play's state is cleared.
 */
#include "platform/sfd_movie.h"

#include <AL/al.h>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/adx_fs.h"
#include "platform/al_device.h"
#include "platform/monotonic_clock.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/log.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

namespace {

constexpr int32_t kMaxPool = 16;
constexpr int32_t kAlBuffers = 16;
constexpr int32_t kAlStartBuffers = 4;
// Decoded pictures held beyond the pool (about 1.5 s at 30 a second).
constexpr size_t kMaxPending = 45;

uint32_t Le32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

void PutLe32(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
    p[2] = static_cast<uint8_t>(v >> 16);
    p[3] = static_cast<uint8_t>(v >> 24);
}

// Rounds up to a multiple of 64: 64 stays 64 and 65 becomes 128.
int32_t Align64(int32_t n) { return (n + 63) & ~63; }

int64_t (*g_Clock)() = PlatformMonotonicUsec;

// The format must hold exactly one %s for the detail; a text longer than 511 characters is cut.
// The decoder thread calls this too.
void Report(const char* format, const char* detail) {
    char text[512];
    std::snprintf(text, sizeof text, format, detail);
    AdxFsReportError(text);
}

// Says where one movie lies: a whole file, a range inside a file, or the caller's memory, which is
// pointed to and not copied.
struct Source {
    enum Kind { kFile, kMem } kind = kFile;
    std::string path;
    int64_t offset = 0;
    int64_t size = -1;  // -1: to the end of the file
    const uint8_t* memory = nullptr;
};

// Byte reader of one source's stream part, for the custom AVIOContext.
struct Reader {
    const Source* source = nullptr;
    FILE* file = nullptr;
    int64_t begin = 0;  // absolute start of the readable range
    int64_t size = 0;   // its length
    int64_t pos = 0;    // relative to begin

    // Keeps a pointer to the source, which must outlive the reader. On failure the file may
    // already be open, so the caller calls Close in that case as well.
    bool Open(const Source& s) {
        source = &s;
        if (s.kind == Source::kMem) {
            begin = 0;
            size = s.size;
            return s.memory != nullptr && s.size > 0;
        }
        file = std::fopen(s.path.c_str(), "rb");
        if (!file) return false;
        if (std::fseek(file, 0, SEEK_END) != 0) return false;
        const int64_t total = std::ftell(file);
        begin = s.offset;
        // A stated size is cut to what the file really holds: offset 2048 and size 10000 in a file
        // of 8048 bytes leave 6000. An offset at or past the end gives zero or less, and opening
        // fails.
        size = s.size >= 0 ? std::min<int64_t>(s.size, total - s.offset) : total - s.offset;
        return size > 0;
    }
    void Close() {
        if (file) std::fclose(file);
        file = nullptr;
    }
    // Limits the range to what follows the container header.
    void Skip(int64_t bytes) {
        // Moving the start makes position 0 the first byte of the MPEG stream, so FFmpeg never
        // sees the container header. A range from 2048 of 6000 bytes with a 64-byte header becomes
        // 2112 and 5936.
        begin += bytes;
        size -= bytes;
        pos = 0;
    }
    int Read(uint8_t* out, int count) {
        const int64_t left = size - pos;
        if (left <= 0) return AVERROR_EOF;
        // Near the end fewer bytes than asked are returned, and the next call then gives
        // AVERROR_EOF; FFmpeg expects that code and not 0.
        const int n = static_cast<int>(std::min<int64_t>(left, count));
        if (source->kind == Source::kMem) {
            std::memcpy(out, source->memory + begin + pos, static_cast<size_t>(n));
        } else {
            if (std::fseek(file, static_cast<long>(begin + pos), SEEK_SET) != 0) return AVERROR(EIO);
            const size_t got = std::fread(out, 1, static_cast<size_t>(n), file);
            if (got == 0) return AVERROR_EOF;
            pos += static_cast<int64_t>(got);
            return static_cast<int>(got);
        }
        pos += n;
        return n;
    }
    int64_t Seek(int64_t offset, int whence) {
        // FFmpeg asks for the length this way, and the position must not move. A target equal to
        // the size is allowed below: the next read then reports the end.
        if (whence & AVSEEK_SIZE) return size;
        whence &= ~AVSEEK_FORCE;
        int64_t target = offset;
        if (whence == SEEK_CUR) target = pos + offset;
        if (whence == SEEK_END) target = size + offset;
        if (target < 0 || target > size) return AVERROR(EINVAL);
        pos = target;
        return pos;
    }
};

const char* NameOf(const Source& s) { return s.kind == Source::kMem ? "the movie in memory" : s.path.c_str(); }

int ReadPacket(void* opaque, uint8_t* buffer, int size) { return static_cast<Reader*>(opaque)->Read(buffer, size); }
int64_t SeekPacket(void* opaque, int64_t offset, int whence) {
    return static_cast<Reader*>(opaque)->Seek(offset, whence);
}

// One picture buffer of the pool with the facts about the picture in it. The base points into the
// caller's work memory and stays fixed for the life of the handle.
struct Slot {
    uint8_t* base = nullptr;
    int32_t frameNumber = 0;
    int32_t frameInFile = 0;
    int32_t concat = 0;
    int32_t total = 0;
    int32_t pictureType = SFD_PICTURE_UNKNOWN;
    int32_t frameType = SFD_FRAME_UNKNOWN;
};

}  // namespace

// One player. During a play a slot index is in one place at a time: in freeSlots, with the
// decoder, in ready, or in held. An index lost on the way would shrink the pool until the next
// start, and one listed twice would let the decoder overwrite a picture on show.
struct SfdHandle {
    SfdCreateParams params{};
    SfdPlaneLayout layout{};
    int32_t fpsX1000 = 30000;
    int32_t width = 0, height = 0;

    std::vector<Source> entries;
    std::vector<Source> playing;  // the decoder's copy of what plays
    int32_t loop = 0;

    // Shared with the decoder thread under the mutex.
    std::mutex mutex;
    std::condition_variable wake;
    bool stop = false;
    bool decodeEnd = false;
    bool error = false;
    bool loopOn = false;
    Slot slots[kMaxPool];
    std::deque<int32_t> freeSlots;
    std::deque<int32_t> ready;
    std::deque<std::vector<int16_t>> sound;
    int32_t soundChannels = 0;
    std::thread thread;

    // Main thread.
    bool started = false;
    bool paused = false;
    bool firstTaken = false;
    // Index of the slot the caller is reading, or -1. The decoder cannot reuse it until it returns
    // to freeSlots.
    int32_t held = -1;
    // A copy of the facts of the picture taken last, so that status and time still work after its
    // slot was given back and refilled.
    Slot last{};
    // Play time in microseconds, summed up by AdvanceClock; mark is the clock reading up to which
    // it has been counted.
    int64_t playUsec = 0;
    int64_t mark = 0;
    int32_t volume = 0;
    int32_t audioCh = 0, videoCh = 0;
    int32_t dropped = 0;
    SfdLumiKey lumiKey{};

    bool device = false;
    ALuint source = 0;
    ALuint buffers[kAlBuffers] = {};
    std::vector<ALuint> freeBuffers;
    int32_t alChannels = 0;
    int64_t queuedSamples = 0;

    void Decode();
    bool DecodeSource(const Source& source, int32_t concat, int32_t* frameNumber);
    // 1 with a free slot, 0 when none is free (without waiting), -1 when
    // the play stops.
    int TakeSlot(int32_t* slot, bool wait);
};

namespace {

// Live handles, which SfdExecServer goes through. No lock guards the list, so creating, destroying
// and serving must not overlap.
std::vector<SfdHandle*> g_Handles;

// The volume counts tenths of a decibel: -200 is -20 dB and gives 10^-1 = 0.1, and 0 gives 1.0.
// The minimum is made truly silent.
float GainOf(int32_t volume) {
    if (volume <= SFD_VOLUME_MIN) return 0.0f;
    return static_cast<float>(std::pow(10.0, volume / 200.0));
}

// Adds the time since the last call, but only while a picture has been taken and the play neither
// pauses nor failed. The mark moves on in every case, so time spent paused or preparing is skipped
// and not caught up later.
void AdvanceClock(SfdHandle* h) {
    const int64_t now = g_Clock();
    if (h->started && h->firstTaken && !h->paused && !h->error) h->playUsec += now - h->mark;
    h->mark = now;
}

// Start time of a picture counted from the start of the play. At 30000, index 1 gives 33333 and
// index 30 gives 1000000; multiplying before dividing keeps rounding errors from adding up.
int64_t FrameUsec(const SfdHandle* h, int64_t index) { return index * 1000000000 / h->fpsX1000; }

// Makes the sound side ready for another play. Stopping the source and setting its buffer to 0
// detaches what was queued, which is what allows the whole buffer set to be listed as free.
// Without a source the list stays empty.
void ResetSound(SfdHandle* h) {
    h->freeBuffers.assign(h->buffers, h->buffers + (h->source ? kAlBuffers : 0));
    h->queuedSamples = 0;
    if (!h->source) return;
    alSourceStop(h->source);
    alSourcei(h->source, AL_BUFFER, 0);
}

}  // namespace

// Checks the fixed fields, stored as little-endian 32-bit numbers from byte 4 on. Only the first
// SFD_HEADER_MIN_BYTES are read, while size tells the length of the whole movie, so a caller may
// pass just the beginning of a long one. On failure *out is left alone and *reason names the
// cause; on success *reason becomes null.
bool SfdReadHeader(const void* data, int64_t size, SfdHeader* out, const char** reason) {
    const char* why = nullptr;
    const uint8_t* p = static_cast<const uint8_t*>(data);
    SfdHeader h;
    if (!p || size < SFD_HEADER_MIN_BYTES) {
        why = "shorter than a header";
    } else if (std::memcmp(p, SFD_MAGIC, 4) != 0) {
        why = "not an SFDM movie";
    } else {
        h.headerSize = Le32(p + 4);
        h.fpsX1000 = Le32(p + 8);
        h.frameCount = Le32(p + 12);
        h.width = Le32(p + 16);
        h.height = Le32(p + 20);
        h.audioRate = Le32(p + 24);
        h.audioChannels = Le32(p + 28);
        if (h.headerSize < SFD_HEADER_MIN_BYTES || h.headerSize > size) {
            why = "bad header size";
        } else if (h.width == 0 || h.height == 0 || h.width > SFD_MAX_WIDTH || h.height > SFD_MAX_HEIGHT) {
            why = "bad picture size";
        } else if (h.fpsX1000 == 0 || h.fpsX1000 > 120000) {
            // The rate is in thousandths of a picture a second, so the upper bound of 120000 means
            // 120.
            why = "bad frame rate";
        } else if (h.audioRate != 0 &&
                   (h.audioRate < 8000 || h.audioRate > 96000 || h.audioChannels < 1 || h.audioChannels > 2)) {
            why = "bad sound format";
        }
    }
    if (reason) *reason = why;
    if (why) return false;
    if (out) *out = h;
    return true;
}

// Writes the layout that SfdReadHeader reads, without checking the values.
void SfdWriteHeader(const SfdHeader& h, uint8_t out[SFD_HEADER_MIN_BYTES]) {
    std::memcpy(out, SFD_MAGIC, 4);
    PutLe32(out + 4, h.headerSize);
    PutLe32(out + 8, h.fpsX1000);
    PutLe32(out + 12, h.frameCount);
    PutLe32(out + 16, h.width);
    PutLe32(out + 20, h.height);
    PutLe32(out + 24, h.audioRate);
    PutLe32(out + 28, h.audioChannels);
}

// Returns 1 whenever both pointers are given, even for a bad movie: playable and *reason carry the
// verdict, and the other fields stay 0 if the header is refused. Unlike SfdReadHeader it looks
// behind the header, so data must really hold size bytes.
int32_t SfdGetHdrInf(const void* data, int32_t size, SfdHdrInf* out, const char** reason) {
    if (!data || !out) return 0;
    std::memset(out, 0, sizeof *out);
    SfdHeader h;
    const char* why = nullptr;
    if (SfdReadHeader(data, size, &h, &why)) {
        out->fileType = h.audioRate ? SFD_FILE_VIDEO_SOUND : SFD_FILE_VIDEO_ONLY;
        out->width = static_cast<int32_t>(h.width);
        out->height = static_cast<int32_t>(h.height);
        out->fpsX1000 = static_cast<int32_t>(h.fpsX1000);
        // The header's count is unsigned; clamping keeps a huge value from turning negative.
        out->frameCount = static_cast<int32_t>(std::min<uint32_t>(h.frameCount, 0x7FFFFFFF));
        out->audioRate = static_cast<int32_t>(h.audioRate);
        out->audioChannels = static_cast<int32_t>(h.audioChannels);
        out->headerSize = static_cast<int32_t>(h.headerSize);
        // The stream must begin with an MPEG pack header right behind.
        const uint8_t* p = static_cast<const uint8_t*>(data) + h.headerSize;
        static const uint8_t kPack[4] = {0x00, 0x00, 0x01, 0xBA};
        if (size - static_cast<int64_t>(h.headerSize) < 4 || std::memcmp(p, kPack, 4) != 0) {
            why = "no MPEG program stream behind the header";
        } else {
            out->playable = 1;
        }
    }
    if (reason) *reason = why;
    return 1;
}

// Planes lie one after another, each starting on a multiple of 64. For 640 by 480 the luma takes
// 307200 bytes and each chroma plane 76800, so the offsets are 307200 and 384000 and a frame takes
// 460800. Odd sizes round the chroma up: a width of 5 has 3 chroma samples.
SfdPlaneLayout SfdGetPlaneLayout(int32_t width, int32_t height) {
    SfdPlaneLayout l{};
    l.lumaPitch = width;
    l.chromaPitch = (width + 1) / 2;
    l.lumaRows = height;
    l.chromaRows = (height + 1) / 2;
    const int32_t luma = Align64(l.lumaPitch * l.lumaRows);
    const int32_t chroma = Align64(l.chromaPitch * l.chromaRows);
    l.cbOffset = luma;
    l.crOffset = luma + chroma;
    l.frameBytes = luma + 2 * chroma;
    return l;
}

int32_t SfdCalcWorkSize(const SfdCreateParams* p) {
    if (!p || p->maxWidth <= 0 || p->maxHeight <= 0 || p->maxWidth > SFD_MAX_WIDTH || p->maxHeight > SFD_MAX_HEIGHT ||
        p->framePool < 1 || p->framePool > kMaxPool) {
        return -1;
    }
    // The extra 64 bytes leave room for SfdCreate to move the first slot up to an aligned address.
    return SfdGetPlaneLayout(p->maxWidth, p->maxHeight).frameBytes * p->framePool + 64;
}

// The work memory stays the caller's: pictures are decoded straight into it, so it must remain
// valid until SfdDestroy, which does not free it. Null comes back for bad parameters or too little
// memory. Missing sound is no failure; the handle then has no source and plays pictures alone.
SfdHandle* SfdCreate(const SfdCreateParams* params) {
    const int32_t need = SfdCalcWorkSize(params);
    if (need < 0 || !params->work || params->workSize < need) return nullptr;
    // Damaged input is reported once per source by the decoder thread; the
    // libraries' own notes on it would only repeat that.
    av_log_set_level(AV_LOG_FATAL);
    SfdHandle* h = new SfdHandle;
    h->params = *params;
    h->width = params->maxWidth;
    h->height = params->maxHeight;
    h->layout = SfdGetPlaneLayout(h->width, h->height);
    // Rounds the address up to the next multiple of 64: work memory at 0x1010 starts its slots at
    // 0x1040.
    uint8_t* base = reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(params->work) + 63) & ~uintptr_t{63});
    for (int32_t i = 0; i < params->framePool; ++i)
        h->slots[i].base = base + static_cast<size_t>(i) * h->layout.frameBytes;
    h->device = AlDeviceAcquire();
    if (h->device) {
        // Clears an error left by earlier calls, which would otherwise be blamed on the source
        // creation.
        alGetError();
        alGenSources(1, &h->source);
        if (alGetError() == AL_NO_ERROR) {
            alGenBuffers(kAlBuffers, h->buffers);
            if (alGetError() != AL_NO_ERROR) {
                alDeleteSources(1, &h->source);
                h->source = 0;
            } else {
                // A source placed at the listener with no rolloff keeps its loudness wherever the
                // listener is.
                alSourcei(h->source, AL_SOURCE_RELATIVE, AL_TRUE);
                alSourcef(h->source, AL_ROLLOFF_FACTOR, 0.0f);
                alSourcef(h->source, AL_GAIN, 1.0f);
            }
        } else {
            h->source = 0;
        }
    }
    ResetSound(h);
    g_Handles.push_back(h);
    return h;
}

// The stop comes first, because the decoder thread uses the handle and the work memory. The source
// is deleted before its buffers, since OpenAL refuses to delete a buffer that a source still uses.
void SfdDestroy(SfdHandle* h) {
    if (!h) return;
    SfdStop(h);
    if (h->source) {
        alDeleteSources(1, &h->source);
        alDeleteBuffers(kAlBuffers, h->buffers);
    }
    AlDeviceRelease();
    g_Handles.erase(std::remove(g_Handles.begin(), g_Handles.end(), h), g_Handles.end());
    delete h;
}

void SfdEntryFile(SfdHandle* h, const char* path) {
    if (!h || !path) return;
    Source s;
    s.path = path;
    h->entries.push_back(s);
}

void SfdEntryAfs(SfdHandle* h, int32_t partitionId, int32_t fileId) {
    if (!h) return;
    Source s;
    if (!AdxFsLocateAfs(partitionId, fileId, &s.path, &s.offset, &s.size)) {
        // An unplayable entry: its play ends in error.
        s.path.clear();
    }
    h->entries.push_back(s);
}

// The bytes are not copied, so they must stay valid and unchanged until the play that uses them
// has been stopped.
void SfdEntryMem(SfdHandle* h, const void* data, int32_t size) {
    if (!h) return;
    Source s;
    s.kind = Source::kMem;
    s.memory = static_cast<const uint8_t*>(data);
    s.size = size;
    h->entries.push_back(s);
}

void SfdResetEntry(SfdHandle* h) {
    if (h) h->entries.clear();
}

int32_t SfdGetEntryCount(const SfdHandle* h) { return h ? static_cast<int32_t>(h->entries.size()) : 0; }

void SfdSetLoop(SfdHandle* h, int32_t loop) {
    if (!h) return;
    h->loop = loop != 0;
    // The loop field serves the caller's side and the next start; loopOn is the decoder's view and
    // needs the lock. The decoder tests it after a full round, so releasing the loop lets the
    // round being decoded finish.
    std::lock_guard<std::mutex> lock(h->mutex);
    h->loopOn = h->loop;
}

void SfdReleaseLoop(SfdHandle* h) { SfdSetLoop(h, 0); }

// Ends the play and returns the handle to its idle state; calling it with nothing playing is
// harmless. The entry list is kept for another start.
void SfdStop(SfdHandle* h) {
    if (!h) return;
    {
        std::lock_guard<std::mutex> lock(h->mutex);
        // Set under the mutex so that a decoder about to wait in TakeSlot cannot miss the wake-up
        // that follows.
        h->stop = true;
    }
    h->wake.notify_all();
    // From here on no decoder runs, so the fields below are cleared without the lock.
    if (h->thread.joinable()) h->thread.join();
    h->started = false;
    h->stop = false;
    h->decodeEnd = false;
    h->error = false;
    h->ready.clear();
    h->sound.clear();
    h->freeSlots.clear();
    h->held = -1;
    ResetSound(h);
}

void SfdStartSeamless(SfdHandle* h) {
    if (!h) return;
    SfdStop(h);
    // The decoder walks its own copy, which lets the caller change the entries for the next play
    // during this one.
    h->playing = h->entries;
    for (int32_t i = 0; i < h->params.framePool; ++i) h->freeSlots.push_back(i);
    h->loopOn = h->loop;
    h->started = true;
    h->firstTaken = false;
    h->playUsec = 0;
    h->mark = g_Clock();
    h->last = Slot{};
    h->dropped = 0;
    h->soundChannels = 0;
    if (h->playing.empty()) {
        // With started set, an empty list shows as an error and not as a stopped player. It also
        // spares Decode an empty round, which would spin for ever while looping.
        h->error = true;
        return;
    }
    // Started last, so the thread finds the fields above in place.
    h->thread = std::thread([h] { h->Decode(); });
}

void SfdStartFile(SfdHandle* h, const char* path) {
    if (!h) return;
    SfdResetEntry(h);
    SfdEntryFile(h, path);
    SfdStartSeamless(h);
}

void SfdStartAfs(SfdHandle* h, int32_t partitionId, int32_t fileId) {
    if (!h) return;
    SfdResetEntry(h);
    SfdEntryAfs(h, partitionId, fileId);
    SfdStartSeamless(h);
}

void SfdStartMem(SfdHandle* h, const void* data, int32_t size) {
    if (!h) return;
    SfdResetEntry(h);
    SfdEntryMem(h, data, size);
    SfdStartSeamless(h);
}

int SfdHandle::TakeSlot(int32_t* slot, bool wait) {
    std::unique_lock<std::mutex> lock(mutex);
    // The stop is part of the condition, so a decoder waiting for a slot also wakes when the play
    // ends.
    if (wait) wake.wait(lock, [this] { return stop || !freeSlots.empty(); });
    if (stop) return -1;
    if (freeSlots.empty()) return 0;
    *slot = freeSlots.front();
    freeSlots.pop_front();
    return 1;
}

// Decodes one source from its header to the last picture. Pictures go through pending into slots
// and sound goes into the queue, in the order the packets arrive. The frame number is counted on
// through the caller's variable, so it runs across sources and loops, while frames restarts at 0
// for each.
bool SfdHandle::DecodeSource(const Source& source, int32_t concat, int32_t* frameNumber) {
    Reader reader;
    uint8_t head[SFD_HEADER_MIN_BYTES] = {};
    SfdHeader header;
    const char* why = nullptr;
    if (!reader.Open(source)) {
        reader.Close();
        Report("[sfd] cannot open %s", NameOf(source));
        return false;
    }
    std::vector<uint8_t> headBytes;
    // Reads may come back short, hence the loop. A source that ends early leaves zeros here and is
    // refused by its size.
    for (int32_t i = 0; i < SFD_HEADER_MIN_BYTES;) {
        const int n = reader.Read(head + i, SFD_HEADER_MIN_BYTES - i);
        if (n <= 0) break;
        i += n;
    }
    // The header size may exceed the 32 bytes read: it is checked against
    // the whole source.
    headBytes.assign(head, head + SFD_HEADER_MIN_BYTES);
    if (!SfdReadHeader(headBytes.data(), reader.size, &header, &why)) {
        reader.Close();
        Report("[sfd] bad movie header: %s", why ? why : "unknown");
        return false;
    }
    reader.Skip(header.headerSize);
    const int32_t total = static_cast<int32_t>(std::min<uint32_t>(header.frameCount, 0x7FFFFFFF));

    constexpr int kIoSize = 32768;
    uint8_t* ioBuffer = static_cast<uint8_t*>(av_malloc(kIoSize));
    // FFmpeg reads through the two callbacks, with the reader as their argument, so the reader has
    // to live until the context is freed at the end.
    AVIOContext* io =
        ioBuffer ? avio_alloc_context(ioBuffer, kIoSize, 0, &reader, ReadPacket, nullptr, SeekPacket) : nullptr;
    if (!io) av_free(ioBuffer);
    AVFormatContext* format = avformat_alloc_context();
    AVCodecContext* video = nullptr;
    AVCodecContext* audio = nullptr;
    SwsContext* sws = nullptr;
    SwrContext* swr = nullptr;
    // What the resampler was made for: the first sound frame's form.
    AVChannelLayout swrLayout{};
    int swrFormat = -1, swrRate = 0;
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    bool ok = false;
    int32_t frames = 0;
    int videoIndex = -1, audioIndex = -1;
    int outChannels = 0;

    // Decoded pictures wait here while the pool is full, so that the sound
    // interleaved behind them in the stream keeps coming; past the bound the
    // thread waits for the pool.
    std::deque<AVFrame*> pending;
    int swsWidth = 0, swsHeight = 0, swsFormat = -1;
    auto store = [&](const AVFrame* picture, int32_t slot) -> bool {
        Slot& s = slots[slot];
        // The scaler is bound to one input size and pixel format. It is kept between pictures and
        // made again if the stream changes either, and it brings pictures to the handle's size
        // whatever the movie's own is.
        if (!sws || picture->width != swsWidth || picture->height != swsHeight || picture->format != swsFormat) {
            sws_freeContext(sws);
            sws = sws_getContext(picture->width, picture->height, static_cast<AVPixelFormat>(picture->format), width,
                                 height, AV_PIX_FMT_YUV420P, SWS_BILINEAR, nullptr, nullptr, nullptr);
            swsWidth = picture->width;
            swsHeight = picture->height;
            swsFormat = picture->format;
        }
        if (!sws) {
            std::lock_guard<std::mutex> lock(mutex);
            // The slot goes back unused, so the pool keeps its full count.
            freeSlots.push_back(slot);
            return false;
        }
        // The slot is filled without the lock: its index is in neither queue now, so no one else
        // touches it. Pushing it to ready below hands it over.
        uint8_t* planes[4] = {s.base, s.base + layout.cbOffset, s.base + layout.crOffset, nullptr};
        int pitches[4] = {layout.lumaPitch, layout.chromaPitch, layout.chromaPitch, 0};
        sws_scale(sws, picture->data, picture->linesize, 0, picture->height, planes, pitches);
        s.frameNumber = (*frameNumber)++;
        s.frameInFile = frames++;
        s.concat = concat;
        s.total = total;
        s.pictureType = picture->pict_type == AV_PICTURE_TYPE_I   ? SFD_PICTURE_I
                        : picture->pict_type == AV_PICTURE_TYPE_P ? SFD_PICTURE_P
                        : picture->pict_type == AV_PICTURE_TYPE_B ? SFD_PICTURE_B
                                                                  : SFD_PICTURE_UNKNOWN;
        s.frameType = picture->interlaced_frame ? SFD_FRAME_INTERLACE : SFD_FRAME_PROGRESSIVE;
        std::lock_guard<std::mutex> lock(mutex);
        ready.push_back(slot);
        return true;
    };
    // Moves waiting pictures into free slots; waits for slots while more
    // than `keep` pictures wait. False when stopped or a picture failed.
    auto drain = [&](size_t keep) -> bool {
        while (!pending.empty()) {
            int32_t slot = -1;
            // At or below `keep` waiting pictures this does not block, and decoding goes on to the
            // next packet.
            const int r = TakeSlot(&slot, pending.size() > keep);
            if (r < 0) return false;
            if (r == 0) return true;
            AVFrame* picture = pending.front();
            pending.pop_front();
            const bool stored = store(picture, slot);
            av_frame_free(&picture);
            if (!stored) return false;
        }
        return true;
    };
    auto takeVideo = [&]() -> bool {
        // The clone shares the decoded data by reference, so it stays intact when receive clears
        // the frame for the next picture.
        AVFrame* copy = av_frame_clone(frame);
        if (!copy) return false;
        pending.push_back(copy);
        return drain(kMaxPending);
    };
    auto takeAudio = [&]() -> bool {
        // A damaged stream may change its channels, sample form or rate
        // between frames: the resampler is made again for a frame of
        // another form, so it never reads planes the frame does not have.
        if (frame->ch_layout.nb_channels <= 0 || frame->sample_rate <= 0 || frame->nb_samples <= 0 ||
            !frame->extended_data)
            return true;
        if (swr && (frame->format != swrFormat || frame->sample_rate != swrRate ||
                    av_channel_layout_compare(&frame->ch_layout, &swrLayout) != 0)) {
            swr_free(&swr);
        }
        if (!swr) {
            // Mono stays mono, and layouts of more than two channels are mixed down to stereo.
            outChannels = std::min(2, frame->ch_layout.nb_channels);
            AVChannelLayout outLayout;
            av_channel_layout_default(&outLayout, outChannels);
            av_channel_layout_uninit(&swrLayout);
            if (av_channel_layout_copy(&swrLayout, &frame->ch_layout) < 0 ||
                swr_alloc_set_opts2(&swr, &outLayout, AV_SAMPLE_FMT_S16, SFD_OUTPUT_RATE, &frame->ch_layout,
                                    static_cast<AVSampleFormat>(frame->format), frame->sample_rate, 0, nullptr) < 0 ||
                swr_init(swr) < 0) {
                swr_free(&swr);
                audioIndex = -1;  // play on without sound
                return true;
            }
            swrFormat = frame->format;
            swrRate = frame->sample_rate;
        }
        // An upper bound that includes samples the resampler still holds back; the vector is cut
        // to the true count after the conversion.
        const int room = swr_get_out_samples(swr, frame->nb_samples);
        if (room <= 0) return true;
        std::vector<int16_t> pcm(static_cast<size_t>(room) * outChannels);
        uint8_t* out[1] = {reinterpret_cast<uint8_t*>(pcm.data())};
        const int got =
            swr_convert(swr, out, room, const_cast<const uint8_t**>(frame->extended_data), frame->nb_samples);
        if (got <= 0) return true;
        pcm.resize(static_cast<size_t>(got) * outChannels);
        std::lock_guard<std::mutex> lock(mutex);
        // SfdExecServer reads one channel count for the whole queue, so chunks of another count
        // must not stay in it.
        if (soundChannels != outChannels) sound.clear();
        soundChannels = outChannels;
        sound.push_back(std::move(pcm));
        return true;
    };
    auto receive = [&](AVCodecContext* context, bool isVideo) -> bool {
        // One packet may yield several frames or none. The loop takes what is there until the
        // decoder asks for more input or has been emptied.
        for (;;) {
            const int r = avcodec_receive_frame(context, frame);
            if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return true;
            if (r < 0) return true;  // a damaged picture is skipped
            const bool go = isVideo ? takeVideo() : takeAudio();
            av_frame_unref(frame);
            if (!go) return false;
        }
    };

    do {
        if (!io || !format || !packet || !frame) break;
        format->pb = io;
        format->flags |= AVFMT_FLAG_CUSTOM_IO;
        const AVInputFormat* mpeg = av_find_input_format("mpeg");
        if (avformat_open_input(&format, nullptr, mpeg, nullptr) < 0) {
            // FFmpeg frees the context itself when opening fails, so the pointer is dropped to
            // keep the clean-up below from closing it again. The custom I/O context is not freed
            // by that call.
            format = nullptr;
            Report("[sfd] not an MPEG program stream: %s", NameOf(source));
            break;
        }
        format->probesize = 1 << 20;
        if (avformat_find_stream_info(format, nullptr) < 0) {
            Report("[sfd] no streams found: %s", NameOf(source));
            break;
        }
        videoIndex = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
        if (videoIndex < 0) {
            Report("[sfd] no picture stream: %s", NameOf(source));
            break;
        }
        const AVCodecParameters* vp = format->streams[videoIndex]->codecpar;
        const AVCodec* vcodec = avcodec_find_decoder(vp->codec_id);
        video = vcodec ? avcodec_alloc_context3(vcodec) : nullptr;
        if (!video || avcodec_parameters_to_context(video, vp) < 0 || avcodec_open2(video, vcodec, nullptr) < 0) {
            Report("[sfd] cannot decode the picture stream: %s", NameOf(source));
            break;
        }
        audioIndex = av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
        if (audioIndex >= 0) {
            const AVCodecParameters* ap = format->streams[audioIndex]->codecpar;
            const AVCodec* acodec = avcodec_find_decoder(ap->codec_id);
            audio = acodec ? avcodec_alloc_context3(acodec) : nullptr;
            if (!audio || avcodec_parameters_to_context(audio, ap) < 0 || avcodec_open2(audio, acodec, nullptr) < 0 ||
                audio->ch_layout.nb_channels < 1) {
                // Sound that cannot be decoded is given up, and the movie plays with its pictures
                // alone.
                avcodec_free_context(&audio);
                audioIndex = -1;
            }
        }
        bool stopped = false;
        while (!stopped) {
            {
                std::lock_guard<std::mutex> lock(mutex);
                if (stop) {
                    stopped = true;
                    break;
                }
            }
            const int r = av_read_frame(format, packet);
            if (r < 0) break;  // the end, or data that ends early: play what there was
            if (packet->stream_index == videoIndex) {
                if (avcodec_send_packet(video, packet) >= 0 && !receive(video, true)) stopped = true;
            } else if (audio && packet->stream_index == audioIndex) {
                if (avcodec_send_packet(audio, packet) >= 0 && !receive(audio, false)) stopped = true;
            }
            av_packet_unref(packet);
        }
        if (stopped) {
            ok = true;  // not an error: the play was stopped
            break;
        }
        // A null packet tells the decoder that the input has ended, so it hands out the pictures
        // it was holding back for reordering.
        avcodec_send_packet(video, nullptr);
        if (!receive(video, true)) {
            ok = true;
            break;
        }
        if (audio) {
            avcodec_send_packet(audio, nullptr);
            receive(audio, false);
        }
        // With 0 to keep, this waits for the pool until the last waiting picture has its slot, or
        // until the play is stopped.
        if (!drain(0)) {
            std::lock_guard<std::mutex> lock(mutex);
            ok = stop;  // a stop is no failure
            break;
        }
        if (frames == 0) {
            Report("[sfd] no picture in %s", NameOf(source));
            break;
        }
        ok = true;
    } while (false);

    for (AVFrame*& picture : pending) av_frame_free(&picture);
    sws_freeContext(sws);
    swr_free(&swr);
    av_channel_layout_uninit(&swrLayout);
    avcodec_free_context(&video);
    avcodec_free_context(&audio);
    if (format) avformat_close_input(&format);
    if (io) {
        // FFmpeg may have replaced the buffer given to it, so the context's current one is freed
        // and not ioBuffer.
        av_freep(&io->buffer);
        avio_context_free(&io);
    }
    av_packet_free(&packet);
    av_frame_free(&frame);
    reader.Close();
    return ok;
}

// The decoder thread's body: goes through the sources in order, again and again while the loop is
// on. The concat number rises with each source and does not restart with a new round. One failed
// source ends the whole play in error.
void SfdHandle::Decode() {
    int32_t frameNumber = 0;
    int32_t concat = 0;
    for (;;) {
        for (const Source& source : playing) {
            {
                std::lock_guard<std::mutex> lock(mutex);
                if (stop) return;
            }
            if (!DecodeSource(source, concat++, &frameNumber)) {
                std::lock_guard<std::mutex> lock(mutex);
                error = true;
                return;
            }
        }
        std::lock_guard<std::mutex> lock(mutex);
        if (stop) return;
        if (!loopOn) {
            decodeEnd = true;
            return;
        }
    }
}

int32_t SfdGetStatus(SfdHandle* h) {
    if (!h) return SFD_STAT_ERROR;
    if (!h->started) return SFD_STAT_STOP;
    AdvanceClock(h);
    std::lock_guard<std::mutex> lock(h->mutex);
    if (h->error) return SFD_STAT_ERROR;
    if (!h->firstTaken) return SFD_STAT_PREP;
    // The end is reported after the last picture had its full time and was given back. If picture
    // 89 is the last at 30000, play time must reach 90 * 1000000000 / 30000 = 3000000.
    if (h->decodeEnd && h->ready.empty() && h->held < 0 && h->playUsec >= FrameUsec(h, h->last.frameNumber + 1)) {
        return SFD_STAT_PLAYEND;
    }
    return SFD_STAT_PLAYING;
}

void SfdPause(SfdHandle* h, int32_t on) {
    if (!h) return;
    // Counts the time up to now under the old state before the switch, so no running time is lost
    // and no paused time is added.
    AdvanceClock(h);
    h->paused = on != 0;
    if (!h->source) return;
    if (h->paused) {
        alSourcePause(h->source);
    }
    // Resuming restarts the source in the next service, once frames run.
}

int32_t SfdIsPaused(const SfdHandle* h) { return h && h->paused ? 1 : 0; }

void SfdSetOutVol(SfdHandle* h, int32_t volume) {
    if (!h) return;
    // Volumes above 0 become 0, so the sound is never amplified.
    h->volume = std::clamp(volume, SFD_VOLUME_MIN, 0);
    if (h->source) alSourcef(h->source, AL_GAIN, GainOf(h->volume));
}

int32_t SfdGetOutVol(const SfdHandle* h) { return h ? h->volume : 0; }
void SfdSetAudioCh(SfdHandle* h, int32_t channel) {
    if (h) h->audioCh = channel;
}
void SfdSetVideoCh(SfdHandle* h, int32_t channel) {
    if (h) h->videoCh = channel;
}
// One stream of each kind is played.
int32_t SfdGetNumAudioCh(const SfdHandle* h) { return h ? 1 : 0; }
int32_t SfdGetNumVideoCh(const SfdHandle* h) { return h ? 1 : 0; }

// Gives the newest picture that is due and passes over older ones. The previously held slot is
// released first, even if no new picture is due, so plane pointers from an earlier call must not
// be used after this one. Picture 0 is due at time 0, and taking it sets the clock running.
bool SfdGetCurFrm(SfdHandle* h, SfdFrameInfo* info) {
    if (!h || !info || !h->started) return false;
    AdvanceClock(h);
    std::lock_guard<std::mutex> lock(h->mutex);
    if (h->held >= 0) {
        h->freeSlots.push_back(h->held);
        h->held = -1;
        h->wake.notify_all();
    }
    int32_t best = -1;
    while (!h->ready.empty()) {
        const int32_t slot = h->ready.front();
        // With 100000 microseconds played at 30000, pictures 1, 2 and 3 are due at 33333, 66666
        // and 100000: picture 3 is taken, and 1 and 2 go back to the pool and count as dropped.
        if (FrameUsec(h, h->slots[slot].frameNumber) > h->playUsec) break;
        h->ready.pop_front();
        if (best >= 0) {
            h->freeSlots.push_back(best);
            ++h->dropped;
        }
        best = slot;
    }
    if (best < 0) return false;
    h->wake.notify_all();
    h->held = best;
    h->firstTaken = true;
    const Slot& s = h->slots[best];
    h->last = s;
    info->planes[0] = s.base;
    info->planes[1] = s.base + h->layout.cbOffset;
    info->planes[2] = s.base + h->layout.crOffset;
    info->pitches[0] = h->layout.lumaPitch;
    info->pitches[1] = h->layout.chromaPitch;
    info->pitches[2] = h->layout.chromaPitch;
    info->bufferFormat = SFD_BUFFER_YCC420_PLANE;
    info->width = h->width;
    info->height = h->height;
    info->fpsX1000 = h->fpsX1000;
    info->frameNumber = s.frameNumber;
    info->frameInFile = s.frameInFile;
    info->concatCount = s.concat;
    info->totalFrames = s.total;
    info->pictureType = s.pictureType;
    info->frameType = s.frameType;
    // Time within the current movie, so it starts at 0 again with each source.
    info->timeCount = FrameUsec(h, s.frameInFile);
    info->timeScale = 1000000;
    return true;
}

// Gives the picture back early, so the decoder can refill its slot before the next SfdGetCurFrm.
// The planes must not be read afterwards.
void SfdRelCurFrm(SfdHandle* h) {
    if (!h) return;
    std::lock_guard<std::mutex> lock(h->mutex);
    if (h->held < 0) return;
    h->freeSlots.push_back(h->held);
    h->held = -1;
    h->wake.notify_all();
}

bool SfdIsNextFrmReady(SfdHandle* h) {
    if (!h || !h->started) return false;
    AdvanceClock(h);
    std::lock_guard<std::mutex> lock(h->mutex);
    // The same test as in SfdGetCurFrm, but nothing is taken or released.
    return !h->ready.empty() && FrameUsec(h, h->slots[h->ready.front()].frameNumber) <= h->playUsec;
}

void SfdGetTime(SfdHandle* h, int64_t* count, int64_t* scale) {
    int64_t t = 0;
    if (h && h->started && h->firstTaken) {
        AdvanceClock(h);
        // Frame number minus number in the file is where the current source began. With 100 and 10
        // that is picture 90, or 3000000 at a rate of 30000, so a play time of 3400000 gives
        // 400000.
        t = std::max<int64_t>(0, h->playUsec - FrameUsec(h, h->last.frameNumber - h->last.frameInFile));
    }
    if (count) *count = t;
    if (scale) *scale = 1000000;
}

int32_t SfdGetTotalFrames(const SfdHandle* h) { return h && h->firstTaken ? h->last.total : 0; }

int32_t SfdGetDroppedCount(const SfdHandle* h) { return h ? h->dropped : 0; }

void SfdSetLumiKey(SfdHandle* h, int32_t in, int32_t out, int32_t key) {
    if (!h) return;
    h->lumiKey.in = std::clamp(in, 0, 255);
    h->lumiKey.out = std::clamp(out, 0, 255);
    h->lumiKey.key = key != 0 ? SFD_KEY_WHITE : SFD_KEY_BLACK;
}

SfdLumiKey SfdGetLumiKey(const SfdHandle* h) { return h ? h->lumiKey : SfdLumiKey{}; }

uint8_t SfdLumiKeyAlpha(const SfdLumiKey& key, uint8_t luminance) {
    // Distance from the key colour: within `in` the picture is keyed out,
    // from `out` on it is kept, and between the two it fades in.
    const int32_t d = key.key == SFD_KEY_WHITE ? 255 - luminance : luminance;
    // With in 16, out 48 and a black key, luminance 32 gives 255 * 16 / 32 = 127. If out is not
    // above in, one of these two tests always answers, so the division never meets zero.
    if (d <= key.in) return 0;
    if (d >= key.out) return 255;
    return static_cast<uint8_t>(255 * (d - key.in) / (key.out - key.in));
}

// Converts a taken picture to RGBA. The output must hold width * height * 4 bytes, and its rows
// are width pixels apart even if the picture is narrower; pixels outside the picture are left as
// they were.
void SfdComposeRgba(const SfdHandle* h, const SfdFrameInfo* frame, uint8_t* out, int32_t width, int32_t height) {
    if (!h || !frame || !out || !frame->planes[0]) return;
    const bool keyed = h->params.compoMode == SFD_COMPO_ALPHA_LUMINOUS;
    const int32_t w = std::min(width, frame->width);
    const int32_t rows = std::min(height, frame->height);
    // Video-range BT.601, as the planar shader composes, in 16.16 fixed point.
    for (int32_t y = 0; y < rows; ++y) {
        const uint8_t* luma = frame->planes[0] + static_cast<size_t>(y) * frame->pitches[0];
        const uint8_t* cb = frame->planes[1] + static_cast<size_t>(y / 2) * frame->pitches[1];
        const uint8_t* cr = frame->planes[2] + static_cast<size_t>(y / 2) * frame->pitches[2];
        uint8_t* pixel = out + static_cast<size_t>(y) * width * 4;
        for (int32_t x = 0; x < w; ++x, pixel += 4) {
            // Luma 16 becomes 0. Luma 235 with neutral chroma gives 76309 * 219 + 32768 =
            // 16744439, which shifted right by 16 is 255. The added 32768 is one half, for
            // rounding.
            const int32_t l = 76309 * (luma[x] - 16);
            const int32_t u = cb[x / 2] - 128;
            const int32_t v = cr[x / 2] - 128;
            pixel[0] = static_cast<uint8_t>(std::clamp((l + 104597 * v + 32768) >> 16, 0, 255));
            pixel[1] = static_cast<uint8_t>(std::clamp((l - 25675 * u - 53279 * v + 32768) >> 16, 0, 255));
            pixel[2] = static_cast<uint8_t>(std::clamp((l + 132201 * u + 32768) >> 16, 0, 255));
            pixel[3] = keyed ? SfdLumiKeyAlpha(h->lumiKey, luma[x]) : 255;
        }
    }
}

// Moves decoded sound from each started handle to its OpenAL source. Chunks are taken out under
// the lock and handed over after it, so the decoder is not held up by the sound calls.
void SfdExecServer() {
    for (SfdHandle* h : g_Handles) {
        if (!h->started) continue;
        std::deque<std::vector<int16_t>> chunks;
        int32_t channels = 0;
        bool ended = false;
        {
            std::lock_guard<std::mutex> lock(h->mutex);
            channels = h->soundChannels;
            ended = h->decodeEnd;
            // Without a source the sound is dropped as it comes.
            const size_t room = h->source ? h->freeBuffers.size() : h->sound.size();
            while (!h->sound.empty() && chunks.size() < room) {
                chunks.push_back(std::move(h->sound.front()));
                h->sound.pop_front();
            }
        }
        if (!h->source) {
            // Counted per channel: a stereo chunk of 2304 values is 1152 samples. The count goes
            // on without a source too.
            for (const auto& c : chunks) h->queuedSamples += static_cast<int64_t>(c.size()) / std::max(1, channels);
            continue;
        }
        ALint processed = 0;
        alGetSourcei(h->source, AL_BUFFERS_PROCESSED, &processed);
        // Played buffers are taken off before a possible restart, because a source that ran dry
        // begins again at the head of its queue and would repeat them.
        while (processed-- > 0) {
            ALuint buffer = 0;
            alSourceUnqueueBuffers(h->source, 1, &buffer);
            if (alGetError() != AL_NO_ERROR) break;
            h->freeBuffers.push_back(buffer);
        }
        for (const auto& c : chunks) {
            if (h->freeBuffers.empty() || c.empty()) break;
            const ALuint buffer = h->freeBuffers.back();
            h->freeBuffers.pop_back();
            alBufferData(buffer, channels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16, c.data(),
                         static_cast<ALsizei>(c.size() * sizeof(int16_t)), SFD_OUTPUT_RATE);
            alSourceQueueBuffers(h->source, 1, &buffer);
            h->queuedSamples += static_cast<int64_t>(c.size()) / std::max(1, channels);
        }
        // Buffers may fill up beforehand, but the sound waits for the first picture to be taken,
        // so both begin together.
        const bool run = h->firstTaken && !h->paused && !h->error;
        ALint state = 0;
        alGetSourcei(h->source, AL_SOURCE_STATE, &state);
        ALint queued = 0;
        alGetSourcei(h->source, AL_BUFFERS_QUEUED, &queued);
        // A few buffers ahead before the source (re)starts, unless that is all.
        if (run && state != AL_PLAYING && (queued >= kAlStartBuffers || (ended && queued > 0))) {
            alSourcePlay(h->source);
        }
    }
}

// Null brings back the monotonic clock. A running play keeps a mark from the previous clock, so
// the change belongs before a start.
void SfdSetClock(int64_t (*clock)()) { g_Clock = clock ? clock : PlatformMonotonicUsec; }

int32_t SfdGetReadyCount(SfdHandle* h) {
    if (!h) return 0;
    std::lock_guard<std::mutex> lock(h->mutex);
    return static_cast<int32_t>(h->ready.size());
}

int64_t SfdGetQueuedSamples(const SfdHandle* h) { return h ? h->queuedSamples : 0; }
