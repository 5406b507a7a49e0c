/*
 * Exercises 32-bit pointer fields, which hold an address as one word, together with the free
 * functions that convert and relocate such words. The plain tests take their memory from
 * KoHeapAlloc, so its addresses pass the range checks, and compare stored words with full
 * addresses. The death tests then cover two separate refusals: an address that does not fit in 32
 * bits, and one that fits but lies outside the low region. A static variable provokes the first
 * and a direct mmap the second.
 */
#include <cstddef>
#include <cstdint>
#include <cstring>

#include <gtest/gtest.h>
#include <sys/mman.h>

#include "framework/ko_heap.h"
#include "framework/ko_ptr32.h"

namespace {

// The layout must stay at 12 bytes, with the fields at 0, 4 and 8. Native 64-bit pointers would
// add padding after value and make it 24.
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
    // The three nodes fill bytes 0 to 35 and the text starts at 36, so it cannot overlap them.
    LowBlock block(3 * sizeof(Node) + 16);
    Node* nodes = reinterpret_cast<Node*>(block.Get());
    char* text = block.Get() + 3 * sizeof(Node);
    std::strcpy(text, "abc");
    for (int i = 0; i < 3; i++) {
        nodes[i].value = 10 + i;
        nodes[i].next.Set(i < 2 ? &nodes[i + 1] : nullptr);
        // Each name starts one letter further into the shared text, so node 2 points at the 'c'.
        nodes[i].name.Set(text + i);
    }
    EXPECT_EQ(nodes[0].next.word, static_cast<uint32_t>(Addr(&nodes[1])));
    EXPECT_EQ(nodes[0].next.Get(), &nodes[1]);
    // Two hops lead from node 0 to node 2, whose value is 10 + 2.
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
    LowBlock block(0x200);
    char* base = block.Get();
    Node* node = reinterpret_cast<Node*>(base + 16);
    node->next.word = 16;  // points at itself once relocated
    // The node covers bytes 16 to 27 and the text bytes 40 to 44, so neither touches the word
    // placed at 49 further down.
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
    // At such an offset the word can be misaligned for uint32_t, so it is moved with memcpy
    // instead of through a typed pointer.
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
    // This style runs the test again in a new process for a death check, so addresses may differ
    // there. That is why the patterns match hex digits instead of a fixed address.
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(Ptr32DeathTest, AddressesAbove32BitsStopTheProgram) {
    static int farAway;  // a PIE's data lies far above 4 GB
    // If the static lay below 4 GB, the checks after it would test nothing, so the test ends here.
    ASSERT_GT(Addr(&farAway), 0xFFFFFFFFu);
    KoPtr32<int> field{};
    EXPECT_DEATH(field.Set(&farAway), "KoPtr32: address 0x[0-9a-f]+ does not fit in 32 bits");
    EXPECT_DEATH(KoPtr32Word(&farAway), "does not fit in 32 bits");

    KoPtr32<int> big{0xFFFFFF00u};
    // 0xFFFFFF00 + 0x10000000 is 0x10FFFFF00, which needs 33 bits. The message shows the whole
    // sum, so it must be formed before narrowing to a word.
    EXPECT_DEATH(big.Relocate(reinterpret_cast<void*>(0x10000000)), "KoPtr32: address 0x10fffff00 does not fit");
    KoPtr32<int> small{0x10};
    // The word is tiny here, so it is the high base that causes the stop, in both directions.
    EXPECT_DEATH(small.Relocate(&farAway), "does not fit in 32 bits");
    EXPECT_DEATH(small.Unrelocate(&farAway), "does not fit in 32 bits");
}

// A mapping below 4 GiB but outside the low region: under the region's
// start at 0x10000000, which also stays clear of the sanitizer's shadow.
class ForeignMapping {
public:
    ForeignMapping() {
        // Tries eight addresses in steps of 16 MiB downwards. The flag makes mmap fail on an
        // occupied range instead of replacing it, and m_Address stays null if no attempt succeeds.
        for (uintptr_t hint = 0x08000000; hint >= 0x01000000 && m_Address == nullptr; hint -= 0x01000000) {
            void* p = mmap(reinterpret_cast<void*>(hint), kSize, PROT_READ | PROT_WRITE,
                           MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0);
            if (p != MAP_FAILED) m_Address = static_cast<char*>(p);
        }
    }
    ~ForeignMapping() {
        if (m_Address) munmap(m_Address, kSize);
    }
    char* Get() const { return m_Address; }

private:
    static constexpr size_t kSize = 0x10000;
    char* m_Address = nullptr;
};

TEST_F(Ptr32DeathTest, AddressesOutsideTheLowRegionStopTheProgram) {
    LowBlock inside(16);  // the region exists from here on
    ForeignMapping foreign;
    ASSERT_NE(foreign.Get(), nullptr) << "no free range below 0x08000000";
    ASSERT_LT(Addr(foreign.Get()), 0x10000000u);
    const uint32_t word = static_cast<uint32_t>(Addr(foreign.Get()));

    KoPtr32<char> field{};
    EXPECT_DEATH(field.Set(foreign.Get()), "KoPtr32: address 0x[0-9a-f]+ is outside the low region");
    EXPECT_DEATH(KoPtr32Address(word), "is outside the low region");
    KoPtr32<char> stray{word};
    EXPECT_DEATH(stray.Get(), "is outside the low region");
    // A relocation that lands past the region's end, and one from a foreign base.
    KoPtr32<char> far{0x7FFF0000u};
    // With a block at 0x10000000 the sum is 0x8FFF0000, which still fits in 32 bits. A block from
    // 0x80010000 up would overflow them, so either message is accepted.
    EXPECT_DEATH(far.Relocate(inside.Get()), "outside the low region|does not fit in 32 bits");
    KoPtr32<char> small{0x10};
    // The sum fits in 32 bits but stays below 0x10000000, so only the region check can stop it.
    EXPECT_DEATH(small.Relocate(foreign.Get()), "is outside the low region");

    // Word 0 still stands for null, and region addresses still pass.
    EXPECT_EQ(KoPtr32Address(0), nullptr);
    EXPECT_EQ(KoPtr32Address(KoPtr32Word(inside.Get())), inside.Get());
}

}  // namespace
