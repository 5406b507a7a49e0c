// The graphics system's memory carving, start and stop rules, frame area,
// scratch area and display settings (no display: the system starts with a
// null display and context).
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "framework/ko_heap.h"
#include "game/my_app.h"
#include "graphics/xg_handle.h"
#include "graphics/xg_system.h"
#include "graphics/xg_texture_system.h"

namespace {

constexpr uint32_t kMiB = 1024 * 1024;

// A block for the configuration from the low region, placed so that its start
// is one byte past a 64-byte boundary: the carving then raises it by 63, the
// worst case, and the last area needs the slack.
class SystemBlock {
public:
    explicit SystemBlock(const XgConfig& config) : m_Size(xgGetSystemBlockSize(&config)) {
        m_Allocation = static_cast<uint8_t*>(KoHeapAllocAlign(m_Size + XG_BLOCK_SLACK + 64, 64, 0));
        m_Block = m_Allocation ? m_Allocation + 1 : nullptr;
    }
    ~SystemBlock() { KoHeapFree(m_Allocation, 0); }
    uint8_t* Get() const { return m_Block; }
    size_t Size() const { return m_Size; }

private:
    size_t m_Size;
    uint8_t* m_Allocation;
    uint8_t* m_Block;
};

XgConfig DefaultConfig() {
    XgConfig config;
    xgSetDefaultConfig(&config, 640, 480);
    return config;
}

XgConfig GameConfig() {
    XgConfig config;
    AppSetGraphicsConfig(&config, 1280, 768);
    return config;
}

// A small configuration for frame tests: every area that a test touches.
XgConfig SmallConfig() {
    XgConfig config = DefaultConfig();
    config.graphicsHeapSize = 64 * 1024;
    config.objectHeapSize = 64 * 1024;
    config.textureHeapSize = 1024;
    config.frameAreaSize = 1024;
    config.areaESize = 0;
    config.debugTextCapacity = 16;
    config.scratchSize = 512;
    return config;
}

bool IsGuard(const uint8_t* guard) {
    for (uint32_t i = 0; i < XG_GUARD_SIZE; i += 4) {
        if (std::memcmp(guard + i, "HYGA", 4) != 0) return false;
    }
    return true;
}

// Starts the system on its own block and stops it at the end of the test.
class XgSystemTest : public testing::Test {
protected:
    int Start(const XgConfig& config) {
        m_Block = std::make_unique<SystemBlock>(config);
        if (!m_Block->Get()) return -1;
        m_Started = true;
        return xgInitSystem(nullptr, 0, nullptr, &config, m_Block->Get());
    }
    void TearDown() override {
        if (m_Started) xgTermSystem();
    }
    const XgSystemWork& Work() const { return *xgGetSystemWork(); }

    std::unique_ptr<SystemBlock> m_Block;
    bool m_Started = false;
};

TEST(XgSystemConfigTest, BlockSizeIsTheRaisedAreasPlusGuardsAndLeadExtra) {
    XgConfig odd = DefaultConfig();
    odd.leadAreaSize = 1;
    odd.scratchSize = 65;
    odd.debugTextCapacity = 1;  // 96 bytes, raised to 128
    const struct {
        const char* name;
        XgConfig config;
        size_t expected;
    } cases[] = {
        {"library defaults", DefaultConfig(),
         1 * kMiB + 16 * kMiB + 1 * kMiB + 2 * kMiB + 1 * kMiB + 98304 + 256 + 16 * 1024 + 640},
        {"game", GameConfig(), 100 * kMiB + 1024 + 4 * kMiB + 16 * kMiB + 442368 + 512 + 192 * 1024 + 640},
        {"odd sizes", odd, 64 + 1 * kMiB + 16 * kMiB + 1 * kMiB + 2 * kMiB + 1 * kMiB + 128 + 256 + 128 + 640},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(xgGetSystemBlockSize(&c.config), c.expected) << c.name;
    }
}

TEST(XgSystemConfigTest, GameConfigurationWords) {
    XgConfig config;
    std::memset(&config, 0xAB, sizeof config);
    AppSetGraphicsConfig(&config, 1280, 768);
    uint32_t words[24];
    std::memcpy(words, &config, sizeof words);
    float rate;
    std::memcpy(&rate, &words[0], 4);
    EXPECT_FLOAT_EQ(rate, 59.94f);
    const uint32_t expected[24] = {0, 1, 1280, 768,       1280, 768,  0,       0, 0,        0,    0,   1,
                                   0, 0, 0,    104857600, 1024, 4096, 4194304, 0, 16777216, 4608, 512, 196608};
    for (int i = 1; i < 24; ++i) EXPECT_EQ(words[i], expected[i]) << "word " << i;
}

TEST_F(XgSystemTest, CarvesGuardedAlignedAreasInOrderForBothConfigurations) {
    for (const XgConfig& config : {DefaultConfig(), GameConfig()}) {
        ASSERT_EQ(Start(config), 1);
        const XgSystemWork& w = Work();
        const uint8_t* block = m_Block->Get();
        const uint8_t* start = block + 63;  // raised to the next multiple of 64
        ASSERT_EQ(reinterpret_cast<uintptr_t>(start) % 64, 0u);

        // Expected order: lead, g0, A, g1, B, g2, C, g3, g4, D, g5, E, g6, F, g7, G, g8, H.
        const uint8_t* p = start;
        auto area = [&](XgSystemArea a, size_t size) {
            EXPECT_EQ(w.areaStart[a], p) << "area " << a;
            EXPECT_EQ(w.areaSize[a], size) << "area " << a;
            p += size;
        };
        auto guard = [&](int g) {
            EXPECT_EQ(w.guard[g], p) << "guard " << g;
            EXPECT_TRUE(IsGuard(w.guard[g])) << "guard " << g;
            p += XG_GUARD_SIZE;
        };
        area(XG_AREA_LEAD, config.leadAreaSize + 64);
        guard(0);
        area(XG_AREA_A, config.graphicsHeapSize);
        guard(1);
        area(XG_AREA_B, config.objectHeapSize);
        guard(2);
        area(XG_AREA_C, config.textureHeapSize);
        guard(3);
        guard(4);
        area(XG_AREA_D, config.frameAreaSize);
        guard(5);
        area(XG_AREA_E, config.areaESize);
        guard(6);
        area(XG_AREA_F, config.debugTextCapacity * 96);
        guard(7);
        area(XG_AREA_G, config.debugPrintSize);
        guard(8);
        area(XG_AREA_H, config.scratchSize);
        EXPECT_EQ(w.guard[4], w.guard[3] + 64);
        for (uint32_t a = 0; a < XG_AREA_COUNT; ++a) {
            EXPECT_EQ(reinterpret_cast<uintptr_t>(w.areaStart[a]) % 64, 0u) << "area " << a;
        }
        // The raised start pushes the end past the computed size; the slack
        // holds it.
        EXPECT_GT(p, block + m_Block->Size());
        EXPECT_LE(p, block + m_Block->Size() + XG_BLOCK_SLACK);

        EXPECT_EQ(xgFrameAllocGetSize(), int32_t(config.frameAreaSize));
        EXPECT_EQ(xgScratchGetSize(), int32_t(config.scratchSize));
        EXPECT_EQ(xgGetInfoBlock1()[8], int32_t(config.frameAreaSize));
        xgTermSystem();
        m_Started = false;
    }
}

TEST_F(XgSystemTest, ServicesOfAFullStartAndTheirHeaps) {
    ASSERT_EQ(Start(SmallConfig()), 1);
    const XgSystemWork& w = Work();
    EXPECT_TRUE(w.graphicsHeapUp && w.objectManagerUp && w.envSystemUp && w.lightSystemUp && w.debugPrintUp &&
                w.frameAreaUp && w.scratchUp && w.textureSystemUp);
    // The texture system lives on its heap over area C.
    ASSERT_NE(w.textureHeap, nullptr);
    EXPECT_EQ(w.textureHeap->GetArea(), w.areaStart[XG_AREA_C]);
    ASSERT_NE(xgGetTextureSystem(), nullptr);
    EXPECT_EQ(xgTextureSystemGetHeap(), w.textureHeap);

    // The graphics heap and the manager's heap lie on areas A and B.
    ASSERT_NE(xgGetHeap(), nullptr);
    EXPECT_EQ(xgGetHeap()->GetArea(), w.areaStart[XG_AREA_A]);
    ASSERT_NE(xgGetObjectManager(), nullptr);
    ASSERT_NE(xgObjectManagerGetHeap(), nullptr);
    EXPECT_EQ(xgObjectManagerGetHeap()->GetArea(), w.areaStart[XG_AREA_B]);

    uint8_t* p = static_cast<uint8_t*>(xgHeapAlloc(100));
    ASSERT_NE(p, nullptr);
    EXPECT_GE(p, w.areaStart[XG_AREA_A]);
    EXPECT_LT(p, w.areaStart[XG_AREA_A] + w.areaSize[XG_AREA_A]);
    KoHeapInfo info{};
    EXPECT_EQ(xgHeapGetInfo(&info), 1);
    EXPECT_EQ(info.usedCount, 1u);
    xgHeapFree(p);

    // Stop: every service down, heaps gone, no manager left.
    xgTermSystem();
    m_Started = false;
    EXPECT_FALSE(w.graphicsHeapUp || w.objectManagerUp || w.debugPrintUp || w.frameAreaUp || w.scratchUp ||
                 w.textureSystemUp);
    EXPECT_EQ(xgGetHeap(), nullptr);
    EXPECT_EQ(xgGetObjectManager(), nullptr);
    EXPECT_EQ(xgGetTextureSystem(), nullptr);
    EXPECT_EQ(w.textureHeap, nullptr);
    EXPECT_EQ(xgFrameAlloc(64), nullptr);
    EXPECT_EQ(xgScratchBegin(0), nullptr);
}

TEST_F(XgSystemTest, EmptyAreasStartWithoutHeaps) {
    XgConfig config = SmallConfig();
    config.graphicsHeapSize = 0;
    config.objectHeapSize = 0;
    ASSERT_EQ(Start(config), 1);
    EXPECT_TRUE(Work().graphicsHeapUp);
    EXPECT_EQ(xgGetHeap(), nullptr);
    KoHeapInfo info{};
    EXPECT_EQ(xgHeapGetInfo(&info), 0);
    // Allocations fall back to the framework heap.
    void* p = xgHeapAlloc(100);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(KoHeapGetBlockKind(p), KO_HEAP_BLOCK_USED);
    xgHeapFree(p);

    // A manager without a heap: data copies from the framework heap.
    ASSERT_NE(xgGetObjectManager(), nullptr);
    EXPECT_EQ(xgObjectManagerGetHeap(), nullptr);
    std::memset(&info, 0xFF, sizeof info);
    EXPECT_EQ(xgObjectManagerGetHeapInfo(&info), 1);
    EXPECT_EQ(info.areaSize, 0u);
    EXPECT_EQ(info.usedCount, 0u);
}

TEST_F(XgSystemTest, AFailedHeapFailsTheStartButTheLaterServicesStillComeUp) {
    // 64 bytes cannot hold a heap (area and block headers need more).
    struct {
        const char* name;
        bool graphicsHeapFails;
    } cases[] = {{"graphics heap", true}, {"object manager", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        XgConfig config = SmallConfig();
        (c.graphicsHeapFails ? config.graphicsHeapSize : config.objectHeapSize) = 64;
        ASSERT_EQ(Start(config), 0);
        const XgSystemWork& w = Work();
        if (c.graphicsHeapFails) {
            EXPECT_TRUE(w.graphicsHeapUp);  // marked up, without a heap
            EXPECT_EQ(xgGetHeap(), nullptr);
            EXPECT_TRUE(w.objectManagerUp);
            EXPECT_NE(xgGetObjectManager(), nullptr);
        } else {
            EXPECT_NE(xgGetHeap(), nullptr);
            EXPECT_FALSE(w.objectManagerUp);
            EXPECT_EQ(xgGetObjectManager(), nullptr);
        }
        EXPECT_TRUE(w.debugPrintUp);
        EXPECT_NE(xgFrameAlloc(64), nullptr);
        // A partly started system stops cleanly.
        EXPECT_EQ(xgTermSystem(), 1);
        m_Started = false;
        EXPECT_EQ(xgGetObjectManager(), nullptr);
        EXPECT_EQ(xgGetHeap(), nullptr);
    }
}

TEST_F(XgSystemTest, NoBlockNoStart) {
    const XgConfig config = SmallConfig();
    EXPECT_EQ(xgInitSystem(nullptr, 0, nullptr, &config, nullptr), 0);
    uint8_t block[64];
    EXPECT_EQ(xgInitSystem(nullptr, 0, nullptr, nullptr, block), 0);
    EXPECT_EQ(xgGetObjectManager(), nullptr);
}

TEST_F(XgSystemTest, FrameAreaHandsOut64ByteGranulesUntilExactlyFull) {
    ASSERT_EQ(Start(SmallConfig()), 1);  // 1024 bytes
    uint8_t* const start = Work().areaStart[XG_AREA_D];
    EXPECT_EQ(xgFrameAlloc(1), start);
    EXPECT_EQ(xgFrameAlloc(64), start + 64);
    EXPECT_EQ(xgFrameAlloc(65), start + 128);
    EXPECT_EQ(xgFrameAllocGetFree(), 1024 - 256);
    EXPECT_EQ(xgFrameAllocIsFull(), 0);
    // Wrap-around sizes never fit.
    EXPECT_EQ(xgFrameAlloc(0xFFFFFFFFu), nullptr);
    // One byte more than is left fails; exactly what is left fits.
    EXPECT_EQ(xgFrameAlloc(1024 - 256 + 1), nullptr);
    EXPECT_EQ(xgFrameAlloc(1024 - 256), start + 256);
    EXPECT_EQ(xgFrameAllocGetFree(), 0);
    EXPECT_EQ(xgFrameAllocIsFull(), 1);
    EXPECT_EQ(xgFrameAlloc(1), nullptr);

    // Emptied at frame end.
    EXPECT_EQ(xgEndFrame(), 1);
    EXPECT_EQ(xgFrameAllocGetFree(), 1024);
    EXPECT_EQ(xgFrameAlloc(1), start);
}

TEST_F(XgSystemTest, ScratchAreaBeginEnd) {
    ASSERT_EQ(Start(SmallConfig()), 1);  // 512 bytes
    uint8_t* const start = Work().areaStart[XG_AREA_H];

    uint8_t* p = static_cast<uint8_t*>(xgScratchBegin(100));
    ASSERT_EQ(p, start);
    EXPECT_EQ(xgScratchEnd(p + 100), 128);  // raised to 64
    EXPECT_EQ(xgScratchGetFree(), 512 - 128);

    // Without a begin: the length, nothing taken.
    EXPECT_EQ(xgScratchEnd(start + 128 + 10), 10);
    EXPECT_EQ(xgScratchGetFree(), 512 - 128);

    // Does not fit: null; size 0 skips the test.
    EXPECT_EQ(xgScratchBegin(512 - 128 + 1), nullptr);
    p = static_cast<uint8_t*>(xgScratchBegin(0));
    EXPECT_EQ(p, start + 128);
    EXPECT_EQ(xgScratchEnd(p + 384), 512);
    EXPECT_EQ(xgScratchGetFree(), 0);

    // An end outside the free part takes nothing.
    EXPECT_EQ(xgEndFrame(), 1);
    p = static_cast<uint8_t*>(xgScratchBegin(0));
    EXPECT_EQ(p, start);  // emptied at frame end
    EXPECT_EQ(xgScratchEnd(p + 513), -1);
    EXPECT_EQ(xgScratchGetFree(), 512);
    p = static_cast<uint8_t*>(xgScratchBegin(0));
    EXPECT_EQ(xgScratchEnd(p - 1), -1);
    EXPECT_EQ(xgScratchGetFree(), 512);
}

TEST_F(XgSystemTest, DisplayInfoFromTheConfiguration) {
    const struct {
        int32_t configured;
        int32_t expected;
    } slots[] = {{0, 0}, {255, 255}, {256, 256}, {1000, 256}, {-1, 256}};
    for (const auto& s : slots) {
        XgConfig config = SmallConfig();
        config.uniformSlots = s.configured;
        config.displayValue6 = 3;
        config.displayWord10 = 7;
        ASSERT_EQ(Start(config), 1);
        EXPECT_EQ(xgGetUniformSlotCount(), s.expected) << s.configured;
        xgTermSystem();
        m_Started = false;
    }
    XgConfig config = SmallConfig();
    config.displayWidth = 1280;
    config.displayHeight = 768;
    config.displayValue6 = 3;
    config.displayWord10 = 7;
    ASSERT_EQ(Start(config), 1);
    const XgDisplayInfo* info = xgGetDisplayInfo();
    EXPECT_FLOAT_EQ(xgGetRefreshRate(), 59.94f);
    EXPECT_EQ(xgGetDisplayWord(), 1);
    EXPECT_FLOAT_EQ(xgGetDisplayWidth(), 1280.0f);
    EXPECT_FLOAT_EQ(xgGetDisplayHeight(), 768.0f);
    EXPECT_FLOAT_EQ(info->value6, 3.0f);
    EXPECT_EQ(xgGetDisplayWord10(), 7);
    EXPECT_EQ(info->bufferFlag, 1);
    EXPECT_EQ(info->fogFlag, 0);
    EXPECT_EQ(xgToggleBufferFlag(), 0);
    EXPECT_EQ(xgToggleBufferFlag(), 1);

    const float* colour = xgGetClearColor();
    EXPECT_FLOAT_EQ(colour[0], 0.1f);
    EXPECT_FLOAT_EQ(colour[2], 0.3f);
    EXPECT_FLOAT_EQ(colour[3], 1.0f);
    xgSetClearColorRGBA(0.5f, 0.25f, 0.125f, 0.75f);
    EXPECT_FLOAT_EQ(xgGetClearColor()[3], 0.75f);
    xgSetClearColor(1.0f, 0.0f, 0.0f);
    EXPECT_FLOAT_EQ(xgGetClearColor()[3], 1.0f);

    xgGetInfoBlock1()[18] = 5;
    xgClearInfoWord();
    EXPECT_EQ(xgGetInfoBlock1()[18], 0);
    EXPECT_EQ(xgGetInfoCounter(), 0);
}

}  // namespace

TEST_F(XgSystemTest, AnAreaCTooSmallForAHeapFailsTheStartButNotTheLaterServices) {
    XgConfig config = SmallConfig();
    config.textureHeapSize = 0;
    EXPECT_EQ(Start(config), 0);
    const XgSystemWork& w = Work();
    EXPECT_FALSE(w.textureSystemUp);
    EXPECT_EQ(xgGetTextureSystem(), nullptr);
    EXPECT_TRUE(w.objectManagerUp && w.debugPrintUp);
    // The pumps answer without a system.
    EXPECT_EQ(xgTextureSystemUpdate(), 0);
    EXPECT_EQ(xgTextureSystemIsLoading(), 0);
    EXPECT_EQ(xgTextureSystemGetHeap(), nullptr);
}
