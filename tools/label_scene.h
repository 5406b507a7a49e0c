#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/text_raster.h"

class ToolBankWriter;

// The labelled pictures of one bank: every scene is a quad whose cell shows
// a picture of the bank's atlas (a panel in its colour with its words), and
// the bank's texture list and image are the atlas's. The quad's corners stay
// white, so a picture shows the atlas's colours as they are.
class ToolLabelBank {
public:
    // A scene of one quad at (x, y) showing the label, with one animation
    // per length (constant position keys, so the part's place reads as a
    // node).
    std::vector<uint8_t> Scene(const ToolLabel& label, float x, float y, const std::vector<int32_t>& lengths);
    // The same with a part per label, all in one layer, in the order given.
    struct Placed {
        ToolLabel label;
        float x = 0.0f, y = 0.0f;
        // The quad's size when it differs from the picture's (a plain
        // ground stretched over the screen); 0 for the picture's own.
        int32_t w = 0, h = 0;
        // A picture of its own (label.width x label.height) in place of the label's.
        std::vector<uint32_t> pixels;
    };
    // Parts are numbered from firstPartId (readers find tracks by it). The
    // animations listed in endHidden hide every part on their last frame,
    // so that a closing animation leaves nothing on the screen.
    std::vector<uint8_t> Scene(const std::vector<Placed>& parts, const std::vector<int32_t>& lengths,
                               int32_t firstPartId = 1, const std::vector<int32_t>& endHidden = {});
    // The scene's animations each show another picture: animation a (of
    // `length` frames) shows looks[a] through the part's pattern key. The
    // quad is w x h (0: the first look's size): large panels are drawn at a
    // smaller size and stretched, which keeps the atlas small.
    std::vector<uint8_t> LookScene(const std::vector<ToolLabel>& looks, float x, float y, int32_t length, int32_t w = 0,
                                   int32_t h = 0);
    // A panel of the colour over rect (x, y, w, h) with its words: a small
    // cell of the colour stretched over the rect and the words alone, drawn
    // at 1/scale of their size and cut to what they cover, so that a large
    // panel costs the atlas little. Parts are numbered from firstPartId;
    // endHidden as for Scene.
    std::vector<uint8_t> PanelScene(const std::string& text, const int32_t (&rect)[4], uint32_t argb,
                                    const std::vector<int32_t>& lengths, int32_t firstPartId = 1, int32_t scale = 1,
                                    const std::vector<int32_t>& endHidden = {});
    // The texture list ("TEXC") of the atlas.
    std::vector<uint8_t> List() const;
    // The atlas as the bank's "HTEX" image, or a plain entry without textures.
    void AddImage(ToolBankWriter* bank, bool textures) const;
    ToolTextAtlas& Atlas() { return atlas_; }

private:
    ToolTextAtlas atlas_{512};
};

// A panel label (ToolSampleLabel, framed): text centred on a ground of the
// colour (0xAARRGGBB), white words with a dark outline.
ToolLabel ToolPanelLabel(const std::string& text, int32_t w, int32_t h, uint32_t argb, int32_t frame = 0,
                         uint32_t frameArgb = 0xFFFFFFFFu);
