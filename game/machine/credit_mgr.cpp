/*
 * Runs the credit side of each frame and answers whether a player can pay. Update lets
 * CheckStartable raise a lamp request, pops a coin notice for its sound, compares the credit texts
 * with the remembered ones and finally turns the requests into the lamp's state. CanPayPlayer and
 * PayCost both translate a cost code through GetCostIndex, which compares the prices in
 * g_GameCost. Create must come first, and a charge is tried only after CheckStartable has set the
 * enabled flag.
 */
#include "game/machine/credit_mgr.h"

#include <cctype>
#include <cstring>

#include "board/am_credit.h"
#include "game/machine/backup_mgr.h"
#include "game/machine/board_io.h"
#include "game/machine/system_io.h"
#include "game/net/net_link_data.h"
#include "game/net/network_mgr.h"
#include "framework/ko_timer.h"
#include "game/app_launch.h"
#include "game/flow/game_ctrl.h"
#include "game/flow/game_main.h"
#include "game/screens/advts_scene.h"
#include "media/snd_manager.h"

namespace {

// Slot 0 cues 10118 and 10119.
constexpr uint32_t kCoinInsertedSe = 0x80002786u;
constexpr uint32_t kCoinCreditSe = 0x80002787u;

CCreditMgr* g_Mgr = nullptr;
// Kept outside the instance, so Create can reset the manager without losing prices already set.
int g_GameCost[4] = {};

constexpr int kGameMainContinue = 17;
constexpr int kGameCtrlOpening = 1;
constexpr uint8_t kIndividualChutes = 1;

// 22 without a game control, 26 without a game main.
int GameCtrlState() { return AppGetGameCtrlState(); }
int GameMainState() { return AppGetGameMainState(); }

// Byte 1 of player 0's shared game values: set while a versus match runs.
bool PlayingVersus() {
    // Zeroed first, so a read that writes nothing counts as no versus match.
    uint8_t shared[NET_SHARED_SIZE] = {};
    CNetLinkData::ReadShared(shared, 0);
    return shared[1] != 0;
}

// The lamp's half-second blink on the general clock.
bool BlinkPhaseOn() {
    const int64_t ticks = KoTimerGetElapsed();
    // Ticks at or below zero count as 0 ms, in the lit half. 1,700 ms leaves 700 and is dark;
    // 2,300 leaves 300 and is lit.
    const uint64_t msec = ticks > 0 ? KoTimerTicksToMsec(static_cast<uint64_t>(ticks)) : 0;
    return msec % 1000 < 500;
}

// Takes a slot's credit text into `remembered`; true when it differed.
bool RememberText(int slot, char* remembered) {
    // Zero-filled to its full size, because the memcmp below also compares the bytes after the
    // terminator. A null text is remembered as an empty one.
    char text[CREDIT_TEXT_SIZE] = {};
    if (const char* current = amCreditGetString(slot)) std::strncpy(text, current, CREDIT_TEXT_SIZE - 1);
    const bool changed = std::memcmp(text, remembered, CREDIT_TEXT_SIZE) != 0;
    std::memcpy(remembered, text, CREDIT_TEXT_SIZE);
    return changed;
}

}  // namespace

void CCreditMgr::Create() {
    // An existing instance is reset in place, so pointers from Get stay valid. The temporary used
    // for the reset is destroyed as well, but the destructor's address test keeps it from clearing
    // g_Mgr.
    if (!g_Mgr) g_Mgr = new CCreditMgr;
    *g_Mgr = CCreditMgr{};
}

CCreditMgr::~CCreditMgr() {
    if (g_Mgr == this) g_Mgr = nullptr;
}

CCreditMgr* CCreditMgr::Get() { return g_Mgr; }

void CCreditMgr::Update() {
    CCreditMgr* m = g_Mgr;
    if (!m) return;
    // Must precede the lamp decision below, so that a request raised here counts in the same
    // frame.
    CheckStartable();

    const BoardIoState* state = CSystemIo::GetBoardState(0);
    if (!state) return;

    if (m->m_Enabled && !state->testMode) {
        const int notice = amCreditGetNotify();
        // Coin sounds on the system player, which SE switches never silence.
        if (notice == 1) {
            SndPlaySeOnPlayer(SndGetSystemPlayer(), kCoinInsertedSe);
        } else if (notice == 2) {
            SndPlaySeOnPlayer(SndGetSystemPlayer(), kCoinCreditSe);
        }

        m->m_TextChanged = 0;
        const AmCreditConfig& config = state->coinRecord.config;
        if (!config.freePlay) {
            // With individual chutes four slots are watched, otherwise slot 0 alone. If several
            // texts change in one frame, m_ChangedSlot ends as the highest of those slots.
            const int slots = config.chuteType == kIndividualChutes ? 4 : 1;
            for (int slot = 0; slot < slots; ++slot) {
                if (RememberText(slot, m->m_Texts[slot])) {
                    m->m_TextChanged = 1;
                    m->m_ChangedSlot = slot;
                }
            }
        }
    }

    // The opening blinks without any request. Without an attract scene the lamp stays dark unless
    // the continue is running; in the remaining cases a request is needed.
    if (GameCtrlState() == kGameCtrlOpening) {
        CSystemIo::SetStartLamp(BlinkPhaseOn() ? 1 : 0);
    } else if (AdvtsGetScene() == ADVTS_NO_ATTRACT && GameMainState() != kGameMainContinue) {
        CSystemIo::SetStartLamp(0);
    } else {
        bool requested = false;
        for (uint8_t request : m->m_LampRequests) requested |= request != 0;
        CSystemIo::SetStartLamp(requested && BlinkPhaseOn() ? 1 : 0);
        // A request is used up by this decision, so it must be renewed every frame to keep the
        // lamp blinking. The two branches above leave requests standing.
        std::memset(m->m_LampRequests, 0, sizeof m->m_LampRequests);
    }
}

void CCreditMgr::CheckStartable() {
    CCreditMgr* m = g_Mgr;
    if (!m) return;
    if (!m->m_Enabled) {
        if (AppIsSystemUsed() && AppIsSystemReady()) m->m_Enabled = 1;
        return;
    }

    int code = CREDIT_CODE_START;
    if (GameMainState() == kGameMainContinue) {
        // The continue's price: COST2 after versus, COST4 after story.
        code = PlayingVersus() ? 1 : 3;
    } else if (CBackupMgr::GetOperationMode() == 1) {
        // EVENT operation starts only while the two cabinets are linked.
        if (!NetIsLinked()) return;
        // GetCostIndex passes codes 0 to 7 through unchanged, so this is COST1 itself.
        code = 0;
    }
    const int index = GetCostIndex(code);
    // Only the answer 2 means the price is fully covered; 1 (short, but holding something) must
    // not light the lamp.
    if (IsFreePlay() || index == CREDIT_CODE_NOTHING || amCreditIsEnough(0, index) == 2) RequestStartLamp(0);
}

int CCreditMgr::PayCost(int slot, int code) {
    CCreditMgr* m = g_Mgr;
    if (!m) return 0;
    // Tested before the charge, so FREE PLAY takes no credits.
    if (IsFreePlay()) return 2;
    const int index = GetCostIndex(code);
    if (index == CREDIT_CODE_NOTHING) return 1;
    return m->m_Enabled && amCreditConsume(slot, index) ? 1 : 0;
}

int CCreditMgr::PayCostSingle(int code) { return PayCost(0, code); }

int CCreditMgr::CanPay(int code) { return CanPayPlayer(0, code); }

int CCreditMgr::CanPayPlayer(int slot, int code) {
    if (!g_Mgr) return 0;
    const int index = GetCostIndex(code);
    if (IsFreePlay() || index == CREDIT_CODE_NOTHING) return 2;
    return amCreditIsEnough(slot, index);
}

// The start fee is the cheaper mode's price, and index 7 is charged later for the dearer mode.
// With cost1 = 2 and cost3 = 3, start gives 0, story 7 and versus nothing to pay. With cost1 = 3
// and cost3 = 2, start gives 2, versus 7 and story nothing. Equal prices leave nothing more to pay
// for either mode.
int CCreditMgr::GetCostIndex(int code) {
    const int cost1 = g_GameCost[0];
    const int cost3 = g_GameCost[2];
    switch (code) {
        case CREDIT_CODE_VERSUS:
            return cost3 < cost1 ? 7 : CREDIT_CODE_NOTHING;
        case CREDIT_CODE_STORY:
            return cost3 > cost1 ? 7 : CREDIT_CODE_NOTHING;
        case CREDIT_CODE_START:
            if (CBackupMgr::GetOperationMode() == 1) return 0;
            return cost3 < cost1 ? 2 : 0;
        default:
            return code;
    }
}

int CCreditMgr::IsFreePlay() {
    const BoardIoState* state = CSystemIo::GetBoardState(0);
    // The -1 is non-zero, so callers that test this as a flag treat a missing board state like
    // FREE PLAY.
    return state ? state->coinRecord.config.freePlay : -1;
}

int CCreditMgr::IsCreditTextChanged() { return g_Mgr ? g_Mgr->m_TextChanged : 0; }

const char* CCreditMgr::GetCreditText(int slot) { return amCreditGetString(slot); }

void CCreditMgr::GetCreditCount(int* whole, int* numerator, int* denominator) {
    int w = 0, n = 0, d = 1;
    if (const char* text = GetCreditText(0)) {
        const char* digit = text;
        while (*digit && !std::isdigit(static_cast<unsigned char>(*digit))) ++digit;
        const char* slash = std::strrchr(text, '/');
        w = 0;
        // A slash right after the first digit means that digit is a numerator: "1/2" keeps the
        // whole count 0, while "3 1/2" takes 3. At most two digits are read.
        if (*digit && slash != digit + 1) {
            w = *digit - '0';
            if (std::isdigit(static_cast<unsigned char>(digit[1]))) w = w * 10 + (digit[1] - '0');
        }
        n = d = -1;
        // One digit is read on each side of the slash. Testing slash > text first keeps slash[-1]
        // inside the string.
        if (slash && slash > text && std::isdigit(static_cast<unsigned char>(slash[-1])) &&
            std::isdigit(static_cast<unsigned char>(slash[1]))) {
            n = slash[-1] - '0';
            d = slash[1] - '0';
        }
    }
    if (whole) *whole = w;
    if (numerator) *numerator = n;
    if (denominator) *denominator = d;
}

void CCreditMgr::RequestStartLamp(int index) {
    if (g_Mgr && index >= 0 && index < 4) g_Mgr->m_LampRequests[index] = 1;
}

int CCreditMgr::IsStartLampRequested(int index) {
    return g_Mgr && index >= 0 && index < 4 ? g_Mgr->m_LampRequests[index] : 0;
}

// Takes from the same notices as Update, so one popped here no longer gets its sound there.
int CCreditMgr::GetCoinNotice() { return amCreditGetNotify(); }

void CCreditMgr::SetGameCost1(int value) { g_GameCost[0] = value; }
void CCreditMgr::SetGameCost2(int value) { g_GameCost[1] = value; }
void CCreditMgr::SetGameCost3(int value) { g_GameCost[2] = value; }
void CCreditMgr::SetGameCost4(int value) { g_GameCost[3] = value; }
int CCreditMgr::GetGameCost1() { return g_GameCost[0]; }
int CCreditMgr::GetGameCost2() { return g_GameCost[1]; }
int CCreditMgr::GetGameCost3() { return g_GameCost[2]; }
int CCreditMgr::GetGameCost4() { return g_GameCost[3]; }
