/*
 * Keeps a fixed table of keyed listeners and passes a notification on to those whose key matches.
 * Table and listener point at each other: Add fills an entry and sets the listener's link, while
 * the removing calls empty entries and drop the link once no entry holds the listener. Whichever
 * side goes first has to break the link, the listener through its destructor and the table through
 * DetachAll.
 */
#include "game/util/listener.h"

#include "framework/ko_print.h"

CListener::~CListener() {
    if (m_Table) Detach(m_Table);
}

void CListener::Notify(int32_t, int32_t) {}

void CListener::SetTable(CListenerTable* table) { m_Table = table; }

void CListener::ClearTable() { m_Table = nullptr; }

// The link is dropped only when the given table is the linked one; detaching from a different
// table leaves it alone.
void CListener::Detach(CListenerTable* table) {
    if (!table) return;
    for (CListenerTable::Entry& entry : table->m_Entries) {
        if (entry.listener == this) entry = CListenerTable::Entry{0, nullptr};
    }
    if (table == m_Table) m_Table = nullptr;
}

void CListenerTable::Clear() {
    for (Entry& entry : m_Entries) entry = Entry{0, nullptr};
}

int32_t CListenerTable::Add(int32_t key, CListener* listener) {
    if (!listener) return 0;
    // A listener already linked to this same table passes, so it can take further entries under
    // other keys, or a second one under the same key, which is then notified twice.
    if (listener->GetTable() && listener->GetTable() != this) {
        static bool s_Told = false;
        if (!s_Told) {
            KoPrintError("[CListenerTable] a listener of another table is not added to a second one\n");
            s_Told = true;
        }
        return 0;
    }
    for (Entry& entry : m_Entries) {
        if (entry.listener) continue;
        entry = Entry{key, listener};
        listener->SetTable(this);
        return 1;
    }
    static bool s_ToldFull = false;
    if (!s_ToldFull) {
        KoPrintWarning("[CListenerTable] all %d entries are taken: a listener is not added\n", kEntries);
        s_ToldFull = true;
    }
    return 0;
}

void CListenerTable::RemoveKey(int32_t key) {
    for (Entry& entry : m_Entries) {
        if (!entry.listener || entry.key != key) continue;
        // The pointer is saved and the entry emptied first, because UnlinkIfGone scans the table
        // and would otherwise still find this entry.
        CListener* listener = entry.listener;
        entry = Entry{0, nullptr};
        UnlinkIfGone(listener);
    }
}

void CListenerTable::Remove(int32_t key, CListener* listener) {
    for (Entry& entry : m_Entries) {
        if (entry.listener == listener && entry.key == key) entry = Entry{0, nullptr};
    }
    if (listener) UnlinkIfGone(listener);
}

// A listener whose last entry went keeps no link to the table, so that it
// may join another one and its destructor never reaches a table that has
// since gone.
void CListenerTable::UnlinkIfGone(CListener* listener) {
    if (listener->GetTable() != this) return;
    for (const Entry& entry : m_Entries) {
        if (entry.listener == listener) return;
    }
    listener->ClearTable();
}

// Entries are read as the loop reaches them, so a listener removed by an earlier callback is
// skipped and one added to a later entry is still called.
void CListenerTable::Notify(int32_t key, int32_t value) {
    for (Entry& entry : m_Entries) {
        if (entry.listener && entry.key == key) entry.listener->Notify(key, value);
    }
}

void CListenerTable::DetachAll() {
    for (Entry& entry : m_Entries) {
        if (entry.listener) entry.listener->ClearTable();
    }
}
