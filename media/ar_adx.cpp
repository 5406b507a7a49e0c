/*
 * Controls ADX audio streams through handles chosen by index. Creating a handle provides work
 * memory, a stream and a default volume range; the start functions then cancel any fade and give
 * the stream a source. Update has to be called regularly, since each call advances a fade by one
 * step and refreshes the status and error that the getters return from the handle. Volumes are
 * floats from 0 to 1 outside and library levels from -960 to 0 inside, converted through the
 * handle's top and bottom. Destroying releases the stream before the memory it works in.
 */
#include "media/ar_adx.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "framework/ko_file.h"
#include "framework/ko_heap.h"
#include "framework/ko_print.h"
#include "media/ar_system.h"
#include "media/ko_adx_system.h"
#include "platform/adx_stream.h"

namespace {

constexpr int32_t kAhxWorkBytes = 12288;
constexpr const char* kNotCreated = "[Ar] ADX handle is not create.\n";

ArAdxHandle* Get(int32_t index) { return ArGetAdxHandle(index); }

// The handle keeps its stream behind a small heap cell, so both the handle and the cell are
// checked. Null means that no stream has been created.
AdxStream* StreamOf(const ArAdxHandle* h) { return h && h->holder ? *h->holder : nullptr; }

// Stricter than Get: it returns a handle only if that handle also has a stream, so callers can
// pass StreamOf(h) on without another check.
ArAdxHandle* Created(int32_t index) {
    ArAdxHandle* h = Get(index);
    return StreamOf(h) ? h : nullptr;
}

// The handle must already have a stream. Every volume change in this code goes through here, which
// keeps the level within -960 to 0.
void SetOut(ArAdxHandle* h, int32_t volume) { AdxStreamSetOutVol(StreamOf(h), std::clamp(volume, -960, 0)); }

// Builds a handle in stages, with ArAdxDestroyHandle undoing a partly built one on failure. A
// count below 1 is replaced by the maximum number of open files. Work memory passed by the caller
// stays the caller's; only memory allocated here is marked kOwnWork and freed later.
int32_t Create(int32_t index, int32_t channels, int32_t rate, int32_t n, void* work, int32_t reload, bool mono) {
    ArAdxHandle* h = Get(index);
    if (!h) return AR_ERR_BAD_INDEX;
    if (n < 1) n = static_cast<int32_t>(KoAdxGetMaxOpenFile());
    // Must come before the fields below are filled, since it releases the previous stream and
    // clears the work pointer and ownership flag.
    ArAdxDestroyHandle(h);
    const int32_t size = ArAdxWorkSize(channels, rate, n, mono);
    if (!work) {
        work = KoHeapAlloc(static_cast<size_t>(size), 0);
        if (!work) return AR_ERR_NO_WORK;
        h->SetStatus(h->GetStatus() | ArAdxHandle::kOwnWork);
    }
    h->work = work;
    h->workSize = size;
    h->channels = channels;
    h->bufferCount = n;
    h->rate = rate;
    h->ahxWork = nullptr;
    h->ahxSize = 0;
    AdxStream* stream = AdxStreamCreate(channels, work, size);
    if (!stream) {
        ArAdxDestroyHandle(h);
        return AR_ERR_NO_WORK;
    }
    h->holder = static_cast<AdxStream**>(KoHeapAlloc(sizeof(AdxStream*), 0));
    if (!h->holder) {
        // The stream is not yet reachable through the handle, so ArAdxDestroyHandle would not find
        // it and it has to be destroyed here.
        AdxStreamDestroy(stream);
        ArAdxDestroyHandle(h);
        return AR_ERR_NO_WORK;
    }
    *h->holder = stream;
    h->SetStatus((h->GetStatus() & ~ArAdxHandle::kMono) | (mono ? ArAdxHandle::kMono : 0));
    // The range has to be loaded before the next line uses its top as the starting level. It also
    // replaces any range set on the slot before creation.
    ArGetDefaultVolumeRange(&h->top, &h->bottom);
    SetOut(h, h->top);
    if (reload > 0) AdxStreamSetReloadSector(stream, reload);
    h->SetStatus(h->GetStatus() | ArAdxHandle::kLoopFlag);
    return 0;
}

// Leaves the level wherever the fade had brought it. The stop-at-end flag may stay set, but Update
// reads it only while kFading is on.
void CancelFade(ArAdxHandle* h) { h->SetStatus(h->GetStatus() & ~ArAdxHandle::kFading); }

}  // namespace

ArAdxHandle::ArAdxHandle() { SetStatus(0); }

ArAdxHandle::~ArAdxHandle() { ArAdxDestroyHandle(this); }

// Can be called again on the same handle, because each pointer is cleared after its release. The
// order matters: the AHX memory is detached before it is freed, and the stream is destroyed before
// its work buffer and path go.
void ArAdxDestroyHandle(ArAdxHandle* h) {
    if (!h) return;
    if (h->holder && h->ahxWork) {
        AdxStreamDetachAhx(*h->holder);
        if (h->ahxWork) KoHeapFree(h->ahxWork, 0);
        h->ahxWork = nullptr;
        h->ahxSize = 0;
    }
    if (h->holder) {
        AdxStreamDestroy(*h->holder);
        if (h->holder) KoHeapFree(h->holder, 0);
        h->holder = nullptr;
    }
    h->lastStatus = 0;
    // Memory supplied by the caller is only forgotten, not freed.
    if ((h->GetStatus() & ArAdxHandle::kOwnWork) && h->work) KoHeapFree(h->work, 0);
    h->SetStatus(h->GetStatus() & ~ArAdxHandle::kOwnWork);
    h->work = nullptr;
    h->workSize = 0;
    if (h->hostPath) KoHeapFree(h->hostPath, 0);
    h->hostPath = nullptr;
}

// Size of the work buffer in bytes for n + 1 buffers. The stream part is raised to the next
// multiple of 2048, going up a full step even when it is already a multiple, and then a fixed
// amount per channel is added. For 2 channels, 48000 and n = 1: 54545 * 2 = 109090 becomes 110592,
// and adding 33152 and 100 gives 143844.
int32_t ArAdxWorkSize(int32_t channels, int32_t rate, int32_t n, bool mono) {
    // 64 bits because the product of rate, channels and buffer count can outgrow 32 bits before
    // the division.
    int64_t x;
    if (mono) {
        // The rate is cut to whole thousands first, so 44100 counts as 44.
        x = (static_cast<int64_t>(rate) / 1000 * 25000 / 44) * (n + 1);
        channels = 1;
    } else {
        x = static_cast<int64_t>(channels) * 25000 * (rate / 1000) / 44 * (n + 1);
    }
    return static_cast<int32_t>((x + 2048) / 2048 * 2048 + channels * 16576 + 100);
}

// Maps a volume to a level along a square curve, so the level falls slowly near full volume and
// faster towards silence. With top 0 and bottom -960, 0.5 gives -960 * 0.25 = -240. Zero and NaN
// skip the range and give -960, whatever the bottom is.
int32_t ArAdxVolumeToOut(float x, int16_t top, int16_t bottom) {
    if (x == 0.0f || std::isnan(x)) return -960;
    x = std::clamp(x, 0.0f, 1.0f);
    const float t = 1.0f - x;
    return static_cast<int32_t>(top + static_cast<float>(bottom - top) * t * t);
}

// Inverse of ArAdxVolumeToOut: with top 0 and bottom -960, -240 gives a ratio of 0.25, a root of
// 0.5 and a volume of 0.5. Equal ends would divide by zero, so they return 0. A level above the
// top gives a negative ratio, which is raised to 0 and reads as full volume.
float ArAdxOutToVolume(int32_t out, int16_t top, int16_t bottom) {
    if (out == -960 || bottom == top) return 0.0f;
    const float ratio = static_cast<float>(out - top) / static_cast<float>(bottom - top);
    return 1.0f - std::sqrt(std::max(ratio, 0.0f));
}

// Returns 1 when there is no stream or playback has stopped or ended, and 0 otherwise.
int32_t ArAdxHandle::Update() {
    AdxStream* stream = StreamOf(this);
    if (!stream) return 1;
    const int32_t code = AdxStreamGetErrCode(stream);
    if (code == 0) {
        SetStatus(GetStatus() & ~kError);
        error = 0;
    } else {
        // Codes -1 and -2 are kept as they are; any other failure is reported as -999.
        error = (code == -1 || code == -2) ? code : -999;
        SetStatus(GetStatus() | kError);
    }
    if (GetStatus() & kFading) {
        ++fadeCounter;
        // The fade is linear in volume, not in level. From 1.0 to 0.0 over 4 steps, successive
        // calls set 0.75, 0.5, 0.25 and 0, and the last one ends the fade.
        const float volume = fadeStart + (fadeTarget - fadeStart) * static_cast<float>(fadeCounter) / fadeLength;
        SetOut(this, ArAdxVolumeToOut(volume, top, bottom));
        if (fadeCounter >= fadeLength) {
            if (GetStatus() & kStopAtFadeEnd) AdxStreamStop(stream);
            fadeCounter = 0;
            SetStatus(GetStatus() & ~kFading);
        }
    }
    // Read after the fade step, so that a stop issued at the end of a fade comes before this
    // query.
    lastStatus = AdxStreamGetStatus(stream);
    return lastStatus == ADXSTREAM_STATUS_STOP || lastStatus == ADXSTREAM_STATUS_PLAYEND ? 1 : 0;
}

void ArAdxHandle::Set3DPan(float x, float y) {
    if (!holder || !(GetStatus() & kMono)) {
        KoPrintWarning("[Ar] ADX handle is not create, or not 3D handle.\n");
        return;
    }
    // Both axes are scaled to whole numbers from -127 to 127 and cut towards zero, so 0.5 is
    // stored as 63. They are only stored here; no stream call is made.
    pan3d[0] = static_cast<int32_t>(127.0f * std::clamp(x, -1.0f, 1.0f));
    pan3d[1] = static_cast<int32_t>(127.0f * std::clamp(y, -1.0f, 1.0f));
}

int32_t ArAdxCreate(int32_t index, int32_t channels, int32_t rate, int32_t n, void* work, int32_t reload) {
    return Create(index, channels, rate, n, work, reload, false);
}

int32_t ArAdxCreate3D(int32_t index, int32_t rate, int32_t n, void* work, int32_t reload) {
    return Create(index, 1, rate, n, work, reload, true);
}

int32_t ArAdxDestroy(int32_t index) {
    ArAdxHandle* h = Get(index);
    if (!h) return AR_ERR_BAD_INDEX;
    ArAdxDestroyHandle(h);
    return 0;
}

int32_t ArAdxIsCreated(int32_t index) { return Created(index) ? 1 : 0; }

// Finds the first slot that exists but has no stream, or -1. Nothing is reserved: the same index
// comes back until a stream is created in it.
int32_t ArAdxFindFree() {
    for (int32_t i = 0; i < ArGetStreamCount(); ++i) {
        if (Get(i) && !Created(i)) return i;
    }
    return -1;
}

int32_t ArAdxStart(int32_t index, int32_t partitionId, int32_t fileId, int32_t loop) {
    ArAdxHandle* h = Get(index);
    if (!h) return 0;
    if (!StreamOf(h)) {
        KoPrintWarning("%s", kNotCreated);
        return 0;
    }
    // A fade left running would keep changing the new sound's level on later Update calls.
    CancelFade(h);
    h->SetStatus((h->GetStatus() & ~ArAdxHandle::kLoopPlay) | (loop ? ArAdxHandle::kLoopPlay : 0));
    AdxStreamSetLoopFlag(StreamOf(h), loop ? 1 : 0);
    AdxStreamStartAfs(StreamOf(h), partitionId, fileId);
    return 1;
}

int32_t ArAdxStartFile(int32_t index, const char* assign, const char* fileName, int32_t loop) {
    ArAdxHandle* h = Get(index);
    if (!h) return 0;
    if (!StreamOf(h)) {
        KoPrintWarning("%s", kNotCreated);
        return 0;
    }
    CancelFade(h);
    // Reserved files count as open ones: with a maximum of 4, 3 open and 1 reserved already refuse
    // the start.
    if (KoAdxGetOpenFileNum() + KoAdxGetReservedFileNum() >= KoAdxGetMaxOpenFile()) {
        KoPrintWarning("[Ar] max open file over of ADX stream.\n");
        return 0;
    }
    KoFileServer* server = KoFileServerGet();
    if (!server) {
        KoPrintWarning("File server does not exist.");
        return 0;
    }
    char* path = nullptr;
    if (server->GetPath(&path, assign, fileName) < 0 || !path) return 0;
    if (h->hostPath) KoHeapFree(h->hostPath, 0);
    // The handle takes over the path and frees it at the next file start or when it is destroyed.
    h->hostPath = path;
    h->SetStatus((h->GetStatus() & ~ArAdxHandle::kLoopPlay) | (loop ? ArAdxHandle::kLoopPlay : 0));
    AdxStreamSetLoopFlag(StreamOf(h), loop ? 1 : 0);
    AdxStreamStartFile(StreamOf(h), path);
    return 1;
}

int32_t ArAdxStartSj(int32_t index, const void* input) {
    ArAdxHandle* h = Get(index);
    if (!h) return 0;
    if (!StreamOf(h)) {
        KoPrintWarning("%s", kNotCreated);
        return 0;
    }
    // Takes no loop argument, and leaves both the loop flags and the stream's loop setting as they
    // were.
    CancelFade(h);
    AdxStreamStartSj(StreamOf(h), input);
    return 1;
}

int32_t ArAdxStartMemIdx(int32_t index, const void* archive, int32_t fileId) {
    ArAdxHandle* h = Get(index);
    if (!h) return 0;
    if (!StreamOf(h)) {
        KoPrintWarning("%s", kNotCreated);
        return 0;
    }
    CancelFade(h);
    // There is no loop argument here, so the choice made by the last ArAdxStart or ArAdxStartFile
    // applies.
    AdxStreamSetLoopFlag(StreamOf(h), (h->GetStatus() & ArAdxHandle::kLoopPlay) ? 1 : 0);
    AdxStreamStartMemIdx(StreamOf(h), archive, fileId);
    return 1;
}

void ArAdxStop(int32_t index) {
    ArAdxHandle* h = Created(index);
    if (!h) return;
    AdxStreamStop(StreamOf(h));
    // Without this, Update would go on moving the level of a stopped stream.
    CancelFade(h);
}

void ArAdxPause(int32_t index) {
    ArAdxHandle* h = Created(index);
    if (!h) return;
    h->pause = 1;
    AdxStreamPause(StreamOf(h), 1);
}

void ArAdxResume(int32_t index) {
    ArAdxHandle* h = Created(index);
    if (!h) return;
    h->pause = 0;
    AdxStreamPause(StreamOf(h), 0);
}

// Returns the status stored by the last Update, not a fresh query, so a start or stop shows up
// only after the next one.
int32_t ArAdxGetStatus(int32_t index) {
    ArAdxHandle* h = Get(index);
    return h ? h->lastStatus : 0;
}

int32_t ArAdxGetError(int32_t index) {
    ArAdxHandle* h = Get(index);
    return h ? h->error : -999;
}

void ArAdxSetVolume(int32_t index, float volume) {
    ArAdxHandle* h = Created(index);
    if (!h) return;
    // An explicit volume overrides a fade; otherwise the next Update would overwrite it.
    CancelFade(h);
    SetOut(h, ArAdxVolumeToOut(volume, h->top, h->bottom));
}

float ArAdxGetVolume(int32_t index) {
    ArAdxHandle* h = Created(index);
    if (!h) return 0.0f;
    // Computed from the stream's current level, so during a fade it gives the volume reached so
    // far. Changing the range changes the result even if the level stays the same.
    return ArAdxOutToVolume(AdxStreamGetOutVol(StreamOf(h)), h->top, h->bottom);
}

void ArAdxSetOutVol(int32_t index, int32_t volume) {
    ArAdxHandle* h = Created(index);
    if (!h) return;
    CancelFade(h);
    SetOut(h, volume >= 0 ? 0 : volume < -959 ? -960 : volume);
}

int32_t ArAdxGetOutVol(int32_t index) {
    ArAdxHandle* h = Created(index);
    return h ? AdxStreamGetOutVol(StreamOf(h)) : -960;
}

namespace {

// Only values within the library's range are taken; the test is on the new
// value, so an out-of-range one is refused rather than stored.
bool InRange(int16_t value) { return value >= -960 && value <= 0; }

}  // namespace

// Each end is checked on its own, so one may be accepted while the other is refused. The stream's
// level does not change until a volume is next set or a fade step runs.
void ArAdxSetVolumeRange(int32_t index, int16_t top, int16_t bottom) {
    ArAdxSetVolumeTop(index, top);
    ArAdxSetVolumeBottom(index, bottom);
}

void ArAdxSetVolumeTop(int32_t index, int16_t top) {
    ArAdxHandle* h = Get(index);
    if (h && InRange(top)) h->top = top;
}

void ArAdxSetVolumeBottom(int32_t index, int16_t bottom) {
    ArAdxHandle* h = Get(index);
    if (h && InRange(bottom)) h->bottom = bottom;
}

void ArAdxSetPan(int32_t index, float pan) {
    ArAdxHandle* h = Get(index);
    if (!h) return;
    if (!StreamOf(h)) {
        KoPrintWarning("%s", kNotCreated);
        return;
    }
    pan = std::clamp(pan, -1.0f, 1.0f);
    // Scales to whole steps from -15 to 15, cut towards zero on both sides: 0.5 gives 7 and -0.5
    // gives -7.
    const int32_t libraryPan = pan < 0 ? -static_cast<int32_t>(15.0f * -pan) : static_cast<int32_t>(15.0f * pan);
    // For a stereo stream the pan argument has no effect; both channels are left to the library's
    // automatic placement.
    if (h->channels == 2) {
        AdxStreamSetOutPan(StreamOf(h), 0, ADXSTREAM_PAN_AUTO);
        AdxStreamSetOutPan(StreamOf(h), 1, ADXSTREAM_PAN_AUTO);
    } else {
        AdxStreamSetOutPan(StreamOf(h), 0, libraryPan);
    }
}

float ArAdxGetPan(int32_t index) {
    ArAdxHandle* h = Get(index);
    if (!h) return 0.0f;
    int32_t pan = 0;
    if (!StreamOf(h)) {
        KoPrintWarning("%s", kNotCreated);
    } else if (h->channels != 2) {
        pan = AdxStreamGetOutPan(StreamOf(h), 0);
        if (pan == ADXSTREAM_PAN_AUTO) pan = 0;
    }
    return (pan + 15) / 30.0f;
}

void ArAdxSet3DPan(int32_t index, float x, float y) {
    ArAdxHandle* h = Get(index);
    if (h) h->Set3DPan(x, y);
}

void ArAdxSetLoop(int32_t index, int32_t loop) {
    ArAdxHandle* h = Created(index);
    if (!h) return;
    h->SetStatus((h->GetStatus() & ~ArAdxHandle::kLoopFlag) | (loop ? ArAdxHandle::kLoopFlag : 0));
    AdxStreamSetLoopFlag(StreamOf(h), loop ? 1 : 0);
}

int32_t ArAdxGetLoop(int32_t index) {
    ArAdxHandle* h = Get(index);
    return h && (h->GetStatus() & ArAdxHandle::kLoopFlag) ? 1 : 0;
}

int32_t ArAdxGetLoopCount(int32_t index) { return AdxStreamGetLoopCount(StreamOf(Created(index))); }

void ArAdxEntryFile(int32_t index, const char* path) {
    if (path) AdxStreamEntryFile(StreamOf(Created(index)), path);
}

void ArAdxEntryAfs(int32_t index, int32_t partitionId, int32_t fileId) {
    AdxStreamEntryAfs(StreamOf(Created(index)), partitionId, fileId);
}

void ArAdxResetEntry(int32_t index) {
    ArAdxHandle* h = Created(index);
    // Checks the status stored by the last Update, so a reset asked for before that status is
    // refreshed may be ignored.
    if (h && (h->lastStatus == 0 || h->lastStatus == 5)) AdxStreamResetEntry(StreamOf(h));
}

void ArAdxStartSeamless(int32_t index) {
    ArAdxHandle* h = Created(index);
    if (!h) return;
    CancelFade(h);
    AdxStreamSetSeamlessLoop(StreamOf(h), (h->GetStatus() & ArAdxHandle::kLoopPlay) ? 1 : 0);
    AdxStreamStartSeamless(StreamOf(h));
}

// Gives the stream a separate work buffer for AHX. The handle owns it once attached, until
// ArAdxDetachAhx or destruction; if attaching fails, it is freed at once and the handle is
// unchanged.
int32_t ArAdxAttachAhx(int32_t index) {
    ArAdxHandle* h = Created(index);
    if (!h) return 0;
    void* work = KoHeapAlloc(kAhxWorkBytes, 0);
    if (!work) return 0;
    if (!AdxStreamAttachAhx(StreamOf(h), work, kAhxWorkBytes)) {
        if (work) KoHeapFree(work, 0);
        return 0;
    }
    h->ahxWork = work;
    h->ahxSize = kAhxWorkBytes;
    return 1;
}

void ArAdxDetachAhx(int32_t index) {
    ArAdxHandle* h = Created(index);
    if (!h || !h->ahxWork) return;
    // The stream must let go of the buffer before it is freed.
    AdxStreamDetachAhx(StreamOf(h));
    if (h->ahxWork) KoHeapFree(h->ahxWork, 0);
    h->ahxWork = nullptr;
    h->ahxSize = 0;
}

void ArAdxFade(int32_t index, uint32_t length, float target, int32_t stopAtEnd) {
    ArAdxHandle* h = Created(index);
    if (!h) return;
    // Too short to need steps, so the target level is set at once.
    if (length < 2) {
        CancelFade(h);
        SetOut(h, ArAdxVolumeToOut(target, h->top, h->bottom));
        return;
    }
    h->SetStatus((h->GetStatus() & ~ArAdxHandle::kStopAtFadeEnd) | (stopAtEnd ? ArAdxHandle::kStopAtFadeEnd : 0));
    h->fadeCounter = 0;
    h->fadeLength = length;
    // Starts from the level in effect now, so a new fade can replace a running one without a jump.
    h->fadeStart = ArAdxGetVolume(index);
    h->fadeTarget = target;
    // An equal target counts as not rising, but the fade still runs its full length.
    if (target <= h->fadeStart) {
        h->SetStatus((h->GetStatus() | ArAdxHandle::kFading) & ~ArAdxHandle::kFadeRises);
    } else {
        h->SetStatus(h->GetStatus() | ArAdxHandle::kFading | ArAdxHandle::kFadeRises);
    }
}

int32_t ArAdxIsFading(int32_t index) {
    ArAdxHandle* h = Get(index);
    return h && (h->GetStatus() & ArAdxHandle::kFading) ? 1 : 0;
}

void ArAdxCancelFade(int32_t index) {
    ArAdxHandle* h = Get(index);
    if (h) CancelFade(h);
}
