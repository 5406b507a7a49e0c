// The model and motion writers against layouts worked out by hand, so that
// the back end's tests (which use the writers) cannot share a mistake with
// them. Each fixture lists the payload size, every non-zero word and every
// pointer word; all other bytes are zero.
#include "tools/xgld_model_writer.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <vector>

#include <gtest/gtest.h>

namespace {

constexpr uint32_t kOne = 0x3F800000;  // 1.0f

// Compares the payload word by word, so size must be a multiple of four. A word absent from the
// map must be zero, which catches stray writes as well as wrong values. List pointerWords in
// ascending order, because the positions found are sorted before the comparison.
void ExpectPayload(const XggldPayload& payload, uint32_t size, const std::map<uint32_t, uint32_t>& words,
                   const std::vector<uint32_t>& pointerWords) {
    ASSERT_EQ(payload.bytes.size(), size);
    for (uint32_t at = 0; at < size; at += 4) {
        uint32_t word;
        std::memcpy(&word, payload.bytes.data() + at, 4);
        auto it = words.find(at);
        EXPECT_EQ(word, it == words.end() ? 0u : it->second) << "word at " << at;
    }
    std::vector<uint32_t> pointers;
    for (const auto& pointer : payload.pointers) {
        pointers.push_back(pointer.at);
        uint32_t word;
        std::memcpy(&word, payload.bytes.data() + pointer.at, 4);
        EXPECT_EQ(word, pointer.targetAt);
    }
    std::sort(pointers.begin(), pointers.end());
    EXPECT_EQ(pointers, pointerWords);
}

TEST(XggldModelWriterTest, WritesTheHandMadeModel) {
    XggldModelWriter writer;
    XggldColorRecord color{};
    color.emission[0] = 1.0f;
    color.emission[3] = 1.0f;
    XggldBlendRecord blend{};
    blend.flags = XGGLD_BLEND_DEPTH_TEST;
    writer.AddFixedMaterial(0, 0, writer.AddColor(color), -1, writer.AddBlend(blend));
    // Three vertices of three floats, 12 bytes apart: byte 12 is x of the second and byte 28 is y
    // of the third. With the data at 304, the ones land at words 316 and 332.
    std::vector<uint8_t> data(36, 0);
    const float one = 1.0f;
    std::memcpy(&data[12], &one, 4);
    std::memcpy(&data[28], &one, 4);
    writer.AddVertexList(XGGLD_VF_POSITION, 3, {{XGGLD_VF_POSITION, 3, 0x1406, 12, {0}}}, data);
    // Three 16-bit indices take 6 bytes, the size at word 368. Indices 0 and 1 share word 388 as
    // 0x00010000, index 2 is the low half of 392, and two bytes of padding put the node at 396.
    writer.AddIndexList(4, {{0, 1, 2}});
    // The flags go in as 0x7 and are expected as 0xF. With the null arguments the node gets scale
    // 1 and an identity inverse bind matrix, its diagonal every 20 bytes from 444 to 504.
    writer.AddNode(XggldModelWriter::MakeNode(0x7, -1, nullptr, nullptr, nullptr));
    writer.AddMeshSet(0x101, {XggldModelWriter::MakeMesh(0, 0, 0, 0, 0)});

    // Offsets: header 0, material table 88, material 96, colour 124, blend
    // 200, vertex-list table 240, list 248, descriptor 284, data 304,
    // index-list table 340, list 348, counts 380, strip pointers 384, indices
    // 388, node 396, mesh sets 540, mesh 560; 608 bytes.
    const std::map<uint32_t, uint32_t> words = {
        {16, 1},      {20, 88},    {24, 1},           {28, 240},         {32, 1},
        {36, 340},    {40, 1},     {48, 396},         {52, 1},           {56, 1},
        {60, 540},    {68, 1},     {72, 3},  // header: kinds 1 from the set, version 3
        {88, 1},      {92, 96},              // material entry
        {104, 124},   {112, 200},            // colour, blend
        {176, kOne},  {188, kOne},           // emission red and alpha
        {200, 0x10},                         // blend flags
        {240, 1},     {244, 248},            // vertex-list entry
        {248, 1},     {252, 3},    {256, 1},          {260, 284},        {264, 36},
        {268, 304},   {284, 1},    {288, 3},          {292, 0x1406},     {296, 12},
        {300, 304},   {316, kOne}, {332, kOne},  // vertex data
        {340, 1},     {344, 348},                // index-list entry
        {348, 4},     {352, 380},  {356, 0x1403},     {360, 384},        {364, 1},
        {368, 6},     {372, 388},  {380, 3},          {384, 388},        {388, 0x00010000},
        {392, 2},     {396, 0xF},  {400, 0xFFFFFFFF}, {404, 0xFFFFFFFF},  // node flags, palette/parent, child/sibling
        {432, kOne},  {436, kOne}, {440, kOne},                           // scale
        {444, kOne},  {464, kOne}, {484, kOne},       {504, kOne},        // inverse bind
        {540, 0x101}, {544, 1},    {548, 560},
    };
    // Two targets occur twice: 268 and 300 both hold 304, as the only attribute starts at offset 0
    // of the vertex data, and 372 and 384 both hold 388, as the only strip starts the indices.
    ExpectPayload(writer.Build(), 608, words,
                  {20, 28, 36, 48, 60, 92, 104, 112, 244, 260, 268, 300, 344, 352, 360, 372, 384, 548});
}

TEST(XggldModelWriterTest, WritesTheHandMadeMotion) {
    XggldMotionWriter writer;
    writer.SetFlags(XGGLD_MOTION_NODES | XGGLD_PLAY_REPEAT);
    writer.SetRange(0, 10);
    writer.AddChannel<XggldKeyF1>(XGGLD_CH_TRANSLATE_X, XGGLD_PLAY_REPEAT | XGGLD_INTERP_LINEAR, 0, 0, 10, 0, 10,
                                  {{0, 0}, {10, 5}});
    const uint32_t ten = 0x41200000, five = 0x40A00000;
    // The header takes 20 bytes, the channel 40 and each key 8, so the keys start at 60 and the
    // payload ends at 20 + 40 + 16 = 76.
    ExpectPayload(writer.Build(), 76,
                  {{0, 0x40001},
                   {8, ten},
                   {12, 1},
                   {16, 20},
                   {20, 0x100},
                   {24, 0x40002},
                   {36, ten},
                   {44, ten},
                   {48, 2},
                   {56, 60},
                   {68, ten},
                   {72, five}},
                  {16, 56});
}

TEST(XggldModelWriterTest, SharedBlocksAreWrittenOnceAndLinksFollowParents) {
    XggldModelWriter writer;
    const int color = writer.AddColor(XggldColorRecord{});
    const int blend = writer.AddBlend(XggldBlendRecord{});
    writer.AddFixedMaterial(0, 0, color, -1, blend);
    writer.AddFixedMaterial(0, 0, color, color, blend);
    const XggldPayload payload = writer.Build();
    // Each table entry is 8 bytes with the material's offset in its second word, hence 88 + 4 and
    // 96 + 4.
    uint32_t m0, m1;
    std::memcpy(&m0, &payload.bytes[92], 4);
    std::memcpy(&m1, &payload.bytes[100], 4);
    // Both materials name the same colour and blend blocks.
    for (uint32_t field : {8u, 16u}) {
        uint32_t a, b;
        std::memcpy(&a, &payload.bytes[m0 + field], 4);
        std::memcpy(&b, &payload.bytes[m1 + field], 4);
        EXPECT_EQ(a, b);
    }
    // header 88 + table 16 + material 28 + colour 76 + blend 40 + material 28
    EXPECT_EQ(payload.bytes.size(), 88u + 16 + 28 + 76 + 40 + 28);

    // The parents are -1, 0, 1 and 0, so node 0 has children 1 and 3, and node 1 has child 2. The
    // child link names the first child and the sibling link leads to the next one with the same
    // parent, -1 ending the chain.
    XggldModelWriter tree;
    tree.AddNode(XggldModelWriter::MakeNode(0, -1, nullptr, nullptr, nullptr));
    tree.AddNode(XggldModelWriter::MakeNode(0, 0, nullptr, nullptr, nullptr));
    tree.AddNode(XggldModelWriter::MakeNode(0, 1, nullptr, nullptr, nullptr));
    tree.AddNode(XggldModelWriter::MakeNode(0, 0, nullptr, nullptr, nullptr));
    tree.LinkNodes();
    const XggldPayload nodes = tree.Build();
    const XggldNode* n = reinterpret_cast<const XggldNode*>(nodes.bytes.data() + 88);
    EXPECT_EQ(n[0].child, 1);
    EXPECT_EQ(n[0].sibling, -1);
    EXPECT_EQ(n[1].child, 2);
    EXPECT_EQ(n[1].sibling, 3);
    EXPECT_EQ(n[3].sibling, -1);
}

TEST(XggldModelWriterTest, FileListsEveryPointerForRelocation) {
    XggldMotionWriter motion;
    motion.AddChannel<XggldKeyF1>(XGGLD_CH_TRANSLATE_X, XGGLD_PLAY_REPEAT | XGGLD_INTERP_LINEAR, 0, 0, 10, 0, 10,
                                  {{0, 0}});
    const std::vector<uint8_t> file = XggldWriteMotionFile(motion);
    // The motion is added to a second chunk writer just to learn where the file's parts lie. The
    // expected offsets hold only while XggldWriteMotionFile lays out this one chunk the same way.
    NlChunkWriter layout;
    motion.Build().AddTo(&layout, "NLMO");
    const uint32_t relocation = layout.RelocationOffset();
    EXPECT_EQ(NlLoad32(file, relocation + 8), 2u);
    // Build counts offsets from the payload's start, the file from the data base. Both the
    // relocation entries and the stored pointers therefore shift by this amount: the word at 16
    // that held 20 now holds payload + 20.
    const uint32_t payload = layout.PayloadOffset(0) - layout.DataBase();
    EXPECT_EQ(NlLoad32(file, relocation + 16), payload + 16);
    EXPECT_EQ(NlLoad32(file, relocation + 20), payload + 56);
    EXPECT_EQ(NlLoad32(file, layout.PayloadOffset(0) + 16), payload + 20);
}

}  // namespace
