#include "tools/sample_banks.h"
#include "tools/sample_screen_banks.h"

#include "tools/bank_writer.h"
#include "tools/dds_writer.h"
#include "tools/scne_writer.h"
#include "tools/sound_writers.h"
#include "tools/xgld_model_writer.h"
#include "tools/xgld_sample_model.h"

namespace {

constexpr uint32_t kWhite = ToolRgba(255, 255, 255, 255);

// One quad of w x h at (x, y) in the colour, one animation per length.
std::vector<uint8_t> QuadScene(float x, float y, int32_t w, int32_t h, uint32_t color,
                               const std::vector<int32_t>& lengths) {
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
    cell.width = w;
    cell.height = h;
    for (uint32_t& corner : cell.corners) corner = color;
    layer.cells = {cell};
    scene.layers.push_back(layer);
    for (int32_t length : lengths) {
        ToolScneAnimation animation;
        animation.length = length;
        // Constant position keys: the part's place is readable as a node.
        ToolScneTrack track;
        track.partId = 1;
        track.curves[0].keys = {ToolScneFloatKey(0, x)};
        track.curves[1].keys = {ToolScneFloatKey(0, y)};
        animation.tracks.push_back(track);
        scene.animations.push_back(animation);
    }
    return ToolWriteScne(scene);
}

// A small quad whose colour follows the item, so that screens differ.
std::vector<uint8_t> ItemScene(int32_t item, const std::vector<int32_t>& lengths) {
    const uint32_t color = ToolRgba(ToolSampleItemRed(item), ToolSampleItemGreen(item), ToolSampleItemBlue(item), 255);
    return QuadScene(static_cast<float>(ToolSampleItemX(item)), static_cast<float>(ToolSampleItemY(item)),
                     kSampleItemQuad[0], kSampleItemQuad[1], color, lengths);
}

void FillTo(ToolBankWriter* bank, int32_t index) {
    while (bank->GetEntryCount() < index) bank->AddEmpty(0);
}

void AddScene(ToolBankWriter* bank, const std::vector<uint8_t>& scene) { bank->Add(0, TOOL_DBLK_BANK_TAG, scene); }

// Scenes first..last of ItemScene with one animation of the length, then a
// list and an image.
void AddRange(ToolBankWriter* bank, int32_t first, int32_t last, int32_t length) {
    for (int32_t item = first; item <= last; ++item) {
        FillTo(bank, item);
        AddScene(bank, ItemScene(item, {length}));
    }
}

void AddListAndImage(ToolBankWriter* bank, int32_t list, int32_t image, bool textures) {
    FillTo(bank, list);
    bank->Add(0, TOOL_DBLK_BANK_TAG, ToolSampleFlatTexc());
    FillTo(bank, image);
    ToolSampleAddWhiteImage(bank, textures);
}

// The tutorial's 2D banks: 194 the demonstration's captions (scenes 0-4;
// scene 1 is also the lesson frame), list 5, image 6; 198 the lesson
// panels (scenes 0-50), list 52, image 53. Every scene opens, holds and
// closes (three animations).
bool TutorialBank(ToolBankWriter* bank, int32_t lastScene, int32_t list, int32_t image, bool textures) {
    for (int32_t item = 0; item <= lastScene; ++item)
        AddScene(bank,
                 ItemScene(item, {kSampleTutorialOpenFrames, kSampleTutorialHoldFrames, kSampleTutorialCloseFrames}));
    AddListAndImage(bank, list, image, textures);
    return true;
}

bool IsRivalChara(int32_t id) { return id >= 356 && id <= 418 && id % 2 == 0; }
bool IsPrologue(int32_t id) { return id >= 333 && id <= 350 && (id - 333) % 3 != 1; }
bool IsEpilogue(int32_t id) { return id >= 170 && id <= 187 && (id - 170) % 3 != 1; }

bool Bank98(ToolBankWriter* bank, bool textures) {
    const int32_t labels[3] = {0, 1, 4};
    for (int32_t i = 0; i < 3; ++i) {
        FillTo(bank, labels[i]);
        AddScene(bank, ItemScene(labels[i], {kSampleLabelFrames[i]}));
    }
    AddRange(bank, 6, 26, 60);
    // Entries 27 and 28 are lists, 29 and 30 images.
    FillTo(bank, 27);
    bank->Add(0, TOOL_DBLK_BANK_TAG, ToolSampleFlatTexc());
    bank->Add(0, TOOL_DBLK_BANK_TAG, ToolSampleFlatTexc());
    ToolSampleAddWhiteImage(bank, textures);
    ToolSampleAddWhiteImage(bank, textures);
    return true;
}

bool Bank480(ToolBankWriter* bank, bool textures) {
    for (int32_t item = 0; item <= 48; ++item) {
        int32_t length = kSampleCaptionFrames;
        if (item <= 3) length = kSampleCounterBFrames[item];
        if (item >= 39) length = 60;
        AddScene(bank, ItemScene(item, {length}));
    }
    AddListAndImage(bank, 51, 52, textures);
    return true;
}

}  // namespace

std::vector<uint8_t> ToolSampleScreenFrameScene() {
    std::vector<int32_t> lengths;
    for (int32_t look = 0; look < 5; ++look) {
        lengths.push_back(kSampleFrameOpen);
        lengths.push_back(kSampleFrameClose);
        lengths.push_back(kSampleFrameHold);
    }
    return QuadScene(0.0f, 0.0f, 1280, kSampleFrameHeight,
                     ToolRgba(kSampleFrameRgb[0], kSampleFrameRgb[1], kSampleFrameRgb[2], 255), lengths);
}

std::vector<uint8_t> ToolSampleCopyMotion() {
    constexpr float kLast = static_cast<float>(kSampleCopyMotionFrames);
    XggldMotionWriter motion;
    motion.SetFlags(XGGLD_MOTION_NODES | XGGLD_PLAY_CLAMP);
    motion.SetRange(0, kLast);
    motion.AddChannel<XggldKeyF1>(XGGLD_CH_TRANSLATE_Y, XGGLD_PLAY_CLAMP | XGGLD_INTERP_LINEAR, 0, 0, kLast, 0, kLast,
                                  {{0, 0}, {kLast, 0}});
    return XggldWriteMotionFile(motion);
}

std::vector<uint8_t> ToolSampleCopyPlane() {
    XggldTexturedQuad plane;
    plane.x0 = -kSampleCopyPlaneHalf[0];
    plane.x1 = kSampleCopyPlaneHalf[0];
    plane.y0 = -kSampleCopyPlaneHalf[1];
    plane.y1 = kSampleCopyPlaneHalf[1];
    // A copied frame's first row is the screen's bottom one.
    plane.v0 = 0.0f;
    plane.v1 = 1.0f;
    return XggldWriteModelFile(XggldMakeTexturedQuad(plane), 1);
}

bool ToolIsSampleScreenBank(int32_t id) {
    return id == kSampleContinueBank || id == kSampleOutlineBank || id == kSampleStaffBank || id == 98 || id == 480 ||
           id == 459 || id == 351 || id == 354 || IsRivalChara(id) || id == 330 || id == 332 || IsPrologue(id) ||
           IsEpilogue(id) || id == 435 || id == 194 || id == 198 || id == 324;
}

std::vector<int32_t> ToolSampleScreenBankIds() {
    std::vector<int32_t> ids;
    for (int32_t id = 0; id < 500; ++id)
        if (ToolIsSampleScreenBank(id)) ids.push_back(id);
    return ids;
}

bool ToolSampleScreenBank(int32_t id, ToolBankWriter* bank, bool textures) {
    if (id == 98) return Bank98(bank, textures);
    if (id == 480) return Bank480(bank, textures);
    if (id == 194) return TutorialBank(bank, 4, 5, 6, textures);
    if (id == 198) return TutorialBank(bank, 50, 52, 53, textures);
    if (id == 459) {
        // Models need the graphics system; without textures plain entries.
        for (int32_t model = 0; model < 4; ++model) {
            if (textures)
                bank->Add(0, "HMDL", XggldWriteModelFile(XggldMakeBoxFigure()));
            else
                bank->Add(0, TOOL_DBLK_BANK_TAG, {0, 0, 0, 0});
        }
        return true;
    }
    if (id == 351) {
        for (int32_t item = 0; item <= 16; ++item) {
            // Item 5 ends the closing; the match counts (1-4) and the mission
            // captions (0, 6, 7, 16) play longer than the rest.
            int32_t length = 100;
            if (item <= 4 || item == 6 || item == 7 || item == 16) length = 200;
            if (item == 5) length = kSampleRivalEndFrames;
            AddScene(bank, ItemScene(item, {length}));
        }
        AddListAndImage(bank, 17, 18, textures);
        return true;
    }
    if (id == 324) {
        // The practice sprites: every item comes in, shows and goes out.
        for (int32_t item = 0; item <= 29; ++item)
            AddScene(bank,
                     ItemScene(item, {kSamplePracticeFrames[0], kSamplePracticeFrames[1], kSamplePracticeFrames[2]}));
        AddListAndImage(bank, 30, 32, textures);
        return true;
    }
    if (id == 354) {
        for (int32_t item = 0; item <= 4; ++item) {
            // The right-hand caption (0, 1, 4) opens, holds and closes.
            if (item == 2 || item == 3)
                AddScene(bank, ItemScene(item, {60}));
            else
                AddScene(bank, ItemScene(item, {30, 60, 30}));
        }
        AddListAndImage(bank, 5, 6, textures);
        return true;
    }
    if (IsRivalChara(id)) {
        AddScene(bank, ItemScene(id % 16, {kSampleRivalCharaFrames}));
        AddListAndImage(bank, 1, 2, textures);
        return true;
    }
    if (id == 330 || id == 332) {
        AddScene(bank, ItemScene(0, {300}));
        AddListAndImage(bank, 1, 2, textures);
        return true;
    }
    if (IsPrologue(id)) {
        AddScene(bank, ItemScene(0, {kSamplePrologueFrames}));
        for (int32_t item = 1; item <= 4; ++item) AddScene(bank, ItemScene(item, {650}));
        AddListAndImage(bank, 5, 6, textures);
        bank->Add(0, "SKDB", ToolBuildTimeline({{100.0f, 0, 10118}, {620.0f, 1, 100001}}));
        return true;
    }
    if (IsEpilogue(id)) {
        AddScene(bank, ItemScene(0, {kSampleEpilogueFrames}));
        AddScene(bank, ItemScene(1, {kSampleEpilogueFrames - 10}));
        AddListAndImage(bank, 2, 3, textures);
        bank->Add(0, "SKDB", ToolBuildTimeline({{100.0f, 0, 10118}}));
        return true;
    }
    if (id == kSampleContinueBank) {
        // The frame (0), the digits 9 to 0 (items 1 to 10), the caption (11).
        AddScene(bank, ItemScene(0, {kSampleContinueDigitFrames}));
        AddRange(bank, 1, 10, kSampleContinueDigitFrames);
        AddRange(bank, 11, 11, kSampleContinueDigitFrames);
        AddListAndImage(bank, 12, 13, textures);
        return true;
    }
    if (id == kSampleOutlineBank) {
        AddScene(bank, ItemScene(0, {kSampleOutlineFrames[0]}));
        AddScene(bank, ItemScene(1, {kSampleOutlineFrames[1]}));
        AddListAndImage(bank, 2, 3, textures);
        return true;
    }
    if (id == kSampleStaffBank) {
        // The closing after START (0) and after the movie (1).
        AddScene(bank, ItemScene(0, {kSampleStaffSkipFrames}));
        AddScene(bank, ItemScene(1, {kSampleStaffEndFrames}));
        AddListAndImage(bank, 2, 3, textures);
        return true;
    }
    if (id == 435) {
        AddScene(bank, QuadScene(static_cast<float>(kSampleResultQuad[0]), static_cast<float>(kSampleResultQuad[1]),
                                 kSampleResultQuad[2], kSampleResultQuad[3],
                                 ToolRgba(kSampleResultRgb[0], kSampleResultRgb[1], kSampleResultRgb[2], 255), {100}));
        for (int32_t item = 1; item <= 23; ++item) AddScene(bank, ItemScene(item + 40, {60}));
        AddListAndImage(bank, 24, 25, textures);
        return true;
    }
    return false;
}
