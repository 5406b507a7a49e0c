#pragma once

#include <cstdint>

#include "game/model/chara_model.h"
#include "graphics/xg_vector.h"

// Record formats of the fighter's parameter tables. Every record is constant
// data that a virtual getter of the fighter returns by address; a character
// kind replaces a getter to give its own rows in the same layout. All fields
// are 32-bit. Motions name bank 160 ("ch2_zpall") in the base tables.

// A motion with a float and an int: the turn tables (the float is the turn
// time in frames, the int the move-loop selector) and a few plain motions.
struct SZpMotionFI {
    SMotionRef motion;
    float value;
    int32_t flag;
};

// A motion with an angle and a float: the move-loop records (the angle is
// the mover's yaw offset).
struct SZpMotionIF {
    SMotionRef motion;
    int32_t angle;
    float value;
};

// A motion with its length in frames (the hide-table turn spreads over it).
struct SZpMotionLength {
    SMotionRef motion;
    float length;
};

// A motion with three phase ends in frames, for the motion-phase holder.
struct SZpMotionPhases {
    SMotionRef motion;
    float phaseEnd[3];
};

// The reload motion and the bones it drives.
struct SZpReloadParam {
    float duration;
    SMotionRef motion;
    int32_t boneCount;
    const int32_t* bones;
};

// Nine aim motions (three pitch rows of three) blended by the aim angles.
struct SZpAimGrid {
    SMotionRef motions[9];
    int32_t pitchSteps[3];
    int32_t yawLimits[2];
    int32_t baseYaw;
    int32_t count;
    const int32_t* list;
};

// The head shot: a non-zero slow-motion word lets the head-shot camera slow
// the game down; the sound of entry 4 plays once after the sound frame.
struct SZpHeadShotParam {
    int32_t slowMotion;
    SMotionRef motion;
    float soundFrame;
};

// The step motion and the point it steps to.
struct SZpStepParam {
    SZpMotionPhases motion;
    xgVec3 point;
};

// An effect of an effect bank; a negative bank or item is none.
struct SZpEffectRef {
    int32_t bank;
    int32_t item;
};

// A fighter effect: bank, item and two times in frames.
struct SZpEffectParam {
    int32_t bank;
    int32_t item;
    float start;
    float end;
};

// A stand-pose turn pair: how far the pose is lifted and how far it keeps
// from the wall.
struct SZpTurnParam {
    float lift;
    float clearance;
};

// The row of an angle-band table: |a| / 8192 (eighths of a half turn),
// capped at maxBand. The angle is taken unwrapped, as held in its 32-bit
// word, so a yaw beyond half a turn lands in the last band.
inline int32_t ZpAngleBand(int32_t a, int32_t maxBand) {
    const int64_t magnitude = a < 0 ? -int64_t(a) : int64_t(a);
    const int64_t band = magnitude / 8192;
    return band < maxBand ? int32_t(band) : maxBand;
}
