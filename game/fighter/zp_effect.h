#pragma once

#include <cstdint>

#include "game/effect/effect_obj.h"
#include "game/fighter/zp_params.h"
#include "game/state_machine.h"

class CZp;

// A fighter's continuous effect (an aura, a glow): a looping effect task
// under the fighter whose track shows a start part (module 100) for the
// start time, a loop part (200) while the effect is on and an end part (300)
// for the end time, then nothing. Switched by the fighter's actions; never
// ends by itself, deleted with the fighter. Main thread, task phase 2.
class CZpEffect : public TEffectTaskLoop {
public:
    using Machine = CStateMachine<CZpEffect>;
    using State = SState<CZpEffect>;
    static constexpr int32_t kStartModule = 100, kLoopModule = 200, kEndModule = 300;

    // Plays effect `item` of the holder of `bank` (none when the holder is
    // missing) following the owner; the machine starts empty ("None").
    CZpEffect(CZp* owner, const SZpEffectParam& param);

    void Main() override { m_Machine.Update(); }

    // On: Off goes on to Start at its next step. Off: the effect finishes
    // through End. RequestOff: off at once, the running part hidden.
    void TurnOn() { m_On = 1; }
    void TurnOff() { m_On = 0; }
    void RequestOff();

    static const State& StartState();
    static const State& LoopState();
    static const State& EndState();
    static const State& OffState();

    const Machine& GetMachine() const { return m_Machine; }
    const char* GetStateName() const { return m_Machine.GetName(); }
    int32_t IsOn() const { return m_On; }
    float GetTimer() const { return m_Timer; }
    const SZpEffectParam& GetParam() const { return m_Param; }

private:
    void Change(const State& state) { m_Machine.ChangeNow(state); }
    void StartBegin();
    void StartLoop();
    void StartEnd();
    void LoopBegin();
    void LoopLoop();
    void LoopEnd();
    void EndBegin();
    void EndLoop();
    void EndEnd();
    void OffLoop();

    Machine m_Machine;
    int32_t m_On = 0;
    float m_Timer = 0.0f;
    SZpEffectParam m_Param;
};
