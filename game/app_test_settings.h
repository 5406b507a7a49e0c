#pragma once

#include <cstdint>
#include <string>

class XgCamera;

// Test-only settings from "board.def" (keys TEST_SEED, TEST_FRAME_HASH,
// TEST_FRAME_CLOCK, TEST_FRAME_LEASH, TEST_STEADY_STEP, TEST_FIXED_STEP, TEST_TRACE, TEST_SIGHT_PROBES, TEST_TIME_CAP,
// TEST_AUTO_CLEAR, TEST_CLEAR_BEFORE_STEP, TEST_CLEAR_FROM_STEP, TEST_CLEAR_AFTER_FRAMES, TEST_START_STEP,
// TEST_SHADER_HOLD_JOB). With none of them the game runs as always; they make a run repeatable and let a test follow it from the outside.
struct AppTestSettings {
    // Seed of the four random streams, in place of the clock.
    bool hasSeed = false;
    uint32_t seed = 0;
    // One "hash <lock-step frame> <8 hex digits>" line per frame on the
    // diagnostics output: the link's input records and extra block.
    bool frameHash = false;
    // One "clock <n>" line per frame: the game's time in frames of 1/60 s
    // (the frame deltas summed, at most four a drawn frame), the clock that
    // a test paces on, so that its verdict does not hang on the machine's
    // load. The test program ("-t") prints it too, one per drawn frame.
    bool frameClock = false;
    // A file that a test following the clock line keeps up to date: it
    // holds, as decimal text, the last frame the game may reach. At the end
    // of each frame, once its clock line is out, the game waits while its
    // clock is past that frame, so what the test does on a line it has read
    // lands within a few frames however slowly the test itself is run
    // (meant with the steady step on). No file yet, a quit signal, or the
    // game's parent (the test) gone: no wait. Empty: not used.
    std::string frameLeash;
    // Every frame advances the game by one frame of 1/60 s however long it
    // lasted: on a busy machine the game plays exactly as at full rate, only
    // slower, so what a whole-game test meets (the computer's aim, a
    // lesson's short window) does not hang on the load.
    bool steadyStep = false;
    // The same with this many frames of 1/60 s each drawn frame (above 0 up
    // to 4, the most the game's frame rule gives; 0: not used; it wins over
    // the steady step): the game plays repeatably as on a slow cabinet,
    // where every frame advances it by several units, e.g. 3.5 at about 17
    // frames a second.
    float fixedStep = 0.0f;
    // One "trace ..." line per root-scene switch, per game-control or
    // game-main state change, per attract scene change, per credit
    // change the attract sees, per practice lesson begun, per tutorial step
    // and lesson result, per ranking
    // page shown, per opening or closing of the challenger entry, per
    // rival-appearance step, per versus result shown, per fighter's life
    // lost to a hit, every sixth frame per fighter the screen point of its
    // body as its rival's view camera shows it, per round judged, per step
    // of a story scene's round result, per letter
    // entered on the name entry board and per ranking row shown.
    bool trace = false;
    // With the trace on: the sight probes ("... sight S" lines, see
    // game/render/sight_probe.h), which read the main picture's depth back
    // after it draws. Only the scene survey asks for them: the read makes the
    // renderer finish the picture before the frame goes on.
    bool sightProbes = false;
    // Scene time limits cut to at most this many seconds (0: not cut).
    int32_t sceneTimeCap = 0;
    // The start value of the game's auto-clear switch: every play scene
    // ends as cleared once its match has started.
    bool autoClear = false;
    // Story scenes of the steps from 2 up to below this one end as cleared
    // once their match has started, so a run reaches a later scene of its
    // route quickly (0: none).
    int32_t clearBeforeStep = 0;
    // Story scenes of this step of the route and after it end as cleared
    // once their match has started, so a run that fights one scene reaches
    // the route's end (0: none).
    int32_t clearFromStep = 0;
    // Story scenes end as cleared once their fight has run this many of the
    // game's frames since the match started (the "match started" trace
    // line), counted again for each try, so that a run spends a known time
    // in every scene of its route; a scene whose time limit comes first ends
    // as cleared just before it (0: none).
    int32_t clearAfterFrames = 0;
    // A single player's story begins at this step of its route (from 2, the
    // first story scene, to the route's last), so that a run plays a late
    // stage without the scenes before it (0: from the first).
    int32_t startStep = 0;
    // The power-on shader build worker that takes this job (from 1) never
    // returns from it, as with a driver stuck in a compile (0: none).
    int32_t shaderHoldJob = 0;
};

// Sets the settings in force. With a leash given, the process that started
// the game now is the test it follows: once that parent is gone the game no
// longer waits on the leash.
void AppSetTestSettings(const AppTestSettings& settings);
const AppTestSettings& AppGetTestSettings();

// The test keys that change the run, as board.def names them: "KEY=value"
// words separated by spaces (the leash's path in quotes), empty when none
// does. Reading the board settings names them once (AppReadBoardSettings),
// so that a test key left in a cabinet's board.def does not change the game
// unseen.
std::string AppTestSettingsInForce(const AppTestSettings& settings);

// Prints "trace <text>" when tracing is on.
void AppTrace(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The object aim lines "trace object K aim X Y": the screen point of a stage
// object that a shot of player 0 can take (K its key), as player 0's view
// camera shows it, so that a test's gun aims from the game's own numbers.
// Each object tells its points once every kAppObjectAimFrames of its frames.
constexpr int32_t kAppObjectAimFrames = 6;
// True when tracing is on and the object's frame tick is due; every call
// while tracing is on advances the tick.
bool AppObjectAimDue(int32_t* tick);
// Prints the object aim line of the world point (three floats) when it lies
// in front of the camera (AppProjectToScreen), and asks the sight probe
// whether the picture shows the object there ("object K sight S", see
// game/render/sight_probe.h; an object counts as `size` big: its surfaces
// lie within that distance of the point).
constexpr float kAppObjectSightSize = 2.0f;
void AppTraceObjectAim(XgCamera* camera, uint32_t key, const float* point, float size = kAppObjectSightSize);

// Prints this frame's hash line when the hash line is on.
void AppPrintFrameHash();

// Adds this frame's delta to the game's time and prints its clock line
// when the clock line is on; then holds on the test's leash when one is
// given (AppTestSettings::frameLeash).
void AppPrintFrameClock();

// A scene's or select screen's time limit in seconds after the cap.
int32_t AppCapSceneTime(int32_t seconds);
