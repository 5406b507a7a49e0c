#pragma once

// Banks (BankTest) with a started scene library whose kind-8 leaves make
// recording test nodes, and the game's module registry.

#include <cstring>
#include <vector>

#include "framework/ko_heap.h"
#include "game/effect/effect_glue.h"
#include "scene/scn_system.h"
#include "tests/effect/effect_fixture.h"
#include "tests/game/bank/bank_fixture.h"
#include "tools/effect_writer.h"

class GameEffectTest : public BankTest {
protected:
    void SetUp() override {
        BankTest::SetUp();
        m_Area = KoHeapAllocAlign(kAreaSize, 64, 0);
        ASSERT_NE(m_Area, nullptr);
        scnSystemInit(m_Area, kAreaSize);
        m_Loaders = new ScnLoaderRegistry();
        ASSERT_EQ(scnLoaderRegistrySetCurrent(m_Loaders), 1);
        m_Factory = new ScnNodeFactory(512);
        scnNodeFactoryAdd(m_Factory, effecttest::MakeTestNode, effecttest::KindEight);
        scnNodeFactoryAdd(m_Factory, effecttest::MakeTestNode, effecttest::KindZero);
        ASSERT_EQ(scnNodeFactorySetCurrent(m_Factory), 1);
        CEffectModuleRegistry::Create();
    }
    void TearDown() override {
        CEffectModuleRegistry::Destroy();
        VqClearDefaultRegistry();
        scnUnregisterLoaders();
        delete m_Factory;
        delete m_Loaders;
        scnSystemExit();
        KoHeapFree(m_Area, 0);
        BankTest::TearDown();
    }

    // A copy of the bytes from the low region (the set list owns it).
    static void* LowCopy(const std::vector<uint8_t>& bytes) {
        void* block = KoHeapAllocAlign(bytes.size(), 64, 0);
        if (block) std::memcpy(block, bytes.data(), bytes.size());
        return block;
    }
    // Writes and loads a bank.
    void LoadBank(int32_t id, const ToolBankWriter& bank) {
        WriteBank(CDataBank::GetFileName(id), bank);
        CDataBank::Request("test", id);
        RunFrames();
        ASSERT_TRUE(CDataBank::IsReady(id)) << id;
    }

    static constexpr size_t kAreaSize = 8 << 20;
    void* m_Area = nullptr;
    ScnLoaderRegistry* m_Loaders = nullptr;
    ScnNodeFactory* m_Factory = nullptr;
};
