// The scene-library services the graphics library uses: the library heap
// and allocation operators, node defaults, scene and camera, and the node
// factory that owns the draw list.
#include <gtest/gtest.h>

#include <string>

#include "framework/ko_heap.h"
#include "graphics/xg_draw_list.h"
#include "graphics/xgld_math.h"
#include "graphics/scn_base.h"
#include "graphics/scn_node.h"
#include "graphics/scn_scene.h"

namespace {

// Makes a bare ScnHeap current on a 1 MiB area without starting the whole library. The nodes,
// scenes and factories of these tests are created with new and so depend on that heap.
class ScnServicesTest : public testing::Test {
protected:
    void SetUp() override {
        m_Area = KoHeapAllocAlign(kAreaSize, 64, 0);
        ASSERT_NE(m_Area, nullptr);
        ASSERT_EQ(m_Heap.Init(m_Area, kAreaSize, 32), 1);
        scnHeapSetCurrent(&m_Heap);
    }
    void TearDown() override {
        // Detach the heap first, so nothing can be allocated from the area once it is freed.
        scnHeapSetCurrent(nullptr);
        KoHeapFree(m_Area, 0);
    }

    static constexpr size_t kAreaSize = 1 << 20;
    void* m_Area = nullptr;
    ScnHeap m_Heap;
};

TEST_F(ScnServicesTest, ObjectsLiveOnTheLibraryHeapAndNewFailsWithoutOne) {
    KoHeapInfo before{};
    KoHeapAreaGetInfo(m_Area, &before, 0);
    ScnNode* node = new ScnNode;
    ASSERT_NE(node, nullptr);
    KoHeapInfo during{};
    KoHeapAreaGetInfo(m_Area, &during, 0);
    // The area is measured directly rather than through ScnHeap. More bytes in use now, and the
    // old number after the delete, show that the node's block came from here and went back whole.
    EXPECT_GT(during.usedBytes, before.usedBytes);
    delete node;
    KoHeapInfo after{};
    KoHeapAreaGetInfo(m_Area, &after, 0);
    EXPECT_EQ(after.usedBytes, before.usedBytes);

    // With no current heap, new gives null instead of throwing, and the constructor is not run.
    // Callers have to test the result.
    scnHeapSetCurrent(nullptr);
    EXPECT_EQ(new ScnNode, nullptr);
    EXPECT_EQ(scnHeapFree(nullptr, 0), 0);
    ScnHeap empty;
    EXPECT_EQ(empty.Alloc(16, 0), nullptr);
}

TEST_F(ScnServicesTest, NodeDefaults) {
    ScnNode* node = new ScnNode;
    EXPECT_EQ(std::string(node->GetTag(), 4), "SPSB");
    EXPECT_EQ(node->GetCameraDistance(nullptr), -1.0f);
    EXPECT_EQ(node->GetViewDepth(nullptr), -1.0f);
    EXPECT_EQ(node->GetTextureIndex(), -1);
    EXPECT_EQ(node->GetMotionFrame(0), 0.0f);
    EXPECT_EQ(node->m_PassMode, 1);
    EXPECT_EQ(node->m_Priority, 0);
    EXPECT_EQ(node->m_DrawFlags, 0u);
    EXPECT_EQ(node->m_BlendMode, 3);
    // Element 12 is the x translation, so the node stands at (3, 0, 0). The squared distance to
    // (0, 4, 0) is 9 + 16 = 25; no root is taken.
    node->m_Local[12] = 3.0f;
    const float point[3] = {0.0f, 4.0f, 0.0f};
    EXPECT_EQ(node->GetDistanceSq(point), 25.0f);
    delete node;
}

TEST_F(ScnServicesTest, SceneAndCamera) {
    ScnScene* scene = new ScnScene(-1, 3);
    ASSERT_NE(scene, nullptr);
    ASSERT_FALSE(scene->IsConstructFailed());
    // The stack size of -1 passed above selects the default of 64 matrices.
    EXPECT_EQ(scene->m_Stack->GetCapacity(), 64);
    EXPECT_EQ(scene->m_ViewportWidth, 1024u);
    ScnCamera* camera = scene->m_Camera;
    const float origin[3] = {0, 0, 0};
    float mapped[3];
    xggldMatTransformPoint(mapped, camera->GetViewMatrix(), origin);
    // The default camera looks at the origin from 200 units away, and view space has its depth
    // along negative z.
    EXPECT_FLOAT_EQ(mapped[2], -200.0f);
    EXPECT_EQ(camera->TakeChanged(), 0);
    camera->MarkChanged();
    // TakeChanged returns the mark and clears it, so the second call gives 0.
    EXPECT_EQ(camera->TakeChanged(), 1);
    EXPECT_EQ(camera->TakeChanged(), 0);
    const float eye[3] = {0, 0, 10}, target[3] = {0, 0, 0}, up[3] = {0, 1, 0};
    scene->SetCamera(eye, target, up, 4096, 2.0f, 50.0f, 1.5f);
    xggldMatTransformPoint(mapped, camera->GetViewMatrix(), origin);
    EXPECT_FLOAT_EQ(mapped[2], -10.0f);
    EXPECT_EQ(camera->m_Aspect, 1.5f);
    float matrix[16];
    xggldMatTranslation(matrix, 1, 2, 3);
    scene->LoadMatrix(matrix);
    EXPECT_EQ(scene->m_Stack->GetTop()[13], 2.0f);
    scnSceneSetCurrent(scene);
    delete scene;
    // Deleting the current scene also resets the current pointer, which would otherwise dangle.
    EXPECT_EQ(scnSceneGetCurrent(), nullptr);
}

TEST_F(ScnServicesTest, TheNodeFactoryOwnsTheDrawList) {
    ScnNodeFactory* factory = new ScnNodeFactory(4096);
    ASSERT_NE(factory, nullptr);
    ASSERT_FALSE(factory->IsConstructFailed());
    ASSERT_NE(factory->GetDrawList(), nullptr);
    EXPECT_EQ(factory->GetDrawList()->m_Capacity, 4096);
    EXPECT_EQ(scnNodeFactorySetCurrent(factory), 1);
    EXPECT_EQ(scnNodeFactorySetCurrent(factory), 0);  // one is current already
    EXPECT_EQ(scnNodeFactoryGetCurrent(), factory);
    delete factory;
    EXPECT_EQ(scnNodeFactoryGetCurrent(), nullptr);
    // A list too large for the heap marks the factory failed.
    ScnNodeFactory* huge = new ScnNodeFactory(1 << 20);
    // The factory object itself fits, so new succeeds. Its 1,048,576 entries cannot fit in an area
    // of as many bytes, and IsConstructFailed is what reports that.
    ASSERT_NE(huge, nullptr);
    EXPECT_TRUE(huge->IsConstructFailed());
    EXPECT_EQ(xgDrawListAdd(huge->GetDrawList(), nullptr), 0);
    delete huge;
    ScnNodeFactory* none = new ScnNodeFactory(0);
    // A capacity of 0 means no draw list at all, so GetDrawList can be null.
    EXPECT_EQ(none->GetDrawList(), nullptr);
    delete none;
}

}  // namespace
