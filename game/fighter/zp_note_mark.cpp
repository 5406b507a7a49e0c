#include "game/fighter/zp_note_mark.h"

#include "framework/ko_print.h"
#include "game/fighter/csd_data.h"
#include "game/fighter/zp.h"
#include "game/stage/gim_base.h"
#include "game/util/game_math.h"

CZpNoteMark* CZpNoteMark::Create(CZp* owner, int32_t kind) {
    return owner ? GameTaskCreate<CZpNoteMark>(owner, owner, kind) : nullptr;
}

CZpNoteMark::CZpNoteMark(ApTask* parent, CZp* owner, int32_t kind) : CGameTask(parent), m_Owner(owner), m_Kind(kind) {}

void CZpNoteMark::Main() {
    // Without a cover the mark stays where it was last.
    CGimBase* base = m_Owner->GetBase();
    const xgVec3* hide = base ? base->GetHidePoint() : nullptr;
    if (!hide) return;
    const int32_t* csd = m_Owner->GetCsdRecord();
    m_Factor = CsdFloat(csd, CSD_NOTE_POSITION);
    m_Scale = CsdFloat(csd, CSD_NOTE_SCALE);
    xgVec3 head;
    m_Owner->GetPointPosition(&head, 2);
    const xgVec3 a{hide->x, hide->y, hide->z, 1.0f};
    LerpVec3(&m_Position, &a, &head, m_Factor);
    m_Position.w = 1.0f;
    KoPrintNotBuilt("HUD: 3D string models (CTStringModel); the note mark is placed but not drawn");
}
