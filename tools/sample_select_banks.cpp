#include "tools/sample_select_banks.h"

#include <string>
#include <vector>

#include "tools/bank_writer.h"
#include "tools/label_scene.h"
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

// The portraits' hit boxes on the 1280 x 768 screen (left, top, right,
// bottom), left to right, and the character each shows.
constexpr int32_t kPortraitBox[8][4] = {{144, 568, 240, 700},  {272, 568, 368, 700},  {400, 568, 496, 700},
                                        {528, 568, 624, 700},  {656, 568, 752, 700},  {784, 568, 880, 700},
                                        {920, 568, 1016, 700}, {1040, 568, 1144, 700}};
constexpr int32_t kPortraitCharacter[8] = {1, 0, 4, 3, 2, 5, 6, 7};

// The screen's heading. Every part of a select screen draws at one depth,
// so no part may lie under another: the screen's ground stays black.
std::vector<uint8_t> GroundScene(ToolLabelBank* labels, const std::string& heading) {
    // Drawn at half size and stretched, as the big panels are.
    ToolLabelBank::Placed title{ToolPanelLabel(heading, 320, 45, kGround), 320.0f, 50.0f, 640, 90};
    title.label.maxTextHeight = 32;
    return labels->Scene(std::vector<ToolLabelBank::Placed>{title}, {kLength});
}

std::vector<uint8_t> GuideScene(ToolLabelBank* labels, const std::string& text, float y) {
    ToolLabelBank::Placed guide{ToolPanelLabel(text, 450, 24, 0), 190.0f, y, 900, 48};
    guide.label.maxTextHeight = 18;
    return labels->Scene(std::vector<ToolLabelBank::Placed>{guide}, {kLength});
}

// A panel in its three looks: shown, chosen, locked.
std::vector<uint8_t> PanelScene(ToolLabelBank* labels, const std::string& text, const std::string& lockedText,
                                const int32_t (&rect)[4]) {
    // Big panels are drawn at half size and stretched over their place.
    const int32_t scale = rect[2] > 200 ? 2 : 1;
    const int32_t w = rect[2] / scale, h = rect[3] / scale;
    std::vector<ToolLabel> looks = {ToolPanelLabel(text, w, h, kPanel, 6 / scale, kFrameDim),
                                    ToolPanelLabel(text, w, h, kChosen, 12 / scale, kFrameLit),
                                    ToolPanelLabel(lockedText, w, h, kLocked, 6 / scale, kFrameDim)};
    for (ToolLabel& look : looks) look.maxTextHeight = h / 4;
    return labels->LookScene(looks, static_cast<float>(rect[0]), static_cast<float>(rect[1]),
                             std::vector<int32_t>(kSampleSelectLooks, kLength), rect[2], rect[3]);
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

bool TwoPanelBank(ToolBankWriter* bank, bool textures, int32_t sceneCount, const std::string& heading,
                  const std::string (&panels)[2], const std::string (&locked)[2], const int32_t (&rects)[2][4],
                  const std::string& guide) {
    ToolLabelBank labels;
    bank->Add(0, TOOL_DBLK_BANK_TAG, GroundScene(&labels, heading));
    for (int32_t p = 0; p < 2; ++p)
        bank->Add(0, TOOL_DBLK_BANK_TAG, PanelScene(&labels, panels[p], locked[p], rects[p]));
    bank->Add(0, TOOL_DBLK_BANK_TAG, GuideScene(&labels, guide, 600.0f));
    Finish(bank, &labels, sceneCount, textures);
    return true;
}

bool PlayerSelectBank(ToolBankWriter* bank, bool textures) {
    ToolLabelBank labels;
    bank->Add(0, TOOL_DBLK_BANK_TAG, GroundScene(&labels, "SELECT PLAYER"));
    for (int32_t p = 0; p < 8; ++p) {
        const int32_t* box = kPortraitBox[p];
        const int32_t rect[4] = {box[0], box[1], box[2] - box[0] + 1, box[3] - box[1] + 1};
        const std::string name = ToolSampleCharacterName(kPortraitCharacter[p]);
        bank->Add(0, TOOL_DBLK_BANK_TAG, PanelScene(&labels, name, name + "\nLOCKED", rect));
    }
    bank->Add(0, TOOL_DBLK_BANK_TAG, GuideScene(&labels, "AIM AT A FIGHTER AND PULL THE TRIGGER", 480.0f));
    Finish(bank, &labels, ToolSampleSelectSceneCount(321), textures);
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
    if (id == 308 || id == 309)
        return TwoPanelBank(bank, textures, scenes, "SELECT MODE", {"VERSUS", "STORY"},
                            {"VERSUS\nINSERT COIN", "STORY\nINSERT COIN"}, kSampleModePanelRect,
                            "AIM AT A MODE AND PULL THE TRIGGER");
    if (id == 327)
        return TwoPanelBank(bank, textures, scenes, "PRACTICE FIRST?", {"PRACTICE", "NO PRACTICE"},
                            {"PRACTICE", "NO PRACTICE"}, kSamplePracticePanelRect,
                            "AIM AT A CHOICE AND PULL THE TRIGGER");
    return PlayerSelectBank(bank, textures);
}
