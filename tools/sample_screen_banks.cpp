/*
 * Builds the sprite banks of the attract, versus, tutorial and story screens as pictures with
 * words on plain coloured panels. ToolSampleScreenBank picks a branch by bank id; the branch
 * appends its scenes in entry order, collecting the labels in a local ToolLabelBank, and then
 * writes that collection out as the texture list and the image. An entry's number is simply its
 * position in the bank, so the bank must start empty and the entries must go in by ascending
 * index. The tutorial's texts come from two tables built on first use, and separate functions make
 * a screen frame, a motion and a textured plane.
 */
#include "tools/sample_screen_banks.h"

#include <string>

#include "tools/bank_writer.h"
#include "tools/dds_writer.h"
#include "tools/label_scene.h"
#include "tools/sample_text_scenes.h"
#include "tools/scne_writer.h"
#include "tools/sound_writers.h"
#include "tools/xgld_model_writer.h"
#include "tools/xgld_sample_model.h"

namespace {

constexpr uint32_t kWhite = ToolRgba(255, 255, 255, 255);

// One quad of w x h at (x, y) in the colour, one animation per length, its
// place keyed (readable as a node).
std::vector<uint8_t> QuadScene(float x, float y, int32_t w, int32_t h, uint32_t color,
                               const std::vector<int32_t>& lengths) {
    ToolQuadMotion motion;
    motion.place = true;
    return ToolQuadScene(x, y, w, h, 0, color, lengths, motion);
}

// Packs the item's colour as alpha, red, green, blue from the top byte down, the order of the
// panel literals below: red 0x20, green 0x40 and blue 0xC0 give 0xFF2040C0. A component above 255
// would spill into its neighbour.
uint32_t ItemArgb(int32_t item) {
    return 0xFF000000u | uint32_t(ToolSampleItemRed(item)) << 16 | uint32_t(ToolSampleItemGreen(item)) << 8 |
           ToolSampleItemBlue(item);
}

// A picture with its words on the item's colour, at its place on the
// 1280 x 768 screen (or at the origin, for the pictures the screens place
// themselves: digits).
std::vector<uint8_t> LabelScene(ToolLabelBank* labels, int32_t item, const std::string& text, const int32_t (&rect)[4],
                                const std::vector<int32_t>& lengths) {
    // The item number sets both the colour and the part id, so two pictures of one bank need
    // different items to stay distinct.
    return labels->PanelScene(text, rect, ItemArgb(item), lengths, kSampleItemPartId + item,
                              ToolPanelScale(rect[2], rect[3]));
}

// Pads with empty entries until the next Add lands at index. A bank that is already at or past
// index is left alone, so a call with too low an index moves nothing back and the next entry lands
// later than asked; callers must go upwards.
void FillTo(ToolBankWriter* bank, int32_t index) {
    while (bank->GetEntryCount() < index) bank->AddEmpty(0);
}

void AddScene(ToolBankWriter* bank, const std::vector<uint8_t>& scene) { bank->Add(0, TOOL_DBLK_BANK_TAG, scene); }

// The list and image of a bank of labelled pictures.
void AddLabelListAndImage(ToolBankWriter* bank, int32_t list, int32_t image, bool textures,
                          const ToolLabelBank& labels) {
    // Call this after the last picture has been added, because the list and the image are both
    // made from what the labels hold at this point. Gaps before either index become empty entries:
    // bank 198 has scenes 0-50 and its list at 52, which leaves entry 51 empty.
    FillTo(bank, list);
    bank->Add(0, TOOL_DBLK_BANK_TAG, labels.List());
    FillTo(bank, image);
    labels.AddImage(bank, textures);
}

// The tutorial's 2D banks. 194: the demonstration's captions (scenes 0, 3,
// 2, 4 in the order shown) and the lesson frame (scene 1), list 5, image 6.
// 198: the lesson panels (scenes 0-50), list 52, image 53. What each scene
// shows and how it plays is in kSampleTutorialCaptions and
// kSampleTutorialPanels.
bool TutorialBank(ToolBankWriter* bank, const std::vector<SSampleTutorialPanel>& panels, int32_t list, int32_t image,
                  bool textures) {
    ToolLabelBank labels;
    // The position in panels is the entry number too, as one scene is added per pass and nothing
    // is skipped.
    for (int32_t item = 0; item < static_cast<int32_t>(panels.size()); ++item) {
        const SSampleTutorialPanel& p = panels[static_cast<size_t>(item)];
        // One length per animation, in animation order; endHidden holds indices into lengths. For
        // OpenHoldClose the index 2 is the closing animation. Held and Loop leave endHidden empty.
        std::vector<int32_t> lengths, endHidden;
        switch (p.play) {
            case SampleTutorialPlay::OpenHoldClose:
                lengths = {kSampleTutorialOpenFrames, kSampleTutorialHoldFrames, kSampleTutorialCloseFrames};
                endHidden = {2};
                break;
            case SampleTutorialPlay::Frame:
                // Unused first animation, then opening and closing.
                lengths = {kSampleTutorialOpenFrames, kSampleTutorialOpenFrames, kSampleTutorialCloseFrames};
                endHidden = {0, 2};
                break;
            case SampleTutorialPlay::Held:
                lengths = {kSampleTutorialHintFrames};
                break;
            case SampleTutorialPlay::Once:
                lengths = {kSampleTutorialOnceFrames};
                endHidden = {0};
                break;
            case SampleTutorialPlay::Loop:
                // Differs from Held only in its length: nothing written here makes the animation
                // repeat.
                lengths = {kSampleTutorialHoldFrames};
                break;
        }
        const int32_t rect[4] = {p.rect[0], p.rect[1], p.rect[2], p.rect[3]};
        if (p.play == SampleTutorialPlay::Frame) {
            // Four bars around the screen, plain.
            const float t = static_cast<float>(rect[3]);
            // Only rect[3] counts for a frame: it is the thickness of all four bars. With the
            // captions' value of 6 the bottom bar starts at y = 762 and the right one at x = 1274.
            // The 8 x 8 labels are blank colour, so stretching them over the bars loses nothing.
            const std::vector<ToolLabelBank::Placed> bars = {
                {ToolPanelLabel("", 8, 8, p.argb), 0.0f, 0.0f, 1280, rect[3]},
                {ToolPanelLabel("", 8, 8, p.argb), 0.0f, 768.0f - t, 1280, rect[3]},
                {ToolPanelLabel("", 8, 8, p.argb), 0.0f, 0.0f, rect[3], 768},
                {ToolPanelLabel("", 8, 8, p.argb), 1280.0f - t, 0.0f, rect[3], 768}};
            AddScene(bank, labels.Scene(bars, lengths, kSampleItemPartId + item, endHidden));
            continue;
        }
        AddScene(bank, labels.PanelScene(p.text, rect, p.argb, lengths, kSampleItemPartId + item,
                                         ToolPanelScale(rect[2], rect[3]), endHidden));
    }
    AddLabelListAndImage(bank, list, image, textures, labels);
    return true;
}

// The even ids 356 to 418 are 32 banks, eight characters with four banks for each; RivalCharaBank
// takes the id apart again.
bool IsRivalChara(int32_t id) { return id >= 356 && id <= 418 && id % 2 == 0; }
// Ids come in groups of three per character and the middle one is left out: 333 and 335 belong to
// the first character, 334 to none, and 348 and 350 to the sixth. The range is tested first, so
// the remainder is never taken of a negative number.
bool IsPrologue(int32_t id) { return id >= 333 && id <= 350 && (id - 333) % 3 != 1; }
// The same grouping from 170 on: 170 and 172 are the first character's, 171 is not a bank of this
// kind, and 185 and 187 are the sixth's.
bool IsEpilogue(int32_t id) { return id >= 170 && id <= 187 && (id - 170) % 3 != 1; }

// Digits 0-9 at the origin: the counters place them.
void AddDigits(ToolBankWriter* bank, ToolLabelBank* labels, int32_t first, int32_t w, int32_t h, int32_t length) {
    // Digit d becomes entry first + d, and that entry number is also the label's item, so two
    // digit sets in one bank keep separate part ids. The caller must not have filled the bank
    // beyond first.
    for (int32_t d = 0; d <= 9; ++d) {
        FillTo(bank, first + d);
        const int32_t rect[4] = {0, 0, w, h};
        AddScene(bank, LabelScene(labels, first + d, std::to_string(d), rect, {length}));
    }
}

bool Bank98(ToolBankWriter* bank, bool textures) {
    // The network-play counter's three labels, beside its two digits.
    const int32_t items[3] = {0, 1, 4};
    const char* const texts[3] = {"NETWORK PLAY", "NETWORK BATTLE", "LINKED PLAY"};
    ToolLabelBank labels;
    // The texts and frame counts go by i, the entries by items[i]: the third label is entry 4, and
    // FillTo leaves 2 and 3 empty before it.
    for (int32_t i = 0; i < 3; ++i) {
        FillTo(bank, items[i]);
        AddScene(bank, LabelScene(&labels, items[i], texts[i], kSampleNetLabelRect, {kSampleLabelFrames[i]}));
    }
    FillTo(bank, 6);
    AddScene(bank, LabelScene(&labels, 6, "PLAY TIME", kSamplePlayTimeFrameRect, {60}));
    AddDigits(bank, &labels, 7, 32, 32, 60);   // the counter's
    AddDigits(bank, &labels, 17, 14, 20, 60);  // the play time's
    // Entries 27 and 28 are lists, 29 and 30 images: both pairs the same atlas.
    FillTo(bank, 27);
    // The digit sets end at entries 16 and 26, so the first list falls on 27 without padding. The
    // second list and the two images follow directly; another entry put between them would shift
    // the pairs.
    bank->Add(0, TOOL_DBLK_BANK_TAG, labels.List());
    bank->Add(0, TOOL_DBLK_BANK_TAG, labels.List());
    labels.AddImage(bank, textures);
    labels.AddImage(bank, textures);
    return true;
}

bool Bank480(ToolBankWriter* bank, bool textures) {
    // The mission-state counter: its words (items 0-3), the captions of the
    // scenes' missions (4-38, numbered by caption index) and its digits.
    static const int32_t kCaptionItems[35] = {10, 12, 26, 34, 23, 36, 37, 19, 6,  22, 13, 31, 32, 17, 18, 28, 14, 20,
                                              9,  7,  30, 35, 16, 5,  21, 25, 11, 33, 29, 24, 8,  4,  15, 27, 38};
    const char* const words[4] = {"MISSION", "CLEAR", "LEFT", "ENEMIES"};
    // Words 1 and 2, CLEAR and LEFT, share one rectangle; the other two have their own.
    const int32_t* rects[4] = {kSampleMissionWordRect[0], kSampleMissionWordRect[1], kSampleMissionWordRect[1],
                               kSampleMissionWordRect[2]};
    ToolLabelBank labels;
    for (int32_t item = 0; item <= 38; ++item) {
        if (item <= 3) {
            // LabelScene takes a reference to an array of four, which a pointer cannot bind to,
            // hence the copy.
            const int32_t rect[4] = {rects[item][0], rects[item][1], rects[item][2], rects[item][3]};
            AddScene(bank, LabelScene(&labels, item, words[item], rect, {kSampleCounterBFrames[item]}));
            continue;
        }
        // Looks the table up backwards, from item to caption index. The table holds each of 4 to
        // 38 once, so a match is found for every item that gets here and the starting 0 is
        // replaced or correct. Item 10 is at index 0 and reads MISSION 1; item 4 is at index 31
        // and reads MISSION 32.
        int32_t caption = 0;
        for (int32_t c = 0; c < 35; ++c)
            if (kCaptionItems[c] == item) caption = c;
        AddScene(bank, LabelScene(&labels, item, "MISSION " + std::to_string(caption + 1), kSampleMissionCaptionRect,
                                  {kSampleCaptionFrames}));
    }
    // The digits take entries 39-48; with the list at 51, entries 49 and 50 stay empty.
    AddDigits(bank, &labels, 39, 32, 32, 60);
    AddLabelListAndImage(bank, 51, 52, textures, labels);
    return true;
}

// A portrait of the rival screen: the character's name on its side's colour.
bool RivalCharaBank(int32_t id, ToolBankWriter* bank, bool textures) {
    // The id is 356 + 8 * row + 2 * column, where row is the character and column runs from 0 to
    // 3. Id 374 is 18 past the start: row 2, column 1. Columns 0 and 1 are the left side, 2 and 3
    // the right, and the two columns of a side give the same picture.
    const int32_t row = (id - 356) / 8, column = ((id - 356) % 8) / 2;
    const bool left = column < 2;
    ToolLabelBank labels;
    const int32_t* side = left ? kSampleRivalLeftRect : kSampleRivalRightRect;
    const int32_t rect[4] = {side[0], side[1], side[2], side[3]};
    AddScene(bank,
             labels.PanelScene(std::string(ToolSampleCharacterName(row)) + "\n" + (left ? "PLAYER 1" : "PLAYER 2"),
                               rect, left ? 0xFF2040C0u : 0xFFC02020u, {kSampleRivalCharaFrames}, 1, 2));
    AddLabelListAndImage(bank, 1, 2, textures, labels);
    return true;
}

// The versus result: its ground (0) with the heading, the result lines,
// the winner's portrait by character and the win count.
bool ResultVsBank(ToolBankWriter* bank, bool textures) {
    // Indexed by character, with the sprite item as the value: character 0 is item 17, and item 15
    // is character 6. The eight values fill 15-22 without a repeat, so the search below names one
    // winner per portrait.
    static const int32_t kPortraitItems[8] = {17, 18, 16, 22, 19, 20, 15, 21};  // characters 0-7
    ToolLabelBank labels;
    const uint32_t ground =
        0xFF000000u | uint32_t(kSampleResultRgb[0]) << 16 | uint32_t(kSampleResultRgb[1]) << 8 | kSampleResultRgb[2];
    ToolLabel heading = ToolPanelLabel("VERSUS\nRESULT", kSampleResultQuad[2], kSampleResultQuad[3], ground);
    // Caps the text at a third of the quad's height, so the two lines of the heading cannot fill
    // the whole ground.
    heading.maxTextHeight = kSampleResultQuad[3] / 3;
    AddScene(bank, labels.Scene(std::vector<ToolLabelBank::Placed>{{heading, static_cast<float>(kSampleResultQuad[0]),
                                                                    static_cast<float>(kSampleResultQuad[1])}},
                                {100}, kSampleItemPartId));
    // The words and rectangles of the named pictures; the rest are plain
    // panels in the bottom middle.
    struct Words {
        int32_t item;
        const char* text;
        int32_t rect[4];
    };
    static const Words kWords[] = {
        {23, "RESULT", {520, 100, 400, 60}},       {4, "YOU WIN", {440, 620, 400, 60}},
        {1, "YOU LOSE", {440, 620, 400, 60}},      {5, "DETAILS", {880, 220, 240, 60}},
        {3, "SUMMARY", {880, 220, 240, 60}},       {2, "PRESS START", {440, 700, 400, 48}},
    };
    // Item 0 is the ground added above, so starting at 1 keeps the item equal to the entry number.
    for (int32_t item = 1; item <= 23; ++item) {
        std::string text;
        int32_t rect[4] = {440, 620, 400, 60};
        const auto setRect = [&rect](int32_t x, int32_t y, int32_t w, int32_t h) {
            rect[0] = x, rect[1] = y, rect[2] = w, rect[3] = h;
        };
        if (item >= 6 && item <= 14) {
            // Item 6 reads WINS 0 and item 14 reads WINS 8.
            text = "WINS " + std::to_string(item - 6);
            setRect(880, 480, 240, 60);
        } else if (item >= 15 && item <= 22) {
            for (int32_t c = 0; c < 8; ++c)
                if (kPortraitItems[c] == item) text = std::string("WINNER\n") + ToolSampleCharacterName(c);
            setRect(480, 220, 320, 240);
        } else {
            for (const Words& w : kWords)
                if (w.item == item) {
                    text = w.text;
                    setRect(w.rect[0], w.rect[1], w.rect[2], w.rect[3]);
                }
        }
        // The 40 shifts only the colour and the part id, not the entry: item 1 is still entry 1,
        // but takes the colour of item 41 and the part id kSampleItemPartId + 41.
        AddScene(bank, LabelScene(&labels, item + 40, text, rect, {60}));
    }
    AddLabelListAndImage(bank, 24, 25, textures, labels);
    return true;
}

}  // namespace

namespace {

// These are in the same byte order as ItemArgb's result, alpha on top. They tell the kinds of
// tutorial panel apart by colour.
constexpr uint32_t kCaptionArgb = 0xFF203070u;
constexpr uint32_t kMessageArgb = 0xFF1A3A8Au;
constexpr uint32_t kHintArgb = 0xFF006464u;
constexpr uint32_t kPointerArgb = 0xFFA85000u;
constexpr uint32_t kPedalArgb = 0xFF505050u;
constexpr uint32_t kUnusedArgb = 0xFF000000u;

// Copies the rectangle number by number, since an array member cannot be initialised from another
// array.
SSampleTutorialPanel PanelAt(const char* text, const int32_t (&rect)[4], uint32_t argb, SampleTutorialPlay play) {
    return {text, {rect[0], rect[1], rect[2], rect[3]}, argb, play};
}
// Messages open, hold and close as three animations, while hints and pointers have a single held
// one. Changing a panel from one helper to another therefore changes how many animations its scene
// has.
SSampleTutorialPanel Message(const char* text) {
    return PanelAt(text, kSampleTutorialMessageRect, kMessageArgb, SampleTutorialPlay::OpenHoldClose);
}
SSampleTutorialPanel Hint(const char* text) {
    return PanelAt(text, kSampleTutorialHintRect, kHintArgb, SampleTutorialPlay::Held);
}
SSampleTutorialPanel Pointer(const char* text) {
    return PanelAt(text, kSampleTutorialPointerRect, kPointerArgb, SampleTutorialPlay::Held);
}
// Fills a number that has no text of its own. It still makes a real scene of one animation, so the
// numbers after it do not move.
SSampleTutorialPanel Unused() { return {"", {0, 0, 8, 8}, kUnusedArgb, SampleTutorialPlay::Once}; }

}  // namespace

// The table is built on the first call and lives until the program ends, so callers may keep the
// reference. The index in it is the scene number in bank 194.
const std::vector<SSampleTutorialPanel>& ToolSampleTutorialCaptions() {
    static const std::vector<SSampleTutorialPanel> captions = [] {
        const auto caption = [](const char* text) {
            return SSampleTutorialPanel{text,
                                        {kSampleTutorialCaptionRect[0], kSampleTutorialCaptionRect[1],
                                         kSampleTutorialCaptionRect[2], kSampleTutorialCaptionRect[3]},
                                        kCaptionArgb,
                                        SampleTutorialPlay::OpenHoldClose};
        };
        std::vector<SSampleTutorialPanel> c(5);
        c[0] = caption(kSampleTutorialOpeningCaption);
        // The zeros are not read: for a frame only the last number, the bar thickness of 6, is
        // used.
        c[1] = {"", {0, 0, 0, 6}, 0xFFE0A000u, SampleTutorialPlay::Frame};
        c[2] = caption("POINT THE GUN AT THE SCREEN TO AIM\nPULL THE TRIGGER TO SHOOT");
        c[3] = caption("FIGHT FROM COVER:\nCOME OUT, SHOOT AND HIDE AGAIN");
        c[4] = caption("THE PEDALS TAKE YOU FROM COVER TO COVER\nPRESS START TO SKIP THE TUTORIAL");
        return c;
    }();
    return captions;
}

const std::vector<SSampleTutorialPanel>& ToolSampleTutorialPanels() {
    static const std::vector<SSampleTutorialPanel> panels = [] {
        // All 51 places start as the blank panel and the lines below overwrite those that have a
        // text. Numbers without a line, such as 8, 10 and 11, keep the blank one. The size fixes
        // the number of scenes, so a panel 51 would need a larger vector and would take the entry
        // just before the list.
        std::vector<SSampleTutorialPanel> p(51, Unused());
        p[0] = {"FAILED", {440, 130, 400, 90}, 0xFFB02020u, SampleTutorialPlay::Once};
        p[1] = {"SUCCESS!", {440, 130, 400, 90}, 0xFF1E8C2Eu, SampleTutorialPlay::Once};
        p[2] = Pointer("POINT AWAY FROM THE SCREEN");
        p[3] = Pointer("POINT THE GUN AT THE SCREEN");
        p[4] = Message("HIDING RELOADS YOUR GUN");
        p[5] = {"LEFT PEDAL\nSTEP BACK", {60, 430, 340, 110}, kPedalArgb, SampleTutorialPlay::Once};
        p[6] = {"RIGHT PEDAL\nSTEP FORWARD", {880, 430, 340, 110}, kPedalArgb, SampleTutorialPlay::Once};
        p[7] = Message("WELCOME TO THE TUTORIAL");
        p[9] = Pointer("STEP ON THE RIGHT PEDAL");
        p[12] = Message("YOU AND YOUR RIVAL\nEACH FIGHT FROM COVER");
        p[13] = Hint("AIM AT THE ENEMY AND SHOOT");
        p[14] = Message(kSampleTutorialAimInstruction);
        p[15] = Hint("POINT AWAY FROM THE SCREEN TO HIDE");
        p[16] = Message("THE ENEMY IS SHOOTING!\nPOINT AWAY FROM THE SCREEN TO HIDE");
        p[17] = Hint("STEP ON THE PEDAL");
        p[18] = Message("STEP ON THE PEDAL NOW");
        p[21] = Message("THERE IS THE ENEMY!\nIT FLASHES WHILE IT IS IN SIGHT");
        p[22] = Message("THE SCENERY CAN BE SHOT TOO\nLOOK AT THE ENEMY'S COVER");
        p[23] = Hint("SHOOT THE ENEMY'S COVER");
        p[24] = Message("BREAK THE ENEMY'S COVER\nWITH YOUR SHOTS");
        p[25] = Message("AIM AT THE ENEMY AND HOLD STILL\nTO ZOOM IN");
        p[26] = Hint("KEEP THE SIGHT ON THE ENEMY");
        p[27] = Message("DO NOT SHOOT YET\nKEEP THE SIGHT ON THE ENEMY");
        p[28] = Hint("SHOOT THE HEAD");
        p[29] = Message("ZOOMED IN!\nNOW SHOOT THE ENEMY'S HEAD");
        p[30] = Message("HEAD SHOT!\nTHE ENEMY IS STUNNED");
        p[33] = Message("THE RIGHT PEDAL TAKES YOU\nFORWARD TO THE NEXT COVER");
        p[36] = Message("WITHOUT ITS COVER\nTHE ENEMY HAS TO MOVE ON");
        p[38] = Message("A SURPRISE SHOT!\nTHE LEFT PEDAL TAKES YOU BACK");
        p[41] = Message("THE ENEMY IS ZOOMING IN ON YOU!\nSTEP ON A PEDAL TO GET AWAY");
        p[44] = Message("COUNTER SHOT!\nA HIT STOPS THE ENEMY'S ZOOM");
        p[45] = Message("BEHIND COVER\nTHE ENEMY'S SHOTS CANNOT HIT YOU");
        p[49] = Message("TUTORIAL COMPLETE\nNOW FOR THE REAL FIGHT!");
        // The one looping panel, a low strip that is 24 high and starts at the left edge.
        p[50] = {"TUTORIAL", {0, kSampleTutorialStripY, 372, 24}, 0xFF303030u, SampleTutorialPlay::Loop};
        return p;
    }();
    return panels;
}

std::vector<uint8_t> ToolSampleScreenFrameScene() {
    std::vector<int32_t> lengths;
    // Makes 15 animations, three for each of five looks: look n opens with 3n, closes with 3n + 1
    // and holds with 3n + 2, so look 2 uses 6, 7 and 8. All looks share one colour and size.
    // Swapping the pushes would change what each animation number means.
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
    // Both keys have the value 0, so the channel moves nothing; it only spans the motion's range
    // from 0 to kLast.
    motion.AddChannel<XggldKeyF1>(XGGLD_CH_TRANSLATE_Y, XGGLD_PLAY_CLAMP | XGGLD_INTERP_LINEAR, 0, 0, kLast, 0, kLast,
                                  {{0, 0}, {kLast, 0}});
    return XggldWriteMotionFile(motion);
}

std::vector<uint8_t> ToolSampleCopyPlane() {
    XggldTexturedQuad plane;
    // The constants are half sizes, so the plane is centred on the origin and twice as wide and
    // high as they say.
    plane.x0 = -kSampleCopyPlaneHalf[0];
    plane.x1 = kSampleCopyPlaneHalf[0];
    plane.y0 = -kSampleCopyPlaneHalf[1];
    plane.y1 = kSampleCopyPlaneHalf[1];
    // A copied frame's first row is the screen's bottom one.
    plane.v0 = 0.0f;
    plane.v1 = 1.0f;
    return XggldWriteModelFile(XggldMakeTexturedQuad(plane), 1);
}

// Must agree with the branches of ToolSampleScreenBank: an id accepted here without a branch there
// would be listed by ToolSampleScreenBankIds and then fail to build.
bool ToolIsSampleScreenBank(int32_t id) {
    return id == kSampleContinueBank || id == kSampleOutlineBank || id == kSampleStaffBank || id == 98 || id == 480 ||
           id == 459 || id == 351 || id == 354 || IsRivalChara(id) || id == 330 || id == 332 || IsPrologue(id) ||
           IsEpilogue(id) || id == 435 || id == 194 || id == 198 || id == 324;
}

std::vector<int32_t> ToolSampleScreenBankIds() {
    std::vector<int32_t> ids;
    // Tries the ids in rising order and stops at 499; a bank numbered 500 or higher would be
    // missing from the list even if the test above accepts it.
    for (int32_t id = 0; id < 500; ++id)
        if (ToolIsSampleScreenBank(id)) ids.push_back(id);
    return ids;
}

// Returns false for an id it does not know and leaves the bank untouched. The flag textures is
// handed on to the image writer, and for bank 459 it decides between models and placeholders.
bool ToolSampleScreenBank(int32_t id, ToolBankWriter* bank, bool textures) {
    if (id == 98) return Bank98(bank, textures);
    if (id == 480) return Bank480(bank, textures);
    if (id == 194) return TutorialBank(bank, ToolSampleTutorialCaptions(), 5, 6, textures);
    if (id == 198) return TutorialBank(bank, ToolSampleTutorialPanels(), 52, 53, textures);
    if (id == 459) {
        // Models need the graphics system; without textures plain entries.
        for (int32_t model = 0; model < 4; ++model) {
            // Both ways add four entries, so the numbering is the same with and without textures;
            // the placeholder is four zero bytes under the plain tag.
            if (textures)
                bank->Add(0, "HMDL", XggldWriteModelFile(XggldMakeBoxFigure()));
            else
                bank->Add(0, TOOL_DBLK_BANK_TAG, {0, 0, 0, 0});
        }
        return true;
    }
    if (id == 351) {
        ToolLabelBank labels;
        for (int32_t item = 0; item <= 16; ++item) {
            // Item 5 ends the closing; the match counts (1-4) and the mission
            // captions (0, 6, 7, 16) play longer than the rest.
            int32_t length = 100;
            if (item <= 4 || item == 6 || item == 7 || item == 16) length = 200;
            if (item == 5) length = kSampleRivalEndFrames;
            std::string text;
            // Of the items below, only 15, READY, keeps this rectangle.
            const int32_t* rect = kSampleRivalCaptionRect;
            if (item >= 1 && item <= 4) {
                text = "MATCH " + std::to_string(item);
                rect = kSampleRivalMatchRect;
            } else if (item == 0 || item == 6 || item == 7 || item == 16) {
                text = item == 7 ? "MISSION POINTS FULL" : "MISSION";
                rect = kSampleRivalMissionRect;
            } else if (item >= 8 && item <= 11) {
                // Player 1's and player 2's names over the two sides.
                text = item == 8 || item == 11 ? "PLAYER 1" : "PLAYER 2";
                // Items 8 and 9 put player 1 on the left and player 2 on the right; 10 and 11 are
                // the swapped pair, with player 2 on the left.
                rect = item == 8 || item == 10 ? kSampleRivalLeftNameRect : kSampleRivalRightNameRect;
            } else if (item >= 12 && item <= 14) {
                text = "VS";
                rect = kSampleRivalVsRect;
            } else if (item == 15) {
                text = "READY";
            } else {
                rect = kSampleRivalFrameRect;  // the closing's bar
            }
            const int32_t r[4] = {rect[0], rect[1], rect[2], rect[3]};
            AddScene(bank, LabelScene(&labels, item, text, r, {length}));
        }
        AddLabelListAndImage(bank, 17, 18, textures, labels);
        return true;
    }
    if (id == 324) {
        // The practice sprites: every item comes in, shows and goes out. The
        // twelve lessons' instructions (3, 5 ... 23, 24) and follow-ups (4 ...
        // 22), the praise (2), the result banner (25-28), the title (29).
        ToolLabelBank labels;
        // The order of the tests matters. Item 24 is even and has to be caught before the
        // follow-ups, or it would read LESSON 11 DONE instead of LESSON 12. Item 3 gives (3 - 1) /
        // 2 = 1, item 4 gives 4 / 2 - 1 = 1, and item 22 gives 10. Items 0 and 1 match nothing and
        // stay without words.
        for (int32_t item = 0; item <= 29; ++item) {
            std::string text;
            if (item == 29)
                text = "PRACTICE COURSE";
            else if (item == 2)
                text = "GOOD!";
            else if (item >= 25)
                text = item == 25 ? "PRACTICE" : item == 26 ? "RESULT" : item == 27 ? "CLEAR" : "COMPLETE";
            else if (item == 24 || (item >= 3 && item % 2 == 1))
                text = "LESSON " + std::to_string(item == 24 ? 12 : (item - 1) / 2);
            else if (item >= 4)
                text = "LESSON " + std::to_string(item / 2 - 1) + " DONE";
            const bool banner = item == 2 || item >= 25;
            // Banners stand at y = 300 and are 120 high; the lesson lines stand lower, at y = 600,
            // and are 70 high.
            const int32_t rect[4] = {240, banner ? 300 : 600, 800, banner ? 120 : 70};
            AddScene(bank, LabelScene(&labels, item, text, rect,
                                      {kSamplePracticeFrames[0], kSamplePracticeFrames[1], kSamplePracticeFrames[2]}));
        }
        // The scenes end at 29, so the list follows directly, and entry 31 between list and image
        // is left empty.
        AddLabelListAndImage(bank, 30, 32, textures, labels);
        return true;
    }
    if (id == 354) {
        // The frame of the screen (2: side 0, 3: sides 1 and 2) and its title
        // by side (0, 1, 4), which opens, holds and closes.
        ToolLabelBank labels;
        // Indexed by item; the two blanks belong to the frames, which take the other branch.
        const char* const titles[5] = {"RIVAL APPEARS", "A NEW CHALLENGER", "", "", "FINAL BATTLE"};
        for (int32_t item = 0; item <= 4; ++item) {
            if (item == 2 || item == 3) {
                AddScene(bank, LabelScene(&labels, item, "", kSampleRivalFrameRect, {60}));
            } else {
                AddScene(bank, LabelScene(&labels, item, titles[item], kSampleRivalTitleRect, {30, 60, 30}));
            }
        }
        AddLabelListAndImage(bank, 5, 6, textures, labels);
        return true;
    }
    if (IsRivalChara(id)) return RivalCharaBank(id, bank, textures);
    if (id == 330 || id == 332) {
        ToolLabelBank labels;
        AddScene(bank, LabelScene(&labels, 0, "PROLOGUE", kSampleStoryTitleRect, {300}));
        AddLabelListAndImage(bank, 1, 2, textures, labels);
        return true;
    }
    if (IsPrologue(id)) {
        // Integer division brings both banks of a character to one number: 333 and 335 give 0, 348
        // and 350 give 5.
        const std::string name = ToolSampleCharacterName((id - 333) / 3);
        ToolLabelBank labels;
        AddScene(bank, LabelScene(&labels, 0, "PROLOGUE\n" + name, kSampleStoryTitleRect, {kSamplePrologueFrames}));
        for (int32_t item = 1; item <= 4; ++item) {
            // The four pages are stacked 95 apart with a height of 80: they start at y = 330, 425,
            // 520 and 615, so 15 stay free between them.
            const int32_t rect[4] = {140, 330 + 95 * (item - 1), 1000, 80};
            AddScene(bank, LabelScene(&labels, item, name + "'S STORY, PAGE " + std::to_string(item), rect, {650}));
        }
        AddLabelListAndImage(bank, 5, 6, textures, labels);
        // Goes in last, right after the image at 6, so that the scenes, list and image keep their
        // numbers.
        bank->Add(0, "SKDB", ToolBuildTimeline({{100.0f, 0, 10118}, {620.0f, 1, 100001}}));
        return true;
    }
    if (IsEpilogue(id)) {
        const std::string name = ToolSampleCharacterName((id - 170) / 3);
        ToolLabelBank labels;
        AddScene(bank, LabelScene(&labels, 0, "EPILOGUE\n" + name, kSampleStoryTitleRect, {kSampleEpilogueFrames}));
        // Ends ten frames before the title above it, which runs the full length.
        AddScene(bank, LabelScene(&labels, 1, "THE END", kSampleStoryEndRect, {kSampleEpilogueFrames - 10}));
        AddLabelListAndImage(bank, 2, 3, textures, labels);
        bank->Add(0, "SKDB", ToolBuildTimeline({{100.0f, 0, 10118}}));
        return true;
    }
    if (id == kSampleContinueBank) {
        // The frame (0), the digits 9 to 0 (items 1 to 10), the caption (11).
        ToolLabelBank labels;
        AddScene(bank, LabelScene(&labels, 0, "CONTINUE?", kSampleContinueTitleRect, {kSampleContinueDigitFrames}));
        // The digits count down as the item goes up, 10 - item, and all stand in the same
        // rectangle.
        for (int32_t item = 1; item <= 10; ++item)
            AddScene(bank, LabelScene(&labels, item, std::to_string(10 - item), kSampleContinueDigitRect,
                                      {kSampleContinueDigitFrames}));
        AddScene(bank, LabelScene(&labels, 11, "INSERT COIN AND PRESS START", kSampleContinueCaptionRect,
                                  {kSampleContinueDigitFrames}));
        AddLabelListAndImage(bank, 12, 13, textures, labels);
        return true;
    }
    if (id == kSampleOutlineBank) {
        ToolLabelBank labels;
        AddScene(bank, LabelScene(&labels, 0, "STORY OUTLINE", kSampleStoryTitleRect, {kSampleOutlineFrames[0]}));
        AddScene(bank, LabelScene(&labels, 1, "GET READY", kSampleStoryEndRect, {kSampleOutlineFrames[1]}));
        AddLabelListAndImage(bank, 2, 3, textures, labels);
        return true;
    }
    if (id == kSampleStaffBank) {
        // The closing after START (0) and after the movie (1).
        ToolLabelBank labels;
        // The two scenes have the same words and place; the length is what sets them apart, along
        // with the colour and part id that come from the item.
        AddScene(bank, LabelScene(&labels, 0, "THANK YOU FOR PLAYING", kSampleStaffRect, {kSampleStaffSkipFrames}));
        AddScene(bank, LabelScene(&labels, 1, "THANK YOU FOR PLAYING", kSampleStaffRect, {kSampleStaffEndFrames}));
        AddLabelListAndImage(bank, 2, 3, textures, labels);
        return true;
    }
    if (id == 435) return ResultVsBank(bank, textures);
    return false;
}
