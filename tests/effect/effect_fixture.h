#pragma once

// Shared pieces of the effect tests: a started scene library with its own
// loader registry and a node factory whose kinds 0 and 8 make recording
// test nodes, effect blocks copied into the low region, and a module class
// that logs its hooks.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "effect/vq_data_bank.h"
#include "effect/vq_module.h"
#include "framework/ko_heap.h"
#include "graphics/scn_node.h"
#include "graphics/scn_scene.h"
#include "scene/scn_system.h"

namespace effecttest {

struct TestNode : ScnNode {
    TestNode() { SetTag("TNOD"); }
    void Draw(int32_t pass) override { draws.push_back(pass); }
    void ApplyToScene() override { ++applies; }
    void Hook14() override { ++steps; }
    int32_t Attach(ScnDataHolder* holder) override {
        attached.push_back(holder);
        return 1;
    }
    std::vector<int32_t> draws;
    std::vector<ScnDataHolder*> attached;
    int32_t applies = 0;
    int32_t steps = 0;
};

inline ScnNode* MakeTestNode() { return new TestNode(); }
inline int32_t KindZero() { return 0; }
inline int32_t KindEight() { return 8; }

// A block in the low region (relocation writes addresses into it).
class LowBlock {
public:
    explicit LowBlock(const std::vector<uint8_t>& bytes) : m_Size(bytes.size()) {
        m_Data = static_cast<uint8_t*>(KoHeapAllocAlign(bytes.size() + 4, 64, 0));
        if (m_Data != nullptr && !bytes.empty()) std::memcpy(m_Data, bytes.data(), bytes.size());
    }
    ~LowBlock() { KoHeapFree(m_Data, 0); }
    LowBlock(const LowBlock&) = delete;
    LowBlock& operator=(const LowBlock&) = delete;
    uint8_t* Data() { return m_Data; }
    size_t Size() const { return m_Size; }

private:
    uint8_t* m_Data = nullptr;
    size_t m_Size;
};

// Every hook of every LogModule lands here as "<hook>@<time>".
inline std::vector<std::string>& Log() {
    static std::vector<std::string> log;
    return log;
}

class LogModule : public VqModule {
public:
    LogModule(VqTrackContext* c, VqBranchState* o, VqLeafOutput* out) : VqModule(c, o, out) { m_State |= kSecondPass; }
    void Begin(float*, float) override { Add("Begin"); }
    void Update(float*, float) override { Add("Update"); }
    void End(float*, float) override { Add("End"); }
    void AfterEnd(float*, float) override { Add("AfterEnd"); }
    void Apply(float*, float) override { Add("Apply"); }
    void Begin2(float*, float) override { Add("Begin2"); }
    void End2(float*, float) override { Add("End2"); }
    void OnEvent(int32_t a, int32_t b) override { Add("Event" + std::to_string(a) + "," + std::to_string(b)); }

private:
    void Add(const std::string& hook) {
        char text[64];
        std::snprintf(text, sizeof text, "%s@%g", hook.c_str(), double(m_Time));
        Log().push_back(text);
    }
};

// Detaches its leaf from the parent's movement when it begins.
class DetachModule : public VqModule {
public:
    using VqModule::VqModule;
    void Begin(float*, float) override { SetDetach(); }
};

constexpr uint32_t kLogType = 7000;
constexpr uint32_t kDetachType = 7001;

inline VqModule* CreateLog(VqTrackContext* c, VqBranchState* o, VqLeafOutput* out) { return new LogModule(c, o, out); }
inline VqModule* CreateDetach(VqTrackContext* c, VqBranchState* o, VqLeafOutput* out) {
    return new DetachModule(c, o, out);
}
inline uint32_t LogType() { return kLogType; }
inline uint32_t DetachType() { return kDetachType; }

// A started library with its own loader registry, node factory and module
// registry, stopped afterwards.
class EffectLibraryTest : public testing::Test {
protected:
    void SetUp() override {
        m_Area = KoHeapAllocAlign(kAreaSize, 64, 0);
        ASSERT_NE(m_Area, nullptr);
        scnSystemInit(m_Area, kAreaSize);
        m_Loaders = new ScnLoaderRegistry();
        ASSERT_NE(m_Loaders, nullptr);
        ASSERT_EQ(scnLoaderRegistrySetCurrent(m_Loaders), 1);
        m_Factory = new ScnNodeFactory(512);
        ASSERT_NE(m_Factory, nullptr);
        scnNodeFactoryAdd(m_Factory, MakeTestNode, KindZero);
        scnNodeFactoryAdd(m_Factory, MakeTestNode, KindEight);
        ASSERT_EQ(scnNodeFactorySetCurrent(m_Factory), 1);
        m_Registry = new VqModuleRegistry();
        ASSERT_NE(m_Registry, nullptr);
        m_Registry->Register(CreateLog, LogType);
        m_Registry->Register(CreateDetach, DetachType);
        Log().clear();
    }
    void TearDown() override {
        delete m_Registry;
        scnUnregisterLoaders();
        delete m_Factory;
        delete m_Loaders;
        scnSystemExit();
        KoHeapFree(m_Area, 0);
    }

    static constexpr size_t kAreaSize = 8 << 20;
    void* m_Area = nullptr;
    ScnLoaderRegistry* m_Loaders = nullptr;
    ScnNodeFactory* m_Factory = nullptr;
    VqModuleRegistry* m_Registry = nullptr;
};

}  // namespace effecttest
