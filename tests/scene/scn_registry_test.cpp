// The scene library's name registry on the library heap and the standard
// shader program it keeps.
#include "scene/scn_registry.h"

#include <gtest/gtest.h>

#include "framework/ko_heap.h"
#include "scene/scn_system.h"

namespace {

TEST(ScnRegistryTest, NamesAreUniqueAndRemovedByName) {
    int a = 1, b = 2, c = 3;
    EXPECT_EQ(scnRegistryAddByName(&a, "ALPHA", 0, 0), 0);  // no registry: nothing
    EXPECT_EQ(scnRegistryFindByName("ALPHA"), nullptr);
    EXPECT_EQ(scnRegistryCreate(), 0);  // no library heap: no registry
    constexpr size_t kArea = 256 * 1024;
    void* area = KoHeapAllocAlign(kArea, 64, 0);
    scnSystemInit(area, kArea);
    ASSERT_EQ(scnRegistryExists(), 1);
    ASSERT_EQ(scnRegistryCreate(), 1);
    scnRegistryAddByName(&a, "ALPHA", 4, 5);
    scnRegistryAddByName(&b, "ALPHA", 0, 0);  // refused: the first stays
    scnRegistryAddByName(&c, "UNDER", 0, 0);  // 'A' and 'U' share a bucket
    int32_t w0 = 0, w1 = 0;
    EXPECT_EQ(scnRegistryFindByName("ALPHA", &w0, &w1), &a);
    EXPECT_EQ(w0, 4);
    EXPECT_EQ(w1, 5);
    EXPECT_EQ(scnRegistryRemoveByName("UNDER"), 1);
    EXPECT_EQ(scnRegistryRemoveByName("UNDER"), 0);
    EXPECT_EQ(scnRegistryFindByName("UNDER"), nullptr);
    EXPECT_EQ(scnRegistryFindByName("ALPHA"), &a);
    scnRegistryDestroy();
    EXPECT_EQ(scnRegistryExists(), 0);
    EXPECT_EQ(scnRegistryFindByName("ALPHA"), nullptr);
    scnSystemExit();
    KoHeapFree(area, 0);
}

TEST(ScnRegistryTest, StandardProgramIsKept) {
    int program = 0;
    scnSetStdShaderProgram(&program);
    EXPECT_EQ(scnGetStdShaderProgram(), &program);
    scnSetStdShaderProgram(nullptr);
    EXPECT_EQ(scnGetStdShaderProgram(), nullptr);
}

}  // namespace
