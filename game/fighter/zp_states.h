#pragma once

#include <cstdint>

// The fighter's action states: ids 1 to 60 with their names and attribute
// words. Ids 6, 16, 43 and 57 have no name and no record: nothing requests
// them, only their handler groups exist (reached by forwarding).
enum : int32_t {
    ZP_ST_BASE_START = 1,
    ZP_ST_BASE_WAIT = 2,
    ZP_ST_BASE_APPEAR = 3,
    ZP_ST_BASE_ATTACK = 4,
    ZP_ST_BASE_HIDE = 5,
    ZP_ST_MOVE_SHARED = 6,
    ZP_ST_MOVE_CURRENT = 7,
    ZP_ST_MOVE_NEXT = 8,
    ZP_ST_MOVE_NEAR = 9,
    ZP_ST_MOVE_RECOVER = 10,
    ZP_ST_MOVE_LOOP = 11,
    ZP_ST_MOVE_HIDE = 12,
    ZP_ST_MOVE_TURN = 13,
    ZP_ST_MOVE_TURN_SOON = 14,
    ZP_ST_HEAD_SHOT = 15,
    ZP_ST_DOWN = 16,
    ZP_ST_GO_OFF_GUARD = 17,
    ZP_ST_GO_OFF_START = 18,
    ZP_ST_GO_OFF_END = 19,
    ZP_ST_GO_OFF_DOWN = 20,
    ZP_ST_GO_OFF_RECOVER = 21,
    ZP_ST_GO_OFF_WALL = 22,
    ZP_ST_GO_OFF_SMALL = 23,
    ZP_ST_GO_OFF_SPIN = 24,
    ZP_ST_BASE_DAMAGE = 25,
    ZP_ST_MOVE_DAMAGE = 26,
    ZP_ST_STEP = 27,
    ZP_ST_SIDE_STEP = 28,
    ZP_ST_JUMP_ATTACK = 29,
    ZP_ST_COUNTER_ATTACK = 30,
    ZP_ST_JUMP_ATTACK_END = 31,
    ZP_ST_JUMP_DEFENSE = 32,
    ZP_ST_COUNTER_DEFENSE = 33,
    ZP_ST_ZOOM = 34,
    ZP_ST_QUICK_ZOOM_START = 35,
    ZP_ST_QUICK_ZOOM_LOOP = 36,
    ZP_ST_QUICK_ZOOM_END = 37,
    ZP_ST_CRANE_ATTACK = 38,
    ZP_ST_CRANE_DEFENSE = 39,
    ZP_ST_CRANE_DAMAGE = 40,
    ZP_ST_CAR_WAIT = 41,
    ZP_ST_CAR_DAMAGE = 42,
    ZP_ST_UNNAMED_43 = 43,
    ZP_ST_LOSE_FIX = 44,
    ZP_ST_LOSE_NORMAL = 45,
    ZP_ST_LOSE_TIME_OUT = 46,
    ZP_ST_LOSE_FALL = 47,
    ZP_ST_LOSE_FACE_UP = 48,
    ZP_ST_TUTORIAL = 49,
    ZP_ST_VANISH = 50,
    ZP_ST_HIDE_TABLE = 51,
    ZP_ST_SLIDE_START = 52,
    ZP_ST_SLIDE_LOOP = 53,
    ZP_ST_SLIDE_END = 54,
    ZP_ST_ROPE_WAIT = 55,
    ZP_ST_ROPE_DAMAGE = 56,
    ZP_ST_UNNAMED_57 = 57,
    ZP_ST_KIBAKU_START = 58,
    ZP_ST_KIBAKU_LOOP = 59,
    ZP_ST_KIBAKU_END = 60,
    ZP_STATE_COUNT = 61,  // index 0 belongs to "None" and "Null"
};

// Attribute bits of an action state.
enum : uint32_t {
    ZP_ATTR_BASE = 0x1,               // at a base
    ZP_ATTR_TIME_RUNNING = 0x2,       // approach part of a move
    ZP_ATTR_MOVING = 0x4,             // between bases: the route planner runs
    ZP_ATTR_DAMAGED = 0x8,            // hit reaction in cover or on the move
    ZP_ATTR_KNOCKED_BACK = 0x10,      // knocked back or down
    ZP_ATTR_WAITING = 0x20,           // waiting in cover
    ZP_ATTR_DOWN = 0x40,              // on the ground
    ZP_ATTR_BASE_ACTION = 0x80,       // acting at a base
    ZP_ATTR_AIM_POSTURE = 0x100,      // the upper body aims
    ZP_ATTR_CAN_SHOOT = 0x200,        // shooting allowed
    ZP_ATTR_HIDING = 0x400,           // going into or staying in cover
    ZP_ATTR_QUICK_ZOOM = 0x800,       // a quick zoom may start
    ZP_ATTR_EXPOSED = 0x1000,         // out of cover for the opponent
    ZP_ATTR_NO_AIMING = 0x2000,       // the aiming flag is forced off
    ZP_ATTR_NO_HIT_POSE = 0x4000,     // no hit-reaction pose
    ZP_ATTR_NO_GUARD = 0x8000,        // no guard
    ZP_ATTR_CRANE = 0x10000,          // on the crane
    ZP_ATTR_RIDING = 0x20000,         // crane, car and rope
    ZP_ATTR_DEFENSIVE_JUMP = 0x40000,
    ZP_ATTR_BODY_ATTACK = 0x100000,  // the body hits others on contact
};

// The attribute word of an id; 0 for 0 and any id outside 1-60.
uint32_t ZpStateAttr(int32_t id);
// "CZp::BaseWait" and so on; null for ids without a record.
const char* ZpStateName(int32_t id);
