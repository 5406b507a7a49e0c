/*
 * Checks effect (ABDA) and resource (ABRS) blocks in memory, relocates their pointer words in
 * place and serves their records through a cursor. A check runs from header to POF0 list to
 * relocation and then walks the tree; the accessors further down rely on that walk and test
 * indexes, not addresses. VqDataBank's cursor must be set in the order effect, node, leaf, module,
 * because selecting one level clears those below it. BindResources separately builds objects for
 * the resource items and stamps them with a generation that ReleaseItems takes as its key. The
 * error flag stops item creation and hides the objects from GetItem until a later bind clears it.
 */
#include "effect/vq_data_bank.h"

#include <cstring>

#include "framework/ko_chunk.h"
#include "scene/scn_holder.h"
#include "scene/scn_system.h"
#include "graphics/scn_util.h"

namespace {

constexpr uint16_t kItemShared = 0x40;  // ABRS item chunk flag: no object is made

// Bounds of one block while its tree is checked. Pointer words are read
// with Peek and compared here before anything follows them; the walk has a
// budget of visits so that records shared many times cannot make it slow.
class BlockBounds {
public:
    // One visit is spent per array entry, and an entry takes 4 bytes, so a tree without shared
    // arrays needs at most length / 4 visits; the rest is room for sharing.
    BlockBounds(const void* block, size_t length)
        : m_Lo(reinterpret_cast<uintptr_t>(block)), m_Hi(m_Lo + length), m_Budget(length + 64) {}

    // n bytes at p lie in the block, 4-byte aligned.
    bool Holds(const void* p, size_t n) const {
        // Comparing n with the bytes left, instead of a + n with the end, cannot wrap, and a <=
        // m_Hi must come first so that the subtraction does not either. With a block at 0x1000 to
        // 0x1100, 12 bytes at 0x10F8 fail because only 8 are left; 0 bytes at 0x1100 pass.
        const uintptr_t a = reinterpret_cast<uintptr_t>(p);
        return a >= m_Lo && a <= m_Hi && n <= m_Hi - a && (a & 3) == 0;
    }
    // An array of count 32-bit words at p (null only for count 0; any other
    // pointer lies in the block even when nothing is counted, since readers
    // may take the address before they look at the count).
    bool HoldsArray(const void* p, uint32_t count) const {
        if (count == 0) return p == nullptr || Holds(p, 0);
        // Limiting count to the words in the block first keeps the product from wrapping where
        // size_t has 32 bits: 0x40000001 entries would come out as 4 bytes.
        return count <= (m_Hi - m_Lo) / 4 && Holds(p, size_t(count) * 4);
    }
    // Text needs no alignment, but its terminator must lie in the block, so that a reader looking
    // for the end of the string stays inside.
    bool HoldsText(const char* p) const {
        const uintptr_t a = reinterpret_cast<uintptr_t>(p);
        if (a < m_Lo || a >= m_Hi) return false;
        return std::memchr(p, 0, m_Hi - a) != nullptr;
    }
    // The counter is unsigned and wraps once it has answered false, so the walk must end at the
    // first false, as CheckPointerArray does.
    bool Spend() { return m_Budget-- > 0; }

private:
    uintptr_t m_Lo, m_Hi;
    size_t m_Budget;
};

// Checks the array of pointer words, then each record it points to, then whatever hangs below
// through the callback; a null callback means that the record holds no pointers. A null entry is
// refused, since address 0 lies outside the block, and so the Select methods can follow entries
// without a null test.
template <class T>
bool CheckPointerArray(BlockBounds& b, const KoPtr32<KoPtr32<T>>& array, uint32_t count,
                       bool (*each)(BlockBounds&, const T*)) {
    const KoPtr32<T>* entries = array.Peek();
    if (!b.HoldsArray(entries, count)) return false;
    for (uint32_t i = 0; i < count; ++i) {
        if (!b.Spend()) return false;
        const T* record = entries[i].Peek();
        if (!b.Holds(record, sizeof(T))) return false;
        if (each != nullptr && !each(b, record)) return false;
    }
    return true;
}

bool CheckModule(BlockBounds& b, const VqModuleRecord* m) {
    const uint8_t* params = m->params.Peek();
    if (params == nullptr) return true;
    // Parameter blocks carry no length here, so only their start is checked; GetModuleParamSize
    // later tells how many bytes can follow it.
    return b.Holds(params, 0);
}

bool CheckModuleList(BlockBounds& b, const VqModuleList* list) {
    return CheckPointerArray(b, list->modules, list->moduleCount, CheckModule);
}

bool CheckLeaf(BlockBounds& b, const VqLeafRecord* leaf) {
    // Only the place of the index arrays is checked, not the indexes in them; GetItem answers null
    // for -1 or an index past the item count.
    for (const VqResourceList& list : leaf->lists)
        if (!b.HoldsArray(list.items.Peek(), list.count)) return false;
    return CheckPointerArray(b, leaf->moduleLists, leaf->moduleListCount, CheckModuleList);
}

bool CheckNode(BlockBounds& b, const VqNodeRecord* node) {
    const char* name = node->boneName.Peek();
    if (name != nullptr && !b.HoldsText(name)) return false;
    // Successor targets are node indexes, not pointers, and are not compared with the node count
    // here; SelectNode refuses one that is out of range.
    if (!CheckPointerArray<VqSuccessor>(b, node->successors, node->successorCount, nullptr)) return false;
    return CheckPointerArray(b, node->leaves, node->leafCount, CheckLeaf);
}

bool CheckEffect(BlockBounds& b, const VqEffectRecord* effect) {
    if (!CheckPointerArray<VqKeyRecord>(b, effect->keys, effect->keyCount, nullptr)) return false;
    return CheckPointerArray(b, effect->nodes, effect->nodeCount, CheckNode);
}

// The length must already cover the header, which BlockLength ensures, or the subtraction below
// would wrap.
bool CheckAbdaTree(const VqAbdaHeader* header, size_t length) {
    BlockBounds b(header, length);
    const auto* table = reinterpret_cast<const VqEffectEntry*>(header + 1);
    // Dividing the space instead of multiplying the count avoids overflow: a block of 100 bytes
    // has 68 after the header, room for 8 entries of 8 bytes.
    if (header->effectCount > (length - sizeof(VqAbdaHeader)) / sizeof(VqEffectEntry)) return false;
    for (uint32_t i = 0; i < header->effectCount; ++i) {
        const uint8_t* chunk = table[i].chunk.Peek();
        if (chunk == nullptr) continue;
        // The 12 bytes cover the word at chunk + 8, which is read next to find the record; the
        // record's own place is then checked separately, because that word can hold anything.
        if (!b.Holds(chunk, 12)) return false;
        const uint8_t* record = chunk + KoChunkLoad32(chunk + 8);
        if (!b.Holds(record, sizeof(VqEffectRecord))) return false;
        if (!CheckEffect(b, reinterpret_cast<const VqEffectRecord*>(record))) return false;
    }
    return true;
}

bool CheckAbrsTree(const VqAbrsHeader* header, size_t length) {
    BlockBounds b(header, length);
    if (header->itemCount > (length - sizeof(VqAbrsHeader)) / sizeof(VqAbrsItem)) return false;
    const auto* items = reinterpret_cast<const VqAbrsItem*>(header + 1);
    for (uint32_t i = 0; i < header->itemCount; ++i) {
        const uint8_t* data = items[i].data.Peek();
        // The 16 bytes cover what BindResources and CreateItem read themselves, the tag at 0 and
        // the flag word at 12. The rest of the item is left to its loader, which is given the
        // remaining size.
        if (data != nullptr && !b.Holds(data, 16)) return false;
    }
    return true;
}

// Common part of both checks: lengths, the POF0 chunk and its list, then
// relocation and the tree check (reverted when the tree is refused).
// Returns 1 relocated, 0 refused (message printed).
int32_t Relocate(void* block, size_t length, uint32_t pof0Offset, bool (*tree)(const void*, size_t)) {
    auto* bytes = static_cast<uint8_t*>(block);
    // The sum is made in 64 bits so that an offset near the 32-bit limit cannot wrap past the
    // test. The 12 bytes cover the tag and the list offset at 8.
    if (uint64_t(pof0Offset) + 12 > length || (pof0Offset & 3) != 0 ||
        std::memcmp(bytes + pof0Offset, "POF0", 4) != 0) {
        scnPrintWarning("[Vqk][Err]Not found POF0.\n");
        return 0;
    }
    // The list offset counts from the POF0 chunk, not from the block: a chunk at 0x800 with 0x10
    // in its word puts the list at 0x810.
    const uint64_t listAt = uint64_t(pof0Offset) + KoChunkLoad32(bytes + pof0Offset + 8);
    if (listAt >= length || scnApplyPof0(block, bytes + listAt, length, length - size_t(listAt)) != 1) {
        scnPrintWarning("[Vqk][Err]POF0 is broken.\n");
        return 0;
    }
    // The tree can be walked only after relocation, when its words are addresses. On refusal they
    // are turned back, so the block, whose relocated flag is still clear, matches that flag again.
    if (!tree(block, length)) {
        scnRevertPof0(block, bytes + listAt);
        scnPrintWarning("[Vqk][Err]Data is broken.\n");
        return 0;
    }
    return 1;
}

bool AbdaTree(const void* block, size_t length) {
    return CheckAbdaTree(static_cast<const VqAbdaHeader*>(block), length);
}
bool AbrsTree(const void* block, size_t length) {
    return CheckAbrsTree(static_cast<const VqAbrsHeader*>(block), length);
}

// The block's length from its header, or 0 when it does not fit in size or
// cannot hold the header and its table.
size_t BlockLength(uint32_t headerLength, uint32_t bodyLength, size_t size, size_t minimum) {
    // In 32 bits, lengths of 0xFFFFFFF0 and 0x20 would add up to 0x10 and pass as a small block.
    const uint64_t length = uint64_t(headerLength) + bodyLength;
    if (length < minimum || length > size) return 0;
    return size_t(length);
}

}  // namespace

// Returns the same memory as a header, changed in place, so the block must outlive whatever reads
// it. Calling it again on an accepted block is allowed and only repeats the tree check.
VqAbdaHeader* VqCheckAbda(void* block, size_t size) {
    if (block == nullptr) {
        scnPrintWarning("[Vqk][Err]ABDA chunk is NULL.\n");
        return nullptr;
    }
    auto* header = static_cast<VqAbdaHeader*>(block);
    // The size test stands first so that the tag is not read from a buffer shorter than the
    // header.
    if (size < sizeof(VqAbdaHeader) || std::memcmp(header->tag, "ABDA", 4) != 0 ||
        (reinterpret_cast<uintptr_t>(block) & 3) != 0) {
        scnPrintWarning("[Vqk][Err]ABDA is wrong.\n");
        return nullptr;
    }
    const size_t length = BlockLength(header->headerLength, header->bodyLength, size, sizeof(VqAbdaHeader));
    // A relocated block must not go through Relocate again, which would apply the list to words
    // that are already addresses. Its tree is still walked, against the size given this time.
    if ((header->flags & VQ_BLOCK_RELOCATED) != 0) {
        if (length == 0 || !CheckAbdaTree(header, length)) {
            scnPrintWarning("[Vqk][Err]Data is broken.\n");
            return nullptr;
        }
        return header;
    }
    if (header->version != VQ_DATA_VERSION) {
        scnPrintWarning("[Vqk][Err]ABDA(Veltrix Native Data) Version is incorrect.\n");
        // The last two decimal digits of the version are printed apart, as the R number.
        scnPrintWarning("[Vqk][Err] -> Mordane : Ver%8d R%d.\n", VQ_DATA_VERSION / 100, VQ_DATA_VERSION % 100);
        scnPrintWarning("[Vqk][Err] -> ABDA    : Ver%8d R%d.\n", header->version / 100, header->version % 100);
        return nullptr;
    }
    if (length == 0) {
        scnPrintWarning("[Vqk][Err]ABDA length is wrong.\n");
        return nullptr;
    }
    if (Relocate(block, length, header->pof0Offset, AbdaTree) != 1) return nullptr;
    // Set only after Relocate succeeded; this flag is what keeps a second check from relocating
    // again.
    header->flags = VQ_BLOCK_RELOCATED;
    return header;
}

// Follows the same steps as VqCheckAbda but does not look at the version; VqIsAbrsCurrent answers
// that separately.
VqAbrsHeader* VqCheckAbrs(void* block, size_t size) {
    if (block == nullptr) {
        scnPrintWarning("[Vqk][Err]ABRS chunk is NULL.\n");
        return nullptr;
    }
    auto* header = static_cast<VqAbrsHeader*>(block);
    if (size < sizeof(VqAbrsHeader) || std::memcmp(header->tag, "ABRS", 4) != 0 ||
        (reinterpret_cast<uintptr_t>(block) & 3) != 0) {
        scnPrintWarning("[Vqk][Err]ABRS is wrong.\n");
        return nullptr;
    }
    const size_t length = BlockLength(header->headerLength, header->bodyLength, size, sizeof(VqAbrsHeader));
    if ((header->flags & VQ_BLOCK_RELOCATED) != 0) {
        if (length == 0 || !CheckAbrsTree(header, length)) {
            scnPrintWarning("[Vqk][Err]Data is broken.\n");
            return nullptr;
        }
        return header;
    }
    if (length == 0) {
        scnPrintWarning("[Vqk][Err]ABRS length is wrong.\n");
        return nullptr;
    }
    if (Relocate(block, length, header->pof0Offset, AbrsTree) != 1) return nullptr;
    header->flags = static_cast<uint16_t>(header->flags | VQ_BLOCK_RELOCATED);
    return header;
}

int32_t VqIsAbrsCurrent(const void* block) {
    if (block == nullptr) return 0;
    const auto* header = static_cast<const VqAbrsHeader*>(block);
    return std::memcmp(header->tag, "ABRS", 4) == 0 && header->version == VQ_DATA_VERSION ? 1 : 0;
}

uint32_t VqAbrsGetCount(const void* block) {
    if (block == nullptr) return 0;
    const auto* header = static_cast<const VqAbrsHeader*>(block);
    return std::memcmp(header->tag, "ABRS", 4) == 0 ? header->itemCount : 0;
}

namespace {
const VqAbrsItem* AbrsItem(const void* block, uint32_t i) {
    if (block == nullptr) return nullptr;
    const auto* header = static_cast<const VqAbrsHeader*>(block);
    // An unrelocated block is refused because its data words are not yet addresses, although
    // VqAbrsGetCount already answers for it.
    if (std::memcmp(header->tag, "ABRS", 4) != 0 || (header->flags & VQ_BLOCK_RELOCATED) == 0 || i >= header->itemCount)
        return nullptr;
    return reinterpret_cast<const VqAbrsItem*>(header + 1) + i;
}
}  // namespace

const uint8_t* VqAbrsGetItemData(const void* block, uint32_t i) {
    const VqAbrsItem* item = AbrsItem(block, i);
    return item != nullptr ? item->data.Get() : nullptr;
}

uint32_t VqAbrsGetItemId(const void* block, uint32_t i) {
    const VqAbrsItem* item = AbrsItem(block, i);
    return item != nullptr ? item->id : 0;
}

// --- VqDataBank ---

VqDataBank::VqDataBank(void* abda, size_t size, int32_t bank, int32_t entry) {
    // A refused block leaves m_Block null without setting an error status; the effect queries and
    // selections then answer 0.
    m_Block = VqCheckAbda(abda, size);
    if (m_Block != nullptr) m_BlockSize = size_t(m_Block->headerLength) + m_Block->bodyLength;
    SelectEffect(0);
    m_Loaders = scnLoaderRegistryGetCurrent();
    m_BankNumber = bank;
    m_EntryIndex = entry;
    m_Flags = 0;
    m_Status = kOk;
    // Must come after the flags and status are reset, or the error would be wiped.
    if (m_Loaders == nullptr) SetError(kNoRegistry);
}

VqDataBank::~VqDataBank() {
    // Items go first, since DeleteItem reads both the object and the flag arrays.
    for (uint32_t i = 0; i < m_Count; ++i) DeleteItem(i);
    VqHeapFree(m_Items);
    VqHeapFree(m_BindKeys);
    VqHeapFree(m_Ids);
    VqHeapFree(m_ItemFlags);
}

void VqDataBank::SetError(uint32_t status) {
    m_Status = status;
    SetFlag(VQ_FLAG_ERROR);
}

// The first block with items fixes the size of the arrays; later blocks fill only slots that are
// still empty, so an object already present wins over a later one at the same index. The returned
// generation is the key for releasing what this call bound, and it advances even when the block
// was refused.
uint32_t VqDataBank::BindResources(void* abrs, size_t size) {
    if (abrs == nullptr) {
        SetError(kNoAbrs);
        return 0;
    }
    m_Status = kOk;
    ClearFlag(VQ_FLAG_ERROR);
    VqAbrsHeader* block = VqCheckAbrs(abrs, size);
    uint32_t count = VqAbrsGetCount(block);
    const size_t blockLength = block != nullptr ? size_t(block->headerLength) + block->bodyLength : 0;
    if (m_Items == nullptr && m_BindKeys == nullptr) {
        if (count != 0) {
            m_Items = static_cast<ScnDataHolder**>(VqHeapAlloc(sizeof(ScnDataHolder*) * count));
            m_BindKeys = static_cast<uint32_t*>(VqHeapAlloc(sizeof(uint32_t) * count));
            m_Ids = static_cast<int32_t*>(VqHeapAlloc(sizeof(int32_t) * count));
            m_ItemFlags = static_cast<uint8_t*>(VqHeapAlloc(count));
            if (m_Items == nullptr || m_BindKeys == nullptr || m_Ids == nullptr || m_ItemFlags == nullptr) {
                VqHeapFree(m_Items);
                VqHeapFree(m_BindKeys);
                VqHeapFree(m_Ids);
                VqHeapFree(m_ItemFlags);
                m_Items = nullptr;
                m_BindKeys = nullptr;
                m_Ids = nullptr;
                m_ItemFlags = nullptr;
                SetError(kNoMemory);
                count = 0;
            } else {
                std::memset(m_Items, 0, sizeof(ScnDataHolder*) * count);
                std::memset(m_BindKeys, 0, sizeof(uint32_t) * count);
                // All bytes 0xFF make each id -1, the value that SetItemById and ReplaceItem
                // refuse to search for.
                std::memset(m_Ids, 0xFF, sizeof(int32_t) * count);
                std::memset(m_ItemFlags, 0, count);
            }
        }
        m_Count = count;
    }
    // A later block never reaches past the arrays of the first.
    if (count > m_Count) count = m_Count;
    ++m_Generation;
    if (!HasFlag(VQ_FLAG_ERROR)) {
        const auto* start = reinterpret_cast<const uint8_t*>(block);
        for (uint32_t i = 0; i < count; ++i) {
            if (m_Items[i] != nullptr) continue;
            const uint8_t* data = VqAbrsGetItemData(block, i);
            // The id is stored before the data test so that an item without data can still be
            // given an object through SetItemById.
            m_Ids[i] = int32_t(VqAbrsGetItemId(block, i));
            if (data == nullptr) continue;
            m_BindKeys[i] = m_Generation;
            if ((KoChunkLoad16(data + 12) & kItemShared) != 0) {
                // A shared item is known by its index instead of the id in the block, and its slot
                // stays empty until an object is set.
                m_Ids[i] = int32_t(i);
                continue;
            }
            // The loader gets everything up to the end of the block, not the item's own length:
            // data at 200 in a block of 1000 gives 800.
            CreateItem(data, blockLength - size_t(data - start), i);
        }
    }
    return m_Generation;
}

// The slot must be empty, since its old pointer is overwritten; BindResources skips filled slots
// and ReplaceItem deletes first. A missing loader or a failed creation sets the error flag, which
// also stops the creation of the items after it.
void VqDataBank::CreateItem(const uint8_t* data, size_t size, uint32_t i) {
    if (data == nullptr || HasFlag(VQ_FLAG_ERROR) || i >= m_Count) return;
    // The first character goes into the high byte whatever the machine's byte order, so "ABCD"
    // becomes 0x41424344.
    const uint32_t tag = uint32_t(data[0]) << 24 | uint32_t(data[1]) << 16 | uint32_t(data[2]) << 8 | data[3];
    ScnLoaderCreateFunc create = scnLoaderRegistryFind(m_Loaders, tag);
    ScnDataHolder* object = create != nullptr ? create(data, size) : nullptr;
    if (object == nullptr) {
        SetError(kNoLoader);
        return;
    }
    m_Items[i] = object;
    object->Load(data, size);
    m_ItemFlags[i] = 0;
}

// Bit 1 of the item flag marks an object that the bank does not own, which is dropped but not
// deleted. Id and bind key stay, so the slot can be filled again.
void VqDataBank::DeleteItem(uint32_t i) {
    // Owned objects go even in error: clearing the pointer alone would leak them.
    if (i >= m_Count) return;
    if (m_Items[i] != nullptr && (m_ItemFlags[i] & 1) == 0) delete m_Items[i];
    m_Items[i] = nullptr;
}

// A refused index leaves the cursor as it was. An empty table entry still returns 1 but leaves no
// effect, so SelectNode then fails.
int32_t VqDataBank::SelectEffect(int32_t i) {
    if (m_Block == nullptr || i < 0 || uint32_t(i) >= m_Block->effectCount) return 0;
    const auto* table = reinterpret_cast<const VqEffectEntry*>(m_Block + 1);
    const uint8_t* chunk = table[i].chunk.Get();
    m_Effect = chunk != nullptr ? reinterpret_cast<const VqEffectRecord*>(chunk + KoChunkLoad32(chunk + 8)) : nullptr;
    m_Node = nullptr;
    m_Leaf = nullptr;
    m_Module = nullptr;
    return 1;
}

int32_t VqDataBank::SelectNode(int32_t i) {
    if (m_Effect == nullptr || i < 0 || uint32_t(i) >= m_Effect->nodeCount) return 0;
    m_Node = m_Effect->nodes.Get()[i].Get();
    m_Leaf = nullptr;
    m_Module = nullptr;
    return 1;
}

int32_t VqDataBank::SelectLeaf(int32_t i) {
    if (m_Node == nullptr || i < 0 || uint32_t(i) >= m_Node->leafCount) return 0;
    m_Leaf = m_Node->leaves.Get()[i].Get();
    m_Module = nullptr;
    return 1;
}

// Searches the selected leaf's lists; -1 stands for the first one, and of several lists with the
// same id the first is found.
const VqModuleList* VqDataBank::FindModuleList(int32_t listId) const {
    if (m_Leaf == nullptr || m_Leaf->moduleListCount == 0) return nullptr;
    const KoPtr32<VqModuleList>* lists = m_Leaf->moduleLists.Get();
    if (listId == -1) return lists[0].Get();
    for (uint32_t i = 0; i < m_Leaf->moduleListCount; ++i)
        if (lists[i]->id == listId) return lists[i].Get();
    return nullptr;
}

uint32_t VqDataBank::GetModuleCount(int32_t listId) const {
    const VqModuleList* list = FindModuleList(listId);
    return list != nullptr ? list->moduleCount : 0;
}

int32_t VqDataBank::SelectModule(int32_t listId, int32_t i) {
    const VqModuleList* list = FindModuleList(listId);
    if (list == nullptr || i < 0 || uint32_t(i) >= list->moduleCount) return 0;
    m_Module = list->modules.Get()[i].Get();
    return 1;
}

// Gives the bytes from the parameters to the end of the block, an upper limit and not the size of
// the parameters: at 940 in a block of 1000 it is 60.
size_t VqDataBank::GetModuleParamSize() const {
    if (m_Module == nullptr || !m_Module->params) return 0;
    const auto* end = reinterpret_cast<const uint8_t*>(m_Block) + m_BlockSize;
    return size_t(end - m_Module->params.Get());
}

uint32_t VqDataBank::GetEffectCount() const { return m_Block != nullptr ? m_Block->effectCount : 0; }

int32_t VqDataBank::HasEffect(int32_t i) const {
    if (m_Block == nullptr || i < 0 || uint32_t(i) >= m_Block->effectCount) return 0;
    return reinterpret_cast<const VqEffectEntry*>(m_Block + 1)[i].chunk ? 1 : 0;
}

uint32_t VqDataBank::GetEffectKey(int32_t i) const {
    if (m_Block == nullptr || i < 0 || uint32_t(i) >= m_Block->effectCount) return 0;
    return reinterpret_cast<const VqEffectEntry*>(m_Block + 1)[i].key;
}

ScnDataHolder* VqDataBank::GetItem(int32_t i) const {
    if (i < 0 || uint32_t(i) >= m_Count || HasFlag(VQ_FLAG_ERROR)) return nullptr;
    return m_Items[i];
}

int32_t VqDataBank::GetItemId(int32_t i) const {
    if (i < 0 || uint32_t(i) >= m_Count) return -1;
    return m_Ids[i];
}

// Sets the object on each item with the id. With ids 5, 7, 5 and an owned object for id 5, item 0
// owns it and item 2 only refers to it. On 0 nothing was stored, so the object remains the
// caller's.
int32_t VqDataBank::SetItemById(ScnDataHolder* object, int32_t id, int32_t owned) {
    if (object == nullptr || id == -1 || HasFlag(VQ_FLAG_ERROR)) return 0;
    int32_t matched = 0;
    for (uint32_t i = 0; i < m_Count; ++i) {
        if (m_Ids[i] != id) continue;
        // When the same object is set again it must not be deleted, as it is about to be stored;
        // only its ownership is decided anew.
        if (m_Items[i] != object) DeleteItem(i);
        m_Items[i] = object;
        // One owner only: an owned object on several items is deleted once.
        m_ItemFlags[i] = owned == 0 || matched != 0 ? 1 : 0;
        matched = 1;
    }
    return matched;
}

// Rebuilds only the first item with the id and leaves its bind key, so it is still released with
// its old generation. The result 1 means that the arguments were accepted, also when no item has
// the id; a failed creation shows in the error status.
int32_t VqDataBank::ReplaceItem(const void* data, size_t size, int32_t id) {
    if (data == nullptr || id == -1 || HasFlag(VQ_FLAG_ERROR)) return 0;
    for (uint32_t i = 0; i < m_Count; ++i) {
        if (m_Ids[i] != id) continue;
        DeleteItem(i);
        CreateItem(static_cast<const uint8_t*>(data), size, i);
        break;
    }
    return 1;
}

int32_t VqDataBank::ReleaseItems(uint32_t key, int32_t all) {
    for (uint32_t i = 0; i < m_Count; ++i)
        if (all != 0 || m_BindKeys[i] == key) DeleteItem(i);
    return 1;
}
