#include "game/fighter/zp_note_mark.h"

#include "game/fighter/csd_data.h"
#include "game/fighter/zp.h"
#include "game/stage/gim_base.h"
#include "game/util/game_math.h"

namespace {

// The mark's description {position (0, 0, 0), scale 1.0, kind}; it lives
// until the base constructor has read it.
const CTStringModel::SDesc* MarkDesc(const CTStringModel::SDesc& desc) { return &desc; }

}  // namespace

CZpNoteMark* CZpNoteMark::Create(CZp* owner, int32_t kind) {
    return owner ? GameTaskCreate<CZpNoteMark>(owner, owner, kind) : nullptr;
}

CZpNoteMark::CZpNoteMark(ApTask* parent, CZp* owner, int32_t kind)
    : CTStringModel(parent, MarkDesc(SDesc{{0.0f, 0.0f, 0.0f, 0.0f}, 1.0f, kind})), m_Owner(owner) {}

void CZpNoteMark::Main() {
    // Without a cover the mark stays where it was last.
    CGimBase* base = m_Owner->GetBase();
    if (const xgVec3* hide = base ? base->GetHidePoint() : nullptr) {
        const int32_t* csd = m_Owner->GetCsdRecord();
        m_Factor = CsdFloat(csd, CSD_NOTE_POSITION);
        xgVec3 head;
        m_Owner->GetPointPosition(&head, 2);
        const xgVec3 a{hide->x, hide->y, hide->z, 1.0f};
        xgVec3 at;
        LerpVec3(&at, &a, &head, m_Factor);
        at.w = 1.0f;
        SetPosition(at);
        SetScale(CsdFloat(csd, CSD_NOTE_SCALE));
    }
    CTStringModel::Main();
}
