/*
 * Turns coin counters, coin switches and service buttons into credits for up to four slots, kept
 * in one state struct behind one mutex. amCreditUpdate takes the input of one node position: a
 * coin is mapped to a slot, multiplied, run through the bonus and coins-per-credit divisions,
 * capped and booked. What happened leaves through two rings (notices and events) and through
 * change flags that reading clears. The helpers in the unnamed namespace expect the mutex to be
 * held already, as a std::mutex must not be locked twice by one thread. amCreditInit has to come
 * first, since no slot is in use in the zeroed state.
 */
#include "board/am_credit.h"
#include "board/am_log.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>

const char amCreditVersionText[] = "amCredit Ver.0.19 Build:" __DATE__ " " __TIME__;

namespace {

constexpr int RING_SIZE = 16;
constexpr int POSITIONS = 3;
constexpr int CHUTES = 4;
// Has one of CONDITION_BITS set, so the first real reading after a start only becomes the baseline
// and its standing count is not taken for new coins.
constexpr uint16_t NO_READING = 0x8000;
constexpr uint16_t CONDITION_BITS = 0xC000;  // a counter with either bit set is not a count
constexpr int METER_INTERVAL = 13;
constexpr int SERVICE_HOLD_CALLS = 7;
constexpr uint8_t ASSIGN_NODE = 0x10;   // every chute of the node to slot n
constexpr uint8_t ASSIGN_CHUTE = 0x20;  // chute k to slot k + n
constexpr uint8_t INDIVIDUAL = 1;
constexpr uint8_t COMMON = 0;

// Filled by position, so it depends on the field order of AmCreditConfig. amCreditInit installs it
// without a check, so the values must stay in the valid ranges.
constexpr AmCreditConfig MODULE_DEFAULT = {99, 9, 2, 0, 1, 1, 1, 0, {1, 1}, 0, 1, {1, 1, 1, 1, 1, 1, 1, 1}, {}};

struct PositionState {
    uint16_t previous[CHUTES];
    int32_t meterCountdown;
    int32_t meterPending[CHUTES];
    uint32_t previousSwitches;
    int32_t serviceHold[CHUTES];
};

struct CreditState {
    AmCreditConfig config;
    AmCreditPlayer slots[AM_CREDIT_SLOT_MAX];
    AmCreditBookkeeping bookkeeping;
    int changed[3];
    int assignLevel;
    uint8_t assign[POSITIONS];
    PositionState positions[POSITIONS];
    int notifyRead, notifyWrite;
    uint8_t notify[RING_SIZE];
    int eventRead, eventWrite;
    AmCreditEvent events[RING_SIZE];
    // Holds the event last handed out, so that a later push into its old ring place cannot alter
    // it under the caller.
    AmCreditEvent popped;
    int initResult;
    char text[32];
};

enum { CHANGED_CONFIG = 0, CHANGED_CREDIT = 1, CHANGED_BOOKKEEPING = 2 };

CreditState g_Credit;
std::mutex g_Mutex;
// Kept outside CreditState, so the level survives amCreditInit and amCreditExit.
int g_LogLevel = 0;

#define Log(...) amLogPrint(g_LogLevel, __VA_ARGS__)

// Caps the configured count at the array size. It gives 0 before amCreditInit and after
// amCreditExit.
int SlotsInUse() {
    int count = g_Credit.config.slotCount;
    return count > AM_CREDIT_SLOT_MAX ? AM_CREDIT_SLOT_MAX : count;
}

bool SlotInUse(int slot) { return slot >= 0 && slot < SlotsInUse(); }

// With COMMON chutes slot 0 holds everyone's credits.
int PayingSlot(int slot) { return g_Credit.config.chuteType == INDIVIDUAL ? slot : 0; }

// True when the chutes are separate but a service press credits everybody. With COMMON chutes it
// is false, since slot 0 already serves everyone.
bool SharedService() { return g_Credit.config.chuteType == INDIVIDUAL && g_Credit.config.serviceType == COMMON; }

// Equal indexes mean an empty ring, so one of the 16 places stays unused. When full, the new
// notice is dropped and the older ones stay.
int PushNotifyLocked(int notice) {
    const int next = (g_Credit.notifyWrite + 1) % RING_SIZE;
    if (next == g_Credit.notifyRead) return -1;
    g_Credit.notify[g_Credit.notifyWrite] = static_cast<uint8_t>(notice);
    g_Credit.notifyWrite = next;
    return 0;
}

int PushEventLocked(int type, int a, int b, int c) {
    Log("%s:%s: %d - 0x%X 0x%X 0x%X\n", "am_credit", "amCreditSetEvent", type, a, b, c);
    const int next = (g_Credit.eventWrite + 1) % RING_SIZE;
    if (next == g_Credit.eventRead) return -1;
    g_Credit.events[g_Credit.eventWrite] = AmCreditEvent{type, a, b, c};
    g_Credit.eventWrite = next;
    return 0;
}

// Adds credits to a slot, held to the maximum (where the coin remainder
// goes too); returns the credits actually added.
int GiveCredits(AmCreditPlayer& player, int credits) {
    // With a maximum of 9, a slot at 8 given 3 credits ends at 9 and the result is 1. Landing
    // exactly on the maximum clears the coin remainder as well.
    const int before = player.credit;
    const int max = g_Credit.config.maxCredit;
    int after = before + credits;
    if (after >= max) {
        after = max;
        player.coinRemainder = 0;
    }
    player.credit = static_cast<uint8_t>(after);
    return after - before;
}

// Splits the assignment byte: the high half is the kind, the low half is n. With 0x21, chute 1
// goes to slot 2, which falls back to slot 0 when just two slots are in use. A position out of
// range is treated as position 1, and an unknown kind gives slot 0.
int GetSlotLocked(int position, int chute) {
    if (g_Credit.config.chuteType == COMMON) return 0;
    if (position < 0 || position >= POSITIONS) position = 1;
    const uint8_t assign = g_Credit.assign[position];
    int slot = 0;
    if ((assign & 0xF0) == ASSIGN_NODE) {
        slot = assign & 0x0F;
    } else if ((assign & 0xF0) == ASSIGN_CHUTE) {
        slot = chute + (assign & 0x0F);
    }
    return SlotInUse(slot) ? slot : 0;
}

int GetMultiplierLocked(int chute) {
    if (g_Credit.config.chuteType == INDIVIDUAL) return g_Credit.config.multiplier[0];
    return g_Credit.config.multiplier[chute & 1];
}

// The callers in this module pass physical coins, before the multiplier, and the credits really
// added after the cap.
int AddCoinCountLocked(int chute, int coins, int credits) {
    if (chute < 0 || chute > 3) return -1;
    AmCreditBookkeeping& book = g_Credit.bookkeeping;
    book.coin[chute] += static_cast<uint32_t>(coins);
    book.totalCoins += static_cast<uint32_t>(coins);
    book.coinCredits += static_cast<uint32_t>(credits);
    book.totalCredits += static_cast<uint32_t>(credits);
    g_Credit.changed[CHANGED_BOOKKEEPING] = 1;
    return 0;
}

int AddServiceCountLocked(int credits) {
    g_Credit.bookkeeping.serviceCredits += static_cast<uint32_t>(credits);
    g_Credit.bookkeeping.totalCredits += static_cast<uint32_t>(credits);
    g_Credit.changed[CHANGED_BOOKKEEPING] = 1;
    return 0;
}

// Two divisions, bonus first. With bonusAdder 4, coinToCredit 2, a bonus remainder of 3 and no
// coin remainder, one more coin makes 4: 1 bonus coin, bonus remainder 0. Then 1 + 1 = 2 coins
// make 1 credit. The result is what the slot really took, which the cap can make smaller than the
// credits earned.
int AddCoinLocked(int slot, int coins) {
    const AmCreditConfig& config = g_Credit.config;
    // The slot test also guards the division by coinToCredit: that is 0 in the zeroed state, but
    // then no slot is in use.
    if (config.freePlay || !SlotInUse(slot) || coins < 0) return 0;
    AmCreditPlayer& player = g_Credit.slots[slot];
    int bonus = 0;
    if (config.bonusAdder != 0) {
        const int total = coins + player.bonusRemainder;
        player.bonusRemainder = static_cast<uint8_t>(total % config.bonusAdder);
        bonus = total / config.bonusAdder;
        if (bonus != 0) Log("Bonus %d coin(s).\n", bonus);
    }
    const int before = player.credit;
    const int total = coins + bonus + player.coinRemainder;
    // Stored before GiveCredits runs, because that call zeroes it when the slot reaches the
    // maximum.
    player.coinRemainder = static_cast<uint8_t>(total % config.coinToCredit);
    const int newCredits = total / config.coinToCredit;
    const int added = GiveCredits(player, newCredits);

    // A coin makes the full service limit available again. With shared service the count lives in
    // slot 0, whichever slot the coin went to.
    AmCreditPlayer& serviced = SharedService() ? g_Credit.slots[0] : player;
    serviced.serviceCount = 0;
    g_Credit.changed[CHANGED_CREDIT] = 1;
    Log("Inserted %d coin(s).\n", coins);
    if (before < config.maxCredit) {
        if (newCredits != 0) {
            PushNotifyLocked(AM_CREDIT_NOTIFY_CREDIT);
        } else if (coins != 0) {
            PushNotifyLocked(AM_CREDIT_NOTIFY_COIN);
        }
    }
    return added;
}

// The service count rises by one per successful call, however many credits were given. With shared
// service the result is the sum over the slots: 1 credit for two slots below the maximum returns
// 2.
int AddServiceLocked(int slot, int credits) {
    const AmCreditConfig& config = g_Credit.config;
    if (config.freePlay || credits <= 0) return 0;
    Log("Service %d credit(s).\n", credits);
    int added = 0;
    if (!SharedService()) {
        if (!SlotInUse(slot)) return 0;
        AmCreditPlayer& player = g_Credit.slots[slot];
        if (player.serviceCount < config.serviceLimit && player.credit < config.maxCredit) {
            ++player.serviceCount;
            added = GiveCredits(player, credits);
        }
    } else {
        // One shared service count, kept in slot 0, for every slot in use.
        const int count = g_Credit.slots[0].serviceCount;
        if (count < config.serviceLimit) {
            for (int i = 0; i < SlotsInUse(); ++i) {
                if (g_Credit.slots[i].credit < config.maxCredit) added += GiveCredits(g_Credit.slots[i], credits);
            }
            if (added != 0) ++g_Credit.slots[0].serviceCount;
        }
    }
    g_Credit.changed[CHANGED_CREDIT] = 1;
    if (added != 0) PushNotifyLocked(AM_CREDIT_NOTIFY_CREDIT);
    return added;
}

int IsEnoughLocked(int slot, int costIndex) {
    if (!SlotInUse(slot) || costIndex < 0 || costIndex > 7) return 0;
    if (g_Credit.config.freePlay) return 2;
    const AmCreditPlayer& player = g_Credit.slots[PayingSlot(slot)];
    if (player.credit >= g_Credit.config.cost[costIndex]) return 2;
    return player.credit != 0 || player.coinRemainder != 0 ? 1 : 0;
}

void ResetSlots() {
    for (int i = 0; i < AM_CREDIT_SLOT_MAX; ++i) {
        g_Credit.slots[i] = AmCreditPlayer{};
        g_Credit.slots[i].denominator = g_Credit.config.coinToCredit;
    }
}

// Coin counters of a JVS node: a change of the low byte between two valid
// readings is a count of coins; the counter is decreased once its low byte
// wraps to 0, so it never overflows.
void CountersLocked(int position, int counterCount, const uint16_t* counters) {
    PositionState& state = g_Credit.positions[position];
    const int count = counterCount < CHUTES ? counterCount : CHUTES;
    for (int i = 0; i < count; ++i) {
        const uint16_t now = counters[i];
        const uint16_t old = state.previous[i];
        if ((now & CONDITION_BITS) == 0 && (old & CONDITION_BITS) == 0 && (now & 0xFF) != (old & 0xFF)) {
            // Subtracting modulo 256 carries across the wrap: from 0x00FE to 0x0101 gives 3 coins.
            const int coins = (now - old) & 0xFF;
            const int credits = AddCoinLocked(GetSlotLocked(position, i), coins * GetMultiplierLocked(i));
            // The first two chutes of position 2 are booked under entries 2 and 3.
            AddCoinCountLocked(position == 2 ? i + 2 : i, coins, credits);
            // The amount is the count without its low byte, 256 for a counter at 0x0100. Taking
            // that off leaves the low byte at 0, so the decrease itself is not counted as coins.
            if ((now & 0xFF) == 0) PushEventLocked(AM_CREDIT_EVENT_COIN_DECREASE, position, i + 1, now & 0xFF00);
        }
        // Readings with a condition bit are stored too, so the first good one after them only sets
        // a new baseline.
        state.previous[i] = now;
    }
}

// Coin switches of position 0 (counted on release) and their meter pulses,
// at most one per chute every 14 calls.
void CoinSwitchesLocked(uint32_t switches) {
    PositionState& state = g_Credit.positions[0];
    for (int i = 0; i < CHUTES; ++i) {
        const uint32_t bit = 1u << i;
        if ((state.previousSwitches & bit) != 0 && (switches & bit) == 0) {
            const int credits = AddCoinLocked(GetSlotLocked(0, i), GetMultiplierLocked(i));
            AddCoinCountLocked(i, 1, credits);
            // One pulse is owed per physical coin, whatever the multiplier or the credits given.
            ++state.meterPending[i];
        }
    }
    // Releases were already counted above, so only the pulses wait. A pulse sets the countdown to
    // 13, the next 13 calls count down and return, and the 14th may pulse again.
    if (state.meterCountdown > 0) {
        --state.meterCountdown;
        return;
    }
    int mask = 0;
    for (int i = 0; i < CHUTES; ++i) {
        if (state.meterPending[i] > 0) {
            --state.meterPending[i];
            mask |= 1 << i;
        }
    }
    if (mask != 0) {
        PushEventLocked(AM_CREDIT_EVENT_METER, mask, 0, 0);
        state.meterCountdown = METER_INTERVAL;
    }
}

// Service buttons: one credit once a button has been held for 7 calls.
void ServiceButtonsLocked(int position, uint32_t switches) {
    PositionState& state = g_Credit.positions[position];
    for (int i = 0; i < CHUTES; ++i) {
        // The buttons sit in bits 4 to 7. Letting go restarts the count, so a press shorter than
        // the hold time adds nothing.
        if ((switches & (0x10u << i)) == 0) {
            state.serviceHold[i] = 0;
            continue;
        }
        // Once at the limit the button is skipped until it is released, so a long hold gives its
        // credit once, on the seventh call.
        if (state.serviceHold[i] < SERVICE_HOLD_CALLS)
            ++state.serviceHold[i];
        else
            continue;
        if (state.serviceHold[i] == SERVICE_HOLD_CALLS) {
            const int added = AddServiceLocked(GetSlotLocked(position, i), 1);
            AddServiceCountLocked(added);
        }
    }
}

}  // namespace

int amCreditInit(const AmCreditConfig* config, const AmCreditPlayer* slots, const AmCreditBookkeeping* bookkeeping) {
    std::lock_guard<std::mutex> lock(g_Mutex);
    // Also sets assignLevel to 0, so amCreditUpdate refuses positions 1 and 2 until
    // amCreditSetIoAssign is called again.
    g_Credit = CreditState{};
    for (int i = 0; i < POSITIONS; ++i) {
        g_Credit.assign[i] = ASSIGN_CHUTE;
        for (uint16_t& previous : g_Credit.positions[i].previous) previous = NO_READING;
        g_Credit.positions[i].meterCountdown = METER_INTERVAL;
    }
    int result = 0;
    if (config != nullptr && amCreditIsValidConfig(config)) {
        g_Credit.config = *config;
    } else {
        g_Credit.config = MODULE_DEFAULT;
        g_Credit.changed[CHANGED_CONFIG] = 1;
        result = -2;
    }
    // Needs the configuration in place, as slotCount decides how much is read. The caller's array
    // must hold that many slots.
    if (slots != nullptr) std::memcpy(g_Credit.slots, slots, sizeof(AmCreditPlayer) * SlotsInUse());
    if (result == -2) {
        g_Credit.changed[CHANGED_CREDIT] = 1;
        for (int i = 0; i < SlotsInUse(); ++i) {
            g_Credit.slots[i] = AmCreditPlayer{};
            g_Credit.slots[i].denominator = g_Credit.config.coinToCredit;
        }
    } else if (!amCreditFixPlayerData(g_Credit.slots, &g_Credit.config)) {
        // Null slots end up here too: their zeroed denominators differ from coinToCredit, which is
        // at least 1, so the fix reports a change.
        g_Credit.changed[CHANGED_CREDIT] = 1;
    }
    if (bookkeeping != nullptr) {
        g_Credit.bookkeeping = *bookkeeping;
    } else {
        g_Credit.changed[CHANGED_BOOKKEEPING] = 1;
    }
    g_Credit.initResult = result;
    return result;
}

int amCreditExit() {
    std::lock_guard<std::mutex> lock(g_Mutex);
    g_Credit = CreditState{};
    return 0;
}

// Takes no lock and reads only its argument, so amCreditInit can call it while holding the mutex.
// The lower bound of 1 on coinToCredit keeps the division in AddCoinLocked defined.
int amCreditIsValidConfig(const AmCreditConfig* config) {
    if (config == nullptr) return 0;
    auto in = [](int value, int low, int high) { return value >= low && value <= high; };
    if (!in(config->maxCredit, 9, 99) || !in(config->serviceLimit, 1, 99) || !in(config->slotCount, 1, 4)) return 0;
    if (!in(config->chuteType, 0, 1) || !in(config->serviceType, 0, 1)) return 0;
    if (!in(config->simpleRate, 0, 1) || !in(config->freePlay, 0, 1)) return 0;
    if (!in(config->multiplier[0], 1, 9) || !in(config->multiplier[1], 1, 9)) return 0;
    if (config->bonusAdder == 1 || config->bonusAdder > 9 || !in(config->coinToCredit, 1, 9)) return 0;
    for (uint8_t cost : config->cost) {
        if (!in(cost, 1, 9)) return 0;
    }
    return 1;
}

// Takes no lock, as amCreditInit calls it with the mutex held. It fixes a copy and writes a slot
// back only when its bytes differ.
int amCreditFixPlayerData(AmCreditPlayer* slots, const AmCreditConfig* config) {
    if (slots == nullptr || config == nullptr) return 0;
    const int count = config->slotCount > AM_CREDIT_SLOT_MAX ? AM_CREDIT_SLOT_MAX : config->slotCount;
    int unchanged = 1;
    for (int i = 0; i < count; ++i) {
        AmCreditPlayer fixed = slots[i];
        if (fixed.credit > config->maxCredit) fixed.credit = config->maxCredit;
        fixed.coinRemainder = 0;
        fixed.bonusRemainder = 0;
        fixed.serviceCount = 0;
        fixed.denominator = config->coinToCredit;
        if (std::memcmp(&fixed, &slots[i], sizeof fixed) != 0) {
            slots[i] = fixed;
            unchanged = 0;
        }
    }
    return unchanged;
}

// A rate of 2 with multipliers 1 and 1 passes; the same rate with multipliers 2 and 1 does not.
int amCreditIsSimpleRate(const AmCreditConfig* config) {
    if (config == nullptr) return 0;
    const int rate = config->coinToCredit;
    const int first = config->multiplier[0];
    const int second = config->multiplier[1];
    if (config->bonusAdder != 0 || rate > 5 || first > 5 || second > 5) return 0;
    return rate == 1 || (first == 1 && second == 1) ? 1 : 0;
}

int amCreditClear() {
    std::lock_guard<std::mutex> lock(g_Mutex);
    ResetSlots();
    g_Credit.bookkeeping = AmCreditBookkeeping{};
    g_Credit.changed[CHANGED_CREDIT] = 1;
    g_Credit.changed[CHANGED_BOOKKEEPING] = 1;
    return 0;
}

// Covers all four slots, in use or not. Bonus remainders and service counts stay as they are.
int amCreditClearCredit(int clearCredits) {
    std::lock_guard<std::mutex> lock(g_Mutex);
    for (AmCreditPlayer& player : g_Credit.slots) {
        player.coinRemainder = 0;
        if (clearCredits) player.credit = 0;
    }
    g_Credit.changed[CHANGED_CREDIT] = 1;
    return 0;
}

// A 0 leaves that position's assignment as it was, and the level follows the highest position
// given. With (0, 0x20) the level is 2, so position 1 is accepted too, under its earlier
// assignment.
int amCreditSetIoAssign(int position1, int position2) {
    std::lock_guard<std::mutex> lock(g_Mutex);
    g_Credit.assign[0] = ASSIGN_CHUTE;
    g_Credit.assignLevel = 0;
    if (position1 != 0) {
        g_Credit.assign[1] = static_cast<uint8_t>(position1);
        g_Credit.assignLevel = 1;
    }
    if (position2 != 0) {
        g_Credit.assign[2] = static_cast<uint8_t>(position2);
        g_Credit.assignLevel = 2;
    }
    return 0;
}

// Reading clears the flag, so two pollers of the same flag would take changes from each other.
int amCreditIsChanged(int which) {
    std::lock_guard<std::mutex> lock(g_Mutex);
    if (which < 0 || which > 2) return 0;
    const int flag = g_Credit.changed[which];
    g_Credit.changed[which] = 0;
    return flag;
}

int amCreditGetSlot(int position, int chute) {
    std::lock_guard<std::mutex> lock(g_Mutex);
    return GetSlotLocked(position, chute);
}

int amCreditGetMultiplier(int chute) {
    std::lock_guard<std::mutex> lock(g_Mutex);
    return GetMultiplierLocked(chute);
}

int amCreditAddCoinCount(int chute, int coins, int credits) {
    std::lock_guard<std::mutex> lock(g_Mutex);
    return AddCoinCountLocked(chute, coins, credits);
}

int amCreditAddServiceCount(int credits) {
    std::lock_guard<std::mutex> lock(g_Mutex);
    return AddServiceCountLocked(credits);
}

int amCreditAddCoin(int slot, int coins) {
    std::lock_guard<std::mutex> lock(g_Mutex);
    return AddCoinLocked(slot, coins);
}

int amCreditAddService(int slot, int credits) {
    std::lock_guard<std::mutex> lock(g_Mutex);
    return AddServiceLocked(slot, credits);
}

int amCreditIsEnough(int slot, int costIndex) {
    std::lock_guard<std::mutex> lock(g_Mutex);
    return IsEnoughLocked(slot, costIndex);
}

// Check and payment share one lock, so the credits cannot change in between. The check ensures
// credit >= cost, so the subtraction cannot go below 0.
int amCreditConsume(int slot, int costIndex) {
    std::lock_guard<std::mutex> lock(g_Mutex);
    if (IsEnoughLocked(slot, costIndex) != 2) return 0;
    if (!g_Credit.config.freePlay) {
        AmCreditPlayer& player = g_Credit.slots[PayingSlot(slot)];
        player.credit = static_cast<uint8_t>(player.credit - g_Credit.config.cost[costIndex]);
        player.bonusRemainder = 0;
        g_Credit.changed[CHANGED_CREDIT] = 1;
    }
    return 1;
}

const char* amCreditGetString(int slot) {
    std::lock_guard<std::mutex> lock(g_Mutex);
    if (g_Credit.config.freePlay || !SlotInUse(slot)) return nullptr;
    const AmCreditPlayer& player = g_Credit.slots[PayingSlot(slot)];
    char* text = g_Credit.text;
    const size_t size = sizeof g_Credit.text;
    text[0] = '\0';
    if (player.denominator <= 1) {
        std::snprintf(text, size, "%d ", player.credit);
        return text;
    }
    size_t length = 0;
    if (player.credit != 0) length = std::snprintf(text, size, "%d ", player.credit);
    // With 4 credits, 2 coins over and denominator 3 the text is "4 2/3". The fraction is left out
    // when there are credits but no remainder.
    if (player.credit == 0 || player.coinRemainder != 0) {
        std::snprintf(text + length, size - length, "%d/%d", player.coinRemainder, player.denominator);
    }
    return text;
}

int amCreditSetNotify(int notice) {
    std::lock_guard<std::mutex> lock(g_Mutex);
    return PushNotifyLocked(notice);
}

// Oldest notice first. As 0 means empty, a pushed notice of 0 could not be told from an empty
// ring.
int amCreditGetNotify() {
    std::lock_guard<std::mutex> lock(g_Mutex);
    if (g_Credit.notifyRead == g_Credit.notifyWrite) return 0;
    const int notice = g_Credit.notify[g_Credit.notifyRead];
    g_Credit.notifyRead = (g_Credit.notifyRead + 1) % RING_SIZE;
    return notice;
}

int amCreditSetEvent(int type, int a, int b, int c) {
    std::lock_guard<std::mutex> lock(g_Mutex);
    return PushEventLocked(type, a, b, c);
}

const AmCreditEvent* amCreditGetEvent() {
    std::lock_guard<std::mutex> lock(g_Mutex);
    if (g_Credit.eventRead == g_Credit.eventWrite) return nullptr;
    g_Credit.popped = g_Credit.events[g_Credit.eventRead];
    g_Credit.eventRead = (g_Credit.eventRead + 1) % RING_SIZE;
    return &g_Credit.popped;
}

// Holds the lock for the whole call, so other threads do not see a half-applied input. Position 0
// takes its coins from the switch bits and ignores the counters, which may then be null.
int amCreditUpdate(int position, int counterCount, const uint16_t* counters, uint32_t switchBits) {
    std::lock_guard<std::mutex> lock(g_Mutex);
    if (position < 0 || position > g_Credit.assignLevel || position >= POSITIONS) return -1;
    if (position > 0) {
        if (counters == nullptr) return -1;
        CountersLocked(position, counterCount, counters);
    } else {
        CoinSwitchesLocked(switchBits);
    }
    ServiceButtonsLocked(position, switchBits);
    // Stored last, because CoinSwitchesLocked finds a release by comparing with the bits of the
    // previous call.
    g_Credit.positions[position].previousSwitches = switchBits;
    return 0;
}

// The caller's array needs room for slotCount slots, at most four.
int amCreditGetPlayerData(AmCreditPlayer* out) {
    std::lock_guard<std::mutex> lock(g_Mutex);
    if (out == nullptr) return -1;
    std::memcpy(out, g_Credit.slots, sizeof(AmCreditPlayer) * SlotsInUse());
    return 0;
}

int amCreditGetConfig(AmCreditConfig* out) {
    std::lock_guard<std::mutex> lock(g_Mutex);
    if (out == nullptr) return -1;
    *out = g_Credit.config;
    return 0;
}

int amCreditGetBookkeeping(AmCreditBookkeeping* out) {
    std::lock_guard<std::mutex> lock(g_Mutex);
    if (out == nullptr) return -1;
    *out = g_Credit.bookkeeping;
    return 0;
}

int amCreditSetLogLevel(int level) {
    std::lock_guard<std::mutex> lock(g_Mutex);
    int old = g_LogLevel;
    g_LogLevel = level;
    return old;
}
