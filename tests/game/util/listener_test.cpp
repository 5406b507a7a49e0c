// Listener tables: registration, notification order, the 16-entry limit,
// and either side going away first.
#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

#include "game/util/listener.h"

namespace {

// Keeps each notification in the order it arrives, so a test can compare the whole sequence.
struct Recorder : CListener {
    std::vector<std::pair<int32_t, int32_t>> heard;
    void Notify(int32_t key, int32_t value) override { heard.emplace_back(key, value); }
};

class ListenerTest : public testing::Test {
protected:
    // Every table in these tests is cleared before its first Add, which makes its entries read as
    // free.
    void SetUp() override { m_Table.Clear(); }
    int32_t Used() const {
        int32_t n = 0;
        // Reads the entries directly, where a null listener marks a free one.
        for (const auto& e : m_Table.m_Entries) n += e.listener != nullptr;
        return n;
    }
    CListenerTable m_Table;
};

TEST_F(ListenerTest, TwoKeysBothNotificationsInEntryOrder) {
    Recorder a, b;
    EXPECT_EQ(m_Table.Add(1, &a), 1);
    EXPECT_EQ(m_Table.Add(2, &a), 1);
    EXPECT_EQ(m_Table.Add(1, &b), 1);
    // A listener may take several entries, one per key here, but it holds a link to a single
    // table.
    EXPECT_EQ(a.GetTable(), &m_Table);
    m_Table.Notify(1, 10);
    m_Table.Notify(2, 20);
    m_Table.Notify(3, 30);  // nobody
    EXPECT_EQ(a.heard, (std::vector<std::pair<int32_t, int32_t>>{{1, 10}, {2, 20}}));
    EXPECT_EQ(b.heard, (std::vector<std::pair<int32_t, int32_t>>{{1, 10}}));
    // No Notify may follow this: DetachAll unlinks the listeners but leaves the entries pointing
    // at recorders that end with the test.
    m_Table.DetachAll();
}

TEST_F(ListenerTest, SeventeenthAddIgnored) {
    std::vector<std::unique_ptr<Recorder>> listeners;
    for (int i = 0; i < 17; ++i) listeners.push_back(std::make_unique<Recorder>());
    for (int i = 0; i < 16; ++i) ASSERT_EQ(m_Table.Add(i, listeners[i].get()), 1);
    EXPECT_EQ(m_Table.Add(16, listeners[16].get()), 0);
    // A refused Add must not set the link, or the listener would point to a table that has no
    // entry for it.
    EXPECT_EQ(listeners[16]->GetTable(), nullptr);
    m_Table.Notify(16, 1);
    EXPECT_TRUE(listeners[16]->heard.empty());
    EXPECT_EQ(Used(), 16);
    // A freed entry takes the next one.
    m_Table.RemoveKey(3);
    EXPECT_EQ(listeners[3]->GetTable(), nullptr);  // no entry left: unlinked
    EXPECT_EQ(m_Table.Add(16, listeners[16].get()), 1);
    // Key 3 sat in entry 3 because the entries were filled in order, and the new listener takes
    // that gap.
    EXPECT_EQ(m_Table.m_Entries[3].listener, listeners[16].get());
    m_Table.DetachAll();
}

TEST_F(ListenerTest, DestroyedListenerLeavesItsTable) {
    auto a = std::make_unique<Recorder>();
    Recorder b;
    m_Table.Add(5, a.get());
    m_Table.Add(6, a.get());
    m_Table.Add(5, &b);
    a.reset();
    // Destroying the listener clears its entries under both keys, 5 and 6, so only b's is left.
    EXPECT_EQ(Used(), 1);
    m_Table.Notify(5, 1);  // reaches only b
    EXPECT_EQ(b.heard.size(), 1u);
    m_Table.DetachAll();
}

TEST_F(ListenerTest, AfterDetachAllADestroyedListenerLeavesTheTableAlone) {
    // Both objects are on the heap so that the test can choose which one is destroyed first.
    auto table = std::make_unique<CListenerTable>();
    table->Clear();
    auto a = std::make_unique<Recorder>();
    table->Add(1, a.get());
    table->DetachAll();
    EXPECT_EQ(a->GetTable(), nullptr);
    EXPECT_EQ(table->m_Entries[0].listener, a.get());  // the entries stay
    table.reset();                                     // the owner goes first
    a.reset();                                         // and the listener does not reach back into it
}

TEST_F(ListenerTest, RemoveAndDetach) {
    Recorder a, b;
    m_Table.Add(1, &a);
    m_Table.Add(1, &b);
    m_Table.Add(2, &a);
    // Remove takes out one pair of key and listener, so b stays under the same key. The link to
    // the table is dropped only with the listener's last entry.
    m_Table.Remove(1, &a);
    EXPECT_EQ(a.GetTable(), &m_Table);  // still under key 2
    m_Table.Notify(1, 0);
    EXPECT_TRUE(a.heard.empty());
    EXPECT_EQ(b.heard.size(), 1u);
    m_Table.Remove(2, &a);
    EXPECT_EQ(a.GetTable(), nullptr);
    // Detaching from the listener's side clears the table's entries as well as the link.
    b.Detach(&m_Table);
    EXPECT_EQ(Used(), 0);
    EXPECT_EQ(b.GetTable(), nullptr);
}

TEST_F(ListenerTest, SecondTableRefused) {
    CListenerTable other;
    other.Clear();
    Recorder a;
    ASSERT_EQ(m_Table.Add(1, &a), 1);
    // With one link per listener, a second table could not be told when the listener goes away, so
    // Add returns 0 and leaves the first registration as it was.
    EXPECT_EQ(other.Add(1, &a), 0);
    EXPECT_EQ(a.GetTable(), &m_Table);
    other.Notify(1, 0);
    EXPECT_TRUE(a.heard.empty());
    // Once it has left the first table it may join the second.
    m_Table.RemoveKey(1);
    EXPECT_EQ(other.Add(1, &a), 1);
    EXPECT_EQ(a.GetTable(), &other);
    other.DetachAll();
}

}  // namespace
