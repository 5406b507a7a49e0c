#include "tools/sample_banks.h"
#include "tools/sample_hud_banks.h"

#include <cmath>
#include <set>

#include "tools/bank_writer.h"
#include "tools/dds_writer.h"
#include "tools/sample_text_scenes.h"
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
    ToolScneScene scene;
    ToolScneLayer layer;
    ToolScnePart part;
    part.id = 1;
    part.cellId = 10;
    layer.parts = {part};
    ToolScneCell cell;
    cell.id = 10;
    cell.width = w;
    cell.height = h;
    for (uint32_t& corner : cell.corners) corner = color;
    layer.cells = {cell};
    scene.layers.push_back(layer);
    for (int32_t a = 0; a < animations; ++a) {
        ToolScneAnimation animation;
        animation.length = length;
        if (shrink) {
            ToolScneTrack track;
            track.partId = 1;
            track.curves[3].keys = {ToolScneFloatKey(0, 1.0f), ToolScneFloatKey(length, 0.0f)};
            animation.tracks.push_back(track);
        }
        scene.animations.push_back(animation);
    }
    return ToolWriteScne(scene);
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

std::vector<uint8_t> Scene487(int32_t item) {
    static const std::set<int32_t> kLife = {2, 4, 30, 31, 32, 33, 35, 36, 37};
    static const std::set<int32_t> kBullets = {15, 79, 80, 81, 82};
    if (kLife.count(item)) return QuadScene(kSampleLifeBar[0], kSampleLifeBar[1], kLifeGreen, 1, 100, true);
    if (kBullets.count(item))
        return QuadScene(kSampleBulletIcon[0], kSampleBulletIcon[1], kBulletGold, 1, kSampleBulletFrames, false);
    if (const int32_t sight = SightIndex(item); sight >= 0) return SightScene(sight);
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

}  // namespace

bool ToolIsSampleHudBank(int32_t id) { return id == 487 || id == 211; }

std::vector<uint8_t> ToolSampleHudScene(int32_t item) { return Scene487(item); }

bool ToolSampleHudBank(int32_t id, ToolBankWriter* bank, bool textures, bool markLengths) {
    auto length = [markLengths](int32_t item, int32_t frames) {
        return markLengths ? kSampleHudMarkBase + item : frames;
    };
    if (id == 211) {
        for (int32_t item = 0; item <= 40; ++item) {
            if (item == kSampleMissionDigitScene)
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
        if (item == 114 && !markLengths)
            ToolAddAtlasList(bank, sight, "sight");
        else if (item == 121 && !markLengths)
            ToolAddAtlasImage(bank, sight, textures);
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
