/*
 * Keeps an ordered array of sprite pointers that grows by a fixed step. Init has to come before
 * the first Append, since only it sets a grow step above 0.
 */
#include "game/hud/hud_element_list.h"

#include <cstring>

#include "framework/ko_heap.h"
#include "framework/ko_print.h"

namespace {

constexpr uint32_t kHeapOwner = 0;
HudElementList::FailHook g_FailHook = nullptr;

TCSpr** NewArray(int32_t count) {
    if (g_FailHook && g_FailHook()) return nullptr;
    return static_cast<TCSpr**>(KoHeapAlloc(static_cast<size_t>(count) * sizeof(TCSpr*), kHeapOwner));
}

}  // namespace

HudElementList::FailHook HudElementList::SetFailHook(FailHook hook) {
    FailHook old = g_FailHook;
    g_FailHook = hook;
    return old;
}

HudElementList::~HudElementList() { Release(); }

bool HudElementList::Init(int32_t growStep, int32_t capacity) {
    Release();
    // At least 1, so that each growth in Append gains a slot.
    m_GrowStep = growStep > 0 ? growStep : 1;
    m_Array = capacity > 0 ? NewArray(capacity) : nullptr;
    m_Capacity = m_Array ? capacity : 0;
    return m_Array != nullptr;
}

bool HudElementList::Append(TCSpr* task) {
    if (!task) return false;
    if (m_Count >= m_Capacity) {
        const int32_t capacity = m_Capacity + m_GrowStep;
        // The new array is made before the old one is freed, so a failure loses no entry. With a
        // grow step of 4 and a capacity of 8, the ninth append moves 8 pointers into an array of
        // 12.
        TCSpr** grown = NewArray(capacity);
        if (!grown) {
            KoPrintError("[HudElementList] no memory to grow to %d elements: element not listed\n", capacity);
            return false;
        }
        if (m_Count > 0) std::memcpy(grown, m_Array, static_cast<size_t>(m_Count) * sizeof(TCSpr*));
        if (m_Array) KoHeapFree(m_Array, kHeapOwner);
        m_Array = grown;
        m_Capacity = capacity;
    }
    m_Array[m_Count++] = task;
    return true;
}

// Packs in place: removing A from A, B, A, C leaves B, C with a count of 2. The capacity stays.
void HudElementList::Remove(const TCSpr* task) {
    int32_t kept = 0;
    for (int32_t i = 0; i < m_Count; ++i) {
        if (m_Array[i] != task) m_Array[kept++] = m_Array[i];
    }
    m_Count = kept;
}

void HudElementList::Release() {
    if (m_Array) KoHeapFree(m_Array, kHeapOwner);
    m_Array = nullptr;
    m_Capacity = m_Count = 0;
}
