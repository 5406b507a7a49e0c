// The controllers that feed a fighter from outside the game logic: a
// player's gun, a link record and the random pedal dodger.
#include <new>

#include "framework/ko_print.h"
#include "game/fighter/zp.h"
#include "game/fighter/zp_ctrl.h"
#include "game/machine/system_io.h"
#include "game/net/net_link_data.h"
#include "graphics/xg_math.h"

namespace {

// Gun and record indexes name one of the link block's two slots; the
// factory only makes 0 and 1, anything else is refused once.
int32_t CheckSlot(int32_t index, bool* told, const char* what) {
    if (index == 0 || index == 1) return index;
    KoPrintWarningOnce(told, "%s %d outside the link block's two slots; reads nothing\n", what, index);
    return -1;
}

}  // namespace

CZpCtrlGun::CZpCtrlGun(CZp* owner, int32_t gun) : CZpCtrl(owner) {
    static bool told = false;
    m_Gun = CheckSlot(gun, &told, "CZpCtrlGun: gun");
}

void CZpCtrlGun::ReadInput() {
    if (m_Gun < 0 || !CNetLinkData::ReadInput(&m_Input, m_Gun)) return;
    // The other cabinet replays player 0's fighter from record 0.
    if (m_Owner && m_Owner->GetPlayerNo() == 0) CNetLinkData::WriteRemoteInput(&m_Input, 0);
}

int32_t CZpCtrlGun::DeliverRecoil() {
    if (m_Gun != 0) return 1;
    return CSystemIo::SetGunKnock(1);
}

CZpCtrlLink::CZpCtrlLink(CZp* owner, int32_t record) : CZpCtrl(owner) {
    static bool told = false;
    m_Record = CheckSlot(record, &told, "CZpCtrlLink: record");
}

void CZpCtrlLink::ReadInput() {
    if (m_Record >= 0) CNetLinkData::ReadDelayedInput(&m_Input, m_Record);
}

void CZpCtrlRandom::ReadInput() {
    const int32_t r = int32_t(xgRandf(100.0f));
    if (r >= 80 && r <= 89) {
        m_Input.pedalRight = 1;
        m_Input.pedalRightHeld = 1;
    } else if (r >= 90 && r <= 99) {
        m_Input.pedalLeft = 1;
        m_Input.pedalLeftHeld = 1;
    }
}
