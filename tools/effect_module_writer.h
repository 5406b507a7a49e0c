#pragma once

#include <cstdint>
#include <vector>

#include "tools/effect_writer.h"

// Parameter blocks of the module classes "MPBT" (105), "MSLD" (373) and
// "MPBE" (611) (the mirror of effect/vq_modules_basic.h), for the module
// records of tools/effect_writer. The Write functions leave the key pointer
// words 0 (no keys); the Module functions make whole module records whose
// key lists the effect writer lays out and points at.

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
    // Cell animation (1 on) over a sheet of columns by rows.
    int32_t cellAnimation = 0;
    int32_t columns = 1, rows = 1;
};
std::vector<uint8_t> ToolWriteMpbtParams(const ToolMpbtParams& p);
// Colour keys {duration, red, green, blue, alpha}.
struct ToolMpbtColorKey {
    float duration;
    float rgba[4];
};
ToolVqModule ToolMpbtModule(const ToolMpbtParams& p, const std::vector<ToolMpbtColorKey>& colors, uint32_t colorLoop);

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
// One corner's key: move from start to end over frames first to last,
// colour (alpha, red, green, blue; 0 to 255) likewise.
struct ToolMpbeCorner {
    float start[2] = {};
    float end[2] = {};
    int32_t moveFirst = 0, moveLast = 0;
    float startColor[4] = {255, 255, 255, 255};
    float endColor[4] = {255, 255, 255, 255};
    int32_t colorFirst = 0, colorLast = 0;
};
ToolVqModule ToolMpbeModule(const ToolMpbeParams& p, const ToolMpbeCorner corners[4]);
