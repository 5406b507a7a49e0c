#pragma once

#include <cstdint>

// amCredit: turns coin-counter readings and service-button presses into
// credits. It keeps the operator's coin configuration, four credit slots,
// the bookkeeping counters and two rings that tell the rest of the program
// what happened: notices (for the coin sounds) and events (requests to the
// board I/O glue, such as decreasing a JVS coin counter). One lock guards
// the state; amCreditUpdate takes it step by step. Diagnostics go to
// standard error above log level 0.

extern const char amCreditVersionText[];  // "amCredit Ver.0.19 Build:" date and time

// Coin configuration, 32 bytes as stored in the coin record. Valid ranges
// (amCreditIsValidConfig) in brackets.
struct AmCreditConfig {
    uint8_t maxCredit;      // a slot never holds more credits [9-99]
    uint8_t serviceLimit;   // service credits a slot can get between two coins [1-99]
    uint8_t slotCount;      // credit slots in use [1-4]
    uint8_t chuteType;      // COIN CHUTE TYPE: 0 COMMON, 1 INDIVIDUAL [0-1]
    uint8_t serviceType;    // SERVICE TYPE: 0 COMMON, 1 INDIVIDUAL [0-1]
    uint8_t reserved5;      // [any]
    uint8_t simpleRate;     // 1 while the rates have the plain form; kept by the test mode [0-1]
    uint8_t freePlay;       // FREE PLAY [0-1]
    uint8_t multiplier[2];  // COIN CHUTE #1 and #2 MULTIPLIER: one coin counts as n coins [1-9]
    uint8_t bonusAdder;     // every n coins give one extra coin; 0 none [0, 2-9]
    uint8_t coinToCredit;   // coins per credit [1-9]
    uint8_t cost[8];        // COST1 to COST8: credits for cost index 0 to 7 [1-9]
    uint8_t reserved[12];   // [any]
};
static_assert(sizeof(AmCreditConfig) == 32);

// One credit slot, 5 bytes.
struct AmCreditPlayer {
    uint8_t credit;
    uint8_t coinRemainder;   // coins counted towards the next credit
    uint8_t denominator;     // coins per credit when the slot was set up
    uint8_t bonusRemainder;  // coins counted towards the next bonus coin
    uint8_t serviceCount;    // service credits since the last coin
};
static_assert(sizeof(AmCreditPlayer) == 5);

inline constexpr int AM_CREDIT_SLOT_MAX = 4;

// Bookkeeping, 64 bytes: coins per chute (chutes 1 and 2 of the first JVS
// node, then of the second) and the totals.
struct AmCreditBookkeeping {
    uint32_t coin[4];
    uint32_t totalCoins;
    uint32_t coinCredits;
    uint32_t serviceCredits;
    uint32_t totalCredits;
    uint32_t reserved[8];
};
static_assert(sizeof(AmCreditBookkeeping) == 64);

// Notices: a coin was counted; credits were added.
inline constexpr int AM_CREDIT_NOTIFY_COIN = 1;
inline constexpr int AM_CREDIT_NOTIFY_CREDIT = 2;

// Events. Type 1 {node position, chute 1 or 2, amount}: send the JVS coin
// decrease for that chute with that amount. Type 2 {chute bit mask, 0, 0}:
// pulse the coin meters of those chutes.
inline constexpr int AM_CREDIT_EVENT_COIN_DECREASE = 1;
inline constexpr int AM_CREDIT_EVENT_METER = 2;
struct AmCreditEvent {
    int32_t type;
    int32_t a;
    int32_t b;
    int32_t c;
};

// Starts the module with a configuration, slots (slot count x 5 bytes) and
// bookkeeping, each of which may be null. An absent or invalid
// configuration is replaced by the module default (99, 9, 2 slots, COMMON
// chutes, INDIVIDUAL service, rates 1, costs 1) with the configuration flag
// set: -2 then, else 0. Coin, bonus and service remainders never survive a
// start; credits are held to the maximum.
int amCreditInit(const AmCreditConfig* config, const AmCreditPlayer* slots, const AmCreditBookkeeping* bookkeeping);
// Clears the state; 0.
int amCreditExit();

// 1 when every byte lies in its range, else 0 (also for null).
int amCreditIsValidConfig(const AmCreditConfig* config);
// For each slot in use: credits held to the maximum, remainders and service
// count 0, denominator COIN TO CREDIT. 1 when nothing changed, 0 when
// something did or an argument is null.
int amCreditFixPlayerData(AmCreditPlayer* slots, const AmCreditConfig* config);
// 1 when the rates have the plain form: no bonus, COIN TO CREDIT and both
// multipliers at most 5, and COIN TO CREDIT 1 or both multipliers 1.
int amCreditIsSimpleRate(const AmCreditConfig* config);

// Zeroes all slots (denominators COIN TO CREDIT) and the bookkeeping; 0.
int amCreditClear();
// Zeroes the coin remainders, and the credits when clearCredits is set; 0.
int amCreditClearCredit(int clearCredits);
// Node position 0 gets 0x20 (level 0); a non-zero first assignment goes to
// position 1 (level 1), a non-zero second to position 2 (level 2). An
// assignment 0x1n sends every chute of the node to slot n, 0x2n chute k to
// slot k + n. 0.
int amCreditSetIoAssign(int position1, int position2);
// Reads and clears a change flag: 0 configuration, 1 credits, 2
// bookkeeping; 0 for any other argument.
int amCreditIsChanged(int which);

// Slot of a chute of a node position (0 with COMMON chutes or when the
// assignment names no slot in use).
int amCreditGetSlot(int position, int chute);
// Multiplier of a chute: #1 with INDIVIDUAL chutes, else #1 for even and
// #2 for odd chutes.
int amCreditGetMultiplier(int chute);
// Bookkeeping: COINn, TOTAL COINS += coins, COIN and TOTAL CREDITS +=
// credits; -1 for an index outside 0 to 3, else 0.
int amCreditAddCoinCount(int chute, int coins, int credits);
// SERVICE and TOTAL CREDITS += credits; 0.
int amCreditAddServiceCount(int credits);
// Counts coins (already multiplied) into a slot, with the bonus adder and
// COIN TO CREDIT; returns the credits added (0 in FREE PLAY or for a slot
// not in use).
int amCreditAddCoin(int slot, int coins);
// Gives service credits while the service limit allows; returns the
// credits added (0 in FREE PLAY).
int amCreditAddService(int slot, int credits);

// 2: the slot can pay COST(index+1), or FREE PLAY; 1: it cannot but holds
// credits or a coin remainder; 0: nothing, a slot not in use or an index
// above 7. With COMMON chutes slot 0 pays for everyone.
int amCreditIsEnough(int slot, int costIndex);
// Takes the payment when amCreditIsEnough gives 2 (nothing in FREE PLAY)
// and clears the bonus remainder; 1, or 0 when it cannot pay.
int amCreditConsume(int slot, int costIndex);
// The slot's credit text ("0/2", "1/2", "3 1/2", "3 ") in a buffer of the
// module that the next call overwrites; null in FREE PLAY or for a slot not
// in use.
const char* amCreditGetString(int slot);

// Notice ring, 15 entries: push gives -1 when full (the notice is dropped),
// else 0; pop gives 0 when empty.
int amCreditSetNotify(int notice);
int amCreditGetNotify();
// Event ring, 15 entries: push gives -1 when full, else 0; pop gives a copy
// owned by the module (valid until the next pop), or null when empty.
int amCreditSetEvent(int type, int a, int b, int c);
const AmCreditEvent* amCreditGetEvent();

// One frame's input of a node position: for positions 1 and 2 the first
// counterCount (at most 4) coin counters, for every position the switch
// bits (0-3 coin switches of position 0, 4-7 service buttons). -1 for a
// position above the assignment level or missing counters, else 0.
int amCreditUpdate(int position, int counterCount, const uint16_t* counters, uint32_t switchBits);

// Copies the slots in use, the configuration, the bookkeeping; -1 for null.
int amCreditGetPlayerData(AmCreditPlayer* out);
int amCreditGetConfig(AmCreditConfig* out);
int amCreditGetBookkeeping(AmCreditBookkeeping* out);

// Diagnostics level (0 at start: silent); returns the old level.
int amCreditSetLogLevel(int level);
