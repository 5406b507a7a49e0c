/*
 * Plays scenes from data banks, singly or from a time list. A resource holds the texture list, an
 * object pairs it with a scene and a player, and the tasks run such objects frame by frame until
 * they end. The resource must be loaded before SetAnimation and outlive its objects, which keep
 * plain pointers to it.
 */
#include "game/sprite/scne_obj.h"

#include "framework/ko_print.h"
#include "game/app_frame_timer.h"
#include "game/bank/data_bank.h"
#include "game/render/render_layer_mgr.h"

// ---------------------------------------------------------------------------
// CScneRes

CScneRes::~CScneRes() { Release(); }

bool CScneRes::Load(int32_t bank, int32_t image, int32_t texList) {
    Release();
    // The numbers stay stored even if loading fails, so Matches can be true while IsLoaded is
    // false.
    m_Bank = bank;
    m_Image = image;
    m_TexListEntry = texList;
    XgHandle* entry = CDataBank::GetEntry(bank, texList);
    const void* data = CBankData::GetData(entry);
    if (!data) {
        KoPrintWarning("CScneRes::Load: bank %d entry %d holds no texture list", bank, texList);
        return false;
    }
    m_TexList = new CScneTexList;
    if (!m_TexList->Load(data, CBankData::GetDataSize(entry))) {
        KoPrintWarning("CScneRes::Load: bank %d entry %d is not a readable texture list", bank, texList);
        // Deletes the unreadable list, so that IsLoaded reports false.
        Release();
        return false;
    }
    m_TexList->SetImage(CDataBank::GetEntry(bank, image));
    return true;
}

void CScneRes::Release() {
    delete m_TexList;
    m_TexList = nullptr;
}

// ---------------------------------------------------------------------------
// CScneObj

CScneObj::CScneObj() { xgMatrixIdentity(&m_Matrix); }

CScneObj::~CScneObj() { ReleaseAnimation(); }

void CScneObj::SetRes(CScneRes* res) {
    // The player gets the new resource's texture list only in SetAnimation, which therefore has to
    // follow.
    m_Res = res;
    ReleaseAnimation();
}

void CScneObj::ReleaseAnimation() {
    // The player lets go of the scene before it goes.
    m_Player.SetScene(nullptr);
    delete m_Scene;
    m_Scene = nullptr;
}

void CScneObj::SetAnimation(int32_t bank, int32_t entry) {
    // Returns before the release, so without a loaded resource the current animation stays.
    if (!m_Res || !m_Res->IsLoaded()) return;
    ReleaseAnimation();
    XgHandle* handle = CDataBank::GetEntry(bank, entry);
    m_Scene = new ScneScene(CBankData::GetData(handle), CBankData::GetDataSize(handle));
    m_Player.Setup(m_Res->GetTexList(), m_Scene, 0, 1.0f, 5000);
    m_Player.SetAnimation(0);
    m_Player.SetLoop(false);
    m_Player.SetFrame(0.0f);
    // Evaluates frame 0 now, so that a Draw before the first Animate has parts to show.
    m_Player.ScnePlayer::Draw(false);
    m_Player.SetPriority(5000);
    m_Player.SetVisible(1);
    // Speed and chain are reset here, so SetSpeed and SetChain take effect only when called after
    // SetAnimation.
    m_Speed = 1.0f;
    m_Chain = 0;
}

void CScneObj::Animate() {
    if (!m_Scene) return;
    float step = m_Speed * AppGetFrameDelta();
    if (!m_Unscaled) step *= AppGetTimeScale();
    // The base Update is called directly, which passes by the delay, queue and playing switch of
    // CScneAnim.
    m_Player.ScnePlayer::Update(step);
    if (m_Chain) {
        const int32_t next = m_Player.GetAnimation() + 1;
        if (m_Player.GetFrame() >= static_cast<float>(m_Player.GetLastFrame()) && next < m_Scene->GetAnimationCount()) {
            m_Player.SetAnimation(next);
            m_Player.SetFrame(0.0f);
        }
    }
    m_Player.ScnePlayer::Draw(false);
}

void CScneObj::Draw() {
    if (!m_Scene || !m_Res) return;
    if (!CRenderLayerMgr::Select(m_Layer)) return;
    m_Player.Draw(&m_Matrix);
}

bool CScneObj::IsEnd() const {
    if (m_Chain && m_Scene) {
        // A scene without animations has nothing to wait for.
        const int32_t count = m_Scene->GetAnimationCount();
        if (count <= 0) return true;
        // With three animations, 0 and 1 never count as the end; only animation 2 goes on to the
        // frame test.
        if (m_Player.GetAnimation() < count - 1) return false;
    }
    return m_Player.GetFrame() >= static_cast<float>(m_Player.GetLastFrame());
}

// ---------------------------------------------------------------------------
// Tasks

void TScneTask::Main() {
    // Tested before advancing, so the last frame reached in one Main can still be drawn before the
    // next Main kills the task. A task without a scene ends here too, as its last frame is -1.
    if (m_Obj.IsEnd()) {
        Kill();
        return;
    }
    m_Obj.Animate();
}

void TScneTask::Draw() { m_Obj.Draw(); }

// Members are destroyed before the base class, so children left to the base would outlive m_Res.
TScneSeqTask::~TScneSeqTask() {
    while (ApTask* child = GetFirstChild()) delete child;
}

void TScneSeqTask::Setup(int32_t bank, int32_t image, int32_t texList, int32_t count, const SScneSeqEntry* list) {
    m_Res.Load(bank, image, texList);
    m_Bank = bank;
    m_Count = count;
    m_List = list;
    m_Index = 0;
    m_Clock = 0.0f;
}

void TScneSeqTask::Main() {
    if (!m_List || m_Index >= m_Count) return;
    // A loop, since several entries can fall due together: times 0, 0 and 30 start two tasks in
    // the first Main and the third once the clock reaches 30. The index moves on even when no task
    // was created, so the loop ends.
    while (m_Index < m_Count && m_List[m_Index].time <= m_Clock) {
        TScneTask* task = GameTaskCreate<TScneTask>(this);
        if (task) {
            task->GetObj()->SetRes(&m_Res);
            task->GetObj()->SetAnimation(m_Bank, m_List[m_Index].entry);
        }
        ++m_Index;
    }
    m_Clock += AppGetFrameDelta() * AppGetTimeScale();
}
