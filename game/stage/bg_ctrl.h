#pragma once

#include <cstdint>

#include "game/game_task.h"
#include "game/stage/bg_tables.h"
#include "game/util/game_math.h"
#include "graphics/xg_vector.h"

class CBgScenery;
class CBgShipTask;
class CBgStage;
class CCollAreaShape;
class CCollNode;
class CCollStageShape;
struct SPlayRootQueries;

// Byte 24 handshake, link error 4 with this source and line after 1000
// frames of waiting, the factory machine loop and the ship's ending sounds.
constexpr int32_t BG_HANDSHAKE_FRAMES = 1000;
constexpr int32_t BG_LINK_ERROR = 4;
constexpr const char* BG_LINK_ERROR_FILE = "game/bg_ctrl.cpp";
constexpr int32_t BG_LINK_ERROR_LINE = 1456;
constexpr uint32_t BG_FACTORY_SOUND = 0x80087789u;
constexpr uint32_t BG_ENDING_SOUND = 0x800676c6u;
constexpr uint32_t BG_ENDING_SOUND_STORY = 0x800676ccu;
constexpr uint32_t BG_SWAY_SOUND = 0x800676c1u;

// A swaying set of the ship's deck.
struct SBgSwaySet {
    float forward;
    float vertical;
    float period;  // frames
    int32_t rollLimit;
    int32_t rollSpeed;
};

// The stage background of one play scene (a task under the stage play
// root): it agrees with the other cabinet through byte 24 of the shared
// game record before it builds the stage's colliders, floor parts, model
// task and hit-effect tasks; it moves the factory's conveyor floors and the
// ship's deck in phase 1 and hands their matrices to the character
// manager's base slots; it answers the game's questions about the stage.
//
// There is one background at a time: construction makes it the current
// one and destruction forgets it; the static queries reach it there (the
// play root points its SPlayRootQueries at PlayRootQueries()) and give
// neutral answers without one. Main thread only.
class CBgCtrl : public CGameTask {
public:
    // States of Main.
    enum : int32_t { kCreated = 0, kAnnounce = 2, kWait = 3, kBuild = 4, kRunning = 5 };
    // Floor modes.
    enum : int32_t { kFloorStill = 0, kFloorHeld = 1, kFloorMoving = 2, kFloorSwaying = 3 };
    static constexpr int32_t kSlotCount = 8;
    static constexpr int32_t kHitTasks = 8;

    explicit CBgCtrl(ApTask* parent);
    ~CBgCtrl() override;
    // Null when the allocation or the link under the parent failed.
    static CBgCtrl* Create(ApTask* parent);
    static CBgCtrl* GetCurrent();

    void Prepare() override;
    void Main() override;

    // Kinds 0-10: stores the kind and its bank and asks for a (re)build; 1.
    // Any other kind is refused: 0, the kind stays, one message.
    int32_t SetStage(int32_t kind);
    // Hide/show: the children's draw; freeze/unfreeze: the children's four
    // phases. 1, or 0 (nothing changed) before the stage model task exists.
    // Nothing in the match calls Hide/Show: the play root's pause and resume
    // (around the event scenes and the round's end) freeze and unfreeze the
    // stage, and the event scenes draw over the stage as it stands, so
    // hiding it at a pause would blank what they show.
    int32_t HideStage();
    int32_t ShowStage();
    int32_t FreezeStage();
    int32_t UnfreezeStage();
    // Play starts: the running flag, the stage stream seeded from the shared
    // seed, the factory's machine loop on the SE port.
    void StartStageSound();
    // Time is up: the running flag cleared, the stream reseeded.
    void StopStage();
    // The ship's departure sound (nothing on other stages or without port).
    void StartEndingSound();

    // The moving-floor matrices 1 and 2; identity for any other index.
    const xgMatrix* GetFloorMatrix(int32_t index) const;

    // --- Free queries over the current background ---------------------------
    static int32_t GetStageKind();  // -1 without one
    static bool IsShipStage();
    static bool IsNotShipStage();
    // Base matrix 1 or 2 for index 1 or 2; identity for every other index
    // and, for callers that multiply it, also without a background.
    static const xgMatrix* GetBaseMatrix(int32_t index);
    // Whether GetBaseMatrix has a background's answer: false for 1..3
    // without a background (where the answer would be no matrix at all).
    static bool HasBaseMatrix(int32_t index);
    // GetFloorMatrix of the current background; identity without one.
    static const xgMatrix* GetCurrentFloorMatrix(int32_t index);
    static int32_t GetZoneSide(const xgVec3* point);
    static int32_t GetLightZone(const xgVec3* point);
    static int32_t GetFactorySector(const xgVec3* point);
    static int32_t FindSector(const xgVec3* point);
    static int32_t GetStageValue(int32_t type);  // loop counter 0-3
    static float GetFloorSpeed();
    static int32_t GetFloorLoopCode();
    static int32_t IsRunning();
    static int32_t GetRandState(uint64_t out[2]);
    static void SetFlashTime(float time);
    // The lightning stream of the scenery root from the shared seed again.
    static void SceneryEnd();

    // --- The ship's departure (the ending sequence of a versus match) -----
    // Makes the departure task under the background when there is none, the
    // stage is the ship and byte 2 of the shared record is 1 or 2.
    static void StartShipTask();
    // True without a ship task, else once its models are loaded.
    static bool IsShipTaskReady();
    // Starts the departure motion once the models are loaded.
    static void PlayShipMotion();
    static void KillShipTask();
    // The seam's answers (stage kind, base and floor matrices, zone side).
    static const SPlayRootQueries* PlayRootQueries();

    // --- Read by tests and the stage model task ---------------------------
    int32_t GetState() const { return m_State; }
    int32_t IsBuilt() const { return m_Built; }
    int32_t GetKind() const { return m_Kind; }
    int32_t GetBankId() const { return m_Bank; }
    int32_t GetFloorMode(int32_t floor) const { return floor == 1 ? m_FloorMode[0] : m_FloorMode[1]; }
    void SetFloorMode(int32_t floor, int32_t mode) { (floor == 1 ? m_FloorMode[0] : m_FloorMode[1]) = mode; }
    const xgVec3& GetFloorPosition(int32_t floor) const { return floor == 1 ? m_FloorPos[0] : m_FloorPos[1]; }
    void SetFloorPosition(int32_t floor, const xgVec3& p) { (floor == 1 ? m_FloorPos[0] : m_FloorPos[1]) = p; }
    const int32_t* GetFloorAngles(int32_t floor) const { return floor == 1 ? m_FloorAngles[0] : m_FloorAngles[1]; }
    void SetFloorSpeed(float speed) { m_FloorSpeed = speed; }
    int32_t GetLoopCounter(int32_t k) const { return k >= 0 && k < 4 ? m_LoopCount[k] : 0; }
    int32_t GetSwayLevel() const { return m_SwayLevel; }
    const SBgSwaySet* GetSwaySet() const { return m_Sway; }
    int32_t GetSePort() const { return m_SePort; }
    int32_t IsSePlaying() const { return m_SePlaying; }
    float GetFlashTime() const { return m_FlashTime; }
    int32_t GetWaitCount() const { return m_WaitCount; }
    int32_t GetSchedulePosition() const { return m_SchedulePos; }
    CBgStage* GetStageTask() const { return m_StageTask; }
    CBgScenery* GetScenery() const { return m_Scenery; }
    CBgShipTask* GetShipTask() const { return m_ShipTask; }
    CCollNode* GetShotSlot(int32_t i) const { return i >= 0 && i < kSlotCount ? m_Shot[i] : nullptr; }
    CCollStageShape* GetStageSlot(int32_t i) const { return i >= 0 && i < 3 * kSlotCount ? m_StageShape[i] : nullptr; }
    CCollAreaShape* GetAreaSlot(int32_t i) const { return i >= 0 && i < 2 ? m_Area[i] : nullptr; }
    const SBgStageRow* GetRow() const;

    // --- Floors (bg_floor.cpp) ---------------------------------------------
    void UpdateFloors();
    void InitFloorModes();
    void SetFloorSchedule();
    void CountLoop2000();
    void CountLoop1500();
    void UpdateShipSway();
    // The factory segment (0-3) of a point, -1 for none or off the factory.
    int32_t CalcFactorySector(const xgVec3* point) const;
    static float GetSwayTime();
    static void ResetSwayTime();

    // --- Build (bg_build.cpp) ----------------------------------------------
    void BuildStage();
    void BuildFactoryParts();
    void ReleaseStage();

private:
    void StepFloor(int32_t floor);
    void StepSchedule();
    void SeedStream();
    void SetChildFlags(uint32_t bits, bool on);
    void KillBuiltChildren();

    int32_t m_State = kCreated;
    int32_t m_FloorMode[2] = {0, 0};
    const SBgSwaySet* m_Sway = nullptr;
    const SBgSpeedStep* m_Schedule = nullptr;
    int32_t m_ScheduleLength = 0;
    int32_t m_SchedulePos = 0;
    int32_t m_WaitCount = 0;
    CBgStage* m_StageTask = nullptr;
    CBgScenery* m_Scenery = nullptr;
    CBgShipTask* m_ShipTask = nullptr;
    int32_t m_Bank = 0;
    int32_t m_LoopCode = 1;
    int32_t m_FloorAngles[2][3] = {};
    xgVec3 m_FloorPos[2];
    xgVec3 m_PrevPos;
    xgMatrix m_Base[2];
    int32_t m_LoopCount[4] = {};
    int32_t m_Kind = -1;
    int32_t m_Rebuild = 0;
    int32_t m_Built = 0;
    CCollStageShape* m_StageShape[3 * kSlotCount] = {};  // groups 1, 4, 8
    CCollNode* m_Shot[kSlotCount] = {};
    CCollAreaShape* m_Area[2] = {};
    int32_t m_Running = 0;
    float m_FloorSpeed = 0.0f;
    int32_t m_SwayLevel = 0;
    int32_t m_SePort = -2;
    int32_t m_SePlaying = 0;
    CRandStream m_Rand;
    float m_FlashTime = 1.0f;
};
