#include "game/stage/entity_loader.h"

#include <cstring>
#include <vector>

#include "framework/ko_chunk.h"
#include "framework/ko_file.h"
#include "framework/ko_heap.h"
#include "framework/ko_print.h"
#include "framework/ko_ptr32.h"
#include "game/stage/mxe_image.h"

CEntityLoader::CEntityLoader(ApTask* parent, const char* directory, const char* fileName)
    : CGameTask(parent),
      m_Directory(directory),
      m_FileName(fileName),
      m_Image(nullptr),
      m_Root(nullptr),
      m_ImageSize(0),
      m_Base(nullptr),
      m_Records(nullptr),
      m_RecordsSize(0) {}

CEntityLoader::CEntityLoader(ApTask* parent) : CEntityLoader(parent, nullptr, nullptr) {}

CEntityLoader::~CEntityLoader() {
    if (const SEntityGimmickListing* listing = EntityGetGimmickListing())
        if (listing->removeUnder) listing->removeUnder(this);
    // The entities read their blocks from the image: they go first.
    while (ApTask* child = GetFirstChild()) {
        if (!child->IsKilled()) child->Kill();
        delete child;
    }
    FreeImage();
}

void CEntityLoader::Kill() {
    if (const SEntityGimmickListing* listing = EntityGetGimmickListing())
        if (listing->removeUnder) listing->removeUnder(this);
    CGameTask::Kill();
}

void CEntityLoader::Main() {
    if (m_FileName) Load(m_Directory, m_FileName);
}

int32_t CEntityLoader::Load(const char* directory, const char* fileName) {
    m_Directory = directory;
    m_FileName = fileName;
    int32_t loaded = 0;
    if (!m_Image && ReadFile() && Relocate()) {
        ResolveLinks();
        if (CopyRecords()) {
            CreateEntities();
            loaded = 1;
        }
    }
    m_Directory = nullptr;
    m_FileName = nullptr;
    return loaded;
}

int32_t CEntityLoader::LoadBytes(const char* name, const void* bytes, size_t size) {
    m_Directory = "";
    m_FileName = name;
    int32_t loaded = 0;
    if (!m_Image && AdoptBytes(bytes, size) && Relocate()) {
        ResolveLinks();
        if (CopyRecords()) {
            CreateEntities();
            loaded = 1;
        }
    }
    m_Directory = nullptr;
    m_FileName = nullptr;
    return loaded;
}

bool CEntityLoader::AdoptBytes(const void* bytes, size_t size) {
    if (size == 0 || !bytes) {
        Refuse("empty file");
        return false;
    }
    if (size > UINT32_MAX - ENTITY_PARAM_SLACK) {
        Refuse("file too large");
        return false;
    }
    m_Image = static_cast<uint8_t*>(KoHeapAlloc(size + ENTITY_PARAM_SLACK, 0));
    if (!m_Image) {
        Refuse("no memory for the image");
        return false;
    }
    m_ImageSize = static_cast<uint32_t>(size);
    std::memcpy(m_Image, bytes, size);
    std::memset(m_Image + size, 0, ENTITY_PARAM_SLACK);
    return true;
}

bool CEntityLoader::ReadFile() {
    KoFile* file = new KoFile(m_Directory, m_FileName);
    bool adopted = false;
    if (file->IsError() || !file->Open() || file->IsError())
        Refuse("cannot be opened");
    else if (file->GetSize() <= 0)
        Refuse("empty file");  // asked first: loading nothing is an error of its own
    else if (!file->Load(nullptr, 0, 0) || file->IsError() || !file->GetBuffer())
        Refuse("cannot be read");
    else
        adopted = AdoptBytes(file->GetBuffer(), static_cast<size_t>(file->GetSize()));
    delete file;
    return adopted;
}

bool CEntityLoader::Relocate() {
    // The image's offsets become 32-bit addresses: it must lie in the low
    // region, which is asked before any word changes.
    const uintptr_t start = reinterpret_cast<uintptr_t>(m_Image);
    if (!KoPtr32InRegion(start) || !KoPtr32InRegion(start + m_ImageSize)) {
        Refuse("image outside the low region");
        FreeImage();
        return false;
    }
    const char* fault = nullptr;
    if (!MxeCheckImage(m_Image, m_ImageSize, &fault)) {
        Refuse(fault);
        FreeImage();
        return false;
    }
    m_Base = MxeGetBase(m_Image);
    m_Root = MxeRelocate(m_Image);
    return true;
}

void CEntityLoader::ResolveLinks() { MxeResolveLinks(m_Base, m_Root); }

void CEntityLoader::CreateEntities() {
    SMxeEntityList* list = m_Root->entities.Get();
    if (list->count == 0) return;
    SMxeEntityRecord* records = list->records.Get();
    for (uint32_t i = 0; i < list->count; ++i) CreateEntity(this, m_Root, &records[i]);
}

bool CEntityLoader::CopyRecords() {
    // Entities write into their parameter blocks, and a file may place a
    // block over the root, a record, its indices, a definition or a class
    // name: one entity's writes could then change what the next one reads.
    // The entities read a private copy of the body instead, taken before
    // the first one is made, whose structure pointers lead into the copy;
    // only the definitions' block pointers still lead into the image.
    const uint64_t bodyEnd = uint64_t{KoChunkLoad32(m_Base + 8)} + KoChunkLoad32(m_Base + 4);
    m_Records = static_cast<uint8_t*>(KoHeapAlloc(static_cast<size_t>(bodyEnd), 0));
    if (!m_Records) {
        Refuse("no memory for the entity records");
        FreeImage();
        return false;
    }
    m_RecordsSize = static_cast<uint32_t>(bodyEnd);
    std::memcpy(m_Records, m_Base, static_cast<size_t>(bodyEnd));
    const uint32_t from = KoPtr32Word(m_Base);
    const uint32_t to = KoPtr32Word(m_Records);
    // A word may serve two records (the check lets pointers be shared): each
    // is moved once.
    std::vector<uint8_t> moved(static_cast<size_t>(bodyEnd / 4), 0);
    auto move = [&](void* field) {
        const uint64_t at = static_cast<uint64_t>(static_cast<uint8_t*>(field) - m_Records);
        if (moved[at / 4]) return;
        moved[at / 4] = 1;
        KoChunkStore32(field, KoChunkLoad32(field) - from + to);
    };
    auto inCopy = [&](const void* address) { return m_Records + (static_cast<const uint8_t*>(address) - m_Base); };
    auto* root = reinterpret_cast<SMxeRoot*>(inCopy(m_Root));
    move(&root->entities);
    SMxeEntityList* list = root->entities.Get();
    bool blocks = false;
    if (list->count) {
        move(&list->records);
        SMxeEntityRecord* records = list->records.Get();
        for (uint32_t i = 0; i < list->count; ++i) {
            move(&records[i].className);
            if (!records[i].paramCount) continue;
            move(&records[i].paramIndices);
            blocks = true;
        }
    }
    // The file's definition list was checked only when a record has blocks.
    if (blocks) {
        move(&root->definitions);
        move(&root->definitions->definitions);
    }
    m_Root = root;
    return true;
}

void CEntityLoader::Refuse(const char* fault) {
    KoPrintError("[CEntityLoader] %s%s%s refused: %s", m_Directory ? m_Directory : "",
                 m_Directory && *m_Directory ? "/" : "", m_FileName ? m_FileName : "", fault);
}

void CEntityLoader::FreeImage() {
    if (m_Records) KoHeapFree(m_Records, 0);
    m_Records = nullptr;
    m_RecordsSize = 0;
    if (m_Image) KoHeapFree(m_Image, 0);
    m_Image = nullptr;
    m_Root = nullptr;
    m_Base = nullptr;
    m_ImageSize = 0;
}
