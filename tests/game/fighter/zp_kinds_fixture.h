#pragma once

#include <map>
#include <vector>

#include "game/fighter/zp_kinds.h"
#include "tests/game/fighter/cover_state_fixture.h"
#include "tools/sample_chara.h"

// A character kind that a test drives: its input comes from `input` (the
// record a controller would copy), and it can be put into any action state.
template <class Kind>
class DrivenKind : public Kind {
public:
    using Kind::Kind;
    void CopyInput() override { *this->GetInputRecord() = input; }
    void Enter(int32_t id) {
        this->RequestStates(id);
        this->m_ActionMachine.Update();
    }
    void SetAimingFlag(int32_t value) { this->m_Aiming = value; }
    void SetWound(int32_t part, int32_t level) { this->m_WoundLevel[part] = level; }
    void SetHit(const xgVec3& point) { this->m_HitPosition = point; }
    SNetInput input{};
};

// The kinds' own banks, model banks and face banks from the sample writer
// (tools/sample_chara, models without GL buffers), built once per process.
inline const std::vector<uint8_t>& SampleKindBankBytes(int32_t id) {
    static std::map<int32_t, std::vector<uint8_t>> built;
    std::vector<uint8_t>& bytes = built[id];
    if (bytes.empty()) {
        ToolBankWriter bank;
        if (ToolSampleKindBank(id, &bank, true)) bank.Build(&bytes);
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

// Fighters of the character kinds made by the manager on their sample banks,
// at covers of slot 1 over the stage world (CoverStateTest), with the
// status record's magazine full.
class KindsTest : public CoverStateTest {
protected:
    void LoadKind(int32_t type) {
        for (int32_t id : KindBankIds(type)) {
            if (CDataBank::IsReady(id)) continue;
            const std::vector<uint8_t>& bytes = SampleKindBankBytes(id);
            ASSERT_FALSE(bytes.empty()) << id;
            ASSERT_EQ(CDataBank::LoadFromMemory(id, bytes.data(), bytes.size()), 1) << id;
            CDataBank::Request("KindsTest", id);
        }
    }
    static SZpParticipant KindParticipant(int32_t type, int32_t variation = 0, int32_t player = 0, int32_t side = 0) {
        return SZpParticipant{2, type, player, side, side + 1, 0, variation};
    }
    // A kind through the manager's factory, set up and placed at (x, 0, z).
    CZpKind* MakeKind(const SZpParticipant& p, float x = 0.0f, float z = 0.0f) {
        CZpKind* zp = static_cast<CZpKind*>(manager->CreateZpByType(p));
        if (!zp) return nullptr;
        zp->Init();
        zp->Restart(SZpRestart{12, 0, 2, 0, 0});
        const xgVec3 at{x, 0.0f, z, 1.0f};
        zp->SetPosition(&at);
        return zp;
    }
    // A driven kind of class K (character type `type`) made directly.
    template <class K>
    DrivenKind<K>* MakeDriven(const SZpParticipant& p, float x = 0.0f, float z = 0.0f) {
        auto* zp = GameTaskCreate<DrivenKind<K>>(CCharaMgr::GetRootTask(), p);
        zp->Init();
        zp->Restart(SZpRestart{12, 0, 2, 0, 0});
        const xgVec3 at{x, 0.0f, z, 1.0f};
        zp->SetPosition(&at);
        zp->SetAmmo(kMagazine);
        return zp;
    }
};
