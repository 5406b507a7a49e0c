// A fighter's continuous effect and its four-state machine.
#include "game/fighter/zp_effect.h"

#include "game/app_frame_timer.h"
#include "game/effect/avp_diamante.h"
#include "game/fighter/zp.h"

namespace {

// Plays a fighter's effect as a lead-in, a loop and a lead-out, each state showing its own module
// on entry and hiding it on exit. The states poll m_On every frame, and the first and last are
// timed by m_Param. From Off, setting m_On starts the cycle again.
float FrameStep() { return AppGetFrameDelta() * AppGetTimeScale(); }

CNodeMatrixSource* SourceOf(CZp* owner) { return owner ? static_cast<CNodeMatrixSource*>(owner) : nullptr; }

}  // namespace

CZpEffect::CZpEffect(CZp* owner, const SZpEffectParam& param)
    : TEffectTaskLoop(owner, CAvpDiamanteCache::Find(param.bank, -1), param.item, SourceOf(owner)), m_Param(param) {
    m_Machine.Init(this);
}

// Every state: id 1, priority 1, lock 0, so each change takes effect at once.
const CZpEffect::State& CZpEffect::StartState() {
    static const State s{"CZpEffect::Start",   1, nullptr, &CZpEffect::StartBegin, &CZpEffect::StartLoop,
                         &CZpEffect::StartEnd, 1, 0};
    return s;
}
const CZpEffect::State& CZpEffect::LoopState() {
    static const State s{"CZpEffect::Loop",   1, nullptr, &CZpEffect::LoopBegin, &CZpEffect::LoopLoop,
                         &CZpEffect::LoopEnd, 1, 0};
    return s;
}
const CZpEffect::State& CZpEffect::EndState() {
    static const State s{"CZpEffect::End",   1, nullptr, &CZpEffect::EndBegin, &CZpEffect::EndLoop,
                         &CZpEffect::EndEnd, 1, 0};
    return s;
}
const CZpEffect::State& CZpEffect::OffState() {
    // Needs no begin or end handler, because the state being left hides its own module.
    static const State s{"CZpEffect::Off", 1, nullptr, nullptr, &CZpEffect::OffLoop, nullptr, 1, 0};
    return s;
}

void CZpEffect::RequestOff() {
    // Cleared first, or OffLoop would start the effect again.
    m_On = 0;
    Change(OffState());
}

void CZpEffect::StartBegin() {
    m_Effect.StartModule(kStartModule, 1);
    m_Timer = 0.0f;
}

void CZpEffect::StartLoop() {
    m_Timer += FrameStep();
    if (m_Timer > m_Param.start) Change(LoopState());
    // Tested last, so a switch-off wins over the move to Loop when both fall in one frame.
    if (!m_On) Change(EndState());
}

void CZpEffect::StartEnd() { m_Effect.HideModule(kStartModule); }

void CZpEffect::LoopBegin() { m_Effect.StartModule(kLoopModule, 1); }

void CZpEffect::LoopLoop() {
    if (!m_On) Change(EndState());
}

void CZpEffect::LoopEnd() { m_Effect.HideModule(kLoopModule); }

void CZpEffect::EndBegin() {
    m_Effect.StartModule(kEndModule, 1);
    // The timer is shared with Start, so each has to reset it.
    m_Timer = 0.0f;
}

void CZpEffect::EndLoop() {
    m_Timer += FrameStep();
    // m_On is not read here; switching on during the lead-out takes effect only from Off.
    if (m_Timer > m_Param.end) Change(OffState());
}

void CZpEffect::EndEnd() { m_Effect.HideModule(kEndModule); }

void CZpEffect::OffLoop() {
    if (m_On) Change(StartState());
}
