/*
 * Exercises the coin and credit module of board/am_credit.h through its public calls. The module
 * keeps one global state: a test usually takes a config from RecordDefault, changes some fields,
 * starts the module with Start or amCreditInit, feeds it coins, service or updates, and reads the
 * result back through Slot, Book, Notices and Events. Tests that start the module more than once
 * call amCreditExit in between, and TearDown calls it again at the end. Notices and Events drain
 * their rings and amCreditIsChanged clears the flag it reports, so the order of the checks
 * matters.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "board/am_credit.h"

namespace {

// The coin record's default configuration: 99 credits, service limit 9,
// four slots, COMMON chutes, INDIVIDUAL service, one coin one credit.
AmCreditConfig RecordDefault() {
    // The values go in by position, in the byte order that the table in ConfigurationValidation
    // walks. The single 1 before the eight costs is coinToCredit, and the empty braces zero the
    // reserved tail.
    return AmCreditConfig{99, 9, 4, 0, 1, 0, 1, 0, {1, 1}, 0, 1, {1, 1, 1, 1, 1, 1, 1, 1}, {}};
}

// Empties the notice ring, oldest first, up to the 0 that amCreditGetNotify returns when nothing
// waits. A second call in a row therefore gives an empty list.
std::vector<int> Notices() {
    std::vector<int> notices;
    for (int n; (n = amCreditGetNotify()) != 0;) notices.push_back(n);
    return notices;
}

// Drains the event ring into plain rows of type, a, b and c, so that tests can compare whole
// lists. The null pointer from an empty ring ends the loop.
std::vector<std::vector<int>> Events() {
    std::vector<std::vector<int>> events;
    while (const AmCreditEvent* e = amCreditGetEvent()) events.push_back({e->type, e->a, e->b, e->c});
    return events;
}

// The array is zeroed first because amCreditGetPlayerData fills only the slots in use, so a slot
// beyond slotCount reads as zero here. The index is not checked and has to be below
// AM_CREDIT_SLOT_MAX.
AmCreditPlayer Slot(int slot) {
    AmCreditPlayer slots[AM_CREDIT_SLOT_MAX] = {};
    amCreditGetPlayerData(slots);
    return slots[slot];
}

AmCreditBookkeeping Book() {
    AmCreditBookkeeping book;
    amCreditGetBookkeeping(&book);
    return book;
}

class CreditTest : public testing::Test {
protected:
    // Starts without stored credits or bookkeeping, which by itself raises change flags, then
    // reads the three flags to clear them. A later amCreditIsChanged thus reports only what the
    // test did. A failing ASSERT_EQ leaves just this helper, not the calling test.
    void Start(const AmCreditConfig& config) {
        ASSERT_EQ(amCreditInit(&config, nullptr, nullptr), 0);
        amCreditIsChanged(0);
        amCreditIsChanged(1);
        amCreditIsChanged(2);
    }
    // Also runs when a test has already called amCreditExit or never started the module. Resetting
    // the log level keeps RingsHoldFifteen from making later tests write to stderr.
    void TearDown() override {
        amCreditExit();
        amCreditSetLogLevel(0);
    }
};

// Changes one byte at a time in a fresh copy of a valid configuration, so a refusal can come only
// from that byte. Going by offset also reaches the reserved bytes, which accept all values tried.
TEST_F(CreditTest, ConfigurationValidation) {
    const AmCreditConfig good = RecordDefault();
    EXPECT_EQ(amCreditIsValidConfig(&good), 1);
    EXPECT_EQ(amCreditIsValidConfig(nullptr), 0);
    struct Case {
        int byte;
        std::vector<int> valid, invalid;
    };
    // The values sit on the edges of each range: a maximum of 9 or 99 passes, 8 or 100 fails. The
    // bonus adder has a hole in its range, since 0 and 2 pass but 1 is refused. Offsets 12 and 19
    // are the first and last of the eight costs.
    const Case cases[] = {
        {0, {9, 24, 99}, {0, 8, 100, 255}},  // max credit
        {1, {1, 99}, {0, 100}},              // service limit
        {2, {1, 4}, {0, 5}},                 // slots
        {3, {0, 1}, {2}},                    // chute type
        {4, {0, 1}, {2}},                    // service type
        {5, {0, 7, 255}, {}},                // reserved
        {6, {0, 1}, {2}},                    // simple rate
        {7, {0, 1}, {2}},                    // free play
        {8, {1, 9}, {0, 10}},                // multiplier #1
        {9, {1, 9}, {0, 10}},                // multiplier #2
        {10, {0, 2, 9}, {1, 10}},            // bonus adder
        {11, {1, 9}, {0, 10}},               // coin to credit
        {12, {1, 9}, {0, 10}},               // COST1
        {19, {1, 9}, {0, 10}},               // COST8
        {20, {0, 255}, {}},                  // reserved
        {31, {0, 255}, {}},
    };
    for (const Case& c : cases) {
        for (int value : c.valid) {
            AmCreditConfig config = good;
            reinterpret_cast<uint8_t*>(&config)[c.byte] = static_cast<uint8_t>(value);
            EXPECT_EQ(amCreditIsValidConfig(&config), 1) << "byte " << c.byte << " = " << value;
        }
        for (int value : c.invalid) {
            AmCreditConfig config = good;
            reinterpret_cast<uint8_t*>(&config)[c.byte] = static_cast<uint8_t>(value);
            EXPECT_EQ(amCreditIsValidConfig(&config), 0) << "byte " << c.byte << " = " << value;
        }
    }
}

// An unusable configuration does not leave the module dead: amCreditInit returns -2 and runs on
// its own default. Flag 0 stands for the configuration, 1 for the player data and 2 for the
// bookkeeping; any of them is raised when the module had to replace or correct what it was given.
TEST_F(CreditTest, StartFallsBackToTheModuleDefault) {
    AmCreditPlayer slots[4] = {{5, 1, 1, 0, 0}, {6, 0, 1, 0, 0}, {7, 0, 1, 0, 0}, {8, 0, 1, 0, 0}};
    AmCreditConfig bad = RecordDefault();
    bad.coinToCredit = 0;
    EXPECT_EQ(amCreditInit(&bad, slots, nullptr), -2);
    AmCreditConfig config;
    ASSERT_EQ(amCreditGetConfig(&config), 0);
    // Differs from RecordDefault in two places: two slots instead of four, and the byte at offset
    // 5 set to 1. The raw comparison below covers the reserved tail too.
    const AmCreditConfig module = {99, 9, 2, 0, 1, 1, 1, 0, {1, 1}, 0, 1, {1, 1, 1, 1, 1, 1, 1, 1}, {}};
    EXPECT_EQ(std::memcmp(&config, &module, sizeof config), 0);
    EXPECT_EQ(amCreditIsChanged(0), 1);
    EXPECT_EQ(amCreditIsChanged(0), 0);  // read and cleared
    EXPECT_EQ(amCreditIsChanged(1), 1);
    EXPECT_EQ(amCreditIsChanged(2), 1);  // no bookkeeping given
    EXPECT_EQ(amCreditIsChanged(3), 0);
    EXPECT_EQ(Slot(0).credit, 0);  // the restored credits are dropped with the configuration
    EXPECT_EQ(Slot(0).denominator, 1);
    amCreditExit();

    EXPECT_EQ(amCreditInit(nullptr, nullptr, nullptr), -2);
    amCreditExit();

    // A valid configuration keeps the credits, never the remainders.
    AmCreditConfig two = RecordDefault();
    two.coinToCredit = 2;
    two.maxCredit = 9;
    // Twelve credits exceed the maximum of 9, so the slot must come back with 9 and without its
    // remainders and service count. That correction raises flag 1, while flags 0 and 2 stay down
    // because configuration and bookkeeping were good as given.
    slots[0] = {12, 1, 2, 2, 3};
    slots[1] = {4, 0, 2, 0, 0};
    AmCreditBookkeeping book = {};
    book.totalCoins = 77;
    EXPECT_EQ(amCreditInit(&two, slots, &book), 0);
    EXPECT_EQ(amCreditIsChanged(0), 0);
    EXPECT_EQ(amCreditIsChanged(1), 1);
    EXPECT_EQ(amCreditIsChanged(2), 0);
    AmCreditPlayer s = Slot(0);
    EXPECT_EQ(s.credit, 9);
    EXPECT_EQ(s.coinRemainder + s.bonusRemainder + s.serviceCount, 0);
    EXPECT_EQ(Book().totalCoins, 77u);
    amCreditExit();

    slots[0] = {3, 0, 2, 0, 0};
    // Slots 2 and 3 still carry a denominator of 1 from the top of the test. All four slots are in
    // use, so they take slot 1's values to agree with coinToCredit 2.
    slots[2] = slots[3] = slots[1];
    EXPECT_EQ(amCreditInit(&two, slots, &book), 0);
    EXPECT_EQ(amCreditIsChanged(1), 0);  // nothing to fix
}

// amCreditFixPlayerData returns 0 when it had to correct something or got no data, and 1 when all
// was in order, which is why the second call on the same array gives 1. Slot 2 lies beyond
// slotCount 2, so its 50 credits survive although the maximum is 10.
TEST_F(CreditTest, FixPlayerData) {
    AmCreditConfig config = RecordDefault();
    config.slotCount = 2;
    config.maxCredit = 10;
    config.coinToCredit = 3;
    AmCreditPlayer slots[4] = {{11, 2, 3, 1, 4}, {10, 0, 3, 0, 0}, {50, 9, 9, 9, 9}, {0, 0, 0, 0, 0}};
    EXPECT_EQ(amCreditFixPlayerData(slots, &config), 0);
    EXPECT_EQ(slots[0].credit, 10);
    EXPECT_EQ(slots[0].coinRemainder, 0);
    EXPECT_EQ(slots[0].serviceCount, 0);
    EXPECT_EQ(slots[2].credit, 50);  // not in use: untouched
    EXPECT_EQ(amCreditFixPlayerData(slots, &config), 1);
    EXPECT_EQ(amCreditFixPlayerData(nullptr, &config), 0);
}

// amCreditAddCoin returns the credits gained by that call, not the total, and keeps leftover coins
// for the next one. At three coins per credit, five coins give one credit and leave 2; two more
// make 4, which gives another credit and leaves 1.
TEST_F(CreditTest, CoinsToCredits) {
    struct Case {
        int coinToCredit, bonus;
        std::vector<int> coins;  // one amCreditAddCoin each
        std::vector<int> added;  // its result
        int credits, remainder;
    };
    // In the row with a bonus adder of 2, three coins contain one full pair, so one bonus coin
    // joins them and four credits result. The last row shows that eight coins are kept until the
    // ninth completes the credit.
    const Case cases[] = {
        {1, 0, {1, 1, 3}, {1, 1, 3}, 5, 0},
        {2, 0, {1, 1, 1}, {0, 1, 0}, 1, 1},
        {3, 0, {5, 2}, {1, 1}, 2, 1},
        // Every third coin brings a bonus coin: four coins counted, two credits.
        {2, 3, {1, 1, 1}, {0, 1, 1}, 2, 0},
        {1, 2, {3}, {4}, 4, 0},
        {9, 0, {8, 1}, {0, 1}, 1, 0},
    };
    for (const Case& c : cases) {
        AmCreditConfig config = RecordDefault();
        config.coinToCredit = static_cast<uint8_t>(c.coinToCredit);
        config.bonusAdder = static_cast<uint8_t>(c.bonus);
        Start(config);
        for (size_t i = 0; i < c.coins.size(); ++i) {
            EXPECT_EQ(amCreditAddCoin(0, c.coins[i]), c.added[i]) << c.coinToCredit << "/" << c.bonus << " #" << i;
        }
        EXPECT_EQ(Slot(0).credit, c.credits);
        EXPECT_EQ(Slot(0).coinRemainder, c.remainder);
        // Start cleared this flag, so it shows that adding coins marks the player data as changed.
        EXPECT_EQ(amCreditIsChanged(1), 1);
        amCreditExit();
    }
}

// The maximum caps both the credits and the returned gain: from 23, two coins worth one credit
// each bring only 1.
TEST_F(CreditTest, MaximumCreditsAndNotices) {
    AmCreditConfig config = RecordDefault();
    config.maxCredit = 24;
    config.coinToCredit = 1;
    AmCreditPlayer slots[4] = {{23, 0, 1, 0, 0}};
    // Calls amCreditInit directly because Start passes no player data, and slot 0 has to begin
    // just below the maximum.
    ASSERT_EQ(amCreditInit(&config, slots, nullptr), 0);
    EXPECT_EQ(amCreditAddCoin(0, 2), 1);
    EXPECT_EQ(Slot(0).credit, 24);
    EXPECT_EQ(Notices(), (std::vector<int>{AM_CREDIT_NOTIFY_CREDIT}));
    // At the maximum: no credit, no notice.
    EXPECT_EQ(amCreditAddCoin(0, 1), 0);
    EXPECT_TRUE(Notices().empty());
    amCreditExit();

    config.coinToCredit = 2;
    // Leaves room for exactly two credits. One coin waits as a remainder, three more make four,
    // and four coins at two per credit lift 22 to 24.
    slots[0] = {22, 0, 2, 0, 0};
    ASSERT_EQ(amCreditInit(&config, slots, nullptr), 0);
    EXPECT_EQ(amCreditAddCoin(0, 1), 0);  // a coin towards a credit: notice 1
    EXPECT_EQ(amCreditAddCoin(0, 3), 2);  // reaching the maximum drops the remainder
    EXPECT_EQ(Slot(0).credit, 24);
    EXPECT_EQ(Slot(0).coinRemainder, 0);
    EXPECT_EQ(amCreditAddCoin(0, 0), 0);  // nothing counted: no notice
    // Drained once for all three calls. The call that gave credits left a credit notice alone,
    // with no coin notice beside it.
    EXPECT_EQ(Notices(), (std::vector<int>{AM_CREDIT_NOTIFY_COIN, AM_CREDIT_NOTIFY_CREDIT}));
    EXPECT_EQ(amCreditAddCoin(4, 1), 0);  // a slot outside the table
    EXPECT_EQ(amCreditAddCoin(-1, 1), 0);
}

// In free play coins and service add nothing, yet amCreditIsEnough answers 2 and amCreditConsume
// succeeds with zero credits. There is no credit text to show, hence the null pointer.
TEST_F(CreditTest, FreePlay) {
    AmCreditConfig config = RecordDefault();
    config.freePlay = 1;
    Start(config);
    EXPECT_EQ(amCreditAddCoin(0, 3), 0);
    EXPECT_EQ(amCreditAddService(0, 1), 0);
    EXPECT_EQ(amCreditIsEnough(0, 2), 2);
    EXPECT_EQ(amCreditConsume(0, 2), 1);
    EXPECT_EQ(Slot(0).credit, 0);
    EXPECT_EQ(amCreditGetString(0), nullptr);
    EXPECT_EQ(amCreditIsEnough(4, 0), 0);  // still only slots in use
}

// amCreditIsEnough has three answers: 2 when the credits cover the cost, 1 when something is paid
// but too little, and 0 when nothing is there or an argument is out of range. Its second argument
// is an index into cost, 0 to 7, not an amount.
TEST_F(CreditTest, PaymentAndCosts) {
    AmCreditConfig config = RecordDefault();
    config.slotCount = 1;
    config.coinToCredit = 2;
    // Index 2 costs 2 credits and index 7 costs 3, so the same two credits are enough for one and
    // short for the other.
    const uint8_t costs[8] = {1, 1, 2, 1, 1, 1, 1, 3};
    std::memcpy(config.cost, costs, 8);
    Start(config);
    EXPECT_EQ(amCreditIsEnough(0, 0), 0);
    amCreditAddCoin(0, 1);
    EXPECT_EQ(amCreditIsEnough(0, 0), 1);  // a coin remainder, no credit
    EXPECT_EQ(amCreditConsume(0, 0), 0);
    // Joins the coin already waiting: 1 + 3 = 4 coins at two per credit.
    amCreditAddCoin(0, 3);  // two credits
    EXPECT_EQ(amCreditIsEnough(0, 2), 2);
    EXPECT_EQ(amCreditIsEnough(0, 7), 1);
    EXPECT_EQ(amCreditIsEnough(0, 8), 0);
    EXPECT_EQ(amCreditIsEnough(0, -1), 0);
    EXPECT_EQ(amCreditIsEnough(1, 0), 0);  // one slot in use
    // Clears the flag raised by the coins, so the check after amCreditConsume can only see the
    // payment.
    amCreditIsChanged(1);
    EXPECT_EQ(amCreditConsume(0, 2), 1);
    EXPECT_EQ(Slot(0).credit, 0);
    EXPECT_EQ(amCreditIsChanged(1), 1);
    EXPECT_EQ(amCreditConsume(0, 2), 0);
}

// With COMMON chutes the credits sit in slot 0, and asking, paying or fetching the text for slot 1
// is answered from there. The second half switches to INDIVIDUAL chutes, where slot 0's two
// credits do not help slot 1.
TEST_F(CreditTest, CommonChutesPayFromSlotZero) {
    AmCreditConfig config = RecordDefault();
    config.slotCount = 2;
    Start(config);
    amCreditAddCoin(0, 2);
    EXPECT_EQ(amCreditIsEnough(1, 0), 2);
    EXPECT_EQ(amCreditConsume(1, 0), 1);
    EXPECT_EQ(Slot(0).credit, 1);
    EXPECT_STREQ(amCreditGetString(1), "1 ");
    amCreditExit();

    config.chuteType = 1;
    Start(config);
    amCreditAddCoin(0, 2);
    EXPECT_EQ(amCreditIsEnough(1, 0), 0);
    EXPECT_EQ(amCreditIsEnough(0, 0), 2);
}

// The coins add up from step to step: totals of 0, 1, 2, 6 and 7 at two coins per credit. A whole
// part of 0 is left out before a fraction, and an amount without a fraction ends in a space. At
// one coin per credit there is no fraction, so zero has to show as a number.
TEST_F(CreditTest, CreditTexts) {
    AmCreditConfig config = RecordDefault();
    config.coinToCredit = 2;
    Start(config);
    struct Step {
        int coins;
        const char* text;
    };
    const Step steps[] = {{0, "0/2"}, {1, "1/2"}, {1, "1 "}, {4, "3 "}, {1, "3 1/2"}};
    for (const Step& step : steps) {
        amCreditAddCoin(0, step.coins);
        EXPECT_STREQ(amCreditGetString(0), step.text);
    }
    amCreditExit();
    config.coinToCredit = 1;
    Start(config);
    EXPECT_STREQ(amCreditGetString(0), "0 ");
    amCreditAddCoin(0, 12);
    EXPECT_STREQ(amCreditGetString(0), "12 ");
    EXPECT_EQ(amCreditGetString(4), nullptr);
}

TEST_F(CreditTest, ServiceCreditsFromAHeldButton) {
    AmCreditConfig config = RecordDefault();
    Start(config);
    amCreditSetIoAssign(0x20, 0);
    // Both counters carry a condition bit and count no coins, so the credits can come only from
    // 0x10, the service button.
    const uint16_t counters[2] = {0x8000, 0x8000};
    std::vector<int> credits;
    for (int call = 1; call <= 9; ++call) {
        ASSERT_EQ(amCreditUpdate(1, 2, counters, 0x10), 0);
        credits.push_back(Slot(0).credit);
    }
    // Nothing for six calls, one credit on the seventh, nothing after.
    EXPECT_EQ(credits, (std::vector<int>{0, 0, 0, 0, 0, 0, 1, 1, 1}));
    EXPECT_EQ(Book().serviceCredits, 1u);
    EXPECT_EQ(Book().totalCredits, 1u);
    EXPECT_EQ(Notices(), (std::vector<int>{AM_CREDIT_NOTIFY_CREDIT}));
    // Released, then held again: another seven calls.
    amCreditUpdate(1, 2, counters, 0);
    for (int call = 1; call <= 7; ++call) amCreditUpdate(1, 2, counters, 0x10);
    EXPECT_EQ(Slot(0).credit, 2);
}

// The maximum of 99 is far off, so the refusal comes from the service limit alone. Nine service
// credits, one coin and one more service credit make the final 11.
TEST_F(CreditTest, ServiceLimitBetweenCoins) {
    AmCreditConfig config = RecordDefault();
    Start(config);
    for (int i = 0; i < 9; ++i) EXPECT_EQ(amCreditAddService(0, 1), 1);
    EXPECT_EQ(amCreditAddService(0, 1), 0);  // the tenth is refused
    EXPECT_EQ(Slot(0).serviceCount, 9);
    amCreditAddCoin(0, 1);  // a coin opens the limit again
    EXPECT_EQ(Slot(0).serviceCount, 0);
    EXPECT_EQ(amCreditAddService(0, 1), 1);
    EXPECT_EQ(Slot(0).credit, 11);
}

// With shared service the slot passed to amCreditAddService does not choose who is paid, and the
// result is the sum over the slots. From 0, 9 and 8 credits with a maximum of 9, two credits each
// give 2 + 0 + 1 = 3.
TEST_F(CreditTest, SharedServiceWithIndividualChutes) {
    AmCreditConfig config = RecordDefault();
    config.chuteType = 1;
    config.serviceType = 0;
    config.slotCount = 3;
    config.serviceLimit = 2;
    config.maxCredit = 9;
    AmCreditPlayer slots[4] = {{0, 0, 1, 0, 0}, {9, 0, 1, 0, 0}, {8, 0, 1, 0, 0}};
    ASSERT_EQ(amCreditInit(&config, slots, nullptr), 0);
    // Every slot below the maximum gets the credits; slot 0 keeps the count.
    EXPECT_EQ(amCreditAddService(2, 2), 3);
    EXPECT_EQ(Slot(0).credit, 2);
    EXPECT_EQ(Slot(1).credit, 9);
    EXPECT_EQ(Slot(2).credit, 9);
    // The count rises by one per call, not per credit: this call handed out three.
    EXPECT_EQ(Slot(0).serviceCount, 1);
    EXPECT_EQ(amCreditAddService(1, 1), 1);
    EXPECT_EQ(amCreditAddService(0, 1), 0);  // the shared limit of 2 is reached
    // A coin in any slot resets the shared count.
    amCreditAddCoin(2, 1);
    // Slot 2 was already at the maximum, so the coin brought no credit there, yet it still cleared
    // the count kept in slot 0.
    EXPECT_EQ(Slot(0).serviceCount, 0);
    EXPECT_EQ(Slot(2).serviceCount, 0);
}

// amCreditUpdate compares each counter with its last reading and takes the difference as coins. In
// the first part credits equal coins because coinToCredit and the multipliers are 1.
TEST_F(CreditTest, CoinCountersOfJvsNodes) {
    AmCreditConfig config = RecordDefault();
    Start(config);
    amCreditSetIoAssign(0x20, 0x20);
    struct Step {
        uint16_t counter;
        int credits;  // total afterwards
    };
    // The first reading is only a reference; only the low byte counts; a
    // counter with a condition bit counts nothing and is not a reference.
    const Step steps[] = {{0x0003, 0}, {0x0005, 2}, {0x0107, 4}, {0x4008, 4}, {0x0009, 4},
                          {0x000A, 5}, {0x80FE, 5}, {0x00FE, 5}, {0x0101, 8}};
    // Differences are taken on the low byte modulo 256: 0x05 to 0x07 adds 2 despite the new high
    // byte, and 0xFE to 0x01 adds 3. After 0x4008 the reading 0x0009 only sets a new reference, so
    // 0x000A then adds 1. Together 2 + 2 + 1 + 3 = 8.
    for (const Step& step : steps) {
        const uint16_t counters[1] = {step.counter};
        ASSERT_EQ(amCreditUpdate(1, 1, counters, 0), 0);
        EXPECT_EQ(Slot(0).credit, step.credits) << std::hex << step.counter;
    }
    const AmCreditBookkeeping book = Book();
    EXPECT_EQ(book.coin[0], 8u);
    EXPECT_EQ(book.totalCoins, 8u);
    EXPECT_EQ(book.coinCredits, 8u);
    EXPECT_EQ(book.totalCredits, 8u);
    EXPECT_TRUE(Events().empty());

    // Position 2's chutes are COIN3 and COIN4; chute 2 counts with multiplier #2.
    amCreditExit();
    config.multiplier[0] = 2;
    config.multiplier[1] = 3;
    Start(config);
    amCreditSetIoAssign(0x20, 0x20);
    // These readings become the references; the next ones show one coin and two coins. Multiplied
    // by 2 and 3 they are worth 2 + 6 = 8 credits, while coin[2] and coin[3] keep the bare counts
    // 1 and 2.
    uint16_t counters[2] = {0x0010, 0x0020};
    amCreditUpdate(2, 2, counters, 0);
    counters[0] = 0x0011;
    counters[1] = 0x0022;
    amCreditUpdate(2, 2, counters, 0);
    EXPECT_EQ(Book().coin[2], 1u);
    EXPECT_EQ(Book().coin[3], 2u);
    EXPECT_EQ(Slot(0).credit, 2 + 6);
    EXPECT_EQ(Book().coinCredits, 8u);

    EXPECT_EQ(amCreditUpdate(2, 2, nullptr, 0), -1);
    EXPECT_EQ(amCreditUpdate(3, 2, counters, 0), -1);
    amCreditSetIoAssign(0x20, 0);
    EXPECT_EQ(amCreditUpdate(2, 2, counters, 0), -1);  // above the assignment level
}

// Here both low bytes come round to 0, and the module asks for the counters to be lowered by
// events of type 1. Each carries the position, the chute counted from 1 and the full counter
// value. The step from 0xFE to 0x00 is two coins, from 0xFF to 0x00 one.
TEST_F(CreditTest, CoinDecreaseRequestsKeepCountersLow) {
    AmCreditConfig config = RecordDefault();
    Start(config);
    amCreditSetIoAssign(0x20, 0);
    uint16_t counters[2] = {0x01FE, 0x02FF};
    amCreditUpdate(1, 2, counters, 0);
    counters[0] = 0x0200;  // two coins, and the low byte wrapped to 0
    counters[1] = 0x0300;
    amCreditUpdate(1, 2, counters, 0);
    EXPECT_EQ(Slot(0).credit, 3);
    EXPECT_EQ(Events(), (std::vector<std::vector<int>>{{1, 1, 1, 0x0200}, {1, 1, 2, 0x0300}}));
    // After the decrease the node reports 0: no count, no new request.
    counters[0] = 0x0000;
    counters[1] = 0x0000;
    // The low bytes were 0 before and are 0 now, so the drop from 0x0200 and 0x0300 does not look
    // like new coins.
    amCreditUpdate(1, 2, counters, 0);
    EXPECT_EQ(Slot(0).credit, 3);
    EXPECT_TRUE(Events().empty());
}

// The low digit of an assignment names the slot and the high digit its kind. 0x10 and 0x11 send
// both chutes of position 1 to slot 0 and both of position 2 to slot 1, 0x21 leads to slot 1, and
// 0x35 falls back to slot 0.
TEST_F(CreditTest, SlotsOfChutes) {
    AmCreditConfig config = RecordDefault();
    config.chuteType = 1;
    config.slotCount = 2;
    Start(config);
    amCreditSetIoAssign(0x10, 0x11);
    EXPECT_EQ(amCreditGetSlot(1, 0), 0);
    EXPECT_EQ(amCreditGetSlot(1, 1), 0);
    EXPECT_EQ(amCreditGetSlot(2, 0), 1);
    EXPECT_EQ(amCreditGetSlot(2, 1), 1);
    EXPECT_EQ(amCreditGetSlot(0, 1), 1);  // position 0 is always chute-wise
    EXPECT_EQ(amCreditGetSlot(0, 3), 0);  // beyond the slots in use
    EXPECT_EQ(amCreditGetSlot(7, 0), 0);  // treated as position 1
    amCreditSetIoAssign(0x21, 0x35);
    EXPECT_EQ(amCreditGetSlot(1, 0), 1);
    EXPECT_EQ(amCreditGetSlot(2, 0), 0);  // an assignment of no kind
    // Multipliers: #1 for every INDIVIDUAL chute.
    EXPECT_EQ(amCreditGetMultiplier(1), config.multiplier[0]);
    amCreditExit();
    // With COMMON chutes the slot is 0 whatever the assignment says, and the multiplier goes by
    // chute: chute 0 takes the first, chute 3 the second.
    config.chuteType = 0;
    config.multiplier[1] = 4;
    Start(config);
    EXPECT_EQ(amCreditGetSlot(2, 1), 0);
    EXPECT_EQ(amCreditGetMultiplier(0), 1);
    EXPECT_EQ(amCreditGetMultiplier(3), 4);
}

// Position 0 reads switches instead of counters, so a null counter array is fine. Bits 0 and 1
// belong to the first two chutes, and a coin counts when its bit goes from 1 to 0.
TEST_F(CreditTest, CoinSwitchesAndMeterPulses) {
    AmCreditConfig config = RecordDefault();
    Start(config);
    // Coins count when a switch opens again.
    amCreditUpdate(0, 0, nullptr, 0x1);
    EXPECT_EQ(Slot(0).credit, 0);
    amCreditUpdate(0, 0, nullptr, 0x3);
    amCreditUpdate(0, 0, nullptr, 0x0);
    EXPECT_EQ(Slot(0).credit, 2);
    EXPECT_EQ(Book().coin[0], 1u);
    EXPECT_EQ(Book().coin[1], 1u);
    // The meter countdown started at 13 and has run three calls; two more
    // coins on chute 0 wait their turn: at most one pulse per chute every
    // 14 calls.
    for (int i = 0; i < 2; ++i) {
        amCreditUpdate(0, 0, nullptr, 0x1);
        amCreditUpdate(0, 0, nullptr, 0x0);
    }
    std::vector<int> pulseCalls;
    // The numbering goes on from the seven updates above, three for the first coins and four in
    // the loop. A pulse left in the ring by one of those would show up at call 8.
    for (int call = 8; call <= 60; ++call) {
        amCreditUpdate(0, 0, nullptr, 0);
        for (const auto& event : Events()) {
            EXPECT_EQ(event[0], AM_CREDIT_EVENT_METER);
            // Packs the call number and the chute mask into one integer. Chute 0 had three coins
            // and chute 1 one, so the first pulse carries both chutes (mask 3), the next two carry
            // chute 0 alone, and call 56 brings nothing.
            pulseCalls.push_back(call * 16 + event[1]);
        }
    }
    EXPECT_EQ(pulseCalls, (std::vector<int>{14 * 16 + 3, 28 * 16 + 1, 42 * 16 + 1}));
}

// A full ring refuses the sixteenth entry with -1 and keeps the others: the event with 99 is not
// found and the last one is 14. The notices alternate between 1 and 2 because 0 is the answer of
// an empty ring.
TEST_F(CreditTest, RingsHoldFifteen) {
    Start(RecordDefault());
    for (int i = 0; i < 15; ++i) EXPECT_EQ(amCreditSetNotify(1 + i % 2), 0);
    EXPECT_EQ(amCreditSetNotify(1), -1);
    EXPECT_EQ(Notices().size(), 15u);
    EXPECT_EQ(amCreditGetNotify(), 0);

    for (int i = 0; i < 15; ++i) EXPECT_EQ(amCreditSetEvent(1, i, 0, 0), 0);
    EXPECT_EQ(amCreditSetEvent(1, 99, 0, 0), -1);
    std::vector<std::vector<int>> events = Events();
    ASSERT_EQ(events.size(), 15u);
    EXPECT_EQ(events.front()[1], 0);
    EXPECT_EQ(events.back()[1], 14);
    EXPECT_EQ(amCreditGetEvent(), nullptr);
    // The indices wrap: the ring keeps working past its end.
    for (int i = 0; i < 40; ++i) {
        amCreditSetEvent(2, i, 0, 0);
        ASSERT_EQ(amCreditGetEvent()->a, i);
    }

    amCreditSetLogLevel(1);
    // The expected line has the type in decimal and the three values in upper-case hexadecimal, so
    // 10 appears as 0xA.
    testing::internal::CaptureStderr();
    amCreditSetEvent(1, 2, 0x300, 10);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "am_credit:amCreditSetEvent: 1 - 0x2 0x300 0xA\n");
}

// The argument of amCreditClearCredit is a mode, not a slot: 0 drops the coins towards a credit, 1
// drops the credits. Seven coins at three per credit give 2 credits and a remainder of 1 to start
// from.
TEST_F(CreditTest, ClearsAndCopies) {
    AmCreditConfig config = RecordDefault();
    config.coinToCredit = 3;
    config.slotCount = 2;
    Start(config);
    amCreditAddCoin(0, 7);
    amCreditAddCoinCount(0, 7, 2);
    amCreditClearCredit(0);
    EXPECT_EQ(Slot(0).credit, 2);
    EXPECT_EQ(Slot(0).coinRemainder, 0);
    amCreditClearCredit(1);
    EXPECT_EQ(Slot(0).credit, 0);
    EXPECT_EQ(amCreditAddCoinCount(4, 1, 1), -1);
    // Both flags are read only to clear them, so the checks after amCreditClear show that it marks
    // player data and bookkeeping as changed.
    amCreditIsChanged(1);
    amCreditIsChanged(2);
    amCreditClear();
    EXPECT_EQ(amCreditIsChanged(1), 1);
    EXPECT_EQ(amCreditIsChanged(2), 1);
    EXPECT_EQ(Book().totalCoins, 0u);
    EXPECT_EQ(Slot(1).denominator, 3);

    // Only the slots in use are copied.
    AmCreditPlayer out[4];
    // The pattern shows what is written: with slotCount 2, slot 1 gets real values and slot 2
    // keeps 0xEE.
    std::memset(out, 0xEE, sizeof out);
    EXPECT_EQ(amCreditGetPlayerData(out), 0);
    EXPECT_EQ(out[1].denominator, 3);
    EXPECT_EQ(out[2].credit, 0xEE);
    EXPECT_EQ(amCreditGetPlayerData(nullptr), -1);
    EXPECT_EQ(amCreditGetConfig(nullptr), -1);
    EXPECT_EQ(amCreditGetBookkeeping(nullptr), -1);
}

// The answer is worked out from the rates, not from the simple-rate byte, which stays 1 in each
// row. In the passing rows the price or both multipliers are 1, nothing exceeds 5 and there is no
// bonus. The failing rows break one of these: two coins with a multiplier of 2, a 6, or a bonus
// adder of 2.
TEST_F(CreditTest, SimpleRates) {
    struct Case {
        int coinToCredit, first, second, bonus, simple;
    };
    const Case cases[] = {{1, 1, 1, 0, 1}, {1, 5, 3, 0, 1}, {5, 1, 1, 0, 1}, {2, 2, 1, 0, 0},
                          {6, 1, 1, 0, 0}, {1, 6, 1, 0, 0}, {1, 1, 1, 2, 0}};
    for (const Case& c : cases) {
        AmCreditConfig config = RecordDefault();
        config.coinToCredit = static_cast<uint8_t>(c.coinToCredit);
        config.multiplier[0] = static_cast<uint8_t>(c.first);
        config.multiplier[1] = static_cast<uint8_t>(c.second);
        config.bonusAdder = static_cast<uint8_t>(c.bonus);
        EXPECT_EQ(amCreditIsSimpleRate(&config), c.simple) << c.coinToCredit << c.first << c.second << c.bonus;
    }
}

// Does not call Start, so the module is in the state it has before a start or after amCreditExit.
// An update of the switches is accepted even then, while position 1 without counters gives -1.
TEST_F(CreditTest, CallsBeforeTheStartAreHarmless) {
    EXPECT_EQ(amCreditAddCoin(0, 5), 0);
    EXPECT_EQ(amCreditAddService(0, 1), 0);
    EXPECT_EQ(amCreditIsEnough(0, 0), 0);
    EXPECT_EQ(amCreditGetString(0), nullptr);
    EXPECT_EQ(amCreditUpdate(0, 0, nullptr, 0xFF), 0);
    EXPECT_EQ(amCreditUpdate(1, 0, nullptr, 0), -1);
}

}  // namespace
