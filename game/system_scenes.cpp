#include "game/system_scenes.h"

#include "game/machine/backup_mgr.h"
#include "game/machine/system_io.h"

#include <algorithm>
#include <ctime>
#include <new>
#include <string>
#include <sys/stat.h>

#include "framework/ko_print.h"
#include "game/app_frame_timer.h"
#include "game/app_launch.h"
#include "game/app_test_settings.h"
#include "game/app_screen.h"
#include "game/root_scene.h"
#include "game/sprite/debug_print.h"
#include "game/hud/hud_overlay.h"
#include "graphics/xg_debug_print.h"
#include "platform/system_paths.h"
#include "media/snd_manager.h"
#include "game/effect/avp_diamante.h"
#include "game/fighter/csd_data.h"
#include "game/state/player_status.h"
#include "game/bank/data_bank.h"
#include "game/render/fade_mgr.h"
#include "game/bank/job_que.h"
#include "game/render/render_layer_mgr.h"
#include "game/sprite/scne_anim.h"
#include "game/sprite/spr_layout.h"
#include "game/render/shader_setup.h"
#include "graphics/xg_env.h"
#include "graphics/xggld_shader_warm.h"
#include "graphics/xg_texture_format.h"

namespace {

// Frames the power-on scene waits before it looks at the board.
int32_t g_PowerOnWait = 0;
// Grows by one per power-on text drawn; picks its 1 to 8 dots.
uint32_t g_PowerOnTextCount = 0;
// Programs the build workers had left at the last look (for the trace).
int32_t g_WarmLeft = -1;

constexpr int32_t kRegionJapan = 0;
constexpr float kWarningShowFrames = 600.0f;
constexpr float kWarningFadeFrames = 10.0f;

// The region of the board records (1 while the board is not used).
int32_t CurrentRegion() { return CBackupMgr::GetRegion(); }

bool WarningMarkerExists() {
    const std::string path = PlatformSystemPath(kAppWarningMarkerPath);
    struct stat info;
    return !path.empty() && stat(path.c_str(), &info) == 0;
}

void CreateWarningMarker() {
    if (WarningMarkerExists()) return;
    std::string error;
    if (!PlatformTouchSystemFile(kAppWarningMarkerPath, &error)) {
        // The warning then shows again at the next pass.
        KoPrintWarning("warning marker %s not created: %s\n", kAppWarningMarkerPath, error.c_str());
    }
}

float FrameTime() { return AppGetFrameDelta() * AppGetTimeScale(); }

bool g_CsdFailed = false;           // the character status data would not load
bool g_PowerOnBanksQueued = false;  // step 4 has requested the shared banks
// Bank loading a power-on frame may spend: with the longest single load
// step after it the frame stays well under a quarter of a second.
constexpr double kDefaultPowerOnLoadSeconds = 0.06;
double g_PowerOnLoadSeconds = kDefaultPowerOnLoadSeconds;  // 0: no limit

double Seconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

constexpr int32_t kWarningBank = 90;
constexpr int32_t kJvsErrBank = 162;

void DrawPowerOnText() {
    static const char* const kDots[8] = {".", "..", "...", "....", ".....", "......", ".......", "........"};
    xgDebugPrintf(256, 256, "SYSTEM INITIALIZING%s", kDots[++g_PowerOnTextCount & 7]);
    // A stop for good must say so on the screen, not only in the log: the
    // operator sees the cabinet, not its standard error.
    if (g_CsdFailed) {
        xgDebugPrintf(256, 272, "%s", "START-UP STOPPED");
        xgDebugPrintf(16, 288, "%s", GetCsdLoadError());
    }
}

// One frame's share of the initial shader build; true once it is done.
bool ShaderBuildSlice() {
    ShaderBuildProgress progress{};
    if (GetShaderBuildProgress(&progress)) return true;
    // While the workers are behind the frame shows the progress and catches
    // up on what they finished: the next slice waits for them.
    if (!ShaderBuildWaiting()) {
        BuildInitialShaders();
        AppTrace("shader build %d", GetShaderBuildCount());
    } else {
        ShaderBuildCatchUp();
        if (const int32_t left = xggldShaderWarmPending(); left != g_WarmLeft) {
            g_WarmLeft = left;
            AppTrace("shader build wait %d", left);
        }
    }
    return false;
}

}  // namespace

// ---------------------------------------------------------------------------
// Power-on initialisation

void AppSetPowerOnLoadSeconds(double seconds) {
    g_PowerOnLoadSeconds = seconds < 0.0 ? kDefaultPowerOnLoadSeconds : seconds;
}

int32_t AppPowerOnInitExec(int32_t step) {
    const double callStart = Seconds();
    switch (step) {
        case 0:
            g_PowerOnWait = 2;
            g_CsdFailed = false;
            g_PowerOnBanksQueued = false;
            xgDebugPrintSetSize(8);
            xgDebugPrintSetColor(0xFFFFFFFF);
            // The JVS bus start pauses about two seconds: it runs beside the
            // frames, which meanwhile show the dots and build shaders.
            if (AppIsSystemUsed()) CSystemIo::StartDevicesInBackground();
            // The driver compiles the initial programs on the other cores
            // while the frames below go on.
            ShaderStartBuildWorkers();
            [[fallthrough]];
        case 1:
            if (--g_PowerOnWait > 0) {
                step = 1;
                break;
            }
            [[fallthrough]];
        case 2:
            if (AppIsSystemUsed() && !CSystemIo::CheckReady()) {
                // The board is not ready: try again next frame, with this
                // frame spent on the shader build the later step waits for.
                ShaderBuildSlice();
                step = 2;
                break;
            }
            CBackupMgr::Load();
            [[fallthrough]];
        case 3:
            [[fallthrough]];
        case 4:
            // Without its character status data no fighter can be made:
            // start-up stops here (the loader's message names the file).
            if (g_CsdFailed || !LoadCsdData()) {
                g_CsdFailed = true;
                step = 4;
                break;
            }
            if (!g_PowerOnBanksQueued) {
                PlayerStatus::SetCsdLookup(GetCsdRecord);
                for (int32_t bank : kAppPowerOnBanks)
                    CDataBank::Request("signed int AppPowerOnInitExec(signed int)", bank);
                g_PowerOnBanksQueued = true;
            }
            // The banks load a frame's share at a time (less what this call
            // has spent already), so that the dots go on; what follows
            // waits until the queue is empty.
            if (g_PowerOnLoadSeconds <= 0.0) {
                CJobQue::Flush();
            } else if (!CJobQue::FlushFor(std::max(0.0, g_PowerOnLoadSeconds - (Seconds() - callStart)))) {
                step = 4;
                break;
            }
            CAvpDiamanteCache::Add(466, 0, 1);
            CAvpDiamanteCache::Add(320, 0, 1);
            DebugPrintCreate();
            OverlayBuild();
            OverlaySetVisible(0);
            [[fallthrough]];
        case 5:
            if (!ShaderBuildSlice()) {
                step = 5;
                break;
            }
            xgSetTextureFormatMode(0);
            KoPrintWarning("DIFFICULTY ........ %d", CBackupMgr::GetVersusDifficulty());
            KoPrintWarning("DIFFICULTY ........ %d", CBackupMgr::GetStoryDifficulty());
            KoPrintWarning("MATCHCOUNT ........ %d", CBackupMgr::GetMatchCount());
            KoPrintWarning("MISSIONPOINT ...... %d", CBackupMgr::GetInitialMissionPoint());
            KoPrintWarning("MAXMISSIONPOINT ... %d", CBackupMgr::GetMaxMissionPoint());
            KoPrintWarning("ADVERSOUND ........ %d", CBackupMgr::GetAdvertiseSound());
            KoPrintWarning("CABINETID  ........ %d", CBackupMgr::GetCabinetId());
            step = -1;
            break;
        default:
            break;
    }
    DrawPowerOnText();
    return step;
}

TPowerOnInit::TPowerOnInit(ApTask* parent) : CGameTask(parent) { SndStopAll(); }

ApTask* TPowerOnInit::Create(ApTask* parent) { return GameTaskCreate<TPowerOnInit>(parent); }

void TPowerOnInit::Main() {
    const int32_t step = AppPowerOnInitExec(m_Step);
    if (step != m_Step) AppTrace("power on step %d", step);
    m_Step = step;
    if (m_Step < 0) AppGoNextSceneOf(this);
    ++m_FrameCount;
}

// ---------------------------------------------------------------------------
// Warning screen

TWarningDisp::TWarningDisp(ApTask* parent) : CGameTask(parent) {}

TWarningDisp::~TWarningDisp() {
    delete m_Layout;
    if (m_State > 2) CDataBank::Release("TWarningDisp::~TWarningDisp()", kWarningBank);
}

ApTask* TWarningDisp::Create(ApTask* parent) { return GameTaskCreate<TWarningDisp>(parent); }

void TWarningDisp::Main() {
    switch (m_State) {
        case 0:
            if (CurrentRegion() != kRegionJapan) {
                CreateWarningMarker();
                AppGoNextSceneOf(this);
                m_State = 1;
            } else if (WarningMarkerExists()) {
                AppGoNextSceneOf(this);
                m_State = 1;
            } else {
                m_State = 2;
            }
            break;
        case 1:
            break;
        case 2:
            CDataBank::Request("void TWarningDisp::Main()", kWarningBank);
            m_State = 3;
            break;
        case 3:
            if (CDataBank::IsReady(kWarningBank)) {
                m_State = 4;
            } else if (CDataBank::IsRefused(kWarningBank)) {
                // Nothing to show (the bank's message names it): power-on
                // goes on to the attract, and without the marker the
                // warning comes on a later power-on with a sound bank.
                AppGoNextSceneOf(this);
                m_State = 7;
            }
            break;
        case 4:
            m_Layout = new (std::nothrow) CSprLayout;
            if (m_Layout) m_Layout->Load(CSprLayout::SInfo{kWarningBank, 9, 18, 22, 0, -1, 5000, 0});
            SetStatus(GetStatus() | GAME_TASK_STARTED);
            m_State = 5;
            m_Timer = 0.0f;
            break;
        case 5:
            if (m_Timer > kWarningShowFrames) {
                m_State = 6;
                m_Timer = 0.0f;
                CFadeMgr::FadeOut(10);
                CreateWarningMarker();
            } else {
                m_Timer += FrameTime();
            }
            break;
        case 6:
            if (m_Timer > kWarningFadeFrames) {
                AppGoNextSceneOf(this);
            } else {
                m_Timer += FrameTime();
            }
            break;
        default:
            break;
    }
}

void TWarningDisp::Draw() {
    if ((m_State != 5 && m_State != 6) || !m_Layout) return;
    CRenderLayerMgr::Select(RENDER_LAYER_2D);
    m_Layout->Draw();
}

// ---------------------------------------------------------------------------
// JVS error screen

CJvsErr::CJvsErr(ApTask* parent) : CGameTask(parent), m_Anim(new CScneAnim) {
    CDataBank::Request("CJvsErr::CJvsErr(ApTask *)", kJvsErrBank);
    SndStopAll();
}

CJvsErr::~CJvsErr() {
    // The animation lets go of the scene and list before they go; bank 162 stays requested.
    m_Anim->SetScene(nullptr);
    m_Anim->SetTexList(nullptr);
    delete m_Scene;
    delete m_TexList;
    delete m_Anim;
}

ApTask* CJvsErr::Create(ApTask* parent) { return GameTaskCreate<CJvsErr>(parent); }

int32_t CJvsErr::AnimationFor(int32_t statusCode, bool wideScreen) {
    if (statusCode == 3) return 8;
    if (statusCode == 1) return wideScreen ? 1 : 5;
    return wideScreen ? 0 : 4;
}

void CJvsErr::Prepare() {
    if (GetStatus() & GAME_TASK_STARTED) return;
    if (!CDataBank::IsLoaded(kJvsErrBank)) return;
    XgHandle* scene = CDataBank::GetEntry(kJvsErrBank, 9);
    XgHandle* list = CDataBank::GetEntry(kJvsErrBank, 16);
    m_Scene = new ScneScene(CBankData::GetData(scene), CBankData::GetDataSize(scene));
    m_TexList = new CScneTexList;
    m_TexList->Load(CBankData::GetData(list), CBankData::GetDataSize(list));
    m_Texture = CDataBank::GetEntry(kJvsErrBank, 22);
    m_TexList->SetImage(m_Texture);
    m_Anim->Setup(m_TexList, m_Scene, 0, 1.0f, 5000);
    m_Animation = AnimationFor(CSystemIo::GetStartupErrorCode(), AppIsWideScreen());
    m_Anim->SetAnimation(m_Animation);
    SetStatus(GetStatus() | GAME_TASK_STARTED);
    CFadeMgr::Reset();
}

void CJvsErr::Main() {
    if (!(GetStatus() & GAME_TASK_STARTED)) return;
    OverlaySetVisible(0);
    m_Anim->Update(1.0f);
    m_Anim->ScnePlayer::Draw(false);
    m_Elapsed += FrameTime();
}

void CJvsErr::Draw() {
    if (!(GetStatus() & GAME_TASK_STARTED)) return;
    XgEnv* env = CRenderLayerMgr::GetEnv(RENDER_LAYER_2D);
    if (!env) return;
    xgCurrentEnv = env;
    m_Anim->Draw(nullptr);
}
