// Each character kind in whole frames against a fighter across the field:
// placed at its cover, it leans out and fires on a scripted input (the gun on
// the opponent, pulls at set frames); the shots it fires per pull follow its
// weapon kind, each with its kind's shot sound. CZp09 changes its weapon
// over three bouts from the link block's records.
#include <functional>

#include "game/app_math.h"
#include "game/fighter/zp_sound.h"
#include "game/render/camera_mgr.h"
#include "game/render/render_layer_mgr.h"
#include "game/state/game_state.h"
#include "game/state/player_status.h"
#include "graphics/xg_camera.h"
#include "tests/game/fighter/zp_kinds_fixture.h"

namespace {

// A kind whose input record a script fills (the controller would copy it).
struct ScriptedInput {
    SNetInput input{};
};
template <class Kind>
class ScriptedKind : public Kind {
public:
    ScriptedKind(ApTask* parent, const SZpParticipant& p, ScriptedInput* source) : Kind(parent, p), m_Source(source) {}
    void CopyInput() override { *this->GetInputRecord() = m_Source->input; }

private:
    ScriptedInput* m_Source;
};

constexpr int32_t kAutoInterval = 6, kBurstInterval = 4;
constexpr int32_t kPullEvery = 40, kHold = 3 * kAutoInterval;

class KindDuelTest : public KindsTest {
protected:
    void SetUp() override {
        KindsTest::SetUp();
        CCameraMgr::Create();
        XgCamera* camera = CCameraMgr::GetCamera(RENDER_LAYER_MAIN);
        const xgVec3 eye{0.0f, 6.0f, -30.0f, 1.0f}, target{0.0f, 3.0f, 60.0f, 1.0f};
        xgCameraSetPositionTarget(camera, &eye, &target);
        PlayerStatus::SetLife(0, 999);
        PlayerStatus::SetLife(1, 999);
        Cover(1, 13, P(0, 0, 10), P(0, 0, 0));
        for (int32_t type : {0, 8}) LoadKind(type);
    }
    void SetCsd() override {
        table.SetInt(0, CSD_WEAPON1_INTERVAL, kAutoInterval);
        table.SetInt(0, CSD_WEAPON3_INTERVAL, kBurstInterval);
        table.SetInt(0, CSD_WEAPON5_INTERVAL, kBurstInterval);
        table.SetInt(0, CSD_MAGAZINE, 99);
        for (int32_t record : {19, 20, 21}) table.SetInt(record, CSD_MAGAZINE, 99);
        table.SetFloat(0, CSD_APPEAR_SPEED, 1.0f);
        table.SetFloat(0, CSD_HIDE_SPEED, 1.0f);
    }
    void TearDown() override {
        delete system;  // the fighters before the camera
        system = nullptr;
        CCameraMgr::Destroy();
        KindsTest::TearDown();
    }
    CZp* MakeScripted(int32_t type) {
        const SZpParticipant p = KindParticipant(type);
        switch (type) {
            case 0:
                return GameTaskCreate<ScriptedKind<CZp01>>(CCharaMgr::GetRootTask(), p, &script);
            case 1:
                return GameTaskCreate<ScriptedKind<CZp02>>(CCharaMgr::GetRootTask(), p, &script);
            case 2:
                return GameTaskCreate<ScriptedKind<CZp03>>(CCharaMgr::GetRootTask(), p, &script);
            case 3:
                return GameTaskCreate<ScriptedKind<CZp04>>(CCharaMgr::GetRootTask(), p, &script);
            case 4:
                return GameTaskCreate<ScriptedKind<CZp05>>(CCharaMgr::GetRootTask(), p, &script);
            case 5:
                return GameTaskCreate<ScriptedKind<CZp06>>(CCharaMgr::GetRootTask(), p, &script);
            case 6:
                return GameTaskCreate<ScriptedKind<CZp07>>(CCharaMgr::GetRootTask(), p, &script);
            case 7:
                return GameTaskCreate<ScriptedKind<CZp09>>(CCharaMgr::GetRootTask(), p, &script);
            case 8:
                return GameTaskCreate<ScriptedKind<CZp12>>(CCharaMgr::GetRootTask(), p, &script);
            default:
                return GameTaskCreate<ScriptedKind<CZp08>>(CCharaMgr::GetRootTask(), p, &script);
        }
    }
    // The kind at cover 1 (base start) and its opponent, a CZp12 of the
    // other side standing 60 units across.
    CZp* Duel(int32_t type) {
        LoadKind(type);
        CZp* zp = MakeScripted(type);
        zp->Init();
        zp->Restart(SZpRestart{12, 1, 2, 0, 0});
        zp->SetControlEnable(1);
        zp->SetAmmo(99);
        zp->RequestAction(7);
        if (!opponent) {
            opponent = MakeKind(KindParticipant(8, 0, 1, 1), 0.0f, 60.0f);
            opponent->SetControlEnable(1);
        }
        TakePrinted();
        return zp;
    }
    // Frames with the gun on the opponent's head, a pull every kPullEvery
    // frames from frame 40 on, held kHold frames; the shot sounds of `zp`.
    int32_t Play(CZp* zp, int32_t frames) {
        SoundRecorder recorder;
        SoundRecorder::Calls().clear();
        for (int32_t f = 0; f < frames; ++f) {
            SNetInput in{};
            xgVec3 head{0, 0, 0, 1};
            opponent->GetPointPosition(&head, 2);
            const float q[4] = {head.x, head.y, head.z, 1.0f};
            int32_t x = 0, y = 0;
            if (AppProjectToScreen(&x, &y, CCameraMgr::GetCamera(RENDER_LAYER_MAIN), q)) {
                in.x = int16_t(x), in.y = int16_t(y), in.onScreen = 1;
            }
            const int32_t phase = f % kPullEvery;
            in.trigger = f >= 40 && phase == 0;
            in.triggerHeld = f >= 40 && phase < kHold;
            script.input = in;
            NextFrame();
            stepper.Step(1);
        }
        int32_t shots = 0;
        for (const ZpSoundCall& c : SoundRecorder::Calls()) shots += c.id == zp->GetSeId(2) ? 1 : 0;
        return shots;
    }

    ScriptedInput script;
    CZp* opponent = nullptr;
};

TEST_F(KindDuelTest, EachKindFiresItsWeaponKindsShotsPerPull) {
    struct Case {
        int32_t type;
        int32_t perPull;  // shots of one pull held kHold frames
    };
    const Case cases[] = {{0, 1}, {1, 1}, {2, 1}, {3, kHold / kAutoInterval}, {4, 2}, {5, 1}, {6, 1},
                          {7, 3}, {8, 1}, {9, 1}};
    constexpr int32_t kPulls = 3;
    // Outside a match CZp09 keeps its burst of three.
    GameState::SetByte(SHARED_PLAY_KIND, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(ZpKindData(c.type)->name);
        CZp* zp = Duel(c.type);
        const int32_t shots = Play(zp, 40 + kPulls * kPullEvery);
        EXPECT_EQ(shots, kPulls * c.perPull);
        EXPECT_EQ(zp->GetAmmo(), 99 - shots);
        zp->Kill();
        stepper.Step();
    }
}

TEST_F(KindDuelTest, CZp09ChangesItsWeaponOverThreeBouts) {
    CZp09::ResetRememberedOrders();
    GameState::SetByte(SHARED_PLAY_KIND, 1);
    GameState::SetWord(SHARED_RANDOM, 0);  // bouts 1, 2, 3: weapon kinds 2, 5, 0
    CZp* zp = Duel(7);
    const int32_t perPull[3] = {1, 3, 1};
    const int32_t weapons[3] = {2, 5, 0};
    for (int32_t bout = 1; bout <= 3; ++bout) {
        SCOPED_TRACE(bout);
        GameState::SetByte(SHARED_ROUND, bout);
        zp->Restart(SZpRestart{12, 1, 2, 0, 0});
        zp->SetControlEnable(1);
        zp->SetAmmo(99);
        zp->RequestAction(7);
        EXPECT_EQ(zp->GetWeaponKind(), weapons[bout - 1]);
        EXPECT_EQ(Play(zp, 40 + 2 * kPullEvery), 2 * perPull[bout - 1]);
    }
    CZp09::ResetRememberedOrders();
}

}  // namespace
