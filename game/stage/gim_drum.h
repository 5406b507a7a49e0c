#pragma once

#include <cstdint>

#include "game/stage/gim_hide_base.h"
#include "game/stage/gim_placement.h"

class CModelObj;
class XgMorph;
class XgMotion;

constexpr uint32_t GIM_DRUM_HIT_SOUND = 0x8002753Eu;
constexpr uint32_t GIM_DRUM_EXPLODE_SOUND = 0x80027535u;
constexpr uint32_t GIM_DRUM_BOUNCE_SOUND = 0x80057660u;
constexpr int32_t GIM_DRUM_MORPH_BANK = 476;

// A spawn timetable row {remaining seconds, motion code}.
struct SGimDrumSpawn {
    int32_t seconds;
    int32_t code;
};
constexpr int32_t GIM_DRUM_SPAWN_ROWS = 10;
// The timetable of game level 0-15 (null outside).
const SGimDrumSpawn* GimDrumSpawnTable(int32_t level);

// A falling drum's motion row: the motion item (its code), the frame at
// which it bursts (-1 none) and the frames of its bounce sounds.
struct SGimDrumMotion {
    int32_t motion;
    int32_t burst;
    int32_t bounces[5];
    int32_t bounceCount;
};
constexpr int32_t GIM_DRUM_MOTION_ROWS = 21;
// Row 0-20 of codes 82-102; -1 for another code.
int32_t GimDrumMotionRow(int32_t code);
const SGimDrumMotion* GimDrumMotion(int32_t row);

// The stage set-up of a stage number: bank, falling model item and the two
// collision items; false (nothing set) for a stage without drums.
struct SGimDrumStage {
    int32_t bank, fallModel, collision1, collision2;
};
bool GimDrumStageOf(int32_t stage, SGimDrumStage* out);

// The oil drum: a small cover that dents as it loses hit points and
// explodes when they run out (a blast on fighters). In play scenes 34 and
// 49 of an unlinked match it is an invisible spawner that drops falling
// drums on the level's timetable while the stage timer runs. Placed with
// three blocks: the base block, the hide record and {hit points}. A drum of
// a stage without drums stays an inert cover.
class CGimDrum : public CGimHideBase {
public:
    CGimDrum(ApTask* parent, SMxeRoot* root, SMxeEntityRecord* record);
    ~CGimDrum() override;

    void Main() override;
    void Draw() override;

    int32_t IsShotTarget() override { return 1; }
    float GetRadius() override { return 3.4675f; }
    int32_t IsActive() override;

    // The dent weight the draw gives every morph target: 1 - hp / max.
    float DentWeight() const;
    int32_t GetStep() const { return m_Step; }
    int32_t IsDentOn() const { return m_DentOn; }
    int32_t GetSpawnIndex() const { return m_SpawnIndex; }
    int32_t GetSpawnCount() const { return m_SpawnCount; }
    bool IsInert() const { return m_Inert; }
    XgObject* GetObject() const { return m_Object; }

private:
    void Build();
    void Run();
    void Explode();
    void Spawn();
    void ReleaseModel();

    void* m_Own = nullptr;
    int32_t m_Step = 0;
    float m_FadeTimer = 360.0f;
    int32_t m_SpawnIndex = 0;
    int32_t m_DentOn = 1;
    int32_t m_OwnsObject = 0;  // an instance (released) rather than a template (forgotten)
    XgMorph* m_Morph = nullptr;
    SGimFall m_Debris;
    const SGimDrumSpawn* m_Spawns = nullptr;
    int32_t m_SpawnCount = 0;
    SGimDrumStage m_Stage{0, -1, -1, -1};
    bool m_Inert = false;
    xgVec3 m_Scale{1.0f, 1.0f, 1.0f, 1.0f};
    xgMatrix m_Identity;
};

// A falling drum: follows its canned motion from the spawner's place,
// bounces with sounds, and explodes when shot, when its motion passes its
// burst frame or near player 0's fighter; then fades out and leaves.
class CGimDrumFall : public CGimBase {
public:
    CGimDrumFall(ApTask* parent, CGimDrum* spawner, const SGimDrumStage& stage, int32_t row);
    ~CGimDrumFall() override;

    void Main() override;
    void Draw() override;

    float GetFrame() const { return m_Frame; }
    float GetEndFrame() const { return m_EndFrame; }
    int32_t GetRow() const { return m_Row; }
    int32_t GetStep() const { return m_Step; }
    int32_t IsMotionDone() const { return m_MotionDone; }

private:
    void Explode();
    void Advance();
    void FadeOut();

    int32_t m_Step = 0;
    float m_Speed = 1.0f;
    int32_t m_ModelItem;
    int32_t m_Row;
    int32_t m_MotionDone = 0;
    float m_Frame = 0.0f;
    float m_EndFrame = 0.0f;
    int32_t m_SoundIndex = 0;
    float m_Life = -1.0f;
    int32_t m_Fade = 1;
    int32_t m_Collision;
    XgMotion* m_Motion = nullptr;
    CModelObj* m_Model = nullptr;
    xgMatrix m_Base;
    uint8_t m_Block[GIM_PARAM_BLOCK_SIZE] = {};
};
