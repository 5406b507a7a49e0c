#include "game/system_scenes.h"

#include "game/machine/backup_mgr.h"
#include "game/machine/system_io.h"

#include <string>
#include <sys/stat.h>

#include "framework/ko_print.h"
#include "game/app_frame_timer.h"
#include "game/app_launch.h"
#include "game/app_screen.h"
#include "game/root_scene.h"
#include "graphics/xg_debug_print.h"
#include "platform/system_paths.h"
#include "media/snd_manager.h"

namespace {

// Frames the power-on scene waits before it looks at the board.
int32_t g_PowerOnWait = 0;
// Grows by one per power-on text drawn; picks its 1 to 8 dots.
uint32_t g_PowerOnTextCount = 0;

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

void DrawPowerOnText() {
    static const char* const kDots[8] = {".", "..", "...", "....", ".....", "......", ".......", "........"};
    xgDebugPrintf(256, 256, "SYSTEM INITIALIZING%s", kDots[++g_PowerOnTextCount & 7]);
}

}  // namespace

// ---------------------------------------------------------------------------
// Power-on initialisation

int32_t AppPowerOnInitExec(int32_t step) {
    switch (step) {
        case 0:
            g_PowerOnWait = 2;
            xgDebugPrintSetSize(8);
            xgDebugPrintSetColor(0xFFFFFFFF);
            if (AppIsSystemUsed()) CSystemIo::StartDevices();
            [[fallthrough]];
        case 1:
            if (--g_PowerOnWait > 0) {
                step = 1;
                break;
            }
            [[fallthrough]];
        case 2:
            if (AppIsSystemUsed() && !CSystemIo::CheckReady()) {
                step = 2;  // the board is not ready: try again next frame
                break;
            }
            CBackupMgr::Load();
            [[fallthrough]];
        case 3:
            [[fallthrough]];
        case 4:
            // With their subsystems: LoadCsdData; CDataBank::Request of banks 161, 167, 466, 27, 320, 25,
            // 162, 211, 98, 480, 487, 459, 96, 354, 437, 443, 446, 442, 441, 447, 445, 438, 439, 440, 448,
            // 449, 451, 452, 453, 454, 455, 456, 457, 458, 476 with "signed int AppPowerOnInitExec(signed
            // int)"; CJobQue::Flush; CAvpDiamanteCache::Add (466, 0, 1) and (320, 0, 1);
            // DebugPrintCreate; OverlayBuild; OverlaySetVisible (0).
            [[fallthrough]];
        case 5:
            // The shader build (GetShaderBuildProgress, BuildInitialShaders: return 5 while not done) and
            // xgSetTextureFormatMode (0) go here; there are no shaders to build yet.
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
    m_Step = AppPowerOnInitExec(m_Step);
    if (m_Step < 0) AppGoNextSceneOf(this);
    ++m_FrameCount;
}

// ---------------------------------------------------------------------------
// Warning screen

TWarningDisp::TWarningDisp(ApTask* parent) : CGameTask(parent) {}

TWarningDisp::~TWarningDisp() {
    // The layout is deleted here, and bank 90 released with "TWarningDisp::~TWarningDisp()" when the
    // state is above 2, once layouts and resource banks exist.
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
            // Bank 90 is requested here (CDataBank::Request with "void TWarningDisp::Main()").
            m_State = 3;
            break;
        case 3:
            // State 4 waits for bank 90 here (CDataBank::IsReady) once resource banks exist.
            m_State = 4;
            break;
        case 4:
            // The layout {bank 90, scene 9, texture list 18, texture 22, 0, -1, priority 5000, 0} is built here
            // (CSprLayout), at frame 0 of animation 0, once layouts exist.
            SetStatus(GetStatus() | GAME_TASK_STARTED);
            m_State = 5;
            m_Timer = 0.0f;
            break;
        case 5:
            if (m_Timer > kWarningShowFrames) {
                m_State = 6;
                m_Timer = 0.0f;
                // The screen fades out over 10 frames here (CFadeMgr::FadeOut) once the fades exist.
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
    // In states 5 and 6 the layout is drawn on render layer 13 (CRenderLayerMgr::Select) once layouts exist.
}

// ---------------------------------------------------------------------------
// JVS error screen

CJvsErr::CJvsErr(ApTask* parent) : CGameTask(parent) {
    // The animation instance is made and bank 162 requested ("CJvsErr::CJvsErr(ApTask *)") here once
    // their subsystems exist.
    SndStopAll();
}

CJvsErr::~CJvsErr() {
    // The 2D scene, the texture list and the animation instance are deleted here; bank 162 stays requested.
}

ApTask* CJvsErr::Create(ApTask* parent) { return GameTaskCreate<CJvsErr>(parent); }

int32_t CJvsErr::AnimationFor(int32_t statusCode, bool wideScreen) {
    if (statusCode == 3) return 8;
    if (statusCode == 1) return wideScreen ? 1 : 5;
    return wideScreen ? 0 : 4;
}

void CJvsErr::Prepare() {
    if (GetStatus() & GAME_TASK_STARTED) return;
    // Set-up waits here for bank 162 (CDataBank::IsLoaded), then builds the 2D scene (entry 9), the texture
    // list (16) and texture (22) and sets the animation up (no loop, speed 1.0, priority 5000).
    // The status code comes from the board's last CSystemIo::CheckStatus once the board glue exists.
    m_Animation = AnimationFor(CSystemIo::GetStartupErrorCode(), AppIsWideScreen());
    SetStatus(GetStatus() | GAME_TASK_STARTED);
    // The screen fade is reset here (CFadeMgr::Reset) once the fades exist.
}

void CJvsErr::Main() {
    if (!(GetStatus() & GAME_TASK_STARTED)) return;
    // The overlay sprite is hidden (OverlaySetVisible (0)) and the animation advanced and evaluated here
    // (CScneAnim::Update, ScnePlayer::Draw) once they exist.
    m_Elapsed += FrameTime();
}

void CJvsErr::Draw() {
    // Once set up, the animation is drawn into render layer 13's environment (CScneAnim::Draw).
}
