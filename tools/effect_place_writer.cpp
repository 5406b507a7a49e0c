/*
 * Turns effect descriptions into module records: a type number, a parameter block and, for some
 * types, lists of records. The builders append 32-bit words through ToolParamBytes, so the order
 * of the chained calls is the layout of the block. Where a block points to a list, List puts a
 * zero word there, and the list's offset must equal the byte position of that word. Adding,
 * removing or moving a word in front of a list word therefore means changing that offset too.
 */
#include "tools/effect_place_writer.h"

#include <cstring>

// Appends the four bytes in the host's own order, so the blocks come out little-endian on a
// little-endian host. Returning the same object lets the calls chain.
ToolParamBytes& ToolParamBytes::I(int32_t v) {
    uint8_t b[4];
    std::memcpy(b, &v, 4);
    bytes.insert(bytes.end(), b, b + 4);
    return *this;
}
// Passes the float's bit pattern on unchanged; a numeric conversion would turn 0.5 into 0.
ToolParamBytes& ToolParamBytes::F(float v) {
    int32_t i;
    std::memcpy(&i, &v, 4);
    return I(i);
}
// Only reserves the word; the caller still has to attach a list with the matching offset.
ToolParamBytes& ToolParamBytes::List() { return I(0); }

namespace {

// The bytes are copied into the record, so b may be a temporary.
ToolVqModule Module(uint32_t type, const ToolParamBytes& b) {
    ToolVqModule m;
    m.type = type;
    m.params = b.bytes;
    return m;
}

}  // namespace

ToolVqModule ToolColorConstModule(const ToolColorConst& p) {
    ToolParamBytes b;
    for (float v : p.rgba) b.F(v);
    b.I(p.target).I(p.operation);
    return Module(200, b);
}

ToolVqModule ToolColorWaveModule(const ToolColorWave& p) {
    ToolParamBytes b;
    b.F(p.period);
    // High and low alternate by channel: channel 0 is at bytes 4 and 8, channel 1 at 12 and 16.
    // The whole block is 52 bytes.
    for (int c = 0; c < 4; ++c) b.F(p.high[c]).F(p.low[c]);
    b.F(p.phase).I(p.timeKind).I(p.target).I(p.operation);
    return Module(201, b);
}

ToolVqModule ToolColorRandomModule(const ToolColorRandom& p) {
    ToolParamBytes b;
    // Minimum and maximum alternate too, from byte 0, so channel 3 has its minimum at 24 and its
    // maximum at 28.
    for (int c = 0; c < 4; ++c) b.F(p.minimum[c]).F(p.maximum[c]);
    b.I(p.randomKind).I(p.target).I(p.operation);
    return Module(202, b);
}

ToolVqModule ToolColorRandomWaveModule(const ToolColorRandomWave& p) {
    ToolParamBytes b;
    b.F(p.period[0]).F(p.period[1]);
    // Each channel takes four words, both high values before both low ones, so channel 1 starts at
    // byte 8 + 16 = 24.
    for (int c = 0; c < 4; ++c) b.F(p.high[c][0]).F(p.high[c][1]).F(p.low[c][0]).F(p.low[c][1]);
    b.F(p.phase[0]).F(p.phase[1]).I(p.randomKind).I(p.timeKind).I(p.target).I(p.operation);
    return Module(203, b);
}

ToolVqModule ToolColorKeysModule(const ToolColorKeys& p) {
    ToolParamBytes b;
    // The four list words come first, at bytes 0, 4, 8 and 12, one for each colour channel. That
    // is why 4 * c is the right offset below.
    b.List().List().List().List().I(p.timeKind).I(p.target).I(p.operation);
    ToolVqModule m = Module(204, b);
    for (int c = 0; c < 4; ++c) {
        // An empty channel still gets its list, with no records, so the module has four lists in
        // channel order.
        ToolVqParamList list;
        list.offset = uint32_t(4 * c);
        for (const ToolColorKey& k : p.keys[c]) {
            ToolParamBytes r;
            r.F(k.value).I(k.ease).F(k.duration).F(k.exponent).I(k.easeIn).I(k.next).I(k.jump);
            list.records.push_back(r.bytes);
        }
        m.lists.push_back(list);
    }
    return m;
}

ToolVqModule ToolColorRandomKeysModule(const ToolColorRandomKeys& p) {
    ToolParamBytes b;
    // The list words lead here as in ToolColorKeysModule, but randomKind comes before timeKind,
    // and the records hold ranges and no jump word: 9 words, 36 bytes.
    b.List().List().List().List().I(p.randomKind).I(p.timeKind).I(p.target).I(p.operation);
    ToolVqModule m = Module(205, b);
    for (int c = 0; c < 4; ++c) {
        ToolVqParamList list;
        list.offset = uint32_t(4 * c);
        for (const ToolColorRandomKey& k : p.keys[c]) {
            ToolParamBytes r;
            r.F(k.value[0]).F(k.value[1]).I(k.ease).F(k.duration[0]).F(k.duration[1]);
            r.F(k.exponent[0]).F(k.exponent[1]).I(k.easeIn).I(k.next);
            list.records.push_back(r.bytes);
        }
        m.lists.push_back(list);
    }
    return m;
}

ToolVqModule ToolColorLookupModule(const ToolColorLookup& p) {
    ToolParamBytes b;
    if (p.byAngle) b.F(p.direction[0]).F(p.direction[1]).F(p.direction[2]);
    b.I(p.target).I(p.operation);
    // Taken before List appends its word, so it is the position of that word itself: 12 + 8 = 20
    // with the direction, 8 without it.
    const uint32_t listAt = uint32_t(b.bytes.size());
    b.List();
    ToolVqModule m = Module(p.byAngle ? 207 : 206, b);
    ToolVqParamList list;
    list.offset = listAt;
    for (const ToolColorLookupKey& k : p.keys) {
        ToolParamBytes r;
        r.F(k.at).F(k.rgba[0]).F(k.rgba[1]).F(k.rgba[2]).F(k.rgba[3]);
        list.records.push_back(r.bytes);
    }
    m.lists.push_back(list);
    return m;
}

ToolVqModule ToolBackgroundColorModule() { return Module(607, ToolParamBytes{}); }
ToolVqModule ToolAmbientLightModule() { return Module(374, ToolParamBytes{}); }
ToolVqModule ToolCameraPointModule(bool target, int32_t mode) {
    // The chain returns a reference to a temporary, which lives until the full expression ends,
    // long enough for Module to copy its bytes.
    return Module(target ? 451 : 450, ToolParamBytes{}.I(mode));
}
ToolVqModule ToolCameraRollModule(int32_t mode) { return Module(452, ToolParamBytes{}.I(mode)); }

ToolVqModule ToolCameraPlacementModule(const ToolCameraPlacement& p) {
    ToolParamBytes b;
    b.I(p.mode).F(p.distance).F(p.point[0]).F(p.point[1]).F(p.point[2]).F(p.lowestY).F(p.highestY);
    return Module(612, b);
}

ToolVqModule ToolDetachModule(float time, int32_t timeKind) {
    return Module(602, ToolParamBytes{}.F(time).I(timeKind));
}

ToolVqModule ToolSceneFogModule(const ToolSceneFog& p) {
    ToolParamBytes b;
    b.I(p.enable).F(p.start).F(p.end).F(p.rgb[0]).F(p.rgb[1]).F(p.rgb[2]);
    return Module(401, b);
}

ToolVqModule ToolFanSpreadModule(const ToolFanSpread& p) {
    // The angles are integer words. Sending them through F would store different bits for the same
    // number.
    return Module(60, ToolParamBytes{}.I(p.axis).I(p.startAngle).I(p.endAngle).F(p.distance).I(p.turn));
}

// a and b must each point to at least three floats; a fills bytes 0 to 11 and b bytes 12 to 23.
ToolVqModule ToolLineSpreadModule(const float* a, const float* b) {
    ToolParamBytes w;
    for (int i = 0; i < 3; ++i) w.F(a[i]);
    for (int i = 0; i < 3; ++i) w.F(b[i]);
    return Module(61, w);
}

ToolVqModule ToolTransformSelectModule(const std::vector<ToolTransform>& transforms, int32_t selection) {
    ToolVqModule m = Module(62, ToolParamBytes{}.List().I(selection));
    // The list word is the first of the block, at byte 0, and offset is not assigned here; a word
    // put in front of List would make an assignment necessary.
    ToolVqParamList list;
    for (const ToolTransform& t : transforms) {
        // A record is nine float words, 36 bytes, with translation, rotation and scale in that
        // order.
        ToolParamBytes r;
        for (float v : t.translation) r.F(v);
        for (float v : t.rotation) r.F(v);
        for (float v : t.scale) r.F(v);
        list.records.push_back(r.bytes);
    }
    m.lists.push_back(list);
    return m;
}

ToolVqModule ToolPathSpreadModule(const ToolPathSpread& p) {
    ToolVqModule m = Module(63, ToolParamBytes{}.I(p.closed).I(p.spacing).I(p.upHint).List());
    ToolVqParamList list;
    // Three integer words, 12 bytes, stand before the list word.
    list.offset = 12;
    for (const ToolPathPoint& q : p.points) {
        ToolParamBytes r;
        r.F(q.position[0]).F(q.position[1]).F(q.position[2]).I(q.count).I(q.facing);
        list.records.push_back(r.bytes);
    }
    m.lists.push_back(list);
    return m;
}

ToolVqModule ToolPointLightModule(float a, float b, float c) {
    // The first word is a constant 0, so a, b and c sit at bytes 4, 8 and 12.
    return Module(370, ToolParamBytes{}.I(0).F(a).F(b).F(c));
}

ToolVqModule ToolScaleAccelModule(float ax, float ay, float az, int32_t timeKind) {
    return Module(42, ToolParamBytes{}.F(ax).F(ay).F(az).I(timeKind));
}

ToolVqModule ToolGameFogColorModule() { return Module(400, ToolParamBytes{}); }

// Neither the type nor the words are checked, so the caller has to pass the count and order of
// words that the type takes. An empty vector gives an empty block.
ToolVqModule ToolEventModule(uint32_t type, const std::vector<int32_t>& words) {
    ToolParamBytes b;
    for (int32_t w : words) b.I(w);
    return Module(type, b);
}

ToolVqModule ToolEmitterModule(const ToolEmitter& p, bool sprite) {
    ToolParamBytes b;
    // These seven words, 4 + 6 * 4 = 28 = 0x1C bytes, exist only in the quad block.
    if (!sprite) {
        b.I(p.facing);
        for (const auto& r : p.orientation) b.F(r[0]).F(r[1]);
    }
    // Everything after those words sits 0x1C bytes lower in the sprite block. Both list offsets
    // subtract it, so 0x5C becomes 0x40 and 0xD4 becomes 0xB8.
    const uint32_t shift = sprite ? 0x1C : 0;
    b.I(p.shape).I(p.space).F(p.centre[0]).F(p.centre[1]).F(p.centre[2]).I(p.cameraCentre).F(p.radius);
    b.F(p.box[0]).F(p.box[1]).F(p.box[2]).F(p.width[0]).F(p.width[1]).F(p.height[0]).F(p.height[1]);
    // This List lands at 0x5C in the quad block and the one after preRoll at 0xD4. A word added
    // before this one moves both; a word added between them moves only the second.
    b.I(p.keepAspect).I(p.sizeCurve).List().I(p.curveLoop).I(p.colorMode).I(p.blend).I(p.pool);
    b.F(p.interval).I(p.perEmission).I(p.limitMode).F(p.limit).F(p.startAngle[0]).F(p.startAngle[1]);
    b.I(p.rotation).I(p.velocityMode);
    for (const auto& r : p.velocity) b.F(r[0]).F(r[1]);
    b.F(p.speed[0]).F(p.speed[1]);
    for (const auto& r : p.acceleration) b.F(r[0]).F(r[1]);
    b.I(p.lifeMode).F(p.lifeValue).F(p.preRoll).List().I(p.colorLoop).I(p.cells).I(p.textureIndex);
    b.I(p.textureParam).F(p.cellTime).I(p.cellLoop).I(p.columns).I(p.rows).I(p.firstCell).I(p.lastCell);
    b.I(p.cellDirection).I(p.randomStart);
    // The finished block is 264 bytes for quads and 236 for sprites.
    ToolVqModule m = Module(sprite ? 103 : 101, b);
    ToolVqParamList curve;
    curve.offset = 0x5C - shift;
    for (const ToolEmitterCurveKey& k : p.curveKeys) {
        ToolParamBytes r;
        r.F(k.step).F(k.x).F(k.y);
        for (float v : k.spline) r.F(v);
        curve.records.push_back(r.bytes);
    }
    ToolVqParamList colors;
    colors.offset = 0xD4 - shift;
    for (const ToolEmitterColorKey& k : p.colorKeys) {
        ToolParamBytes r;
        r.F(k.duration).F(k.rgba[0]).F(k.rgba[1]).F(k.rgba[2]).F(k.rgba[3]);
        colors.records.push_back(r.bytes);
    }
    // Both lists are attached even when they have no records.
    m.lists = {curve, colors};
    return m;
}

ToolVqModule ToolTrailEmitterModule(const ToolTrailEmitter& p) {
    ToolParamBytes b;
    b.I(p.mode).I(p.points).I(p.shape).F(p.centre[0]).F(p.centre[1]).F(p.centre[2]).I(p.cameraCentre);
    // The constant 0 after width has no field in the description, but it holds its place: without
    // it every later word would move and the list offset below would be wrong.
    b.F(p.radius).F(p.box[0]).F(p.box[1]).F(p.box[2]).F(p.width).I(0).I(p.blend).F(p.emissionEnd);
    b.F(p.interval).F(p.life).F(p.preRoll).I(p.perEmission).I(p.velocityMode);
    for (const auto& r : p.velocity) b.F(r[0]).F(r[1]);
    b.F(p.speed[0]).F(p.speed[1]);
    for (const auto& r : p.acceleration) b.F(r[0]).F(r[1]);
    b.F(p.slope).I(p.clamp).List().I(p.colorLoop);
    ToolVqModule m = Module(102, b);
    ToolVqParamList colors;
    // 36 words come before the list word: 36 * 4 = 144 = 0x90.
    colors.offset = 0x90;
    for (const ToolEmitterColorKey& k : p.colorKeys) {
        ToolParamBytes r;
        r.F(k.duration).F(k.rgba[0]).F(k.rgba[1]).F(k.rgba[2]).F(k.rgba[3]);
        colors.records.push_back(r.bytes);
    }
    m.lists = {colors};
    return m;
}

ToolVqModule ToolLensFlareModule(const ToolLensFlare& p) {
    ToolParamBytes b;
    b.F(p.glowDistance).F(p.glowStrength).I(0).F(p.eyeDistance1).F(p.sizeFactor1).F(p.eyeDistance2);
    b.F(p.sizeFactor2).I(p.angleRange).I(p.colorOperator).List();
    ToolVqModule m = Module(613, b);
    ToolVqParamList list;
    // Nine words come before the list word, counting the constant 0 after glowStrength: 9 * 4 =
    // 36.
    list.offset = 36;
    for (const ToolFlareElement& e : p.elements) {
        ToolParamBytes r;
        // A record is 20 words, 80 bytes, and the two values of each colour are neighbours at its
        // end.
        r.I(e.cell).F(e.start).F(e.speed).F(e.moveStart).F(e.u1).F(e.size1).F(e.u2).F(e.size2);
        r.F(e.farDistance).F(e.farAlpha).F(e.middleDistance).F(e.middleAlpha).F(e.nearDistance).F(e.nearAlpha);
        r.F(e.red[0]).F(e.red[1]).F(e.green[0]).F(e.green[1]).F(e.blue[0]).F(e.blue[1]);
        list.records.push_back(r.bytes);
    }
    m.lists = {list};
    return m;
}

ToolVqModule ToolPointTrailModule(const ToolPointTrail& p) {
    ToolParamBytes b;
    // The block is 112 bytes and has no list word, so nothing has to be attached to it.
    b.I(p.ownClock).F(p.startTime).F(p.fadeStart).F(p.fadeLength).I(p.historyMinusOne).I(p.segments);
    b.F(p.alphaStep).I(p.textureMode).I(p.blend).I(p.attachNode).F(p.headWidth).F(p.tailWidth);
    b.I(p.twistGuard).I(p.straight).F(p.offset[0]).F(p.offset[1]).F(p.offset[2]);
    b.F(p.rgb[0]).F(p.rgb[1]).F(p.rgb[2]).F(p.headAlpha).I(p.colorMode).F(p.depthBias);
    b.F(p.uv[0]).F(p.uv[1]).F(p.uv[2]).F(p.uv[3]).I(p.repeats);
    return Module(122, b);
}

ToolVqModule ToolMotionFrameModule(float speed, float startFrame, float endFrame) {
    return Module(502, ToolParamBytes{}.I(0).F(speed).F(startFrame).F(endFrame));
}

ToolVqModule ToolModelSelectModule(int32_t index, int32_t mode, float interval) {
    return Module(230, ToolParamBytes{}.I(index).I(mode).F(interval));
}

ToolVqModule ToolModelMotionModule(const ToolModelMotion& p) {
    ToolParamBytes b;
    b.I(p.selection).I(p.sequenceLoops).I(p.randomKind).F(p.speed).I(p.crossFade).F(p.fadeLength).F(p.fadeFrame);
    b.I(p.carryRoot).I(p.rootNode).I(p.callback).I(p.callbackA).I(p.callbackB).List();
    ToolVqModule m = Module(501, b);
    ToolVqParamList list;
    // Twelve words come before the list word: 12 * 4 = 48 = 0x30.
    list.offset = 0x30;
    for (const ToolMotionEntry& e : p.entries) {
        ToolParamBytes r;
        // Each entry becomes 13 words, 52 bytes; the three angles are integers, the three
        // positions floats.
        r.I(e.motion).F(e.endFrame).I(e.loops).F(e.loopHold).F(e.endHold).I(e.positionMode);
        r.F(e.position[0]).F(e.position[1]).F(e.position[2]).I(e.rotationMode);
        r.I(e.angles[0]).I(e.angles[1]).I(e.angles[2]);
        list.records.push_back(r.bytes);
    }
    m.lists.push_back(list);
    return m;
}

ToolVqModule ToolMotionSequenceModule(const ToolMotionSequence& p) {
    ToolParamBytes b;
    // The list word stands inside this block: five words before it give offset 0x14, and the
    // callback words follow at 24, 28 and 32. In ToolModelMotionModule they come before the list
    // word, so the two blocks are not interchangeable.
    b.I(p.selection).I(p.sequenceLoops).I(p.randomKind).I(p.crossFade).F(p.fadeValue).List();
    b.I(p.callback).I(p.callbackA).I(p.callbackB);
    ToolVqModule m = Module(500, b);
    ToolVqParamList list;
    list.offset = 0x14;
    for (const ToolSequenceEntry& e : p.entries) {
        ToolParamBytes r;
        r.I(e.motion).F(e.speed).F(e.startFrame).F(e.endFrame).I(e.loops).I(e.slot).I(e.syncKind).I(e.syncLoops);
        r.F(e.loopHold).F(e.endHold).I(e.restart);
        list.records.push_back(r.bytes);
    }
    m.lists.push_back(list);
    return m;
}

ToolVqModule ToolTwoPointTrailModule(const ToolTwoPointTrail& p) {
    ToolParamBytes b;
    b.I(p.clockSource).F(p.startTime).F(p.fadeStart).F(p.fadeLength).I(p.historyMinusOne).I(p.segments);
    b.F(p.alphaStep).I(p.textureMode).I(p.blend);
    // Each end of the band is a run of 11 words in the same order, the first at bytes 36 to 79 and
    // the second at 80 to 123. The shared words resume with colorMode at 124.
    b.I(p.nodeA).F(p.offsetA[0]).F(p.offsetA[1]).F(p.offsetA[2]).F(p.rgbA[0]).F(p.rgbA[1]).F(p.rgbA[2]);
    b.F(p.alphaA).I(p.shapeA).F(p.shapeAmountA).F(p.walkA);
    b.I(p.nodeB).F(p.offsetB[0]).F(p.offsetB[1]).F(p.offsetB[2]).F(p.rgbB[0]).F(p.rgbB[1]).F(p.rgbB[2]);
    b.F(p.alphaB).I(p.shapeB).F(p.shapeAmountB).F(p.walkB);
    b.I(p.colorMode).F(p.depthBias).F(p.uv[0]).F(p.uv[1]).F(p.uv[2]).F(p.uv[3]);
    return Module(120, b);
}
