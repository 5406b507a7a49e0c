#include "tools/sample_banks.h"
#include "tools/sample_result_banks.h"

#include "tools/area_blob_writer.h"
#include "tools/bank_writer.h"
#include "tools/dds_writer.h"
#include "tools/scne_writer.h"

namespace {

constexpr uint32_t kWhite = ToolRgba(255, 255, 255, 255);

// The board keys' sprite items in key order (the name entry's description
// words 127-157).
constexpr int32_t kKeyItems[31] = {0,  3,  12,  14,  16,  20,  22,  24,  28,  30,  47, 57, 59, 61, 64, 67,
                                   71, 73, 100, 135, 137, 143, 145, 147, 149, 151, 69, 5,  26, 10, 18};

// One quad of w x h at (x, y) with `animations` animations of `length`
// frames; the colour of each animation from the list (the last one repeats).
std::vector<uint8_t> QuadScene(float x, float y, int32_t w, int32_t h, const std::vector<uint32_t>& colours,
                               int32_t animations, int32_t length) {
    ToolScneScene scene;
    ToolScneLayer layer;
    ToolScnePart part;
    part.id = 1;
    part.cellId = 10;
    part.x = x;
    part.y = y;
    layer.parts = {part};
    ToolScneCell cell;
    cell.id = 10;
    cell.width = w;
    cell.height = h;
    layer.cells = {cell};
    scene.layers.push_back(layer);
    for (int32_t a = 0; a < animations; ++a) {
        ToolScneAnimation animation;
        animation.length = length;
        ToolScneTrack track;
        track.partId = 1;
        const uint32_t colour = colours[static_cast<size_t>(a) < colours.size() ? a : colours.size() - 1];
        track.curves[5].keys = {ToolScneColorKey(0, colour, 2)};
        animation.tracks.push_back(track);
        scene.animations.push_back(animation);
    }
    return ToolWriteScne(scene);
}

// The big digit: frame n of its one animation shows a bar n + 1 units wide.
std::vector<uint8_t> DigitScene() {
    ToolScneScene scene;
    ToolScneLayer layer;
    ToolScnePart part;
    part.id = 1;
    part.cellId = 10;
    layer.parts = {part};
    ToolScneCell cell;
    cell.id = 10;
    cell.width = 4;
    cell.height = 24;
    layer.cells = {cell};
    scene.layers.push_back(layer);
    ToolScneAnimation animation;
    animation.length = 10;
    ToolScneTrack track;
    track.partId = 1;
    for (int32_t n = 0; n < 10; ++n) track.curves[3].keys.push_back(ToolScneFloatKey(n, float(n + 1), 2));
    animation.tracks.push_back(track);
    scene.animations.push_back(animation);
    return ToolWriteScne(scene);
}

std::vector<uint8_t> PlainScene() { return QuadScene(0, 0, 32, 16, {kWhite}, 4, kSampleResultFrames); }

bool ResultBank(ToolBankWriter* bank, bool textures) {
    for (int32_t item = 0; item <= 107; ++item) {
        if (item == 72)
            bank->Add(0, TOOL_DBLK_BANK_TAG, DigitScene());
        else if (item == 8)  // the vanishing cell runs past its sound at 30 frames
            bank->Add(0, TOOL_DBLK_BANK_TAG, QuadScene(0, 0, 16, 16, {kWhite}, 4, kSampleVanishFrames));
        else if (item <= 103)
            bank->Add(0, TOOL_DBLK_BANK_TAG, PlainScene());
        else if (item <= 105)
            bank->Add(0, TOOL_DBLK_BANK_TAG, ToolSampleFlatTexc());
        else
            ToolSampleAddWhiteImage(bank, textures);
    }
    return true;
}

bool NameEntryBank(ToolBankWriter* bank, bool textures, bool vga) {
    int32_t keyOf[153];
    for (int32_t& k : keyOf) k = -1;
    for (int32_t key = 0; key < 31; ++key) keyOf[kKeyItems[key]] = key;
    for (int32_t item = 0; item <= 152; ++item) {
        if (keyOf[item] < 0) {
            bank->Add(0, TOOL_DBLK_BANK_TAG, PlainScene());
            continue;
        }
        float l, t, r, b;
        ToolNameEntryKeyRect(keyOf[item], vga, &l, &t, &r, &b);
        bank->Add(
            0, TOOL_DBLK_BANK_TAG,
            QuadScene((l + r) / 2, (t + b) / 2, int32_t(r - l), int32_t(b - t),
                      {kSampleKeyIdle, kSampleKeyAimed, kSampleKeyAimed, kSampleKeyIdle}, 4, kSampleResultFrames));
    }
    bank->Add(0, TOOL_DBLK_BANK_TAG, ToolSampleFlatTexc());
    ToolSampleAddWhiteImage(bank, textures);
    ToolAddAreaBlob(bank, 0, ToolNameEntryKeyAreas(vga));
    return true;
}

}  // namespace

bool ToolIsSampleResultBank(int32_t id) {
    return id == kSampleResultBank || id == kSampleNameEntryBank || id == kSampleNameEntryVgaBank;
}

bool ToolSampleResultBank(int32_t id, ToolBankWriter* bank, bool textures) {
    if (id == kSampleResultBank) return ResultBank(bank, textures);
    if (id == kSampleNameEntryBank || id == kSampleNameEntryVgaBank)
        return NameEntryBank(bank, textures, id == kSampleNameEntryVgaBank);
    return false;
}
