// The hit-shake overlay: a damped swing of the camera after a gun hit.
#include "game/camera/camera_works_hit_shake.h"

#include <cmath>

#include "game/app_frame_timer.h"
#include "game/fighter/chara_mgr.h"
#include "game/fighter/zp.h"
#include "graphics/xg_camera.h"
#include "graphics/xg_math.h"

namespace {

constexpr float kDegreesToAngle = 65536.0f / 360.0f;
constexpr float kStepPerFrame = 60.0f;
constexpr float kDecay = 0.8f;

int32_t Angle(float degrees) { return int32_t(std::lround(degrees * kDegreesToAngle)); }
float SinDeg(float degrees) { return xgSin(int32_t(degrees * kDegreesToAngle)); }
float CosDeg(float degrees) { return xgCos(int32_t(degrees * kDegreesToAngle)); }

bool IsHeadKind(int32_t kind) { return kind == 2 || kind == 13 || kind == 14; }

// Turns the camera about its own x and y axes by degrees. The graphics
// library turns by 16-bit angles, so each turn lands on the nearest one.
void RotateDegrees(XgCamera* camera, float x, float y) {
    if (camera) xgCameraTurnXYZ(camera, Angle(x), Angle(y), 0);
}

}  // namespace

CCamWorkHitShake::CCamWorkHitShake(CCameraCtrl* ctrl, int32_t strength, int32_t kind)
    : CCameraWork(ctrl, CAMWORK_HIT_SHAKE), m_Strength(strength), m_Kind(kind) {
    // Taken once: a slow frame at creation makes every later step larger.
    m_SwingStep = m_RollStep = kStepPerFrame * AppGetFrameDelta() * AppGetTimeScale();
    // A strength of 300 gives 600 / 1200 x 0.8 = 0.4, in degrees.
    m_Amplitude = (float(strength) + 300.0f) / 1200.0f * kDecay;
    SetUpXYZ(0, 1.0f, 0);
}

CCamWorkHitShake::~CCamWorkHitShake() {
    XgCamera* camera = GetCamera();
    // Only x and y turns are summed in m_Turned. Head hits roll the camera without being recorded,
    // and for them the reset of the up vector below is what levels the view.
    if (camera && (m_Turned[0] != 0.0f || m_Turned[1] != 0.0f || m_Turned[2] != 0.0f))
        xgCameraTurnXYZ(camera, -Angle(m_Turned[0]), -Angle(m_Turned[1]), -Angle(m_Turned[2]));
    SetUpXYZ(0, 1.0f, 0);
}

float CCamWorkHitShake::SwingValue() const {
    const float a = m_SwingAngle, s = m_SwingStep;
    // The result is the change of the wave over this step, not its height, because Calc adds it to
    // a camera that is already turned. At amplitude 0.4 and step 90 the first step gives +0.4 and
    // the second -0.4.
    if (m_Kind == 1 || m_Kind == 11 || m_Kind == 12) return m_Amplitude * (SinDeg(a + s) - SinDeg(a));
    if (IsHeadKind(m_Kind)) {
        // A triangle wave over the roll angle.
        const bool rising = m_RollAngle <= 90.0f || m_RollAngle > 270.0f;
        // Each quarter of the cycle adds 90 / 80 of the amplitude, so 0.4 rolls 0.45 degrees by
        // the first peak. Two rising and two falling quarters cancel out.
        return m_Amplitude * m_RollStep / (rising ? 80.0f : -80.0f);
    }
    // The half-turn shift starts the cosine at its lowest point, so the swing goes to one side
    // only: at amplitude 0.4 the turn builds to 0.8 degrees at mid-cycle and returns to 0.
    if (m_Kind >= 3 && m_Kind <= 10) return m_Amplitude * (CosDeg(a + 180.0f + s) - CosDeg(a + 180.0f));
    return 0.0f;
}

void CCamWorkHitShake::Calc() {
    // After finishing, the work adds no more turns while it waits for the controller to remove it.
    if (m_Phase == 2) return;
    if (m_Phase == 0) {
        MarkStarted();
        m_Phase = 1;
    }
    const float c = SwingValue();
    XgCamera* camera = GetCamera();
    switch (m_Kind) {
        case 2:
        case 13:
        case 14:
            if (camera) xgCameraAddRoll(camera, Angle(c));
            break;
        case 3:
        case 5:
            RotateDegrees(camera, c, 0);
            m_Turned[0] += c;
            break;
        case 4:
        case 6:
            RotateDegrees(camera, -c, 0);
            m_Turned[0] -= c;
            break;
        case 7:
        case 9:
            RotateDegrees(camera, c, c);
            m_Turned[0] += c;
            m_Turned[1] += c;
            break;
        case 8:
        case 10:
            RotateDegrees(camera, -c, c);
            m_Turned[0] -= c;
            m_Turned[1] += c;
            break;
        // Kinds 1, 11 and 12 swing sideways here. An unlisted kind also lands here, but its swing
        // value is 0, so the camera stays still.
        default:
            RotateDegrees(camera, 0, c);
            m_Turned[1] += c;
            break;
    }
    float& angle = IsHeadKind(m_Kind) ? m_RollAngle : m_SwingAngle;
    angle += IsHeadKind(m_Kind) ? m_RollStep : m_SwingStep;
    if (angle >= 360.0f) {
        // Subtracting keeps the remainder, so the wave carries on in phase. The amplitude then
        // drops, for example from 0.4 to 0.32.
        angle -= 360.0f;
        m_Amplitude *= kDecay;
        ++m_Cycles;
    }
    CZp* zp = CCharaMgr::GetZpByPlayer(GetIndex());
    // At least one full cycle is played even if the reaction ends early. After that it can stop in
    // mid-swing, and the destructor takes out the turn left over. A missing fighter counts as
    // done.
    if (m_Cycles > 0 && (!zp || !zp->IsHitReacting())) {
        MarkFinished();
        m_Phase = 2;
    }
    m_Elapsed += AppGetFrameDelta() * AppGetTimeScale();
}
