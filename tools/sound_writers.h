#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Writers of the sound formats: ADX streams (libavcodec's adpcm_adx
// encoder), AFS archives, "HSND" cue sheets, sound-event timelines and
// "ASPK" SE packages; and simple procedural sounds to put in them.

// Interleaved 16-bit samples.
using ToolSamples = std::vector<int16_t>;

// A sine tone of frequency hz at amplitude 0..1 (of full scale), frames
// samples per channel, the same on every channel.
ToolSamples ToolMakeTone(double hz, double amplitude, uint32_t frames, int32_t channels, int32_t rate);
// White noise from a seeded generator, with a linear fade-out (a burst).
ToolSamples ToolMakeNoiseBurst(double amplitude, uint32_t frames, int32_t channels, uint32_t seed);

// Encodes frames samples per channel as an ADX stream (header with the total
// sample count, frames, end mark). False, with a message on standard error,
// when libavcodec fails or the format is not 1 or 2 channels.
bool ToolWriteAdx(const ToolSamples& samples, int32_t channels, int32_t rate, std::vector<uint8_t>* out);

// An AFS archive (platform/adx_fs.h): the directory, then each file padded to
// whole 2,048-byte sectors. False for a file of 65,536 sectors or more.
bool ToolBuildAfs(const std::vector<std::vector<uint8_t>>& files, std::vector<uint8_t>* out);

struct ToolCue {
    uint32_t cueId;
    std::vector<uint8_t> adx;
};
// An "HSND" cue sheet: header, cue table, the ADX data of each cue.
bool ToolBuildCueSheet(const std::vector<ToolCue>& cues, std::vector<uint8_t>* out);

struct ToolTimelineEvent {
    float time;
    int32_t kind;  // 0 SE number, 1 voice number
    int32_t number;
};
// A sound-event timeline entry; count < 0 writes the events' own count.
std::vector<uint8_t> ToolBuildTimeline(const std::vector<ToolTimelineEvent>& events, int32_t count = -1);

struct ToolSeEntry {
    uint16_t key;  // bits 0-4: group
    uint8_t priority;
    uint16_t value;
};
struct ToolSeSlot {
    uint16_t slotId;
    uint32_t word;
    uint16_t field;
    std::vector<ToolSeEntry> entries;
    std::vector<uint32_t> extra;  // empty: no extra table
};
// An "ASPK" SE package.
std::vector<uint8_t> ToolBuildSePackage(const std::string& name, const std::vector<ToolSeSlot>& slots);

// The sound banks' cue-sheet files: bank id and file name.
struct ToolSoundBank {
    int32_t bankId;
    const char* name;
};
const std::vector<ToolSoundBank>& ToolSoundBanks();
// The cue ids of a bank's sheet in the sample data.
std::vector<uint32_t> ToolSampleCueIds(int32_t bankId);
// The sample data's cue sheet of a sound bank: a short tone for each of
// its cue ids.
bool ToolBuildSampleCueSheet(int32_t bankId, std::vector<uint8_t>* out);

// The sample sound data under fs: bgm/bgm.afs (29 files), bgm/voice_jp.afs
// and bgm/voice_en.afs (1,113 files each) and snd/<bank>.hsnd for the twenty
// sound banks and the two English variants. Existing files are kept.
bool ToolMakeSampleSound(const std::string& fsDir);
