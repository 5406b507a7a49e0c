/*
 * Builds small scenes out of labels whose pictures are gathered in one shared atlas. Each scene
 * call adds its pictures to atlas_ and stores the returned indexes in its cells, so scenes and
 * atlas belong together. List and AddImage give out the atlas as it stands, so call them after the
 * last scene that must find its pictures there. PanelScene prepares placed parts and hands them to
 * Scene, which writes the layer and its animations.
 */
#include "tools/label_scene.h"

#include <algorithm>

#include "tools/bank_writer.h"
#include "tools/sample_text_scenes.h"
#include "tools/scne_writer.h"

namespace {
// A track's curves: x, y, rotation, scale x, scale y, colour, hide ...
constexpr int32_t kHideCurve = 6;
}  // namespace

std::vector<uint8_t> ToolLabelBank::Scene(const ToolLabel& label, float x, float y,
                                          const std::vector<int32_t>& lengths) {
    return Scene(std::vector<Placed>{{label, x, y}}, lengths);
}

// Gives every part one cell and one track per animation. endHidden holds indexes into lengths, not
// frame numbers: {1} hides the parts at the end of the second animation.
std::vector<uint8_t> ToolLabelBank::Scene(const std::vector<Placed>& parts, const std::vector<int32_t>& lengths,
                                          int32_t firstPartId, const std::vector<int32_t>& endHidden) {
    ToolScneScene scene;
    ToolScneLayer layer;
    for (size_t i = 0; i < parts.size(); ++i) {
        const Placed& p = parts[i];
        ToolScnePart part;
        part.id = firstPartId + static_cast<int32_t>(i);
        part.x = p.x;
        part.y = p.y;
        part.cellId = 10 + static_cast<int32_t>(i);
        // A position in the layer, not a part id. With firstPartId 5 and two parts, the ids are 5
        // and 6, the siblings 1 and -1, and the cells 10 and 11.
        part.nextSibling = i + 1 < parts.size() ? static_cast<int32_t>(i) + 1 : -1;
        layer.parts.push_back(part);
        ToolScneCell cell;
        cell.id = part.cellId;
        // A size of 0 means the label's own. Otherwise only the cell changes: the atlas still gets
        // the picture at label size, so it is stretched to fit.
        cell.width = p.w > 0 ? p.w : p.label.width;
        cell.height = p.h > 0 ? p.h : p.label.height;
        cell.uvCellIndex =
            p.pixels.empty() ? atlas_.Add(p.label) : atlas_.AddPixels(p.label.width, p.label.height, p.pixels);
        layer.cells.push_back(cell);
    }
    scene.layers.push_back(layer);
    for (size_t a = 0; a < lengths.size(); ++a) {
        ToolScneAnimation animation;
        animation.length = lengths[a];
        const bool hides = std::find(endHidden.begin(), endHidden.end(), static_cast<int32_t>(a)) != endHidden.end();
        for (size_t i = 0; i < parts.size(); ++i) {
            // The track must carry the same id as the part made above. When the animation hides, a
            // length of 30 puts the hide key at frame 29; max keeps it at frame 1 for very short
            // lengths, so that it never falls on the showing key at 0.
            ToolScneTrack track = ToolPlaceTrack(firstPartId + static_cast<int32_t>(i), parts[i].x, parts[i].y);
            // Shown up to the frame before the last (a player stops on the
            // last). A player keeps a part's hide value from the animation
            // before when a track has no hide keys, so once one animation
            // hides, every one says whether it shows.
            if (hides)
                track.curves[kHideCurve].keys = {ToolScneIntKey(0, 0, 2),
                                                 ToolScneIntKey(std::max(lengths[a] - 1, 1), 1, 2)};
            else if (!endHidden.empty())
                track.curves[kHideCurve].keys = {ToolScneIntKey(0, 0, 2)};
            animation.tracks.push_back(track);
        }
        scene.animations.push_back(animation);
    }
    return ToolWriteScne(scene);
}

// Adds each look to the atlas and passes the indexes on in the order of looks. A width or height
// of 0 or less falls back to the first look's, or to 0 when there are no looks.
std::vector<uint8_t> ToolLabelBank::LookScene(const std::vector<ToolLabel>& looks, float x, float y, int32_t length,
                                              int32_t w, int32_t h) {
    std::vector<int32_t> cells;
    for (const ToolLabel& look : looks) cells.push_back(atlas_.Add(look));
    return ToolAtlasGlyphScene(x, y,
                               w > 0           ? w
                               : looks.empty() ? 0
                                               : looks[0].width,
                               h > 0           ? h
                               : looks.empty() ? 0
                                               : looks[0].height,
                               cells, length);
}

// rect is x, y, width, height. The ground is an 8 by 8 label stretched over it; the words, if they
// leave visible pixels, form a second part with id firstPartId + 1. They are drawn at 1/scale size
// and enlarged by their cell, which keeps their atlas picture small.
std::vector<uint8_t> ToolLabelBank::PanelScene(const std::string& text, const int32_t (&rect)[4], uint32_t argb,
                                               const std::vector<int32_t>& lengths, int32_t firstPartId, int32_t scale,
                                               const std::vector<int32_t>& endHidden) {
    scale = scale < 1 ? 1 : scale;
    std::vector<Placed> parts;
    parts.push_back(Placed{ToolPanelLabel("", 8, 8, argb), static_cast<float>(rect[0]), static_cast<float>(rect[1]),
                           rect[2], rect[3]});
    if (!text.empty()) {
        // The words on a clear ground, then cut to the pixels they cover.
        ToolLabel words = ToolPanelLabel(text, rect[2] / scale, rect[3] / scale, 0);
        const std::vector<uint32_t> image = ToolLabelImage(words);
        // Starts as an inside-out box, so right stays below left when no pixel has a nonzero alpha
        // byte, and then no words part is added.
        int32_t left = words.width, top = words.height, right = -1, bottom = -1;
        for (int32_t y = 0; y < words.height; ++y)
            for (int32_t x = 0; x < words.width; ++x)
                if (image[static_cast<size_t>(y * words.width + x)] >> 24) {
                    left = std::min(left, x);
                    top = std::min(top, y);
                    right = std::max(right, x);
                    bottom = std::max(bottom, y);
                }
        if (right >= left) {
            const int32_t w = right - left + 1, h = bottom - top + 1;
            std::vector<uint32_t> cut(static_cast<size_t>(w) * static_cast<size_t>(h));
            for (int32_t y = 0; y < h; ++y)
                for (int32_t x = 0; x < w; ++x)
                    cut[static_cast<size_t>(y * w + x)] =
                        image[static_cast<size_t>((top + y) * words.width + left + x)];
            Placed placed;
            // Only the size of this label matters: with pixels filled, Scene stores those and does
            // not draw the label.
            placed.label.width = w;
            placed.label.height = h;
            // The cut box is in label pixels, so its corner is scaled before the panel's is added.
            // With rect {100, 50, 200, 40} and scale 2, words covering x 30 to 69 and y 5 to 14
            // are placed at 160, 60 with size 80 by 20.
            placed.x = static_cast<float>(rect[0] + left * scale);
            placed.y = static_cast<float>(rect[1] + top * scale);
            placed.w = w * scale;
            placed.h = h * scale;
            placed.pixels = std::move(cut);
            parts.push_back(std::move(placed));
        }
    }
    return Scene(parts, lengths, firstPartId, endHidden);
}

std::vector<uint8_t> ToolLabelBank::List() const { return ToolWriteTexc({atlas_.Texture(0, "text")}); }

void ToolLabelBank::AddImage(ToolBankWriter* bank, bool textures) const { ToolAddAtlasImage(bank, atlas_, textures); }

ToolLabel ToolPanelLabel(const std::string& text, int32_t w, int32_t h, uint32_t argb, int32_t frame,
                         uint32_t frameArgb) {
    ToolLabel label = ToolSampleLabel(text, w, h, argb);
    label.frame = frame;
    label.frameColor = frameArgb;
    return label;
}
