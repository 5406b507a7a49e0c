#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Writer of 2D scene data (the mirror of scene/scne_data.h): "DBLK" blocks
// of kind "SCNE" (layers of parts and cells, animations of key curves) and
// "TEXC" (textures with UV cells). Little-endian throughout.

struct ToolScneKey {
    int8_t kind = 1;  // 1 linear, 2 step, 3 Hermite
    uint32_t value = 0;
    int32_t frame = 0;
    float t0 = 0.0f;
    float t1 = 0.0f;
};
ToolScneKey ToolScneFloatKey(int32_t frame, float value, int8_t kind = 1, float t0 = 0.0f, float t1 = 0.0f);
ToolScneKey ToolScneIntKey(int32_t frame, int32_t value, int8_t kind = 1);
ToolScneKey ToolScneColorKey(int32_t frame, uint32_t rgba, int8_t kind = 1);

struct ToolScneCurve {
    bool loop = false;
    std::vector<ToolScneKey> keys;
};

struct ToolScnePart {
    int32_t id = 0;
    float x = 0.0f, y = 0.0f;
    float scaleX = 1.0f, scaleY = 1.0f;
    float rotation = 0.0f;
    float pivotX = 0.0f, pivotY = 0.0f;
    int32_t flags = 0;
    int32_t cellId = 0;
    int32_t firstChild = -1;
    int32_t nextSibling = -1;
};

struct ToolScneCell {
    int8_t kind = 2;
    bool shown = true;
    int32_t width = 0, height = 0;
    int32_t textureIndex = 0;
    int32_t uvCellIndex = 0;
    int32_t id = 0;
    uint32_t color = 0xFFFFFFFFu;  // bytes R, G, B, A in memory: 0xAABBGGRR as a number
    uint32_t corners[4] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
    int32_t drawAttributes = 0;
    std::string text1, text2;
    std::vector<std::pair<uint16_t, uint16_t>> patterns;  // texture id, UV cell id
};

struct ToolScneLayer {
    std::vector<ToolScnePart> parts;
    std::vector<ToolScneCell> cells;
};

// Curves in the order of the track: x, y, rotation, scale x, scale y,
// colour, hide, pattern, c0..c3, user 0..2.
struct ToolScneTrack {
    int32_t partId = 0;
    ToolScneCurve curves[15];
};

struct ToolScneAnimation {
    int32_t length = 0;  // 0 stands for 300
    std::vector<ToolScneTrack> tracks;
};

struct ToolScneScene {
    std::vector<ToolScneLayer> layers;
    std::vector<ToolScneAnimation> animations;
};

struct ToolScneUvCell {
    int32_t id = 0;
    float uv[4] = {0.0f, 0.0f, 1.0f, 1.0f};
};

struct ToolScneTexture {
    int32_t id = 0;
    std::string name;
    std::vector<ToolScneUvCell> cells;
};

// A "DBLK" block of the kind around the payload.
std::vector<uint8_t> ToolDblk(const char* kind4, const std::vector<uint8_t>& payload, uint32_t headerWord = 0);
std::vector<uint8_t> ToolScnePayload(const ToolScneScene& scene);
std::vector<uint8_t> ToolTexcPayload(const std::vector<ToolScneTexture>& textures);
inline std::vector<uint8_t> ToolWriteScne(const ToolScneScene& scene) {
    return ToolDblk("SCNE", ToolScnePayload(scene));
}
inline std::vector<uint8_t> ToolWriteTexc(const std::vector<ToolScneTexture>& textures) {
    return ToolDblk("TEXC", ToolTexcPayload(textures));
}

// The bank entry tag that carries "DBLK" blocks (docs/BANKS.md).
constexpr const char* TOOL_DBLK_BANK_TAG = "HCSC";

// A colour word from channels (memory order R, G, B, A).
constexpr uint32_t ToolRgba(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    return static_cast<uint32_t>(r) | static_cast<uint32_t>(g) << 8 | static_cast<uint32_t>(b) << 16 |
           static_cast<uint32_t>(a) << 24;
}

// A scene of one layer of n flat quads (cells of w x h, one per part, laid
// out in a row from x0, y0 with the given step) showing texture 0, UV cell
// 0, with one animation of the length whose tracks move each part by dx
// over it (linear keys).
ToolScneScene ToolFlatQuadScene(int32_t n, int32_t w, int32_t h, float x0, float y0, float step, int32_t length,
                                float dx);
