#pragma once

#include <cstdint>

// What both cabinets agree on: the 40-byte shared game record of the link
// data block. This cabinet writes slot 0 (every write queues the whole record
// for the other cabinet) and reads slot 1 as the other cabinet's last copy.
// GameState reads and writes the record and derives the game's decisions
// from it. Every reader answers 0 (or false) without the link data block.
// Main thread only.

// Bytes of the shared game record (signed 8-bit values unless stated).
enum SharedByte : int32_t {
    SHARED_FLOW_PHASE = 0,
    SHARED_MODE = 1,       // 1 versus, 0 story
    SHARED_PLAY_KIND = 2,  // 0 story, 1 versus, 2 challenge round
    SHARED_IN_GAME = 3,
    SHARED_ENTRY_OPEN = 4,
    SHARED_ENTRY_PENDING = 5,
    SHARED_LINKED_MATCH = 6,
    SHARED_SELECT_DONE = 7,
    SHARED_AREA = 8,
    SHARED_CHARACTER = 9,
    SHARED_VARIANT = 10,
    SHARED_OPPONENT0 = 11,
    SHARED_OPPONENT1 = 12,
    SHARED_OPPONENT0_VARIATION = 13,
    SHARED_OPPONENT1_VARIATION = 14,
    SHARED_STAGE_COUNTER = 15,
    SHARED_WINS0 = 16,
    SHARED_WINS1 = 17,
    SHARED_ROUND = 18,
    SHARED_ROUTE_STEP = 19,
    SHARED_MISSION_POINT = 20,
    SHARED_CHALLENGES = 21,
    SHARED_CONTINUE = 22,
    SHARED_ANSWERED = 23,
    SHARED_BG_READY = 24,
    SHARED_VERSUS_RUNNING = 25,
    SHARED_ROUND_END = 26,
    SHARED_LINK_ERROR = 27,  // the link manager's
    SHARED_MAIN_STATE = 28,
    SHARED_RANDOM = 32,     // 32-bit, little-endian
    SHARED_ROUND_TIME = 36  // 32-bit, little-endian
};

// BGM number of a versus stage 0-7.
inline constexpr int32_t kStageMusic[8] = {25, 22, 19, 26, 23, 21, 20, 24};
// The stage banks that CGameDataCtrl::freeStage looks for, in this order.
inline constexpr int32_t kStageBankIds[10] = {464, 467, 469, 470, 472, 464, 464, 474, 475, 477};

namespace GameState {

// Byte access. Own: slot 0; peer: slot 1. Offsets outside 0-39 read 0 and
// write nothing. The 32-bit forms are little-endian.
int32_t GetByte(int32_t offset);
int32_t GetPeerByte(int32_t offset);
bool SetByte(int32_t offset, int32_t value);
uint32_t GetWord(int32_t offset);
uint32_t GetPeerWord(int32_t offset);
bool SetWord(int32_t offset, uint32_t value);

// Mission points and rounds (slot 0).
int32_t GetMissionPoint();
int32_t GetMaxMissionPoint();
void SetMissionPoint(int32_t value);
// Stores the sum clamped to 0..maximum; true exactly when it needed no
// clamp (a gain at the maximum or a loss at 0 changes nothing).
bool AddMissionPoint(int32_t delta);
void SetRound(int32_t round);
void AddRound(int32_t delta);
int32_t GetRound();
void ResetRounds();
int32_t GetMatchCount();
bool IsMatchDecided();
// 1 lost, 2 lost and the match decided, 3 lost on time or a secondary rule,
// 4 no reaction, 5 won; side 0 this cabinet's player, 1 the opponent.
int32_t GetResultKind(int32_t side);
// The story part of it: by the scene's end state and its last reasons.
int32_t GetStoryResultKind(int32_t state, int32_t clearReason, int32_t failReason, int32_t side);

// Challenge entry.
bool SetEntryOpen(int32_t value);
bool CanOpenEntry(int32_t sceneIndex);
bool IsEntryPossible(int32_t sceneIndex);
bool OpenEntry(int32_t sceneIndex);

// Play scene and stage operations.
bool FinishScene(int32_t result);
bool RecordCharacters(int32_t value);
bool PlayStageBgm();
// The BGM number PlayStageBgm would choose; -1 when the record's area has
// no row in the music table (story areas 8 to 10: the playing music is kept),
// with a message printed once only for a value that is no play area.
int32_t ChooseStageBgm();
int32_t GetStoryStageId(int32_t row, int32_t index);
int32_t GetRouteStageId(int32_t row, int32_t index);
int32_t PickVersusStage(int32_t avoid);
void SetLastVersusStage(int32_t stage);
int32_t GetLastVersusStage();
int32_t GetNetworkOperationMode();
int32_t CountStagesBefore(int32_t row, int32_t n);
int32_t CountBackToStageStart(int32_t row, int32_t n);
bool StartsStage(int32_t row, int32_t n);
int32_t GetSceneBankList(int32_t character, int32_t scene, int32_t* outCount, int32_t* out, int32_t variation);
int32_t GetBankList(int32_t character, int32_t opponent, int32_t area, int32_t* outCount, int32_t* out,
                    int32_t variation, int32_t opponentVariation);
void DefeatOpponent();
void DefeatSelf();
void KillBoth();
// True when the peer's byte 7 is set and bytes 9 and 10 agree in both slots;
// the peer's byte 10 goes to peerVariant when given.
bool IsPairEqual(int32_t* peerVariant);
// The 4-byte place of this cabinet's / the other position's life in the
// extra block to send; null without the link data block.
uint8_t* RefLocalLife();
uint8_t* RefRemoteLife();

// Start-of-run values (last versus stage -1).
void ResetModule();

}  // namespace GameState

// Game-wide tuning variables: fixed start values; only the game main writes
// variable 36 (0 at the start of every match).
namespace GameWork {

#define GAME_WORK_VAR(n, T) \
    T GetVar##n();          \
    T* RefVar##n();
GAME_WORK_VAR(0, int32_t)
GAME_WORK_VAR(1, int32_t)
GAME_WORK_VAR(2, int32_t)
GAME_WORK_VAR(3, int32_t)
GAME_WORK_VAR(4, int32_t)
GAME_WORK_VAR(5, int32_t)
GAME_WORK_VAR(6, int32_t)
GAME_WORK_VAR(7, int32_t)
GAME_WORK_VAR(8, int32_t)
GAME_WORK_VAR(9, int32_t)
GAME_WORK_VAR(10, int32_t)
GAME_WORK_VAR(11, int32_t)
GAME_WORK_VAR(12, int32_t)
GAME_WORK_VAR(13, int32_t)
GAME_WORK_VAR(14, int32_t)
GAME_WORK_VAR(15, int32_t)
GAME_WORK_VAR(16, int32_t)
GAME_WORK_VAR(17, int32_t)
GAME_WORK_VAR(18, int32_t)
GAME_WORK_VAR(19, int32_t)
GAME_WORK_VAR(20, float)
GAME_WORK_VAR(21, int32_t)
GAME_WORK_VAR(22, int32_t)
GAME_WORK_VAR(24, int32_t)
GAME_WORK_VAR(25, int32_t)
GAME_WORK_VAR(26, int32_t)
GAME_WORK_VAR(27, int32_t)
GAME_WORK_VAR(28, int32_t)
GAME_WORK_VAR(29, int32_t)
GAME_WORK_VAR(30, float)
GAME_WORK_VAR(31, int32_t)
GAME_WORK_VAR(32, int32_t)
GAME_WORK_VAR(33, int32_t)
GAME_WORK_VAR(34, int32_t)
GAME_WORK_VAR(35, int32_t)
GAME_WORK_VAR(36, int32_t)
GAME_WORK_VAR(37, int32_t)
#undef GAME_WORK_VAR
// Variable 23 is an array of two.
int32_t GetVar23(int32_t i);
int32_t* RefVar23();
void SetVar2(int32_t value);
void SetVar2On();
void SetVar36(int32_t value);
void SetVar36On();
inline int32_t skipEvents() { return GetVar5(); }
inline int32_t autoClear() { return GetVar6(); }

}  // namespace GameWork

// The controller that turns a play scene's wanted bank set into bank
// requests and releases. Two lists of 2,463 words (current, previous):
// word 0 entries, 1 banks still to request, 2 banks requested, 3-986 492
// {id, state} entries (0 none, 1 wanted, 2 requested) sorted by id, 987-1478
// free list, 1479-1970 keep list, 1971-2462 load list, each ended by -1.
inline constexpr int32_t GAME_DATA_LIST_WORDS = 2463;
inline constexpr int32_t GAME_DATA_MAX_ENTRIES = 492;
inline constexpr int32_t GAME_DATA_ENTRIES = 3;
inline constexpr int32_t GAME_DATA_FREE = 987;
inline constexpr int32_t GAME_DATA_KEEP = 1479;
inline constexpr int32_t GAME_DATA_LOAD = 1971;
// Each id list holds its ids and the -1 end mark in 492 words.
inline constexpr int32_t GAME_DATA_MAX_SET = 491;

class CGameDataCtrl {
public:
    // Makes ids the wanted set; false (lists unchanged, message printed
    // once) for a set of more than 491 distinct ids.
    bool setList(const int32_t* ids, int32_t count);
    uint32_t load();
    uint32_t free();
    uint32_t freeAll();
    uint32_t freeStage();
    bool isLoaded() const;

    int32_t current[GAME_DATA_LIST_WORDS];
    int32_t previous[GAME_DATA_LIST_WORDS];
};

bool CGameDataCtrlCreate();
bool CGameDataCtrlDestroy();
bool CGameDataCtrlSetList(const int32_t* ids, int32_t count);
bool CGameDataCtrlLoad();
bool CGameDataCtrlIsLoaded();
bool CGameDataCtrlFree();
bool CGameDataCtrlFreeAll();
bool CGameDataCtrlFreeStage();
CGameDataCtrl* CGameDataCtrlGet();
bool CGameDataCtrlCopyOut(void* out);
bool CGameDataCtrlCopyIn(const void* in);
