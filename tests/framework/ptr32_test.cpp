#include <cstddef>
#include <cstdint>
#include <cstring>

#include <gtest/gtest.h>

#include "framework/ko_heap.h"
#include "framework/ko_ptr32.h"

namespace {

struct Node {
    uint32_t value;
    KoPtr32<Node> next;
    KoPtr32<const char> name;
};
static_assert(sizeof(Node) == 12);
static_assert(offsetof(Node, next) == 4 && offsetof(Node, name) == 8);

uintptr_t Addr(const void* p) { return reinterpret_cast<uintptr_t>(p); }

// A low-region block for the duration of a test.
class LowBlock {
public:
    explicit LowBlock(size_t size) : m_Data(static_cast<char*>(KoHeapAlloc(size, 0))) {}
    ~LowBlock() { KoHeapFree(m_Data, 0); }
    char* Get() const { return m_Data; }

private:
    char* m_Data;
};

TEST(Ptr32Test, AddressesRoundTripThroughTheWord) {
    LowBlock block(3 * sizeof(Node) + 16);
    Node* nodes = reinterpret_cast<Node*>(block.Get());
    char* text = block.Get() + 3 * sizeof(Node);
    std::strcpy(text, "abc");
    for (int i = 0; i < 3; i++) {
        nodes[i].value = 10 + i;
        nodes[i].next.Set(i < 2 ? &nodes[i + 1] : nullptr);
        nodes[i].name.Set(text + i);
    }
    EXPECT_EQ(nodes[0].next.word, static_cast<uint32_t>(Addr(&nodes[1])));
    EXPECT_EQ(nodes[0].next.Get(), &nodes[1]);
    EXPECT_EQ(nodes[0].next->next->value, 12u);
    EXPECT_EQ((*nodes[1].next).value, 12u);
    EXPECT_EQ(*nodes[2].name, 'c');
    EXPECT_TRUE(nodes[1].next);
    EXPECT_FALSE(nodes[2].next);
    EXPECT_EQ(nodes[2].next.word, 0u);
    EXPECT_EQ(nodes[2].next.Get(), nullptr);

    EXPECT_EQ(KoPtr32Word(nullptr), 0u);
    EXPECT_EQ(KoPtr32Address(0), nullptr);
    EXPECT_EQ(KoPtr32Address(KoPtr32Word(text)), text);
}

TEST(Ptr32Test, RelocationTurnsOffsetsIntoAddressesAndBack) {
    LowBlock block(64);
    char* base = block.Get();
    Node* node = reinterpret_cast<Node*>(base + 16);
    node->next.word = 16;  // points at itself once relocated
    node->name.word = 40;
    std::strcpy(base + 40, "name");

    node->next.Relocate(base);
    node->name.Relocate(base);
    EXPECT_EQ(node->next.Get(), node);
    EXPECT_STREQ(node->name.Get(), "name");

    node->next.Unrelocate(base);
    node->name.Unrelocate(base);
    EXPECT_EQ(node->next.word, 16u);
    EXPECT_EQ(node->name.word, 40u);

    // Words reached through offset lists may sit at any byte position.
    unsigned char* raw = reinterpret_cast<unsigned char*>(base + 49);
    const uint32_t offset = 0x123;
    std::memcpy(raw, &offset, 4);
    KoPtr32Relocate(raw, base);
    uint32_t word;
    std::memcpy(&word, raw, 4);
    EXPECT_EQ(word, static_cast<uint32_t>(Addr(base) + 0x123));
    KoPtr32Unrelocate(raw, base);
    std::memcpy(&word, raw, 4);
    EXPECT_EQ(word, 0x123u);
}

class Ptr32DeathTest : public testing::Test {
protected:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(Ptr32DeathTest, AddressesAbove32BitsStopTheProgram) {
    static int farAway;  // a PIE's data lies far above 4 GB
    ASSERT_GT(Addr(&farAway), 0xFFFFFFFFu);
    KoPtr32<int> field{};
    EXPECT_DEATH(field.Set(&farAway), "KoPtr32: address 0x[0-9a-f]+ does not fit in 32 bits");
    EXPECT_DEATH(KoPtr32Word(&farAway), "does not fit in 32 bits");

    KoPtr32<int> big{0xFFFFFF00u};
    EXPECT_DEATH(big.Relocate(reinterpret_cast<void*>(0x10000000)), "KoPtr32: address 0x10fffff00 does not fit");
    KoPtr32<int> small{0x10};
    EXPECT_DEATH(small.Relocate(&farAway), "does not fit in 32 bits");
    EXPECT_DEATH(small.Unrelocate(&farAway), "does not fit in 32 bits");
}

}  // namespace
