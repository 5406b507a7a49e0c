#pragma once

#include <cstdint>
#include <vector>

#include "game/bank/data_bank.h"
#include "game/bank/job_que.h"
#include "game/collision/coll_body.h"
#include "game/collision/coll_shot.h"
#include "graphics/xg_handle.h"
#include "tests/game/fighter/fighter_kind_fixture.h"
#include "tests/support/fighter_kit.h"
#include "tools/bank_writer.h"
#include "tools/sample_chara.h"
#include "tools/zp_hit_shape_writer.h"

// The kind stand-in for the action states' check and loop handlers: the
// tests play in the start handlers' part (motions, timers) and in what the
// last ground step left (grounded, wall contact). The action states' own
// start and end handlers run only while playsEntries is set.
class StateZp : public KindZp {
public:
    using KindZp::KindZp;
    void StateStart(int32_t group) override {
        if (playsEntries || group >= kNoteNone) CZp::StateStart(group);
    }
    void StateEnd(int32_t group) override {
        if (playsEntries || group >= kNoteNone) CZp::StateEnd(group);
    }
    bool playsEntries = false;
    void SetContacts(int32_t grounded, int32_t wall) {
        m_Grounded = grounded;
        m_WallContact = wall;
    }
    void SetKnockType(int32_t type) { m_KnockBack.type = type; }
    void SetStateTimer(float t) { m_StateTimer = t; }
    void SetAimingFlag(int32_t value) { m_Aiming = value; }
    void AddQueuedMotion(const SMotionRef& ref) { m_MotionQueue.Add(ref); }
    // The action requested in the air away from walls; the next frame
    // installs its first state.
    void Act(int32_t action) {
        SetContacts(0, 0);
        RequestAction(action);
    }
    // The action's first state installed and left for the second.
    void ActAndAdvance(int32_t action) {
        Act(action);
        m_ActionMachine.Update();
        m_ActionMachine.Advance();
    }
    const char* Next() const { return m_ActionMachine.GetQueued(1).name; }
    // The jump-back record, when set, in place of the table's.
    const SZpMotionPhases* GetCounterMotion() override { return jumpBack ? jumpBack : CZp::GetCounterMotion(); }
    const SZpMotionPhases* jumpBack = nullptr;
};

// Fighters of the kind stand-in on the sample character model (its banks
// loaded from memory) with hit bodies of the shape-list writer: bank
// kHitBank holds the gun-hit, attack-hit and body lists (items 0 to 2) that
// a derived fixture sets in hitLists (and any extra motions of chosen
// lengths in extraMotionLengths) before this SetUp runs. Bone 0 is the
// body (part 3), bone 1 the head (part 2). The shot and body worlds start
// empty.
class ModelFighterTest : public KindTest {
protected:
    static constexpr int32_t kHitBank = testkit::kSampleHitBank;

    static ToolHitShape Ball(int32_t bone, float radius) { return testkit::SampleFighterBanks::Ball(bone, radius); }

    void SetUp() override {
        KindTest::SetUp();
        if (!xgGetObjectManager()) {
            ASSERT_EQ(xgCreateObjectManager(nullptr), 1);
            m_OwnManager = true;
        }
        CJobQue::Create();
        CDataBank::Create();
        CCollShot::OnDestroy();
        CCollBody::Clear();
        testkit::SampleFighterBanks banks;
        banks.defaultMotions = defaultMotions;
        banks.extraMotionLengths = extraMotionLengths;
        for (int i = 0; i < 3; ++i) banks.hitLists[i] = hitLists[i];
        banks.figureBanks = sampleFigureBanks;
        ASSERT_TRUE(testkit::LoadSampleFighterBanks(banks, "ModelFighterTest"));
        testkit::SetSampleFighterParam(&param);
        TakePrinted();
    }
    void TearDown() override {
        delete system;  // the fighters leave the worlds with their hit bodies
        system = nullptr;
        CCollBody::Clear();
        CDataBank::ReleaseAll();
        CJobQue::Destroy();
        CDataBank::Destroy();
        if (m_OwnManager) {
            for (int i = 0; i < 4; ++i) xgObjectManagerFrame();
            xgObjectManagerDestroy();
        }
        KindTest::TearDown();
    }
    void LoadFromMemory(int32_t id, const ToolBankWriter& bank) {
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(bank.Build(&bytes));
        ASSERT_EQ(CDataBank::LoadFromMemory(id, bytes.data(), bytes.size()), 1) << id;
        CDataBank::Request("ModelFighterTest", id);
    }
    // A fighter of the sample model standing at (x, 0, z); its hit body is
    // on its bones after its first frame.
    template <class Zp = KindZp>
    Zp* MakeModelZp(int32_t player, int32_t side, float x, float z, int32_t controllerType = 2) {
        const SCharaModelDesc d = testkit::SampleFighterDesc();
        SZpParticipant p = Participant(player, side, side + 1);
        p.controllerType = controllerType;
        Zp* zp = GameTaskCreate<Zp>(CCharaMgr::GetRootTask(), p, d, &param);
        zp->probeTable = SampleFigureProbes();
        zp->Init();
        zp->Restart(SZpRestart{12, 0, 2, 0, 0});
        const xgVec3 at{x, 0.0f, z, 1.0f};
        zp->SetPosition(&at);
        return zp;
    }

    // Still motions of bank 160 from SAMPLE_MOTION_EXTRA on, by length (after
    // SAMPLE_DEFAULT_MOTION_LAST with the default motions).
    std::vector<float> extraMotionLengths;
    // Bank 160 with the motions of the default parameter tables.
    bool defaultMotions = false;
    // Clear: banks SAMPLE_FIGHTER_BANK and kHitBank stay free for the
    // character kinds' own banks.
    bool sampleFigureBanks = true;
    // Gun-hit, attack-hit and body lists of the hit bank.
    std::vector<ToolHitShape> hitLists[3] = {{Ball(0, 0.45f), Ball(1, 0.3f)}, {}, {}};

private:
    bool m_OwnManager = false;
};
