#pragma once

#include <cstdint>

#include "graphics/xg_vector.h"

class CScneAnim;
class CScneTexList;
class ScneScene;
class XgHandle;

// One 2D scene of a bank with its own texture list, player and draw matrix,
// built from an eight-word description. It has no update of its own:
// owners advance its player and select the render layer before Draw.
class CSprLayout {
public:
    struct SInfo {
        int32_t bank;
        int32_t sceneItem;
        int32_t texListItem;
        int32_t imageItem;
        int32_t animation;
        int32_t nextAnimation;  // -1 none: queued after the animation's last frame
        int32_t priority;
        int32_t loop;
    };

    CSprLayout();
    virtual ~CSprLayout();
    CSprLayout(const CSprLayout&) = delete;
    CSprLayout& operator=(const CSprLayout&) = delete;

    // Builds the layout (frame 0, evaluated); returns 1. The bank must be
    // loaded. A missing entry, or one of the wrong kind, leaves the layout
    // empty with a message and returns 0; an earlier build is let go first.
    int32_t Load(const SInfo& info);
    // Copies the matrix; null changes nothing.
    void SetMatrix(const xgMatrix* matrix);
    // Draws into the current render layer; nothing while empty.
    void Draw();

    ScneScene* GetScene() const { return m_Scene; }
    CScneAnim* GetPlayer() const { return m_Player; }
    CScneTexList* GetTexList() const { return m_TexList; }
    XgHandle* GetImage() const { return m_Image; }
    const xgMatrix& GetMatrix() const { return m_Matrix; }

private:
    void Clear();

    ScneScene* m_Scene = nullptr;
    CScneAnim* m_Player = nullptr;
    CScneTexList* m_TexList = nullptr;
    XgHandle* m_Image = nullptr;
    xgMatrix m_Matrix;
};

// A range of scene items of one bank (plus extra items) sharing one texture
// list, each entry with its own player. Entry i below the range count holds
// item first + i; entry rangeCount + j the j-th extra item.
class CSprLayoutSet {
public:
    struct SEntry {
        ScneScene* scene;
        CScneAnim* player;
    };
    // The priority table is indexed by item - first, for the extra items
    // too, so it holds max(last, largest extra item) - first + 1 ints. The
    // players of the items in the part-anim list are made as CSprPartAnim
    // (when the list's entry i names range item first + i).
    struct SInfo {
        int32_t bank;
        int32_t first;
        int32_t last;
        int32_t texListItem;
        int32_t imageItem;
        int32_t animation;
        int32_t unused;  // owners set -1
        const int32_t* priorities;
        const int32_t* extraItems;
        int32_t extraCount;
        const int32_t* partAnimItems;
        int32_t partAnimCount;
    };

    // A plain range: items first..last with their texture list and image
    // items, animation 0, no extra or part-anim items.
    static SInfo Range(int32_t bank, int32_t first, int32_t last, int32_t texListItem, int32_t imageItem,
                       const int32_t* priorities) {
        SInfo info{};
        info.bank = bank;
        info.first = first;
        info.last = last;
        info.texListItem = texListItem;
        info.imageItem = imageItem;
        info.animation = 0;
        info.unused = -1;
        info.priorities = priorities;
        return info;
    }

    CSprLayoutSet() = default;
    virtual ~CSprLayoutSet();
    CSprLayoutSet(const CSprLayoutSet&) = delete;
    CSprLayoutSet& operator=(const CSprLayoutSet&) = delete;

    // Builds every entry (animation selected, looping on, frame 0,
    // evaluated, priority from the table); returns 1. The bank must be
    // loaded. A description that cannot be built (a range ending before it
    // starts, an extra item before the first, a missing table, an entry
    // missing or of the wrong kind) leaves the set empty with a message and
    // returns 0; an earlier build is let go first.
    int32_t Load(const SInfo& info);

    int32_t GetFirst() const { return m_First; }
    int32_t GetRangeCount() const { return m_RangeCount; }
    int32_t GetCount() const { return m_Count; }
    SEntry* GetEntries() const { return m_Entries; }
    // Entry i, null outside 0 to count - 1.
    const SEntry* GetEntry(int32_t i) const { return i >= 0 && i < m_Count ? &m_Entries[i] : nullptr; }
    CScneAnim* GetPlayer(int32_t i) const { return i >= 0 && i < m_Count ? m_Entries[i].player : nullptr; }
    CScneTexList* GetTexList() const { return m_TexList; }
    XgHandle* GetImage() const { return m_Image; }

private:
    void Clear();

    CScneTexList* m_TexList = nullptr;
    XgHandle* m_Image = nullptr;
    int32_t m_First = 0;
    int32_t m_RangeCount = 0;
    int32_t m_Count = 0;
    SEntry* m_Entries = nullptr;
};
