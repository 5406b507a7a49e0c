// Fuzz target of the game-state readers: the input is this cabinet's shared
// game record (40 bytes), the other cabinet's (40), the extra block in force
// (16) and the one to send (16), then parameter bytes; missing bytes are 0.
// Every GameState, PlayerStatus, PlayScene and PlayStats reader that takes
// an index from the records runs over them.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "framework/ko_print.h"
#include "game/app_launch.h"
#include "game/machine/backup_mgr.h"
#include "game/net/net_link_data.h"
#include "game/state/game_level.h"
#include "game/state/game_state.h"
#include "game/state/play_scene.h"
#include "game/state/play_stats.h"
#include "game/state/player_status.h"

// Each run turns one input into a fresh set of game-state objects, drives them through a scene and
// its statistics, and tears them down again. The two shared records supply most of the indices,
// while sixteen parameter bytes supply the rest and choose how the scene starts. Most results are
// dropped, since the calls themselves are the test. The process-wide set-up happens once and is
// kept between runs, but the link data, scene, statistics, level and player status are created
// anew for each input.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool setUp = [] {
        KoDebugSetOutput(0);
        AppSetSystemUsed(0);
        CBackupMgr::Create(1280, 768);
        CBackupMgr::Load();
        return true;
    }();
    (void)setUp;
    // The layout is 40 + 40 + 16 + 16 = 112 bytes of link data, then p[0] to p[15]. Input past
    // byte 128 is ignored, and the size test keeps memcpy away from a possibly null pointer when
    // the input is empty.
    uint8_t in[128] = {};
    if (size > 0) std::memcpy(in, data, size < sizeof in ? size : sizeof in);
    CNetLinkData::Create();
    PlayScene::Create();
    PlayStatsInit();
    GameLevelInit();
    PlayerStatus::Create();
    CNetLinkData::WriteShared(in, 0, 40, 0);
    CNetLinkData::WriteShared(in + 40, 0, 40, 1);
    CNetLinkData* block = CNetLinkData::Get();
    std::memcpy(block->extraReceived, in + 80, 16);
    std::memcpy(block->extraToSend, in + 96, 16);
    const uint8_t* p = in + 112;

    // Indices straight from the records.
    const int32_t route = GameState::GetByte(SHARED_CHARACTER);
    const int32_t step = GameState::GetByte(SHARED_ROUTE_STEP);
    const int32_t scene = PlayScene::GetTableValue(route, step);
    // An odd p[0] starts the scene the route table gives; an even one takes p[1] as signed, so
    // 0xFF asks for scene -1.
    PlayScene::Start(p[0] & 1 ? scene : static_cast<int8_t>(p[1]));
    PlayStats::ResetAll();
    PlayStats::ResetGame();
    PlayStats::SetStageIndex(GameState::GetByte(SHARED_STAGE_COUNTER));
    PlayStats::ResetScene(0);
    // At most 31 counts, cycling through p[3] to p[10]: p[2] = 35 gives 35 & 31 = 3 counts, from
    // p[3], p[4] and p[5]. The remainder keeps the kind within 0 to 29. These bytes also serve as
    // parameters of other calls.
    for (int32_t i = 0; i < (p[2] & 31); ++i) PlayStats::Count(p[3 + (i & 7)] % 30, p[4]);
    GameLevelSet(static_cast<int8_t>(p[5]));
    GameLevelSetStage(GameState::GetByte(SHARED_STAGE_COUNTER));

    // The range deliberately runs past sides 0 and 1 at both ends.
    for (int32_t side = -1; side <= 2; ++side) GameState::GetResultKind(side);
    GameState::IsMatchDecided();
    GameState::ChooseStageBgm();
    GameState::CanOpenEntry(static_cast<int8_t>(p[6]));
    int32_t variant = 0;
    GameState::IsPairEqual(&variant);
    GameState::GetStoryStageId(GameState::GetByte(SHARED_STAGE_COUNTER), GameState::GetPeerByte(SHARED_AREA));
    GameState::GetRouteStageId(route, GameState::GetByte(SHARED_AREA));
    GameState::CountStagesBefore(route, step);
    GameState::CountBackToStageStart(route, step);
    GameState::StartsStage(route, step);
    GameState::GetWord(SHARED_RANDOM);
    GameState::GetPeerWord(SHARED_ROUND_TIME);

    // No capacity is passed with this array, so both list builders must stay within
    // PLAY_SCENE_MAX_BANKS entries by themselves.
    int32_t banks[PLAY_SCENE_MAX_BANKS];
    int32_t count = 0;
    GameState::GetSceneBankList(GameState::GetByte(SHARED_OPPONENT0), scene, &count, banks,
                                GameState::GetByte(SHARED_OPPONENT0_VARIATION));
    GameState::GetBankList(route, GameState::GetPeerByte(SHARED_CHARACTER), GameState::GetByte(SHARED_AREA), &count,
                           banks, GameState::GetByte(SHARED_VARIANT), GameState::GetPeerByte(SHARED_VARIANT));
    int32_t rows[45];
    PlayScene::GetOverlayRows(rows, scene, static_cast<int8_t>(p[7]));
    SPlaySceneEventInfo info{};
    PlayScene::GetEventInfo(scene, static_cast<int8_t>(p[7]), &info);
    const char* files[50];
    PlayScene::GetSceneEntityFiles(scene, 50, &count, files);
    PlayScene::GetAreaEntityFiles(GameState::GetByte(SHARED_AREA), 50, &count, files);
    PlayScene::GetAreaFog(PlayScene::GetCurrentArea());
    PlayScene::GetSideStart(GameState::GetByte(SHARED_AREA), p[8]);
    PlayScene::GetEnemyEntry(scene, p[9] & 1, static_cast<int8_t>(p[10]));
    PlayScene::GetCameraTargetOffset(scene, static_cast<int8_t>(p[11]));
    PlayScene::SetCleared(static_cast<int8_t>(p[12]), 120.0f);
    PlayScene::SetFailed(static_cast<int8_t>(p[13]), 120.0f);
    PlayScene::Update();

    for (int32_t position = -1; position <= 3; ++position) {
        PlayerStatus::GetLife(position);
        PlayerStatus::GetPendingLife(position);
        PlayerStatus::AddLife(position, static_cast<int8_t>(p[14]));
        PlayerStatus::GetMaxLife(position);
    }
    GameState::FinishScene(static_cast<int8_t>(p[15]));
    PlayStats::GetGrade(GameState::GetByte(SHARED_CHARACTER), GameState::GetByte(SHARED_STAGE_COUNTER),
                        static_cast<int32_t>(GameState::GetWord(SHARED_RANDOM)));
    PlayStats::ComputeRating();
    PlayStats::GetSceneRecord(GameState::GetPeerByte(SHARED_ROUND));
    PlayStats::GetPair(GameState::GetPeerByte(SHARED_STAGE_COUNTER));

    // Tear-down runs in the exact reverse of the creation order, with the link data going last.
    PlayerStatus::Destroy();
    GameLevelExit();
    PlayStatsExit();
    PlayScene::Destroy();
    CNetLinkData::Destroy();
    return 0;
}
