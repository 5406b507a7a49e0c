#pragma once

#include <cstdint>

#include "game/game_task.h"
#include "graphics/xg_vector.h"

class CEffectTrack;
class CGimBase;
class CModelObj;

// Two small tasks that gimmicks start as their children and that die with
// them at the latest: one effect of the effect runtime at a point, and one
// broken piece shown at a fixed matrix. Main thread, inside the task phases.

// What a gimmick fills to start an effect; the task copies it.
struct SGimEffectParam {
    float position[4];
    int32_t angles[3];       // x, y, z in 65536ths of a turn
    int32_t extra;           // copied only
    const float* direction;  // 4 floats to turn the effect toward, or null
    int32_t bank;            // effect bank (466: the common hit effects)
    int32_t item;            // effect item in that bank
    float life;              // frames; 0 or less: none
};

// Plays one effect item of a bank's cached effect holder at the record's
// position, turned by its angles or toward its direction. Status bit
// GAME_TASK_STARTED is set once the effect plays; GAME_TASK_FINISHED when
// its life has run out or its effect has ended. In mode 1 the task then
// kills itself; in mode 0 it stays, reporting finished, until its owner
// deletes it. A bank without a cached holder gives a task that shows nothing
// and finishes on its first Main.
class CGimEffectTask : public CGameTask {
public:
    // Constructs the task in memory from CGameTask::operator new (tested for
    // null by the caller) under the parent. Null, with the memory given back,
    // when the parent cannot take a child.
    static CGimEffectTask* Create(void* memory, ApTask* parent, const SGimEffectParam* param, int32_t mode);

    CGimEffectTask(ApTask* parent, const SGimEffectParam* param, int32_t mode);
    ~CGimEffectTask() override;

    void Main() override;
    void Draw() override;
    void Finish() override;

    void SetVisible(int32_t visible) { m_Visible = visible; }
    // The track's root matrix until the next draw places it again; nothing
    // without a track.
    void SetMatrix(const float* matrix);
    // Ends the emission of every node of the effect; nothing without a track.
    void Stop();

    CEffectTrack* GetTrack() const { return m_Track; }
    const int32_t* GetAngles() const { return m_Angles; }
    const xgMatrix& GetMatrix() const { return m_Matrix; }
    float GetLife() const { return m_Life; }
    int32_t GetBank() const { return m_Bank; }
    int32_t GetItem() const { return m_Item; }
    int32_t GetMode() const { return m_Mode; }
    bool IsFinished() const { return (GetStatus() & GAME_TASK_FINISHED) != 0; }

private:
    void DeleteTrack();
    void ReportFinished() { SetStatus(GetStatus() | GAME_TASK_FINISHED); }
    // Pitch and yaw from the direction when it leaves the z axis.
    void TurnTowardDirection();

    CEffectTrack* m_Track = nullptr;
    SGimEffectParam m_Param;
    int32_t m_Bank;
    int32_t m_Visible = 1;
    xgMatrix m_Matrix;
    xgVec3 m_Position;
    int32_t m_Angles[3];
    int32_t m_Mode;
    float m_Life;
    xgVec3 m_Direction;
    int32_t m_Item;
};

// A record at the position with angles 0, no direction, the bank and item
// and the life (frames; -1.0 for none).
SGimEffectParam GimEffectParamAt(const xgVec3& position, int32_t bank, int32_t item, float life = -1.0f);
// Allocates and creates the task under the parent as every gimmick does;
// null when the memory or the parent fails.
CGimEffectTask* GimEffectStart(ApTask* parent, const SGimEffectParam& param, int32_t mode);

// The piece a gimmick shows; the gimmick keeps it while the task lives (the
// task reads the object through it every frame).
struct SGimPiece {
    CModelObj* object;    // the model to show (its loaded object and motion)
    const float* matrix;  // 16 floats, copied when the task is made
    int32_t fade;         // 1: fade out after the end; 0: vanish
    float speed;          // motion speed factor
};

// Shows a piece at its matrix and plays its motion once to the end. With a
// positive delay it ends after that many frames: at once without fade, else
// by fading out (0.01 alpha a frame) from the motion's end or the delay's,
// whichever comes first. Without delay a fading piece fades at once at 0.1 a
// frame; a piece with neither stays, frozen, until its owner removes it.
// Drawn only while the gimmick manager shows the stage, lit by the zone side
// of its place; on the ship stage it rides at its owner's world matrix, and
// a type-1 owner seen through draws it at half alpha. The owner may be null.
class CGimPieceTask : public CGameTask {
public:
    CGimPieceTask(ApTask* parent, CGimBase* owner, SGimPiece* piece, int32_t delay);

    void Main() override;
    void Draw() override;

    float GetFrame() const { return m_Frame; }
    float GetEndFrame() const { return m_EndFrame; }
    float GetAlpha() const { return m_Alpha; }
    bool IsDone() const { return m_Done != 0; }

private:
    void Step();
    static bool HasMotion(const CModelObj* object);

    CGimBase* m_Owner;
    float m_Speed;
    int32_t m_Step = 0;
    int32_t m_Done = 0;
    float m_Frame = 0.0f;
    float m_EndFrame = 0.0f;  // the motion's end frame - 1
    xgMatrix m_Matrix;
    SGimPiece* m_Piece;
    int32_t m_HasMotion = 0;
    float m_Delay;
    int32_t m_Fade;
    float m_Alpha = 1.0f;
    float m_FadeRate = 1.0f;
};
