// Fighter controllers: the input record through the link block, the
// factory by controller type, the think parameter, the base controller's aim
// and sight, the gun, link and random controllers.
#include <cstring>
#include <typeinfo>

#include "framework/ko_heap.h"
#include "game/app_frame_timer.h"
#include "game/collision/coll_stage.h"
#include "game/fighter/cpu_ctrl.h"
#include "game/fighter/zp_ctrl.h"
#include "game/flow/mid_event_ctrl.h"
#include "game/flow/practice_ctrl.h"
#include "game/fighter/zp_ctrl_stage.h"
#include "game/flow/tutorial_ctrl.h"
#include "game/render/camera_mgr.h"
#include "game/render/render_layer_mgr.h"
#include "game/screens/advts_demo_ctrl.h"
#include "graphics/xg_camera.h"
#include "graphics/xg_object.h"
#include "tools/coll_mesh_writer.h"
#include "game/machine/system_io.h"
#include "graphics/xg_math.h"
#include "tests/game/fighter/fighter_fixture.h"

namespace {

// A fighter whose controller is made by the real set-up and whose fading
// the test controls.
class CtrlZp : public CZp {
public:
    using CZp::CZp;
    // The sight test switches this flag by hand, so a faded opponent can be staged without running
    // a real fade.
    bool HasFading() override { return fading; }
    // Writes the alpha directly, so a test can put it exactly on a limit value.
    void SetAlpha(float alpha) { m_Alpha = alpha; }
    bool fading = false;
};

class ZpCtrlTest : public FighterTest {
protected:
    // Init sets up the controller from p.controllerType, so GetController can be used as soon as
    // this returns. The slot is side + 1, which keeps fighters of different sides in different
    // slots: side 0 gets slot 1, side 2 gets slot 3. The fighter is a task under the character
    // manager's root, so tests end it with Kill and a step, not with delete.
    CtrlZp* MakeCtrlZp(int32_t type, int32_t player, int32_t side) {
        SZpParticipant p = Participant(player, side, side + 1);
        p.controllerType = type;
        const SCharaModelDesc noModel{};
        CtrlZp* zp = GameTaskCreate<CtrlZp>(CCharaMgr::GetRootTask(), p, noModel, nullptr);
        zp->Init();
        return zp;
    }
    static void PlaceAt(CZp* zp, float x, float y, float z) {
        const xgVec3 at{x, y, z, 1.0f};
        zp->SetPosition(&at);
    }
};

// Every byte of a player's link record reaches the fighter's controller at
// its offset; the record of player 0's gun is published as link record 0.
TEST_F(ZpCtrlTest, TheInputRecordTravelsByteForByte) {
    uint8_t bytes[20];
    // The pattern runs from 0x11 to 0x20 without a repeat, so two swapped fields cannot pass.
    // Every value is below 0x80, so the signed reads further down stay positive.
    for (int i = 0; i < 16; ++i) bytes[i] = uint8_t(0x11 + i);
    const float step = 1.5f;
    // The frame step fills the last four of the 20 bytes, as a float rather than part of the
    // pattern.
    std::memcpy(bytes + 16, &step, 4);
    ASSERT_EQ(CNetLinkData::WriteInputBytes(bytes, 0, 20, 0), 1);
    CtrlZp* zp = MakeCtrlZp(0, 0, 0);
    CZpCtrl* ctrl = zp->GetController();
    ctrl->Update();
    const SZpInput* in = ctrl->GetInput();
    struct Field {
        const char* name;
        int32_t value;
        int32_t offset;
    };
    // The offsets are written out by hand instead of taken with offsetof, so a field moved in
    // SZpInput fails here.
    const Field fields[] = {
        {"x", in->x, 0},
        {"y", in->y, 2},
        {"onScreen", in->onScreen, 4},
        {"trigger", in->trigger, 5},
        {"triggerHeld", in->triggerHeld, 6},
        {"reserved", in->unused, 7},
        {"pedalRight", in->pedalRight, 8},
        {"pedalRightHeld", in->pedalRightHeld, 9},
        {"pedalLeft", in->pedalLeft, 10},
        {"pedalLeftHeld", in->pedalLeftHeld, 11},
        {"start", in->start, 12},
        {"pad", in->special1, 13},
        {"special", in->special2, 14},
        {"specialHeld", in->special2Held, 15},
    };
    for (const Field& f : fields) {
        const bool wide = f.offset < 4;
        // The first two fields are 16 bits wide with the low byte first: x is built from 0x11 and
        // 0x12 and must read 0x1211. The other fields are single signed bytes.
        const int32_t expected = wide ? int16_t(bytes[f.offset] | bytes[f.offset + 1] << 8) : int8_t(bytes[f.offset]);
        EXPECT_EQ(f.value, expected) << f.name;
    }
    EXPECT_FLOAT_EQ(in->frameStep, 1.5f);
    // The fighter's own copy, through its input step.
    zp->SetControlEnable(1);
    // Prepare is the step that brings the controller's record into the fighter, here with control
    // enabled just before.
    zp->Prepare();
    EXPECT_EQ(std::memcmp(zp->GetInputRecord(), bytes, 16), 0);
    // Published for the other cabinet, stamped with the measured delta.
    const SNetInput& sent = CNetLinkData::Get()->outgoing[0];
    // Only the 16 pattern bytes must match. The step behind them is replaced on publishing, so it
    // is not the 1.5 that came in.
    EXPECT_EQ(std::memcmp(&sent, bytes, 16), 0);
    EXPECT_FLOAT_EQ(sent.frameStep, AppGetMeasuredFrameDelta());
}

TEST_F(ZpCtrlTest, FactoryRows) {
    struct Row {
        int32_t type;
        // A reference can be kept here because type_info objects live until the program ends.
        const std::type_info& kind;
        int32_t index;  // gun or record index where the kind has one
    };
    const Row rows[] = {
        {0, typeid(CZpCtrlGun), 0},     {1, typeid(CZpCtrlGun), 1},   {2, typeid(CZpCtrl), -1},
        {3, typeid(CZpCtrlRandom), -1}, {18, typeid(CZpCtrlLink), 0}, {19, typeid(CZpCtrlLink), 1},
        {21, typeid(CZpCtrl), -1},      {-1, typeid(CZpCtrl), -1},    {4, typeid(CZpCtrlCpu), -1},
        {9, typeid(CZpCtrlCpuEx), -1},
        // The tutorial director's controller.
        {12, typeid(CZpCtrlTutorial), -1},
        // The stage guns: gun 0 of player slot 0.
        {5, typeid(CZpCtrlStage), 0},   {6, typeid(CZpCtrlStage), 0}, {7, typeid(CZpCtrlStage), 0},
        {8, typeid(CZpCtrlStage), 0},   {10, typeid(CZpCtrlStage), 0}, {13, typeid(CZpCtrlStage), 0},
        {14, typeid(CZpCtrlStage), 0},  {17, typeid(CZpCtrlStage), 0}, {20, typeid(CZpCtrlStage), 0},
        // The mid-stage ship's opponent.
        {11, typeid(CZpCtrlMidEvent), -1},
        // The practice course's opponent.
        {16, typeid(CZpCtrlPractice), -1},
        // The explanation demo's controller.
        {15, typeid(TAdvtsDemoController), -1},
    };
    TestZp* owner = MakeZp();
    for (const Row& r : rows) {
        SCOPED_TRACE(r.type);
        CZpCtrl* ctrl = CZpCtrl::Create(owner, r.type);
        ASSERT_NE(ctrl, nullptr);
        // typeid compares the exact class, so a controller derived from the expected one fails the
        // row, which a dynamic_cast would let through.
        EXPECT_EQ(typeid(*ctrl), r.kind);
        // The index is compared only where one of the two casts succeeds; the -1 of the other rows
        // is just a filler.
        if (auto* gun = dynamic_cast<CZpCtrlGun*>(ctrl)) {
            EXPECT_EQ(gun->GetGun(), r.index);
        }
        if (auto* link = dynamic_cast<CZpCtrlLink*>(ctrl)) {
            EXPECT_EQ(link->GetRecord(), r.index);
        }
        EXPECT_EQ(ctrl->GetOwner(), owner);
        // The caller owns what Create returns. One owner serves all the rows.
        delete ctrl;
    }
}

TEST_F(ZpCtrlTest, ThinkParameter) {
    struct Row {
        int32_t type, scene, linked;
        SZpCpuParam expected;
    };
    // Without the link the scene number passes through unchanged and the type picks the mode: 2
    // for type 4, 0 for type 9, 1 for types 11, 15 and 16. With the link the scene becomes -1;
    // type 4 then drops from mode 2 to 0, while type 16 keeps its 1.
    const Row rows[] = {
        {4, 15, 0, {15, 2}},  {4, 125, 0, {125, 2}}, {9, 16, 0, {16, 0}}, {11, 16, 0, {16, 1}}, {15, 3, 0, {3, 1}},
        {16, 26, 0, {26, 1}}, {4, 103, 0, {103, 2}}, {4, 15, 1, {-1, 0}}, {16, 15, 1, {-1, 1}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.type << " scene " << r.scene << " linked " << r.linked);
        PlayScene::Start(r.scene);
        const uint8_t flag = uint8_t(r.linked);
        // The flag is written for unlinked rows too, so that no row depends on what an earlier one
        // left in the shared block.
        ASSERT_EQ(CNetLinkData::WriteShared(&flag, 2, 1, 0), 1);
        const SZpCpuParam p = CZpCtrl::MakeCpuParam(r.type);
        EXPECT_EQ(p.sceneIndex, r.expected.sceneIndex);
        EXPECT_EQ(p.thinkMode, r.expected.thinkMode);
    }
}

// The base controller feeds zeros and still aims: side 1 at the side-0
// fighter, side 3 at the default point, which it always sees.
TEST_F(ZpCtrlTest, BaseControllerAimsAndSees) {
    // Type 2 gives the base controller, so neither fighter reads a gun or a link record.
    CtrlZp* target = MakeCtrlZp(2, 0, 0);
    CtrlZp* shooter = MakeCtrlZp(2, 1, 1);
    PlaceAt(target, 0, 0, 10);
    PlaceAt(shooter, 0, 0, 0);
    CZpCtrl* ctrl = shooter->GetController();
    // The second pass checks the previous record after a full update has already gone before it.
    for (int frame = 0; frame < 2; ++frame) {
        ctrl->Update();
        const SZpInput zero{};
        EXPECT_EQ(std::memcmp(ctrl->GetInput(), &zero, sizeof zero), 0);
        EXPECT_EQ(std::memcmp(ctrl->GetPreviousInput(), &zero, sizeof zero), 0);
    }
    EXPECT_FLOAT_EQ(ctrl->GetTarget()->z, 10.0f);
    // A full turn is 0x10000, so the mask keeps one turn and lets whole turns in either direction
    // count as 0. A quarter turn is then 0x4000.
    EXPECT_EQ(ctrl->GetAimAngles()[0] & 0xFFFF, 0);  // straight ahead along +z
    PlaceAt(target, 10, 0, 0);
    ctrl->Update();
    EXPECT_EQ(ctrl->GetAimAngles()[0] & 0xFFFF, 0x4000);  // a quarter turn to +x
    EXPECT_EQ(ctrl->GetAimAngles()[2], 0);
    EXPECT_EQ(ctrl->IsTargetVisible(), 1);

    // Faded down to its minimum the opponent cannot be seen.
    target->fading = true;
    // The alpha is set exactly to the record's minimum, so the limit itself already hides the
    // opponent.
    target->SetAlpha(CsdFloat(target->GetCsdRecord(), CSD_MIN_ALPHA));
    ctrl->Update();
    EXPECT_EQ(ctrl->IsTargetVisible(), 0);
    // The fading flag stays set here: fading alone does not hide the opponent, the alpha must be
    // down as well.
    target->SetAlpha(1.0f);
    ctrl->Update();
    EXPECT_EQ(ctrl->IsTargetVisible(), 1);

    const xgVec3 point{3, 4, 5, 1};
    CCharaMgr::SetDefaultTarget(&point);
    CtrlZp* outsider = MakeCtrlZp(2, 2, 2);
    // Built by hand because MakeCtrlZp would put side 3 in slot 4; here it gets slot 3.
    SZpParticipant p = Participant(2, 3, 3);
    p.controllerType = 2;
    const SCharaModelDesc noModel{};
    CtrlZp* side3 = GameTaskCreate<CtrlZp>(CCharaMgr::GetRootTask(), p, noModel, nullptr);
    side3->Init();
    side3->GetController()->Update();
    EXPECT_FLOAT_EQ(side3->GetController()->GetTarget()->x, 3.0f);
    EXPECT_FLOAT_EQ(side3->GetController()->GetTarget()->z, 5.0f);
    EXPECT_EQ(side3->GetController()->IsTargetVisible(), 1);
    // Side 2 looks at side 0 like side 1; a reset clears it all.
    outsider->GetController()->Update();
    // The side-0 target was last moved to (10, 0, 0), so x is the coordinate that tells it from
    // both the default point (x = 3) and a cleared target (x = 0).
    EXPECT_FLOAT_EQ(outsider->GetController()->GetTarget()->x, 10.0f);
    outsider->GetController()->Reset();
    EXPECT_FLOAT_EQ(outsider->GetController()->GetTarget()->x, 0.0f);
    EXPECT_EQ(outsider->GetController()->IsTargetVisible(), 0);
}

// The sight line runs from the main camera's eye to the opponent against
// stage group 16: only the nearest shape there counts, and only its tag 16
// blocks.
TEST_F(ZpCtrlTest, StageShapesTaggedSixteenBlockTheSight) {
    // Remembers whether the object manager was made here, so that the end of the test does not
    // destroy one that was already there.
    bool ownManager = false;
    if (!xgGetObjectManager()) {
        ASSERT_EQ(xgCreateObjectManager(nullptr), 1);
        ownManager = true;
    }
    CCameraMgr::Create();
    // The eye is behind the shooter and one unit up, at z = -5, while the opponent stands at z =
    // 10. Both boxes lie between them and reach 5 units to each side, so the line cannot pass
    // beside them.
    const xgVec3 eye{0, 1, -5, 1}, look{0, 0, 10, 1};
    xgCameraSetPositionTarget(CCameraMgr::GetCamera(RENDER_LAYER_MAIN), &eye, &look);
    // Shapes left registered from before would also count as walls, even in the row that has none.
    CCollStage::ClearAll();
    // Closed boxes across the sight line, their near faces at z = 4 and 2.
    const std::vector<uint8_t> nearBytes = ToolWriteCollMesh(ToolCollMeshBox({-5, -5, 2}, {5, 5, 3}));
    const std::vector<uint8_t> farBytes = ToolWriteCollMesh(ToolCollMeshBox({-5, -5, 4}, {5, 5, 5}));
    // The shapes are made on these heap copies, and the same two blocks serve all rows, so they
    // are freed only after the last row has been cleared.
    void* nearBlock = KoHeapAlloc(nearBytes.size(), 0);
    void* farBlock = KoHeapAlloc(farBytes.size(), 0);
    std::memcpy(nearBlock, nearBytes.data(), nearBytes.size());
    std::memcpy(farBlock, farBytes.data(), farBytes.size());
    CtrlZp* target = MakeCtrlZp(2, 0, 0);
    CtrlZp* shooter = MakeCtrlZp(2, 1, 1);
    PlaceAt(target, 0, 0, 10);
    PlaceAt(shooter, 0, 0, 0);
    struct Wall {
        bool near;
        uint32_t group;
        int32_t tag;
    };
    // In both rows with two walls the far one is registered first. A check that took the first
    // registered shape instead of the nearest would get the opposite result in both.
    struct Row {
        std::vector<Wall> walls;
        int32_t visible;
    } rows[] = {
        {{}, 1},
        {{{false, 16, 16}}, 0},
        {{{false, 16, 7}}, 1},
        {{{false, 1, 16}}, 1},                  // another group does not count
        {{{false, 16, 16}, {true, 16, 7}}, 1},  // the nearest shape decides
        {{{false, 16, 7}, {true, 16, 16}}, 0},
    };
    for (const Row& row : rows) {
        for (const Wall& w : row.walls) {
            CCollStageShape* shape = w.near
                                         ? CCollStageShape::Create(static_cast<SCollMesh*>(nearBlock), nearBytes.size())
                                         : CCollStageShape::Create(static_cast<SCollMesh*>(farBlock), farBytes.size());
            ASSERT_NE(shape, nullptr);
            CCollStageShape::SetTag(shape, w.tag);
            CCollStage::Register(w.group, shape);
        }
        shooter->GetController()->Update();
        EXPECT_EQ(shooter->GetController()->IsTargetVisible(), row.visible) << row.walls.size();
        // Removes this row's walls before the next row adds its own.
        CCollStage::ClearAll();
    }
    target->Kill();
    shooter->Kill();
    // Kill only marks the fighters; this step lets the task system remove them before the meshes
    // and the camera go.
    stepper.Step(1);
    KoHeapFree(nearBlock, 0);
    KoHeapFree(farBlock, 0);
    CCameraMgr::Destroy();
    if (ownManager) {
        for (int i = 0; i < 4; ++i) xgObjectManagerFrame();
        xgObjectManagerDestroy();
    }
}

TEST_F(ZpCtrlTest, GunsPublishOnlyForPlayerZero) {
    struct Row {
        int32_t type, player;
        bool published;
    };
    // The player decides, not the gun: gun 0 publishes for player 0 but not for player 2.
    const Row rows[] = {{0, 0, true}, {1, 1, false}, {0, 2, false}};
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << "gun " << r.type << " player " << r.player);
        // The first row leaves 100 in outgoing[0]. It must be gone before the later rows can
        // expect 0 there.
        ASSERT_EQ(CNetLinkData::ClearRemote(), 1);
        SNetInput record{};
        // The value names the gun, 100 for gun 0 and 101 for gun 1, so reading the wrong gun's
        // record shows.
        record.x = int16_t(100 + r.type);
        record.trigger = 1;
        ASSERT_EQ(CNetLinkData::WriteInput(&record, r.type), 1);
        CtrlZp* zp = MakeCtrlZp(r.type, r.player, r.player);
        zp->GetController()->Update();
        EXPECT_EQ(zp->GetController()->GetInput()->x, 100 + r.type);
        EXPECT_EQ(CNetLinkData::Get()->outgoing[0].x, r.published ? 100 + r.type : 0);
        zp->Kill();
        stepper.Step(1);
    }
}

TEST_F(ZpCtrlTest, LinkControllersReplayTheirRecord) {
    for (int32_t record = 0; record < 2; ++record) {
        // The records are filled directly in the queue, with x = 7 and x = 8 so that the two
        // controllers cannot be mixed up unnoticed.
        CNetLinkData::Get()->queued[record].x = int16_t(7 + record);
        CNetLinkData::Get()->queued[record].pedalLeft = 1;
    }
    CtrlZp* first = MakeCtrlZp(18, 1, 1);
    CtrlZp* second = MakeCtrlZp(19, 2, 2);
    first->GetController()->Update();
    second->GetController()->Update();
    EXPECT_EQ(first->GetController()->GetInput()->x, 7);
    EXPECT_EQ(second->GetController()->GetInput()->x, 8);
    EXPECT_EQ(second->GetController()->GetInput()->pedalLeft, 1);
}

// Gun 0 asks for the recoil output; gun 1 and the base have none to give.
TEST_F(ZpCtrlTest, RecoilGoesThroughGunZeroOnly) {
    CSystemIo::Create();
    CtrlZp* gun0 = MakeCtrlZp(0, 0, 0);
    CtrlZp* gun1 = MakeCtrlZp(1, 1, 1);
    // Gun 1 goes first, while the output bit is still clear; after gun 0 has set it, the check for
    // gun 1 would prove nothing. Both calls return 1, so only the output word tells them apart.
    EXPECT_EQ(gun1->GetController()->DeliverRecoil(), 1);
    EXPECT_EQ(CSystemIo::GetOutputWord() & SYSTEM_IO_GUN_KNOCK, 0u);
    EXPECT_EQ(gun0->GetController()->DeliverRecoil(), 1);  // no pulse is running
    EXPECT_EQ(CSystemIo::GetOutputWord() & SYSTEM_IO_GUN_KNOCK, SYSTEM_IO_GUN_KNOCK);
    // A pending shot stays pending until the controller has delivered it.
    gun1->SetShotFired();
    // Main delivers the recoil, and the 1 it gets back is what lets the shot flag drop.
    gun1->Main();
    EXPECT_EQ(gun1->IsShotFired(), 0);
    CSystemIo::Destroy();
}

TEST_F(ZpCtrlTest, RandomDodgerUsesOnePedalPair) {
    // A fixed seed makes the counts below repeatable. The returned value packs the old state,
    // first word in the low 32 bits and second in the high ones.
    const uint64_t saved = xgSetRandfState(12345u, 0u);
    CtrlZp* zp = MakeCtrlZp(3, 1, 1);
    CZpCtrl* ctrl = zp->GetController();
    int right = 0, left = 0;
    constexpr int kFrames = 4000;
    for (int frame = 0; frame < kFrames; ++frame) {
        ctrl->Update();
        const SZpInput* in = ctrl->GetInput();
        EXPECT_EQ(in->pedalRight, in->pedalRightHeld);
        EXPECT_EQ(in->pedalLeft, in->pedalLeftHeld);
        EXPECT_FALSE(in->pedalRight && in->pedalLeft);
        // The OR of the fields is 0 only if every one of them is 0, so this one check covers
        // position, screen flag and trigger.
        EXPECT_EQ(in->x | in->y | in->onScreen | in->trigger | in->triggerHeld, 0);
        right += in->pedalRight;
        left += in->pedalLeft;
    }
    // Over 4000 frames each pedal should be down in about 400, give or take 100.
    EXPECT_NEAR(right, kFrames / 10, kFrames / 40);
    EXPECT_NEAR(left, kFrames / 10, kFrames / 40);
    // Puts the generator back for the tests that follow. The checks above are EXPECTs, which do
    // not leave the test early, so a failing one still gets here.
    xgSetRandfState(uint32_t(saved), uint32_t(saved >> 32));
}

}  // namespace
