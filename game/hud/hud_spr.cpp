/*
 * Supplies the load, build, placement and draw steps that HUD sprites share, plus two global
 * switches. A sprite can call StepLoad until its bank is ready, build its scene and list with
 * BuildMain, move its animation by FrameStep and draw it through DrawAnim with a PlacedMatrix.
 * m_Step carries the progress, and m_Scene stays null until a build succeeds, which is what
 * CanDraw tests.
 */
#include "game/hud/hud_spr.h"

#include "framework/ko_print.h"
#include "game/app_frame_timer.h"
#include "game/bank/data_bank.h"
#include "game/render/render_layer_mgr.h"
#include "scene/scne_data.h"

namespace {

int32_t g_Hidden = 0;
int32_t g_Enabled = 1;

// True when the entry holds a "DBLK" block of the kind.
bool IsBlockOfKind(const XgHandle* entry, const char* kind) {
    const void* data = CBankData::GetData(entry);
    if (!data) return false;
    ScneStream stream;
    return stream.Open(data, CBankData::GetDataSize(entry)) && stream.IsKind(kind);
}

}  // namespace

TCSpr::TCSpr(ApTask* parent, const SHudPlace& place) : CGameTask(parent) {
    m_Position = xgVec3{place.x, place.y, place.z, 0.0f};
    InitMembers();
}

TCSpr::TCSpr(ApTask* parent) : CGameTask(parent) { InitMembers(); }

TCSpr::~TCSpr() {
    delete m_TexList;
    delete m_Scene;
}

void TCSpr::InitMembers() {
    m_Visible = 1;
    m_Step = 0;
    m_PlayerIndex = 0;
    m_Scene = nullptr;
    m_TexList = nullptr;
    m_Anim.SetPlaying(0);
    m_Offset = xgVec3{0.0f, 0.0f, 0.0f, 1.0f};
    m_UserWord = nullptr;
    m_Scale = 1.0f;
}

int32_t TCSpr::SetVisible(int32_t visible) {
    m_Visible = visible;
    return visible;
}

void TCSpr::SetPosition(float x, float y, float z, float w) { m_Position = xgVec3{x, y, z, w}; }

void TCSpr::SetOffset(float x, float y, float z, float w) { m_Offset = xgVec3{x, y, z, w}; }

bool TCSpr::CanDraw() const { return HudIsEnabled() && !HudIsHidden() && m_Scene && m_Visible; }

float TCSpr::FrameStep() { return AppGetFrameDelta() * AppGetTimeScale(); }

// Both steps pass in one call when the bank is already there. The request goes out at most once,
// since step 1 only polls.
bool TCSpr::StepLoad(int32_t bank, const char* requester) {
    if (m_Step == 0) {
        if (requester && !CDataBank::IsReady(bank)) CDataBank::Request(requester, bank);
        m_Step = 1;
    }
    if (m_Step == 1 && CDataBank::IsReady(bank)) m_Step = 2;
    return m_Step >= 2;
}

bool TCSpr::BuildParts(int32_t bank, int32_t sceneEntry, int32_t listEntry, int32_t imageEntry, ScneScene** scene,
                       CScneTexList** list) {
    *scene = nullptr;
    *list = nullptr;
    XgHandle* sceneData = CDataBank::GetEntry(bank, sceneEntry);
    XgHandle* listData = CDataBank::GetEntry(bank, listEntry);
    // Both entries are checked before anything is allocated, so a failure leaves the two outputs
    // null. A caller may retry every frame, hence the warning is given only once.
    if (!IsBlockOfKind(sceneData, "SCNE") || !IsBlockOfKind(listData, "TEXC")) {
        if (!m_BuildTold) {
            m_BuildTold = true;
            KoPrintWarning("HUD sprite: bank %d has no 2D scene at entry %d or no texture list at %d; not built\n",
                           bank, sceneEntry, listEntry);
        }
        return false;
    }
    auto* newScene = new ScneScene(CBankData::GetData(sceneData), CBankData::GetDataSize(sceneData));
    auto* newList = new CScneTexList;
    newList->Load(CBankData::GetData(listData), CBankData::GetDataSize(listData));
    newList->SetImage(CDataBank::GetEntry(bank, imageEntry));
    *scene = newScene;
    *list = newList;
    return true;
}

bool TCSpr::BuildMain(int32_t bank, int32_t sceneEntry, int32_t listEntry, int32_t imageEntry, int32_t loop) {
    // BuildParts nulls both pointers first, so a failed rebuild does not leave them pointing at
    // the objects deleted here.
    delete m_TexList;
    delete m_Scene;
    if (!BuildParts(bank, sceneEntry, listEntry, imageEntry, &m_Scene, &m_TexList)) return false;
    // The draw priority is handed over here, a z of 1900.5 giving 1900; a later SetPosition does
    // not pass on a new one.
    m_Anim.Setup(m_TexList, m_Scene, loop, 1.0f, static_cast<int32_t>(m_Position.z));
    m_Anim.SetFrame(0.0f);
    return true;
}

// The two translations add up: position x 320 with offset x 10 gives 330. m_Scale takes no part.
xgMatrix TCSpr::PlacedMatrix(bool withOffset) const {
    xgMatrix m;
    xgMatrixIdentity(&m);
    xgMatrixTranslate(&m, &m, &m_Position);
    if (withOffset) xgMatrixTranslate(&m, &m, &m_Offset);
    return m;
}

// The 2D layer stays selected on return, so a caller that needs another one selects it afterwards.
void TCSpr::DrawAnim(CScneAnim& anim, const xgMatrix& matrix) {
    CRenderLayerMgr::Select(RENDER_LAYER_2D);
    ++m_DrawCount;
    m_LastDrawMatrix = matrix;
    anim.Draw(&matrix);
}

void HudSetHidden() { g_Hidden = 1; }
void HudClearHidden() { g_Hidden = 0; }
int32_t HudIsHidden() { return g_Hidden; }

// Writes the same flag as HudSetHidden and HudClearHidden with the sense reversed; the enable flag
// is independent of it.
void HudSetVisible(int32_t show) { g_Hidden = show ? 0 : 1; }
int32_t HudIsEnabled() { return g_Enabled; }
void HudSetEnabled(int32_t value) { g_Enabled = value; }
