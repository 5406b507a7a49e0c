/*
 * Checks the SCNE and TEXC readers, the key curves, colour modulation and the scene player without
 * a window or files. Blocks are built in memory by the tool writers, and the broken ones are
 * patched or written by hand. The reader tests go from raw stream to scene and texture list. The
 * player tests describe a scene, let PlayerFixture write, read and bind it, then call Update or
 * Draw and look at the frame or the evaluated parts. Part values are read after Draw, which
 * evaluates them.
 */
#include <cmath>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "scene/scne_data.h"
#include "scene/scne_player.h"
#include "tools/scne_writer.h"

namespace {

// Grows an empty block to the wanted payload of zeros and then writes the size at byte 12 of its
// 16-byte header, so the header and the bytes present agree.
std::vector<uint8_t> Block(const char* kind, uint32_t payloadSize) {
    std::vector<uint8_t> block = ToolDblk(kind, {});
    block.resize(16 + static_cast<size_t>(payloadSize), 0);
    std::memcpy(block.data() + 12, &payloadSize, 4);
    return block;
}

TEST(ScneStream, OpenBoundsThePayload) {
    const std::vector<uint8_t> max = Block("SCNE", 0x1000000);
    // One byte more than the largest payload allowed, 16 MiB. The bytes are really there, so it is
    // the limit that refuses the block and not a short buffer.
    const std::vector<uint8_t> over = Block("SCNE", 0x1000001);
    ScneStream s;
    EXPECT_TRUE(s.Open(max.data(), max.size()));
    EXPECT_EQ(s.GetSize(), 0x1000000u);
    EXPECT_FALSE(s.Open(over.data(), over.size()));
    // A size beyond the block's own bytes is refused too.
    std::vector<uint8_t> shortBlock = ToolDblk("SCNE", {1, 2, 3, 4});
    // The header claims 1000 bytes of payload where four follow.
    uint32_t claimed = 1000;
    std::memcpy(shortBlock.data() + 12, &claimed, 4);
    EXPECT_FALSE(s.Open(shortBlock.data(), shortBlock.size()));
    std::vector<uint8_t> wrong = ToolDblk("SCNE", {});
    // Damages one of the first four bytes. Open takes both SCNE and TEXC blocks, so the kind is
    // not what is refused here.
    wrong[3] = 'X';
    EXPECT_FALSE(s.Open(wrong.data(), wrong.size()));
    // Four characters and the terminator.
    char kind[5];
    const std::vector<uint8_t> ok = ToolDblk("TEXC", {0, 0}, 77);
    ASSERT_TRUE(s.Open(ok.data(), ok.size()));
    ASSERT_TRUE(s.ReadKind(kind));
    EXPECT_STREQ(kind, "TEXC");
    EXPECT_EQ(s.GetHeaderWord(), 77u);
}

TEST(ScneStream, ItemReadsClampAndStrings) {
    // Each string is two marker bytes, a 16-bit length with its low byte first, and the characters
    // without a terminator. The first has length 0 and ends at byte 4; the second has length 3 and
    // ends at byte 11, leaving 9 and 8 unread.
    const std::vector<uint8_t> payload = {0x53, 0x3E, 0, 0, 0x53, 0x3E, 3, 0, 'a', 'b', 'c', 9, 8};
    const std::vector<uint8_t> block = ToolDblk("TEXT", payload);
    ScneStream s;
    ASSERT_TRUE(s.Open(block.data(), block.size()));
    char* text = nullptr;
    EXPECT_TRUE(s.ReadString(&text));
    // A string of length 0 is read successfully and gives a null pointer, not an empty string.
    EXPECT_EQ(text, nullptr);
    EXPECT_EQ(s.GetPosition(), 4u);
    EXPECT_TRUE(s.ReadString(&text));
    EXPECT_STREQ(text, "abc");
    // The caller owns the text and frees it with delete[].
    delete[] text;
    int32_t value = 0;
    // A read that does not fit fails and still moves to the end, so the two bytes left cannot be
    // read afterwards. A read of no items succeeds even there.
    EXPECT_FALSE(s.ReadInt(&value, 1));  // two bytes left
    EXPECT_TRUE(s.AtEnd());
    EXPECT_TRUE(s.ReadInt(&value, 0));
    EXPECT_FALSE(s.ReadU16(&value, 1));
}

TEST(ScneScene, ReadsWhatTheWriterWrites) {
    ToolScneScene desc = ToolFlatQuadScene(3, 10, 20, 5.0f, 6.0f, 30.0f, 0, 12.0f);
    // With the id shared, FindById(100) has to give the first of the two cells.
    desc.layers[0].cells[1].id = desc.layers[0].cells[0].id;  // two cells with one id
    desc.layers[0].cells[0].text1 = "name";
    desc.layers[0].cells[0].patterns = {{4, 5}, {6, 7}};
    desc.layers[0].cells[0].drawAttributes = 0x401;
    ToolScneAnimation one;
    // A length of 1 is kept as it is, while the length 0 of the scene's first animation reads back
    // as 300.
    one.length = 1;
    desc.animations.push_back(one);
    const std::vector<uint8_t> block = ToolWriteScne(desc);
    ScneScene scene(block.data(), block.size());
    ASSERT_EQ(scene.GetLayerCount(), 1);
    ASSERT_EQ(scene.GetAnimationCount(), 2);
    EXPECT_EQ(scene.GetAnimation(0)->GetLength(), 300);
    EXPECT_EQ(scene.GetAnimation(1)->GetLength(), 1);
    const ScneLayer& layer = *scene.GetLayer(0);
    EXPECT_EQ(layer.GetPartList().GetCount(), 3);
    EXPECT_EQ(layer.GetPartList().GetPart(3), nullptr);
    // The parts start at x 5 and stand 30 apart, so part 1 is at 35.
    EXPECT_FLOAT_EQ(layer.GetPartList().GetPart(1)->x, 35.0f);
    EXPECT_EQ(layer.GetCellList().FindById(100), 0);
    const ScneCell& cell = *layer.GetCellList().GetCell(0);
    EXPECT_STREQ(cell.text1, "name");
    EXPECT_EQ(cell.text2, nullptr);
    EXPECT_EQ(cell.drawAttributes, 0x401);
    ASSERT_EQ(cell.patternCount, 2);
    EXPECT_EQ(cell.patterns[1].uvCellId, 7);
    EXPECT_NE(scene.GetAnimation(0)->FindTrack(2), nullptr);
    EXPECT_EQ(scene.GetAnimation(0)->FindTrack(99), nullptr);

    const std::vector<uint8_t> empty = ToolWriteScne(ToolScneScene{});
    // A scene with nothing in it is the 16-byte header and four bytes of payload.
    EXPECT_EQ(empty.size(), 16u + 4u);
    ScneScene none(empty.data(), empty.size());
    EXPECT_EQ(none.GetLayerCount(), 0);
    // The wrong kind reads nothing.
    const std::vector<uint8_t> texc = ToolWriteTexc({});
    // A well-formed block of another kind leaves the scene empty.
    ScneScene wrong(texc.data(), texc.size());
    EXPECT_EQ(wrong.GetLayerCount(), 0);
}

TEST(ScneScene, CountsBeyondTheBlockAllocateNothing) {
    // 65535 layers announced in a six-byte payload.
    const std::vector<uint8_t> block = ToolDblk("SCNE", {0xFF, 0xFF, 0, 0, 0, 0});
    ScneScene scene(block.data(), block.size());
    EXPECT_EQ(scene.GetLayerCount(), 0);
    ScneTexList list;
    // The same for a texture list: 65535 textures announced in the two bytes after the header. The
    // temporary block lives until Load has returned.
    EXPECT_FALSE(list.Load(ToolDblk("TEXC", {0xFF, 0xFF}).data(), 18));
    EXPECT_EQ(list.GetCount(), 0);
}

// Ids are looked up, not used as positions: texture 7 is at index 0. An unknown texture id gives
// -1 and an unknown cell id gives null.
TEST(ScneTexList, TexturesAndUvCells) {
    ToolScneTexture a;
    a.id = 7;
    a.name = "atlas";
    a.cells = {{3, {0.0f, 0.0f, 0.5f, 0.5f}}, {4, {0.5f, 0.5f, 1.0f, 1.0f}}};
    const std::vector<uint8_t> block = ToolWriteTexc({a});
    ScneTexList list;
    ASSERT_TRUE(list.Load(block.data(), block.size()));
    EXPECT_EQ(list.IndexOfId(7), 0);
    EXPECT_EQ(list.IndexOfId(8), -1);
    EXPECT_STREQ(list.FindById(7)->GetName(), "atlas");
    EXPECT_FLOAT_EQ(list.FindById(7)->FindUvById(4)[0], 0.5f);
    EXPECT_EQ(list.FindById(7)->FindUvById(5), nullptr);
}

// keys ends with this function while the curve is evaluated later, so this relies on SetKeys
// taking its own copy of the keys.
ScneCurve FloatCurve(std::vector<ScneKey> keys, bool loop) {
    ScneCurve c;
    c.SetKeys(keys.data(), static_cast<int32_t>(keys.size()), loop);
    return c;
}

// A key's value is a 32-bit integer field; a float curve holds the bits of the float in it, hence
// the memcpy instead of a conversion. In these tests kind 1 is linear, 2 holds its value and 3 is
// Hermite.
ScneKey FKey(int32_t frame, float value, int32_t kind, float t0 = 0.0f, float t1 = 0.0f) {
    ScneKey k{};
    std::memcpy(&k.value, &value, 4);
    k.kind = kind;
    k.frame = frame;
    k.t0 = t0;
    k.t1 = t1;
    return k;
}

// Outside its keys a plain curve holds the nearest end. A looping one wraps by its span of 10, so
// 25.5 becomes 5.5 and gives 55, while frame 10 itself still gives the last key. With zero
// tangents the Hermite curve is 3t^2 - 2t^3: at frame 3 that is 0.27 - 0.054 = 0.216.
TEST(ScneCurve, EvaluationTable) {
    const ScneCurve linear = FloatCurve({FKey(0, 0.0f, 1), FKey(10, 100.0f, 1)}, false);
    const ScneCurve looping = FloatCurve({FKey(0, 0.0f, 1), FKey(10, 100.0f, 1)}, true);
    const ScneCurve hermite = FloatCurve({FKey(0, 0.0f, 3), FKey(10, 1.0f, 3)}, false);
    const ScneCurve step = FloatCurve({FKey(0, 4.0f, 2), FKey(10, 8.0f, 1)}, false);
    const ScneCurve single = FloatCurve({FKey(5, 3.0f, 1)}, true);
    // Keys 2^32 - 1 frames apart (a broken file): the span is taken whole.
    const ScneCurve far = FloatCurve({FKey(INT32_MIN, 0.0f, 1), FKey(INT32_MAX, 100.0f, 1)}, false);
    // This span is 2147484000 frames, also more than an int32_t holds.
    const ScneCurve farLoop = FloatCurve({FKey(-2147483000, 0.0f, 1), FKey(1000, 100.0f, 1)}, true);
    struct Case {
        const ScneCurve* curve;
        float frame;
        float expected;
    };
    const Case cases[] = {
        {&linear, 5.0f, 50.0f},      {&linear, -3.0f, 0.0f},      {&linear, 10.0f, 100.0f}, {&linear, 25.0f, 100.0f},
        {&looping, 10.0f, 100.0f},   {&looping, 15.0f, 50.0f},    {&looping, 25.5f, 55.0f}, {&hermite, 5.0f, 0.5f},
        {&hermite, 3.0f, 0.216f},    {&step, 7.0f, 4.0f},         {&single, 99.0f, 3.0f},   {&far, 0.0f, 50.0f},
        {&farLoop, 1000.0f, 100.0f}, {&farLoop, 5000.0f, 100.0f},
    };
    for (const Case& c : cases) {
        float out = -1.0f;
        EXPECT_TRUE(c.curve->Evaluate(&out, c.frame));
        EXPECT_NEAR(out, c.expected, 1e-4f) << c.frame;
    }
    // Without keys Evaluate returns false and leaves the output alone.
    ScneCurve empty;
    float untouched = 42.0f;
    EXPECT_FALSE(empty.Evaluate(&untouched, 1.0f));
    EXPECT_EQ(untouched, 42.0f);
}

TEST(ScneCurve, IntegerColourAndPattern) {
    ScneIntCurve ints;
    // The key fields are value, kind, frame and the two tangents. Halfway between 0 and 3 is 1.5,
    // which is cut to 1.
    const ScneKey ik[] = {{0, 1, 0, 0, 0}, {3, 1, 10, 0, 0}};
    ints.SetKeys(ik, 2, false);
    int32_t i = 0;
    EXPECT_TRUE(ints.Evaluate(&i, 5.0f));
    EXPECT_EQ(i, 1);
    // Tangents past any integer (a broken file) saturate; a NaN gives 0.
    const struct {
        float t0;
        int32_t expected;
    } tangents[] = {{1e30f, INT32_MAX}, {-1e30f, INT32_MIN}, {NAN, 0}};
    for (const auto& t : tangents) {
        const ScneKey hk[] = {{0, 3, 0, t.t0, 0}, {3, 3, 10, 0, 0}};
        ints.SetKeys(hk, 2, false);
        EXPECT_TRUE(ints.Evaluate(&i, 5.0f));
        EXPECT_EQ(i, t.expected) << t.t0;
    }

    ScneColorCurve colours;
    const ScneKey ck[] = {{static_cast<int32_t>(0xFF000000u), 3, 0, 0, 0},
                          {static_cast<int32_t>(0x00000000u), 1, 10, 0, 0},
                          {static_cast<int32_t>(0x000000FFu), 1, 20, 0, 0}};
    colours.SetKeys(ck, 3, false);
    // Frame 5 lies in the first segment, but the line from frame 10 to 20 is used at (5 - 10) / 10
    // = -0.5. The low byte becomes 255 x -0.5 = -127.5, cut to -127, which is 0x81 as a byte. The
    // other bytes are 0 at both ends and stay 0.
    uint32_t c = 0;
    // Inside the Hermite segment the search goes on to the next one's rule.
    EXPECT_TRUE(colours.Evaluate(&c, 5.0f));
    EXPECT_EQ(c, 0x00000081u);  // the next segment's line, extended backwards: -127 as a byte
    // Past the last key its colour is held.
    EXPECT_TRUE(colours.Evaluate(&c, 30.0f));
    EXPECT_EQ(c, 0x000000FFu);

    ToolScneTexture t;
    t.id = 9;
    t.cells = {{1, {0.0f, 0.0f, 0.25f, 0.25f}}, {2, {0.5f, 0.5f, 1.0f, 1.0f}}};
    const std::vector<uint8_t> block = ToolWriteTexc({t});
    ScneTexList list;
    ASSERT_TRUE(list.Load(block.data(), block.size()));
    // Each pattern names a texture id and a UV cell id. The third names texture 5, which the list
    // does not have.
    const ScnePattern patterns[] = {{9, 1}, {9, 2}, {5, 1}};
    ScneIntCurve pattern;
    // The key values are positions in patterns. Halfway between patterns 0 and 1 the two cells'
    // rectangles are blended: u from 0 and 0.5 gives 0.25, and the third coordinate from 0.25 and
    // 1 gives 0.625.
    const ScneKey pk[] = {{0, 1, 0, 0, 0}, {1, 1, 10, 0, 0}};
    pattern.SetKeys(pk, 2, false);
    float uv[4] = {};
    int32_t index = -5;
    EXPECT_TRUE(pattern.EvaluatePattern(uv, &index, &list, patterns, 3, 5.0f));
    EXPECT_EQ(index, 0);
    EXPECT_FLOAT_EQ(uv[0], 0.25f);
    EXPECT_FLOAT_EQ(uv[2], 0.625f);
    // A pattern whose texture is missing still evaluates to true, but sets the index to -1 and
    // leaves uv as it was. Callers must look at the index and not just at the result.
    const ScneKey missing[] = {{2, 2, 0, 0, 0}};
    pattern.SetKeys(missing, 1, false);
    uv[0] = 7.0f;
    EXPECT_TRUE(pattern.EvaluatePattern(uv, &index, &list, patterns, 3, 5.0f));
    EXPECT_EQ(index, -1);
    EXPECT_FLOAT_EQ(uv[0], 7.0f);
}

// Each byte is multiplied and divided by 255 with the remainder dropped: 0xFE x 1 gives 0, and
// 0xFF x 0x80 gives exactly 0x80. White therefore leaves the other colour unchanged.
TEST(ScneColor, ModulateTable) {
    struct Case {
        uint32_t a, b, out;
    };
    const Case cases[] = {{0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu},
                          {0x000000FEu, 0x00000001u, 0u},
                          {0xFF000000u, 0x80FFFFFFu, 0x80000000u},
                          {0x12345678u, 0xFFFFFFFFu, 0x12345678u}};
    for (const Case& c : cases) EXPECT_EQ(scneModulate(c.a, c.b), c.out);
}

// A player bound to one scene and a one-texture list. The player is declared last and so is
// destroyed first, while the scene and the list it points at still exist.
struct PlayerFixture {
    ScneScene scene;
    ScneTexList texList;
    ScnePlayer player;
    explicit PlayerFixture(const ToolScneScene& desc) : scene(Bytes(desc).data(), SIZE_MAX) {
        const std::vector<uint8_t> texc = ToolWriteTexc({ToolScneTexture{0, "t", {ToolScneUvCell{}}}});
        texList.Load(texc.data(), texc.size());
        player.SetTexList(&texList);
        player.SetScene(&scene);
        // Bind comes after the scene is set; a player without one fails to bind.
        player.Bind();
    }
    // The bytes are static so that they are still there when the scene is constructed from the
    // returned reference. Each call replaces those of the call before.
    static const std::vector<uint8_t>& Bytes(const ToolScneScene& desc) {
        static std::vector<uint8_t> bytes;
        bytes = ToolWriteScne(desc);
        return bytes;
    }
};

// Endless rows keep the remainder: 59.5 + 2 = 61.5 becomes 1.5, 150 becomes 30 in a single update,
// and 0.5 - 1 becomes 59.5. Rows that play once stop on the end they run towards, 0 or the length,
// and further updates leave them there.
TEST(ScnePlayer, AdvancingTable) {
    struct Case {
        const char* what;
        int32_t length;
        int32_t loopCount;  // -1 forever, 1 once, n passes
        float speed, start, dt;
        int updates;
        float frame;
        bool looping;
    };
    const Case cases[] = {
        {"forever wraps by remainder", 60, -1, 1.0f, 59.5f, 2.0f, 1, 1.5f, true},
        {"one long step", 60, -1, 1.0f, 0.0f, 150.0f, 1, 30.0f, true},
        {"backwards forever", 60, -1, -1.0f, 0.5f, 1.0f, 1, 59.5f, true},
        {"backwards once stops at 0", 60, 1, -1.0f, 0.5f, 1.0f, 1, 0.0f, false},
        {"once stops at the end", 60, 1, 1.0f, 0.0f, 1.0f, 70, 60.0f, false},
        {"length 0 is 300", 0, 1, 1.0f, 0.0f, 1.0f, 400, 300.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ToolScneScene desc = ToolFlatQuadScene(1, 4, 4, 0, 0, 0, c.length, 0.0f);
        PlayerFixture f(desc);
        f.player.SetLoopCount(c.loopCount);
        f.player.SetSpeed(c.speed);
        f.player.SetFrame(c.start);
        for (int i = 0; i < c.updates; ++i) f.player.Update(c.dt);
        EXPECT_FLOAT_EQ(f.player.GetFrame(), c.frame);
        EXPECT_EQ(f.player.IsLooping(), c.looping);
    }
}

// 180 steps are three passes of 60 frames. The first two wrap and the third stays on 60, with the
// loop count used up.
TEST(ScnePlayer, LoopCountThreeEndsOnTheLastFrame) {
    PlayerFixture f(ToolFlatQuadScene(1, 4, 4, 0, 0, 0, 60, 0.0f));
    f.player.SetLoopCount(3);
    int wraps = 0;
    float last = 0.0f;
    for (int i = 0; i < 180; ++i) {
        f.player.Update(1.0f);
        // Playing forwards, the frame can only fall when it wraps.
        if (f.player.GetFrame() < last) ++wraps;
        last = f.player.GetFrame();
    }
    EXPECT_EQ(wraps, 2);
    EXPECT_FLOAT_EQ(f.player.GetFrame(), 60.0f);
    EXPECT_FALSE(f.player.IsLooping());
    EXPECT_EQ(f.player.GetLoopCount(), 0);
}

// The child sits 10 to the right of its parent, and the parent's 90 degrees turn that offset into
// 10 towards smaller y: (100, 50) becomes (100, 40).
TEST(ScnePlayer, ChildOfARotatedParent) {
    ToolScneScene desc;
    ToolScneLayer layer;
    ToolScnePart parent;
    parent.id = 1;
    parent.x = 100.0f;
    parent.y = 50.0f;
    parent.rotation = 90.0f;
    parent.cellId = 10;
    parent.firstChild = 1;
    ToolScnePart child;
    child.id = 2;
    child.x = 10.0f;
    child.flags = SCNE_PART_RELATIVE | SCNE_PART_INHERIT_ROTATION | SCNE_PART_INHERIT_SCALE;
    child.cellId = 11;
    ToolScnePart absolute;  // flags 0 under the same parent: its own place
    absolute.id = 3;
    absolute.x = 7.0f;
    absolute.y = 8.0f;
    absolute.cellId = 12;
    // firstChild and nextSibling are positions in layer.parts, not part ids: 2 is the part with id
    // 3.
    child.nextSibling = 2;
    layer.parts = {parent, child, absolute};
    for (int32_t id : {10, 11, 12}) {
        ToolScneCell cell;
        cell.id = id;
        cell.width = 4;
        cell.height = 2;
        layer.cells.push_back(cell);
    }
    desc.layers.push_back(layer);
    desc.animations.push_back(ToolScneAnimation{60, {}});
    PlayerFixture f(desc);
    ASSERT_TRUE(f.player.Draw(false));
    EXPECT_NEAR(f.player.GetPartValues(1)->originX, 100.0f, 1e-3f);
    EXPECT_NEAR(f.player.GetPartValues(1)->originY, 40.0f, 1e-3f);
    EXPECT_NEAR(f.player.GetPartValues(2)->originX, 7.0f, 1e-4f);
    EXPECT_NEAR(f.player.GetPartValues(2)->originY, 8.0f, 1e-4f);
    const ScneQuad* q = f.player.GetPartState(2);
    ASSERT_NE(q, nullptr);
    EXPECT_TRUE(q->evaluated && q->visible);
    // Corner 3 is the one opposite the origin: (7 + 4, 8 + 2) for the 4 x 2 cell.
    EXPECT_NEAR(q->corners[3][0], 11.0f, 1e-4f);
    EXPECT_NEAR(q->corners[3][1], 10.0f, 1e-4f);
}

// One hidden parent with two children that differ in the visibility flag, so hiding must pass down
// by the flag and not by the tree alone.
TEST(ScnePlayer, HiddenPartsAndInheritedVisibility) {
    ToolScneScene desc = ToolFlatQuadScene(1, 4, 4, 0, 0, 0, 60, 0.0f);
    ToolScneLayer& layer = desc.layers[0];
    layer.parts[0].firstChild = 1;
    for (int32_t k = 0; k < 2; ++k) {
        ToolScnePart child;
        child.id = 10 + k;
        child.cellId = 200 + k;
        child.flags = k == 0 ? SCNE_PART_INHERIT_VISIBILITY : 0;
        // The first child links to the second, at position 2; -1 ends the chain.
        child.nextSibling = k == 0 ? 2 : -1;
        layer.parts.push_back(child);
        ToolScneCell cell;
        cell.id = 200 + k;
        cell.width = cell.height = 2;
        layer.cells.push_back(cell);
    }
    ToolScneTrack hide;
    // The track is matched to its part by id, here the parent's. Its curve 6 hides the part from
    // frame 0.
    hide.partId = 1;
    hide.curves[6].keys = {ToolScneIntKey(0, 1, 2)};
    desc.animations[0].tracks.push_back(hide);
    PlayerFixture f(desc);
    ASSERT_TRUE(f.player.Draw(false));
    EXPECT_FALSE(f.player.GetPartState(0)->visible);
    EXPECT_FALSE(f.player.GetPartState(1)->visible);  // inherits
    EXPECT_TRUE(f.player.GetPartState(2)->visible);   // does not
}

// The colour is set on the cell, and its alpha of 128 has to reach the vertex unchanged.
TEST(ScnePlayer, PartColourScalesVertexAlpha) {
    ToolScneScene desc = ToolFlatQuadScene(1, 4, 4, 0, 0, 0, 60, 0.0f);
    desc.layers[0].cells[0].color = ToolRgba(255, 255, 255, 128);
    PlayerFixture f(desc);
    ASSERT_TRUE(f.player.Draw(false));
    EXPECT_EQ(f.player.GetPartState(0)->vertexColors[0], ToolRgba(255, 255, 255, 128));
}

// A chain of parts, each the only child of the one before, one relative
// step to the right each; the last part's child is `lastChild` (-1 none).
ToolScneScene ChainScene(int32_t parts, int32_t lastChild) {
    // Passing the last part's own position as lastChild closes the chain into a cycle. With 3
    // parts and lastChild 2, parts 0 and 1 lead to part 2, which leads to itself.
    ToolScneScene desc;
    ToolScneLayer layer;
    for (int32_t k = 0; k < parts; ++k) {
        ToolScnePart part;
        part.id = 1 + k;
        part.x = 1.0f;
        part.cellId = 10;
        part.flags = SCNE_PART_RELATIVE;
        part.firstChild = k + 1 < parts ? k + 1 : lastChild;
        layer.parts.push_back(part);
    }
    ToolScneCell cell;
    cell.id = 10;
    cell.width = cell.height = 2;
    layer.cells.push_back(cell);
    desc.layers.push_back(layer);
    desc.animations.push_back(ToolScneAnimation{60, {}});
    return desc;
}

// Levels 31 to 33 lie on both sides of the 32nd, and 39 is the last. A part that was skipped would
// keep an origin of 0.
TEST(ScnePlayer, PartsDeeperThan32LevelsAreStillEvaluated) {
    PlayerFixture f(ChainScene(40, -1));
    ASSERT_TRUE(f.player.Draw(false));
    for (int32_t k : {31, 32, 33, 39}) {
        EXPECT_NE(f.player.GetPartValues(k)->originX, 0.0f) << "level " << k;
    }
    // The depth is static and so shared between players; a Draw that left entries behind would
    // shift the next one.
    EXPECT_EQ(ScneTransformStack::GetDepth(), 0);
}

TEST(ScnePlayer, DeepChainsAndChildCyclesEndWithEachPartOnce) {
    struct Case {
        const char* what;
        int32_t parts;
        bool selfChild;  // the last part is its own first child
    };
    // A chain of the most parts a layer holds, far deeper than a call stack
    // would take one call a level.
    const Case cases[] = {{"a chain 65535 deep", 65535, false}, {"a part that is its own child", 3, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PlayerFixture f(ChainScene(c.parts, c.selfChild ? c.parts - 1 : -1));
        // Returning at all is half of this test: following the self link without a stop would not
        // end.
        ASSERT_TRUE(f.player.Draw(false));
        const ScnePartValues* last = f.player.GetPartValues(c.parts - 1);
        ASSERT_NE(last, nullptr);
        EXPECT_NE(last->originX, 0.0f);
        EXPECT_EQ(ScneTransformStack::GetDepth(), 0);
    }
}

// A player without a scene refuses Bind and Draw, and Update leaves its frame at 0 instead of
// failing.
TEST(ScnePlayer, NothingWithoutSceneOrCycleThroughLinks) {
    ScnePlayer empty;
    EXPECT_FALSE(empty.Bind());
    EXPECT_FALSE(empty.Draw(false));
    empty.Update(1.0f);
    EXPECT_EQ(empty.GetFrame(), 0.0f);
    // A sibling link back to itself and a child link to its parent end.
    ToolScneScene desc = ToolFlatQuadScene(2, 4, 4, 0, 0, 0, 60, 0.0f);
    desc.layers[0].parts[1].nextSibling = 1;
    desc.layers[0].parts[1].firstChild = 0;
    PlayerFixture f(desc);
    EXPECT_TRUE(f.player.Draw(false));
}

}  // namespace
