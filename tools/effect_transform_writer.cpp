/*
 * Serialises transform, source, texture, UV, camera and strip parameters as runs of 32-bit words
 * built with ToolParamBlock. Functions that return bytes make a bare block or a single key record;
 * those that return a ToolVqModule also set the type and attach lists. The type number often
 * decides which optional words are present, so a block must be written with the same type as the
 * module that will hold it. List words are written as 0, and each list names its word by byte
 * offset.
 */
#include "tools/effect_transform_writer.h"

#include <cstring>

// The other two appenders go through this one, so each word is four bytes in the host's order.
ToolParamBlock& ToolParamBlock::U(uint32_t v) {
    uint8_t b[4];
    std::memcpy(b, &v, 4);
    m_Bytes.insert(m_Bytes.end(), b, b + 4);
    return *this;
}
// The cast keeps the bits: -1 becomes 0xFFFFFFFF.
ToolParamBlock& ToolParamBlock::I(int32_t v) { return U(uint32_t(v)); }
// Copies the bit pattern, because a cast would drop the fraction.
ToolParamBlock& ToolParamBlock::F(float v) {
    uint32_t w;
    std::memcpy(&w, &v, 4);
    return U(w);
}

namespace {
// In the writers below, types under 20 end with two more words. Some of them also tell 20 to 39
// apart from 40 and above.
bool IsTranslation(uint32_t type) { return type < 20; }
}  // namespace

std::vector<uint8_t> ToolWriteFixedTransform(uint32_t type, const float v[3], int32_t timeKind, int32_t space,
                                             uint32_t secondPass) {
    ToolParamBlock b;
    b.F(v[0]).F(v[1]).F(v[2]);
    // Types 0, 20 and 40 have no time word. Type 1 gives 12 + 4 + 8 = 24 bytes, while type 20
    // gives only 12.
    if (type % 20 != 0) b.I(timeKind);
    if (IsTranslation(type)) b.I(space).U(secondPass);
    return b.Bytes();
}

std::vector<uint8_t> ToolWriteRandomTransform(uint32_t type, const float lo[3], const float hi[3], int32_t randomMode,
                                              int32_t timeKind, int32_t space, uint32_t uniform) {
    ToolParamBlock b;
    for (int i = 0; i < 3; ++i) b.F(lo[i]);
    for (int i = 0; i < 3; ++i) b.F(hi[i]);
    b.I(randomMode);
    // Here the types without a time word are those with remainder 3, such as 43 % 20 = 3. Type 23
    // makes 28 bytes, and type 43 makes 32 with its uniform word.
    if (type % 20 != 3) b.I(timeKind);
    // space is ignored from type 20 up and uniform below 40, so types 20 to 39 end without either.
    if (IsTranslation(type))
        b.I(space).U(0);
    else if (type >= 40)
        b.U(uniform);
    return b.Bytes();
}

std::vector<uint8_t> ToolWriteSineTransform(uint32_t type, float period, const float first[3], const float second[3],
                                            float phase, int32_t timeKind, int32_t space) {
    ToolParamBlock b;
    b.F(period);
    // The values alternate by axis: first[0], second[0], first[1] and so on.
    // ToolWriteRandomTransform instead writes all the low values before the high ones.
    for (int i = 0; i < 3; ++i) b.F(first[i]).F(second[i]);
    b.F(phase).I(timeKind);
    if (IsTranslation(type)) b.I(space).U(0);
    return b.Bytes();
}

std::vector<uint8_t> ToolWriteRandomSineTransform(uint32_t type, const float ranges[16], int32_t randomMode,
                                                  int32_t timeKind, int32_t space, uint32_t uniform) {
    ToolParamBlock b;
    // ranges must already be in block order and hold 16 floats; the 16 in the parameter is not
    // enforced by the language.
    for (int i = 0; i < 16; ++i) b.F(ranges[i]);
    b.I(randomMode).I(timeKind);
    if (IsTranslation(type))
        b.I(space).U(0);
    else if (type >= 40)
        b.U(uniform);
    return b.Bytes();
}

std::vector<uint8_t> ToolWriteWrapBox(const int32_t size[3], int32_t distance) {
    // The bytes are returned by value, so they outlive the temporary block that built them.
    return ToolParamBlock().I(size[0]).I(size[1]).I(size[2]).I(distance).Bytes();
}

ToolVqModule ToolSourceModule(uint32_t type, const std::vector<int32_t>& ids, const ToolParamBlock& fields) {
    ToolVqModule m;
    m.type = type;
    // Word 0 belongs to the target list, so fields starts at byte 4.
    m.params = ToolParamBlock().U(0).Bytes();
    // insert needs both iterators from one container, so this relies on the two Bytes calls giving
    // the same vector.
    m.params.insert(m.params.end(), fields.Bytes().begin(), fields.Bytes().end());
    ToolVqParamList targets;
    targets.offset = 0;
    // Each id is a record of its own, 4 bytes long. Order and duplicates are kept, and no ids
    // gives an empty list.
    for (int32_t id : ids) targets.records.push_back(ToolParamBlock().I(id).Bytes());
    m.lists.push_back(targets);
    return m;
}

std::vector<uint8_t> ToolWriteUvScroll(float uRate, float vRate, int32_t index, int32_t timeKind) {
    return ToolParamBlock().F(uRate).F(vRate).I(index).I(timeKind).Bytes();
}

std::vector<uint8_t> ToolWriteUvSine(float period, float u0, float u1, float v0, float v1, float phase,
                                     int32_t timeKind) {
    return ToolParamBlock().F(period).F(u0).F(u1).F(v0).F(v1).F(phase).I(timeKind).Bytes();
}

std::vector<uint8_t> ToolWriteUvFed(uint32_t rectMode, int32_t index) {
    return ToolParamBlock().U(rectMode).I(index).Bytes();
}

std::vector<uint8_t> ToolWriteFaceCamera(int32_t style, float distance, int32_t axis) {
    return ToolParamBlock().I(style).F(distance).I(axis).Bytes();
}

std::vector<uint8_t> ToolWriteKeyedKey(uint32_t type, const ToolKeyedKey& k) {
    ToolParamBlock b;
    // This test has to agree with the one in ToolKeyedModule, or the block and its keys would take
    // different forms.
    const bool random = type == 11 || type == 29 || type == 49;
    if (random) {
        // Low and high alternate by axis.
        for (int a = 0; a < 3; ++a) b.F(k.lo[a]).F(k.hi[a]);
        b.I(k.ease).F(k.durLo).F(k.durHi).F(k.expLo).F(k.expHi).U(k.easeIn);
    } else {
        // The fixed form takes its values from the low fields; hi, durHi and expHi are ignored.
        b.F(k.lo[0]).F(k.lo[1]).F(k.lo[2]).I(k.ease).F(k.durLo).F(k.expLo).U(k.easeIn);
    }
    // Only types 8 and 11 carry these two words. A fixed key is 36 bytes, or 44 for type 8; a
    // random key is 56, or 64 for type 11.
    if (type == 8 || type == 11) b.I(k.mode).I(k.bone);
    b.U(k.cont).I(k.jump);
    return b.Bytes();
}

ToolVqModule ToolKeyedModule(uint32_t type, const std::vector<ToolKeyedKey>& keys, int32_t timeKind, int32_t randomMode,
                             uint32_t uniform) {
    ToolVqModule m;
    m.type = type;
    ToolParamBlock b;
    // The list word, at byte 0. After it the block depends on the type: 16 bytes in all for 49, 12
    // for 11 and 29, and 8 for the rest, which ignore randomMode.
    b.U(0);
    if (type == 11 || type == 29 || type == 49) {
        b.I(randomMode).I(timeKind);
        if (type == 49) b.U(uniform);
    } else {
        b.I(timeKind);
    }
    m.params = b.Bytes();
    ToolVqParamList list;
    for (const ToolKeyedKey& k : keys) list.records.push_back(ToolWriteKeyedKey(type, k));
    m.lists.push_back(list);
    return m;
}

// Type 255 leaves out the start mode and the texture, and type 251 adds three cell words. A key is
// therefore 8 bytes for 255, 24 for 251 and 12 for other types.
ToolVqModule ToolFlipBookModule(uint32_t type, const std::vector<ToolFlipKey>& keys, uint32_t loop,
                                uint32_t startMode) {
    ToolVqModule m;
    m.type = type;
    ToolParamBlock b;
    b.U(0).U(loop);
    if (type != 255) b.U(startMode);
    m.params = b.Bytes();
    ToolVqParamList list;
    for (const ToolFlipKey& k : keys) {
        ToolParamBlock key;
        key.F(k.duration).U(k.resource);
        if (type != 255) key.I(k.texture);
        if (type == 251) key.I(k.columns).I(k.rows).I(k.cell);
        list.records.push_back(key.Bytes());
    }
    m.lists.push_back(list);
    return m;
}

std::vector<uint8_t> ToolWriteCellRange(const ToolCellRange& c) {
    // The chain is the layout: resource follows rows at byte 12, and startMode comes last at byte
    // 36.
    return ToolParamBlock()
        .F(c.duration)
        .I(c.columns)
        .I(c.rows)
        .U(c.resource)
        .I(c.texture)
        .I(c.first)
        .I(c.last)
        .U(c.loop)
        .I(c.order)
        .U(c.startMode)
        .Bytes();
}

std::vector<uint8_t> ToolWriteTextureRange(float duration, int32_t firstResource, int32_t firstTexture,
                                           int32_t lastResource, int32_t lastTexture, uint32_t loop,
                                           uint32_t startMode) {
    // Resource and texture go in as pairs, the first pair at bytes 4 and 8 and the last at 12 and
    // 16.
    return ToolParamBlock()
        .F(duration)
        .I(firstResource)
        .I(firstTexture)
        .I(lastResource)
        .I(lastTexture)
        .U(loop)
        .U(startMode)
        .Bytes();
}

std::vector<uint8_t> ToolWriteTextureSelect(int32_t resource, uint32_t randomResource, int32_t texture,
                                            uint32_t randomTexture) {
    return ToolParamBlock().I(resource).U(randomResource).I(texture).U(randomTexture).Bytes();
}

ToolVqModule ToolKeyedSourceModule(uint32_t type, const std::vector<int32_t>& ids,
                                   const std::vector<std::vector<uint8_t>>& keys, const ToolParamBlock& tail) {
    // The U(0) passed as fields becomes the key list's word at byte 4, behind the target list's
    // word at 0. tail then starts at byte 8.
    ToolVqModule m = ToolSourceModule(type, ids, ToolParamBlock().U(0));
    m.params.insert(m.params.end(), tail.Bytes().begin(), tail.Bytes().end());
    ToolVqParamList list;
    list.offset = 4;
    // The keys are finished records and are not checked, so the caller must build them in the form
    // the type takes.
    list.records = keys;
    m.lists.push_back(list);
    return m;
}

std::vector<uint8_t> ToolWriteSourceKey(float value, float duration, uint32_t cont, int32_t ease, float exponent,
                                        uint32_t easeIn, int32_t jump) {
    // The words do not follow the argument order: ease goes before duration, and cont comes after
    // easeIn.
    return ToolParamBlock().F(value).I(ease).F(duration).F(exponent).U(easeIn).U(cont).I(jump).Bytes();
}

std::vector<uint8_t> ToolWriteRandomSourceKey(float valueLo, float valueHi, float durationLo, float durationHi,
                                              uint32_t cont, int32_t ease, int32_t jump) {
    // The two 1.0 words and the 0 stand where ToolWriteKeyedKey puts its exponents and easeIn, so
    // callers cannot choose them here. A key is 40 bytes.
    return ToolParamBlock()
        .F(valueLo)
        .F(valueHi)
        .I(ease)
        .F(durationLo)
        .F(durationHi)
        .F(1.0f)
        .F(1.0f)
        .U(0)
        .U(cont)
        .I(jump)
        .Bytes();
}

std::vector<uint8_t> ToolWriteSplineSourceKey(float duration, float value, float tension, float continuity,
                                              float bias) {
    // Duration comes before the value, unlike in the two key writers above. The last two words are
    // 0, in the places where ToolSplinePathModule writes easeIn and easeOut.
    return ToolParamBlock().F(duration).F(value).F(tension).F(continuity).F(bias).F(0.0f).F(0.0f).Bytes();
}

ToolVqModule ToolUvCameraModule(int32_t index, const std::vector<ToolUvSegment>& u,
                                const std::vector<ToolUvSegment>& v) {
    ToolVqModule m;
    m.type = 300;
    // index is at byte 12, and the two U(0) words at 16 and 20 are the list words.
    m.params = ToolParamBlock().F(0).F(0).F(0).I(index).U(0).U(0).Bytes();
    for (int t = 0; t < 2; ++t) {
        ToolVqParamList list;
        // The first pass gives 16 for u and the second 20 for v. An empty vector still gets its
        // list.
        list.offset = 16 + uint32_t(t) * 4;
        for (const ToolUvSegment& g : t == 0 ? u : v)
            list.records.push_back(ToolParamBlock().F(g.start).F(g.end).F(g.rate).Bytes());
        m.lists.push_back(list);
    }
    return m;
}

ToolVqModule ToolSplinePathModule(const std::vector<ToolSplinePathKey>& keys, int32_t timeKind, int32_t spaceCode) {
    ToolVqModule m;
    m.type = 9;
    // The list word is at byte 0; the last word is a constant 0 that brings the block to 16 bytes.
    m.params = ToolParamBlock().U(0).I(timeKind).I(spaceCode).U(0).Bytes();
    ToolVqParamList list;
    for (const ToolSplinePathKey& k : keys) {
        list.records.push_back(ToolParamBlock()
                                   .F(k.duration)
                                   .F(k.point[0])
                                   .F(k.point[1])
                                   .F(k.point[2])
                                   .F(k.tension)
                                   .F(k.continuity)
                                   .F(k.bias)
                                   .F(k.easeIn)
                                   .F(k.easeOut)
                                   .Bytes());
    }
    m.lists.push_back(list);
    return m;
}

ToolVqModule ToolStripModule(const ToolStrip& t) {
    ToolVqModule m;
    m.type = 600;
    // Six value words fill bytes 0 to 23. The seven zero words from byte 24 on are list words,
    // filled in the same order by the lists below.
    m.params = ToolParamBlock()
                   .U(t.segments)
                   .F(t.middle)
                   .U(t.strips)
                   .I(t.vSpan)
                   .U(t.blend)
                   .I(t.colorOperation)
                   .U(0)
                   .U(0)
                   .U(0)
                   .U(0)
                   .U(0)
                   .U(0)
                   .U(0)
                   .Bytes();
    // Wraps one record in a list marked single and appends it to m, so the order of the calls is
    // the order of the lists.
    auto single = [&](uint32_t offset, const std::vector<uint8_t>& record) {
        ToolVqParamList list;
        list.offset = offset;
        list.single = true;
        list.records.push_back(record);
        m.lists.push_back(list);
    };
    // The deduced return type is a plain vector, so the bytes are copied out before b ends; a
    // reference return could be left dangling. Value and variation alternate by channel, and a
    // style takes 44 bytes.
    auto style = [](const ToolStripStyle& s) {
        ToolParamBlock b;
        b.F(s.offsetVariation[0]).F(s.offsetVariation[1]).F(s.offsetVariation[2]);
        for (int c = 0; c < 4; ++c) b.F(s.rgba[c]).F(s.variation[c]);
        return b.Bytes();
    };
    single(24, ToolParamBlock().F(t.halfWidth).F(t.halfWidthVariation).Bytes());
    single(28, style(t.head));
    single(32, style(t.body));
    single(36, style(t.tail));
    single(40, ToolParamBlock().F(t.reshapeInterval).F(t.recolourInterval).Bytes());
    single(44, ToolParamBlock().U(t.fadeIn).U(t.fadeOut).Bytes());
    ToolVqParamList controls;
    // This list holds one record per control and may be empty, so it is built apart from the
    // single ones.
    controls.offset = 48;
    for (const ToolStripControl& c : t.controls) {
        ToolParamBlock b;
        b.F(c.time).I(c.space).I(c.bone);
        // Point and variation alternate by axis. With 3 words before and 5 after, a control is 14
        // words, 56 bytes.
        for (int a = 0; a < 3; ++a) b.F(c.point[a]).F(c.variation[a]);
        b.F(c.tension).F(c.continuity).F(c.bias).F(c.easeIn).F(c.easeOut);
        controls.records.push_back(b.Bytes());
    }
    m.lists.push_back(controls);
    return m;
}
