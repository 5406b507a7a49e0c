#pragma once

#include <cstdint>

// The movie middleware: ".sfd" movies played over FFmpeg (libavformat,
// libavcodec, libswscale, libswresample) and OpenAL.
//
// Container (little-endian words): "SFDM", header size in bytes (at least
// 32; the stream starts there), frames a second x 1000, total frame count
// (0: not given), width, height, audio rate (0: no sound) and audio channel
// count; then an MPEG program stream (MPEG-1 video, MP2 audio).
//
// A handle plays one source or a seamless list of sources (host files, AFS
// partition entries, memory) on a decoder thread of its own, which fills a
// frame pool inside the caller's work block with tight 4:2:0 planes. The
// main thread takes the frame due at the play clock (SfdGetCurFrm) and hands
// it back (SfdRelCurFrm); the thread is joined when the play stops and when
// the handle is destroyed. Sound is resampled to 48 kHz and played on an
// OpenAL source of the handle's own, refilled by SfdExecServer. Every call
// except the decoder's own work is main-thread only.

constexpr char SFD_MAGIC[4] = {'S', 'F', 'D', 'M'};
constexpr int32_t SFD_HEADER_MIN_BYTES = 32;
// The header analysis reads this much of a file's start.
constexpr int32_t SFD_ANALYSIS_BYTES = 20480;
constexpr int32_t SFD_MAX_WIDTH = 4096;
constexpr int32_t SFD_MAX_HEIGHT = 4096;
constexpr int32_t SFD_OUTPUT_RATE = 48000;
constexpr int32_t SFD_VOLUME_MIN = -960;  // silence; 0 is full, 0.1 dB a unit

// Play status.
constexpr int32_t SFD_STAT_STOP = 0;
constexpr int32_t SFD_STAT_PREP = 1;
constexpr int32_t SFD_STAT_PLAYING = 2;
constexpr int32_t SFD_STAT_PLAYEND = 3;
constexpr int32_t SFD_STAT_ERROR = 4;

// File types of the analysis.
constexpr int32_t SFD_FILE_VIDEO_SOUND = 1;
constexpr int32_t SFD_FILE_VIDEO_ONLY = 3;

// Buffer format of the planes handed out.
constexpr int32_t SFD_BUFFER_YCC420_PLANE = 3;

// Composition modes of the handle parameters. Opaque pictures and alpha
// from a luminance key (SfdSetLumiKey) are composed; the other modes compose
// as opaque.
constexpr int32_t SFD_COMPO_OPAQUE = 17;
constexpr int32_t SFD_COMPO_ALPHA_FULL = 33;
constexpr int32_t SFD_COMPO_ALPHA_LUMINOUS = 49;

// Picture types and frame types of a frame.
constexpr int32_t SFD_PICTURE_UNKNOWN = 0;
constexpr int32_t SFD_PICTURE_I = 1;
constexpr int32_t SFD_PICTURE_P = 2;
constexpr int32_t SFD_PICTURE_B = 3;
constexpr int32_t SFD_FRAME_UNKNOWN = 0;
constexpr int32_t SFD_FRAME_PROGRESSIVE = 1;
constexpr int32_t SFD_FRAME_INTERLACE = 2;

struct SfdHeader {
    uint32_t headerSize = SFD_HEADER_MIN_BYTES;
    uint32_t fpsX1000 = 30000;
    uint32_t frameCount = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t audioRate = 0;
    uint32_t audioChannels = 0;
};

// Reads and checks a header from the first size bytes. False, with a reason
// when asked, for a wrong magic, a header size below 32 or beyond size, a
// zero or oversized picture, a rate of 0 or above 120 frames a second, or
// sound with a rate outside 8,000..96,000 or other than 1 or 2 channels.
bool SfdReadHeader(const void* data, int64_t size, SfdHeader* out, const char** reason);
// Writes a 32-byte header.
void SfdWriteHeader(const SfdHeader& header, uint8_t out[SFD_HEADER_MIN_BYTES]);

// The analysis result (48 bytes).
struct SfdHdrInf {
    int32_t playable;  // 1 when the header is sound and an MPEG pack follows it
    int32_t fileType;  // SFD_FILE_*
    int32_t width;
    int32_t height;
    int32_t fpsX1000;
    int32_t frameCount;
    int32_t audioRate;
    int32_t audioChannels;
    int32_t headerSize;
    int32_t reserved[3];
};
static_assert(sizeof(SfdHdrInf) == 48);

// Analyses the start of a movie (size bytes, normally SFD_ANALYSIS_BYTES).
// Returns 1 when the result is filled (playable or not), 0 for a null
// argument. reason (optional) says why a movie is not playable.
int32_t SfdGetHdrInf(const void* data, int32_t size, SfdHdrInf* out, const char** reason);

// Handle parameters.
struct SfdCreateParams {
    int32_t fileType;
    int32_t maxBitRate;
    int32_t maxWidth;
    int32_t maxHeight;
    int32_t framePool;  // frames decoded ahead, 1..16
    int32_t maxStreams;
    void* work;
    int32_t workSize;
    int32_t compoMode;
    int32_t bufferFormat;
};

// Plane layout of a width x height frame: line widths and byte offsets of
// the luminance, Cb and Cr planes, and the bytes of one frame.
struct SfdPlaneLayout {
    int32_t lumaPitch, chromaPitch;
    int32_t lumaRows, chromaRows;
    int32_t cbOffset, crOffset;
    int32_t frameBytes;
};
SfdPlaneLayout SfdGetPlaneLayout(int32_t width, int32_t height);

// Work bytes a handle needs (the frame pool plus alignment); -1 for bad
// parameters.
int32_t SfdCalcWorkSize(const SfdCreateParams* params);

struct SfdHandle;

// A handle over the caller's work block (kept for the handle's life). Null
// for bad parameters or a work block below SfdCalcWorkSize.
SfdHandle* SfdCreate(const SfdCreateParams* params);
// Stops (joining the decoder) and frees the handle. Null is ignored.
void SfdDestroy(SfdHandle* handle);

// Sources. A path is a host path. An AFS entry is located when entered (its
// partition must be loaded); memory is kept by the caller while it plays.
void SfdEntryFile(SfdHandle* handle, const char* path);
void SfdEntryAfs(SfdHandle* handle, int32_t partitionId, int32_t fileId);
void SfdEntryMem(SfdHandle* handle, const void* data, int32_t size);
void SfdResetEntry(SfdHandle* handle);
int32_t SfdGetEntryCount(const SfdHandle* handle);
// Loop: the source (or the whole list) starts again at its end.
void SfdSetLoop(SfdHandle* handle, int32_t loop);
// Ends looping: the current pass plays to its end.
void SfdReleaseLoop(SfdHandle* handle);
// Starts the entered list; the Start forms replace the list with one source.
void SfdStartSeamless(SfdHandle* handle);
void SfdStartFile(SfdHandle* handle, const char* path);
void SfdStartAfs(SfdHandle* handle, int32_t partitionId, int32_t fileId);
void SfdStartMem(SfdHandle* handle, const void* data, int32_t size);
// Stops the decoder (joined) and the sound; status STOP.
void SfdStop(SfdHandle* handle);
int32_t SfdGetStatus(SfdHandle* handle);

// Pause holds the play clock, the picture and the sound.
void SfdPause(SfdHandle* handle, int32_t on);
int32_t SfdIsPaused(const SfdHandle* handle);
void SfdSetOutVol(SfdHandle* handle, int32_t volume);  // limited to -960..0
int32_t SfdGetOutVol(const SfdHandle* handle);
void SfdSetAudioCh(SfdHandle* handle, int32_t channel);
void SfdSetVideoCh(SfdHandle* handle, int32_t channel);
int32_t SfdGetNumAudioCh(const SfdHandle* handle);
int32_t SfdGetNumVideoCh(const SfdHandle* handle);

// A frame handed out.
struct SfdFrameInfo {
    const uint8_t* planes[3];  // luminance, Cb, Cr
    int32_t pitches[3];
    int32_t bufferFormat;
    int32_t width, height;
    int32_t fpsX1000;
    int32_t frameNumber;           // over the whole play
    int32_t frameInFile;           // within the current source
    int32_t concatCount;           // sources begun since the start, less one
    int32_t totalFrames;           // of the current source's header (0: none)
    int32_t pictureType;           // SFD_PICTURE_*
    int32_t frameType;             // SFD_FRAME_*
    int64_t timeCount, timeScale;  // the frame's time within its source
};

// The frame due at the play clock (older due frames are dropped); false when
// none is. The frame stays valid until SfdRelCurFrm.
bool SfdGetCurFrm(SfdHandle* handle, SfdFrameInfo* info);
void SfdRelCurFrm(SfdHandle* handle);
bool SfdIsNextFrmReady(SfdHandle* handle);
// Play time within the current source: count / scale seconds.
void SfdGetTime(SfdHandle* handle, int64_t* count, int64_t* scale);
// The current source's total frame count (0 when not given).
int32_t SfdGetTotalFrames(const SfdHandle* handle);

// Frames that came due and were passed over for a later one since the start.
int32_t SfdGetDroppedCount(const SfdHandle* handle);

// Luminance key of composition mode 49. The distance of a pixel's luminance
// (as decoded: video range, black near 16 and white near 235) from the key
// colour (black: the luminance; white: 255 less it) gives its alpha: 0 up to
// `in`, 255 from `out` on, rising evenly between (with out <= in: 0 up to
// `in`, 255 above). The default {0, 0, black} keys out luminance 0 alone.
constexpr int32_t SFD_KEY_BLACK = 0;
constexpr int32_t SFD_KEY_WHITE = 1;
struct SfdLumiKey {
    int32_t in = 0, out = 0;  // 0..255
    int32_t key = SFD_KEY_BLACK;
};
// in and out are limited to 0..255; a key other than 0 is white.
void SfdSetLumiKey(SfdHandle* handle, int32_t in, int32_t out, int32_t key);
SfdLumiKey SfdGetLumiKey(const SfdHandle* handle);
uint8_t SfdLumiKeyAlpha(const SfdLumiKey& key, uint8_t luminance);
// Composes a frame of the handle into width x height RGBA pixels (4 bytes
// each, rows top down, no padding; what lies beyond the frame is left as
// it is): BT.601 colour, alpha 255, or by the luminance key in composition
// mode 49.
void SfdComposeRgba(const SfdHandle* handle, const SfdFrameInfo* frame, uint8_t* out, int32_t width, int32_t height);

// Sound service of every handle (from the ADX server step).
void SfdExecServer();
// Microsecond clock of the play time; null restores the monotonic clock.
// Tests step their own.
void SfdSetClock(int64_t (*clock)());
// Pictures decoded and waiting in the pool (for tests).
int32_t SfdGetReadyCount(SfdHandle* handle);
// Samples per channel handed to the sound output since the last start.
int64_t SfdGetQueuedSamples(const SfdHandle* handle);
