#pragma once

#include <cstdint>

#include "game/net/net_packet.h"
#include "graphics/xg_vector.h"

class CZp;

// The fighter input record: the link's per-player input record, the same 20
// bytes in a fighter, in its controller and in the link data block.
using SZpInput = SNetInput;

// The two words a computer-driven controller thinks with: the scene index
// (-1 in a linked match) and the think mode 0-2.
struct SZpCpuParam {
    int32_t sceneIndex;
    int32_t thinkMode;
};

// A fighter's only input source, one per fighter, made by Create from the
// participant's controller type. Each frame Update fills this frame's input
// record, the aim target, two aim angles towards it and the target-visible
// flag; the fighter copies the record and reads the rest. The base feeds an
// all-zero record and still aims at the opposing fighter. A plain object
// (not a task) that lives as long as its fighter. Main thread only.
class CZpCtrl {
public:
    explicit CZpCtrl(CZp* owner);
    virtual ~CZpCtrl() = default;
    CZpCtrl(const CZpCtrl&) = delete;
    CZpCtrl& operator=(const CZpCtrl&) = delete;

    // Previous = current, current cleared, then target, input, visibility
    // and the aim angles in that order.
    virtual void Update();
    virtual void DrawDebug() {}
    // Both records, the aim angles, the target and the visible flag cleared.
    virtual void Reset();
    // The opposing fighter's position, else the manager's default aim point.
    virtual void UpdateTarget();
    // Fills the current record; the base leaves it all zero.
    virtual void ReadInput() {}
    virtual const SZpInput* GetInput() const { return &m_Input; }
    // Called while the fighter's shot recoil is pending; non-zero when the
    // recoil is done (the base has none to give).
    virtual int32_t DeliverRecoil() { return 1; }
    virtual const int32_t* GetAimAngles() const { return m_AimAngles; }
    virtual const xgVec3* GetTarget() const { return &m_Target; }
    virtual int32_t IsTargetVisible() const { return m_TargetVisible; }
    // 0 while the opponent cannot be sighted; 1 otherwise (also without an
    // opponent or for a side outside 0-2).
    virtual int32_t CheckTargetVisible();

    const SZpInput* GetPreviousInput() const { return &m_PreviousInput; }
    CZp* GetOwner() const { return m_Owner; }

    // The controller of a controller type: the stage gun of CreateStageCtrl
    // first, else 0/1 the gun of player slot 0/1, 3 the random dodger, 4/9
    // the computer (cpu_ctrl), 18/19 link record 0/1, 11 the mid-stage
    // event's (game/flow/mid_event_ctrl), 12 the tutorial's, 15 the
    // explanation demo's (game/screens), 16 the practice's; 2 ("none") and
    // any other type the base controller, which gives no input.
    // Null only when the allocation fails.
    static CZpCtrl* Create(CZp* owner, int32_t controllerType);
    // The stage gun controller (zp_ctrl_stage) of types 5, 6, 7, 8, 10, 13,
    // 14, 17 and 20; null for every other type or when the allocation fails.
    static CZpCtrl* CreateStageCtrl(CZp* owner, int32_t controllerType);
    // The think parameter of the computer-driven controllers.
    static SZpCpuParam MakeCpuParam(int32_t controllerType);
    // The opposing fighter of a side: side 0 looks at side 1, sides 1 and 2
    // at side 0; null for any other side or without one.
    static CZp* FindOpponent(int32_t side);

protected:
    CZp* m_Owner;
    SZpInput m_Input{};
    SZpInput m_PreviousInput{};
    int32_t m_AimAngles[4] = {};  // yaw, pitch; the last two stay 0
    xgVec3 m_Target{0, 0, 0, 0};
    int32_t m_TargetVisible = 0;
};

// Copies player slot gun (0 or 1) of the link data block; the gun of a
// player-0 fighter also publishes the record as link record 0 for the other
// cabinet. Gun 0 drives the recoil output.
class CZpCtrlGun : public CZpCtrl {
public:
    CZpCtrlGun(CZp* owner, int32_t gun);
    void ReadInput() override;
    // Gun 0: requests the recoil pulse and answers 1 once none is running,
    // so the fighter keeps asking until then; gun 1 has no recoil: 1.
    int32_t DeliverRecoil() override;
    int32_t GetGun() const { return m_Gun; }

private:
    int32_t m_Gun;
};

// Replays link record (0 or 1) as the link delivers it this frame.
class CZpCtrlLink : public CZpCtrl {
public:
    CZpCtrlLink(CZp* owner, int32_t record);
    void ReadInput() override;
    int32_t GetRecord() const { return m_Record; }

private:
    int32_t m_Record;
};

// A random pedal dodger: in about a tenth of the frames each, the right or
// the left pedal pair (pressed and held); never a position or a trigger.
class CZpCtrlRandom : public CZpCtrl {
public:
    using CZpCtrl::CZpCtrl;
    void ReadInput() override;
};
