/*
 * Mixes sounds decoded from cue sheets into float buffers, with its objects and samples placed in
 * a heap laid over the caller's memory. Loading a sheet decodes its cues to 16-bit samples; a
 * player finds its cue in the sheets attached to its object and fills a free slot in the
 * renderer's voice table, which Render then plays. Slots hold plain pointers, so unloading a
 * sheet, destroying an object or stopping a player must also end the matching voices. Tear down
 * players before their object, and objects and sheets before the renderer, because each teardown
 * reaches into the renderer.
 */
#include "platform/cri_audio.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "platform/adx_codec.h"

// --- heap -------------------------------------------------------------------

struct CriHeap::Block {
    size_t size;  // bytes after this header
    bool used;
    Block* next;  // in address order
    // Brings the header to 32 bytes where pointers and size_t take 8, keeping the data after it
    // aligned.
    uint8_t pad[8];
};
static_assert(sizeof(CriHeap::Block) % 16 == 0, "block headers keep 16-byte alignment");

namespace {

constexpr size_t kAlign = 16;
// Works because kAlign is a power of two: 1 and 16 give 16, 17 gives 32.
size_t RoundUp(size_t n) { return (n + kAlign - 1) & ~(kAlign - 1); }

}  // namespace

// The CriHeap object sits at the aligned start of the area, followed by one free block over the
// rest, so the area must outlive the heap. An area starting at 0x1008 loses 8 bytes to alignment.
CriHeap* CriHeap::Create(void* area, size_t size) {
    if (!area) return nullptr;
    uint8_t* start = static_cast<uint8_t*>(area);
    uint8_t* aligned = reinterpret_cast<uint8_t*>(RoundUp(reinterpret_cast<uintptr_t>(start)));
    const size_t lost = static_cast<size_t>(aligned - start);
    const size_t reserve = RoundUp(sizeof(CriHeap)) + sizeof(Block) + kAlign;
    // Guarantees at least 16 usable bytes, so the subtraction for the first block's size cannot
    // wrap.
    if (size < lost + reserve) return nullptr;
    CriHeap* heap = new (aligned) CriHeap;
    Block* first = reinterpret_cast<Block*>(aligned + RoundUp(sizeof(CriHeap)));
    first->size = (size - lost - RoundUp(sizeof(CriHeap)) - sizeof(Block)) & ~(kAlign - 1);
    first->used = false;
    first->next = nullptr;
    heap->m_First = first;
    heap->m_Size = size;
    return heap;
}

// Ends only the heap object; the area stays with the caller, and blocks still in use are not
// visited.
void CriHeap::Destroy(CriHeap* heap) {
    if (heap) heap->~CriHeap();
}

// First fit in address order. The result points just past the block's header, which is how Free
// recognises it later. A request for 0 bytes still takes 16, and null means no single free block
// was large enough.
void* CriHeap::Alloc(size_t size) {
    const size_t need = RoundUp(size == 0 ? 1 : size);
    for (Block* b = m_First; b; b = b->next) {
        if (b->used || b->size < need) continue;
        // Splits only when the remainder can hold a header and 16 bytes. With 32-byte headers, a
        // request for 100 needs 112: a block of 160 is split and leaves 16 free, while a block of
        // 144 is handed out whole.
        if (b->size >= need + sizeof(Block) + kAlign) {
            Block* rest = reinterpret_cast<Block*>(reinterpret_cast<uint8_t*>(b + 1) + need);
            rest->size = b->size - need - sizeof(Block);
            rest->used = false;
            rest->next = b->next;
            b->next = rest;
            b->size = need;
        }
        b->used = true;
        return b + 1;
    }
    return nullptr;
}

// Searches the list for the block, so a pointer that no block starts at has no effect. Merging on
// both sides keeps two free blocks from ever lying next to each other.
void CriHeap::Free(void* block) {
    if (!block) return;
    Block* prev = nullptr;
    for (Block* b = m_First; b; prev = b, b = b->next) {
        if (b + 1 != block) continue;
        b->used = false;
        if (b->next && !b->next->used) {
            b->size += sizeof(Block) + b->next->size;
            b->next = b->next->next;
        }
        // The following block was merged first, so three free neighbours end up as one. Each merge
        // also wins back a header: 16 and 16 bytes join into 64 with 32-byte headers.
        if (prev && !prev->used) {
            prev->size += sizeof(Block) + b->size;
            prev->next = b->next;
        }
        return;
    }
}

// Headers are not counted. The total may be spread over several blocks, so one Alloc of this size
// can still fail.
size_t CriHeap::FreeBytes() const {
    size_t total = 0;
    for (Block* b = m_First; b; b = b->next) {
        if (!b->used) total += b->size;
    }
    return total;
}

size_t CriHeap::UsedBlocks() const {
    size_t count = 0;
    for (Block* b = m_First; b; b = b->next) count += b->used ? 1 : 0;
    return count;
}

// --- voices -------------------------------------------------------------------

struct CriVoice {
    bool active;
    // Player, object and sheet are not owned; they are compared to find the voices to stop, count
    // or update.
    const CriAuPlayer* player;
    const CriAuObj* object;
    const CriAuCueSheet* sheet;
    // Belongs to the sheet's cue, with the channels interleaved.
    const int16_t* samples;
    int32_t channels;
    uint32_t length;  // samples per channel
    // Counted in source frames; the fraction carries over between samples and between Render
    // calls.
    double position;
    double step;
    float gain;
};

// One decoded cue. Its samples are a heap block of their own, freed by Unload; length counts
// samples per channel.
struct CriAuCueSheet::Cue {
    uint32_t id;
    int32_t channels;
    int32_t rate;
    uint32_t length;
    int16_t* samples;
};

namespace {

// A null heap and a full heap both give null, so callers need only one check.
template <typename T>
T* NewOn(CriHeap* heap) {
    void* block = heap ? heap->Alloc(sizeof(T)) : nullptr;
    return block ? new (block) T : nullptr;
}

// The heap comes in as an argument because the object's own pointer to it cannot be read after the
// destructor has run.
template <typename T>
void DeleteOn(CriHeap* heap, T* object) {
    object->~T();
    heap->Free(object);
}

// Reads byte by byte, so neither the alignment of p nor the host's byte order matters: 10 02 00 00
// gives 0x210.
uint32_t Le32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

}  // namespace

// --- renderer -----------------------------------------------------------------

CriSoundRendererBasic* CriSoundRendererBasic::Create(CriHeap* heap, float samplingRate, int32_t blockSamples) {
    // The rate must be above zero because Start divides by it.
    if (!heap || samplingRate <= 0.0f || blockSamples <= 0) return nullptr;
    CriSoundRendererBasic* renderer = NewOn<CriSoundRendererBasic>(heap);
    if (!renderer) return nullptr;
    renderer->m_Voices = static_cast<CriVoice*>(heap->Alloc(sizeof(CriVoice) * CRI_MAX_VOICES));
    if (!renderer->m_Voices) {
        DeleteOn(heap, renderer);
        return nullptr;
    }
    // Zeroed slots are inactive, so Render and Start can scan the table at once.
    std::memset(static_cast<void*>(renderer->m_Voices), 0, sizeof(CriVoice) * CRI_MAX_VOICES);
    renderer->m_Heap = heap;
    renderer->m_Rate = samplingRate;
    renderer->m_Block = blockSamples;
    return renderer;
}

void CriSoundRendererBasic::Destroy(CriSoundRendererBasic* renderer) {
    if (!renderer) return;
    CriHeap* heap = renderer->m_Heap;
    heap->Free(renderer->m_Voices);
    DeleteOn(heap, renderer);
}

// Reads no parameters and reports 1 whatever it is given.
int32_t CriSoundRendererBasic::Configure(const void* /*parameters*/) { return 1; }

// Clears the buffers, then adds every active voice to the first two channels; further channels
// stay silent. Null buffers are skipped, but voices advance all the same. Sums are not clamped, so
// loud mixes can go beyond 1.0.
int32_t CriSoundRendererBasic::Render(float* const* channels, int32_t channelCount, int32_t count) {
    if (count <= 0) return 0;
    for (int32_t c = 0; c < channelCount; ++c) {
        if (channels[c]) std::fill(channels[c], channels[c] + count, 0.0f);
    }
    float* left = channelCount > 0 ? channels[0] : nullptr;
    float* right = channelCount > 1 ? channels[1] : nullptr;
    constexpr float kScale = 1.0f / 32768.0f;
    for (int32_t v = 0; v < CRI_MAX_VOICES; ++v) {
        CriVoice& voice = m_Voices[v];
        if (!voice.active) continue;
        for (int32_t i = 0; i < count; ++i) {
            // Cutting off the fraction takes the frame at or before the position, without
            // interpolation; at step 0.5 each frame is heard twice.
            const uint32_t at = static_cast<uint32_t>(voice.position);
            if (at >= voice.length) {
                voice.active = false;
                break;
            }
            const int16_t* frame = voice.samples + static_cast<size_t>(at) * voice.channels;
            const float l = frame[0] * kScale * voice.gain;
            // A mono voice feeds both sides at full gain.
            const float r = (voice.channels > 1 ? frame[1] : frame[0]) * kScale * voice.gain;
            if (left) left[i] += l;
            if (right) right[i] += r;
            voice.position += voice.step;
        }
        // Ends a voice in the same call that played its last frame, so the voice counts drop at
        // once: 100 frames at step 1 end after a Render of 100.
        if (static_cast<uint32_t>(voice.position) >= voice.length) voice.active = false;
    }
    return count;
}

int32_t CriSoundRendererBasic::CountVoices(const CriAuObj* object) const {
    int32_t count = 0;
    for (int32_t v = 0; v < CRI_MAX_VOICES; ++v) count += m_Voices[v].active && m_Voices[v].object == object;
    return count;
}

int32_t CriSoundRendererBasic::CountAllVoices() const {
    int32_t count = 0;
    for (int32_t v = 0; v < CRI_MAX_VOICES; ++v) count += m_Voices[v].active;
    return count;
}

// --- cue sheets -----------------------------------------------------------------

int32_t CriCheckCueSheet(const void* data, size_t size, const char** reason) {
    const char* unused;
    // A scratch pointer stands in for a null reason, so the failure paths can write without
    // testing it.
    if (!reason) reason = &unused;
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    if (!bytes || size < CRI_CUE_SHEET_HEADER_BYTES || std::memcmp(bytes, "HSND", 4) != 0) {
        *reason = "not an HSND cue sheet";
        return -1;
    }
    if (Le32(bytes + 4) != CRI_CUE_SHEET_VERSION) {
        *reason = "unknown cue-sheet version";
        return -1;
    }
    const uint32_t count = Le32(bytes + 8);
    const uint32_t total = Le32(bytes + 12);
    // The sheet's own stated size is the limit from here on; data may be longer than it, but not
    // shorter.
    if (total > size || total < CRI_CUE_SHEET_HEADER_BYTES) {
        *reason = "cue sheet is cut short";
        return -1;
    }
    if (count > CRI_MAX_CUES ||
        CRI_CUE_SHEET_HEADER_BYTES + static_cast<uint64_t>(count) * CRI_CUE_ENTRY_BYTES > total) {
        *reason = "cue table runs past the sheet";
        return -1;
    }
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* entry = bytes + CRI_CUE_SHEET_HEADER_BYTES + i * CRI_CUE_ENTRY_BYTES;
        // Offset and length are held in 64 bits so that their sum cannot wrap: 0xFFFFFFF0 + 0x20
        // stays above the total instead of becoming 0x10.
        const uint64_t offset = Le32(entry + 4);
        const uint64_t length = Le32(entry + 8);
        if (Le32(entry) > 0xFFFFu) {
            *reason = "cue id above 65535";
            return -1;
        }
        if (offset + length > total) {
            *reason = "cue data runs past the sheet";
            return -1;
        }
        AdxInfo info;
        if (!AdxParseHeader(bytes + offset, static_cast<size_t>(length), &info)) {
            *reason = "cue data is not ADX";
            return -1;
        }
        if (!AdxCheckFrames(bytes + offset, static_cast<size_t>(length), info, reason)) return -1;
    }
    return static_cast<int32_t>(count);
}

CriAuCueSheet* CriAuCueSheet::Create(CriHeap* heap, CriSoundRendererBasic* renderer) {
    CriAuCueSheet* sheet = NewOn<CriAuCueSheet>(heap);
    if (!sheet) return nullptr;
    sheet->m_Heap = heap;
    sheet->m_Renderer = renderer;
    // A sheet without a renderer is allowed; it joins no list and has no voices to stop.
    if (renderer) {
        sheet->m_Next = renderer->m_Sheets;
        renderer->m_Sheets = sheet;
    }
    return sheet;
}

// Voices are stopped before the samples are freed, since Render would otherwise read released
// memory. The sheet is left empty and can be loaded again; a second call finds nothing to free.
void CriAuCueSheet::Unload() {
    if (m_Renderer) {
        for (int32_t v = 0; v < CRI_MAX_VOICES; ++v) {
            if (m_Renderer->m_Voices[v].sheet == this) m_Renderer->m_Voices[v].active = false;
        }
    }
    for (int32_t i = 0; i < m_CueCount; ++i) m_Heap->Free(m_Cues[i].samples);
    m_Heap->Free(m_Cues);
    m_Heap->Free(m_Copy);
    m_Cues = nullptr;
    m_Copy = nullptr;
    m_CueCount = 0;
}

void CriAuCueSheet::Destroy(CriAuCueSheet* sheet) {
    if (!sheet) return;
    sheet->Unload();
    if (CriSoundRendererBasic* renderer = sheet->m_Renderer) {
        // Walking the links themselves lets the head and a later sheet be removed by the same
        // assignment.
        for (CriAuCueSheet** at = &renderer->m_Sheets; *at; at = &(*at)->m_Next) {
            if (*at == sheet) {
                *at = sheet->m_Next;
                break;
            }
        }
    }
    DeleteOn(sheet->m_Heap, sheet);
}

// Replaces whatever the sheet held, stopping its voices. The data is checked in full and copied
// before decoding, so the caller need not keep it. Any failure leaves the sheet without cues.
bool CriAuCueSheet::LoadFromMemory(const void* data, size_t size, const char* name) {
    Unload();
    const int32_t count = CriCheckCueSheet(data, size, nullptr);
    if (count < 0) return false;
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    const uint32_t total = Le32(bytes + 12);
    m_Copy = static_cast<uint8_t*>(m_Heap->Alloc(total));
    m_Cues = static_cast<Cue*>(m_Heap->Alloc(sizeof(Cue) * static_cast<size_t>(std::max(count, 1))));
    if (!m_Copy || !m_Cues) {
        Unload();
        return false;
    }
    std::memcpy(m_Copy, bytes, total);
    std::snprintf(m_Name, sizeof m_Name, "%s", name ? name : "");
    std::vector<int16_t> samples;
    for (int32_t i = 0; i < count; ++i) {
        const uint8_t* entry = m_Copy + CRI_CUE_SHEET_HEADER_BYTES + i * CRI_CUE_ENTRY_BYTES;
        AdxInfo info;
        if (!AdxDecodeAll(m_Copy + Le32(entry + 4), Le32(entry + 8), &info, &samples)) {
            Unload();
            return false;
        }
        Cue& cue = m_Cues[i];
        cue.id = Le32(entry);
        cue.channels = info.channels;
        cue.rate = info.sampleRate;
        cue.length = info.totalSamples;
        cue.samples = static_cast<int16_t*>(m_Heap->Alloc(sizeof(int16_t) * std::max<size_t>(samples.size(), 1)));
        if (!cue.samples) {
            Unload();
            return false;
        }
        if (!samples.empty()) std::memcpy(cue.samples, samples.data(), sizeof(int16_t) * samples.size());
        // Raised only once the cue's samples are in place, because Unload frees this many entries.
        // If the third cue fails, the count is 2 and just the first two are freed.
        m_CueCount = i + 1;
    }
    return true;
}

// With duplicate ids the first entry in the table wins.
const CriAuCueSheet::Cue* CriAuCueSheet::FindCue(uint32_t cueId) const {
    for (int32_t i = 0; i < m_CueCount; ++i) {
        if (m_Cues[i].id == cueId) return &m_Cues[i];
    }
    return nullptr;
}

bool CriAuCueSheet::HasCue(uint32_t cueId) const { return FindCue(cueId) != nullptr; }

// --- audio objects and players --------------------------------------------------

CriAuObj* CriAuObj::Create(CriHeap* heap, CriSoundRendererBasic* renderer, const char* /*name*/, int32_t maxSheets) {
    if (!renderer) return nullptr;
    CriAuObj* object = NewOn<CriAuObj>(heap);
    if (!object) return nullptr;
    object->m_Heap = heap;
    object->m_Renderer = renderer;
    // Keeps the limit within the sheet array; a negative maximum becomes 0, so no sheet can be
    // attached.
    object->m_Max = std::clamp(maxSheets, 0, CRI_MAX_ATTACHED_SHEETS);
    return object;
}

void CriAuObj::Destroy(CriAuObj* object) {
    if (!object) return;
    for (int32_t v = 0; v < CRI_MAX_VOICES; ++v) {
        // The whole slot is wiped, so no pointer to the object or its player stays behind.
        if (object->m_Renderer->m_Voices[v].object == object) object->m_Renderer->m_Voices[v] = CriVoice{};
    }
    DeleteOn(object->m_Heap, object);
}

// Refuses null, a full list and a sheet already attached. The order of attaching is the order in
// which Start searches.
bool CriAuObj::AttachCueSheet(CriAuCueSheet* sheet) {
    if (!sheet || m_Count >= m_Max) return false;
    for (int32_t i = 0; i < m_Count; ++i) {
        if (m_Sheets[i] == sheet) return false;
    }
    m_Sheets[m_Count++] = sheet;
    return true;
}

void CriAuObj::DetachCueSheet(CriAuCueSheet* sheet) {
    for (int32_t i = 0; i < m_Count; ++i) {
        if (m_Sheets[i] != sheet) continue;
        // Closes the gap and keeps the search order: A, B, C without A becomes B, C, null. Voices
        // already playing from the sheet go on.
        std::copy(m_Sheets + i + 1, m_Sheets + m_Count, m_Sheets + i);
        m_Sheets[--m_Count] = nullptr;
        return;
    }
}

int32_t CriAuObj::GetNumVoices() const { return m_Renderer->CountVoices(this); }

// Voices advance in Render, so there is nothing to do here.
void CriAuObj::Execute(CriSoundRendererBasic* /*renderer*/) {}

CriAuPlayer* CriAuPlayer::Create(CriHeap* heap, CriAuObj* object) {
    if (!object) return nullptr;
    CriAuPlayer* player = NewOn<CriAuPlayer>(heap);
    if (!player) return nullptr;
    player->m_Heap = heap;
    player->m_Object = object;
    return player;
}

void CriAuPlayer::Destroy(CriAuPlayer* player) {
    if (!player) return;
    // Voices must not keep a pointer to a player that is gone. Stop goes through the object, which
    // must therefore still exist.
    player->Stop();
    DeleteOn(player->m_Heap, player);
}

// Takes the first attached sheet that has the cue and the first inactive slot. Each call uses a
// new slot, so repeated starts overlap. Returns false for an unknown or empty cue, and when every
// slot is busy, as playing voices are not displaced.
bool CriAuPlayer::Start() {
    const CriAuCueSheet::Cue* cue = nullptr;
    const CriAuCueSheet* sheet = nullptr;
    for (int32_t i = 0; i < m_Object->m_Count && !cue; ++i) {
        sheet = m_Object->m_Sheets[i];
        cue = sheet->FindCue(m_Cue);
    }
    if (!cue || cue->length == 0) return false;
    CriSoundRendererBasic* renderer = m_Object->m_Renderer;
    for (int32_t v = 0; v < CRI_MAX_VOICES; ++v) {
        CriVoice& voice = renderer->m_Voices[v];
        if (voice.active) continue;
        voice.active = true;
        voice.player = this;
        voice.object = m_Object;
        voice.sheet = sheet;
        voice.samples = cue->samples;
        voice.channels = cue->channels;
        voice.length = cue->length;
        voice.position = 0.0;
        // Source frames per output sample: a 24000 Hz cue on a 48000 Hz renderer steps by 0.5.
        voice.step = cue->rate / static_cast<double>(renderer->m_Rate);
        voice.gain = m_Volume;
        return true;
    }
    return false;
}

void CriAuPlayer::Stop() {
    CriSoundRendererBasic* renderer = m_Object->m_Renderer;
    for (int32_t v = 0; v < CRI_MAX_VOICES; ++v) {
        if (renderer->m_Voices[v].player == this) renderer->m_Voices[v].active = false;
    }
}

// Volume is copied into a voice at Start, so a later change reaches playing voices only through
// this call. The cue is not applied here; it counts at the next Start.
void CriAuPlayer::UpdateParams() {
    CriSoundRendererBasic* renderer = m_Object->m_Renderer;
    for (int32_t v = 0; v < CRI_MAX_VOICES; ++v) {
        if (renderer->m_Voices[v].active && renderer->m_Voices[v].player == this) renderer->m_Voices[v].gain = m_Volume;
    }
}

// Ended slots keep their player pointer, so the active flag must be tested too.
int32_t CriAuPlayer::GetNumVoices() const {
    CriSoundRendererBasic* renderer = m_Object->m_Renderer;
    int32_t count = 0;
    for (int32_t v = 0; v < CRI_MAX_VOICES; ++v)
        count += renderer->m_Voices[v].active && renderer->m_Voices[v].player == this;
    return count;
}
