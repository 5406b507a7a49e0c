#pragma once

#include <cstdint>

#include "game/fighter/zp_ctrl.h"

// The controller of controller type 12: each frame the tutorial director's
// rival input for player 1's fighter and its player input for any other
// (nothing without a director). The recoil of player 0's gun is asked for
// only while both the real trigger and the trigger the director passes
// through are held.
class CZpCtrlTutorial : public CZpCtrl {
public:
    using CZpCtrl::CZpCtrl;
    ~CZpCtrlTutorial() override = default;
    // Null when the allocation fails.
    static CZpCtrl* Create(CZp* owner);

    void ReadInput() override;
    int32_t DeliverRecoil() override;
    // The recoil answer for a fighter of the player number: 1 (nothing to
    // give) but for player 0, whose recoil pulse is requested only while
    // the director passes a held trigger that the real gun holds too.
    static int32_t RecoilFor(int32_t player);
};
