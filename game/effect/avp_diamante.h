#pragma once

#include <cstddef>
#include <cstdint>

#include "effect/vq_context.h"

class ScnDataHolder;
class VqDataBank;
class VqModuleRegistry;
class VqTrack;

// The game's holder of one effect file: copies of an ABDA and an ABRS block
// taken from resource-bank entries (or given), a data bank on the copies,
// the resources the effect data names only by a virtual id (category x
// 1000000 + kind x 10000 + number; kinds NLOB, NLTL, NLMO, NLCA) bound from
// the game's banks, and optionally one track per effect, renewed when it
// ends while the loop flag is set. Every bank it binds from is requested by
// the holder itself and released by Unload. Main thread only.
class CAvpDiamante {
public:
    static constexpr int32_t kSlots = 64;

    explicit CAvpDiamante(int32_t createTracks);
    virtual ~CAvpDiamante();
    CAvpDiamante(const CAvpDiamante&) = delete;
    CAvpDiamante& operator=(const CAvpDiamante&) = delete;

    // Blocks from entries abdaEntry and abrsEntry of the bank. 1 when
    // loaded; 0 (message) when an entry is missing or its block does not
    // fit in the entry.
    int32_t Load(int32_t bank, int32_t abdaEntry, int32_t abrsEntry, int32_t variant);
    // The same with blocks of the caller (their readable sizes given).
    int32_t LoadBlocks(const void* abda, size_t abdaSize, const void* abrs, size_t abrsSize, int32_t variant);
    void Unload();
    void SolveVirtualResource(int32_t variant);

    void Advance();
    void AdvanceBy(float delta);
    void Update();
    void Draw();
    void RestartAll();
    void SetMatrix(const float* matrix);
    void SetKeyCallback(VqKeyCallback callback);
    int32_t IsFinished();

    void SetLoop(int32_t on) { m_Loop = on; }
    VqDataBank* GetDataBank() const { return m_DataBank; }
    VqModuleRegistry* GetRegistry() const { return m_Registry; }
    int32_t IsLoaded() const { return m_Loaded; }
    uint32_t GetTrackCount() const { return m_Count; }
    VqTrack* GetTrack(uint32_t i) const { return i < m_Count && m_Tracks ? m_Tracks[i] : nullptr; }
    int32_t GetRenewCount() const { return m_RenewCount; }
    ScnDataHolder* GetSlotObject(int32_t i) const { return i >= 0 && i < kSlots ? m_Objects[i] : nullptr; }
    uint32_t GetSlotKind(int32_t i) const { return i >= 0 && i < kSlots ? m_Kinds[i] : 0; }
    int32_t GetSlotCount() const;
    // Banks the holder requested (each once), in order; -1 past the end.
    int32_t GetRequestedBank(int32_t i) const { return i >= 0 && i < m_RequestCount ? m_Requested[i] : -1; }

    // One entry of the virtual resource table (-1 bank when none).
    struct TableEntry {
        int32_t number;
        int32_t bank;
        int32_t entry;
    };
    // The entry for a category, kind (0 to 3) and number, or null.
    static const TableEntry* FindTableEntry(int32_t category, int32_t kind, int32_t number);
    // Entries in all lists of the table.
    static int32_t GetTableSize();

private:
    VqTrack* NewTrack(uint32_t i);
    void RequestBank(int32_t bank);
    void GiveCallback();

    VqTrack** m_Tracks = nullptr;
    uint32_t m_Count = 0;
    int32_t m_Loop = 1;
    VqDataBank* m_DataBank = nullptr;
    void* m_EffectData = nullptr;
    VqModuleRegistry* m_Registry = nullptr;
    uint32_t m_Word = 0;
    ScnDataHolder* m_Objects[kSlots] = {};
    uint32_t m_Kinds[kSlots];
    void* m_AbdaCopy = nullptr;
    void* m_AbrsCopy = nullptr;
    int32_t m_Loaded = 0;
    VqKeyCallback m_Callback = nullptr;
    int32_t m_CreateTracks;
    int32_t m_RenewCount = 0;
    int32_t m_Requested[kSlots];
    int32_t m_RequestCount = 0;
};

// Up to 32 loaded holders shared by bank and ABDA item, counted by use.
namespace CAvpDiamanteCache {
constexpr int32_t kEntries = 32;
void Create();
void Destroy();
bool Exists();
CAvpDiamante* Find(int32_t bank, int32_t item);
void Add(int32_t bank, int32_t item, int32_t resourceEntry);
void Release(int32_t bank, int32_t item);
void ReleaseAll();
int32_t GetUseCount(int32_t bank, int32_t item);
}  // namespace CAvpDiamanteCache
