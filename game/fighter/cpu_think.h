#pragma once

#include <cstdint>

#include "game/fighter/cpu_tables.h"

class CZp;
class CGimBase;
class CZpCtrlCpu;

// What the computer sees of a fighter this frame. All zero without one.
struct SCpuFighterView {
    CZp* fighter;
    CGimBase* cover;     // the cover gimmick the fighter hides behind
    CGimBase* base;      // its current base
    CGimBase* next;      // neighbouring cover toward the next one
    CGimBase* previous;  // toward the previous one
    int32_t coverHp;     // -1 without a cover
    int32_t life;
    int32_t bullets;
};

struct SCpuSituation {
    int32_t myLife;
    int32_t otherLife;
    int32_t secondsLeft;
    int32_t liveGimmicks;  // own slot's gimmicks with hit points
    int32_t stage;
    int32_t otherType;
    int32_t spare;
};

// A pattern offered this frame: its data rows and score.
struct SThinkCandidate {
    SThinkPatternRow rows[CPU_MAX_PATTERN_ROWS];
    int32_t rowCount;
    int32_t score;
};
constexpr int32_t CPU_MAX_CANDIDATES = 50;
struct SThinkWork {
    int32_t count;
    SThinkCandidate candidates[CPU_MAX_CANDIDATES];
};

// Situation flag indexes (24 per fighter).
enum : int32_t {
    CPU_FLAG_AT_BASE = 0,  // 1-5: at the base of that hide id
    CPU_FLAG_BASE_ACTION = 7,
    CPU_FLAG_MOVE_ATTACK = 8,
    CPU_FLAG_MOVE = 9,
    CPU_FLAG_JUMP_ATTACK = 10,
    CPU_FLAG_JUMP_DEFENSE = 11,
    CPU_FLAG_ZOOM = 12,
    CPU_FLAG_QUICK_ZOOM = 13,
    CPU_FLAG_GO_OFF_START = 14,
    CPU_FLAG_DAMAGED = 15,
    CPU_FLAG_DOWN = 16,
    CPU_FLAG_NO_BULLETS = 17,
    CPU_FLAG_NEAR_BASE = 17,  // + hide id 1-5: 18-22
};

// A think node: reads the situation and flags of both fighters, chooses the
// condition row of its table and offers that row's patterns; arms and fires
// the interrupts that make a knocked-down or hurt fighter stand up or
// recover. It works on its controller's think work, situation and views.
class CCpuThink {
public:
    CCpuThink(CZpCtrlCpu* owner, const SThinkTable* table) : m_Owner(owner), m_Table(table) {}
    virtual ~CCpuThink() = default;
    CCpuThink(const CCpuThink&) = delete;
    CCpuThink& operator=(const CCpuThink&) = delete;

    // Offers the chosen row's patterns whose flag condition holds.
    virtual void AddPatterns();
    // Offers stand-up or recover patterns (score 100000) by the state.
    virtual void AddInterruptPatterns();
    // Arms an interrupt by the fighter's state; 1 on the frame it fires.
    virtual int32_t CheckInterrupt();
    // Situation, flags of both fighters and the chosen row.
    virtual void UpdateSituation();
    virtual void Hook() {}
    // Only the external node takes a table from outside.
    virtual void SetTable(const SThinkTable*) {}

    void BuildSituation();
    static void BuildFlags(const SCpuFighterView& view, int32_t* flags);
    // Index of the matching row of greatest priority (earlier on a tie),
    // -1 for none or without a table.
    int32_t ChooseRow() const;
    int32_t GetInterruptWait() const;
    void GetAimSpread(int32_t* x, int32_t* y) const;
    float GetAimFollow() const;

    // Row expansion.
    int32_t ResolveSide(int32_t code, int32_t action) const;
    static int32_t ResolveAimPoint(int32_t code);
    int32_t ResolveGimmick(int32_t code) const;
    static void ResolveAimOffset(int32_t code, float out[3]);
    // First registration index holding the gimmick; -1 for none.
    static int32_t GimmickIndexOf(const CGimBase* gimmick);
    // From the fighter's world position to the base's stand point; a huge
    // distance without a stand point.
    static float DistanceToCover(CZp* fighter, CGimBase* base);

    const SThinkTable* GetTable() const { return m_Table; }
    const SThinkCondRow* GetChosenRow() const { return m_Chosen; }
    int32_t GetChosenIndex() const { return m_ChosenIndex; }
    int32_t IsRowChanged() const { return m_RowChanged; }
    int32_t IsInterruptPending() const { return m_Pending; }
    int32_t GetInterruptTimer() const { return m_Wait; }

protected:
    // Whether a damaged fighter arms an interrupt (not in special scenes).
    virtual bool ArmsOnDamage() const { return true; }
    void AddPattern(const SThinkPatternRef& ref, int32_t level);
    void AddInterrupt(int32_t action, int32_t side);

    CZpCtrlCpu* m_Owner;
    int32_t m_Wait = 0;
    int32_t m_Pending = 0;
    int32_t m_Spare = 0;
    const SThinkTable* m_Table;
    const SThinkCondRow* m_Chosen = nullptr;
    int32_t m_ChosenIndex = -1;
    int32_t m_RowChanged = 0;
};

// The node of story scenes and linked play (a table fixed at creation).
class CCpuThinkTable : public CCpuThink {
public:
    using CCpuThink::CCpuThink;
};

// The node of special scenes: damage does not arm the interrupt.
class CCpuThinkScene : public CCpuThink {
public:
    using CCpuThink::CCpuThink;

protected:
    bool ArmsOnDamage() const override { return false; }
};

// The node of events, practice and the attract demo: no table until its
// controller hands one over.
class CCpuThinkExternal : public CCpuThink {
public:
    explicit CCpuThinkExternal(CZpCtrlCpu* owner) : CCpuThink(owner, nullptr) {}
    void SetTable(const SThinkTable* table) override { m_Table = table; }
};
