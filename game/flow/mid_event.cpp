// The ship's window scene: the wall of double-door windows, the waves that
// open them and the sparks of shots on their doors.
#include "game/flow/mid_event.h"

#include <algorithm>
#include <cmath>

#include "framework/ko_print.h"
#include "game/app_frame_timer.h"
#include "game/bank/data_bank.h"
#include "game/collision/coll_shot.h"
#include "game/collision/coll_shot_target.h"
#include "game/effect/avp_diamante.h"
#include "game/effect/effect_glue.h"
#include "game/fighter/chara_mgr.h"
#include "game/fighter/zp.h"
#include "game/fighter/zp_sound.h"
#include "game/flow/ctrl_generate.h"
#include "game/flow/mid_event_ctrl.h"
#include "game/render/light_mgr.h"
#include "game/render/render_layer_mgr.h"
#include "game/stage/bg_ctrl.h"
#include "game/stage/gim_base.h"
#include "game/stage/gim_mgr.h"
#include "game/state/game_level.h"
#include "game/state/play_scene.h"
#include "game/util/game_math.h"
#include "graphics/xg_env.h"
#include "graphics/xg_math.h"
#include "graphics/xg_object.h"

namespace {

// The windows stand on the ship's moving floor 1.
constexpr int32_t kShipFloor = 1;
constexpr int32_t kDoorLight = 3;
constexpr int32_t kEventThinkSet = 1;  // the event set 1 is think-pattern set 10

// The two launches of window 13: open at once for an hour, then close.
constexpr SMidEventLaunch kStartOpen{0, 0, 216000, 18204};
// Mode 1 is taken in any state past loading, so this cuts the hour short. The door angles are
// kept, so the opening step clamps at once, the zero open time runs out and the window closes at
// the usual closing speed.
constexpr SMidEventLaunch kStartClose{1, 0, 0, 136};

// The three tables share the column index. The centre is the midpoint of the two pivots to two
// decimals: in column 0, -98.93 and -60.58 give -79.76. Move a column in all three, or the fighter
// stands off the middle of its window.
constexpr float kColumnFirstX[5] = {-98.93f, -59.0f, -19.07f, 20.86f, 60.79f};
constexpr float kColumnSecondX[5] = {-60.58f, -20.65f, 19.28f, 59.21f, 99.14f};
constexpr float kColumnCentreX[5] = {-79.76f, -39.83f, 0.1f, 40.04f, 79.97f};
constexpr float kRowY[4] = {4.6f, 44.6f, 84.6f, 124.6f};
constexpr float kCentreRise = 4.0f;
constexpr float kPivotZ = -206.04f;
constexpr float kCentreZ = -214.04f;
constexpr int32_t kFirstDoorModel = 54;

// Indexed by level. The largest entry must not pass MID_EVENT_MAX_WAVE, which sizes the wave log;
// LaunchWave cuts a larger one down to it.
constexpr int32_t kWaveWindows[MID_EVENT_LEVELS] = {4, 5, 5, 6, 6, 7, 7, 8, 8, 9, 9, 9, 9, 10, 11, 12};

// Derives the rows from the window index. Window 13 is column 3, row 2: pivots at x 20.86 and
// 59.21, y 84.6, centre y 88.6, and models 54 + 26 = 80 and 81.
struct SWindowTable {
    SMidEventWindowRow rows[MID_EVENT_WINDOWS];
    SWindowTable() {
        for (int32_t i = 0; i < MID_EVENT_WINDOWS; ++i) {
            const int32_t column = i % 5, row = i / 5;
            const float y = kRowY[row];
            rows[i] = {i,
                       {kColumnFirstX[column], y, kPivotZ, 1.0f},
                       {kColumnSecondX[column], y, kPivotZ, 1.0f},
                       {kColumnCentreX[column], y + kCentreRise, kCentreZ, 1.0f},
                       kFirstDoorModel + 2 * i,
                       kFirstDoorModel + 2 * i + 1};
        }
    }
};

// Just the window count changes with the level; the timings are shared. The values follow the
// record's order, which puts the maximum before the minimum: pause 30 to 15, opening 45 to 15,
// delay 30 to 0, open 90 to 60.
struct SWaveTable {
    SMidEventWave levels[MID_EVENT_LEVELS];
    SWaveTable() {
        for (int32_t level = 0; level < MID_EVENT_LEVELS; ++level)
            levels[level] = {kWaveWindows[level], 30, 15, 45, 15, 30, 0, 90, 60};
    }
};

// The windows' timers and door turns are scaled by this step, so they follow the time scale. The
// ship's pause between waves is not; it counts calls of Main.
float FrameStep() { return AppGetFrameDelta() * AppGetTimeScale(); }

// A fighter registered with the character manager (players 0 to 2).
bool IsLiveFighter(const CZp* zp) {
    // Compares addresses and never reads through the pointer, so it can be asked about a fighter
    // that may already be gone.
    if (!zp) return false;
    for (int32_t player = 0; player < 3; ++player)
        if (CCharaMgr::GetZpByPlayer(player) == zp) return true;
    return false;
}

// A point of floor 1 in the world.
xgVec3 OnShipFloor(const xgVec3& local) {
    xgVec3 world;
    // The floor moves, so the result holds for the current frame and must be worked out again on
    // the next.
    xgMatrixTransformPoint(&world, CBgCtrl::GetBaseMatrix(kShipFloor), &local);
    return world;
}

}  // namespace

const SMidEventWindowRow* MidEventWindowRow(int32_t window) {
    static const SWindowTable table;
    return window >= 0 && window < MID_EVENT_WINDOWS ? &table.rows[window] : nullptr;
}

const SMidEventWave& MidEventWave(int32_t level) {
    static const SWaveTable table;
    return table.levels[std::clamp(level, 0, MID_EVENT_LEVELS - 1)];
}

void MidEventStandAt(CZp* fighter, const xgVec3& point) {
    fighter->SetPosition(&point);
    if (CGimBase* nearest = CGimMgr::FindNearestInList(fighter->GetSlotNo(), &point))
        fighter->TakeBase(nearest->GetHideId());
    else
        fighter->SetBaseStandPosition(&point);
}

int32_t MidEventRandom(int32_t a, int32_t b) {
    if (a == b) return a;
    // b must not be below a, because the span is turned unsigned. For 15 and 30 the span is 16, so
    // the result runs from 15 to 30 with both ends included.
    return a + xgRand(static_cast<uint32_t>(b - a + 1));
}

// ---------------------------------------------------------------------------
// TMidEventWindow

TMidEventWindow::TMidEventWindow(ApTask* parent, int32_t index) : CGameTask(parent) {
    if (const SMidEventWindowRow* row = MidEventWindowRow(index)) m_Row = *row;
}

TMidEventWindow::~TMidEventWindow() {
    for (CCollNode** collider : {&m_FirstCollider, &m_SecondCollider}) {
        if (!*collider) continue;
        // The collider leaves the shot list before it is deleted; the other way round the list
        // would hold a pointer to freed memory.
        CCollShot::Remove(*collider);
        delete *collider;
        *collider = nullptr;
    }
    // Templates of the bank: only forgotten.
    m_FirstModel = m_SecondModel = nullptr;
}

TMidEventWindow* TMidEventWindow::Create(ApTask* parent, int32_t index) {
    // Checked before the allocation, because the constructor has no way to refuse and would leave
    // a zeroed row, which reads as window 0.
    if (!MidEventWindowRow(index)) {
        KoPrintWarning("TMidEventWindow: window %d refused (0-%d)\n", index, MID_EVENT_WINDOWS - 1);
        return nullptr;
    }
    return GameTaskCreate<TMidEventWindow>(parent, index);
}

int32_t TMidEventWindow::Launch(const SMidEventLaunch& launch, CZp* target, CZpCtrlMidEvent* controller) {
    if (launch.mode != 0 && launch.mode != 1) {
        KoPrintWarning("TMidEventWindow: launch mode %d refused (0 or 1)\n", launch.mode);
        return 0;
    }
    // A delaying window may be launched again, which lets one wave draw the same window twice: the
    // later delay, speed and open time replace the earlier ones. Once the doors have begun to
    // move, mode 0 is refused.
    if (launch.mode == 0 && m_State != IDLE && m_State != DELAYING) return 0;
    if (launch.mode == 1 && m_State == LOADING) return 0;
    m_State = DELAYING;
    m_Speed = launch.speed;
    m_Delay = static_cast<float>(launch.delay);
    m_OpenTime = static_cast<float>(launch.openTime);
    m_ThinkTimer = 0.0f;
    m_ThinkSent = 0;
    m_Controller = nullptr;
    // A target kept from an earlier launch wins over the given one, but first it is dropped if its
    // fighter is no longer registered.
    m_Target = LiveTarget();
    if (!m_Target) m_Target = target;
    // Without a target the window still opens, just empty. The given controller is not taken then,
    // so no think patterns are switched.
    if (!m_Target) return 1;
    // The fighter is placed at launch, before the delay and the opening, so it already stands
    // there when the doors part.
    MidEventStandAt(m_Target, OnShipFloor(m_Row.centre));
    m_Controller = controller;
    // The event set holds while the window delays and opens; StayOpen and its end replace it with
    // player 0's object sets.
    if (m_Controller) m_Controller->SetThinkSet(CZpCtrlCpu::GetEventThinkPatternSet(kEventThinkSet));
    return 1;
}

CZp* TMidEventWindow::LiveTarget() {
    if (!IsLiveFighter(m_Target)) m_Target = nullptr;
    return m_Target;
}

CZpCtrlMidEvent* TMidEventWindow::LiveController() {
    // The kept pointer is compared with the current controller and not followed, so one that has
    // been replaced or destroyed is forgotten here.
    if (m_Controller && m_Controller != CZpCtrlMidEvent::GetCurrent()) m_Controller = nullptr;
    return m_Controller;
}

void TMidEventWindow::Main() {
    // The state leaves LOADING once both colliders exist. Hits are read before this frame's door
    // movement and before the colliders are placed again.
    if (m_State > LOADING) {
        CheckHits(m_FirstCollider);
        CheckHits(m_SecondCollider);
    }
    const float step = FrameStep();
    switch (m_State) {
        case LOADING:
            Load();
            break;
        case DELAYING:
            // Tested before the subtraction, so a delay of 0 still passes one frame: at step 1 the
            // first call brings it to -1, the second plays the sound and the third starts turning
            // the doors.
            if (m_Delay < 0.0f) {
                ZpPlaySound(-1, MID_EVENT_DOOR_SOUND, 1.0f);
                m_State = OPENING;
            }
            m_Delay -= step;
            break;
        case OPENING:
            Open(step);
            break;
        case OPEN:
            StayOpen(step);
            break;
        case CLOSING:
            Close(step);
            break;
        default:
            break;
    }
    // Done in every state, idle too, because the floor carries the windows along even when the
    // doors are still.
    PlaceColliders();
}

void TMidEventWindow::Load() {
    if (!m_FirstModel) m_FirstModel = static_cast<XgObject*>(CDataBank::GetModel(MID_EVENT_BANK, m_Row.firstModel));
    if (!m_SecondModel) m_SecondModel = static_cast<XgObject*>(CDataBank::GetModel(MID_EVENT_BANK, m_Row.secondModel));
    // A collider is added to the shot list just when it is created, so repeated calls while
    // another part is missing do not register it twice.
    if (!m_FirstCollider) {
        m_FirstCollider = CCollNode::CreateByItem(MID_EVENT_BANK, MID_EVENT_FIRST_COLLIDER);
        if (m_FirstCollider) CCollShot::Add(m_FirstCollider);
    }
    if (!m_SecondCollider) {
        m_SecondCollider = CCollNode::CreateByItem(MID_EVENT_BANK, MID_EVENT_SECOND_COLLIDER);
        if (m_SecondCollider) CCollShot::Add(m_SecondCollider);
    }
    // Until the four parts are present the window refuses launches and is not drawn.
    if (m_FirstModel && m_SecondModel && m_FirstCollider && m_SecondCollider) m_State = IDLE;
}

void TMidEventWindow::Open(float step) {
    // The turn is cut to whole angle units, so an opening can take a frame more than planned: 15
    // frames give speed 1092, which reaches 16380 after 15 steps of 1, and the 16th reaches 16384.
    const int32_t turn = static_cast<int32_t>(static_cast<float>(m_Speed) * step);
    m_SecondAngles[1] += turn;
    m_FirstAngles[1] -= turn;
    // The first door mirrors the second, so testing one is enough. Setting both to the exact angle
    // removes any overshoot.
    if (m_SecondAngles[1] >= MID_EVENT_OPEN_ANGLE) {
        m_SecondAngles[1] = MID_EVENT_OPEN_ANGLE;
        m_FirstAngles[1] = -MID_EVENT_OPEN_ANGLE;
        m_State = OPEN;
    }
}

void TMidEventWindow::StayOpen(float step) {
    if (m_OpenTime >= 0.0f) {
        m_ThinkTimer -= step;
        // Launch clears the timer and the flag, so the set goes out on the first open frame and,
        // thanks to the flag, once per launch.
        if (m_ThinkTimer <= 0.0f && !m_ThinkSent && LiveController()) {
            SendObjectSet(1);
            m_ThinkSent = 1;
        }
    } else {
        // SendObjectSet uses the controller without testing it, so LiveController has to be asked
        // first, here and above.
        if (LiveController()) SendObjectSet(0);
        ZpPlaySound(-1, MID_EVENT_DOOR_SOUND, 1.0f);
        m_State = CLOSING;
    }
    // Subtracted after the test, so at step 1 an open time of 60 keeps the window open for 61
    // frames and the 62nd starts the closing.
    m_OpenTime -= step;
}

void TMidEventWindow::Close(float step) {
    // At 273 units a frame and step 1, 60 frames give 16380, so the doors shut on the 61st.
    const int32_t turn = static_cast<int32_t>(static_cast<float>(MID_EVENT_CLOSE_SPEED) * step);
    m_SecondAngles[1] -= turn;
    m_FirstAngles[1] += turn;
    if (m_SecondAngles[1] <= 0) {
        m_SecondAngles[1] = 0;
        m_FirstAngles[1] = 0;
        // The target is held until the doors are shut. Clearing it lets the next launch bring
        // another fighter, or none.
        m_Target = nullptr;
        m_State = IDLE;
    }
}

void TMidEventWindow::SendObjectSet(int32_t opening) {
    CZp* player = CCharaMgr::GetZpByPlayer(0);
    if (!player) {
        KoPrintWarningOnce(&m_ToldNoPlayer,
                           "TMidEventWindow: no fighter of player 0; the opponent keeps its think patterns\n");
        return;
    }
    // The set is chosen by the character of player 0, the one the opponent faces. When there is
    // none, the controller keeps the set it has.
    if (const SThinkTable* set = CZpCtrlCpu::GetObjectThinkPatternSet(player->GetCharaType(), opening))
        m_Controller->SetThinkSet(set);
}

void TMidEventWindow::PlaceColliders() {
    const struct {
        CCollNode* collider;
        const int32_t* angles;
        const xgVec3* pivot;
    } doors[2] = {{m_FirstCollider, m_FirstAngles, &m_Row.firstPivot},
                  {m_SecondCollider, m_SecondAngles, &m_Row.secondPivot}};
    for (const auto& door : doors) {
        if (!door.collider) continue;
        CCollider::SetAngles(door.collider, door.angles);
        // The pivot is local to the floor, so it goes through the floor's current matrix before it
        // is given to the collider.
        const xgVec3 at = OnShipFloor(*door.pivot);
        CCollider::SetPosition(door.collider, &at);
    }
}

void TMidEventWindow::CheckHits(CCollNode* collider) {
    int32_t count = 0;
    if (!collider || !CCollider::GetHitCount(collider, &count)) return;
    for (int32_t i = 0; i < count; ++i) {
        xgVec3 at{0.0f, 0.0f, 0.0f, 1.0f};
        xgVec3 normal{0.0f, 1.0f, 0.0f, 0.0f};
        CCollider::GetHitPosition(collider, i, &at);
        CCollider::GetHitNormal(collider, i, &normal);
        // The spark is a child of the window and nothing else keeps it. A failed creation costs
        // the spark alone; the sound still plays.
        TMidEventHitEffect::Create(this, TMidEventHitEffect::MatrixAt(at, normal));
        ZpPlaySound(-1, MID_EVENT_HIT_SOUND, 1.0f);
    }
}

void TMidEventWindow::Draw() {
    if (m_State < IDLE) return;
    XgEnv* env = CRenderLayerMgr::Select(RENDER_LAYER_MAIN);
    if (!env) return;
    ApplyStageLighting(RENDER_LAYER_MAIN, kDoorLight, 0.0f, 0.0f, 0.0f);
    const xgMatrix* floor = CBgCtrl::GetBaseMatrix(kShipFloor);
    const struct {
        XgObject* model;
        const int32_t* angles;
        const xgVec3* pivot;
    } doors[2] = {{m_FirstModel, m_FirstAngles, &m_Row.firstPivot},
                  {m_SecondModel, m_SecondAngles, &m_Row.secondPivot}};
    for (const auto& door : doors) {
        // A failed push skips the door together with its pop, which keeps the matrix stack
        // balanced.
        if (!door.model || !xgEnvPushMatrix(env)) continue;
        xgMatrix world;
        // The matrix is moved to the pivot before it is turned, so the door swings on its hinge
        // and not around the floor's origin.
        xgMatrixTranslate(&world, floor, door.pivot);
        xgMatrixRotateXYZ(&world, &world, door.angles[0], door.angles[1], door.angles[2]);
        xgEnvSetMatrix(env, &world);
        xgObjectDraw(door.model);
        xgEnvPopMatrix(env);
    }
}

// ---------------------------------------------------------------------------
// TMidEventHitEffect

TMidEventHitEffect::TMidEventHitEffect(ApTask* parent, const xgMatrix& matrix) : CGameTask(parent), m_Matrix(matrix) {
    CAvpDiamante* holder = CAvpDiamanteCache::Find(MID_EVENT_HIT_BANK, -1);
    // Leaves the track null, which Main, Draw and Finish test for.
    if (!holder) return;
    m_Track = new CEffectTrack();
    if (!m_Track) return;
    m_Track->Start(holder->GetDataBank(), MID_EVENT_HIT_ITEM, nullptr, holder->GetRegistry());
    m_Track->Respawn(-1, 1);
    m_Track->SetMatrix(m_Matrix.m);
}

TMidEventHitEffect::~TMidEventHitEffect() {
    delete m_Track;
    m_Track = nullptr;
}

TMidEventHitEffect* TMidEventHitEffect::Create(ApTask* parent, const xgMatrix& matrix) {
    return GameTaskCreate<TMidEventHitEffect>(parent, matrix);
}

xgMatrix TMidEventHitEffect::MatrixAt(const xgVec3& at, const xgVec3& normal) {
    const xgVec3 up{0.0f, 1.0f, 0.0f, 0.0f};
    xgVec3 to = up;
    const float length = std::sqrt(normal.x * normal.x + normal.y * normal.y + normal.z * normal.z);
    // A normal of zero length keeps the up direction, which avoids a division by zero and leaves
    // the spark unturned.
    if (length > 0.0f) to = xgVec3{normal.x / length, normal.y / length, normal.z / length, 0.0f};
    xgQuat turn;
    QuatFromTo(&turn, &up, &to);
    xgMatrix rotation, m;
    xgQuatToMatrix(&rotation, &turn);
    xgMatrixUnit(&m);
    xgMatrixSetTranslation(&m, &at);
    xgMatrixMultiply(&m, &rotation, &m);
    return m;
}

void TMidEventHitEffect::Main() {
    if (!m_Track) return;
    m_Track->SetMatrix(m_Matrix.m);
    m_Track->Advance(FrameStep());
}

void TMidEventHitEffect::Draw() {
    if (!m_Track || !CRenderLayerMgr::Select(RENDER_LAYER_MAIN)) return;
    m_Track->Draw();
}

void TMidEventHitEffect::Finish() {
    // Without the effect bank there is nothing to wait for.
    if (!m_Track) {
        Kill();
        return;
    }
    if (m_Track->IsFinished()) Kill();
    m_Track->Update();
}

// ---------------------------------------------------------------------------
// TMidEventShip

TMidEventShip::TMidEventShip(ApTask* parent) : CGameTask(parent) {
    CreateWindows();
    PlayScene::SaveVector(MID_EVENT_CAMERA_POINT);
}

TMidEventShip* TMidEventShip::Create(ApTask* parent) { return GameTaskCreate<TMidEventShip>(parent); }

void TMidEventShip::Creator(CCtrlGenerate* playRoot) {
    if (!Create(playRoot)) KoPrintWarning("TMidEventShip: not created (no memory); the ship's windows stay shut\n");
}

void TMidEventShip::CreateWindows() {
    // A window whose memory was refused is tried again next frame.
    for (int32_t i = 0; i < MID_EVENT_WINDOWS; ++i)
        if (!m_Windows[i]) m_Windows[i] = TMidEventWindow::Create(this, i);
}

int32_t TMidEventShip::Level() { return std::clamp(GameLevelGet(), 0, MID_EVENT_LEVELS - 1); }

int32_t TMidEventShip::Launch(int32_t window, const SMidEventLaunch& launch, CZp* target, CZpCtrlMidEvent* controller) {
    TMidEventWindow* w = GetWindow(window);
    // A window that could not be created counts as a refused launch.
    return w ? w->Launch(launch, target, controller) : 0;
}

void TMidEventShip::Main() {
    // Runs before the steps, so a window created late can be launched in the same pass, though it
    // refuses until it has loaded.
    CreateWindows();
    const SMidEventWave& wave = MidEventWave(Level());
    switch (m_Step) {
        case 0:
            // Window 13 refuses while it loads, so this is tried again each frame until it
            // accepts.
            if (Launch(MID_EVENT_START_WINDOW, kStartOpen, nullptr, nullptr)) m_Step = 1;
            break;
        case 1:
            if (PlayScene::GetSubIndex() < 1) break;
            // The result needs no test: step 0 saw this window accept a launch, and a window never
            // returns to LOADING.
            Launch(MID_EVENT_START_WINDOW, kStartClose, nullptr, nullptr);
            m_Step = 2;
            break;
        case 2:
            // The waves wait until the start window has shut, so it is idle and may be drawn like
            // the others.
            if (!m_Windows[MID_EVENT_START_WINDOW] || !m_Windows[MID_EVENT_START_WINDOW]->IsIdle()) break;
            m_WavePause = MidEventRandom(wave.pauseMin, wave.pauseMax);
            m_Step = 3;
            break;
        case 3:
            // Counts frames, not scaled time. A pause of 15 lets 15 calls pass and launches on the
            // 16th.
            if (++m_WaveCounter <= m_WavePause) break;
            m_WaveCounter = 0;
            m_WavePause = MidEventRandom(wave.pauseMin, wave.pauseMax);
            LaunchWave();
            m_Step = 4;
            break;
        case 4:
            // The counter stands still during a wave, so the pause runs from the moment its last
            // window has shut.
            if (IsWaveOver()) m_Step = 3;
            break;
        default:
            break;
    }
}

void TMidEventShip::LaunchWave() {
    const SMidEventWave& wave = MidEventWave(Level());
    // Keeps the loop inside the arrays of the wave log.
    const int32_t n = std::min(wave.windows, MID_EVENT_MAX_WAVE);
    // Picks a launch by its place in the wave, not a window, so one of the n launches carries the
    // opponent whichever window it draws.
    const int32_t carrier = xgRand(static_cast<uint32_t>(n));
    CZp* opponent = CCharaMgr::GetZpByPlayer(1);
    if (!opponent)
        KoPrintWarningOnce(&m_ToldNoOpponent, "TMidEventShip: no fighter of player 1; the windows open empty\n");
    m_WaveMask = 0;
    // Cleared first, so entries past this wave's count do not show the previous wave.
    m_LastWave = SMidEventWaveLog{};
    m_LastWave.count = n;
    m_LastWave.carrier = carrier;
    for (int32_t k = 0; k < n; ++k) {
        // Drawn without regard to earlier picks, so a wave of 12 launches may open fewer than 12
        // windows.
        const int32_t window = xgRand(MID_EVENT_WINDOWS);
        const int32_t opening = MidEventRandom(wave.openingMin, wave.openingMax);
        SMidEventLaunch launch{};
        launch.mode = 0;
        // Turns a duration into a speed: 45 frames give 364 units a frame, 15 give 1092. Zero
        // frames would divide by zero, so the full angle is used and the doors open in one step.
        launch.speed = opening > 0 ? MID_EVENT_OPEN_ANGLE / opening : MID_EVENT_OPEN_ANGLE;
        launch.delay = MidEventRandom(wave.delayMin, wave.delayMax);
        launch.openTime = MidEventRandom(wave.openMin, wave.openMax);
        const bool carries = k == carrier;
        const int32_t accepted =
            Launch(window, launch, carries ? opponent : nullptr, carries ? CZpCtrlMidEvent::GetCurrent() : nullptr);
        // A refused window stays out of the mask, so the end of the wave does not wait for it. The
        // 20 windows fit the 32 bits, and a window drawn twice sets the same bit.
        if (accepted) m_WaveMask |= 1u << window;
        m_LastWave.windows[k] = window;
        m_LastWave.accepted[k] = accepted;
        m_LastWave.launches[k] = launch;
    }
    ++m_Waves;
}

// Looks at the windows in the mask alone. If no launch was accepted the mask is empty and the wave
// is over at once, so the ship goes on to the next pause.
bool TMidEventShip::IsWaveOver() const {
    for (int32_t i = 0; i < MID_EVENT_WINDOWS; ++i) {
        if (!(m_WaveMask & (1u << i))) continue;
        if (m_Windows[i] && !m_Windows[i]->IsIdle()) return false;
    }
    return true;
}
