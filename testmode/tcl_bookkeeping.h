#pragma once

#include <cstdint>

#include "testmode/tcl_menu.h"

// BOOKKEEPING: four pages shown one after the other, read only: coins and
// credits from the credit record of the test data context (page 1), games,
// continues and play times (page 2) and the play-time histograms of versus
// (page 3) and story games (page 4) from the backup manager. Values are read
// when a page is entered; TEST moves on.

class TCL_BOOKKEEPING_COIN_MENU : public TCL_MENU {
public:
    TCL_BOOKKEEPING_COIN_MENU();
    ~TCL_BOOKKEEPING_COIN_MENU() override = default;
    void OnEnter() override;
    TCL_POINT Draw(TCL_POINT pos) override;

private:
    static constexpr int32_t kLines = 7;
    char values_[kLines][kTclTextSize] = {};
    TCL_TITLE_ITEM title_;
    TCL_STRING_ITEM coin1_, coin2_, totalCoins_, blank_, coinCredits_, serviceCredits_, totalCredits_;
    TCL_GUIDE_ITEM guide_;
};

class TCL_BOOKKEEPING_PLAY_MENU : public TCL_MENU {
public:
    TCL_BOOKKEEPING_PLAY_MENU();
    ~TCL_BOOKKEEPING_PLAY_MENU() override = default;
    void OnEnter() override;
    TCL_POINT Draw(TCL_POINT pos) override;

private:
    static constexpr int32_t kLines = 19;
    char values_[kLines][kTclTextSize] = {};
    TCL_TITLE_ITEM title_;
    TCL_STRING_ITEM* lines_[kLines] = {};
    TCL_STRING_ITEM games_, gamesVersus_, gamesStory_, continues_, continuesVersus_, continuesStory_;
    TCL_STRING_ITEM totalTime_, playTime_, playVersus_, playStory_;
    TCL_STRING_ITEM average_, averageVersus_, averageStory_, longest_, longestVersus_, longestStory_;
    TCL_STRING_ITEM shortest_, shortestVersus_, shortestStory_;
    TCL_GUIDE_ITEM guide_;
};

class TCL_BOOKKEEPING_HISTOGRAM_MENU : public TCL_MENU {
public:
    static constexpr int32_t kBins = 21;

    // versus 1: the versus games' page 3, else the story games' page 4.
    explicit TCL_BOOKKEEPING_HISTOGRAM_MENU(int32_t versus);
    ~TCL_BOOKKEEPING_HISTOGRAM_MENU() override = default;
    void OnEnter() override;
    TCL_POINT Draw(TCL_POINT pos) override;

    // The text of bin k (0 to 20) with its count.
    static void FormatBin(char* dest, int32_t size, int32_t bin, uint32_t count);

private:
    int32_t versus_;
    TCL_TITLE_ITEM title_;
    TCL_GUIDE_ITEM guide_;
    uint32_t counts_[kBins] = {};
};

// The four pages in a chain: each visit starts at page 1 and walks all four.
class TCL_BOOKKEEPING_MENU : public TCL_CONTINUOUS_MENU {
public:
    TCL_BOOKKEEPING_MENU();

    TCL_BOOKKEEPING_COIN_MENU& GetCoinPage() { return coin_; }
    TCL_BOOKKEEPING_PLAY_MENU& GetPlayPage() { return play_; }
    TCL_BOOKKEEPING_HISTOGRAM_MENU& GetVersusPage() { return versus_; }
    TCL_BOOKKEEPING_HISTOGRAM_MENU& GetStoryPage() { return story_; }

private:
    TCL_BOOKKEEPING_COIN_MENU coin_;
    TCL_BOOKKEEPING_PLAY_MENU play_;
    TCL_BOOKKEEPING_HISTOGRAM_MENU versus_;
    TCL_BOOKKEEPING_HISTOGRAM_MENU story_;
};
