#pragma once

#include <cstdint>

#include "game/game_task.h"

// Light records: the light mode word, then six sets of five slots of nine
// words (enable, then colour and direction, position or ranges), 1,084
// bytes little-endian. Slot L of set s starts at word 1 + 45 s + 9 L.
constexpr int32_t STAGE_LIGHT_RECORD_WORDS = 271;
constexpr int32_t STAGE_LIGHT_RECORD_BYTES = STAGE_LIGHT_RECORD_WORDS * 4;
constexpr int32_t STAGE_LIGHT_RECORD_SETS = 6;
constexpr int32_t STAGE_LIGHT_SLOTS = 5;
constexpr int32_t STAGE_LIGHT_SET_COUNT = 11;

// The word of slot `slot` of set `set` (its enable word) in a record.
constexpr int32_t StageLightWord(int32_t set, int32_t slot) { return 1 + 45 * set + 9 * slot; }

// A light record held in words (floats by their bits), as the data tables
// keep them; Bytes gives its little-endian image.
struct SStageLightRecord {
    uint32_t words[STAGE_LIGHT_RECORD_WORDS];
};

// One override row: ambient colour, light-1 colour and direction, light-2
// colour and direction. A component at or below -1000 keeps the record's.
struct SStageLightOverride {
    float v[5][3];
};

// The task that lights a stage: creates the light manager's eleven sets,
// applies a light record (an area's or a scene kind's preset), adjusts it
// for the local fighter, flashes a set's light 1 on hits for 2 frames, and
// pushes the sets every frame. The play root makes one per match and
// installs it (PlayRootSetStageLight) so that Flash and ApplyStageLighting
// reach it. Main thread only.
class CStageLight : public CGameTask {
public:
    static constexpr float kFlashTime = 2.0f;

    // Null when the allocation fails.
    static CStageLight* Create(ApTask* parent);
    explicit CStageLight(ApTask* parent);
    // Resets the light manager.
    ~CStageLight() override;

    void Prepare() override {}
    void Main() override;
    void Draw() override {}

    // The area's record (by the number PlayScene::GetAreaData gives) with
    // the overrides of `player` (0: the local fighter's set; 1 or 2: blocks
    // 1 and 2 on sets 0 and 1; -1 or others: none). An area without a
    // record changes nothing (said once).
    void ApplyScene(int32_t area, int32_t player);
    // The preset of the scene's kind, else the record of its area.
    void ApplyPreset(int32_t scene);
    // `record` holds STAGE_LIGHT_RECORD_BYTES bytes; null is refused.
    void ApplyRecord(const uint8_t* record);
    int32_t ApplyToLayer(int32_t layer, int32_t set, float x, float y, float z);

    // Through the play root's stage light; nothing without one. Kind 2
    // keeps the set's light-1 direction at colour 5; others colour 3 from
    // `direction` (3 floats; null keeps the direction).
    static void Flash(int32_t kind, int32_t set, const float* direction);
    void FlashSet(int32_t kind, int32_t set, const float* direction);

    int32_t IsFlashActive(int32_t set) const;
    float GetFlashTimer(int32_t set) const;

    // The win performance's variation counter (0-2), read by the overrides
    // of character type 1 in areas 0 and 8.
    static void SetWinVariation(int32_t variation);
    static int32_t GetWinVariation();

    // Applies one override row to set `set` of a record image (exposed for tests).
    static void ApplyOverride(uint8_t* record, int32_t set, const SStageLightOverride& row);

private:
    int32_t m_State = 0;
    int32_t m_FlashActive[STAGE_LIGHT_SET_COUNT] = {};
    float m_FlashTimer[STAGE_LIGHT_SET_COUNT] = {};
};

// --- The light data (constant records and override rows).

// Little-endian image of a record.
void StageLightRecordBytes(const SStageLightRecord& record, uint8_t* out);
// The record of a light-record number (PlayScene::GetAreaData); null for a
// number without one.
const SStageLightRecord* StageLightAreaRecord(int32_t number);
// Preset 0-2 (scene kinds 0, 8-10 and 26); null outside.
const SStageLightRecord* StageLightPreset(int32_t preset);
// Override block 0-2, row 0-10; null outside.
const SStageLightOverride* StageLightOverrideRow(int32_t block, int32_t row);
