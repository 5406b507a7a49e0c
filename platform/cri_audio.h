#pragma once

#include <cstddef>
#include <cstdint>

// The sound-effect renderer: a heap over a caller's area, a renderer that
// mixes the playing cues into 8 float channels (0 left, 1 right, the rest
// silent) block by block, audio objects with up to 20 attached cue sheets,
// players that start cues by id, and cue sheets loaded from "HSND" blocks
// (cue ids to ADX data, docs/SOUND.md). Every object lives on the heap it was
// made on. Not thread-safe: the caller serialises the render with every other
// call (the sound manager's mutex).

constexpr int32_t CRI_RENDER_CHANNELS = 8;
constexpr int32_t CRI_MAX_VOICES = 128;
constexpr int32_t CRI_MAX_ATTACHED_SHEETS = 20;

// "HSND" cue-sheet layout (little-endian).
constexpr uint32_t CRI_CUE_SHEET_HEADER_BYTES = 16;  // tag, version 1, cue count, total size
constexpr uint32_t CRI_CUE_ENTRY_BYTES = 12;         // cue id, data offset, data size
constexpr uint32_t CRI_CUE_SHEET_VERSION = 1;
constexpr uint32_t CRI_MAX_CUES = 4096;

// A first-fit heap over the caller's area. The area must outlive the heap.
class CriHeap {
public:
    // Null when the area is missing or too small.
    static CriHeap* Create(void* area, size_t size);
    static void Destroy(CriHeap* heap);
    // 16-byte aligned; null when no free block fits.
    void* Alloc(size_t size);
    void Free(void* block);
    size_t FreeBytes() const;
    size_t UsedBlocks() const;

    struct Block;

private:
    CriHeap() = default;
    Block* m_First = nullptr;
    size_t m_Size = 0;
};

class CriAuCueSheet;
class CriAuObj;
class CriAuPlayer;
struct CriVoice;

class CriSoundRendererBasic {
public:
    CriSoundRendererBasic() = default;  // made by Create only
    static CriSoundRendererBasic* Create(CriHeap* heap, float samplingRate, int32_t blockSamples);
    static void Destroy(CriSoundRendererBasic* renderer);
    // Configuration hook; takes no settings (null) and always succeeds.
    int32_t Configure(const void* parameters);
    // Mixes count samples into channels[0..channelCount) (missing channels
    // are skipped); returns count.
    int32_t Render(float* const* channels, int32_t channelCount, int32_t count);
    float GetSamplingRate() const { return m_Rate; }
    int32_t GetBlockSamples() const { return m_Block; }
    int32_t CountVoices(const CriAuObj* object) const;
    int32_t CountAllVoices() const;

private:
    friend class CriAuPlayer;
    friend class CriAuCueSheet;
    friend class CriAuObj;
    CriHeap* m_Heap = nullptr;
    float m_Rate = 48000.0f;
    int32_t m_Block = 128;
    CriVoice* m_Voices = nullptr;       // CRI_MAX_VOICES
    CriAuCueSheet* m_Sheets = nullptr;  // every live sheet, for voice clean-up
};

// A loaded cue sheet: a copy of the block and each cue decoded to 16-bit samples.
class CriAuCueSheet {
public:
    CriAuCueSheet() = default;  // made by Create only
    static CriAuCueSheet* Create(CriHeap* heap, CriSoundRendererBasic* renderer);
    // Stops the voices that play its cues.
    static void Destroy(CriAuCueSheet* sheet);
    // False (the sheet stays empty) when the block is not a valid "HSND"
    // sheet or the heap is full.
    bool LoadFromMemory(const void* data, size_t size, const char* name);
    int32_t GetCueCount() const { return m_CueCount; }
    bool HasCue(uint32_t cueId) const;

private:
    friend class CriAuPlayer;
    friend class CriSoundRendererBasic;
    struct Cue;
    void Unload();
    const Cue* FindCue(uint32_t cueId) const;
    CriHeap* m_Heap = nullptr;
    CriSoundRendererBasic* m_Renderer = nullptr;
    uint8_t* m_Copy = nullptr;
    Cue* m_Cues = nullptr;
    int32_t m_CueCount = 0;
    char m_Name[32] = {};
    CriAuCueSheet* m_Next = nullptr;
};

// Checks an "HSND" block without loading it (its header, cue table, each
// cue's ADX header and frames): the cue count, or -1 with a reason in
// *reason.
int32_t CriCheckCueSheet(const void* data, size_t size, const char** reason);

class CriAuObj {
public:
    CriAuObj() = default;  // made by Create only
    static CriAuObj* Create(CriHeap* heap, CriSoundRendererBasic* renderer, const char* name, int32_t maxSheets);
    static void Destroy(CriAuObj* object);
    // False when the sheet is null, already attached or the object is full.
    bool AttachCueSheet(CriAuCueSheet* sheet);
    void DetachCueSheet(CriAuCueSheet* sheet);
    int32_t GetNumAttached() const { return m_Count; }
    int32_t GetNumVoices() const;
    // Per-frame execution step (nothing is deferred; kept for the call order).
    static void Execute(CriSoundRendererBasic* renderer);

private:
    friend class CriAuPlayer;
    CriHeap* m_Heap = nullptr;
    CriSoundRendererBasic* m_Renderer = nullptr;
    CriAuCueSheet* m_Sheets[CRI_MAX_ATTACHED_SHEETS] = {};
    int32_t m_Max = 0;
    int32_t m_Count = 0;
};

class CriAuPlayer {
public:
    CriAuPlayer() = default;  // made by Create only
    static CriAuPlayer* Create(CriHeap* heap, CriAuObj* object);
    // Stops its voices first.
    static void Destroy(CriAuPlayer* player);
    void SetCue(uint32_t cueId) { m_Cue = cueId; }
    // Plays the cue set last, looked up in the attached sheets in attach
    // order; false when it is found in none or no voice is free. Voices
    // already playing go on.
    bool Start();
    void Stop();
    // Linear gain taken by the next start; UpdateParams gives it to voices
    // already playing.
    void SetVolume(float volume) { m_Volume = volume; }
    float GetVolume() const { return m_Volume; }
    void UpdateParams();
    int32_t GetNumVoices() const;

private:
    CriHeap* m_Heap = nullptr;
    CriAuObj* m_Object = nullptr;
    uint32_t m_Cue = 0;
    float m_Volume = 1.0f;
};
