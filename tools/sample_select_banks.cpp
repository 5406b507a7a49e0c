#include "tools/sample_select_banks.h"

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "tools/bank_writer.h"
#include "tools/label_scene.h"
#include "tools/sample_text_scenes.h"
#include "tools/scne_writer.h"

namespace {

constexpr int32_t kLength = 60;
constexpr uint32_t kGround = 0xFF000000u | uint32_t(kSampleSelectGroundRgb[0]) << 16 |
                             uint32_t(kSampleSelectGroundRgb[1]) << 8 | kSampleSelectGroundRgb[2];
constexpr uint32_t kPanel = 0xFF304080u;     // a panel that can be chosen
constexpr uint32_t kChosen = 0xFFC06010u;    // the chosen one, lit
constexpr uint32_t kLocked = 0xFF404040u;    // not to be chosen now
constexpr uint32_t kFrameLit = 0xFFFFE040u;  // the chosen one's frame
constexpr uint32_t kFrameDim = 0xFF8090C0u;
constexpr uint32_t kMidway = 0xFF303848u;    // a panel between open and locked
constexpr uint32_t kAlarm = 0xFFE04040u;     // the locked panel's blinking frame
constexpr uint32_t kNeeded = 0xFF802020u;    // the ground of the credits still needed
constexpr uint32_t kCostume2 = 0xFF702080u;  // a portrait in its second costume
constexpr uint32_t kRowGround = 0xFF202838u;
constexpr uint32_t kGaugeOff = 0xFF283040u;
constexpr uint32_t kGaugeColor[3] = {0xFF40C060u, 0xFFE09020u, 0xFFE03030u};  // levels 1-4, 5-6, 7

// The portraits' hit boxes on the 1280 x 768 screen (left, top, right,
// bottom), left to right, and the character each shows.
constexpr int32_t kPortraitBox[8][4] = {{144, 568, 240, 700},  {272, 568, 368, 700},  {400, 568, 496, 700},
                                        {528, 568, 624, 700},  {656, 568, 752, 700},  {784, 568, 880, 700},
                                        {920, 568, 1016, 700}, {1040, 568, 1144, 700}};
constexpr int32_t kPortraitCharacter[8] = {1, 0, 4, 3, 2, 5, 6, 7};
// The player select's parts that belong to one portrait: its animation as
// the cursor, its two highlight parts.
constexpr int32_t kCursorAnimItems[8] = {5, 10, 13, 16, 19, 22, 25, 28};
constexpr int32_t kHighlightItems[8][2] = {{74, 73}, {81, 80},   {97, 96},   {92, 91},
                                           {87, 86}, {102, 101}, {108, 106}, {113, 112}};

// The screen's heading. Every part of a select screen draws at one depth,
// so no part may lie under another: the screen's ground stays black.
std::vector<uint8_t> GroundScene(ToolLabelBank* labels, const std::string& heading) {
    // Drawn at half size and stretched, as the big panels are.
    ToolLabelBank::Placed title{ToolPanelLabel(heading, 320, 40, kGround), 320.0f, 6.0f, 640, 80};
    title.label.maxTextHeight = 32;
    return labels->Scene(std::vector<ToolLabelBank::Placed>{title}, {kLength});
}

std::vector<uint8_t> GuideScene(ToolLabelBank* labels, const std::string& text, float y) {
    ToolLabelBank::Placed guide{ToolPanelLabel(text, 450, 24, 0), 190.0f, y, 900, 48};
    guide.label.maxTextHeight = 18;
    return labels->Scene(std::vector<ToolLabelBank::Placed>{guide}, {kLength});
}

// A scene whose animations show atlas cells frame by frame (one entry per
// frame, the last one held).
std::vector<uint8_t> FramesScene(const int32_t* rect, const std::vector<ToolPatternAnimation>& animations) {
    return ToolAtlasPatternScene(static_cast<float>(rect[0]), static_cast<float>(rect[1]), rect[2], rect[3],
                                 animations);
}

ToolPatternAnimation Frames(std::initializer_list<std::pair<int32_t, int32_t>> runs) {
    ToolPatternAnimation animation;
    for (const auto& [cell, count] : runs)
        for (int32_t i = 0; i < count; ++i) animation.frameCells.push_back(cell);
    animation.length = static_cast<int32_t>(animation.frameCells.size());
    return animation;
}

// A panel in two looks: 0 shown, 1 chosen (lit, framed).
std::vector<uint8_t> ChoicePanelScene(ToolLabelBank* labels, const std::string& text, const int32_t (&rect)[4]) {
    // Big panels are drawn at half size and stretched over their place.
    const int32_t w = rect[2] / 2, h = rect[3] / 2;
    std::vector<ToolLabel> looks = {ToolPanelLabel(text, w, h, kPanel, 3, kFrameDim),
                                    ToolPanelLabel(text, w, h, kChosen, 6, kFrameLit)};
    for (ToolLabel& look : looks) look.maxTextHeight = h / 4;
    return labels->LookScene(looks, static_cast<float>(rect[0]), static_cast<float>(rect[1]), kLength, rect[2],
                             rect[3]);
}

// A mode panel in its four looks: 0 locking (open, midway, locked), 1
// locked (its frame blinking, for looping), 2 unlocking (the way back), 3
// available. The words keep to the upper part: the credits still needed
// lie on the lower one.
std::vector<uint8_t> ModePanelScene(ToolLabelBank* labels, const std::string& text, const int32_t (&rect)[4]) {
    const int32_t w = rect[2] / 2, h = rect[3] / 2;
    const auto look = [&](const std::string& words, uint32_t ground, uint32_t frame) {
        ToolLabel label = ToolPanelLabel(words, w, h * 2 / 3, ground, 3, frame);
        label.maxTextHeight = h / 5;
        // The label's picture on the whole panel: its lower third the same ground.
        std::vector<uint32_t> pixels(static_cast<size_t>(w * h), ground);
        const std::vector<uint32_t> top = ToolLabelImage(label);
        for (int32_t y = 0; y < label.height; ++y)
            for (int32_t x = 0; x < w; ++x)
                pixels[static_cast<size_t>(y * w + x)] = top[static_cast<size_t>(y * w + x)];
        for (int32_t y = label.height; y < h; ++y)
            for (int32_t x = 0; x < w; ++x)
                if (x < 3 || x >= w - 3 || y >= h - 3) pixels[static_cast<size_t>(y * w + x)] = frame;
        return labels->Atlas().AddPixels(w, h, pixels);
    };
    const int32_t open = look(text, kPanel, kFrameDim);
    const int32_t midway = look(text, kMidway, kFrameDim);
    const int32_t locked = look(text + "\nLOCKED", kLocked, kFrameDim);
    const int32_t alarm = look(text + "\nLOCKED", kLocked, kAlarm);
    return FramesScene(rect, {Frames({{open, 8}, {midway, 8}, {locked, 8}}), Frames({{locked, 30}, {alarm, 30}}),
                              Frames({{locked, 8}, {midway, 8}, {open, 8}}), Frames({{open, kLength}})});
}

// A frame alone (a clear middle) over rect, at half size.
std::vector<uint8_t> FrameScene(ToolLabelBank* labels, const int32_t (&rect)[4], uint32_t argb, int32_t width) {
    ToolLabel frame = ToolPanelLabel("", rect[2] / 2, rect[3] / 2, 0, width / 2, argb);
    return labels->LookScene({frame}, static_cast<float>(rect[0]), static_cast<float>(rect[1]), kLength, rect[2],
                             rect[3]);
}

// A small label at its own size.
std::vector<uint8_t> LabelScene(ToolLabelBank* labels, const std::string& text, const int32_t (&rect)[4],
                                uint32_t ground, int32_t maxTextHeight = 0) {
    ToolLabel label = ToolPanelLabel(text, rect[2], rect[3], ground, 2, kFrameDim);
    label.maxTextHeight = maxTextHeight;
    return labels->LookScene({label}, static_cast<float>(rect[0]), static_cast<float>(rect[1]), kLength);
}

// An item that draws nothing (a clear pixel).
std::vector<uint8_t> EmptyScene(ToolLabelBank* labels) {
    return labels->Scene(ToolPanelLabel("", 1, 1, 0), 0.0f, 0.0f, {kLength});
}

void Finish(ToolBankWriter* bank, ToolLabelBank* labels, int32_t sceneCount, bool textures) {
    while (bank->GetEntryCount() < sceneCount) bank->Add(0, TOOL_DBLK_BANK_TAG, EmptyScene(labels));
    bank->Add(0, TOOL_DBLK_BANK_TAG, labels->List());
    labels->AddImage(bank, textures);
}

bool ModeSelectBank(ToolBankWriter* bank, bool textures, int32_t sceneCount) {
    ToolLabelBank labels;
    std::vector<std::vector<uint8_t>> items(static_cast<size_t>(sceneCount));
    items[0] = GroundScene(&labels, "SELECT MODE");
    const char* names[2] = {"VERSUS", "STORY"};
    for (int32_t p = 0; p < 2; ++p) {
        const int32_t* r = kSampleModePanelRect[p];
        items[static_cast<size_t>(1 + p)] = ModePanelScene(&labels, names[p], kSampleModePanelRect[p]);
        const int32_t frame[4] = {r[0] - 12, r[1] - 12, r[2] + 24, r[3] + 24};
        items[static_cast<size_t>(4 + p)] = FrameScene(&labels, frame, kFrameLit, 12);
    }
    items[3] = GuideScene(&labels, "AIM AT A MODE AND PULL THE TRIGGER", 600.0f);
    // The credits still needed, on the panel's lower part as drawn at the
    // origin: the digit, then its caption.
    for (int32_t d = 0; d < 10; ++d) {
        const std::string digit(1, static_cast<char>('0' + d));
        items[static_cast<size_t>(9 + d)] = LabelScene(&labels, digit, kSampleModeDigitRect, kNeeded);
    }
    items[19] = LabelScene(&labels, "MORE CREDIT", kSampleModeCaptionRect, kNeeded, 30);
    items[20] = LabelScene(&labels, "MORE CREDITS", kSampleModeCaptionRect, kNeeded, 30);
    for (std::vector<uint8_t>& item : items) {
        if (item.empty()) item = EmptyScene(&labels);
        bank->Add(0, TOOL_DBLK_BANK_TAG, item);
    }
    Finish(bank, &labels, sceneCount, textures);
    return true;
}

bool PracticeSelectBank(ToolBankWriter* bank, bool textures, int32_t sceneCount) {
    ToolLabelBank labels;
    bank->Add(0, TOOL_DBLK_BANK_TAG, GroundScene(&labels, "PRACTICE FIRST?"));
    const char* names[2] = {"PRACTICE", "NO PRACTICE"};
    for (int32_t p = 0; p < 2; ++p)
        bank->Add(0, TOOL_DBLK_BANK_TAG, ChoicePanelScene(&labels, names[p], kSamplePracticePanelRect[p]));
    bank->Add(0, TOOL_DBLK_BANK_TAG, GuideScene(&labels, "AIM AT A CHOICE AND PULL THE TRIGGER", 600.0f));
    Finish(bank, &labels, sceneCount, textures);
    return true;
}

// A gauge bar of four segments, n of them lit in the colour.
std::vector<uint32_t> GaugePixels(int32_t w, int32_t h, int32_t lit, uint32_t color) {
    std::vector<uint32_t> pixels(static_cast<size_t>(w * h), 0xFF101010u);
    const int32_t segment = w / 4;
    for (int32_t s = 0; s < 4; ++s)
        for (int32_t y = 4; y < h - 4; ++y)
            for (int32_t x = s * segment + 3; x < (s + 1) * segment - 3; ++x)
                pixels[static_cast<size_t>(y * w + x)] = s < lit ? color : kGaugeOff;
    return pixels;
}

bool PlayerSelectBank(ToolBankWriter* bank, bool textures) {
    ToolLabelBank labels;
    const int32_t sceneCount = ToolSampleSelectSceneCount(321);
    std::vector<std::vector<uint8_t>> items(static_cast<size_t>(sceneCount));
    items[0] = GroundScene(&labels, "SELECT PLAYER");
    items[1] = GuideScene(&labels, "AIM AT A FIGHTER AND PULL THE TRIGGER", 492.0f);
    {
        std::vector<ToolLabel> looks = {ToolPanelLabel("CABINET 1", kSampleCabinetMarkRect[2],
                                                       kSampleCabinetMarkRect[3], 0xFF206060u, 2, kFrameDim),
                                        ToolPanelLabel("CABINET 2", kSampleCabinetMarkRect[2],
                                                       kSampleCabinetMarkRect[3], 0xFF206060u, 2, kFrameDim)};
        items[2] = labels.LookScene(looks, static_cast<float>(kSampleCabinetMarkRect[0]),
                                    static_cast<float>(kSampleCabinetMarkRect[1]), kLength);
    }
    // The other cabinet's choice and the cursor frame are drawn moved to a
    // portrait (its box's left - 130, 148 down): here as they sit at the origin.
    const int32_t peer[4] = {130, 382, 97, 26};
    items[3] = LabelScene(&labels, "OTHER", peer, kAlarm, 18);
    {
        const int32_t frame[4] = {122, 412, 113, 149};
        const int32_t w = frame[2], h = frame[3];
        const int32_t bright = labels.Atlas().Add(ToolPanelLabel("", w, h, 0, 8, 0xFFFFFFFFu));
        const int32_t steady = labels.Atlas().Add(ToolPanelLabel("", w, h, 0, 6, kFrameLit));
        items[130] = FramesScene(frame, {Frames({{bright, 4}, {steady, 4}, {bright, 4}, {steady, 8}})});
    }
    for (int32_t p = 0; p < 8; ++p) {
        const int32_t* box = kPortraitBox[p];
        const int32_t rect[4] = {box[0], box[1], box[2] - box[0] + 1, box[3] - box[1] + 1};
        const std::string name = ToolSampleCharacterName(kPortraitCharacter[p]);
        // The portrait in each costume.
        std::vector<ToolLabel> costumes = {
            ToolPanelLabel(name, rect[2], rect[3], kPanel, 3, kFrameDim),
            ToolPanelLabel(name + "\nCOLOR 2", rect[2], rect[3], kCostume2, 3, kFrameDim)};
        for (ToolLabel& look : costumes) look.maxTextHeight = 22;
        items[static_cast<size_t>(30 + p)] =
            labels.LookScene(costumes, static_cast<float>(rect[0]), static_cast<float>(rect[1]), kLength);
        // The cursor portrait's animation, large: a flash, then the fighter's
        // name in the costume's colour.
        const int32_t* big = kSampleCursorPictureRect;
        std::vector<ToolPatternAnimation> plays;
        for (int32_t c = 0; c < 2; ++c) {
            ToolLabel flash = ToolPanelLabel(name, big[2] / 2, big[3] / 2, kFrameLit, 4, 0xFFFFFFFFu);
            ToolLabel shown = ToolPanelLabel(c == 0 ? name : name + "\nCOLOR 2", big[2] / 2, big[3] / 2,
                                             c == 0 ? kPanel : kCostume2, 4, kFrameDim);
            flash.maxTextHeight = shown.maxTextHeight = 40;
            const int32_t a = labels.Atlas().Add(flash), b = labels.Atlas().Add(shown);
            plays.push_back(Frames({{a, 6}, {b, 4}, {a, 4}, {b, 30}}));
        }
        items[static_cast<size_t>(kCursorAnimItems[p])] = FramesScene(big, plays);
        // Its highlight parts: a flash over the portrait, then its name plate
        // below it blinking and then lit.
        const int32_t flashCell = labels.Atlas().Add(ToolPanelLabel("", 16, 16, 0x80FFE040u));
        const int32_t clearCell = labels.Atlas().Add(ToolPanelLabel("", 4, 4, 0));
        items[static_cast<size_t>(kHighlightItems[p][0])] =
            FramesScene(rect, {Frames({{flashCell, 10}, {clearCell, 1}})});
        const int32_t plate[4] = {rect[0], 712, rect[2], 30};
        ToolLabel lit = ToolPanelLabel(name, plate[2], plate[3], kChosen, 2, kFrameLit);
        ToolLabel dim = ToolPanelLabel(name, plate[2], plate[3], kPanel, 2, kFrameDim);
        lit.maxTextHeight = dim.maxTextHeight = 20;
        const int32_t litCell = labels.Atlas().Add(lit), dimCell = labels.Atlas().Add(dim);
        items[static_cast<size_t>(kHighlightItems[p][1])] =
            FramesScene(plate, {Frames({{litCell, 4}, {dimCell, 4}, {litCell, 4}, {dimCell, 4}, {litCell, 4}})});
    }
    // The four gauges on their rows: the row's caption, the bar (animation
    // level - 1 filling up to four segments, coloured by level) and the
    // extra marks beside it.
    static const char* const kRows[4] = {"ATTACK", "SPEED", "DEFENSE", "SKILL"};
    const int32_t barW = 320, barH = 36;
    std::vector<int32_t> bars;  // by lit segments 1-4 and colour
    for (int32_t c = 0; c < 3; ++c)
        for (int32_t n = 1; n <= 4; ++n)
            bars.push_back(labels.Atlas().AddPixels(barW, barH, GaugePixels(barW, barH, n, kGaugeColor[c])));
    const int32_t markCell = [&] {
        ToolLabel mark = ToolPanelLabel("+", 30, barH, kGaugeColor[1], 2, kFrameLit);
        mark.maxTextHeight = 28;
        return labels.Atlas().Add(mark);
    }();
    for (int32_t g = 0; g < 4; ++g) {
        const int32_t top = kSampleGaugeRowY[g] - barH / 2;
        const int32_t row[4] = {kSampleGaugeX - 170, top, 160, barH};
        items[static_cast<size_t>(114 + g)] = LabelScene(&labels, kRows[g], row, kRowGround, 22);
        std::vector<ToolPatternAnimation> levels;
        for (int32_t level = 1; level <= 7; ++level) {
            const int32_t color = level <= 4 ? 0 : level <= 6 ? 1 : 2;
            ToolPatternAnimation fill;
            const int32_t lit = level < 4 ? level : 4;
            for (int32_t n = 1; n <= lit; ++n)
                for (int32_t f = 0; f < 4; ++f) fill.frameCells.push_back(bars[static_cast<size_t>(color * 4 + n - 1)]);
            fill.length = static_cast<int32_t>(fill.frameCells.size());
            levels.push_back(fill);
        }
        const int32_t bar[4] = {kSampleGaugeX, top, barW, barH};
        items[static_cast<size_t>(118 + g)] = FramesScene(bar, levels);
        for (int32_t m = 0; m < 2; ++m) {
            const int32_t place[4] = {kSampleGaugeX + barW + 8 + m * 36, top, 30, barH};
            items[static_cast<size_t>(122 + 4 * m + g)] = FramesScene(place, {Frames({{markCell, kLength}})});
        }
    }
    for (std::vector<uint8_t>& item : items) {
        if (item.empty()) item = EmptyScene(&labels);
        bank->Add(0, TOOL_DBLK_BANK_TAG, item);
    }
    Finish(bank, &labels, sceneCount, textures);
    return true;
}

}  // namespace

const char* ToolSampleCharacterName(int32_t character) {
    static const char* const kNames[9] = {"ZP01", "ZP02", "ZP03", "ZP04", "ZP05", "ZP06", "ZP07", "ZP08", "ZP09"};
    return character >= 0 && character < 9 ? kNames[character] : "?";
}

int32_t ToolSampleSelectSceneCount(int32_t id) {
    switch (id) {
        case 308:
            return 30;
        case 309:
            return 38;
        case 321:
            return 133;
        case 327:
            return 6;
        default:
            return 0;
    }
}

bool ToolSampleSelectBank(int32_t id, ToolBankWriter* bank, bool textures) {
    const int32_t scenes = ToolSampleSelectSceneCount(id);
    if (scenes == 0 || bank->GetEntryCount() != 0) return false;
    if (id == 308 || id == 309) return ModeSelectBank(bank, textures, scenes);
    if (id == 327) return PracticeSelectBank(bank, textures, scenes);
    return PlayerSelectBank(bank, textures);
}
