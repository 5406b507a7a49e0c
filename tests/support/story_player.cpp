#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <unistd.h>

#include "game/state/play_scene.h"
#include "tests/support/process.h"
#include "tools/area_blob_writer.h"
#include "tools/csd_writer.h"

// X11 last: its macros clash with the names above.
#include "tests/support/story_player.h"
#include <X11/keysym.h>

namespace testkit {

namespace {

// The player select's portraits, left to right (1280 x 768 layout): the left
// edge of each 96-wide box, and the character each one picks (its own
// inverse, so it also gives the portrait of a character).
constexpr int kPortraitLeft[8] = {144, 272, 400, 528, 656, 784, 920, 1048};
constexpr int kPortraitCharacter[8] = {1, 0, 4, 3, 2, 5, 6, 7};
constexpr int kPortraitMiddleY = 634;

// Times in the game's frames (kGameSecond a second).
// An aim line older than this no longer says where a target is.
constexpr long kAimFresh = 42;
// Shots in a magazine before the player reloads.
constexpr int kMagazine = kSampleMagazine;
// At an opponent in its cover, one shot this often: a shot into a cover is
// a miss, and the scene's bonus counts the hit ratio.
constexpr long kProbeEvery = 150;
// How long the player stays in cover after a hit: the rest of the
// shooter's burst (four shots a quarter second apart) goes into the cover.
constexpr long kCoverAfterHit = 60;
// At most this long in cover while the game shows its reload prompt.
constexpr long kReloadPromptWait = 90;
// From a look at the log to the game's frame that takes the trigger: the
// log's own delay, the pointer's move and the press.
constexpr long kShotDelay = 7;
// Two looks further apart than this say nothing about a target's speed.
constexpr long kLeadPairAge = 18;
constexpr long kLeadCap = 18;
// Between two presses of START that wait for the game to move on.
constexpr long kPressEvery = 30;
// The player's view's camera work while it is the zoomed sight.
constexpr int kZoomWork = 2;

bool StartsWith(const std::string& text, const std::string& prefix) { return text.compare(0, prefix.size(), prefix) == 0; }

}  // namespace

void StoryLeadAim(const StoryAimSample& before, const StoryAimSample& last, long ahead, int* x, int* y) {
    *x = last.x, *y = last.y;
    const long gap = last.seen - before.seen;
    if (before.seen < 0 || gap <= 0 || gap > kLeadPairAge) return;
    const double k = static_cast<double>(std::min(ahead, kLeadCap)) / static_cast<double>(gap);
    *x = last.x + static_cast<int>(std::lround((last.x - before.x) * k));
    *y = last.y + static_cast<int>(std::lround((last.y - before.y) * k));
}

bool SurveyGunLeavesTheScreen(int viewWork, bool targetInPicture, long now, long* seen) {
    if (targetInPicture || viewWork != kZoomWork) *seen = now;
    return now - *seen >= kSurveyLostTargetReaction;
}

bool StoryHoldForZoom(int life, int cameraPhase, long now, long* since) {
    if (cameraPhase == 3 || life <= 0 || life > kStoryFinishingLife) {
        *since = -1;
        return false;
    }
    if (*since < 0) *since = now;
    return now - *since < kStoryZoomWait;
}

std::vector<std::pair<int, int>> StoryRunReport::ScenesOverTries(int tries) const {
    std::vector<std::pair<int, int>> counts;
    for (int scene : scenes) {
        auto it = std::find_if(counts.begin(), counts.end(), [&](const auto& c) { return c.first == scene; });
        if (it == counts.end())
            counts.push_back({scene, 1});
        else
            ++it->second;
    }
    counts.erase(std::remove_if(counts.begin(), counts.end(), [&](const auto& c) { return c.second <= tries; }),
                 counts.end());
    return counts;
}

std::string StoryRunReport::Summary() const {
    char text[256];
    std::snprintf(text, sizeof text,
                  "route %d: %.1f game minutes (%.1f minutes here), %d continues, %d coins, name entry %s, ranking "
                  "%s\n",
                  route, minutes, wallMinutes, continues, coins, reachedNameEntry ? "reached" : "NOT reached",
                  nameRanked ? "shows the name" : "does not show the name");
    std::string out = text;
    if (score >= 0) {
        std::snprintf(text, sizeof text, "  record %d, %s\n", score,
                      ranks > 0 ? "ranks (the board came)" : "does not rank (no board)");
        out += text;
    }
    out += "  scenes:";
    for (int s : scenes) out += " " + std::to_string(s);
    out += "\n  scenes that took more than two tries:";
    const auto hard = ScenesOverTries(2);
    for (const auto& [scene, count] : hard)
        out += " " + std::to_string(scene) + " (step " + std::to_string(scene % PLAY_SCENE_STEPS) + ", " +
               std::to_string(count) + " tries)";
    if (hard.empty()) out += " none";
    out += "\n";
    for (const StoryStageTally& t : stages) {
        std::snprintf(text, sizeof text, "  stage %d: %d won, %d lost, %d shots, %d hits given, %d taken, %d downed zoomed\n",
                      t.stage, t.scenesWon, t.scenesLost, t.shots, t.hitsGiven, t.hitsTaken, t.zoomFinishes);
        out += text;
    }
    if (!stuckAt.empty()) out += "  stuck at: " + stuckAt + "\n";
    return out;
}

// --- The scene survey's counting --------------------------------------------

namespace {

// game/render/sight_probe.h: the point outside the picture, and the picture
// showing the thing.
constexpr int kSightOutside = 4;
constexpr int kSightSeen = 1;
constexpr int kRouteSteps = 22;  // play scenes of a route (steps 0-1: the opening tutorial)

// A fighter protected by a hostage, or taken out of a scene without a
// rival (parked far above the stage), is nobody to look for. "fighter P
// taken out" is matched whole: a scan that stops after the number would
// take any fighter line for it.
bool NamesASparedFighter(const char* t, int* fighter) {
    int end = 0;
    return std::sscanf(t, "hostage protects fighter %d", fighter) == 1 ||
           (std::sscanf(t, "fighter %d taken out%n", fighter, &end) == 1 && end > 0 && t[end] == '\0');
}

double Share(int part, int whole) { return whole > 0 ? 100.0 * part / whole : -1.0; }

}  // namespace

double SurveyRow::InViewShare(int phase) const {
    const int t = Target();
    return Share(inView[t][phase], samples[t][phase]);
}

double SurveyRow::SeenShare(int phase) const {
    const int t = Target();
    return Share(seen[t][phase], samples[t][phase]);
}

double SurveyRow::InViewShareOutsideMotions(int phase) const {
    const int t = Target();
    return Share(inView[t][phase] - motionInView[t][phase], samples[t][phase] - motion[t][phase]);
}

double SurveyRow::SeenShareOutOfItsCover(int phase) const {
    const int t = Target();
    return Share(openSeen[t][phase], open[t][phase]);
}

SurveyRow* SurveyCounter::Current() { return m_Row >= 0 ? &m_Rows[static_cast<size_t>(m_Row)] : nullptr; }

void SurveyCounter::CloseFrame() {
    SurveyRow* row = Current();
    const int phase = static_cast<int>(m_Phase);
    for (int t = 0; t < 2; ++t) {
        if (row && m_FrameAny[t] && phase >= 0) {
            ++row->samples[t][phase];
            if (m_FrameInView[t]) ++row->inView[t][phase];
            if (m_FrameSeen[t]) ++row->seen[t][phase];
            if (m_InCameraMotion) {
                ++row->motion[t][phase];
                if (m_FrameInView[t]) ++row->motionInView[t][phase];
            }
            if (m_FrameOpen[t] && !m_InCameraMotion) {
                ++row->open[t][phase];
                if (m_FrameOpenSeen[t]) ++row->openSeen[t][phase];
            }
        }
        m_FrameAny[t] = m_FrameInView[t] = m_FrameSeen[t] = m_FrameOpen[t] = m_FrameOpenSeen[t] = false;
    }
}

void SurveyCounter::OnLine(const std::string& line) {
    if (StartsWith(line, "clock ")) {
        CloseFrame();
        return;
    }
    const size_t at = line.find("trace ");
    if (at == std::string::npos) return;
    const char* t = line.c_str() + at + 6;
    int a = 0, b = 0;
    unsigned key = 0;
    if (std::sscanf(t, "fighter %d sight %d", &a, &b) == 2) {
        if (a < 1 || a > 2 || m_Spared[a]) return;
        m_FrameAny[0] = true;
        m_FrameInView[0] |= b != kSightOutside;
        m_FrameSeen[0] |= b == kSightSeen;
        if (!m_InItsCover[a]) {
            m_FrameOpen[0] = true;
            m_FrameOpenSeen[0] |= b == kSightSeen;
        }
        return;
    }
    if (std::sscanf(t, "fighter %d cover %d", &a, &b) == 2) {
        if (a >= 1 && a <= 2) m_InItsCover[a] = b != 0;
        return;
    }
    if (std::sscanf(t, "object %u sight %d", &key, &b) == 2) {
        if (std::find(m_GoneObjects.begin(), m_GoneObjects.end(), key) != m_GoneObjects.end()) return;
        m_FrameAny[1] = true;
        m_FrameInView[1] |= b != kSightOutside;
        m_FrameSeen[1] |= b == kSightSeen;
        m_FrameOpen[1] = true;
        m_FrameOpenSeen[1] |= b == kSightSeen;
        return;
    }
    if (std::sscanf(t, "view 0 motion %d", &a) == 1) {
        m_InCameraMotion = a != 0;
        return;
    }
    if (std::sscanf(t, "fighter %d life %d", &a, &b) == 2) {
        if (a >= 1 && a <= 2 && b <= 0) m_Spared[a] = true;
        return;
    }
    if (NamesASparedFighter(t, &a)) {
        if (a >= 1 && a <= 2) m_Spared[a] = true;
        return;
    }
    if (std::sscanf(t, "object %u life %d", &key, &b) == 2) {
        if (b <= 0) m_GoneObjects.push_back(key);
        return;
    }
    if (std::sscanf(t, "play scene %d", &a) == 1) {
        // A try played again keeps its scene's row.
        m_Row = -1;
        for (size_t i = 0; i < m_Rows.size(); ++i)
            if (m_Rows[i].scene == a) m_Row = static_cast<int>(i);
        if (m_Row < 0) {
            SurveyRow row;
            row.scene = a;
            row.route = a / kRouteSteps;
            row.step = a % kRouteSteps;
            m_Rows.push_back(row);
            m_Row = static_cast<int>(m_Rows.size()) - 1;
        }
        for (bool& spared : m_Spared) spared = false;
        for (bool& inCover : m_InItsCover) inCover = false;
        m_GoneObjects.clear();
        for (int k = 0; k < 2; ++k) m_FrameAny[k] = m_FrameInView[k] = m_FrameSeen[k] = m_FrameOpen[k] = m_FrameOpenSeen[k] = false;
        return;
    }
    char file[128] = {};
    if (std::sscanf(t, "scene file %127s", file) == 1) {
        if (SurveyRow* row = Current()) row->file = file;
    }
}

std::vector<SurveyRow> SurveyCounter::StoryRows() const {
    std::vector<SurveyRow> rows;
    for (const SurveyRow& row : m_Rows)
        if (row.step >= 2) rows.push_back(row);
    return rows;
}

std::string SurveyCounter::Table(const std::vector<SurveyRow>& rows) {
    std::string out =
        "| route | step | scene | file | in view out of cover | seen out of cover | in view hiding | seen hiding | "
        "in view out of cover, camera motions left out | "
        "seen out of cover, the target out of its own cover and camera motions left out | "
        "target (samples out / hiding; in camera motions) |\n"
        "|---|---|---|---|---|---|---|---|---|---|---|\n";
    auto percent = [](double share) {
        if (share < 0) return std::string("-");
        char text[16];
        std::snprintf(text, sizeof text, "%.0f %%", share);
        return std::string(text);
    };
    for (const SurveyRow& r : rows) {
        const int t = r.Target();
        char text[512];
        std::snprintf(text, sizeof text, "| %d | %d | %d | %s | %s | %s | %s | %s | %s | %s | %s (%d / %d; %d / %d) |\n",
                      r.route, r.step, r.scene, r.file.empty() ? "?" : r.file.c_str(),
                      percent(r.InViewShare(0)).c_str(), percent(r.SeenShare(0)).c_str(),
                      percent(r.InViewShare(1)).c_str(), percent(r.SeenShare(1)).c_str(),
                      percent(r.InViewShareOutsideMotions(0)).c_str(), percent(r.SeenShareOutOfItsCover(0)).c_str(),
                      t == 0 ? "opponents" : "objects",
                      r.samples[t][0], r.samples[t][1], r.motion[t][0], r.motion[t][1]);
        out += text;
    }
    return out;
}

StoryPlayer::StoryPlayer(CabinetInput* input, std::string logPath, std::function<bool()> alive)
    : m_Input(input), m_LogPath(std::move(logPath)), m_Alive(std::move(alive)) {
    // The gun's holds last the game's frames, and the log is read on while
    // they do (the game's leash moves on).
    m_Input->FollowClock([this] {
        Poll();
        return m_Frame;
    });
}

StoryPlayer::~StoryPlayer() { m_Input->FollowClock(nullptr); }

void StoryPlayer::Poll() {
    std::ifstream in(m_LogPath, std::ios::binary);
    if (!in) return;
    in.seekg(static_cast<std::streamoff>(m_ReadAt));
    std::string chunk((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    m_ReadAt += chunk.size();
    m_Partial += chunk;
    size_t begin = 0;
    for (size_t end = m_Partial.find('\n'); end != std::string::npos; end = m_Partial.find('\n', begin)) {
        OnLine(m_Partial.substr(begin, end - begin));
        begin = end + 1;
    }
    m_Partial.erase(0, begin);
    if (m_Frame >= 0 && m_Frame != m_LeashedAt) {
        FollowLeash(m_LogPath, m_Frame);
        m_LeashedAt = m_Frame;
    }
}

void StoryPlayer::OnLine(const std::string& line) {
    if (m_Survey) m_Survey->OnLine(line);
    if (StartsWith(line, "clock ")) {
        m_Frame = std::atol(line.c_str() + 6);
        return;
    }
    // A trace line may follow other output on the same line.
    const size_t at = line.find("trace ");
    if (at == std::string::npos) {
        if (line.find("[Err]") != std::string::npos) m_Lines.push_back(line);
        return;
    }
    const std::string t = line.substr(at + 6);
    int a = 0, b = 0, c = 0;
    const long now = m_Frame;
    if (std::sscanf(t.c_str(), "fighter %d aim %d %d", &a, &b, &c) == 3) {
        if (a >= 0 && a < 3) m_Fighters[a].See(b, c, now);
        return;
    }
    if (std::sscanf(t.c_str(), "view 0 camera phase %d", &a) == 1) {
        m_CameraPhase = a;
        return;
    }
    if (std::sscanf(t.c_str(), "view 0 work %d", &a) == 1) {
        m_ViewWork = a;
        return;
    }
    if (std::sscanf(t.c_str(), "reload prompt %d", &a) == 1) {
        m_ReloadPrompt = a != 0;
        return;
    }
    if (std::sscanf(t.c_str(), "fighter %d cover %d", &a, &b) == 2) {
        if (a >= 0 && a < 3) m_Fighters[a].inCover = b != 0;
        return;
    }
    if (std::sscanf(t.c_str(), "object %d aim %d %d", &a, &b, &c) == 3) {
        for (auto& o : m_Objects)
            if (o.first == a) {
                o.second.See(b, c, now);
                return;
            }
        m_Objects.push_back({a, {}});
        m_Objects.back().second.See(b, c, now);
        return;
    }
    if (std::sscanf(t.c_str(), "fighter %d sight %d", &a, &b) == 2 ||
        std::sscanf(t.c_str(), "object %d sight %d", &a, &b) == 2)
        return;
    if (t == "match started") m_MatchStartedAt = now;
    m_Lines.push_back(t);
    if (NamesASparedFighter(t.c_str(), &a) && a >= 0 && a < 3) m_Spared[a] = true;
    if (std::sscanf(t.c_str(), "fighter %d life %d", &a, &b) == 2 && a >= 0 && a < 3) {
        m_Life[a] = b;
        if (a > 0 && b <= 0) m_Spared[a] = true;
        if (a > 0 && b <= 0 && m_Report && std::strstr(t.c_str(), " mode 2") != nullptr) ++Stage().zoomFinishes;
    }
    if (StartsWith(t, "play scene ")) {
        m_MatchStartedAt = -1;
        m_ReloadPrompt = false;
        for (bool& spared : m_Spared) spared = false;
        for (int& life : m_Life) life = 0;
        m_CameraPhase = 0;
        m_ViewWork = -1;
        m_Objects.clear();
    }
    if (!m_Report) return;
    if (std::sscanf(t.c_str(), "fighter %d life %d", &a, &b) == 2) {
        if (a == 0)
            ++Stage().hitsTaken;
        else
            ++Stage().hitsGiven;
        if (a >= 0 && a < 3) ++m_HitsOn[a];
    } else if (std::sscanf(t.c_str(), "object %d life %d", &a, &b) == 2) {
        ++Stage().hitsGiven;
    } else if (std::sscanf(t.c_str(), "game main %d", &a) == 1) {
        m_GameMain = a;
        // The try's match starts just before its fight state.
        if (a != 12) m_MatchStartedAt = -1;
        if (a == 20) ++Stage().scenesWon;
        if (a == 22) ++Stage().scenesLost;
    } else if (std::sscanf(t.c_str(), "play scene %d", &a) == 1) {
        m_Report->scenes.push_back(a);
    } else if (t == "round result 8") {
        // The stage list: the stage is over.
        ++m_Stage;
    }
}

StoryStageTally& StoryPlayer::Stage() {
    auto& stages = m_Report->stages;
    if (stages.empty() || stages.back().stage != m_Stage) {
        stages.push_back({});
        stages.back().stage = m_Stage;
    }
    return stages.back();
}

size_t StoryPlayer::Find(const std::string& prefix) const {
    for (size_t i = m_Cursor; i < m_Lines.size(); ++i)
        if (StartsWith(m_Lines[i], prefix)) return i;
    return std::string::npos;
}

bool StoryPlayer::WaitFor(const std::string& line, long frames, const std::function<void()>& act) {
    Poll();
    const long start = m_Frame;
    auto moved = std::chrono::steady_clock::now();
    long seen = m_Frame;
    while ((start < 0 || m_Frame - start <= frames) && TimeLeft() && !m_GiveUp) {
        for (size_t i = m_Cursor; i < m_Lines.size(); ++i)
            if (m_Lines[i] == line) {
                m_Cursor = i + 1;
                return true;
            }
        if (!m_Alive()) return false;
        // A game whose clock stands still this long is stuck.
        if (m_Frame != seen) seen = m_Frame, moved = std::chrono::steady_clock::now();
        if (std::chrono::steady_clock::now() - moved > std::chrono::milliseconds(kGameStallMs)) return false;
        if (act) act();
        usleep(100000);
        Poll();
    }
    return false;
}

void StoryPlayer::PassFrames(long frames, const std::function<bool()>& stop) {
    Poll();
    const long start = m_Frame;
    while (m_Frame - start < frames && !(stop && stop()) && m_Alive() && TimeLeft()) {
        usleep(50000);
        Poll();
    }
}

bool StoryPlayer::TimeLeft() const {
    return (m_Frame < 0 || m_Frame - m_StartFrame < m_BudgetFrames) && std::chrono::steady_clock::now() < m_End &&
           TestTimeLeftMs() > 0;
}

bool StoryPlayer::Fail(const std::string& step) {
    if (m_Report && m_Report->stuckAt.empty()) m_Report->stuckAt = step + (m_Alive() ? "" : " (the game ended)");
    return false;
}

void StoryPlayer::Tell(const std::string& event) {
    if (m_Watcher) m_Watcher(event);
}

std::string StoryPlayer::LastLines(size_t count) const {
    std::string text;
    for (size_t i = m_Lines.size() > count ? m_Lines.size() - count : 0; i < m_Lines.size(); ++i)
        text += m_Lines[i] + "\n";
    return text;
}

int StoryPlayer::ScreenX(int x) const { return GameToWindow(x, m_Input->Width(), 1280); }
int StoryPlayer::ScreenY(int y) const { return GameToWindow(y, m_Input->Height(), 768); }

void StoryPlayer::Shoot(int x, int y) { m_Input->Shoot(x, y, 80); }

bool StoryPlayer::ThroughPowerOn() {
    // Power-on takes as long as the machine needs while the log grows.
    const bool done = WaitWhileMoving(
        [this] {
            Poll();
            return Find("attract scene ") != std::string::npos;
        },
        [this] { return m_ReadAt; }, kGameStallMs, kGameProgressCeilingMs, [this] { return m_Alive() && TimeLeft(); });
    if (done) m_Cursor = Find("attract scene ") + 1;
    return done;
}

bool StoryPlayer::StartTheStory(int route) {
    if (!ThroughPowerOn()) return Fail("power-on to the attract");
    Tell("attract");
    for (int i = 0; i < 3; ++i) m_Input->Press(XK_5);
    m_Report->coins += 3;
    if (!WaitFor("attract credits 3", 30 * kGameSecond)) return Fail("three coins counted as credits");
    if (!WaitFor("root scene 4", 30 * kGameSecond, [&] { m_Input->Press(XK_Return); }))
        return Fail("START into the game");
    if (!WaitFor("game main 12", 180 * kGameSecond)) return Fail("the opening tutorial's fight");
    if (!WaitFor("game ctrl 3", 90 * kGameSecond, [&] { m_Input->Press(XK_Return); }))
        return Fail("START ending the tutorial");
    if (!WaitFor("game ctrl 5", 60 * kGameSecond, [&] { Shoot(m_Input->Width() * 3 / 4, m_Input->Height() / 2); }))
        return Fail("the story chosen at the mode select");
    if (!WaitFor("game ctrl 6", 30 * kGameSecond)) return Fail("the player select");
    int portrait = 0;
    while (portrait < 8 && kPortraitCharacter[portrait] != route) ++portrait;
    const int px = ScreenX(kPortraitLeft[portrait] + 48), py = ScreenY(kPortraitMiddleY);
    if (!WaitFor("player select " + std::to_string(route), 60 * kGameSecond, [&] { Shoot(px, py); }))
        return Fail("the route's character picked at the player select");
    Tell("player select");
    if (!WaitFor("game ctrl 12", 60 * kGameSecond, [&] { Shoot(m_Input->Width() * 5 / 6, m_Input->Height() / 2); }))
        return Fail("the story chosen at the practice select");
    if (!WaitFor("game ctrl 14", 90 * kGameSecond, [&] { m_Input->Press(XK_Return); }))
        return Fail("START ending the outline");
    return true;
}

bool StoryPlayer::PickTarget(int prefer, bool inCover, int* x, int* y, int* fighter) const {
    const long now = m_Frame;
    auto onScreen = [&](const Aim& a) {
        return a.seen >= 0 && now - a.seen < kAimFresh && a.x >= 0 && a.y >= 0 && a.x < 1280 && a.y < 768;
    };
    // A moving target is led by how far it goes before the shot lands.
    auto lead = [&](const Aim& a) {
        const long ahead = now - a.seen + kShotDelay;
        StoryLeadAim(a.before, a.Last(), ahead, x, y);
        // A lead off the screen is a turn the looks did not see coming (and
        // a shot there would reload): the last point then.
        if (*x < 0 || *y < 0 || *x >= 1280 || *y >= 768) *x = a.x, *y = a.y;
    };
    *fighter = 0;
    // The preferred opponent first, then the other one.
    const int order[2] = {prefer == 2 ? 2 : 1, prefer == 2 ? 1 : 2};
    for (int p : order)
        if (!m_Spared[p] && onScreen(m_Fighters[p]) && (inCover || !m_Fighters[p].inCover)) {
            lead(m_Fighters[p]);
            *fighter = p;
            return true;
        }
    // The object nearest the middle of the screen: what a person shoots first.
    const Aim* best = nullptr;
    long bestDistance = 0;
    for (const auto& o : m_Objects) {
        if (!onScreen(o.second)) continue;
        const long dx = o.second.x - 640, dy = o.second.y - 384, d = dx * dx + dy * dy;
        if (!best || d < bestDistance) best = &o.second, bestDistance = d;
    }
    if (!best) return false;
    lead(*best);
    return true;
}

bool StoryPlayer::Fight() {
    int taken = Stage().hitsTaken;
    int magazine = 0;
    // The opponent aimed at; a magazine that did not hurt it turns the
    // player to the other one (hidden behind its cover, say) when there is one.
    int target = 1;
    int hitsBefore = m_HitsOn[target];
    Poll();
    const long start = m_Frame;
    long lastProbe = start, zoomWaitSince = -1;
    bool told = false;
    while (m_GameMain == 12 && m_Alive() && TimeLeft()) {
        Poll();
        if (!told && m_Frame - start > 4 * kGameSecond) {
            told = true;
            Tell("fight under way");
        }
        if (Stage().hitsTaken != taken) {
            // Hit: back into cover until the shooter's burst is over,
            // reloading while there.
            TakeCover();
            taken = Stage().hitsTaken;
            magazine = 0;
            continue;
        }
        if (m_ReloadPrompt) {
            // "RELOAD!" on the screen: the gun is empty (a reload cut short,
            // a click the count missed); back into cover until it goes.
            ReloadUntilLoaded();
            magazine = 0;
            continue;
        }
        int x = 0, y = 0, fighter = 0;
        if (!PickTarget(target, false, &x, &y, &fighter)) {
            // Every opponent in sight is in its cover: the sight rests on
            // it and a half-empty magazine is filled while it hides, as a
            // person waits; a probing shot a second, since some covers
            // leave a crouching fighter open.
            if (!PickTarget(target, true, &x, &y, &fighter)) {
                usleep(100000);
                continue;
            }
            const long now = m_Frame;
            if (magazine >= kMagazine / 2) {
                Reload();
                magazine = 0;
                continue;
            }
            if (now - lastProbe < kProbeEvery) {
                m_Input->PointAt(ScreenX(x), ScreenY(y));
                usleep(100000);
                continue;
            }
            lastProbe = now;
        }
        if (fighter != 0 && fighter != target) target = fighter, hitsBefore = m_HitsOn[target];
        if (fighter != 0 && StoryHoldForZoom(m_Life[fighter], m_CameraPhase, m_Frame, &zoomWaitSince)) {
            m_Input->PointAt(ScreenX(x), ScreenY(y));
            usleep(50000);
            continue;
        }
        Shoot(ScreenX(x), ScreenY(y));
        ++Stage().shots;
        if (++magazine >= kMagazine) {
            Reload();
            magazine = 0;
            if (fighter != 0) {
                if (m_HitsOn[target] == hitsBefore) target = 3 - target;
                hitsBefore = m_HitsOn[target];
            }
        }
    }
    return true;
}

void StoryPlayer::SurveyFight() {
    Poll();
    // The phases count from the match's start (it comes with the fight state).
    const long waitFrom = m_Frame;
    while (m_MatchStartedAt < 0 && m_GameMain == 12 && m_Frame - waitFrom < 10 * kGameSecond && m_Alive() &&
           TimeLeft()) {
        usleep(50000);
        Poll();
    }
    const long start = m_MatchStartedAt >= 0 ? m_MatchStartedAt : m_Frame;
    // Where the gun points: the first opponent in the picture that is a
    // target, else the object nearest the middle, else the middle; off the
    // screen while the zoomed sight has lost every target.
    long targetSeen = start;
    auto point = [this, &targetSeen] {
        const long now = m_Frame;
        auto fresh = [&](const Aim& a) {
            return a.seen >= 0 && now - a.seen < kAimFresh && a.x >= 0 && a.y >= 0 && a.x < 1280 && a.y < 768;
        };
        int x = 640, y = 384;
        bool found = false;
        for (int p : {1, 2})
            if (!found && !m_Spared[p] && fresh(m_Fighters[p])) x = m_Fighters[p].x, y = m_Fighters[p].y, found = true;
        long best = -1;
        for (const auto& o : m_Objects) {
            if (found || !fresh(o.second)) continue;
            const long dx = o.second.x - 640, dy = o.second.y - 384, d = dx * dx + dy * dy;
            if (best < 0 || d < best) best = d, x = o.second.x, y = o.second.y;
        }
        if (SurveyGunLeavesTheScreen(m_ViewWork, found || best >= 0, now, &targetSeen)) {
            m_Input->PointOffTheScreen();
            return;
        }
        m_Input->PointAt(ScreenX(x), ScreenY(y));
    };
    // Out of cover the gun is on the picture; hiding, it points away from
    // the screen, which takes the fighter behind its cover.
    const struct {
        SurveyPhase phase;
        long end;
    } phases[2] = {{SurveyPhase::kOutOfCover, start + m_SurveyFrames},
                   {SurveyPhase::kHiding, start + 2 * m_SurveyFrames}};
    for (const auto& ph : phases) {
        m_Survey->SetPhase(ph.phase);
        while (m_Frame < ph.end && m_GameMain == 12 && m_Alive() && TimeLeft()) {
            if (ph.phase == SurveyPhase::kOutOfCover)
                point();
            else
                m_Input->PointOffTheScreen();
            usleep(50000);
            Poll();
        }
    }
    m_Survey->SetPhase(SurveyPhase::kNone);
}

bool StoryPlayer::SurveyRoute(int route, long frames, double minutes, SurveyCounter* counter,
                              StoryRunReport* report) {
    m_Survey = counter;
    m_SurveyFrames = frames;
    BeginRun(route, minutes, report);
    const bool ok = StartTheStory(route) && PlayTheStory();
    EndRun();
    m_Survey = nullptr;
    return ok;
}

void StoryPlayer::BeginRun(int route, double minutes, StoryRunReport* report) {
    m_Report = report;
    report->route = route;
    Poll();
    m_StartFrame = std::max(m_Frame, 0L);
    m_BudgetFrames = static_cast<long>(minutes * 60 * kGameSecond);
    m_Start = std::chrono::steady_clock::now();
    m_End = m_Start + std::chrono::milliseconds(static_cast<long>(minutes * 60000 * 10));
}

void StoryPlayer::EndRun() {
    m_Report->minutes = static_cast<double>(std::max(m_Frame, 0L) - m_StartFrame) / (60.0 * kGameSecond);
    m_Report->wallMinutes = std::chrono::duration<double>(std::chrono::steady_clock::now() - m_Start).count() / 60.0;
}

// The shot off the screen hides the fighter and reloads; the next aim on
// the picture brings it out again.
void StoryPlayer::Reload() { m_Input->ShootOffTheScreen(80); }

void StoryPlayer::ReloadUntilLoaded() {
    m_Input->ShootOffTheScreen(80);
    PassFrames(kReloadPromptWait, [this] { return !m_ReloadPrompt || m_GameMain != 12; });
}

void StoryPlayer::TakeCover() {
    Poll();
    const long end = m_Frame + kCoverAfterHit;
    // The gun stays pointed away from the screen: the fighter hides.
    m_Input->ShootOffTheScreen(80);
    PassFrames(end - m_Frame, [this] { return m_GameMain != 12; });
}

bool StoryPlayer::PayTheContinue() {
    m_Input->PointAt(m_Input->Width() / 2, m_Input->Height() / 2);
    m_Input->Press(XK_5);
    ++m_Report->coins;
    ++m_Report->continues;
    // The lines after the offer (some may have been read with it).
    // START until the game main moves on (a slow machine counts the coin
    // and the countdown late); game over means the continue was not taken.
    Poll();
    const long start = m_Frame;
    long pressed = -1;
    while (m_Frame - start <= 20 * kGameSecond && m_Alive() && TimeLeft()) {
        for (size_t k = m_Cursor; k < m_Lines.size(); ++k) {
            if (m_Lines[k] == "game main 16") return Fail("the continue paid (game over came)");
            if (StartsWith(m_Lines[k], "game main ") && m_Lines[k] != "game main 17") {
                m_Cursor = k;
                return true;
            }
        }
        if (pressed < 0 || m_Frame - pressed >= kPressEvery) {
            m_Input->Press(XK_Return);
            pressed = m_Frame;
        }
        usleep(100000);
        Poll();
    }
    return Fail("the continue paid");
}

bool StoryPlayer::PlayTheStory() {
    bool ending = false;
    while (TimeLeft() && m_Alive()) {
        Poll();
        for (size_t i = m_Cursor; i < m_Lines.size(); ++i) {
            const std::string& l = m_Lines[i];
            m_Cursor = i + 1;
            // The ending's lines (its staff roll, the name entry's record)
            // are left for the name entry to read.
            if (l == "game main 18") {
                ending = true;
                break;
            }
            if (l == "game main 16" && !ending) return Fail("the story played on (game over came)");
            if (l == "game main 17") {
                Tell("continue");
                if (!PayTheContinue()) return false;
                break;
            }
            if (l == "game main 12") {
                Tell("fight");
                if (m_Survey)
                    SurveyFight();
                else
                    Fight();
                break;
            }
        }
        if (ending) {
            Tell("ending");
            return true;
        }
        usleep(100000);
    }
    return Fail("the route played to its ending");
}

bool StoryPlayer::EnterTheName(const std::string& name) {
    for (size_t i = 0; i < name.size() && i < 3; ++i) {
        float left = 0, top = 0, right = 0, bottom = 0;
        const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZ._?!";
        const char* at = std::strchr(alphabet, name[i]);
        ToolNameEntryKeyRect(at ? static_cast<int32_t>(at - alphabet) : 0, false, &left, &top, &right, &bottom);
        const int x = ScreenX(static_cast<int>((left + right) / 2)), y = ScreenY(static_cast<int>((top + bottom) / 2));
        long pressed = -1;
        // START skips the epilogue and the staff roll before the board, once
        // each has been seen for a while (and kept in a picture); the record
        // screen's total comes a few seconds into the name entry.
        constexpr long never = -1;
        long staffRollAt = never, nameEntryAt = never, endingAt = m_Frame;
        bool staffRollShown = false, recordShown = false, epilogueShown = false;
        size_t seen = m_Cursor;
        // Reads the lines come since the last look; the record's line may
        // come in the same read as the letter's, so it is read once more
        // after the wait.
        const auto readTheEnding = [&] {
            const long now = m_Frame;
            for (; seen < m_Lines.size(); ++seen) {
                const std::string& l = m_Lines[seen];
                int category = 0, key = 0, ranked = 0;
                if (l == "ending staff roll") staffRollAt = now;
                if (l == "ending name entry") nameEntryAt = now;
                if (std::sscanf(l.c_str(), "name entry record category %d key %d ranked %d", &category, &key,
                                &ranked) == 3) {
                    m_Report->score = key;
                    m_Report->ranks = ranked;
                    if (!ranked) {
                        Tell("record not ranked");
                        m_GiveUp = true;
                    }
                }
            }
        };
        if (!WaitFor("name entry letter " + std::to_string(i) + " " + name[i], (i == 0 ? 600 : 30) * kGameSecond, [&] {
                if (i != 0) {
                    Shoot(x, y);
                    return;
                }
                const long now = m_Frame;
                readTheEnding();
                if (!epilogueShown && now - endingAt > 3 * kGameSecond) {
                    epilogueShown = true;
                    Tell("epilogue");
                }
                if (staffRollAt != never && !staffRollShown && now - staffRollAt > 4 * kGameSecond) {
                    staffRollShown = true;
                    Tell("staff roll");
                }
                if (nameEntryAt != never && !recordShown && now - nameEntryAt > 5 * kGameSecond) {
                    recordShown = true;
                    Tell("record");
                }
                const bool holdStart = (!epilogueShown) || (staffRollAt != never && !staffRollShown);
                if (!holdStart && (pressed < 0 || now - pressed >= kPressEvery)) {
                    m_Input->Press(XK_Return);
                    pressed = now;
                }
                Shoot(x, y);
            })) {
            m_GiveUp = false;
            if (m_Report->ranks == 0)
                return Fail("the name entry's board (the record " + std::to_string(m_Report->score) +
                            " does not rank)");
            return Fail(std::string("the name entry's letter ") + name[i]);
        }
        if (i == 0) {
            readTheEnding();
            m_Report->reachedNameEntry = true;
            Tell("name entry");
        }
    }
    float left = 0, top = 0, right = 0, bottom = 0;
    ToolNameEntryKeyRect(30, false, &left, &top, &right, &bottom);
    const int x = ScreenX(static_cast<int>((left + right) / 2)), y = ScreenY(static_cast<int>((top + bottom) / 2));
    if (!WaitFor("game main 16", 60 * kGameSecond, [&] { Shoot(x, y); }))
        return Fail("the name entered and the ending over");
    m_Report->nameEntered = true;
    return true;
}

bool StoryPlayer::FindTheNameRanked(const std::string& name) {
    if (!WaitFor("root scene 5", 120 * kGameSecond)) return Fail("the attract after the game");
    Poll();
    // Two of the attract's loops (one takes three to four minutes): the
    // frames that pass while a busy machine loads the attract's banks count
    // too, so one loop's time leaves no room.
    const long end = m_Frame + 480 * kGameSecond;
    while (m_Frame < end && m_Alive() && TimeLeft()) {
        Poll();
        for (size_t i = m_Cursor; i < m_Lines.size(); ++i) {
            const std::string& l = m_Lines[i];
            if (StartsWith(l, "ranking row ") && l.size() >= name.size() &&
                l.compare(l.size() - name.size(), name.size(), name) == 0) {
                m_Report->nameRanked = true;
                m_Cursor = i + 1;
                Tell("ranking");
                // Once more when the page's rows have come in and counted
                // up to their values.
                PassFrames(4 * kGameSecond);
                Tell("ranking page");
                return true;
            }
        }
        usleep(200000);
    }
    return Fail("the ranking showing the name entered");
}

bool StoryPlayer::PlayRoute(int route, const std::string& name, double minutes, StoryRunReport* report) {
    BeginRun(route, minutes, report);
    const bool ok = StartTheStory(route) && PlayTheStory() && EnterTheName(name) && FindTheNameRanked(name);
    EndRun();
    return ok;
}

}  // namespace testkit
