#pragma once

#include <cstdint>

#include "game/fighter/zp.h"
#include "game/game_task.h"
#include "game/state/play_scene.h"
#include "graphics/xg_vector.h"

class CCameraCtrl;
class CEntityLoader;
class CStageLight;
class TStageEffect;
class TStageEnv;
class TStageShaderVec;
class TStageShadow;
class TZoomCtrl;

// The five words each fighter is handed after its initialisation {initial
// action, start point, third word (0), moving base 1, moving base 2}; the
// fighter takes them through its bout restart.
using SZpStartRecord = SZpRestart;

// Participant records: {controller, character, player, side, slot, csd,
// variation}; the default record names nothing valid.
inline constexpr SZpParticipant kNoParticipant{21, 11, 3, 3, 4, -1, 2};

// csd.bin record tables by character type 0-10.
inline constexpr int32_t kCsdVersus[11] = {11, 12, 13, 14, 15, 16, 17, 21, 22, 18, 10};
inline constexpr int32_t kCsdVersusCpu[11] = {23, 24, 25, 26, 27, 28, 29, 33, 34, 30, 10};
inline constexpr int32_t kCsdStoryPlayer[11] = {35, 36, 37, 38, 39, 40, 41, 43, 44, 42, 10};
inline constexpr int32_t kCsdStoryOpponent[11] = {45, 46, 47, 48, 49, 50, 51, 53, 54, 52, 10};
inline constexpr int32_t kCsdDemo[11] = {55, 56, 57, 58, 59, 60, 61, 63, 64, 62, 10};

// The placement files of one scene: up to 50 loaders, made in order under
// this task with the directory "fsys+MxTestData"; each reads its file on
// its first frame.
class TMissionArrowCtrl;

class TEntityLoaderSet : public CGameTask {
public:
    static constexpr int32_t kSlots = 50;
    TEntityLoaderSet(ApTask* parent, const char* const* files, int32_t count);
    // The first empty slot gets an empty loader that loads the file at once;
    // false (nothing done) when every slot is used or the loader cannot be made.
    bool AddFile(const char* directory, const char* file);
    CEntityLoader* GetLoader(int32_t i) const { return i >= 0 && i < kSlots ? m_Loaders[i] : nullptr; }

private:
    CEntityLoader* m_Loaders[kSlots] = {};
};

// The stage play root: chooses what is played and writes it into the own
// shared game record, loads the banks, creates cameras, light and
// background, then gimmicks, placement loaders and the character manager,
// and at last the fighters from their participant records; the built stage
// then holds still (skip bits 0xf00000) until the game main releases it.
// One at a time; the accessors below find it through a global pointer.
class CCtrlGenerate : public CGameTask {
public:
    static constexpr uint32_t kHoldFlags = 0xf00000u;  // the four skip-children bits

    explicit CCtrlGenerate(ApTask* parent);
    ~CCtrlGenerate() override;
    // Null when the allocation failed.
    static CCtrlGenerate* Create(ApTask* parent);
    static CCtrlGenerate* Get();

    void Main() override;

    // The three start records (15 words); returns 3.
    int32_t GetStartRecords(SZpStartRecord* out) const;
    // The records the last choice built (see BuildParticipants).
    void BuildParticipants(int32_t count);

    int32_t GetStep() const { return m_Step; }
    int32_t GetArea() const { return m_Area; }
    int32_t GetParticipantCount() const { return m_ParticipantCount; }
    const SZpParticipant& GetParticipant(int32_t i) const { return m_Participants[i]; }
    const SZpStartRecord& GetStartRecord(int32_t i) const { return m_StartRecords[i]; }
    CCameraCtrl* GetCameraCtrl(int32_t view) const { return view >= 0 && view < 3 ? m_Cameras[view] : nullptr; }
    // Views in the order their controllers were made (-1 after the last).
    const int32_t* GetCameraOrder() const { return m_CameraOrder; }
    CStageLight* GetStageLight() const { return m_Light; }
    TStageShadow* GetStageShadow() const { return m_Shadow; }
    TStageEnv* GetStageEnv() const { return m_Fog; }
    TStageShaderVec* GetStageShaderVec() const { return m_ShaderVec; }
    TStageEffect* GetStageEffect() const { return m_Effect; }
    TZoomCtrl* GetZoomCtrl(int32_t player) const { return player >= 0 && player < 3 ? m_Zoom[player] : nullptr; }
    // The zoom target controller of a fighter that a scene director made
    // itself (the tutorial's rival), called by the director after making
    // it; the one there when the player has one. Null outside players 0-2.
    TZoomCtrl* AddOwnFighterZoom(int32_t player);
    TEntityLoaderSet* GetLoaderSet() const { return m_Loaders; }
    TMissionArrowCtrl* GetMissionArrows() const { return m_Arrows; }
    bool AreFightersCreated() const { return m_FightersCreated != 0; }
    // The bank list of the last choice.
    int32_t GetBankCount() const { return m_BankCount; }
    const int32_t* GetBanks() const { return m_Banks; }
    // The effect-cache entries the stage holds (the area's, then one per
    // fighter): added as they are appended, released with the play root.
    static constexpr int32_t kEffectEntryCapacity = 8;
    int32_t GetEffectEntryCount() const { return m_EffectEntryCount; }
    const SPlaySceneEffectEntry* GetEffectEntries() const { return m_EffectEntries; }

    // The choice of step 1 by the game main's mode; each writes its bytes
    // into the own shared game record and fills the bank list.
    void Choose();
    void ChooseDemo();
    void ChooseSpectator();
    void ChooseStory();
    void ChooseVersus();

private:
    void CreateCameras();
    void CreateEnvironment();
    void CreateStageObjects();
    void CreateFighters();
    void AddCamera(int32_t view);
    void AddZoom(int32_t player);
    void AppendEffectEntry(const SPlaySceneEffectEntry& entry);

    int32_t m_Step = 0;
    int32_t m_Countdown = 0;
    CStageLight* m_Light = nullptr;
    TStageShadow* m_Shadow = nullptr;
    TStageEnv* m_Fog = nullptr;
    TStageShaderVec* m_ShaderVec = nullptr;
    TStageEffect* m_Effect = nullptr;
    // Set once the background control took the area: step 4 waits for its build.
    int32_t m_WaitForBackground = 0;
    TEntityLoaderSet* m_Loaders = nullptr;
    TMissionArrowCtrl* m_Arrows = nullptr;
    SZpParticipant m_Participants[3];
    int32_t m_ParticipantCount = 0;
    int32_t m_Area = 0;
    int32_t m_FightersCreated = 0;
    CCameraCtrl* m_Cameras[3] = {};
    TZoomCtrl* m_Zoom[3] = {};
    int32_t m_CameraOrder[4] = {-1, -1, -1, -1};
    SZpStartRecord m_StartRecords[3] = {};
    SPlaySceneEffectEntry m_EffectEntries[kEffectEntryCapacity] = {};
    int32_t m_EffectEntryCount = 0;
    int32_t m_Banks[64] = {};
    int32_t m_BankCount = 0;
    int32_t m_BankWait = 0;
    int32_t m_GimmickWait = 0;
};

// --- Play-root accessors: neutral answers without a play root.
// CCameraCtrl::GetWorkPhase of the player's camera controller; 0.
int32_t CtrlGenerateGetCameraPhase(int32_t player);
// The camera-info copy of the player's camera controller; 0.
int32_t CtrlGenerateGetCameraInfo(int32_t player, xgVec3* out);
// The zoom target controller of a player (TZoomCtrl): its engaged flag;
// player 0's hold timer above 0; the player's hold timer above 0; player
// 0's countdown and the delay of its range class. 0 without one.
int32_t CtrlGenerateIsZoomOn(int32_t player);
int32_t CtrlGenerateIsZoomActive0();
int32_t CtrlGenerateTestPlayerObject(int32_t player);
float CtrlGenerateGetZoomValue0();
float CtrlGenerateGetZoomLimit0();
// Pause: the skip bits 0xef08000 on the loader set and the character
// manager's suspension; Resume undoes them. Nothing without a play root.
// Each is told as a trace line ("match paused", "match resumed").
void CtrlGeneratePause();
void CtrlGenerateResume();
// A further placement file into the first empty loader slot.
void CtrlGenerateAddEntityFile(const char* directory, const char* file);
