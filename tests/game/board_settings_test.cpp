/*
 * Checks how the text of a board.def file becomes board settings and, on request, test settings,
 * and how a DIP byte selects a screen mode. Most tests write a file into a temporary directory,
 * run AppReadBoardSettings on it and compare the filled structures with expected values. A refused
 * value costs only its own setting, which keeps its default while the reading still succeeds; text
 * that does not parse, or has no BOARD symbol, makes the reading return false. Several tests
 * silence the debug output around expected warnings and set it back to stderr at the end, because
 * that setting is shared and not part of any one reading.
 */
#include <gtest/gtest.h>

#include "framework/ko_print.h"
#include "game/app_board_settings.h"
#include "game/app_launch.h"
#include "tests/support/print_capture.h"
#include "tests/support/temp_dirs.h"
#include "tools/board_def_writer.h"
#include "tools/link_packet_writer.h"

namespace {

// One row of the table: a file's text and what the reading must return and fill in. Rows are
// initialised by position, so the order of the fields is part of every row.
struct Case {
    const char* name;
    const char* text;  // null: no file
    // The expected return value, which is separate from the settings: a missing file gives true
    // and an unparsable one false, yet both leave the defaults.
    bool result;
    const char* root;
    bool takeover;
    int dip;
    bool realBaseboard;
};

// Each row that is refused or fails expects the same defaults: root "/", no takeover, DIP byte 0
// and no real baseboard. Only the "all keys" row moves the settings away from them, which shows
// that the keys are read at all.
TEST(BoardSettingsTest, ReadsKeysAndFallsBackToDefaults) {
    const Case cases[] = {
        {"missing file", nullptr, true, "/", false, 0, false},
        {"all keys",
         "BOARD ( SYSTEM_ROOT = \"/srv/x\", DISPLAY_TAKEOVER = 1, DIP_SWITCHES = 96, REAL_BASEBOARD = 1 ),\n", true,
         "/srv/x", true, 0x60, true},
        {"empty board", "BOARD,\n", true, "/", false, 0, false},
        {"relative root refused", "BOARD ( SYSTEM_ROOT = \"tmp\" ),\n", true, "/", false, 0, false},
        {"DIP byte out of range", "BOARD ( DIP_SWITCHES = 300 ),\n", true, "/", false, 0, false},
        {"no board symbol", "OTHER,\n", false, "/", false, 0, false},
        {"does not parse", "BOARD ( SYSTEM_ROOT = bare ),\n", false, "/", false, 0, false},
    };
    KoDebugSetOutput(0);  // keep the expected warnings out of the log
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Made anew for each row, so a board.def written for one row cannot be found by the next.
        testkit::TempDirs dirs;
        std::string path = dirs.Nvram() + "/board.def";
        // The "missing file" row skips the write, so the path names a file that does not exist in
        // a directory that does.
        if (c.text) {
            ASSERT_TRUE(testkit::WriteFile(path, c.text));
        }
        // Built inside the loop so that a value read for one row cannot pass for the default of a
        // later one.
        PlatformBoardSettings settings;
        EXPECT_EQ(AppReadBoardSettings(path.c_str(), &settings), c.result);
        EXPECT_EQ(settings.systemRoot, c.root);
        EXPECT_EQ(settings.displayTakeover, c.takeover);
        EXPECT_EQ(settings.dipSwitches, c.dip);
        EXPECT_EQ(settings.realBaseboard, c.realBaseboard);
        // No row names a key for this setting, so it must stay off even when the real baseboard is
        // turned on.
        EXPECT_FALSE(settings.realChipsetPorts);
    }
    // Undoes the silencing above, which would otherwise last into the tests that run after this
    // one in the same process.
    KoDebugSetOutput(KO_DEBUG_OUTPUT_STDERR);
}

// The sample file cut short: one message names it (with the parser's line
// and reason), and every setting keeps its default.
TEST(BoardSettingsTest, ACutFileIsToldOnceByItsNameAndTheDefaultsStand) {
    testkit::TempDirs dirs;
    const std::string path = dirs.Nvram() + "/board.def";
    const std::string text = ToolSampleBoardDefText();
    // Half the length ends the text before its closing part, so the parser meets a definition that
    // has begun but is not complete.
    ASSERT_TRUE(testkit::WriteFile(path, text.substr(0, text.size() / 2)));
    PlatformBoardSettings settings;
    // Created after the file is written, so that it holds only what the reading prints.
    testkit::PrintCapture printed;
    EXPECT_FALSE(AppReadBoardSettings(path.c_str(), &settings));
    EXPECT_EQ(printed.CountLines(""), 1) << printed.Text();
    EXPECT_EQ(printed.CountLines(path + " does not parse"), 1) << printed.Text();
    // A fresh object supplies the expected values instead of literals, so this test still holds
    // when a default is changed on purpose.
    const PlatformBoardSettings defaults;
    EXPECT_EQ(settings.dipSwitches, defaults.dipSwitches);
    EXPECT_EQ(settings.realJoysticks, defaults.realJoysticks);
    EXPECT_EQ(settings.systemRoot, defaults.systemRoot);
    EXPECT_EQ(settings.keys.start, defaults.keys.start);
}

// Covers the node and key settings twice: once with accepted values, where a key left out keeps
// its default, and once with a node count that is refused.
TEST(BoardSettingsTest, NodesAndKeysAreRead) {
    testkit::TempDirs dirs;
    std::string path = dirs.Nvram() + "/board.def";
    ASSERT_TRUE(testkit::WriteFile(
        path, "BOARD ( JVS_NODES = 2, JVS_NODE_ID = \"X;Y\", KEY_START = \"s\", KEY_TEST = \"F12\" ),\n"));
    PlatformBoardSettings settings;
    EXPECT_TRUE(AppReadBoardSettings(path.c_str(), &settings));
    EXPECT_EQ(settings.jvsNodeCount, 2);
    EXPECT_EQ(settings.jvsNodeIdentification, "X;Y");
    EXPECT_EQ(settings.keys.start, "s");
    EXPECT_EQ(settings.keys.test, "F12");
    EXPECT_EQ(settings.keys.coin1, "5");  // not named: the default

    KoDebugSetOutput(0);
    ASSERT_TRUE(testkit::WriteFile(path, "BOARD ( JVS_NODES = 4 ),\n"));
    // A second object, because the first already holds a count of 2. The count 4 is refused and
    // gives 1, while the return value stays true: one bad value does not fail the file.
    PlatformBoardSettings refused;
    EXPECT_TRUE(AppReadBoardSettings(path.c_str(), &refused));
    EXPECT_EQ(refused.jvsNodeCount, 1);
    KoDebugSetOutput(KO_DEBUG_OUTPUT_STDERR);
}

// The test-only keys: read only when asked for, each defaulting to "as
// always"; a negative cap is refused.
TEST(BoardSettingsTest, TestKeysAreReadOnlyWhenAskedFor) {
    // Hides the Case of the enclosing namespace inside this test. The fields from clearBefore on
    // have default initialisers, so a row may stop early, but a row that needs a late field must
    // spell out all those before it. New fields belong at the end, with a default, or the existing
    // rows shift.
    struct Case {
        const char* name;
        const char* text;
        // Kept apart from the seed's value because 0 is a valid seed: "TEST_SEED = 0" expects true
        // with 0, a file without the key expects false with 0.
        bool hasSeed;
        uint32_t seed;
        bool hash, trace;
        int32_t cap;
        bool autoClear;
        int32_t clearBefore = 0;
        int32_t startStep = 0;
        int32_t clearFrom = 0;
        bool clock = false;
        bool steady = false;
        int32_t clearAfter = 0;
        const char* leash = "";
        float fixedStep = 0.0f;
    };
    // A refused row expects the same values as a file without the key. The limits are tested from
    // both sides: start steps 18 and 21 are kept while -3, 1 and 22 give 0, and fixed steps 3.5
    // and 4 are kept while -1 and 4.5 give 0. The row with 4 also shows that a whole number is
    // accepted where a fraction is allowed.
    const Case cases[] = {
        {"none", "BOARD ( DIP_SWITCHES = 96 ),\n", false, 0, false, false, 0, false},
        {"all",
         "BOARD ( TEST_SEED = 77, TEST_FRAME_HASH = 1, TEST_TRACE = 1, TEST_TIME_CAP = 20, TEST_AUTO_CLEAR = 1, "
         "TEST_FRAME_CLOCK = 1, TEST_STEADY_STEP = 1, TEST_FRAME_LEASH = \"/tmp/t/game.log.leash\" ),\n",
         true, 77, true, true, 20, true, 0, 0, 0, true, true, 0, "/tmp/t/game.log.leash"},
        {"seed zero is a seed", "BOARD ( TEST_SEED = 0 ),\n", true, 0, false, false, 0, false},
        {"negative cap refused", "BOARD ( TEST_TIME_CAP = -5 ),\n", false, 0, false, false, 0, false},
        {"auto-clear off", "BOARD ( TEST_AUTO_CLEAR = 0 ),\n", false, 0, false, false, 0, false},
        {"clear before step", "BOARD ( TEST_CLEAR_BEFORE_STEP = 5 ),\n", false, 0, false, false, 0, false, 5},
        {"negative step refused", "BOARD ( TEST_CLEAR_BEFORE_STEP = -1 ),\n", false, 0, false, false, 0, false, 0},
        {"start step", "BOARD ( TEST_START_STEP = 18 ),\n", false, 0, false, false, 0, false, 0, 18},
        {"last start step", "BOARD ( TEST_START_STEP = 21 ),\n", false, 0, false, false, 0, false, 0, 21},
        // Steps 0 and 1 are the opening tutorial's, 22 is past a route's end.
        {"tutorial step refused", "BOARD ( TEST_START_STEP = 1 ),\n", false, 0, false, false, 0, false, 0, 0},
        {"step past the route refused", "BOARD ( TEST_START_STEP = 22 ),\n", false, 0, false, false, 0, false, 0, 0},
        {"negative start refused", "BOARD ( TEST_START_STEP = -3 ),\n", false, 0, false, false, 0, false, 0, 0},
        {"clear from step", "BOARD ( TEST_CLEAR_FROM_STEP = 19 ),\n", false, 0, false, false, 0, false, 0, 0, 19},
        {"negative clear from refused", "BOARD ( TEST_CLEAR_FROM_STEP = -1 ),\n", false, 0, false, false, 0, false, 0,
         0, 0},
        {"clear after frames", "BOARD ( TEST_CLEAR_AFTER_FRAMES = 1230 ),\n", false, 0, false, false, 0, false, 0, 0, 0,
         false, false, 1230},
        {"negative clear after refused", "BOARD ( TEST_CLEAR_AFTER_FRAMES = -60 ),\n", false, 0, false, false, 0, false,
         0, 0, 0, false, false, 0},
        {"fixed step", "BOARD ( TEST_FIXED_STEP = 3.5 ),\n", false, 0, false, false, 0, false, 0, 0, 0, false, false, 0,
         "", 3.5f},
        {"whole fixed step", "BOARD ( TEST_FIXED_STEP = 4 ),\n", false, 0, false, false, 0, false, 0, 0, 0, false,
         false, 0, "", 4.0f},
        {"fixed step above four refused", "BOARD ( TEST_FIXED_STEP = 4.5 ),\n", false, 0, false, false, 0, false, 0, 0,
         0, false, false, 0, "", 0.0f},
        {"negative fixed step refused", "BOARD ( TEST_FIXED_STEP = -1 ),\n", false, 0, false, false, 0, false, 0, 0, 0,
         false, false, 0, "", 0.0f},
    };
    KoDebugSetOutput(0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testkit::TempDirs dirs;
        const std::string path = dirs.Nvram() + "/board.def";
        ASSERT_TRUE(testkit::WriteFile(path, c.text));
        PlatformBoardSettings settings;
        AppTestSettings test;
        // True for the refused rows too, so the return value does not tell whether a test key was
        // accepted; only the fields compared below do.
        EXPECT_TRUE(AppReadBoardSettings(path.c_str(), &settings, &test));
        EXPECT_EQ(test.hasSeed, c.hasSeed);
        EXPECT_EQ(test.seed, c.seed);
        EXPECT_EQ(test.frameHash, c.hash);
        EXPECT_EQ(test.trace, c.trace);
        EXPECT_EQ(test.sceneTimeCap, c.cap);
        EXPECT_EQ(test.autoClear, c.autoClear);
        EXPECT_EQ(test.clearBeforeStep, c.clearBefore);
        EXPECT_EQ(test.startStep, c.startStep);
        EXPECT_EQ(test.clearFromStep, c.clearFrom);
        EXPECT_EQ(test.clearAfterFrames, c.clearAfter);
        EXPECT_EQ(test.frameClock, c.clock);
        EXPECT_EQ(test.steadyStep, c.steady);
        EXPECT_EQ(test.frameLeash, c.leash);
        EXPECT_FLOAT_EQ(test.fixedStep, c.fixedStep);
        // The same file, with its test keys, must also read well when the caller passes null for
        // the test settings.
        EXPECT_TRUE(AppReadBoardSettings(path.c_str(), &settings, nullptr));
    }
    KoDebugSetOutput(KO_DEBUG_OUTPUT_STDERR);
}

// The game names the test keys in force in one line as it reads them: those
// set to change the run, in the table's order, and nothing when none does
// (absent, set to their default or refused). Only a reading of the test
// keys names them.
TEST(BoardSettingsTest, TheTestKeysInForceAreNamedInOneLine) {
    // Each text is paired with the exact line expected. The "two keys" and "every key" rows name
    // their keys in another order than the line does, so a line that merely followed the file
    // would fail.
    const struct {
        const char* name;
        const char* text;
        const char* line;  // null: none
    } cases[] = {
        {"no test key", "BOARD ( DIP_SWITCHES = 96, SHADER_BUILD_WORKERS = 0 ),\n", nullptr},
        {"test keys at their defaults", "BOARD ( TEST_TRACE = 0, TEST_TIME_CAP = 0, TEST_START_STEP = 0 ),\n", nullptr},
        {"refused values", "BOARD ( TEST_TIME_CAP = -5, TEST_START_STEP = 1, TEST_CLEAR_FROM_STEP = -1 ),\n", nullptr},
        {"two keys", "BOARD ( DIP_SWITCHES = 96, TEST_TRACE = 1, TEST_SEED = 7 ),\n",
         "board: test settings in force: TEST_SEED=7 TEST_TRACE=1"},
        {"seed zero", "BOARD ( TEST_SEED = 0, TEST_TRACE = 0 ),\n", "board: test settings in force: TEST_SEED=0"},
        {"every key",
         "BOARD ( TEST_START_STEP = 18, TEST_CLEAR_AFTER_FRAMES = 1230, TEST_CLEAR_FROM_STEP = 19, "
         "TEST_CLEAR_BEFORE_STEP = 5, TEST_AUTO_CLEAR = 1, TEST_SHADER_HOLD_JOB = 3, TEST_TIME_CAP = 20, "
         "TEST_TRACE = 1, TEST_SIGHT_PROBES = 1, TEST_FRAME_LEASH = \"/tmp/t/game.log.leash\", TEST_FRAME_CLOCK = 1, "
         "TEST_STEADY_STEP = 1, TEST_FRAME_HASH = 1, TEST_SEED = 77 ),\n",
         "board: test settings in force: TEST_SEED=77 TEST_FRAME_HASH=1 TEST_STEADY_STEP=1 TEST_FRAME_CLOCK=1 "
         "TEST_FRAME_LEASH=\"/tmp/t/game.log.leash\" TEST_TRACE=1 TEST_SIGHT_PROBES=1 TEST_TIME_CAP=20 TEST_SHADER_HOLD_JOB=3 "
         "TEST_AUTO_CLEAR=1 TEST_CLEAR_BEFORE_STEP=5 TEST_CLEAR_FROM_STEP=19 TEST_CLEAR_AFTER_FRAMES=1230 "
         "TEST_START_STEP=18"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testkit::TempDirs dirs;
        const std::string path = dirs.Nvram() + "/board.def";
        ASSERT_TRUE(testkit::WriteFile(path, c.text));
        PlatformBoardSettings settings;
        AppTestSettings test;
        // The output is not silenced in this test, since the printed text is what it examines. A
        // capture per row keeps the lines of one row out of the next.
        testkit::PrintCapture printed;
        EXPECT_TRUE(AppReadBoardSettings(path.c_str(), &settings, &test));
        const std::string& text = printed.Text();
        const size_t at = text.find("test settings in force");
        // A row without a line must not print the phrase anywhere; there is then nothing to cut
        // out or compare, so the rest of the loop body is skipped.
        if (c.line == nullptr) {
            EXPECT_EQ(at, std::string::npos) << text;
            continue;
        }
        // Must be one line before the text is cut, as the search above finds only the first
        // occurrence and would not notice a second.
        EXPECT_EQ(printed.CountLines("test settings in force"), 1) << text;
        // Cuts out the whole line around the phrase, since other messages may stand before or
        // after it. With "warn\nboard: test settings in force: TEST_SEED=0\n" the phrase is at 12,
        // the newline before it at 4, so the line starts at 5 and ends before the newline at 47,
        // giving 42 characters. Without an earlier newline the line starts at 0.
        const size_t begin = text.rfind('\n', at);
        const size_t from = begin == std::string::npos ? 0 : begin + 1;
        EXPECT_EQ(text.substr(from, text.find('\n', at) - from), c.line);
        // Drops the first reading's output, so that the count below covers only the reading made
        // without test settings.
        printed.Clear();
        EXPECT_TRUE(AppReadBoardSettings(path.c_str(), &settings));
        EXPECT_EQ(printed.CountLines("test settings in force"), 0) << "the test keys were not read";
    }
}

// SHADER_BUILD_WORKERS: -1 (as the cores allow, also when missing or out
// of range), 0 (none) or a number up to 8; TEST_SHADER_HOLD_JOB a job to
// hold (tests only).
TEST(BoardSettingsTest, TheShaderBuildWorkerKeysAreRead) {
    // Missing must give -1 and not 0, because 0 is a choice of its own. Both sides of the range
    // are tried: 9 and -2 fall back to -1, and a negative job to hold falls back to 0.
    const struct {
        const char* text;
        int workers;
        int32_t hold;
    } cases[] = {
        {"BOARD ( DIP_SWITCHES = 96 ),\n", -1, 0},
        {"BOARD ( SHADER_BUILD_WORKERS = 0 ),\n", 0, 0},
        {"BOARD ( SHADER_BUILD_WORKERS = 3, TEST_SHADER_HOLD_JOB = 5 ),\n", 3, 5},
        {"BOARD ( SHADER_BUILD_WORKERS = -1 ),\n", -1, 0},
        {"BOARD ( SHADER_BUILD_WORKERS = 9 ),\n", -1, 0},
        {"BOARD ( SHADER_BUILD_WORKERS = -2, TEST_SHADER_HOLD_JOB = -4 ),\n", -1, 0},
    };
    KoDebugSetOutput(0);
    for (const auto& c : cases) {
        // The rows have no name, so the file's text identifies a failing one.
        SCOPED_TRACE(c.text);
        testkit::TempDirs dirs;
        const std::string path = dirs.Nvram() + "/board.def";
        ASSERT_TRUE(testkit::WriteFile(path, c.text));
        PlatformBoardSettings settings;
        AppTestSettings test;
        EXPECT_TRUE(AppReadBoardSettings(path.c_str(), &settings, &test));
        EXPECT_EQ(settings.shaderBuildWorkers, c.workers);
        EXPECT_EQ(test.shaderHoldJob, c.hold);
    }
    KoDebugSetOutput(KO_DEBUG_OUTPUT_STDERR);
}

TEST(BoardSettingsTest, TheNetworkServiceOfTheNetworkTestIsRead) {
    testkit::TempDirs dirs;
    std::string path = dirs.Nvram() + "/board.def";
    ASSERT_TRUE(testkit::WriteFile(path,
                                   "BOARD ( NETWORK_TEST_HOST = \"service.example\", NETWORK_TEST_PATH = "
                                   "\"/alive.html\", NETWORK_TEST_ACK = \"ALIVE\" ),\n"));
    PlatformBoardSettings settings;
    // The defaults are checked before the reading, so the values found afterwards can only come
    // from the file.
    EXPECT_EQ(settings.networkService.host, "");
    EXPECT_EQ(settings.networkService.path, "/");
    EXPECT_TRUE(AppReadBoardSettings(path.c_str(), &settings));
    EXPECT_EQ(settings.networkService.host, "service.example");
    EXPECT_EQ(settings.networkService.path, "/alive.html");
    EXPECT_EQ(settings.networkService.acknowledgement, "ALIVE");
}

TEST(BoardSettingsTest, TheSampleFileReadsBackAndIsNotOverwritten) {
    testkit::TempDirs dirs;
    std::string path = dirs.Nvram() + "/board.def";
    ASSERT_TRUE(ToolWriteSampleBoardDef(path));
    PlatformBoardSettings settings;
    // Set against the expected result on purpose: the reading must write false over it, which
    // shows that a used structure does not keep its old value for this setting.
    settings.displayTakeover = true;
    EXPECT_TRUE(AppReadBoardSettings(path.c_str(), &settings));
    EXPECT_EQ(settings.systemRoot, "/");
    EXPECT_FALSE(settings.displayTakeover);
    EXPECT_EQ(settings.jvsNodeCount, 1);
    EXPECT_EQ(settings.keys.start, "Return");
    EXPECT_EQ(settings.keys.coin1, "5");
    // The sample turns on only the joysticks and sets the 1280x768 DIP byte.
    EXPECT_TRUE(settings.realJoysticks);
    EXPECT_FALSE(settings.realBaseboard);
    EXPECT_FALSE(settings.realChipsetPorts);
    EXPECT_EQ(settings.dipSwitches, 0x60);
    EXPECT_EQ(settings.driverVersion, 0x01000000u);

    // Puts a file with different contents in place first. Writing the sample must then report
    // success and still leave that text as it was, so a user's own settings survive.
    ASSERT_TRUE(testkit::WriteFile(path, "BOARD ( DISPLAY_TAKEOVER = 1 ),\n"));
    ASSERT_TRUE(ToolWriteSampleBoardDef(path));
    std::string text;
    ASSERT_TRUE(testkit::ReadFile(path, &text));
    EXPECT_EQ(text, "BOARD ( DISPLAY_TAKEOVER = 1 ),\n");
}

}  // namespace

namespace {

// The low five bits do not matter: 0x60, 0x61 and 0x7F all have 3 in bits 5 to 7 and give mode 7
// with width 800. The values 1 (0x20), 7 (0xE0) and 0 (0x00) give mode 1 with width 640, so having
// bits 5 and 6 set is not enough when bit 7 is set too.
TEST(ScreenModeFromDipTest, BitsFiveToSevenPickTheWideMode) {
    struct {
        uint8_t dip;
        int32_t mode;
        uint32_t width;
    } const cases[] = {{0x60, 7, 800}, {0x61, 7, 800}, {0x7F, 7, 800}, {0x20, 1, 640}, {0xE0, 1, 640}, {0x00, 1, 640}};
    for (const auto& c : cases) {
        // Zero is not an expected mode or width in any row, so a result that was not written shows
        // up as a failure.
        int32_t mode = 0;
        uint32_t width = 0;
        AppScreenModeFromDip(c.dip, &mode, &width);
        // Cast to int because a uint8_t would be streamed as a character and not as a number.
        EXPECT_EQ(mode, c.mode) << int(c.dip);
        EXPECT_EQ(width, c.width) << int(c.dip);
    }
}

}  // namespace

namespace {

// Turns link settings into text with ToolLinkBoardDef and reads them back, first alone and then
// with test settings added. It then checks the link defaults of the sample file and two refused
// link values.
TEST(BoardSettingsTest, LinkSettingsRoundTripThroughTheWriter) {
    PlatformLinkSettings link;
    // The two ports differ, as do the fault's position and seed below, so that swapping either
    // pair in the writer or the reader would be noticed.
    link.ownPort = 40001;
    link.ownAddress = "127.0.0.1";
    link.peerAddress = "127.0.0.1";
    link.peerPort = 40002;
    link.serialPath1 = "/dev/pts/9";
    link.fault.kind = PlatformLinkFaultKind::Truncate;
    link.fault.at = 12;
    link.fault.seed = 99;
    testkit::TempDirs dirs;
    const std::string path = dirs.Nvram() + "/board.def";
    ASSERT_TRUE(testkit::WriteFile(path, ToolLinkBoardDef(link, 0x60, "/tmp/x")));
    PlatformBoardSettings settings;
    ASSERT_TRUE(AppReadBoardSettings(path.c_str(), &settings));
    EXPECT_EQ(settings.dipSwitches, 0x60);
    EXPECT_EQ(settings.link.ownPort, 40001);
    EXPECT_EQ(settings.link.ownAddress, "127.0.0.1");
    EXPECT_EQ(settings.link.peerAddress, "127.0.0.1");
    EXPECT_EQ(settings.link.peerPort, 40002);
    EXPECT_FALSE(settings.link.realNetwork);
    EXPECT_EQ(settings.link.serialPath1, "/dev/pts/9");
    EXPECT_EQ(settings.link.fault.kind, PlatformLinkFaultKind::Truncate);
    EXPECT_EQ(settings.link.fault.at, 12);
    EXPECT_EQ(settings.link.fault.seed, 99u);

    // The test-only keys are written only when given, and read back.
    AppTestSettings none;
    // The file was written without test settings, so asking for them here must find each of these
    // at its default.
    EXPECT_TRUE(AppReadBoardSettings(path.c_str(), &settings, &none));
    EXPECT_FALSE(none.hasSeed || none.frameHash || none.frameClock || none.steadyStep || none.trace ||
                 none.sceneTimeCap != 0 || none.autoClear);
    AppTestSettings test;
    test.hasSeed = true;
    test.seed = 4242;
    test.frameHash = true;
    test.frameClock = true;
    test.steadyStep = true;
    test.trace = true;
    test.sceneTimeCap = 18;
    test.autoClear = true;
    // Passing the test settings makes the writer add their keys to the same board definition; the
    // own port is checked again at the end to show that the link keys are still read beside them.
    ASSERT_TRUE(testkit::WriteFile(path, ToolLinkBoardDef(link, 0x60, "/tmp/x", &test)));
    AppTestSettings back;
    ASSERT_TRUE(AppReadBoardSettings(path.c_str(), &settings, &back));
    EXPECT_TRUE(back.hasSeed);
    EXPECT_EQ(back.seed, 4242u);
    EXPECT_TRUE(back.frameHash);
    EXPECT_TRUE(back.frameClock);
    EXPECT_TRUE(back.steadyStep);
    EXPECT_TRUE(back.trace);
    EXPECT_EQ(back.sceneTimeCap, 18);
    EXPECT_TRUE(back.autoClear);
    EXPECT_EQ(settings.link.ownPort, 40001);

    // Defaults: the cabinet's port, the role's fixed peer, no real set-up.
    PlatformBoardSettings defaults;
    ASSERT_TRUE(testkit::WriteFile(path, ToolSampleBoardDefText()));
    ASSERT_TRUE(AppReadBoardSettings(path.c_str(), &defaults));
    EXPECT_EQ(defaults.link.ownPort, 5320);
    EXPECT_EQ(defaults.link.peerPort, 5320);
    EXPECT_EQ(defaults.link.peerAddress, "");
    EXPECT_FALSE(defaults.link.realNetwork);

    KoDebugSetOutput(0);
    PlatformBoardSettings bad;
    // 70000 is above 65535, the highest port number, and "melt" is not a known kind of fault. Each
    // falls back by itself, to port 5320 and to no fault.
    ASSERT_TRUE(testkit::WriteFile(path, "BOARD ( LINK_OWN_PORT = 70000, LINK_FAULT = \"melt\" ),\n"));
    AppReadBoardSettings(path.c_str(), &bad);
    KoDebugSetOutput(KO_DEBUG_OUTPUT_STDERR);
    EXPECT_EQ(bad.link.ownPort, 5320);
    EXPECT_EQ(bad.link.fault.kind, PlatformLinkFaultKind::None);
}

}  // namespace
