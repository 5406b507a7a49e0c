#include "tools/effect_module_writer.h"

#include <cstring>

namespace {
template <class T>
void Put(std::vector<uint8_t>* out, size_t at, T value) {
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
    Put(&b, 192, int32_t(1));
    Put(&b, 196, int32_t(1));
    return b;
}

std::vector<uint8_t> ToolWriteMsldParams(const ToolMsldParams& p) {
    std::vector<uint8_t> b(20, 0);
    Put(&b, 4, p.useNodeColor);
    for (int i = 0; i < 3; ++i) Put(&b, 8 + i * 4, p.rgb[i]);
    return b;
}

std::vector<uint8_t> ToolWriteMpbeParams(const ToolMpbeParams& p) {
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
