/*
 * Packs hit shapes into a byte block that is sized once and then filled by offset, and can hand
 * that block to a bank as an entry.
 */
#include "tools/zp_hit_shape_writer.h"

#include <cstring>

#include "tools/bank_writer.h"

namespace {

void PutWord(std::vector<uint8_t>* out, size_t at, uint32_t w) {
    for (int i = 0; i < 4; ++i) (*out)[at + i] = static_cast<uint8_t>(w >> (8 * i));
}
void PutFloat(std::vector<uint8_t>* out, size_t at, float f) {
    uint32_t w;
    // Copies the bit pattern, so 1.0f is stored as 0x3F800000; a cast would store the number 1.
    std::memcpy(&w, &f, 4);
    PutWord(out, at, w);
}

}  // namespace

std::vector<uint8_t> ToolWriteHitShapeList(const std::vector<ToolHitShape>& shapes) {
    // The zero fill supplies the words not written below, such as bytes 20 to 31 of each record.
    // An empty list yields just the header.
    std::vector<uint8_t> out(16 + 64 * shapes.size(), 0);
    PutWord(&out, 4, static_cast<uint32_t>(shapes.size()));
    for (size_t i = 0; i < shapes.size(); ++i) {
        const ToolHitShape& s = shapes[i];
        const size_t at = 16 + 64 * i;
        PutWord(&out, at + 0, static_cast<uint32_t>(s.bone));
        PutWord(&out, at + 4, static_cast<uint32_t>(s.type));
        PutFloat(&out, at + 8, s.size8);
        PutFloat(&out, at + 12, s.size12);
        PutFloat(&out, at + 16, s.size16);
        for (int k = 0; k < 3; ++k) PutFloat(&out, at + 32 + 4 * k, s.offset[k]);
        PutFloat(&out, at + 44, 1.0f);
        for (int k = 0; k < 4; ++k) PutFloat(&out, at + 48 + 4 * k, s.rotation[k]);
    }
    return out;
}

int32_t ToolAddHitShapeList(ToolBankWriter* bank, uint32_t list, const std::vector<ToolHitShape>& shapes) {
    return bank->Add(list, "HBCL", ToolWriteHitShapeList(shapes));
}
