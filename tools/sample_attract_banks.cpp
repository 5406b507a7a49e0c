#include "tools/sample_banks.h"
#include "tools/sample_attract_banks.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "tools/bank_writer.h"
#include "tools/dds_writer.h"
#include "tools/sample_text_scenes.h"
#include "tools/scne_writer.h"
#include "tools/sound_writers.h"
#include "tools/xgld_model_writer.h"
#include "tools/xgld_morph_writer.h"
#include "tools/xgld_sample_model.h"

namespace {

void FillTo(ToolBankWriter* bank, int32_t index) {
    while (bank->GetEntryCount() < index) bank->AddEmpty(0);
}

// The board-identifier glyphs, in the order the logo's lines look them up.
constexpr char kBoardIdGlyphs[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-";
// Cells of 16 x 20: the glyphs' ink stays within the 10-pixel step of the
// 640 x 480 layout, and is as tall as the lines' spacing allows.
constexpr int32_t kBoardIdGlyph[2] = {16, 20};

// A plain cell of the picture's own colour (the node colour shows alone).
int32_t AddPlainCell(ToolTextAtlas* atlas) { return atlas->AddPixels(4, 4, std::vector<uint32_t>(16, 0xFFFFFFFFu)); }

// A picture of the label's size times `scale` at (x, y) showing the label,
// moving right by `step` pixels a frame like the flat quads before it; white
// node colour, so the label keeps its own colours. Large pictures keep a
// smaller label, stretched, so that the image stays small.
void AddLabelQuad(ToolBankWriter* bank, ToolTextAtlas* atlas, const ToolLabel& label, int32_t length, float x, float y,
                  int32_t scale = 1, float step = 2.0f, bool flash = false) {
    const int32_t cell = atlas->Add(label);
    bank->Add(
        0, TOOL_DBLK_BANK_TAG,
        ToolAtlasQuadScene(x, y, label.width * scale, label.height * scale, cell, 1, length, 0xFFFFFFFFu, step, flash));
}

// A plain picture of the node colour on the atlas's plain cell.
void AddPlainQuad(ToolBankWriter* bank, int32_t plainCell, int32_t length, float x, float y, int32_t w, int32_t h,
                  uint32_t color) {
    bank->Add(0, TOOL_DBLK_BANK_TAG, ToolAtlasQuadScene(x, y, w, h, plainCell, 1, length, color, 2.0f));
}

// Where a picture of the 1280 x 768 layout stands on a 4:3 screen (the VGA
// variant of a bank): half size, below the 48 lines of the title's frame.
struct AttractPlace {
    bool vga = false;
    float X(float x) const { return vga ? x / 2.0f : x; }
    float Y(float y) const { return vga ? y / 2.0f + 48.0f : y; }
};

bool Bank90(ToolBankWriter* bank, bool textures, bool vga) {
    const AttractPlace at{vga};
    // Four atlases, one per texture list: 15 the logos and rating notices,
    // 16 the board-identifier glyphs, 17 the title, 18 the warning.
    ToolTextAtlas logos, glyphs(256), title, warning;
    std::vector<int32_t> glyphCells;
    for (const char* c = kBoardIdGlyphs; *c; ++c) {
        ToolLabel label = ToolSampleLabel(std::string(1, *c), kBoardIdGlyph[0], kBoardIdGlyph[1], 0);
        label.face = ToolFontFace::MonoBold;
        glyphCells.push_back(glyphs.Add(label));
    }
    bank->Add(0, TOOL_DBLK_BANK_TAG,
              ToolAtlasGlyphScene(0.0f, 0.0f, kBoardIdGlyph[0], kBoardIdGlyph[1], glyphCells, kSampleAttractFrames));
    FillTo(bank, 2);
    const int32_t titlePlain = AddPlainCell(&title);
    AddPlainQuad(bank, titlePlain, kSampleAttractFrames, 0.0f, 0.0f, vga ? 640 : 1280, 48,
                 ToolRgba(40, 40, 40, 255));  // frame
    const auto logo = [&](const char* text, uint32_t background, int32_t w, int32_t h) {
        return ToolSampleLabel(text, w, h, background);
    };
    // A picture laid out for 1280 x 768 (`scale` times its label), placed
    // for this variant's screen: on a 4:3 screen a stretched picture
    // stretches half as far, and a label drawn 1:1 is made at half size.
    const auto quad = [&](ToolTextAtlas* atlas, ToolLabel label, int32_t length, float x, float y, int32_t scale,
                          float step = 2.0f, bool flash = false) {
        if (vga && scale >= 2) {
            scale /= 2;
        } else if (vga) {
            label.width /= 2;
            label.height /= 2;
        }
        AddLabelQuad(bank, atlas, label, length, at.X(x), at.Y(y), scale, step, flash);
    };
    quad(&logos, logo("SECOND LOGO", 0xFF0000FFu, 300, 100), kSampleAttractFrames, 340.0f, 284.0f, 2);
    quad(&logos, logo("RATING NOTICE", 0xFFFFFF00u, 300, 172), kSampleAttractFrames, 40.0f, 40.0f, 4);
    quad(&logos, logo("RATING NOTICE\n(DIP SWITCH)", 0xFF00FFFFu, 300, 172), kSampleAttractFrames, 40.0f, 40.0f, 4);
    quad(&logos, logo("MAKER LOGO\nJAPAN", 0xFFFF0000u, 300, 100), kSampleAttractFrames, 340.0f, 284.0f, 2);
    quad(&logos, logo("MAKER LOGO\nOVERSEAS", 0xFF00FF00u, 300, 100), kSampleAttractFrames, 340.0f, 284.0f, 2);
    FillTo(bank, 9);
    quad(&warning, logo("WARNING\nPLAY WITH CARE.\nREST IF YOU FEEL UNWELL.", 0xFF800000u, 280, 200),
         kSampleAttractFrames, 40.0f, 40.0f, 2);
    // Title items 10-14: the logo, the two credit-change flashes and the
    // coin flash, the subtitle line. The logo's words are yellow on orange,
    // so that it reads as orange wherever it is looked at. The title draws
    // all five on every frame, the flashes at rest on frame 0 too: they show
    // only while they play, each on its own line. Whether a start press is
    // wanted is the credit display's to say, so the title's own lines say
    // nothing of it. Everything stands centred and still; on a 4:3 screen
    // the credit messages fill the lower right, so the flashes stand at the
    // left, clear of them.
    ToolLabel titleLogo = ToolSampleLabel("TITLE", 400, 120, 0xFFE66400u, 0xFFFFFF00u);
    titleLogo.outline = false;
    quad(&title, titleLogo, 120, 240.0f, 140.0f, 2, 0.0f);
    const float flashX = vga ? 80.0f : 500.0f;
    quad(&title, ToolSampleLabel("CREDIT UP", 280, 40, 0xFFFFFFFFu, 0xFF000000u), 30, flashX, 456.0f, 1, 0.0f, true);
    quad(&title, ToolSampleLabel("CREDIT UP", 280, 40, 0xFFC8C8C8u, 0xFF000000u), 30, flashX, 504.0f, 1, 0.0f, true);
    quad(&title, ToolSampleLabel("COIN IN", 280, 24, 0xFFFF00FFu), 20, flashX, 552.0f, 1, 0.0f, true);
    quad(&title, ToolSampleLabel("LIGHT GUN DUEL", 400, 40, 0xFF0080FFu), 120, 440.0f, 400.0f, 1, 0.0f);
    ToolAddAtlasList(bank, logos, "logo");
    ToolAddAtlasList(bank, glyphs, "board id");
    ToolAddAtlasList(bank, title, "title");
    ToolAddAtlasList(bank, warning, "warning");
    ToolAddAtlasImage(bank, logos, textures);
    ToolAddAtlasImage(bank, glyphs, textures);
    ToolAddAtlasImage(bank, title, textures);
    ToolAddAtlasImage(bank, warning, textures);
    return true;
}

bool Bank92(ToolBankWriter* bank, bool textures) {
    ToolTextAtlas atlas;
    AddPlainCell(&atlas);
    AddLabelQuad(bank, &atlas, ToolSampleLabel("DEMO PLAY", 400, 48, 0xC0000000u), kSampleAttractFrames, 40.0f, 680.0f);
    ToolAddAtlasList(bank, atlas, "demo");
    ToolAddAtlasImage(bank, atlas, textures);
    for (int32_t movie = 0; movie < 3; ++movie)
        bank->Add(0, TOOL_DBLK_BANK_TAG, ToolBuildTimeline({{10.0f, 0, kSampleDemoTimelineSe}}));
    return true;
}

// The explanation demo's captions (bank 189) by scene item: the guide's
// heading (1, shown throughout), its demonstration mark (19), and the
// captions its sequences show in turn; three animations each (in, hold,
// out). Item 0 is not shown by the guide.
struct Caption {
    int32_t item;
    const char* text;
    float x, y;
    int32_t w, h;
};
constexpr Caption kCaptions[] = {
    {0, "EXPLANATION", 440.0f, 20.0f, 400, 48},
    {1, "HOW TO PLAY", 440.0f, 20.0f, 400, 48},
    {19, "DEMONSTRATION", 1000.0f, 20.0f, 260, 40},
    {4, "TWO FIGHTERS FACE OFF", 240.0f, 620.0f, 800, 56},
    {5, "EACH ONE HIDES BEHIND COVER", 240.0f, 620.0f, 800, 56},
    {6, "SHOOT WHEN YOUR OPPONENT SHOWS", 240.0f, 620.0f, 800, 56},
    {7, "TAKE COVER WHEN FIRED AT", 240.0f, 620.0f, 800, 56},
    {8, "EMPTY THE OPPONENT'S LIFE TO WIN", 240.0f, 620.0f, 800, 56},
    {18, "MOVE THE GUN TO AIM", 240.0f, 560.0f, 800, 56},
    {2, "THE SIGHT SHOWS WHERE YOU AIM", 240.0f, 620.0f, 800, 56},
    {16, "PULL THE TRIGGER TO SHOOT", 240.0f, 560.0f, 800, 56},
    {3, "SHOOT OFF THE SCREEN TO RELOAD", 240.0f, 620.0f, 800, 56},
    {9, "THE PEDALS MOVE YOU", 240.0f, 620.0f, 800, 56},
    {10, "LEFT PEDAL: TO THE COVER ON THE LEFT", 240.0f, 620.0f, 800, 56},
    {11, "RIGHT PEDAL: TO THE COVER ON THE RIGHT", 240.0f, 620.0f, 800, 56},
    {12, "THE ARROWS SHOW WHERE YOU CAN GO", 240.0f, 620.0f, 800, 56},
    {13, "WATCH YOUR OPPONENT MOVE", 240.0f, 620.0f, 800, 56},
    {14, "KEEP MOVING AND KEEP SHOOTING", 240.0f, 620.0f, 800, 56},
    {17, "NOW TRY IT YOURSELF!", 240.0f, 560.0f, 800, 56},
    {15, "GOOD LUCK!", 240.0f, 620.0f, 800, 56},
};

bool Bank189(ToolBankWriter* bank, bool textures) {
    ToolTextAtlas atlas;
    AddPlainCell(&atlas);
    for (int32_t item = 0; item < 20; ++item) {
        for (const Caption& c : kCaptions) {
            if (c.item != item) continue;
            // Half-size labels, stretched: the captions stay in one small image.
            const int32_t cell = atlas.Add(ToolSampleLabel(c.text, c.w / 2, c.h / 2, 0xC0000000u));
            bank->Add(0, TOOL_DBLK_BANK_TAG,
                      ToolAtlasQuadScene(c.x, c.y, c.w, c.h, cell, 3, kSampleAttractFrames, 0xFFFFFFFFu, 0.0f));
        }
    }
    ToolAddAtlasList(bank, atlas, "captions");
    ToolAddAtlasImage(bank, atlas, textures);
    return true;
}

// The link wait (bank 201): its message over the screen's middle.
bool Bank201(ToolBankWriter* bank, bool textures) {
    ToolTextAtlas atlas;
    AddPlainCell(&atlas);
    const int32_t cell = atlas.Add(ToolSampleLabel("WAITING FOR THE OTHER CABINET", 360, 36, 0xE0102060u));
    bank->Add(0, TOOL_DBLK_BANK_TAG, ToolAtlasQuadScene(280.0f, 348.0f, 720, 72, cell, 1, kSampleAttractFrames));
    ToolAddAtlasList(bank, atlas, "link wait");
    ToolAddAtlasImage(bank, atlas, textures);
    return true;
}

// The ranking pages' pictures by item: the glyphs (drawn by the pages at
// their anchors, so they stand centred on their scene's origin) and the
// headings; every other item stays a numbered quad (the anchors and row
// frames, whose places and colours the pages and their tests read).
struct RankingGlyphs {
    const char* texts;  // one picture per '|'-separated text
    std::vector<int32_t> items;
    int32_t w, h;
};

std::vector<std::string> SplitBars(const char* texts) {
    std::vector<std::string> out(1);
    for (const char* c = texts; *c; ++c) {
        if (*c == '|')
            out.emplace_back();
        else
            out.back() += *c;
    }
    return out;
}

// Where a ranking anchor ends (1280 x 768): the rows of the overall page's
// slots A, B and C (and its first place, over slot B) and of the category
// pages as a table of place, icon, name, value and grade; the category
// title's two anchors above it. False for the other items.
bool RankingAnchorPlace(int32_t item, float* x, float* y) {
    struct Row {
        int32_t frame, icon, value, grade, letters[3];
        float y;
    };
    static const Row kRows[] = {{67, 40, 100, 85, {1, 4, 7}, kSampleRankingRowY[0]},
                                {68, 41, 101, 86, {2, 5, 8}, kSampleRankingRowY[1]},
                                {69, 42, 102, 87, {3, 6, 9}, kSampleRankingRowY[2]},
                                {115, 114, 116, -1, {111, 112, 113}, 400.0f}};
    for (const Row& row : kRows) {
        *y = row.y;
        if (item == row.frame) return *x = 240.0f, true;
        if (item == row.icon) return *x = 360.0f, true;
        if (item == row.value) return *x = 760.0f, true;
        if (item == row.grade) return *x = kSampleRankingGradeX, true;
        for (int32_t i = 0; i < 3; ++i)
            if (item == row.letters[i]) return *x = 460.0f + 40.0f * static_cast<float>(i), true;
    }
    if (item == 76 || item == 75) {
        *x = 640.0f;
        *y = item == 76 ? 190.0f : 232.0f;
        return true;
    }
    return false;
}

// The length of ranking scene `item`: the row frames' (a row lasts as long
// as its frame plays) long enough for the rows' values to count up and be
// read, the first place's to outlast the overall page's main animation and
// its hold; the main animation's own; every other one kSampleRankingFrames.
int32_t RankingSceneFrames(int32_t item) {
    if (item == 88) return kSampleRankingMainFrames;
    if (item == 115) return kSampleRankingFirstRowFrames;
    if (item >= 67 && item <= 69) return kSampleRankingRowFrames;
    return kSampleRankingFrames;
}

// The page's main animation: its heading, and a dim band behind the rows
// (the page draws it behind the rows' glyphs), so that the rows read over
// any movie.
std::vector<uint8_t> RankingMainScene(float x, float y, int32_t w, int32_t h, int32_t cell, int32_t plain, int32_t s,
                                      int32_t length) {
    ToolScneScene scene = ToolOneQuadScene(x, y, w, h, cell);
    const float bandX = 60.0f / static_cast<float>(s);
    const float bandY = (kSampleRankingRowY[0] - 38.0f) / static_cast<float>(s);
    const float bandBottom = (kSampleRankingRowY[2] + 38.0f) / static_cast<float>(s);
    ToolScneLayer& layer = scene.layers[0];
    ToolScnePart band;
    band.id = 2;
    band.x = bandX;
    band.y = bandY;
    band.cellId = 11;
    layer.parts[0].nextSibling = 1;
    layer.parts.push_back(band);
    ToolScneCell bandCell;
    bandCell.id = 11;
    bandCell.width = 1160 / s;
    bandCell.height = static_cast<int32_t>(bandBottom - bandY);
    bandCell.uvCellIndex = plain;
    for (uint32_t& corner : bandCell.corners) corner = ToolRgba(0, 0, 16, 208);
    layer.cells.push_back(bandCell);
    ToolScneAnimation animation;
    animation.length = length;
    animation.tracks = {ToolPlaceTrack(1, x, y), ToolPlaceTrack(2, bandX, bandY)};
    scene.animations.push_back(animation);
    return ToolWriteScne(scene);
}

bool RankingBank(ToolBankWriter* bank, bool textures, bool vga) {
    const int32_t s = vga ? 2 : 1;  // the 4:3 layout's offsets are halved
    const RankingGlyphs glyphs[] = {
        {"A|B|C|D|E|F|G|H|I|J|K|L|M|N|O|P|Q|R|S|T|U|V|W|X|Y|Z|.|_|?|!",
         {0,  10, 13, 14, 15,  17,  18,  27,  29,  30,  31,  43, 44, 47, 56,
          70, 72, 73, 89, 107, 108, 109, 118, 119, 120, 121, 71, 11, 28, 12},
         28,
         36},
        {"0|1|2|3|4|5|6|7|8|9", {90, 91, 92, 93, 94, 95, 96, 97, 98, 99}, 26, 36},
        {"'", {106}, 12, 36},                                           // the time's and the thousands' separator
        {"S|A|B|C|D|E|F|G", {77, 78, 79, 80, 81, 82, 83, 84}, 36, 36},  // grades
        {"1ST|2ND|3RD|4TH|5TH|6TH|7TH|8TH|9TH|10TH", {57, 59, 60, 61, 62, 63, 64, 65, 66, 58}, 72, 36},
        {"C1|C2|C3|C4|C5|C6|C7|C8|C9", {32, 39, 34, 33, 35, 38, 37, 36}, 40, 36},  // category icons
        {"CATEGORY 1|CATEGORY 2|CATEGORY 3|CATEGORY 4|CATEGORY 5|CATEGORY 6", {48, 55, 51, 49, 52, 54}, 240, 40},
        {"TOP 3|TOP 3|TOP 3|TOP 3|TOP 3|TOP 3", {19, 26, 21, 20, 22, 24}, 120, 40},
    };
    ToolTextAtlas atlas;
    const int32_t plain = AddPlainCell(&atlas);
    std::vector<int32_t> cellOf(122, -1), widthOf(122, 0), heightOf(122, 0);
    for (const RankingGlyphs& g : glyphs) {
        const std::vector<std::string> texts = SplitBars(g.texts);
        for (size_t i = 0; i < g.items.size() && i < texts.size(); ++i) {
            ToolLabel label = ToolSampleLabel(texts[i], g.w / s, g.h / s, 0);
            if (g.w <= 40) label.face = ToolFontFace::MonoBold;
            if (g.items[0] == 77) {
                // A grade is a tile of its anchor's colour (the page draws
                // it in that colour) with a dark letter.
                label.background = 0xFFFFFFFFu;
                label.textColor = 0xFF000000u;
                label.outline = false;
            }
            cellOf[static_cast<size_t>(g.items[i])] = atlas.Add(label);
            widthOf[static_cast<size_t>(g.items[i])] = g.w / s;
            heightOf[static_cast<size_t>(g.items[i])] = g.h / s;
        }
    }
    // The headings: the page's main animation, the two pages' extras, the
    // category page's title animation.
    struct Heading {
        int32_t item;
        const char* text;
        float x, y;
        int32_t w, h;
    };
    const Heading headings[] = {{88, "RANKING", 440.0f, 16.0f, 400, 64},
                                {46, "BEST CLEAR TIME", 440.0f, 84.0f, 400, 40},
                                {45, "BEST SCORE", 440.0f, 84.0f, 400, 40},
                                {74, "CATEGORY RANKING", 440.0f, 128.0f, 400, 32}};
    for (int32_t item = 0; item < 122; ++item) {
        const int32_t length = RankingSceneFrames(item);
        const uint32_t colour = ToolRgba(ToolSampleQuadRed(item), kSampleQuadGreen, kSampleQuadBlue, 255);
        const int32_t cell = cellOf[static_cast<size_t>(item)];
        if (cell >= 0) {
            const int32_t w = widthOf[static_cast<size_t>(item)], h = heightOf[static_cast<size_t>(item)];
            bank->Add(
                0, TOOL_DBLK_BANK_TAG,
                ToolAtlasQuadScene(-static_cast<float>(w) / 2, -static_cast<float>(h) / 2, w, h, cell, 1, length));
            continue;
        }
        const Heading* heading = nullptr;
        for (const Heading& h : headings)
            if (h.item == item) heading = &h;
        if (heading) {
            const int32_t w = heading->w / s, h = heading->h / s;
            const int32_t headingCell = atlas.Add(ToolSampleLabel(heading->text, w, h, 0xC0102060u));
            if (item == 88) {
                bank->Add(0, TOOL_DBLK_BANK_TAG,
                          RankingMainScene(heading->x / static_cast<float>(s), heading->y / static_cast<float>(s), w, h,
                                           headingCell, plain, s, length));
                continue;
            }
            bank->Add(0, TOOL_DBLK_BANK_TAG,
                      ToolAtlasQuadScene(heading->x / static_cast<float>(s), heading->y / static_cast<float>(s), w, h,
                                         headingCell, 1, length));
            continue;
        }
        float x = static_cast<float>(20 + (item % 16) * 70);
        float y = static_cast<float>(20 + (item / 16) * 70);
        if (RankingAnchorPlace(item, &x, &y)) {
            // Anchors slide in over their animation and end at their place.
            x = x / static_cast<float>(s) - 2.0f * static_cast<float>(kSampleRankingFrames);
            y /= static_cast<float>(s);
        }
        // They slide over the first kSampleRankingFrames frames and stay.
        ToolQuadMotion motion;
        motion.place = true;
        motion.step = 2.0f;
        motion.stepFrames = kSampleRankingFrames;
        motion.colours = {colour};
        bank->Add(0, TOOL_DBLK_BANK_TAG, ToolQuadScene(x, y, 24, 24, plain, colour, {length}, motion));
    }
    ToolAddAtlasList(bank, atlas, "ranking");
    ToolAddAtlasImage(bank, atlas, textures);
    return true;
}

// The credit display's words: the labels, the markers and the messages of
// the title and of the pages, by scene item. A message whose number the
// display puts in (the holder's digit) leaves room for it at its left; the
// holders stand at that room.
struct CreditWords {
    int32_t item;
    const char* text;
};
constexpr CreditWords kCreditWords[] = {
    {0, "CREDIT"},
    {1, "FREE PLAY"},
    {2, "CREDITS"},
    {36, "INSERT COIN"},  // title marker: no credit at all
    {37, "CREDIT IN"},    // title marker: some credit
    {28, "PRESS START"},
    {29, "PRESS START"},  // title: cost 1 reached
    {42, "STORY OK"},
    {43, "STORY OK"},  // title: cost 3 reached
    // Title, cost 1 (what a versus game costs in all): nothing inserted
    // (one credit, several), one short, more than one short; the holder's
    // digit comes first. The home region's messages serve two cases each,
    // one credit or several.
    {32, "CREDIT FOR VERSUS"},
    {31, "CREDIT(S) FOR VERSUS"},
    {30, "CREDITS FOR VERSUS"},
    {35, "MORE CREDIT FOR VERSUS"},
    {34, "MORE CREDIT(S) FOR VERSUS"},
    {33, "MORE CREDITS FOR VERSUS"},
    // Title, cost 3 (what a story game costs in all).
    {45, "CREDIT FOR STORY"},
    {23, "CREDIT(S) FOR STORY"},
    {44, "CREDITS FOR STORY"},
    {48, "MORE CREDIT FOR STORY"},
    {47, "MORE CREDIT(S) FOR STORY"},
    {46, "MORE CREDITS FOR STORY"},
    // Pages: no credit, some credit, the enough-credits blink.
    {63, "INSERT COIN"},
    {64, "CREDIT IN"},
    {65, "PRESS START"},
    {56, "PRESS START"},
    {55, "PRESS START"},  // cost 1 reached
    {72, "STORY OK"},
    {79, "STORY OK"},  // cost 3 reached
    {59, "CREDIT FOR VERSUS"},
    {58, "CREDIT(S) FOR VERSUS"},
    {57, "CREDITS FOR VERSUS"},
    {62, "MORE CREDIT FOR VERSUS"},
    {61, "MORE CREDIT(S) FOR VERSUS"},
    {60, "MORE CREDITS FOR VERSUS"},
    {75, "CREDIT FOR STORY"},
    {74, "CREDIT(S) FOR STORY"},
    {73, "CREDITS FOR STORY"},
    {78, "MORE CREDIT FOR STORY"},
    {77, "MORE CREDIT(S) FOR STORY"},
    {76, "MORE CREDITS FOR STORY"},
};
// The holders of the number messages.
constexpr int32_t kCreditHolders[] = {24, 25, 26, 27, 38, 39, 40, 41, 49, 50, 51, 52, 53, 54, 66, 67, 68, 69, 70, 71};
constexpr int32_t kCreditMessageSize[2] = {360, 28};

// Where a credit picture stands: all of it in one block at the bottom
// right, clear of the middle of the screen (the movies' captions, the
// title's lines). The labels 0-2 stand still just left of the count, which
// the display puts at y 730 from x 1101 (on a 4:3 screen, the VGA variant,
// at y 454 from x 550.5); above them the pages' one message, above that the
// title's cost-3 message, its cost-1 message and its marker, one line each,
// as the title shows them all at once. A message that takes a number starts
// one glyph to the right of its holder.
void CreditPlace(int32_t item, bool vga, float* x, float* y) {
    const float countX = vga ? 550.5f : 1101.0f, countY = vga ? 454.0f : 730.0f;
    const float right = vga ? 640.0f : 1280.0f;
    if (item <= 2) {
        *x = countX - 120.0f - 8.0f;
        *y = countY;
        return;
    }
    const bool cost3 = (item >= 38 && item <= 48) || item == 23;
    const bool marker = item >= 36 && item <= 37;
    const bool title = item >= 23 && item <= 48;
    *x = right - static_cast<float>(kCreditMessageSize[0]) - 16.0f;
    *y = countY - (!title ? 40.0f : marker ? 144.0f : cost3 ? 76.0f : 110.0f);
    for (const int32_t holder : kCreditHolders)
        if (holder == item) *x -= static_cast<float>(kSampleCreditGlyphSize) + 4.0f;
}

// A digit tile: the glyph in white, outlined, on the digit's own colour (the
// display draws the glyphs white, so their colour is the picture's).
ToolLabel CreditGlyph(const char* text, const uint8_t* rgb) {
    const uint32_t argb = 0xFF000000u | uint32_t(rgb[0]) << 16 | uint32_t(rgb[1]) << 8 | rgb[2];
    ToolLabel label = ToolSampleLabel(text, kSampleCreditGlyphSize, kSampleCreditGlyphSize, argb);
    label.face = ToolFontFace::SansBold;
    if (rgb[0] + rgb[1] + rgb[2] > 600) {  // the bar's white tile: a dark stroke
        label.textColor = 0xFF000000u;
        label.outline = false;
    }
    return label;
}

// The credit display's pictures; the count's glyphs (digits 0-9 at items
// 12-21, the bar at 22) still at the origin, where the display places them.
bool Bank167(ToolBankWriter* bank, bool textures, bool vga) {
    constexpr int32_t kFirstGlyph = 12, kLastGlyph = 22;
    const int32_t size = kSampleCreditGlyphSize;
    ToolTextAtlas atlas;
    const int32_t plain = AddPlainCell(&atlas);
    for (int32_t item = 0; item < 80; ++item) {
        if (item >= kFirstGlyph && item <= kLastGlyph) {
            const int32_t digit = item - kFirstGlyph;
            const char text[2] = {digit < 10 ? static_cast<char>('0' + digit) : '/', 0};
            const int32_t cell =
                atlas.Add(CreditGlyph(text, digit < 10 ? kSampleCreditDigitRgb[digit] : kSampleCreditBarRgb));
            bank->Add(0, TOOL_DBLK_BANK_TAG,
                      ToolAtlasQuadScene(0.0f, 0.0f, size, size, cell, 1, kSampleCreditFrames, 0xFFFFFFFFu, 0.0f));
            continue;
        }
        const uint32_t colour = ToolRgba(ToolSampleQuadRed(item), kSampleQuadGreen, kSampleQuadBlue, 255);
        float x = 0.0f, y = 0.0f;
        if (item >= 3 && item <= 11) {
            // The title's digits 1-9, drawn at their holders: at the origin.
            const char text[2] = {static_cast<char>('0' + item - 2), 0};
            const uint8_t rgb[3] = {ToolSampleQuadRed(item), kSampleQuadGreen, kSampleQuadBlue};
            const int32_t cell = atlas.Add(CreditGlyph(text, rgb));
            bank->Add(0, TOOL_DBLK_BANK_TAG, ToolAtlasQuadScene(0.0f, 0.0f, size, size, cell, 1, kSampleCreditFrames));
            continue;
        }
        const CreditWords* words = nullptr;
        for (const CreditWords& w : kCreditWords)
            if (w.item == item) words = &w;
        CreditPlace(item, vga, &x, &y);
        if (!words) {
            // A holder: a plain quad, hidden under its digit, standing still
            // beside its messages.
            bank->Add(0, TOOL_DBLK_BANK_TAG,
                      ToolAtlasQuadScene(x, y, size, size, plain, 1, kSampleCreditFrames, colour, 0.0f));
            continue;
        }
        // The labels keep the numbered quads' colour as their ground; the
        // messages are white on dark blue.
        const bool label = item <= 2;
        const int32_t w = label ? 120 : kCreditMessageSize[0], h = label ? size : kCreditMessageSize[1];
        const uint32_t ground = label ? ToolArgbOf(colour) : 0xFF102060u;
        const int32_t cell = atlas.Add(ToolSampleLabel(words->text, w, h, ground));
        bank->Add(0, TOOL_DBLK_BANK_TAG,
                  ToolAtlasQuadScene(x, y, w, h, cell, 1, kSampleCreditFrames, 0xFFFFFFFFu, 0.0f));
    }
    ToolAddAtlasList(bank, atlas, "credit");
    ToolAddAtlasImage(bank, atlas, textures);
    return true;
}

// The guide's morph model; models and morphs need the graphics system, so
// without it three plain entries hold their places.
bool Bank192(ToolBankWriter* bank, bool textures) {
    if (!textures) {
        for (int32_t entry = 0; entry < 3; ++entry) bank->Add(0, TOOL_DBLK_BANK_TAG, {0, 0, 0, 0});
        return true;
    }
    bank->Add(0, "HMDL", XggldWriteModelFile(XggldMakeBoxFigure()));
    XggldMotionWriter morph;
    morph.SetFlags(XGGLD_MOTION_MORPH | XGGLD_PLAY_CLAMP);
    morph.SetRange(0.0f, kSampleExplanationMorphFrames);
    morph.AddChannel(0x1000000, XGGLD_INTERP_LINEAR | XGGLD_PLAY_CLAMP, 0, 0.0f, kSampleExplanationMorphFrames, 0.0f,
                     kSampleExplanationMorphFrames,
                     std::vector<XggldKeyF1>{{0.0f, 0.0f}, {kSampleExplanationMorphFrames, 1.0f}});
    bank->Add(0, "HMMT", XggldWriteMorphMotionFile(morph));
    XggldMorphTargetWriter targets(1);
    std::vector<uint8_t> positions(8 * 12);
    for (int i = 0; i < 8; ++i) {
        const float p[3] = {(i & 1) ? 0.75f : -0.75f, (i & 2) ? 0.75f : -0.75f, (i & 4) ? 0.75f : -0.75f};
        std::memcpy(&positions[size_t(12 * i)], p, 12);
    }
    targets.SetList(targets.AddTarget(), 0, XGGLD_VF_POSITION, 8, {{XGGLD_VF_POSITION, 3, 0x1406, 0, {0}}}, positions);
    bank->Add(0, "HMRT", XggldWriteMorphTargetFile(targets));
    return true;
}

}  // namespace

bool ToolIsSampleAttractBank(int32_t id) {
    return id == 90 || id == 91 || id == 92 || id == 167 || id == 168 || id == 189 || id == 192 || id == 201 ||
           id == 428 || id == 429;
}

bool ToolSampleAttractBank(int32_t id, ToolBankWriter* bank, bool textures) {
    switch (id) {
        case 90:
        case 91:  // the 4:3 screen's variant
            return Bank90(bank, textures, id == 91);
        case 92:
            return Bank92(bank, textures);
        case 167:
        case 168:  // the 4:3 screen's variant
            return Bank167(bank, textures, id == 168);
        case 189:
            return Bank189(bank, textures);
        case 192:
            return Bank192(bank, textures);
        case 201:
            return Bank201(bank, textures);
        case 428:
        case 429:
            return RankingBank(bank, textures, id == 429);
        default:
            return false;
    }
}
