// Legs of the cabinet cycle, each on the real game with the sample banks
// under its own Xvfb: inputs through XTest at the game's window, progress
// read from the trace lines on standard error and from window pixels at the
// places where the sample banks draw, the board's records from the SRAM and
// EEPROM images after the game has ended. Every step and every pause is
// counted in the game's frames (its clock lines), never in seconds of the
// machine, so that a loaded machine gives the same verdict; the test's
// ctest timeout is the only wall clock. A leg that sticks names its step
// and shows the last trace lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iterator>
#include <ostream>
#include <sstream>
#include <string>
#include <type_traits>
#include <unistd.h>
#include <vector>

#include "board/am_backup.h"
#include "board/am_sysdata.h"
#include "game/bank/data_bank.h"
#include "game/flow/game_outline.h"
#include "game/flow/select_scenes.h"
#include "game/machine/backup_mgr.h"
#include "game/screens/ranking_pages.h"
#include "tools/area_blob_writer.h"
#include "tests/support/backup_board.h"
#include "tests/support/process.h"
#include "tests/support/temp_dirs.h"
#include "tools/csd_writer.h"
#include "tools/sample_attract_banks.h"
#include "tools/sample_stage_banks.h"
#include "tools/movie_writer.h"
#include "tools/sample_placements.h"
#include "tools/sample_banks.h"
#include "tools/sample_hud_banks.h"
#include "tools/sample_screen_banks.h"
#include "tools/sample_select_banks.h"

// X11 last: its macros clash with the names above.
#include "tests/support/build_paths.h"
#include "tests/support/cabinet_input.h"
#include "tests/support/ocr.h"
#include <X11/keysym.h>

namespace {

// A second of the game's time, in its frames: the steps' limits and the
// pauses are counted in them.
constexpr long kSecond = testkit::kGameSecond;

// Places on the 1280 x 768 game screen where the sample banks draw.
// Inside player 0's life gauge bar, near its left end (the bar shrinks
// towards it).
constexpr int kLifeGaugePlace[2] = {100, 8};
// Inside the game-over banner, a HUD quad at the screen's origin; no
// continue digit there is white.
constexpr int kGameOverBannerPlace[2] = {40, 24};
// Inside the grade tile of a category page's third row, off its letter (a
// total page has no grades): the tile shows its anchor's colour.
constexpr int kCategoryGradePlace[2] = {static_cast<int>(kSampleRankingGradeX) - 14,
                                        static_cast<int>(kSampleRankingRowY[2]) - 14};
// The middle of the player select's sixth portrait; at the practice select
// it lies in the story's half.
constexpr int kSixthPortraitPlace[2] = {832, 634};
// The ranking page that the sixth portrait's character opens on.
constexpr int kSixthPortraitRankingPage = 6;
// The middle of the player select's fourth portrait: its character's story
// takes route 3 (the one with the mid-stage ship event); it lies in the
// practice's half of the practice select.
constexpr int kFourthPortraitPlace[2] = {576, 634};

constexpr uint32_t Rgb(uint8_t r, uint8_t g, uint8_t b) {
    return static_cast<uint32_t>(r) << 16 | static_cast<uint32_t>(g) << 8 | b;
}
constexpr uint32_t Rgb(const uint8_t (&rgb)[3]) { return Rgb(rgb[0], rgb[1], rgb[2]); }

std::string Hex(uint32_t rgb) {
    char text[16];
    std::snprintf(text, sizeof text, "%06x", rgb);
    return text;
}

// The continue's countdown digit d is scene 10 - d of its bank, a panel of
// its item's colour with the digit on it, each in the same place; a point of
// the panel's ground beside the digit.
void ContinueDigitPlace(int digit, int* x, int* y) {
    (void)digit;
    *x = kSampleContinueDigitRect[0] + 6;
    *y = kSampleContinueDigitRect[1] + 6;
}
uint32_t ContinueDigitRgb(int digit) {
    const int item = 10 - digit;
    return Rgb(ToolSampleItemRed(item), ToolSampleItemGreen(item), ToolSampleItemBlue(item));
}

class CabinetLegTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(ToolMakeSampleCsd(dirs_.Fs()));
        ASSERT_TRUE(ToolMakeSampleBanks(dirs_.Fs()));
        // A repeatable run with the trace on and the scene time cut short.
        ASSERT_TRUE(testkit::WriteFile(
            dirs_.Nvram() + "/board.def",
            "BOARD ( SYSTEM_ROOT = \"" + dirs_.Root() +
                "\", DIP_SWITCHES = 96, TEST_TRACE = 1, TEST_FRAME_CLOCK = 1, TEST_STEADY_STEP = 1, " + LeashKey() +
                ", TEST_SEED = 7, TEST_TIME_CAP = 10 ),\n"));
        // The warning screen has been shown before.
        std::error_code error;
        std::filesystem::create_directories(dirs_.Root() + "/var/tmp", error);
        ASSERT_TRUE(testkit::WriteFile(dirs_.Root() + "/var/tmp/warning", ""));
    }
    void TearDown() override {
        if (game_.IsRunning()) {
            game_.Signal(SIGTERM);
            int status = -1;
            game_.WaitToEnd(&status);
        }
    }

    const std::string& Log() const { return log_.Text(); }

    // The last trace lines, for the message of a step that stuck.
    std::string LastTraceLines(size_t count = 12) const { return testkit::LastTraceLines(Log(), count); }

    std::string Stuck(const std::string& step) const {
        return "the leg stuck at: " + step + "\nlast trace lines:\n" + LastTraceLines();
    }

    // The game's clock: its time in frames, as the leg follows it: each look
    // moves the game's leash on (testkit::FollowGameClock), so that the
    // leg's own loops, which act on what they have read, keep the game
    // within a few frames of it.
    long Frame() const { return testkit::FollowGameClock(dirs_.Base() + "/game.log"); }
    // The board.def entry that keeps the game within a few frames of what
    // the leg has read (testkit::FrameLeashKey).
    std::string LeashKey() const { return testkit::FrameLeashKey(dirs_.Base() + "/game.log"); }
    // Waits until `done` holds for at most `frames` of the game's clock;
    // `act` runs between the looks. Gives up before the test's ctest
    // timeout, so that the leg fails with its own message.
    bool WaitFrames(const std::function<bool()>& done, long frames, const std::function<void()>& act = nullptr) {
        return testkit::WaitFrames(done, dirs_.Base() + "/game.log", frames, act, [this] { return game_.IsRunning(); });
    }
    // Lets the game run on for `frames` (a screen's fade, a pause between
    // shots).
    void LetFramesPass(long frames) {
        const long from = Frame();
        WaitFrames([&] { return from >= 0 && Frame() - from >= frames; }, -1);
    }
    // Waits for a trace line after the one found before, for at most
    // `frames` of the game's clock; `act` runs between the looks (a press
    // repeated until the game moves on).
    bool WaitFor(const std::string& line, long frames, const std::function<void()>& act = nullptr) {
        const std::string text = "trace " + line + "\n";
        return WaitFrames(
            [&] {
                const size_t found = Log().find(text, at_);
                if (found != std::string::npos) at_ = found + text.size();
                return found != std::string::npos;
            },
            frames, act);
    }
    // Power-on to the attract's first scene (or another trace line of its
    // end), however long it takes while the game moves on (its trace lines).
    bool ThroughPowerOn(const std::string& line = "attract scene 0") {
        const std::string text = "trace " + line + "\n";
        const auto found = [this, &text] {
            const size_t at = Log().find(text, at_);
            if (at != std::string::npos) at_ = at + text.size();
            return at != std::string::npos;
        };
        return testkit::WaitWhileMoving(found, dirs_.Base() + "/game.log", testkit::kGameStallMs,
                                        testkit::kGameProgressCeilingMs, [this] { return game_.IsRunning(); });
    }

    // GAME_EXECUTABLE_OVERRIDE, when set, names another build of the game
    // (a sanitizer build for a run by hand). A leg that reads the screen's
    // pixels starts the game with its picture drawn; the others go by its
    // trace lines alone (testkit::Picture).
    void StartGame(testkit::Picture picture = testkit::Picture::kUnread) {
        const char* override = std::getenv("GAME_EXECUTABLE_OVERRIDE");
        const std::string executable = override && *override ? override : testkit::GameExecutable();
        log_.Restart();
        ASSERT_TRUE(game_.Start(executable, {}, dirs_.Run(), testkit::PictureEnv(picture), dirs_.Base() + "/game.log"));
        input_.ExpectPicture(picture);
        ASSERT_TRUE(input_.Open("", -1, [this] { return game_.IsRunning(); })) << Log();
        input_.FollowClock([this] { return Frame(); });
    }

    void PressKey(KeySym symbol) { input_.Press(symbol); }
    void Shoot(int x, int y) { input_.Shoot(x, y); }
    // A shot with the pedal held down; every sixth a reload, shot off the
    // screen with the pedal let go.
    void ShootHoldingCover(int x, int y, int* shots) {
        Shoot(x, y);
        if (++*shots % 6 == 0) input_.ReloadInCover(XK_x);
    }
    // A target outside the window cannot be shot: the gun points at the
    // middle of the screen instead, which brings the fighter out of cover
    // so that its camera turns to the opponent again (a gun off the screen
    // keeps it behind cover, where the camera holds its last target). True
    // when (x, y) is in the window.
    bool LookOutFor(int x, int y) {
        if (x >= 0 && y >= 0 && x < Width() && y < Height()) return true;
        input_.PointAt(Width() / 2, Height() / 2);
        NextLook();
        return false;
    }
    // The pause between two looks at the trace lines: a few frames, so
    // that a new aim line has come (one every third frame).
    static constexpr long kLookFrames = 6;
    void NextLook() { LetFramesPass(kLookFrames); }
    int Width() const { return input_.Width(); }
    int Height() const { return input_.Height(); }

    // Power-on to the attract, three coins, START; the opening tutorial
    // reaches its fight and START skips it to the mode select.
    // Power-on to the attract, three coins and START into the game flow
    // (the opening tutorial comes first).
    void CoinsAndStart() {
        ASSERT_TRUE(ThroughPowerOn()) << Stuck("power-on to the attract's first scene");
        for (int i = 0; i < 3; ++i) PressKey(XK_5);
        ASSERT_TRUE(WaitFor("attract credits 3", 20 * kSecond)) << Stuck("three coins counted as credits");
        PressKey(XK_Return);
        ASSERT_TRUE(WaitFor("root scene 4", 20 * kSecond)) << Stuck("START into the game flow");
    }

    void CoinsStartAndSkipTheTutorial() {
        ASSERT_NO_FATAL_FAILURE(CoinsAndStart());
        ASSERT_TRUE(WaitFor("game main 12", 90 * kSecond)) << Stuck("the opening tutorial's fight");
        ASSERT_TRUE(WaitFor("game ctrl 3", 60 * kSecond, [&] { PressKey(XK_Return); }))
            << Stuck("START skipping the tutorial to the mode select");
    }

    // The words of a place of the game screen (x, y, w, h in 1280 x 768
    // pixels) as tesseract reads them, normalised; the pointer (and with it
    // the sight) is moved off the place first, or off the screen.
    std::string ReadWords(const int32_t (&rect)[4], bool gunOffScreen = false) {
        if (gunOffScreen)
            input_.PointAt(Width() / 2, Height() + 40);
        else
            input_.PointAt(ScreenX(1270), ScreenY(760));
        LetFramesPass(kSecond / 3);
        std::vector<uint32_t> rgb;
        std::string text;
        if (!input_.Snapshot(&rgb)) return "(no snapshot)";
        testkit::OcrOptions options;
        options.scale = 2;
        testkit::OcrRegion(rgb, Width(), ScreenX(rect[0]), ScreenY(rect[1]), ScreenX(rect[2]), ScreenY(rect[3]),
                           options, &text);
        return testkit::OcrNormalize(text);
    }

    // The mode select reads as its choices: VERSUS on the left, STORY on the right.
    void CheckTheModeSelectReads() {
        std::string left, right;
        for (int i = 0; i < 3 && (left.find("VERSUS") == std::string::npos || right.find("STORY") == std::string::npos);
             ++i) {
            left = ReadWords(kSampleModePanelRect[0]);
            right = ReadWords(kSampleModePanelRect[1]);
        }
        EXPECT_NE(left.find("VERSUS"), std::string::npos) << "the left panel read \"" << left << "\"";
        EXPECT_NE(right.find("STORY"), std::string::npos) << "the right panel read \"" << right << "\"";
    }

    // The right half of the mode select is the story; then the player
    // select takes the character under the cursor.
    void ChooseStory() {
        ASSERT_TRUE(WaitFor("game ctrl 5", 40 * kSecond, [&] { Shoot(Width() * 3 / 4, Height() / 2); }))
            << Stuck("the story chosen at the mode select");
        ASSERT_TRUE(WaitFor("game ctrl 6", 20 * kSecond)) << Stuck("the player select");
    }

    // The right half of the practice select is the story: its outline,
    // which START ends, then the first scene's fight. The shots go to (x, y)
    // when given (a portrait in the story's half picks its character first).
    void StoryToItsFirstFight(int x = -1, int y = -1) {
        ChooseStory();
        if (x < 0) x = Width() * 5 / 6, y = Height() / 2;
        ASSERT_TRUE(WaitFor("game ctrl 12", 60 * kSecond, [&] { Shoot(x, y); }))
            << Stuck("the story chosen at the practice select");
        ASSERT_TRUE(WaitFor("game ctrl 14", 60 * kSecond, [&] { PressKey(XK_Return); }))
            << Stuck("START ending the outline");
        ASSERT_TRUE(WaitFor("game main 12", 60 * kSecond)) << Stuck("the story scene's fight");
    }

    // With the cut time limit the scene is lost by time-up; the first loss
    // costs the mission points the retry needs, the second one offers the
    // continue.
    void LoseByTimeUpUntilTheContinue() {
        ASSERT_TRUE(WaitFor("game main 22", 60 * kSecond)) << Stuck("the first scene lost by time-up");
        ASSERT_TRUE(WaitFor("game main 1", 30 * kSecond)) << Stuck("the scene played again");
        ASSERT_TRUE(WaitFor("game main 12", 60 * kSecond)) << Stuck("the second try's fight");
        ASSERT_TRUE(WaitFor("game main 22", 60 * kSecond)) << Stuck("the second try lost by time-up");
        ASSERT_TRUE(WaitFor("game main 17", 10 * kSecond)) << Stuck("the continue offered");
    }

    // A window pixel at a place of the game screen, as 0xRRGGBB;
    // 0xFF000000 when it cannot be read.
    uint32_t ScreenPixel(int x, int y) {
        uint32_t rgb = 0;
        return input_.Pixel(ScreenX(x), ScreenY(y), &rgb) ? rgb : 0xFF000000u;
    }
    int ScreenX(int x) const { return testkit::GameToWindow(x, Width(), 1280); }
    int ScreenY(int y) const { return testkit::GameToWindow(y, Height(), 768); }

    // Waits until the place shows the colour, for at most `frames`; `seen`
    // is the last one read.
    bool WaitForPixel(const int (&place)[2], uint32_t rgb, long frames, uint32_t* seen) {
        return WaitFrames(
            [&] {
                *seen = ScreenPixel(place[0], place[1]);
                return *seen == rgb;
            },
            frames);
    }

    // Player 0's life gauge shows in the fight, its bar in the gauge's colour.
    void CheckTheLifeGauge() {
        uint32_t seen = 0;
        EXPECT_TRUE(WaitForPixel(kLifeGaugePlace, Rgb(kSampleLifeRgb), 10 * kSecond, &seen))
            << Stuck("player 0's life gauge in the fight") << "last colour " << Hex(seen);
    }

    // The continue counts down: digit 9 at its place, later digit 7 at its
    // own; the game-over banner's place is not yet white.
    void CheckTheContinueCountdown() {
        int x9 = 0, y9 = 0, x7 = 0, y7 = 0;
        ContinueDigitPlace(9, &x9, &y9);
        ContinueDigitPlace(7, &x7, &y7);
        // The frames at which each digit was first seen.
        long first9 = -1, first7 = -1;
        uint32_t banner = 0;
        WaitFrames(
            [&] {
                const long now = Frame();
                if (first9 < 0 && ScreenPixel(x9, y9) == ContinueDigitRgb(9)) {
                    first9 = now;
                    banner = ScreenPixel(kGameOverBannerPlace[0], kGameOverBannerPlace[1]);
                }
                if (ScreenPixel(x7, y7) == ContinueDigitRgb(7)) first7 = now;
                return first7 >= 0;
            },
            20 * kSecond);
        EXPECT_GE(first9, 0) << Stuck("the continue's digit 9");
        const std::string title = ReadWords(kSampleContinueTitleRect);
        EXPECT_NE(title.find("CONTINUE"), std::string::npos) << "the continue's title read \"" << title << "\"";
        EXPECT_GT(first7, first9) << Stuck("the continue's digit 7 after 9");
        EXPECT_NE(banner, Rgb(kSampleHudRgb)) << Stuck("no banner over the continue");
    }

    // The game-over banner shows at the HUD's origin.
    void CheckTheGameOverBanner() {
        uint32_t seen = 0;
        EXPECT_TRUE(WaitForPixel(kGameOverBannerPlace, Rgb(kSampleHudRgb), 10 * kSecond, &seen))
            << Stuck("the game-over banner") << "last colour " << Hex(seen);
    }

    // A category page of the ranking is up: its third row's grade anchor.
    void CheckACategoryPage() {
        const int anchor = Ranking::LayoutFor(0)->gradeAnchor[2];
        uint32_t seen = 0;
        EXPECT_TRUE(WaitForPixel(kCategoryGradePlace, Rgb(ToolSampleQuadRed(anchor), kSampleQuadGreen, kSampleQuadBlue),
                                 10 * kSecond, &seen))
            << Stuck("a category page's row on the ranking") << "last colour " << Hex(seen);
    }

    void EndGameAndCheckCredits(int coins) {
        ASSERT_TRUE(game_.Signal(SIGTERM));
        int status = -1;
        ASSERT_TRUE(game_.WaitToEnd(&status)) << LastTraceLines();
        EXPECT_EQ(status, 0) << LastTraceLines();
        backuptest::BackupBoard board(dirs_.Nvram());
        ASSERT_TRUE(board.Ready());
        backuptest::Image image(256);
        ASSERT_EQ(amBackupRecordReadDupStrict(amSysDataRecordTable[AM_SYSDATA_RECORD_CREDIT], image.data()), 0);
        AmSysDataCreditRecord record{};
        std::memcpy(&record, image.data(), sizeof record);
        EXPECT_EQ(record.bookkeeping.totalCoins, static_cast<uint32_t>(coins));
        EXPECT_GE(record.bookkeeping.totalCredits, 1u);
        CheckTheSettingsRecord(board);
    }

    // The operator settings on the EEPROM: made for the blank board at
    // power-on (region JP, the defaults), both copies whole and alike.
    void CheckTheSettingsRecord(backuptest::BackupBoard& board) {
        const AmBackupRecord pair[2] = {
            {&amBackupEepromDevice, BACKUP_SETTINGS_ADDRESS, sizeof(BackupSettings), 1, 1, {'T', 'Q', 'X', 'Z'}},
            {&amBackupEepromDevice, BACKUP_SETTINGS_MIRROR, sizeof(BackupSettings), 1, 1, {'T', 'Q', 'X', 'Z'}}};
        backuptest::Image image(sizeof(BackupSettings));
        ASSERT_EQ(amBackupRecordReadDupStrict(pair, image.data()), 0) << "the settings record on the EEPROM";
        BackupSettings settings{};
        std::memcpy(&settings, image.data(), sizeof settings);
        EXPECT_EQ(settings.region, 0);
        EXPECT_EQ(settings.communication, 0);
        EXPECT_EQ(settings.storyDifficulty, 2);
        EXPECT_EQ(settings.matchCount, 2);
        EXPECT_EQ(settings.initialMissionPoint, 2);
        EXPECT_EQ(settings.maxMissionPoint, 3);
        EXPECT_EQ(settings.operationMode, 0);
        EXPECT_EQ(board.Bytes(&amBackupEepromDevice, BACKUP_SETTINGS_MIRROR, sizeof(BackupSettings)),
                  board.Bytes(&amBackupEepromDevice, BACKUP_SETTINGS_ADDRESS, sizeof(BackupSettings)));
    }

    // The camera phase of a view from its last trace line (-1 without one).
    int LastCameraPhase(int view) const {
        const std::string text = "trace view " + std::to_string(view) + " camera phase ";
        const std::string log = Log();
        const size_t at = log.rfind(text);
        return at == std::string::npos ? -1 : std::atoi(log.c_str() + at + text.size());
    }

    // With CABINET_SNAPSHOT_DIR set (a run by hand), the window as
    // <dir>/<name>.ppm, for a person to look at.
    void SaveSnapshot(const std::string& name) {
        const char* dir = std::getenv("CABINET_SNAPSHOT_DIR");
        if (dir && *dir) SaveSnapshotTo(std::string(dir) + "/" + name + ".ppm");
    }

    // A place of the game screen moved by (dx, dy), as a rect.
    static void MovedRect(const int32_t (&rect)[4], int32_t dx, int32_t dy, int32_t (&out)[4]) {
        out[0] = rect[0] + dx;
        out[1] = rect[1] + dy;
        out[2] = rect[2];
        out[3] = rect[3];
    }

    // The board settings again with another scene time cap, before the game
    // starts (a leg that has to play a scene out). On the real clock the
    // game keeps its own frame-time rule (a slow frame advances it by up to
    // four frames) and runs off the leash. A fixed step (above 0) advances
    // every frame by that many frames, as a slow cabinet's clock does, on
    // the leash.
    void RewriteBoardDefWithTimeCap(int seconds, bool realClock = false, const std::string& fixedStep = "") {
        const std::string pacing = realClock           ? ""
                                   : fixedStep.empty() ? "TEST_STEADY_STEP = 1, " + LeashKey() + ", "
                                                       : "TEST_FIXED_STEP = " + fixedStep + ", " + LeashKey() + ", ";
        ASSERT_TRUE(testkit::WriteFile(dirs_.Nvram() + "/board.def",
                                       "BOARD ( SYSTEM_ROOT = \"" + dirs_.Root() +
                                           "\", DIP_SWITCHES = 96, TEST_TRACE = 1, TEST_FRAME_CLOCK = 1, " + pacing +
                                           "TEST_SEED = 7, TEST_TIME_CAP = " + std::to_string(seconds) + " ),\n"));
    }

    // The opponent's life from a trace line after the last step found, or
    // 1 while none says it is gone.
    bool OpponentDown() const {
        const std::string text = "trace fighter 1 life ";
        const std::string log = Log();
        for (size_t at = log.find(text, at_); at != std::string::npos; at = log.find(text, at + 1)) {
            if (std::atoi(log.c_str() + at + text.size()) <= 0) return true;
        }
        return false;
    }

    // Shoots at the opponent's body where the game's camera shows it (the
    // aim trace line), out of cover with the right pedal held, a trigger
    // pull off the screen reloading after each magazine; before the first
    // aim line it waits. True once the opponent's life has run out. The
    // capped scene time can run out first (the opponent's cover and its aim
    // leave few openings, more so on a loaded machine): the lost scene is
    // played again one level easier, and when the continue comes a
    // customer's coin and START pay it, counted in `coins_`. `shooting_`
    // tells how it went, with the hits counted from the life lines. Gives
    // up after `frames` of the game's clock.
    bool ShootTheOpponentDown(long frames) {
        const long end = Frame() + frames;
        const size_t from = at_;
        int shots = 0, empty = 0, continues = 0;
        size_t continueSeen = at_;
        input_.KeyDown(XK_x);
        while (Frame() < end && game_.IsRunning() && testkit::TestTimeLeftMs() > 0) {
            shooting_ = std::to_string(shots) + " shots, " + std::to_string(LifeLines(1, from)) + " hits, " +
                        std::to_string(LifeLines(0, from)) + " taken, " + std::to_string(empty) +
                        " looks with no aim line, " + std::to_string(continues) + " continues\n";
            if (OpponentDown()) break;
            const size_t offered = Log().find("trace game main 17\n", continueSeen);
            if (offered != std::string::npos) {
                continueSeen = offered + 1;
                input_.KeyUp(XK_x);
                PressKey(XK_5);
                ++coins_;
                ++continues;
                WaitFrames([&] { return Log().find("trace game main 24\n", offered) != std::string::npos; },
                           10 * kSecond, [&] { PressKey(XK_Return); });
                input_.KeyDown(XK_x);
                continue;
            }
            int x = 0, y = 0;
            if (!AimAt(1, &x, &y)) {
                ++empty;
                NextLook();
                continue;
            }
            if (!LookOutFor(x, y)) continue;
            ShootHoldingCover(x, y, &shots);
        }
        input_.KeyUp(XK_x);
        std::printf("%s", shooting_.c_str());
        return OpponentDown();
    }

    // The game's log holds the message exactly once.
    void ExpectSaidOnce(const std::string& message, const std::string& what) {
        const std::string log = Log();
        const size_t first = log.find(message);
        EXPECT_NE(first, std::string::npos) << Stuck(what);
        EXPECT_EQ(log.find(message, first + 1), std::string::npos) << what << " more than once";
    }

    // The last place at which the game's own camera shows a fighter's body
    // point ("trace fighter P aim X Y"), in window pixels. False before the
    // first such line.
    bool AimAt(int player, int* x, int* y) const {
        const std::string text = "trace fighter " + std::to_string(player) + " aim ";
        const std::string log = Log();
        const size_t at = log.rfind(text);
        if (at == std::string::npos || at < at_) return false;
        int gx = 0, gy = 0;
        if (std::sscanf(log.c_str() + at + text.size(), "%d %d", &gx, &gy) != 2) return false;
        *x = ScreenX(gx);
        *y = ScreenY(gy);
        return true;
    }

    // The middle of the tutorial wall as the window shows it: the pixels of
    // its brick red or of the darker red it takes once damaged (drawn
    // unlit), their median point.
    bool WallInThePicture(int* x, int* y) {
        std::vector<uint32_t> rgb;
        if (!input_.Snapshot(&rgb) || rgb.size() != static_cast<size_t>(Width()) * Height()) return false;
        std::vector<int> xs, ys;
        for (int py = 0; py < Height(); ++py)
            for (int px = 0; px < Width(); ++px) {
                const uint32_t p = rgb[static_cast<size_t>(py) * Width() + px];
                for (const uint8_t* c : {kToolTutorialWallRgb, kToolTutorialWallDamagedRgb})
                    if ((p >> 16 & 0xFF) == c[0] && (p >> 8 & 0xFF) == c[1] && (p & 0xFF) == c[2])
                        xs.push_back(px), ys.push_back(py);
            }
        if (xs.size() < 20) return false;
        std::nth_element(xs.begin(), xs.begin() + xs.size() / 2, xs.end());
        std::nth_element(ys.begin(), ys.begin() + ys.size() / 2, ys.end());
        *x = xs[xs.size() / 2];
        *y = ys[ys.size() / 2];
        return true;
    }

    // The last place at which the game's own camera shows a named point of
    // a fighter ("trace fighter P <word> X Y"), in window pixels.
    bool PointOf(int player, const std::string& word, int* x, int* y) const {
        const std::string text = "trace fighter " + std::to_string(player) + " " + word + " ";
        const std::string log = Log();
        const size_t at = log.rfind(text);
        if (at == std::string::npos || at < at_) return false;
        int gx = 0, gy = 0;
        if (std::sscanf(log.c_str() + at + text.size(), "%d %d", &gx, &gy) != 2) return false;
        *x = ScreenX(gx);
        *y = ScreenY(gy);
        return true;
    }

    // The share of the window's pixels that are black (channel sum under
    // 24); -1 when the window cannot be read.
    double BlackShare() {
        std::vector<uint32_t> rgb;
        if (!input_.Snapshot(&rgb) || rgb.empty()) return -1.0;
        size_t black = 0;
        for (uint32_t p : rgb) black += (p >> 16 & 0xFF) + (p >> 8 & 0xFF) + (p & 0xFF) < 24 ? 1 : 0;
        return static_cast<double>(black) / static_cast<double>(rgb.size());
    }

    // The window as a binary PPM file.
    void SaveSnapshotTo(const std::string& path) {
        std::vector<uint32_t> rgb;
        if (!input_.Snapshot(&rgb) || rgb.size() != static_cast<size_t>(Width()) * Height()) return;
        std::string bytes = "P6\n" + std::to_string(Width()) + " " + std::to_string(Height()) + "\n255\n";
        for (uint32_t p : rgb) {
            bytes += static_cast<char>(p >> 16 & 0xFF);
            bytes += static_cast<char>(p >> 8 & 0xFF);
            bytes += static_cast<char>(p & 0xFF);
        }
        testkit::WriteFile(path, bytes);
    }

    // The life trace lines of a fighter after `from`: how many, and the
    // last life told (-1: none).
    int LifeLines(int player, size_t from, int* last = nullptr) const {
        const std::string text = "trace fighter " + std::to_string(player) + " life ";
        const std::string log = Log();
        int count = 0;
        if (last) *last = -1;
        for (size_t at = log.find(text, from); at != std::string::npos; at = log.find(text, at + 1)) {
            ++count;
            if (last) *last = std::atoi(log.c_str() + at + text.size());
        }
        return count;
    }

    // Out of cover (the right pedal held), shooting at the opponent's body
    // point as the game projects it, a trigger pull off the screen reloading
    // after each magazine, until both fighters have lost life `hits` times,
    // the fight's round has ended or `frames` of the game's clock have
    // passed. `shooting_` tells how it went.
    bool TradeShots(int opponent, int hits, long frames) {
        // Once the opponent has taken its share the player stays out of
        // cover with the sight on it and fires only this often: the computer
        // answers shots (out of cover, aim, fire), a quicker shot cuts its
        // answer short, and ten quick hits would end the bout first.
        constexpr long kAnswerFrames = 5 * kSecond;
        const size_t from = at_;
        const long end = Frame() + frames;
        int shots = 0, unsettled = 0;
        long nextShot = 0;
        input_.KeyDown(XK_x);
        while (Frame() < end && game_.IsRunning() && testkit::TestTimeLeftMs() > 0) {
            const int taken = LifeLines(opponent, from), lost = LifeLines(1 - opponent, from);
            shooting_ = std::to_string(shots) + " shots, " + std::to_string(taken) + " hits on the opponent, " +
                        std::to_string(lost) + " on the player, frame " + std::to_string(Frame()) + "\n";
            if (taken >= hits && lost >= hits) break;
            if (Log().find("trace round end ", from) != std::string::npos) break;
            int x = 0, y = 0;
            if (!AimAt(opponent, &x, &y)) {
                NextLook();
                continue;
            }
            if (!LookOutFor(x, y)) continue;
            input_.PointAt(x, y);
            NextLook();
            if (taken >= hits && Frame() < nextShot) continue;
            // An opponent on its way into cover takes the shot on its
            // crate: as a player does, the trigger waits until the traced
            // point has settled over two looks, but not for ever: a camera
            // that keeps swaying never settles.
            int x2 = 0, y2 = 0;
            if (!AimAt(opponent, &x2, &y2)) continue;
            const bool settled = std::abs(x2 - x) <= 6 && std::abs(y2 - y) <= 6;
            if (!settled && ++unsettled < 3) continue;
            unsettled = 0;
            ShootHoldingCover(x2, y2, &shots);
            nextShot = Frame() + kAnswerFrames;
        }
        input_.KeyUp(XK_x);
        std::printf("%s", shooting_.c_str());
        return LifeLines(opponent, from) >= hits && LifeLines(1 - opponent, from) >= hits;
    }

    // A fighter's life from its last life line after `from` (full when none).
    int LifeAfter(int player, size_t from) const {
        int last = -1;
        LifeLines(player, from, &last);
        return last < 0 ? 100 : last;
    }

    // The story result after a won scene, step by step: no time-up banner
    // (3), the mission and the points (2, 5, 6, 7), the end event (10, 11);
    // the stage list (8) and the next stage's prologue (9, 12, 13) when the
    // scene was the last of its stage; then its end (16, 17).
    void CountTheResultPanel(bool lastOfStage) {
        std::vector<int> steps = {3, 2, 5, 6, 7, 10, 11};
        if (lastOfStage)
            steps.insert(steps.end(), {8, 9, 12});
        else
            steps.insert(steps.end(), {16, 17});
        for (int step : steps) {
            ASSERT_TRUE(WaitFor("round result " + std::to_string(step), 60 * kSecond))
                << Stuck("the round result's step " + std::to_string(step));
        }
    }

    // Waits for a trace line after the one found before that starts with
    // `prefix`; `rest` gets the remainder of the line.
    bool WaitForPrefix(const std::string& prefix, long frames, const std::function<void()>& act, std::string* rest) {
        const std::string text = "trace " + prefix;
        return WaitFrames(
            [&] {
                const std::string log = Log();
                for (size_t found = log.find(text, at_); found != std::string::npos;
                     found = log.find(text, found + 1)) {
                    const size_t end = log.find('\n', found);
                    if (end == std::string::npos) break;
                    if (found != 0 && log[found - 1] != '\n') continue;
                    *rest = log.substr(found + text.size(), end - found - text.size());
                    at_ = end + 1;
                    return true;
                }
                return false;
            },
            frames, act);
    }

    // The trace lines of the log counted by kind (the words before the
    // first number), and the other lines that warn, report an error or a
    // part not built, or come from a sanitizer, for the run's summary.
    std::string TraceSummary() const {
        std::istringstream in(Log());
        std::vector<std::pair<std::string, int>> kinds;
        int other = 0;
        std::string notable;
        for (std::string line; std::getline(in, line);) {
            if (line.rfind("trace ", 0) != 0) {
                ++other;
                for (const char* mark : {"not built", "WARNING", "arning", "ERROR", "error", "Error", "Sanitizer"})
                    if (line.find(mark) != std::string::npos) {
                        notable += "  " + line + "\n";
                        break;
                    }
                continue;
            }
            std::string kind;
            std::istringstream words(line);
            for (std::string word; words >> word;) {
                if (!word.empty() && (std::isdigit(static_cast<unsigned char>(word[0])) || word[0] == '-')) break;
                kind += (kind.empty() ? "" : " ") + word;
            }
            bool counted = false;
            for (auto& k : kinds)
                if (k.first == kind) ++k.second, counted = true;
            if (!counted) kinds.emplace_back(kind, 1);
        }
        std::string text;
        for (const auto& k : kinds) text += k.first + ": " + std::to_string(k.second) + "\n";
        return text + "other lines: " + std::to_string(other) + "\nof which warnings, errors, not built:\n" + notable;
    }

    // The middle of the name entry board's key for a letter, in window pixels.
    void LetterKeyPlace(char letter, int* x, int* y) const {
        const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZ._?!";
        const int key = letter == 0 ? 30 : static_cast<int>(std::strchr(alphabet, letter) - alphabet);
        float left = 0, top = 0, right = 0, bottom = 0;
        ToolNameEntryKeyRect(key, false, &left, &top, &right, &bottom);
        *x = ScreenX(static_cast<int>((left + right) / 2));
        *y = ScreenY(static_cast<int>((top + bottom) / 2));
    }

    testkit::TempDirs dirs_;
    // The game's log, read on as it grows (the legs look at it every few
    // milliseconds).
    mutable testkit::GrowingFile log_{dirs_.Base() + "/game.log"};
    testkit::ChildProcess game_;
    testkit::CabinetInput input_;
    size_t at_ = 0;
    int coins_ = 3;
    std::string shooting_;
};

// (1) The first story scene cleared by shots on its opponent: the round is
// won, the result panel counts through its steps and the next scene starts;
// the second one, the last of its stage, is cleared the same way and its
// result shows the stage list and the next stage's prologue before the
// third scene starts (a scene lost on time is played again, a continue
// paid, as a customer would). The coins stay counted.
TEST_F(CabinetLegTest, AStoryClearedByShotsCountsTheResultAndShowsTheStageList) {
    ASSERT_TRUE(ToolMakeSampleMxe(dirs_.Fs()));
    RewriteBoardDefWithTimeCap(30);
    StartGame();
    CoinsStartAndSkipTheTutorial();
    StoryToItsFirstFight();
    ASSERT_TRUE(ShootTheOpponentDown(180 * kSecond)) << shooting_ << Stuck("the first scene's opponent shot down");
    ASSERT_TRUE(WaitFor("game main 20", 20 * kSecond)) << Stuck("the first scene won");
    ASSERT_TRUE(WaitFor("game main 23", 20 * kSecond)) << Stuck("the first scene's result");
    CountTheResultPanel(false);
    ASSERT_TRUE(WaitFor("game main 1", 30 * kSecond)) << Stuck("the second scene built");
    ASSERT_TRUE(WaitFor("game main 12", 60 * kSecond)) << Stuck("the second scene's fight");
    ASSERT_TRUE(ShootTheOpponentDown(180 * kSecond)) << shooting_ << Stuck("the second scene's opponent shot down");
    ASSERT_TRUE(WaitFor("game main 20", 20 * kSecond)) << Stuck("the second scene won");
    ASSERT_TRUE(WaitFor("game main 23", 20 * kSecond)) << Stuck("the second scene's result");
    CountTheResultPanel(true);
    ASSERT_TRUE(WaitFor("game main 1", 60 * kSecond)) << Stuck("the next stage's first scene built");
    EXPECT_EQ(Log().find("trace game main 16"), std::string::npos) << Stuck("no game over");
    EndGameAndCheckCredits(coins_);
}

// (5) Shots land both ways in a story scene: the player, out of cover,
// shoots where the game's camera shows the opponent's body and takes its
// life; the computer's shots take the player's, within the one scene.
TEST_F(CabinetLegTest, StoryShotsTakeLifeBothWays) {
    ASSERT_TRUE(ToolMakeSampleMxe(dirs_.Fs()));
    RewriteBoardDefWithTimeCap(60);
    StartGame();
    CoinsStartAndSkipTheTutorial();
    StoryToItsFirstFight();
    EXPECT_TRUE(TradeShots(1, 2, 90 * kSecond)) << shooting_ << Stuck("shots traded in the story scene");
    EndGameAndCheckCredits(3);
}

// (5a) The same on the game's real clock: without the steady step and the
// leash each drawn frame advances the game by its own frame time (up to four
// frames of 1/60 s on a busy machine), as on a slow cabinet. One hit each
// way within the scene; the leg still paces on the game's clock lines.
TEST_F(CabinetLegTest, StoryShotsTakeLifeBothWaysOnTheRealClock) {
    ASSERT_TRUE(ToolMakeSampleMxe(dirs_.Fs()));
    RewriteBoardDefWithTimeCap(60, true);
    StartGame();
    CoinsStartAndSkipTheTutorial();
    StoryToItsFirstFight();
    EXPECT_TRUE(TradeShots(1, 1, 90 * kSecond)) << shooting_ << Stuck("shots traded on the real clock");
    EndGameAndCheckCredits(3);
}

// (5a) The same with every frame advancing the game by a fixed 3.5 frames,
// as the game's frame rule does at about 17 frames a second: the computer's
// shots still take the player's life. The fight begins where the scene's
// start event leaves the opponent; an event that placed it by a member that
// moves with the step stood it beyond the room's end wall (z 350), where
// its view's eye stayed and met every one of its shots.
TEST_F(CabinetLegTest, StoryShotsTakeLifeBothWaysAtASlowCabinetsStep) {
    ASSERT_TRUE(ToolMakeSampleMxe(dirs_.Fs()));
    RewriteBoardDefWithTimeCap(60, false, "3.5");
    StartGame();
    CoinsStartAndSkipTheTutorial();
    StoryToItsFirstFight();
    EXPECT_TRUE(TradeShots(1, 1, 90 * kSecond)) << shooting_ << Stuck("shots traded at a step of 3.5 frames");
    EndGameAndCheckCredits(3);
}

// (5b) A zoomed shot at the head: in a story scene the player comes out of
// cover and keeps the sight on the opponent without pulling the trigger
// until the zoom has engaged (view 0's camera phase 3), then shoots where
// the game's camera shows the opponent's head. The hit is a head shot: the
// opponent goes into "CZp::HeadShot". With LEG_SNAPSHOT set the window is
// saved there (PPM) in the frame the head shot was told, and the game's log
// beside it.
TEST_F(CabinetLegTest, AZoomedShotAtTheOpponentsHeadIsAHeadShot) {
    ASSERT_TRUE(ToolMakeSampleMxe(dirs_.Fs()));
    RewriteBoardDefWithTimeCap(150);
    StartGame();
    CoinsStartAndSkipTheTutorial();
    StoryToItsFirstFight();
    const size_t fight = at_;
    const long end = Frame() + 150 * kSecond;
    int shots = 0, zooms = 0;
    bool headShot = false;
    size_t zoomSeen = fight;
    input_.KeyDown(XK_x);
    while (!headShot && Frame() < end && game_.IsRunning() && testkit::TestTimeLeftMs() > 0) {
        headShot = Log().find("trace fighter 1 head shot\n", fight) != std::string::npos;
        if (headShot) break;
        int x = 0, y = 0;
        if (!PointOf(1, "head", &x, &y)) {
            NextLook();
            continue;
        }
        if (!LookOutFor(x, y)) continue;
        const std::string log = Log();
        const size_t zoomed = log.rfind("trace view 0 camera phase 3\n");
        const size_t left = log.rfind("trace view 0 camera phase ");
        if (zoomed == std::string::npos || zoomed < fight || left != zoomed) {
            // Not zoomed: the sight rests on the opponent, no trigger.
            input_.PointAt(x, y);
            NextLook();
            continue;
        }
        if (zoomed != zoomSeen) ++zooms, zoomSeen = zoomed;
        // A head that is still moving is missed (or its body is hit, and
        // ten body hits end the bout): the trigger waits until the traced
        // point has settled over two looks, as a player waits for the head.
        input_.PointAt(x, y);
        NextLook();
        int x2 = 0, y2 = 0;
        if (!PointOf(1, "head", &x2, &y2) || std::abs(x2 - x) > 6 || std::abs(y2 - y) > 6) continue;
        ShootHoldingCover(x2, y2, &shots);
    }
    if (headShot) {
        if (const char* path = std::getenv("LEG_SNAPSHOT"); path && *path) SaveSnapshotTo(path);
    }
    input_.KeyUp(XK_x);
    if (const char* path = std::getenv("LEG_SNAPSHOT"); path && *path)
        testkit::WriteFile(std::string(path) + ".log", Log());
    std::string hits;
    const std::string log = Log(), life = "trace fighter 1 life ";
    for (size_t at = log.find(life, fight); at != std::string::npos; at = log.find(life, at + 1))
        hits += log.substr(at, log.find('\n', at) - at + 1);
    EXPECT_TRUE(headShot) << shots << " shots in " << zooms << " zooms, the hits:\n"
                          << hits << Stuck("a zoomed head shot");
    // The hit that brought it: reaction level 6 (the head part, hit by a
    // zoomed shot's kind), from a shooter in a zoomed view mode (2, 3 or 5).
    const size_t told = log.find("trace fighter 1 head shot\n", fight);
    const size_t hit = told == std::string::npos ? std::string::npos : log.rfind(life, told);
    if (headShot && hit != std::string::npos && hit >= fight) {
        int lifeLeft = 0, level = 0, part = 0, mode = 0;
        ASSERT_EQ(std::sscanf(log.c_str() + hit + life.size(), "%d level %d part %d mode %d", &lifeLeft, &level, &part,
                              &mode),
                  4)
            << log.substr(hit, 80);
        EXPECT_EQ(level, 6) << log.substr(hit, 80);
        EXPECT_EQ(part, 2) << log.substr(hit, 80);
        EXPECT_TRUE(mode == 2 || mode == 3 || mode == 5) << log.substr(hit, 80);
        std::printf("the head shot's hit: %s", log.substr(hit, log.find('\n', hit) - hit + 1).c_str());
    } else if (headShot) {
        ADD_FAILURE() << "no life line before the head shot";
    }
    EndGameAndCheckCredits(3);
}

// (5c) START during a story scene's start event skips it to its end: the
// event then goes without its Finish (its track runs out), and the match it
// paused runs again ("match resumed"), so that the fight shows the stage:
// its floor at the bottom corners of the screen, not the bare clear colour.
// START is pressed once (again only when the game has not taken it): a
// second press would stop the event through its Finish instead.
TEST_F(CabinetLegTest, StartDuringTheStartEventLeavesTheStageDrawn) {
    ASSERT_TRUE(ToolMakeSampleMxe(dirs_.Fs()));
    StartGame(testkit::Picture::kDrawn);
    CoinsStartAndSkipTheTutorial();
    ChooseStory();
    ASSERT_TRUE(WaitFor("game ctrl 12", 60 * kSecond, [&] { Shoot(Width() * 5 / 6, Height() / 2); }))
        << Stuck("the story chosen at the practice select");
    ASSERT_TRUE(WaitFor("game ctrl 14", 60 * kSecond, [&] { PressKey(XK_Return); }))
        << Stuck("START ending the outline");
    ASSERT_TRUE(WaitFor("match paused", 60 * kSecond)) << Stuck("the scene's start event pausing the match");
    long pressed = -1;
    ASSERT_TRUE(WaitFor("event skipped", 30 * kSecond, [&] {
        if (pressed >= 0 && Frame() - pressed < 3 * kSecond) return;
        PressKey(XK_Return);
        pressed = Frame();
    })) << Stuck("START skipping the start event");
    ASSERT_TRUE(WaitFor("match resumed", 30 * kSecond)) << Stuck("the match running again after the skipped event");
    ASSERT_TRUE(WaitFor("game main 12", 30 * kSecond)) << Stuck("the fight after the start event");
    input_.PointAt(Width() / 2, Height() / 2);
    LetFramesPass(kSecond / 2);
    SaveSnapshot("fight-after-skipped-event");
    // The sample stage's floor tiles (a warm grey) across the bottom of the
    // screen; fighters and crates in front of the camera cover some places.
    int floor = 0;
    std::string seen;
    for (const int y : {700, 740})
        for (int x = 20; x < 1280; x += 80) {
            const uint32_t rgb = ScreenPixel(x, y);
            const int r = rgb >> 16 & 0xFF, g = rgb >> 8 & 0xFF, b = rgb & 0xFF;
            if (rgb != 0xFF000000u && b > 80 && g >= b && r >= g) ++floor;
            seen += Hex(rgb) + " ";
        }
    EXPECT_GE(floor, 12) << Stuck("the stage's floor drawn in the fight") << "colours: " << seen;
    EndGameAndCheckCredits(3);
}

// (6) The same in a versus match against the computer.
TEST_F(CabinetLegTest, VersusShotsTakeLifeBothWays) {
    ASSERT_TRUE(ToolMakeSampleMxe(dirs_.Fs()));
    RewriteBoardDefWithTimeCap(90);
    StartGame();
    CoinsStartAndSkipTheTutorial();
    std::string rest;
    ASSERT_TRUE(WaitForPrefix(
        "game ctrl ", 40 * kSecond, [&] { Shoot(Width() / 4, Height() / 2); }, &rest))
        << Stuck("versus chosen at the mode select");
    ASSERT_TRUE(WaitFor("game main 12", 120 * kSecond, [&] { Shoot(Width() / 2, Height() / 2); }))
        << Stuck("the versus fight");
    EXPECT_TRUE(TradeShots(1, 2, 100 * kSecond)) << shooting_ << Stuck("shots traded in the versus match");
    EndGameAndCheckCredits(3);
}

// (7) A story scene on the clock ends as its masks say: the player trades
// shots until the time runs out with both fighters up, and the time-up fails
// the first scene (failure reason 8 under its fail mask: code 4 with the
// time-up flag), whichever life is the higher.
TEST_F(CabinetLegTest, AStorySceneOnTheClockEndsAsItsMasksSay) {
    ASSERT_TRUE(ToolMakeSampleMxe(dirs_.Fs()));
    RewriteBoardDefWithTimeCap(5);
    StartGame();
    CoinsStartAndSkipTheTutorial();
    StoryToItsFirstFight();
    const size_t fight = at_;
    TradeShots(1, 1000, 30 * kSecond);  // until the round ends
    std::string rest;
    ASSERT_TRUE(WaitForPrefix(
        "round end ", 60 * kSecond, [] {}, &rest))
        << Stuck("the scene on the clock");
    std::printf("lives at the time-up: player %d, opponent %d\n", LifeAfter(0, fight), LifeAfter(1, fight));
    ASSERT_GT(LifeAfter(0, fight), 0) << Stuck("the player still up");
    ASSERT_GT(LifeAfter(1, fight), 0) << Stuck("the opponent still up");
    EXPECT_EQ(rest, "4 time up 1") << Stuck("the scene lost on the clock");
    ASSERT_TRUE(WaitFor("game main 22", 30 * kSecond)) << Stuck("the scene lost");
    EndGameAndCheckCredits(3);
}

// (8) The opening tutorial's aim lesson: out of cover, a shot where the
// game's camera shows the rival's body makes it react, and the lesson
// counts a success. Life loss is off for both fighters there: no life line.
TEST_F(CabinetLegTest, TheTutorialsAimLessonIsPassedByAShotAtTheRival) {
    ASSERT_TRUE(ToolMakeSampleMxe(dirs_.Fs()));
    StartGame();
    ASSERT_NO_FATAL_FAILURE(CoinsAndStart());
    ASSERT_TRUE(WaitFor("tutorial step 6", 120 * kSecond, [&] { input_.PointAt(Width() / 2, Height() / 2); }))
        << Stuck("the aim lesson");
    const size_t lesson = at_;
    int shots = 0;
    std::string rest;
    const auto shoot = [&] {
        int x = 0, y = 0;
        if (!AimAt(1, &x, &y)) return;
        input_.KeyDown(XK_x);
        Shoot(x, y);
        input_.KeyUp(XK_x);
        ++shots;
    };
    // The lesson's result, past the lines of its message and hint.
    bool ended = false;
    do {
        ended = WaitForPrefix("tutorial ", 90 * kSecond, shoot, &rest);
    } while (ended && (rest.rfind("message ", 0) == 0 || rest.rfind("hint ", 0) == 0));
    std::printf("%d shots in the aim lesson\n", shots);
    ASSERT_TRUE(ended) << Stuck("the aim lesson's result");
    EXPECT_EQ(rest, "success 1") << Stuck("the aim lesson passed");
    EXPECT_EQ(LifeLines(0, lesson) + LifeLines(1, lesson), 0) << "life lost in the tutorial";
    EndGameAndCheckCredits(3);
}

// (9) The opening tutorial reads as a person meets it: the demonstration's
// first caption, then the aim lesson's instruction, which holds the fight
// while the gun stays off the screen, and its hint, which stays while the
// player has not acted.
TEST_F(CabinetLegTest, TheTutorialsCaptionAndAimLessonRead) {
    ASSERT_TRUE(ToolMakeSampleMxe(dirs_.Fs()));
    StartGame(testkit::Picture::kDrawn);
    ASSERT_NO_FATAL_FAILURE(CoinsAndStart());
    ASSERT_TRUE(WaitFor("tutorial caption 0", 120 * kSecond)) << Stuck("the demonstration's first caption");
    const auto reads = [](const std::string& text, const std::string& words) {
        return text.find(words) != std::string::npos;
    };
    std::string caption;
    for (int i = 0; i < 4 && !reads(caption, kSampleTutorialOpeningCaption); ++i)
        caption = ReadWords(kSampleTutorialCaptionRect);
    EXPECT_TRUE(reads(caption, kSampleTutorialOpeningCaption)) << "the first caption read \"" << caption << "\"";
    ASSERT_TRUE(WaitFor("tutorial message 14", 120 * kSecond, [&] { input_.PointAt(Width() / 2, Height() + 40); }))
        << Stuck("the aim lesson's instruction");
    std::string instruction;
    for (int i = 0; i < 4 && !reads(instruction, "COME OUT"); ++i)
        instruction = ReadWords(kSampleTutorialMessageRect, true);
    EXPECT_TRUE(reads(instruction, "POINT THE GUN AT THE SCREEN TO COME OUT") && reads(instruction, "SHOOT THE ENEMY"))
        << "the aim lesson's instruction read \"" << instruction << "\"";
    std::string hint;
    for (int i = 0; i < 20 && !reads(hint, "AIM AT THE ENEMY AND SHOOT"); ++i)
        hint = ReadWords(kSampleTutorialHintRect, true);
    EXPECT_TRUE(reads(hint, "AIM AT THE ENEMY AND SHOOT")) << "the aim lesson's hint read \"" << hint << "\"";
    SaveSnapshot("tutorial-aim-lesson");
    // The lesson shows the tutorial's room from the fight camera, not the
    // clear colour round a camera left where the demonstration ended: the
    // picture between the HUD and the instruction is mostly not black.
    std::vector<uint32_t> rgb;
    ASSERT_TRUE(input_.Snapshot(&rgb));
    ASSERT_EQ(rgb.size(), static_cast<size_t>(Width()) * Height());
    size_t black = 0, seen = 0;
    for (int y = Height() / 6; y < Height() * 3 / 4; ++y) {
        for (int x = 0; x < Width(); ++x, ++seen) {
            const uint32_t p = rgb[static_cast<size_t>(y) * Width() + x];
            if ((p >> 16 & 0xFF) < 8 && (p >> 8 & 0xFF) < 8 && (p & 0xFF) < 8) ++black;
        }
    }
    EXPECT_LT(black * 4, seen) << black << " of " << seen << " pixels black in the aim lesson";
    EndGameAndCheckCredits(3);
}

// (About three minutes.) The opening tutorial played through as a person
// would: the gun off the screen while a message is read, then
// what the hint asks (shots at the rival, at its cover where the picture
// shows the cover's wall, the gun off the screen to hide, the pedal of the
// lesson, the sight held on the rival to zoom). The scenery lesson is
// passed: those shots break the wall. With
// CABINET_SNAPSHOT_DIR set every caption, message and hint is saved there
// (PPM) once it has opened. The counter-shot lesson is passed: the rival's
// zoom holds (after the player's step) for well under a second once the
// lesson lets the player shoot, so its "shoot" message is answered with
// shots at the rival every few frames until the lesson tells its outcome,
// as a quick player would. The tutorial reaches its end state and ends.
TEST_F(CabinetLegTest, TheTutorialPlayedThroughShowsEveryPanel) {
    ASSERT_TRUE(ToolMakeSampleMxe(dirs_.Fs()));
    RewriteBoardDefWithTimeCap(0);
    StartGame(testkit::Picture::kDrawn);
    ASSERT_NO_FATAL_FAILURE(CoinsAndStart());
    int step = 0, hint = -1, saved = 0;
    bool ended = false, counterPassed = false, counterFailed = false, sceneryPassed = false, sceneryFailed = false;
    int wallShots = 0;
    double zoomBlack = -1.0;
    // The counter shot: the sight on the rival and the trigger pulled.
    const auto counterShot = [&] {
        int x = 0, y = 0;
        if (AimAt(1, &x, &y)) input_.Shoot(x, y, 60);
    };
    // What the hint on the screen asks for.
    const auto act = [&] {
        int x = 0, y = 0;
        switch (hint) {
            case 13:
                if (AimAt(1, &x, &y)) input_.Shoot(x, y, 120);
                break;
            case 23:
                // The scenery lesson: the rival's marked cover, shot where
                // the picture shows its brick-red wall, as a person aims,
                // reloading off the screen after each magazine.
                if (!WallInThePicture(&x, &y)) break;
                input_.Shoot(x, y, 120);
                if (++wallShots % kSampleMagazine == 0) input_.ShootOffTheScreen(120);
                break;
            case 28:
                // The head is shot from the zoom: the sight held on it
                // until the view zooms in (its camera's phase 3).
                if (!PointOf(1, "head", &x, &y)) break;
                if (LastCameraPhase(0) == 3)
                    input_.Shoot(x, y, 120);
                else
                    input_.PointAt(x, y);
                break;
            case 15:
                input_.PointAt(Width() / 2, Height() + 40);
                break;
            case 17:
                PressKey(step == 12 ? XK_z : XK_x);
                hint = -1;
                break;
            case 26:
                if (PointOf(1, "head", &x, &y)) input_.PointAt(x, y);
                break;
            default:
                break;
        }
    };
    const long end = Frame() + 360 * kSecond;
    while (!ended && Frame() < end && game_.IsRunning() && testkit::TestTimeLeftMs() > 0) {
        std::string rest;
        if (!WaitForPrefix("tutorial ", kSecond, act, &rest)) continue;
        std::printf("tutorial %s\n", rest.c_str());
        int n = 0;
        if (std::sscanf(rest.c_str(), "step %d", &n) == 1) {
            step = n;
            hint = -1;
            ended = step == 16;
        } else if (std::sscanf(rest.c_str(), "success %d", &n) == 1) {
            counterPassed = counterPassed || step == 15;
            sceneryPassed = sceneryPassed || step == 11;
        } else if (std::sscanf(rest.c_str(), "failure %d", &n) == 1) {
            counterFailed = counterFailed || step == 15;
            sceneryFailed = sceneryFailed || step == 11;
        } else if (std::sscanf(rest.c_str(), "hint %d", &n) == 1) {
            hint = n;
            if (step == 15 && n == 13) counterShot();
            if (step != 15 || n != 13) LetFramesPass(kSecond / 2);
            SaveSnapshot("tutorial-" + std::to_string(++saved) + "-step" + std::to_string(step) + "-hint" +
                         std::to_string(n));
            // The zoom lesson's shot hint comes with the view zoomed in on
            // the rival: the room (far wall, floor) fills the picture round
            // it, not a black void (under a fifth of the pixels black; the
            // room drawn black left more than four fifths).
            if (step == 13 && n == 28) zoomBlack = BlackShare();
        } else if (std::sscanf(rest.c_str(), "message %d", &n) == 1 ||
                   std::sscanf(rest.c_str(), "caption %d", &n) == 1) {
            hint = -1;
            if (step == 15 && n == 14 && rest.rfind("message", 0) == 0) {
                // "Shoot": a trigger pull closes it, and the rival's zoom
                // holds only a moment after that. As a quick player does,
                // the sight stays on the rival and fires every few frames
                // until the lesson tells how the counter shot went (a shot
                // outside the rival's hold is not passed to the player).
                const long until = Frame() + 10 * kSecond;
                while (Frame() < until && game_.IsRunning() && testkit::TestTimeLeftMs() > 0 &&
                       Log().find("trace tutorial success ", at_) == std::string::npos &&
                       Log().find("trace tutorial failure ", at_) == std::string::npos) {
                    counterShot();
                    LetFramesPass(3);
                }
                SaveSnapshot("tutorial-" + std::to_string(++saved) + "-step15-counter-shot");
                continue;
            }
            // Read with the gun off the screen (an aim lesson's message
            // closes once the gun comes back).
            input_.PointAt(Width() / 2, Height() + 40);
            LetFramesPass(kSecond / 2);
            SaveSnapshot("tutorial-" + std::to_string(++saved) + "-step" + std::to_string(step) + "-" +
                         rest.substr(0, rest.find(' ')) + std::to_string(n));
            // Past the demonstration the gun comes back on the screen.
            if (step >= 5 && rest.rfind("caption", 0) != 0) input_.PointAt(Width() / 2, Height() / 2);
        }
    }
    EXPECT_TRUE(ended) << Stuck("the tutorial's end state");
    EXPECT_TRUE(counterPassed && !counterFailed) << Stuck("a passed counter-shot lesson");
    EXPECT_TRUE(sceneryPassed && !sceneryFailed) << Stuck("the rival's cover shot away in the scenery lesson");
    EXPECT_GE(zoomBlack, 0.0) << Stuck("the zoom lesson's shot hint");
    EXPECT_LT(zoomBlack, 0.2) << "the zoomed view of the zoom lesson is black where the room should be";
    ASSERT_TRUE(WaitFor("game ctrl 3", 30 * kSecond)) << Stuck("the tutorial's end to the mode select");
    std::printf("%s", TraceSummary().c_str());
}

// (Run by hand: three minutes.) Story play as a player who stays out of
// cover and shoots at the opponent: scene after scene, a continue paid when
// one is lost, for three minutes; both fighters lose life to the other's
// shots. The counts (from the life lines) go to standard output.
TEST_F(CabinetLegTest, DISABLED_ThreeMinutesOfStoryPlayTakeLifeBothWays) {
    ASSERT_TRUE(ToolMakeSampleMxe(dirs_.Fs()));
    RewriteBoardDefWithTimeCap(0);
    StartGame();
    CoinsStartAndSkipTheTutorial();
    StoryToItsFirstFight();
    const size_t start = at_;
    const long end = Frame() + 180 * kSecond;
    int scenes = 0;
    while (Frame() < end && game_.IsRunning() && testkit::TestTimeLeftMs() > 0) {
        if (ShootTheOpponentDown(std::max(end - Frame(), 1L))) ++scenes;
        // The next fight (after a won scene's result or a paid continue).
        WaitFor("game main 12", std::max(end - Frame(), 1L));
    }
    const int hits = LifeLines(1, start), taken = LifeLines(0, start);
    std::printf("three minutes of story: %d opponents shot down, %d hits on opponents, %d on the player, %d coins\n",
                scenes, hits, taken, coins_);
    EXPECT_GT(hits, 0);
    EXPECT_GT(taken, 0);
}

// One credit short of the story (the default prices: story two credits,
// versus one; one coin that START spends): the mode select shows the story
// panel locked with the one credit missing on it, versus chosen; the
// player select then shows the cursor frame round the cursor's portrait,
// the cabinet's mark and the cursor portrait's gauges with their rows.
TEST_F(CabinetLegTest, OneCreditShortTheModeSelectShowsTheMissingCreditAndThePlayerSelectTheCursorsGauges) {
    // Time to read both screens before their countdowns decide.
    ASSERT_NO_FATAL_FAILURE(RewriteBoardDefWithTimeCap(60));
    ASSERT_NO_FATAL_FAILURE(StartGame(testkit::Picture::kDrawn));
    ASSERT_TRUE(ThroughPowerOn()) << Stuck("power-on to the attract's first scene");
    PressKey(XK_5);
    ASSERT_TRUE(WaitFor("attract credits 1", 20 * kSecond)) << Stuck("one coin counted as a credit");
    PressKey(XK_Return);
    ASSERT_TRUE(WaitFor("root scene 4", 20 * kSecond)) << Stuck("START into the game flow");
    ASSERT_TRUE(WaitFor("game main 12", 90 * kSecond)) << Stuck("the opening tutorial's fight");
    ASSERT_TRUE(WaitFor("game ctrl 3", 60 * kSecond, [&] { PressKey(XK_Return); }))
        << Stuck("START skipping the tutorial to the mode select");

    // The locked story panel: its locked words, the digit 1 and its caption
    // on the credits-needed ground.
    const int32_t(&panel)[4] = kSampleModePanelRect[1];
    int32_t digit[4], caption[4];
    MovedRect(kSampleModeDigitRect, panel[0], panel[1], digit);
    MovedRect(kSampleModeCaptionRect, panel[0], panel[1], caption);
    const int needed[2] = {digit[0] + 4, digit[1] + 4};
    uint32_t seen = 0;
    const bool digitShown = WaitForPixel(needed, Rgb(0x80, 0x20, 0x20), 10 * kSecond, &seen);
    SaveSnapshot("mode-select-one-credit-short");
    EXPECT_TRUE(digitShown) << Stuck("the credits-needed digit on the locked panel") << "last colour " << Hex(seen);
    std::string words, number, text;
    for (int i = 0; i < 3 && (words.find("LOCKED") == std::string::npos || number != "1" ||
                              text.find("MORE CREDIT") == std::string::npos);
         ++i) {
        words = ReadWords(panel);
        number = ReadWords(digit);
        text = ReadWords(caption);
    }
    EXPECT_NE(words.find("STORY"), std::string::npos) << "the locked panel read \"" << words << "\"";
    EXPECT_NE(words.find("LOCKED"), std::string::npos) << "the locked panel read \"" << words << "\"";
    EXPECT_EQ(number, "1") << "the credits-needed digit";
    EXPECT_NE(text.find("MORE CREDIT"), std::string::npos) << "the caption read \"" << text << "\"";
    EXPECT_EQ(text.find("CREDITS"), std::string::npos) << "one credit takes the singular caption: \"" << text << "\"";
    const std::string versus = ReadWords(kSampleModePanelRect[0]);
    EXPECT_NE(versus.find("VERSUS"), std::string::npos) << "the versus panel read \"" << versus << "\"";
    EXPECT_EQ(versus.find("LOCKED"), std::string::npos) << "the versus panel read \"" << versus << "\"";

    // Versus (the only choice) to the player select; the gun moves the
    // cursor to the second portrait without pulling the trigger.
    ASSERT_TRUE(WaitFor("game ctrl 5", 40 * kSecond, [&] { Shoot(Width() / 4, Height() / 2); }))
        << Stuck("versus chosen at the mode select");
    ASSERT_TRUE(WaitFor("game ctrl 6", 20 * kSecond)) << Stuck("the player select");
    LetFramesPass(kSecond);
    input_.PointAt(ScreenX(320), ScreenY(634));
    // The cursor frame's left edge beside the second portrait (box from x 272).
    const int frameEdge[2] = {272 - 6, 634};
    EXPECT_TRUE(WaitForPixel(frameEdge, Rgb(0xFF, 0xE0, 0x40), 10 * kSecond, &seen))
        << Stuck("the cursor frame round the cursor's portrait") << "last colour " << Hex(seen);
    // Its gauges 3, 4, 2, 5: the first row's third segment lit and fourth
    // off, the last row full in the colour above 4 with its extra mark.
    const int lit[2] = {kSampleGaugeX + 80 * 2 + 40, kSampleGaugeRowY[0]};
    const int off[2] = {kSampleGaugeX + 80 * 3 + 40, kSampleGaugeRowY[0]};
    const int full[2] = {kSampleGaugeX + 80 * 3 + 40, kSampleGaugeRowY[3]};
    const int mark[2] = {kSampleGaugeX + 320 + 8 + 5, kSampleGaugeRowY[3] - 12};
    // The bars fill up over a few frames.
    EXPECT_TRUE(WaitForPixel(full, Rgb(0xE0, 0x90, 0x20), 5 * kSecond, &seen)) << "gauge 4, segment 4: " << Hex(seen);
    EXPECT_EQ(ScreenPixel(lit[0], lit[1]), Rgb(0x40, 0xC0, 0x60)) << "gauge 1, segment 3";
    EXPECT_EQ(ScreenPixel(off[0], off[1]), Rgb(0x28, 0x30, 0x40)) << "gauge 1, segment 4";
    EXPECT_EQ(ScreenPixel(mark[0], mark[1]), Rgb(0xE0, 0x90, 0x20)) << "gauge 4's extra mark";
    SaveSnapshot("player-select");
    const int32_t firstRow[4] = {kSampleGaugeX - 170, kSampleGaugeRowY[0] - 18, 160, 36};
    const std::string row = ReadWords(firstRow);
    EXPECT_NE(row.find("ATTACK"), std::string::npos) << "the first gauge row read \"" << row << "\"";
    const std::string cabinet = ReadWords(kSampleCabinetMarkRect);
    EXPECT_NE(cabinet.find("CABINET 1"), std::string::npos) << "the cabinet mark read \"" << cabinet << "\"";
}

// (4) The mode select reads as its two choices; the practice choice (the
// left half of the practice select after the player select) builds the practice scene, whose course begins its first
// lesson once the fight has started.
TEST_F(CabinetLegTest, ThePracticeChoiceReachesItsFirstLesson) {
    StartGame(testkit::Picture::kDrawn);
    CoinsStartAndSkipTheTutorial();
    CheckTheModeSelectReads();
    ChooseStory();
    ASSERT_TRUE(WaitFor("game ctrl 7", 60 * kSecond, [&] { Shoot(Width() / 6, Height() / 2); }))
        << Stuck("the practice chosen at the practice select");
    ASSERT_TRUE(WaitFor("game main 12", 60 * kSecond)) << Stuck("the practice scene's fight");
    ASSERT_TRUE(WaitFor("practice lesson 0", 30 * kSecond)) << Stuck("the practice course's first lesson");
    EndGameAndCheckCredits(3);
}

// (2) A story scene lost by time-up twice, the continue left to count
// down: game over, then the attract after the game opens its ranking at the
// page of the character chosen, and the attract goes on; the coins stay
// counted.
TEST_F(CabinetLegTest, AStoryLostByTimeUpWithTheContinueDeclinedEndsInTheAttract) {
    ASSERT_EQ(SelectPortraitAt(kSixthPortraitPlace[0], kSixthPortraitPlace[1], false), 5);
    StartGame(testkit::Picture::kDrawn);
    CoinsStartAndSkipTheTutorial();
    StoryToItsFirstFight(ScreenX(kSixthPortraitPlace[0]), ScreenY(kSixthPortraitPlace[1]));
    CheckTheLifeGauge();
    LoseByTimeUpUntilTheContinue();
    CheckTheContinueCountdown();
    ASSERT_TRUE(WaitFor("game main 16", 30 * kSecond)) << Stuck("the continue counted down to the game over");
    CheckTheGameOverBanner();
    ASSERT_TRUE(WaitFor("game main 25", 30 * kSecond)) << Stuck("the game over's end");
    ASSERT_TRUE(WaitFor("root scene 5", 30 * kSecond)) << Stuck("the attract after the game");
    ASSERT_TRUE(WaitFor("attract scene 5", 30 * kSecond)) << Stuck("the attract's ranking");
    ASSERT_TRUE(WaitFor("ranking page " + std::to_string(kSixthPortraitRankingPage), 30 * kSecond))
        << Stuck("the ranking at the chosen character's page");
    CheckACategoryPage();
    ASSERT_TRUE(WaitFor("root scene 3", 60 * kSecond)) << Stuck("back to the attract's root scene");
    ASSERT_TRUE(WaitFor("attract scene 0", 30 * kSecond)) << Stuck("the attract's first scene");
    EndGameAndCheckCredits(3);
}

// (3) The continue taken: a coin restarts its countdown and START pays it;
// the scene is played again instead of the game over.
TEST_F(CabinetLegTest, AContinueTakenWithACoinPlaysTheSceneAgain) {
    StartGame();
    CoinsStartAndSkipTheTutorial();
    StoryToItsFirstFight();
    LoseByTimeUpUntilTheContinue();
    PressKey(XK_5);
    ASSERT_TRUE(WaitFor("game main 24", 20 * kSecond, [&] { PressKey(XK_Return); }))
        << Stuck("START paying the continue");
    ASSERT_TRUE(WaitFor("game main 1", 20 * kSecond)) << Stuck("the scene played again after the continue");
    EXPECT_EQ(Log().find("trace game main 16"), std::string::npos) << Stuck("no game over after the continue");
    ASSERT_TRUE(WaitFor("game main 12", 60 * kSecond)) << Stuck("the continued scene's fight");
    EndGameAndCheckCredits(4);
}

// A paid story whose outline bank is missing: the outline is skipped after
// its patience, named once in the log, with no START pressed, and the
// story's first scene reaches its fight; the coins stay counted.
TEST_F(CabinetLegTest, AStoryWithoutItsOutlineBankReachesItsFight) {
    // The file the game loads: region JP of a blank board, the 1280x768 (5:3) screen.
    const std::string outline =
        dirs_.Fs() + "/test/" + CDataBank::GetName(CDataBank::GetVariantId(TGameOutline::kBank, false, 2)) + ".bnk";
    ASSERT_TRUE(testkit::FileExists(outline)) << outline;
    ASSERT_EQ(std::remove(outline.c_str()), 0);
    StartGame();
    CoinsStartAndSkipTheTutorial();
    ChooseStory();
    ASSERT_TRUE(WaitFor("game ctrl 12", 60 * kSecond, [&] { Shoot(Width() * 5 / 6, Height() / 2); }))
        << Stuck("the story chosen at the practice select");
    ASSERT_TRUE(WaitFor("game ctrl 14", 60 * kSecond)) << Stuck("the outline skipped without its bank");
    ASSERT_TRUE(WaitFor("game main 12", 60 * kSecond)) << Stuck("the story scene's fight");
    ExpectSaidOnce("story outline: bank 317", "the outline's message");
    EndGameAndCheckCredits(3);
}

// A bank file of the 1280x768 screen cut to its first half, as a disk that
// lost its tail leaves it; the path of the file cut.
std::string CutBankInHalf(const std::string& fs, int32_t bank) {
    const std::string path = fs + "/test/" + CDataBank::GetName(CDataBank::GetVariantId(bank, false, 2)) + ".bnk";
    std::string bytes;
    if (!testkit::ReadFile(path, &bytes) || !testkit::WriteFile(path, bytes.substr(0, bytes.size() / 2))) return "";
    return path;
}

// Banks cut to half: every bank that power-on, the attract and a story game
// up to its first fight load, a row of the table each. Each bank is refused
// with one message that names it, however often the game asks for it
// again, and nothing waits on it for ever: the legs of the row go on. The
// banks of a row are cut together (the sound banks, which come with
// power-on and hold no pictures). A row runs in a game of its own
// (`Banks/...`, for a run of one row) or with the rows of its group
// (`BankGroups/...`, which the whole-program runs take).
enum RefusedBankLegs : unsigned {
    // Power-on with the warning screen (no marker yet); the marker stays
    // absent, so that the warning comes on a later power-on.
    kWarning = 1,
    // The attract's whole loop (logo, movie, title, explanation, demo,
    // ranking) and its next start, then coins and START into the game.
    kAttract = 2,
    // Coins, START, the tutorial skipped, the story to its first fight.
    kFight = 4,
};

// The scenes of those legs that use a row's banks: request them, wait for
// them or take their entries. Rows share a game only when no scene uses
// banks of two of them, so that a second refusal cannot change what the
// scene of the first one does. The title counts with the explanation,
// which loads while the title is on; the fights of the explanation, the
// tutorial and the story count as users of every power-on bank a fight
// draws from.
enum RefusedBankScenes : unsigned {
    kPowerOnScene = 1u << 0,
    kWarningScene = 1u << 1,
    kAttractStart = 1u << 2,  // waits for the advertisement's and the link wait's banks
    kLogoScene = 1u << 3,
    kTitleAndExplanation = 1u << 4,
    kDemoScene = 1u << 5,
    kRankingScene = 1u << 6,
    kTutorialScene = 1u << 7,
    kModeSelectScene = 1u << 8,
    kPlayerSelectScene = 1u << 9,
    kPracticeSelectScene = 1u << 10,
    kOutlineScene = 1u << 11,
    kResultResource = 1u << 12,  // made with the story's first scene
    kStoryScene = 1u << 13,
    kCreditDisplay = 1u << 14,  // beside every scene
    // The wipes of every fade and the sounds.
    kEveryScene = ~0u,
};
constexpr unsigned kFights = kTitleAndExplanation | kTutorialScene | kStoryScene;
constexpr unsigned kPowerOnForFights = kPowerOnScene | kFights;

struct RefusedBankRow {
    const char* name;
    std::vector<int32_t> banks;
    unsigned legs;
    unsigned scenes;
};

void PrintTo(const RefusedBankRow& row, std::ostream* out) { *out << row.name; }

// The rows by bank (region JP, the 1280x768 screen): what power-on loads
// and keeps (162 holds the screen wipes that every fade waited for, 487 the
// HUD sprites of the match start's banner, 167 the credit display's
// pictures), what the attract loads, what both the attract's explanation
// and the story load, and what the tutorial and the story load up to its
// first fight (the player's character 1 against character 9 in the
// warehouse).
const RefusedBankRow kRefusedBankRows[] = {
    {"Common161", {161}, kFight, kPowerOnForFights},
    {"Credit167", {167}, kFight, kPowerOnScene | kCreditDisplay},
    {"StageCommon466", {466}, kFight, kPowerOnForFights},
    {"StageCommonTextures27", {27}, kFight, kPowerOnForFights},
    {"PlayerCommon320", {320}, kFight, kPowerOnForFights},
    {"PlayerCommonTextures25", {25}, kFight, kPowerOnForFights},
    {"Wipes162", {162}, kFight, kEveryScene},
    {"MissionSprites211", {211}, kFight, kPowerOnForFights},
    {"BattleSprites98", {98}, kFight, kPowerOnForFights},
    {"MissionState480", {480}, kFight, kPowerOnForFights},
    {"HudSprites487", {487}, kFight, kPowerOnForFights},
    {"Serif459", {459}, kFight, kPowerOnForFights},
    // The debug text's font and the linked rival's screen: used by no scene
    // of the legs.
    {"Alphabet96", {96}, kFight, kPowerOnScene},
    {"RaStatic354", {354}, kFight, kPowerOnScene},
    {"StageMorph476", {476}, kFight, kPowerOnForFights},
    {"Sounds",
     {437, 438, 439, 440, 441, 442, 443, 445, 446, 447, 448, 449, 451, 452, 453, 454, 455, 456, 457, 458},
     kFight,
     kEveryScene},
    {"WarningAdvertise90",
     {90},
     kWarning | kAttract,
     kWarningScene | kAttractStart | kLogoScene | kTitleAndExplanation},
    {"LinkWait201", {201}, kAttract, kAttractStart},
    {"ExplanationMorph192", {192}, kAttract, kTitleAndExplanation},
    {"ExplanationCaptions189", {189}, kAttract, kTitleAndExplanation},
    {"Event188", {188}, kAttract, kTitleAndExplanation},
    {"DemoMovie92", {92}, kAttract, kDemoScene},
    {"Ranking428", {428}, kAttract, kRankingScene},
    {"StageTextures33", {33}, kAttract | kFight, kTitleAndExplanation | kStoryScene},
    // Character 0 fights in the explanation and the tutorial, character 1
    // in the explanation and the story.
    {"Fighter106", {106}, kAttract | kFight, kTitleAndExplanation | kTutorialScene},
    {"Fighter107", {107}, kAttract | kFight, kTitleAndExplanation | kTutorialScene},
    {"FighterMorph108", {108}, kAttract | kFight, kTitleAndExplanation | kTutorialScene},
    {"Fighter111", {111}, kAttract | kFight, kTitleAndExplanation | kStoryScene},
    {"Fighter112", {112}, kAttract | kFight, kTitleAndExplanation | kStoryScene},
    {"FighterMorph113", {113}, kAttract | kFight, kTitleAndExplanation | kStoryScene},
    {"FighterCommon160", {160}, kAttract | kFight, kFights},
    {"Stage475", {475}, kAttract | kFight, kTitleAndExplanation | kStoryScene},
    {"Tutorial193", {193}, kFight, kTutorialScene},
    {"TutorialSprites194", {194}, kFight, kTutorialScene},
    {"Tutorial197", {197}, kFight, kTutorialScene},
    {"TutorialSprites198", {198}, kFight, kTutorialScene},
    {"ModeSelect308", {308}, kFight, kModeSelectScene},
    {"PlayerSelect321", {321}, kFight, kPlayerSelectScene},
    {"PracticeSelect327", {327}, kFight, kPracticeSelectScene},
    {"Outline317", {317}, kFight, kOutlineScene},
    {"Result430", {430}, kFight, kResultResource},
    {"MissionTextures5", {5}, kFight, kStoryScene},
    {"Fighter143", {143}, kFight, kStoryScene},
    {"Fighter144", {144}, kFight, kStoryScene},
    {"FighterMorph145", {145}, kFight, kStoryScene},
    {"MissionSprites206", {206}, kFight, kStoryScene},
    {"StorageSprites232", {232}, kFight, kStoryScene},
    {"Mission247", {247}, kFight, kStoryScene},
};

const RefusedBankRow* FindRefusedBankRow(const std::string& name) {
    for (const RefusedBankRow& row : kRefusedBankRows)
        if (name == row.name) return &row;
    return nullptr;
}

// Rows that share one game, by name. The story's scene uses banks of 26
// rows (with the wipes and the sounds, which every scene uses), so no
// fewer games cover them all; every other row joins one of those games.
struct RefusedBankGroup {
    std::vector<const char*> rows;
};

std::string GroupName(const RefusedBankGroup& group) {
    std::string name;
    for (const char* row : group.rows) name += (name.empty() ? "" : "_") + std::string(row);
    return name;
}

void PrintTo(const RefusedBankGroup& group, std::ostream* out) { *out << GroupName(group); }

const RefusedBankGroup kRefusedBankGroups[] = {
    // Power-on banks that the fights draw from, with a selection's, the
    // outline's or the results' bank.
    {{"Common161", "ModeSelect308"}},
    {{"StageCommon466", "PlayerSelect321"}},
    {{"StageCommonTextures27", "PracticeSelect327"}},
    {{"PlayerCommon320", "Outline317"}},
    {{"PlayerCommonTextures25", "Result430"}},
    {{"StageMorph476"}},
    {{"Serif459"}},
    {{"MissionSprites211"}},
    {{"BattleSprites98"}},
    {{"MissionState480"}},
    {{"HudSprites487"}},
    {{"Wipes162"}},
    {{"Sounds"}},
    // What the explanation and the story load, with a tutorial's bank and
    // an attract scene's or a power-on bank that no fight uses.
    {{"Fighter111", "Tutorial193", "LinkWait201"}},
    {{"Fighter112", "TutorialSprites194", "DemoMovie92"}},
    {{"FighterMorph113", "Tutorial197", "Ranking428"}},
    {{"Stage475", "TutorialSprites198", "Alphabet96"}},
    {{"StageTextures33", "RaStatic354"}},
    {{"FighterCommon160", "Credit167"}},
    // What only the story loads, with a bank of the title and explanation.
    {{"Fighter143", "WarningAdvertise90"}},
    {{"Fighter144", "ExplanationMorph192"}},
    {{"FighterMorph145", "ExplanationCaptions189"}},
    {{"StorageSprites232", "Event188"}},
    {{"Mission247", "Fighter106"}},
    {{"MissionTextures5", "Fighter107"}},
    {{"MissionSprites206", "FighterMorph108"}},
};

// Every row in exactly one group, and no scene using banks of two rows of
// a group.
TEST(RefusedBankGroupTable, EveryRowIsInOneGroupWhoseScenesDoNotOverlap) {
    std::vector<int> groups(std::size(kRefusedBankRows), 0);
    for (const RefusedBankGroup& group : kRefusedBankGroups) {
        unsigned scenes = 0;
        for (const char* name : group.rows) {
            const RefusedBankRow* row = FindRefusedBankRow(name);
            ASSERT_NE(row, nullptr) << "group " << GroupName(group) << " names no row " << name;
            ++groups[row - kRefusedBankRows];
            EXPECT_EQ(scenes & row->scenes, 0u)
                << "group " << GroupName(group) << ": a scene uses banks of " << name << " and of another row";
            scenes |= row->scenes;
        }
    }
    for (size_t i = 0; i < groups.size(); ++i)
        EXPECT_EQ(groups[i], 1) << kRefusedBankRows[i].name << " is in " << groups[i] << " groups";
}

class RefusedBankGameTest : public CabinetLegTest {
protected:
    // The attract from its first scene through its loop to its next start
    // (whose first scene the coins then wait for).
    void TheAttractsWholeLoop() {
        for (const char* scene : {"attract scene 0", "attract scene 1", "attract scene 2", "attract scene 6",
                                  "attract scene 4", "attract scene 5", "root scene 3"})
            ASSERT_TRUE(ThroughPowerOn(scene)) << Stuck(std::string("the attract's loop to ") + scene);
    }

    // The rows' banks cut, one game through the legs of all of them; each
    // bank's refusal is said once, by a message that names its file.
    void PlayWithTheBanksCut(const std::vector<const RefusedBankRow*>& rows) {
        struct Cut {
            const RefusedBankRow* row;
            int32_t bank;
            std::string file;
        };
        std::vector<Cut> cuts;
        unsigned legs = 0;
        for (const RefusedBankRow* row : rows) {
            legs |= row->legs;
            for (int32_t bank : row->banks) {
                const std::string path = CutBankInHalf(dirs_.Fs(), bank);
                ASSERT_FALSE(path.empty()) << "row " << row->name << ": bank " << bank;
                cuts.push_back({row, bank, std::filesystem::path(path).filename().string()});
            }
        }
        const auto said = [this](const Cut& cut) {
            return Log().find("\"" + cut.file + "\" of bank " + std::to_string(cut.bank) + " ") != std::string::npos;
        };
        const std::string marker = dirs_.Root() + "/var/tmp/warning";
        if (legs & kWarning) {
            ASSERT_EQ(std::remove(marker.c_str()), 0);
        }
        StartGame();
        PlayTheLegs(legs);
        if (HasFatalFailure()) {
            // Which of the banks had been refused by then.
            std::string told;
            for (const Cut& cut : cuts)
                told += std::string("\n  row ") + cut.row->name + ", bank " + std::to_string(cut.bank) + ": " +
                        (said(cut) ? "refused" : "not asked for yet");
            FAIL() << "the legs stuck with these banks cut:" << told;
        }
        for (const Cut& cut : cuts)
            ExpectSaidOnce("\"" + cut.file + "\" of bank " + std::to_string(cut.bank) + " ",
                           std::string("row ") + cut.row->name + ": the refusal of " + cut.file + " (bank " +
                               std::to_string(cut.bank) + ")");
        // The archive check's complaint is part of each refusal: told with
        // it, once per bank, however often the bank was asked for.
        const std::string log = Log();
        size_t complaints = 0;
        for (size_t at = log.find("KOCA: "); at != std::string::npos; at = log.find("KOCA: ", at + 1)) ++complaints;
        EXPECT_EQ(complaints, cuts.size()) << "the archives' complaints";
        if (legs & kWarning) {
            EXPECT_FALSE(testkit::FileExists(marker)) << "the warning's marker without a warning";
        }
        EndGameAndCheckCredits(3);
    }

private:
    void PlayTheLegs(unsigned legs) {
        if (legs & kWarning) {
            ASSERT_TRUE(ThroughPowerOn("root scene 2")) << Stuck("power-on to the warning");
            ASSERT_TRUE(ThroughPowerOn("root scene 3")) << Stuck("the warning without its bank to the attract");
        }
        if (legs & kAttract) {
            ASSERT_NO_FATAL_FAILURE(TheAttractsWholeLoop());
        }
        if (legs & kFight) {
            ASSERT_NO_FATAL_FAILURE(CoinsStartAndSkipTheTutorial());
            ASSERT_NO_FATAL_FAILURE(StoryToItsFirstFight());
        } else {
            ASSERT_NO_FATAL_FAILURE(CoinsAndStart());
        }
    }
};

class RefusedBankLegTest : public RefusedBankGameTest, public testing::WithParamInterface<RefusedBankRow> {};

TEST_P(RefusedBankLegTest, TheCabinetGoesOn) { PlayWithTheBanksCut({&GetParam()}); }

INSTANTIATE_TEST_SUITE_P(Banks, RefusedBankLegTest, testing::ValuesIn(kRefusedBankRows),
                         [](const testing::TestParamInfo<RefusedBankRow>& info) {
                             return std::string(info.param.name);
                         });

class RefusedBankGroupTest : public RefusedBankGameTest, public testing::WithParamInterface<RefusedBankGroup> {};

TEST_P(RefusedBankGroupTest, TheCabinetGoesOn) {
    std::vector<const RefusedBankRow*> rows;
    for (const char* name : GetParam().rows) {
        rows.push_back(FindRefusedBankRow(name));
        ASSERT_NE(rows.back(), nullptr) << "no row " << name;
    }
    PlayWithTheBanksCut(rows);
}

INSTANTIATE_TEST_SUITE_P(BankGroups, RefusedBankGroupTest, testing::ValuesIn(kRefusedBankGroups),
                         [](const testing::TestParamInfo<RefusedBankGroup>& info) { return GroupName(info.param); });

// The continue's bank cut to half: the story lost twice by time-up offers
// the continue without its pictures, whose countdown still runs (a second a
// digit) to the game over, and the game over ends; the message names the
// bank and the coins stay counted.
TEST_F(CabinetLegTest, AContinueWithItsBankCutStillCountsDownToTheGameOver) {
    constexpr int32_t kContinueBank = 165;
    const std::string path = CutBankInHalf(dirs_.Fs(), kContinueBank);
    ASSERT_FALSE(path.empty());
    StartGame();
    CoinsStartAndSkipTheTutorial();
    StoryToItsFirstFight();
    LoseByTimeUpUntilTheContinue();
    ASSERT_TRUE(WaitFor("game main 16", 30 * kSecond))
        << Stuck("the continue without pictures counted down to the game over");
    ASSERT_TRUE(WaitFor("game main 25", 30 * kSecond)) << Stuck("the game over's end");
    const std::string name = std::filesystem::path(path).filename().string();
    EXPECT_NE(Log().find("\"" + name + "\" of bank " + std::to_string(kContinueBank)), std::string::npos)
        << "no message naming " << name;
    EndGameAndCheckCredits(3);
}

// The advertisement's bank cut to half: refused once, the attract goes on
// without its pictures, and coins and START take the customer into the
// game.
TEST_F(CabinetLegTest, AnAttractWithItsAdvertiseBankCutStillTakesCoinsAndStart) {
    constexpr int32_t kAdvertiseBank = 90;
    const std::string path =
        dirs_.Fs() + "/test/" + CDataBank::GetName(CDataBank::GetVariantId(kAdvertiseBank, false, 2)) + ".bnk";
    std::string bytes;
    ASSERT_TRUE(testkit::ReadFile(path, &bytes)) << path;
    ASSERT_TRUE(testkit::WriteFile(path, bytes.substr(0, bytes.size() / 2)));
    StartGame();
    ASSERT_TRUE(ThroughPowerOn("root scene 3")) << Stuck("power-on to the attract");
    LetFramesPass(2 * kSecond);
    for (int i = 0; i < 3; ++i) PressKey(XK_5);
    ASSERT_TRUE(WaitFor("attract credits 3", 20 * kSecond)) << Stuck("three coins counted as credits");
    PressKey(XK_Return);
    ASSERT_TRUE(WaitFor("root scene 4", 20 * kSecond)) << Stuck("START into the game flow");
    ExpectSaidOnce("of bank 90 ", "the bank's refusal");
    EndGameAndCheckCredits(3);
}

// The title as a player meets it, with nothing, one and then two credits
// in: the logo centred on the screen, the credit messages each on a line of
// their own below it (with one credit the story's missing one), the start
// prompt only with credits in, the credit
// label beside its count. Per screen: the DIP byte, the board's region,
// the window, a line through the logo, the messages' block and the count's
// line with its label.
struct TitleScreen {
    const char* name;
    int dipSwitches;
    uint8_t region;
    int width, height;
    int logoLine;
    int messages[4];
    int count[4];
};

class CabinetTitleTest : public CabinetLegTest, public testing::WithParamInterface<TitleScreen> {};

TEST_P(CabinetTitleTest, TheTitleReadsWithNoneOneAndTwoCreditsIn) {
    const TitleScreen& screen = GetParam();
    {
        backuptest::StepClock clock;
        clock.Install();
        backuptest::BackupBoard board(dirs_.Nvram());
        ASSERT_TRUE(board.Ready());
        ASSERT_TRUE(board.StoreBoardRecord(screen.region));
    }
    ASSERT_TRUE(testkit::WriteFile(
        dirs_.Nvram() + "/board.def",
        "BOARD ( SYSTEM_ROOT = \"" + dirs_.Root() + "\", DIP_SWITCHES = " + std::to_string(screen.dipSwitches) +
            ", TEST_TRACE = 1, TEST_FRAME_CLOCK = 1, TEST_STEADY_STEP = 1, " + LeashKey() + ", TEST_SEED = 7 ),\n"));
    // The attract's own movie before the title, as the sample tree has it.
    ASSERT_TRUE(ToolMakeSampleMovies(dirs_.Fs()));
    StartGame(testkit::Picture::kDrawn);
    ASSERT_EQ(Width(), screen.width);
    ASSERT_EQ(Height(), screen.height);
    ASSERT_TRUE(ThroughPowerOn("attract scene 2")) << Stuck("power-on to the title");
    // The gun at the bottom left corner, clear of the words: in the window,
    // so that the keys go to it.
    input_.PointAt(2, Height() - 2);
    const auto read = [&](const int(&r)[4], std::vector<uint32_t>* rgb) {
        testkit::OcrOptions block;
        block.threshold = 150;
        std::string text;
        testkit::OcrRegion(*rgb, Width(), r[0], r[1], r[2], r[3], block, &text);
        return testkit::OcrNormalize(text);
    };
    // The title's fade-in over, then the screen as it stands.
    LetFramesPass(2 * kSecond);
    std::vector<uint32_t> rgb;
    ASSERT_TRUE(input_.Snapshot(&rgb));
    SaveSnapshot(std::string("title-") + screen.name + "-no-credit");
    const auto orange = [](uint32_t c) { return (c >> 16) >= 200 && (c & 0xFF) <= 40; };
    int left = -1, right = -1;
    for (int x = 0; x < Width(); ++x) {
        if (!orange(rgb[size_t(screen.logoLine) * Width() + x])) continue;
        if (left < 0) left = x;
        right = x;
    }
    ASSERT_GE(left, 0) << "no title logo on line " << screen.logoLine;
    EXPECT_NEAR(left, Width() - 1 - right, 4) << left << " to " << right;
    const std::string none = read(screen.messages, &rgb);
    EXPECT_NE(none.find("INSERT COIN"), std::string::npos) << none;
    EXPECT_NE(none.find("FOR VERSUS"), std::string::npos) << none;
    EXPECT_NE(none.find("FOR STORY"), std::string::npos) << none;
    EXPECT_EQ(none.find("PRESS"), std::string::npos) << none;
    EXPECT_NE(read(screen.count, &rgb).find("CREDIT"), std::string::npos);
    // A coin more: counted as credit `credits`, then, the credit-change
    // flashes over and the title still on (a change restarts its time),
    // the screen saved as `shot` into rgb.
    const auto coinIn = [&](int credits, const char* shot) -> ::testing::AssertionResult {
        PressKey(XK_5);
        const std::string line = "attract credits " + std::to_string(credits);
        if (!WaitFor(line, 20 * kSecond)) return ::testing::AssertionFailure() << Stuck(line);
        LetFramesPass(kSecond);
        if (!input_.Snapshot(&rgb)) return ::testing::AssertionFailure() << "no snapshot";
        SaveSnapshot(std::string("title-") + screen.name + "-" + shot);
        return ::testing::AssertionSuccess();
    };
    // One credit: enough for versus, one short for the story.
    ASSERT_TRUE(coinIn(1, "one-credit"));
    const std::string one = read(screen.messages, &rgb);
    EXPECT_NE(one.find("PRESS START"), std::string::npos) << one;
    EXPECT_NE(one.find("MORE CREDIT"), std::string::npos) << one;
    EXPECT_NE(one.find("FOR STORY"), std::string::npos) << one;
    EXPECT_EQ(one.find("VERSUS"), std::string::npos) << one;
    ASSERT_TRUE(coinIn(2, "two-credits"));
    const std::string two = read(screen.messages, &rgb);
    EXPECT_NE(two.find("PRESS START"), std::string::npos) << two;
    const std::string count = read(screen.count, &rgb);
    EXPECT_NE(count.find("CREDIT"), std::string::npos) << count;
    EXPECT_NE(count.find('2'), std::string::npos) << count;
    EXPECT_EQ(Log().find("trace attract scene 3", at_), std::string::npos) << "the title ended";
}

// The cabinet's own screen on a home board, and a 4:3 screen (DIP byte 0,
// 640 x 480) on an export board: the home region refuses a 4:3 screen at
// power-on.
INSTANTIATE_TEST_SUITE_P(
    Screen, CabinetTitleTest,
    testing::Values(
        TitleScreen{"wide", 0x60, AM_SYSDATA_REGION_JP, 1280, 768, 200, {880, 580, 400, 142}, {960, 725, 320, 40}},
        TitleScreen{"4to3", 0x00, AM_SYSDATA_REGION_US, 640, 480, 130, {230, 300, 410, 112}, {400, 450, 240, 30}}),
    [](const testing::TestParamInfo<TitleScreen>& info) { return std::string(info.param.name); });

// (Run by hand, not in CI: several minutes.) The whole cabinet cycle once:
// power-on and the attract; a versus game against the computer lost by
// time-up, the continue left to count down, game over and the attract;
// then a story on route 3 played through with the auto-clear switch on,
// from the opening tutorial through the mid-stage scene to the ending,
// whose name entry takes three letters by shots, and the ranking in the
// attract after it shows the name. GAME_EXECUTABLE_OVERRIDE may name a
// sanitizer build of the game. The run's duration and trace summary go to
// standard output.
TEST_F(CabinetLegTest, DISABLED_TheWholeCabinetCycleOnce) {
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(ToolMakeSampleMxe(dirs_.Fs()));
    ASSERT_TRUE(testkit::WriteFile(dirs_.Nvram() + "/board.def",
                                   "BOARD ( SYSTEM_ROOT = \"" + dirs_.Root() +
                                       "\", DIP_SWITCHES = 96, TEST_TRACE = 1, TEST_SEED = 7, "
                                       "TEST_FRAME_CLOCK = 1, TEST_STEADY_STEP = 1, TEST_TIME_CAP = 10, " +
                                       LeashKey() + ", TEST_AUTO_CLEAR = 1 ),\n"));
    ASSERT_EQ(SelectCharacterOfPortrait(SelectPortraitAt(kFourthPortraitPlace[0], kFourthPortraitPlace[1], false)), 3);
    StartGame();
    // The summary also when a step sticks.
    using Self = std::remove_pointer_t<decltype(this)>;
    struct Report {
        const Self* test;
        std::chrono::steady_clock::time_point start;
        ~Report() {
            const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            std::printf("once: %.0f s\n%s", seconds, test->TraceSummary().c_str());
        }
    } report{this, start};
    std::string rest;

    // Game 1: versus against the computer, lost by time-up.
    CoinsStartAndSkipTheTutorial();
    ASSERT_TRUE(WaitForPrefix(
        "game ctrl ", 40 * kSecond, [&] { Shoot(Width() / 4, Height() / 2); }, &rest))
        << Stuck("versus chosen at the mode select");
    ASSERT_TRUE(WaitFor("game main 12", 120 * kSecond, [&] {
        Shoot(ScreenX(kFourthPortraitPlace[0]), ScreenY(kFourthPortraitPlace[1]));
    })) << Stuck("the versus fight");
    ASSERT_TRUE(WaitFor("game main 17", 240 * kSecond)) << Stuck("the versus match lost, the continue offered");
    ASSERT_TRUE(WaitFor("game main 16", 30 * kSecond)) << Stuck("the continue counted down to the game over");
    ASSERT_TRUE(WaitFor("root scene 5", 60 * kSecond)) << Stuck("the attract after the first game");
    ASSERT_TRUE(WaitFor("attract scene 0", 120 * kSecond)) << Stuck("the attract's first scene after the first game");

    // Game 2: the story on route 3 to its ending.
    for (int i = 0; i < 3; ++i) PressKey(XK_5);
    ASSERT_TRUE(WaitFor("root scene 4", 30 * kSecond, [&] { PressKey(XK_Return); }))
        << Stuck("START into the second game");
    ASSERT_TRUE(WaitFor("game ctrl 3", 180 * kSecond)) << Stuck("the opening tutorial played to the mode select");
    ASSERT_TRUE(WaitFor("game ctrl 5", 40 * kSecond, [&] { Shoot(Width() * 3 / 4, Height() / 2); }))
        << Stuck("the story chosen at the mode select");
    ASSERT_TRUE(WaitFor("game ctrl 6", 20 * kSecond)) << Stuck("the player select");
    ASSERT_TRUE(WaitForPrefix(
        "game ctrl ", 60 * kSecond, [&] { Shoot(ScreenX(kFourthPortraitPlace[0]), ScreenY(kFourthPortraitPlace[1])); },
        &rest))
        << Stuck("the fourth portrait's character picked");
    ASSERT_TRUE(WaitFor("game ctrl 12", 60 * kSecond, [&] { Shoot(Width() * 5 / 6, Height() / 2); }))
        << Stuck("the story chosen at the practice select");
    ASSERT_TRUE(WaitFor("game ctrl 14", 60 * kSecond, [&] { PressKey(XK_Return); }))
        << Stuck("START ending the outline");
    const size_t storyStart = at_;
    // Scene after scene cleared; a continue would mean one was lost.
    ASSERT_TRUE(WaitFor("game main 18", 1500 * kSecond)) << Stuck("the route played to its ending");
    EXPECT_GT(Log().find("trace game main 17", storyStart), at_) << "a continue in the story";

    // The name entry: three letters by shots (START skips what comes before
    // the board), then the end key.
    const char name[] = "ONE";
    for (int i = 0; i < 3; ++i) {
        int x = 0, y = 0;
        LetterKeyPlace(name[i], &x, &y);
        int tick = 0;
        ASSERT_TRUE(WaitFor("name entry letter " + std::to_string(i) + " " + name[i], (i == 0 ? 600 : 30) * kSecond,
                            [&] {
                                if (i == 0 && ++tick % 4 == 0) PressKey(XK_Return);
                                Shoot(x, y);
                            }))
            << Stuck(std::string("the name entry's letter ") + name[i]);
    }
    int endX = 0, endY = 0;
    LetterKeyPlace(0, &endX, &endY);
    // The ending ends with the board, then the game is over.
    ASSERT_TRUE(WaitFor("game main 16", 60 * kSecond, [&] { Shoot(endX, endY); }))
        << Stuck("the name entered and the ending over");
    ASSERT_TRUE(WaitFor("root scene 5", 120 * kSecond)) << Stuck("the attract after the second game");
    ASSERT_TRUE(WaitForPrefix(
        "ranking row ", 120 * kSecond, [] {}, &rest))
        << Stuck("a ranking row");
    bool shown = rest.size() >= 3 && rest.compare(rest.size() - 3, 3, name) == 0;
    while (!shown && WaitForPrefix(
                         "ranking row ", 60 * kSecond, [] {}, &rest))
        shown = rest.size() >= 3 && rest.compare(rest.size() - 3, 3, name) == 0;
    EXPECT_TRUE(shown) << Stuck("the ranking showing the name entered");
    EndGameAndCheckCredits(6);
}

}  // namespace
