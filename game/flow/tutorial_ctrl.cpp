/*
 * Gives each fighter the input the tutorial director holds for its side, and passes gun recoil on
 * only for shots the player really fires.
 */
#include "game/flow/tutorial_ctrl.h"

#include <new>

#include "game/fighter/zp.h"
#include "game/flow/tutorial.h"
#include "game/machine/system_io.h"

CZpCtrl* CZpCtrlTutorial::Create(CZp* owner) { return new (std::nothrow) CZpCtrlTutorial(owner); }

void CZpCtrlTutorial::ReadInput() {
    const CTutorial2* tutorial = TutorialGet();
    if (!tutorial) return;
    // A missing owner falls back to the player's input; without a director, m_Input stays
    // unchanged.
    const bool rival = m_Owner && m_Owner->GetPlayerNo() == 1;
    m_Input = rival ? *tutorial->GetRivalInput() : *tutorial->GetPlayerInput();
}

int32_t CZpCtrlTutorial::DeliverRecoil() { return RecoilFor(m_Owner ? m_Owner->GetPlayerNo() : -1); }

int32_t CZpCtrlTutorial::RecoilFor(int32_t player) {
    // The rival, or the -1 of a missing owner, reports 1 without knocking the gun.
    if (player != 0) return 1;
    const CTutorial2* tutorial = TutorialGet();
    // No recoil for a shot the player did not fire: the assisted shots.
    if (!tutorial || !tutorial->GetRealInput()->triggerHeld || !tutorial->GetPlayerInput()->triggerHeld) return 0;
    return CSystemIo::SetGunKnock(1);
}
