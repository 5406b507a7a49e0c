/*
 * Drives the swap reclaim loop and its singleton against a scripted page collector, so that the
 * number of calls and the megabytes reported can be checked exactly. Tests that call Install route
 * kswap_collect to a Service, which logs the size of each request and answers from its script. The
 * expected numbers rest on 256 pages to a megabyte and requests of 64 pages.
 */
#include <gtest/gtest.h>

#include <vector>

#include "game/machine/swap_reclaim.h"
#include "platform/kswap.h"

namespace {

// A memory service that answers from a script (then `rest`) and records
// the pages asked for.
struct Service {
    std::vector<int> script;
    int rest = 0;
    std::vector<int> asked;

    static int Collect(int pages, void* user) {
        auto* service = static_cast<Service*>(user);
        // The index is taken before the push, so the first call reads script[0]; calls past the
        // script's end get `rest`.
        const size_t call = service->asked.size();
        service->asked.push_back(pages);
        return call < service->script.size() ? service->script[call] : service->rest;
    }
};

class SwapReclaimTest : public testing::Test {
protected:
    void Install() { PlatformSetKswapCollector(Service::Collect, &m_Service); }
    void TearDown() override {
        // The collector holds a raw pointer to m_Service, so it is taken out before the fixture
        // goes.
        CSwapReclaimer::Destroy();
        PlatformSetKswapCollector(nullptr, nullptr);
    }
    Service m_Service;
};

TEST_F(SwapReclaimTest, SoftwareLayerReclaimsNothing) { EXPECT_EQ(kswap_collect(64), 0); }

TEST_F(SwapReclaimTest, NothingReclaimedStopsAfterSixtyFourCalls) {
    Install();
    CSwapCollector collector;
    // Starting from -1 shows that SwapCollect writes the result even when nothing was reclaimed.
    SwapCollectResult result{-1, -1};
    EXPECT_EQ(SwapCollect(&collector, 256, 256, &result), 0);
    EXPECT_EQ(m_Service.asked.size(), 64u);
    EXPECT_EQ(m_Service.asked.front(), 64);
    EXPECT_EQ(result.megabytes, 0);
    EXPECT_GE(result.elapsedUsec, 0);
}

TEST_F(SwapReclaimTest, FullReclaimStopsAtTheAmountAsked) {
    Install();
    m_Service.rest = 64;
    CSwapCollector collector;
    SwapCollectResult result{};
    EXPECT_EQ(SwapCollect(&collector, 256, 256, &result), 0);
    // 256 MB are 65536 pages, and at 64 a call that makes 1024 calls.
    EXPECT_EQ(m_Service.asked.size(), 1024u);
    EXPECT_EQ(result.megabytes, 256);
}

TEST_F(SwapReclaimTest, ReclaimedPagesRestartTheFruitlessCount) {
    Install();
    // 63 empty calls, one that reclaims 1 MB, then 64 empty ones.
    m_Service.script.assign(63, 0);
    m_Service.script.push_back(256);
    CSwapCollector collector;
    SwapCollectResult result{};
    EXPECT_EQ(SwapCollect(&collector, 256, 256, &result), 0);
    // 63 + 1 + 64 calls. Without the restart the loop would end at call 65, the 64th empty one.
    EXPECT_EQ(m_Service.asked.size(), 128u);
    EXPECT_EQ(result.megabytes, 1);
}

TEST_F(SwapReclaimTest, AmountsBelowOneAreRefused) {
    Install();
    CSwapCollector collector;
    SwapCollectResult result{};
    EXPECT_EQ(SwapCollect(&collector, 0, 256, &result), -1);
    EXPECT_EQ(SwapCollect(&collector, 256, 0, &result), -1);
    EXPECT_EQ(SwapCollect(nullptr, 256, 256, &result), -1);
    EXPECT_TRUE(m_Service.asked.empty());
}

TEST_F(SwapReclaimTest, ReclaimerCollectsAtEverySceneChange) {
    Install();
    m_Service.rest = 64;
    SwapCollectAtSceneChange();  // no instance: nothing
    EXPECT_TRUE(m_Service.asked.empty());

    EXPECT_EQ(CSwapReclaimer::Create(), 1);
    EXPECT_EQ(CSwapReclaimer::Create(), 0);
    SwapCollectAtSceneChange();
    CSwapReclaimer::Collect();
    ASSERT_NE(CSwapReclaimer::Get(), nullptr);
    // The free function and the static Collect count on the same instance, while the last result
    // covers one collection: 256 MB, not 512.
    EXPECT_EQ(CSwapReclaimer::Get()->GetCount(), 2);
    EXPECT_EQ(CSwapReclaimer::Get()->GetLastResult().megabytes, 256);
    EXPECT_EQ(m_Service.asked.size(), 2048u);

    EXPECT_EQ(CSwapReclaimer::Destroy(), 1);
    EXPECT_EQ(CSwapReclaimer::Destroy(), 0);
}

}  // namespace
