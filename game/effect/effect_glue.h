#pragma once

#include <cstddef>
#include <cstdint>

#include "effect/vq_track.h"

class VqDataBank;
class VqModuleRegistry;

// The game's side of the effect runtime: its track class, its module
// registry (every module class of the game, installed as the default) and
// the effect set list, which keeps effect data by name in three lists and
// drives all their tracks together. Main thread only.

// A track with the game's time step of 1.0.
class CEffectTrack : public VqTrack {
public:
    CEffectTrack() : VqTrack(1.0f) {}
    ~CEffectTrack() override = default;
    // VqTrack::Start with the first four; the fifth word is ignored.
    int32_t Start(VqDataBank* bank, int32_t effect, ScnNode* attach, VqModuleRegistry* registry, int32_t unused = 0);
    // Pins the leaves, then takes the 16 floats as the root matrix.
    void SetMatrix(const float* matrix);
    void Advance(float delta) { VqTrack::Advance(delta); }
    // Queues the track's draw entry on the current env.
    void Draw() { VqTrack::QueueDraw(this); }
};

namespace CEffectModuleRegistry {
// Makes the registry, registers the game's module classes in list order
// and installs it as the default registry.
void Create();
// Deletes it; the default registry is not cleared.
void Destroy();
VqModuleRegistry* Get();
// The game's module list: its length and the type ids in call order.
size_t GetListLength();
uint32_t GetListId(size_t i);
}  // namespace CEffectModuleRegistry

// One loaded effect data set. Its blocks come from KoHeapAlloc (low region)
// and are owned by the set, which frees them with KoHeapFree.
struct CEffectSet {
    char* name;
    uint32_t word;
    VqTrack** tracks;
    uint32_t count;
    VqDataBank* bank;
    void* effectBlock;
    void* resourceBlock;
    CEffectSet* next;
};

struct CEffectSetList {
    CEffectSet* heads[3];
    VqModuleRegistry* registry;

    void Init(VqModuleRegistry* registry);
    // List 1 for names whose sixth character from the end is '_' and fifth
    // 'o', list 2 for '_' and 'c', else list 0.
    static int32_t ListOfName(const char* name);
    // The blocks (from KoHeapAlloc, of the given readable sizes) pass to the
    // set, also when the load is refused. A set of the same name in the
    // list is reused in place. Null when refused (message).
    CEffectSet* LoadByName(void* effectBlock, size_t effectSize, void* resourceBlock, size_t resourceSize,
                           const char* name, int32_t createTracks);
    CEffectSet* LoadInto(int32_t list, void* effectBlock, size_t effectSize, void* resourceBlock, size_t resourceSize,
                         const char* name, int32_t createTracks);
    void Advance(float delta, int32_t renewFinished);
    void Update();
    void Draw();
    void RestartAll();
    void SetNodeParam(int32_t node, int32_t leaf, float value);
    void Hide(int32_t node);
    void SetMatrix(const float* matrix);
    int32_t IsAllFinished();
    VqTrack* GetTrack(int32_t list, uint32_t i) const;
    void ReleaseList(int32_t list);
    void ReleaseAll();
};
