#pragma once

#include <cstdint>

#include "game/game_task.h"
#include "graphics/xg_vector.h"

class CCollNode;
class CCtrlGenerate;
class CEffectTrack;
class CZp;
class CZpCtrlMidEvent;
class XgObject;

// The ship's window scene: a wall of 20 double-door windows (five columns by
// four rows) on the ship's moving floor 1, opened in waves by game level;
// the opponent shows at one window of each wave.

constexpr int32_t MID_EVENT_WINDOWS = 20;
constexpr int32_t MID_EVENT_LEVELS = 16;
constexpr int32_t MID_EVENT_MAX_WAVE = 12;          // windows of the largest wave (level 15)
constexpr int32_t MID_EVENT_BANK = 474;             // "stage_ship": door models and colliders
constexpr int32_t MID_EVENT_FIRST_COLLIDER = 251;   // the first-pivot door's
constexpr int32_t MID_EVENT_SECOND_COLLIDER = 252;  // the second-pivot door's
constexpr int32_t MID_EVENT_HIT_BANK = 466;         // the common stage effects
constexpr int32_t MID_EVENT_HIT_ITEM = 13;
constexpr uint32_t MID_EVENT_DOOR_SOUND = 0x800676CBu;  // a window starts to open or to close
constexpr uint32_t MID_EVENT_HIT_SOUND = 0x8000277Du;   // a shot on a door
constexpr int32_t MID_EVENT_OPEN_ANGLE = 0x4000;        // the second-pivot door open; the first's is its negative
constexpr int32_t MID_EVENT_CLOSE_SPEED = 273;          // angle units a frame
constexpr int32_t MID_EVENT_START_WINDOW = 13;          // open from the start until the fight
// The point the scene's view 0 looks at (saved for it when the event starts).
constexpr float MID_EVENT_CAMERA_POINT[4] = {0.0f, 65.0f, -200.0f, 1.0f};

// One window: its index, the two door pivots and its centre (on floor 1),
// and the door models of bank 474 (first pivot, second pivot).
struct SMidEventWindowRow {
    int32_t index;
    xgVec3 firstPivot;
    xgVec3 secondPivot;
    xgVec3 centre;
    int32_t firstModel;
    int32_t secondModel;
};
// Window 0-19 (column = index % 5 from the left, row = index / 5 from the
// bottom); null outside.
const SMidEventWindowRow* MidEventWindowRow(int32_t window);

// The waves of a game level (frames): windows per wave and the ranges of the
// pause between waves, the opening time, the delay and the open time.
struct SMidEventWave {
    int32_t windows;
    int32_t pauseMax, pauseMin;
    int32_t openingMax, openingMin;
    int32_t delayMax, delayMin;
    int32_t openMax, openMin;
};
// Level 0-15; a level outside reads as the nearest (-1 before a mode is
// chosen reads as 0).
const SMidEventWave& MidEventWave(int32_t level);

// A value in [a, b] from the integer generator: a when a equals b, else a +
// a random integer below b - a + 1.
int32_t MidEventRandom(int32_t a, int32_t b);

// Hands a window's centre to the fighter: its placement moves there and the
// cover of its slot nearest that point becomes its base (or, without
// covers, the point its stand position), so that it comes out at that
// window. The scene's opponent starts free of its covers (its base no
// longer tracks them); with only its placement moved it went back to its
// start cover as soon as it came out, and the open window showed nobody.
void MidEventStandAt(CZp* fighter, const xgVec3& point);

// What a window is told: mode 0 starts an idle or delaying window, mode 1
// any window that has loaded; delay and open time in frames, the opening
// speed in angle units (65536 a turn) a frame.
struct SMidEventLaunch {
    int32_t mode;
    int32_t delay;
    int32_t openTime;
    int32_t speed;
};

// One double-door window, a child of the ship. It loads its doors (models
// and shot colliders from bank 474), then cycles idle, delaying, opening,
// open, closing, idle as it is launched. While open it switches the think
// patterns of the controller it was given; shots on its doors sound and
// show a spark. The target fighter and controller are only used while they
// still exist.
class TMidEventWindow : public CGameTask {
public:
    enum : int32_t { LOADING = 0, IDLE = 1, DELAYING = 2, OPENING = 3, OPEN = 4, CLOSING = 5 };

    TMidEventWindow(ApTask* parent, int32_t index);
    ~TMidEventWindow() override;
    // Null when the allocation or the link under the parent failed, or for an
    // index outside 0-19.
    static TMidEventWindow* Create(ApTask* parent, int32_t index);

    void Main() override;
    void Draw() override;

    // 0 (refused, nothing changed): mode 0 unless idle or delaying, mode 1
    // while loading, any other mode. Otherwise 1: delaying (again) from the
    // record's values, the think state and the controller cleared. The
    // window keeps a target it has, else takes the given one; with a target
    // it moves that fighter to its centre and takes the given controller,
    // which then thinks with the event set (think-pattern set 10).
    int32_t Launch(const SMidEventLaunch& launch, CZp* target, CZpCtrlMidEvent* controller);
    bool IsIdle() const { return m_State == IDLE; }

    int32_t GetIndex() const { return m_Row.index; }
    int32_t GetState() const { return m_State; }
    CZp* GetTarget() const { return m_Target; }
    CZpCtrlMidEvent* GetController() const { return m_Controller; }
    int32_t GetSpeed() const { return m_Speed; }
    float GetDelay() const { return m_Delay; }
    float GetOpenTime() const { return m_OpenTime; }
    float GetThinkTimer() const { return m_ThinkTimer; }
    int32_t IsThinkSent() const { return m_ThinkSent; }
    // The current angles (x, y, z) of the doors at the first and second pivot.
    const int32_t* GetFirstAngles() const { return m_FirstAngles; }
    const int32_t* GetSecondAngles() const { return m_SecondAngles; }
    CCollNode* GetFirstCollider() const { return m_FirstCollider; }
    CCollNode* GetSecondCollider() const { return m_SecondCollider; }

private:
    void Load();
    void CheckHits(CCollNode* collider);
    void PlaceColliders();
    void Open(float step);
    void StayOpen(float step);
    void Close(float step);
    // Player 0's object set (opening 1, closing 0) to the controller, when
    // both exist; false when player 0's fighter is missing.
    void SendObjectSet(int32_t opening);
    // The kept references, or null once their fighter or controller is gone.
    CZp* LiveTarget();
    CZpCtrlMidEvent* LiveController();

    int32_t m_State = LOADING;
    SMidEventWindowRow m_Row{};
    XgObject* m_FirstModel = nullptr;
    XgObject* m_SecondModel = nullptr;
    CCollNode* m_FirstCollider = nullptr;
    CCollNode* m_SecondCollider = nullptr;
    CZp* m_Target = nullptr;
    CZpCtrlMidEvent* m_Controller = nullptr;
    int32_t m_Speed = 0;
    int32_t m_SecondAngles[3] = {};
    int32_t m_FirstAngles[3] = {};
    float m_OpenTime = 0.0f;
    float m_Delay = 0.0f;
    float m_ThinkTimer = 0.0f;
    int32_t m_ThinkSent = 0;
    bool m_ToldNoPlayer = false;
};

// A spark where a shot met a door: bank 466's item 13 turned from up to the
// contact normal, ending with its effect. Without bank 466 in the effect
// cache there is nothing to show and it ends at once.
class TMidEventHitEffect : public CGameTask {
public:
    TMidEventHitEffect(ApTask* parent, const xgMatrix& matrix);
    ~TMidEventHitEffect() override;
    // Null when the allocation or the link under the parent failed.
    static TMidEventHitEffect* Create(ApTask* parent, const xgMatrix& matrix);
    // The placement of a spark at a point, turned from up to the normal.
    static xgMatrix MatrixAt(const xgVec3& at, const xgVec3& normal);

    void Main() override;
    void Draw() override;
    void Finish() override;

    CEffectTrack* GetTrack() const { return m_Track; }
    const xgMatrix& GetMatrix() const { return m_Matrix; }

private:
    xgMatrix m_Matrix;
    CEffectTrack* m_Track = nullptr;
};

// What the ship launched in its last wave.
struct SMidEventWaveLog {
    int32_t count = 0;     // launches of the wave
    int32_t carrier = -1;  // the launch that carried the target and controller
    int32_t windows[MID_EVENT_MAX_WAVE] = {};
    int32_t accepted[MID_EVENT_MAX_WAVE] = {};
    SMidEventLaunch launches[MID_EVENT_MAX_WAVE] = {};
};

// The scene's director under the play root: opens window 13 at once, closes
// it when the fight begins, then launches waves of windows by the current
// game level; one launch of each wave carries player 1's fighter and the
// current mid-event controller. It saves the scene's camera point {0, 65,
// -200}.
class TMidEventShip : public CGameTask {
public:
    explicit TMidEventShip(ApTask* parent);
    // Null when the allocation or the link under the parent failed.
    static TMidEventShip* Create(ApTask* parent);
    // The scene creator the play-scene table names.
    static void Creator(CCtrlGenerate* playRoot);

    void Main() override;

    int32_t GetStep() const { return m_Step; }
    TMidEventWindow* GetWindow(int32_t i) const { return i >= 0 && i < MID_EVENT_WINDOWS ? m_Windows[i] : nullptr; }
    int32_t GetWaveCounter() const { return m_WaveCounter; }
    int32_t GetWavePause() const { return m_WavePause; }
    int32_t GetWaveCount() const { return m_Waves; }
    const SMidEventWaveLog& GetLastWave() const { return m_LastWave; }

private:
    void CreateWindows();
    int32_t Launch(int32_t window, const SMidEventLaunch& launch, CZp* target, CZpCtrlMidEvent* controller);
    void LaunchWave();
    bool IsWaveOver() const;
    static int32_t Level();

    int32_t m_Step = 0;
    TMidEventWindow* m_Windows[MID_EVENT_WINDOWS] = {};
    int32_t m_WaveCounter = 0;
    int32_t m_WavePause = 0;
    int32_t m_Waves = 0;
    uint32_t m_WaveMask = 0;  // windows the wave launched
    SMidEventWaveLog m_LastWave;
    bool m_ToldNoOpponent = false;
};
