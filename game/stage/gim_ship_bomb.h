#pragma once

#include <cstdint>

#include "game/stage/gim_base.h"
#include "game/stage/gim_placement.h"

constexpr int32_t GIM_SHIP_BOMB_TYPE = 32;
constexpr int32_t GIM_SHIP_BOMB_BODY_TYPE = 33;
constexpr int32_t GIM_SHIP_BOMB_BANK = 474;
constexpr float GIM_SHIP_BOMB_LIFE = 2400.0f;
constexpr uint32_t GIM_SHIP_BOMB_SOUND = 0x80027535u;

class CGimShipBombBody;

// What the spawner hands a new bomb.
struct SGimShipBombSpawn {
    int32_t bank;
    xgVec3 start;  // world space
    int32_t keep;
    float scale;
};

// The invisible spawner of the ship's deck bomb: it keeps exactly one bomb
// alive, removing a finished one and dropping the next at its own place in
// the same frame; each bomb starts with the spawner's hit points. Placed
// with two blocks: the base block and {hit points}.
class CGimShipBomb : public CGimBase {
public:
    CGimShipBomb(ApTask* parent, SMxeRoot* root, SMxeEntityRecord* record);
    ~CGimShipBomb() override;

    void Main() override;
    void Draw() override {}

    CGimShipBombBody* GetBomb() const { return m_Bomb; }
    int32_t GetStep() const { return m_Step; }

private:
    void* m_Own = nullptr;
    int32_t m_Step = 0;
    CGimShipBombBody* m_Bomb = nullptr;
    xgVec3 m_Scale{1.0f, 1.0f, 1.0f, 1.0f};
};

// The bomb: it pops up (5 to 14 upward from the stage's shared stream, so
// both linked cabinets bounce alike), falls, lands 2.0 above the ground
// and rebounds at a tenth, slides along the deck's z as the ship rolls,
// and jumps away from the side of the fighter who shoots it. It explodes
// when its hit points run out, when either duel fighter comes within
// sqrt(200) or when its life runs out (counted twice a frame): an effect,
// a sound and, in view, a blast on the fighters; then it fades for 100
// frames and marks itself finished for the spawner to remove.
class CGimShipBombBody : public CGimBase {
public:
    CGimShipBombBody(CGimBase* spawner, const SGimShipBombSpawn& spawn, float life);
    ~CGimShipBombBody() override;

    void Main() override;
    void Draw() override;

    int32_t GetStep() const { return m_Step; }
    int32_t IsExploded() const { return m_Exploded; }
    float GetLife() const { return m_Life; }
    float GetUpwardSpeed() const { return m_Upward; }
    float GetDriftSpeed() const { return m_Drift; }
    float GetBounceSpeed() const { return m_Bounce; }
    float GetSlideOffset() const { return m_SlideOffset; }
    int32_t GetShooterSlot() const { return m_ShooterSlot; }
    int32_t GetFallCount() const { return m_FallCount; }
    const int32_t* GetAngles() const { return m_Angles; }
    int32_t IsFinished() const;

    // The deck slide speed at a roll angle (65536ths of a turn) before the
    // 0.5 factor: 1 - (cos - 0.99) x 100 - 0.025, signed by the roll; 0
    // while that is negative (a tilt below about 1.3 degrees).
    static float SlideSpeed(int32_t angle);

private:
    void Move();
    void Explode(const xgVec3& at);
    void TakeShooter();

    uint8_t m_Block[GIM_PARAM_BLOCK_SIZE] = {};
    int32_t m_Step = 0;
    int32_t m_Exploded = 0;
    float m_Life = GIM_SHIP_BOMB_LIFE;
    xgVec3 m_Ground{0.0f, 0.0f, 0.0f, 1.0f};
    int32_t m_ShooterSlot = 0;
    float m_SlideOffset = 0.0f;
    float m_Upward = 0.0f;
    float m_Drift = 0.0f;
    float m_Bounce = 0.0f;
    int32_t m_YawDirection = 0;
    int32_t m_YawAmplitude = 0x5000;
    int32_t m_RollDirection = 1;
    int32_t m_RollAmplitude = 0x9000;
    int32_t m_FallCount = 0;
    int32_t m_DriftCount = 0;
};
