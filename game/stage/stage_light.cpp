// Stage lighting: light records into the light manager's sets, the local
// fighter's overrides, and the flashes of hits and lightning.
#include "game/stage/stage_light.h"

#include <bit>
#include <cstring>

#include "framework/ko_chunk.h"
#include "framework/ko_print.h"
#include "game/app_frame_timer.h"
#include "game/fighter/chara_mgr.h"
#include "game/fighter/zp.h"
#include "game/render/light_mgr.h"
#include "game/stage/play_root_query.h"
#include "game/state/play_scene.h"

namespace {

// Kept components are stored as -10000 in the data rows, far below this limit, while real colours
// and unit directions lie far above it, so no exact float match is needed.
constexpr float kKeepLimit = -1000.0f;
constexpr float kFlashColor = 3.0f;
constexpr float kLightningColor = 5.0f;

// Held outside the task, so the value can be set before a CStageLight exists and outlives one that
// is destroyed.
int32_t g_WinVariation = 0;

// {directional, point} lights of sets 0-10.
constexpr int32_t kSetLights[STAGE_LIGHT_SET_COUNT][2] = {{2, 2}, {2, 2}, {2, 2}, {1, 2}, {1, 2}, {1, 2},
                                                          {2, 2}, {0, 0}, {1, 0}, {1, 0}, {2, 2}};

// The word's bits are reinterpreted, not converted: 0x3F800000 reads as 1.0.
float LoadFloat(const uint8_t* record, int32_t word) { return std::bit_cast<float>(KoChunkLoad32(record + 4 * word)); }
void StoreFloat(uint8_t* record, int32_t word, float value) {
    KoChunkStore32(record + 4 * word, std::bit_cast<uint32_t>(value));
}

void StoreTriple(uint8_t* record, int32_t word, float x, float y, float z) {
    StoreFloat(record, word, x);
    StoreFloat(record, word + 1, y);
    StoreFloat(record, word + 2, z);
}

// Words of a set's ambient colour, light-1 colour and direction, light-2
// colour and direction: the five triples an override row carries.
int32_t TripleWord(int32_t set, int32_t triple) {
    // Adding 1 skips the slot's enable word; adding 4 skips the colour too. Triple 4 of set 1 is 1
    // + 45 + 18 + 4 = word 68.
    switch (triple) {
        case 0:
            return StageLightWord(set, 0) + 1;
        case 1:
            return StageLightWord(set, 1) + 1;
        case 2:
            return StageLightWord(set, 1) + 4;
        case 3:
            return StageLightWord(set, 2) + 1;
        default:
            return StageLightWord(set, 2) + 4;
    }
}

// A single component other than zero, the keep value included, makes the row count as filled.
bool IsZeroRow(const SStageLightOverride& row) {
    for (const auto& triple : row.v)
        for (float c : triple)
            if (c != 0.0f) return false;
    return true;
}

// Flash timers run on scaled time, so at a time scale of 0.5 a flash lasts twice as many updates.
float FrameStep() { return AppGetFrameDelta() * AppGetTimeScale(); }

}  // namespace

CStageLight* CStageLight::Create(ApTask* parent) { return GameTaskCreate<CStageLight>(parent); }

// The sets have to exist before ApplyScene, which enables lights in sets 0 to 5 and writes them.
// Player -1 matches no override branch, so area 0's record goes in unchanged.
CStageLight::CStageLight(ApTask* parent) : CGameTask(parent) {
    CLightMgr::Reset();
    for (int32_t set = 0; set < STAGE_LIGHT_SET_COUNT; ++set)
        CLightMgr::CreateSet(set, kSetLights[set][0], kSetLights[set][1]);
    ApplyScene(0, -1);
}

CStageLight::~CStageLight() {
    CLightMgr::Reset();
    // A play root that forgot to take it back must not flash a dead task.
    if (PlayRootGetStageLight() == this) PlayRootSetStageLight(nullptr);
}

void CStageLight::Main() {
    if (m_State == 0) {
        SetStatus(GetStatus() | GAME_TASK_STARTED);
        m_State = 1;
    }
    // All eleven sets are walked, although records fill only six, because FlashSet accepts sets 0
    // to 10.
    for (int32_t set = 0; set < STAGE_LIGHT_SET_COUNT; ++set) {
        if (!m_FlashActive[set]) continue;
        m_FlashTimer[set] -= FrameStep();
        // The test is strictly below zero: with a step of 1 the timer goes 2, 1, 0, -1, and the
        // light comes back on the third Main after the flash.
        if (m_FlashTimer[set] < 0.0f) {
            CLightMgr::RestoreLight(set, 1);
            m_FlashActive[set] = 0;
        }
    }
    // Comes after the restores, so a flash that has just ended is already undone in what this
    // frame pushes.
    CLightMgr::Update();
}

void CStageLight::ApplyOverride(uint8_t* record, int32_t set, const SStageLightOverride& row) {
    // Rows left all zero in the table would give black lights and no
    // direction: they keep the record as it is.
    if (!record || set < 0 || set >= STAGE_LIGHT_RECORD_SETS || IsZeroRow(row)) return;
    // Each component is judged alone, so a row can turn a light and leave its colour as the record
    // has it.
    for (int32_t t = 0; t < 5; ++t) {
        const int32_t word = TripleWord(set, t);
        for (int32_t c = 0; c < 3; ++c)
            if (row.v[t][c] > kKeepLimit) StoreFloat(record, word + c, row.v[t][c]);
    }
}

void CStageLight::ApplyScene(int32_t area, int32_t player) {
    // GetAreaData's number picks only the record; the override rows and the special cases below go
    // by `area` itself.
    const SStageLightRecord* source = StageLightAreaRecord(PlayScene::GetAreaData(area));
    if (!source) {
        static bool told = false;
        KoPrintWarningOnce(&told, "CStageLight::ApplyScene: area %d has no light record; the lights stay\n", area);
        return;
    }
    // The overrides are written into this local copy, because `source` points at constant data
    // that later calls read again.
    uint8_t record[STAGE_LIGHT_RECORD_BYTES];
    StageLightRecordBytes(*source, record);
    if (player == 0) {
        if (CZp* zp = CCharaMgr::GetZpByPlayer(0)) {
            // The team index serves as the set number, so the local fighter's adjustments touch
            // that one set.
            const int32_t t = zp->GetTeamIndex();
            // The table row goes in first; the character cases after it replace whole triples, so
            // they win over the row.
            if (const SStageLightOverride* row = StageLightOverrideRow(0, area)) ApplyOverride(record, t, *row);
            const int32_t c = zp->GetCharaType();
            const bool warehouse = area == 0 || area == 8;
            if (area == 7 && c == 6) StoreTriple(record, TripleWord(t, 2), 0.371f, 0.615f, 0.696f);
            if (!(c == 1 && warehouse) && area == 7) {
                // Triples 0 and 1 are the ambient and the light-1 colour. In area 7, types 1, 4
                // and 6 match neither case and keep the colours they have so far.
                if (c == 3) {
                    StoreTriple(record, TripleWord(t, 0), 0.2f, 0.2f, 0.5f);
                    StoreTriple(record, TripleWord(t, 1), 1.5f, 1.5f, 0.5f);
                } else if (c == 0 || c == 2 || c == 5) {
                    StoreTriple(record, TripleWord(t, 0), 0.2f, 0.2f, 0.5f);
                    StoreTriple(record, TripleWord(t, 1), 1.8f, 1.8f, 0.8f);
                }
            }
            // Triples 2 and 4 are the two light directions, so with variation 1 both lights shine
            // the same way.
            if (c == 1 && warehouse && g_WinVariation == 1) {
                StoreTriple(record, TripleWord(t, 2), -0.858f, 0.189f, 0.478f);
                StoreTriple(record, TripleWord(t, 4), -0.858f, 0.189f, 0.478f);
            }
        }
    } else if (player == 1 || player == 2) {
        // Both rows are applied whether `player` is 1 or 2: block 1 to set 0 and block 2 to set 1.
        if (const SStageLightOverride* row = StageLightOverrideRow(1, area)) ApplyOverride(record, 0, *row);
        if (const SStageLightOverride* row = StageLightOverrideRow(2, area)) ApplyOverride(record, 1, *row);
    }
    // Applied once, after the overrides, so the lights saved for the end of a flash include them.
    ApplyRecord(record);
}

void CStageLight::ApplyPreset(int32_t scene) {
    const int32_t kind = PlayScene::GetKind(scene);
    // -1 means that the kind has no preset and the area's record is used. Kind 9 gives preset 1,
    // while kinds 7 and 11 fall back to the area.
    int32_t preset = -1;
    if (kind == 0) preset = 0;
    if (kind >= 8 && kind <= 10) preset = 1;
    if (kind == 26) preset = 2;
    const SStageLightRecord* source =
        preset >= 0 ? StageLightPreset(preset) : StageLightAreaRecord(PlayScene::GetSceneAreaData(scene));
    if (!source) {
        static bool told = false;
        KoPrintWarningOnce(&told, "CStageLight::ApplyPreset: scene %d has no light record; the lights stay\n", scene);
        return;
    }
    uint8_t record[STAGE_LIGHT_RECORD_BYTES];
    StageLightRecordBytes(*source, record);
    ApplyRecord(record);
}

void CStageLight::ApplyRecord(const uint8_t* record) {
    if (!record) {
        KoPrintWarning("CStageLight::ApplyRecord: no record; the lights stay\n");
        return;
    }
    CLightMgr::SetLightMode(int32_t(KoChunkLoad32(record)));
    // Sets 6 to 10 have no place in a record and are left as they are.
    for (int32_t set = 0; set < STAGE_LIGHT_RECORD_SETS; ++set) {
        for (int32_t slot = 0; slot < STAGE_LIGHT_SLOTS; ++slot) {
            // Slot 3 of set 2 has its enable word at 1 + 90 + 27 = 118 and its values at 119 to
            // 126.
            const int32_t w = StageLightWord(set, slot);
            if (KoChunkLoad32(record + 4 * w) != 0) {
                float p[8];
                // Eight values are read for any enabled slot; an ambient light uses the first
                // three, a directional light six and a point light all eight.
                for (int32_t i = 0; i < 8; ++i) p[i] = LoadFloat(record, w + 1 + i);
                CLightMgr::Enable(set, slot);
                if (slot == 0)
                    CLightMgr::SetAmbient(set, p[0], p[1], p[2]);
                else if (slot <= 2)
                    CLightMgr::SetDirectional(set, slot, p[0], p[1], p[2], p[3], p[4], p[5]);
                else
                    CLightMgr::SetPoint(set, slot, p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7]);
            } else {
                CLightMgr::Disable(set, slot);
            }
            // Saved after the new values are in, and for disabled slots too, so that Main can undo
            // a flash. A record applied during a flash leaves the timer running, and the restore
            // then brings back the new record's light.
            CLightMgr::SaveLight(set, slot);
        }
    }
}

int32_t CStageLight::ApplyToLayer(int32_t layer, int32_t set, float x, float y, float z) {
    return CLightMgr::ApplyToLayer(layer, set, x, y, z);
}

void CStageLight::Flash(int32_t kind, int32_t set, const float* direction) {
    if (CStageLight* light = PlayRootGetStageLight()) light->FlashSet(kind, set, direction);
}

void CStageLight::FlashSet(int32_t kind, int32_t set, const float* direction) {
    if (set < 0 || set >= STAGE_LIGHT_SET_COUNT) {
        static bool told = false;
        KoPrintWarningOnce(&told, "CStageLight::Flash: light set %d refused: sets are 0 to 10\n", set);
        return;
    }
    const SLightSet* lights = CLightMgr::GetSet(set);
    // The direction is chosen in steps: straight down if the set does not exist, else the set's
    // present light-1 direction, else the caller's for kinds other than 2.
    float d[3] = {0.0f, -1.0f, 0.0f};
    if (lights) std::memcpy(d, lights->blocks[1].vector, sizeof d);
    if (kind != 2 && direction) std::memcpy(d, direction, sizeof d);
    const float c = kind == 2 ? kLightningColor : kFlashColor;
    // The flash is not saved, so the copy from ApplyRecord stays the one to return to.
    CLightMgr::SetDirectional(set, 1, c, c, c, d[0], d[1], d[2]);
    m_FlashActive[set] = 1;
    // A new hit during a flash starts the full time again and does not add to what is left.
    m_FlashTimer[set] = kFlashTime;
}

int32_t CStageLight::IsFlashActive(int32_t set) const {
    return set >= 0 && set < STAGE_LIGHT_SET_COUNT ? m_FlashActive[set] : 0;
}

float CStageLight::GetFlashTimer(int32_t set) const {
    return set >= 0 && set < STAGE_LIGHT_SET_COUNT ? m_FlashTimer[set] : 0.0f;
}

void CStageLight::SetWinVariation(int32_t variation) { g_WinVariation = variation; }
int32_t CStageLight::GetWinVariation() { return g_WinVariation; }
