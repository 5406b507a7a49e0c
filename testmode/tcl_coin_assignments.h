#pragma once

#include <cstdint>

#include "testmode/tcl_menu.h"

// COIN ASSIGNMENTS with its two child pages DETAIL SETTING and GAME COST
// SETTING: they edit the coin configuration (bytes 32 to 63) of the coin
// settings record that the test data context holds. Each page works on its
// own 64-byte copy and writes the record back, and saves it, when it is left
// with a change. A failed save is shown on COIN ASSIGNMENTS until a later
// save of the coin settings succeeds.

constexpr int32_t kCoinRecordSize = 64;
constexpr int32_t kCoinConfigOffset = 32;

// Configuration bytes the pages edit (record byte = 32 + configuration byte).
enum CoinConfigByte : int32_t {
    kCoinChuteType = 3,
    kCoinServiceType = 4,
    kCoinSimpleRate = 6,
    kCoinFreePlay = 7,
    kCoinMultiplier1 = 8,
    kCoinMultiplier2 = 9,
    kCoinBonusAdder = 10,
    kCoinPerCredit = 11,
    kCoinCost1 = 12,
};

// Chute 1 or 2's simple rate: decide steps through the rates COIN
// ASSIGNMENTS can show (chute 1: 1 to 5 coins for a credit, 1 coin for 2 to
// 5 credits, free play; chute 2: its multiplier 1 to 5 while one coin buys a
// credit); any other rate goes back to 1 coin for 1 credit.
class TCL_COIN_ASSIGNMENTS_COINRATE_ITEM : public TCL_CURSOR_ITEM {
public:
    TCL_COIN_ASSIGNMENTS_COINRATE_ITEM(const char* label, uint8_t* work, int32_t chute);
    TCL_POINT Draw(TCL_POINT pos) override;
    void OnDecide() override;
    virtual void Refresh() {}
    // The value row's text.
    const char* GetValueText();

private:
    uint8_t* work_;
    int32_t chute_;
    char value_[kTclTextSize] = {};
};

// A chute's multiplier, 1 to 9.
class TCL_COIN_DETAIL_SETTING_COINRATE_ITEM : public TCL_CURSOR_ITEM {
public:
    TCL_COIN_DETAIL_SETTING_COINRATE_ITEM(const char* label, uint8_t* work, int32_t chute);
    TCL_POINT Draw(TCL_POINT pos) override;
    void OnDecide() override;
    virtual void Refresh() {}

private:
    uint8_t* work_;
    int32_t chute_;
};

// The bonus adder: none, then every 2 to 9 counted coins give one more.
class TCL_COIN_DETAIL_SETTING_BONUS_ADDER_ITEM : public TCL_CURSOR_ITEM {
public:
    explicit TCL_COIN_DETAIL_SETTING_BONUS_ADDER_ITEM(uint8_t* work);
    TCL_POINT Draw(TCL_POINT pos) override;
    void OnDecide() override;
    virtual void Refresh() {}

private:
    uint8_t* work_;
};

// Coins per credit, 1 to 9.
class TCL_COIN_DETAIL_SETTING_CREDITRATE_ITEM : public TCL_CURSOR_ITEM {
public:
    explicit TCL_COIN_DETAIL_SETTING_CREDITRATE_ITEM(uint8_t* work);
    TCL_POINT Draw(TCL_POINT pos) override;
    void OnDecide() override;
    virtual void Refresh() {}

private:
    uint8_t* work_;
};

// What one to nine coins of a chute give: credits and the remainders.
class TCL_COIN_DETAIL_SETTING_SHOW_RATE : public TCL_ITEM {
public:
    TCL_COIN_DETAIL_SETTING_SHOW_RATE(uint8_t* work, int32_t chute);
    TCL_POINT Draw(TCL_POINT pos) override;

private:
    uint8_t* work_;
    int32_t chute_;
};

// A game cost line: with a cost name from the boot loader it shows the value,
// a blank and the name as plain text; else its label as a printf format.
class TCL_GAME_COST_ITEM : public TCL_INTEGER_ITEM {
public:
    TCL_GAME_COST_ITEM(const char* label, uint8_t* value);
    const char* GetText() override;
    // Empty or null: back to the label.
    void SetName(const char* name);

private:
    char name_[kTclTextSize] = {};
    char text_[kTclTextSize] = {};
};

class TCL_COIN_DETAIL_SETTING_MENU : public TCL_MENU {
public:
    // saveFailed: the flag COIN ASSIGNMENTS shows; may be null.
    explicit TCL_COIN_DETAIL_SETTING_MENU(int32_t* saveFailed = nullptr);
    void OnEnter() override;
    void OnExit() override;

    const uint8_t* GetWork() const { return work_; }

private:
    int32_t* saveFailed_;
    uint8_t work_[kCoinRecordSize] = {};
    TCL_TITLE_ITEM title_;
    TCL_COIN_DETAIL_SETTING_COINRATE_ITEM multiplier1_, multiplier2_;
    TCL_COIN_DETAIL_SETTING_BONUS_ADDER_ITEM bonus_;
    TCL_COIN_DETAIL_SETTING_CREDITRATE_ITEM creditRate_;
    TCL_LINK_ITEM exit_;
    TCL_COIN_DETAIL_SETTING_SHOW_RATE rate1_, rate2_;
    TCL_GUIDE_ITEM guide_;
};

class TCL_GAME_COST_SETTING_MENU : public TCL_MENU {
public:
    explicit TCL_GAME_COST_SETTING_MENU(int32_t* saveFailed = nullptr);
    void OnEnter() override;
    void OnExit() override;

    const uint8_t* GetWork() const { return work_; }
    TCL_GAME_COST_ITEM& GetCostLine(int32_t index) { return costs_[index]; }

private:
    int32_t* saveFailed_;
    uint8_t work_[kCoinRecordSize] = {};
    uint8_t gbid_[512] = {};
    TCL_TITLE_ITEM title_;
    TCL_GAME_COST_ITEM costs_[8];
    TCL_LINK_ITEM exit_;
    TCL_GUIDE_ITEM guide_;
};

class TCL_COIN_ASSIGNMENTS_MENU : public TCL_MENU {
public:
    TCL_COIN_ASSIGNMENTS_MENU();
    void OnTick(uint32_t flags) override;
    void OnEnter() override;
    void OnExit() override;
    void OnCoExit() override;

    const uint8_t* GetWork() const { return work_; }
    TCL_COIN_DETAIL_SETTING_MENU& GetDetailPage() { return detail_; }
    TCL_GAME_COST_SETTING_MENU& GetCostPage() { return cost_; }
    int32_t HasSaveFailed() const { return saveFailed_; }

private:
    void MarkUnchanged();

    int32_t saveFailed_ = 0;
    uint8_t work_[kCoinRecordSize] = {};
    TCL_COIN_DETAIL_SETTING_MENU detail_;
    TCL_GAME_COST_SETTING_MENU cost_;
    TCL_TITLE_ITEM title_;
    TCL_TOGGLE_ITEM chuteType_;
    TCL_TOGGLE_ITEM serviceType_;
    TCL_COIN_ASSIGNMENTS_COINRATE_ITEM rate1_, rate2_;
    TCL_LINK_ITEM detailLink_, costLink_, exit_;
    TCL_GUIDE_ITEM guide_;
    TCL_ITEM saveError_;
    int32_t detailIndex_ = -1;
    int32_t costIndex_ = -1;
};
