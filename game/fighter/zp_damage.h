#pragma once

#include <cstdint>

#include "graphics/xg_vector.h"

// One hit a fighter took this frame, as its hit body or a stage object
// handed it over; the fighter resolves the frame's list at once.
struct SZpDamage {
    int32_t type;      // damage type (sets below)
    int32_t hitPart;   // part the hit body reported (the shape's bone)
    int32_t bodyPart;  // ZpBodyPart of that part, 0 (none) outside the table
    xgVec3 hitPoint;
    xgVec3 direction;  // unit vector from the hit point towards the shot origin
    float value;
    xgVec3 origin;         // the shot's ray origin
    int32_t attackerMode;  // the attack mode of the attacker (0 without one)
    uint32_t attackerId;   // unique id of the shooter, 0 for none
};

// What one frame's damage came to: the record that decided the reaction,
// the player flag (1 while the fighter's player held its zoom object when
// the frame was resolved, the condition that classifies hits as level 7),
// its level 0-9, the level's rate, the stagger peak and the total taken.
struct SZpDamageResult {
    SZpDamage record;
    int32_t playerFlag;
    int32_t level;
    float rate;
    float staggerPeak;
    int32_t total;
};

constexpr int32_t ZP_DAMAGE_LIST_SIZE = 32;

// Damage type sets: gun shots 1 and 2; heavy 3-16 but 5, 8, 9 and 15;
// blunt 5, 8 and 9; 13 is an attack-shape touch without attacker, 16 a
// blast.
inline bool IsGunType(int32_t type) { return type == 1 || type == 2; }
inline bool IsShotDamageType(int32_t type) {
    return type >= 3 && type <= 16 && type != 5 && type != 8 && type != 9 && type != 15;
}
inline bool IsStrongType(int32_t type) { return type == 5 || type == 8 || type == 9; }
inline bool IsBulletDamageType(int32_t type) { return type == 3 || type == 9 || type == 12; }
