#pragma once

#include <gtest/gtest.h>

#include <climits>
#include <deque>
#include <cstring>
#include <string>
#include <utility>
#include <unistd.h>
#include <vector>

#include "framework/ko_file.h"
#include "game/bank/data_bank.h"
#include "game/bank/job_que.h"
#include "game/collision/coll_body.h"
#include "game/collision/coll_shot.h"
#include "game/collision/coll_shot_target.h"
#include "game/collision/coll_stage.h"
#include "game/effect/avp_diamante.h"
#include "game/fighter/zp_sound.h"
#include "game/stage/gim_base.h"
#include "game/stage/gim_effect_task.h"
#include "game/stage/gim_mgr.h"
#include "game/stage/entity_loader.h"
#include "game/stage/play_root_query.h"
#include "graphics/xg_handle.h"
#include "tests/game/effect/effect_fixture.h"
#include "tests/game/fighter/fighter_fixture.h"
#include "tests/game/stage/test_cover.h"
#include "tests/support/temp_dirs.h"
#include "tools/bank_writer.h"
#include "tools/mxe_writer.h"
#include "tools/sample_banks.h"

// A gimmick of the child form whose fields the test sets: its own
// parameter block, type, HP, slot, activity, hide id and keep word. It
// counts its Main steps.
class TestGim : public CGimBase {
public:
    explicit TestGim(ApTask* parent) : CGimBase(parent) { m_Params = m_Block; }
    int32_t GetHideId() override { return hideId; }
    int32_t IsShotTarget() override { return shotTarget; }
    void Main() override { ++mains; }

    void SetWord(uint32_t offset, int32_t v) { std::memcpy(m_Block + offset, &v, 4); }
    TestGim& Type(int32_t t) {
        m_TypeId = t;
        return *this;
    }
    TestGim& Hp(int32_t hp) {
        m_Hp = m_MaxHp = hp;
        return *this;
    }
    TestGim& Slot(int32_t slot) {
        SetWord(GIM_PARAM_SLOT, slot);
        return *this;
    }
    TestGim& Active(int32_t active) {
        SetWord(GIM_PARAM_ACTIVE, active);
        return *this;
    }
    TestGim& Hide(int32_t id) {
        hideId = id;
        return *this;
    }
    TestGim& Keep(int32_t keep) {
        m_Keep = keep;
        return *this;
    }
    TestGim& State(int32_t state) {
        m_State = state;
        return *this;
    }
    TestGim& Bank(int32_t bank) {
        m_Bank = bank;
        return *this;
    }
    TestGim& At(float x, float y, float z) {
        m_Position = xgVec3{x, y, z, 1.0f};
        return *this;
    }
    TestGim& Ready(int32_t ready) {
        m_Ready = ready;
        return *this;
    }
    void SetBodyShape(CCollBodyTarget* shape) { m_BodyShape = shape; }
    int32_t* HpWord() { return &m_Hp; }

    int32_t hideId = 0;
    int32_t shotTarget = 0;
    int mains = 0;

private:
    uint8_t m_Block[GIM_PARAM_BLOCK_SIZE] = {};
};

// The fighter test's state modules, character manager and task system, with
// the gimmick manager under the same root, banks 474 and 466 of the sample
// tree (without graphics: no model templates) written to the test's own
// data folder, empty collision worlds, the effect runtime with an empty
// holder cache (CacheEffects fills it), and the gimmicks' sounds recorded.
class GimTest : public FighterTest {
protected:
    void SetUp() override {
        FighterTest::SetUp();
        ASSERT_NE(getcwd(m_OldCwd, sizeof m_OldCwd), nullptr);
        ASSERT_EQ(chdir(m_Dirs.Run().c_str()), 0);
        ASSERT_EQ(KoFileServerCreate(), 1);
        ASSERT_EQ(KoFileServerAssign("data+", KOFS_DEVICE_HOST, "../fs/test/", KOFS_MODE_STD), 1);
        if (!xgGetObjectManager()) {
            ASSERT_EQ(xgCreateObjectManager(nullptr), 1);
            m_OwnManager = true;
        }
        CJobQue::Create();
        CDataBank::Create();
        ASSERT_NO_FATAL_FAILURE(m_Effects.Start());
        CAvpDiamanteCache::Create();
        for (int32_t id : {466, 474}) {
            ToolBankWriter bank;
            ASSERT_TRUE(ToolSampleBank(id, &bank, false));
            std::vector<uint8_t> bytes;
            ASSERT_TRUE(bank.Build(&bytes));
            ASSERT_TRUE(testkit::WriteFile(m_Dirs.Fs() + "/test/" + CDataBank::GetFileName(id) + ".bnk",
                                           std::string(bytes.begin(), bytes.end())));
        }
        CCollShot::OnDestroy();
        CCollBody::Clear();
        CCollStage::ClearAll();
        Sounds().clear();
        m_SoundHook = ZpSetSoundHook([](const ZpSoundCall& call) { Sounds().push_back(call.id); });
        gimMgr = CGimMgr::Create(root);
        ASSERT_NE(gimMgr, nullptr);
    }

    void TearDown() override {
        FighterTest::TearDown();  // the task system, gimmicks and manager with it
        EXPECT_EQ(CGimMgr::Get(), nullptr);
        PlayRootSetQueries(nullptr);
        ZpSetSoundHook(m_SoundHook);
        CCollShot::OnDestroy();
        CCollBody::Clear();
        CCollStage::ClearAll();
        CAvpDiamanteCache::ReleaseAll();
        CAvpDiamanteCache::Destroy();
        CDataBank::ReleaseAll();  // while the scene loaders are still there
        m_Effects.Stop();
        CJobQue::Destroy();
        CDataBank::Destroy();
        if (m_OwnManager) {
            for (int i = 0; i < 4; ++i) xgObjectManagerFrame();
            xgObjectManagerDestroy();
        }
        KoFileServerDestroy();
        ASSERT_EQ(chdir(m_OldCwd), 0);
    }

    // Writes sample bank id (the form without graphics) into the test's
    // data folder.
    void WriteSampleBank(int32_t id) {
        ToolBankWriter bank;
        ASSERT_TRUE(ToolSampleBank(id, &bank, false));
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(bank.Build(&bytes));
        ASSERT_TRUE(testkit::WriteFile(m_Dirs.Fs() + "/test/" + CDataBank::GetFileName(id) + ".bnk",
                                       std::string(bytes.begin(), bytes.end())));
    }

    // Requests a bank and loads it at once.
    static void LoadBank(int32_t id) {
        CDataBank::Request("test", id);
        CJobQue::Flush();
        ASSERT_TRUE(CDataBank::IsReady(id));
    }

    // Loads the bank and caches its effect holder (effects from entry 0,
    // resources from entry 1), so that effect tasks on it play.
    static void CacheEffects(int32_t id) {
        ASSERT_NO_FATAL_FAILURE(LoadBank(id));
        CAvpDiamanteCache::Add(id, 0, 1);
        ASSERT_NE(CAvpDiamanteCache::Find(id, -1), nullptr);
    }
    // The effect tasks living under the task, in creation order.
    static std::vector<CGimEffectTask*> EffectsUnder(ApTask* parent) {
        std::vector<CGimEffectTask*> effects;
        for (ApTask* child = parent->GetFirstChild(); child; child = child->GetNext()) {
            auto* effect = dynamic_cast<CGimEffectTask*>(child);
            if (effect && !effect->IsKilled()) effects.push_back(effect);
        }
        return effects;
    }

    // Loads a placement file of one entity of the class with the blocks
    // under a loader of its own; the entity made (or null).
    CEntity* PlaceEntity(const std::string& name, const std::vector<std::vector<uint8_t>>& blocks) {
        ToolMxeWriter w;
        std::vector<uint32_t> indices;
        for (const auto& b : blocks) indices.push_back(w.AddDefinition(b));
        w.AddEntity(name, indices);
        m_PlacedFiles.push_back(w.Bytes());
        CEntityLoader* loader = GameTaskCreate<CEntityLoader>(root);
        if (!loader || !loader->LoadBytes("test.mxe", m_PlacedFiles.back().data(), m_PlacedFiles.back().size()))
            return nullptr;
        ApTask* child = loader->GetFirstChild();
        return child ? dynamic_cast<CEntity*>(child) : nullptr;
    }
    // One shot hit of the damage by the shooter (a fighter's uid, or 0) on
    // the target at the point, as the shot world delivers it.
    static bool HitTarget(CCollShotTarget* target, float damage, uint32_t shooter = 0,
                          xgVec3 at = xgVec3{0.0f, 0.0f, 0.0f, 1.0f}) {
        if (!target) return false;
        SShotRecord shot{};
        shot.shooterKey = shooter;
        shot.damage = damage;
        SCollHit hit{};
        hit.hit = 1;
        hit.part = hit.triangle = -1;
        hit.point = at;
        hit.normal = xgVec3{0.0f, 1.0f, 0.0f, 0.0f};
        return CCollShot::NotifyHit(target, &shot, &hit) == 1;
    }

    TestGim* MakeGim() { return GameTaskCreate<TestGim>(root); }
    TestCover* MakeCover() { return GameTaskCreate<TestCover>(root); }

    std::vector<TestCover*> LoadCovers(const std::vector<uint8_t>& bytes) { return LoadTestCovers(root, bytes); }
    template <class T>
    T* Register(T* gimmick) {
        CGimMgr::Register(gimmick);
        return gimmick;
    }

    static std::vector<uint32_t>& Sounds() {
        static std::vector<uint32_t> sounds;
        return sounds;
    }

    CGimMgr* gimMgr = nullptr;
    testkit::TempDirs m_Dirs;
    std::deque<std::vector<uint8_t>> m_PlacedFiles;  // the loaders use them in place

private:
    char m_OldCwd[PATH_MAX] = {};
    bool m_OwnManager = false;
    GameEffectRuntime m_Effects;
    ZpSoundHook m_SoundHook = nullptr;
};
