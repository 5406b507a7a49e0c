/*
 * Turns layout descriptions into byte records and fills a bank with the plain scenes they refer
 * to. Each record is built by appending little-endian words to a vector; the set record goes back
 * to patch its pointer words once the tables' places are known. ToolAddLayoutScenes writes the
 * item numbers it creates into the description, so it has to run before ToolLayoutSetRecord
 * serialises that description.
 */
#include "tools/layout_writer.h"

#include "tools/bank_writer.h"
#include "tools/dds_writer.h"
#include "tools/scne_writer.h"

namespace {

void Put(std::vector<uint8_t>* out, int32_t value) {
    const uint32_t v = static_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i) out->push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// Overwrites four bytes that are already in the vector, so offset + 4 must not pass its end.
void PutAt(std::vector<uint8_t>* out, size_t offset, int32_t value) {
    const uint32_t v = static_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i) (*out)[offset + i] = static_cast<uint8_t>(v >> (8 * i));
}

}  // namespace

std::vector<uint8_t> ToolLayoutRecord(const ToolLayoutDesc& d) {
    std::vector<uint8_t> out;
    for (int32_t w :
         {d.bank, d.sceneItem, d.texListItem, d.imageItem, d.animation, d.nextAnimation, d.priority, d.loop})
        Put(&out, w);
    return out;
}

std::vector<uint8_t> ToolLayoutSetRecord(const ToolLayoutSetDesc& d) {
    std::vector<uint8_t> out;
    for (int32_t w : {d.bank, d.first, d.last, d.texListItem, d.imageItem, d.animation, -1, 0, 0,
                      static_cast<int32_t>(d.extraItems.size()), 0, static_cast<int32_t>(d.partAnimItems.size())})
        Put(&out, w);
    // Word indices of the three pointers, each left 0 in the header loop. The tables follow the
    // 48-byte header in this order: with three priorities, word 7 becomes 48 and the extra items
    // start at 60.
    const struct {
        size_t word;
        const std::vector<int32_t>* table;
    } tables[] = {{7, &d.priorities}, {8, &d.extraItems}, {10, &d.partAnimItems}};
    for (const auto& t : tables) {
        if (t.table->empty()) continue;
        PutAt(&out, t.word * 4, static_cast<int32_t>(out.size()));
        for (int32_t v : *t.table) Put(&out, v);
    }
    return out;
}

std::vector<uint8_t> ToolLayoutSteps(const std::vector<ToolLayoutStep>& steps) {
    std::vector<uint8_t> out;
    for (const ToolLayoutStep& s : steps) {
        Put(&out, s.entry);
        Put(&out, s.animation);
        Put(&out, s.duration);
    }
    return out;
}

bool ToolAddLayoutScenes(ToolBankWriter* bank, ToolLayoutSetDesc* desc, int32_t sceneCount, int32_t animations,
                         int32_t length, bool textures) {
    // Checked before anything is added, so a refusal leaves both bank and description unchanged.
    if (bank->GetEntryCount() != desc->first || sceneCount < 1) return false;
    for (int32_t i = 0; i < sceneCount; ++i) {
        ToolScneScene scene = ToolFlatQuadScene(1, 16, 16, 10.0f * static_cast<float>(i), 0.0f, 0.0f, length, 0.0f);
        // Copies the first animation, so a count below 1 still leaves one.
        for (int32_t a = 1; a < animations; ++a) scene.animations.push_back(scene.animations[0]);
        bank->Add(0, TOOL_DBLK_BANK_TAG, ToolWriteScne(scene));
    }
    desc->last = desc->first + sceneCount - 1;
    desc->texListItem = bank->Add(0, TOOL_DBLK_BANK_TAG, ToolWriteTexc({ToolScneTexture{0, "t", {ToolScneUvCell{}}}}));
    if (textures) {
        ToolDdsDesc image;
        image.width = image.height = 8;
        desc->imageItem = bank->Add(0, "HTEX", ToolWriteDds(image, {std::vector<uint32_t>(64, 0xFFFFFFFFu)}));
    } else {
        desc->imageItem = bank->Add(0, TOOL_DBLK_BANK_TAG, {0, 0, 0, 0});
    }
    return true;
}
