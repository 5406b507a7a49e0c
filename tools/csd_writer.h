#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Writer of the character status data "csd.bin": 174 records of 452 bytes,
// little-endian, at the offsets game/fighter/csd_data.h names. The sample
// table fills every record alike with values that keep every divisor
// non-zero: life 100 at each game level, magazine 6, attack and damage
// rates 1.0, weapon damage 10.0, fade rates and the minimum alpha in (0, 1].
class ToolCsdTable {
public:
    ToolCsdTable();  // the sample values in every record
    void SetFloat(int32_t record, int32_t offset, float value);
    void SetInt(int32_t record, int32_t offset, int32_t value);
    float GetFloat(int32_t record, int32_t offset) const;
    int32_t GetInt(int32_t record, int32_t offset) const;
    const std::vector<uint8_t>& Bytes() const { return m_Bytes; }
    // The first size bytes only (a short file).
    std::vector<uint8_t> Truncated(size_t size) const;

private:
    std::vector<uint8_t> m_Bytes;
};

// Life of the story player's records (the story-player table but its last
// entry, the one record every table shares) at every game level in the
// sample tree; every other record keeps 100.
inline constexpr int32_t kSampleStoryPlayerLife = 200;
// Rounds in a magazine of every sample record's gun.
inline constexpr int32_t kSampleMagazine = 6;
inline constexpr int32_t kCsdSharedRecord = 10;

// The boss variant (0-2) whose model bank a play scene loads; -1 for a
// scene that loads none.
int32_t ToolSceneBossVariant(int32_t scene);
// The sample tree's table: the sample values in every record (life 100 at
// every game level, 200 in the story player's records), and in the records
// of each boss scene's boss the variant whose model bank that scene loads
// and no stagger step (stagger level 1 at most).
ToolCsdTable ToolSampleCsdTable();

// Writes the table to a file; false with a message when it cannot.
bool ToolWriteCsdFile(const std::string& path, const std::vector<uint8_t>& bytes);
// <fs>/csd_bin/csd.bin with ToolSampleCsdTable (the folder made when needed).
bool ToolMakeSampleCsd(const std::string& fsFolder);
