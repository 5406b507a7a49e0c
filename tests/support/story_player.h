#pragma once

// A player for a story route on the real game, as a person plays it: coins
// and START at the attract, the opening tutorial skipped, the story chosen
// with the route's character, then every scene fought by aiming at what the
// game's trace lines say is on screen (the opponents' "fighter P aim X Y",
// the mission objects' "object K aim X Y"; never a fighter that is down or
// that the scene's hostage mission protects), out of cover while the gun is
// on the screen and hiding with the gun pointed away from it, as the
// tutorial teaches (the pedals would take the fighter to another cover, and
// one pressed as the gun comes up starts a quick zoom), hiding after a hit
// taken, reloading by a shot off the screen in cover, a continue paid with a
// coin and START when it is offered; after
// the ending and the staff roll a name on the name entry board, and the
// ranking of the attract after the game read for it. Progress is read from
// the game's log (trace and clock lines on: TEST_TRACE and TEST_FRAME_CLOCK);
// every wait and pause is counted in the game's frames, so that a loaded
// machine plays alike. Inputs go through CabinetInput. Include after other
// headers: CabinetInput brings in the X11 headers.
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/cabinet_input.h"

namespace testkit {

// What one stage of a route took.
struct StoryStageTally {
    int stage = 0;          // 1-based, as the stage list counts
    int scenesWon = 0;      // scenes cleared
    int scenesLost = 0;     // tries lost (time up or down)
    int hitsGiven = 0;      // opponents' and objects' losses by the player's shots
    int hitsTaken = 0;      // the player's life lost
    int shots = 0;
    int zoomFinishes = 0;   // opponents downed by a shot through the zoomed sight
};

struct StoryRunReport {
    int route = -1;
    bool reachedNameEntry = false;
    bool nameEntered = false;
    bool nameRanked = false;  // the attract's ranking showed the name
    int score = -1;           // the run's record on the name entry (-1: not seen)
    int ranks = -1;           // whether that record ranks (the board comes), -1: not seen
    int continues = 0;
    int coins = 0;
    double minutes = 0.0;      // of the game's clock
    double wallMinutes = 0.0;  // of the machine's
    std::vector<int> scenes;  // play scene numbers in the order started
    std::vector<StoryStageTally> stages;
    std::string stuckAt;  // empty when the run went through
    // The scenes started more than `tries` times (a scene starts again after
    // each lost try), with their counts, in the order first played.
    std::vector<std::pair<int, int>> ScenesOverTries(int tries) const;
    std::string Summary() const;
};

// Where a target seen moving will be when a shot fired now lands: from its
// last two screen points (seen at the game's frames `before.seen` and
// `last.seen`), moved on along their line for `ahead` frames past the last
// look, as a person leads a target that crosses the screen. Looks too far
// apart (or in one frame) give the last point as it is; the lead is capped
// so that a stale pair does not throw the aim across the screen.
struct StoryAimSample {
    int x = 0, y = 0;
    long seen = -1;  // the game's frame
};
void StoryLeadAim(const StoryAimSample& before, const StoryAimSample& last, long ahead, int* x, int* y);

// Whether the last blow on an opponent with `life` left (one hit from down)
// waits for the zoomed sight (`cameraPhase` 3 of the player's view): a
// scene's bonus counts an opponent downed through it, and the zoom comes by
// itself while the sight rests on the opponent. The wait begins at the
// first call that holds, at the game's frame `now` (kept in *since, -1 when
// none is due) and lasts at most kStoryZoomWait frames.
constexpr int kStoryFinishingLife = 10;
constexpr long kStoryZoomWait = 90;
bool StoryHoldForZoom(int life, int cameraPhase, long now, long* since);

// The surveyed player's gun while out of cover: whether it leaves the
// screen this frame. Once the zoomed sight (view work 2) has held no target
// for kSurveyLostTargetReaction frames (one look at the aim lines), the gun
// follows the target out of the picture, as a person's gun on a target
// does, and the zoom lets go of a gun that is off
// the screen; no trigger, so nothing is fired or reloaded. Out of the zoom
// the gun stays on the picture, so a view that loses its target counts as
// it is. *seen keeps the last frame that had a target (or no zoom).
inline constexpr long kSurveyLostTargetReaction = 3;
bool SurveyGunLeavesTheScreen(int viewWork, bool targetInPicture, long now, long* seen);

// The scene survey's counting: how often the player's picture shows its
// target in every story scene. Fed the game's log lines (trace and clock
// lines) in order, it keeps a row per story scene (from "play scene N" and
// "scene file F") and counts, per game frame that traced sight probes
// ("fighter P sight S" for the opponents, "object K sight S" for the mission
// objects, see game/render/sight_probe.h), one sample: in view when some
// target's point lies inside the picture (S is not 4, outside), seen when the
// picture shows some target at its point (S 1). Opponents that are down or
// that a hostage mission protects are no targets, nor objects whose life
// is gone; a scene's row counts its opponents when it traced any, its objects
// otherwise. Samples go to the phase the survey has the player in (SetPhase:
// out of cover or hiding, as the pedal says; the moves between them count
// with the phase they fall in: the player's own "fighter 0 cover" line does
// not follow the pedal). An opponent's own "fighter P cover 1" marks the
// samples it is behind its cover in, which a share leaves out.
enum class SurveyPhase { kNone = -1, kOutOfCover = 0, kHiding = 1 };

struct SurveyRow {
    int route = -1, step = -1, scene = -1;
    std::string file;
    // [target: 0 opponents, 1 objects][phase: 0 out of cover, 1 hiding]
    int samples[2][2] = {}, inView[2][2] = {}, seen[2][2] = {};
    // Of those, the samples taken while the view played a camera motion (a
    // knock-down shows the own figure, not the fight) and how many of them
    // were in view.
    int motion[2][2] = {}, motionInView[2][2] = {};
    // Of those, the samples outside camera motions in which some target
    // stood out of its own cover (an opponent behind its cover is hidden by
    // the rules, the computer's hiding; objects have no cover) and how many
    // of them were seen: the frames in which a person could see a target.
    int open[2][2] = {}, openSeen[2][2] = {};
    // What the row reports: the opponents when they were traced.
    int Target() const { return samples[0][0] + samples[0][1] > 0 ? 0 : 1; }
    // Shares in per cent of the phase's samples; -1 without samples.
    double InViewShare(int phase) const;
    double SeenShare(int phase) const;
    // The in-view share of the samples outside camera motions.
    double InViewShareOutsideMotions(int phase) const;
    // The seen share of the samples outside camera motions with a target
    // out of its own cover.
    double SeenShareOutOfItsCover(int phase) const;
};

class SurveyCounter {
public:
    void SetPhase(SurveyPhase phase) { m_Phase = phase; }
    void OnLine(const std::string& line);
    // Rows of the story scenes (steps 2 on) in the order first started.
    std::vector<SurveyRow> StoryRows() const;
    // The table in Markdown: route, step, scene, file, the four shares and
    // the target counted.
    static std::string Table(const std::vector<SurveyRow>& rows);

private:
    void CloseFrame();
    SurveyRow* Current();

    SurveyPhase m_Phase = SurveyPhase::kNone;
    std::vector<SurveyRow> m_Rows;
    int m_Row = -1;
    bool m_Spared[3] = {};
    std::vector<unsigned> m_GoneObjects;
    // This frame's sight lines: any seen, any in view, any at all, per target kind.
    bool m_FrameAny[2] = {}, m_FrameInView[2] = {}, m_FrameSeen[2] = {};
    // ... and any target out of its own cover, any of those seen.
    bool m_FrameOpen[2] = {}, m_FrameOpenSeen[2] = {};
    bool m_InItsCover[3] = {};  // the opponents' own cover lines
    bool m_InCameraMotion = false;
};

class StoryPlayer {
public:
    // `alive` tells whether the game still runs.
    StoryPlayer(CabinetInput* input, std::string logPath, std::function<bool()> alive);
    ~StoryPlayer();
    StoryPlayer(const StoryPlayer&) = delete;
    StoryPlayer& operator=(const StoryPlayer&) = delete;

    // From power-on (or the attract) to the ranking after the name entry.
    // `minutes` of the game's clock bound the whole run, and every step
    // waits for so many of the game's frames, so a busy machine only makes
    // the run slower; the machine's clock bounds it only at ten times that
    // (and at the test's own timeout). False with report->stuckAt when a
    // step did not come.
    bool PlayRoute(int route, const std::string& name, double minutes, StoryRunReport* report);

    // The scene survey of a route: every story scene fought without a shot,
    // `frames` of the game's frames out of cover (the gun pointed at the
    // target) from the match's start and then `frames` hiding (the gun
    // pointed away from the screen); the game ends each scene as cleared after that
    // (TEST_CLEAR_AFTER_FRAMES), a lost try is paid for and surveyed again.
    // Runs until the route's ending begins; `counter` gets every log line.
    bool SurveyRoute(int route, long frames, double minutes, SurveyCounter* counter, StoryRunReport* report);

    // Called between looks with the time spent so far (screenshots, say).
    void SetWatcher(std::function<void(const std::string& event)> watcher) { m_Watcher = std::move(watcher); }

    // The last trace lines read, for a message.
    std::string LastLines(size_t count = 15) const;

private:
    // A target's last look and the one before it.
    struct Aim {
        int x = 0, y = 0;
        long seen = -1;  // the game's frame
        StoryAimSample before;
        bool inCover = false;  // a fighter in its cover: shots meet the cover
        StoryAimSample Last() const { return {x, y, seen}; }
        void See(int nx, int ny, long at) {
            before = Last();
            x = nx, y = ny, seen = at;
        }
    };

    // The run's report, game-clock budget and machine-clock bound set up;
    // its minutes written to the report at its end.
    void BeginRun(int route, double minutes, StoryRunReport* report);
    void EndRun();
    void Poll();
    void OnLine(const std::string& line);
    // Waits for a trace line after the cursor, for at most `frames` of the
    // game's clock; `act` runs between looks.
    bool WaitFor(const std::string& line, long frames, const std::function<void()>& act = nullptr);
    // Reads the log on until `frames` of the game's clock have passed or
    // `stop` holds.
    void PassFrames(long frames, const std::function<bool()>& stop = nullptr);
    // The index of the first line at or after the cursor that starts with
    // `prefix` (npos: none yet).
    size_t Find(const std::string& prefix) const;
    bool TimeLeft() const;
    bool Fail(const std::string& step);
    void Tell(const std::string& event);

    bool ThroughPowerOn();
    bool StartTheStory(int route);
    bool PlayTheStory();
    bool Fight();
    // One try of a scene in the survey.
    void SurveyFight();
    bool PayTheContinue();
    void Reload();
    // The game shows its reload prompt: into cover, the gun reloaded off the
    // screen, and kept there until the prompt goes (at most a moment).
    void ReloadUntilLoaded();
    // Out of the fight for a while after a hit: the pedal released, the
    // gun reloaded off the screen.
    void TakeCover();
    bool EnterTheName(const std::string& name);
    bool FindTheNameRanked(const std::string& name);

    // A target on screen, fighters first (the preferred one, 1 or 2, before
    // the other), `fighter` the fighter chosen (0: an object); false when
    // none was seen lately.
    // `inCover` also counts opponents in their cover (a probing shot now
    // and then); otherwise only those out of it.
    bool PickTarget(int prefer, bool inCover, int* x, int* y, int* fighter) const;
    int ScreenX(int x) const;
    int ScreenY(int y) const;
    void Shoot(int x, int y);
    StoryStageTally& Stage();

    CabinetInput* m_Input;
    std::string m_LogPath;
    std::function<bool()> m_Alive;
    std::function<void(const std::string&)> m_Watcher;
    StoryRunReport* m_Report = nullptr;
    SurveyCounter* m_Survey = nullptr;
    long m_SurveyFrames = 0;
    long m_MatchStartedAt = -1;  // the game's frame of the try's "match started" (-1: not yet)

    size_t m_ReadAt = 0;      // bytes of the log read
    std::string m_Partial;    // a line not yet ended
    std::vector<std::string> m_Lines;  // trace lines other than aim lines
    size_t m_Cursor = 0;      // lines before it have been waited past
    Aim m_Fighters[3];
    // Fighters not to shoot until the next scene: one that is down (life 0)
    // and one that the scene's hostage mission protects.
    bool m_Spared[3] = {false, false, false};
    int m_HitsOn[3] = {0, 0, 0};  // life losses seen per fighter
    int m_Life[3] = {0, 0, 0};  // last life seen per fighter (0: not seen)
    int m_CameraPhase = 0;      // the player's view camera: 3 is the zoomed sight
    int m_ViewWork = -1;        // the player's view's camera work (2 the zoom)
    bool m_ReloadPrompt = false;  // "trace reload prompt 1": the screen says RELOAD!
    std::vector<std::pair<int, Aim>> m_Objects;  // by object key
    int m_GameMain = -1;
    int m_Stage = 1;
    bool m_GiveUp = false;  // a wait that can no longer succeed ends
    long m_Frame = -1;      // the game's clock from its last clock line
    long m_LeashedAt = -1;  // the clock last written to the game's leash
    long m_StartFrame = 0;  // the game's clock when the run began
    long m_BudgetFrames = 0;
    std::chrono::steady_clock::time_point m_Start;
    std::chrono::steady_clock::time_point m_End;
};

}  // namespace testkit
