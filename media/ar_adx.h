#pragma once

#include <cstdint>

#include "framework/ko_object.h"

// The Ar layer's numbered ADX stream handles (made by ArServerInit, advanced
// by ArUpdate). Volumes on a 0-to-1 scale map onto the stream's output
// volume between its top (0 by default) and bottom (-960, silence) as
// top + (bottom - top) x (1 - x)^2. Every call takes a stream index first; an
// index outside the configured streams does nothing and returns 0 unless a
// code is given. Main thread only.

struct AdxStream;

class ArAdxHandle : public KoObject {
public:
    static constexpr uint32_t kOwnWork = 0x1;
    static constexpr uint32_t kError = 0x2;
    static constexpr uint32_t kLoopPlay = 0x4;
    static constexpr uint32_t kFading = 0x8;
    static constexpr uint32_t kFadeRises = 0x10;
    static constexpr uint32_t kStopAtFadeEnd = 0x20;
    static constexpr uint32_t kMono = 0x40;
    static constexpr uint32_t kLoopFlag = 0x80;

    ArAdxHandle();
    ~ArAdxHandle() override;

    // One update: error code, fade step, play status; 1 when idle.
    int32_t Update();
    void Set3DPan(float x, float y);

    AdxStream** holder = nullptr;  // the library's handle; null while not created
    int32_t lastStatus = 0;
    int32_t pause = 0;
    char* hostPath = nullptr;
    void* work = nullptr;
    int32_t workSize = 0;
    void* ahxWork = nullptr;
    int32_t ahxSize = 0;
    int32_t channels = 2;
    int32_t bufferCount = 1;
    int32_t rate = 48000;
    int32_t error = 0;
    int16_t top = 0;
    int16_t bottom = -960;
    uint32_t fadeLength = 0;
    uint32_t fadeCounter = 0;
    float fadeStart = 0.0f;
    float fadeTarget = 0.0f;
    int32_t pan3d[2] = {0, 0};
};

// Releases what the handle holds (ArAdxDestroy on an object).
void ArAdxDestroyHandle(ArAdxHandle* handle);

// Work bytes for a stream: channels x 25,000 x (rate / 1000) / 44 x (n + 1),
// rounded up past a 2,048 multiple, plus channels x 16,576 + 100 (mono:
// (rate / 1000 x 25,000 / 44) x (n + 1)).
int32_t ArAdxWorkSize(int32_t channels, int32_t rate, int32_t bufferCount, bool mono);
// Output volume for x on the 0-to-1 scale, and back.
int32_t ArAdxVolumeToOut(float x, int16_t top, int16_t bottom);
float ArAdxOutToVolume(int32_t out, int16_t top, int16_t bottom);

int32_t ArAdxCreate(int32_t index, int32_t channels, int32_t rate, int32_t bufferCount, void* work,
                    int32_t reloadSectors);
int32_t ArAdxCreate3D(int32_t index, int32_t rate, int32_t bufferCount, void* work, int32_t reloadSectors);
int32_t ArAdxDestroy(int32_t index);
int32_t ArAdxIsCreated(int32_t index);
int32_t ArAdxFindFree();

int32_t ArAdxStart(int32_t index, int32_t partitionId, int32_t fileId, int32_t loop);
int32_t ArAdxStartFile(int32_t index, const char* assign, const char* fileName, int32_t loop);
int32_t ArAdxStartSj(int32_t index, const void* input);
int32_t ArAdxStartMemIdx(int32_t index, const void* archive, int32_t fileId);
void ArAdxStop(int32_t index);
void ArAdxPause(int32_t index);
void ArAdxResume(int32_t index);
int32_t ArAdxGetStatus(int32_t index);
int32_t ArAdxGetError(int32_t index);

void ArAdxSetVolume(int32_t index, float volume);
float ArAdxGetVolume(int32_t index);
void ArAdxSetOutVol(int32_t index, int32_t volume);
int32_t ArAdxGetOutVol(int32_t index);
void ArAdxSetVolumeRange(int32_t index, int16_t top, int16_t bottom);
void ArAdxSetVolumeTop(int32_t index, int16_t top);
void ArAdxSetVolumeBottom(int32_t index, int16_t bottom);
void ArAdxSetPan(int32_t index, float pan);
float ArAdxGetPan(int32_t index);
void ArAdxSet3DPan(int32_t index, float x, float y);

void ArAdxSetLoop(int32_t index, int32_t loop);
int32_t ArAdxGetLoop(int32_t index);
int32_t ArAdxGetLoopCount(int32_t index);
void ArAdxEntryFile(int32_t index, const char* path);
void ArAdxEntryAfs(int32_t index, int32_t partitionId, int32_t fileId);
void ArAdxResetEntry(int32_t index);
void ArAdxStartSeamless(int32_t index);
int32_t ArAdxAttachAhx(int32_t index);
void ArAdxDetachAhx(int32_t index);

void ArAdxFade(int32_t index, uint32_t length, float target, int32_t stopAtEnd);
int32_t ArAdxIsFading(int32_t index);
void ArAdxCancelFade(int32_t index);
