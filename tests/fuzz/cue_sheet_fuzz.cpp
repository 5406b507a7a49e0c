// Fuzz target of the "HSND" cue-sheet reader: the check and the load agree,
// and a loaded sheet plays and renders its cues without reading outside them.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/cri_audio.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static std::vector<uint8_t> area(16 << 20);
    CriHeap* heap = CriHeap::Create(area.data(), area.size());
    CriSoundRendererBasic* renderer = CriSoundRendererBasic::Create(heap, 48000.0f, 128);
    const int32_t checked = CriCheckCueSheet(data, size, nullptr);
    CriAuCueSheet* sheet = CriAuCueSheet::Create(heap, renderer);
    const bool loaded = sheet->LoadFromMemory(data, size, "data");
    // The check refuses all the load refuses for its form; the load may still
    // fail on undecodable data, never the other way round.
    if (loaded && checked < 0) std::abort();
    if (loaded) {
        if (sheet->GetCueCount() != checked) std::abort();
        CriAuObj* object = CriAuObj::Create(heap, renderer, "Tutorial", 20);
        CriAuPlayer* player = CriAuPlayer::Create(heap, object);
        object->AttachCueSheet(sheet);
        for (int32_t i = 0; i < checked && i < 8; ++i) {
            const uint8_t* entry = data + 16 + 12 * i;
            player->SetCue(static_cast<uint32_t>(entry[0] | entry[1] << 8));
            player->Start();
        }
        std::vector<float> channels(8 * 128);
        float* pointers[8];
        for (int c = 0; c < 8; ++c) pointers[c] = channels.data() + 128 * c;
        for (int block = 0; block < 4; ++block) renderer->Render(pointers, 8, 128);
        CriAuPlayer::Destroy(player);
        CriAuObj::Destroy(object);
    }
    CriAuCueSheet::Destroy(sheet);
    CriSoundRendererBasic::Destroy(renderer);
    if (heap->UsedBlocks() != 0) std::abort();
    CriHeap::Destroy(heap);
    return 0;
}
