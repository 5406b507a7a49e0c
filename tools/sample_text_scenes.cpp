/*
 * Builds 2D scenes of a single textured quad, and the texture list and image entries that go with
 * them. ToolOneQuadScene lays down one part and one cell, the scene builders add animations whose
 * tracks drive that part, and ToolWriteScne turns the result into bytes. The meaning of a key
 * comes from its curve slot: here 0 and 1 hold x and y, 3 the x scale, 5 the node colour, 6 hiding
 * and 7 the pattern number.
 */
#include "tools/sample_text_scenes.h"

#include <algorithm>

#include "tools/bank_writer.h"
#include "tools/dds_writer.h"
#include "tools/scne_writer.h"

ToolScneScene ToolOneQuadScene(float x, float y, int32_t w, int32_t h, int32_t uvCell, uint32_t color) {
    ToolScneScene scene;
    ToolScneLayer layer;
    ToolScnePart part;
    part.id = 1;
    part.x = x;
    part.y = y;
    // The part finds its picture by this id, so it must equal the id of the cell below; the tracks
    // in turn rely on part id 1.
    part.cellId = 10;
    layer.parts = {part};
    ToolScneCell cell;
    cell.id = 10;
    cell.width = w;
    cell.height = h;
    cell.uvCellIndex = uvCell;
    for (uint32_t& corner : cell.corners) corner = color;
    layer.cells = {cell};
    scene.layers.push_back(layer);
    return scene;
}

ToolScneTrack ToolPlaceTrack(int32_t partId, float x, float y) {
    ToolScneTrack track;
    track.partId = partId;
    track.curves[0].keys = {ToolScneFloatKey(0, x)};
    track.curves[1].keys = {ToolScneFloatKey(0, y)};
    return track;
}

std::vector<uint8_t> ToolQuadScene(float x, float y, int32_t w, int32_t h, int32_t uvCell, uint32_t color,
                                   const std::vector<int32_t>& lengths, const ToolQuadMotion& motion) {
    ToolScneScene scene = ToolOneQuadScene(x, y, w, h, uvCell, color);
    for (size_t a = 0; a < lengths.size(); ++a) {
        const int32_t length = lengths[a];
        ToolScneAnimation animation;
        animation.length = length;
        ToolScneTrack track;
        track.partId = 1;
        bool keyed = false;
        if (motion.place || motion.step != 0.0f) {
            // This assignment replaces the whole track, so it has to run before the other curves
            // are filled, or their keys would be lost.
            track = ToolPlaceTrack(1, x, y);
            if (motion.step != 0.0f) {
                // A stop frame of 0 or one past the end falls back to the full length. With step
                // 2, stepFrames 10 and length 30, the second key is x + 20 at frame 10.
                const int32_t until = motion.stepFrames > 0 && motion.stepFrames < length ? motion.stepFrames : length;
                track.curves[0].keys.push_back(ToolScneFloatKey(until, x + motion.step * static_cast<float>(until)));
            }
            keyed = true;
        }
        if (!motion.colours.empty()) {
            // The index stops at the last colour: two colours over three animations give 0, 1, 1.
            // The check for an empty list above keeps size() - 1 from wrapping round.
            const uint32_t colour = motion.colours[std::min(a, motion.colours.size() - 1)];
            if (motion.endColours.empty()) {
                track.curves[5].keys = {ToolScneColorKey(0, colour, motion.colourKind)};
            } else {
                const uint32_t end = motion.endColours[std::min(a, motion.endColours.size() - 1)];
                // A fade uses key kind 1 whatever colourKind says, since the colour has to run
                // between the two keys.
                track.curves[5].keys = {ToolScneColorKey(0, colour, 1), ToolScneColorKey(length, end, 1)};
            }
            keyed = true;
        }
        if (motion.shrink) {
            track.curves[3].keys = {ToolScneFloatKey(0, 1.0f), ToolScneFloatKey(length, 0.0f)};
            keyed = true;
        }
        // Flash and shrink share curve 3, so flash wins when both are set. For length 30 the scale
        // is 0 at frame 0, 1 from frame 1 to 29 and 0 again at 30.
        if (motion.flash) {
            track.curves[3].keys = {ToolScneFloatKey(0, 0.0f, 2), ToolScneFloatKey(1, 1.0f, 2),
                                    ToolScneFloatKey(length, 0.0f, 2)};
            keyed = true;
        }
        if (motion.hideFrom > 0) {
            track.curves[6].keys = {ToolScneIntKey(0, 0, 2), ToolScneIntKey(motion.hideFrom, 1, 2)};
            keyed = true;
        }
        if (keyed) animation.tracks.push_back(track);
        // The animation is added even without a track, so animation numbers keep matching the
        // entries of lengths.
        scene.animations.push_back(animation);
    }
    return ToolWriteScne(scene);
}

std::vector<int32_t> ToolLengths(int32_t count, int32_t length) {
    // A negative count becomes 0 before the cast, which would otherwise turn it into a huge size.
    return std::vector<int32_t>(static_cast<size_t>(count > 0 ? count : 0), length);
}

std::vector<uint8_t> ToolAtlasQuadScene(float x, float y, int32_t w, int32_t h, int32_t uvCell, int32_t animations,
                                        int32_t length, uint32_t color, float step, bool flash) {
    ToolQuadMotion motion;
    motion.place = true;
    motion.step = step;
    motion.flash = flash;
    // The colour is applied in two places: as this node colour key and, through the call below, in
    // the cell's corners.
    motion.colours = {color};
    return ToolQuadScene(x, y, w, h, uvCell, color, ToolLengths(animations, length), motion);
}

std::vector<uint8_t> ToolAtlasGlyphScene(float x, float y, int32_t w, int32_t h, const std::vector<int32_t>& cells,
                                         int32_t length) {
    ToolScneScene scene = ToolOneQuadScene(x, y, w, h, cells.empty() ? 0 : cells[0]);
    ToolScneCell& cell = scene.layers[0].cells[0];
    // Repeated cells are kept, so pattern n belongs to animation n and the key below can use n
    // directly. An empty list gives a scene with cell 0 and no animations.
    for (const int32_t uv : cells) cell.patterns.emplace_back(uint16_t{0}, static_cast<uint16_t>(uv));
    for (size_t n = 0; n < cells.size(); ++n) {
        ToolScneAnimation animation;
        animation.length = length;
        ToolScneTrack track = ToolPlaceTrack(1, x, y);
        // A step key: the glyph never blends into its neighbour's cell.
        track.curves[7].keys = {ToolScneIntKey(0, static_cast<int32_t>(n), 2)};
        animation.tracks.push_back(track);
        scene.animations.push_back(animation);
    }
    return ToolWriteScne(scene);
}

std::vector<uint8_t> ToolAtlasPatternScene(float x, float y, int32_t w, int32_t h,
                                           const std::vector<ToolPatternAnimation>& animations, uint32_t color) {
    // The quad's resting cell is the first frame of the first animation that has frames, or cell 0
    // when none has.
    int32_t first = 0;
    for (const ToolPatternAnimation& a : animations)
        if (!a.frameCells.empty()) {
            first = a.frameCells[0];
            break;
        }
    ToolScneScene scene = ToolOneQuadScene(x, y, w, h, first);
    ToolScneCell& cell = scene.layers[0].cells[0];
    for (uint32_t& corner : cell.corners) corner = color;
    // One pattern per distinct cell, in the order met.
    std::vector<int32_t> patterns;
    // Returns the pattern number of an atlas cell, adding it on first sight. Frames 7, 9, 7 leave
    // patterns 7 and 9 and give the keys 0, 1, 0.
    const auto patternOf = [&](int32_t uv) {
        for (size_t i = 0; i < patterns.size(); ++i)
            if (patterns[i] == uv) return static_cast<int32_t>(i);
        patterns.push_back(uv);
        return static_cast<int32_t>(patterns.size()) - 1;
    };
    for (const ToolPatternAnimation& a : animations) {
        ToolScneAnimation animation;
        animation.length = a.length;
        ToolScneTrack track = ToolPlaceTrack(1, x, y);
        track.curves[5].keys = {ToolScneColorKey(0, color)};
        for (size_t i = 0; i < a.frameCells.size(); ++i)
            track.curves[7].keys.push_back(ToolScneIntKey(static_cast<int32_t>(i), patternOf(a.frameCells[i]), 2));
        animation.tracks.push_back(track);
        scene.animations.push_back(animation);
    }
    // The cell gets its patterns only now, because the list keeps growing while the animations
    // above are keyed.
    for (const int32_t uv : patterns) cell.patterns.emplace_back(uint16_t{0}, static_cast<uint16_t>(uv));
    return ToolWriteScne(scene);
}

void ToolAddAtlasList(ToolBankWriter* bank, const ToolTextAtlas& atlas, const std::string& name) {
    bank->Add(0, TOOL_DBLK_BANK_TAG, ToolWriteTexc({atlas.Texture(0, name)}));
}

// An entry is added either way, so the bank has the same number of entries with and without
// textures.
void ToolAddAtlasImage(ToolBankWriter* bank, const ToolTextAtlas& atlas, bool textures) {
    if (textures)
        bank->Add(0, "HTEX", atlas.Dds());
    else
        bank->Add(0, TOOL_DBLK_BANK_TAG, {0, 0, 0, 0});
}

std::vector<uint8_t> ToolSampleFlatTexc() {
    ToolScneTexture t;
    t.id = 0;
    t.name = "flat";
    t.cells = {ToolScneUvCell{}};
    return ToolWriteTexc({t});
}

std::vector<uint8_t> ToolSampleWhiteTexture() {
    ToolDdsDesc desc;
    desc.width = desc.height = 8;
    // The pixel count must match the size set above: 8 x 8 is 64.
    return ToolWriteDds(desc, {std::vector<uint32_t>(64, 0xFFFFFFFFu)});
}

void ToolSampleAddWhiteImage(ToolBankWriter* bank, bool textures) {
    if (textures)
        bank->Add(0, "HTEX", ToolSampleWhiteTexture());
    else
        bank->Add(0, TOOL_DBLK_BANK_TAG, {0, 0, 0, 0});
}

ToolLabel ToolSampleLabel(const std::string& text, int32_t w, int32_t h, uint32_t background, uint32_t textColor) {
    ToolLabel label;
    label.text = text;
    label.width = w;
    label.height = h;
    label.background = background;
    label.textColor = textColor;
    label.outline = true;
    return label;
}
