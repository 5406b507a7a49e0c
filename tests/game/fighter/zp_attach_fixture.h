#pragma once

#include "game/effect/avp_diamante.h"
#include "game/effect/effect_obj.h"
#include "tests/game/effect/effect_fixture.h"
#include "tests/game/fighter/fighter_model_fixture.h"
#include "tools/sample_banks.h"

// Fighters of the sample model with the kinds' typical gun (the gun bank
// in the place of bank 106) and the effect runtime with bank 320's holder,
// so that muzzle flashes and hit effects play.
class GunFighterTest : public ModelFighterTest {
protected:
    void SetUp() override {
        ModelFighterTest::SetUp();
        ToolBankWriter gun, effects;
        ASSERT_TRUE(ToolSampleGunBank(&gun, true));
        LoadFromMemory(SAMPLE_GUN_BANK, gun);
        ASSERT_NO_FATAL_FAILURE(m_Runtime.Start());
        ASSERT_TRUE(ToolSampleEffectBank(320, &effects, false));
        LoadFromMemory(320, effects);
        CAvpDiamanteCache::Create();
        CAvpDiamanteCache::Add(320, 0, 1);
        ASSERT_NE(CAvpDiamanteCache::Find(320, -1), nullptr);
    }
    void TearDown() override {
        delete system;  // effect tasks release their tracks before the holders go
        system = nullptr;
        CAvpDiamanteCache::ReleaseAll();
        CAvpDiamanteCache::Destroy();
        m_Runtime.Stop();
        ModelFighterTest::TearDown();
    }
    // A fighter of the sample model with the typical gun on named point 1
    // in slot 0 (and slot 1 with two guns).
    template <class Zp = KindZp>
    Zp* MakeGunZp(int32_t player, int32_t side, float x, float z, bool twoGuns = false) {
        Zp* zp = MakeModelZp<Zp>(player, side, x, z);
        zp->gunParam = &m_GunParam;
        zp->twoGuns = twoGuns;
        zp->CreateAttachments();
        return zp;
    }
    static CZpGunAttach* GunOf(CZp* zp, int32_t slot = 0) { return AsGunAttach(zp->GetAttachment(slot)); }
    // Effect tasks of a type directly under a task.
    template <class T>
    static int32_t CountChildren(ApTask* parent) {
        int32_t n = 0;
        for (ApTask* t = parent->GetFirstChild(); t; t = t->GetNext())
            if (!t->IsKilled() && dynamic_cast<T*>(t)) ++n;
        return n;
    }

    SZpAttachParam m_GunParam = TypicalGunParam(1);

private:
    GameEffectRuntime m_Runtime;
};
