#include "tools/sample_hud_banks.h"

#include <cmath>
#include <iterator>
#include <set>
#include <string>

#include "tools/bank_writer.h"
#include "tools/dds_writer.h"
#include "tools/sample_text_scenes.h"
#include "tools/sample_select_banks.h"
#include "tools/scne_writer.h"

namespace {

constexpr uint32_t kWhite = ToolRgba(kSampleHudRgb[0], kSampleHudRgb[1], kSampleHudRgb[2], 255);
constexpr uint32_t kLifeGreen = ToolRgba(kSampleLifeRgb[0], kSampleLifeRgb[1], kSampleLifeRgb[2], 255);
constexpr uint32_t kBulletGold = ToolRgba(240, 200, 40, 255);
constexpr uint32_t kDamageRed = ToolRgba(220, 40, 40, 255);

// One quad of w x h at the scene's origin in the colour, with `animations`
// animations of `length` frames; with `shrink` the quad's x scale runs from
// 1 at frame 0 to 0 at the end of each animation.
std::vector<uint8_t> QuadScene(int32_t w, int32_t h, uint32_t color, int32_t animations, int32_t length, bool shrink) {
    ToolQuadMotion motion;
    motion.shrink = shrink;
    return ToolQuadScene(0.0f, 0.0f, w, h, 0, color, ToolLengths(animations, length), motion);
}

// The sight's pictures (list 114, image 121): the crosshair (74), the two
// zoom brackets that turn about it (87), the ready markers (85, 11) and the
// cursor dot (12), each centred on its scene's origin, white strokes with a
// dark rim so that they read on dark and on light ground.
constexpr int32_t kSightScenes[5] = {74, 87, 85, 12, 11};
constexpr int32_t kSightSizes[5] = {64, 96, 40, 12, 40};

// One sight picture of size x size: `inside(dx, dy)` (from the centre, in
// pixels) says whether a texel is stroke; the rim is every texel within 1.5
// texels of a stroke.
template <typename Inside>
std::vector<uint32_t> SightPicture(int32_t size, Inside inside) {
    std::vector<uint8_t> stroke(static_cast<size_t>(size * size), 0);
    const float c = static_cast<float>(size) / 2.0f;
    for (int32_t y = 0; y < size; ++y)
        for (int32_t x = 0; x < size; ++x)
            stroke[static_cast<size_t>(y * size + x)] =
                inside(static_cast<float>(x) + 0.5f - c, static_cast<float>(y) + 0.5f - c) ? 1 : 0;
    std::vector<uint32_t> argb(stroke.size(), 0u);
    for (int32_t y = 0; y < size; ++y)
        for (int32_t x = 0; x < size; ++x) {
            if (stroke[static_cast<size_t>(y * size + x)]) {
                argb[static_cast<size_t>(y * size + x)] = 0xFFFFFFFFu;
                continue;
            }
            bool near = false;
            for (int32_t dy = -2; dy <= 2 && !near; ++dy)
                for (int32_t dx = -2; dx <= 2 && !near; ++dx) {
                    const int32_t nx = x + dx, ny = y + dy;
                    near = dx * dx + dy * dy <= 2 && nx >= 0 && ny >= 0 && nx < size && ny < size &&
                           stroke[static_cast<size_t>(ny * size + nx)];
                }
            if (near) argb[static_cast<size_t>(y * size + x)] = 0xFF000000u;
        }
    return argb;
}

std::vector<uint32_t> SightArt(int32_t index) {
    const int32_t size = kSightSizes[index];
    const auto ring = [](float dx, float dy, float r, float width) {
        const float d = std::sqrt(dx * dx + dy * dy);
        return d >= r - width / 2 && d <= r + width / 2;
    };
    switch (index) {
        case 0:  // a ring and four ticks pointing in, open at the centre
            return SightPicture(size, [&](float dx, float dy) {
                const bool tick = (std::fabs(dx) <= 1.0f && std::fabs(dy) >= 8.0f && std::fabs(dy) <= 28.0f) ||
                                  (std::fabs(dy) <= 1.0f && std::fabs(dx) >= 8.0f && std::fabs(dx) <= 28.0f);
                return tick || ring(dx, dy, 20.0f, 2.0f);
            });
        case 1:  // four corner brackets
            return SightPicture(size, [&](float dx, float dy) {
                const float ax = std::fabs(dx), ay = std::fabs(dy);
                return (ax >= 36.0f && ax <= 44.0f && ay >= 42.0f && ay <= 44.0f) ||
                       (ay >= 36.0f && ay <= 44.0f && ax >= 42.0f && ax <= 44.0f);
            });
        case 3:  // the dot
            return SightPicture(size, [&](float dx, float dy) { return dx * dx + dy * dy <= 9.0f; });
        default:  // a thin inner ring
            return SightPicture(size, [&](float dx, float dy) { return ring(dx, dy, 15.0f, 1.5f); });
    }
}

int32_t SightIndex(int32_t item) {
    for (int32_t i = 0; i < 5; ++i)
        if (kSightScenes[i] == item) return i;
    return -1;
}

// A sight scene: its picture centred on the node (the part placed half the
// picture up and left), two animations of kSampleHudFrames frames.
std::vector<uint8_t> SightScene(int32_t index) {
    const int32_t size = kSightSizes[index];
    const float corner = -static_cast<float>(size) / 2.0f;
    return ToolAtlasQuadScene(corner, corner, size, size, index, 2, kSampleHudFrames);
}

ToolTextAtlas SightAtlas() {
    ToolTextAtlas atlas(256);
    for (int32_t i = 0; i < 5; ++i) atlas.AddPixels(kSightSizes[i], kSightSizes[i], SightArt(i));
    return atlas;
}

// Words of bank 487's pictures, by scene item: the texture list they show
// (its image the same atlas), where the picture stands in its scene, and
// its colours (0xAARRGGBB). Banners are drawn at the screen's origin, so
// their scenes place them; the guides and the reload prompt sit around their
// placements.
struct HudWords {
    int32_t item, list;
    const char* text;
    float x, y;
    int32_t w, h;
    uint32_t ground, ink;
    int32_t maxText;
};
constexpr uint32_t kInk = 0xFF000000u, kPaper = 0xFFFFFFFFu, kClear = 0u;
// The end-of-bout banners: a white strip across the top, words in its middle.
#define HUD_END_BANNER(item, list, text) \
    { item, list, text, 0.0f, 0.0f, 1280, 96, kPaper, kInk, 64 }
constexpr HudWords kHudWords[] = {
    {1, 110, "HURRY UP!", 440.0f, 120.0f, 400, 64, 0xFFFFD000u, kInk, 0},  // ten seconds left
    {9, 115, "RELOAD!", -120.0f, 40.0f, 240, 48, kClear, 0xFFFF4040u, 0},  // no bullets
    {10, 115, "ROUND", 440.0f, 250.0f, 400, 80, kClear, kPaper, 0},        // the bout message
    {0, 115, "1", 440.0f, 330.0f, 400, 80, kClear, kPaper, 0},             // its numbers
    {3, 115, "2", 440.0f, 330.0f, 400, 80, kClear, kPaper, 0},
    {5, 115, "3", 440.0f, 330.0f, 400, 80, kClear, kPaper, 0},
    {6, 115, "4", 440.0f, 330.0f, 400, 80, kClear, kPaper, 0},
    {7, 115, "5", 440.0f, 330.0f, 400, 80, kClear, kPaper, 0},
    {8, 115, "6", 440.0f, 330.0f, 400, 80, kClear, kPaper, 0},
    {20, 115, "FINAL", 440.0f, 330.0f, 400, 80, kClear, 0xFFFFD000u, 0},
    // The operation guides stand round their placements near the screen's
    // edges: the arrows 85 in from the side on a 640 x 480 screen, the
    // "no cover" marker 40 from the left and 50 from the right (the HUD puts
    // it there for both sides), so each fits inside on both screen sizes.
    {29, 115, "< LEFT PEDAL", -80.0f, -20.0f, 160, 40, 0xC0000000u, kPaper, 0},   // to the previous cover
    {57, 115, "RIGHT PEDAL >", -80.0f, -20.0f, 160, 40, 0xC0000000u, kPaper, 0},  // to the next cover
    {38, 115, "NO\nCOVER", -36.0f, -24.0f, 82, 48, 0xC0800000u, kPaper, 0},       // no cover that way
    {76, 112, "GET UP!", 540.0f, 600.0f, 200, 40, 0xC0800000u, kPaper, 0},        // damaged or down
    {77, 112, "PEDAL: HIDE", 540.0f, 600.0f, 200, 40, 0xC0000000u, kPaper, 0},    // the fighter's own guide
    {41, 111, "ZOOM", 1100.0f, 700.0f, 140, 40, 0xC0004080u, kPaper, 0},          // the fighter's state
    {42, 111, "HURT", 1100.0f, 700.0f, 140, 40, 0xC0800000u, kPaper, 0},
    {56, 111, "READY  GO!", 340.0f, 300.0f, 600, 120, kClear, 0xFFFFD000u, 0},  // the bout starts
    {23, 111, "HIT", 490.0f, 200.0f, 300, 56, kClear, 0xFFFF8000u, 0},          // the opponent is hit
    {24, 111, "HIT", 490.0f, 200.0f, 300, 56, kClear, 0xFFFF8000u, 0},
    {16, 111, "CRITICAL!", 490.0f, 200.0f, 300, 56, kClear, 0xFFFF4040u, 0},
    {27, 111, "COUNTER!", 490.0f, 400.0f, 300, 56, kClear, 0xFFFF4040u, 0},  // placed 220 up
    {18, 111, "DOWN", 490.0f, 200.0f, 300, 56, kClear, 0xFFFF4040u, 0},
    {21, 111, "VANISH", 490.0f, 260.0f, 300, 56, kClear, 0xFF80C0FFu, 0},
    HUD_END_BANNER(22, 111, "GAME OVER"),
    HUD_END_BANNER(28, 111, "ROUND OVER"),
    HUD_END_BANNER(84, 111, "TIME UP"),
    HUD_END_BANNER(92, 116, "YOU LOSE"),
    HUD_END_BANNER(93, 116, "YOU WIN"),
    HUD_END_BANNER(19, 116, "DRAW"),
    // The side plates beside the life gauges: this cabinet's player on the
    // left; the other cabinet's stands at 1105, where a cabinet 1 moves
    // them the other way round.
    {39, 115, "1P", 0.0f, 0.0f, 64, 32, 0xE0003890u, kPaper, 0},
    {40, 115, "2P", 1105.0f, 0.0f, 64, 32, 0xE0902000u, kPaper, 0},
    {17, 115, "WIN", 0.0f, 0.0f, 48, 32, 0xFFFFD000u, kInk, 0},  // a bout won, by the side's gauge
};
#undef HUD_END_BANNER
// The combo counter (26): animation 0 its word, animation 1 at frame n the
// count n.
constexpr int32_t kComboScene = 26;
constexpr int32_t kComboMax = 60;
// The stage timer, below the life gauges and the end banners: its main
// scene (83) at frame f shows 100 - f seconds;
// digit scene 43 + k the last seconds' k.
constexpr float kTimerPlace[2] = {576.0f, 100.0f};
constexpr int32_t kTimerSize[2] = {128, 56};

// The portraits (scenes 94-109, by the display index of the character the
// HUD shows): a panel of kSampleHudQuad with the character's name. The
// opponent's plate mirrors most portraits, so the name is cut into columns
// one texel wide, each a quad of its own: a column sampled at its texel's
// centre is the same picture mirrored or not, and the name reads on both
// sides.
constexpr int32_t kPortraitFirst = 94, kPortraitLast = 109;
constexpr int32_t kNameBox[2] = {58, 24};  // the name's box, centred on the panel

std::string PortraitName(int32_t item) {
    // Display index by scene, both sides' tables; the index names a
    // character type (the inverse of the HUD's type-to-index table).
    switch (item) {
        case 94:
        case 95:
            return ToolSampleCharacterName(0);
        case 96:
            return ToolSampleCharacterName(1);
        case 97:
            return ToolSampleCharacterName(2);
        case 98:
            return ToolSampleCharacterName(3);
        case 99:
            return ToolSampleCharacterName(4);
        case 100:
        case 101:
            return ToolSampleCharacterName(5);
        case 102:
        case 103:
            return ToolSampleCharacterName(6);
        case 107:
        case 108:
            return ToolSampleCharacterName(7);
        case 109:
            return ToolSampleCharacterName(8);
        case 104:
            return "ZP10";
        case 105:
        case 106:
            return "BOSS";
        default:
            return "";
    }
}

// The label of a word picture, outlined unless it has a ground of its own;
// large pictures keep a smaller label, stretched (ToolPanelScale).
ToolLabel HudLabel(const HudWords& w) {
    const int32_t s = ToolPanelScale(w.w, w.h);
    ToolLabel label = ToolSampleLabel(w.text, w.w / s, w.h / s, w.ground, w.ink);
    label.outline = (w.ground >> 24) < 0xFF;
    label.maxTextHeight = w.maxText / s;
    return label;
}

// The atlases of 487's texture lists, each opening with a plain white cell
// for the plain pictures, and the cell of every word picture.
struct HudAtlases {
    std::vector<std::pair<int32_t, ToolTextAtlas>> lists;
    std::vector<std::pair<int32_t, int32_t>> cellOf;  // item, cell
    std::vector<int32_t> timerCells, digitCells, comboCells;
    int32_t comboWord = 0;
    int32_t portraitGround = 0;
    std::vector<std::pair<std::string, std::vector<int32_t>>> nameColumns;  // name, its column cells

    const std::vector<int32_t>* ColumnsOf(const std::string& name) const {
        for (const auto& [n, columns] : nameColumns)
            if (n == name) return &columns;
        return nullptr;
    }

    ToolTextAtlas& Of(int32_t list) {
        for (auto& [id, atlas] : lists)
            if (id == list) return atlas;
        lists.emplace_back(list, ToolTextAtlas());
        lists.back().second.AddPixels(4, 4, std::vector<uint32_t>(16, 0xFFFFFFFFu));
        return lists.back().second;
    }
    int32_t Cell(int32_t item) const {
        for (const auto& [i, cell] : cellOf)
            if (i == item) return cell;
        return -1;
    }
};

const HudAtlases& TheHudAtlases() {
    static const HudAtlases atlases = [] {
        HudAtlases a;
        for (const int32_t list : {110, 111, 112, 115, 116}) a.Of(list);
        for (const HudWords& w : kHudWords) a.cellOf.emplace_back(w.item, a.Of(w.list).Add(HudLabel(w)));
        ToolTextAtlas& timer = a.Of(115);
        for (int32_t n = 100; n >= 0; --n) {
            ToolLabel label = ToolSampleLabel(std::to_string(n), kTimerSize[0] / 2, kTimerSize[1] / 2, 0xA0000000u);
            label.face = ToolFontFace::MonoBold;
            a.timerCells.push_back(timer.Add(label));
        }
        for (int32_t k = 0; k < 10; ++k) {
            ToolLabel label =
                ToolSampleLabel(std::to_string(k), kTimerSize[0] / 2, kTimerSize[1] / 2, 0xA0800000u, 0xFFFFD000u);
            label.face = ToolFontFace::MonoBold;
            a.digitCells.push_back(timer.Add(label));
        }
        ToolTextAtlas& banners = a.Of(111);
        // Smaller labels, stretched: sixty counts stay in a small image.
        const int32_t s = ToolPanelScale(300, 56);
        a.comboWord = banners.Add(ToolSampleLabel("COMBO", 300 / s, 56 / s, 0, 0xFFFF8000u));
        for (int32_t n = 0; n <= kComboMax; ++n)
            a.comboCells.push_back(
                banners.Add(ToolSampleLabel(std::to_string(n) + " HITS", 300 / s, 56 / s, 0, 0xFFFF8000u)));
        ToolTextAtlas& plates = a.Of(115);
        ToolLabel ground = ToolSampleLabel("", kSampleHudQuad[0], kSampleHudQuad[1], 0xE0182848u);
        ground.frame = 2;
        ground.frameColor = 0xFFC0D0E0u;
        a.portraitGround = plates.Add(ground);
        for (int32_t item = kPortraitFirst; item <= kPortraitLast; ++item) {
            const std::string name = PortraitName(item);
            if (name.empty() || a.ColumnsOf(name)) continue;
            const std::vector<uint32_t> image = ToolLabelImage(ToolSampleLabel(name, kNameBox[0], kNameBox[1], 0));
            std::vector<int32_t> columns;
            for (int32_t x = 0; x < kNameBox[0]; ++x) {
                std::vector<uint32_t> column(static_cast<size_t>(kNameBox[1]));
                for (int32_t y = 0; y < kNameBox[1]; ++y)
                    column[static_cast<size_t>(y)] = image[static_cast<size_t>(y * kNameBox[0] + x)];
                columns.push_back(plates.AddPixels(1, kNameBox[1], column));
            }
            a.nameColumns.emplace_back(name, std::move(columns));
        }
        return a;
    }();
    return atlases;
}

// A portrait: the panel's ground (part 1) and the name's columns (parts 2
// on), two still animations of kSampleHudFrames frames.
std::vector<uint8_t> PortraitScene(int32_t item) {
    const HudAtlases& a = TheHudAtlases();
    const std::vector<int32_t>* columns = a.ColumnsOf(PortraitName(item));
    if (!columns) return {};
    ToolScneScene scene;
    ToolScneLayer layer;
    auto add = [&layer](float x, float y, int32_t w, int32_t h, int32_t uvCell) {
        const int32_t index = static_cast<int32_t>(layer.parts.size());
        if (index > 0) layer.parts.back().nextSibling = index;
        ToolScnePart part;
        part.id = index + 1;
        part.x = x;
        part.y = y;
        part.cellId = 100 + index;
        layer.parts.push_back(part);
        ToolScneCell cell;
        cell.id = 100 + index;
        cell.width = w;
        cell.height = h;
        cell.uvCellIndex = uvCell;
        layer.cells.push_back(cell);
    };
    add(0.0f, 0.0f, kSampleHudQuad[0], kSampleHudQuad[1], a.portraitGround);
    const float left = static_cast<float>(kSampleHudQuad[0] - kNameBox[0]) / 2.0f;
    const float top = static_cast<float>(kSampleHudQuad[1] - kNameBox[1]) / 2.0f;
    for (size_t x = 0; x < columns->size(); ++x)
        add(left + static_cast<float>(x), top, 1, kNameBox[1], (*columns)[x]);
    scene.layers.push_back(layer);
    for (int32_t n = 0; n < 2; ++n) {
        ToolScneAnimation animation;
        animation.length = kSampleHudFrames;
        scene.animations.push_back(animation);
    }
    return ToolWriteScne(scene);
}

// The word picture of an item, or an empty vector when it has none.
std::vector<uint8_t> WordScene487(int32_t item) {
    const HudAtlases& a = TheHudAtlases();
    if (item == 83) {
        // Frames 0 to 100 show 100 down to 0; later frames hold at 0.
        ToolPatternAnimation count{kSampleTimerFrames, a.timerCells};
        return ToolAtlasPatternScene(kTimerPlace[0], kTimerPlace[1], kTimerSize[0], kTimerSize[1], {count});
    }
    if (item >= 43 && item <= 52) {
        ToolPatternAnimation digit{kSampleDigitFrames, {a.digitCells[static_cast<size_t>(item - 43)]}};
        return ToolAtlasPatternScene(kTimerPlace[0], kTimerPlace[1], kTimerSize[0], kTimerSize[1], {digit});
    }
    if (item >= kPortraitFirst && item <= kPortraitLast) return PortraitScene(item);
    if (item == kComboScene) {
        ToolPatternAnimation word{kSampleHudFrames, {a.comboWord}};
        ToolPatternAnimation count{kSampleHudFrames, a.comboCells};
        return ToolAtlasPatternScene(490.0f, 260.0f, 300, 56, {word, count});
    }
    const int32_t cell = a.Cell(item);
    if (cell < 0) return {};
    for (const HudWords& w : kHudWords)
        if (w.item == item) return ToolAtlasQuadScene(w.x, w.y, w.w, w.h, cell, 2, kSampleHudFrames);
    return {};
}

std::vector<uint8_t> Scene487(int32_t item) {
    static const std::set<int32_t> kLife = {2, 4, 30, 31, 32, 33, 35, 36, 37};
    static const std::set<int32_t> kBullets = {15, 79, 80, 81, 82};
    if (kLife.count(item)) return QuadScene(kSampleLifeBar[0], kSampleLifeBar[1], kLifeGreen, 1, 100, true);
    if (kBullets.count(item))
        return QuadScene(kSampleBulletIcon[0], kSampleBulletIcon[1], kBulletGold, 1, kSampleBulletFrames, false);
    if (const int32_t sight = SightIndex(item); sight >= 0) return SightScene(sight);
    if (std::vector<uint8_t> words = WordScene487(item); !words.empty()) return words;
    if (item == 83) return QuadScene(kSampleHudQuad[0], kSampleHudQuad[1], kWhite, 1, kSampleTimerFrames, false);
    if (item >= 43 && item <= 52)
        return QuadScene(kSampleHudQuad[0], kSampleHudQuad[1], kWhite, 1, kSampleDigitFrames, false);
    return QuadScene(kSampleHudQuad[0], kSampleHudQuad[1], kWhite, 2, kSampleHudFrames, false);
}

bool IsScene487(int32_t item) {
    return item <= 12 || (item >= 15 && item <= 24) || (item >= 26 && item <= 33) || (item >= 35 && item <= 52) ||
           item == 56 || item == 57 || item == 74 || item == 76 || item == 77 || (item >= 79 && item <= 85) ||
           item == 87 || (item >= 92 && item <= 109);
}

bool IsScene211(int32_t item) {
    return (item >= 1 && item <= 7) || item == 10 || item == 15 || item == 16 || item == 20 ||
           (item >= 22 && item <= 26);
}

// Words of bank 211's pictures: the mission strings, the mission banner
// and guide, the mission counter's labels and arrows; its digit scene at
// frame n shows n.
constexpr HudWords kMissionWords[] = {
    {23, 32, "MISSION COMPLETE", 240.0f, 300.0f, 800, 96, kClear, 0xFFFFD000u, 0},  // string kinds 0 and 1
    {4, 32, "MISSION FAILED", 240.0f, 300.0f, 800, 96, kClear, 0xFFFF4040u, 0},
    {1, 27, "MISSION CLEAR", 240.0f, 300.0f, 800, 96, kClear, 0xFFFFD000u, 0},  // kinds 2 and 3
    {20, 27, "MISSION FAILED", 240.0f, 300.0f, 800, 96, kClear, 0xFFFF4040u, 0},
    {2, 28, "MISSION", 440.0f, 96.0f, 400, 48, 0xC0000000u, 0xFFFFD000u, 0},       // the mission banner
    {6, 28, "SHOOT THE TARGET", 440.0f, 600.0f, 400, 48, 0xC0000000u, kPaper, 0},  // the gimmicks' guide
    // The mission counter stands at the screen's origin, so its pictures
    // carry their place: under the opponent's plate, its labels over a
    // frame that holds the two numbers (kMissionCounter).
    {15, 31, "MISSION", 1070.0f, 160.0f, 170, 32, 0xC0000000u, kPaper, 0},  // the counter's labels
    {5, 31, "MISSION", 1070.0f, 160.0f, 170, 32, 0xC0000000u, kPaper, 0},
    {16, 31, "MISSION", 1070.0f, 160.0f, 170, 32, 0xC0000000u, kPaper, 0},
    {3, 31, "MISSION", 1070.0f, 160.0f, 170, 32, 0xC0000000u, kPaper, 0},
    {22, 31, "/", 1070.0f, 192.0f, 170, 48, 0xC0102030u, kPaper, 0},  // the frame, a slash between the numbers
    {26, 33, ">>", 0.0f, 0.0f, 64, 32, kClear, 0xFFFFD000u, 0},  // the arrows: right, left
    {25, 33, "<<", 0.0f, 0.0f, 64, 32, kClear, 0xFFFFD000u, 0},
};
constexpr int32_t kMissionDigitSize[2] = {28, 40};
// Where the counter's digit scene puts a digit whose sprite stands at the
// origin: the left number's ones there, its tens 31 to the left, the right
// number 60 and 91 to the right (the counter's own spacing).
constexpr float kMissionCounter[2] = {1110.0f, 196.0f};

// The mission point gauge's icons (list 30), 60 pixels apart: a slot for
// every point the stage can give (scene 10, a dark tile with a star's
// outline) and a gold star over it for every point held (scene 7).
constexpr int32_t kGaugeIcon[2] = {48, 40};
constexpr int32_t kGaugePointScene = 7, kGaugeSlotScene = 10;

// Whether (px, py) lies inside a five-pointed star of outer radius r
// centred on the origin, point up (crossings of a ray to the right).
bool InStar(float px, float py, float r) {
    float vx[10], vy[10];
    for (int32_t i = 0; i < 10; ++i) {
        const float angle = -1.5707964f + static_cast<float>(i) * 0.62831855f;
        const float radius = (i % 2) ? r * 0.42f : r;
        vx[i] = radius * std::cos(angle);
        vy[i] = radius * std::sin(angle);
    }
    bool inside = false;
    for (int32_t i = 0, j = 9; i < 10; j = i++)
        if ((vy[i] > py) != (vy[j] > py) && px < (vx[j] - vx[i]) * (py - vy[i]) / (vy[j] - vy[i]) + vx[i])
            inside = !inside;
    return inside;
}

std::vector<uint32_t> GaugeIcon(bool point) {
    const int32_t w = kGaugeIcon[0], h = kGaugeIcon[1];
    const float r = static_cast<float>(h) / 2.0f - 2.0f;
    std::vector<uint32_t> argb(static_cast<size_t>(w * h), 0u);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            const float px = static_cast<float>(x) + 0.5f - static_cast<float>(w) / 2.0f;
            const float py = static_cast<float>(y) + 0.5f - static_cast<float>(h) / 2.0f + 1.0f;
            uint32_t& out = argb[static_cast<size_t>(y * w + x)];
            if (point) {
                if (InStar(px, py, r - 1.5f))
                    out = 0xFFFFD000u;
                else if (InStar(px, py, r))
                    out = 0xFF603000u;
                continue;
            }
            const bool rim = x < 2 || y < 2 || x >= w - 2 || y >= h - 2;
            out = rim ? 0xFF8090A0u : 0xA0101820u;
            if (InStar(px, py, r) && !InStar(px, py, r - 2.5f)) out = 0xFFA0A8B0u;
        }
    return argb;
}

struct MissionAtlases {
    std::vector<std::pair<int32_t, ToolTextAtlas>> lists;  // 27-33
    std::vector<std::pair<int32_t, int32_t>> cellOf;
    std::vector<int32_t> digitCells;
    int32_t pointCell = 0, slotCell = 0;

    ToolTextAtlas& Of(int32_t list) {
        for (auto& [id, atlas] : lists)
            if (id == list) return atlas;
        lists.emplace_back(list, ToolTextAtlas(512));
        lists.back().second.AddPixels(4, 4, std::vector<uint32_t>(16, 0xFFFFFFFFu));
        return lists.back().second;
    }
};

const MissionAtlases& TheMissionAtlases() {
    static const MissionAtlases atlases = [] {
        MissionAtlases a;
        for (int32_t list = 27; list <= 33; ++list) a.Of(list);
        for (const HudWords& w : kMissionWords) a.cellOf.emplace_back(w.item, a.Of(w.list).Add(HudLabel(w)));
        for (int32_t n = 0; n < 10; ++n) {
            ToolLabel label = ToolSampleLabel(std::to_string(n), kMissionDigitSize[0], kMissionDigitSize[1], 0);
            label.face = ToolFontFace::MonoBold;
            a.digitCells.push_back(a.Of(31).Add(label));
        }
        a.pointCell = a.Of(30).AddPixels(kGaugeIcon[0], kGaugeIcon[1], GaugeIcon(true));
        a.slotCell = a.Of(30).AddPixels(kGaugeIcon[0], kGaugeIcon[1], GaugeIcon(false));
        return a;
    }();
    return atlases;
}

std::vector<uint8_t> WordScene211(int32_t item) {
    const MissionAtlases& a = TheMissionAtlases();
    if (item == kSampleMissionDigitScene) {
        ToolPatternAnimation digits{kSampleDigitFrames, a.digitCells};
        return ToolAtlasPatternScene(kMissionCounter[0], kMissionCounter[1], kMissionDigitSize[0],
                                     kMissionDigitSize[1], {digits});
    }
    if (item == kGaugePointScene || item == kGaugeSlotScene)
        return ToolAtlasQuadScene(0.0f, 0.0f, kGaugeIcon[0], kGaugeIcon[1],
                                  item == kGaugePointScene ? a.pointCell : a.slotCell, 2, kSampleHudFrames);
    for (size_t i = 0; i < std::size(kMissionWords); ++i) {
        const HudWords& w = kMissionWords[i];
        if (w.item == item) return ToolAtlasQuadScene(w.x, w.y, w.w, w.h, a.cellOf[i].second, 2, kSampleHudFrames);
    }
    return {};
}

}  // namespace

bool ToolIsSampleHudBank(int32_t id) { return id == 487 || id == 211; }

std::vector<uint8_t> ToolSampleHudScene(int32_t item) { return Scene487(item); }

bool ToolSampleHudBank(int32_t id, ToolBankWriter* bank, bool textures, bool markLengths) {
    auto length = [markLengths](int32_t item, int32_t frames) {
        return markLengths ? kSampleHudMarkBase + item : frames;
    };
    if (id == 211) {
        for (int32_t item = 0; item <= 40; ++item) {
            const ToolTextAtlas* words = nullptr;
            const int32_t list = item >= 34 ? item - 7 : item;
            for (const auto& [listId, atlas] : TheMissionAtlases().lists)
                if (listId == list && !markLengths) words = &atlas;
            std::vector<uint8_t> wordScene = markLengths ? std::vector<uint8_t>{} : WordScene211(item);
            if (!wordScene.empty())
                bank->Add(0, TOOL_DBLK_BANK_TAG, wordScene);
            else if (words && item >= 27 && item <= 33)
                ToolAddAtlasList(bank, *words, "mission");
            else if (words && item >= 34)
                ToolAddAtlasImage(bank, *words, textures);
            else if (item == kSampleMissionDigitScene)
                bank->Add(
                    0, TOOL_DBLK_BANK_TAG,
                    QuadScene(kSampleHudQuad[0], kSampleHudQuad[1], kWhite, 1, length(item, kSampleDigitFrames), true));
            else if (IsScene211(item))
                bank->Add(
                    0, TOOL_DBLK_BANK_TAG,
                    QuadScene(kSampleHudQuad[0], kSampleHudQuad[1], kWhite, 2, length(item, kSampleHudFrames), false));
            else if (item == 0)
                bank->Add(0, TOOL_DBLK_BANK_TAG,
                          QuadScene(kSampleMiniBar[0] + 4, kSampleMiniBar[1] + 4, kWhite, 1, 100, false));
            else if (item == 17 || item == 18)
                bank->Add(0, TOOL_DBLK_BANK_TAG,
                          QuadScene(kSampleMiniBar[0], kSampleMiniBar[1], item == 17 ? kLifeGreen : kDamageRed, 1, 100,
                                    true));
            else if (item >= 27 && item <= 33)
                bank->Add(0, TOOL_DBLK_BANK_TAG, ToolSampleFlatTexc());
            else if (item >= 34)
                ToolSampleAddWhiteImage(bank, textures);
            else
                bank->AddEmpty(0);
        }
        return true;
    }
    if (id != 487) return false;
    const ToolTextAtlas sight = SightAtlas();
    for (int32_t item = 0; item <= 123; ++item) {
        // Lists 110-112, 115, 116 and their images 117-119, 122, 123 (and
        // 120, which shows list 115 too): the word atlases.
        const int32_t list = item == 120 ? 115 : item >= 117 ? item - 7 : item;
        const ToolTextAtlas* words = nullptr;
        for (const auto& [id, atlas] : TheHudAtlases().lists)
            if (id == list && !markLengths) words = &atlas;
        if (item == 114 && !markLengths)
            ToolAddAtlasList(bank, sight, "sight");
        else if (item == 121 && !markLengths)
            ToolAddAtlasImage(bank, sight, textures);
        else if (words && item >= 110 && item <= 116)
            ToolAddAtlasList(bank, *words, "hud");
        else if (words && item >= 117)
            ToolAddAtlasImage(bank, *words, textures);
        else if (IsScene487(item) && markLengths)
            bank->Add(0, TOOL_DBLK_BANK_TAG,
                      QuadScene(kSampleHudQuad[0], kSampleHudQuad[1], kWhite, 2, length(item, 0), false));
        else if (IsScene487(item))
            bank->Add(0, TOOL_DBLK_BANK_TAG, Scene487(item));
        else if ((item >= 110 && item <= 112) || (item >= 114 && item <= 116))
            bank->Add(0, TOOL_DBLK_BANK_TAG, ToolSampleFlatTexc());
        else if (item >= 117)
            ToolSampleAddWhiteImage(bank, textures);
        else
            bank->AddEmpty(0);
    }
    return true;
}
