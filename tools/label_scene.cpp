#include "tools/label_scene.h"

#include "tools/bank_writer.h"
#include "tools/scne_writer.h"

namespace {

ToolScneTrack PlaceTrack(int32_t partId, float x, float y) {
    ToolScneTrack track;
    track.partId = partId;
    track.curves[0].keys = {ToolScneFloatKey(0, x)};
    track.curves[1].keys = {ToolScneFloatKey(0, y)};
    return track;
}

}  // namespace

std::vector<uint8_t> ToolLabelBank::Scene(const ToolLabel& label, float x, float y,
                                          const std::vector<int32_t>& lengths) {
    return Scene(std::vector<Placed>{{label, x, y}}, lengths);
}

std::vector<uint8_t> ToolLabelBank::Scene(const std::vector<Placed>& parts, const std::vector<int32_t>& lengths,
                                          int32_t firstPartId) {
    ToolScneScene scene;
    ToolScneLayer layer;
    for (size_t i = 0; i < parts.size(); ++i) {
        const Placed& p = parts[i];
        ToolScnePart part;
        part.id = firstPartId + static_cast<int32_t>(i);
        part.x = p.x;
        part.y = p.y;
        part.cellId = 10 + static_cast<int32_t>(i);
        part.nextSibling = i + 1 < parts.size() ? static_cast<int32_t>(i) + 1 : -1;
        layer.parts.push_back(part);
        ToolScneCell cell;
        cell.id = part.cellId;
        cell.width = p.w > 0 ? p.w : p.label.width;
        cell.height = p.h > 0 ? p.h : p.label.height;
        cell.uvCellIndex = atlas_.Add(p.label);
        layer.cells.push_back(cell);
    }
    scene.layers.push_back(layer);
    for (int32_t length : lengths) {
        ToolScneAnimation animation;
        animation.length = length;
        for (size_t i = 0; i < parts.size(); ++i)
            animation.tracks.push_back(PlaceTrack(firstPartId + static_cast<int32_t>(i), parts[i].x, parts[i].y));
        scene.animations.push_back(animation);
    }
    return ToolWriteScne(scene);
}

std::vector<uint8_t> ToolLabelBank::LookScene(const std::vector<ToolLabel>& looks, float x, float y,
                                              const std::vector<int32_t>& lengths, int32_t w, int32_t h) {
    ToolScneScene scene;
    ToolScneLayer layer;
    ToolScnePart part;
    part.id = 1;
    part.x = x;
    part.y = y;
    part.cellId = 10;
    layer.parts = {part};
    ToolScneCell cell;
    cell.id = 10;
    cell.width = w > 0 ? w : looks.empty() ? 0 : looks[0].width;
    cell.height = h > 0 ? h : looks.empty() ? 0 : looks[0].height;
    std::vector<int32_t> uvCells;
    for (const ToolLabel& look : looks) uvCells.push_back(atlas_.Add(look));
    cell.uvCellIndex = uvCells.empty() ? 0 : uvCells[0];
    for (int32_t uv : uvCells) cell.patterns.push_back({0, static_cast<uint16_t>(uv)});
    layer.cells = {cell};
    scene.layers.push_back(layer);
    for (size_t a = 0; a < lengths.size(); ++a) {
        ToolScneAnimation animation;
        animation.length = lengths[a];
        ToolScneTrack track = PlaceTrack(1, x, y);
        // Curve 7 is the pattern: the index into the cell's pattern list.
        if (!uvCells.empty())
            track.curves[7].keys = {
                ToolScneIntKey(0, static_cast<int32_t>(a < uvCells.size() ? a : uvCells.size() - 1), 2)};
        animation.tracks.push_back(track);
        scene.animations.push_back(animation);
    }
    return ToolWriteScne(scene);
}

std::vector<uint8_t> ToolLabelBank::List() const { return ToolWriteTexc({atlas_.Texture(0, "text")}); }

void ToolLabelBank::AddImage(ToolBankWriter* bank, bool textures) const {
    if (textures)
        bank->Add(0, "HTEX", atlas_.Dds());
    else
        bank->Add(0, TOOL_DBLK_BANK_TAG, {0, 0, 0, 0});
}

ToolLabel ToolPanelLabel(const std::string& text, int32_t w, int32_t h, uint32_t argb, int32_t frame,
                         uint32_t frameArgb) {
    ToolLabel label;
    label.text = text;
    label.width = w;
    label.height = h;
    label.background = argb;
    label.frame = frame;
    label.frameColor = frameArgb;
    label.textColor = 0xFFFFFFFFu;
    label.outline = true;
    return label;
}
