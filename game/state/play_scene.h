#pragma once

#include <cstdint>

// Play scenes: the compiled-in tables of the 132 story scenes (six routes of
// 22 steps; row = route x 22 + step), their descriptors, stage areas,
// characters and bank lists, and the game-wide progress of the running
// scene. A scene ends only through SetCleared or SetFailed with a reason
// its clear or fail mask admits (reason 1 always ends it). Scene numbers,
// routes, steps, areas and characters outside their tables are refused and
// answer none (-1, null, 0). Main thread only.

inline constexpr int32_t PLAY_SCENE_ROUTES = 6;
inline constexpr int32_t PLAY_SCENE_STEPS = 22;
inline constexpr int32_t PLAY_SCENE_COUNT = PLAY_SCENE_ROUTES * PLAY_SCENE_STEPS;
inline constexpr int32_t PLAY_SCENE_AREAS = 11;
inline constexpr int32_t PLAY_SCENE_CHARACTERS = 11;
inline constexpr int32_t PLAY_SCENE_MAX_BANKS = 64;  // a bank list never holds more
// The most placement files a scene names (its descriptor's two) and so
// the most that GetSceneEntityFiles or GetAreaEntityFiles (one) lists: a
// list of this many holds every one.
inline constexpr int32_t PLAY_SCENE_MAX_ENTITY_FILES = 2;

enum PlaySceneState : int32_t { PLAY_SCENE_CLEARED = 0, PLAY_SCENE_FAILED = 1, PLAY_SCENE_RUNNING = 2 };

class CCtrlGenerate;
using PlaySceneHook = void (*)(CCtrlGenerate* playRoot);

// A participant entry, 13 words.
struct SPlaySceneEntry {
    int32_t character;  // 0-10; -1 none (in the player entry: the player's own)
    int32_t variation;
    int32_t startPoint;
    int32_t controller;
    int32_t csd[6];  // csd.bin record per route; -1 the default
    int32_t action;
    int32_t base1;
    int32_t base2;
};
static_assert(sizeof(SPlaySceneEntry) == 13 * 4);

// A scene descriptor (shared by the rows that play the same scene).
struct SPlaySceneDesc {
    int32_t kind;
    int32_t flags;  // bit 0 extra mission, bit 1 last scene of its stage
    int32_t time;   // time limit in frames
    int32_t area;
    int32_t banks[2];
    int32_t clearMask;
    int32_t failMask;
    SPlaySceneEntry player;
    SPlaySceneEntry opponent[2];
    const char* file1;
    const char* file2;
    PlaySceneHook creator;
    PlaySceneHook startHook;
    float target[4];
    int32_t startDelay;
    int32_t lifeRecovery;
};

// An event record of a row: pause flag, bank, effect-data item (-1: no
// event), effect-resource item.
struct SPlaySceneEvent {
    int32_t pause;
    int32_t bank;
    int32_t dataItem;
    int32_t resourceItem;
};

// A scene row, 86 words in the table's order.
struct SPlaySceneRow {
    const SPlaySceneDesc* desc;
    int32_t banks[3];
    int32_t bonus[3][2];  // {condition, points}
    int32_t overlayA[15];
    int32_t overlayB[15];
    SPlaySceneEvent event;  // default event
    int32_t spriteEvent[3];
    int32_t eventLength;
    int32_t overlay7[15];
    SPlaySceneEvent event7;
    int32_t overlay8[15];
    SPlaySceneEvent event8;
};

// What GetEventInfo reports.
struct SPlaySceneEventInfo {
    int32_t pause;
    float length;
    int32_t bank;
    int32_t dataItem;
    int32_t resourceItem;
};

// One stage area.
struct SPlaySceneArea {
    int32_t bank;
    int32_t bank2;
    const char* stageFile;
    int32_t lightRecord;  // the stage light record's number (stage lighting)
    float shaderVectors[2][4];
    float shadowParams[2][4];
    const float* fog;  // 7 values {enable, red, green, blue, 1.0, 1.0, far}
    int32_t spriteBank;
};

// An effect-cache entry {bank, item, flag}.
struct SPlaySceneEffectEntry {
    int32_t bank;
    int32_t item;
    int32_t flag;
};

namespace PlayScene {

int Create();
int Destroy();
void Reset();
void Start(int32_t scene);
void Update();

int32_t GetCurrentNo();
int32_t GetState();
int32_t GetClearReason();
int32_t GetFailReason();
float GetEndDelay();
void SetCleared(int32_t reason, float value);
void SetFailed(int32_t reason, float value);
void SetSubIndex(int32_t n);
int32_t GetSubIndex();
void RememberScene();
bool IsRememberedScene(int32_t n);
void ForgetScene();
void SaveVector(const float* v);
void LoadVector(float* out);
void SaveVector2(const float* v);
void LoadVector2(float* out);
void SetCounter(int32_t n);
int32_t GetCounter();
void AddCounter(int32_t n);

// Descriptor getters: by scene, and for the current scene.
const SPlaySceneDesc* GetDesc(int32_t scene);
const SPlaySceneRow* GetRow(int32_t scene);
int32_t GetKind(int32_t scene);
int32_t GetCurrentKind();
int32_t GetFlags(int32_t scene);
int32_t GetCurrentFlags();
int32_t GetParam(int32_t scene);
int32_t GetCurrentParam();
int32_t GetArea(int32_t scene);
int32_t GetCurrentArea();
bool IsNormal(int32_t scene);
bool IsCurrentNormal();
bool IsLastOfStage(int32_t scene);
bool IsCurrentLastOfStage();
bool HasFlag4(int32_t scene);
bool IsFinalScene(int32_t scene);
bool IsCurrentFinalScene();
int32_t CountSpecialEnemies(int32_t scene);
const SPlaySceneEntry* GetEnemyEntry(int32_t scene, int32_t isPlayer, int32_t i);
const SPlaySceneEntry* GetCurrentEnemyEntry(int32_t isPlayer, int32_t i);
float GetCameraTargetOffset(int32_t scene, int32_t i);
int32_t GetStartDelay(int32_t scene);
int32_t GetLifeRecovery(int32_t scene);
void CallCreator(CCtrlGenerate* playRoot, int32_t scene);
void CallStartHook(CCtrlGenerate* playRoot, int32_t scene);

// Row getters.
int32_t GetTableValue(int32_t route, int32_t step);
// {condition, points} of bonus entry b 0-2; false (both 0) outside.
bool GetBonusEntry(int32_t scene, int32_t b, int32_t* condition, int32_t* points);
bool GetEventInfo(int32_t scene, int32_t type, SPlaySceneEventInfo* out);
int32_t GetEventBank(int32_t scene);
bool HasEvent(int32_t scene, int32_t type);
// Fills 45 words; returns the number of 15-word blocks that count.
int32_t GetOverlayRows(int32_t* out, int32_t scene, int32_t type);

// Area getters, by scene and by area number.
const SPlaySceneArea* GetAreaRecord(int32_t area);
int32_t GetSceneAreaData(int32_t scene);
int32_t GetAreaData(int32_t area);
const float* GetAreaShaderVectors(int32_t area);
const float* GetAreaShadowParams(int32_t area, int32_t i);
const float* GetAreaFog(int32_t area);
const float* GetSceneFog(int32_t scene);
SPlaySceneEffectEntry GetAreaEffectEntry(int32_t area);
SPlaySceneEffectEntry GetCharaEffectEntry(int32_t character);

// Lists. Entity files: zero capacity entries of out first, then the names.
int32_t GetSceneEntityFiles(int32_t scene, int32_t capacity, int32_t* outCount, const char** out);
int32_t GetAreaEntityFiles(int32_t area, int32_t capacity, int32_t* outCount, const char** out);
// Bank lists need room for PLAY_SCENE_MAX_BANKS ids; companions follow the
// list ("Additional %d" printed for each). Return the count.
int32_t GetSceneBankList(int32_t character, int32_t scene, int32_t* outCount, int32_t* out, int32_t variation);
int32_t GetBankList(int32_t character, int32_t opponent, int32_t area, int32_t* outCount, int32_t* out,
                    int32_t variation, int32_t opponentVariation);
// The banks of a character {bank, bank} and of its variation 0 or 1.
bool GetCharacterBanks(int32_t character, int32_t* out2);
bool GetVariationBanks(int32_t character, int32_t variation, int32_t* out2);
// The companion bank of a bank, -1 for none.
int32_t GetCompanionBank(int32_t bank);
// The side start record (5 words) of side slot 1 or (any other) 2 for an area.
const int32_t* GetSideStart(int32_t area, int32_t side);
// The same for the area in this cabinet's shared game record (byte 8).
const int32_t* GetLocalSideStart(int32_t side);

}  // namespace PlayScene

// The common overlay block.
extern const int32_t kPlaySceneCommonOverlay[15];
