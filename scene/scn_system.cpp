/*
 * Starts and stops the scene library and keeps its shared objects in one file-wide record,
 * g_Library, which the free functions below read and write. Start-up makes the library heap
 * current first, because the records of the id table, the publication registry and the loader
 * registry come from scnHeapAlloc; shutdown deletes the id table and the publication registry,
 * whose destructors free those records, before it deletes the heap. The tables hold plain object
 * pointers: removing a record frees the record and leaves the object alone. Loaders and node types
 * are registered by a separate call, and the last part stores directories and draw settings for
 * others to read back.
 */
#include "scene/scn_system.h"

#include <cstring>
#include <new>
#include <string>

#include "framework/ko_chunk.h"
#include "graphics/xg_std_shader.h"
#include "scene/scn_camera_node.h"
#include "scene/scn_holder.h"
#include "scene/scn_object_node.h"
#include "scene/scn_prim_node.h"
#include "graphics/scn_scene.h"

namespace {

// The heap, default scene, id table and registry are created here and deleted at shutdown. The
// loader registry, flag table and shader program are borrowed pointers. scnSystemExit does not
// reset the borrowed pointers or the two directory strings, so they keep their values across a
// stop and a new start.
struct LibraryState {
    bool started = false;
    ScnHeap* heap = nullptr;
    ScnScene* defaultScene = nullptr;
    ScnIdTable* idTable = nullptr;
    ScnRegistry* registry = nullptr;
    ScnLoaderRegistry* loaders = nullptr;
    std::string shaderDirectory;
    std::string textureDirectory;
    const XgShaderFlagPair* flagTable = nullptr;
    void* stdProgram = nullptr;
};

LibraryState g_Library;

constexpr size_t kDefaultStack = 64;
constexpr uint32_t kDefaultLightSlots = 3;
constexpr int32_t kMaxFlagPairs = 512;

// Frees the records of a chain and leaves the caller's head null, since head is a reference. The
// next link is read before the free because the record is gone afterwards.
template <typename Record>
void FreeChain(Record*& head) {
    while (head != nullptr) {
        Record* next = head->next;
        scnHeapFree(head, 0);
        head = next;
    }
}

// The first character alone picks the bucket: 'A' is 65, so names starting with it go to bucket 5.
// The cast to uint8_t keeps characters above 127 from giving a negative index.
uint32_t NameBucket(const char* name) { return static_cast<uint8_t>(name[0]) % 20; }
// The unsigned cast keeps negative keys in range: -1 becomes 4294967295, which lands in bucket 15,
// where a signed remainder would give index -1.
uint32_t KeyBucket(int32_t key) { return static_cast<uint32_t>(key) % 20; }

// Appends a record at the tail of a doubly linked bucket unless one that
// matches is there already.
template <typename Match>
void Append(ScnRegistry::Record** bucket, void* object, int32_t key, const char* name, int32_t extra1, int32_t extra2,
            Match match) {
    // One walk does two jobs: it looks for a match and remembers the last record. In an empty
    // bucket tail stays null, and the new record then becomes the head.
    ScnRegistry::Record* tail = nullptr;
    for (ScnRegistry::Record* r = *bucket; r != nullptr; r = r->next) {
        // The record already there wins: its object and extras are not replaced. To publish
        // something else under the same name or key, remove the old record first.
        if (match(r)) return;
        tail = r;
    }
    auto* record = static_cast<ScnRegistry::Record*>(scnHeapAlloc(sizeof(ScnRegistry::Record), 0));
    if (record == nullptr) return;
    *record = {tail, nullptr, object, key, name, extra1, extra2};
    if (tail != nullptr)
        tail->next = record;
    else
        *bucket = record;
}

// Returns the first match in chain order. Append admits no second match to a bucket, so there is
// at most one.
template <typename Match>
ScnRegistry::Record* Find(ScnRegistry::Record* head, Match match) {
    for (ScnRegistry::Record* r = head; r != nullptr; r = r->next)
        if (match(r)) return r;
    return nullptr;
}

// Takes a record out of its chain and frees it. The head passed in must be that of the chain
// holding the record, because it is rewritten when the record is the first one.
template <typename Record>
void Unlink(Record** head, Record* r) {
    if (r->previous != nullptr)
        r->previous->next = r->next;
    else
        *head = r->next;
    if (r->next != nullptr) r->next->previous = r->previous;
    scnHeapFree(r, 0);
}

}  // namespace

// --- Start and stop ---

void scnSystemInit(void* area, size_t size) {
    // A second call is ignored even with another area; the library stays on the first one until
    // scnSystemExit.
    if (g_Library.started) return;
    // The graphics library publishes the standard shader through the registry.
    static const XgScenePublication kPublication = {scnRegistryAddByName, scnRegistryRemoveByName,
                                                    scnRegistryFindByName, scnSetStdShaderProgram};
    xgSetScenePublication(&kPublication);
    // The non-throwing new lets start-up go on when the heap object cannot be made: the pointer
    // stays null and no heap is made current here.
    g_Library.heap = new (std::nothrow) ScnHeap;
    if (g_Library.heap != nullptr) {
        g_Library.heap->Init(area, size, 32);
        scnHeapSetCurrent(g_Library.heap);
    }
    // Keeps a registry that exists already, so what was published before start-up is not lost.
    scnRegistryCreate();
    if (g_Library.idTable == nullptr) g_Library.idTable = new ScnIdTable;
    if (g_Library.defaultScene == nullptr) {
        g_Library.defaultScene = new ScnScene(kDefaultStack, kDefaultLightSlots);
        scnSceneSetCurrent(g_Library.defaultScene);
    }
    g_Library.started = true;
}

void scnSystemExit() {
    if (!g_Library.started) return;
    // The current scene goes with the default scene: a scene pointer left
    // behind would name freed memory.
    if (scnSceneGetCurrent() == g_Library.defaultScene) scnSceneSetCurrent(nullptr);
    delete g_Library.defaultScene;
    g_Library.defaultScene = nullptr;
    // Runs whatever scene is current, so a scene other than the default one is also no longer
    // current after shutdown.
    scnSceneSetCurrent(nullptr);
    // The registry and the id table must go while the heap still exists, since their destructors
    // hand each record back with scnHeapFree.
    scnRegistryDestroy();
    delete g_Library.idTable;
    g_Library.idTable = nullptr;
    // Another heap that was made current in the meantime stays current; only a reference to the
    // heap about to be deleted is cleared.
    if (scnHeapGetCurrent() == g_Library.heap) scnHeapSetCurrent(nullptr);
    delete g_Library.heap;
    g_Library.heap = nullptr;
    g_Library.started = false;
}

int32_t scnSystemIsStarted() { return g_Library.started ? 1 : 0; }
ScnScene* scnGetDefaultScene() { return g_Library.defaultScene; }

namespace {
// Tags read from the high byte down: 0x4E is 'N', 0x4C 'L', 0x49 'I' and 0x46 'F'. The two
// three-letter tags below end in a space, 0x20, to fill the fourth byte.
uint32_t NlifTag() { return 0x4E4C4946u; }
uint32_t DdmTag() { return 0x44444D20u; }
uint32_t DdsTag() { return 0x44445320u; }
}  // namespace

namespace {
// Adapts scnSpriteReset to the hook signature; the node argument is not needed because the sprite
// state is shared by the whole library.
void SpriteResetHook(int32_t) { scnSpriteReset(); }
const ScnEffectHooks* g_EffectHooks = nullptr;
}  // namespace

void scnSetEffectHooks(const ScnEffectHooks* hooks) { g_EffectHooks = hooks; }

// The create functions go into the registry passed in, whichever one is current. The effect hook
// table has to be installed before this call, as it is looked at only here and in
// scnUnregisterLoaders.
int32_t scnRegisterLoaders(ScnLoaderRegistry* registry, ScnNodeFactory* factory) {
    scnLoaderRegistrySetCurrent(registry);
    scnLoaderRegistryAdd(registry, scnCreateNlHolders, NlifTag);
    scnLoaderRegistryAdd(registry, scnCreateDdmHolder, DdmTag);
    scnLoaderRegistryAdd(registry, scnCreateDdsHolder, DdsTag);
    scnNodeFactorySetCurrent(factory);
    scnNodeFactoryAdd(factory, scnCreateObjectNode, scnObjectNodeTypeId);
    scnNodeFactoryAdd(factory, scnCreateCameraNode, scnCameraNodeTypeId);
    scnNodeFactoryAdd(factory, scnCreateLightNode, scnLightNodeTypeId);
    scnNodeFactoryAdd(factory, scnCreatePrimitiveNode, scnPrimitiveNodeTypeId);
    // Effects drawing sprites start each branch from a fresh sprite state.
    if (g_EffectHooks != nullptr && g_EffectHooks->addBranchHook != nullptr)
        g_EffectHooks->addBranchHook(SpriteResetHook);
    return 1;
}

int32_t scnUnregisterLoaders() {
    if (g_EffectHooks != nullptr && g_EffectHooks->removeBranchHook != nullptr)
        g_EffectHooks->removeBranchHook(nullptr);
    scnNodeFactorySetCurrent(nullptr);
    // Written directly because scnLoaderRegistrySetCurrent refuses every change, even to null,
    // while a registry is current.
    g_Library.loaders = nullptr;
    return 1;
}

// The text is copied, so the caller's buffer may go away; null stores an empty string. The pointer
// the getter returns is good only until the directory is set again.
void scnSetShaderDirectory(const char* directory) { g_Library.shaderDirectory = directory != nullptr ? directory : ""; }
const char* scnGetShaderDirectory() { return g_Library.shaderDirectory.c_str(); }
// The texture list loader puts this text straight in front of the file name, so it must end with
// its separator: "tex" and "a.dds" would give "texa.dds".
void scnSetTextureDirectory(const char* directory) {
    g_Library.textureDirectory = directory != nullptr ? directory : "";
}
const char* scnGetTextureDirectory() { return g_Library.textureDirectory.c_str(); }

// --- Id table ---

ScnIdTable::ScnIdTable() { SetTag("SBMB"); }

ScnIdTable::~ScnIdTable() { FreeChain(m_Head); }

// The search for a duplicate id has to reach the end of the chain anyway, so it also yields the
// tail to which the new record is linked.
int32_t scnIdTableAdd(void* object, int32_t id, int32_t kind) {
    ScnIdTable* table = g_Library.idTable;
    if (table == nullptr || object == nullptr) return 0;
    ScnIdTable::Record* tail = nullptr;
    for (ScnIdTable::Record* r = table->m_Head; r != nullptr; r = r->next) {
        if (r->id == id) return 0;
        tail = r;
    }
    auto* record = static_cast<ScnIdTable::Record*>(scnHeapAlloc(sizeof(ScnIdTable::Record), 0));
    if (record == nullptr) return 0;
    *record = {tail, nullptr, object, id, kind};
    if (tail != nullptr)
        tail->next = record;
    else
        table->m_Head = record;
    return 1;
}

// An id that is not in the table is ignored. Ids are unique, so the walk can stop at the first
// match; it must stop there, because Unlink has freed r.
void scnIdTableRemove(int32_t id) {
    ScnIdTable* table = g_Library.idTable;
    if (table == nullptr) return;
    for (ScnIdTable::Record* r = table->m_Head; r != nullptr; r = r->next) {
        if (r->id == id) {
            Unlink(&table->m_Head, r);
            return;
        }
    }
}

// When the id is absent, *kind is left as it was, so callers should test the returned pointer
// first.
void* scnIdTableFind(int32_t id, int32_t* kind) {
    ScnIdTable* table = g_Library.idTable;
    if (table == nullptr) return nullptr;
    for (ScnIdTable::Record* r = table->m_Head; r != nullptr; r = r->next) {
        if (r->id == id) {
            if (kind != nullptr) *kind = r->kind;
            return r->object;
        }
    }
    return nullptr;
}

// --- Publication registry ---

ScnRegistry::ScnRegistry() { SetTag("SDTB"); }

// The loops take each bucket head by reference so that FreeChain can set it to null in the array
// itself.
ScnRegistry::~ScnRegistry() {
    for (Record*& head : m_KeyBuckets) FreeChain(head);
    for (Record*& head : m_NameBuckets) FreeChain(head);
}

int scnRegistryCreate() {
    if (g_Library.registry == nullptr) g_Library.registry = new ScnRegistry;
    return g_Library.registry != nullptr ? 1 : 0;
}

void scnRegistryDestroy() {
    delete g_Library.registry;
    g_Library.registry = nullptr;
}

int scnRegistryExists() { return g_Library.registry != nullptr ? 1 : 0; }

// The record keeps the name pointer and not a copy, and later searches compare against it. The
// text must therefore stay readable and unchanged until the record is removed.
int scnRegistryAddByName(void* object, const char* name, int32_t extra1, int32_t extra2) {
    ScnRegistry* registry = g_Library.registry;
    if (registry == nullptr || object == nullptr || name == nullptr) return 0;
    Append(&registry->m_NameBuckets[NameBucket(name)], object, 0, name, extra1, extra2,
           [name](const ScnRegistry::Record* r) { return std::strcmp(r->name, name) == 0; });
    return 0;
}

int scnRegistryRemoveByName(const char* name) {
    ScnRegistry* registry = g_Library.registry;
    if (registry == nullptr || name == nullptr) return 0;
    // The bucket's address is kept, not just its first record, because Unlink has to update the
    // head when the match is the first in the chain.
    ScnRegistry::Record** bucket = &registry->m_NameBuckets[NameBucket(name)];
    ScnRegistry::Record* r =
        Find(*bucket, [name](const ScnRegistry::Record* x) { return std::strcmp(x->name, name) == 0; });
    if (r == nullptr) return 0;
    Unlink(bucket, r);
    return 1;
}

// The extras are written only when the name is found, and either pointer may be null when the
// caller does not want that value.
void* scnRegistryFindByName(const char* name, int32_t* extra1, int32_t* extra2) {
    ScnRegistry* registry = g_Library.registry;
    if (registry == nullptr || name == nullptr) return nullptr;
    ScnRegistry::Record* r = Find(registry->m_NameBuckets[NameBucket(name)],
                                  [name](const ScnRegistry::Record* x) { return std::strcmp(x->name, name) == 0; });
    if (r == nullptr) return nullptr;
    if (extra1 != nullptr) *extra1 = r->extra1;
    if (extra2 != nullptr) *extra2 = r->extra2;
    return r->object;
}

// Keyed records live in their own buckets and carry a null name, so they must not be mixed into
// the name buckets, where the searches call strcmp on each name.
int scnRegistryAddByKey(void* object, int32_t key, int32_t extra1, int32_t extra2) {
    ScnRegistry* registry = g_Library.registry;
    if (registry == nullptr || object == nullptr) return 0;
    Append(&registry->m_KeyBuckets[KeyBucket(key)], object, key, nullptr, extra1, extra2,
           [key](const ScnRegistry::Record* r) { return r->key == key; });
    return 0;
}

int scnRegistryRemoveByKey(int32_t key) {
    ScnRegistry* registry = g_Library.registry;
    if (registry == nullptr) return 0;
    ScnRegistry::Record** bucket = &registry->m_KeyBuckets[KeyBucket(key)];
    ScnRegistry::Record* r = Find(*bucket, [key](const ScnRegistry::Record* x) { return x->key == key; });
    if (r == nullptr) return 0;
    Unlink(bucket, r);
    return 1;
}

void* scnRegistryFindByKey(int32_t key, int32_t* extra1, int32_t* extra2) {
    ScnRegistry* registry = g_Library.registry;
    if (registry == nullptr) return nullptr;
    ScnRegistry::Record* r =
        Find(registry->m_KeyBuckets[KeyBucket(key)], [key](const ScnRegistry::Record* x) { return x->key == key; });
    if (r == nullptr) return nullptr;
    if (extra1 != nullptr) *extra1 = r->extra1;
    if (extra2 != nullptr) *extra2 = r->extra2;
    return r->object;
}

// --- Loader registry ---

ScnLoaderRegistry::ScnLoaderRegistry() { SetTag("SSES"); }

ScnLoaderRegistry::~ScnLoaderRegistry() {
    // A registry deleted while current must not stay reachable through
    // scnLoaderRegistryGetCurrent.
    if (g_Library.loaders == this) g_Library.loaders = nullptr;
    for (Record*& head : m_Buckets) FreeChain(head);
}

int32_t scnLoaderRegistryAdd(ScnLoaderRegistry* registry, ScnLoaderCreateFunc create, ScnLoaderTagFunc tagOf) {
    if (registry == nullptr || create == nullptr || tagOf == nullptr) return 0;
    const uint32_t tag = tagOf();
    // Walks the address of each link instead of the records, so the loop ends on the null link
    // where the new record belongs, be it the bucket head or the last next. "NLIF" goes to bucket
    // 2, "DDM " to 0 and "DDS " to 1.
    ScnLoaderRegistry::Record** at = &registry->m_Buckets[tag % 5];
    for (; *at != nullptr; at = &(*at)->next)
        if ((*at)->tag == tag) return 0;
    auto* record = static_cast<ScnLoaderRegistry::Record*>(scnHeapAlloc(sizeof(ScnLoaderRegistry::Record), 0));
    if (record == nullptr) return 0;
    *record = {create, tag, nullptr};
    *at = record;
    return 1;
}

ScnLoaderCreateFunc scnLoaderRegistryFind(ScnLoaderRegistry* registry, uint32_t tag) {
    if (registry == nullptr) return nullptr;
    for (ScnLoaderRegistry::Record* r = registry->m_Buckets[tag % 5]; r != nullptr; r = r->next)
        if (r->tag == tag) return r->create;
    return nullptr;
}

int32_t scnLoaderRegistrySetCurrent(ScnLoaderRegistry* registry) {
    // Passing null cannot clear the current registry here; with none current, null is accepted and
    // 1 returned.
    if (g_Library.loaders != nullptr) return 0;
    g_Library.loaders = registry;
    return 1;
}

ScnLoaderRegistry* scnLoaderRegistryGetCurrent() { return g_Library.loaders; }

// --- POF0 ---

int32_t scnApplyPof0(void* block, const void* list, size_t blockSize, size_t listBytes) {
    if (block == nullptr || list == nullptr) return 0;
    // The check has to come before the relocation, because KoChunkApplyOffsetList receives no
    // sizes and so cannot tell where the block or the list ends.
    if (KoChunkCheckOffsetList(block, blockSize, list, listBytes) != 1) return 0;
    return KoChunkApplyOffsetList(block, list);
}

int32_t scnRevertPof0(void* block, const void* list) { return KoChunkRevertOffsetList(block, list); }

ScnPof0Builder::ScnPof0Builder(void* base) : m_Builder(base) {}
ScnPof0Builder::~ScnPof0Builder() = default;
int32_t ScnPof0Builder::AddPointer(uint32_t offset) { return m_Builder.AddPointer(offset); }
int32_t ScnPof0Builder::AddAddress(const void* address) { return m_Builder.Add(address); }
uint32_t ScnPof0Builder::GetSize() { return m_Builder.GetSize(); }
int32_t ScnPof0Builder::Write(void* buffer) { return m_Builder.Write(buffer); }

// --- Object draw settings ---

int32_t scnSetShaderFlagTable(const XgShaderFlagPair* pairs) {
    if (pairs == nullptr) return 0;
    int32_t count = 0;
    // Only a pair with both words set to 0xFFFFFFFF ends the table; one such word alone is
    // ordinary data. A table of 512 pairs passes if its end marker is at index 512, while a 513th
    // pair makes count 513 and is refused, so the scan never reads past index 512.
    while (!(pairs[count].flagsA == 0xFFFFFFFFu && pairs[count].flagsB == 0xFFFFFFFFu)) {
        if (++count > kMaxFlagPairs) return 0;
    }
    // Only the pointer is kept, so the table must outlive its use.
    g_Library.flagTable = pairs;
    return 1;
}

const XgShaderFlagPair* scnGetShaderFlagTable() { return g_Library.flagTable; }
void scnSetStdShaderProgram(void* program) { g_Library.stdProgram = program; }
void* scnGetStdShaderProgram() { return g_Library.stdProgram; }
