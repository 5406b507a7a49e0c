// The stage light data: preset and area light records and the override
// rows. The stages' own values are not known; the records are a plain
// sample in the record format (light mode 1, every set an ambient of 0.2, a
// white light 1 from above and a dim light 2 from behind), the presets
// differ by their light mode and key light.
#include <bit>
#include <cstring>

#include "game/stage/stage_light.h"

namespace {

constexpr float K = -10000.0f;       // keep the record's value
constexpr int32_t kAreaRecords = 9;  // light-record numbers 0-8

struct SSlotSpec {
    int32_t enabled;
    float p[8];
};

SStageLightRecord MakeRecord(int32_t mode, const float key[3], const float keyDirection[3]) {
    SStageLightRecord r{};
    r.words[0] = uint32_t(mode);
    auto put = [&r](int32_t set, int32_t slot, const SSlotSpec& spec) {
        const int32_t w = StageLightWord(set, slot);
        r.words[w] = uint32_t(spec.enabled);
        for (int32_t i = 0; i < 8; ++i) r.words[w + 1 + i] = std::bit_cast<uint32_t>(spec.p[i]);
    };
    for (int32_t set = 0; set < STAGE_LIGHT_RECORD_SETS; ++set) {
        put(set, 0, {1, {0.2f, 0.2f, 0.2f, 0, 0, 0, 0, 0}});
        put(set, 1, {1, {key[0], key[1], key[2], keyDirection[0], keyDirection[1], keyDirection[2], 0, 0}});
        put(set, 2, {1, {0.3f, 0.3f, 0.3f, 0.0f, 0.0f, -1.0f, 0, 0}});
        put(set, 3, {0, {1.0f, 1.0f, 1.0f, 0.0f, 50.0f, 0.0f, 10.0f, 200.0f}});
        put(set, 4, {0, {1.0f, 1.0f, 1.0f, 0.0f, 50.0f, 0.0f, 10.0f, 200.0f}});
    }
    return r;
}

const float kWhite[3] = {1.0f, 1.0f, 1.0f};
const float kDown[3] = {0.0f, -1.0f, 0.0f};
const float kKey0[3] = {3.6f, 3.6f, 3.15f};
const float kKeyDirection0[3] = {-0.577f, -0.577f, -0.577f};

const SStageLightRecord kArea = MakeRecord(1, kWhite, kDown);
const SStageLightRecord kPresets[3] = {
    MakeRecord(1, kKey0, kKeyDirection0),
    MakeRecord(0, kWhite, kDown),
    MakeRecord(0, kWhite, kDown),
};

// Rows 1-7 of block 0 turn only the two lights; rows 9 and 10 are all
// zero, which the overrides read as "keep".
#define KEEP3 \
    { K, K, K }
#define DIRS(a, b, c, d, e, f)                          \
    {                                                   \
        {                                               \
            KEEP3, KEEP3, {a, b, c}, KEEP3, { d, e, f } \
        }                                               \
    }
const SStageLightOverride kRow0 = {{{0.2f, 0.2f, 0.2f},
                                    {2.01f, 2.01f, 1.71f},
                                    {-0.773f, 0.349f, 0.53f},
                                    {0.7f, 0.7f, 0.4f},
                                    {-0.134f, 0.244f, -0.961f}}};
const SStageLightOverride kKeepRow = {{KEEP3, KEEP3, KEEP3, KEEP3, KEEP3}};
const SStageLightOverride kZeroRow = {};
const SStageLightOverride kBlock0[11] = {
    kRow0,
    DIRS(-0.6f, 0.5f, 0.62f, 0.2f, 0.3f, -0.93f),
    DIRS(-0.7f, 0.4f, 0.59f, -0.1f, 0.25f, -0.96f),
    DIRS(-0.5f, 0.6f, 0.62f, 0.1f, 0.2f, -0.97f),
    DIRS(-0.8f, 0.3f, 0.52f, -0.2f, 0.3f, -0.93f),
    DIRS(-0.4f, 0.7f, 0.59f, 0.0f, 0.3f, -0.95f),
    DIRS(-0.75f, 0.35f, 0.56f, -0.1f, 0.2f, -0.97f),
    DIRS(-0.65f, 0.45f, 0.61f, 0.15f, 0.25f, -0.95f),
    DIRS(-0.773f, 0.349f, 0.53f, -0.134f, 0.244f, -0.961f),
    kZeroRow,
    kZeroRow,
};
#undef DIRS
#undef KEEP3
const SStageLightOverride kKeepBlock[11] = {kKeepRow, kKeepRow, kKeepRow, kKeepRow, kKeepRow, kKeepRow,
                                            kKeepRow, kKeepRow, kKeepRow, kZeroRow, kZeroRow};

}  // namespace

void StageLightRecordBytes(const SStageLightRecord& record, uint8_t* out) {
    for (int32_t i = 0; i < STAGE_LIGHT_RECORD_WORDS; ++i) {
        const uint32_t w = record.words[i];
        out[4 * i] = uint8_t(w);
        out[4 * i + 1] = uint8_t(w >> 8);
        out[4 * i + 2] = uint8_t(w >> 16);
        out[4 * i + 3] = uint8_t(w >> 24);
    }
}

const SStageLightRecord* StageLightAreaRecord(int32_t number) {
    return number >= 0 && number < kAreaRecords ? &kArea : nullptr;
}

const SStageLightRecord* StageLightPreset(int32_t preset) {
    return preset >= 0 && preset < 3 ? &kPresets[preset] : nullptr;
}

const SStageLightOverride* StageLightOverrideRow(int32_t block, int32_t row) {
    if (row < 0 || row > 10) return nullptr;
    if (block == 0) return &kBlock0[row];
    if (block == 1 || block == 2) return &kKeepBlock[row];
    return nullptr;
}
