#pragma once

#include <cstdint>
#include <vector>

// Parameter blocks of the module classes "MPBT" (105), "MSLD" (373) and
// "MPBE" (611) (the mirror of effect/vq_modules_basic.h), for the module
// records of tools/effect_writer. Key pointer words are left 0 (no keys):
// the colour then stays white and the corners where their keys would start.

struct ToolMpbtParams {
    int32_t trailMode = 0;
    float emissionStart = 0.0f;
    int32_t minPerStep = 1;
    int32_t maxPerStep = 1;
    int32_t keepPoint = -1;
    float offset[3] = {};
    float minWidth = 4.0f, maxWidth = 4.0f, minHeight = 4.0f, maxHeight = 4.0f;
    uint32_t keepAspect = 0;
    int32_t colorMode = 0;
    uint32_t priority = 0;
    int32_t maxLive = 16;
    int32_t stopMode = 0;
    int32_t stopCount = 0;  // stop mode 1
    float stopTime = 0.0f;  // stop mode 2
    float minAngle = 0.0f, maxAngle = 0.0f;
    int32_t align = 0;
    int32_t directionMode = 0;
    float boxVelocity[6] = {};
    float minSpeed = 0.0f, maxSpeed = 0.0f;
    float acceleration[6] = {};
    int32_t deathMode = 0;
    float lifeOrLimit = 30.0f;
    int32_t textureIndex = 0;
    uint32_t spriteWord = 0;
};
std::vector<uint8_t> ToolWriteMpbtParams(const ToolMpbtParams& p);

struct ToolMsldParams {
    uint32_t useNodeColor = 0;
    float rgb[3] = {1.0f, 1.0f, 1.0f};
};
std::vector<uint8_t> ToolWriteMsldParams(const ToolMsldParams& p);

struct ToolMpbeParams {
    int32_t mode = 0;
    uint32_t priority = 0;
    float scroll[2] = {};
    int32_t scrollFirst = 0;
    int32_t scrollLast = 0;
    float uv[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    uint32_t useNodeColor = 0;
};
std::vector<uint8_t> ToolWriteMpbeParams(const ToolMpbeParams& p);
