#pragma once

#include <cstdint>

// The sound manager: the game's one door to sound effects, music and voices.
// Effects play by SE id (bit 31 set, cue-sheet slot in bits 16-30, cue id in
// bits 0-15) on one of 32 sound players of the renderer, which a sound thread
// pulls through SmpSoundOutput every 16,666 us; music and voices stream on
// ADX streams 0 and 1 from "bgm.afs" and "voice_jp.afs" / "voice_en.afs".
// Every Snd function runs on the main thread; the sound mutex guards each
// call into the renderer against the sound thread.

constexpr int32_t SND_PLAYER_NONE = -2;
constexpr int32_t SND_MAX_PLAYERS = 32;
constexpr int32_t SND_MAX_SHEETS = 20;
constexpr int32_t SND_MAX_VOICES = 64;
constexpr int64_t SND_REPEAT_GUARD_USEC = 66664;
constexpr int32_t SND_RELEASE_DELAY = 60;

// Start, stop and frame.
void SndCreate();
void SndDestroy();
void SndUpdate();
int32_t SndIsStarted();

// Effects.
// The volume scales this start only (1.0: the player's level); voices
// already playing keep theirs.
void SndPlaySe(uint32_t id, float volume = 1.0f);
void SndPlaySeOnPlayer(int32_t handle, uint32_t id, float volume = 1.0f);
void SndPlaySystemSe(uint32_t id);
void SndPlaySeByNumber(int32_t number);
int32_t SndCountVoices(int32_t* count);
// The slot of a sound number (number / 100 by the table), or -1.
int32_t SndGetSheetByNumber(int32_t number);
// The slot of a sound bank, or -1.
int32_t SndGetSheetByBankType(int32_t bankId);

// Players.
int32_t SndCreatePlayer(int32_t kind);
int32_t SndReleasePlayer(int32_t handle);
void SndReleasePlayersOfKind(int32_t kind);
void SndStopPlayer(int32_t handle);
int32_t SndGetSystemPlayer();
int32_t SndGetGamePlayer();
int32_t SndIsValidPlayer(int32_t handle);
// The kind of a player record (0 free or waiting) and its volume (tests).
int32_t SndGetPlayerKind(int32_t handle);
float SndGetPlayerVolume(int32_t handle);

// Volumes and switches.
void SndSetSeVolume(float volume);
void SndEnableSe(int32_t enable);
void SndSetVolumeLevel(int32_t level);
void SndStopAll();
void SndStopVoices();

// Cue sheets, from the "HSND" entries of the sound banks (docs/SOUND.md).
// SndCheckCueSheet makes the checks of SndLoadCueSheet without the sound
// manager or loading anything: 1 when the sheet passes, else 0 with the
// reason in *reason (when given).
int32_t SndCheckCueSheet(const void* data, uint32_t size, const char** reason);
int32_t SndLoadCueSheet(int32_t bankId, const void* data, uint32_t size);
int32_t SndUnloadCueSheet(int32_t bankId);
int32_t SndIsSheetLoaded(int32_t slot);

// Renders count samples of the renderer into 8 channels, under the sound
// mutex (the pull callback's work; tests and benchmarks call it directly).
int32_t SndRenderForTest(float* const* channels, int32_t count);
// Whether the sound thread runs.
int32_t SndIsThreadRunning();

// Music and voices.
int32_t SndOpenBgm();
int32_t SndOpenVoice(int32_t english);
void SndCloseBgm();
void SndCloseVoice();
void SndReloadVoice(int32_t english);
// One step of the sound servers, as the waits for an archive run it: the
// game's frame-latch tick (SndGameHooks), the ADX server, the Ar update.
void SndServerStep();
void SndPlayBgm(int32_t fileId);
void SndStopBgm();
void SndEnableBgm(int32_t enable);
int32_t SndGetCurrentBgm(int32_t* fileId);
void SndSetBgmVolume(float volume);
void SndFadeOutBgm(float frames);
void SndResetBgmFade();
void SndPlayVoice(int32_t fileId);
void SndPlayVoiceByNumber(int32_t number);
int32_t SndFindVoice(int32_t number, int32_t* fileId);
void SndStopVoice();
void SndEnableVoice(int32_t enable);
void SndSetVoiceVolume(float volume);
void SndUpdateBgmVolume();
void SndUpdateVoiceVolume();
// Sets the BGM, voice and SE levels (used by SndSetVolumeLevel).
void SndSetStreamLevels(float bgm, float voice);
// The voice table's row count and row i (tests and the sample data).
int32_t SndVoiceTableSize();
void SndVoiceTableRow(int32_t row, int32_t* number, int32_t* fileId);
// The voice archive in use: 0 none, 1 Japanese, 2 English.
int32_t SndGetVoiceArchive();

// A timeline of sound events in a bank entry: at offset 4 the event count,
// from offset 16 one 16-byte event each {time (float, frames), kind (0 SE
// number, 1 voice number), number, unused}.
class CSeTimeline {
public:
    // Only events that lie within size bytes of data are read, whatever the
    // count says.
    explicit CSeTimeline(const void* data = nullptr, uint32_t size = 0);
    ~CSeTimeline() = default;
    // Points at the data of entry of bank when the game's banks have it
    // loaded (SndGameHooks::getBankEntryData), else at nothing; rewinds.
    void Bind(int32_t bankId, int32_t entry);
    int32_t Update(float step);
    int32_t SetTime(float time);
    float GetTime() const { return m_Time; }
    // Events that lie within the data.
    int32_t GetEventCount() const;

private:
    const uint8_t* m_Data;
    uint32_t m_Size;
    float m_Time;
};
