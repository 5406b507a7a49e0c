/*
 * Builds one stage of play and stays alive as its root until the stage is torn down. Main walks
 * through numbered steps, at most one per call: choose fighters, area and banks, request the
 * banks, then create cameras, environment, stage objects and fighters, each once what it needs has
 * loaded or its wait has run out. The choosers leave their results in the GameState shared bytes
 * and the bank list, and the later steps read them back, so the order matters. Other code reaches
 * the running instance through the registered query tables and the CtrlGenerate functions, which
 * answer with neutral values while there is none.
 */
#include "game/flow/ctrl_generate.h"

#include <cstring>

#include "framework/ko_print.h"
#include "game/app_test_settings.h"
#include "game/bank/data_bank.h"
#include "game/camera/camera_ctrl.h"
#include "game/collision/coll_area.h"
#include "game/collision/coll_body.h"
#include "game/collision/coll_shot.h"
#include "game/collision/coll_stage.h"
#include "game/effect/avp_diamante.h"
#include "game/fighter/chara_mgr.h"
#include "game/flow/game_ctrl.h"
#include "game/flow/game_main.h"
#include "game/flow/stage_env.h"
#include "game/flow/zoom_ctrl.h"
#include "game/screens/hud_counters.h"
#include "game/hud/hud_mission_arrow.h"
#include "game/machine/backup_mgr.h"
#include "game/machine/swap_reclaim.h"
#include "game/my_app.h"
#include "game/net/net_link_data.h"
#include "game/net/network_mgr.h"
#include "game/stage/bg_ctrl.h"
#include "game/stage/entity_loader.h"
#include "game/stage/game_timer.h"
#include "game/stage/gim_base.h"
#include "game/stage/gim_mgr.h"
#include "game/stage/play_root_query.h"
#include "game/stage/stage_light.h"
#include "game/state/game_state.h"
#include "game/state/play_scene.h"
#include "game/state/player_status.h"
#include "media/snd_manager.h"

namespace {

// Set by the constructor and cleared by the destructor only if it still points to that instance,
// so an older root that dies late does not unhook a newer one.
CCtrlGenerate* g_PlayRoot = nullptr;

constexpr const char* kEntityDirectory = "fsys+MxTestData";
// Indexed by the layout test's area number: layout 4 gives area 3. Layout 1 gives 9, which lies
// outside 0-7 and so becomes area 0 in ChooseVersus.
constexpr int32_t kVersusAreaOfLayout[9] = {0, 9, 1, 2, 3, 7, 6, 4, 5};
// The play-scene kind of the tutorial, whose director makes its rival itself.
constexpr int32_t kTutorialSceneKind = 4;
// Frames of bank waiting after which the missing banks are named and the
// stage is built without them.
constexpr int32_t kBankWaitReport = 600;
// Frames after the banks have settled that a gimmick may take to get ready;
// one still waiting then waits for a bank that never comes.
constexpr int32_t kGimmickWaitReport = 120;

// Before its background control is made the play root answers itself: no
// stage kind, identity floors, zone side 3; the background's answers replace
// these once it is created.
int32_t NoStageKind() { return -1; }
const SPlayRootQueries kPlayRootQueries = {NoStageKind, nullptr, nullptr, nullptr, nullptr};

// Looks the root up on each call, so the registered function pointer stays usable before the
// cameras exist and after the root has gone.
CCameraCtrl* CameraOfView(int32_t view) { return g_PlayRoot ? g_PlayRoot->GetCameraCtrl(view) : nullptr; }

TZoomCtrl* ZoomOf(int32_t player) { return g_PlayRoot ? g_PlayRoot->GetZoomCtrl(player) : nullptr; }

// The zoom works' questions, answered by the player's zoom target controller.
int32_t ZoomTarget(int32_t player) {
    const TZoomCtrl* z = ZoomOf(player);
    return z ? z->GetTarget() : 0;
}
// Targets 1 to 3 count as a zoom mode; 0, which also stands for a missing controller, and anything
// above 3 do not.
int32_t TestZoomMode(int32_t player) {
    const int32_t t = ZoomTarget(player);
    return t >= 1 && t <= 3 ? 1 : 0;
}
// Shifts targets 1, 2 and 3 to modes 0, 1 and 2. Every other target, including the 0 of a missing
// controller, becomes 3, so 3 is the value for no mode here and 0 is a real one.
int32_t ZoomMode(int32_t player) {
    const int32_t t = ZoomTarget(player);
    return t >= 1 && t <= 3 ? t - 1 : 3;
}
int32_t ZoomStatus(int32_t player) {
    const TZoomCtrl* z = ZoomOf(player);
    return z ? z->GetRangeClass() : 0;
}
// Without a controller it returns 0 and leaves out untouched, so the caller must test the result
// before using the position.
int32_t ZoomParams(int32_t player, xgVec3* out) {
    const TZoomCtrl* z = ZoomOf(player);
    if (!z) return 0;
    *out = z->GetTargetPosition();
    return 1;
}
int32_t ZoomObject(int32_t player) {
    const TZoomCtrl* z = ZoomOf(player);
    return z ? z->GetObjectWord() : 0;
}
const SPlayRootZoomQueries kZoomQueries = {TestZoomMode, ZoomMode, ZoomStatus, ZoomParams, ZoomObject};

int32_t Own(int32_t offset) { return GameState::GetByte(offset); }
int32_t Peer(int32_t offset) { return GameState::GetPeerByte(offset); }
bool Linked() { return Own(SHARED_LINKED_MATCH) != 0; }
// A character outside 0-10 takes the last entry, so every table needs a usable value at index 10.
int32_t CsdOf(const int32_t (&table)[11], int32_t character) {
    return character >= 0 && character < 11 ? table[character] : table[10];
}
// A missing entry gives a zeroed record, and the third field is 0 in either case.
SZpStartRecord StartOfEntry(const SPlaySceneEntry* e) {
    if (!e) return SZpStartRecord{};
    return SZpStartRecord{e->action, e->startPoint, 0, e->base1, e->base2};
}
// Expects five words in the record's field order when the pointer is not null; an area or slot
// without a start gives a zeroed record.
SZpStartRecord SideStart(int32_t area, int32_t slot) {
    const int32_t* w = PlayScene::GetSideStart(area, slot);
    return w ? SZpStartRecord{w[0], w[1], w[2], w[3], w[4]} : SZpStartRecord{};
}

}  // namespace

// --- TEntityLoaderSet

TEntityLoaderSet::TEntityLoaderSet(ApTask* parent, const char* const* files, int32_t count) : CGameTask(parent) {
    // Names past kSlots are dropped. A null name leaves its slot empty, and AddFile can fill that
    // slot later.
    for (int32_t i = 0; i < count && i < kSlots; ++i) {
        if (files[i]) m_Loaders[i] = GameTaskCreate<CEntityLoader>(this, kEntityDirectory, files[i]);
    }
}

// Puts one more file into the first empty slot. Returns false when all slots are taken or the
// loader cannot be allocated; in the second case the slot stays null and can be tried again.
bool TEntityLoaderSet::AddFile(const char* directory, const char* file) {
    // The loop variable is a reference, so the assignment below stores the new loader in m_Loaders
    // itself.
    for (CEntityLoader*& slot : m_Loaders) {
        if (slot) continue;
        slot = GameTaskCreate<CEntityLoader>(static_cast<ApTask*>(this));
        if (!slot) return false;
        slot->Load(directory, file);
        return true;
    }
    return false;
}

// --- CCtrlGenerate

CCtrlGenerate::CCtrlGenerate(ApTask* parent) : CGameTask(parent) {
    for (SZpParticipant& p : m_Participants) p = kNoParticipant;
    // Comes before the registrations because the camera and zoom functions find their controllers
    // through this pointer.
    g_PlayRoot = this;
    PlayRootSetQueries(&kPlayRootQueries);
    PlayRootSetCameraLookup(CameraOfView);
    PlayRootSetZoomQueries(&kZoomQueries);
}

CCtrlGenerate::~CCtrlGenerate() {
    // The children (stage objects, fighters) are gone by now; what they left
    // in the collision worlds goes with the stage.
    CCollStage::ClearAll();
    CCollShot::Clear();
    CCollBody::Clear();
    CCollTwoGroup::Clear();
    SndReleasePlayersOfKind(5);
    SndStopVoice();
    // Gives back exactly the entries that AppendEffectEntry recorded, one release for each add.
    for (int32_t i = 0; i < m_EffectEntryCount; ++i)
        CAvpDiamanteCache::Release(m_EffectEntries[i].bank, m_EffectEntries[i].item);
    m_EffectEntryCount = 0;
    // If another root has registered itself since, the lookups are its own and must stay.
    if (g_PlayRoot == this) {
        g_PlayRoot = nullptr;
        PlayRootSetQueries(nullptr);
        PlayRootSetCameraLookup(nullptr);
        PlayRootSetZoomQueries(nullptr);
        // The three pointers are only compared, not followed, since the objects were children of
        // this task. One that another owner has registered in the meantime is left in place.
        if (PlayRootGetStageLight() == m_Light) PlayRootSetStageLight(nullptr);
        if (PlayRootGetStageEnv() == m_Fog) PlayRootSetStageEnv(nullptr);
        if (PlayRootGetMissionArrows() == m_Arrows) PlayRootSetMissionArrows(nullptr);
    }
    // Takes back the 50 that Choose sets for a spectated match.
    AppSetServiceRepeat(5);
    PlayScene::SetSubIndex(-1);
}

void CCtrlGenerate::AppendEffectEntry(const SPlaySceneEffectEntry& entry) {
    // One area and three fighters at most: the list cannot overflow, but a
    // full list refuses rather than writes past its end.
    if (m_EffectEntryCount >= kEffectEntryCapacity) return;
    // Recording and adding go together: an entry added to the cache without being recorded here
    // would not be released by the destructor.
    m_EffectEntries[m_EffectEntryCount++] = entry;
    CAvpDiamanteCache::Add(entry.bank, entry.item, entry.flag);
}

CCtrlGenerate* CCtrlGenerate::Create(ApTask* parent) { return GameTaskCreate<CCtrlGenerate>(parent); }

CCtrlGenerate* CCtrlGenerate::Get() { return g_PlayRoot; }

// Copies the whole array whatever the number of participants, so out needs room for all of it;
// unused records are zeroed once BuildParticipants has run. The return value is 3 even when out is
// null.
int32_t CCtrlGenerate::GetStartRecords(SZpStartRecord* out) const {
    if (out) std::memcpy(out, m_StartRecords, sizeof m_StartRecords);
    return 3;
}

// A break before m_Step changes means the same step runs again on the next call. That is how the
// waits work without blocking the frame.
void CCtrlGenerate::Main() {
    switch (m_Step) {
        case 0:
            if (AppGetGameMainMode() == 0) {
                if (Own(SHARED_MODE) == 0) {
                    TCSprCounterB::Create(this);
                } else if (CBackupMgr::GetCommunication() == 1) {  // a byte out of range reads as stand-alone
                    TCSprCounterA::Create(this);
                }
            }
            m_Step = 1;
            break;
        case 1:
            Choose();
            m_Step = 2;
            break;
        case 2:
            // The requests go out on the sixth frame after the choice.
            if (m_Countdown > 0) {
                --m_Countdown;
                break;
            }
            CGameDataCtrlLoad();
            m_Step = 3;
            break;
        case 3: {
            // A bank that never loads (a missing or refused file) is named
            // once; the stage is then built from what did load.
            if (!CGameDataCtrlIsLoaded()) {
                // The first 599 calls that find banks missing leave here; the 600th goes on to the
                // warnings. As the step advances in the same call, they are printed once.
                if (++m_BankWait < kBankWaitReport) break;
                for (int32_t i = 0; i < m_BankCount; ++i) {
                    if (CDataBank::IsReady(m_Banks[i])) continue;
                    const char* name = CDataBank::GetName(m_Banks[i]);
                    KoPrintWarning("play root: bank %d (%s) did not load; the stage goes on without it\n", m_Banks[i],
                                   name ? name : "?");
                }
            }
            SwapCollectAtSceneChange();
            CreateCameras();
            CreateEnvironment();
            m_Step = 4;
            break;
        }
        case 4:
            // The flag is set only when the background accepted the area in CreateEnvironment.
            // This wait has no frame limit, but it ends if the background no longer exists.
            if (m_WaitForBackground) {
                const CBgCtrl* background = CBgCtrl::GetCurrent();
                if (background && !background->IsBuilt()) break;
            }
            CreateStageObjects();
            m_Step = 5;
            break;
        case 5:
            if (!CGimMgr::IsAllReady()) {
                // Works like the bank wait: 119 calls leave here and the 120th names the gimmicks
                // that are still not ready and moves on.
                if (++m_GimmickWait < kGimmickWaitReport) break;
                for (int32_t i = 0; i < CGimMgr::GetCount(); ++i) {
                    const CGimBase* gimmick = CGimMgr::GetAt(i);
                    if (gimmick->GetReady()) continue;
                    KoPrintWarning(
                        "play root: a gimmick of type %d is not ready (its bank did not load); the stage "
                        "goes on without it\n",
                        gimmick->GetTypeId());
                }
            }
            m_Step = 6;
            break;
        case 6:
            // There is no frame limit here: the fighters are not created until the character
            // manager reports its data ready.
            if (!CCharaMgr::IsDataReady()) break;
            CreateFighters();
            // Step 7 has no case of its own, so from here on Main does nothing.
            m_Step = 7;
            break;
        default:
            break;
    }
}

// Picks one chooser by game main mode: 1 demo, 2 spectator, 3 story with character 1 in variant 0.
// In other modes the play kind byte decides between versus and story. What follows depends on the
// chooser having filled the shared bytes and the bank list.
void CCtrlGenerate::Choose() {
    const int32_t mode = AppGetGameMainMode();
    if (mode == 1) {
        AppSetServiceRepeat(5);
        ChooseDemo();
    } else if (mode == 2) {
        AppSetServiceRepeat(50);
        ChooseSpectator();
    } else if (mode == 3) {
        AppSetServiceRepeat(5);
        GameState::SetByte(SHARED_CHARACTER, 1);
        GameState::SetByte(SHARED_VARIANT, 0);
        ChooseStory();
    } else {
        AppSetServiceRepeat(5);
        if (Own(SHARED_PLAY_KIND) != 0) {
            ChooseVersus();
        } else {
            ChooseStory();
        }
    }
    uint8_t record[NET_SHARED_SIZE] = {};
    CNetLinkData::ReadShared(record, 0);
    CNetLinkData::WriteShared(record, 0, NET_SHARED_SIZE, 0);

    // Read after the choosers, because ChooseStory starts the scene whose time limit is wanted
    // here.
    const int32_t scene = PlayScene::GetCurrentNo();
    if (Own(SHARED_MODE) != 0) {
        GameTimerSetLimit(static_cast<float>(AppCapSceneTime(60)));
    } else {
        // The scene's time is divided by 60 in whole numbers before the cap: 5400 gives 90, and
        // 5430 also gives 90. A scene without a description asks for a limit of 0.
        const SPlaySceneDesc* d = PlayScene::GetDesc(scene);
        GameTimerSetLimit(static_cast<float>(AppCapSceneTime((d ? d->time : 0) / 60)));
    }
    GameTimerStop();
    // The later steps use this copy for light, fog, effects, entity files and start points, so it
    // must be taken after the chooser has written the area byte.
    m_Area = Own(SHARED_AREA);
    CGameDataCtrlSetList(m_Banks, m_BankCount);
    CGameDataCtrlFree();
    m_Countdown = 5;
}

// The pairing is fixed: character 1 against character 0 in area 0, both in variant 0. The literal
// arguments of the bank list must match the bytes set above it.
void CCtrlGenerate::ChooseDemo() {
    GameState::SetByte(SHARED_CHARACTER, 1);
    GameState::SetByte(SHARED_VARIANT, 0);
    GameState::SetByte(SHARED_OPPONENT0, 0);
    GameState::SetByte(SHARED_OPPONENT0_VARIATION, 0);
    GameState::SetByte(SHARED_AREA, 0);
    PlayScene::GetBankList(1, 0, 0, &m_BankCount, m_Banks, 0, 0);
}

// Copies the peer's match into this cabinet's own bytes, so the later steps can read their own
// bytes as they do in any other mode.
void CCtrlGenerate::ChooseSpectator() {
    for (int32_t b : {SHARED_AREA, SHARED_CHARACTER, SHARED_VARIANT, SHARED_OPPONENT0, SHARED_OPPONENT0_VARIATION})
        GameState::SetByte(b, Peer(b));
    PlayScene::GetBankList(Own(SHARED_CHARACTER), Own(SHARED_OPPONENT0), Own(SHARED_AREA), &m_BankCount, m_Banks,
                           Own(SHARED_VARIANT), Own(SHARED_OPPONENT0_VARIATION));
}

// The scene follows from the character and the route step. The shared bytes are then filled from
// the scene's entries, and BuildParticipants takes the opponents' characters from those bytes, not
// from the entries.
void CCtrlGenerate::ChooseStory() {
    const int32_t scene = PlayScene::GetTableValue(Own(SHARED_CHARACTER), Own(SHARED_ROUTE_STEP));
    PlayScene::GetSceneBankList(Own(SHARED_CHARACTER), scene, &m_BankCount, m_Banks, Own(SHARED_VARIANT));
    PlayScene::Start(scene);
    PlayScene::SetSubIndex(-1);
    GameState::SetByte(SHARED_AREA, PlayScene::GetArea(scene));
    for (int32_t i = 0; i < 2; ++i) {
        const SPlaySceneEntry* e = PlayScene::GetEnemyEntry(scene, 0, i);
        // An opponent slot without a usable entry keeps the bytes it had before.
        if (!e || e->character < 0) continue;
        GameState::SetByte(SHARED_OPPONENT0 + i, e->character);
        // Character 6 is given variation 1 here, as it is in an unlinked versus match.
        GameState::SetByte(SHARED_OPPONENT0_VARIATION + i, e->character == 6 ? 1 : 0);
    }
}

// Settles the area first and the opponent second. The area comes from the layout test if that is
// on, otherwise from the story stage table when unlinked, and from one of the two cabinets when
// linked.
void CCtrlGenerate::ChooseVersus() {
    int32_t area = 0;
    if (CGimMgr::IsLayoutTest() && AppGetGameMainMode() != 1) {
        const int32_t layout = CGimMgr::GetLayoutArea();
        area = layout >= 0 && layout < 9 ? kVersusAreaOfLayout[layout] : 0;
    } else if (!Linked()) {
        // In a linked match the cabinet whose answered byte is set supplies the area: it uses its
        // own byte and the other reads the peer's. If both or neither are set, an error is
        // reported and the area read here is still used.
        area = GameState::GetStoryStageId(Own(SHARED_CHARACTER), Own(SHARED_STAGE_COUNTER));
    } else if (Own(SHARED_ANSWERED) != 0) {
        area = Own(SHARED_AREA);
        if (Peer(SHARED_ANSWERED) != 0) NetReportError(7, "game/ctrlgenerate", 640);
    } else {
        area = Peer(SHARED_AREA);
        if (Peer(SHARED_ANSWERED) == 0) NetReportError(8, "game/ctrlgenerate", 647);
    }
    if (area < 0 || area > 7) area = 0;

    const int32_t character = Own(SHARED_CHARACTER);
    int32_t opponent = 0, opponentVariation = 0;
    if (Linked()) {
        opponent = Peer(SHARED_CHARACTER);
        opponentVariation = Peer(SHARED_VARIANT);
    } else {
        // Example of the variation: own character 3 in variant 0 against opponent 3 gives 1, while
        // own variant 1 gives 0. Opponent 6 gets 1 whatever the player chose.
        const SGameFlowInfo* info = AppRefGameFlowInfo();
        opponent = GameState::GetRouteStageId(info ? info->words[6] : 0, Own(SHARED_STAGE_COUNTER));
        // A mirror match shows the other costume.
        opponentVariation = opponent == 6 || (opponent == character && Own(SHARED_VARIANT) == 0) ? 1 : 0;
    }
    // BuildParticipants and the fighters' start points work from these bytes, so the corrected
    // area and the opponent are written back before the banks are listed.
    GameState::SetByte(SHARED_OPPONENT0, opponent);
    GameState::SetByte(SHARED_OPPONENT0_VARIATION, opponentVariation);
    GameState::SetByte(SHARED_AREA, area);
    PlayScene::GetBankList(character, opponent, area, &m_BankCount, m_Banks, Own(SHARED_VARIANT), opponentVariation);
}

void CCtrlGenerate::AddCamera(int32_t view) {
    m_Cameras[view] = CCameraCtrl::Create(this, view);
    // The first negative slot takes the view, so m_CameraOrder lists the views in the order they
    // were made: a linked cabinet with role 1 gets 1, then 0.
    for (int32_t& slot : m_CameraOrder) {
        if (slot >= 0) continue;
        slot = view;
        break;
    }
}

void CCtrlGenerate::AddZoom(int32_t player) { m_Zoom[player] = TZoomCtrl::Create(this, player); }

// Safe to call repeatedly in the sense that an existing controller is returned and not replaced;
// AddZoom alone would overwrite the pointer. Returns null for a player outside 0-2.
TZoomCtrl* CCtrlGenerate::AddOwnFighterZoom(int32_t player) {
    if (player < 0 || player >= 3) return nullptr;
    if (!m_Zoom[player]) AddZoom(player);
    return m_Zoom[player];
}

void CCtrlGenerate::CreateCameras() {
    const bool versus = Own(SHARED_PLAY_KIND) != 0 || AppGetGameMainMode() == 1;
    // On each cabinet the local player is number 0, so on the role-1 cabinet the role-0 player is
    // number 1, and view 1 has to come first there.
    if (versus) {
        // Both cabinets make the role-0 cabinet's view first.
        const int32_t first = Linked() && NetGetRole() == 1 ? 1 : 0;
        AddCamera(first);
        AddCamera(1 - first);
        AddZoom(first);
        AddZoom(1 - first);
        return;
    }
    AddCamera(0);
    AddZoom(0);
    const int32_t scene = PlayScene::GetCurrentNo();
    const int32_t opponents = PlayScene::CountSpecialEnemies(scene);
    // Opponents are players 1 and 2; with two of them the stage has views 0, 1 and 2. The second
    // bound protects the arrays from a larger count.
    for (int32_t i = 1; i <= opponents && i < 3; ++i) {
        AddCamera(i);
        AddZoom(i);
    }
    // The tutorial's scene lists no opponent: its director makes its rival
    // (player 1) itself once the lessons' data is in, and the lessons follow
    // the rival's own view and zoom. The view's controller is made here with
    // the others (a controller made later would reset every view's flags and
    // offsets); the zoom controller, which gives up on a player without a
    // fighter, comes with the rival (AddOwnFighterZoom).
    if (opponents == 0 && PlayScene::GetKind(scene) == kTutorialSceneKind) AddCamera(1);
    // Done after the last AddCamera, since making a controller resets the offsets.
    const xgVec3 target{PlayScene::GetCameraTargetOffset(scene, 0), PlayScene::GetCameraTargetOffset(scene, 1),
                        PlayScene::GetCameraTargetOffset(scene, 2), PlayScene::GetCameraTargetOffset(scene, 3)};
    CCameraView::SetOffsets(nullptr, &target);
}

void CCtrlGenerate::CreateEnvironment() {
    m_Light = CStageLight::Create(this);
    if (m_Light) PlayRootSetStageLight(m_Light);
    m_Shadow = TStageShadow::Create(this);
    m_Fog = TStageEnv::Create(this);
    if (m_Fog) PlayRootSetStageEnv(m_Fog);
    m_ShaderVec = TStageShaderVec::Create(this);
    m_Effect = TStageEffect::Create(this);
    // If the background cannot be created, the table registered by the constructor stays in force
    // and keeps answering.
    if (CBgCtrl::Create(this)) PlayRootSetQueries(CBgCtrl::PlayRootQueries());
    // The demo is excluded by its mode because the play kind byte may be 0 there too. Story lights
    // and fogs by scene number, the others by area.
    const bool story = Own(SHARED_PLAY_KIND) == 0 && AppGetGameMainMode() != 1;
    if (story) {
        if (m_Light) m_Light->ApplyPreset(PlayScene::GetCurrentNo());
        if (m_Fog) m_Fog->SetScene(PlayScene::GetCurrentNo());
    } else {
        if (m_Light) m_Light->ApplyScene(m_Area, -1);
        if (m_Fog) m_Fog->SetArea(m_Area);
    }
    if (m_ShaderVec) m_ShaderVec->SetArea(m_Area);
    AppendEffectEntry(PlayScene::GetAreaEffectEntry(m_Area));
    // A background that refuses the area builds nothing, so nothing waits on it.
    CBgCtrl* background = CBgCtrl::GetCurrent();
    m_WaitForBackground = background && background->SetStage(m_Area) ? 1 : 0;
}

void CCtrlGenerate::CreateStageObjects() {
    CGimMgr::Create(this);
    const char* files[TEntityLoaderSet::kSlots] = {};
    int32_t count = 0;
    const bool story = Own(SHARED_PLAY_KIND) == 0 && AppGetGameMainMode() != 1;
    if (story) {
        const int32_t scene = PlayScene::GetTableValue(Own(SHARED_CHARACTER), Own(SHARED_ROUTE_STEP));
        PlayScene::GetSceneEntityFiles(scene, TEntityLoaderSet::kSlots, &count, files);
        PlayScene::CallCreator(this, scene);
        m_Loaders = GameTaskCreate<TEntityLoaderSet>(this, files, count);
        // The arrow control exists for scenes of kind 17 only; elsewhere m_Arrows is not set here.
        if (PlayScene::GetKind(scene) == 17) {
            m_Arrows = TMissionArrowCtrl::Create(this);
            PlayRootSetMissionArrows(m_Arrows);
        }
    } else {
        if (CGimMgr::IsLayoutTest() && AppGetGameMainMode() != 1) {
            // A layout test without a file still gets a loader set with no files in it, and
            // CtrlGenerateAddEntityFile can add to that later.
            files[0] = CGimMgr::GetAreaLayoutFile();
            count = files[0] ? 1 : 0;
        } else {
            PlayScene::GetAreaEntityFiles(m_Area, TEntityLoaderSet::kSlots, &count, files);
        }
        m_Loaders = GameTaskCreate<TEntityLoaderSet>(this, files, count);
    }
    CCharaMgr::Create(this);
}

void CCtrlGenerate::CreateFighters() {
    const bool versus = Own(SHARED_PLAY_KIND) != 0;
    // The count matters to story scenes only: for versus, demo and spectator BuildParticipants
    // sets up two fighters and does not look at it.
    const int32_t opponents = versus ? 1 : PlayScene::CountSpecialEnemies(PlayScene::GetCurrentNo());
    BuildParticipants(opponents);
    for (int32_t i = 0; i < m_ParticipantCount; ++i)
        AppendEffectEntry(PlayScene::GetCharaEffectEntry(m_Participants[i].charaType));
    m_FightersCreated = 1;
    for (int32_t i = 0; i < m_ParticipantCount; ++i) {
        CCharaMgr::CreateZp(m_Participants[i]);
        // The fighter is looked up by side after its creation; if none is found there, its setup
        // is skipped and the loop goes on.
        if (CZp* zp = CCharaMgr::GetZpBySide(m_Participants[i].side)) {
            zp->Init();
            zp->Restart(m_StartRecords[i]);
        }
    }
    // Sorted by player number because creation order can differ. If player 1 with index 7 was made
    // before player 0 with index 4, the result is 4, 7, 0.
    int32_t csd[3] = {};
    for (int32_t player = 0; player < 3; ++player) {
        for (int32_t i = 0; i < m_ParticipantCount; ++i)
            if (m_Participants[i].playerNo == player) csd[player] = m_Participants[i].csdIndex;
    }
    PlayerStatus::SetCharacters(csd, m_ParticipantCount);
    if (!versus) PlayScene::CallStartHook(this, PlayScene::GetCurrentNo());
    SetFlags(GetFlags() | kHoldFlags);
    // Raised last, so a task that sees the started bit can count on the creation step having run
    // to its end.
    SetStatus(GetStatus() | GAME_TASK_STARTED);
}

// Both arrays are reset first, so slots beyond the final participant count hold no leftovers. Odd
// and even rounds exchange the start slots in versus and spectated matches.
void CCtrlGenerate::BuildParticipants(int32_t count) {
    for (SZpParticipant& p : m_Participants) p = kNoParticipant;
    for (SZpStartRecord& s : m_StartRecords) s = SZpStartRecord{};
    const int32_t mode = AppGetGameMainMode();
    const bool oddRound = (Own(SHARED_ROUND) & 1) != 0;
    SZpParticipant* r = m_Participants;
    if (mode == 1 || mode == 2) {
        const int32_t c0 = Own(SHARED_CHARACTER), c1 = Own(SHARED_OPPONENT0);
        r[0] = {mode == 1 ? 15 : 18, c0, 0, 0, 1, CsdOf(kCsdDemo, c0), Own(SHARED_VARIANT)};
        r[1] = {mode == 1 ? 15 : 19, c1, 1, 1, 2, CsdOf(kCsdDemo, c1), Own(SHARED_OPPONENT0_VARIATION)};
        // Even rounds exchange the slots as the versus branch does: the first fighter has slot 1
        // in odd rounds and 2 in even ones. The demo keeps 1 and 2 throughout.
        if (mode == 2 && !oddRound) {
            r[0].slotNo = 2;
            r[1].slotNo = 1;
        }
        m_StartRecords[0] = SideStart(m_Area, r[0].slotNo);
        m_StartRecords[1] = SideStart(m_Area, r[1].slotNo);
        m_ParticipantCount = 2;
        return;
    }
    if (Own(SHARED_PLAY_KIND) != 0) {
        const int32_t own = Own(SHARED_CHARACTER), other = Own(SHARED_OPPONENT0);
        // The local fighter is player 0 on its own cabinet and the rival is player 1, whatever the
        // link role.
        const SZpParticipant mine{0, own, 0, 0, 0, CsdOf(kCsdVersus, own), Own(SHARED_VARIANT)};
        SZpParticipant theirs{1, other, 1, 1, 0, CsdOf(kCsdVersus, other), Own(SHARED_OPPONENT0_VARIATION)};
        const int32_t role = Linked() ? NetGetRole() : 0;
        // Without a link nobody sends the rival's input, so it gets controller type 4 and takes
        // its csd index from a separate table.
        if (!Linked()) {
            theirs.controllerType = 4;
            theirs.csdIndex = CsdOf(kCsdVersusCpu, other);
        }
        // Both cabinets create the role-0 cabinet's fighter first.
        r[0] = role == 1 ? theirs : mine;
        r[1] = role == 1 ? mine : theirs;
        // Slots go by creation order, not by who is local, so both cabinets give the role-0
        // fighter the same slot.
        r[0].slotNo = oddRound ? 1 : 2;
        r[1].slotNo = oddRound ? 2 : 1;
        const int32_t t = role == 1 ? 1 : 0;
        m_StartRecords[0] = SideStart(m_Area, r[t].slotNo);
        m_StartRecords[1] = SideStart(m_Area, r[1 - t].slotNo);
        m_ParticipantCount = 2;
        return;
    }
    const int32_t scene = PlayScene::GetCurrentNo();
    const int32_t route = Own(SHARED_CHARACTER);
    // The second argument 1 selects the player's own entry; the opponents below are read with 0.
    const SPlaySceneEntry* player = PlayScene::GetEnemyEntry(scene, 1, 0);
    // The entries' csd arrays are read by route 0-5; a character outside that range uses index 0.
    const int32_t routeIndex = route >= 0 && route < 6 ? route : 0;
    int32_t csd = player ? player->csd[routeIndex] : -1;
    // A negative index, from the entry or because there is none, falls back to the character's
    // table.
    if (csd < 0) csd = CsdOf(kCsdStoryPlayer, route);
    r[0] = {player ? player->controller : 0, route, 0, 0, 1, csd, Own(SHARED_VARIANT)};
    m_StartRecords[0] = StartOfEntry(player);
    int32_t n = 1;
    // Opponent k becomes player k + 1 in slot k + 2, so the second one (k = 1) is player 2 in slot
    // 3. With the player that makes three participants at most.
    for (int32_t k = 0; k < count && k < 2; ++k) {
        const SPlaySceneEntry* e = PlayScene::GetEnemyEntry(scene, 0, k);
        const int32_t character = Own(SHARED_OPPONENT0 + k);
        int32_t c = e ? e->csd[routeIndex] : -1;
        if (c < 0) c = CsdOf(kCsdStoryOpponent, character);
        r[n] = {e ? e->controller : 4, character, k + 1, k + 1, k + 2, c, Own(SHARED_OPPONENT0_VARIATION + k)};
        m_StartRecords[n] = StartOfEntry(e);
        ++n;
    }
    m_ParticipantCount = n;
}

// --- Accessors

int32_t CtrlGenerateGetCameraPhase(int32_t player) {
    // Through the play root's camera lookup, as the camera info below.
    CCameraCtrl* c = PlayRootGetCameraCtrl(player);
    return c ? c->GetWorkPhase() : 0;
}

int32_t CtrlGenerateGetCameraInfo(int32_t player, xgVec3* out) {
    // Through the play root's camera lookup (its own views while it
    // exists), which a stage driver also answers.
    CCameraCtrl* c = PlayRootGetCameraCtrl(player);
    return c && out ? c->GetWork3Point(out) : 0;
}

int32_t CtrlGenerateIsZoomOn(int32_t player) {
    const TZoomCtrl* z = ZoomOf(player);
    return z ? z->IsEngaged() : 0;
}

int32_t CtrlGenerateIsZoomActive0() { return CtrlGenerateTestPlayerObject(0); }

// The result is 1 only while the hold timer is above zero; a timer of exactly 0 and a missing
// controller both give 0.
int32_t CtrlGenerateTestPlayerObject(int32_t player) {
    const TZoomCtrl* z = ZoomOf(player);
    return z && z->GetHoldTimer() > 0.0f ? 1 : 0;
}

float CtrlGenerateGetZoomValue0() {
    const TZoomCtrl* z = ZoomOf(0);
    return z ? z->GetCountdown() : 0.0f;
}

float CtrlGenerateGetZoomLimit0() {
    const TZoomCtrl* z = ZoomOf(0);
    return z ? z->GetDelay() : 0.0f;
}

// Does nothing without a play root. The loader set may not exist yet, as it is made with the stage
// objects, so it is tested separately while the fighters are suspended regardless.
void CtrlGeneratePause() {
    if (!g_PlayRoot) return;
    if (TEntityLoaderSet* set = g_PlayRoot->GetLoaderSet())
        set->SetFlags(set->GetFlags() | KO_TASK_CONSTRUCT_FAILED_FLAGS);
    CCharaMgr::Suspend();
    if (CBgCtrl* background = CBgCtrl::GetCurrent()) background->FreezeStage();
    AppTrace("match paused");
}

// Must undo each thing CtrlGeneratePause does, so a change to one belongs in the other. The loader
// set's flags are plain bits, not a count: one resume clears them after any number of pauses.
void CtrlGenerateResume() {
    if (!g_PlayRoot) return;
    if (TEntityLoaderSet* set = g_PlayRoot->GetLoaderSet())
        set->SetFlags(set->GetFlags() & ~KO_TASK_CONSTRUCT_FAILED_FLAGS);
    CCharaMgr::Resume();
    if (CBgCtrl* background = CBgCtrl::GetCurrent()) background->UnfreezeStage();
    AppTrace("match resumed");
}

// A request made before the loader set exists is dropped, not queued, so it has to come after the
// stage objects have been created.
void CtrlGenerateAddEntityFile(const char* directory, const char* file) {
    if (!g_PlayRoot || !g_PlayRoot->GetLoaderSet()) return;
    g_PlayRoot->GetLoaderSet()->AddFile(directory, file);
}
