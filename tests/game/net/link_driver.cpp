// The link driver: one cabinet's link objects (link data block, link
// manager) and root scene manager on the frame-stepping harness, over the
// software board (settings from its EEPROM, inputs scripted on its JVS
// node) and the board.def of its run folder. Two drivers on loopback play a
// linked pair for the net tests and the benchmark.
//
// Every frame prints one line:
//   F <frame> <state> <lockstep frame> <hash> <delta> <error> <scene>
// where the hash covers both players' records in role order (master first)
// and the extra block in force, so two linked cabinets print the same hash
// for the same lock-step frame. A frame in which the connection timeout was
// reset (a keep-alive heard) also prints
//   TIMEOUT-RESET <frame> <frames counted since, at the end of the frame>
// before its F line. The last line is
//   END <state> <error> <scene> <credits> <wait-give-up-usec>
//
// Options:
//   --transport udp|tcp   (default udp)
//   --frames N            stop after N frames (default 3000)
//   --pace-us N           sleep between frames (default 500); the cabinets
//                         run free at other rates only until a socket buffer
//                         overflows, as two real cabinets never would
//   --synch-pace-us N     sleep between lock-step frames (default: --pace-us)
//   --step S              the frame step this cabinet measures (default 1.0)
//   --check-at N          disconnect and request the check N frames after the
//                         manager has left Ready (default 5; see --check-screen)
//   --synch-after N       request SynchWait N frames after being linked (-1 never)
//   --synch-frames N      leave lock-step after N frames of it (-1 never), then
//                         stop 60 frames later
//   --arm STATE:N         arm board.def's fault hook N frames after the state
//                         (id) is reached; unarmed until then
//   --stop-after-error N  stop N frames after the Error state (default 15)
//   --coin-at N           insert a coin at frame N (-1 never)
//   --wait-yield 0        the end-of-frame wait reads on without giving the
//                         processor away between reads (the count of reads
//                         is the game's; given away on a crowded machine,
//                         each read can wait a scheduler slice)
//   --gate PATH:SLOT      share the frame gate PATH (made by the test) with
//                         the other driver, as slot 0 or 1: a frame begins
//                         only while the other is at most two frames behind,
//                         waiting at the end of a lock-step frame, ended or
//                         gone, so that the frame timeouts of both count the
//                         same stretch of time however the two are scheduled;
//                         in lock-step both take the other's records for a
//                         frame before either sends its own
//   --cabinet N           first write NETWORK and cabinet id N (0 or 1) into
//                         the settings (through the backup manager)
//   --check-screen 1      start in root scene 0 and switch --check-at frames
//                         after Ready to root scene 1, the game's network
//                         check screen, which requests the check itself; its
//                         result goes to standard error ("network check: OK"
//                         or "network check: NG, ...")
//   --state 1             game state over the link instead of the extra
//                         bytes: 10 frames after being linked the shared
//                         record is reset ("RESET <hex>"); in lock-step each
//                         frame first writes byte 29 = frame & 0x7F; every
//                         frame sets the lives of positions 0 and 1 (100 and
//                         200 on the role-0 cabinet, 300 and 400 on role 1,
//                         plus frame % 50) and after its F line prints
//   G <frame> <lockstep frame> <byte 29 written or -1> <peer byte 29>
//     <life 0> <life 1> <slot of position 0> <slot of position 1> <peer record hex>
//
//   --duel SEED           the computer duel of the fighter kit: set up on both
//                         cabinets at lock-step frame 3 after seeding the
//                         game's generators with SEED, then stepped once every
//                         lock-step frame; the gun fighter takes the master's
//                         record (in lock-step both cabinets hold it), the
//                         computer (player 1) thinks for itself; no extra
//                         bytes are written (the lives live there). After its
//                         F line each such frame prints
//   D <lockstep frame> <the duel's line>
//
//   --bg KIND             the stage background of a linked match: at lock-step
//                         frame --bg-at (default 3) the fighter kit's field is
//                         started (unless the duel runs), byte 6 (linked match)
//                         is set and a background of the kind is created on
//                         the field and stepped with it every lock-step frame.
//                         After its F line each such frame prints
//   B <lockstep frame> <state> <built> <own byte 24> <peer byte 24> <waited> <error>
//   --lightning SEED      with --bg 7: before its background, the cabinet of id
//                         0 writes SEED as the shared seed (byte 32) and each
//                         cabinet allows lightning (byte 25). After its F line
//                         each lock-step frame of the built ship prints
//   L <lockstep frame> <strikes> <storm timer> <lightning stream state>
//   --ship-bomb SEED      with --bg 7: seeded as --lightning (without allowing
//                         lightning); once the ship is built, its stage is
//                         started (seeding its stream) and the sample
//                         placement "mid_3_02_zp04.mxe" (one ship bomb) is
//                         loaded on the field. After its F line each
//                         lock-step frame with a bomb prints
//   S <lockstep frame> <x> <y> <z> <bounce speed> <bomb step>
//
// After the frames, "LOCKSTEP <frames> <usec>" gives the lock-step frames run
// and the wall-clock time they took.

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "board/am_misc.h"
#include "framework/ko_pad.h"
#include "framework/ko_print.h"
#include "framework/ko_timer.h"
#include "game/app_board_devices.h"
#include "game/app_board_settings.h"
#include "game/app_frame_timer.h"
#include "game/app_launch.h"
#include "game/app_screen.h"
#include "game/app_task_system.h"
#include "game/machine/backup_mgr.h"
#include "game/machine/board_io.h"
#include "game/machine/credit_mgr.h"
#include "game/machine/system_io.h"
#include "game/net/net_check.h"
#include "game/net/net_frame_hash.h"
#include "game/net/net_link_data.h"
#include "game/net/network_mgr.h"
#include "game/root_scene.h"
#include "game/stage/bg_ctrl.h"
#include "game/stage/bg_scenery.h"
#include "game/stage/entity_loader.h"
#include "game/stage/gim_ship_bomb.h"
#include "game/state/game_level.h"
#include "game/state/game_state.h"
#include "game/state/play_scene.h"
#include "game/state/play_stats.h"
#include "game/state/player_status.h"
#include "platform/baseboard_device.h"
#include "platform/cpu_mode.h"
#include "platform/link_net.h"
#include "platform/monotonic_clock.h"
#include "platform/software_baseboard.h"
#include "tests/support/fighter_kit.h"
#include "tests/support/frame_stepper.h"
#include "tests/support/link_frame_gate.h"
#include "tools/mxe_writer.h"
#include "tools/sample_placements.h"

namespace {

int64_t g_FakeClock = 1000000;
int64_t FakeClock() { return g_FakeClock; }

// The board library's clock: its start-up and write-cycle sleeps pass at
// once (the software board needs no settling time).
int64_t g_BoardClock = 1000000;
int64_t BoardNow(void*) { return g_BoardClock; }
void BoardSleep(void*, int64_t usec) { g_BoardClock += usec; }

ApTask* NoScene(ApTask*) { return nullptr; }
const RootSceneEntry kScenes[ROOT_SCENE_COUNT] = {
    {NoScene, 0, 1}, {NoScene, 0, 2}, {NoScene, 0, 3},  {NoScene, 0, 4},
    {NoScene, 0, 5}, {NoScene, 0, 4}, {NoScene, 0, -1}, {NoScene, 0, -1},
};
// The same with the network check screen as root scene 1.
const RootSceneEntry kCheckScreenScenes[ROOT_SCENE_COUNT] = {
    {NoScene, 0, 1},  {CNetNegotiation::Create, 0, 2},
    {NoScene, 0, 3},  {NoScene, 0, 4},
    {NoScene, 0, 5},  {NoScene, 0, 4},
    {NoScene, 0, -1}, {NoScene, 0, -1},
};

struct Options {
    int32_t transport = NET_TRANSPORT_UDP;
    int frames = 3000;
    int paceUs = 500;
    int synchPaceUs = -1;
    float step = 1.0f;
    int checkAt = 5;
    int synchAfter = -1;
    int synchFrames = -1;
    int armState = -1;
    int armAfter = 0;
    int stopAfterError = 15;
    int coinAt = -1;
    int cabinet = -1;
    int state = 0;
    int checkScreen = 0;
    int duel = 0;
    int bg = -1;
    int bgAt = 3;
    long long lightning = -1;
    long long shipBomb = -1;
    std::string gate;
    int gateSlot = -1;
    int waitYield = 1;
};

// The lock-step frame in which both cabinets set the duel up.
constexpr int32_t kDuelStart = 3;

bool ParseOptions(int argc, char** argv, Options* o) {
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string name = argv[i];
        const char* value = argv[i + 1];
        if (name == "--transport") {
            o->transport = std::strcmp(value, "tcp") == 0 ? NET_TRANSPORT_TCP : NET_TRANSPORT_UDP;
        } else if (name == "--frames") {
            o->frames = std::atoi(value);
        } else if (name == "--pace-us") {
            o->paceUs = std::atoi(value);
        } else if (name == "--synch-pace-us") {
            o->synchPaceUs = std::atoi(value);
        } else if (name == "--step") {
            o->step = static_cast<float>(std::atof(value));
        } else if (name == "--check-at") {
            o->checkAt = std::atoi(value);
        } else if (name == "--synch-after") {
            o->synchAfter = std::atoi(value);
        } else if (name == "--synch-frames") {
            o->synchFrames = std::atoi(value);
        } else if (name == "--arm") {
            if (std::sscanf(value, "%d:%d", &o->armState, &o->armAfter) != 2) return false;
        } else if (name == "--stop-after-error") {
            o->stopAfterError = std::atoi(value);
        } else if (name == "--cabinet") {
            o->cabinet = std::atoi(value);
        } else if (name == "--state") {
            o->state = std::atoi(value);
        } else if (name == "--check-screen") {
            o->checkScreen = std::atoi(value);
        } else if (name == "--duel") {
            o->duel = std::atoi(value);
        } else if (name == "--bg") {
            o->bg = std::atoi(value);
        } else if (name == "--lightning") {
            o->lightning = std::atoll(value);
        } else if (name == "--ship-bomb") {
            o->shipBomb = std::atoll(value);
        } else if (name == "--bg-at") {
            o->bgAt = std::atoi(value);
        } else if (name == "--wait-yield") {
            o->waitYield = std::atoi(value);
        } else if (name == "--gate") {
            const std::string text = value;
            const size_t colon = text.rfind(':');
            if (colon == std::string::npos) return false;
            o->gate = text.substr(0, colon);
            o->gateSlot = std::atoi(text.c_str() + colon + 1);
        } else if (name == "--coin-at") {
            o->coinAt = std::atoi(value);
        } else {
            return false;
        }
    }
    return (argc % 2) == 1;
}

std::string SharedHex(int32_t slot) {
    uint8_t record[NET_SHARED_SIZE] = {};
    CNetLinkData::ReadShared(record, slot);
    std::string hex;
    char two[3];
    for (uint8_t byte : record) {
        std::snprintf(two, sizeof two, "%02x", byte);
        hex += two;
    }
    return hex;
}

PlatformJvsBusSim* JvsBus() {
    auto* board = dynamic_cast<PlatformSoftwareBaseboard*>(PlatformGetBaseboardDevice());
    return board ? &board->JvsBus() : nullptr;
}

}  // namespace

int main(int argc, char** argv) {
    PlatformSetFlushToZero();
    Options options;
    if (!ParseOptions(argc, argv, &options)) {
        std::fprintf(stderr, "link_driver: bad options\n");
        return 2;
    }
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    // The link's own log (lost packets, invalid sizes) on standard error.
    KoDebugSetLevel(3);
    KoClockSetSource(FakeClock);
    KoTimerInit(0);
    KoTimerReset();

    AmMiscClock boardClock{BoardNow, BoardSleep, nullptr};
    amMiscSetClock(&boardClock);
    PlatformBoardSettings settings;
    AppReadBoardSettings(kAppBoardSettingsPath, &settings);
    AppInstallBoardDevices(settings);
    NetSetLinkSettings(settings.link);
    AppSetSystemUsed(1);
    CSystemIo::Create();
    CSystemIo::StartLib();
    CSystemIo::StartDevices();
    for (int i = 0; i < 10 && !CSystemIo::CheckReady(); ++i) BoardIoUpdate();
    int32_t mode = 1;
    uint32_t baseWidth = 640;
    const BoardIoState* board = CSystemIo::GetBoardState(1);
    AppScreenModeFromDip(board ? board->startDip : 0, &mode, &baseWidth);
    AppInitScreen(0, nullptr, mode, baseWidth);
    int32_t width = 0, height = 0;
    AppGetScreenSize(&width, &height);
    CBackupMgr::Create(width, height);
    CBackupMgr::Load();
    if (options.cabinet == 0 || options.cabinet == 1) {
        CBackupMgr::GetSettings()->communication = 1;
        CBackupMgr::GetSettings()->cabinetId = static_cast<uint8_t>(options.cabinet);
        CBackupMgr::RequestSaveSettings();
        CBackupMgr::Save();
    }
    CCreditMgr::Create();
    AppCreateFrameTimer();

    CGameTaskSystem* system = new CGameTaskSystem;
    testkit::FrameStepper stepper(system);
    CRootScene* root = GameTaskCreate<CRootScene>(system, options.checkScreen ? kCheckScreenScenes : kScenes);
    // The check screen comes after power-on, as in the game, once the
    // manager has left Ready.
    root->SetScene(options.checkScreen ? ROOT_SCENE_POWER_ON : ROOT_SCENE_NETWORK_CHECK);

    CNetLinkData::Create();
    if (options.duel || options.bg >= 0) {
        // The game state a fighter reads besides the link block.
        PlayScene::Create();
        PlayStatsInit();
        GameLevelInit();
        PlayerStatus::Create();
    } else if (options.state) {
        // The lives the game state test writes and reads live in it.
        PlayerStatus::Create();
    }
    testkit::FighterField field;
    field.takeLinkInputs = false;  // the frame below takes them
    testkit::CpuDuel duel;
    bool duelRunning = false;
    bool fieldRunning = false;
    CBgCtrl* bg = nullptr;
    CEntityLoader* bombLoader = nullptr;  // under the field root, which frees it
    std::vector<uint8_t> bombPlacement;   // the loader reads it in place
    CPrivateNetworkMgr::Create(options.transport);
    CPrivateNetworkMgr* mgr = CPrivateNetworkMgr::Get();
    mgr->FaultHook().Configure({});  // armed by the script only

    int readyLeft = -1;
    int linkedFrames = -1;
    int synchFrames = 0;
    int stopAt = options.frames;
    int errorFrames = -1;
    int stateFrames = 0;
    int32_t lastState = -1;
    int32_t lastTimeoutFrames = 0;
    bool armed = false;
    bool leftSynch = false;
    int lockStepFrames = 0;
    int64_t lockStepStart = 0;
    int64_t lockStepEnd = 0;
    const int64_t frameUsec = static_cast<int64_t>(options.step * 5.0f + 0.5f) * 3333;
    if (!options.waitYield) PlatformLinkSetYield([] {});
    testkit::LinkFrameGate gate;
    if (!options.gate.empty() && !gate.Open(options.gate, options.gateSlot)) {
        std::fprintf(stderr, "link_driver: no frame gate at %s\n", options.gate.c_str());
        return 2;
    }
    for (int frame = 0; frame < stopAt; ++frame) {
        gate.BeginFrame(frame);
        // Scripted inputs on the I/O node: a gun sweeping the screen, the
        // trigger every 7th frame, a coin on request.
        if (PlatformJvsBusSim* bus = JvsBus()) {
            PlatformJvsNodeInputs inputs = bus->GetInputs(0);
            inputs.gunX = static_cast<uint16_t>(0x2000 + (frame * 331) % 0xC000);
            inputs.gunY = static_cast<uint16_t>(0x2000 + (frame * 173) % 0xC000);
            inputs.trigger = frame % 7 == 0;
            inputs.screenIn = frame % 50 == 49;
            if (frame == options.coinAt) ++inputs.coins[0];
            bus->SetInputs(0, inputs);
        }
        int32_t written = -1;
        if (options.state) {
            if (linkedFrames == 10 && !NetIsSynchOn()) {
                CNetLinkData::ResetShared(0);
                std::printf("RESET %s\n", SharedHex(0).c_str());
            }
            if (NetIsSynchOn()) {
                written = frame & 0x7F;
                GameState::SetByte(29, written);
            }
            const int32_t base = NetGetRole() == 1 ? 300 : 100;
            PlayerStatus::SetLife(0, base + frame % 50);
            PlayerStatus::SetLife(1, base + 100 + frame % 50);
        } else if (!options.duel) {
            uint8_t extra[16];
            for (int i = 0; i < 16; ++i) extra[i] = static_cast<uint8_t>(frame * 3 + i);
            CNetLinkData::WriteExtra(extra, 0, 16);
        }

        if (readyLeft >= 0 && readyLeft++ == options.checkAt) {
            if (options.checkScreen) {
                root->RequestScene(ROOT_SCENE_NETWORK_CHECK);
            } else {
                NetDisconnect();
                NetRequestCheck();
            }
        }
        CNetLinkData::TakeInputs();
        gate.AlignLockStep(NetIsSynchOn() != 0, NetGetFrame());
        NetUpdate();
        CNetLinkData::SendInputs();
        CSystemIo::Update();
        CCreditMgr::Update();
        stepper.Step();
        NetSendFrame();
        CBackupMgr::Save();
        const uint32_t hash = NetFrameHash();
        const int32_t lockFrame = NetGetFrame();
        const float delta = AppGetFrameDelta();
        std::string duelLine;
        if (options.duel && NetIsSynchOn()) {
            if (!duelRunning && lockFrame == kDuelStart) {
                ToolCsdTable table;
                testkit::SampleFighterBanks banks;
                banks.defaultMotions = true;  // the motions the states play
                fieldRunning = field.Start(table, banks);
                duelRunning = fieldRunning && testkit::SetUpCpuDuel(&field, 1, 6, &duel);
                if (duelRunning) {
                    const bool master = NetIsMaster() != 0;
                    duel.gun->script = [master](uint32_t, SNetInput* in) {
                        CNetLinkData::ReadInput(in, master ? 0 : 1);
                    };
                    testkit::SeedGame(static_cast<uint32_t>(options.duel));
                } else {
                    std::fprintf(stderr, "link_driver: the duel was not set up\n");
                }
            }
            if (duelRunning) {
                field.Play(1);
                field.ClearTrace();
                // Lives by physical player: the role-1 cabinet reads positions
                // 0 and 1 from swapped slots.
                const bool swapped = NetGetRole() == 1;
                duelLine = testkit::CpuDuelLine(duel) + " | lives " +
                           std::to_string(PlayerStatus::GetLife(swapped ? 1 : 0)) + " " +
                           std::to_string(PlayerStatus::GetLife(swapped ? 0 : 1));
            }
        }
        std::string bgLine;
        std::string lightningLine;
        std::string bombLine;
        if (options.bg >= 0 && NetIsSynchOn() && !bg && lockFrame == options.bgAt) {
            if (!fieldRunning) {
                ToolCsdTable table;
                testkit::SampleFighterBanks banks;
                // The ship bomb's own bank and the common one of its blast.
                if (options.shipBomb >= 0) banks.sampleBanks = {GIM_SHIP_BOMB_BANK, 466};
                fieldRunning = field.Start(table, banks);
            }
            GameState::SetByte(SHARED_LINKED_MATCH, 1);
            if (options.lightning >= 0) {
                if (CBackupMgr::GetCabinetId() == 0)
                    GameState::SetWord(SHARED_RANDOM, static_cast<uint32_t>(options.lightning));
                GameState::SetByte(SHARED_VERSUS_RUNNING, 1);
            }
            if (options.shipBomb >= 0 && CBackupMgr::GetCabinetId() == 0)
                GameState::SetWord(SHARED_RANDOM, static_cast<uint32_t>(options.shipBomb));
            bg = fieldRunning ? CBgCtrl::Create(field.Root()) : nullptr;
            if (!bg || !bg->SetStage(options.bg)) std::fprintf(stderr, "link_driver: no background\n");
        }
        if (bg && NetIsSynchOn()) {
            if (!duelRunning) field.Play(1);
            bgLine = std::to_string(lockFrame) + " " + std::to_string(bg->GetState()) + " " +
                     std::to_string(bg->IsBuilt()) + " " + std::to_string(GameState::GetByte(SHARED_BG_READY)) + " " +
                     std::to_string(GameState::GetPeerByte(SHARED_BG_READY)) + " " +
                     std::to_string(bg->GetWaitCount()) + " " + std::to_string(NetGetErrorCode());
            CBgLightningTask* lightning = bg->GetScenery() ? bg->GetScenery()->GetLightning() : nullptr;
            if (options.lightning >= 0 && lightning) {
                char line[128];
                std::snprintf(line, sizeof line, "%d %d %.3f %016llx", lockFrame, lightning->GetStrikes(),
                              lightning->GetStormTimer(),
                              static_cast<unsigned long long>(lightning->GetStream().m_IntState));
                lightningLine = line;
            }
            if (options.shipBomb >= 0 && bg->IsBuilt() && !bombLoader) {
                bg->StartStageSound();  // the stage's start: it seeds the stream the bomb draws from
                ToolMxeWriter writer;
                ToolAddSampleMissionEntities("mid_3_02_zp04.mxe", &writer);
                bombPlacement = writer.Bytes();
                bombLoader = GameTaskCreate<CEntityLoader>(field.Root());
                if (!bombLoader ||
                    !bombLoader->LoadBytes("mid_3_02_zp04.mxe", bombPlacement.data(), bombPlacement.size()))
                    std::fprintf(stderr, "link_driver: no ship bomb placed\n");
            }
            auto* spawner = bombLoader ? dynamic_cast<CGimShipBomb*>(bombLoader->GetFirstChild()) : nullptr;
            if (spawner && spawner->GetBomb()) {
                CGimShipBombBody* bomb = spawner->GetBomb();
                const xgVec3* at = bomb->GetPosition();
                char line[160];
                std::snprintf(line, sizeof line, "%d %.4f %.4f %.4f %.4f %d", lockFrame, at->x, at->y, at->z,
                              bomb->GetBounceSpeed(), bomb->GetStep());
                bombLine = line;
            }
        }
        gate.SetWaiting(NetIsSynchOn() != 0);
        NetWaitSynch();
        gate.SetWaiting(false);
        BoardIoSendAll();
        g_FakeClock += frameUsec;
        AppWaitFrame();
        BoardIoUpdate();

        const int32_t state = mgr->StateId();
        const int32_t timeoutFrames = mgr->TimeoutFrames();
        if (timeoutFrames < lastTimeoutFrames) std::printf("TIMEOUT-RESET %d %d\n", frame, timeoutFrames);
        lastTimeoutFrames = timeoutFrames;
        std::printf("F %d %d %d %08x %.3f %d %d\n", frame, state, lockFrame, hash, delta, NetGetErrorCode(),
                    AppGetScene());
        if (!duelLine.empty()) std::printf("D %d %s\n", lockFrame, duelLine.c_str());
        if (!bgLine.empty()) std::printf("B %s\n", bgLine.c_str());
        if (!lightningLine.empty()) std::printf("L %s\n", lightningLine.c_str());
        if (!bombLine.empty()) std::printf("S %s\n", bombLine.c_str());
        if (options.state) {
            std::printf("G %d %d %d %d %d %d %d %d %s\n", frame, lockFrame, written, GameState::GetPeerByte(29),
                        PlayerStatus::GetLife(0), PlayerStatus::GetLife(1), PlayerStatus::MapPosition(0),
                        PlayerStatus::MapPosition(1), SharedHex(1).c_str());
        }

        if (readyLeft < 0 && state != NET_STATE_READY) readyLeft = 0;
        stateFrames = state == lastState ? stateFrames + 1 : 0;
        lastState = state;
        if (!armed && options.armState == state && stateFrames >= options.armAfter) {
            mgr->FaultHook().Configure(NetGetLinkSettings().fault);
            armed = true;
            std::printf("ARMED %d\n", frame);
        }
        if (NetIsLinked() && linkedFrames < 0) linkedFrames = 0;
        if (linkedFrames >= 0 && NetIsLinked()) {
            if (linkedFrames == options.synchAfter) {
                const uint8_t on = 1;
                CNetLinkData::WriteShared(&on, 6, 1, 0);
                NetRequestSynchWait();
            }
            ++linkedFrames;
        }
        if (NetIsSynchOn()) {
            if (lockStepFrames++ == 0) lockStepStart = PlatformMonotonicUsec();
            lockStepEnd = PlatformMonotonicUsec();
        }
        if (NetIsSynchOn() && ++synchFrames == options.synchFrames && !leftSynch) {
            leftSynch = true;
            NetRequestNonSynchOn();
            stopAt = frame + 60;
        }
        if (state == NET_STATE_ERROR && errorFrames < 0) {
            errorFrames = 0;
            stopAt = std::min(stopAt, frame + options.stopAfterError);
        }
        const int pace = NetIsSynchOn() && options.synchPaceUs >= 0 ? options.synchPaceUs : options.paceUs;
        if (pace > 0) usleep(static_cast<useconds_t>(pace));
    }
    gate.End();
    int whole = 0, numerator = 0, denominator = 0;
    CCreditMgr::GetCreditCount(&whole, &numerator, &denominator);
    std::printf("END %d %d %d %d %lld\n", mgr->StateId(), NetGetErrorCode(), AppGetScene(), whole,
                static_cast<long long>(mgr->m_LastWaitGiveUpUsec));
    std::printf("LOCKSTEP %d %lld\n", lockStepFrames, static_cast<long long>(lockStepEnd - lockStepStart));
    CBackupMgr::RequestSaveSettings();
    CBackupMgr::Save();

    delete bg;  // before the field's task system
    field.Stop();
    if (options.state && !options.duel && options.bg < 0) PlayerStatus::Destroy();
    if (options.duel || options.bg >= 0) {
        PlayerStatus::Destroy();
        GameLevelExit();
        PlayStatsExit();
        PlayScene::Destroy();
    }
    CPrivateNetworkMgr::Destroy();
    CNetLinkData::Destroy();
    delete system;
    AppDestroyTaskSystems();
    AppDestroyFrameTimer();
    CBackupMgr::Destroy();
    CSystemIo::Destroy();
    AppRemoveBoardDevices();
    KoClockSetSource(nullptr);
    amMiscSetClock(nullptr);
    return 0;
}
