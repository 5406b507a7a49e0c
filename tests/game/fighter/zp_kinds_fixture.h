#pragma once

#include <map>
#include <vector>

#include "game/effect/avp_diamante.h"
#include "game/effect/effect_obj.h"
#include "game/fighter/zp_kinds.h"
#include "game/model/model_tasks.h"
#include "tests/game/effect/effect_fixture.h"
#include "tests/game/fighter/cover_state_fixture.h"
#include "tools/sample_banks.h"
#include "tools/sample_chara.h"

// What a test sets on a fighter of any kind directly, as the frame's steps
// would have left it: the action state installed at once, the firing hold,
// the hit point and a body part's wound level.
struct KindAccess : CZp {
    static void Enter(CZp* zp, int32_t id) {
        Machine& machine = zp->*(&KindAccess::m_ActionMachine);
        machine.Request(StateRecord(id));
        machine.Update();
    }
    static void SetFiringHold(CZp* zp, int32_t value) { zp->*(&KindAccess::m_Aiming) = value; }
    static void SetHit(CZp* zp, const xgVec3& point) { zp->*(&KindAccess::m_HitPosition) = point; }
    static void SetWound(CZp* zp, int32_t part, int32_t level) { (zp->*(&KindAccess::m_WoundLevel))[part] = level; }
};

// The kinds' own banks (with their effects), model banks and face banks of
// the sample tree (tools/sample_banks, models without GL buffers), built
// once per process.
inline const std::vector<uint8_t>& SampleKindBankBytes(int32_t id) {
    static std::map<int32_t, std::vector<uint8_t>> built;
    std::vector<uint8_t>& bytes = built[id];
    if (bytes.empty()) {
        ToolBankWriter bank;
        if (ToolSampleBank(id, &bank, false)) bank.Build(&bytes);
    }
    return bytes;
}

// The banks of character type `type`: own bank, both model and face banks.
inline std::vector<int32_t> KindBankIds(int32_t type) {
    const SZpKindData* kind = ZpKindData(type);
    std::vector<int32_t> ids{kind->ownBank};
    for (const SCharaModelDesc* d : kind->model) {
        ids.push_back(d->parts[0][0]);
        if (d->morphNode != -1) ids.push_back(d->morphModels[0][0]);
    }
    return ids;
}

// Fighters of the character kinds on their sample banks, at covers of slot
// 1 over the stage world (CoverStateTest), with the effect runtime and the
// holders of bank 320 and of every loaded kind's own bank.
class KindsTest : public CoverStateTest {
protected:
    void SetUp() override {
        // Banks 107 and 108 are CZp01's; bank 160 carries the default motions.
        sampleFigureBanks = false;
        defaultMotions = true;
        CoverStateTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(m_Runtime.Start());
        ToolBankWriter effects;
        ASSERT_TRUE(ToolSampleEffectBank(320, &effects, false));
        LoadFromMemory(320, effects);
        CAvpDiamanteCache::Create();
        CAvpDiamanteCache::Add(320, 0, 1);
    }
    void TearDown() override {
        delete system;  // effect tasks release their tracks before the holders go
        system = nullptr;
        CAvpDiamanteCache::ReleaseAll();
        CAvpDiamanteCache::Destroy();
        m_Runtime.Stop();
        CoverStateTest::TearDown();
    }
    void LoadKind(int32_t type) {
        for (int32_t id : KindBankIds(type)) {
            if (CDataBank::IsReady(id)) continue;
            const std::vector<uint8_t>& bytes = SampleKindBankBytes(id);
            ASSERT_FALSE(bytes.empty()) << id;
            ASSERT_EQ(CDataBank::LoadFromMemory(id, bytes.data(), bytes.size()), 1) << id;
            CDataBank::Request("KindsTest", id);
        }
        const int32_t own = ZpKindData(type)->ownBank;
        if (!CAvpDiamanteCache::Find(own, -1)) CAvpDiamanteCache::Add(own, 0, 1);
    }
    // Tasks of a type directly under a task.
    template <class T>
    static std::vector<T*> Children(ApTask* parent) {
        std::vector<T*> found;
        for (ApTask* t = parent->GetFirstChild(); t; t = t->GetNext())
            if (!t->IsKilled())
                if (T* typed = dynamic_cast<T*>(t)) found.push_back(typed);
        return found;
    }
    static SZpParticipant KindParticipant(int32_t type, int32_t variation = 0, int32_t player = 0, int32_t side = 0) {
        return SZpParticipant{2, type, player, side, side + 1, 0, variation};
    }
    // A kind through the manager's factory, set up, placed at (x, 0, z), with
    // a full magazine.
    CZpKind* MakeKind(const SZpParticipant& p, float x = 0.0f, float z = 0.0f) {
        CZpKind* zp = static_cast<CZpKind*>(manager->CreateZpByType(p));
        if (!zp) return nullptr;
        zp->Init();
        zp->Restart(SZpRestart{12, 0, 2, 0, 0});
        const xgVec3 at{x, 0.0f, z, 1.0f};
        zp->SetPosition(&at);
        zp->SetAmmo(kMagazine);
        return zp;
    }

private:
    GameEffectRuntime m_Runtime;
};
