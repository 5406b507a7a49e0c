/*
 * Builds the parameter blocks and module records for three module classes. Each Write function
 * starts from a zeroed block of fixed size and stores fields at absolute byte offsets through Put,
 * so gaps and key pointer words stay 0. The Module functions call a Write function first, then
 * attach key lists whose offset names the pointer word each list belongs to.
 */
#include "tools/effect_module_writer.h"

#include <cstring>

namespace {
template <class T>
void Put(std::vector<uint8_t>* out, size_t at, T value) {
    // There is no bounds check: at plus the size of the value must stay within the vector. The
    // type of the value sets how many bytes are written.
    std::memcpy(out->data() + at, &value, sizeof value);
}
}  // namespace

std::vector<uint8_t> ToolWriteMpbtParams(const ToolMpbtParams& p) {
    std::vector<uint8_t> b(216, 0);
    Put(&b, 0, p.trailMode);
    Put(&b, 4, p.emissionStart);
    Put(&b, 8, p.minPerStep);
    Put(&b, 12, p.maxPerStep);
    Put(&b, 16, p.keepPoint);
    for (int i = 0; i < 3; ++i) Put(&b, 20 + i * 4, p.offset[i]);
    Put(&b, 32, p.minWidth);
    Put(&b, 36, p.maxWidth);
    Put(&b, 40, p.minHeight);
    Put(&b, 44, p.maxHeight);
    Put(&b, 48, p.keepAspect);
    Put(&b, 64, p.colorMode);
    Put(&b, 68, p.priority);
    Put(&b, 72, p.maxLive);
    Put(&b, 76, p.stopMode);
    // Bytes 80 to 83 hold either a float time or an integer count, and stopMode tells which. A
    // mode other than 2, 0 included, stores the count.
    if (p.stopMode == 2)
        Put(&b, 80, p.stopTime);
    else
        Put(&b, 80, p.stopCount);
    Put(&b, 84, p.minAngle);
    Put(&b, 88, p.maxAngle);
    Put(&b, 92, p.align);
    Put(&b, 96, p.directionMode);
    for (int i = 0; i < 6; ++i) Put(&b, 100 + i * 4, p.boxVelocity[i]);
    Put(&b, 124, p.minSpeed);
    Put(&b, 128, p.maxSpeed);
    for (int i = 0; i < 6; ++i) Put(&b, 132 + i * 4, p.acceleration[i]);
    Put(&b, 156, p.deathMode);
    Put(&b, 160, p.lifeOrLimit);
    Put(&b, 176, p.textureIndex);
    Put(&b, 180, p.spriteWord);
    Put(&b, 172, p.cellAnimation);
    Put(&b, 192, p.columns);
    Put(&b, 196, p.rows);
    return b;
}

std::vector<uint8_t> ToolWriteMsldParams(const ToolMsldParams& p) {
    std::vector<uint8_t> b(20, 0);
    Put(&b, 4, p.useNodeColor);
    for (int i = 0; i < 3; ++i) Put(&b, 8 + i * 4, p.rgb[i]);
    return b;
}

std::vector<uint8_t> ToolWriteMpbeParams(const ToolMpbeParams& p) {
    // Bytes 56 to 71 stay 0 here; they are the four pointer words that ToolMpbeModule names in its
    // lists.
    std::vector<uint8_t> b(76, 0);
    Put(&b, 0, p.mode);
    Put(&b, 8, p.priority);
    Put(&b, 20, p.scroll[0]);
    Put(&b, 24, p.scroll[1]);
    Put(&b, 28, p.scrollFirst);
    Put(&b, 32, p.scrollLast);
    for (int i = 0; i < 4; ++i) Put(&b, 40 + i * 4, p.uv[i]);
    Put(&b, 72, p.useNodeColor);
    return b;
}

namespace {
// Copies the object's memory as it is, so T must be trivially copyable and should have no padding;
// ToolMpbtColorKey is five floats, 20 bytes.
template <class T>
std::vector<uint8_t> BytesOf(const T& value) {
    std::vector<uint8_t> out(sizeof value);
    std::memcpy(out.data(), &value, sizeof value);
    return out;
}
}  // namespace

ToolVqModule ToolMpbtModule(const ToolMpbtParams& p, const std::vector<ToolMpbtColorKey>& colors, uint32_t colorLoop) {
    ToolVqModule m;
    m.type = 105;
    m.params = ToolWriteMpbtParams(p);
    Put(&m.params, 168, colorLoop);
    ToolVqKeyList list;
    list.offset = 164;
    for (const ToolMpbtColorKey& k : colors) list.keys.push_back(BytesOf(k));
    // With no colours no list is added and the word at 164 stays 0.
    if (!colors.empty()) m.keyLists.push_back(list);
    return m;
}

ToolVqModule ToolMpbeModule(const ToolMpbeParams& p, const ToolMpbeCorner corners[4]) {
    ToolVqModule m;
    m.type = 611;
    m.params = ToolWriteMpbeParams(p);
    for (uint32_t c = 0; c < 4; ++c) {
        const ToolMpbeCorner& k = corners[c];
        // The pieces below fill the key exactly: 8 + 8 + 4 + 4 + 16 + 16 + 4 + 4 = 64 bytes.
        std::vector<uint8_t> key(64);
        std::memcpy(key.data(), k.start, 8);
        std::memcpy(key.data() + 8, k.end, 8);
        std::memcpy(key.data() + 16, &k.moveFirst, 4);
        std::memcpy(key.data() + 20, &k.moveLast, 4);
        std::memcpy(key.data() + 24, k.startColor, 16);
        std::memcpy(key.data() + 40, k.endColor, 16);
        std::memcpy(key.data() + 56, &k.colorFirst, 4);
        std::memcpy(key.data() + 60, &k.colorLast, 4);
        ToolVqKeyList list;
        // Corners 0 to 3 take the words at 56, 60, 64 and 68.
        list.offset = 56 + 4 * c;
        list.keys.push_back(key);
        m.keyLists.push_back(list);
    }
    return m;
}
