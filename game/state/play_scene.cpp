/*
 * Answers questions about play scenes from constant tables and tracks how the current scene is
 * going. Scene lookups go through GetRow, which checks the range, and mostly on through GetDesc,
 * so the small getters return a neutral value (-1, 0 or null) for a scene that does not exist. The
 * changing state sits in g_Progress: Start picks the scene, SetCleared or SetFailed ends it
 * through End, and Update then runs down the end delay. The bank lists are joined from the
 * character, area and scene tables, with companion banks added last. Callers get pointers straight
 * into the tables and must not free them.
 */
#include "game/state/play_scene.h"

#include <cstring>
#include <iterator>

#include "framework/ko_print.h"
#include "game/app_frame_timer.h"
#include "game/app_test_settings.h"
#include "game/hud/hud_mission_arrow.h"
#include "game/stage/play_root_query.h"
#include "game/state/game_state.h"
#include "game/state/play_scene_data.h"

// GetOverlayRows copies this as its third block of 15, at offset 30 of a 45-value buffer, so a
// longer array here would write past the end.
const int32_t kPlaySceneCommonOverlay[15] = {206, 111, 109, 5, 3, 1, 11, 9, 7, 6, 4, 2, 12, 10, 8};

namespace {

// The "none" mark in all the tables below. BankList::Add skips it, so a pair such as {106, N}
// yields one bank, and it also stands for "no current scene" and "no remembered scene".
constexpr int32_t N = -1;

// ---- areas

const float kFogDefault[7] = {0.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1000.0f};
const float kFogFactory[7] = {1.0f, 0.49f, 0.45f, 0.52f, 1.0f, 1.0f, 2500.0f};
const float kFogSubway[7] = {1.0f, 0.39f, 0.37f, 0.27f, 1.0f, 1.0f, 4500.0f};
const float kFogDesert[7] = {1.0f, 0.6f, 0.3f, 0.0f, 1.0f, 1.0f, 2000.0f};

#define AREA_VECTORS                                             \
    {                                                            \
        {0.11f, 0.13f, 0.08f, 0.0f}, { 0.8f, 0.75f, 0.6f, 4.0f } \
    }
// The shadow records are kept for their readers but not applied.
#define AREA_SHADOWS                                         \
    {                                                        \
        {0.0f, 0.0f, 0.0f, 0.0f}, { 0.0f, 0.0f, 0.0f, 0.0f } \
    }
// The row position is the area number. Area 8 repeats area 0's values, while area 9 uses the same
// stage file with a different bank. Area 10 has no stage file, so GetAreaEntityFiles finds nothing
// for it.
const SPlaySceneArea kAreas[PLAY_SCENE_AREAS] = {
    {475, N, "stage_souko_01.mxe", 0, AREA_VECTORS, AREA_SHADOWS, kFogDefault, 232},
    {470, 471, "stage_hongkong_01.mxe", 1, AREA_VECTORS, AREA_SHADOWS, kFogDefault, 216},
    {467, 468, "stage_desert_01.mxe", 2, AREA_VECTORS, AREA_SHADOWS, kFogDesert, 213},
    {477, 478, "stage_subway_01.mxe", 3, AREA_VECTORS, AREA_SHADOWS, kFogSubway, 235},
    {472, 473, "stage_japan_01.mxe", 4, AREA_VECTORS, AREA_SHADOWS, kFogDefault, 219},
    {464, 465, "stage_boss_01.mxe", 5, AREA_VECTORS, AREA_SHADOWS, kFogDefault, 222},
    {469, N, "stage_factory_01.mxe", 6, AREA_VECTORS, AREA_SHADOWS, kFogFactory, 225},
    {474, N, "stage_ship_01.mxe", 7, AREA_VECTORS, AREA_SHADOWS, kFogDefault, 229},
    {475, N, "stage_souko_01.mxe", 0, AREA_VECTORS, AREA_SHADOWS, kFogDefault, 232},
    {490, N, "stage_souko_01.mxe", 2, AREA_VECTORS, AREA_SHADOWS, kFogDefault, 232},
    {193, N, nullptr, 8, AREA_VECTORS, AREA_SHADOWS, kFogDefault, N},
};
#undef AREA_VECTORS
#undef AREA_SHADOWS

// ---- characters 0-10

const int32_t kCharaBanks[PLAY_SCENE_CHARACTERS][2] = {
    {106, N}, {111, N},   {116, 117}, {122, 123}, {128, N}, {133, 134},
    {139, N}, {148, 149}, {154, 155}, {143, N},   {105, N},
};
// Indexed by character, then variation 0 or 1, then the pair of banks. Character 6 has a single
// bank in variation 1, and character 10 has bank 104 in both variations.
const int32_t kVariationBanks[PLAY_SCENE_CHARACTERS][2][2] = {
    {{107, 108}, {109, 110}}, {{112, 113}, {114, 115}}, {{118, 119}, {120, 121}}, {{124, 125}, {126, 127}},
    {{129, 130}, {131, 132}}, {{135, 136}, {137, 138}}, {{140, 141}, {142, N}},   {{150, 151}, {152, 153}},
    {{156, 157}, {158, 159}}, {{144, 145}, {146, 147}}, {{104, N}, {104, N}},
};
// Same as the first bank in kCharaBanks except for character 10, which takes its variation bank
// 104 instead of 105. Because of that one case it cannot be replaced by a lookup in kCharaBanks.
const int32_t kCharaEffectBanks[PLAY_SCENE_CHARACTERS] = {106, 111, 116, 122, 128, 133, 139, 148, 154, 143, 104};

// {bank, companion bank}, ended by -1.
const int32_t kCompanions[][2] = {
    {104, 0},  {122, 1},  {238, 2},  {244, 3},  {246, 4},  {247, 5},  {253, 6},  {254, 7},  {256, 8},
    {257, 9},  {261, 10}, {263, 11}, {265, 12}, {266, 13}, {271, 14}, {272, 15}, {274, 16}, {275, 17},
    {281, 18}, {283, 19}, {284, 20}, {288, 21}, {289, 22}, {290, 23}, {292, 24}, {320, 25}, {466, 27},
    {467, 28}, {469, 29}, {470, 30}, {472, 31}, {464, 26}, {474, 32}, {475, 33}, {477, 34}, {N, N},
};

// Side start records {initial action, start point, 0, moving base 1, 2} of
// side slots 1 and 2 by area.
const int32_t kSideStarts[PLAY_SCENE_AREAS][2][5] = {
    {{7, 3, 0, 0, 0}, {7, 3, 0, 0, 0}}, {{7, 3, 0, 0, 0}, {7, 4, 0, 0, 0}}, {{7, 2, 0, 0, 0}, {7, 2, 0, 0, 0}},
    {{7, 3, 0, 0, 0}, {7, 3, 0, 0, 0}}, {{7, 2, 0, 0, 0}, {7, 4, 0, 0, 0}}, {{7, 2, 0, 0, 0}, {7, 2, 0, 0, 0}},
    {{7, 2, 0, 1, 1}, {7, 2, 0, 2, 2}}, {{7, 2, 0, 3, 3}, {7, 2, 0, 3, 3}}, {{7, 1, 0, 0, 0}, {7, 1, 0, 0, 0}},
    {{7, 1, 0, 0, 0}, {7, 1, 0, 0, 0}}, {{7, 1, 0, 0, 0}, {7, 1, 0, 0, 0}},
};

// ---- progress

struct Progress {
    int32_t current = N;
    int32_t state = PLAY_SCENE_RUNNING;
    // Start leaves this, the remembered scene, both vectors and the counter alone, so they carry
    // over from one scene to the next until Reset or their own setters change them.
    int32_t phase = N;
    int32_t remembered = N;
    // Counted down by Update only after the scene has ended. A value below 0 means the delay has
    // run out.
    float endDelay = 0.0f;
    int32_t failReason = 0;
    int32_t clearReason = 0;
    float vector[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    float vector2[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    int32_t counter = 0;
};
Progress g_Progress;
uint8_t* g_Marker = nullptr;

bool IsScene(int32_t scene) { return scene >= 0 && scene < PLAY_SCENE_COUNT; }
bool IsArea(int32_t area) { return area >= 0 && area < PLAY_SCENE_AREAS; }
bool IsChara(int32_t c) { return c >= 0 && c < PLAY_SCENE_CHARACTERS; }

// Tests bit number reason of the mask. With mask 10 (bits 1 and 3), reason 3 gives 10 >> 3 = 1, so
// true, and reason 2 gives 10 >> 2 = 2, whose low bit is 0, so false. The range check comes first
// because shifting a 32-bit value by a negative count or by 32 or more is undefined.
bool MaskHas(int32_t mask, int32_t reason) {
    return reason >= 0 && reason < 32 && (static_cast<uint32_t>(mask) >> reason) & 1u;
}

// A list under construction: every value but -1, then the companions.
struct BankList {
    // The caller's array, not owned. It needs room for PLAY_SCENE_MAX_BANKS values, because that
    // is the only limit Add knows.
    int32_t* out;
    int32_t count = 0;
    // Keeps duplicates, and silently drops banks once the list is full.
    void Add(int32_t bank) {
        if (bank != N && count < PLAY_SCENE_MAX_BANKS) out[count++] = bank;
    }
    void AddCompanions() {
        // The length is taken before the loop because Add makes the list grow. Companions added
        // here are therefore not searched for companions of their own.
        const int32_t listed = count;
        for (int32_t i = 0; i < listed; ++i) {
            const int32_t companion = PlayScene::GetCompanionBank(out[i]);
            if (companion == N) continue;
            KoPrintWarning("Additional %d\n", out[i]);
            Add(companion);
        }
    }
};

// One flag serves every caller, so after the first refusal of any kind later ones are silent, even
// with another text or other values.
void ReportRefused(const char* what, int32_t a, int32_t b) {
    static bool s_Reported = false;
    if (s_Reported) return;
    s_Reported = true;
    KoPrintError("[PlayScene] %s (%d, %d) refused: outside the tables\n", what, a, b);
}

// Shared by SetCleared and SetFailed; mask picks the scene's clearMask when 0 and its failMask
// otherwise. The first ending wins: once the state has left running, later calls change nothing,
// so a failure after a clear is ignored. With a clearMask of 4 (bit 2), SetCleared(2, 1.5f) clears
// the scene with a delay of 1.5, while SetCleared(3, 2.0f) leaves it running.
void End(int32_t state, int32_t mask, int32_t reason, float value, int32_t* reasonField) {
    if (g_Progress.state != PLAY_SCENE_RUNNING) return;
    // Reason 1 ends the scene whatever its masks say, and also works when no scene is current.
    if (reason == 1) g_Progress.state = state;
    const SPlaySceneDesc* desc = PlayScene::GetDesc(g_Progress.current);
    // Without a current scene only the forced reason ends anything.
    if (desc && MaskHas(mask == 0 ? desc->clearMask : desc->failMask, reason)) g_Progress.state = state;
    if (g_Progress.state != PLAY_SCENE_RUNNING)
        if (TMissionArrowCtrl* arrows = PlayRootGetMissionArrows()) arrows->HideAll();
    // The delay and the reason are stored even when the reason did not end the scene. A nonzero
    // reason is therefore no proof of an ending; callers have to look at GetState.
    g_Progress.endDelay = value;
    *reasonField = reason;
}

}  // namespace

namespace PlayScene {

// May be called again: the marker is allocated only when there is none, but the progress is reset
// each time.
int Create() {
    if (!g_Marker) g_Marker = new uint8_t[1]();
    Reset();
    return 1;
}

int Destroy() {
    delete[] g_Marker;
    g_Marker = nullptr;
    return 1;
}

void Reset() { g_Progress = Progress{}; }

// Passing -1 means "no scene" and is accepted quietly. Any other number outside the table is
// reported and then also treated as no scene.
void Start(int32_t scene) {
    if (scene != N && !IsScene(scene)) ReportRefused("scene", scene, 0);
    g_Progress.state = PLAY_SCENE_RUNNING;
    g_Progress.endDelay = 0.0f;
    g_Progress.current = IsScene(scene) ? scene : N;
    if (g_Progress.current != N) {
        AppTrace("play scene %d", g_Progress.current);
        const SPlaySceneDesc* desc = PlayScene::GetDesc(g_Progress.current);
        if (desc && desc->file1) AppTrace("scene file %s", desc->file1);
    }
    // Both reasons are cleared here because End writes only one of them, and the other would still
    // show the previous scene's value.
    g_Progress.clearReason = 0;
    g_Progress.failReason = 0;
}

void Update() {
    if (g_Progress.state == PLAY_SCENE_RUNNING) return;
    // The test is >= 0, so a delay of exactly 0 still gets one step: with a frame delta of 0.016
    // and a time scale of 1 it becomes -0.016 and then stays there. A time scale of 0 holds the
    // countdown.
    if (g_Progress.endDelay >= 0.0f) g_Progress.endDelay -= AppGetFrameDelta() * AppGetTimeScale();
}

int32_t GetCurrentNo() { return g_Progress.current; }
int32_t GetState() { return g_Progress.state; }
int32_t GetClearReason() { return g_Progress.clearReason; }
int32_t GetFailReason() { return g_Progress.failReason; }
float GetEndDelay() { return g_Progress.endDelay; }
void SetCleared(int32_t reason, float value) { End(PLAY_SCENE_CLEARED, 0, reason, value, &g_Progress.clearReason); }
void SetFailed(int32_t reason, float value) { End(PLAY_SCENE_FAILED, 1, reason, value, &g_Progress.failReason); }
void SetSubIndex(int32_t n) { g_Progress.phase = n; }
int32_t GetSubIndex() { return g_Progress.phase; }
void RememberScene() { g_Progress.remembered = g_Progress.current; }
// With nothing remembered, -1 matches.
bool IsRememberedScene(int32_t n) { return g_Progress.remembered == n; }
void ForgetScene() { g_Progress.remembered = N; }
void SaveVector(const float* v) {
    if (v) std::memcpy(g_Progress.vector, v, sizeof g_Progress.vector);
}
void LoadVector(float* out) {
    if (out) std::memcpy(out, g_Progress.vector, sizeof g_Progress.vector);
}
void SaveVector2(const float* v) {
    if (v) std::memcpy(g_Progress.vector2, v, sizeof g_Progress.vector2);
}
void LoadVector2(float* out) {
    if (out) std::memcpy(out, g_Progress.vector2, sizeof g_Progress.vector2);
}
void SetCounter(int32_t n) { g_Progress.counter = n; }
int32_t GetCounter() { return g_Progress.counter; }
void AddCounter(int32_t n) { g_Progress.counter += n; }

const SPlaySceneRow* GetRow(int32_t scene) { return IsScene(scene) ? &PlaySceneGetTables().rows[scene] : nullptr; }

const SPlaySceneDesc* GetDesc(int32_t scene) {
    const SPlaySceneRow* row = GetRow(scene);
    return row ? row->desc : nullptr;
}

int32_t GetKind(int32_t scene) {
    const SPlaySceneDesc* d = GetDesc(scene);
    return d ? d->kind : N;
}
int32_t GetCurrentKind() { return GetKind(g_Progress.current); }
int32_t GetFlags(int32_t scene) {
    const SPlaySceneDesc* d = GetDesc(scene);
    return d ? d->flags : 0;
}
int32_t GetCurrentFlags() { return GetFlags(g_Progress.current); }
// The value is the scene record's time field.
int32_t GetParam(int32_t scene) {
    const SPlaySceneDesc* d = GetDesc(scene);
    return d ? d->time : 0;
}
int32_t GetCurrentParam() { return GetParam(g_Progress.current); }
int32_t GetArea(int32_t scene) {
    const SPlaySceneDesc* d = GetDesc(scene);
    return d ? d->area : N;
}
int32_t GetCurrentArea() { return GetArea(g_Progress.current); }
// The GetDesc test is needed because GetFlags answers 0 for a missing scene, which would otherwise
// pass as normal.
bool IsNormal(int32_t scene) { return GetDesc(scene) && !(GetFlags(scene) & 1); }
bool IsCurrentNormal() { return IsNormal(g_Progress.current); }
bool IsLastOfStage(int32_t scene) { return (GetFlags(scene) & 2) != 0; }
bool IsCurrentLastOfStage() { return IsLastOfStage(g_Progress.current); }
bool HasFlag4(int32_t scene) { return (GetFlags(scene) & 4) != 0; }
// Needs both kind 10 and flag 2; flag 2 alone only marks the last scene of a stage.
bool IsFinalScene(int32_t scene) { return GetKind(scene) == 10 && (GetFlags(scene) & 2); }
bool IsCurrentFinalScene() { return IsFinalScene(g_Progress.current); }

int32_t CountSpecialEnemies(int32_t scene) {
    const SPlaySceneDesc* d = GetDesc(scene);
    if (!d) return 0;
    return (d->opponent[0].character != N ? 1 : 0) + (d->opponent[1].character != N ? 1 : 0);
}

// When isPlayer is nonzero, i is ignored. Otherwise only 0 and 1 name an opponent, and anything
// else gives null. An opponent entry can be returned with character -1, which means the place is
// empty.
const SPlaySceneEntry* GetEnemyEntry(int32_t scene, int32_t isPlayer, int32_t i) {
    const SPlaySceneDesc* d = GetDesc(scene);
    if (!d) return nullptr;
    if (isPlayer) return &d->player;
    return i == 0 || i == 1 ? &d->opponent[i] : nullptr;
}

const SPlaySceneEntry* GetCurrentEnemyEntry(int32_t isPlayer, int32_t i) {
    return GetEnemyEntry(g_Progress.current, isPlayer, i);
}

float GetCameraTargetOffset(int32_t scene, int32_t i) {
    const SPlaySceneDesc* d = GetDesc(scene);
    return d && i >= 0 && i < 4 ? d->target[i] : 0.0f;
}

int32_t GetStartDelay(int32_t scene) {
    const SPlaySceneDesc* d = GetDesc(scene);
    return d ? d->startDelay : 0;
}

int32_t GetLifeRecovery(int32_t scene) {
    const SPlaySceneDesc* d = GetDesc(scene);
    return d ? d->lifeRecovery : 0;
}

void CallCreator(CCtrlGenerate* playRoot, int32_t scene) {
    const SPlaySceneDesc* d = GetDesc(scene);
    if (d && d->creator) d->creator(playRoot);
}

void CallStartHook(CCtrlGenerate* playRoot, int32_t scene) {
    const SPlaySceneDesc* d = GetDesc(scene);
    if (d && d->startHook) d->startHook(playRoot);
}

// Numbers the steps of all routes in one run, route after route: step 0 of route 1 comes directly
// after the last step of route 0. Both inputs are checked, since a step that is too large would
// otherwise land in the next route.
int32_t GetTableValue(int32_t route, int32_t step) {
    if (route < 0 || route >= PLAY_SCENE_ROUTES || step < 0 || step >= PLAY_SCENE_STEPS) {
        ReportRefused("route and step", route, step);
        return N;
    }
    return route * PLAY_SCENE_STEPS + step;
}

// Either output pointer may be null. On failure the outputs given are set to 0, not left as they
// were.
bool GetBonusEntry(int32_t scene, int32_t b, int32_t* condition, int32_t* points) {
    const SPlaySceneRow* row = GetRow(scene);
    const bool ok = row && b >= 0 && b < 3;
    if (condition) *condition = ok ? row->bonus[b][0] : 0;
    if (points) *points = ok ? row->bonus[b][1] : 0;
    return ok;
}

// Types 7 and 8 have their own event records, and every other type reads the row's main event. An
// event exists when its dataItem is not -1. HasEvent passes a null out and uses only the result.
bool GetEventInfo(int32_t scene, int32_t type, SPlaySceneEventInfo* out) {
    const SPlaySceneRow* row = GetRow(scene);
    SPlaySceneEventInfo info{0, 0.0f, 0, 0, 0};
    bool has = false;
    if (row) {
        const SPlaySceneEvent& e = type == 7 ? row->event7 : (type == 8 ? row->event8 : row->event);
        // Set before the dataItem test, so a row without an event still reports a length, while
        // the other fields stay 0. Types 7 and 8 have no length of their own and give -1.
        info.length = type == 7 || type == 8 ? -1.0f : static_cast<float>(row->eventLength);
        if (e.dataItem != N) {
            has = true;
            info.pause = e.pause == 1 ? 1 : 0;
            info.bank = e.bank;
            info.dataItem = e.dataItem;
            info.resourceItem = e.resourceItem;
        }
    }
    if (out) *out = info;
    return has;
}

int32_t GetEventBank(int32_t scene) {
    const SPlaySceneRow* row = GetRow(scene);
    return row && row->event.dataItem != N ? row->event.bank : N;
}

bool HasEvent(int32_t scene, int32_t type) { return GetEventInfo(scene, type, nullptr); }

// Fills three blocks of 15 values, so out must hold 45. The result is how many blocks to use: 0, 1
// or 3. For types 7 and 8 the blocks are written even when the result is 0, so callers must go by
// the result and not by the contents.
int32_t GetOverlayRows(int32_t* out, int32_t scene, int32_t type) {
    if (!out) return 0;
    for (int32_t i = 0; i < 45; ++i) out[i] = N;
    const SPlaySceneRow* row = GetRow(scene);
    if (!row) return 0;
    if (type == 7) {
        std::memcpy(out, row->overlay7, sizeof row->overlay7);
        std::memcpy(out + 15, row->overlay7, sizeof row->overlay7);
        std::memcpy(out + 30, kPlaySceneCommonOverlay, sizeof kPlaySceneCommonOverlay);
        return row->overlay7[0] < 0 ? 0 : 3;
    }
    if (type == 8) {
        std::memcpy(out, row->overlay8, sizeof row->overlay8);
        std::memcpy(out + 15, row->overlay7, sizeof row->overlay7);
        std::memcpy(out + 30, kPlaySceneCommonOverlay, sizeof kPlaySceneCommonOverlay);
        return row->overlay8[0] < 0 ? 0 : 3;
    }
    std::memcpy(out, row->overlayA, sizeof row->overlayA);
    // Without a pausing main event only the first block is used, and the other two keep the -1 set
    // at the top.
    if (row->event.pause != 1) return 1;
    std::memcpy(out + 15, row->overlayB, sizeof row->overlayB);
    std::memcpy(out + 30, kPlaySceneCommonOverlay, sizeof kPlaySceneCommonOverlay);
    return 3;
}

const SPlaySceneArea* GetAreaRecord(int32_t area) { return IsArea(area) ? &kAreas[area] : nullptr; }
int32_t GetSceneAreaData(int32_t scene) { return GetAreaData(GetArea(scene)); }
int32_t GetAreaData(int32_t area) { return IsArea(area) ? kAreas[area].lightRecord : N; }
// Points at the first of eight floats, two vectors of four in a row.
const float* GetAreaShaderVectors(int32_t area) { return IsArea(area) ? &kAreas[area].shaderVectors[0][0] : nullptr; }
const float* GetAreaShadowParams(int32_t area, int32_t i) {
    return IsArea(area) && (i == 0 || i == 1) ? kAreas[area].shadowParams[i] : nullptr;
}
const float* GetAreaFog(int32_t area) { return IsArea(area) ? kAreas[area].fog : nullptr; }
const float* GetSceneFog(int32_t scene) { return GetAreaFog(GetArea(scene)); }

// Stops at area 8, although areas 9 and 10 have rows too; those two get the empty entry.
SPlaySceneEffectEntry GetAreaEffectEntry(int32_t area) {
    if (area < 0 || area > 8) return {N, N, N};
    return {kAreas[area].bank, 0, 1};
}

SPlaySceneEffectEntry GetCharaEffectEntry(int32_t character) {
    if (!IsChara(character)) return {N, N, N};
    return {kCharaEffectBanks[character], 0, 1};
}

// Clears all capacity places first and then packs the files that exist, so a scene with only file2
// has it at index 0 and the unused places stay null. With a null out the count is 0, so it cannot
// be used to ask for the size beforehand.
int32_t GetSceneEntityFiles(int32_t scene, int32_t capacity, int32_t* outCount, const char** out) {
    if (out) {
        for (int32_t i = 0; i < capacity; ++i) out[i] = nullptr;
    }
    int32_t count = 0;
    const SPlaySceneDesc* d = GetDesc(scene);
    if (d && out) {
        const char* const files[] = {d->file1, d->file2};
        static_assert(std::size(files) <= PLAY_SCENE_MAX_ENTITY_FILES, "a scene's files outgrow the named list size");
        for (const char* file : files)
            if (file && count < capacity) out[count++] = file;
    }
    if (outCount) *outCount = count;
    return count;
}

int32_t GetAreaEntityFiles(int32_t area, int32_t capacity, int32_t* outCount, const char** out) {
    if (out) {
        for (int32_t i = 0; i < capacity; ++i) out[i] = nullptr;
    }
    int32_t count = 0;
    if (IsArea(area) && out && kAreas[area].stageFile && count < capacity) out[count++] = kAreas[area].stageFile;
    if (outCount) *outCount = count;
    return count;
}

// On false, out2 is left untouched. On true, its second value can still be -1, for characters with
// a single bank.
bool GetCharacterBanks(int32_t character, int32_t* out2) {
    if (!IsChara(character) || !out2) return false;
    out2[0] = kCharaBanks[character][0];
    out2[1] = kCharaBanks[character][1];
    return true;
}

bool GetVariationBanks(int32_t character, int32_t variation, int32_t* out2) {
    if (!IsChara(character) || (variation != 0 && variation != 1) || !out2) return false;
    out2[0] = kVariationBanks[character][variation][0];
    out2[1] = kVariationBanks[character][variation][1];
    return true;
}

int32_t GetCompanionBank(int32_t bank) {
    for (int32_t i = 0; kCompanions[i][0] != N; ++i) {
        if (kCompanions[i][0] == bank) return kCompanions[i][1];
    }
    return N;
}

// Collects the player's character and variation banks, then those of the area, the scene, the row
// and the opponents. A refused call returns 0 and leaves out unwritten. The same bank can appear
// more than once, since nothing here removes duplicates.
int32_t GetSceneBankList(int32_t character, int32_t scene, int32_t* outCount, int32_t* out, int32_t variation) {
    if (outCount) *outCount = 0;
    const SPlaySceneRow* row = GetRow(scene);
    if (!out || !row || !IsChara(character) || (variation != 0 && variation != 1)) {
        ReportRefused("bank list of character and scene", character, scene);
        return 0;
    }
    const SPlaySceneDesc* d = row->desc;
    BankList list{out};
    list.Add(kCharaBanks[character][0]);
    list.Add(kCharaBanks[character][1]);
    list.Add(kVariationBanks[character][variation][0]);
    list.Add(kVariationBanks[character][variation][1]);
    if (const SPlaySceneArea* a = GetAreaRecord(d->area)) {
        list.Add(a->bank);
        list.Add(a->bank2);
        list.Add(a->spriteBank);
    }
    list.Add(d->banks[0]);
    list.Add(d->banks[1]);
    for (int32_t bank : row->banks) list.Add(bank);
    for (const SPlaySceneEntry& o : d->opponent) {
        if (!IsChara(o.character)) continue;
        // Opponents use variation 0 except character 6, which uses variation 1: it adds 139 and
        // 142, with the -1 places skipped.
        const int32_t v = o.character == 6 ? 1 : 0;
        list.Add(kCharaBanks[o.character][0]);
        list.Add(kCharaBanks[o.character][1]);
        list.Add(kVariationBanks[o.character][v][0]);
        list.Add(kVariationBanks[o.character][v][1]);
    }
    if (d->kind != 4 && d->kind != 5) list.Add(206);
    list.Add(160);
    // Has to come last, because only banks already in the list get their companions.
    list.AddCompanions();
    if (outCount) *outCount = list.count;
    return list.count;
}

// The list for two characters in an area, without scene data and without the area's sprite bank.
// Character 0 in variation 0 against character 6 in variation 1 in area 2 gives 106, 139, 107,
// 108, 142, 467, 468, 188, 160, 316 and then 28, the companion of 467: 11 banks. Two equal
// characters simply list their banks twice.
int32_t GetBankList(int32_t character, int32_t opponent, int32_t area, int32_t* outCount, int32_t* out,
                    int32_t variation, int32_t opponentVariation) {
    if (outCount) *outCount = 0;
    if (!out || !IsChara(character) || !IsChara(opponent) || !IsArea(area) || (variation != 0 && variation != 1) ||
        (opponentVariation != 0 && opponentVariation != 1)) {
        ReportRefused("bank list of character and area", character, area);
        return 0;
    }
    BankList list{out};
    list.Add(kCharaBanks[character][0]);
    list.Add(kCharaBanks[character][1]);
    list.Add(kCharaBanks[opponent][0]);
    list.Add(kCharaBanks[opponent][1]);
    list.Add(kVariationBanks[character][variation][0]);
    list.Add(kVariationBanks[character][variation][1]);
    list.Add(kVariationBanks[opponent][opponentVariation][0]);
    list.Add(kVariationBanks[opponent][opponentVariation][1]);
    list.Add(kAreas[area].bank);
    list.Add(kAreas[area].bank2);
    list.Add(188);
    list.Add(160);
    if (area == 2) list.Add(316);
    list.AddCompanions();
    if (outCount) *outCount = list.count;
    return list.count;
}

const int32_t* GetSideStart(int32_t area, int32_t side) {
    if (!IsArea(area)) return nullptr;
    // Side 1 takes the first record and every other value the second, so no side number can index
    // outside the table.
    return kSideStarts[area][side == 1 ? 0 : 1];
}

const int32_t* GetLocalSideStart(int32_t side) {
    // The area comes from this cabinet's own shared record. Without the link data block GetByte
    // answers 0, so area 0's start records are used then.
    const int32_t area = GameState::GetByte(SHARED_AREA);
    if (!IsArea(area)) {
        ReportRefused("side start of area", area, side);
        return nullptr;
    }
    return GetSideStart(area, side);
}

}  // namespace PlayScene
