#pragma once

#include <cstdint>
#include <vector>

#include "tools/effect_writer.h"

// Parameter blocks of the transform, source, UV, camera-facing and
// leaf-rate module classes (the mirror of effect/vq_modules_transform.h),
// as module records of tools/effect_writer.

// Words of a parameter block in order.
class ToolParamBlock {
public:
    ToolParamBlock& F(float v);
    ToolParamBlock& I(int32_t v);
    ToolParamBlock& U(uint32_t v);
    const std::vector<uint8_t>& Bytes() const { return m_Bytes; }

private:
    std::vector<uint8_t> m_Bytes;
};

// Constant, rate and acceleration members (ids 0-2, 20-22, 40, 41): the
// vector, then the time kind (not for constants), then for translation the
// space and its second-pass word.
std::vector<uint8_t> ToolWriteFixedTransform(uint32_t type, const float v[3], int32_t timeKind = 0, int32_t space = 0,
                                             uint32_t secondPass = 0);
// Random constant, rate and acceleration members (3-5, 23-25, 43-45).
std::vector<uint8_t> ToolWriteRandomTransform(uint32_t type, const float lo[3], const float hi[3], int32_t randomMode,
                                              int32_t timeKind = 0, int32_t space = 0, uint32_t uniform = 0);
// Sine members (6, 26, 46): period, the two bounds per axis, phase.
std::vector<uint8_t> ToolWriteSineTransform(uint32_t type, float period, const float first[3], const float second[3],
                                            float phase, int32_t timeKind = 0, int32_t space = 0);
// Random sine members (7, 27, 47): minimum and maximum of period, first
// and second bound per axis and phase (ranges[0..15] in block order).
std::vector<uint8_t> ToolWriteRandomSineTransform(uint32_t type, const float ranges[16], int32_t randomMode,
                                                  int32_t timeKind = 0, int32_t space = 0, uint32_t uniform = 0);
// "TRSR" 810001.
std::vector<uint8_t> ToolWriteWrapBox(const int32_t size[3], int32_t distance);
// A parameter source (700-712) feeding the parameter ids: the target list
// at +0, then the member's words.
ToolVqModule ToolSourceModule(uint32_t type, const std::vector<int32_t>& ids, const ToolParamBlock& fields);
// "MUVN" 301.
std::vector<uint8_t> ToolWriteUvScroll(float uRate, float vRate, int32_t index, int32_t timeKind);
// "MUVS" 302.
std::vector<uint8_t> ToolWriteUvSine(float period, float u0, float u1, float v0, float v1, float phase,
                                     int32_t timeKind);
// "MUVS" 303.
std::vector<uint8_t> ToolWriteUvFed(uint32_t rectMode, int32_t index);
// "MTCM" 150.
std::vector<uint8_t> ToolWriteFaceCamera(int32_t style, float distance, int32_t axis);

// A key of the keyed transforms (8, 10, 11, 28-30, 48-50). Fixed forms use
// the minimums; translation keys carry the mode and bone.
struct ToolKeyedKey {
    float lo[3] = {};
    float hi[3] = {};
    int32_t ease = 0;
    float durLo = 0.0f, durHi = 0.0f;
    float expLo = 1.0f, expHi = 1.0f;
    uint32_t easeIn = 0;
    int32_t mode = 0;
    int32_t bone = -1;
    uint32_t cont = 1;
    int32_t jump = 0;
};
std::vector<uint8_t> ToolWriteKeyedKey(uint32_t type, const ToolKeyedKey& key);
ToolVqModule ToolKeyedModule(uint32_t type, const std::vector<ToolKeyedKey>& keys, int32_t timeKind = 0,
                             int32_t randomMode = 0, uint32_t uniform = 0);

// Flip-book keys ("MTLA" 255, "MTSA" 250, "MTPA" 251) and their module.
struct ToolFlipKey {
    float duration = 1.0f;
    uint32_t resource = 0;
    int32_t texture = 0;
    int32_t columns = 1, rows = 0, cell = 0;
};
ToolVqModule ToolFlipBookModule(uint32_t type, const std::vector<ToolFlipKey>& keys, uint32_t loop,
                                uint32_t startMode = 0);
// "MTPE" 254.
struct ToolCellRange {
    float duration = 1.0f;
    int32_t columns = 4, rows = 0;
    uint32_t resource = 0;
    int32_t texture = 0;
    int32_t first = 0, last = 0;
    uint32_t loop = 0;
    int32_t order = 0;
    uint32_t startMode = 0;
};
std::vector<uint8_t> ToolWriteCellRange(const ToolCellRange& c);
// "MTAE" 253.
std::vector<uint8_t> ToolWriteTextureRange(float duration, int32_t firstResource, int32_t firstTexture,
                                           int32_t lastResource, int32_t lastTexture, uint32_t loop,
                                           uint32_t startMode);
// "MTXS" 256.
std::vector<uint8_t> ToolWriteTextureSelect(int32_t resource, uint32_t randomResource, int32_t texture,
                                            uint32_t randomTexture);

// Keyed sources ("SPGL" 708, "SPAG" 709, "SPSP" 710, "SPRG" 711): the
// target list at +0, the key list at +4, then the words of tail.
ToolVqModule ToolKeyedSourceModule(uint32_t type, const std::vector<int32_t>& ids,
                                   const std::vector<std::vector<uint8_t>>& keys, const ToolParamBlock& tail);
// A key of 708 and 709.
std::vector<uint8_t> ToolWriteSourceKey(float value, float duration, uint32_t cont, int32_t ease = 0,
                                        float exponent = 1.0f, uint32_t easeIn = 0, int32_t jump = 0);
// A key of 711 (ranges of value, duration and exponent).
std::vector<uint8_t> ToolWriteRandomSourceKey(float valueLo, float valueHi, float durationLo, float durationHi,
                                              uint32_t cont, int32_t ease = 0, int32_t jump = 0);
// A key of 710.
std::vector<uint8_t> ToolWriteSplineSourceKey(float duration, float value, float tension = 0.0f,
                                              float continuity = 0.0f, float bias = 0.0f);

// "UVCD" 300: segments {start angle, end angle, rate} of the U and V tables.
struct ToolUvSegment {
    float start, end, rate;
};
ToolVqModule ToolUvCameraModule(int32_t index, const std::vector<ToolUvSegment>& u,
                                const std::vector<ToolUvSegment>& v);
// "MTSP" 9: keys {duration since the previous key, point, tension,
// continuity, bias, ease in, ease out}.
struct ToolSplinePathKey {
    float duration = 0.0f;
    float point[3] = {};
    float tension = 0.0f, continuity = 0.0f, bias = 0.0f, easeIn = 0.0f, easeOut = 0.0f;
};
ToolVqModule ToolSplinePathModule(const std::vector<ToolSplinePathKey>& keys, int32_t timeKind, int32_t spaceCode);

// "MTHU" 600: the strip's words and its width, style, interval and ramp
// records and control points.
struct ToolStripControl {
    float time = 0.0f;
    int32_t space = 0;
    int32_t bone = -1;
    float point[3] = {};
    float variation[3] = {};
    float tension = 0.0f, continuity = 0.0f, bias = 0.0f, easeIn = 0.0f, easeOut = 0.0f;
};
struct ToolStripStyle {
    float offsetVariation[3] = {};
    float rgba[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    float variation[4] = {};
};
struct ToolStrip {
    uint32_t segments = 8;
    float middle = 0.0f;
    uint32_t strips = 1;
    int32_t vSpan = 1;
    uint32_t blend = 3;
    int32_t colorOperation = 0;
    float halfWidth = 2.0f, halfWidthVariation = 0.0f;
    ToolStripStyle head, body, tail;
    float reshapeInterval = 0.0f, recolourInterval = 0.0f;
    uint32_t fadeIn = 0, fadeOut = 0;
    std::vector<ToolStripControl> controls;
};
ToolVqModule ToolStripModule(const ToolStrip& strip);
