#pragma once

#include <bit>
#include <cstdint>

#include "game/fighter/cpu_tables.h"

// Low actions: what the computer controller executes frame by frame.
enum : int32_t {
    CPU_LOW_WAIT = 0,
    CPU_LOW_SHOT_ENEMY,
    CPU_LOW_SHOT_GIMMICK,
    CPU_LOW_JUMP_DEFENSE,
    CPU_LOW_JUMP_ATTACK,
    CPU_LOW_NORMAL_ZOOM,
    CPU_LOW_QUICK_ZOOM,
    CPU_LOW_RAWINPUT,
    CPU_LOW_MOVE_START,
    CPU_LOW_MOVE_END,
    CPU_LOW_STATE_END,
    CPU_LOW_STATE_WAIT,
};

// High actions: what an action row names.
enum : int32_t {
    CPU_ACT_NONE = 0,
    CPU_ACT_WAIT,
    CPU_ACT_APPEAR,
    CPU_ACT_MOVE_DEFENSE,
    CPU_ACT_MOVE_ATTACK_SHOT_ENEMY,
    CPU_ACT_MOVE_ATTACK_SHOT_GIMMICK,
    CPU_ACT_SHOT_ENEMY,
    CPU_ACT_SHOT_GIMMICK,
    CPU_ACT_BREAK_GIMMICK,
    CPU_ACT_JUMP_DEFENSE,
    CPU_ACT_JUMP_ATTACK,
    CPU_ACT_NORMAL_ZOOM,
    CPU_ACT_QUICK_ZOOM,
    CPU_ACT_STANDUP,
    CPU_ACT_RECOVER,
    CPU_ACT_SHOT_BEAM,
    CPU_ACT_FINISH,
};

// Input flags of a low action: applied before its executor (0x01 keep the
// last screen point on screen, 0x40 special held, 0x04 gun at x 0, 0x08 at
// the screen width, 0x20 at the target's point 7), after it (0x02 a pulled
// trigger is also held) and in STATE_WAIT (0x10 a time-out is no abort).
enum : uint32_t {
    CPU_IN_KEEP_AIM = 0x01,
    CPU_IN_HOLD_TRIGGER = 0x02,
    CPU_IN_LEFT_EDGE = 0x04,
    CPU_IN_RIGHT_EDGE = 0x08,
    CPU_IN_QUIET_TIMEOUT = 0x10,
    CPU_IN_AIM_TARGET = 0x20,
    CPU_IN_SPECIAL_HELD = 0x40,
};

// One low action, eleven words; also the queue's element. Words 7-9 are
// the aim offset, or STATE_END's and STATE_WAIT's time-out (a float in word
// 7), or MOVE_START's side (an integer in word 7). RAWINPUT carries the 20
// input bytes in words 6-10.
struct SCpuAction {
    int32_t id;
    int32_t phase;  // 0 when pushed, -1 when done
    int32_t uid;
    float counterF;
    int32_t counterI;
    uint32_t flags;
    int32_t param;
    uint32_t words[3];
    int32_t spare;

    float Offset(int32_t i) const { return std::bit_cast<float>(words[i]); }
    void SetOffset(int32_t i, float v) { words[i] = std::bit_cast<uint32_t>(v); }
    int32_t Word7() const { return int32_t(words[0]); }
    void SetWord7(int32_t v) { words[0] = uint32_t(v); }
};
static_assert(sizeof(SCpuAction) == 44);

// A ring of low actions allocated once: at most capacity - 1 records. A
// refused push (full) writes "PUT QUEUE ERROR" at debug level and drops the
// record. Pop answers false when empty.
class CCpuActionQueue {
public:
    static constexpr int32_t kCapacity = 1000;
    CCpuActionQueue();
    ~CCpuActionQueue();
    CCpuActionQueue(const CCpuActionQueue&) = delete;
    CCpuActionQueue& operator=(const CCpuActionQueue&) = delete;
    bool IsAllocated() const { return m_Begin != nullptr; }
    bool Push(const SCpuAction& action);
    bool Pop(SCpuAction* out);
    // Read, write and first back at the array's start; count 0.
    void Clear();
    int32_t Count() const { return m_Count; }
    // The record i places after the read position (0 the head).
    const SCpuAction* Peek(int32_t i) const;

private:
    SCpuAction* Next(SCpuAction* p) const { return p == m_Last ? m_First : p + 1; }
    SCpuAction* m_Begin;
    SCpuAction* m_Read;
    SCpuAction* m_Write;
    SCpuAction* m_First;
    SCpuAction* m_Last;
    int32_t m_Capacity;
    int32_t m_Count;
};

// An expanded action row: random choices resolved, gimmicks looked up.
struct SCpuActionRow {
    int32_t action;
    int32_t side;        // 0 toward the next cover, 1 the previous, 2 stay
    int32_t aimPoint;    // point number of the target fighter
    int32_t targetBase;  // hide id to reach, 0 none
    int32_t gimmick;     // registration index, -1 none
    int32_t count;
    int32_t interval;
    int32_t time;
    float offset[3];
    int32_t spare;
    int32_t flags;
};
static_assert(sizeof(SCpuActionRow) == 52);

// The rows of the pattern being played and the next row to take.
struct CCpuActionList {
    int32_t readIndex = 0;
    int32_t count = 0;
    SCpuActionRow rows[CPU_MAX_PATTERN_ROWS] = {};

    void Clear();
    bool HasUnread() const { return readIndex < count; }
    // The row at the read index (zeros when none).
    SCpuActionRow GetRow() const;
};
