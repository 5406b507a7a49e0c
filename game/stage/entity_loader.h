#pragma once

#include <cstddef>
#include <cstdint>

#include "game/game_task.h"
#include "game/stage/entity.h"
#include "game/stage/mxe_format.h"

// The stage placement loader: reads one ".mxe" file (see mxe_format.h),
// checks it whole, relocates it in place, resolves its link slots and
// creates its entities, in file order, as its own child tasks through the
// entity factory. The image stays until the loader dies; its entities die
// first.
//
// A file that cannot be read, or whose words do not all agree with the
// image, is refused whole: one message naming the file, no entities.
class CEntityLoader : public CGameTask {
public:
    // Keeps both strings (not copied: the caller keeps them alive until the
    // first Main, which loads).
    CEntityLoader(ApTask* parent, const char* directory, const char* fileName);
    // Empty form: loads nothing until Load.
    explicit CEntityLoader(ApTask* parent);
    // Unlists its own gimmicks, deletes its entities, then frees the image.
    ~CEntityLoader() override;

    // Loads when a file name is set.
    void Main() override;
    // Unlists this loader's gimmicks (and those its entities listed) at once.
    void Kill() override;

    // Reads, checks and relocates, resolves links, creates the entities, and
    // forgets the names, so a second Main loads nothing. 1 when the file was
    // loaded, else 0 (refused, nothing created).
    int32_t Load(const char* directory, const char* fileName);
    // The same from bytes in memory (copied), the name for messages only:
    // for tests, benchmarks and fuzzing.
    int32_t LoadBytes(const char* name, const void* bytes, size_t size);

    // The entity factory: creates the entity that the record's class name
    // names, under the loader (see entity_factory.h). Null when the name
    // creates nothing.
    static CEntity* CreateEntity(CEntityLoader* loader, SMxeRoot* root, SMxeEntityRecord* record);

    const char* GetDirectory() const { return m_Directory; }
    const char* GetFileName() const { return m_FileName; }
    uint8_t* GetImage() const { return m_Image; }
    uint32_t GetImageSize() const { return m_ImageSize; }
    // The root the entities read: after a load, inside a private copy of
    // the file's body whose root, lists, records, indices, definitions and
    // class names no parameter block overlaps (the blocks themselves, the
    // link table and its slots stay in the image).
    SMxeRoot* GetRoot() const { return m_Root; }
    const uint8_t* GetRecordCopy() const { return m_Records; }
    uint32_t GetRecordCopySize() const { return m_RecordsSize; }

private:
    bool ReadFile();
    bool AdoptBytes(const void* bytes, size_t size);
    bool Relocate();
    void ResolveLinks();
    void CreateEntities();
    bool CopyRecords();
    void Refuse(const char* fault);
    void FreeImage();

    const char* m_Directory;
    const char* m_FileName;
    uint8_t* m_Image;  // the file, then ENTITY_PARAM_SLACK zero bytes
    SMxeRoot* m_Root;
    uint32_t m_ImageSize;  // the file's size
    uint8_t* m_Base;       // the body chunk's header: what the offsets count from
    uint8_t* m_Records;    // the entities' copy of the body (CopyRecords)
    uint32_t m_RecordsSize;
};

// --- The gimmick manager's part ---------------------------------------------

// How loaders reach the gimmick manager: it installs this when it is
// created and removes it when it goes. Without it, gimmicks are created
// unlisted (said once).
struct SEntityGimmickListing {
    // Lists a gimmick the factory has just created.
    void (*add)(CEntity* gimmick);
    // Unlists every listed gimmick that is the task or lies below it in the
    // task tree, keeping all others in their order.
    void (*removeUnder)(ApTask* task);
};

// Installs a listing (null: none); returns the one installed before.
const SEntityGimmickListing* EntitySetGimmickListing(const SEntityGimmickListing* listing);
const SEntityGimmickListing* EntityGetGimmickListing();
