#pragma once

#include <cstddef>
#include <cstdint>

#include "effect/vq_data.h"
#include "effect/vq_object.h"

class ScnDataHolder;
class ScnLoaderRegistry;

// Checks of the effect data blocks. Both take the block and the number of
// bytes readable there (the bank entry's data size): the block's header and
// body lengths must fit in it, the POF0 list is checked against the block
// before it is applied, and afterwards every record pointer, count, name
// and parameter block of the tree must lie inside the block (a block that
// fails is put back as it was and refused). A relocated block (flag 0x100)
// is checked again without relocation, so one block serves several banks.
// Messages go to standard error with the prefix "[Vqk][Err]".
//
// Returns the block, or null after the message.
VqAbdaHeader* VqCheckAbda(void* block, size_t size);
VqAbrsHeader* VqCheckAbrs(void* block, size_t size);
// 1 for a block with the tag "ABRS" and the current version.
int32_t VqIsAbrsCurrent(const void* block);
// 0 or null unless the block has the tag "ABRS" (and, for the items, is
// relocated and i is below the count).
uint32_t VqAbrsGetCount(const void* block);
const uint8_t* VqAbrsGetItemData(const void* block, uint32_t i);
uint32_t VqAbrsGetItemId(const void* block, uint32_t i);

// The holder of one checked ABDA block: the cursor through which tracks,
// branches, leaves and modules reach the current effect, node, leaf and
// module records, and the resource objects made from a bound ABRS block.
// The blocks stay with the caller and must outlive the bank.
class VqDataBank : public VqObject {
public:
    enum Status : uint32_t {
        kOk = 1,
        kNoAbrs = 2,
        kNoLoader = 4,
        kNoMemory = 8,
        kNoRegistry = 0x11,
    };

    VqDataBank(void* abda, size_t size, int32_t bank = -1, int32_t entry = -1);
    ~VqDataBank() override;

    // The new bind generation, 0 for a null block. Only items whose object
    // is still null are made; a later block brings at most the first
    // block's item count.
    uint32_t BindResources(void* abrs, size_t size);

    // Cursor: 1 and the cursor set (lower ones cleared), or 0 with nothing
    // changed when i is not below the count above it.
    int32_t SelectEffect(int32_t i);
    int32_t SelectNode(int32_t i);
    int32_t SelectLeaf(int32_t i);
    int32_t SelectModule(int32_t listId, int32_t i);
    // The current leaf's list with the id (-1: the first list), or null.
    const VqModuleList* FindModuleList(int32_t listId) const;
    uint32_t GetModuleCount(int32_t listId) const;

    uint32_t GetEffectCount() const;
    int32_t HasEffect(int32_t i) const;
    uint32_t GetEffectKey(int32_t i) const;

    const VqEffectRecord* GetEffect() const { return m_Effect; }
    const VqNodeRecord* GetNode() const { return m_Node; }
    VqLeafRecord* GetLeaf() const { return m_Leaf; }
    const VqModuleRecord* GetModule() const { return m_Module; }
    // Puts the module cursor on a record of the current leaf (a module's
    // own record, before its hooks run).
    void SetModuleCursor(const VqModuleRecord* record) { m_Module = record; }
    // Bytes readable at the current module's parameter block (0 without).
    size_t GetModuleParamSize() const;
    const VqAbdaHeader* GetBlock() const { return m_Block; }

    // Item i's object; null for a bad index or in error.
    ScnDataHolder* GetItem(int32_t i) const;
    ScnDataHolder* GetResourceItem(int32_t i) const { return GetItem(i); }
    int32_t GetItemId(int32_t i) const;
    uint32_t GetItemCount() const { return m_Count; }
    // Puts the object on every item with the id (the old ones deleted);
    // owned 0: the bank will not delete it. 1 when any matched.
    int32_t SetItemById(ScnDataHolder* object, int32_t id, int32_t owned);
    // The first item with the id made anew from the data (of size bytes).
    int32_t ReplaceItem(const void* data, size_t size, int32_t id);
    // all: every item; else those bound with the key. 1.
    int32_t ReleaseItems(uint32_t key, int32_t all);

    uint32_t GetStatus() const { return m_Status; }
    uint32_t GetGeneration() const { return m_Generation; }
    int32_t GetBankNumber() const { return m_BankNumber; }
    int32_t GetEntryIndex() const { return m_EntryIndex; }

    virtual void CreateItem(const uint8_t* data, size_t size, uint32_t i);
    virtual void DeleteItem(uint32_t i);

private:
    void SetError(uint32_t status);

    VqAbdaHeader* m_Block = nullptr;
    size_t m_BlockSize = 0;
    const VqEffectRecord* m_Effect = nullptr;
    const VqNodeRecord* m_Node = nullptr;
    VqLeafRecord* m_Leaf = nullptr;
    const VqModuleRecord* m_Module = nullptr;
    ScnLoaderRegistry* m_Loaders = nullptr;
    ScnDataHolder** m_Items = nullptr;
    uint32_t* m_BindKeys = nullptr;
    int32_t* m_Ids = nullptr;
    uint8_t* m_ItemFlags = nullptr;
    uint32_t m_Count = 0;
    uint32_t m_Generation = 0;
    int32_t m_BankNumber = -1;
    int32_t m_EntryIndex = -1;
    uint32_t m_Status = kOk;
};
