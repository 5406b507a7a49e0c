/*
 * Carries a damage sphere through its life: Prepare builds one query and hands it to the body test
 * that the selection names, then Main grows the radius and ages the blast. The first test
 * therefore uses the starting radius, and a growth step shows in the next frame's test.
 */
#include "game/stage/gim_area_damage.h"

#include "game/app_frame_timer.h"
#include "game/collision/coll_body.h"

CGimAreaDamage::CGimAreaDamage(ApTask* parent, const SGimAreaDamageParam* param, int32_t damageType, int32_t spared,
                               int32_t selfEnding)
    : CGameTask(parent),
      m_Radius(param->radius),
      m_MaxRadius(param->maxRadius),
      m_Centre{param->centre[0], param->centre[1], param->centre[2], param->centre[3]},
      m_Life(param->life),
      m_Growth(param->growth),
      m_Selection(param->selection),
      m_Damage(param->damage),
      m_DamageType(damageType),
      m_Spared(spared),
      m_SelfEnding(selfEnding) {}

CGimAreaDamage* CGimAreaDamage::Create(ApTask* parent, const SGimAreaDamageParam* param, int32_t damageType,
                                       int32_t spared, int32_t selfEnding) {
    if (param == nullptr) return nullptr;
    return GameTaskCreate<CGimAreaDamage>(parent, param, damageType, spared, selfEnding);
}

void CGimAreaDamage::Prepare() {
    // A life of exactly 0 is not yet killed by Main, so this check keeps that last frame from
    // dealing damage.
    if (m_SelfEnding && m_Life <= 0.0f) return;
    SCollQuery query;
    query.Set(0, static_cast<float>(m_Damage), m_DamageType, m_Spared);
    const xgVec3 centre{m_Centre[0], m_Centre[1], m_Centre[2], m_Centre[3]};
    // Whether anything was hit is the receivers' business.
    if (m_Selection == 1) {
        CCollBody::TestType1(&centre, m_Radius, &query);
    } else if (m_Selection == 2) {
        CCollBody::TestType0(&centre, m_Radius, &query);
    } else {
        CCollBody::TestAll(&centre, m_Radius, &query);
    }
}

void CGimAreaDamage::Main() {
    // From radius 2 with growth 1.5 and maximum 4, the radius goes 3.5, then 4, and stays there.
    // Growth is added once per call, while life falls by scaled frame time.
    if (m_Life > 0.0f && m_MaxRadius > m_Radius) {
        const float grown = m_Radius + m_Growth;
        m_Radius = grown < m_MaxRadius ? grown : m_MaxRadius;
    }
    m_Life -= AppGetFrameDelta() * AppGetTimeScale();
    if (m_SelfEnding && m_Life < 0.0f) Kill();
}

void CGimAreaDamage::SetCentre(const float* centre) {
    if (centre == nullptr) return;
    for (int i = 0; i < 4; ++i) m_Centre[i] = centre[i];
}
