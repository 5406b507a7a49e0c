// Morph targets: work copies, application of weights, weights from morph
// motions, the checks of loaded morph data and the writers' byte layout.
#include <cstring>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "framework/ko_heap.h"
#include "graphics/xg_chunk.h"
#include "graphics/xg_gl.h"
#include "graphics/xgld_model_check.h"
#include "graphics/xgld_morph.h"
#include "tests/support/xgld_model_fixture.h"
#include "tools/xgld_model_writer.h"
#include "tools/xgld_morph_writer.h"

// Last: the X11 headers it brings define macros such as None and Bool.
#include "tests/support/gl_recorder.h"

namespace {

// Drives morphing from file bytes to blended vertices. A small model and a set of two targets are
// built with the writers, opened and checked, then a work copy is sized and built, and weights
// rewrite its vertex data from the untouched base. The fixture repeats that sequence for each of
// its tests, because applying weights needs the model, the target set and the work copy together.
// Other tests evaluate weights from a morph motion or damage loaded data to see the checks refuse
// it. The writer tests need no fixture and compare payloads word by word.
template <class T>
std::vector<uint8_t> Bytes(const std::vector<T>& values) {
    std::vector<uint8_t> out(values.size() * sizeof(T));
    // The copy is raw, so T has to be trivially copyable. The zero bytes appended afterwards round
    // the size up to whole words: three int16_t values take 6 bytes and come back as 8.
    std::memcpy(out.data(), values.data(), out.size());
    while (out.size() % 4) out.push_back(0);
    return out;
}

// The second block starts at a.size(), and the attribute offsets in the callers have to agree with
// that: 16 after eight shorts, 24 after six floats.
std::vector<uint8_t> Concat(std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// An opened NL file in the low region with its first payload.
struct Opened {
    // This object owns the block and frees it in the destructor, so it has to stay the only holder
    // of the pointer. The payload is used only while the object lives.
    uint8_t* data = nullptr;
    size_t size = 0;
    void* payload = nullptr;
    explicit Opened(const std::vector<uint8_t>& file) {
        size = file.size();
        data = static_cast<uint8_t*>(KoHeapAlloc(size, 0));
        std::memcpy(data, file.data(), size);
        // The payload is looked up in the heap copy and not in the vector, so a temporary vector
        // may be passed to the constructor.
        payload = xgNlGetFirstPayload(data, size);
    }
    ~Opened() { KoHeapFree(data, 0); }
    size_t PayloadSize() const { return xggldNlPayloadSize(data, size, payload); }
};

// Model: list 0 with two vertices, short positions (x, y, z, w = 10) and
// unsigned-byte colours; list 1 with float positions that no target
// touches.
XggldModelWriter MorphModel() {
    XggldModelWriter w;
    const float zero[3] = {0, 0, 0}, one[3] = {1, 1, 1};
    const int32_t rot[3] = {0, 0, 0};
    w.AddNode(XggldModelWriter::MakeNode(0x8, -1, zero, rot, one));
    w.LinkNodes();
    w.AddFixedMaterial(0, 0, w.AddColor({}), -1, -1);
    // The fourth short of a vertex is a divisor: 10, 20, 30 over 10 gives the 1, 2, 3 expected at
    // zero weights. Two vertices of four shorts fill 16 bytes, which is why the colours are
    // declared at offset 16.
    const std::vector<uint8_t> list0 = Concat(Bytes(std::vector<int16_t>{10, 20, 30, 10, 0, 0, 0, 10}),
                                              Bytes(std::vector<uint8_t>{200, 10, 0, 255, 0, 0, 0, 0}));
    w.AddVertexList(XGGLD_VF_POSITION | XGGLD_VF_COLOR, 2,
                    {{XGGLD_VF_POSITION, 4, GL_SHORT, 0, {0}}, {XGGLD_VF_COLOR, 4, GL_UNSIGNED_BYTE, 0, {16}}}, list0);
    w.AddVertexList(XGGLD_VF_POSITION, 1, {{XGGLD_VF_POSITION, 3, GL_FLOAT, 0, {0}}},
                    Bytes(std::vector<float>{7, 8, 9}));
    // Index list 0 refers to vertices 0 and 1. The next one may only use index 0, since vertex
    // list 1 holds a single vertex.
    w.AddIndexList(GL_TRIANGLE_STRIP, {{0, 1, 0}});
    w.AddIndexList(GL_TRIANGLE_STRIP, {{0, 0, 0}});
    w.AddMeshSet(XGGLD_SET_NODE_BOUND | 1,
                 {XggldModelWriter::MakeMesh(0, 0, 0, 0, 0), XggldModelWriter::MakeMesh(0, 0, 0, 1, 1)});
    return w;
}

// Target 0: absolute positions of list 0. Target 1: position deltas and
// absolute colours of list 0.
XggldMorphTargetWriter MorphTargets() {
    // The 2 is the number of vertex lists and matches MorphModel. No target sets list 1, so its
    // entries stay empty, which the sharing test relies on.
    XggldMorphTargetWriter t(2);
    const int a = t.AddTarget();
    t.SetList(a, 0, XGGLD_VF_POSITION, 2, {{XGGLD_VF_POSITION, 3, GL_FLOAT, 0, {0}}},
              Bytes(std::vector<float>{5, 6, 7, -1, -2, -3}));
    const int b = t.AddTarget();
    // The delta flag belongs to one attribute, not to the target: here positions are added to the
    // base while colours are blended towards the given value. The colours follow six floats, hence
    // offset 24.
    t.SetList(
        b, 0, XGGLD_VF_POSITION | XGGLD_VF_COLOR, 2,
        {{XGGLD_VF_POSITION | XGGLD_MORPH_DELTA, 3, GL_FLOAT, 0, {0}}, {XGGLD_VF_COLOR, 4, GL_UNSIGNED_BYTE, 0, {24}}},
        Concat(Bytes(std::vector<float>{2, 0, 0, 0, 4, 0}), Bytes(std::vector<uint8_t>{255, 0, 0, 255, 0, 0, 0, 0})));
    return t;
}

// Every test gets its own model, targets and work copy. The work copy still refers to model data
// for lists without a target, so the model has to outlive it; TearDown frees the copy before the
// members are destroyed.
class XggldMorphTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_Model.Load(XggldWriteModelFile(MorphModel())));
        ASSERT_EQ(xggldCheckModelData(m_Model.Model(), m_Model.ModelSize()), 0);
        m_Set = static_cast<XggldMorphTargetSet*>(m_Targets.payload);
        ASSERT_NE(m_Set, nullptr);
        ASSERT_EQ(xggldCheckMorphTargetSet(m_Set, m_Targets.PayloadSize(), m_Model.Model()), 0);
        // Sizing and building have to receive the same model, targets and flags, because the
        // caller allocates the block from the first result. The build returns the size it used,
        // and the two must agree exactly.
        const uint32_t size = xggldModelBuildBuffersSize(m_Model.Model(), m_Set, XGGLD_MORPH_MASK_ALL);
        m_Work = static_cast<XggldModel*>(KoHeapAlloc(size, 0));
        ASSERT_EQ(xggldModelBuildBuffers(m_Work, m_Model.Model(), m_Set, XGGLD_MORPH_MASK_ALL), size);
    }
    // TearDown also runs when an assertion in SetUp failed before the allocation, so the pointer
    // may still be null here.
    void TearDown() override {
        if (m_Work != nullptr) KoHeapFree(m_Work, 0);
    }

    // Takes one weight per target, in the order the targets were added. The base model is passed
    // each time, so a call does not build on the result of the one before.
    void Apply(float w0, float w1) {
        const float weights[2] = {w0, w1};
        xggldMorphApply(m_Work, m_Model.Model(), m_Set, weights, XGGLD_MORPH_MASK_ALL);
    }
    // The second index counts attributes in the order of the list's descriptors: for list 0, 0 is
    // the position and 1 the colour.
    const XggldVertexAttrib& WorkAttrib(uint32_t list, uint32_t a) const {
        return static_cast<const XggldVertexList*>(m_Work->vertexLists.Get()[list].record.Get())->attribs.Get()[a];
    }
    // Reading floats is right only for the work copy, as the base list stores shorts. Elements 3
    // to 5 are the second vertex.
    const float* Positions() const { return static_cast<const float*>(WorkAttrib(0, 0).data.Get()); }
    const uint8_t* Colors() const { return static_cast<const uint8_t*>(WorkAttrib(0, 1).data.Get()); }

    XggldLoadedFile m_Model;
    // Built by the member initialiser, so the payload already exists when SetUp looks at it.
    Opened m_Targets{XggldWriteMorphTargetFile(MorphTargets())};
    // Points into the block owned by m_Targets and is not freed separately.
    XggldMorphTargetSet* m_Set = nullptr;
    XggldModel* m_Work = nullptr;
};

}  // namespace

TEST_F(XggldMorphTest, WeightsMoveTheWorkCopy) {
    struct Case {
        const char* name;
        float w0, w1;
        float p[6];
        uint8_t color0[4];
    };
    // At weight 0.5 the first vertex is (1, 2, 3) plus half of (2, 0, 0), giving (2, 2, 3). Red is
    // 200 + 0.5 x (255 - 200) = 227.5, stored as 227, and green is 10 - 5 = 5. At weight 2 red
    // would reach 310 and green -10, so both clamp.
    const std::vector<Case> cases = {
        {"all weights 0 give the base as floats", 0, 0, {1, 2, 3, 0, 0, 0}, {200, 10, 0, 255}},
        {"an absolute target at weight 1 gives its positions", 1, 0, {5, 6, 7, -1, -2, -3}, {200, 10, 0, 255}},
        {"a delta target at 0.5 moves by half", 0, 0.5f, {2, 2, 3, 0, 2, 0}, {227, 5, 0, 255}},
        {"unsigned-byte colours clamp at 255 and 0", 0, 2, {5, 2, 3, 0, 8, 0}, {255, 0, 0, 255}},
        {"weights never accumulate", 0, 0, {1, 2, 3, 0, 0, 0}, {200, 10, 0, 255}},
    };
    // The cases share one work copy and their order matters: the last repeats the first after
    // larger weights, so leftovers of an earlier call would show.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Apply(c.w0, c.w1);
        for (int i = 0; i < 6; ++i) EXPECT_FLOAT_EQ(Positions()[i], c.p[i]) << i;
        for (int i = 0; i < 4; ++i) EXPECT_EQ(Colors()[i], c.color0[i]) << i;
    }
    // The base has four shorts per position; the copy has three floats because the divisor has
    // already been applied.
    EXPECT_EQ(WorkAttrib(0, 0).type, static_cast<uint32_t>(GL_FLOAT));
    EXPECT_EQ(WorkAttrib(0, 0).components, 3u);
    EXPECT_TRUE(m_Work->flags & XGGLD_MODEL_MORPH_COPY);
}

TEST_F(XggldMorphTest, AnUntouchedListKeepsSharingTheModelsData) {
    // Equal record words mean that both models refer to the same vertex list record. List 0 is
    // touched by targets and has a record of its own.
    EXPECT_EQ(m_Work->vertexLists.Get()[1].record.word, m_Model.Model()->vertexLists.Get()[1].record.word);
    EXPECT_NE(m_Work->vertexLists.Get()[0].record.word, m_Model.Model()->vertexLists.Get()[0].record.word);
    // Without targets nothing gets storage: header and table only.
    XggldMorphTargetWriter none(2);
    // The target exists but no list is set on it, so the set is not empty while nothing needs
    // vertex storage. The 16 bytes expected below are a table of two 8-byte entries.
    none.AddTarget();
    Opened empty(XggldWriteMorphTargetFile(none));
    EXPECT_EQ(xggldModelBuildBuffersSize(m_Model.Model(), static_cast<XggldMorphTargetSet*>(empty.payload), 0x3FF),
              88u + 16u);
    // The scene library's name of the sizing step gives the same.
    EXPECT_EQ(xggldModelBuildBuffersInPlace(m_Model.Model(), m_Set, 0x3FF),
              xggldModelBuildBuffersSize(m_Model.Model(), m_Set, 0x3FF));
}

TEST_F(XggldMorphTest, TheBufferFlagAloneGivesTheWorkCopyItsOwnIndexLists) {
    // GL calls are recorded, not forwarded: the buffers get no names.
    testkit::GLRecorder recorder;
    recorder.RecordAll();
    // (build flags, whether the copy has an index-list table of its own)
    const struct {
        uint32_t flags;
        bool own;
    } kCases[] = {{XGGLD_MORPH_MASK_ALL, false},
                  {XGGLD_MORPH_MASK_ALL | XGGLD_MORPH_BUFFERS, true},
                  {XGGLD_MORPH_MASK_ALL | XGGLD_MORPH_COPY_TABLES, true}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.flags);
        const uint32_t size = xggldModelBuildBuffersSize(m_Model.Model(), m_Set, c.flags);
        auto* work = static_cast<XggldModel*>(KoHeapAlloc(size, 0));
        ASSERT_EQ(xggldModelBuildBuffers(work, m_Model.Model(), m_Set, c.flags), size);
        // A table address inside the allocated block belongs to the copy; one outside it is still
        // the model's.
        const auto* at = reinterpret_cast<const uint8_t*>(work->indexLists.Get());
        const bool own =
            at >= reinterpret_cast<const uint8_t*>(work) && at < reinterpret_cast<const uint8_t*>(work) + size;
        EXPECT_EQ(own, c.own);
        EXPECT_EQ(work->indexListCount, m_Model.Model()->indexListCount);
        KoHeapFree(work, 0);
    }
}

TEST_F(XggldMorphTest, MorphMotionWeights) {
    XggldMotionWriter motion;
    motion.SetFlags(XGGLD_MOTION_MORPH | XGGLD_PLAY_ONCE);
    motion.SetRange(0, 10);
    const std::vector<XggldKeyF1> keys = {{0, 0}, {10, 1}};
    motion.AddChannel(XGGLD_CH_MORPH_WEIGHT, XGGLD_INTERP_LINEAR | XGGLD_PLAY_CLAMP, 1, 0, 10, 0, 10, keys);
    // Target 7 does not exist in a set of two. The channel has to be skipped, or it would write
    // past the two weights.
    motion.AddChannel(XGGLD_CH_MORPH_WEIGHT, XGGLD_INTERP_LINEAR | XGGLD_PLAY_CLAMP, 7, 0, 10, 0, 10,
                      keys);  // no such target
    Opened file(XggldWriteMorphMotionFile(motion));
    auto* data = static_cast<XggldMotionData*>(file.payload);
    ASSERT_EQ(xggldCheckMorphMotion(data, file.PayloadSize()), 0);
    // The starting 9 shows which entries are written: weight 0 has no channel and must still
    // become 0. Weight 1 runs from 0 to 1 over ten frames, so frame 5 gives 0.5.
    float weights[2] = {9, 9};
    xggldMorphMotionEvalWeights(weights, m_Set, data, 5);
    EXPECT_FLOAT_EQ(weights[0], 0);
    EXPECT_FLOAT_EQ(weights[1], 0.5f);
    xggldMotionEvalNodeChannels(weights, m_Set, data, 20);  // play once, outside: all zero
    EXPECT_EQ(weights[0], 0);
    EXPECT_EQ(weights[1], 0);
    // Without the morph flag the weights stay as they were.
    data->flags &= ~XGGLD_MOTION_MORPH;
    weights[1] = 3;
    xggldMorphMotionEvalWeights(weights, m_Set, data, 5);
    EXPECT_EQ(weights[1], 3);
}

TEST_F(XggldMorphTest, FloatArrayBlend) {
    const float a[3] = {1, 2, 3}, b[3] = {10, 20, 30};
    float out[3] = {-1, -1, -1};
    int32_t n = 3;
    // Each element is a x 2 + b x 0.5: 2 + 5 = 7 for the first and 6 + 15 = 21 for the last. The
    // count is passed by pointer, and a count of 0 leaves the output alone.
    xggldFloatArrayBlend(out, a, 2, b, 0.5f, &n);
    EXPECT_FLOAT_EQ(out[0], 7);
    EXPECT_FLOAT_EQ(out[2], 21);
    n = 0;
    out[0] = -1;
    xggldFloatArrayBlend(out, a, 2, b, 0.5f, &n);
    EXPECT_EQ(out[0], -1);
}

TEST_F(XggldMorphTest, ChecksRefuseDataOutsideTheChunk) {
    // A target count larger than the chunk holds, then a data pointer moved
    // out of it.
    EXPECT_NE(xggldCheckMorphTargetSet(m_Set, 8, nullptr), 0);
    // The count is put back after the refusal, and the check that then passes shows that the count
    // alone was the cause.
    const uint32_t count = m_Set->count;
    m_Set->count = 0x10000000;
    EXPECT_NE(xggldCheckMorphTargetSet(m_Set, m_Targets.PayloadSize(), nullptr), 0);
    m_Set->count = count;
    EXPECT_EQ(xggldCheckMorphTargetSet(m_Set, m_Targets.PayloadSize(), nullptr), 0);
    // This damage is not repaired, so it comes after the other checks of the set. An offset of
    // 4096 bytes lies well beyond the few floats this payload holds.
    auto* target = static_cast<XggldVertexList*>(m_Set->targets.Get()[0].lists.Get()[0].record.Get());
    target->attribs.Get()[0].data.word += 4096;
    EXPECT_NE(xggldCheckMorphTargetSet(m_Set, m_Targets.PayloadSize(), m_Model.Model()), 0);

    XggldMotionWriter motion;
    motion.SetFlags(XGGLD_MOTION_MORPH | XGGLD_PLAY_ONCE);
    const std::vector<XggldKeyF1> keys = {{0, 0}, {10, 1}};
    motion.AddChannel(XGGLD_CH_MORPH_WEIGHT, XGGLD_INTERP_LINEAR, 0, 0, 10, 0, 10, keys);
    Opened file(XggldWriteMorphMotionFile(motion));
    auto* data = static_cast<XggldMotionData*>(file.payload);
    // The channel has two keys of 8 bytes each; a count of 1000 would need 8000 bytes.
    data->channels.Get()[0].keyCount = 1000;
    EXPECT_NE(xggldCheckMorphMotion(data, file.PayloadSize()), 0);
    data->channelCount = 1000;
    EXPECT_NE(xggldCheckMorphMotion(data, file.PayloadSize()), 0);
}

TEST(XggldMorphWriterTest, TargetSetBytesWorkedByHand) {
    // One target over two lists; list 1 has one vertex of delta positions.
    XggldMorphTargetWriter t(2);
    const int a = t.AddTarget();
    t.SetList(a, 1, 1, 1, {{XGGLD_VF_POSITION | XGGLD_MORPH_DELTA, 3, GL_FLOAT, 0, {0}}},
              Bytes(std::vector<float>{1, 0, 0}));
    const XggldPayload p = t.Build();
    // 0 header | 8 entries | 16 list table (2 x 8) | 32 record (36) |
    // 68 descriptor (20) | 88 data (12) = 100 bytes.
    // Pointer words are 0 in the payload; the pointer list gives (word,
    // target) offsets for relocation.
    const std::vector<uint32_t> words = {
        1,          0,                               // count, entries
        0,          0,                               // entry 0: word, table
        0,          0,                               // list 0: none
        2,          0,                               // list 1: flag 0x2, record
        1,          1, 1,        0, 12, 0, 0, 0, 0,  // record
        0x80000001, 3, GL_FLOAT, 0, 0,               // descriptor
        0x3F800000, 0, 0,                            // data
    };
    // The size is asserted first because the copy below takes its length from the payload and
    // would otherwise overrun the word vector.
    ASSERT_EQ(p.bytes.size(), 4 * words.size());
    std::vector<uint32_t> got(words.size());
    std::memcpy(got.data(), p.bytes.data(), p.bytes.size());
    // Pointer words hold payload offsets before relocation.
    EXPECT_EQ(got, words);
    // Each pair names the byte where a pointer word sits and the byte it leads to. For example
    // (44, 68) is the word 12 bytes into the record at 32, leading to the descriptor at 68.
    std::vector<std::pair<uint32_t, uint32_t>> pointers;
    for (const auto& q : p.pointers) pointers.push_back({q.at, q.targetAt});
    EXPECT_EQ(pointers,
              (std::vector<std::pair<uint32_t, uint32_t>>{{4, 8}, {12, 16}, {28, 32}, {44, 68}, {52, 88}, {84, 88}}));
}

TEST(XggldMorphWriterTest, MotionBytesWorkedByHand) {
    // A morph motion and a material motion share the layout: header (20),
    // channels (40), keys.
    XggldMotionWriter m;
    m.SetFlags(16 | XGGLD_PLAY_REPEAT);
    m.SetRange(0, 30);
    // The two target numbers share one word, the first in the low half and the second in the high
    // half: (3, 1) becomes 0x00010003.
    m.AddChannel(0x20000 | 0x0, XGGLD_INTERP_CONSTANT, XggldMaterialChannelTarget(3, 1), 0, 30, 0, 30,
                 std::vector<XggldKeyF1>{{0, 0.5f}});
    const XggldPayload p = m.Build();
    // Floats are written as their bit patterns: 0x41F00000 is 30.0 and 0x3F000000 is 0.5. Five
    // header words, ten channel words and two key words make 68 bytes.
    const std::vector<uint32_t> words = {
        16 | XGGLD_PLAY_REPEAT,
        0,
        0x41F00000,
        1,
        20,  // header (channels at 20)
        0x20000,
        XGGLD_INTERP_CONSTANT,
        0x00010003,
        0,
        0x41F00000,
        0,
        0x41F00000,
        1,
        0,
        60,  // keys at 60
        0,
        0x3F000000,  // key
    };
    ASSERT_EQ(p.bytes.size(), 4 * words.size());
    std::vector<uint32_t> got(words.size());
    std::memcpy(got.data(), p.bytes.data(), p.bytes.size());
    EXPECT_EQ(got, words);
}
