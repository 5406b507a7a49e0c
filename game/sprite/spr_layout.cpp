/*
 * Builds 2D scenes from a data bank and draws them, either a single one with its own matrix or a
 * whole range sharing one texture list. Both loaders drop the earlier build, fetch the scene and
 * texture list, hand them to a new player and evaluate frame 0, so the player is evaluated before
 * the first draw. A failed load leaves the object empty and ready for another try.
 */
#include "game/sprite/spr_layout.h"

#include <new>

#include "framework/ko_print.h"
#include "game/bank/data_bank.h"
#include "game/sprite/scne_anim.h"
#include "game/sprite/spr_part.h"
#include "scene/scne_data.h"

namespace {

// Far more scenes than any bank holds: a description past it is broken.
constexpr int32_t kMaxSetEntries = 4096;

// The qualified calls run ScnePlayer's own versions, whatever CScneAnim declares under the same
// names. Setup comes first because it hands over the scene that the later calls work on.
void SetUp(CScneAnim* player, CScneTexList* texList, ScneScene* scene, int32_t animation, int32_t priority) {
    player->Setup(texList, scene, 0, 1.0f, 5000);
    player->ScnePlayer::SetAnimation(animation);
    player->ScnePlayer::SetLoop(true);
    player->ScnePlayer::SetFrame(0.0f);
    player->ScnePlayer::Draw(false);
    player->SetPriority(priority);
}

}  // namespace

CSprLayout::CSprLayout() { xgMatrixIdentity(&m_Matrix); }

CSprLayout::~CSprLayout() { Clear(); }

// Each pointer is nulled after its delete, so a second call, or the destructor after a failed
// Load, finds nothing left to delete. m_Image is only forgotten, since it was borrowed from the
// texture list.
void CSprLayout::Clear() {
    // The scene goes first, as the layout always let it go; the player holds
    // no reference it uses on deletion.
    delete m_Scene;
    m_Scene = nullptr;
    delete m_Player;
    m_Player = nullptr;
    delete m_TexList;
    m_TexList = nullptr;
    m_Image = nullptr;
}

int32_t CSprLayout::Load(const SInfo& info) {
    Clear();
    m_Scene = SprNewScene(info.bank, info.sceneItem, "CSprLayout");
    // Each step runs only if the one before gave an object, so the single test of m_Player below
    // catches a failure of any of the three.
    m_TexList = m_Scene ? SprNewTexList(info.bank, info.texListItem, info.imageItem, "CSprLayout") : nullptr;
    m_Player = m_TexList ? new (std::nothrow) CScneAnim : nullptr;
    if (!m_Player) {
        Clear();
        return 0;
    }
    m_Image = m_TexList->GetImage();
    m_Player->Setup(m_TexList, m_Scene, 0, 1.0f, 5000);
    m_Player->ScnePlayer::SetAnimation(info.animation);
    if (info.nextAnimation >= 0) m_Player->QueueNext(info.nextAnimation);
    m_Player->ScnePlayer::SetLoop(info.loop != 0);
    m_Player->ScnePlayer::SetFrame(0.0f);
    m_Player->ScnePlayer::Draw(false);
    m_Player->SetPriority(info.priority);
    return 1;
}

void CSprLayout::SetMatrix(const xgMatrix* matrix) {
    if (matrix) m_Matrix = *matrix;
}

void CSprLayout::Draw() {
    if (m_Player) m_Player->Draw(&m_Matrix);
}

CSprLayoutSet::~CSprLayoutSet() { Clear(); }

void CSprLayoutSet::Clear() {
    for (int32_t i = 0; i < m_Count; ++i) {
        delete m_Entries[i].scene;
        m_Entries[i].scene = nullptr;
        delete m_Entries[i].player;
        m_Entries[i].player = nullptr;
    }
    delete[] m_Entries;
    m_Entries = nullptr;
    m_Count = m_RangeCount = m_First = 0;
    delete m_TexList;
    m_TexList = nullptr;
    m_Image = nullptr;
}

int32_t CSprLayoutSet::Load(const SInfo& info) {
    Clear();
    // Worked out in 64 bits: first 0 and last 2147483647 give a range of 2147483648, which would
    // overflow 32 bits but here is just too large and refused.
    const int64_t range = static_cast<int64_t>(info.last) - info.first + 1;
    const int64_t count = range + info.extraCount;
    bool sound = info.first >= 0 && range >= 1 && info.extraCount >= 0 && count <= kMaxSetEntries && info.priorities &&
                 (info.extraCount == 0 || info.extraItems) && (info.partAnimCount <= 0 || info.partAnimItems);
    // An extra item below first would read the priority table at a negative index.
    for (int32_t j = 0; sound && j < info.extraCount; ++j) sound = info.extraItems[j] >= info.first;
    if (!sound) {
        KoPrintError("[CSprLayoutSet] bank %d: description of items %d to %d with %d extra refused\n", info.bank,
                     info.first, info.last, info.extraCount);
        return 0;
    }
    m_TexList = SprNewTexList(info.bank, info.texListItem, info.imageItem, "CSprLayoutSet");
    m_Entries = m_TexList ? new (std::nothrow) SEntry[count]() : nullptr;
    if (!m_Entries) {
        Clear();
        return 0;
    }
    m_Image = m_TexList->GetImage();
    // The count is set before the loop and the array starts zeroed, so if entry 2 of 5 fails,
    // Clear can walk all five and delete null for those not yet built.
    m_Count = static_cast<int32_t>(count);
    m_RangeCount = static_cast<int32_t>(range);
    for (int32_t i = 0; i < m_Count; ++i) {
        const bool extra = i >= m_RangeCount;
        // With first 10, last 12 and one extra item 20, entries 0 to 2 hold items 10 to 12, entry
        // 3 holds item 20, and its priority is priorities[10].
        const int32_t item = extra ? info.extraItems[i - m_RangeCount] : info.first + i;
        // The list is matched by position, not searched: with first 10 and a list of {10, 12},
        // entry 0 gets a CSprPartAnim, but item 12 is entry 2, past the list's end, and gets a
        // plain CScneAnim.
        const bool partAnim = !extra && i < info.partAnimCount && info.partAnimItems[i] == item;
        SEntry& entry = m_Entries[i];
        entry.scene = SprNewScene(info.bank, item, "CSprLayoutSet");
        entry.player = !entry.scene ? nullptr
                       : partAnim   ? static_cast<CScneAnim*>(new (std::nothrow) CSprPartAnim)
                                    : new (std::nothrow) CScneAnim;
        if (!entry.player) {
            Clear();
            return 0;
        }
        SetUp(entry.player, m_TexList, entry.scene, info.animation, info.priorities[item - info.first]);
    }
    m_First = info.first;
    return 1;
}
