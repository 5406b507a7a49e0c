/*
 * Builds the sample banks of the characters: bank 160 with the common figure and motions, a
 * fighter's bank, a gun's bank, and the own, effect, model and face banks of the character kinds.
 * Items are appended, so an entry's number is simply how many items the bank held before it; each
 * builder expects to start on an empty bank and depends on its order of adds. For the kinds,
 * FindKindBank first turns a bank id into a role, and ToolSampleKindBank then runs the builder for
 * that role. The figure, the gun-hit spheres and the default motions come from shared helpers, so
 * that what is drawn and what can be hit stay in the same places.
 */
#include "tools/sample_chara.h"

#include <array>
#include <cstring>
#include <map>
#include <vector>

#include "game/fighter/zp_kinds.h"
#include "graphics/xgld_material_motion.h"
#include "tools/bank_writer.h"
#include "tools/xgld_model_writer.h"
#include "tools/xgld_morph_writer.h"
#include "tools/xgld_sample_model.h"
#include "tools/zp_hit_shape_writer.h"

namespace {

// Motions clamp at their ends: the channels do the looping.
constexpr uint32_t kLinear = XGGLD_PLAY_CLAMP | XGGLD_INTERP_LINEAR;

// clientMemory only sets a flag on the model and leaves the figure's shape alone. The flag has to
// be set before the file is written, since the returned bytes are final.
std::vector<uint8_t> Figure(bool clientMemory) {
    XggldModelWriter figure = XggldMakeBoxFigure(SAMPLE_CHARA_NODES);
    if (clientMemory) figure.SetFlags(XGGLD_MODEL_CLIENT_MEMORY);
    return XggldWriteModelFile(figure);
}

// Writes a clamped node motion of frames 0 to `last`, with the channels added by the callback. The
// callback is a plain function pointer, so a lambda passed here cannot capture anything; it gets
// the length through its second argument instead.
std::vector<uint8_t> Motion(float last, void (*channels)(XggldMotionWriter*, float)) {
    XggldMotionWriter motion;
    motion.SetFlags(XGGLD_MOTION_NODES | XGGLD_PLAY_CLAMP);
    motion.SetRange(0, last);
    channels(&motion, last);
    return XggldWriteMotionFile(motion);
}

}  // namespace

// Forwards to the options overload below with every option at its default.
bool ToolSampleCharaBank160(ToolBankWriter* bank, bool clientMemory) {
    return ToolSampleCharaBank160(bank, clientMemory, ToolSampleChara160Options{});
}

// Shorthand for callers that only want additional still motions; the other options keep their
// defaults.
bool ToolSampleCharaBank160(ToolBankWriter* bank, bool clientMemory, const std::vector<float>& extraLengths) {
    ToolSampleChara160Options options;
    options.extraLengths = extraLengths;
    return ToolSampleCharaBank160(bank, clientMemory, options);
}

// Gives the length, forward travel and yaw of a default motion, by its entry in the common
// numbering. The tables are independent and their results combine: entry 154 is in the length
// table and among the jumps, so it lasts 80 frames and carries the root 30 along z, while entry 31
// is only a turn and keeps the default 30 frames.
ToolSampleMotionShape ToolSampleDefaultMotion(int32_t entry) {
    // Motions with phase ends: as long as their last phase end. The head
    // shot (57) stuns for 150 frames: past the sound frame and past the 100
    // frames the tutorial's head-shot lesson waits on a stunned rival before
    // its message.
    static const struct {
        int32_t entry;
        float length;
    } kLengths[] = {{76, 99},  {69, 50},  {70, 50},  {102, 99}, {82, 99},  {80, 50},  {83, 40},  {103, 40},
                    {154, 80}, {155, 80}, {107, 80}, {156, 60}, {157, 60}, {167, 60}, {101, 60}, {98, 40},
                    {96, 40},  {99, 65},  {97, 65},  {57, 150}, {216, 24}, {52, 70},  {50, 60},  {49, 60}};
    // Runs and jumps carry the root forward; turns turn the yaw node.
    static const int32_t kRuns[] = {29, 32, 159, 160, 199, 198, 30, 33};
    static const int32_t kJumps[] = {154, 155, 107, 104, 101};
    static const int32_t kTurns[] = {5,  6,  7,   8,   9,   10,  31,  34,  88,  89,  90,
                                     91, 92, 126, 127, 128, 129, 130, 131, 132, 133, 134};
    // An entry that no table lists stays a still motion of 30 frames.
    ToolSampleMotionShape shape{30.0f, 0.0f, 0};
    for (const auto& row : kLengths)
        if (row.entry == entry) shape.length = row.length;
    // Runs and jumps both write rootZ, so an entry put in both lists would take the jump's 30; at
    // present no entry is in both.
    for (int32_t e : kRuns)
        if (e == entry) shape.rootZ = 10.0f;
    for (int32_t e : kJumps)
        if (e == entry) shape.rootZ = 30.0f;
    for (int32_t e : kTurns)
        if (e == entry) shape.yaw = 16384;
    return shape;
}

namespace {

// Turns the shape into a motion file. The root's z channel is written even when it travels 0, so a
// motion always has at least one channel; the yaw channel on node 1 is added only for turns.
// OwnKindBank uses this too, so a change of shape reaches the kinds' banks as well as bank 160.
std::vector<uint8_t> DefaultMotion(int32_t entry) {
    const ToolSampleMotionShape shape = ToolSampleDefaultMotion(entry);
    XggldMotionWriter motion;
    motion.SetFlags(XGGLD_MOTION_NODES | XGGLD_PLAY_CLAMP);
    const float last = shape.length;
    motion.SetRange(0, last);
    motion.AddChannel<XggldKeyF1>(XGGLD_CH_TRANSLATE_Z, kLinear, 0, 0, last, 0, last, {{0, 0}, {last, shape.rootZ}});
    if (shape.yaw != 0)
        motion.AddChannel<XggldKeyI1>(XGGLD_CH_ROTATE_Y, kLinear, 1, 0, last, 0, last, {{0, 0}, {last, shape.yaw}});
    return XggldWriteMotionFile(motion);
}

}  // namespace

// Entry 0 is the figure and entries 1 to 4 are hand-made motions, followed by the optional default
// motions and then the extra lengths. Inserting an item anywhere moves every later entry.
bool ToolSampleCharaBank160(ToolBankWriter* bank, bool clientMemory, const ToolSampleChara160Options& options) {
    const std::vector<float>& extraLengths = options.extraLengths;
    bank->Add(0, "HMDL", Figure(clientMemory));
    bank->Add(0, "HMOT", Motion(30, [](XggldMotionWriter* m, float last) {
                  m->AddChannel<XggldKeyF1>(XGGLD_CH_TRANSLATE_Y, kLinear, 0, 0, last, 0, last, {{0, 0}, {last, 0}});
              }));
    // Moves two nodes at once: the root goes 10 along z while node 1 turns about y, both over the
    // same 20 frames.
    bank->Add(0, "HMOT", Motion(20, [](XggldMotionWriter* m, float last) {
                  m->AddChannel<XggldKeyF1>(XGGLD_CH_TRANSLATE_Z, kLinear, 0, 0, last, 0, last, {{0, 0}, {last, 10}});
                  m->AddChannel<XggldKeyI1>(XGGLD_CH_ROTATE_Y, kLinear, 1, 0, last, 0, last, {{0, 0}, {last, 16384}});
              }));
    bank->Add(0, "HMOT", Motion(10, [](XggldMotionWriter* m, float last) {
                  m->AddChannel<XggldKeyF1>(XGGLD_CH_TRANSLATE_Y, kLinear, 0, 0, last, 0, last, {{0, 0}, {last, -1}});
              }));
    // Node 2 swings out until frame 8 and is back at 0 on frame 16, so the clamped end pose equals
    // the start pose.
    bank->Add(
        0, "HMOT", Motion(16, [](XggldMotionWriter* m, float last) {
            m->AddChannel<XggldKeyI1>(XGGLD_CH_ROTATE_Z, kLinear, 2, 0, last, 0, last, {{0, 0}, {8, 8192}, {last, 0}});
        }));
    // The loop variable only picks the shape; the bank numbers the item itself. The two agree as
    // long as exactly SAMPLE_MOTION_EXTRA items were added before this loop.
    if (options.defaultMotions)
        for (int32_t entry = SAMPLE_MOTION_EXTRA; entry <= SAMPLE_DEFAULT_MOTION_LAST; ++entry)
            bank->Add(0, "HMOT", DefaultMotion(entry));
    // These come last, so their entry numbers depend on defaultMotions: without the default
    // motions the first one is entry 5, with them it follows the last default motion.
    for (float length : extraLengths)
        bank->Add(
            0, "HMOT", Motion(length, [](XggldMotionWriter* m, float last) {
                m->AddChannel<XggldKeyF1>(XGGLD_CH_TRANSLATE_Y, kLinear, 0, 0, last, 0, last, {{0, 0}, {last, 0}});
            }));
    return true;
}

// Holds four equal figures at entries 0 to 3, then one item of each animation type: morph target
// (4), morph motion (5), material motion (6) and node motion (7).
bool ToolSampleFighterBank(ToolBankWriter* bank, bool clientMemory) {
    for (int i = 0; i < 4; ++i) bank->Add(0, "HMDL", Figure(clientMemory));
    // The morph target swells the box of every node by half.
    XggldMorphTargetWriter targets(1);
    // Eight corners of three 4-byte floats each, 12 bytes a corner.
    std::vector<uint8_t> positions(8 * 12);
    // Bits 0, 1 and 2 of i choose the sign of x, y and z: corner 5 (binary 101) is (0.75, -0.75,
    // 0.75). A morph target replaces positions vertex by vertex, so this order has to match the
    // order of the box's own corners.
    for (int i = 0; i < 8; ++i) {
        const float p[3] = {(i & 1) ? 0.75f : -0.75f, (i & 2) ? 0.75f : -0.75f, (i & 4) ? 0.75f : -0.75f};
        std::memcpy(&positions[12 * i], p, 12);
    }
    targets.SetList(targets.AddTarget(), 0, XGGLD_VF_POSITION, 8, {{XGGLD_VF_POSITION, 3, 0x1406, 0, {0}}}, positions);
    bank->Add(0, "HMRT", XggldWriteMorphTargetFile(targets));
    XggldMotionWriter morph;
    // Unlike the node motions, the morph and material motions here carry the repeat flag; only
    // their channels clamp.
    morph.SetFlags(XGGLD_MOTION_MORPH | XGGLD_PLAY_REPEAT);
    morph.SetRange(0, 10);
    morph.AddChannel(0x1000000, XGGLD_INTERP_LINEAR | XGGLD_PLAY_CLAMP, 0, 0, 10, 0, 10,
                     std::vector<XggldKeyF1>{{0, 0}, {10, 1}});
    bank->Add(0, "HMMT", XggldWriteMorphMotionFile(morph));
    XggldMotionWriter material;
    material.SetFlags(XGGLD_MOTION_KIND_MATERIAL | XGGLD_PLAY_REPEAT);
    material.SetRange(0, 12);
    // One three-part key runs from (1, 0, 0) at frame 0 to (0, 0, 1) at frame 12.
    material.AddChannel(0x1C0000, XGGLD_INTERP_LINEAR | XGGLD_PLAY_CLAMP, XggldMaterialChannelTarget(0, 0), 0, 12, 0,
                        12, std::vector<XggldKeyF3>{{0, 1, 0, 0}, {12, 0, 0, 1}});
    bank->Add(0, "HMAT", XggldWriteMaterialMotionFile(material));
    bank->Add(
        0, "HMOT", Motion(40, [](XggldMotionWriter* m, float last) {
            m->AddChannel<XggldKeyF1>(XGGLD_CH_TRANSLATE_X, kLinear, 0, 0, last, 0, last, {{0, 0}, {last, 4}});
            m->AddChannel<XggldKeyI1>(XGGLD_CH_ROTATE_Z, kLinear, 3, 0, last, 0, last, {{0, 0}, {20, 8192}, {last, 0}});
        }));
    return true;
}

// Entry 0 is a one-box gun. Empty entries then fill the bank up to SAMPLE_GUN_MOTION_FIRST, so
// that each motion lands on the entry number its length is looked up by.
bool ToolSampleGunBank(ToolBankWriter* bank, bool clientMemory) {
    XggldModelWriter gun = XggldMakeBoxFigure(1);
    if (clientMemory) gun.SetFlags(XGGLD_MODEL_CLIENT_MEMORY);
    bank->Add(0, "HMDL", XggldWriteModelFile(gun));
    while (bank->GetEntryCount() < SAMPLE_GUN_MOTION_FIRST) bank->AddEmpty(0);
    for (int32_t entry = SAMPLE_GUN_MOTION_FIRST; entry <= SAMPLE_GUN_MOTION_LAST; ++entry) {
        XggldMotionWriter motion;
        const float last = SampleGunMotionLength(entry);
        motion.SetFlags(XGGLD_MOTION_NODES | XGGLD_PLAY_CLAMP);
        motion.SetRange(0, last);
        motion.AddChannel<XggldKeyI1>(XGGLD_CH_ROTATE_X, kLinear, 0, 0, last, 0, last, {{0, 0}, {last, 4096}});
        bank->Add(0, "HMOT", XggldWriteMotionFile(motion));
    }
    return true;
}

// --- The character kinds' banks --------------------------------------------------------------

void ToolKindBonePlace(int32_t code, float out[3]) {
    // A figure about 4.5 tall facing +z: body, chest, head, upper arms,
    // hands, thighs, shins, waist, eyes.
    static const float kPlaces[15][3] = {{0, 2.0f, 0},     {0, 3.0f, 0},       {0, 4.2f, 0},        {1.0f, 3.4f, 0},
                                         {-1.0f, 3.4f, 0}, {1.6f, 2.6f, 0.4f}, {-1.6f, 2.6f, 0.4f}, {-0.5f, 1.3f, 0},
                                         {0.5f, 1.3f, 0},  {-0.5f, 0.4f, 0},   {0.5f, 0.4f, 0},     {0, 2.5f, 0},
                                         {0, 2.8f, 0},     {0.3f, 4.3f, 0.4f}, {-0.3f, 4.3f, 0.4f}};
    // A code outside 0 to 14 falls back to the body's place, so the table is never read out of
    // bounds.
    const int32_t c = code >= 0 && code < 15 ? code : 0;
    for (int i = 0; i < 3; ++i) out[i] = kPlaces[c][i];
}

namespace {
// Indices into the 15 body-part points, in the order of kPlaces above and of a kind's pointBones.
constexpr int32_t kHeadCode = 2;
constexpr int32_t kEyeCodes[2] = {13, 14};
}  // namespace

// Returns one sphere per body-part point, in code order, each on a bone of the kind and offset to
// where the point is drawn.
std::vector<ToolHitShape> ToolSampleKindGunShapes(const SZpKindData& kind) {
    std::vector<ToolHitShape> parts;
    for (int32_t code = 0; code < 15; ++code) {
        ToolHitShape s;
        s.bone = kind.param->pointBones[code];
        // The eyes sit in front of the head: a shot at the head from the
        // front meets their spheres first, so they hit as the head (its
        // bone), as they do where a kind puts its eye points on the head.
        if (code == kEyeCodes[0] || code == kEyeCodes[1]) s.bone = kind.param->pointBones[kHeadCode];
        s.size8 = TOOL_HIT_UNIT_BOX_RADIUS;
        // Some kinds name another bone for a point (the eyes on the head's
        // bone): the sphere is moved from that bone's box to where the
        // figure draws the point's own box.
        float want[3], at[3] = {0.0f, 0.0f, 0.0f};
        ToolKindBonePlace(code, want);
        // The root and bones beyond the figure keep `at` at the origin, as KindFigure leaves bone
        // 0 there. For an eye (code 13) on a bone whose list entry is the head, want is (0.3, 4.3,
        // 0.4) and at is (0, 4.2, 0), which gives the offset (0.3, 0.1, 0.4).
        if (s.bone > 0 && s.bone < kind.bones) ToolKindBonePlace(kind.param->list1.entries[s.bone], at);
        for (int i = 0; i < 3; ++i) s.offset[i] = want[i] - at[i];
        parts.push_back(s);
    }
    return parts;
}

namespace {

// What a bank holds for its kind; None marks an id that belongs to no kind.
enum class KindBankRole { None, Own, Effect, Model, Face };

// The kind pointer is null when the role is None, so the role must be checked before it is used.
// The variation matters only for model and face banks.
struct KindBank {
    KindBankRole role = KindBankRole::None;
    const SZpKindData* kind = nullptr;
    int32_t variation = 0;
};

// Searches the ten kinds in order and returns the first match. Only own and model banks are named
// by the kind's data; face and effect banks are recognised by following directly after one of
// those, unless that number is a model bank itself. For instance, if a kind's model banks were 10
// and 11, id 11 must not count as the face bank of 10: the test against model[1] lets the loop go
// on to variation 1, which returns it as a model bank.
KindBank FindKindBank(int32_t id) {
    for (int32_t type = 0; type < 10; ++type) {
        const SZpKindData* kind = ZpKindData(type);
        if (id == kind->ownBank) return {KindBankRole::Own, kind, 0};
        for (int32_t v = 0; v < 2; ++v) {
            const int32_t model = kind->model[v]->parts[0][0];
            if (id == model) return {KindBankRole::Model, kind, v};
            // The face bank follows its model bank ("_morph"), also where the
            // kind shows no faces.
            if (id == model + 1 && model + 1 != kind->model[1]->parts[0][0] &&
                (type != 6 || v == 0))  // CZp07 has no "b_morph"
                return {KindBankRole::Face, kind, v};
        }
        if (id == kind->ownBank + 1 && id != kind->model[0]->parts[0][0]) return {KindBankRole::Effect, kind, 0};
    }
    return {};
}

// Pads with empty entries so that the next Add lands at `index`. It cannot go back: if the bank
// already holds more than that, nothing happens and the next item gets a later number. Callers
// therefore have to add in ascending order.
void FillKindTo(ToolBankWriter* bank, int32_t index) {
    while (bank->GetEntryCount() < index) bank->AddEmpty(0);
}

// Places each bone's box by the body part the kind's bone list gives it; bone 0 stays at the
// origin. The list needs an entry for every bone below kind.bones.
std::vector<uint8_t> KindFigure(const SZpKindData& kind, bool clientMemory) {
    std::vector<std::array<float, 3>> places(size_t(kind.bones));
    for (int32_t bone = 1; bone < kind.bones; ++bone) {
        const int32_t code = kind.param->list1.entries[bone];
        ToolKindBonePlace(code, places[size_t(bone)].data());
    }
    XggldModelWriter figure = XggldMakeBoxFigure(places);
    if (clientMemory) figure.SetFlags(XGGLD_MODEL_CLIENT_MEMORY);
    return XggldWriteModelFile(figure);
}

std::vector<uint8_t> SmallBox(bool clientMemory) {
    XggldModelWriter box = XggldMakeBoxFigure(1);
    if (clientMemory) box.SetFlags(XGGLD_MODEL_CLIENT_MEMORY);
    return XggldWriteModelFile(box);
}

// A gun motion: the gun turns about x over the entry's length.
std::vector<uint8_t> GunMotion(float last) {
    XggldMotionWriter motion;
    motion.SetFlags(XGGLD_MOTION_NODES | XGGLD_PLAY_CLAMP);
    motion.SetRange(0, last);
    motion.AddChannel<XggldKeyI1>(XGGLD_CH_ROTATE_X, kLinear, 0, 0, last, 0, last, {{0, 0}, {last, 4096}});
    return XggldWriteMotionFile(motion);
}

// Lays out a kind's own bank: effects at 0 and 1, hit shapes at 2 to 4, the kind's own motions at
// the numbers its data names, and the default motions from SAMPLE_KIND_MOTION_BASE on.
bool OwnKindBank(const SZpKindData& kind, ToolBankWriter* bank, const ToolKindEffects* effects) {
    if (effects) {
        bank->Add(0, "ABDA", effects->abda);
        bank->Add(0, "ABRS", effects->abrs);
    }
    // Without effects this leaves entries 0 and 1 empty, so the shape lists start at entry 2
    // either way.
    FillKindTo(bank, 2);
    // Shape lists 2-4: the attack reach and the body on the root, the gun
    // hits on the bone of every body part.
    ToolHitShape reach;
    reach.bone = 1;
    reach.size8 = 1.5f;
    ToolAddHitShapeList(bank, 0, {reach});
    ToolHitShape body;
    // A sphere of 1.2 raised to height 2, where ToolKindBonePlace puts the body.
    body.size8 = 1.2f;
    body.offset[1] = 2.0f;
    ToolAddHitShapeList(bank, 0, {body});
    ToolAddHitShapeList(bank, 0, ToolSampleKindGunShapes(kind));
    // Every entry the kind names in its own bank: gun motions, then the
    // rows of its own (reloads, moves, flinches).
    std::map<int32_t, bool> entries;  // entry -> gun motion
    // Guns may share a motion, and they name entries in no particular order; the map drops the
    // duplicates and sorts them, which FillKindTo needs. Empty gun slots and motions kept in other
    // banks are skipped.
    for (const SZpGunDesc* gun : kind.gunDesc) {
        if (!gun) continue;
        for (int32_t i = 1; i < 12; ++i)
            if (gun->motions[i][0] == kind.ownBank) entries[gun->motions[i][1]] = true;
    }
    // The enemy crowd's soldiers play motions 7-33 of CZp08's own bank
    // (their last frames 30 to 45).
    if (kind.ownBank == 143) {
        // Entry 7 lasts 45 frames (7 % 4 = 3), entry 8 lasts 30. These are added before the
        // entries gathered in the map, so a map entry of this bank keeps its number only if it
        // lies above 33.
        for (int32_t entry = 7; entry <= 33; ++entry) {
            FillKindTo(bank, entry);
            bank->Add(
                0, "HMOT", Motion(30 + 5 * (entry % 4), [](XggldMotionWriter* m, float last) {
                    m->AddChannel<XggldKeyF1>(XGGLD_CH_TRANSLATE_Y, kLinear, 0, 0, last, 0, last, {{0, 0}, {last, 0}});
                }));
        }
    }
    static const std::pair<int32_t, int32_t> kOwnRows[] = {{106, 90},  {106, 91},  {122, 88}, {122, 118},
                                                           {122, 120}, {128, 145}, {139, 133}};
    // A row listed here overrides a gun motion of the same number and becomes a still motion of 30
    // frames.
    for (const auto& [own, entry] : kOwnRows)
        if (own == kind.ownBank) entries[entry] = false;
    for (const auto& [entry, gunMotion] : entries) {
        FillKindTo(bank, entry);
        if (gunMotion) {
            // Lengths run from 10 to 17 frames depending on the entry: entry 13 gets 15.
            bank->Add(0, "HMOT", GunMotion(10.0f + float(entry % 8)));
        } else {
            bank->Add(
                0, "HMOT", Motion(30, [](XggldMotionWriter* m, float last) {
                    m->AddChannel<XggldKeyF1>(XGGLD_CH_TRANSLATE_Y, kLinear, 0, 0, last, 0, last, {{0, 0}, {last, 0}});
                }));
        }
    }
    // Default motion e ends up at SAMPLE_KIND_MOTION_BASE + e, provided that all the entries above
    // lie below the base.
    FillKindTo(bank, SAMPLE_KIND_MOTION_BASE);
    for (int32_t entry = 0; entry <= SAMPLE_DEFAULT_MOTION_LAST; ++entry) bank->Add(0, "HMOT", DefaultMotion(entry));
    return true;
}

// Collects the named items by entry first and writes them in one ascending pass. A later
// assignment to the same entry replaces the earlier one, so a gun's box would win over a body
// part's figure.
bool ModelKindBank(const SZpKindData& kind, int32_t variation, ToolBankWriter* bank, bool clientMemory) {
    const SCharaModelDesc& d = *kind.model[variation];
    std::map<int32_t, std::vector<uint8_t>> items;
    for (int32_t i = 0; i < 3; ++i) items[d.parts[i][1]] = KindFigure(kind, clientMemory);
    for (int32_t slot = 0; slot < kind.gunCount; ++slot)
        items[kind.gun[variation][slot]->entry] = SmallBox(clientMemory);
    // The enemy crowd draws the soldier as model 7 of CZp08's model bank.
    if (d.parts[0][0] == 144) items[7] = KindFigure(kind, clientMemory);
    if (kind.charaType == 7) {
        for (int32_t weapon : {0, 2, 5}) items[CZp09::GunOf(weapon, variation)->entry] = SmallBox(clientMemory);
        items[0] = SmallBox(clientMemory);  // the device
    }
    // Model items count the bank's models: every entry up to the last item
    // holds one (small boxes between the named items).
    const int32_t last = items.rbegin()->first;
    // If the named items were 1, 2, 3 and 5, entries 0 and 4 would be filled with small boxes. The
    // map is never empty here, because the three parts are always put in.
    for (int32_t entry = 0; entry <= last; ++entry) {
        const auto it = items.find(entry);
        bank->Add(0, "HMDL", it != items.end() ? it->second : SmallBox(clientMemory));
    }
    return true;
}

// Entry 0 is the kind's figure, 1 the morph target, 2 stays empty, and 3 to 9 are the faces' morph
// motions.
bool FaceKindBank(const SZpKindData& kind, ToolBankWriter* bank, bool clientMemory) {
    bank->Add(0, "HMDL", KindFigure(kind, clientMemory));
    // The target swells every box by half.
    XggldMorphTargetWriter targets(1);
    std::vector<uint8_t> positions(8 * 12);
    for (int i = 0; i < 8; ++i) {
        const float p[3] = {(i & 1) ? 0.75f : -0.75f, (i & 2) ? 0.75f : -0.75f, (i & 4) ? 0.75f : -0.75f};
        std::memcpy(&positions[12 * i], p, 12);
    }
    targets.SetList(targets.AddTarget(), 0, XGGLD_VF_POSITION, 8, {{XGGLD_VF_POSITION, 3, 0x1406, 0, {0}}}, positions);
    bank->Add(0, "HMRT", XggldWriteMorphTargetFile(targets));
    FillKindTo(bank, 3);
    for (int32_t face = 3; face <= 9; ++face) {
        XggldMotionWriter morph;
        morph.SetFlags(XGGLD_MOTION_MORPH | XGGLD_PLAY_REPEAT);
        morph.SetRange(0, 10);
        // Each face ends at a different strength, so they can be told apart: face 3 rises to a
        // third, face 9 to the full 1.
        morph.AddChannel(0x1000000, XGGLD_INTERP_LINEAR | XGGLD_PLAY_CLAMP, 0, 0, 10, 0, 10,
                         std::vector<XggldKeyF1>{{0, 0}, {10, float(face) / 9.0f}});
        bank->Add(0, "HMMT", XggldWriteMorphMotionFile(morph));
    }
    return true;
}

}  // namespace

bool ToolIsSampleKindBank(int32_t id) { return FindKindBank(id).role != KindBankRole::None; }

// Returns false and leaves the bank untouched when the id belongs to no kind. The effects may be
// null; they are used only for own and effect banks, and clientMemory only for model and face
// banks.
bool ToolSampleKindBank(int32_t id, ToolBankWriter* bank, bool clientMemory, const ToolKindEffects* effects) {
    const KindBank k = FindKindBank(id);
    switch (k.role) {
        case KindBankRole::Own:
            return OwnKindBank(*k.kind, bank, effects);
        case KindBankRole::Effect:
            if (effects) {
                bank->Add(0, "ABDA", effects->abda);
                bank->Add(0, "ABRS", effects->abrs);
            } else {
                // Keeps one entry in the bank even when there are no effects to put in it.
                bank->AddEmpty(0);
            }
            return true;
        case KindBankRole::Model:
            return ModelKindBank(*k.kind, k.variation, bank, clientMemory);
        case KindBankRole::Face:
            return FaceKindBank(*k.kind, bank, clientMemory);
        default:
            return false;
    }
}
