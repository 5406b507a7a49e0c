#pragma once

#include <vector>

#include "game/fighter/zp_attach.h"
#include "game/fighter/zp_sound.h"
#include "tests/game/fighter/fighter_fixture.h"

// The kinds' typical gun: muzzle (0, 0.465, 1.4), ejection point
// (-0.14, 0.6, -0.09), no muzzle turn, gun motions 1-7 of bank 106.
inline const SZpGunDesc* TypicalGunDesc() {
    static const SZpGunDesc gun{{0.0f, 0.465f, 1.4f},
                                {-0.14f, 0.6f, -0.09f},
                                {0.0f, 0.0f, 0.0f, 1.0f},
                                {0, 0, 0},
                                {{0, 0}, {106, 55}, {106, 56}, {106, 53}, {106, 54}, {106, 57}, {106, 58}, {106, 59}}};
    return &gun;
}
// The gun model (bank 106, entry 0) on named point `point` without offset.
inline SZpAttachParam TypicalGunParam(int32_t point = 0) { return SZpAttachParam{106, 0, point, {}, {}}; }

// A fighter standing in for a character kind: the kind's sound ids, weapon
// kind and attack mode come from its fields, everything else is the real
// fighter. It can be put into any action state directly.
class KindZp : public TestZp {
public:
    using TestZp::TestZp;
    uint32_t GetSeId(int32_t i) override { return i >= 0 && i < 7 ? seIds[i] : 0; }
    uint32_t GetVoiceId(int32_t i) override { return i >= 0 && i < 6 ? voiceIds[i] : 0; }
    uint32_t GetActionSe(int32_t i) override { return i >= 0 && i < 5 ? actionSe[i] : 0; }
    int32_t GetWeaponKind() override { return weaponKind; }
    int32_t GetViewMode() override { return viewMode; }
    // The kind's guns: the typical gun in slot 0 (and slot 1 with
    // twoGuns) once gunParam is set; none before.
    void CreateAttachments() override {
        if (!gunParam) return;
        for (int32_t slot = 0; slot < (twoGuns ? 2 : 1); ++slot)
            CZpAttach::Create(this, slot, gunParam, TypicalGunDesc());
    }
    // The kind's 16 body probes on its own skeleton; null: the base table.
    const SZpProbe* GetProbePoints() override { return probeTable ? probeTable : CZp::GetProbePoints(); }
    // Installs the state at once, as a switch of the action machine would.
    void Enter(int32_t id) {
        RequestStates(id);
        m_ActionMachine.Update();
    }
    void SetRecoverFlag(int32_t value) { m_HitPoseEnable = value; }
    // The stance (0 at cover, 1 standing, 2 after a knock-back) and the
    // cover side (0-2) that the parameter tables select rows by.
    void SetStance(int32_t stance) { m_BaseTurnMode = stance; }
    void SetCoverSide(int32_t side) { m_CoverSide = side; }

    uint32_t seIds[7] = {};
    uint32_t voiceIds[6] = {};
    uint32_t actionSe[5] = {};
    int32_t weaponKind = 0;
    int32_t viewMode = 0;
    const SZpProbe* probeTable = nullptr;
    const SZpAttachParam* gunParam = nullptr;
    bool twoGuns = false;
};

// Records every fighter sound while it lives; the hook before it comes back.
class SoundRecorder {
public:
    SoundRecorder() { m_Old = ZpSetSoundHook(Record); }
    ~SoundRecorder() { ZpSetSoundHook(m_Old); }
    static std::vector<ZpSoundCall>& Calls() {
        static std::vector<ZpSoundCall> calls;
        return calls;
    }

private:
    static void Record(const ZpSoundCall& call) { Calls().push_back(call); }
    ZpSoundHook m_Old;
};

// Fighters of the kind stand-in, with a part table that names bone i as
// body part i (bone 2 is the head).
class KindTest : public FighterTest {
protected:
    void SetUp() override {
        FighterTest::SetUp();
        SoundRecorder::Calls().clear();
        for (int32_t i = 0; i < 15; ++i) m_Parts[i] = i;
        param.hitBody.bank = -1;
        param.list1 = SZpIntList{15, m_Parts};
    }
    KindZp* MakeKind(int32_t player, int32_t side, int32_t controllerType = 2) {
        SZpParticipant p = Participant(player, side, side + 1);
        p.controllerType = controllerType;
        const SCharaModelDesc noModel{};
        KindZp* zp = GameTaskCreate<KindZp>(CCharaMgr::GetRootTask(), p, noModel, &param);
        zp->Init();
        return zp;
    }
    SZpParam param{};

private:
    int32_t m_Parts[15];
};
