/*
 * Turns scenes and texture lists into packed little-endian bytes and wraps payloads in a tagged
 * block. The key helpers store floats, integers and colours in one 32-bit value, Out appends the
 * fields, and the payload functions walk the structures in a fixed order. Fields carry no names or
 * padding, so a reader must take them in exactly this order and width. ToolFlatQuadScene supplies
 * a plain row of quads as input for the scene payload.
 */
#include "tools/scne_writer.h"

#include <cstring>

namespace {

class Out {
public:
    void U8(uint8_t v) { bytes.push_back(v); }
    // The low byte goes first whatever the host's byte order: 0x1234 becomes 34 12.
    void U16(uint16_t v) {
        U8(static_cast<uint8_t>(v));
        U8(static_cast<uint8_t>(v >> 8));
    }
    void U32(uint32_t v) {
        for (int i = 0; i < 4; ++i) U8(static_cast<uint8_t>(v >> (8 * i)));
    }
    void I32(int32_t v) { U32(static_cast<uint32_t>(v)); }
    void F32(float v) {
        uint32_t bits;
        std::memcpy(&bits, &v, 4);
        U32(bits);
    }
    // Writes two marker bytes, a 16-bit length and the characters without a terminator, so an
    // empty string still takes four bytes. The length must fit 16 bits.
    void Str(const std::string& s) {
        U8(0x53);
        U8(0x3E);
        U16(static_cast<uint16_t>(s.size()));
        bytes.insert(bytes.end(), s.begin(), s.end());
    }
    std::vector<uint8_t> bytes;
};

// A curve takes 3 bytes plus 17 for each key, so an empty one is 3 bytes and one with two keys is
// 37.
void WriteCurve(Out& o, const ToolScneCurve& c) {
    o.U8(c.loop ? 1 : 0);
    o.U16(static_cast<uint16_t>(c.keys.size()));
    for (const ToolScneKey& k : c.keys) {
        o.U8(static_cast<uint8_t>(k.kind));
        o.U32(k.value);
        o.I32(k.frame);
        o.F32(k.t0);
        o.F32(k.t1);
    }
}

}  // namespace

ToolScneKey ToolScneFloatKey(int32_t frame, float value, int8_t kind, float t0, float t1) {
    ToolScneKey k;
    k.kind = kind;
    // Copies the bit pattern instead of converting the number: 1.0 is stored as 0x3F800000, and
    // the key alone does not say that it is a float.
    std::memcpy(&k.value, &value, 4);
    k.frame = frame;
    k.t0 = t0;
    k.t1 = t1;
    return k;
}

ToolScneKey ToolScneIntKey(int32_t frame, int32_t value, int8_t kind) {
    ToolScneKey k;
    k.kind = kind;
    k.value = static_cast<uint32_t>(value);
    k.frame = frame;
    return k;
}

ToolScneKey ToolScneColorKey(int32_t frame, uint32_t rgba, int8_t kind) {
    ToolScneKey k;
    k.kind = kind;
    k.value = rgba;
    k.frame = frame;
    return k;
}

// The header is 16 bytes and its size field counts the payload alone. kind4 must point to at least
// four characters; just those four are written.
std::vector<uint8_t> ToolDblk(const char* kind4, const std::vector<uint8_t>& payload, uint32_t headerWord) {
    Out o;
    o.bytes.insert(o.bytes.end(), {'D', 'B', 'L', 'K'});
    o.bytes.insert(o.bytes.end(), kind4, kind4 + 4);
    o.U32(headerWord);
    o.U32(static_cast<uint32_t>(payload.size()));
    o.bytes.insert(o.bytes.end(), payload.begin(), payload.end());
    return o.bytes;
}

std::vector<uint8_t> ToolScnePayload(const ToolScneScene& scene) {
    Out o;
    o.U16(static_cast<uint16_t>(scene.layers.size()));
    for (const ToolScneLayer& layer : scene.layers) {
        o.U16(static_cast<uint16_t>(layer.parts.size()));
        // Each part is a fixed record of 17 four-byte fields, 68 bytes, and the zeros hold places
        // in it; dropping one would shift the fields after it.
        for (const ToolScnePart& p : layer.parts) {
            o.I32(p.id);
            o.F32(p.x);
            o.F32(p.y);
            o.F32(p.scaleX);
            o.F32(p.scaleY);
            o.F32(p.rotation);
            o.F32(p.pivotX);
            o.F32(p.pivotY);
            o.I32(p.flags);
            for (int i = 0; i < 3; ++i) o.I32(0);
            o.I32(p.cellId);
            o.I32(0);
            o.I32(p.firstChild);
            o.I32(p.nextSibling);
            o.I32(0);
        }
        o.U16(static_cast<uint16_t>(layer.cells.size()));
        // Cell records vary in length because of their two strings and the pattern list, so they
        // can only be read one after another.
        for (const ToolScneCell& c : layer.cells) {
            o.U8(static_cast<uint8_t>(c.kind));
            o.U8(c.shown ? 1 : 0);
            o.I32(c.width);
            o.I32(c.height);
            o.I32(c.textureIndex);
            o.I32(c.uvCellIndex);
            o.I32(0);  // replaced by the draw attributes when read
            o.I32(c.id);
            o.U32(c.color);
            for (uint32_t corner : c.corners) o.U32(corner);
            o.I32(c.drawAttributes);
            o.Str(c.text1);
            o.Str(c.text2);
            o.U16(static_cast<uint16_t>(c.patterns.size()));
            for (const auto& [texture, cell] : c.patterns) {
                o.U16(texture);
                o.U16(cell);
            }
        }
    }
    o.U16(static_cast<uint16_t>(scene.animations.size()));
    for (const ToolScneAnimation& a : scene.animations) {
        o.U16(static_cast<uint16_t>(a.tracks.size()));
        o.I32(a.length);
        for (const ToolScneTrack& t : a.tracks) {
            o.I32(t.partId);
            // Every curve slot is written, empty ones too, because its position is all that tells
            // which property it drives.
            for (const ToolScneCurve& c : t.curves) WriteCurve(o, c);
        }
    }
    return o.bytes;
}

std::vector<uint8_t> ToolTexcPayload(const std::vector<ToolScneTexture>& textures) {
    Out o;
    o.U16(static_cast<uint16_t>(textures.size()));
    for (const ToolScneTexture& t : textures) {
        // The cell count comes before the id and name, although the cells themselves follow them.
        o.U16(static_cast<uint16_t>(t.cells.size()));
        o.I32(t.id);
        o.Str(t.name);
        for (const ToolScneUvCell& c : t.cells) {
            o.I32(c.id);
            for (float f : c.uv) o.F32(f);
        }
    }
    return o.bytes;
}

ToolScneScene ToolFlatQuadScene(int32_t n, int32_t w, int32_t h, float x0, float y0, float step, int32_t length,
                                float dx) {
    ToolScneScene scene;
    ToolScneLayer layer;
    ToolScneAnimation animation;
    animation.length = length;
    for (int32_t i = 0; i < n; ++i) {
        ToolScnePart part;
        part.id = i + 1;
        part.x = x0 + step * static_cast<float>(i);
        part.y = y0;
        part.cellId = 100 + i;
        // The link is the next part's position in the layer, not its id: three quads have ids 1,
        // 2, 3 and links 1, 2, -1, where -1 ends the chain.
        part.nextSibling = i + 1 < n ? i + 1 : -1;
        layer.parts.push_back(part);
        ToolScneCell cell;
        cell.width = w;
        cell.height = h;
        cell.id = 100 + i;
        layer.cells.push_back(cell);
        // Without a shift the parts get no tracks, but the animation is still added with its
        // length.
        if (dx != 0.0f) {
            ToolScneTrack track;
            track.partId = part.id;
            track.curves[0].keys = {ToolScneFloatKey(0, part.x), ToolScneFloatKey(length, part.x + dx)};
            animation.tracks.push_back(track);
        }
    }
    scene.layers.push_back(layer);
    scene.animations.push_back(animation);
    return scene;
}
