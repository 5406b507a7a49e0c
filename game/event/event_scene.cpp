// Event scenes: effect-driven cut scenes and win performances with the
// event fighters placed from the effect's nodes.
#include "game/hud/hud_overlay.h"
#include "game/event/event_scene.h"

#include <cstring>

#include "framework/ko_print.h"
#include "game/app_frame_timer.h"
#include "game/app_screen.h"
#include "game/app_test_settings.h"
#include "game/bank/data_bank.h"
#include "game/effect/avp_diamante.h"
#include "game/effect/effect_glue.h"
#include "game/fighter/chara_mgr.h"
#include "game/fighter/zp.h"
#include "game/fighter/zp_attach.h"
#include "game/flow/ctrl_generate.h"
#include "game/machine/backup_mgr.h"
#include "game/net/net_link_data.h"
#include "game/render/camera_mgr.h"
#include "game/render/fade_mgr.h"
#include "game/render/light_mgr.h"
#include "game/render/post_effect.h"
#include "game/render/render_layer_mgr.h"
#include "game/render/shader_env.h"
#include "game/screens/screen_frame.h"
#include "game/stage/gim_mgr.h"
#include "game/stage/play_root_query.h"
#include "game/stage/stage_light.h"
#include "game/state/play_scene.h"
#include "graphics/scn_node.h"
#include "graphics/scn_scene.h"
#include "graphics/xg_camera.h"
#include "graphics/xg_env.h"
#include "graphics/xg_prim.h"
#include "graphics/xg_screen.h"
#include "graphics/xgld_math.h"
#include "media/snd_manager.h"
#include "scene/scn_object_node.h"

namespace {

// The target is square: CreateTargets takes it for width and height, the viewport covers it whole,
// and half of it, 512, is the screen centre.
constexpr float kTargetSize = 1024.0f;
// A skip is split into this many equal steps with an update after each, so 300 units of remaining
// time run as ten steps of 30.
constexpr int32_t kSkipSteps = 10;
constexpr uint32_t kSuspendedFlags = 0x4000000u | 0x8000000u;  // own Main and Prepare skipped
constexpr int32_t kMainLayer = 4;
constexpr int32_t kFullLayer = 0;
constexpr float kQuadDepth = -1.787f;

// Win performances by character 0-10 and variation 0-2.
constexpr int32_t kWinTimes[11][3] = {{360, 360, 320}, {360, 360, 340}, {600, 380, 360}, {380, 300, 340},
                                      {300, 320, 340}, {500, 400, 300}, {440, 320, 340}, {600, 600, 460},
                                      {600, 600, 460}, {600, 600, 460}, {600, 600, 460}};
// The entry at character 0, variation 0 also serves as the start value CreateWin compares against.
// Characters 7 and 8 share tracks, and 9 and 10 have track 0 for each variation.
constexpr int32_t kWinTracks[11][3] = {{0, 1, 2},    {3, 4, 5},    {6, 7, 8},    {9, 10, 11},
                                       {13, 14, 12}, {16, 17, 15}, {18, 19, 20}, {21, 22, 23},
                                       {21, 22, 23}, {0, 0, 0},    {0, 0, 0}};

// It outlives the scenes, so successive win performances rotate. CreateWin steps it before use:
// after a reset the first win plays variation 1, then come 2, 0 and 1.
int32_t g_WinVariation = 0;

// The unit of the scene clock, the win timer and the track steps. At a time scale of 0 the step is
// 0 and all three stand still.
float FrameStep() { return AppGetFrameDelta() * AppGetTimeScale(); }

void Identity(float* m) {
    std::memset(m, 0, 16 * sizeof(float));
    m[0] = m[5] = m[10] = m[15] = 1.0f;
}

// Slot 0 means no fighter and is not looked up. A used slot can still give null, so callers test
// the result.
CZp* FighterOfSlot(int32_t slot) { return slot != 0 ? CCharaMgr::GetZpBySlot(slot) : nullptr; }

// Shown again at the end, the attachments follow their bones again.
void ShowAttachments(CZp* zp, int32_t visible) {
    // Both attachment places are tried, since a fighter may lack either. Hiding leaves the
    // attached state alone; PoseAttachment is what detaches, and showing again undoes that.
    for (int32_t i = 0; i < 2; ++i) {
        CZpAttach* a = zp->GetAttachment(i);
        if (!a) continue;
        a->SetModelVisible(visible);
        if (visible) a->SetAttached(1);
    }
}

// A model node's evaluated node matrices (null for a node without a model).
struct SNodePose {
    // Borrowed from the evaluated model, not a copy. Nodes of one model share these matrices, so
    // the pose must be used before the next EvaluateNode call.
    const float* nodes = nullptr;
    int32_t count = 0;
};

SNodePose EvaluateNode(ScnNode* node) {
    // The cast gives null for any node that is not a model node. The empty pose returned then
    // makes PoseFits refuse, and the target keeps the pose it had.
    auto* model = dynamic_cast<ScnObjectNode*>(node);
    if (!model) return {};
    const float* nodes = model->EvaluateNodeMatrices();
    return nodes ? SNodePose{nodes, model->GetModelNodeCount()} : SNodePose{};
}

// A pose is copied whole into the target's nodes: one with fewer nodes
// than the target has would be read past its end, so it is not taken.
bool PoseFits(const SNodePose& pose, int32_t targetNodes, const char* what) {
    // Having no pose is an ordinary case and gives no warning. Only a pose that is too short does:
    // 40 nodes for a target of 52 are refused, 52 or more are taken.
    if (!pose.nodes) return false;
    if (pose.count >= targetNodes) return true;
    // One flag serves fighters and attachments alike, whichever of them fails first.
    static bool told = false;
    KoPrintWarningOnce(&told, "CEventScene: an event node of %d nodes cannot pose %s of %d; it keeps its pose",
                       pose.count, what, targetNodes);
    return false;
}

// The fighter stands where the node is placed (its world matrix after the
// track's last update), shows its face morph at the scene's clock and takes
// the node's pose.
void PoseFighter(CZp* zp, ScnNode* node, const SNodePose& pose, float clock) {
    zp->SetMorphFrame(clock);
    xgMatrix world;
    std::memcpy(world.m, node->m_Local, sizeof world.m);
    zp->SetLocalTransform(&world);
    // The placement above holds even if the pose is refused: the fighter then moves with the node
    // but keeps its old pose.
    if (PoseFits(pose, zp->GetModel()->GetNodeCount(), "a fighter")) zp->SetPose(pose.nodes);
}

// Detached, the attachment stays at the node's placement and pose.
void PoseAttachment(CZpAttach* attach, ScnNode* node, const SNodePose& pose) {
    xgMatrix world;
    std::memcpy(world.m, node->m_Local, sizeof world.m);
    attach->SetAttached(0);
    attach->SetMatrix(&world);
    if (PoseFits(pose, attach->GetModel()->GetNodeCount(), "an attachment")) attach->ApplyNodeList(pose.nodes);
}

// The full event's own target over the whole screen on the 2D layer, drawn
// through post-effect program 1 at the depth of the screen's front.
void DrawTargetQuad() {
    XgTextureSurface* target = CRenderLayerMgr::GetColorTarget(kFullLayer);
    // Selected before the null test, so the 2D layer is the current one on return in either case.
    // The early return comes before the matrix push, which keeps push and pop balanced.
    XgEnv* env = CRenderLayerMgr::Select(RENDER_LAYER_2D);
    if (!target || !env) return;
    int32_t w = 0, h = 0;
    AppGetScreenSize(&w, &h);
    xgEnvPushMatrix(env);
    xgMatrix identity;
    xgMatrixIdentity(&identity);
    xgEnvSetMatrix(env, &identity);
    if (xgPrimBegin()) {
        xgPrimSetModeHigh(3);
        xgPrimSetType(21, 1);
        xgPrimSetTexture(target);
        if (XgPrimParams* program = CPostEffect::GetProgram(1)) xgPrimSetParams(program);
        xgPrimSetBlend(6);
        const float fw = float(w), fh = float(h);
        // The whole texture is stretched over the screen whatever its shape. The v coordinate runs
        // against y: y 0 reads v 1, and y at the screen height reads v 0.
        const XgPrimInputVertex quad[4] = {{0.0f, 0.0f, kQuadDepth, 0.0f, 1.0f, 0xFFFFFFFFu},
                                           {fw, 0.0f, kQuadDepth, 1.0f, 1.0f, 0xFFFFFFFFu},
                                           {0.0f, fh, kQuadDepth, 0.0f, 0.0f, 0xFFFFFFFFu},
                                           {fw, fh, kQuadDepth, 1.0f, 0.0f, 0xFFFFFFFFu}};
        xgPrimAddVertices(quad, 4, 4, nullptr);
        xgPrimEnd();
    }
    xgEnvPopMatrix(env);
}

}  // namespace

int32_t CEventScene::GetWinVariation() { return g_WinVariation; }
void CEventScene::ResetWinVariation() {
    // The same number is held here and in CStageLight. Both are set together, here and in
    // CreateWin, so that lighting and track stay on the same variation.
    g_WinVariation = 0;
    CStageLight::SetWinVariation(0);
}

int32_t CEventScene::WinTime(int32_t character, int32_t variation) {
    // The tables have 11 rows of 3, and anything outside gives -1. CreateWin takes that as the
    // sign to fall back to track 0 and a time of 600.
    if (character < 0 || character > 10 || variation < 0 || variation > 2) return -1;
    return kWinTimes[character][variation];
}

int32_t CEventScene::WinTrack(int32_t character, int32_t variation) {
    if (character < 0 || character > 10 || variation < 0 || variation > 2) return -1;
    return kWinTracks[character][variation];
}

// --- Creation ----------------------------------------------------------------------------

CEventScene* CEventScene::Create(ApTask* parent, int32_t type, int32_t character, int32_t index, int32_t scene,
                                 const SEventPlacement& placement, int32_t closeFrame) {
    // Looked up before anything is changed: without such an event nothing is paused, no overlay
    // flag is set and no task is made.
    SPlaySceneEventInfo info{};
    if (!PlayScene::GetEventInfo(scene, type, &info)) {
        KoPrintWarning("CEventScene::Create: scene %d has no event of type %d; no event scene\n", scene, type);
        return nullptr;
    }
    const SPlaySceneRow* row = PlayScene::GetRow(scene);
    const int32_t sprMarker = row ? row->spriteEvent[0] : -1;
    const int32_t sprAbd = row ? row->spriteEvent[1] : -1;
    const int32_t sprAbr = row ? row->spriteEvent[2] : -1;
    // The pause is given back by FinishScene or, if that never ran, by the destructor for types
    // other than 7. Both go by m_FullEvent, which is info.pause.
    if (index != 7 && info.pause) {
        CEventOverlay::ClearCharacter();
        CtrlGeneratePause();
    }
    // The constructor hands the overlay its placement and current scene, so both are in place when
    // LoadEvent runs below.
    auto* es = GameTaskCreate<CEventScene>(parent, type, scene, info.length, placement, info.pause, closeFrame);
    if (!es) return nullptr;
    CEventOverlay::SetEventFlag();
    CEventOverlay::LoadEvent(character, index, scene, type);
    KoPrintWarning("EVENTABE BANK %d %s ABD %d ABR %d ABD(SPR)%d ABR(SPR)%d ", info.bank,
                   CDataBank::GetFileName(info.bank), info.dataItem, info.resourceItem, sprAbd, sprAbr);
    // Stays -1 unless the shared data has 1 in byte 10 and the event pauses the match. Then player
    // 0's character type is passed on if it is 6, 7 or 8.
    int32_t variation = -1;
    uint8_t shared[64] = {};
    if (CNetLinkData::ReadShared(shared, 0) && shared[10] == 1 && info.pause) {
        const int32_t c = CCharaMgr::GetZpByPlayer(0) ? CCharaMgr::GetZpByPlayer(0)->GetCharaType() : -1;
        if (c >= 6 && c <= 8) variation = c;
    }
    // Only type 6 with all three sprite entries present gets a second effect. If the bank is not
    // loaded, neither branch loads anything, StartTracks makes no track, and Main ends the scene
    // on its first frame.
    if (type == 6 && sprMarker != -1 && sprAbd != -1 && sprAbr != -1) {
        es->LoadModels(info.bank, info.dataItem, info.resourceItem, sprAbd, sprAbr, variation);
    } else if (CDataBank::IsLoaded(info.bank) && !es->m_ALoaded) {
        es->m_EffectA->Load(info.bank, info.dataItem, info.resourceItem, variation);
        es->m_ALoaded = 1;
    }
    // These draw flags are not the scene's own, so they are reset before being set up here, and
    // the destructor resets them again.
    scnResetObjectDrawFlags();
    scnClearObjectDrawFlags(0x30000, 0);
    scnSetObjectDrawFlags(0x10000, info.pause ? 4 : 0);
    es->StartTracks(-1, -1);
    return es;
}

void CEventScene::LoadModels(int32_t bank, int32_t abd, int32_t abr, int32_t sprAbd, int32_t sprAbr,
                             int32_t variation) {
    if (m_ALoaded || !CDataBank::IsLoaded(bank)) return;
    m_EffectA->Load(bank, abd, abr, variation);
    if (sprAbd != -1 && sprAbr != -1) {
        m_EffectB->Load(bank, sprAbd, sprAbr, -1);
        // StartTracks makes the B track only with this set, so a scene without sprite data runs on
        // effect A alone.
        m_BLoaded = 1;
    }
    m_ALoaded = 1;
}

CEventScene* CEventScene::CreateWin(ApTask* parent, int32_t, int32_t kind, const SEventPlacement& placement,
                                    int32_t closeFrame) {
    CEventOverlay::SetEventFlag();
    int32_t track = -1, timer = -1;
    // The portraits loaded here are released by the destructor, which knows a scene from CreateWin
    // by its scene number of -1 and then looks for type 2 or 3.
    if (kind == 2 || kind == 3) {
        const int32_t characters[2] = {placement.characterA, placement.characterB};
        CEventOverlay::LoadPortraits(2, characters);
    } else if (kind == 0) {
        track = 0;
        timer = 600;
    }
    int32_t g = g_WinVariation;
    // True only for kind 0, since the other kinds left track at -1. With a stored variation of 0
    // and character 3, the variation becomes 1, the track 10, the face 5 and the time 300.
    if (track == kWinTracks[0][0]) {
        g_WinVariation = (g_WinVariation + 1) % 3;
        g = g_WinVariation;
        CStageLight::SetWinVariation(g);
        const int32_t t = WinTrack(placement.characterA, g);
        track = t >= 0 ? t : 0;
        // Faces 4-6 by variation; a face of higher priority showing stays.
        if (CZp* winner = CCharaMgr::GetZpByPlayer(0)) winner->RaiseFace(4 + g);
    }
    if (kind == 0)
        if (CZp* loser = CCharaMgr::GetZpByPlayer(1)) loser->SetVisible(0);
    // Scene -1 and end time -1 mark a scene without play-scene data. The negative end time fails
    // the test in CanSkip and the one in Main, so a win cannot be skipped.
    auto* es = GameTaskCreate<CEventScene>(parent, kind, -1, -1.0f, placement, 0, closeFrame);
    if (!es) return nullptr;
    if (timer >= 0) {
        const int32_t t = WinTime(placement.characterA, g);
        es->m_WinTimer = float(t >= 0 ? t : timer);
        es->m_WinTimerOn = 1;
    }
    if (CDataBank::IsLoaded(EVENT_WIN_BANK) && !es->m_ALoaded) {
        es->m_EffectA->Load(EVENT_WIN_BANK, 0, 1, -1);
        es->m_ALoaded = 1;
    }
    es->StartTracks(track, -1);
    return es;
}

CEventScene::CEventScene(ApTask* parent, int32_t type, int32_t scene, float endTime, const SEventPlacement& placement,
                         int32_t fullEvent, int32_t closeFrame)
    : CGameTask(parent),
      m_FlagWord(placement.flags),
      m_Scene(scene),
      m_Type(type),
      m_FullEvent(fullEvent),
      m_CloseFrame(closeFrame),
      m_SlotA(placement.slotA),
      m_SlotB(placement.slotB),
      m_EndTime(endTime) {
    CEventOverlay::SetPlacement(placement);
    CPostEffect::ClearFocusTarget();
    m_EffectA = new CAvpDiamante(1);
    m_EffectB = new CAvpDiamante(1);
    // The matrix is copied because Main multiplies it with the floor matrix on each frame, when
    // the caller's array may be gone.
    if (placement.baseMatrix)
        std::memcpy(m_Base, placement.baseMatrix, sizeof m_Base);
    else
        Identity(m_Base);
    // Needs m_SlotA and m_SlotB, which the initialiser list has already set from the placement.
    SuspendCharacters();
    ScreenFrameSet(1, 1, 0);
    ApplyStageLighting(kMainLayer, 0, 0.0f, 0.0f, 0.0f);
    if (m_FullEvent) RenderToOwnTarget();
    if (type != 0) OverlaySetVisible(0);
    CEventOverlay::SetBusyA(0);
    CEventOverlay::SetBusyB(0);
    CEventOverlay::SetCurrentScene(this);
}

void CEventScene::RenderToOwnTarget() {
    CShaderEnv::SetVector(2, 0.65f, 0.65f, 0.0f, 0.0f, 0);
    // DrawEffects lights the main track with set 8 and the second track with set 9, so the two
    // groups of nodes get different main lights over the same ambient.
    for (int32_t set : {8, 9}) {
        CLightMgr::Enable(set, 0);
        CLightMgr::Enable(set, 1);
        CLightMgr::SetAmbient(set, 0.2f, 0.24f, 0.23f);
    }
    CLightMgr::SetDirectional(8, 1, 1.0f, 1.0f, 1.0f, 0.26f, -0.148f, 0.954f);
    CLightMgr::SetDirectional(9, 1, 1.0f, 1.0f, 1.0f, -0.4f, -0.14f, 0.9f);
    if (XgScreen* screen = CCameraMgr::GetScreen(kFullLayer)) {
        xgScreenSetViewport(screen, 0.0f, 0.0f, kTargetSize, kTargetSize);
        xgScreenSetCenter(screen, kTargetSize / 2, kTargetSize / 2);
    }
    CRenderLayerMgr::CreateTargets(kFullLayer, int32_t(kTargetSize), int32_t(kTargetSize));
    if (XgCamera* camera = CCameraMgr::GetCamera(kFullLayer)) {
        const xgVec3 eye{0.0f, 0.0f, 200.0f, 1.0f}, target{0.0f, 0.0f, 0.0f, 1.0f};
        xgCameraLookAt(camera, &eye, &target, 0);
        xgCameraSetUpXYZ(camera, 0.0f, 1.0f, 0.0f);
        int32_t width = 0, height = 0;
        CBackupMgr::GetScreenSize(&width, &height);
        // The aspect comes from the real screen, not from the square target. DrawTargetQuad later
        // stretches the square to the screen, and for 1280 by 720 an aspect of 1.78 cancels that
        // distortion. The test avoids a division by zero.
        if (height > 0) xgCameraSetAspect(camera, float(width) / float(height));
    }
}

CEventScene::~CEventScene() {
    // A newer scene may already have registered itself with the overlay, and its entry must not be
    // wiped by the end of an older one.
    if (CEventOverlay::GetCurrentScene() == this) CEventOverlay::SetCurrentScene(nullptr);
    // The tracks were started on the effects' data banks and registries, so they go before the
    // effects. Those never made are null, which delete accepts.
    delete m_MainTrack;
    delete m_SecondTrack;
    delete m_BTrack;
    delete m_EffectA;
    delete m_EffectB;
    if (m_CloseFrame) ScreenFrameSet(0, 1, 0);
    if (m_Type == 2 || m_Type == 3) {
        CLightMgr::SetAmbient(6, 0.1f, 0.1f, 0.1f);
        CLightMgr::SetDirectional(6, 1, 1.5f, 1.5f, 1.4f, -0.007f, 0.304f, 0.953f);
    }
    if (m_Scene >= 0)
        CEventOverlay::ReleaseEvent();
    else if (m_Type == 2 || m_Type == 3)
        CEventOverlay::ReleasePortraits();
    scnResetObjectDrawFlags();
    if (m_FullEvent) CRenderLayerMgr::ReleaseTargets(kFullLayer);
    // A type 7 scene does not resume the fighters here; they stay suspended unless FinishScene
    // ran.
    if (m_Type != 7) {
        ResumeCharacters();
        // A scene that ends by its track alone or is killed early (START)
        // never ran Finish: the match it paused must run again.
        if (!m_FinishedByFinish) {
            if (m_FullEvent) CtrlGenerateResume();
            CGimMgr::StopAll();
        }
    }
}

// --- Control -----------------------------------------------------------------------------

int32_t CEventScene::CanSkip() const { return m_EndTime >= m_Clock + 2.0f * FrameStep() ? 1 : 0; }

CEventScene* CEventScene::Skip() {
    // Refused when less than two frame steps remain. With a step of 1 and an end time of 100, a
    // clock of 98 can still skip and a clock of 99 cannot.
    if (!CanSkip()) return nullptr;
    SndStopVoices();
    // Only a request: the next Main does the fast-forward and clears it at its end, so it lasts
    // for one frame.
    m_SkipRequest = 1;
    AppTrace("event skipped");
    return this;
}

void CEventScene::Stop() {
    SndStopVoices();
    // Draw stops posing the fighters and drawing effects from now on, while the fighters are
    // handed back by FinishScene in the next Main.
    m_Stopped = 1;
}

void CEventScene::FinishScene() {
    // Runs once per scene, so the match pause is not released twice.
    if (m_Finished) return;
    m_Finished = 1;
    if (m_FullEvent) CtrlGenerateResume();
    CGimMgr::StopAll();
    m_FinishedByFinish = 1;
    // Ends the scene's hold on the camera: CameraStep does nothing from here on, and Main no
    // longer sets the fighters' floor.
    m_FlagWord |= EVENT_CAMERA_RELEASED;
    ResumeCharacters();
    RestartFighters();
}

void CEventScene::SuspendCharacters() {
    CCharaMgr::Suspend();
    for (int32_t slot : {m_SlotA, m_SlotB}) {
        CZp* zp = FighterOfSlot(slot);
        if (!zp) continue;
        // Added to the existing flags and later masked out again, so the fighters' other flag bits
        // survive the scene.
        zp->SetFlags(zp->GetFlags() | kSuspendedFlags);
        zp->ChangeNoteNone();
        ShowAttachments(zp, 0);
    }
}

void CEventScene::ResumeCharacters() {
    // With this flag Draw no longer calls PoseCharacters, which would otherwise overwrite the
    // movement of the fighters now running by themselves.
    m_FlagWord |= EVENT_CHARACTERS_RESUMED;
    CCharaMgr::Resume();
    for (int32_t slot : {m_SlotA, m_SlotB}) {
        CZp* zp = FighterOfSlot(slot);
        if (!zp) continue;
        zp->SetFlags(zp->GetFlags() & ~kSuspendedFlags);
        ShowAttachments(zp, 1);
    }
}

void CEventScene::RestartFighters() {
    for (int32_t player = 0; player < 3; ++player)
        if (CZp* zp = CCharaMgr::GetZpByPlayer(player)) zp->RestartStored();
}

// --- Tracks ------------------------------------------------------------------------------

void CEventScene::StartTracks(int32_t aTrack, int32_t bTrack) {
    // Returning here leaves m_MainTrack null, which Main takes as having nothing to play. A second
    // call cannot replace running tracks.
    if (!m_ALoaded || m_MainTrack || !m_EffectA->GetDataBank()) return;
    const int32_t a = aTrack >= 0 ? aTrack : 0;
    m_MainTrack = new CEffectTrack;
    m_MainTrack->Start(m_EffectA->GetDataBank(), a, nullptr, m_EffectA->GetRegistry());
    if (m_FullEvent) {
        // The same track runs twice with opposite visibility: the main one without the second
        // node, the other with that node alone. Hide(-1) must come before Show, as it hides
        // everything. DrawEffects can then light the two apart.
        m_MainTrack->Hide(EVENT_NODE_SECOND);
        m_SecondTrack = new CEffectTrack;
        m_SecondTrack->Start(m_EffectA->GetDataBank(), a, nullptr, m_EffectA->GetRegistry());
        m_SecondTrack->Hide(-1);
        m_SecondTrack->Show(EVENT_NODE_SECOND);
    }
    if (m_BLoaded && m_EffectB->GetDataBank()) {
        m_BTrack = new CEffectTrack;
        m_BTrack->Start(m_EffectB->GetDataBank(), bTrack >= 0 ? bTrack : 0, nullptr, m_EffectB->GetRegistry());
    }
    for (CEffectTrack* t : {m_MainTrack, m_SecondTrack, m_BTrack}) {
        if (!t) continue;
        // A step of zero brings each track to its first moment without moving time, before the
        // nodes are looked up below.
        t->Advance(0.0f);
        t->Update();
    }
    for (int32_t i = 0; i < EVENT_NODE_SLOTS; ++i) {
        ScnNode* node = m_MainTrack->GetNodeState(EVENT_NODE_FIRST + i);
        // Only nodes whose tag begins with these four bytes are kept; the other slots become null
        // and PoseCharacters passes over them. The pointers belong to the main track.
        m_Nodes[i] = node && node->GetTag() && std::memcmp(node->GetTag(), "SBOB", 4) == 0 ? node : nullptr;
    }
}

void CEventScene::SetTrackMatrix(const float* m) {
    // The B track gets no matrix: it is drawn on the 2D layer and does not stand on the stage
    // floor.
    if (m_MainTrack) m_MainTrack->SetMatrix(m);
    if (m_SecondTrack) m_SecondTrack->SetMatrix(m);
}

void CEventScene::AdvanceTracks(float w) {
    for (CEffectTrack* t : {m_MainTrack, m_SecondTrack, m_BTrack})
        if (t) t->Advance(w);
}

void CEventScene::UpdateTracks() {
    for (CEffectTrack* t : {m_MainTrack, m_SecondTrack, m_BTrack})
        if (t) t->Update();
}

// --- The frame ---------------------------------------------------------------------------

void CEventScene::Main() {
    if (!(m_FlagWord & (EVENT_CAMERA_RELEASED | EVENT_CHARACTERS_RESUMED))) {
        for (int32_t player : {0, 1})
            if (CZp* zp = CCharaMgr::GetZpByPlayer(player)) zp->SetFloor(0);
    }
    float m[16];
    // Rebuilt on each frame from the current floor matrix, so the scene stays in place relative to
    // a floor that moves.
    xggldMatMultiply(m, PlayRootGetFloorMatrix(1)->m, m_Base);
    // Set 6 lights the fighters and, without an own target, the effects. It is taken fresh from
    // set 0 on each frame, so light 3 has to be switched off again each time.
    CLightMgr::CopySet(6, 0);
    CLightMgr::Disable(6, 3);
    CRenderLayerMgr::Select(kMainLayer);
    // The task may get further frames after it has ended. The tracks then advance by zero, which
    // keeps the last picture while the floor matrix is still followed.
    if (m_Done) {
        SetTrackMatrix(m);
        if (m_MainTrack) m_MainTrack->Advance(0.0f);
        if (m_SecondTrack) m_SecondTrack->Advance(0.0f);
        if (m_Type == 0)
            ApplyCamera();  // a win performance keeps its last camera
        else
            CameraStep();
    } else if (m_Stopped) {
        FinishScene();
        SetStatus(GetStatus() | GAME_TASK_FINISHED);
        m_Done = 1;
    } else if (m_MainTrack) {
        // The timer is tested before it is reduced, so a win ends on the frame after it fell below
        // zero. FinishScene is not called on this path; the destructor resumes the fighters.
        if (m_MainTrack->IsFinished() || (m_WinTimerOn && m_WinTimer < 0.0f)) {
            CEventOverlay::ClearCharacter();
            SetStatus(GetStatus() | GAME_TASK_FINISHED);
            m_Done = 1;
            SetTrackMatrix(m);
            AdvanceTracks(0.0f);
            if (m_Type == 0) ApplyCamera();
        } else {
            SetTrackMatrix(m);
            float w = FrameStep();
            if (m_SkipRequest && m_EndTime >= 0.0f && m_EndTime > m_Clock) {
                CFadeMgr::Reset();
                for (CEffectTrack* t : {m_MainTrack, m_SecondTrack}) {
                    if (!t) continue;
                    t->Hide(EVENT_NODE_SECOND);
                    t->Hide(EVENT_NODE_SKIP);
                }
                // The whole rest becomes one frame's step: with an end time of 400 and a clock of
                // 100, w is 300 and the clock lands on the end time.
                w = m_EndTime - m_Clock;
            }
            if (m_WinTimerOn) {
                const float before = m_WinTimer;
                m_WinTimer -= w;
                // The step that crosses zero is cut to what was left. With 0.5 left and a w of 1
                // the timer becomes -0.5, but tracks and clock move by only 0.5.
                const float step = m_WinTimer < 0.0f ? before : w;
                AdvanceTracks(step);
                m_Clock += step;
            } else if (m_SkipRequest) {
                m_FastForward = 1;
                CEventOverlay::SetBusyA(1);
                if (m_FullEvent) {
                    CEventOverlay::HideRow(2);
                    CEventOverlay::HideRow(1);
                }
                // Updating after each part makes the tracks pass through the moments in between
                // instead of jumping straight to the end.
                for (int32_t i = 0; i < kSkipSteps; ++i) {
                    AdvanceTracks(w / kSkipSteps);
                    UpdateTracks();
                }
                CEventOverlay::SetBusyA(0);
                CEventOverlay::SetBusyB(1);
                m_FastForward = 0;
                m_Clock += w;
            } else {
                AdvanceTracks(w);
                m_Clock += w;
            }
            CameraStep();
            m_Elapsed += w;
        }
    } else {
        // Its bank was not loaded when the scene was made, so it never gets
        // a track: with nothing to play it ends at once, as a stopped one
        // does, instead of holding its owner (and START) for ever.
        FinishScene();
        SetStatus(GetStatus() | GAME_TASK_FINISHED);
        m_Done = 1;
    }
    // Dropped even if no branch used it, so that an old request cannot act on a later frame.
    m_SkipRequest = 0;
    CEventOverlay::Animate();
    if (m_Type == 2 || m_Type == 3) {
        // The auras of the two fighters come and go one after the other.
        const float kOn[2] = {500.0f, 600.0f}, kOff[2] = {600.0f, 700.0f};
        // Player 0's window is 500 to 600 and player 1's 600 to 700. At an elapsed time of 650
        // player 0 is cleared and player 1 started; the calls repeat on each frame inside a
        // window.
        for (int32_t player : {0, 1}) {
            CZp* zp = CCharaMgr::GetZpByPlayer(player);
            if (!zp) continue;
            if (m_Elapsed > kOff[player])
                zp->ClearEffectA();
            else if (m_Elapsed > kOn[player])
                zp->StartEffectA();
        }
    }
    ++m_FrameCounter;
}

void CEventScene::CameraStep() {
    if ((m_FlagWord & EVENT_CAMERA_RELEASED) || !CEventOverlay::IsEventFlag()) return;
    ApplyCamera();
}

void CEventScene::ApplyCamera() {
    XgEnv* env = CRenderLayerMgr::GetEnv(kMainLayer);
    ScnScene* scene = env ? env->scene : nullptr;
    if (!scene || !scene->m_Camera) return;
    // The camera values come from the main layer's scene in both cases, but a full event is drawn
    // on its own layer, so that layer's camera must receive them.
    XgCamera* camera = CCameraMgr::GetCamera(m_FullEvent ? kFullLayer : kMainLayer);
    if (!camera) return;
    const ScnCamera* c = scene->m_Camera;
    float eye[4], target[4], up[4];
    c->GetEye(eye);
    c->GetTarget(target);
    c->GetUp(up);
    const xgVec3 e{eye[0], eye[1], eye[2], 1.0f}, t{target[0], target[1], target[2], 1.0f};
    const xgVec3 u{up[0], up[1], up[2], 1.0f};
    xgCameraSetPosition(camera, &e);
    xgCameraSetTarget(camera, &t);
    xgCameraSetUp(camera, &u);
    xgCameraSetFov(camera, c->m_Fov);
    xgCameraSetNear(camera, c->m_Near);
    xgCameraSetFar(camera, c->m_Far);
}

void CEventScene::Draw() {
    if (!m_Stopped && !(m_FlagWord & EVENT_CHARACTERS_RESUMED)) PoseCharacters();
    CRenderLayerMgr::Select(RENDER_LAYER_2D);
    CEventOverlay::DrawAll();
}

void CEventScene::PoseCharacters() {
    if (m_MainTrack) {
        CRenderLayerMgr::Select(kMainLayer);
        ApplyStageLighting(kMainLayer, 6, 0.0f, 0.0f, 0.0f);
        // A win performance goes on posing its fighters after it is done, just as Main goes on
        // applying its camera. Other types let go.
        if (m_Type == 0 || !m_Done) {
            // Every model node is evaluated; slots 0 and 1 pose fighters A
            // and B, slots 4-5 and 6-7 attachments 0 and 1 of A and B. Each
            // target takes its pose before the next node is evaluated: nodes
            // of one model share the holder's matrices. A missing fighter,
            // attachment or node is skipped.
            CZp* fighters[2] = {FighterOfSlot(m_SlotA), FighterOfSlot(m_SlotB)};
            for (int32_t i = 0; i < EVENT_NODE_SLOTS; ++i) {
                ScnNode* node = m_Nodes[i];
                if (!node) continue;
                const SNodePose pose = EvaluateNode(node);
                if (i < 2) {
                    if (fighters[i]) PoseFighter(fighters[i], node, pose, m_Clock);
                } else if (i >= 4 && i < 8) {
                    // Even slots belong to fighter A and odd ones to B. Slot 5 gives fighter B and
                    // attachment 0, slot 6 fighter A and attachment 1.
                    CZp* owner = fighters[i % 2];
                    if (CZpAttach* attach = owner ? owner->GetAttachment((i - 4) / 2) : nullptr)
                        PoseAttachment(attach, node, pose);
                }
            }
        }
    }
    // Called after the poses are set, and also when there is no track.
    CCharaMgr::ForceStep();
}

void CEventScene::DrawEffects() {
    // A track that ran out by itself sets neither flag, so its last picture is still drawn until
    // the task is gone.
    if (m_Stopped || m_Finished || !m_MainTrack) return;
    if (m_FullEvent) {
        CRenderLayerMgr::Select(kFullLayer);
        ApplyStageLighting(kFullLayer, 8, 0.0f, 0.0f, 0.0f);
        m_MainTrack->Draw();
        if (m_SecondTrack) {
            ApplyStageLighting(kFullLayer, 9, 0.0f, 0.0f, 0.0f);
            m_SecondTrack->Draw();
        }
        // Comes after both tracks, since it shows the target they have just drawn into. It leaves
        // the 2D layer selected.
        DrawTargetQuad();
    } else {
        CRenderLayerMgr::Select(kMainLayer);
        ApplyStageLighting(kMainLayer, 6, 0.0f, 0.0f, 0.0f);
        m_MainTrack->Draw();
    }
    if (m_BTrack) {
        CRenderLayerMgr::Select(RENDER_LAYER_2D);
        m_BTrack->Draw();
    }
}
