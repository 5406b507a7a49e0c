// Model copies with private materials and material motions.
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "framework/ko_heap.h"
#include "graphics/xg_chunk.h"
#include "graphics/xg_gl.h"
#include "graphics/xgld_material_motion.h"
#include "graphics/xgld_model_check.h"
#include "tests/support/xgld_model_fixture.h"
#include "tools/xgld_model_writer.h"
#include "tools/xgld_morph_writer.h"

namespace {

// Holds a file image in heap memory and frees it on destruction. The payload points into that
// image, so the object has to live as long as anything read from the payload.
struct Opened {
    uint8_t* data = nullptr;
    size_t size = 0;
    void* payload = nullptr;
    explicit Opened(const std::vector<uint8_t>& file) {
        size = file.size();
        data = static_cast<uint8_t*>(KoHeapAlloc(size, 0));
        std::memcpy(data, file.data(), size);
        payload = xgNlGetFirstPayload(data, size);
    }
    ~Opened() { KoHeapFree(data, 0); }
    // Gives the number of bytes the payload may use, which the motion check needs as its limit.
    size_t PayloadSize() const { return xggldNlPayloadSize(data, size, payload); }
};

// Alpha 1 and shininess 16 are the same for each colour. The motion test relies on that 16 when it
// expects the source value back outside the motion's range.
XggldColorRecord Color(float r, float g, float b) {
    XggldColorRecord c{};
    c.diffuse[0] = r;
    c.diffuse[1] = g;
    c.diffuse[2] = b;
    c.diffuse[3] = 1;
    c.shininess = 16;
    return c;
}

// Material 0: fixed-function, two stages (stage 1 flagged "no offset"),
// front colour red and a separate back colour blue. Material 1: a shader
// material with one stage.
XggldModelWriter MaterialModel() {
    XggldModelWriter w;
    const float zero[3] = {0, 0, 0}, one[3] = {1, 1, 1};
    const int32_t rot[3] = {0, 0, 0};
    w.AddNode(XggldModelWriter::MakeNode(0x8, -1, zero, rot, one));
    w.LinkNodes();
    XggldModelWriter::FixedStage s0, s1;
    s1.stage.flags = XGGLD_FS_NO_OFFSET;
    // C++ does not fix which of the two AddColor calls runs first. That does no harm, since each
    // returned index is passed on with its own colour.
    w.AddFixedMaterial(XGGLD_MS_TWO_SIDED_COLORS, 0, w.AddColor(Color(1, 0, 0)), w.AddColor(Color(0, 0, 1)), -1,
                       {s0, s1});
    XggldModelWriter::ShaderStage sh;
    w.AddShaderMaterial(0, 0, w.AddColor(Color(0, 1, 0)), -1, 0, {sh});
    return w;
}

// The record pointer has no type, so the cast is right only because material 0 is the
// fixed-function one. Material 1 holds a shader record and must not be read this way.
const XggldFixedMaterial* Fixed(const XggldModel* m) {
    return static_cast<const XggldFixedMaterial*>(m->materials.Get()[0].record.Get());
}

// Makes a copy in the required two steps: ask for the size, then copy into a block that large,
// with the same model and motion in both calls. Sixteen marker bytes after the block show whether
// the copy writes past the size it reported. The source model has to outlive the copy, because
// parts that are not animated stay shared with it.
struct Copy {
    uint8_t* block = nullptr;
    uint32_t size = 0;
    Copy(const XggldModel* model, const XggldMotionData* motion) {
        size = xggldModelCopySize(model, motion);
        block = static_cast<uint8_t*>(KoHeapAlloc(size + 16, 0));
        std::memset(block + size, 0x5A, 16);
        EXPECT_EQ(xggldModelCopy(block, model, motion), size);
        for (int i = 0; i < 16; ++i) EXPECT_EQ(block[size + i], 0x5A);
    }
    ~Copy() { KoHeapFree(block, 0); }
    XggldModel* Model() const { return reinterpret_cast<XggldModel*>(block); }
};

}  // namespace

TEST(XggldMaterialMotionTest, CopySizes) {
    XggldModelWriter one;
    XggldModelWriter::FixedStage s;
    one.AddFixedMaterial(0, 0, one.AddColor(Color(1, 1, 1)), -1, -1, {s, s});
    XggldLoadedFile file(XggldWriteModelFile(one));
    ASSERT_NE(file.Model(), nullptr);
    // No motion means the whole material is copied: 88 bytes that do not depend on materials, 8
    // for the one material entry, 104 for data and colour, 160 for two stages, 360 in all.
    EXPECT_EQ(xggldModelCopySize(file.Model(), nullptr), 88u + 8 + 104 + 160);

    // A motion of another kind copies no material.
    XggldMotionWriter other;
    other.SetFlags(XGGLD_MOTION_NODES);
    Opened otherFile(XggldWriteMaterialMotionFile(other));
    EXPECT_EQ(xggldModelCopySize(file.Model(), static_cast<XggldMotionData*>(otherFile.payload)), 88u + 8);
}

TEST(XggldMaterialMotionTest, MotionRecoloursTheCopyInsideItsRangeOnly) {
    XggldLoadedFile file(XggldWriteModelFile(MaterialModel()));
    ASSERT_EQ(xggldCheckModelData(file.Model(), file.ModelSize()), 0);
    // Play-once makes the motion apply only inside 0..10, which the last row of the table below
    // depends on. The channels themselves clamp, so their own play mode does not cut them off.
    XggldMotionWriter m;
    m.SetFlags(XGGLD_MOTION_KIND_MATERIAL | XGGLD_PLAY_ONCE);
    m.SetRange(0, 10);
    const uint32_t both = XGGLD_INTERP_LINEAR | XGGLD_PLAY_CLAMP;
    m.AddChannel(0xE00, both, XggldMaterialChannelTarget(0, 0), 0, 10, 0, 10,
                 std::vector<XggldKeyF3>{{0, 0, 1, 0}, {10, 0, 1, 0}});
    m.AddChannel(0x20000, both, XggldMaterialChannelTarget(0, 0), 0, 10, 0, 10,
                 std::vector<XggldKeyF1>{{0, 0}, {10, 1}});
    // Targets stage 1, the one flagged to ignore offsets. Both keys hold the same pair, so u must
    // be 0.25 at any frame inside the range.
    m.AddChannel(0x1800000, both, XggldMaterialChannelTarget(0, 1), 0, 10, 0, 10,
                 std::vector<XggldKeyF2>{{0, 0.25f, 0.5f}, {10, 0.25f, 0.5f}});
    Opened motionFile(XggldWriteMaterialMotionFile(m));
    auto* motion = static_cast<XggldMotionData*>(motionFile.payload);
    ASSERT_EQ(xggldCheckMaterialMotion(motion, motionFile.PayloadSize()), 0);

    Copy copy(file.Model(), motion);
    // Only material 0 is animated: data, colour and both stages.
    EXPECT_EQ(copy.size, 88u + 16 + 28 + 76 + 160);
    const XggldFixedMaterial* source = Fixed(file.Model());
    // Taken once, before any motion is applied. Applying a motion writes into these same records,
    // so the pointer stays good for the whole loop.
    const XggldFixedMaterial* mine = Fixed(copy.Model());
    EXPECT_NE(mine, source);
    // Material 1 has no channel, so its entry still refers to the source's record.
    EXPECT_EQ(copy.Model()->materials.Get()[1].record.word, file.Model()->materials.Get()[1].record.word);
    EXPECT_NE(mine->color.word, source->color.word);
    EXPECT_EQ(mine->backColor.word, source->backColor.word);  // back colours stay shared
    // The flag is cleared in the copy so that the animated offset can take effect, while the
    // source keeps it.
    EXPECT_FALSE(mine->stages.Get()[1].flags & XGGLD_FS_NO_OFFSET);
    EXPECT_TRUE(source->stages.Get()[1].flags & XGGLD_FS_NO_OFFSET);

    struct Case {
        float frame;
        float green, shininess, u;
    };
    // Frame 0 gives green, and a shininess key of 0 comes out as 4. The second row stops just
    // short of 10 because play-once excludes the last frame; its key is nearly 1 and comes out
    // near 4096, hence the relative tolerance. Frame 20 is outside, and running it last shows that
    // red, 16 and offset 0 are restored from the source over the animated values.
    for (const Case& c : std::vector<Case>{{0, 1, 4, 0.25f}, {10 - 1e-3f, 1, 4096, 0.25f}, {20, 0, 16, 0}}) {
        SCOPED_TRACE(c.frame);
        xggldModelApplyMaterialMotion(copy.Model(), file.Model(), motion, c.frame);
        // The colour is either pure red or pure green, so red is 1 minus green in each row.
        EXPECT_FLOAT_EQ(mine->color->diffuse[0], 1 - c.green);
        EXPECT_FLOAT_EQ(mine->color->diffuse[1], c.green);
        EXPECT_NEAR(mine->color->shininess, c.shininess, c.shininess * 2e-3f);
        EXPECT_FLOAT_EQ(mine->stages.Get()[1].offset[0], c.u);
    }
    // The source is never written.
    EXPECT_FLOAT_EQ(source->color->diffuse[0], 1);
    EXPECT_FLOAT_EQ(source->stages.Get()[1].offset[0], 0);
}

TEST(XggldMaterialMotionTest, CheckRefusesKeysOutsideTheChunk) {
    XggldMotionWriter m;
    m.SetFlags(XGGLD_MOTION_KIND_MATERIAL | XGGLD_PLAY_ONCE);
    m.AddChannel(0x200, XGGLD_INTERP_LINEAR, 0, 0, 10, 0, 10, std::vector<XggldKeyF1>{{0, 0}});
    Opened f(XggldWriteMaterialMotionFile(m));
    auto* motion = static_cast<XggldMotionData*>(f.payload);
    EXPECT_EQ(xggldCheckMaterialMotion(motion, f.PayloadSize()), 0);
    // The chunk holds one key. Raising the count in place makes the key array run past the
    // payload's end, which the check must refuse although it accepted the same data just before.
    motion->channels.Get()[0].keyCount = 100;
    EXPECT_NE(xggldCheckMaterialMotion(motion, f.PayloadSize()), 0);
}
