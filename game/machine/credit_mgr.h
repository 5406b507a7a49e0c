#pragma once

#include <cstdint>

// The game's credit manager over the board's coin and credit module: once per
// frame it takes the coin notices, notices changes of the credit text and
// drives the start lamp; the game flow asks it whether a player can pay and
// has it charge a cost. One instance; every entry point is static. Main
// thread only. Without the instance the entry points answer 0.
//
// Costs are named by cost codes: 0 to 7 are the board's cost indices (COST1
// to COST8) themselves; 100 is versus chosen after the start fee, 200 story
// chosen after it (each COST8 when that mode is the dearer one, else nothing
// to pay); 400 is the start fee (the cheaper mode's price, COST1 in EVENT
// operation). 300 is the index that means nothing to pay.
inline constexpr int CREDIT_CODE_VERSUS = 100;
inline constexpr int CREDIT_CODE_STORY = 200;
inline constexpr int CREDIT_CODE_NOTHING = 300;
inline constexpr int CREDIT_CODE_START = 400;

inline constexpr int CREDIT_TEXT_SIZE = 16;

class CCreditMgr {
public:
    // Makes the instance when absent, everything cleared and not enabled.
    static void Create();
    ~CCreditMgr();  // forgets the instance
    static CCreditMgr* Get();

    // Per frame: the start-lamp decision, then (enabled, board state there,
    // not in the test mode) one coin notice and the credit-text check, then
    // the start lamp.
    static void Update();
    // Becomes enabled once the board is used and ready (nothing else in that
    // frame); afterwards renews start-lamp request 0 whenever a game could be
    // started now (in EVENT operation only while the cabinets are linked).
    static void CheckStartable();

    // Charges a cost code on a slot: 2 in FREE PLAY (or without a board
    // state); 1 when there is nothing to pay or the payment was taken (only
    // once enabled); else 0.
    static int PayCost(int slot, int code);
    static int PayCostSingle(int code);
    // 2 in FREE PLAY (or without a board state) or when there is nothing to
    // pay; else the credit module's answer for slot 0: 2 enough, 1 short but
    // holding credits or coins, 0 nothing.
    static int CanPay(int code);
    static int CanPayPlayer(int slot, int code);
    // The board cost index of a code (300: nothing to pay). Codes outside
    // the table are returned as they are, which the credit module refuses.
    static int GetCostIndex(int code);
    // The FREE PLAY byte of the coin configuration in the board state; -1
    // while the board state is unavailable.
    static int IsFreePlay();

    // Set when a remembered credit text changed in the last update.
    static int IsCreditTextChanged();
    // The credit module's text of a slot (valid until its next call); null in
    // FREE PLAY.
    static const char* GetCreditText(int slot);
    // Slot 0's credit text as a whole count and a fraction: "3 1/2" gives 3,
    // 1, 2; "1/2" 0, 1, 2; "12 " 12, -1, -1; no text 0, 0, 1.
    static void GetCreditCount(int* whole, int* numerator, int* denominator);
    // Allows the start lamp to blink in this frame (index 0 to 3).
    static void RequestStartLamp(int index);
    // Whether request `index` stands for the next update; 0 without the
    // instance or for an index outside 0 to 3.
    static int IsStartLampRequested(int index);
    // Pops the next coin notice (0 none, 1 coin counted, 2 credits added).
    static int GetCoinNotice();

    // The game's prices (COST1 to COST4, or 0 in FREE PLAY), set by the
    // backup manager at load; plain values, 0 at start.
    static void SetGameCost1(int value);
    static void SetGameCost2(int value);
    static void SetGameCost3(int value);
    static void SetGameCost4(int value);
    static int GetGameCost1();
    static int GetGameCost2();
    static int GetGameCost3();
    static int GetGameCost4();

private:
    CCreditMgr() = default;

    int32_t m_Enabled = 0;
    int32_t m_Reserved[2] = {};
    int32_t m_TextChanged = 0;
    int32_t m_ChangedSlot = 0;
    char m_Texts[4][CREDIT_TEXT_SIZE] = {};
    uint8_t m_LampRequests[4] = {};
};
