/*
 * Reads and writes the match state held in the link's shared blocks, answers questions drawn from
 * it, and manages which data banks are held. The GameState functions keep almost nothing
 * themselves: they work on the local block and look at the peer's for comparisons. GameWork is a
 * set of numbered variables reached by value or by pointer. CGameDataCtrl compares a new bank set
 * with the one before in setList, which fills the free, keep and load lists; free and load then
 * act on those lists, and isLoaded watches the last bank in the load list.
 */
#include "game/state/game_state.h"

#include <algorithm>
#include <cstring>

#include "framework/ko_print.h"
#include "game/app_test_settings.h"
#include "game/fighter/chara_mgr.h"
#include "game/fighter/zp.h"
#include "game/machine/backup_mgr.h"
#include "game/net/net_link_data.h"
#include "game/bank/data_bank.h"
#include "game/bank/job_que.h"
#include "game/stage/game_timer.h"
#include "game/stage/gim_base.h"
#include "game/stage/gim_mgr.h"
#include "game/state/play_scene.h"
#include "game/state/play_stats.h"
#include "game/state/player_status.h"
#include "graphics/xg_math.h"
#include "media/snd_manager.h"

namespace {

int32_t g_LastVersusStage = -1;

// Stage id by stage index, in story (every row alike) and by route row.
const uint8_t kStoryStageIds[9][8] = {
    {0, 2, 1, 6, 4, 3, 7, 5}, {0, 2, 1, 6, 4, 3, 7, 5}, {0, 2, 1, 6, 4, 3, 7, 5},
    {0, 2, 1, 6, 4, 3, 7, 5}, {0, 2, 1, 6, 4, 3, 7, 5}, {0, 2, 1, 6, 4, 3, 7, 5},
    {0, 2, 1, 6, 4, 3, 7, 5}, {0, 2, 1, 6, 4, 3, 7, 5}, {0, 2, 1, 6, 4, 3, 7, 5},
};
// Rows 1 to 5 hold their own number at index 6 and put stage 0 where that number stands in row 0.
// Rows 6 to 8 equal row 0.
const uint8_t kRouteStageIds[9][8] = {
    {1, 2, 4, 6, 3, 5, 0, 7}, {0, 2, 4, 6, 3, 5, 1, 7}, {1, 0, 4, 6, 3, 5, 2, 7},
    {1, 2, 4, 6, 0, 5, 3, 7}, {1, 2, 0, 6, 3, 5, 4, 7}, {1, 2, 4, 6, 3, 0, 5, 7},
    {1, 2, 4, 6, 3, 5, 0, 7}, {1, 2, 4, 6, 3, 5, 0, 7}, {1, 2, 4, 6, 3, 5, 0, 7},
};
const int32_t kVersusStages[8] = {0, 1, 2, 3, 4, 5, 6, 7};

// Slot 0 is the local block and slot 1 the peer's. Null without a link block, which the getters
// below turn into 0.
uint8_t* Shared(int32_t slot) {
    CNetLinkData* block = CNetLinkData::Get();
    return block ? block->Shared(slot) : nullptr;
}

// Put together byte by byte, so neither the alignment of `p` nor the machine's byte order matters.
uint32_t Load32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

// Kind of a lost round for the losing side: 2 when the match is decided.
int32_t Lost() { return GameState::IsMatchDecided() ? 2 : 1; }

// One flag serves all areas, so only the first bad area is printed.
void ReportMusicArea(int32_t area) {
    static bool s_Reported = false;
    if (s_Reported) return;
    s_Reported = true;
    KoPrintError("[GameState] area %d is no play area: no stage music (stages 0 to 7); the music is kept\n", area);
}

// The flag is shared by the story and the route table: after one refusal from either, later ones
// are silent.
void ReportIndex(const char* what, int32_t row, int32_t index) {
    static bool s_Reported = false;
    if (s_Reported) return;
    s_Reported = true;
    KoPrintError("[GameState] %s (%d, %d) refused: outside the table\n", what, row, index);
}

}  // namespace

namespace GameState {

// The byte is sign-extended, so 0xFF reads as -1 and 200 as -56. A result of 0 can also mean a bad
// offset or no link block.
int32_t GetByte(int32_t offset) {
    const uint8_t* s = Shared(0);
    if (!s || offset < 0 || offset >= NET_SHARED_SIZE) return 0;
    return static_cast<int8_t>(s[offset]);
}

int32_t GetPeerByte(int32_t offset) {
    const uint8_t* s = Shared(1);
    if (!s || offset < 0 || offset >= NET_SHARED_SIZE) return 0;
    return static_cast<int8_t>(s[offset]);
}

// Only the low eight bits are stored, so values outside -128 to 127 do not read back as they were
// given.
bool SetByte(int32_t offset, int32_t value) {
    const uint8_t byte = static_cast<uint8_t>(value);
    return CNetLinkData::WriteShared(&byte, offset, 1, 0) != 0;
}

uint32_t GetWord(int32_t offset) {
    const uint8_t* s = Shared(0);
    // The last offset allowed is four bytes before the end, so the whole word lies inside the
    // block.
    if (!s || offset < 0 || offset > NET_SHARED_SIZE - 4) return 0;
    return Load32(s + offset);
}

uint32_t GetPeerWord(int32_t offset) {
    const uint8_t* s = Shared(1);
    if (!s || offset < 0 || offset > NET_SHARED_SIZE - 4) return 0;
    return Load32(s + offset);
}

bool SetWord(int32_t offset, uint32_t value) {
    // Low byte first, the order in which Load32 puts the word together again.
    const uint8_t bytes[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                              static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
    return CNetLinkData::WriteShared(bytes, offset, 4, 0) != 0;
}

int32_t GetMissionPoint() { return GetByte(SHARED_MISSION_POINT); }
int32_t GetMaxMissionPoint() { return CBackupMgr::GetMaxMissionPoint(); }
void SetMissionPoint(int32_t value) { SetByte(SHARED_MISSION_POINT, value); }

// The clamped sum is stored even when the result is false; false only tells that the limits cut
// it. With 2 points and a delta of -3, 0 is stored and false returned.
bool AddMissionPoint(int32_t delta) {
    const int32_t sum = GetMissionPoint() + delta;
    const int32_t max = GetMaxMissionPoint();
    SetMissionPoint(sum < 0 ? 0 : (sum > max ? max : sum));
    return sum >= 0 && sum <= max;
}

void SetRound(int32_t round) { SetByte(SHARED_ROUND, round); }
void AddRound(int32_t delta) { SetRound(GetRound() + delta); }
int32_t GetRound() { return GetByte(SHARED_ROUND); }

void ResetRounds() {
    SetByte(SHARED_ROUND, 1);
    SetByte(SHARED_WINS0, 0);
    SetByte(SHARED_WINS1, 0);
}

// Play kind 2 needs a single win, whatever the backup setting says.
int32_t GetMatchCount() { return GetByte(SHARED_PLAY_KIND) == 2 ? 1 : CBackupMgr::GetMatchCount(); }

// The count is the number of wins a side needs, not of rounds played: with a count of 2, a score
// of 2 to 1 decides the match.
bool IsMatchDecided() {
    const int32_t count = GetMatchCount();
    return GetByte(SHARED_WINS0) == count || GetByte(SHARED_WINS1) == count;
}

// A cleared scene makes side 1 the loser and a failed one side 0; the other side gets 5. The
// reason picks the loser's kind: cleared for reason 7 gives 3 to side 1 and 5 to side 0. A state
// that is neither gives 4.
int32_t GetStoryResultKind(int32_t state, int32_t clearReason, int32_t failReason, int32_t side) {
    if (side != 0 && side != 1) return 4;
    if (state == PLAY_SCENE_CLEARED) {
        int32_t loser = 4;
        switch (clearReason) {
            case 1:
            case 2:
            case 3:
            case 4:
            case 5:
            case 10:
                loser = 1;
                break;
            case 6:
            case 7:
            case 8:
            case 9:
            case 13:
            case 14:
                loser = 3;
                break;
            // Side 1 gets 4 here as it does for an unknown reason, but side 0 still gets 5,
            // whereas an unknown reason gives 4 to both.
            case 11:
            case 12:
                loser = 4;
                break;
            default:
                return 4;
        }
        return side == 1 ? loser : 5;
    }
    if (state == PLAY_SCENE_FAILED) {
        int32_t loser = 4;
        switch (failReason) {
            case 1:
            case 2:
            case 7:
                loser = 1;
                break;
            case 3:
            case 4:
            case 5:
            case 8:
                loser = 3;
                break;
            case 6:
                loser = 4;
                break;
            default:
                return 4;
        }
        return side == 0 ? loser : 5;
    }
    return 4;
}

// Until a round end is set, both sides get 4. Story (play kind 0) uses the round end only for that
// test and takes the result from the scene's state and reasons.
int32_t GetResultKind(int32_t side) {
    if (side != 0 && side != 1) return 4;
    const int32_t e = GetByte(SHARED_ROUND_END);
    if (e == 0) return 4;
    if (GetByte(SHARED_PLAY_KIND) == 0) {
        return GetStoryResultKind(PlayScene::GetState(), PlayScene::GetClearReason(), PlayScene::GetFailReason(), side);
    }
    // Odd codes 1 and 3 are lost by side 1, codes 2 and 4 by side 0, and 5 by both. Lost reads the
    // win bytes, so they must already include this round for a deciding loss to give 2.
    switch (e) {
        case 1:
            return side == 1 ? Lost() : 5;
        case 2:
            return side == 0 ? Lost() : 5;
        case 3:
            return side == 1 ? 3 : 5;
        case 4:
            return side == 0 ? 3 : 5;
        case 5:
            return Lost();
        default:
            return 4;
    }
}

namespace {

// A linked test follows the challenger entry's windows by this line.
void WriteEntryOpen(int32_t value) {
    // Open and closed are compared as yes or no, so a change from 1 to 2 is stored without a trace
    // line. The test must come before the write, which replaces the old value.
    if ((GetByte(SHARED_ENTRY_OPEN) != 0) != (value != 0)) AppTrace("entry open %d", value != 0 ? 1 : 0);
    SetByte(SHARED_ENTRY_OPEN, value);
}

}  // namespace

// Closing is accepted at any time; opening needs a game in progress and at least one mission
// point.
bool SetEntryOpen(int32_t value) {
    if (value == 0) {
        WriteEntryOpen(0);
        return true;
    }
    if (GetByte(SHARED_IN_GAME) == 0 || GetMissionPoint() < 1) return false;
    WriteEntryOpen(value);
    return true;
}

// Only in story, during a game with no challenge counted yet, and from scene 4 to 17 unless the
// current scene is a final one.
bool CanOpenEntry(int32_t sceneIndex) {
    return GetByte(SHARED_PLAY_KIND) == 0 && GetByte(SHARED_IN_GAME) != 0 && GetByte(SHARED_CHALLENGES) == 0 &&
           sceneIndex >= 4 && sceneIndex <= 17 && !PlayScene::IsCurrentFinalScene();
}

bool IsEntryPossible(int32_t sceneIndex) { return CanOpenEntry(sceneIndex); }

bool OpenEntry(int32_t sceneIndex) {
    if (!CanOpenEntry(sceneIndex) || GetByte(SHARED_IN_GAME) == 0 || GetMissionPoint() < 1) return false;
    // Unlike SetEntryOpen, this also marks the entry as pending, and it gets here only if the
    // scene allows an entry.
    WriteEntryOpen(1);
    SetByte(SHARED_ENTRY_PENDING, 1);
    return true;
}

bool FinishScene(int32_t result) {
    // Refused while the scene still runs, as the figures below are meant to be its last ones.
    if (PlayScene::GetState() == PLAY_SCENE_RUNNING) return false;
    SPlayStatsSnapshot snapshot;
    snapshot.timeLimit = PlayScene::GetCurrentParam();
    // A missing fighter, timer or gimmick is no error: its fields keep the snapshot's initial
    // values and the scene is still recorded.
    if (CZp* fighter = CCharaMgr::GetZpByPlayer(0)) {
        snapshot.hasFighter0 = 1;
        snapshot.hits0 = fighter->GetCountedHits();
        snapshot.shots0 = fighter->GetPickedShots();
    }
    if (CGameTimer::Get()) {
        snapshot.remainingFrames = GameTimerGetRemaining();
        snapshot.elapsedFrames = GameTimerGetElapsed();
    }
    if (CGimBase* gimmick = CGimMgr::FindByType(11)) {
        snapshot.hasGimmick11 = 1;
        snapshot.gimmickHitPoints = gimmick->GetHp();
        snapshot.gimmickMaxHitPoints = gimmick->GetMaxHp();
    }
    for (int32_t i = 0; i < 3; ++i) {
        snapshot.life[i] = PlayerStatus::GetLife(i);
        snapshot.maxLife[i] = PlayerStatus::GetMaxLife(i);
    }
    // The result is passed on one higher: 0 becomes 1.
    PlayStats::FinishScene(result + 1, snapshot);
    return true;
}

bool RecordCharacters(int32_t value) {
    CZp* first = CCharaMgr::GetZpByPlayer(0);
    CZp* second = CCharaMgr::GetZpByPlayer(1);
    if (!first || !second) return false;
    // The backup manager's hook for the two character types and the value
    // keeps nothing.
    (void)value;
    return true;
}

int32_t ChooseStageBgm() {
    const int32_t area = GetByte(SHARED_AREA);
    // Story scenes can override the area's music: any scene that is not normal plays 7, and kinds
    // 7 to 10 have fixed tracks. Other kinds go on to the area table, as the other play modes do.
    if (GetByte(SHARED_PLAY_KIND) == 0) {
        if (!PlayScene::IsCurrentNormal()) return 7;
        switch (PlayScene::GetCurrentKind()) {
            case 7:
                return 11;
            case 8:
            case 9:
                return 8;
            case 10:
                return 9;
            default:
                break;
        }
    }
    if (area >= 0 && area < 8) return kStageMusic[area];
    // The story's other areas (a second warehouse, the test stage, the
    // tutorial) have no row in the music table: the music already playing
    // goes on. Only an area that is no area at all is worth a word.
    if (area < 0 || area >= PLAY_SCENE_AREAS) ReportMusicArea(area);
    return -1;
}

bool PlayStageBgm() {
    const int32_t bgm = ChooseStageBgm();
    if (bgm < 0) return false;
    int32_t playing = -1;
    bool changed = false;
    // The same track is not started again, so music runs on across scenes. The volume is set in
    // either case, and the result tells only whether a track was started.
    if (!SndGetCurrentBgm(&playing) || playing != bgm) {
        SndPlayBgm(bgm);
        changed = true;
    }
    SndSetBgmVolume(0.8f);
    return changed;
}

int32_t GetStoryStageId(int32_t row, int32_t index) {
    if (row < 0 || row > 8 || index < 0 || index > 7) {
        ReportIndex("story stage", row, index);
        return -1;
    }
    return kStoryStageIds[row][index];
}

// A bad row falls back to row 0 here, while the story lookup refuses it. Row 4, index 2 gives 0;
// row 12, index 6 is read from row 0 and also gives 0.
int32_t GetRouteStageId(int32_t row, int32_t index) {
    if (row < 0 || row > 8) row = 0;
    if (index < 0 || index > 7) {
        ReportIndex("route stage", row, index);
        return -1;
    }
    return kRouteStageIds[row][index];
}

int32_t PickVersusStage(int32_t avoid) {
    int32_t stage = kVersusStages[xgRand(8)];
    // The limit of 99 redraws makes sure the loop ends; if each draw hits `avoid`, that stage is
    // returned after all. An `avoid` of -1 matches no stage, so the first draw stands.
    for (int32_t i = 0; i < 99 && stage == avoid; ++i) stage = kVersusStages[xgRand(8)];
    return stage;
}

void SetLastVersusStage(int32_t stage) { g_LastVersusStage = stage; }
int32_t GetLastVersusStage() { return g_LastVersusStage; }

// The stored operation mode counts only while communication is set to 1; otherwise the answer is
// 0.
int32_t GetNetworkOperationMode() { return CBackupMgr::GetCommunication() == 1 ? CBackupMgr::GetOperationMode() : 0; }

// Steps 0 and 1 are not counted: for n = 6, steps 2 to 5 are looked at. An empty table step gives
// 0 for the whole call, not the count so far.
int32_t CountStagesBefore(int32_t row, int32_t n) {
    int32_t count = 0;
    for (int32_t step = 2; step < n && step < PLAY_SCENE_STEPS; ++step) {
        const int32_t scene = PlayScene::GetTableValue(row, step);
        if (scene < 0) return 0;
        count += PlayScene::IsLastOfStage(scene) ? 1 : 0;
    }
    return count;
}

int32_t CountBackToStageStart(int32_t row, int32_t n) {
    if (n < 3) return 0;
    int32_t count = 0;
    // Walks back from the step before `n` until a scene that ends a stage. If that is step 4 and n
    // is 7, steps 6 and 5 are counted and the result is 2.
    for (int32_t step = n - 1; step >= 0; --step) {
        const int32_t scene = PlayScene::GetTableValue(row, step);
        if (scene < 0 || PlayScene::IsLastOfStage(scene)) break;
        ++count;
    }
    return count;
}

// The first steps count as starts; after them a stage starts where the scene before it ended one.
// An empty step before `n` gives false.
bool StartsStage(int32_t row, int32_t n) {
    if (n <= 2) return true;
    const int32_t scene = PlayScene::GetTableValue(row, n - 1);
    return scene >= 0 && PlayScene::IsLastOfStage(scene);
}

int32_t GetSceneBankList(int32_t character, int32_t scene, int32_t* outCount, int32_t* out, int32_t variation) {
    return PlayScene::GetSceneBankList(character, scene, outCount, out, variation);
}

int32_t GetBankList(int32_t character, int32_t opponent, int32_t area, int32_t* outCount, int32_t* out,
                    int32_t variation, int32_t opponentVariation) {
    return PlayScene::GetBankList(character, opponent, area, outCount, out, variation, opponentVariation);
}

// Outside story the opponent falls by losing its life; in story the scene itself is marked
// cleared, so fighter 1's life is not touched.
void DefeatOpponent() {
    if (GetByte(SHARED_PLAY_KIND) != 0) {
        PlayerStatus::SetLife(1, 0);
    } else {
        PlayScene::SetCleared(1, 120.0f);
    }
}

void DefeatSelf() {
    if (GetByte(SHARED_PLAY_KIND) != 0) {
        PlayerStatus::SetLife(0, 0);
    } else {
        PlayScene::SetFailed(1, 120.0f);
    }
}

void KillBoth() {
    PlayerStatus::SetLife(0, 0);
    PlayerStatus::SetLife(1, 0);
}

bool IsPairEqual(int32_t* peerVariant) {
    // Filled in before the comparison, so the caller gets the peer's variant even when the result
    // is false.
    if (peerVariant) *peerVariant = GetPeerByte(SHARED_VARIANT);
    // The peer's choice counts only once it has marked its selection as done.
    return GetPeerByte(SHARED_SELECT_DONE) != 0 && GetByte(SHARED_CHARACTER) == GetPeerByte(SHARED_CHARACTER) &&
           GetByte(SHARED_VARIANT) == GetPeerByte(SHARED_VARIANT);
}

// Points at a four-byte place inside the link block's outgoing data, so the pointer must not be
// kept longer than the block.
uint8_t* RefLocalLife() {
    CNetLinkData* block = CNetLinkData::Get();
    return block ? block->extraToSend + 4 * PlayerStatus::MapPosition(0) : nullptr;
}

uint8_t* RefRemoteLife() {
    CNetLinkData* block = CNetLinkData::Get();
    return block ? block->extraToSend + 4 * PlayerStatus::MapPosition(1) : nullptr;
}

void ResetModule() { g_LastVersusStage = -1; }

}  // namespace GameState

// ---- GameWork

namespace {

struct GameWorkVars {
    // Accessor numbers are indices into this array, so an entry put in or taken out would shift
    // the starting values of those behind it. Entries 3, 10, 12, 13, 19, 27 and 32 start at 1, and
    // entry 4 at 2.
    int32_t v[38] = {0, 0, 0, 1, 2, 0, 0, 0, 0, 0, 1, 0, 1, 1, 0, 0, 0, 0, 0,
                     1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0};
    float v20 = 32.9974f;
    float v30 = 1.0f;
    int32_t v23[2] = {0, 0};
};
GameWorkVars g_Work;

}  // namespace

namespace GameWork {

// Numbers 20, 23 and 30 are left out of the list below because they have fields and accessors of
// their own. Writes through a RefVar pointer change the same storage that the getter reads.
#define GAME_WORK_INT(n)                        \
    int32_t GetVar##n() { return g_Work.v[n]; } \
    int32_t* RefVar##n() { return &g_Work.v[n]; }
GAME_WORK_INT(0)
GAME_WORK_INT(1)
GAME_WORK_INT(2)
GAME_WORK_INT(3)
GAME_WORK_INT(4)
GAME_WORK_INT(5)
GAME_WORK_INT(6)
GAME_WORK_INT(7)
GAME_WORK_INT(8)
GAME_WORK_INT(9)
GAME_WORK_INT(10)
GAME_WORK_INT(11)
GAME_WORK_INT(12)
GAME_WORK_INT(13)
GAME_WORK_INT(14)
GAME_WORK_INT(15)
GAME_WORK_INT(16)
GAME_WORK_INT(17)
GAME_WORK_INT(18)
GAME_WORK_INT(19)
GAME_WORK_INT(21)
GAME_WORK_INT(22)
GAME_WORK_INT(24)
GAME_WORK_INT(25)
GAME_WORK_INT(26)
GAME_WORK_INT(27)
GAME_WORK_INT(28)
GAME_WORK_INT(29)
GAME_WORK_INT(31)
GAME_WORK_INT(32)
GAME_WORK_INT(33)
GAME_WORK_INT(34)
GAME_WORK_INT(35)
GAME_WORK_INT(36)
GAME_WORK_INT(37)
#undef GAME_WORK_INT

float GetVar20() { return g_Work.v20; }
float* RefVar20() { return &g_Work.v20; }
float GetVar30() { return g_Work.v30; }
float* RefVar30() { return &g_Work.v30; }
// Indices other than 0 and 1 read as 0; RefVar23 hands out the bare two-element array without such
// a check.
int32_t GetVar23(int32_t i) { return i == 0 || i == 1 ? g_Work.v23[i] : 0; }
int32_t* RefVar23() { return g_Work.v23; }
void SetVar2(int32_t value) { g_Work.v[2] = value; }
void SetVar2On() { g_Work.v[2] = 1; }
void SetVar36(int32_t value) { g_Work.v[36] = value; }
void SetVar36On() { g_Work.v[36] = 1; }

}  // namespace GameWork

// ---- CGameDataCtrl

namespace {

CGameDataCtrl* g_Ctrl = nullptr;

constexpr const char* kLoadText = "unsigned int CGameDataCtrl::load()";
constexpr const char* kFreeText = "unsigned int CGameDataCtrl::free()";
constexpr const char* kFreeAllText = "unsigned int CGameDataCtrl::freeAll()";
constexpr const char* kFreeStageText = "unsigned int CGameDataCtrl::freeStage()";

// The entry of an id among the first word-0 entries, or -1.
int32_t FindEntry(const int32_t* list, int32_t id) {
    // The result is a word index into the list, not an entry number: the third entry is at
    // GAME_DATA_ENTRIES + 4, with its state in the next word. The count is capped because
    // CGameDataCtrlCopyIn can bring in a list from outside.
    const int32_t count = list[0];
    for (int32_t i = 0; i < count && i < GAME_DATA_MAX_ENTRIES; ++i) {
        if (list[GAME_DATA_ENTRIES + 2 * i] == id) return GAME_DATA_ENTRIES + 2 * i;
    }
    return -1;
}

bool InIdList(const int32_t* list, int32_t start, int32_t id) {
    // Stops at -1 or after GAME_DATA_MAX_ENTRIES words, whichever comes first.
    for (int32_t i = start; i < start + GAME_DATA_MAX_ENTRIES && list[i] != -1; ++i) {
        if (list[i] == id) return true;
    }
    return false;
}

// An empty list: no entries, every id list ended at once.
void ClearList(int32_t* list) {
    std::memset(list, 0, sizeof(int32_t) * GAME_DATA_LIST_WORDS);
    list[GAME_DATA_FREE] = list[GAME_DATA_KEEP] = list[GAME_DATA_LOAD] = -1;
}

void ReportSetTooLarge(int32_t count) {
    static bool s_Reported = false;
    if (s_Reported) return;
    s_Reported = true;
    KoPrintError("[CGameDataCtrl] a bank set of %d banks refused: a set holds at most %d\n", count, GAME_DATA_MAX_SET);
}

}  // namespace

// Plans the change to a new bank set without requesting or releasing anything. An entry's state is
// 1 while it waits for load, 2 once requested and 0 once released; word 1 of the list counts those
// waiting. With 3 and 5 requested before and a new set of 5 and 8, bank 5 is kept, 8 goes to the
// load list and 3 to the free list.
bool CGameDataCtrl::setList(const int32_t* ids, int32_t count) {
    if (count < 0 || (count > 0 && !ids)) return false;
    // Sorted without repeats; a -1 never becomes an entry.
    int32_t* sorted = new int32_t[count > 0 ? count : 1];
    int32_t kept = 0;
    if (count > 0) {
        std::memcpy(sorted, ids, sizeof(int32_t) * static_cast<size_t>(count));
        std::sort(sorted, sorted + count);
        // Starting from -1 drops a leading -1 along with the repeats: 5, -1, 3, 5 becomes 3, 5.
        // The write position never passes the read position, so the array can be packed in place.
        int32_t last = -1;
        for (int32_t i = 0; i < count; ++i) {
            if (sorted[i] == last) continue;
            last = sorted[i];
            sorted[kept++] = sorted[i];
        }
    }
    // Checked before either list changes, so a refused set leaves the held banks and their states
    // as they were.
    if (kept > GAME_DATA_MAX_SET) {
        delete[] sorted;
        ReportSetTooLarge(kept);
        return false;
    }
    // The old list must be saved before it is cleared, since its states decide below what is kept
    // and what is freed.
    std::memcpy(previous, current, sizeof current);
    ClearList(current);
    for (int32_t i = 0; i < kept; ++i) {
        current[GAME_DATA_ENTRIES + 2 * i] = sorted[i];
        current[GAME_DATA_ENTRIES + 2 * i + 1] = 1;
    }
    current[0] = kept;
    delete[] sorted;

    int32_t keep = GAME_DATA_KEEP;
    int32_t load = GAME_DATA_LOAD;
    for (int32_t i = 0; i < kept; ++i) {
        int32_t* entry = &current[GAME_DATA_ENTRIES + 2 * i];
        if (entry[1] != 1) continue;
        const int32_t old = FindEntry(previous, entry[0]);
        // Being in the old set is not enough: a bank that was listed but never requested, or has
        // been released since, goes to the load list.
        if (old >= 0 && previous[old + 1] == 2) {
            current[keep++] = entry[0];
            entry[1] = 2;
        } else {
            current[load++] = entry[0];
            current[1] += 1;
        }
    }
    // Both lists must be ended before the free list is built, because InIdList searches them up to
    // the -1.
    current[keep] = -1;
    current[load] = -1;
    int32_t freeAt = GAME_DATA_FREE;
    const int32_t oldCount = previous[0] < GAME_DATA_MAX_ENTRIES ? previous[0] : GAME_DATA_MAX_ENTRIES;
    for (int32_t i = 0; i < oldCount; ++i) {
        const int32_t* entry = &previous[GAME_DATA_ENTRIES + 2 * i];
        // Only banks that were requested can need a release; the others never got that far or are
        // already released.
        if (entry[1] != 2) continue;
        if (InIdList(current, GAME_DATA_KEEP, entry[0]) || InIdList(current, GAME_DATA_LOAD, entry[0])) continue;
        current[freeAt++] = entry[0];
    }
    current[freeAt] = -1;
    return true;
}

// A state of 2 means requested, not ready; isLoaded answers that. The load list stays in place for
// isLoaded, so a second call without a new setList would request the same banks again.
uint32_t CGameDataCtrl::load() {
    for (int32_t i = GAME_DATA_LOAD; i < GAME_DATA_LIST_WORDS && current[i] != -1; ++i) {
        const int32_t id = current[i];
        const int32_t entry = FindEntry(current, id);
        if (entry >= 0) {
            current[entry + 1] = 2;
            current[2] += 1;
            current[1] -= 1;
        }
        CDataBank::Request(kLoadText, id);
    }
    return 1;
}

uint32_t CGameDataCtrl::free() {
    // The free list ends at its -1 or where the keep list begins.
    for (int32_t i = GAME_DATA_FREE; i < GAME_DATA_KEEP && current[i] != -1; ++i) {
        const int32_t id = current[i];
        const int32_t entry = FindEntry(current, id);
        if (entry >= 0) {
            current[entry + 1] = 0;
            current[2] -= 1;
        }
        CDataBank::Release(kFreeText, id);
    }
    // Flushed once, after the releases of the whole list.
    CJobQue::Flush();
    return 1;
}

uint32_t CGameDataCtrl::freeAll() {
    const int32_t count = current[0] < GAME_DATA_MAX_ENTRIES ? current[0] : GAME_DATA_MAX_ENTRIES;
    for (int32_t i = 0; i < count; ++i) {
        int32_t* entry = &current[GAME_DATA_ENTRIES + 2 * i];
        // Kept banks are released too, as they also have state 2. The entries stay listed with
        // state 0, so the next setList puts these banks on the load list instead of keeping them.
        if (entry[1] != 2) continue;
        CDataBank::Release(kFreeAllText, entry[0]);
        entry[1] = 0;
    }
    CJobQue::Flush();
    current[1] = 0;
    current[2] = 0;
    return 1;
}

// Releases one stage bank ahead of the rest of the free list and returns 0 if the list has none.
// The id is taken off the list so that a later free does not release it a second time.
uint32_t CGameDataCtrl::freeStage() {
    int32_t found = -1;
    for (int32_t i = GAME_DATA_FREE; i < GAME_DATA_KEEP && current[i] != -1 && found < 0; ++i) {
        for (int32_t stageBank : kStageBankIds) {
            if (current[i] == stageBank) {
                found = i;
                break;
            }
        }
    }
    if (found < 0) return 0;
    const int32_t id = current[found];
    int32_t end = found;
    while (end + 1 < GAME_DATA_KEEP && current[end + 1] != -1) ++end;
    // Closes the gap and moves the end mark forward: with 9 as the stage bank, 3, 9, 12, -1
    // becomes 3, 12, -1, 0.
    for (int32_t i = found; i < end; ++i) current[i] = current[i + 1];
    current[end] = -1;
    if (end + 1 < GAME_DATA_KEEP) current[end + 1] = 0;
    const int32_t entry = FindEntry(current, id);
    if (entry >= 0) {
        current[entry + 1] = 0;
        current[2] -= 1;
    }
    CDataBank::Release(kFreeStageText, id);
    CJobQue::Flush();
    return 1;
}

bool CGameDataCtrl::isLoaded() const {
    // Word 2 starts at 0 in a new list and rises with each request, and kept banks do not add to
    // it. Until load has run, the answer is therefore true, so call load before waiting on this.
    if (current[2] == 0) return true;
    int32_t last = -1;
    // Only the last id of the load list is asked about, which relies on the banks becoming ready
    // in the order of their requests.
    for (int32_t i = GAME_DATA_LOAD; i < GAME_DATA_LIST_WORDS && current[i] != -1; ++i) last = current[i];
    return last < 0 || CDataBank::IsReady(last);
}

bool CGameDataCtrlCreate() {
    if (g_Ctrl) return false;
    g_Ctrl = new CGameDataCtrl;
    // Zero-filled, with the id lists ended: a free before the first set
    // must not release bank 0 over and over.
    ClearList(g_Ctrl->current);
    ClearList(g_Ctrl->previous);
    return true;
}

bool CGameDataCtrlDestroy() {
    // Deleting the controller releases no banks; call freeAll first if they are to go.
    if (!g_Ctrl) return false;
    delete g_Ctrl;
    g_Ctrl = nullptr;
    return true;
}

bool CGameDataCtrlSetList(const int32_t* ids, int32_t count) { return g_Ctrl && g_Ctrl->setList(ids, count); }
bool CGameDataCtrlLoad() { return g_Ctrl && g_Ctrl->load(); }
// Without a controller the answer is true, so a caller that waits for loading does not hang; the
// other wrappers return false.
bool CGameDataCtrlIsLoaded() { return !g_Ctrl || g_Ctrl->isLoaded(); }
bool CGameDataCtrlFree() { return g_Ctrl && g_Ctrl->free(); }
bool CGameDataCtrlFreeAll() { return g_Ctrl && g_Ctrl->freeAll(); }
bool CGameDataCtrlFreeStage() { return g_Ctrl && g_Ctrl->freeStage(); }
CGameDataCtrl* CGameDataCtrlGet() { return g_Ctrl; }

bool CGameDataCtrlCopyOut(void* out) {
    if (!g_Ctrl || !out) return false;
    // Copies the whole current list and not the previous one; `out` must have room for all of it.
    std::memcpy(out, g_Ctrl->current, sizeof g_Ctrl->current);
    return true;
}

bool CGameDataCtrlCopyIn(const void* in) {
    if (!g_Ctrl || !in) return false;
    // Only the list is replaced: no bank is requested or released. The states copied in must match
    // the banks really held, because the next setList decides by them what to keep, load and free.
    std::memcpy(g_Ctrl->current, in, sizeof g_Ctrl->current);
    return true;
}
