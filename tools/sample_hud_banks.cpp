#include "tools/sample_banks.h"
#include "tools/sample_hud_banks.h"

#include <set>

#include "tools/bank_writer.h"
#include "tools/dds_writer.h"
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

std::vector<uint8_t> Scene487(int32_t item) {
    static const std::set<int32_t> kLife = {2, 4, 30, 31, 32, 33, 35, 36, 37};
    static const std::set<int32_t> kBullets = {15, 79, 80, 81, 82};
    if (kLife.count(item)) return QuadScene(kSampleLifeBar[0], kSampleLifeBar[1], kLifeGreen, 1, 100, true);
    if (kBullets.count(item))
        return QuadScene(kSampleBulletIcon[0], kSampleBulletIcon[1], kBulletGold, 1, kSampleBulletFrames, false);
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
    for (int32_t item = 0; item <= 123; ++item) {
        if (IsScene487(item) && markLengths)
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
