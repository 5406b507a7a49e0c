/*
 * Sets up a car's placement and its hiding spot, and creates the vehicle body as a separate task
 * once the bank has loaded. The constructor writes the adjusted points back into the placement
 * data; Main then creates the body and rebuilds the car's matrix from the current pose on each
 * call. Hit points are read from the body, not from this object.
 */
#include "game/stage/gim_car.h"

#include <cstring>

#include "game/bank/data_bank.h"
#include "graphics/xg_object.h"
#include "game/stage/gim_car_body.h"
#include "game/stage/gim_mgr.h"
#include "game/state/play_scene.h"
#include "graphics/xg_math.h"

// Works once: the next CreateVehicle leaves out the body and clears the flag.
bool CGimCar::s_FailVehicle = false;

namespace {

constexpr float kHideRise = 5.0f;
constexpr float kStandAside = 10.0f;

}  // namespace

CGimCar::CGimCar(ApTask* parent, SMxeRoot* root, SMxeEntityRecord* record) : CGimHideBase(parent, root, record) {
    m_TypeId = GIM_CAR_TYPE;
    m_Bank = GIM_CAR_BANK;
    m_Breakable = 0;
    xgMatrixUnit(&m_CarMatrix);
    if (!TakePlacementBlocks(3)) return;  // the factory refuses such a record first
    m_CarBlock = GetParam(2);
    // Cleared in the placement block too, so the block agrees with m_Breakable.
    GimSetBlockWord(m_Params, GIM_PARAM_BREAKABLE, 0);
    const SGimPose pose = GimReadPose(m_Params);
    m_Position = pose.position;
    for (int i = 0; i < 3; ++i) m_Angles[i] = pose.angles[i];
    m_Second = pose.scale;
    GimSetPlacementPosition(m_Params, m_Position);
    if (m_HideRecord) {
        const float hide[3] = {m_Position.x, m_Position.y + kHideRise, m_Position.z};
        float stand[4] = {m_Position.x, m_Position.y, m_Position.z, 1.0f};
        const int32_t slot = GetHideKind();
        // The shift is along the world's x axis and ignores the car's angles: at x 50, kind 1
        // stands at 40 and kind 2 at 60.
        if (slot == 1) stand[0] -= kStandAside;
        if (slot == 2) stand[0] += kStandAside;
        std::memcpy(m_HideRecord + GIM_HIDE_POINT, hide, sizeof hide);
        std::memcpy(m_HideRecord + GIM_HIDE_STAND_POINT, stand, sizeof stand);
        m_StandPoint = xgVec3{stand[0], stand[1], stand[2], stand[3]};
    }
    m_Hp = m_MaxHp = GimBlockWord(m_CarBlock, 0);
    m_NoVehicle = GimBlockWord(m_CarBlock, 4);
    if (GimIsStoryPlay()) {
        const int32_t scene = PlayScene::GetCurrentNo();
        if (scene == 56 || scene == 123) {
            const float point[4] = {-10.0f, 10.0f, 80.0f, 1.0f};
            PlayScene::SaveVector(point);
        }
    }
}

CGimCar::~CGimCar() {
    ReleaseStageCollider();
    m_Object = nullptr;  // a bank template, never drawn
}

// The qualified call skips any override in the body's class. Without a body both getters give 0,
// even though m_Hp was filled from the block.
int32_t CGimCar::GetHp() { return m_Vehicle ? m_Vehicle->CGimBase::GetHp() : 0; }

int32_t CGimCar::GetMaxHp() { return m_Vehicle ? m_Vehicle->CGimBase::GetMaxHp() : 0; }

void CGimCar::Main() {
    if (!m_CarBlock) return;
    if (m_Step == 0) {
        if (IsLoaded() == 2) {
            if (!m_NoVehicle) {
                m_Object = static_cast<XgObject*>(CDataBank::GetModel(m_Bank, 0));
                CreateVehicle();
            }
            // Set with or without a body, so a car that has none still becomes ready.
            m_Ready = 1;
            m_Step = 1;
        }
    } else if (m_Step == 1) {
        m_Step = 2;
    }
    // Rebuilt on every call, so a pose given through SetPose reaches the matrix at the next Main.
    xgMatrixUnit(&m_CarMatrix);
    xgMatrixTranslateSelf(&m_CarMatrix, &m_Position);
    xgMatrixRotateXYZSelf(&m_CarMatrix, m_Angles[0], m_Angles[1], m_Angles[2]);
}

void CGimCar::SetPose(const xgVec3& position, const int32_t* angles) {
    m_Position = position;
    for (int i = 0; i < 3; ++i) m_Angles[i] = angles[i];
}

void CGimCar::CreateVehicle() {
    if (s_FailVehicle) {
        s_FailVehicle = false;
        return;
    }
    m_Vehicle = GameTaskCreate<CGimCarBody>(this, GimBlockWord(m_CarBlock, 0), 0);
}
