#include "tools/sample_banks.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "game/bank/data_bank.h"
#include "game/system_scenes.h"
#include "tools/bank_writer.h"
#include "tools/sample_placements.h"
#include "tools/coll_mesh_writer.h"
#include "tools/sample_attract_banks.h"
#include "tools/sample_boss.h"
#include "tools/sample_chara.h"
#include "tools/sample_hud_banks.h"
#include "tools/sample_result_banks.h"
#include "tools/sample_link_banks.h"
#include "tools/sample_screen_banks.h"
#include "tools/sample_stage_banks.h"
#include "tools/dds_writer.h"
#include "tools/effect_module_writer.h"
#include "tools/effect_place_writer.h"
#include "tools/effect_transform_writer.h"
#include "tools/effect_writer.h"
#include "tools/layout_writer.h"
#include "tools/nl_camera_light_writer.h"
#include "tools/xgld_model_writer.h"
#include "tools/xgld_sample_model.h"
#include "tools/sample_text_scenes.h"
#include "tools/scne_writer.h"

namespace fs = std::filesystem;

namespace {

constexpr uint32_t kRed = ToolRgba(200, 30, 30, 255);
constexpr uint32_t kDark = ToolRgba(20, 20, 40, 255);
constexpr uint32_t kWhite = ToolRgba(255, 255, 255, 255);
constexpr uint32_t kBlack = ToolRgba(0, 0, 0, 255);
// Any period will do for a sine held at one value (both bounds equal).
constexpr float kHeldSinePeriod = 60.0f;

ToolScneCell Cell(int32_t id, int32_t w, int32_t h, uint32_t color) {
    ToolScneCell c;
    c.id = id;
    c.width = w;
    c.height = h;
    for (uint32_t& corner : c.corners) corner = color;
    return c;
}

// The dark error panel at (40, 40) and over it a banner part at (bannerX,
// 120) whose colour pulses down to alpha `dimAlpha` and back in 60 frames;
// animation a moves the banner 20 lines a down, so that each screen differs,
// and with `patterns` shows pattern a of the banner's cell.
std::vector<uint8_t> PanelBannerScene(float bannerX, const ToolScneCell& bannerCell, int32_t animations,
                                      uint8_t dimAlpha, bool patterns) {
    ToolScneScene scene;
    ToolScneLayer layer;
    ToolScnePart panel;
    panel.id = 1;
    panel.x = 40.0f;
    panel.y = 40.0f;
    panel.cellId = 10;
    panel.nextSibling = 1;
    ToolScnePart banner;
    banner.id = 2;
    banner.x = bannerX;
    banner.y = 120.0f;
    banner.cellId = bannerCell.id;
    layer.parts = {panel, banner};
    layer.cells = {Cell(10, 560, 400, kDark), bannerCell};
    scene.layers.push_back(layer);
    for (int32_t a = 0; a < animations; ++a) {
        ToolScneAnimation animation;
        animation.length = 60;
        ToolScneTrack track;
        track.partId = 2;
        track.curves[1].keys = {ToolScneFloatKey(0, 120.0f + 20.0f * static_cast<float>(a))};
        track.curves[5].loop = true;
        track.curves[5].keys = {ToolScneColorKey(0, kWhite), ToolScneColorKey(30, ToolRgba(255, 255, 255, dimAlpha)),
                                ToolScneColorKey(60, kWhite)};
        if (patterns) track.curves[7].keys = {ToolScneIntKey(0, a, 2)};
        animation.tracks.push_back(track);
        scene.animations.push_back(animation);
    }
    return ToolWriteScne(scene);
}

// A dark panel with a red banner whose colour pulses.
std::vector<uint8_t> ErrorScene(int32_t animations) {
    return PanelBannerScene(80.0f, Cell(11, 480, 60, kRed), animations, 128, false);
}

// The JVS error screen's words by animation (the scene picks the animation
// from the start-up status code and the screen's shape).
std::string JvsErrorText(int32_t animation) {
    switch (animation) {
        case 0:
        case 4:
            return "JVS I/O ERROR\nNO USABLE I/O BOARD";
        case 1:
        case 5:
            return "JVS I/O ERROR\nTHE I/O BOARD LACKS INPUTS OR OUTPUTS";
        case 8:
            return "SCREEN ERROR\n4:3 SCREENS ARE NOT FOR THIS REGION";
        default:
            return "ERROR";
    }
}

// The JVS error screen: the dark panel and, over it, a red banner showing
// animation a's words (a pattern key per animation), its colour pulsing;
// the atlas holds a plain cell (0) and the words of animations 0-8 (1-9).
std::vector<uint8_t> JvsErrorScene(ToolTextAtlas* atlas) {
    atlas->AddPixels(4, 4, std::vector<uint32_t>(16, 0xFFFFFFFFu));
    ToolScneCell text = Cell(11, 520, 120, kWhite);
    for (int32_t a = 0; a < 9; ++a) {
        // Half-size labels, stretched over the banner: the image stays small.
        ToolLabel label = ToolSampleLabel(JvsErrorText(a), 260, 60, 0xFFC81E1Eu);
        text.patterns.emplace_back(uint16_t{0}, static_cast<uint16_t>(atlas->Add(label)));
    }
    text.uvCellIndex = 1;
    return PanelBannerScene(60.0f, text, 9, 160, true);
}

// A black sheet sliding over the screen from the left (second sheet from the
// right): animation 0 comes in and holds, 1 goes out, 2 crosses once.
std::vector<uint8_t> WipeScene(bool fromRight) {
    ToolScneScene scene;
    ToolScneLayer layer;
    ToolScnePart sheet;
    sheet.id = 1;
    sheet.cellId = 10;
    layer.parts = {sheet};
    layer.cells = {Cell(10, 1280, 960, kBlack)};
    scene.layers.push_back(layer);
    const float off = fromRight ? 1280.0f : -1280.0f;
    const float ends[3][2] = {{off, 0.0f}, {0.0f, off}, {off, -off}};
    for (const auto& e : ends) {
        ToolScneAnimation animation;
        animation.length = 30;
        ToolScneTrack track;
        track.partId = 1;
        track.curves[0].keys = {ToolScneFloatKey(0, e[0]), ToolScneFloatKey(30, e[1])};
        animation.tracks.push_back(track);
        scene.animations.push_back(animation);
    }
    return ToolWriteScne(scene);
}

// A caption entry: the three captions of a character (ids 1-3), flat
// textures of three greys in one "DDM " container.
void AddCaptions(ToolBankWriter* bank, bool textures) {
    if (!textures) {
        bank->Add(0, TOOL_DBLK_BANK_TAG, {0, 0, 0, 0});
        return;
    }
    std::vector<std::vector<uint8_t>> captions;
    for (uint32_t grey : {0xFF404040u, 0xFF808080u, 0xFFC0C0C0u})
        captions.push_back(ToolFlatDds(ToolDdsFormat::ARGB8888, 32, 8, 1, grey));
    bank->Add(0, "HTEX", ToolWriteDdm(captions));
}

// Fills entries up to (not including) index.
void FillTo(ToolBankWriter* bank, int32_t index) {
    while (bank->GetEntryCount() < index) bank->AddEmpty(0);
}

bool ReadFile(const fs::path& path, std::vector<uint8_t>* bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

// The sample tree follows the writers: a bank whose bytes changed is written
// again (an unchanged one keeps its time stamp).
bool WriteIfChanged(const fs::path& path, const std::vector<uint8_t>& bytes) {
    std::vector<uint8_t> current;
    if (ReadFile(path, &current) && current == bytes) return true;
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        std::fprintf(stderr, "sample banks: cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}

// The sample events' camera node (kind 5) on the camera file that is the
// effect's resource `resource`.
void AddEventCamera(ToolVqEffect* effect, int32_t resource) {
    // Its frame runs one a frame from 0: the scene's camera plays the file's
    // path.
    ToolVqNode node;
    node.id = kSampleEventCameraNode;
    node.endTime = kSampleEventFrames;
    ToolVqLeaf leaf;
    leaf.kind = 5;
    leaf.lists[1] = {resource};
    leaf.moduleLists = {ToolVqModuleList{0, 0, 0, -1, {ToolMotionFrameModule(1.0f, 0.0f, -1.0f)}}};
    node.leaves.push_back(leaf);
    effect->nodes.push_back(node);
}

}  // namespace

bool ToolSampleBank162(ToolBankWriter* bank, bool textures) {
    // The common messages' scenes (kinds 0 and 1), then the portrait scenes
    // of the event overlay at 2-8 and 12.
    // The common messages of the wipe between scenes: kind 1 for a story
    // player, kind 0 otherwise.
    ToolTextAtlas common, jvsError;
    common.AddPixels(4, 4, std::vector<uint32_t>(16, 0xFFFFFFFFu));
    for (const char* words : {"PLEASE WAIT", "NEXT SCENE"}) {
        const int32_t cell = common.Add(ToolSampleLabel(words, 480, 80, 0xE0102060u));
        bank->Add(0, TOOL_DBLK_BANK_TAG, ToolAtlasQuadScene(400.0f, 344.0f, 480, 80, cell, 1, 60));
    }
    for (int32_t item = 2; item <= 8; ++item) bank->Add(0, TOOL_DBLK_BANK_TAG, ErrorScene(1));
    bank->Add(0, TOOL_DBLK_BANK_TAG, JvsErrorScene(&jvsError));
    bank->Add(0, TOOL_DBLK_BANK_TAG, ToolSampleScreenFrameScene());  // the screen frame
    FillTo(bank, 12);
    bank->Add(0, TOOL_DBLK_BANK_TAG, ErrorScene(1));
    bank->Add(0, TOOL_DBLK_BANK_TAG, WipeScene(false));
    bank->Add(0, TOOL_DBLK_BANK_TAG, WipeScene(true));
    FillTo(bank, 16);
    ToolAddAtlasList(bank, jvsError, "jvs error");
    bank->Add(0, TOOL_DBLK_BANK_TAG, ToolSampleFlatTexc());
    ToolAddAtlasList(bank, common, "common");                // the common messages' list
    bank->Add(0, TOOL_DBLK_BANK_TAG, ToolSampleFlatTexc());  // the portraits' list
    bank->Add(0, TOOL_DBLK_BANK_TAG, ToolSampleFlatTexc());  // the screen frame's list
    FillTo(bank, 22);
    ToolAddAtlasImage(bank, jvsError, textures);
    ToolSampleAddWhiteImage(bank, textures);
    ToolAddAtlasImage(bank, common, textures);  // the common messages' image
    ToolSampleAddWhiteImage(bank, textures);    // the portraits' image
    ToolSampleAddWhiteImage(bank, textures);    // the screen frame's image
    return true;
}

bool ToolSampleBank90(ToolBankWriter* bank, bool textures) { return ToolSampleAttractBank(90, bank, textures); }

bool ToolSampleEffectBank(int32_t id, ToolBankWriter* bank, bool textures) {
    // Effect 0 a quad of the white texture for 60 frames; effect 1 the same
    // leaf emitting "MPBT" particles that rise; effect 3 (466) or 7 (320) below.
    // Bank 320's effects play at the fighters (muzzle flashes, hits, the
    // stagger and fighter effects that never end): as small as the kinds'
    // own, so that the flash at the player's gun does not sheet the screen.
    const float size = id == 320 ? kSampleFighterEffectSize : 16.0f;
    ToolAbda abda = ToolSimpleQuadEffect(size, size, 0.0f, 60.0f);
    ToolVqEffect particles = abda.effects[0];
    ToolMpbtParams params;
    params.boxVelocity[2] = params.boxVelocity[3] = 1.0f;
    ToolVqModuleList list;
    ToolVqModule module;
    module.type = 105;
    module.params = ToolWriteMpbtParams(params);
    list.modules.push_back(module);
    particles.nodes[0].leaves[0].moduleLists.push_back(list);
    abda.effects.push_back(particles);
    if (id == 466) {
        // Effect 2: a quad turning about z with its texture scrolling, and a
        // strip of two ribbons rising beside it.
        ToolVqEffect turning = abda.effects[0];
        const float turn[3] = {0.0f, 0.0f, 3.0f};
        ToolVqModule rotate;
        rotate.type = 21;
        rotate.params = ToolWriteFixedTransform(21, turn, 0);
        ToolVqModule scroll;
        scroll.type = 301;
        scroll.params = ToolWriteUvScroll(0.02f, 0.0f, 0, 0);
        turning.nodes[0].leaves[0].moduleLists = {ToolVqModuleList{0, 0, 0, -1, {rotate, scroll}}};
        ToolStrip strip;
        strip.strips = 2;
        strip.controls = {{0.0f, 0, -1, {24.0f, -16.0f, 0.0f}}, {1.0f, 0, -1, {24.0f, 16.0f, 0.0f}}};
        ToolVqLeaf ribbon = turning.nodes[0].leaves[0];
        ribbon.moduleLists = {ToolVqModuleList{0, 0, 0, -1, {ToolStripModule(strip)}}};
        turning.nodes[0].leaves.push_back(ribbon);
        abda.effects.push_back(turning);
    }
    if (id == 320) {
        // The shot trails of the line-effect tasks play effects 0 to 6 of
        // this bank; 2 to 6 are tracers, quads much thinner than effect 0:
        // the task widens its quad three times and starts it at the
        // shooter's gun, right before the player's camera, where a
        // flash-sized quad stood as a white square over the sight.
        const ToolVqEffect tracer =
            ToolSimpleQuadEffect(kSampleShotTrailSize, kSampleShotTrailSize, 0.0f, 60.0f).effects[0];
        while (abda.effects.size() < 7) abda.effects.push_back(tracer);
    }
    // Effect 3 in bank 466, the last (7) in bank 320: quad particles that turn
    // from white to orange as they rise,
    // a lens flare of three elements on a second leaf and a band trail on a
    // third.
    ToolVqEffect flare = abda.effects[0];
    ToolEmitter emitter;
    emitter.velocity[1][0] = emitter.velocity[1][1] = 1.0f;
    emitter.shape = 2;
    emitter.box[0] = emitter.box[2] = 8.0f;
    emitter.colorKeys.resize(3);
    emitter.colorKeys[1].duration = 15.0f;
    emitter.colorKeys[1].rgba[2] = 0.5f;
    emitter.colorKeys[2].duration = 15.0f;
    emitter.colorKeys[2].rgba[1] = 0.5f;
    emitter.colorKeys[2].rgba[2] = 0.0f;
    emitter.colorKeys[2].rgba[3] = 0.0f;
    ToolVqModuleList emitterList;
    emitterList.modules.push_back(ToolEmitterModule(emitter, false));
    flare.nodes[0].leaves[0].moduleLists.push_back(emitterList);
    ToolLensFlare lens;
    lens.elements.resize(3);
    lens.elements[1].start = 0.5f;
    lens.elements[2].start = 1.5f;
    ToolVqLeaf lensLeaf = abda.effects[0].nodes[0].leaves[0];
    ToolVqModuleList lensList;
    lensList.modules.push_back(ToolLensFlareModule(lens));
    lensLeaf.moduleLists.push_back(lensList);
    flare.nodes[0].leaves.push_back(lensLeaf);
    // A band trail behind a third leaf (it draws as the effect is moved).
    ToolVqLeaf bandLeaf = abda.effects[0].nodes[0].leaves[0];
    ToolVqModuleList bandList;
    ToolPointTrail band;
    band.headWidth = 6.0f;
    band.tailWidth = 1.0f;
    band.repeats = 2;
    band.fadeStart = 40.0f;
    band.fadeLength = 20.0f;
    bandList.modules.push_back(ToolPointTrailModule(band));
    bandLeaf.moduleLists.push_back(bandList);
    flare.nodes[0].leaves.push_back(bandLeaf);
    abda.effects.push_back(flare);
    if (id == 320) {
        // Effects 8 to 25, the fighters' hit, knock, lose and stagger
        // effects: quads of the fighters' effect size (a flash at a fighter,
        // not a sheet over it: the stagger effects follow a fighter for the
        // whole fight, and at effect 0's size they hid the opponent behind
        // a white sheet); 22, 23 (stagger) and 25 (the fighter effect) show
        // three parts, nodes 100, 200 and 300, that never end.
        const ToolVqEffect quad =
            ToolSimpleQuadEffect(kSampleFighterEffectSize, kSampleFighterEffectSize, 0.0f, 60.0f).effects[0];
        // The never-ending parts are glints, smaller still: they stay on the
        // fighter for the whole fight.
        ToolVqEffect parts =
            ToolSimpleQuadEffect(kSampleFighterGlintSize, kSampleFighterGlintSize, 0.0f, 60.0f).effects[0];
        const ToolVqNode glint = parts.nodes[0];
        parts.endTime = -1.0f;
        parts.nodes.clear();
        for (int32_t part : {100, 200, 300}) {
            ToolVqNode node = glint;
            node.id = part;
            node.endTime = -1.0f;
            parts.nodes.push_back(node);
        }
        while (abda.effects.size() < 26) {
            const size_t item = abda.effects.size();
            abda.effects.push_back(item == 22 || item == 23 || item == 25 ? parts : quad);
        }
        // Effect 0 also holds the muzzle flash: node 100 (4 frames) the
        // normal flash, node 200 (8 frames) the zoomed one.
        for (const auto& [part, end] : {std::pair{100, 4.0f}, std::pair{200, 8.0f}}) {
            ToolVqNode node = quad.nodes[0];
            node.id = part;
            node.endTime = end;
            abda.effects[0].nodes.push_back(node);
        }
    }
    if (id == 466) {
        // Effects 4 to 20: the impacts of shots on the stage and the
        // gimmicks' hit sparks (4 to 17), quads of the fighters' effect size
        // (a shot's mark where it lands: at effect 0's size every missed
        // shot whitened the wall behind the opponent), then the drums'
        // explosions (18, 19) and the boss's (19, 20), quads like effect 0.
        const ToolVqEffect spark =
            ToolSimpleQuadEffect(kSampleFighterEffectSize, kSampleFighterEffectSize, 0.0f, 60.0f).effects[0];
        while (abda.effects.size() < 18) abda.effects.push_back(spark);
        // Effect 13, the spark of a shot on a gimmick's metal (the crane's
        // girder, car parts, signboards, doors), is a short glint: the
        // crane swings its girder right up to the camera, where a mark of a
        // fighter's flash size covered the sight with a white square.
        abda.effects[kSampleGimmickSparkEffect] =
            ToolSimpleQuadEffect(kSampleGimmickSparkSize, kSampleGimmickSparkSize, 0.0f, kSampleGimmickSparkFrames)
                .effects[0];
        while (abda.effects.size() < 21) abda.effects.push_back(abda.effects[0]);
    }
    std::vector<ToolAbrsItem> items(1);
    items[0].data = ToolAbrsItemBlock("DDS ", ToolSampleWhiteTexture());
    if (id == 466) {
        // Virtual items of category 50: the model at entry 5, the texture at 11.
        items.push_back({{}, 50000100u});
        items.push_back({{}, 50010100u});
    }
    bank->Add(0, "ABDA", ToolWriteAbda(abda));
    bank->Add(0, "ABRS", ToolWriteAbrs(items));
    if (id == 466 && textures) {
        FillTo(bank, 5);
        bank->Add(0, "HMDL", XggldWriteModelFile(XggldMakeBoxFigure()));
        FillTo(bank, 11);
        ToolSampleAddWhiteImage(bank, textures);
    }
    return true;
}

bool ToolSampleStageShipBank(ToolBankWriter* bank, bool textures) { return ToolSampleStageBank(474, bank, textures); }

bool ToolSampleCameraBank(int32_t id, ToolBankWriter* bank) {
    // Bank 161: the camera works' motions (entries 2 to 48), 40 frames each;
    // bank 193: the demonstration's camera at entry 0 and the fighter's pose
    // at entry 5.
    static const int32_t kMotions[] = {2,  11, 12, 16, 17, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30,
                                       31, 32, 34, 36, 38, 39, 40, 41, 42, 44, 45, 46, 47, 48};
    if (id == 193) {
        bank->Add(0, "HCAM", NlSampleCameraPath(kSampleDemoCameraFrames, kSampleDemoCameraFrom, kSampleDemoCameraTo));
        FillTo(bank, kSampleDemoPoseEntry);
        // The pose: the figure's arms raised and lowered once a second.
        XggldMotionWriter pose;
        pose.SetFlags(XGGLD_MOTION_NODES | XGGLD_PLAY_REPEAT);
        pose.SetRange(0, 60);
        const uint32_t mode = XGGLD_PLAY_REPEAT | XGGLD_INTERP_LINEAR;
        pose.AddChannel<XggldKeyI1>(XGGLD_CH_ROTATE_Z, mode, 2, 0, 60, 0, 60, {{0, 0}, {30, 8192}, {60, 0}});
        pose.AddChannel<XggldKeyI1>(XGGLD_CH_ROTATE_Z, mode, 3, 0, 60, 0, 60, {{0, 0}, {30, -8192}, {60, 0}});
        bank->Add(0, "HMOT", XggldWriteMotionFile(pose));
        return true;
    }
    const std::vector<uint8_t> motion = NlSampleCameraMotion(kSampleCameraMotionFrames, 20.0f);
    for (int32_t entry : kMotions) {
        FillTo(bank, entry);
        bank->Add(0, "HCAM", motion);
    }
    return true;
}

std::vector<uint8_t> ToolSampleEventScene(int32_t animations) { return ErrorScene(animations); }

bool ToolSampleEventOverlayBank(int32_t id, ToolBankWriter* bank, bool textures) {
    // The overlay rows' banks: 206 (mission row: list 110, image 112, cells
    // 13, 14, 35, 68, 79, 87, 90, 91; common row: list 109, image 111,
    // cells 1-12), 232 (list 21, image 22, cells 0, 1, 2, 6, 8, 18, 20) and
    // 222 (the boss rows: cells 40-51). Cell scenes have three animations
    // (intro, loop, outro) but for item 13 (one) and 14 (two).
    std::set<int32_t> cells;
    int32_t last = 0;
    if (id == 206) {
        cells = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 35, 68, 79, 87, 90, 91};
        last = 112;
    } else if (id == 232) {
        cells = {0, 1, 2, 6, 8, 18, 20};
        last = 22;
    } else {
        for (int32_t i = 40; i <= 51; ++i) cells.insert(i);
        last = 51;
    }
    for (int32_t item = 0; item <= last; ++item) {
        if (cells.count(item)) {
            bank->Add(0, TOOL_DBLK_BANK_TAG, ErrorScene(item == 13 ? 1 : (item == 14 ? 2 : 3)));
        } else if ((id == 206 && (item == 109 || item == 110)) || (id == 232 && item == 21)) {
            bank->Add(0, TOOL_DBLK_BANK_TAG, ToolSampleFlatTexc());
        } else if ((id == 206 && (item == 111 || item == 112)) || (id == 232 && item == 22)) {
            ToolSampleAddWhiteImage(bank, textures);
        } else {
            bank->AddEmpty(0);
        }
    }
    return true;
}

bool ToolSampleEventBank(int32_t id, ToolBankWriter* bank, bool textures) {
    // An event: a quad effect of kSampleEventFrames frames with the nodes
    // 100-115 (the event fighters and attachments), 1000 (the full event's
    // second pass) and 1100. Bank 188 (win performances): effects 0-23 at
    // entries 0 (ABDA) and 1 (ABRS). Bank 238 (route 0's first event bank):
    // effects at entries 0 and 1 (ABDA), 3 and 4 (ABRS), captions at 6, 10
    // and 14 (three textures each).
    // The quads are as small as the fighters' flashes: the events stand the
    // fighters at the effect's origin, where a larger sheet fills the view.
    // A route's second event (items 1 and 4) also has a camera node that
    // moves the view along kSampleEventCameraFrom .. To.
    ToolAbda abda = ToolSimpleQuadEffect(kSampleFighterEffectSize, kSampleFighterEffectSize, 0.0f, kSampleEventFrames);
    const ToolVqNode quad = abda.effects[0].nodes[0];
    for (int32_t i = 0; i < 18; ++i) {
        ToolVqNode node = quad;
        node.id = i < 16 ? 100 + i : (i == 16 ? 1000 : 1100);
        node.endTime = kSampleEventFrames;
        if (i < 8) {
            // The fighters' and attachments' nodes are model nodes (with no
            // model of their own): the scene poses its fighters from them.
            node.leaves[0].kind = 0;
            node.leaves[0].lists[0].clear();
        }
        if (i == 1 && id != 188) {
            // A route's events stand fighter B where the story scenes put
            // the opponent's covers, facing fighter A at the origin, so that
            // the cameras that follow the fighters look across the floor.
            // The place and the turn are sines whose two bounds are equal:
            // their value is the bound at any frame step, where a constant
            // member moves by its value times the step (at a slow cabinet's
            // 3.5 the fighter would end the event beyond the room's end wall
            // and start the fight there).
            const float at[3] = {0.0f, 0.0f, kToolSampleSceneCoverZ[1]}, turn[3] = {0.0f, 180.0f, 0.0f};
            ToolVqModule move, face;
            move.type = 6;
            move.params = ToolWriteSineTransform(6, kHeldSinePeriod, at, at, 0.0f);
            face.type = 26;
            face.params = ToolWriteSineTransform(26, kHeldSinePeriod, turn, turn, 0.0f);
            node.leaves[0].moduleLists = {ToolVqModuleList{0, 0, 0, -1, {move, face}}};
        }
        abda.effects[0].nodes.push_back(node);
    }
    while (abda.effects.size() < 24) abda.effects.push_back(abda.effects[0]);
    std::vector<ToolAbrsItem> items(1);
    items[0].data = ToolAbrsItemBlock("DDS ", ToolSampleWhiteTexture());
    const std::vector<uint8_t> effects = ToolWriteAbda(abda), resources = ToolWriteAbrs(items);
    // The camera's resources: the texture and the camera file (item 1).
    AddEventCamera(&abda.effects[0], 1);
    items.push_back(ToolAbrsItem{
        ToolAbrsItemBlock("NLIF", NlSampleCameraPath(kSampleEventFrames, kSampleEventCameraFrom, kSampleEventCameraTo)),
        0});
    const std::vector<uint8_t> cameraEffects = ToolWriteAbda(abda), cameraResources = ToolWriteAbrs(items);
    if (id == 188) {
        bank->Add(0, "ABDA", effects);
        bank->Add(0, "ABRS", resources);
        return true;
    }
    if (ToolIsSampleRouteLastEventBank(id)) {
        // A route's last event bank (its boss steps): the type-7 event at
        // items 5 (ABDA) and 6 (ABRS), the final scene's type-8 event at 7
        // and 8; captions at 10 and 14.
        for (int32_t item = 0; item <= 14; ++item) {
            if (item == 5 || item == 7)
                bank->Add(0, "ABDA", effects);
            else if (item == 6 || item == 8)
                bank->Add(0, "ABRS", resources);
            else if (item == 10 || item == 14)
                AddCaptions(bank, textures);
            else
                bank->AddEmpty(0);
        }
        return true;
    }
    bank->Add(0, "ABDA", effects);
    bank->Add(0, "ABDA", cameraEffects);
    bank->AddEmpty(0);
    bank->Add(0, "ABRS", resources);
    bank->Add(0, "ABRS", cameraResources);
    for (int32_t item = 5; item <= 14; ++item) {
        if (item == 6 || item == 10 || item == 14)
            AddCaptions(bank, textures);
        else
            bank->AddEmpty(0);
    }
    return true;
}

bool ToolIsSampleRouteFirstEventBank(int32_t id) {
    for (int32_t bank : {238, 247, 257, 266, 275, 284})
        if (bank == id) return true;
    return false;
}

bool ToolIsSampleRouteLastEventBank(int32_t id) {
    for (int32_t bank : {246, 256, 265, 274, 283, 292})
        if (bank == id) return true;
    return false;
}

namespace {

// A kind's effects: items 0-9 quads of the white texture, a unit and a half
// wide (a flash at a fighter's gun or hit, not a sheet over the screen);
// the fighter effects and the stagger effects (which loop) show three
// never-ending parts, nodes 100, 200 and 300.
ToolKindEffects KindEffects(int32_t id) {
    static const std::pair<int32_t, int32_t> kLooping[] = {{106, 0}, {111, 0}, {116, 0}, {122, 1}, {128, 0}, {128, 2},
                                                           {128, 3}, {133, 0}, {133, 1}, {139, 0}, {139, 9}, {139, 4},
                                                           {139, 5}, {148, 0}, {148, 2}, {154, 0}};
    ToolAbda abda = ToolSimpleQuadEffect(kSampleFighterEffectSize, kSampleFighterEffectSize, 0.0f, 60.0f);
    const ToolVqEffect quad = abda.effects[0];
    ToolVqEffect parts = quad;
    parts.endTime = -1.0f;
    parts.nodes.clear();
    for (int32_t part : {100, 200, 300}) {
        ToolVqNode node = quad.nodes[0];
        node.id = part;
        node.endTime = -1.0f;
        parts.nodes.push_back(node);
    }
    abda.effects.clear();
    for (int32_t item = 0; item < 10; ++item) {
        bool looping = false;
        for (const auto& [bank, looped] : kLooping) looping = looping || (bank == id && looped == item);
        abda.effects.push_back(looping ? parts : quad);
    }
    std::vector<ToolAbrsItem> items(1);
    items[0].data = ToolAbrsItemBlock("DDS ", ToolSampleWhiteTexture());
    return ToolKindEffects{ToolWriteAbda(abda), ToolWriteAbrs(items)};
}

}  // namespace

bool ToolSampleBank(int32_t id, ToolBankWriter* bank, bool textures) {
    if (ToolSampleSelectSceneCount(id) > 0) return ToolSampleSelectBank(id, bank, textures);
    if (ToolIsSampleKindBank(id)) {
        const ToolKindEffects effects = KindEffects(id);
        return ToolSampleKindBank(id, bank, !textures, &effects);
    }
    if (id == 466 || id == 320) return ToolSampleEffectBank(id, bank, textures);
    if (ToolIsSampleStageBank(id)) return ToolSampleStageBank(id, bank, textures);
    if (id == 162) return ToolSampleBank162(bank, textures);
    if (ToolIsSampleHudBank(id)) return ToolSampleHudBank(id, bank, textures);
    if (ToolIsSampleResultBank(id)) return ToolSampleResultBank(id, bank, textures);
    if (ToolIsSampleScreenBank(id)) return ToolSampleScreenBank(id, bank, textures);
    if (id == 161 || id == 193) {
        if (!ToolSampleCameraBank(id, bank)) return false;
        // Bank 161 with graphics: models 0-3 after the motions, model 1 the
        // screen-copy transition's plane, model 3 the bullet hole of the
        // stage's hit effects.
        for (int32_t model = 0; id == 161 && textures && model < 4; ++model)
            bank->Add(0, "HMDL", model == 1 ? ToolSampleCopyPlane() : XggldWriteModelFile(XggldMakeBoxFigure()));
        // Bank 193 is also the tutorial's stage: its floor (entry 9), so
        // that the fighters stand, walk and land on a floor, and its shot
        // mesh (entry 10), the bare room's floor and walls without the story
        // stages' crates (one would stand before the rival's wall); the
        // background reads them by entry, so they come before the models.
        if (id == 193) {
            FillTo(bank, 9);
            bank->Add(0, "MCDB", ToolSampleStageFloorMesh());
            bank->Add(0, "MCDB", ToolSampleStageShellMesh());
        }
        // Bank 193 with graphics: the tutorial's intro models 0-4 after the
        // meshes (models count in model order, whatever their entries).
        for (int32_t model = 0; id == 193 && textures && model < 5; ++model)
            bank->Add(0, "HMDL", XggldWriteModelFile(XggldMakeBoxFigure()));
        if (id == 161) {
            FillTo(bank, 87);
            bank->Add(0, "HMOT", ToolSampleCopyMotion());  // the screen-copy transition
        }
        if (id == 161 && textures) {
            // The plane's texture list (the second table: model 1's), whose
            // slot 0 the transition points at the screen copy.
            bank->Add(0, "HTEX", ToolSampleWhiteTexture());
            bank->AddChunk(0, ToolBankTextureTable({}));
            bank->AddChunk(0, ToolBankTextureTable({0}));
        }
        return true;
    }
    if (id == 206 || id == 232 || id == 222) return ToolSampleEventOverlayBank(id, bank, textures);
    if (id == 188 || ToolIsSampleRouteFirstEventBank(id) || ToolIsSampleRouteLastEventBank(id))
        return ToolSampleEventBank(id, bank, textures);
    if (ToolIsSampleAttractBank(id)) return ToolSampleAttractBank(id, bank, textures);
    if (id == 96) return ToolSampleBank96(bank, textures, false);
    if (id == 313) return ToolSampleBank313(bank, textures, false);
    if (id == SAMPLE_SHARED_BANK) {
        // The running game's fighters play the default tables' motions.
        ToolSampleChara160Options options;
        options.defaultMotions = true;
        return ToolSampleCharaBank160(bank, !textures, options);
    }
    if (id >= 101 && id <= SAMPLE_BOSS_COMMON_BANK) return ToolSampleBossBank(id, bank, !textures);
    // One entry of no kind: the bank loads and is ready.
    bank->Add(0, "NONE", {0, 0, 0, 0});
    return true;
}

const char* ToolSampleBankNeverAsked(int32_t id) {
    switch (id) {
        case 89:
        case 483:
        case 484:
        case 485:
        case 486:
        case 491:
            return "a developer's test bank: no bank list, scene or row names it";
        case 169:
            return "the debug bank: no bank list, scene or row names it";
        default:
            return nullptr;
    }
}

bool ToolMakeSampleBanks(const std::string& fsDir) {
    const fs::path dir = fs::path(fsDir) / "test";
    std::error_code ec;
    fs::create_directories(dir, ec);
    std::vector<int32_t> ids(std::begin(kAppPowerOnBanks), std::end(kAppPowerOnBanks));
    for (int32_t id : {90, 92, 189, 192, 201, 428}) ids.push_back(id);
    for (int32_t id : {193, 188, 206, 232, 222}) ids.push_back(id);
    // Every route's first event bank (steps 2 and 3) and last (the boss steps).
    for (int32_t id : {238, 247, 257, 266, 275, 284, 246, 256, 265, 274, 283, 292}) ids.push_back(id);
    ids.push_back(313);
    for (int32_t id : {430, 311, 312}) ids.push_back(id);
    for (int32_t id : {308, 309, 321, 327}) ids.push_back(id);
    for (int32_t id : ToolSampleScreenBankIds()) ids.push_back(id);
    for (int32_t stage : kToolSampleStageBanks) ids.push_back(stage);
    ids.push_back(SAMPLE_SHARED_BANK);
    // The character kinds' banks.
    for (int32_t id = 106; id <= 159; ++id) ids.push_back(id);
    for (int32_t boss = 101; boss <= SAMPLE_BOSS_COMMON_BANK; ++boss) ids.push_back(boss);
    std::set<int32_t> written;
    // Every file the bank may load from (region and screen variants), with
    // the bank's content; `fresh` keeps files an earlier bank wrote.
    const auto write = [&](int32_t id, bool fresh) {
        std::set<int32_t> files;
        for (bool overseas : {false, true}) {
            for (int32_t screen : {1, 2}) files.insert(CDataBank::GetVariantId(id, overseas, screen));
        }
        for (int32_t file : files) {
            if (fresh && written.count(file)) continue;
            // A variant's own cue sheet when it has one, else the bank's.
            ToolBankWriter bank;
            std::vector<uint8_t> sheet;
            if (ReadFile(fs::path(fsDir) / "snd" / (std::string(CDataBank::GetName(file)) + ".hsnd"), &sheet) ||
                ReadFile(fs::path(fsDir) / "snd" / (std::string(CDataBank::GetName(id)) + ".hsnd"), &sheet)) {
                bank.Add(0, "HSND", sheet);
            } else if (id == 96 || id == 313) {
                // The link screens' text and art follow the screen variant.
                const std::string name = CDataBank::GetName(file);
                const bool vga = name.size() > 4 && name.compare(name.size() - 4, 4, "_VGA") == 0;
                if (!(id == 96 ? ToolSampleBank96(&bank, true, vga) : ToolSampleBank313(&bank, true, vga)))
                    return false;
            } else if (file != id && ToolIsSampleAttractBank(file)) {
                // An attract variant laid out for its own screen.
                if (!ToolSampleBank(file, &bank, true)) return false;
            } else if (!ToolSampleBank(id, &bank, true)) {
                return false;
            }
            std::vector<uint8_t> bytes;
            if (!bank.Build(&bytes)) return false;
            if (!WriteIfChanged(dir / (std::string(CDataBank::GetName(file)) + ".bnk"), bytes)) return false;
            written.insert(file);
        }
        return true;
    };
    for (int32_t id : ids) {
        if (!write(id, false)) return false;
    }
    // Every other bank of the name table that the game can ask for (the
    // mission, sprite, effect and companion banks of the play-scene lists,
    // the banks scenes request by number), so that none is missing: banks
    // first, then the variant rows that no bank wrote.
    std::set<int32_t> variants;
    for (int32_t id = 0; id < DATA_BANK_COUNT; ++id) {
        for (bool overseas : {false, true}) {
            for (int32_t screen : {1, 2}) {
                const int32_t file = CDataBank::GetVariantId(id, overseas, screen);
                if (file != id) variants.insert(file);
            }
        }
    }
    for (bool variantRows : {false, true}) {
        for (int32_t id = 0; id < DATA_BANK_COUNT; ++id) {
            if (ToolSampleBankNeverAsked(id) || variants.count(id) != (variantRows ? 1u : 0u)) continue;
            if (!write(id, true)) return false;
        }
    }
    return true;
}
