/*
 * Resolves pointer words in effect parameter data and supplies camera, sine and random helpers.
 * ReadList goes from the list to its pointer array, then through ReadEntry to each record; every
 * hop passes InBlock, so a word that leaves the bank's block ends the walk before anything is read
 * through it.
 */
#include "effect/vq_modules_util.h"

#include "effect/vq_data_bank.h"
#include "effect/vq_param_list.h"
#include "effect/vq_util.h"
#include "graphics/scn_scene.h"
#include "scene/scn_system.h"
#include "graphics/scn_util.h"

namespace vqmod {

ScnCamera* SceneCamera() {
    ScnScene* scene = scnSceneGetCurrent();
    if (scene == nullptr) scene = scnGetDefaultScene();
    return scene != nullptr ? scene->m_Camera : nullptr;
}

float SineAt(float frequency, float t, float phase) {
    // Degrees become angle units, 65536 to a turn: frequency 6, t 15 and phase 0 give 90 degrees,
    // or 16384 units.
    return scnSin(VqTruncate((frequency * t + phase) * kUnitsPerDegree));
}

const uint8_t* InBlock(const VqDataBank* bank, uint32_t word, size_t n) {
    const VqAbdaHeader* block = bank ? bank->GetBlock() : nullptr;
    if (block == nullptr || word == 0) return nullptr;
    const auto begin = reinterpret_cast<uintptr_t>(block);
    const uintptr_t end = begin + uint64_t(block->headerLength) + block->bodyLength;
    const auto at = reinterpret_cast<uintptr_t>(KoPtr32<uint8_t>{word}.Peek());
    // With at <= end tested first, end - at cannot wrap, so a huge n is refused instead of
    // overflowing.
    if (at < begin || at > end || n > end - at || (at & 3) != 0) return nullptr;
    return reinterpret_cast<const uint8_t*>(at);
}

bool ReadList(const VqDataBank* bank, uint32_t listWord, size_t size, const uint8_t** out, uint32_t* count,
              uint32_t max) {
    *count = 0;
    const uint8_t* list = InBlock(bank, listWord, 8);
    if (list == nullptr) return false;
    const uint32_t n = vqparam::U(list, 0);
    if (n > max) return false;
    const uint8_t* array = n != 0 ? InBlock(bank, vqparam::U(list, 4), size_t(n) * 4) : nullptr;
    if (n != 0 && array == nullptr) return false;
    // A failure midway leaves the count at 0, though out may already hold some records.
    for (uint32_t i = 0; i < n; ++i) {
        const uint8_t* record = ReadEntry(bank, vqparam::U(array, i * 4), size);
        if (record == nullptr) return false;
        out[i] = record;
    }
    *count = n;
    return true;
}

const uint8_t* ReadEntry(const VqDataBank* bank, uint32_t entryWord, size_t size) {
    const uint8_t* entry = InBlock(bank, entryWord, 8);
    return entry != nullptr ? InBlock(bank, vqparam::U(entry, 4), size) : nullptr;
}

float DrawRandom(int32_t mode, int32_t n, int32_t k, float lo, float hi) {
    // Table draws depend on n + k alone, so 4 + 1 and 5 + 0 give the same fraction.
    if (mode == 0 || mode == 1) return lo + VqTableRandom(uint32_t(n + k)) * (hi - lo);
    if (mode == 2 || mode == 3) return lo + scnRandomFraction(hi - lo);
    return 0.0f;
}

}  // namespace vqmod
