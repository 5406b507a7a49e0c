// Cost of sorting a full draw list (4,096 records, both orders) with random,
// equal and presorted view depths: the env render sorts once per env and
// frame.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "framework/ko_heap.h"
#include "graphics/xg_draw_list.h"
#include "graphics/scn_base.h"
#include "graphics/scn_node.h"

namespace {

// Times filling and sorting one XgDrawList of nodes whose depths are fixed beforehand; the
// benchmark's argument picks the depth pattern. A library heap is made current before the list and
// nodes are created and stays current until they are deleted.
constexpr int32_t kCapacity = 4096;

class DepthNode : public ScnNode {
public:
    // The camera is ignored, which is why the sort can be passed a null one.
    float GetViewDepth(const ScnCamera*) override { return m_Depth; }
    float m_Depth = 0.0f;
};

enum Keys { kRandom, kEqual, kPresorted };

void BM_DrawListSort(benchmark::State& state) {
    const size_t areaSize = 8u << 20;
    void* area = KoHeapAllocAlign(areaSize, 64, 0);
    ScnHeap heap;
    if (area == nullptr || !heap.Init(area, areaSize, 32)) {
        state.SkipWithError("no library heap");
        return;
    }
    scnHeapSetCurrent(&heap);
    XgDrawList* list = new XgDrawList(kCapacity);
    std::vector<DepthNode*> nodes;
    std::mt19937 random(1234);
    std::uniform_real_distribution<float> depth(-50.0f, 5000.0f);
    for (int32_t i = 0; i < kCapacity; ++i) {
        DepthNode* node = new DepthNode;
        switch (Keys(state.range(0))) {
            case kRandom:
                node->m_Depth = depth(random);
                break;
            case kEqual:
                node->m_Depth = 10.0f;
                break;
            case kPresorted:
                node->m_Depth = 1.0f + float(i);
                break;
        }
        nodes.push_back(node);
    }
    for (auto _ : state) {
        // Each iteration refills the list in node order, because sorting the previous result again
        // would measure sorted input in every case. The time therefore includes the clear and the
        // 4,096 adds.
        xgDrawListClear(list);
        for (DepthNode* node : nodes) xgDrawListAddEx(list, node, 7, 2, 127);
        xgDrawListSort(list, nullptr);
        benchmark::DoNotOptimize(list->m_ListB[0]);
    }
    // Counts records, so the reported rate is records per second and not sorts.
    state.SetItemsProcessed(int64_t(state.iterations()) * kCapacity);
    for (DepthNode* node : nodes) delete node;
    delete list;
    scnHeapSetCurrent(nullptr);
    KoHeapFree(area, 0);
}
BENCHMARK(BM_DrawListSort)->Arg(kRandom)->Arg(kEqual)->Arg(kPresorted)->ArgNames({"keys"});

}  // namespace
