#pragma once

#include <cstdint>

class CListenerTable;

// The listening side of a listener table: derive, override Notify and
// register with a table under a key. A listener belongs to at most one table
// at a time (it may sit in several of that table's entries); table and
// listener link to each other, so either may be destroyed first.
class CListener {
public:
    CListener() = default;
    // Clears every entry of its table that holds it.
    virtual ~CListener();
    virtual void Notify(int32_t key, int32_t value);
    virtual void SetTable(CListenerTable* table);
    virtual void ClearTable();

    // Clears every entry of the given table that holds this listener (and the
    // link when it is its table).
    void Detach(CListenerTable* table);
    CListenerTable* GetTable() const { return m_Table; }

    CListener(const CListener&) = delete;
    CListener& operator=(const CListener&) = delete;

private:
    CListenerTable* m_Table = nullptr;
};

// 16 entries {key, listener}, a plain record embedded in its owner; an entry
// without a listener is free. The owner clears it at construction and calls
// DetachAll before it goes away.
class CListenerTable {
public:
    static constexpr int32_t kEntries = 16;

    struct Entry {
        int32_t key;
        CListener* listener;
    };

    void Clear();
    // Puts {key, listener} into the first free entry and links the listener
    // to this table; returns 1. A full table, or a listener already linked to
    // another table (it would dangle there), is refused with 0 and printed
    // once.
    int32_t Add(int32_t key, CListener* listener);
    // Clear the entries of the key (and listener); a listener left in no
    // entry is unlinked.
    void RemoveKey(int32_t key);
    void Remove(int32_t key, CListener* listener);
    // Every listener under key, in entry order.
    void Notify(int32_t key, int32_t value);
    // Unlinks every registered listener; the entries stay.
    void DetachAll();

    Entry m_Entries[kEntries];

private:
    void UnlinkIfGone(CListener* listener);
};
