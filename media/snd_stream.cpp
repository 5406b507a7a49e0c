/*
 * Keeps one music stream and one voice stream going, each fed by its own AFS archive partition,
 * and fires sounds from timed event lists. Starting a sound goes straight to the ADX stream.
 * Volume setters only store numbers, which SndUpdateBgmVolume and SndUpdateVoiceVolume later send.
 * The update functions therefore have to run regularly for volumes and fades to move. CSeTimeline
 * sits on top and calls the play-by-number functions for events whose time has come.
 */
#include <cstring>

#include "media/ar_adx.h"
#include "media/ar_afs_partition.h"
#include "media/ar_system.h"
#include "media/ko_adx_system.h"
#include "media/snd_game_hooks.h"
#include "media/snd_internal.h"
#include "media/snd_manager.h"

namespace {

// Serves both as the default level and as the factor on user volumes. A user volume of 1.0 set on
// a default stream gives 0.97 * 0.97 = 0.9409.
constexpr float kTopLevel = 0.97f;
constexpr int32_t kBgmStream = 0;
constexpr int32_t kVoiceStream = 1;
constexpr int32_t kBgmPartition = 0;
constexpr int32_t kVoicePartition = 1;
constexpr int32_t kBgmFiles = 29;
constexpr int32_t kVoiceFiles = 1113;
constexpr int32_t kVoiceRows = 1024;

// The first two fields are what is wanted, the applied pair what was last sent. The applied pair
// starts at zero so that the first ApplyLevel after opening differs and sends the volume.
struct StreamVolume {
    float level = kTopLevel;
    float user = 1.0f;
    float appliedLevel = 0.0f;
    float appliedUser = 0.0f;
};

// A negative current means no track is chosen. While fading is set, fadeDuration is above zero,
// which the division in SndUpdateBgmVolume relies on.
struct BgmState {
    int32_t current = -1;
    int32_t enabled = 0;
    StreamVolume volume;
    bool fading = false;
    float fadeDuration = 0.0f;
    float fadeElapsed = 0.0f;
    ArAfsPartition* archive = nullptr;
};

struct VoiceState {
    int32_t enabled = 0;
    StreamVolume volume;
    ArAfsPartition* archive = nullptr;
    int32_t language = 0;  // 1 Japanese, 2 English
};

BgmState g_Bgm;
VoiceState g_Voice;

struct VoiceRow {
    int32_t number;
    int32_t fileId;
};

// The voice table: numbers ascending, in runs that share their leading
// digits; file ids in the archive's order. The first row is the game's own;
// the rest keep the table's form (runs of 64 numbers from 100001, the last run
// of seven-digit numbers from 1010000, file ids up to 1048).
struct VoiceTable {
    VoiceRow rows[kVoiceRows];
    VoiceTable() {
        for (int32_t i = 0; i < kVoiceRows; ++i) {
            const int32_t run = i / 64;
            const int32_t within = i % 64;
            // Row 0 is 100001, row 63 is 100064, row 64 starts the next run at 101001, and row 960
            // starts the last run at 1010000. SndFindVoice needs this ascending order.
            rows[i].number = run < 15 ? 100001 + run * 1000 + within : 1010000 + within;
            // One file id is left out after every 40 rows: row 39 has id 39, row 40 has id 41, and
            // the last row, 1023, has 1048.
            rows[i].fileId = i + i / 40;
        }
    }
};

const VoiceTable& Table() {
    static const VoiceTable table;
    return table;
}

// Blocks until the archive reports itself loaded, running the sound servers meanwhile. The caller
// owns the result and deletes it in SndCloseBgm or SndCloseVoice.
ArAfsPartition* OpenArchive(const char* fileName, int32_t partitionId, int32_t files) {
    const ArAfsPartitionConfig config{partitionId, files, nullptr};
    ArAfsPartition* archive = new ArAfsPartition("bgm+", fileName, &config);
    archive->Load();
    // A loader that cannot load ends at once, so this wait always ends.
    while (!archive->IsLoaded()) SndServerStep();
    return archive;
}

void ApplyLevel(int32_t stream, StreamVolume& volume) {
    // Exact comparison works because the applied values are plain copies. Skipping unchanged
    // values also keeps a finished fade silent, since nothing here sends the full volume again.
    if (volume.level == volume.appliedLevel && volume.user == volume.appliedUser) return;
    volume.appliedLevel = volume.level;
    volume.appliedUser = volume.user;
    ArAdxSetVolume(stream, volume.appliedLevel * volume.appliedUser);
}

}  // namespace

// Sets the flags alone. Unlike SndEnableBgm and SndEnableVoice it neither starts nor stops a
// stream.
void SndStreamSetEnabled(int32_t bgm, int32_t voice) {
    g_Bgm.enabled = bgm;
    g_Voice.enabled = voice;
}

void SndServerStep() {
    const SndGameHooks* hooks = SndGetGameHooks();
    if (hooks && hooks->tickFrameLatch) hooks->tickFrameLatch();
    KoAdxExecServer();
    ArUpdate();
}

// Expects no music archive to be open, as the pointer is overwritten. The chosen track and the
// enabled flag survive, while volume and fade return to their defaults.
int32_t SndOpenBgm() {
    g_Bgm.archive = OpenArchive("bgm.afs", kBgmPartition, kBgmFiles);
    ArAdxCreate(kBgmStream, 2, 48000, 0, nullptr, 0);
    g_Bgm.volume = StreamVolume{};
    g_Bgm.fading = false;
    g_Bgm.fadeDuration = 0.0f;
    g_Bgm.fadeElapsed = 0.0f;
    return 1;
}

int32_t SndOpenVoice(int32_t english) {
    g_Voice.archive = OpenArchive(english ? "voice_en.afs" : "voice_jp.afs", kVoicePartition, kVoiceFiles);
    g_Voice.language = english ? 2 : 1;
    ArAdxCreate(kVoiceStream, 2, 48000, 0, nullptr, 0);
    g_Voice.volume = StreamVolume{};
    return 1;
}

void SndCloseBgm() {
    // The stream goes before the archive it plays from.
    ArAdxDestroy(kBgmStream);
    delete g_Bgm.archive;
    g_Bgm.archive = nullptr;
}

void SndCloseVoice() {
    ArAdxDestroy(kVoiceStream);
    delete g_Voice.archive;
    g_Voice.archive = nullptr;
    g_Voice.language = 0;
}

void SndReloadVoice(int32_t english) {
    if (!SndIsStarted()) return;
    // Both languages use the same partition and stream, so the old archive has to be closed before
    // the new one opens. The voice volume returns to its defaults.
    SndCloseVoice();
    SndOpenVoice(english);
}

int32_t SndGetVoiceArchive() { return g_Voice.language; }

void SndPlayBgm(int32_t fileId) {
    // Remembered even while music is disabled, so that SndEnableBgm can start this track later.
    g_Bgm.current = fileId;
    if (!g_Bgm.enabled) return;
    // Without this a track started after a fade-out would stay silent.
    SndResetBgmFade();
    ArAdxStop(kBgmStream);
    ArAdxStart(kBgmStream, kBgmPartition, fileId, 0);
}

void SndStopBgm() {
    ArAdxStop(kBgmStream);
    // Forgetting the track keeps SndEnableBgm from bringing it back. Disabling music, by contrast,
    // leaves it remembered.
    g_Bgm.current = -1;
}

void SndEnableBgm(int32_t enable) {
    g_Bgm.enabled = enable;
    if (enable) {
        if (g_Bgm.current >= 0) SndPlayBgm(g_Bgm.current);
    } else {
        ArAdxStop(kBgmStream);
    }
}

int32_t SndGetCurrentBgm(int32_t* fileId) {
    if (g_Bgm.current < 0) return 0;
    if (fileId) *fileId = g_Bgm.current;
    return 1;
}

void SndSetBgmVolume(float volume) { g_Bgm.volume.user = volume * kTopLevel; }

void SndFadeOutBgm(float frames) {
    // A zero or negative length is ignored and leaves a running fade alone; it would otherwise
    // become the divisor of the fade factor.
    if (frames <= 0.0f) return;
    g_Bgm.fading = true;
    g_Bgm.fadeDuration = frames;
    g_Bgm.fadeElapsed = 0.0f;
}

void SndResetBgmFade() {
    g_Bgm.fading = false;
    // Sent directly, because ApplyLevel would see unchanged values and skip the call.
    ArAdxSetVolume(kBgmStream, g_Bgm.volume.appliedLevel * g_Bgm.volume.appliedUser);
}

void SndPlayVoice(int32_t fileId) {
    // A voice asked for while voices are disabled is dropped, not kept for later as music is.
    if (!g_Voice.enabled) return;
    ArAdxStart(kVoiceStream, kVoicePartition, fileId, 0);
}

// Binary search: a number that is in the table lies between low and high at each turn. For 100002
// the probes are rows 511, 255, 127, 63, 31, 15, 7, 3 and 1, which matches. On a miss *fileId
// stays untouched.
int32_t SndFindVoice(int32_t number, int32_t* fileId) {
    const VoiceRow* rows = Table().rows;
    int32_t low = 0;
    int32_t high = kVoiceRows - 1;
    int32_t probe = 511;
    for (;;) {
        if (rows[probe].number == number) {
            if (fileId) *fileId = rows[probe].fileId;
            return 1;
        }
        if (number < rows[probe].number) {
            high = probe - 1;
        } else {
            low = probe + 1;
        }
        // The range empties when two rows were left and the number is above the upper one, which
        // is the one probed.
        if (high < low) return 0;
        if (high == low) {
            if (rows[low].number != number) return 0;
            if (fileId) *fileId = rows[low].fileId;
            return 1;
        }
        probe = high == low + 1 ? high : low + (high - low) / 2;
    }
}

void SndPlayVoiceByNumber(int32_t number) {
    int32_t fileId = 0;
    if (SndFindVoice(number, &fileId)) SndPlayVoice(fileId);
}

void SndStopVoice() { ArAdxStop(kVoiceStream); }

void SndEnableVoice(int32_t enable) {
    g_Voice.enabled = enable;
    if (!enable) ArAdxStop(kVoiceStream);
}

void SndSetVoiceVolume(float volume) { g_Voice.volume.user = volume * kTopLevel; }

void SndSetStreamLevels(float bgm, float voice) {
    g_Bgm.volume.level = bgm;
    g_Voice.volume.level = voice;
}

void SndUpdateBgmVolume() {
    ApplyLevel(kBgmStream, g_Bgm.volume);
    if (!g_Bgm.fading) return;
    const SndGameHooks* hooks = SndGetGameHooks();
    const float delta = hooks && hooks->getFrameDelta ? hooks->getFrameDelta() : 1.0f;
    const float scale = hooks && hooks->getTimeScale ? hooks->getTimeScale() : 1.0f;
    g_Bgm.fadeElapsed += delta * scale;
    // Holding elapsed at the duration stops the factor below from turning negative; the last step
    // sends exactly zero.
    if (g_Bgm.fadeElapsed >= g_Bgm.fadeDuration) {
        g_Bgm.fading = false;
        g_Bgm.fadeElapsed = g_Bgm.fadeDuration;
    }
    // With 15 of 60 frames elapsed and an applied volume of 0.97 this sends 0.97 * 45 / 60 =
    // 0.7275. It follows ApplyLevel so that the faded value is the one that stays.
    ArAdxSetVolume(kBgmStream, g_Bgm.volume.appliedLevel * g_Bgm.volume.appliedUser *
                                   (g_Bgm.fadeDuration - g_Bgm.fadeElapsed) / g_Bgm.fadeDuration);
}

void SndUpdateVoiceVolume() { ApplyLevel(kVoiceStream, g_Voice.volume); }

int32_t SndVoiceTableSize() { return kVoiceRows; }

void SndVoiceTableRow(int32_t row, int32_t* number, int32_t* fileId) {
    if (row < 0 || row >= kVoiceRows) return;
    if (number) *number = Table().rows[row].number;
    if (fileId) *fileId = Table().rows[row].fileId;
}

// --- timeline -------------------------------------------------------------------

namespace {

constexpr uint32_t kTimelineHeader = 16;
constexpr uint32_t kTimelineEvent = 16;

int32_t ReadI32(const uint8_t* p) {
    // Little-endian, put together byte by byte, so p needs no alignment.
    uint32_t v = static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
                 static_cast<uint32_t>(p[3]) << 24;
    int32_t out;
    std::memcpy(&out, &v, 4);
    return out;
}

float ReadF32(const uint8_t* p) {
    const int32_t bits = ReadI32(p);
    float out;
    std::memcpy(&out, &bits, 4);
    return out;
}

}  // namespace

// Keeps the pointer without copying, so the data must outlive the timeline or its next Bind.
CSeTimeline::CSeTimeline(const void* data, uint32_t size)
    : m_Data(static_cast<const uint8_t*>(data)), m_Size(data ? size : 0), m_Time(0.0f) {}

void CSeTimeline::Bind(int32_t bankId, int32_t entry) {
    const SndGameHooks* hooks = SndGetGameHooks();
    const void* data = nullptr;
    uint32_t size = 0;
    if (!hooks || !hooks->getBankEntryData || !hooks->getBankEntryData(bankId, entry, &data, &size)) {
        // Cleared again because a failing hook may already have written to them.
        data = nullptr;
        size = 0;
    }
    m_Data = static_cast<const uint8_t*>(data);
    m_Size = data ? size : 0;
    m_Time = 0.0f;
}

int32_t CSeTimeline::GetEventCount() const {
    if (!m_Data || m_Size < kTimelineHeader) return 0;
    const int32_t count = ReadI32(m_Data + 4);
    if (count <= 0) return 0;
    // The count is trusted only as far as the events lie in the entry.
    const uint32_t fit = (m_Size - kTimelineHeader) / kTimelineEvent;
    // An entry of 48 bytes has room for (48 - 16) / 16 = 2 events, so a stored count of 5 gives 2.
    return static_cast<uint32_t>(count) < fit ? count : static_cast<int32_t>(fit);
}

// Plays the events in the half-open span from the current time up to, not including, time plus
// step. With steps of 1 an event at 3.0 fires in the step from 3 to 4 and not in the one before,
// so none fires twice. Events need no time order, as the whole list is scanned.
int32_t CSeTimeline::Update(float step) {
    if (!m_Data) return 0;
    const float t0 = m_Time;
    const float t1 = t0 + step;
    const int32_t count = GetEventCount();
    for (int32_t i = 0; i < count; ++i) {
        const uint8_t* event = m_Data + kTimelineHeader + kTimelineEvent * i;
        const float time = ReadF32(event);
        // Written as a negated test so that a time that is not a number is skipped.
        if (!(t0 <= time && time < t1)) continue;
        const int32_t kind = ReadI32(event + 4);
        const int32_t number = ReadI32(event + 8);
        if (kind == 0) {
            SndPlaySeByNumber(number);
        } else if (kind == 1) {
            SndPlayVoiceByNumber(number);
        }
    }
    m_Time = t1;
    return 1;
}

int32_t CSeTimeline::SetTime(float time) {
    if (!m_Data) return 0;
    // Events jumped over stay silent; one exactly at the new time fires on the next forward step.
    m_Time = time;
    return 1;
}
