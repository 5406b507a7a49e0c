#pragma once

#include <cstdint>

#include "game/stage/gim_hide_base.h"

// Words of the dummy's own block (parameter block 2).
constexpr uint32_t GIM_DUMMY_HP = 0;
constexpr uint32_t GIM_DUMMY_VARIANT = 4;       // 0-2: model 3-5, collision 21-23 of bank 490
constexpr uint32_t GIM_DUMMY_COUNTS_SHOTS = 8;  // shots take hit points
constexpr uint32_t GIM_DUMMY_EXPLODES = 12;
constexpr uint32_t GIM_DUMMY_BLAST_SIZE = 16;  // float: maximum blast radius / 10
constexpr uint32_t GIM_DUMMY_AS_DRUM = 20;     // 0 type 1 (rock wall), else type 2 (drum)
constexpr uint32_t GIM_DUMMY_STAYS = 24;       // stays active after breaking
constexpr uint32_t GIM_DUMMY_BLOCK_SIZE = 28;

constexpr int32_t GIM_DUMMY_BANK = 475;       // its loading is awaited on this bank
constexpr int32_t GIM_DUMMY_DATA_BANK = 490;  // the test stage bank: its model and collision

// The invisible cover that stands in for a rock wall or a drum: a shot
// target, body shape and sight collider from the test stage bank, hit
// points that only shots take (and only with word 2 set), an optional blast
// when they run out, then 360 frames until it leaves the cover searches
// (unless word 6 keeps it). Placed with three blocks; a directly made dummy
// without them stays inert.
class CGimDummy : public CGimHideBase {
public:
    CGimDummy(ApTask* parent, SMxeRoot* root, SMxeEntityRecord* record);
    ~CGimDummy() override;

    void Main() override;
    void Draw() override;
    void Finish() override {}

    int32_t GetHp() override { return 0; }
    void MarkChanged() override;

    int32_t GetOwnHp() const { return m_OwnHp; }
    int32_t GetStep() const { return m_Step; }
    float GetFadeTimer() const { return m_FadeTimer; }

private:
    void Build();
    void Run();

    void* m_Own = nullptr;
    int32_t m_Step = 0;
    float m_FadeTimer = 360.0f;
    int32_t m_OwnHp = 0;
    int32_t m_Variant = 0;
    int32_t m_CountsShots = 0;
    int32_t m_Explodes = 0;
    int32_t m_Stays = 0;
    float m_BlastSize = 0.0f;
    xgVec3 m_Scale{1.0f, 1.0f, 1.0f, 1.0f};
};
