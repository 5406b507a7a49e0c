#pragma once

#include <cstddef>
#include <cstdint>

#include "framework/ko_offset_list.h"
#include "graphics/scn_base.h"
#include "scene/scn_registry.h"

struct XgShaderFlagPair;
class ScnDataHolder;
class ScnNodeFactory;
class ScnScene;

// The scene library's start-up and its library-wide objects: the library
// heap on a caller's area, the default scene, the id table of render
// textures, the publication registry (shared data by name or key), and the
// current loader registry (data holders by four-character tag) and node
// factory (nodes by type id). Also the POF0 pointer-offset lists with which
// effect banks relocate their blocks.
//
// Main thread only.

// Does nothing when started. Builds the library heap on the area (32-byte
// alignment) and makes it current, creates the publication registry, the id
// table and the default scene (stack of 64, 3 light slots) and makes that
// scene current. Without a heap the library runs without them and the
// global operations become no-ops.
void scnSystemInit(void* area, size_t size);
// Does nothing when not started. Deletes the default scene (clearing the
// current scene as well), the registry and the id table, clears the heap
// references and releases the heap front. The area stays with the caller.
void scnSystemExit();
int32_t scnSystemIsStarted();
ScnScene* scnGetDefaultScene();

// The effect runtime's branch-hook list (effect/vq_track.h: VqAddBranchHook,
// VqRemoveBranchHook), installed by the effect runtime at start-up
// (VqInstallHooks, run by the game's graphics start before
// scnRegisterLoaders); the table must outlive its use. scnRegisterLoaders
// adds the sprite reset through it, scnUnregisterLoaders removes every hook
// through it (null). Not installed: there is no effect runtime whose
// branches need the reset, and both skip it.
struct ScnEffectHooks {
    void (*addBranchHook)(void (*hook)(int32_t node));
    void (*removeBranchHook)(void (*hook)(int32_t node));
};
// Installs the table (null removes it).
void scnSetEffectHooks(const ScnEffectHooks* hooks);

// Makes the loader registry current and registers "NLIF", "DDM " and "DDS ",
// then makes the node factory current and registers the node types that
// exist; then adds the sprite reset as an effect branch hook. Returns 1.
int32_t scnRegisterLoaders(class ScnLoaderRegistry* registry, ScnNodeFactory* factory);
// Removes every effect branch hook, clears the current node factory and
// loader registry. Returns 1.
int32_t scnUnregisterLoaders();

void scnSetShaderDirectory(const char* directory);
const char* scnGetShaderDirectory();
void scnSetTextureDirectory(const char* directory);
const char* scnGetTextureDirectory();

// --- Id table (render textures by id) ---
class ScnIdTable : public ScnBase {
public:
    struct Record {
        Record* previous;
        Record* next;
        void* object;
        int32_t id;
        int32_t kind;
    };
    ScnIdTable();
    ~ScnIdTable() override;
    Record* m_Head = nullptr;
};
// A null object or an id present already is refused: 1 stored, 0 refused
// (the caller keeps the object).
int32_t scnIdTableAdd(void* object, int32_t id, int32_t kind);
void scnIdTableRemove(int32_t id);
// The object (its kind written when kind is not null); null when absent.
void* scnIdTableFind(int32_t id, int32_t* kind);

// --- Publication registry: scene/scn_registry.h ---
class ScnRegistry : public ScnBase {
public:
    struct Record {
        Record* previous;
        Record* next;
        void* object;
        int32_t key;       // 0 for named records
        const char* name;  // the caller's text; null for keyed ones
        int32_t extra1;
        int32_t extra2;
    };
    ScnRegistry();
    ~ScnRegistry() override;
    Record* m_KeyBuckets[20] = {};
    Record* m_NameBuckets[20] = {};
};

// --- Loader registry ---
// A create function takes a resource block of size bytes and returns a new
// data holder, or null. Tags are the four characters as a big-endian number
// ("NLIF" is 0x4E4C4946).
using ScnLoaderCreateFunc = ScnDataHolder* (*)(const void* block, size_t size);
using ScnLoaderTagFunc = uint32_t (*)();

class ScnLoaderRegistry : public ScnBase {
public:
    struct Record {
        ScnLoaderCreateFunc create;
        uint32_t tag;
        Record* next;
    };
    ScnLoaderRegistry();
    ~ScnLoaderRegistry() override;
    Record* m_Buckets[5] = {};
};
// 1 stored; 0 for a null create function, a tag registered already, or a
// record the heap could not supply.
int32_t scnLoaderRegistryAdd(ScnLoaderRegistry* registry, ScnLoaderCreateFunc create, ScnLoaderTagFunc tag);
ScnLoaderCreateFunc scnLoaderRegistryFind(ScnLoaderRegistry* registry, uint32_t tag);
// 0 when one is current already, else 1.
int32_t scnLoaderRegistrySetCurrent(ScnLoaderRegistry* registry);
ScnLoaderRegistry* scnLoaderRegistryGetCurrent();

// --- POF0 pointer-offset lists ---
// Adds the block's address to every word the list names. The list is first
// checked against the block (listBytes readable at the list, blockSize in
// the block; every listed word inside the block and holding an offset
// within it): 1 relocated, 0 refused with nothing changed (also for null).
int32_t scnApplyPof0(void* block, const void* list, size_t blockSize, size_t listBytes);
// Subtracts it again (the list that was applied). 0 for null, else 1.
int32_t scnRevertPof0(void* block, const void* list);

// Builds a POF0 list for the pointer words of a block (tag stays "BASE").
class ScnPof0Builder : public ScnBase {
public:
    // Valid when the base address is not 0.
    explicit ScnPof0Builder(void* base);
    ~ScnPof0Builder() override;
    // The word at base + offset: 1 with nothing to do when it is 0; else
    // lists it and turns its address into an offset from the base.
    int32_t AddPointer(uint32_t offset);
    // 0 when not valid or already listed; 1 for null or a new address.
    int32_t AddAddress(const void* address);
    // The list's size in bytes (0 when not valid).
    uint32_t GetSize();
    // 0 when not valid or empty, else the list written and 1.
    int32_t Write(void* buffer);

private:
    KoOffsetListBuilder m_Builder;
};

// --- Object draw settings the holders read ---
// The draw-flag pair table: pairs of words ended by (-1, -1), at most 512
// pairs. 0 for null or a longer table (the current one stays), else 1.
int32_t scnSetShaderFlagTable(const XgShaderFlagPair* pairs);
const XgShaderFlagPair* scnGetShaderFlagTable();
