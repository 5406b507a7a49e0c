#pragma once

#include <cstdint>
#include <vector>

#include "tools/effect_writer.h"

// Parameter blocks of the colour, scene, camera, placement, point-light
// and scale modules (the mirror of effect/vq_modules_color.h and
// effect/vq_modules_scene.h). Each writer fills a module record of
// tools/effect_writer: its type, its block and the lists the block points
// to.

// Little-endian words in order.
class ToolParamBytes {
public:
    // The appenders return this object for chaining, so the reference must not be kept when the
    // object is a temporary.
    ToolParamBytes& I(int32_t v);
    ToolParamBytes& F(float v);
    ToolParamBytes& List();  // the list's pointer word, filled by the writer
    // Grows by four bytes a call, so its size is also the offset of the next word;
    // ToolColorLookupModule relies on that.
    std::vector<uint8_t> bytes;
};

struct ToolColorConst {
    float rgba[4] = {1, 1, 1, 1};
    int32_t target = 0, operation = 0;
};
struct ToolColorWave {
    float period = 60.0f;
    // The index is the channel. The block pairs high[c] with low[c] instead of keeping each array
    // whole.
    float high[4] = {1, 1, 1, 1}, low[4] = {};
    float phase = 0.0f;
    int32_t timeKind = 0, target = 0, operation = 0;
};
struct ToolColorRandom {
    float minimum[4] = {}, maximum[4] = {1, 1, 1, 1};
    int32_t randomKind = 0, target = 0, operation = 0;
};
struct ToolColorRandomWave {
    // The two values of a pair are written next to each other, element 0 first. Equal elements, as
    // in this default, span a single value.
    float period[2] = {60, 60};
    float high[4][2] = {{1, 1}, {1, 1}, {1, 1}, {1, 1}}, low[4][2] = {};
    float phase[2] = {};
    int32_t randomKind = 0, timeKind = 0, target = 0, operation = 0;
};
// Becomes one record of 7 words, 28 bytes, in which ease comes between value and duration.
struct ToolColorKey {
    float value = 1.0f;
    int32_t ease = 0;
    float duration = 0.0f;
    float exponent = 1.0f;
    int32_t easeIn = 0, next = 0, jump = -1;
};
struct ToolColorKeys {
    // The channels are separate lists and may differ in length; keys[2], for example, belongs to
    // the list word at byte 8.
    std::vector<ToolColorKey> keys[4];
    int32_t timeKind = 0, target = 0, operation = 0;
};
// A record of this kind is 36 bytes, not the 28 of ToolColorKey, so the two cannot share a list.
struct ToolColorRandomKey {
    float value[2] = {1, 1};
    int32_t ease = 0;
    float duration[2] = {};
    float exponent[2] = {1, 1};
    int32_t easeIn = 0, next = 0;
};
struct ToolColorRandomKeys {
    std::vector<ToolColorRandomKey> keys[4];
    int32_t randomKind = 0, timeKind = 0, target = 0, operation = 0;
};
struct ToolColorLookupKey {
    float at = 0.0f;
    float rgba[4] = {1, 1, 1, 1};
};
struct ToolColorLookup {
    // Sets the type and the shape of the block together: true adds direction and moves the list
    // word from byte 8 to byte 20. When false, direction is ignored.
    bool byAngle = false;            // 207, else 206
    float direction[3] = {0, 0, 1};  // 207
    int32_t target = 0, operation = 0;
    // Written in the given order; the builder does not sort by at.
    std::vector<ToolColorLookupKey> keys;
};

ToolVqModule ToolColorConstModule(const ToolColorConst& p);
ToolVqModule ToolColorWaveModule(const ToolColorWave& p);
ToolVqModule ToolColorRandomModule(const ToolColorRandom& p);
ToolVqModule ToolColorRandomWaveModule(const ToolColorRandomWave& p);
ToolVqModule ToolColorKeysModule(const ToolColorKeys& p);
ToolVqModule ToolColorRandomKeysModule(const ToolColorRandomKeys& p);
ToolVqModule ToolColorLookupModule(const ToolColorLookup& p);

// Scene and camera: 607 and 374 take no block.
ToolVqModule ToolBackgroundColorModule();
ToolVqModule ToolAmbientLightModule();
// Both types have the same block of one word; target only picks the type number.
ToolVqModule ToolCameraPointModule(bool target, int32_t mode);  // 451 / 450
ToolVqModule ToolCameraRollModule(int32_t mode);
struct ToolCameraPlacement {
    int32_t mode = 0;
    float distance = 10.0f;
    float point[3] = {};
    // The default range runs from minus one million to one million, so ordinary heights lie inside
    // it.
    float lowestY = -1e6f, highestY = 1e6f;
};
ToolVqModule ToolCameraPlacementModule(const ToolCameraPlacement& p);
ToolVqModule ToolDetachModule(float time, int32_t timeKind);
struct ToolSceneFog {
    int32_t enable = 1;
    float start = 100.0f, end = 1000.0f;
    float rgb[3] = {1, 1, 1};
};
ToolVqModule ToolSceneFogModule(const ToolSceneFog& p);

// Placements, point light and scale by acceleration.
struct ToolFanSpread {
    // Start and end are equal by default, which leaves no angle between them until the caller sets
    // one.
    int32_t axis = 1, startAngle = 0, endAngle = 0;
    float distance = 10.0f;
    int32_t turn = 0;
};
ToolVqModule ToolFanSpreadModule(const ToolFanSpread& p);
// The floats are read during the call and the pointers are not kept.
ToolVqModule ToolLineSpreadModule(const float* a, const float* b);
struct ToolTransform {
    float translation[3] = {};
    float rotation[3] = {};  // degrees
    float scale[3] = {1, 1, 1};
};
// selection is stored as given and is not checked against the size of the list.
ToolVqModule ToolTransformSelectModule(const std::vector<ToolTransform>& list, int32_t selection);
struct ToolPathPoint {
    float position[3] = {};
    int32_t count = 1;
    int32_t facing = 0;
};
struct ToolPathSpread {
    // These three words stand before the list word and put it at byte 12; another field among them
    // would move it.
    int32_t closed = 0, spacing = 0, upHint = 2;
    std::vector<ToolPathPoint> points;
};
ToolVqModule ToolPathSpreadModule(const ToolPathSpread& p);
ToolVqModule ToolPointLightModule(float a, float b, float c);
ToolVqModule ToolScaleAccelModule(float ax, float ay, float az, int32_t timeKind);

// The node's frame (502) and the model choice (230: mode 0 fixed, 1 drawn
// once, 2 drawn again at every interval; index the largest drawn).
ToolVqModule ToolMotionFrameModule(float speed, float startFrame, float endFrame);
// interval is written in every mode, so the block stays 12 bytes.
ToolVqModule ToolModelSelectModule(int32_t index, int32_t mode, float interval);

// 501: a list of motions (numbers index the leaf's motion list).
struct ToolMotionEntry {
    int32_t motion = 0;
    // Written as -1.0 unless set; the builder gives it no special treatment.
    float endFrame = -1.0f;
    int32_t loops = 0;
    float loopHold = 0.0f, endHold = 0.0f;
    int32_t positionMode = 0;
    float position[3] = {};
    int32_t rotationMode = 0;
    int32_t angles[3] = {};  // degrees
};
struct ToolModelMotion {
    int32_t selection = 0, sequenceLoops = 0, randomKind = 0;
    // One speed for the whole module, while ToolSequenceEntry has a speed for each motion.
    float speed = 1.0f;
    int32_t crossFade = 0;
    float fadeLength = 10.0f, fadeFrame = -1.0f;
    int32_t carryRoot = 0, rootNode = 0;
    int32_t callback = 0, callbackA = 0, callbackB = 0;
    // May be empty: the list is then attached without records.
    std::vector<ToolMotionEntry> entries;
};
ToolVqModule ToolModelMotionModule(const ToolModelMotion& p);

// 500: motions played in a node slot (scene files: the animation number).
struct ToolSequenceEntry {
    int32_t motion = 0;
    float speed = 1.0f, startFrame = 0.0f, endFrame = -1.0f;
    // slot is set for each entry, so entries of one list can name different slots.
    int32_t loops = 0, slot = 0, syncKind = 0, syncLoops = 0;
    float loopHold = 0.0f, endHold = 0.0f;
    int32_t restart = 0;
};
struct ToolMotionSequence {
    int32_t selection = 0, sequenceLoops = 0, randomKind = 0, crossFade = 0;
    // Written as a float word whatever crossFade holds.
    float fadeValue = 10.0f;
    int32_t callback = 0, callbackA = 0, callbackB = 0;
    std::vector<ToolSequenceEntry> entries;
};
ToolVqModule ToolMotionSequenceModule(const ToolMotionSequence& p);

// The game's modules: 400 takes no block; 5200 to 5500 take their words in
// order (5200: command, value, show, value 2, value 3, value 4; 5300:
// number; 5400: player, action, frames; 5500: mode).
ToolVqModule ToolGameFogColorModule();
// As an example, type 5300 with the words {7} gives a block of 4 bytes that holds 7.
ToolVqModule ToolEventModule(uint32_t type, const std::vector<int32_t>& words);

// The particle emitters 101 (quads) and 103 (sprites): one description,
// written in the block of either class (the sprite block drops the facing
// mode and the orientation ranges).
struct ToolEmitterColorKey {
    float duration = 0.0f;
    float rgba[4] = {1, 1, 1, 1};
};
struct ToolEmitterCurveKey {
    float step = 0.0f, x = 1.0f, y = 1.0f;
    // These follow step, x and y and make a key 32 bytes. They are written as given, not worked
    // out from the neighbouring keys.
    float spline[5] = {};
};
struct ToolEmitter {
    int32_t facing = 0;
    // Pairs of range limits, all zero except the third pair, which is 1.
    float orientation[3][2] = {{0, 0}, {0, 0}, {1, 1}};
    int32_t shape = 0, space = 0;
    float centre[3] = {};
    int32_t cameraCentre = 0;
    float radius = 0.0f;
    float box[3] = {};
    // Both ranges start with equal limits, so the default size is 4 by 4.
    float width[2] = {4, 4}, height[2] = {4, 4};
    int32_t keepAspect = 0, sizeCurve = 0;
    // Left empty, it still produces a list for the curve word, with no records in it.
    std::vector<ToolEmitterCurveKey> curveKeys;
    int32_t curveLoop = 0, colorMode = 0, blend = 3, pool = 16;
    float interval = 1.0f;
    int32_t perEmission = 1, limitMode = 0;
    float limit = 0.0f;
    float startAngle[2] = {};
    int32_t rotation = 0, velocityMode = 0;
    float velocity[3][2] = {};
    float speed[2] = {};
    float acceleration[3][2] = {};
    int32_t lifeMode = 0;
    float lifeValue = 30.0f, preRoll = 0.0f;
    // Starts with one key, opaque white with duration 0, so the colour list has a record unless
    // the caller clears it.
    std::vector<ToolEmitterColorKey> colorKeys = std::vector<ToolEmitterColorKey>(1);
    int32_t colorLoop = 0, cells = 0, textureIndex = 0, textureParam = 0;
    float cellTime = 1.0f;
    int32_t cellLoop = 0, columns = 1, rows = 1, firstCell = 0, lastCell = 0, cellDirection = 0, randomStart = 0;
};
ToolVqModule ToolEmitterModule(const ToolEmitter& p, bool sprite);

// The trail emitter (102).
struct ToolTrailEmitter {
    int32_t mode = 1, points = 4, shape = 0;
    float centre[3] = {};
    int32_t cameraCentre = 0;
    float radius = 0.0f;
    float box[3] = {};
    // A single value, where ToolEmitter has ranges for width and height.
    float width = 2.0f;
    int32_t blend = 3;
    float emissionEnd = -1.0f, interval = 2.0f, life = 7.0f, preRoll = 0.0f;
    int32_t perEmission = 1, velocityMode = 0;
    float velocity[3][2] = {};
    float speed[2] = {};
    float acceleration[3][2] = {};
    float slope = 0.0f;
    int32_t clamp = 0;
    // There is one default key here too. A pushed key goes after it, so a caller who wants only
    // their own keys has to assign or clear the vector first.
    std::vector<ToolEmitterColorKey> colorKeys = std::vector<ToolEmitterColorKey>(1);
    int32_t colorLoop = 0;
};
ToolVqModule ToolTrailEmitterModule(const ToolTrailEmitter& p);

// The lens flare (613).
struct ToolFlareElement {
    int32_t cell = 0;
    float start = 0.0f, speed = 0.0f, moveStart = -1.0f;
    float u1 = 0.0f, size1 = 1.0f, u2 = 1.0f, size2 = 1.0f;
    float farDistance = 3.0f, farAlpha = 0.0f, middleDistance = 2.0f, middleAlpha = 0.5f;
    float nearDistance = 1.0f, nearAlpha = 1.0f;
    float red[2] = {1, 1}, green[2] = {1, 1}, blue[2] = {1, 1};
};
struct ToolLensFlare {
    float glowDistance = 1.0f, glowStrength = 0.5f;
    float eyeDistance1 = 0.0f, sizeFactor1 = 1.0f, eyeDistance2 = 1.0f, sizeFactor2 = 1.0f;
    int32_t angleRange = 0, colorOperator = 0;
    // The elements form the module's one list, 80 bytes each, in the order given.
    std::vector<ToolFlareElement> elements;
};
ToolVqModule ToolLensFlareModule(const ToolLensFlare& p);

// The point band trail (122): its 28 words in order.
struct ToolPointTrail {
    int32_t ownClock = 0;
    float startTime = 0.0f, fadeStart = -1.0f, fadeLength = 10.0f;
    // Stored as it stands: the builder subtracts nothing, so a history of 10 is given as 9.
    int32_t historyMinusOne = 9, segments = 10;
    float alphaStep = 0.0f;
    int32_t textureMode = 0, blend = 3, attachNode = -1;
    float headWidth = 4.0f, tailWidth = 4.0f;
    int32_t twistGuard = 0, straight = 1;
    float offset[3] = {};
    float rgb[3] = {1, 1, 1};
    float headAlpha = 1.0f;
    int32_t colorMode = 0;
    float depthBias = 0.0f;
    float uv[4] = {0, 1, 0, 1};
    int32_t repeats = 1;
};
ToolVqModule ToolPointTrailModule(const ToolPointTrail& p);

// The two-point band trail (120): its 37 words in order.
struct ToolTwoPointTrail {
    int32_t clockSource = 0;
    float startTime = 0.0f, fadeStart = -1.0f, fadeLength = 10.0f;
    int32_t historyMinusOne = 9, segments = 10;
    float alphaStep = 0.0f;
    int32_t textureMode = 0, blend = 3;
    int32_t nodeA = 0;
    float offsetA[3] = {}, rgbA[3] = {1, 1, 1};
    float alphaA = 1.0f;
    int32_t shapeA = 0;
    float shapeAmountA = 0.0f, walkA = 0.0f;
    // The second end defaults to -1 and the first to 0, so a caller who wants both on one node has
    // to set this.
    int32_t nodeB = -1;
    float offsetB[3] = {}, rgbB[3] = {1, 1, 1};
    float alphaB = 1.0f;
    int32_t shapeB = 0;
    float shapeAmountB = 0.0f, walkB = 0.0f;
    int32_t colorMode = 0;
    float depthBias = 0.0f;
    float uv[4] = {0, 1, 0, 1};
};
ToolVqModule ToolTwoPointTrailModule(const ToolTwoPointTrail& p);
