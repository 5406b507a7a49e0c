#pragma once

#include <cstddef>
#include <cstdint>

class TCSpr;

// A growable array of HUD sprite task pointers from the framework heap:
// {grow step, capacity, count, array}. The tasks belong to the task tree;
// the list only points at them.
class HudElementList {
public:
    // Test hook: true makes the next array allocation fail.
    using FailHook = bool (*)();

    HudElementList() = default;
    ~HudElementList();
    HudElementList(const HudElementList&) = delete;
    HudElementList& operator=(const HudElementList&) = delete;

    // An array of `capacity` pointers, growing by `growStep`; false (an empty
    // list that refuses appends) when the allocation fails.
    bool Init(int32_t growStep, int32_t capacity);
    // Appends; a full list first grows by the grow step into a new array. A
    // failed growth keeps the array and refuses the append (false, with a
    // message), as does a null task.
    bool Append(TCSpr* task);
    // Drops every entry of the task, keeping the order of the others.
    void Remove(const TCSpr* task);
    // Count 0 and the array freed.
    void Release();
    // Count 0, array kept.
    void Clear() { m_Count = 0; }

    int32_t GetCount() const { return m_Count; }
    int32_t GetCapacity() const { return m_Capacity; }
    TCSpr* Get(int32_t i) const { return i >= 0 && i < m_Count ? m_Array[i] : nullptr; }

    // Installs the hook (null: none); returns the one it replaced.
    static FailHook SetFailHook(FailHook hook);

private:
    int32_t m_GrowStep = 0;
    int32_t m_Capacity = 0;
    int32_t m_Count = 0;
    TCSpr** m_Array = nullptr;
};
