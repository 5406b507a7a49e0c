#include "tools/sample_banks.h"
#include "tools/sample_result_banks.h"

#include <initializer_list>
#include <string>
#include <vector>

#include "tools/area_blob_writer.h"
#include "tools/bank_writer.h"
#include "tools/dds_writer.h"
#include "tools/sample_text_scenes.h"
#include "tools/scne_writer.h"

namespace {

constexpr uint32_t kWhite = ToolRgba(255, 255, 255, 255);

// The board keys' sprite items in key order (the name entry's description
// words 127-157).
constexpr int32_t kKeyItems[31] = {0,  3,  12,  14,  16,  20,  22,  24,  28,  30,  47, 57, 59, 61, 64, 67,
                                   71, 73, 100, 135, 137, 143, 145, 147, 149, 151, 69, 5,  26, 10, 18};

// One quad of w x h at (x, y) with `animations` animations of `length`
// frames; the colour of each animation from the list (the last one repeats).
std::vector<uint8_t> QuadScene(float x, float y, int32_t w, int32_t h, const std::vector<uint32_t>& colours,
                               int32_t animations, int32_t length, int32_t uvCell = 0) {
    ToolQuadMotion motion;
    motion.colours = colours;
    motion.colourKind = 2;
    return ToolQuadScene(x, y, w, h, uvCell, kWhite, ToolLengths(animations, length), motion);
}

// A word picture of a sprite item: its text and size.
struct EntryWordsDecl {
    int32_t item;
    const char* text;
    int32_t w, h;
};

std::vector<uint8_t> PlainScene() { return QuadScene(0, 0, 32, 16, {kWhite}, 4, kSampleResultFrames); }

// The story result's words by sprite item (top-left corner at the scene's
// origin, where the plain pictures stood): digits and separators, titles,
// stage names and ordinals, the scene header, the counts' labels, grades and
// banners. Frames, anchors and the mission gauge's cells stay plain.
constexpr EntryWordsDecl kResultWords[] = {
    {73, ",", 16, 56},
    {61, "0", 20, 28},
    {62, "1", 20, 28},
    {63, "2", 20, 28},
    {64, "3", 20, 28},
    {65, "4", 20, 28},
    {66, "5", 20, 28},
    {67, "6", 20, 28},
    {68, "7", 20, 28},
    {69, "8", 20, 28},
    {70, "9", 20, 28},
    {71, ",", 8, 28},
    {24, "SCENE RESULT", 320, 48},
    {18, "SPECIAL RESULT", 320, 48},
    {55, "STAGE 1", 200, 40},
    {57, "STAGE 2", 200, 40},
    {56, "STAGE 3", 200, 40},
    {59, "STAGE 4", 200, 40},
    {60, "STAGE 5", 200, 40},
    {54, "STAGE 6", 200, 40},
    {53, "STAGE 7", 200, 40},
    {58, "STAGE 8", 200, 40},
    {44, "1ST", 64, 32},
    {45, "2ND", 64, 32},
    {46, "3RD", 64, 32},
    {47, "4TH", 64, 32},
    {48, "5TH", 64, 32},
    {49, "6TH", 64, 32},
    {50, "7TH", 64, 32},
    {51, "8TH", 64, 32},
    {52, "9TH", 64, 32},
    {88, "SCENE", 128, 40},
    {90, "SCENE 1", 128, 40},
    {92, "SCENE 2", 128, 40},
    {85, "SPECIAL", 160, 40},
    {25, "LIFE BONUS", 200, 32},
    {16, "SPECIAL BONUS", 200, 32},
    {15, "SPECIAL BONUS", 200, 32},
    {11, "SPECIAL BONUS", 200, 32},
    {12, "SPECIAL BONUS", 200, 32},
    {14, "SPECIAL BONUS", 200, 32},
    {17, "SPECIAL BONUS", 200, 32},
    {28, "TIME BONUS", 200, 32},
    {13, "CLEAR BONUS", 200, 32},
    {26, "BONUS 3", 200, 32},
    {27, "BONUS 3", 200, 32},
    {20, "BONUS 4", 200, 32},
    {21, "BONUS 4", 200, 32},
    {37, "S", 40, 40},
    {32, "A", 40, 40},
    {33, "B", 40, 40},
    {34, "C", 40, 40},
    {35, "D", 40, 40},
    {36, "E", 40, 40},
    {103, "STAGE CLEAR", 480, 64},
    {101, "MISSION POINT", 320, 48},
    {102, "UP", 96, 48},
    {41, "BONUS", 160, 40},
    {42, "+1", 64, 40},
};
// Where the result's words and the counts' anchors stand (1280 x 768; the
// digits of a count are drawn around its anchor): the title and header at
// the top, one row per count with its label at the left and its number
// from the anchor on, the banners below. False: at the scene's origin.
bool ResultPlace(int32_t item, float* x, float* y) {
    struct Place {
        std::initializer_list<int32_t> items;
        float x, y;
    };
    static const Place kPlaces[] = {
        {{24, 18}, 440.0f, 110.0f},                      // titles
        {{88, 90, 92, 85}, 520.0f, 50.0f},               // the scene header
        {{25, 16, 15, 11, 12, 14, 17}, 300.0f, 240.0f},  // count 1 and the special counts
        {{74}, 840.0f, 256.0f},
        {{28, 13}, 300.0f, 300.0f},  // count 2 and the clear bonus
        {{75}, 840.0f, 316.0f},
        {{27}, 300.0f, 360.0f},  // counts 3 and 4 of the result screen
        {{80}, 840.0f, 376.0f},
        {{21}, 300.0f, 420.0f},
        {{81}, 840.0f, 436.0f},
        {{26}, 300.0f, 560.0f},  // counts 3 and 4 of the stage list
        {{78}, 840.0f, 576.0f},
        {{20}, 300.0f, 620.0f},
        {{79}, 840.0f, 636.0f},
        {{55, 57, 56, 59, 60, 54, 53, 58}, 540.0f, 200.0f},      // the stage list: stage name,
        {{44, 45, 46, 47, 48, 49, 50, 51, 52}, 460.0f, 204.0f},  // ordinal,
        {{29}, 560.0f, 260.0f},                                  // total's frame
        {{103}, 400.0f, 680.0f},                                 // banners
        {{101}, 400.0f, 480.0f},
        {{102}, 730.0f, 480.0f},
        {{41}, 520.0f, 400.0f},
        {{42}, 690.0f, 400.0f},
    };
    for (const Place& p : kPlaces)
        for (const int32_t i : p.items)
            if (i == item) return *x = p.x, *y = p.y, true;
    return false;
}

// The scene header's units digits, drawn after its tens: to their right.
constexpr int32_t kHeaderUnits[10] = {87, 89, 91, 93, 94, 95, 96, 97, 98, 99};

bool ResultBank(ToolBankWriter* bank, bool textures) {
    ToolTextAtlas atlas;
    atlas.AddPixels(4, 4, std::vector<uint32_t>(16, 0xFFFFFFFFu));  // cell 0: the plain pictures
    std::vector<int32_t> bigDigits;
    for (int32_t n = 0; n < 10; ++n) {
        ToolLabel label = ToolSampleLabel(std::to_string(n), 40, 56, 0);
        label.face = ToolFontFace::MonoBold;
        bigDigits.push_back(atlas.Add(label));
    }
    for (int32_t item = 0; item <= 107; ++item) {
        const EntryWordsDecl* words = nullptr;
        for (const EntryWordsDecl& w : kResultWords)
            if (w.item == item) words = &w;
        int32_t unit = -1;
        for (int32_t d = 0; d < 10; ++d)
            if (kHeaderUnits[d] == item) unit = d;
        if (item == 72) {
            // The big digit: frame n shows n.
            ToolPatternAnimation digits{10, bigDigits};
            bank->Add(0, TOOL_DBLK_BANK_TAG, ToolAtlasPatternScene(0.0f, 0.0f, 40, 56, {digits}));
        } else if (item == 8) {  // the vanishing cell runs past its sound at 30 frames
            bank->Add(0, TOOL_DBLK_BANK_TAG, QuadScene(0, 0, 16, 16, {kWhite}, 4, kSampleVanishFrames));
        } else if (words || unit >= 0) {
            ToolLabel label = words ? ToolSampleLabel(words->text, words->w, words->h, 0)
                                    : ToolSampleLabel(std::to_string(unit), 28, 40, 0);
            if (label.width <= 40) label.face = ToolFontFace::MonoBold;
            const int32_t cell = atlas.Add(label);
            float x = 0.0f, y = 0.0f;
            ResultPlace(unit >= 0 ? 88 : item, &x, &y);
            if (unit >= 0) x += 132.0f;
            bank->Add(0, TOOL_DBLK_BANK_TAG,
                      QuadScene(x, y, label.width, label.height, {kWhite}, 4, kSampleResultFrames, cell));
        } else if (float x = 0.0f, y = 0.0f; item <= 103 && ResultPlace(item, &x, &y)) {
            // A count's anchor: a small plain quad where its digits go.
            bank->Add(0, TOOL_DBLK_BANK_TAG, QuadScene(x, y, 4, 4, {kWhite}, 4, kSampleResultFrames));
        } else if (item <= 103) {
            bank->Add(0, TOOL_DBLK_BANK_TAG, PlainScene());
        } else if (item <= 105) {
            // Lists A and B: the same atlas, so either serves every item.
            ToolAddAtlasList(bank, atlas, "result");
        } else {
            ToolAddAtlasImage(bank, atlas, textures);
        }
    }
    return true;
}

// The name entry's words by sprite item (the pages place them by their
// top-left corner, as the plain pictures before): the letter and digit
// glyphs, the separator, icons, grades, rank and category labels, headers,
// headings, guides and the refused-name notice.
using EntryWords = EntryWordsDecl;
constexpr EntryWords kEntryWords[] = {
    {1, "A", 40, 48},
    {4, "B", 40, 48},
    {13, "C", 40, 48},
    {15, "D", 40, 48},
    {17, "E", 40, 48},
    {21, "F", 40, 48},
    {23, "G", 40, 48},
    {25, "H", 40, 48},
    {29, "I", 40, 48},
    {31, "J", 40, 48},
    {48, "K", 40, 48},
    {58, "L", 40, 48},
    {60, "M", 40, 48},
    {62, "N", 40, 48},
    {65, "O", 40, 48},
    {68, "P", 40, 48},
    {72, "Q", 40, 48},
    {74, "R", 40, 48},
    {101, "S", 40, 48},
    {136, "T", 40, 48},
    {138, "U", 40, 48},
    {144, "V", 40, 48},
    {146, "W", 40, 48},
    {148, "X", 40, 48},
    {150, "Y", 40, 48},
    {152, "Z", 40, 48},
    {70, ".", 40, 48},
    {6, "_", 40, 48},
    {27, "?", 40, 48},
    {11, "!", 40, 48},
    {110, "0", 28, 40},
    {111, "1", 28, 40},
    {112, "2", 28, 40},
    {113, "3", 28, 40},
    {114, "4", 28, 40},
    {115, "5", 28, 40},
    {116, "6", 28, 40},
    {117, "7", 28, 40},
    {118, "8", 28, 40},
    {119, "9", 28, 40},
    {123, "'", 12, 40},
    {97, "C1", 40, 40},
    {92, "C2", 40, 40},
    {93, "C3", 40, 40},
    {94, "C4", 40, 40},
    {95, "C5", 40, 40},
    {96, "C6", 40, 40},
    {75, "S", 36, 36},
    {76, "A", 36, 36},
    {77, "B", 36, 36},
    {78, "C", 36, 36},
    {79, "D", 36, 36},
    {80, "E", 36, 36},
    {81, "F", 36, 36},
    {82, "G", 36, 36},
    {36, "1ST", 72, 36},
    {38, "2ND", 72, 36},
    {39, "3RD", 72, 36},
    {40, "4TH", 72, 36},
    {41, "5TH", 72, 36},
    {42, "6TH", 72, 36},
    {43, "7TH", 72, 36},
    {44, "8TH", 72, 36},
    {45, "9TH", 72, 36},
    {37, "10TH", 72, 36},
    {50, "CATEGORY 1", 200, 36},
    {49, "CATEGORY 2", 200, 36},
    {51, "CATEGORY 3", 200, 36},
    {52, "CATEGORY 4", 200, 36},
    {53, "CATEGORY 5", 200, 36},
    {54, "CATEGORY 6", 200, 36},
    {142, "NEW RECORD: TOP 10", 400, 56},
    {141, "NEW RECORD: CATEGORY", 400, 56},
    {139, "YOUR RECORD", 300, 40},
    {140, "ENTER YOUR NAME", 300, 40},
    {32, "SHOOT THE LETTERS OF YOUR NAME", 480, 40},
    {35, "SHOOT THE LETTERS OF YOUR NAME", 480, 40},
    {33, "SHOOT END WHEN DONE", 480, 40},
    {34, "SHOOT END WHEN DONE", 480, 40},
    {102, "THIS NAME CANNOT BE USED", 480, 48},
    {103, "THIS NAME CANNOT BE USED", 480, 48},
};
// The board keys' letters in key order.
constexpr const char* kKeyLetters[31] = {"A", "B", "C", "D", "E", "F", "G", "H", "I",  "J", "K",
                                         "L", "M", "N", "O", "P", "Q", "R", "S", "T",  "U", "V",
                                         "W", "X", "Y", "Z", ".", "_", "?", "!", "END"};

// Where the name entry's pictures that are drawn without a matrix stand
// (1280 x 768; halved on the 4:3 bank): the header at the top, the
// headings over the record's score and the name, the record's category,
// rank and grade at the left of the score, the letter slots' marks under
// the name's letters, the guides at the bottom, the refused-name notice in
// the middle. False: at the scene's origin.
bool EntryPlace(int32_t item, float* x, float* y) {
    struct Place {
        std::initializer_list<int32_t> items;
        float x, y;
    };
    static const Place kPlaces[] = {
        {{142, 141}, 440.0f, 24.0f},
        {{139}, 340.0f, 548.0f},
        {{140}, 760.0f, 548.0f},
        {{50, 49, 51, 52, 53, 54}, 40.0f, 600.0f},
        {{36, 38, 39, 40, 41, 42, 43, 44, 45, 37}, 250.0f, 600.0f},
        {{75, 76, 77, 78, 79, 80, 81, 82}, 700.0f, 600.0f},
        {{7}, 735.0f, 668.0f},
        {{8}, 890.0f, 668.0f},
        {{9}, 1045.0f, 668.0f},
        {{32, 35, 33, 34}, 400.0f, 710.0f},
        {{102, 103}, 400.0f, 300.0f},
    };
    for (const Place& p : kPlaces)
        for (const int32_t i : p.items)
            if (i == item) return *x = p.x, *y = p.y, true;
    return false;
}

// The name entry's backdrop (description word 82) and its colour.
constexpr int32_t kEntryBackdrop = 63;
constexpr uint32_t kEntryBackdropRgba = ToolRgba(12, 20, 44, 255);

// The frames the pages draw where their scenes put them: the record
// panel's (description word 87) round the record row, the two stage
// pages' (words 111 and 113) round their rows, which hang from their
// carriers' nodes (words 112, 114 and 116) at kEntryRowsAnchor.
// A page's frame and carriers close with animation 2 (the page ends): their
// colour goes clear, and the rows, drawn in the carriers' colour, with them.
struct EntryPanel {
    int32_t item;
    float x, y;
    int32_t w, h;
    bool closes;
};
constexpr EntryPanel kEntryPanels[] = {
    {66, 20.0f, 586.0f, 1240, 100, false},
    {109, 400.0f, 180.0f, 810, 360, true},
    {104, 400.0f, 180.0f, 810, 360, true},
};
const std::vector<uint32_t> kPageLooks = {kWhite, kWhite, ToolRgba(255, 255, 255, 0)};
constexpr int32_t kEntryCarrierTotal = 108, kEntryCarrierA = 107, kEntryCarrierB = 105;
constexpr float kEntryRowsAnchor[2] = {640.0f, 360.0f};

const EntryPanel* EntryPanelOf(int32_t item) {
    for (const EntryPanel& p : kEntryPanels)
        if (p.item == item) return &p;
    return nullptr;
}

bool NameEntryBank(ToolBankWriter* bank, bool textures, bool vga) {
    const int32_t s = vga ? 2 : 1;
    ToolTextAtlas atlas;
    atlas.AddPixels(4, 4, std::vector<uint32_t>(16, 0xFFFFFFFFu));  // cell 0: the plain pictures
    int32_t keyOf[153];
    for (int32_t& k : keyOf) k = -1;
    for (int32_t key = 0; key < 31; ++key) keyOf[kKeyItems[key]] = key;
    for (int32_t item = 0; item <= 152; ++item) {
        if (keyOf[item] < 0) {
            const EntryWords* words = nullptr;
            for (const EntryWords& w : kEntryWords)
                if (w.item == item) words = &w;
            float x = 0.0f, y = 0.0f;
            const bool placed = EntryPlace(item, &x, &y);
            x /= static_cast<float>(s);
            y /= static_cast<float>(s);
            if (!words && placed) {
                // A letter slot's mark: a bar under its letter.
                bank->Add(0, TOOL_DBLK_BANK_TAG, QuadScene(x, y, 40 / s, 6 / s, {kWhite}, 4, kSampleResultFrames));
                continue;
            }
            if (const EntryPanel* panel = EntryPanelOf(item)) {
                ToolLabel frame = ToolSampleLabel("", panel->w / s, panel->h / s, 0xA0182848u);
                frame.frame = 2;
                frame.frameColor = 0xFFC0D0E0u;
                const int32_t cell = atlas.Add(frame);
                bank->Add(0, TOOL_DBLK_BANK_TAG,
                          QuadScene(panel->x / static_cast<float>(s), panel->y / static_cast<float>(s), frame.width,
                                    frame.height, panel->closes ? kPageLooks : std::vector<uint32_t>{kWhite}, 4,
                                    kSampleResultFrames, cell));
                continue;
            }
            if (item == kEntryCarrierA || item == kEntryCarrierB || item == kEntryCarrierTotal) {
                // A page's carrier: its node is where the page's rows hang.
                bank->Add(0, TOOL_DBLK_BANK_TAG,
                          QuadScene(kEntryRowsAnchor[0] / static_cast<float>(s),
                                    kEntryRowsAnchor[1] / static_cast<float>(s), 4, 4, kPageLooks, 4,
                                    kSampleResultFrames));
                continue;
            }
            if (item == kEntryBackdrop) {
                // The backdrop behind the whole page: a dark screen, not a
                // white patch in its corner.
                bank->Add(0, TOOL_DBLK_BANK_TAG,
                          QuadScene(0, 0, 1280 / s, vga ? 480 : 768, {kEntryBackdropRgba}, 4, kSampleResultFrames));
                continue;
            }
            if (!words) {
                bank->Add(0, TOOL_DBLK_BANK_TAG, PlainScene());
                continue;
            }
            ToolLabel label = ToolSampleLabel(words->text, words->w / s, words->h / s, 0);
            if (words->w <= 40) label.face = ToolFontFace::MonoBold;
            const int32_t cell = atlas.Add(label);
            bank->Add(0, TOOL_DBLK_BANK_TAG,
                      QuadScene(x, y, label.width, label.height, {kWhite}, 4, kSampleResultFrames, cell));
            continue;
        }
        // A key: its letter, dark on a white tile that the key's colour
        // tints (idle grey, aimed yellow), over the key's area.
        float l, t, r, b;
        ToolNameEntryKeyRect(keyOf[item], vga, &l, &t, &r, &b);
        ToolLabel label =
            ToolSampleLabel(kKeyLetters[keyOf[item]], int32_t(r - l), int32_t(b - t), 0xFFFFFFFFu, 0xFF000000u);
        label.outline = false;
        label.maxTextHeight = label.height * 2 / 3;
        const int32_t cell = atlas.Add(label);
        bank->Add(0, TOOL_DBLK_BANK_TAG,
                  QuadScene(l, t, int32_t(r - l), int32_t(b - t),
                            {kSampleKeyIdle, kSampleKeyAimed, kSampleKeyAimed, kSampleKeyIdle}, 4, kSampleResultFrames,
                            cell));
    }
    ToolAddAtlasList(bank, atlas, "name entry");
    ToolAddAtlasImage(bank, atlas, textures);
    ToolAddAreaBlob(bank, 0, ToolNameEntryKeyAreas(vga));
    return true;
}

}  // namespace

bool ToolIsSampleResultBank(int32_t id) {
    return id == kSampleResultBank || id == kSampleNameEntryBank || id == kSampleNameEntryVgaBank;
}

bool ToolSampleResultBank(int32_t id, ToolBankWriter* bank, bool textures) {
    if (id == kSampleResultBank) return ResultBank(bank, textures);
    if (id == kSampleNameEntryBank || id == kSampleNameEntryVgaBank)
        return NameEntryBank(bank, textures, id == kSampleNameEntryVgaBank);
    return false;
}
