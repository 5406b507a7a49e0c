#pragma once

#include <cstdint>

#include "platform/adx_fs.h"

// The ADX stream player: plays ADX streams from host files, AFS partition
// entries or in-memory archives through an OpenAL source of its own, decoded
// with libavcodec. The server step (AdxStreamExecServer, from the ADX
// layer's service round) reads ahead, decodes and keeps the source's buffer
// queue filled; a stream that runs dry is restarted. Without an OpenAL device
// the streams still read, decode and end in time, silently.
//
// Output volume runs from -960 (silence) to 0 (full), in 0.1 dB steps. Pans
// run from -15 (left) to 15 (right); -128 means automatic (centre for a mono
// stream, left and right as recorded for a stereo one). Main thread only.

// Play status.
constexpr int32_t ADXSTREAM_STATUS_STOP = 0;
constexpr int32_t ADXSTREAM_STATUS_DECINFO = 1;  // reading the header
constexpr int32_t ADXSTREAM_STATUS_PREP = 2;     // filling the queue
constexpr int32_t ADXSTREAM_STATUS_PLAYING = 3;
constexpr int32_t ADXSTREAM_STATUS_DECEND = 4;  // all decoded, the queue plays out
constexpr int32_t ADXSTREAM_STATUS_PLAYEND = 5;
constexpr int32_t ADXSTREAM_STATUS_ERROR = 6;

constexpr int32_t ADXSTREAM_VOLUME_MIN = -960;
constexpr int32_t ADXSTREAM_PAN_AUTO = -128;

// Error codes.
constexpr int32_t ADXSTREAM_ERROR_READ = -1;
constexpr int32_t ADXSTREAM_ERROR_DATA = -2;
constexpr int32_t ADXSTREAM_ERROR_UNSUPPORTED = -3;

struct AdxStream;

// Reference-counted start and finish of the stream library; the first start
// opens the OpenAL device (see platform/al_device.h). Returns the count.
int32_t AdxStreamLibInit();
int32_t AdxStreamLibFinish();
int32_t AdxStreamLibUsers();
// The AIX player library: counted start and finish only (each start also
// starts the stream library once more; its finish finishes it).
int32_t AdxAixLibInit();
int32_t AdxAixLibFinish();
int32_t AdxAixLibUsers();

// A stream of up to maxChannels (1 or 2) over the caller's work area (kept
// for the stream's life). Null for a bad channel count or missing work area.
AdxStream* AdxStreamCreate(int32_t maxChannels, void* work, int32_t workSize);
void AdxStreamDestroy(AdxStream* stream);

// Starts play from the beginning of a source; a running play stops first.
// Failure to open shows as status ADXSTREAM_STATUS_ERROR.
void AdxStreamStartFile(AdxStream* stream, const char* path);
void AdxStreamStartAfs(AdxStream* stream, int32_t partitionId, int32_t fileId);
// An archive in memory (the AFS form of adx_fs.h), kept by the caller while
// it plays.
void AdxStreamStartMemIdx(AdxStream* stream, const void* archive, int32_t fileId);
// Stream-joint input is not supported: reports so and ends in error status.
void AdxStreamStartSj(AdxStream* stream, const void* input);
void AdxStreamStop(AdxStream* stream);
void AdxStreamPause(AdxStream* stream, int32_t paused);
int32_t AdxStreamGetStatus(const AdxStream* stream);
int32_t AdxStreamGetErrCode(const AdxStream* stream);

void AdxStreamSetOutVol(AdxStream* stream, int32_t volume);
int32_t AdxStreamGetOutVol(const AdxStream* stream);
void AdxStreamSetOutPan(AdxStream* stream, int32_t channel, int32_t pan);
int32_t AdxStreamGetOutPan(const AdxStream* stream, int32_t channel);
// Loop play: at its end the stream starts again from its beginning.
void AdxStreamSetLoopFlag(AdxStream* stream, int32_t loop);
int32_t AdxStreamGetLoopCount(const AdxStream* stream);
void AdxStreamSetReloadSector(AdxStream* stream, int32_t sectors);

// The seamless queue: sources played one after the other without a gap.
void AdxStreamEntryFile(AdxStream* stream, const char* path);
void AdxStreamEntryAfs(AdxStream* stream, int32_t partitionId, int32_t fileId);
void AdxStreamResetEntry(AdxStream* stream);
void AdxStreamSetSeamlessLoop(AdxStream* stream, int32_t loop);
void AdxStreamStartSeamless(AdxStream* stream);
int32_t AdxStreamGetEntryCount(const AdxStream* stream);

// AHX decoding is not supported: attaching reports so and returns 0.
int32_t AdxStreamAttachAhx(AdxStream* stream, void* work, int32_t workSize);
void AdxStreamDetachAhx(AdxStream* stream);

// Samples per channel handed to the output since the last start (for tests).
int64_t AdxStreamGetQueuedSamples(const AdxStream* stream);

// Server step of every stream.
void AdxStreamExecServer();
