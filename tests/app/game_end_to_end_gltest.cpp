// The real game on the software board, end to end: coins inserted at its
// window with XTest are counted as credits and kept in the SRAM credit
// record, across SIGTERM and a restart; coins inserted during power-on and
// taps shorter than a frame count too.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

#include "board/am_backup.h"
#include "board/am_sysdata.h"
#include "tests/support/backup_board.h"
#include "tests/support/process.h"
#include "tests/support/temp_dirs.h"
#include "tools/csd_writer.h"
#include "tools/sample_banks.h"

// X11 last: its macros clash with the names above.
#include "tests/support/build_paths.h"
#include "tests/support/cabinet_input.h"
#include <X11/keysym.h>

namespace {

constexpr long kSecond = testkit::kGameSecond;  // frames

class GameEndToEndTest : public testing::Test {
protected:
    void SetUp() override {
        // The wide DIP setting: a 1280x768 screen passes the board's status
        // check in the default region. Trace lines show power-on moving on.
        ASSERT_TRUE(testkit::WriteFile(dirs_.Nvram() + "/board.def",
                                       "BOARD ( SYSTEM_ROOT = \"" + dirs_.Root() +
                                           "\", DIP_SWITCHES = 96, TEST_TRACE = 1, TEST_FRAME_CLOCK = 1 ),\n"));
        // Power-on stops without the character status data.
        ASSERT_TRUE(ToolMakeSampleCsd(dirs_.Fs()));
    }

    const std::string& Log() const { return log_.Text(); }

    bool PowerOnDone() const { return Log().find("CABINETID") != std::string::npos; }

    // The waits count the game's frames (its clock lines), so that a
    // loaded machine gives the same verdict.
    long Frame() const { return testkit::GameClock(dirs_.Base() + "/game.log"); }
    bool WaitFrames(const std::function<bool()>& done, long frames) {
        return testkit::WaitFrames(
            done, [this] { return Frame(); }, frames);
    }
    void LetFramesPass(long frames) {
        const long from = Frame();
        WaitFrames([&] { return from >= 0 && Frame() - from >= frames; }, -1);
    }
    // Waits for `text` after `*at`, for at most `frames`; *at moves past it.
    bool WaitForText(const std::string& text, long frames, size_t* at) {
        return WaitFrames(
            [&] {
                const size_t found = Log().find(text, *at);
                if (found != std::string::npos) *at = found + text.size();
                return found != std::string::npos;
            },
            frames);
    }

    // Starts the game (its picture drawn for a test that reads it:
    // testkit::Picture) and puts the pointer on its window, so that the key
    // events go there.
    void StartGame(testkit::ChildProcess* game, testkit::Picture picture = testkit::Picture::kUnread) {
        log_.Restart();
        ASSERT_TRUE(game->Start(testkit::GameExecutable(), {}, dirs_.Run(), testkit::PictureEnv(picture),
                                dirs_.Base() + "/game.log"));
        input_.ExpectPicture(picture);
        ASSERT_TRUE(input_.Open("", -1, [game] { return game->IsRunning(); })) << Log();
    }

    // Power-on has started the board and loaded the records once it has
    // printed the settings lines.
    void WaitForPowerOn(testkit::ChildProcess& game) {
        testkit::WaitWhileMoving(
            [this] { return PowerOnDone(); }, [this] { return testkit::FileSize(dirs_.Base() + "/game.log"); },
            testkit::kGameStallMs, testkit::kGameProgressCeilingMs, [&game] { return game.IsRunning(); });
        ASSERT_TRUE(PowerOnDone()) << Log();
        ASSERT_TRUE(game.IsRunning()) << Log();
    }

    void WaitForExit(testkit::ChildProcess& game) {
        int status = -1;
        ASSERT_TRUE(game.WaitToEnd(&status)) << Log();
        EXPECT_EQ(status, 0) << Log();
        // The wide screen passes the status check: no JVS error.
        EXPECT_EQ(Log().find("JVS_ERROR"), std::string::npos) << Log();
    }

    // The game samples the keyboard once a frame; a sanitized game on a
    // loaded machine can take well over 100 ms a frame.
    void PressKey(KeySym symbol) { input_.Press(symbol, 400); }

    // Runs the game, inserts coins with the coin-1 key, then ends it with
    // SIGTERM or with the TEST key.
    void PlayAndInsertCoins(int coins, bool quitWithTest = false, KeySym coinKey = XK_5, KeySym testKey = XK_0) {
        testkit::ChildProcess game;
        StartGame(&game);
        WaitForPowerOn(game);
        LetFramesPass(kSecond / 5);
        for (int i = 0; i < coins; ++i) PressKey(coinKey);
        LetFramesPass(kSecond / 2);
        if (quitWithTest) {
            PressKey(testKey);
        } else {
            ASSERT_TRUE(game.Signal(SIGTERM));
        }
        WaitForExit(game);
    }

    // The credit record as the board library reads it back; the coin record
    // must read back valid too (the board record of a blank board is kept in
    // memory only, so it is not checked here).
    bool ReadCreditRecord(AmSysDataCreditRecord* record) {
        backuptest::BackupBoard board(dirs_.Nvram());
        if (!board.Ready()) return false;
        for (int which : {AM_SYSDATA_RECORD_COIN, AM_SYSDATA_RECORD_CREDIT}) {
            backuptest::Image image(256);
            if (amBackupRecordReadDupStrict(amSysDataRecordTable[which], image.data()) != 0) {
                ADD_FAILURE() << "system record " << which << " does not read back valid";
                return false;
            }
            if (which == AM_SYSDATA_RECORD_CREDIT) std::memcpy(record, image.data(), sizeof *record);
        }
        return true;
    }

    testkit::TempDirs dirs_;
    // The game's log, read on as it grows.
    mutable testkit::GrowingFile log_{dirs_.Base() + "/game.log"};
    testkit::CabinetInput input_;
};

TEST_F(GameEndToEndTest, CoinsBecomeCreditsThatSurviveTerminationAndRestart) {
    PlayAndInsertCoins(3);
    AmSysDataCreditRecord record{};
    ASSERT_TRUE(ReadCreditRecord(&record)) << Log();
    EXPECT_EQ(record.bookkeeping.totalCoins, 3u) << Log();
    EXPECT_EQ(record.bookkeeping.coin[0], 3u);
    EXPECT_GE(record.bookkeeping.totalCredits, 1u);

    // The second run takes its coin and TEST keys from the board settings and
    // ends with the TEST switch.
    ASSERT_TRUE(testkit::WriteFile(
        dirs_.Nvram() + "/board.def",
        "BOARD ( SYSTEM_ROOT = \"" + dirs_.Root() +
            "\", DIP_SWITCHES = 96, KEY_COIN1 = \"c\", KEY_TEST = \"t\", TEST_TRACE = 1, TEST_FRAME_CLOCK = 1 ),\n"));
    PlayAndInsertCoins(2, true, XK_c, XK_t);
    ASSERT_TRUE(ReadCreditRecord(&record)) << Log();
    EXPECT_EQ(record.bookkeeping.totalCoins, 5u) << Log();
    EXPECT_TRUE(testkit::FileExists(dirs_.Root() + "/tmp/dizereve/test"));
}

// Coins held 150 ms during power-on (whose frames are long, and whose board
// start blocks for seconds before the board reads the node), then three taps
// shorter than a frame: six coins. A TEST tap then ends the game.
TEST_F(GameEndToEndTest, CoinsDuringPowerOnAndTapsShorterThanAFrameAllCount) {
    testkit::ChildProcess game;
    StartGame(&game);
    int duringPowerOn = 0;
    for (int i = 0; i < 3; ++i) {
        usleep(i == 0 ? 300000 : 1050000);
        duringPowerOn += !PowerOnDone();
        input_.Hold(XK_5, 150);
    }
    // The board start alone takes two seconds: the first press at least
    // came before power-on was over.
    EXPECT_GE(duringPowerOn, 1) << Log();
    WaitForPowerOn(game);
    LetFramesPass(kSecond / 2);
    for (int i = 0; i < 3; ++i) {
        input_.Hold(XK_5, 0);
        LetFramesPass(kSecond / 3);
    }
    LetFramesPass(kSecond / 2);
    input_.Hold(XK_0, 0);
    WaitForExit(game);
    EXPECT_TRUE(testkit::FileExists(dirs_.Root() + "/tmp/dizereve/test"));

    AmSysDataCreditRecord record{};
    ASSERT_TRUE(ReadCreditRecord(&record)) << Log();
    EXPECT_EQ(record.bookkeeping.totalCoins, 6u) << Log();
    EXPECT_EQ(record.bookkeeping.coin[0], 6u);
    std::printf("coins counted: %u, %d of the power-on presses before power-on ended\n", record.bookkeeping.totalCoins,
                duringPowerOn);
}

// Coins and START leave the attract for the game flow, whose opening scene
// builds its stage (the play root goes on without the banks this data tree
// lacks) and reaches the match start, which releases the stage; its start
// banner waits for the HUD bank this tree lacks, so the fight waits in game
// main state 11.
TEST_F(GameEndToEndTest, CoinsAndStartBuildTheOpeningScene) {
    ASSERT_TRUE(testkit::WriteFile(dirs_.Nvram() + "/board.def",
                                   "BOARD ( SYSTEM_ROOT = \"" + dirs_.Root() +
                                       "\", DIP_SWITCHES = 96, TEST_TRACE = 1, TEST_FRAME_CLOCK = 1 ),\n"));
    // The warning screen has been shown before (its bank is not in this tree).
    std::error_code error;
    std::filesystem::create_directories(dirs_.Root() + "/var/tmp", error);
    ASSERT_TRUE(testkit::WriteFile(dirs_.Root() + "/var/tmp/warning", ""));
    // The trace names the attract's root scene.
    ASSERT_TRUE(testkit::WriteFile(dirs_.Nvram() + "/board.def",
                                   "BOARD ( SYSTEM_ROOT = \"" + dirs_.Root() +
                                       "\", DIP_SWITCHES = 96, TEST_TRACE = 1, TEST_FRAME_CLOCK = 1 ),\n"));
    testkit::ChildProcess game;
    StartGame(&game);
    WaitForPowerOn(game);
    size_t at = 0;
    ASSERT_TRUE(WaitForText("trace root scene 3\n", 60 * kSecond, &at)) << Log();
    for (int i = 0; i < 3; ++i) PressKey(XK_5);
    PressKey(XK_Return);
    EXPECT_TRUE(WaitForText("trace game main 11\n", 90 * kSecond, &at)) << Log();
    EXPECT_EQ(Log().find("match start (TMatchStartTask)"), std::string::npos) << Log();
    // The game control holds the screen frame, the play root its zoom
    // controllers and environment tasks.
    for (const char* built :
         {"HUD widget task (THudWidgetTask)", "zoom target controllers (TZoomCtrl)", "stage environment tasks"})
        EXPECT_EQ(Log().find(built), std::string::npos) << built;
    // The background built its stage: the play root loads the placement
    // file only after that (this data tree has none to give).
    EXPECT_NE(Log().find("[CEntityLoader]"), std::string::npos) << Log();
    ASSERT_TRUE(game.Signal(SIGTERM));
    WaitForExit(game);
    AmSysDataCreditRecord record{};
    ASSERT_TRUE(ReadCreditRecord(&record)) << Log();
    EXPECT_EQ(record.bookkeeping.totalCoins, 3u) << Log();
}

// With the sample banks and the trace on, power-on reaches the attract's
// logo; a coin changes the credit count and jumps to the title; START (the
// Return key) requests the game flow's root scene.
TEST_F(GameEndToEndTest, PowerOnShowsTheLogoACoinTheTitleAndStartTheGame) {
    ASSERT_TRUE(ToolMakeSampleBanks(dirs_.Fs()));
    ASSERT_TRUE(testkit::WriteFile(dirs_.Nvram() + "/board.def",
                                   "BOARD ( SYSTEM_ROOT = \"" + dirs_.Root() +
                                       "\", DIP_SWITCHES = 96, TEST_TRACE = 1, TEST_FRAME_CLOCK = 1 ),\n"));
    std::error_code error;
    std::filesystem::create_directories(dirs_.Root() + "/var/tmp", error);
    ASSERT_TRUE(testkit::WriteFile(dirs_.Root() + "/var/tmp/warning", ""));
    testkit::ChildProcess game;
    StartGame(&game);
    WaitForPowerOn(game);
    // Each line after the one before it.
    size_t at = 0;
    auto waitFor = [&](const std::string& text, long seconds) { return WaitForText(text, seconds * kSecond, &at); };
    ASSERT_TRUE(waitFor("trace attract scene 0\n", 60)) << Log();
    EXPECT_EQ(Log().find("trace attract credits"), std::string::npos) << Log();
    PressKey(XK_5);
    ASSERT_TRUE(waitFor("trace attract credits 1\n", 20)) << Log();
    ASSERT_TRUE(waitFor("trace attract scene 2\n", 20)) << Log();
    PressKey(XK_Return);
    EXPECT_TRUE(waitFor("trace root scene 4\n", 20)) << Log();
    ASSERT_TRUE(game.Signal(SIGTERM));
    WaitForExit(game);
    AmSysDataCreditRecord record{};
    ASSERT_TRUE(ReadCreditRecord(&record)) << Log();
    EXPECT_EQ(record.bookkeeping.totalCoins, 1u) << Log();
}

// With the sample banks the opening scene's match start runs to its end:
// the held stage is released, the start banner plays and the fight begins
// (game main state 12) with the stage timer running.
TEST_F(GameEndToEndTest, WithTheSampleBanksTheOpeningSceneReachesItsFight) {
    ASSERT_TRUE(ToolMakeSampleBanks(dirs_.Fs()));
    ASSERT_TRUE(testkit::WriteFile(dirs_.Nvram() + "/board.def",
                                   "BOARD ( SYSTEM_ROOT = \"" + dirs_.Root() +
                                       "\", DIP_SWITCHES = 96, TEST_TRACE = 1, TEST_FRAME_CLOCK = 1 ),\n"));
    std::error_code error;
    std::filesystem::create_directories(dirs_.Root() + "/var/tmp", error);
    ASSERT_TRUE(testkit::WriteFile(dirs_.Root() + "/var/tmp/warning", ""));
    testkit::ChildProcess game;
    StartGame(&game);
    WaitForPowerOn(game);
    size_t at = 0;
    auto waitFor = [&](const std::string& text, long seconds) { return WaitForText(text, seconds * kSecond, &at); };
    ASSERT_TRUE(waitFor("trace attract scene 0\n", 60)) << Log();
    PressKey(XK_5);
    ASSERT_TRUE(waitFor("trace attract scene 2\n", 20)) << Log();
    PressKey(XK_Return);
    ASSERT_TRUE(waitFor("trace game main 7\n", 90)) << Log();
    ASSERT_TRUE(waitFor("trace game main 11\n", 20)) << Log();
    EXPECT_TRUE(waitFor("trace game main 12\n", 60)) << Log();
    ASSERT_TRUE(game.Signal(SIGTERM));
    WaitForExit(game);
}

// A character status file cut to 100 bytes stops start-up for good, and the
// screen says why instead of a bare start screen: under the power-on text
// the stop, then a line from the left edge with the file's reason (its real
// size, as the log has it).
TEST_F(GameEndToEndTest, ACutCharacterFileStopsStartUpWithItsReasonOnTheScreen) {
    std::string bytes;
    ASSERT_TRUE(testkit::ReadFile(dirs_.Fs() + "/csd_bin/csd.bin", &bytes));
    ASSERT_TRUE(testkit::WriteFile(dirs_.Fs() + "/csd_bin/csd.bin", bytes.substr(0, 100)));
    testkit::ChildProcess game;
    StartGame(&game, testkit::Picture::kDrawn);
    const std::string reason = "csd.bin: 100 bytes, the character status data needs 78648; not loaded";
    size_t at = 0;
    ASSERT_TRUE(WaitForText(reason, 30 * kSecond, &at)) << Log();
    // The text bands of the screen: runs of rows with white pixels, each
    // with its leftmost and rightmost white pixel.
    struct Band {
        int top, bottom, left, right;
    };
    std::vector<Band> bands;
    WaitFrames(
        [&] {
            std::vector<uint32_t> rgb;
            if (!input_.Snapshot(&rgb)) return false;
            const int width = input_.Width(), height = input_.Height();
            bands.clear();
            bool inBand = false;
            for (int y = 0; y < height; ++y) {
                int left = width, right = -1;
                for (int x = 0; x < width; ++x) {
                    if (rgb[size_t(y) * width + x] != 0xFFFFFFu) continue;
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
                if (right < 0) {
                    inBand = false;
                    continue;
                }
                if (!inBand) bands.push_back({y, y, left, right});
                Band& band = bands.back();
                band.bottom = y;
                band.left = std::min(band.left, left);
                band.right = std::max(band.right, right);
                inBand = true;
            }
            return bands.size() >= 3;
        },
        10 * kSecond);
    ASSERT_EQ(bands.size(), 3u) << Log();
    // The stop starts where the power-on text starts; the reason from near
    // the left edge, across most of the screen.
    EXPECT_NEAR(bands[1].left, bands[0].left, 2);
    EXPECT_LT(bands[2].left, bands[0].left / 4);
    EXPECT_GT(bands[2].right - bands[2].left, input_.Width() * 3 / 4);
    EXPECT_FALSE(PowerOnDone()) << Log();
    EXPECT_TRUE(game.IsRunning()) << Log();
    ASSERT_TRUE(game.Signal(SIGTERM));
    WaitForExit(game);
}

TEST_F(GameEndToEndTest, ANarrowScreenInTheDefaultRegionFailsTheStatusCheck) {
    // DIP byte 0: 640x480, which a board in region JP refuses (code 3); the
    // root scene switches to the JVS error scene.
    ASSERT_TRUE(testkit::WriteFile(
        dirs_.Nvram() + "/board.def",
        "BOARD ( SYSTEM_ROOT = \"" + dirs_.Root() + "\", DIP_SWITCHES = 0, TEST_FRAME_CLOCK = 1 ),\n"));
    testkit::ChildProcess game;
    ASSERT_TRUE(game.Start(testkit::GameExecutable(), {}, dirs_.Run(), {}, dirs_.Base() + "/game.log"));
    size_t at = 0;
    EXPECT_TRUE(WaitForText("JVS_ERROR", 30 * kSecond, &at)) << Log();
    ASSERT_TRUE(game.Signal(SIGTERM));
    int status = -1;
    ASSERT_TRUE(game.WaitToEnd(&status)) << Log();
    EXPECT_EQ(status, 0) << Log();
}

}  // namespace
