#pragma once

// Banks (BankTest) with a started scene library whose kind-8 leaves make
// recording test nodes, and the game's module registry (GameEffectRuntime,
// which fixtures of other kinds start too).

#include <cstring>
#include <vector>

#include "framework/ko_heap.h"
#include "game/effect/effect_glue.h"
#include "scene/scn_system.h"
#include "tests/effect/effect_fixture.h"
#include "tests/game/bank/bank_fixture.h"
#include "tools/effect_writer.h"

// The scene library started on a heap of its own, whose kind-8 and kind-0
// leaves make recording test nodes, and the game's module registry: what
// effect tracks need to play without a window. Stop undoes Start in reverse;
// both may be called once each.
class GameEffectRuntime {
public:
    void Start() {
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
    void Stop() {
        if (!m_Area) return;
        CEffectModuleRegistry::Destroy();
        VqClearDefaultRegistry();
        scnUnregisterLoaders();
        delete m_Factory;
        m_Factory = nullptr;
        delete m_Loaders;
        m_Loaders = nullptr;
        scnSystemExit();
        KoHeapFree(m_Area, 0);
        m_Area = nullptr;
    }

    static constexpr size_t kAreaSize = 8 << 20;

private:
    void* m_Area = nullptr;
    ScnLoaderRegistry* m_Loaders = nullptr;
    ScnNodeFactory* m_Factory = nullptr;
};

class GameEffectTest : public BankTest {
protected:
    void SetUp() override {
        BankTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(m_Runtime.Start());
    }
    void TearDown() override {
        m_Runtime.Stop();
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

    GameEffectRuntime m_Runtime;
};
