// The note machine: beside its action machine each fighter notes a cover
// that can be shot (once per cover) and the player's extra object, and
// shows the note mark while a note lasts.
#include <new>

#include "framework/ko_print.h"
#include "game/camera/camera_ctrl.h"
#include "game/app_frame_timer.h"
#include "game/fighter/csd_data.h"
#include "game/fighter/zp.h"
#include "game/fighter/zp_note_mark.h"
#include "game/flow/ctrl_generate.h"
#include "game/render/render_layer_mgr.h"
#include "game/stage/gim_base.h"
#include "game/stage/gim_mgr.h"
#include "graphics/xg_camera.h"

namespace {

float FrameStep() { return AppGetFrameDelta() * AppGetTimeScale(); }

// The play root answers whether the player's extra object is out; without
// the play root it never is.
int32_t TestPlayerObject(int32_t player) { return CtrlGenerateTestPlayerObject(player); }

// The camera of the fighter's player view.
XgCamera* ViewCamera(const CZp* zp) { return CCameraCtrl::GetViewCameraOrMain(zp->GetPlayerNo()); }

float NoteTimeOf(CZp* zp) { return CsdFloat(zp->GetCsdRecord(), CSD_NOTE_TIME); }

}  // namespace

void CZp::InitNote() {
    int32_t count = CGimMgr::GetListCount(m_Participant.slotNo);
    if (count < 0) count = 0;
    // A failed allocation leaves no table: no cover is ever noted.
    m_NoteTable.reset(new (std::nothrow) int32_t[size_t(count) + 1]());
    m_NoteTableSize = m_NoteTable ? count + 1 : 0;
    m_NoteReadIndex = 0;
    m_NoteTime = 0.0f;
    m_NoteMachine.ChangeNow(StateRecord(kNoteNone));
}

// Ids past the table were not in the slot's list when the fighter was made:
// they are never noted.
int32_t CZp::IsCoverNoted(int32_t hideId) const {
    if (hideId < 0 || hideId >= m_NoteTableSize) return 0;
    return m_NoteTable[hideId];
}

void CZp::NoteNone_Start() {
    if (m_NoteMarker) m_NoteMarker->Kill();
    m_NoteMarker = nullptr;
}

void CZp::NoteNone_Loop() {
    CGimBase* base = GetBase();
    if (!base && !m_ToldNoteNoBase) {
        m_ToldNoteNoBase = true;
        KoPrintDebug("CZp::NoteNone: fighter %u has no cover; no cover is noted", m_Uid);
    }
    if (base) {
        const int32_t id = base->GetHideId();
        const bool inTable = id >= 0 && id < m_NoteTableSize;
        if (inTable && !m_NoteTable[id] && base->IsTargetType() && IsBaseState()) {
            m_NoteMachine.ChangeNow(StateRecord(kNoteGimmick));
            return;
        }
    }
    if (TestPlayerObject(m_Participant.playerNo)) m_NoteMachine.ChangeNow(StateRecord(kNoteFreeze));
}

void CZp::NoteGimmick_Start() {
    m_NoteTime = 0.0f;
    if (CGimBase* base = GetBase()) {
        const int32_t id = base->GetHideId();
        if (id >= 0 && id < m_NoteTableSize) m_NoteTable[id] = 1;
    }
    if (m_Participant.side == 0) MakeNoteMarker();
}

void CZp::NoteGimmick_Loop() {
    m_NoteTime += FrameStep();
    if (NoteTimeOf(this) >= m_NoteTime && IsBaseState()) return;
    // A stronger request already waiting goes first.
    if (m_NoteMachine.GetPending().priority > 1) return;
    m_NoteMachine.SetPending(StateRecord(kNoteNone));
}

void CZp::NoteGimmick_End() {
    if (m_NoteMarker) m_NoteMarker->Kill();
    m_NoteMarker = nullptr;
}

void CZp::NoteFreeze_Start() {
    m_NoteTime = 0.0f;
    if (m_Participant.side != 0) MakeNoteMarker();
}

void CZp::NoteFreeze_Loop() {
    m_NoteTime += FrameStep();
    if (NoteTimeOf(this) >= m_NoteTime && TestPlayerObject(m_Participant.playerNo)) return;
    m_NoteMachine.ChangeNow(StateRecord(kNoteNone));
}

void CZp::NoteFreeze_End() { NoteGimmick_End(); }

void CZp::MakeNoteMarker() { m_NoteMarker = CZpNoteMark::Create(this, IsHidePointNearer()); }

// Depths along the camera's line of sight.
int32_t CZp::IsHidePointNearer() {
    CGimBase* base = GetBase();
    const xgVec3* hide = base ? base->GetHidePoint() : nullptr;
    XgCamera* camera = ViewCamera(this);
    if (!hide || !camera) return 0;
    xgVec3 eye, target, head;
    xgCameraGetPosition(camera, &eye);
    xgCameraGetTarget(camera, &target);
    GetPointPosition(&head, 2);
    const float dx = target.x - eye.x, dy = target.y - eye.y, dz = target.z - eye.z;
    auto depth = [&](const xgVec3& p) { return (p.x - eye.x) * dx + (p.y - eye.y) * dy + (p.z - eye.z) * dz; };
    return depth(*hide) < depth(head) ? 1 : 0;
}
