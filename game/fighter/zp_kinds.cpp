// The ten character kinds: their constant data (banks, models, parameter
// blocks, guns, sounds, effects, faces, wound nodes, turn pairs, probes) and
// the hooks they answer from it.
#include "game/fighter/zp_kinds.h"

#include <array>
#include <cmath>

#include "framework/ko_print.h"
#include "game/camera/camera_ctrl.h"
#include "game/effect/avp_diamante.h"
#include "game/effect/effect_obj.h"
#include "game/effect/line_effect_task.h"
#include "game/fighter/chara_mgr.h"
#include "game/render/camera_mgr.h"
#include "game/render/render_layer_mgr.h"
#include "graphics/xg_camera.h"

namespace {

// --- Skeletons: the body-part code of every bone -------------------------------------------

struct Run {
    // Both ends are inclusive, so {3, 4, 12} covers two bones and a single bone is written with
    // first equal to last.
    int32_t first, last, code;
};

// N has to be named by the caller because only R can be deduced from the argument. The result
// starts zeroed, so a bone that no run covers keeps code 0, and where runs overlap the later one
// wins. In a constexpr table, a run reaching past N - 1 does not compile.
template <size_t N, size_t R>
constexpr std::array<int32_t, N> FromRuns(const Run (&runs)[R]) {
    std::array<int32_t, N> a{};
    for (const Run& r : runs)
        for (int32_t b = r.first; b <= r.last; ++b) a[size_t(b)] = r.code;
    return a;
}

// The 46-bone skeleton; the other 46-bone kinds differ in single bones.
constexpr std::array<int32_t, 46> kParts46 = {0, 0, 0, 12, 12, 8,  8, 10, 10, 10, 10, 8, 7, 7, 9, 9,
                                              9, 9, 7, 11, 11, 12, 4, 4,  4,  4,  6,  6, 6, 6, 4, 2,
                                              2, 2, 2, 14, 13, 3,  3, 3,  3,  5,  5,  5, 5, 3};
// The array comes in by value, so the patches land on a copy and the table passed in stays as it
// was. A bone listed twice ends up with its last code.
constexpr std::array<int32_t, 46> With(std::array<int32_t, 46> a, std::initializer_list<std::pair<int, int>> at) {
    for (const auto& [bone, code] : at) a[size_t(bone)] = code;
    return a;
}
// In kParts46 bone 20 has code 11 and bone 21 has code 12; this table exchanges the two.
constexpr std::array<int32_t, 46> kParts46Swap = With(kParts46, {{20, 12}, {21, 11}});
// Has the same exchange on bones 20 and 21. In addition bone 26 goes from 6 to 4 and bone 41 from
// 5 to 3, the codes of the bones just before them (25 and 40).
constexpr std::array<int32_t, 46> kParts46Low = With(kParts46, {{20, 12}, {21, 11}, {26, 4}, {41, 3}});
// The 51-bone skeleton: five more head bones after bone 34.
constexpr Run kRuns51[] = {{0, 30, 0}, {31, 39, 2}, {40, 40, 14}, {41, 41, 13}, {42, 45, 3}, {46, 49, 5}, {50, 50, 3}};
// The first run of kRuns51 only reserves bones 0 to 30 with 0; the loop then fills them from
// kParts46. After bone 34 the two skeletons are five apart: code 14 sits on bone 35 of kParts46
// and on bone 40 here, code 13 on 36 and 41.
constexpr std::array<int32_t, 51> Parts51() {
    std::array<int32_t, 51> a = FromRuns<51>(kRuns51);
    for (int32_t b = 0; b <= 30; ++b) a[size_t(b)] = kParts46[size_t(b)];
    return a;
}
constexpr std::array<int32_t, 51> kParts51 = Parts51();
// The runs must stay contiguous from 0 to 73, since a gap would silently read as code 0. Here
// bones 5-20 and 28-35 are given 0 on purpose, which pushes the codes 8 and 10 up to bones 21-27
// and the codes 7 and 9 up to 36-42.
constexpr Run kRunsZp05[] = {{0, 2, 0},    {3, 4, 12},   {5, 20, 0},  {21, 22, 8}, {23, 27, 10},
                             {28, 35, 0},  {36, 37, 7},  {38, 41, 9}, {42, 42, 7}, {43, 44, 11},
                             {45, 45, 12}, {46, 47, 11}, {48, 51, 4}, {52, 56, 6}, {57, 60, 2},
                             {61, 62, 14}, {63, 64, 11}, {65, 68, 3}, {69, 72, 5}, {73, 73, 3}};
constexpr Run kRunsZp07[] = {{0, 2, 0},   {3, 4, 12},   {5, 6, 8},    {7, 11, 10},  {12, 13, 7}, {14, 17, 9},
                             {18, 18, 7}, {19, 20, 11}, {21, 21, 12}, {22, 23, 11}, {24, 27, 4}, {28, 31, 6},
                             {32, 32, 4}, {33, 62, 2},  {63, 64, 11}, {65, 68, 3},  {69, 72, 5}, {73, 73, 3}};
constexpr std::array<int32_t, 74> kPartsZp05 = FromRuns<74>(kRunsZp05);
constexpr std::array<int32_t, 74> kPartsZp07 = FromRuns<74>(kRunsZp07);

constexpr int32_t kReactionBones[19] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18};
// Slots 0 to 4 match the usual table, then the list skips the bones that kRunsZp05 gives code 0.
// Slot 5 is bone 21 (code 8, like bone 5 of kParts46) and slot 12 is bone 36 (code 7, like bone
// 12).
constexpr int32_t kReactionBonesZp05[19] = {0, 1, 2, 3, 4, 21, 22, 23, 24, 25, 26, 27, 36, 37, 38, 39, 40, 41, 42};

constexpr SZpParam Param(int32_t bank, std::array<int32_t, 15> bones, int32_t count, const int32_t* parts,
                         const int32_t* reaction = kReactionBones) {
    // The parts and reaction tables are kept by pointer, so they must have static storage. The
    // lengths are not checked: count has to be the length of parts, and every reaction table needs
    // 19 entries.
    SZpParam p{{bank, 0, 1}, {bank, {4, 2, 3}}, {}, {count, parts}, {19, reaction}};
    for (int i = 0; i < 15; ++i) p.pointBones[i] = bones[size_t(i)];
    return p;
}

// The index is the named point, and the value is the bone it sits on. The guns use entries 5 and
// 6, here bones 43 and 28, so changing those moves the guns too.
constexpr std::array<int32_t, 15> kBones46 = {1, 4, 34, 40, 25, 43, 28, 13, 6, 16, 9, 21, 20, 36, 35};
// The last two points have no bones of their own here and repeat bone 34 of entry 2; the CZp04 and
// CZp05 lists do the same with bones 34 and 60.
constexpr std::array<int32_t, 15> kBonesZp03 = {1, 4, 34, 40, 25, 43, 28, 13, 6, 16, 9, 21, 20, 34, 34};
// Follows kBones46 with the shift of the 51-bone skeleton: bones up to 34 keep their number and
// later ones move by five, so 40 becomes 45 and 43 becomes 48.
constexpr std::array<int32_t, 15> kBonesZp04 = {1, 4, 34, 45, 25, 48, 28, 13, 6, 16, 9, 21, 20, 34, 34};
constexpr std::array<int32_t, 15> kBonesZp05 = {1, 4, 60, 68, 51, 71, 54, 37, 22, 40, 25, 45, 44, 60, 60};
constexpr std::array<int32_t, 15> kBonesZp07 = {1, 4, 36, 68, 27, 71, 30, 13, 6, 16, 9, 21, 20, 61, 62};

// The bone count given here appears again in the kind's kModels row and in its kKinds row; all
// three must agree.
const SZpParam kParamZp01 = Param(106, kBones46, 46, kParts46.data());
const SZpParam kParamZp02 = Param(111, kBones46, 46, kParts46Swap.data());
const SZpParam kParamZp03 = Param(116, kBonesZp03, 46, kParts46.data());
const SZpParam kParamZp04 = Param(122, kBonesZp04, 51, kParts51.data());
const SZpParam kParamZp05 = Param(128, kBonesZp05, 74, kPartsZp05.data(), kReactionBonesZp05);
const SZpParam kParamZp06 = Param(133, kBones46, 46, kParts46.data());
const SZpParam kParamZp07 = Param(139, kBonesZp07, 74, kPartsZp07.data());
const SZpParam kParamZp09 = Param(148, kBones46, 46, kParts46Low.data());
const SZpParam kParamZp12 = Param(154, kBones46, 46, kParts46Swap.data());
const SZpParam kParamZp08 = Param(143, kBones46, 46, kParts46Low.data());

// --- Models -------------------------------------------------------------------------------

// The shared motions are made for the six-node retarget figure of bank 160:
// its root and yaw nodes drive bones 0 and 1, the others keep their pose.
template <int32_t N>
struct NodeMap {
    // An array cannot be filled by a function and returned, so it is wrapped in a struct whose
    // constexpr constructor fills it at compile time.
    int32_t nodes[N];
    constexpr NodeMap() : nodes() {
        // For N = 46, nodes 0 and 1 map to themselves and nodes 2 to 45 are all
        // MOTION_NODE_UNMAPPED.
        for (int32_t i = 0; i < N; ++i) nodes[i] = i < 2 ? i : MOTION_NODE_UNMAPPED;
    }
};
// Model stores the addresses of these arrays, so they have to live at namespace scope for as long
// as the model descriptions do.
constexpr NodeMap<46> kMap46;
constexpr NodeMap<51> kMap51;
constexpr NodeMap<74> kMap74;

// Body parts at entries first..first+2 of the model bank; the face morph
// model at entry 0 and its targets at entry 1 of the face bank (-1: none),
// shown on the head bone.
constexpr SCharaModelDesc Model(int32_t bank, int32_t first, int32_t faceBank, int32_t bones, int32_t head) {
    // The value of bones must be 46, 51 or 74. Any other number would select the 46-node map while
    // still being stored as its length.
    SCharaModelDesc d{};
    for (int32_t i = 0; i < 3; ++i) {
        // The three parts take consecutive entries: Model(150, 1, ...) yields entries 1, 2 and 3
        // of bank 150. All three share one face model and one target set.
        d.parts[i][0] = bank;
        d.parts[i][1] = first + i;
        d.morphModels[i][0] = faceBank;
        d.morphModels[i][1] = 0;
        d.morphTargets[i][0] = faceBank;
        d.morphTargets[i][1] = 1;
    }
    d.rootNode = 0;
    d.yawMeasureNode = d.yawCorrectNode = 1;
    d.firstNode = d.lastNode = 0;
    d.extraA[0] = d.extraA[1] = d.extraB[0] = d.extraB[1] = -1;
    d.retarget[0] = MOTION_SHARED_BANK;
    d.retarget[1] = 0;
    d.nodeMap = bones == 74 ? kMap74.nodes : bones == 51 ? kMap51.nodes : kMap46.nodes;
    d.nodeMapLength = bones;
    // Without a face bank the morph node is -1 as well, whatever head bone was passed.
    d.morphNode = faceBank < 0 ? -1 : head;
    return d;
}

// The first index is the character type, the second the variation. Types 7, 8 and 9 are CZp09,
// CZp12 and CZp08, so the rows do not follow the class numbers; every table indexed by type keeps
// this order.
const SCharaModelDesc kModels[10][2] = {
    {Model(107, 0, 108, 46, 34), Model(109, 0, 110, 46, 34)},  // CZp01
    {Model(112, 0, 113, 46, 34), Model(114, 0, 115, 46, 34)},  // CZp02
    {Model(118, 0, 119, 46, 34), Model(120, 0, 121, 46, 34)},  // CZp03
    {Model(124, 0, 125, 51, 34), Model(126, 0, 127, 51, 34)},  // CZp04
    {Model(129, 0, 130, 74, 60), Model(131, 0, 132, 74, 60)},  // CZp05
    {Model(135, 0, 136, 46, 34), Model(137, 0, 138, 46, 34)},  // CZp06
    {Model(140, 0, 141, 74, 36), Model(142, 0, -1, 74, 36)},   // CZp07
    {Model(150, 1, 151, 46, 34), Model(152, 1, 153, 46, 34)},  // CZp09: the device is entry 0
    {Model(156, 0, -1, 46, 34), Model(158, 0, -1, 46, 34)},    // CZp12
    {Model(144, 0, -1, 46, 34), Model(146, 0, -1, 46, 34)},    // CZp08
};

// --- Guns ---------------------------------------------------------------------------------

// The gun follows the left hand: named point 5, whose bone is 43 (48 in the
// 51-bone skeleton, 71 in the 74-bone ones); CZp05's second gun named point
// 6 (bone 54).
constexpr int32_t kHand = 5, kOtherHand = 6;
constexpr int32_t kGunTurn[3] = {0x4000, 0xC000, 0x4000};

// The turn is taken as a reference to an array of exactly three, so a table of another length does
// not compile.
constexpr SZpAttachParam Gun(int32_t bank, int32_t item, int32_t point, float x, float y, float z,
                             const int32_t (&turn)[3] = kGunTurn) {
    return SZpAttachParam{bank, item, point, {x, y, z}, {turn[0], turn[1], turn[2]}};
}

// The index is the variation. The bank is that variation's model bank from kModels (107 and 109
// here), so a changed model bank has to be changed here too.
const SZpAttachParam kGunZp01[2] = {Gun(107, 3, kHand, 2.0f, -0.45f, 0.08f), Gun(109, 3, kHand, 2.0f, -0.45f, 0.08f)};
const SZpAttachParam kGunZp02[2] = {Gun(112, 6, kHand, 1.4182f, -0.3577f, 0.0657f),
                                    Gun(114, 6, kHand, 1.4182f, -0.3577f, 0.0657f)};
// The gun's entry may differ between the two model banks: 4 in bank 118 but 3 in bank 120. CZp06
// likewise has 10 and 3.
const SZpAttachParam kGunZp03[2] = {Gun(118, 4, kHand, 3.6354f, -0.8128f, 0.1117f),
                                    Gun(120, 3, kHand, 3.6354f, -0.8128f, 0.1117f)};
const SZpAttachParam kGunZp04[2] = {Gun(124, 4, kHand, 1.45f, -0.54f, 0.28f), Gun(126, 4, kHand, 1.45f, -0.54f, 0.28f)};
// The two guns of CZp05 mirror each other: the first and third turn values are exchanged between A
// and B, and the z offset changes sign, 0.196 against -0.196.
constexpr int32_t kTurnZp05A[3] = {0x8000, 0xC000, 0};
constexpr int32_t kTurnZp05B[3] = {0, 0xC000, 0x8000};
const SZpAttachParam kGunZp05A[2] = {Gun(129, 6, kHand, 1.3925f, -0.2385f, 0.196f, kTurnZp05A),
                                     Gun(131, 6, kHand, 1.3925f, -0.2385f, 0.196f, kTurnZp05A)};
const SZpAttachParam kGunZp05B[2] = {Gun(129, 6, kOtherHand, 1.3925f, -0.2385f, -0.196f, kTurnZp05B),
                                     Gun(131, 6, kOtherHand, 1.3925f, -0.2385f, -0.196f, kTurnZp05B)};
const SZpAttachParam kGunZp06[2] = {Gun(135, 10, kHand, 2.02f, -0.35f, 0.15f),
                                    Gun(137, 3, kHand, 2.02f, -0.35f, 0.15f)};
const SZpAttachParam kGunZp07[2] = {Gun(140, 5, kHand, 1.5923f, 0.4049f, 0.3334f),
                                    Gun(142, 5, kHand, 1.5923f, 0.4049f, 0.3334f)};
const SZpAttachParam kGunZp12[2] = {Gun(156, 5, kHand, 1.45f, -0.35f, 0.08f), Gun(158, 5, kHand, 1.45f, -0.35f, 0.08f)};
const SZpAttachParam kGunZp08[2] = {Gun(144, 4, kHand, 1.4157f, -0.1876f, 0.1066f),
                                    Gun(146, 4, kHand, 1.4157f, -0.1876f, 0.1066f)};

// A gun description; motions 1-7 are entries of the own bank (0: none).
constexpr SZpGunDesc GunDesc(std::array<float, 6> points, int32_t bank, std::array<int32_t, 7> motions,
                             int32_t first = 0) {
    // The six floats are two positions, the first three values and the last three.
    SZpGunDesc g{{points[0], points[1], points[2]}, {points[3], points[4], points[5]}, {0, 0, 0, 1.0f}, {0, 0, 0}, {}};
    // Row 0 gets the same number as bank and as entry. Every description below leaves first at 0,
    // so row 0 is {0, 0} for all of them.
    g.motions[0][0] = g.motions[0][1] = first;
    for (int i = 0; i < 7; ++i) {
        // The seven motions land in rows 1 to 7. A 0 clears the bank as well, so entry 0 of a
        // kind's own bank cannot be named here. For CZp04, {0, 0, 43, ...} with bank 122 gives {0,
        // 0} in rows 1 and 2 and {122, 43} in row 3.
        g.motions[i + 1][0] = motions[size_t(i)] ? bank : 0;
        g.motions[i + 1][1] = motions[size_t(i)];
    }
    return g;
}

const SZpGunDesc kGunDescZp01 = GunDesc({0, 0.465f, 1.4f, -0.14f, 0.6f, -0.09f}, 106, {55, 56, 53, 54, 57, 58, 59});
const SZpGunDesc kGunDescZp02 = GunDesc({0, 0.395f, 1.14f, -0.1f, 0.5f, 0}, 111, {62, 63, 60, 61, 57, 59, 58});
const SZpGunDesc kGunDescZp03 = GunDesc({0, 0, 5.9f, -0.3f, 0.45f, 0.35f}, 116, {53, 53, 50, 49, 48, 51, 52});
const SZpGunDesc kGunDescZp04 = GunDesc({0, 0.1923f, 2.3f, -0.18f, 0.35f, -0.5f}, 122, {0, 0, 43, 43, 42, 44, 45});
const SZpGunDesc kGunDescZp05A =
    GunDesc({0, 0.395f, 0.717f, -0.14f, 0.425f, -0.251f}, 128, {99, 100, 61, 61, 57, 58, 59});
// Both guns of CZp05 share bank 128, the two positions and motion 61, and differ in the other five
// motions.
const SZpGunDesc kGunDescZp05B =
    GunDesc({0, 0.395f, 0.717f, -0.14f, 0.425f, -0.251f}, 128, {79, 80, 61, 61, 54, 55, 56});
const SZpGunDesc kGunDescZp06 = GunDesc({0, 0.8f, 3.0f, -0.18f, 0.35f, -0.5f}, 133, {44, 44, 0, 43, 42, 45, 46});
const SZpGunDesc kGunDescZp07 = GunDesc({0, 0.6297f, 4.0f, -0.18f, 0.35f, -0.5f}, 139, {0, 0, 0, 57, 56, 58, 59});
const SZpGunDesc kGunDescZp08 = GunDesc({0, 0.6278f, 1.0277f, -0.2f, 0.55f, -0.45f}, 143, {37, 38, 36, 36, 0, 0, 0});
// With seven zeros every row becomes {0, 0}: this gun names no motion of its own.
const SZpGunDesc kGunDescZp12 = GunDesc({0, 0.4732f, 1.03f, -0.13f, 0.55f, -0.45f}, 154, {0, 0, 0, 0, 0, 0, 0});

// --- Sounds -------------------------------------------------------------------------------

constexpr uint32_t Se(uint32_t sheet, uint32_t number) { return 0x80000000u | sheet << 16 | number; }

// The usual order of a kind's sheet: entries 0-6 are numbers 2, 11, 1, 9,
// 7, 10, 8 and voices 3-6, 16, 15 after the kind's hundred.
struct Sounds {
    // Each value packs three things: bit 31 is set, the sheet starts at bit 16 and the number
    // fills the low 16 bits. Sheet 10 with number 20102 gives 0x800A4E86. A number above 65535
    // would run into the sheet.
    uint32_t se[7];
    uint32_t voice[6];
};
// Only the last two voices can be overridden. Usual(14, 20500, 18) makes voice 4 number 20518 and
// leaves voice 5 at 20515; Usual(18, 20900, 16, 17) makes voice 5 number 20917.
constexpr Sounds Usual(uint32_t sheet, uint32_t base, uint32_t voice4 = 16, uint32_t voice5 = 15) {
    return Sounds{{Se(sheet, base + 2), Se(sheet, base + 11), Se(sheet, base + 1), Se(sheet, base + 9),
                   Se(sheet, base + 7), Se(sheet, base + 10), Se(sheet, base + 8)},
                  {Se(sheet, base + 3), Se(sheet, base + 4), Se(sheet, base + 5), Se(sheet, base + 6),
                   Se(sheet, base + voice4), Se(sheet, base + voice5)}};
}
// Shares sheet 11 and the 20200 numbers with CZp02 but in another order, so it is written out. The
// last two voices are 0, which is also what GetVoiceId returns for an index out of range.
constexpr Sounds kSoundsZp12{
    {Se(11, 20201), Se(11, 20202), Se(11, 20207), Se(11, 20208), Se(11, 20209), Se(11, 20210), Se(11, 20211)},
    {Se(11, 20203), Se(11, 20204), Se(11, 20205), Se(11, 20206), 0, 0}};

// --- Faces, wounds, turns, probes -------------------------------------------------------------

struct Faces {
    // The row is the face number passed to GetFaceMotion. Rows and bank entries run in different
    // orders: row 0 is entry 4 and row 1 is entry 3.
    SMotionRef rows[7];
};
constexpr Faces FacesOf(int32_t bank) {
    return Faces{{{0, bank, 4}, {1, bank, 3}, {0, bank, 5}, {1, bank, 6}, {1, bank, 7}, {1, bank, 8}, {1, bank, 9}}};
}
// There are only eight rows: types 8 and 9 have no face bank and put null pointers in kKinds
// instead, so this table must not be indexed with them. The second variation of CZp07 has an empty
// set of rows rather than a null pointer, matching its model without a face bank.
const Faces kFaces[8][2] = {{FacesOf(108), FacesOf(110)}, {FacesOf(113), FacesOf(115)}, {FacesOf(119), FacesOf(121)},
                            {FacesOf(125), FacesOf(127)}, {FacesOf(130), FacesOf(132)}, {FacesOf(136), FacesOf(138)},
                            {FacesOf(141), Faces{}},      {FacesOf(151), FacesOf(153)}};

// The index is the body part and -1 means no node. The numbers from 46 up lie just past the
// skeleton's last bone, 45, so they depend on the bone count.
constexpr int32_t kWoundA[15] = {-1, -1, 46, 49, 47, -1, -1, 50, 48, -1, -1, 51, -1, 35, 36};
// Differs from kWoundA only in the last two entries, where nodes 35 and 36 are exchanged.
constexpr int32_t kWoundB[15] = {-1, -1, 46, 49, 47, -1, -1, 50, 48, -1, -1, 51, -1, 36, 35};
// The same list moved with the bone count: 46 becomes 51 here and 74 in the 74-bone tables, 49
// becomes 54 and 77.
constexpr int32_t kWoundZp04[15] = {-1, -1, 51, 54, 52, -1, -1, 55, 53, -1, -1, 56, -1, 40, 41};
constexpr int32_t kWoundZp05[15] = {-1, -1, 74, 77, 75, -1, -1, 78, 76, -1, -1, 79, -1, 62, 61};
constexpr int32_t kWoundZp07[15] = {-1, -1, 74, 77, 75, -1, -1, 78, 76, -1, -1, 79, -1, 61, 62};
// Uses eleven nodes, 46 to 56, so parts that are -1 in the other tables have one here, while the
// last two parts have none.
constexpr int32_t kWoundZp12[15] = {-1, -1, 46, 51, 47, 52, 48, 54, 50, 53, 49, 56, 55, -1, -1};

constexpr SZpTurnParam kTurnsZp01[3] = {{2.0f, 10.0f}, {2.0f, 8.0f}, {2.0f, 10.0f}};
constexpr SZpTurnParam kTurnsZp03[3] = {{2.0f, 9.3f}, {2.0f, 9.2f}, {2.0f, 10.0f}};
constexpr SZpTurnParam kTurnsZp04[3] = {{2.0f, 12.0f}, {2.0f, 5.7f}, {2.0f, 10.0f}};
// Shared by CZp05, CZp09 and CZp08. A kind with a null table in kKinds gets the rows of CZp
// instead.
constexpr SZpTurnParam kTurnsLow[3] = {{2.0f, 9.3f}, {2.0f, 8.0f}, {2.0f, 10.0f}};

// Seven probes on bones 1 and 4 (z1 forward and back), then nine on the
// kind's hands, feet and knees.
struct Probes {
    // ProbesOf fills seven rows and then nine more, so ZP_PROBE_COUNT must be at least 16.
    SZpProbe rows[ZP_PROBE_COUNT];
};
// The fourth component is 1, which makes the offset a position rather than a direction.
constexpr SZpProbe P(int32_t bone, float x = 0, float y = 0, float z = 0) { return SZpProbe{bone, {x, y, z, 1.0f}}; }
// z1Back and z2 are passed as positive lengths and negated here, so 4.3 and 2.0 put probes at z
// 4.3 and -2.0. y2 is used with the sign it is given, and the calls below pass it negative.
constexpr Probes ProbesOf(float z1Front, float z1Back, float y1, float y2, float z2, std::array<SZpProbe, 9> rest) {
    Probes p{{P(1, 0, -0.5f, 0), P(1, 0, 0, z1Front), P(1, 0, 0, -z1Back), P(4, 0, y1, 0), P(4, 0, y2, 0),
              P(4, 0, 0, z2), P(4, 0, 0, -z2)}};
    for (size_t i = 0; i < 9; ++i) p.rows[7 + i] = rest[i];
    return p;
}
constexpr Probes kProbesZp01 = ProbesOf(
    2.5f, 2.5f, 1.4353f, -1.3121f, 2.11f,
    {P(34, 0, 2.5f), P(25), P(40), P(26), P(41), P(10, 1.265f, -0.4149f), P(17, 1.265f, -0.4149f), P(28), P(43)});
// CZp12 uses these probes as well, so a change here reaches both kinds.
constexpr Probes kProbesZp02 = ProbesOf(2.3f, 2.3f, 1.667f, -1.205f, 1.8646f,
                                        {P(34, 0, 2.5f), P(25, 0, 1), P(40, 0, -1), P(26), P(41),
                                         P(10, 1.4838f, -0.4236f), P(17, 1.4838f, -0.4236f), P(28), P(43)});
constexpr Probes kProbesZp03 = ProbesOf(
    4.3f, 2.0f, 3.7025f, -0.8731f, 4.0876f,
    {P(34, 1, 1.5f), P(25), P(40), P(26), P(41), P(10, 1.2095f, -0.3304f), P(17, 1.2095f, -0.3304f), P(28), P(43)});
// Bones after 34 carry the shift of the 51-bone skeleton: 40, 41 and 43 of the other lists are 45,
// 46 and 48 here.
constexpr Probes kProbesZp04 = ProbesOf(2.15f, 2.15f, 1.507f, -1.1788f, 1.7872f,
                                        {P(34, 0, 2.5f), P(25), P(45), P(26, 0, 0.5f), P(46, 0, 0.5f),
                                         P(10, 1.4926f, -0.4826f), P(17, 1.4926f, -0.4826f), P(28), P(48)});
constexpr Probes kProbesZp05 = ProbesOf(
    2.5f, 2.5f, 1.2532f, -0.4187f, 1.4044f,
    {P(60, 0, 2.5f), P(51), P(68), P(52), P(69), P(26, 1.1463f, -0.1007f), P(41, 1.1463f, -0.1007f), P(54), P(71)});
constexpr Probes kProbesZp06 = ProbesOf(
    2.3f, 2.3f, 1.04f, -0.9895f, 1.4743f,
    {P(34, 0, 2.5f), P(25), P(40), P(26), P(41), P(10, 1.4631f, -0.3784f), P(17, 1.4631f, -0.3784f), P(28), P(43)});
constexpr Probes kProbesZp07 =
    ProbesOf(2.3f, 2.3f, 1.2055f, -0.7866f, 1.4653f,
             {P(36, 0, 2.5f), P(27, 0, 1), P(68, 0, -1), P(28), P(69), P(10, 1.2901f), P(17, 1.2901f), P(30), P(71)});
constexpr Probes kProbesZp09 = ProbesOf(4.3f, 2.0f, 1.5358f, -1.2422f, 2.0f,
                                        {P(34, 1, 2.5f), P(25), P(40), P(26), P(41), P(10), P(17), P(28), P(43)});
constexpr Probes kProbesZp08 = ProbesOf(
    4.3f, 2.0f, 1.5444f, -1.2236f, 2.0f,
    {P(34, 1, 2.5f), P(25), P(40), P(26), P(41), P(10, 1.3804f, -0.3812f), P(17, 1.3804f, -0.3812f), P(28), P(43)});

// --- The kinds ----------------------------------------------------------------------------------

constexpr SZpEffectParam kBaseEffect{320, 25, 60.0f, 60.0f};
// Stands in where a kind has no second effect. GetEffectParam2 still returns a pointer to it, so
// the sign of having none is the bank of -1, not a null pointer.
constexpr SZpEffectParam kNoEffect{-1, -1, 0.0f, 0.0f};
// The negative bank makes GetDamageParamTable fall back to the table of CZp for every type.
constexpr SZpEffectRef kBaseHit{-1, -1};
// One time value fills both float members.
constexpr SZpEffectParam Fx(int32_t bank, int32_t item, float t = 60.0f) { return SZpEffectParam{bank, item, t, t}; }

// Indexed by type like kModels, so the entry with sheet 18 is CZp09 and the last one, with sheet
// 17, is CZp08.
constexpr Sounds kSounds[10] = {Usual(10, 20100),     Usual(11, 20200), Usual(12, 20300), Usual(13, 20400),
                                Usual(14, 20500, 18), Usual(15, 20600), Usual(16, 20700), Usual(18, 20900, 16, 17),
                                kSoundsZp12,          Usual(17, 20800)};

// Expands to two braced lists, one for se and one for voice, because an array member cannot be
// initialised from another array. It is undefined again after the table.
#define KIND_SOUNDS(i)                                                                                           \
    {kSounds[i].se[0], kSounds[i].se[1], kSounds[i].se[2], kSounds[i].se[3],                                     \
     kSounds[i].se[4], kSounds[i].se[5], kSounds[i].se[6]},                                                      \
    {                                                                                                            \
        kSounds[i].voice[0], kSounds[i].voice[1], kSounds[i].voice[2], kSounds[i].voice[3], kSounds[i].voice[4], \
            kSounds[i].voice[5]                                                                                  \
    }

// The row number must equal the type in the second member, since KindOf and ZpKindData index by
// type. Members are set by position, so a new one in SZpKindData has to be added to every row at
// the same place. Only CZp07 has a different first effect per variation, entries 0 and 9 of bank
// 139. CZp09 has a gun count of 0, so its empty gun lists are not read by CreateAttachments.
const SZpKindData kKinds[10] = {
    {"CZp01",
     0,
     106,
     46,
     &kParamZp01,
     {&kModels[0][0], &kModels[0][1]},
     1,
     {{&kGunZp01[0]}, {&kGunZp01[1]}},
     {&kGunDescZp01},
     KIND_SOUNDS(0),
     {Fx(106, 0), Fx(106, 0)},
     kNoEffect,
     {106, 1},
     {kFaces[0][0].rows, kFaces[0][1].rows},
     kWoundA,
     kTurnsZp01,
     kProbesZp01.rows,
     0,
     1,
     0},
    {"CZp02",
     1,
     111,
     46,
     &kParamZp02,
     {&kModels[1][0], &kModels[1][1]},
     1,
     {{&kGunZp02[0]}, {&kGunZp02[1]}},
     {&kGunDescZp02},
     KIND_SOUNDS(1),
     {Fx(111, 0), Fx(111, 0)},
     kNoEffect,
     {111, 1},
     {kFaces[1][0].rows, kFaces[1][1].rows},
     kWoundB,
     nullptr,
     kProbesZp02.rows,
     0,
     1,
     0},
    {"CZp03",
     2,
     116,
     46,
     &kParamZp03,
     {&kModels[2][0], &kModels[2][1]},
     1,
     {{&kGunZp03[0]}, {&kGunZp03[1]}},
     {&kGunDescZp03},
     KIND_SOUNDS(2),
     {Fx(116, 0), Fx(116, 0)},
     kNoEffect,
     {116, 2},
     {kFaces[2][0].rows, kFaces[2][1].rows},
     kWoundA,
     kTurnsZp03,
     kProbesZp03.rows,
     2,
     0,
     0},
    {"CZp04",
     3,
     122,
     51,
     &kParamZp04,
     {&kModels[3][0], &kModels[3][1]},
     1,
     {{&kGunZp04[0]}, {&kGunZp04[1]}},
     {&kGunDescZp04},
     KIND_SOUNDS(3),
     {Fx(122, 1), Fx(122, 1)},
     kNoEffect,
     {122, 2},
     {kFaces[3][0].rows, kFaces[3][1].rows},
     kWoundZp04,
     kTurnsZp04,
     kProbesZp04.rows,
     1,
     1,
     0},
    {"CZp05",
     4,
     128,
     74,
     &kParamZp05,
     {&kModels[4][0], &kModels[4][1]},
     2,
     {{&kGunZp05A[0], &kGunZp05B[0]}, {&kGunZp05A[1], &kGunZp05B[1]}},
     {&kGunDescZp05A, &kGunDescZp05B},
     KIND_SOUNDS(4),
     {Fx(128, 0), Fx(128, 0)},
     kNoEffect,
     {128, 1},
     {kFaces[4][0].rows, kFaces[4][1].rows},
     kWoundZp05,
     kTurnsLow,
     kProbesZp05.rows,
     3,
     1,
     1},
    {"CZp06",
     5,
     133,
     46,
     &kParamZp06,
     {&kModels[5][0], &kModels[5][1]},
     1,
     {{&kGunZp06[0]}, {&kGunZp06[1]}},
     {&kGunDescZp06},
     KIND_SOUNDS(5),
     {Fx(133, 0), Fx(133, 0)},
     Fx(133, 1, 15.0f),
     {133, 2},
     {kFaces[5][0].rows, kFaces[5][1].rows},
     kWoundB,
     nullptr,
     kProbesZp06.rows,
     0,
     0,
     0},
    {"CZp07",
     6,
     139,
     74,
     &kParamZp07,
     {&kModels[6][0], &kModels[6][1]},
     1,
     {{&kGunZp07[0]}, {&kGunZp07[1]}},
     {&kGunDescZp07},
     KIND_SOUNDS(6),
     {Fx(139, 0), Fx(139, 9)},
     kNoEffect,
     {139, 3},
     {kFaces[6][0].rows, kFaces[6][1].rows},
     kWoundZp07,
     nullptr,
     kProbesZp07.rows,
     4,
     1,
     0},
    {"CZp09",
     7,
     148,
     46,
     &kParamZp09,
     {&kModels[7][0], &kModels[7][1]},
     0,
     {},
     {},
     KIND_SOUNDS(7),
     {Fx(148, 0), Fx(148, 0)},
     Fx(148, 2, 15.0f),
     {148, 1},
     {kFaces[7][0].rows, kFaces[7][1].rows},
     kWoundB,
     kTurnsLow,
     kProbesZp09.rows,
     5,
     1,
     0},
    {"CZp12",
     8,
     154,
     46,
     &kParamZp12,
     {&kModels[8][0], &kModels[8][1]},
     1,
     {{&kGunZp12[0]}, {&kGunZp12[1]}},
     {&kGunDescZp12},
     KIND_SOUNDS(8),
     {Fx(154, 0), Fx(154, 0)},
     kNoEffect,
     kBaseHit,
     {nullptr, nullptr},
     kWoundZp12,
     nullptr,
     kProbesZp02.rows,
     0,
     1,
     0},
    {"CZp08",
     9,
     143,
     46,
     &kParamZp08,
     {&kModels[9][0], &kModels[9][1]},
     1,
     {{&kGunZp08[0]}, {&kGunZp08[1]}},
     {&kGunDescZp08},
     KIND_SOUNDS(9),
     {kBaseEffect, kBaseEffect},
     kNoEffect,
     {143, 2},
     {nullptr, nullptr},
     nullptr,
     kTurnsLow,
     kProbesZp08.rows,
     0,
     1,
     0},
};
#undef KIND_SOUNDS

// One flag serves all ten kinds, not one for each.
bool g_BadVariationTold = false;

// Participant word 6 chooses the model; only 0 and 1 exist.
int32_t CheckedVariation(const SZpParticipant& participant) {
    // The result is 0 or 1 in every case, and the two-element arrays in SZpKindData are indexed
    // with it unchecked.
    if (participant.variation == 0 || participant.variation == 1) return participant.variation;
    KoPrintWarningOnce(&g_BadVariationTold, "CZp: character type %d with variation %d; variation 0 taken",
                       participant.charaType, participant.variation);
    return 0;
}

// Does no range check: the constructors below pass fixed types. ZpKindData is the checked way in
// for a type that comes from outside.
const SZpKindData& KindOf(int32_t type) { return kKinds[type]; }

}  // namespace

const SZpKindData* ZpKindData(int32_t charaType) {
    // Gives null for a type outside 0 to 9, so callers have to test the result.
    return charaType >= 0 && charaType < 10 ? &kKinds[charaType] : nullptr;
}

// --- CZpKind ------------------------------------------------------------------------------------

CZpKind::CZpKind(ApTask* parent, const SZpParticipant& participant, const SZpKindData& kind)
    : CZp(parent, participant, *kind.model[CheckedVariation(participant)], kind.param),
      m_Kind(kind),
      m_Variation(CheckedVariation(participant)) {
    // The base class was handed the participant as it came, with a variation that may be out of
    // range. Writing the checked value back keeps m_Participant in step with the model chosen and
    // with m_Variation. The check runs twice above because the base is constructed before the
    // members.
    m_Participant.variation = m_Variation;
}

SMotionRef CZpKind::GetFaceMotion(int32_t face) {
    const SMotionRef* rows = m_Kind.faces[m_Variation];
    // A kind without faces and a face outside 0 to 6 get the same all-zero reference.
    if (!rows || face < 0 || face > 6) return SMotionRef{0, 0, 0};
    return rows[face];
}

int32_t CZpKind::GetWoundNode(int32_t part) {
    if (!m_Kind.woundNodes) return -1;
    // A part out of range reads entry 0, which is -1 in every wound table, so it also ends as no
    // node.
    return m_Kind.woundNodes[part >= 0 && part < 15 ? part : 0];
}

void CZpKind::CreateAttachments() {
    // The gun's model and place depend on the variation, its description only on the slot, so both
    // variations share the description. CZp05 creates two attachments and CZp09 none.
    for (int32_t slot = 0; slot < m_Kind.gunCount; ++slot)
        CZpAttach::Create(this, slot, m_Kind.gun[m_Variation][slot], m_Kind.gunDesc[slot]);
}

// An index outside the list gives 0. Every real sound id has bit 31 set, so the two cannot be
// confused.
uint32_t CZpKind::GetSeId(int32_t i) { return i >= 0 && i < 7 ? m_Kind.se[i] : 0; }
uint32_t CZpKind::GetVoiceId(int32_t i) { return i >= 0 && i < 6 ? m_Kind.voice[i] : 0; }

const SZpTurnParam* CZpKind::GetTurnParams(int32_t index) {
    // Only a kind without a table goes to the base class. With a table, an index outside 0 to 2
    // gets row 0 of that table.
    if (!m_Kind.turns) return CZp::GetTurnParams(index);
    return &m_Kind.turns[index >= 0 && index < 3 ? index : 0];
}

const SZpEffectParam* CZpKind::GetEffectParam1() { return &m_Kind.effect1[m_Variation]; }
const SZpEffectParam* CZpKind::GetEffectParam2() { return &m_Kind.effect2; }

const SZpEffectRef* CZpKind::GetDamageParamTable(int32_t type) {
    // The kind's own hit effect replaces the base entry for types 3, 9 and 12 only, and only if
    // its bank is not negative. CZp12 has a bank of -1 and so takes the base entry for these types
    // too.
    if (m_Kind.bulletHit.bank < 0 || !(type == 3 || type == 9 || type == 12)) return CZp::GetDamageParamTable(type);
    return &m_Kind.bulletHit;
}

// --- Kinds with hooks of their own ----------------------------------------------------------------

CZp01::CZp01(ApTask* parent, const SZpParticipant& p) : CZpKind(parent, p, KindOf(0)) {}
CZp02::CZp02(ApTask* parent, const SZpParticipant& p) : CZpKind(parent, p, KindOf(1)) {}
CZp03::CZp03(ApTask* parent, const SZpParticipant& p) : CZpKind(parent, p, KindOf(2)) {}
CZp04::CZp04(ApTask* parent, const SZpParticipant& p) : CZpKind(parent, p, KindOf(3)) {}
CZp05::CZp05(ApTask* parent, const SZpParticipant& p) : CZpKind(parent, p, KindOf(4)) {}
CZp06::CZp06(ApTask* parent, const SZpParticipant& p) : CZpKind(parent, p, KindOf(5)) {}
CZp07::CZp07(ApTask* parent, const SZpParticipant& p) : CZpKind(parent, p, KindOf(6)) {}
// The argument is the type, not the class number: CZp12 is type 8 and CZp08 is type 9.
CZp12::CZp12(ApTask* parent, const SZpParticipant& p) : CZpKind(parent, p, KindOf(8)) {}
CZp08::CZp08(ApTask* parent, const SZpParticipant& p) : CZpKind(parent, p, KindOf(9)) {}

// Moving or at a base, and only while the trigger is not kept pulled.
int32_t CZp03::IsGuarding() { return (IsMoving() || IsBaseState()) && !GetFiringHold() ? 1 : 0; }

void CZp07::SpawnShotLine(int32_t attachment) {
    // The impact by the distance from the main camera's eye (layer 4's
    // camera in a field without camera control).
    XgCamera* camera = CCameraCtrl::GetViewCameraOrMain(0);
    // Without a camera the eye stays at the origin, so the distance below is then measured from
    // there.
    xgVec3 eye{0, 0, 0, 1};
    if (camera) xgCameraGetPosition(camera, &eye);
    const float dx = m_HitPosition.x - eye.x, dy = m_HitPosition.y - eye.y, dz = m_HitPosition.z - eye.z;
    const float d = std::sqrt(dx * dx + dy * dy + dz * dz);
    xgMatrix at;
    // The rotation stays identity and elements 12 to 14 hold the translation, so the impact is
    // placed at the hit position without being turned.
    xgMatrixIdentity(&at);
    at.m[12] = m_HitPosition.x;
    at.m[13] = m_HitPosition.y;
    at.m[14] = m_HitPosition.z;
    // Effect 1 is chosen strictly below kNearImpact, effect 2 at that distance and beyond.
    GameTaskCreate<TEffectTaskMtx>(CCharaMgr::GetRootTask(), CAvpDiamanteCache::Find(139, -1), d < kNearImpact ? 1 : 2,
                                   at.m);
    CZpAttach* gun = GetAttachment(attachment);
    // The impact has already been created at this point, so a missing gun only drops the line.
    if (!gun) return;
    // The first two members are addresses, not copies: the hit position inside this object and the
    // translation of the gun's matrix. The parameter block itself is a local that ends with this
    // call.
    const SLineEffectParam line{&m_HitPosition.x, &gun->GetMatrix()->m[12], 139, 6};
    TLineEffectTask::Create(CCharaMgr::GetRootTask(), &line);
}

// --- Factory ----------------------------------------------------------------------------------------

CZp* ZpCreateKind(ApTask* parent, const SZpParticipant& participant) {
    // The case numbers must match the types the constructors pass to KindOf. The variation is not
    // looked at here; the CZpKind constructor checks it.
    switch (participant.charaType) {
        case 0:
            return GameTaskCreate<CZp01>(parent, participant);
        case 1:
            return GameTaskCreate<CZp02>(parent, participant);
        case 2:
            return GameTaskCreate<CZp03>(parent, participant);
        case 3:
            return GameTaskCreate<CZp04>(parent, participant);
        case 4:
            return GameTaskCreate<CZp05>(parent, participant);
        case 5:
            return GameTaskCreate<CZp06>(parent, participant);
        case 6:
            return GameTaskCreate<CZp07>(parent, participant);
        case 7:
            // From here on type and class number part ways: 7, 8 and 9 create CZp09, CZp12 and
            // CZp08.
            return GameTaskCreate<CZp09>(parent, participant);
        case 8:
            return GameTaskCreate<CZp12>(parent, participant);
        case 9:
            return GameTaskCreate<CZp08>(parent, participant);
        default:
            // An unknown type creates no task, so the caller has to be ready for null.
            return nullptr;
    }
}
