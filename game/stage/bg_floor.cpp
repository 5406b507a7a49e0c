// The moving floors of the factory and the ship, and the point
// classifications of the stage (zone side, light zone, factory sector).

#include <cmath>

#include "game/app_frame_timer.h"
#include "game/fighter/chara_mgr.h"
#include "game/fighter/zp_sound.h"
#include "game/stage/bg_ctrl.h"
#include "game/stage/game_timer.h"
#include "game/stage/gim_mgr.h"
#include "game/stage/gim_signboard.h"
#include "game/state/game_state.h"
#include "game/state/play_scene.h"

namespace {

// StepFloor tests this before it subtracts, so a floor comes to rest at or up to one step beyond
// -10000.
constexpr float kFloorLimit = -10000.0f;
constexpr float kTwoPi = 6.2831855f;
constexpr int32_t kSignPieceType = 24;
constexpr float kSignSearch = 20.0f;
constexpr int32_t kNoZone = 7;

// Sets A, B and C of the weight table below, in that order, since kWeightSet indexes this array.
constexpr SBgSwaySet kSwaySets[3] = {
    {100.0f, -30.0f, 1000.0f, 1820, 18},
    {120.0f, -50.0f, 600.0f, 1820, 27},
    {100.0f, -10.0f, 1200.0f, 546, 9},
};
// Weights by sway level; the first picks A, the second B, the third C, the
// fourth A.
constexpr float kSwayWeights[4][4] = {{70, 0, 30, 0}, {30, 0, 70, 0}, {0, 100, 0, 0}, {0, 0, 100, 0}};
constexpr int32_t kWeightSet[4] = {0, 1, 2, 0};

// The sway time of the one background; every construction starts it at 0.
float g_SwayTime = 0.0f;

float FrameStep() { return AppGetFrameDelta() * AppGetTimeScale(); }
bool IsVersus() { return GameState::GetByte(SHARED_PLAY_KIND) != 0; }

// The floor position's z truncated and reduced with the sign of the
// dividend.
int32_t Phase(float z, int32_t cycle) { return int32_t(z) % cycle; }

}  // namespace

float CBgCtrl::GetSwayTime() { return g_SwayTime; }

void CBgCtrl::ResetSwayTime() { g_SwayTime = 0.0f; }

// Reads m_Kind, so the kind must be stored first. StepFloor acts on the held and moving modes; the
// ship's update is chosen by the stage kind in UpdateFloors, not by its mode.
void CBgCtrl::InitFloorModes() {
    const int32_t mode = m_Kind == BG_FACTORY_KIND ? kFloorMoving
                         : m_Kind == BG_SHIP_KIND  ? kFloorSwaying
                                                   : kFloorStill;
    m_FloorMode[0] = m_FloorMode[1] = mode;
}

// Rewinds to the first entry but leaves m_FloorSpeed alone: the speed changes when StepSchedule
// takes an entry. Off the factory nothing is touched.
void CBgCtrl::SetFloorSchedule() {
    if (m_Kind != BG_FACTORY_KIND) return;
    const SBgSpeedStep* steps = BgGetSpeedSchedule(IsVersus(), PlayScene::GetCurrentNo(), &m_ScheduleLength);
    m_Schedule = steps;
    m_SchedulePos = 0;
}

void CBgCtrl::StepSchedule() {
    if (!m_Schedule || m_SchedulePos >= m_ScheduleLength) return;
    const SBgSpeedStep& step = m_Schedule[m_SchedulePos];
    // The timer counts frames, so an entry of 50 seconds is taken once fewer than 3000 frames
    // remain (2999 / 60 = 49.98). Entries are taken strictly in order, one a call, so a later one
    // waits behind an earlier one. Past the end the last speed stays.
    if (float(step.seconds) > GameTimerGetRemaining() / 60.0f) {
        m_FloorSpeed = step.speed;
        ++m_SchedulePos;
    }
}

// The floor number is 1 or 2 and indexes the arrays directly. A held floor spends one call
// returning to the moving mode without changing its position.
void CBgCtrl::StepFloor(int32_t floor) {
    int32_t& mode = m_FloorMode[floor - 1];
    xgVec3& p = m_FloorPos[floor - 1];
    if (mode == kFloorHeld) {
        mode = kFloorMoving;
    } else if (mode == kFloorMoving) {
        // Speed 36 gives 36 / 3600 * 100000 / 10 / 60 = 1.67 units for a frame step of 1. At the
        // limit the mode alternates between moving and held while z stays put.
        if (p.z > kFloorLimit)
            p.z -= m_FloorSpeed / 3600.0f * 100000.0f / 10.0f / 60.0f * FrameStep();
        else
            mode = kFloorHeld;
    }
}

void CBgCtrl::UpdateFloors() {
    if (m_Kind == BG_FACTORY_KIND) {
        if (!m_Running) return;
        StepSchedule();
        // Must be copied before StepFloor: the loop counters compare the position before the step
        // with the one after it.
        m_PrevPos = m_FloorPos[0];
        StepFloor(1);
        xgMatrixUnit(&m_Base[0]);
        xgMatrixSetTranslation(&m_Base[0], &m_FloorPos[0]);
        CCharaMgr::SetBaseMatrix(1, &m_Base[0]);
        // Loops are counted from floor 1 alone, and before m_PrevPos is overwritten with floor 2's
        // position.
        if (!IsVersus() && BgIsFactory1500Scene(PlayScene::GetCurrentNo()))
            CountLoop1500();
        else
            CountLoop2000();
        // CountLoop1500 may just have called StopStage, so the flag is read again before floor 2
        // moves.
        if (!m_Running) return;
        StepSchedule();
        m_PrevPos = m_FloorPos[1];
        StepFloor(2);
        xgMatrixUnit(&m_Base[1]);
        xgMatrixSetTranslation(&m_Base[1], &m_FloorPos[1]);
        CCharaMgr::SetBaseMatrix(2, &m_Base[1]);
    } else if (m_Kind == BG_SHIP_KIND) {
        if (m_Running) UpdateShipSway();
    }
}

// Z runs downwards, so the phase goes from 0 towards -2000 and wraps. Each counter advances when
// its boundary is passed: -498 to -502 adds one to counter 0, and -1999 to -2001 (phase -1) adds
// one to counter 3. CalcFactorySector uses counter s to move segment s back by whole cycles.
void CBgCtrl::CountLoop2000() {
    const int32_t p = Phase(m_PrevPos.z, 2000);
    const int32_t c = Phase(m_FloorPos[0].z, 2000);
    if (p > -500) {
        // The tests are separate rather than chained so that one long step over several boundaries
        // counts them all.
        if (c <= -500) ++m_LoopCount[0];
        if (c <= -1000) ++m_LoopCount[1];
        if (c <= -1500) ++m_LoopCount[2];
    } else if (p > -1000) {
        if (c <= -1000) ++m_LoopCount[1];
        if (c <= -1500) ++m_LoopCount[2];
    } else if (p > -1500) {
        if (c <= -1500) ++m_LoopCount[2];
    } else if (c > -500 && c <= 0) {
        ++m_LoopCount[3];
    }
}

// The same count with three boundaries: the wrap at -1500 advances counter 2, and counter 3 is
// left alone.
void CBgCtrl::CountLoop1500() {
    const int32_t p = Phase(m_PrevPos.z, 1500);
    const int32_t c = Phase(m_FloorPos[0].z, 1500);
    if (p > -500) {
        if (c <= -500) ++m_LoopCount[0];
        if (c <= -1000) ++m_LoopCount[1];
    } else if (p > -1000) {
        if (c <= -1000) ++m_LoopCount[1];
    } else if (c > -500 && c <= 0) {
        ++m_LoopCount[2];
    }
    if (PlayScene::GetSubIndex() > 0 && GameTimerGetRemaining() <= 0.0f && m_Running) StopStage();
}

void CBgCtrl::UpdateShipSway() {
    m_SwayLevel = 0;
    if (!IsVersus()) {
        const int32_t scene = PlayScene::GetCurrentNo();
        if (scene == 4 || scene == 92)
            m_SwayLevel = 2;
        else if (scene == 31 || scene == 50)
            m_SwayLevel = 3;
        else if (scene == 70 || scene == 114)
            m_SwayLevel = 1;
    }
    xgVec3& pos = m_FloorPos[0];
    // Both positions are from earlier updates here. Z follows a cosine, so its sign flips twice a
    // period, and a new set is drawn at each flip as well as on the first call.
    if (!m_Sway || ((pos.z >= 0.0f) != (m_PrevPos.z >= 0.0f))) {
        const float* weights = kSwayWeights[m_SwayLevel];
        float r = m_Rand.NextFloat(weights[0] + weights[1] + weights[2] + weights[3]);
        int32_t pick = 0;
        // A draw of exactly 0 must not pick a set whose weight is 0: only a
        // weighted entry ends the walk.
        for (; pick < 4; ++pick) {
            // At level 0 a draw of 80 becomes 10 after A's 70, stays 10 after the zero weight,
            // then -20 after C's 30, so C is chosen. Entry 3 ends the walk even if the remainder
            // is still positive.
            r -= weights[pick];
            if ((r <= 0.0f && weights[pick] > 0.0f) || pick == 3) break;
        }
        m_Sway = &kSwaySets[kWeightSet[pick]];
        ZpPlaySound(-1, BG_SWAY_SOUND, 1.0f);
    }
    m_PrevPos.z = pos.z;
    m_PrevPos.y = pos.y;
    const float t = g_SwayTime / m_Sway->period * kTwoPi;
    // Height runs at twice the rate of the forward motion, tracing a figure of eight. Set A at
    // time 125 has t = 0.785, so y = -30 and z = 70.7.
    pos = xgVec3{0.0f, m_Sway->vertical * std::sin(t * 2.0f), m_Sway->forward * std::cos(t), 1.0f};
    int32_t& roll = m_FloorAngles[0][0];
    // Truncated to whole angle units: a speed of 27 at a frame step of 0.5 rolls by 13.
    const int32_t step = int32_t(float(m_Sway->rollSpeed) * FrameStep());
    if (pos.y - m_PrevPos.y >= 0.0f) {
        const float dz = pos.z - m_PrevPos.z;
        // The limit is tested before the step, so the roll can pass it by less than one step: from
        // 1818 a step of 18 reaches 1836 against a limit of 1820.
        if (dz >= 0.0f && roll > -m_Sway->rollLimit)
            roll -= step;
        else if (dz < 0.0f && roll < m_Sway->rollLimit)
            roll += step;
    } else if (roll > 0) {
        // While y falls the roll returns to level and is clamped there, so it cannot swing through
        // zero.
        roll = roll - step > 0 ? roll - step : 0;
    } else if (roll < 0) {
        roll = roll + step < 0 ? roll + step : 0;
    }
    xgMatrixUnit(&m_Base[0]);
    xgMatrixSetTranslation(&m_Base[0], &pos);
    xgMatrixRotateXYZSelf(&m_Base[0], m_FloorAngles[0][0], m_FloorAngles[0][1], m_FloorAngles[0][2]);
    // The ship's deck goes into base slot 3, whereas the factory floors use 1 and 2.
    CCharaMgr::SetBaseMatrix(3, &m_Base[0]);
    g_SwayTime += FrameStep();
    // The second floor copies the deck, so queries for either index get the same pose.
    m_Base[1] = m_Base[0];
    m_FloorPos[1] = pos;
    for (int i = 0; i < 3; ++i) m_FloorAngles[1][i] = m_FloorAngles[0][i];
}

// --- Zones ------------------------------------------------------------------------

int32_t CBgCtrl::CalcFactorySector(const xgVec3* point) const {
    if (m_Kind != BG_FACTORY_KIND || !point) return -1;
    const SBgStageRow* row = GetRow();
    if (!row || !row->models) return -1;
    int32_t count = 0;
    while (count < BG_MODELS_MAX && row->models[count].entry != -1) ++count;
    // Segment centres: records of the model list (counted from 0 here), each
    // moved back by its counter's cycles.
    int32_t records[4] = {0, 2, 5, 7};
    // The sector number reported for each segment. Single-player scenes outside both special
    // layouts keep -1 throughout, so no point there has a sector.
    int32_t results[4] = {-1, -1, -1, -1};
    int32_t cycle = 2000;
    int32_t segments = 4;
    const int32_t scene = PlayScene::GetCurrentNo();
    if (IsVersus()) {
        for (int i = 0; i < 4; ++i) results[i] = i;
    } else if (BgIsFactory1500Scene(scene)) {
        cycle = 1500;
        segments = 3;
        results[0] = 2;
        results[1] = 1;
        results[2] = 2;
    } else if (BgIsFactoryFourScene(scene)) {
        records[2] = 4;
        records[3] = 6;
        results[0] = 3;
        results[1] = 2;
        results[2] = 3;
        results[3] = 2;
    }
    for (int32_t s = 0; s < 4; ++s) {
        float centre = 0.0f;  // segment D of the 1500 layout
        if (s < segments) {
            if (records[s] >= count) continue;  // a shorter list has no such segment
            // A record at z -750 with two counted cycles of 2000 is centred at -4750 and covers
            // -5000 to -4500, both ends excluded.
            centre = row->models[records[s]].position[2] - float(m_LoopCount[s] * cycle);
        }
        if (point->z > centre - 250.0f && point->z < centre + 250.0f) return results[s];
    }
    return -1;
}

int32_t CBgCtrl::GetFactorySector(const xgVec3* point) {
    CBgCtrl* bg = GetCurrent();
    return bg ? bg->CalcFactorySector(point) : -1;
}

int32_t CBgCtrl::FindSector(const xgVec3* point) {
    CBgCtrl* bg = GetCurrent();
    if (!bg) return -1;
    const int32_t sector = bg->CalcFactorySector(point);
    const int32_t scene = PlayScene::GetCurrentNo();
    // This layout yields sectors 1 and 2, and just sector 1 has a number here; sector 2 gives -1.
    if (!IsVersus() && BgIsFactory1500Scene(scene)) return sector == 1 ? 2 : -1;
    if (!IsVersus() && BgIsFactoryFourScene(scene)) return sector == 3 ? 2 : sector == 2 ? 3 : -1;
    switch (sector) {
        case 0:
            return 1;
        case 1:
            return 2;
        case 2:
            return 3;
        case 3:
            return 0;
        default:
            return -1;
    }
}

int32_t CBgCtrl::GetZoneSide(const xgVec3* point) {
    constexpr int32_t kDefaultSide = 3;
    if (!point) return kDefaultSide;
    switch (GetStageKind()) {
        case 5:
        case BG_SHIP_KIND:
            // Zero belongs to side 4. Without a background the kind is -1 and the default side is
            // returned.
            return point->x >= 0.0f ? 4 : 5;
        case 4:
            return point->z >= 0.0f ? 4 : 5;
        case BG_FACTORY_KIND: {
            const int32_t sector = GetFactorySector(point);
            return sector == 2 ? 4 : sector == 3 ? 5 : kDefaultSide;
        }
        default:
            return kDefaultSide;
    }
}

int32_t CBgCtrl::GetLightZone(const xgVec3* point) {
    if (!point) return kNoZone;
    const int32_t kind = GetStageKind();
    if (kind == BG_FACTORY_KIND) {
        switch (GetFactorySector(point)) {
            case 0:
            case 1:
                return 0;
            case 2:
                return 1;
            case 3:
                return 2;
            default:
                return kNoZone;
        }
    }
    if (kind != 1) return kNoZone;
    // Signs are searched only for points at x 137 or beyond, or with z from 0 to 90 inclusive.
    if (point->x < 137.0f && !(point->z >= 0.0f && point->z <= 90.0f)) return 6;
    const int32_t count = CGimMgr::GetCount();
    if (count <= 0) return kNoZone;
    float best = 3.40282e38f;
    CGimBase* candidate = nullptr;
    for (int32_t i = 0; i < count; ++i) {
        CGimBase* gim = CGimMgr::GetAt(i);
        if (!gim || gim->GetTypeId() != kSignPieceType) continue;
        const xgVec3* p = gim->GetPosition();
        const float dx = p->x - point->x, dy = p->y - point->y, dz = p->z - point->z;
        const float d2 = dx * dx + dy * dy + dz * dz;
        // Written as negated comparisons so that a distance that is not a number is rejected too.
        // On equal distances the earlier piece wins.
        if (!(std::sqrt(d2) < kSignSearch) || !(d2 < best)) continue;
        best = d2;
        if (CGimSignboard::GetTiltPose(gim) != kNoZone) candidate = gim;
    }
    return candidate ? CGimSignboard::GetTiltPose(candidate) : kNoZone;
}
