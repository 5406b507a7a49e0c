// Shader variants without a GL context: the feature key and its table, the
// feature records of model materials, the define blocks, and the per-draw
// selection and uploads seen through the GL call recorder.
#include "graphics/xggld_shader.h"

#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "graphics/xgld_light.h"
#include "graphics/xgld_view.h"
#include "tests/support/xgld_model_fixture.h"
#include "tools/xgld_model_writer.h"
// Last: it brings in the X11 headers.
#include "tests/support/gl_recorder.h"

namespace {

// Builds a record from field and value pairs, with 0 in the fields not named. For a coordinate
// field 0 means set 0, so even an empty list gives a key with bits set.
XggldShaderFeatures Features(std::initializer_list<std::pair<int, int32_t>> set) {
    XggldShaderFeatures f{};
    for (auto [field, value] : set) f.field[field] = value;
    return f;
}

// Shorthand for tests that need just the packed key of such a record.
XggldShaderKey KeyOf(std::initializer_list<std::pair<int, int32_t>> set) {
    const XggldShaderFeatures f = Features(set);
    return xggldShaderKeyFromFeatures(&f);
}

// Sets a single bit counted across the four 32-bit words: bit 32 becomes word 1 with value 1. The
// bit must lie in 0 to 127.
XggldShaderKey KeyWithBit(int bit) {
    XggldShaderKey key{};
    key.word[bit / 32] = 1u << (bit % 32);
    return key;
}

// Sets the texture unit count the feature builder reads, as the back end's
// start-up would find it.
void SetUnitCount(int units) {
    // The recorder lives only inside this helper, but the unit count it feeds to xggldQueryCaps
    // stays in the module after the return. Features built later use that count until the next
    // call changes it.
    testkit::GLRecorder recorder;
    recorder.Record("glGetIntegerv");
    recorder.Record("glGetString");
    // With no driver behind the call, the hook writes the answer through the caller's own output
    // pointer. Other queries are left unanswered.
    recorder.OnCall([units](const testkit::GLCall& call) {
        if (call.name == "glGetIntegerv" && call.args[0] == GL_MAX_TEXTURE_IMAGE_UNITS_ARB)
            *static_cast<GLint*>(const_cast<void*>(call.pointers[0])) = units;
    });
    xggldQueryCaps();
}

// Runs the program table in plain memory, without GL. The fixture owns that memory and the module
// merely works in it, so each Init call replaces the whole table.
class ShaderTableTest : public testing::Test {
protected:
    void SetUp() override { Init(64); }
    // Detaches the module from m_Memory before the vector is destroyed, so that no table pointer
    // is left into freed storage.
    void TearDown() override { xggldShaderInitTable(nullptr, nullptr, 0); }
    // The memory is sized before the table is set up in it, as assign may move the buffer. Calling
    // this again with another capacity drops the old records and leaves the six defaults pending.
    void Init(int capacity) {
        m_Memory.assign(xggldShaderTableSize(capacity), 0);
        XggldShaderConfig config;
        xggldShaderConfigDefaults(&config);
        xggldShaderInitTable(&config, m_Memory.data(), capacity);
    }
    // Enters an ARB pair for the key (no GL call).
    XggldShaderProgram* Build(const XggldShaderFeatures& f, uint32_t id) {
        // The id is used for the vertex program and id + 1 for the fragment program. A test that
        // wants distinct names therefore has to step its ids by 2.
        const XggldShaderBuilt built{XGGLD_PROGRAM_ARB, 0, id, id + 1};
        return xggldShaderProgramSetup(&built, &f);
    }
    // Must outlive the table and must not be resized while the table is in use.
    std::vector<uint8_t> m_Memory;
};

// ------------------------------------------------------------------ keys ---

TEST(ShaderKeyTest, LayoutFormsTheCacheNameBits) {
    const XggldShaderFeatures zero{};
    const XggldShaderKey key = xggldShaderKeyFromFeatures(&zero);
    EXPECT_EQ(key.word[0], 0u);
    // Zero is not stored as zero here: the coordinate fields have a lowest value of -3, so 0 is
    // written as 0 + 3 = 3. Eight 3-bit fields of 011 form 0x6DB6DB, and starting at bit 35, bit 3
    // of this word, shifts that to 0x036DB6D8.
    EXPECT_EQ(key.word[1], 0x036DB6D8u);  // eight coordinate fields holding 3
    EXPECT_EQ(key.word[2], 0u);
    EXPECT_EQ(key.word[3], 0u);
    // The base texture flag is bit 9, hence 0x200.
    EXPECT_EQ(KeyOf({{XGGLD_SF_BASE, 1}}).word[0], 0x200u);
    EXPECT_EQ(KeyOf({{XGGLD_SF_SAMPLER + 3, 1}}).word[1], 0x036DB6D8u | 1u);  // field 27 at bit 32
    EXPECT_EQ(KeyOf({{XGGLD_SF_VERTEX_BLEND, 7}}).word[2], 0x700u);           // bits 72-74
    int bits = 0;
    for (const auto& row : xggldShaderKeyLayout) bits += row.width;
    // The layout fills words 0 and 1 and the low 11 bits of word 2: 64 + 11 = 75. A field added or
    // widened moves the bits behind it and so changes existing cache names.
    EXPECT_EQ(bits, 75);
}

TEST(ShaderKeyTest, CoordinateSetMinusOneIsStoredAsTwoAndUnpacks) {
    // With the lowest value at -3, set -1 is stored as -1 + 3 = 2. The first coordinate field
    // starts at bit 35, which is bit 3 of word 1, hence the shift by 3.
    const XggldShaderKey key = KeyOf({{XGGLD_SF_TEXCOORD, -1}});
    EXPECT_EQ((key.word[1] >> 3) & 7u, 2u);  // bits 35-37
    EXPECT_EQ(xggldShaderFeaturesFromKey(&key).field[XGGLD_SF_TEXCOORD], -1);
}

TEST(ShaderKeyTest, ValuesOutOfRangeStayInsideTheirField) {
    // Each value is cut to the width of its field: 3 in one bit leaves 1, 7 in two bits leaves 3,
    // and 200 in six bits leaves 200 - 192 = 8. The fields checked for 0 would show any bit that
    // spilled over.
    const XggldShaderKey key = KeyOf({{XGGLD_SF_LIGHTING, 3}, {XGGLD_SF_DECAL, 7}, {XGGLD_SF_PROFILE, 200}});
    const XggldShaderFeatures back = xggldShaderFeaturesFromKey(&key);
    EXPECT_EQ(back.field[XGGLD_SF_LIGHTING], 1);
    EXPECT_EQ(back.field[XGGLD_SF_SPECULAR], 0);
    EXPECT_EQ(back.field[XGGLD_SF_DECAL], 3);
    EXPECT_EQ(back.field[XGGLD_SF_SPECULAR_MAP], 0);
    EXPECT_EQ(back.field[XGGLD_SF_PROFILE], 200 & 63);
    EXPECT_EQ(back.field[XGGLD_SF_PROFILE_DRAWOBJ], 0);
}

// Draws 200 random records and checks that packing and unpacking give the same bytes. The seed is
// fixed, so a failure can be repeated.
TEST(ShaderKeyTest, InRangeRecordsSurviveTheRoundTrip) {
    std::mt19937 random(16);
    for (int n = 0; n < 200; ++n) {
        XggldShaderFeatures f{};
        for (const auto& row : xggldShaderKeyLayout) {
            // The range follows the layout row: a 3-bit field with bias -3 takes -3 to 4, the
            // eight values it can hold.
            std::uniform_int_distribution<int32_t> value(row.bias, row.bias + (1 << row.width) - 1);
            f.field[row.field] = value(random);
        }
        const XggldShaderKey key = xggldShaderKeyFromFeatures(&f);
        const XggldShaderFeatures back = xggldShaderFeaturesFromKey(&key);
        // A comparison of whole records also covers fields that the layout might not store: they
        // would have to come back as the zero they started with.
        EXPECT_EQ(std::memcmp(&f, &back, sizeof f), 0);
        EXPECT_EQ(key.word[3], 0u);
        // Bits 75 and up must stay clear, since keys are compared as bytes and a stray bit would
        // make two equal feature sets differ.
        EXPECT_EQ(key.word[2] >> 11, 0u);
    }
}

TEST(ShaderKeyTest, KeysOrderByTheirBytes) {
    // Bit 0 sits in byte 0 and bit 32 in byte 4 on a little-endian machine. Comparing from the
    // first byte makes the bit 0 key the greater one, the reverse of what comparing the words as
    // numbers from the top would give.
    const XggldShaderKey bit0 = KeyWithBit(0), bit32 = KeyWithBit(32);
    EXPECT_GT(xggldShaderKeyCompare(&bit0, &bit32), 0);
    EXPECT_LT(xggldShaderKeyCompare(&bit32, &bit0), 0);
    const XggldShaderKey bit1 = KeyWithBit(1);
    EXPECT_LT(xggldShaderKeyCompare(&bit0, &bit1), 0);  // same byte, as numbers
    EXPECT_EQ(xggldShaderKeyCompare(&bit0, &bit0), 0);
}

// ----------------------------------------------------------------- table ---

TEST_F(ShaderTableTest, InitRegistersSixDefaultKeysAndBuildsNone) {
    // The counters start at -1 so that a call which fails to write them cannot pass unnoticed.
    int32_t compiled = -1, registered = -1;
    EXPECT_EQ(xggldShaderCounts(&compiled, &registered), 6);
    EXPECT_EQ(compiled, 0);
    EXPECT_EQ(registered, 6);
    EXPECT_EQ(xggldShaderProgramAt(0)->key.word[0], 0u);      // all-zero record
    EXPECT_EQ(xggldShaderProgramAt(1)->key.word[0], 0x200u);  // textured default
    for (int i = 0; i < 6; ++i) EXPECT_EQ(xggldShaderProgramAt(i)->kind, XGGLD_PROGRAM_PENDING);
    // Registering a known key returns its existing index. A result below 6 therefore proves that
    // this key is already among the defaults.
    const XggldShaderKey unlitTextured = xggldShaderDefaultKey(1);
    EXPECT_LT(xggldRegisterShaderKey(&unlitTextured), 6);
    const XggldShaderKey litSetMinus1 = xggldShaderDefaultKeyLit(1, 1, -1);
    EXPECT_LT(xggldRegisterShaderKey(&litSetMinus1), 6);
    // The default key is registered but not built, and a search returns built programs only, so
    // the answer is null.
    EXPECT_EQ(xggldFindShaderProgram(xggldShaderGetDefaultKey()), nullptr);
    // Fixes the record size at 276 bytes. Callers provide the table memory by this figure, so a
    // change to the record changes what they must allocate.
    EXPECT_EQ(xggldShaderTableSize(512), 512u * 276u);
}

TEST_F(ShaderTableTest, RegisteringTwiceGivesOneIndexAndAFullTableRefuses) {
    // A capacity of 8 leaves two free places after the six defaults: a takes 6, b takes 7 and c is
    // refused.
    Init(8);
    const XggldShaderKey a = KeyOf({{XGGLD_SF_DECAL, 1}}), b = KeyOf({{XGGLD_SF_DECAL, 2}});
    const XggldShaderKey c = KeyOf({{XGGLD_SF_DECAL, 3}});
    EXPECT_EQ(xggldRegisterShaderKey(&a), 6);
    EXPECT_EQ(xggldRegisterShaderKey(&a), 6);
    EXPECT_EQ(xggldRegisterShaderKey(&b), 7);
    EXPECT_EQ(xggldRegisterShaderKey(&c), -1);
    int32_t compiled = 0, registered = 0;
    xggldShaderCounts(&compiled, &registered);
    EXPECT_EQ(registered, 8);
    EXPECT_EQ(compiled, 0);
    // The search for a known key comes before the check for room, so a full table still answers
    // for what it holds.
    EXPECT_EQ(xggldRegisterShaderKey(&b), 7);  // known keys are still found
}

// Checks the order on which the search depends: built records stand at the front of the table,
// sorted by key, whatever the order in which they were built.
TEST_F(ShaderTableTest, BuiltProgramsStaySortedAndSearchFindsOnlyBuiltKeys) {
    const XggldShaderFeatures lit = Features({{XGGLD_SF_LIGHTING, 1}});
    ASSERT_NE(Build(lit, 10), nullptr);
    // With one built program any other key compares record 0 and misses.
    const XggldShaderKey other = KeyOf({{XGGLD_SF_BASE, 1}});
    EXPECT_EQ(xggldFindShaderProgram(&other), nullptr);
    const XggldShaderKey litKey = xggldShaderKeyFromFeatures(&lit);
    ASSERT_NE(xggldFindShaderProgram(&litKey), nullptr);
    EXPECT_EQ(xggldFindShaderProgram(&litKey)->arbVertex, 10u);

    // Build every pending key in registration order plus two new ones.
    XggldShaderFeatures f;
    // The ids start at 22 and rise by 2, which keeps the pairs apart from each other and from the
    // pair 10 and 11 built above.
    uint32_t id = 20;
    while (xggldShaderNextPending(&f) > 0) Build(f, id += 2);
    Build(Features({{XGGLD_SF_SAMPLER + 3, 1}}), 100);  // bit 32
    // Coordinate set -1 changes a field in the second key word while the lighting flag changes the
    // first, so the sort is tested across a word boundary.
    Build(Features({{XGGLD_SF_TEXCOORD, -1}, {XGGLD_SF_LIGHTING, 1}}), 102);
    const int32_t compiled = xggldShaderCompiledCount();
    // Setup accepts a key that was not registered beforehand and counts it in both totals, so
    // nothing is left pending.
    EXPECT_EQ(compiled, xggldShaderRegisteredCount());
    for (int32_t i = 1; i < compiled; ++i)
        EXPECT_LT(xggldShaderKeyCompare(&xggldShaderProgramAt(i - 1)->key, &xggldShaderProgramAt(i)->key), 0);
    // Looking up every built key must lead back to that very record, which covers both ends and
    // the middle of the sorted part.
    for (int32_t i = 0; i < compiled; ++i) {
        const XggldShaderProgram* p = xggldShaderProgramAt(i);
        EXPECT_EQ(xggldFindShaderProgram(&p->key), p);
    }
    // Refilling a built key deletes its old pair.
    testkit::GLRecorder recorder;
    recorder.Record("glDeleteProgramsARB");
    Build(lit, 200);
    EXPECT_EQ(recorder.Count("glDeleteProgramsARB"), 2u);
    EXPECT_EQ(xggldFindShaderProgram(&litKey)->arbVertex, 200u);
    // The refill reuses the record in place: two old names are deleted, the new ids are found
    // under the same key and the count does not move.
    EXPECT_EQ(xggldShaderCompiledCount(), compiled);
}

TEST_F(ShaderTableTest, NextPendingDecodesTheHeadAndLeavesFeaturesWhenNoneIsPending) {
    // ADD is set beforehand to show that the call overwrites the record when a key is pending.
    // After the loop has built everything, the same preset must survive the call that returns 0.
    XggldShaderFeatures f = Features({{XGGLD_SF_ADD, 1}});
    EXPECT_EQ(xggldShaderNextPending(&f), 6);
    EXPECT_EQ(f.field[XGGLD_SF_ADD], 0);
    EXPECT_EQ(f.field[XGGLD_SF_TEXCOORD], 0);  // the all-zero record
    while (xggldShaderNextPending(&f) > 0) Build(f, 2);
    f = Features({{XGGLD_SF_ADD, 1}});
    EXPECT_EQ(xggldShaderNextPending(&f), 0);
    EXPECT_EQ(f.field[XGGLD_SF_ADD], 1);
}

TEST_F(ShaderTableTest, DeleteResetAndCopyKeepRegisteredKeys) {
    XggldShaderFeatures f;
    // The head of the pending part is built first, so the table holds one built and five pending
    // records when the extra key comes in at index 6.
    xggldShaderNextPending(&f);
    Build(f, 4);
    const XggldShaderKey extra = KeyOf({{XGGLD_SF_OPACITY, 1}});
    ASSERT_EQ(xggldRegisterShaderKey(&extra), 6);
    // The copy keeps table positions. One record before it is already built, yet the extra key is
    // still found at index 6 and not at 5.
    const XggldShaderKey* keys = xggldShaderCopyPendingKeys();
    EXPECT_EQ(std::memcmp(&keys[6], &extra, sizeof extra), 0);
    EXPECT_EQ(std::memcmp(&keys[1], &xggldShaderProgramAt(1)->key, sizeof extra), 0);

    xggldShaderResetPending();  // drops the extra key, registers defaults again
    // One built default plus the five pending ones: registering the defaults again did not add the
    // built one a second time.
    EXPECT_EQ(xggldShaderRegisteredCount(), 6);
    EXPECT_EQ(xggldShaderCompiledCount(), 1);

    testkit::GLRecorder recorder;
    recorder.Record("glDeleteProgramsARB");
    xggldShaderDeletePrograms();
    // One ARB pair was built, so two names are deleted. Its key stays registered and returns to
    // the pending part, which is why the total is still 6 with none compiled.
    EXPECT_EQ(recorder.Count("glDeleteProgramsARB"), 2u);
    EXPECT_EQ(xggldShaderCompiledCount(), 0);
    EXPECT_EQ(xggldShaderRegisteredCount(), 6);
    EXPECT_EQ(xggldShaderProgramAt(0)->arbVertex, 0u);
}

TEST_F(ShaderTableTest, AFailedKeyLeavesThePendingPartAndIsNotRegisteredAgain) {
    XggldShaderFeatures head;
    // Marking a failure applies to the head of the pending part, the record this call reports. Its
    // key is kept here to check what becomes of it.
    xggldShaderNextPending(&head);
    const XggldShaderKey failed = xggldShaderKeyFromFeatures(&head);
    xggldShaderMarkFailed();
    EXPECT_EQ(xggldShaderPendingCount(), 5);
    XggldShaderFeatures next;
    xggldShaderNextPending(&next);
    EXPECT_NE(std::memcmp(&head, &next, sizeof head), 0);
    // The table has 64 places, so this -1 comes from the remembered failure and not from lack of
    // room. Otherwise a broken variant would be tried again whenever it was registered.
    EXPECT_EQ(xggldRegisterShaderKey(&failed), -1);
    EXPECT_EQ(xggldShaderPendingCount(), 5);
}

// -------------------------------------------------------------- features ---

class ShaderFeatureTest : public ShaderTableTest {
protected:
    // The unit count limits how many stages and shadow maps a record can take, so it is fixed at 8
    // here; tests that need another count set their own.
    void SetUp() override {
        ShaderTableTest::SetUp();
        SetUnitCount(8);
    }
    // The unit count and the profile extension are module state that outlives the fixture, so both
    // go back to 0 for the tests that follow.
    void TearDown() override {
        SetUnitCount(0);
        xggldSetUserProfileExtension(0);
        ShaderTableTest::TearDown();
    }
    // kind is written to the stage flags as it stands, so it may carry extra bits beside the role,
    // such as the normal axis flag.
    static XggldModelWriter::ShaderStage Stage(uint32_t kind, int32_t set, float level = 0.5f) {
        XggldModelWriter::ShaderStage s;
        s.stage.flags = kind;
        s.stage.coordSet = set;
        s.stage.level = level;
        return s;
    }
    static XggldModelWriter::FixedStage FixedStage(uint32_t mode, uint32_t flags) {
        XggldModelWriter::FixedStage s;
        s.stage.envMode = mode;
        s.stage.flags = flags;
        return s;
    }
    // One mesh per material, all on a two-influence vertex list.
    void Load(XggldModelWriter& writer) {
        // The two index bytes are what give these materials a blend count of 2. Position and
        // indices take 14 bytes, and the single vertex is held in 16.
        const std::vector<XggldVertexAttrib> attribs = {{XGGLD_VF_POSITION, 3, GL_FLOAT, 12, {}},
                                                        {XGGLD_VF_INDICES, 2, GL_UNSIGNED_BYTE, 2, {}}};
        writer.AddVertexList(XGGLD_VF_POSITION | XGGLD_VF_INDICES, 1, attribs, std::vector<uint8_t>(16, 0));
        writer.AddIndexList(GL_TRIANGLES, {{0, 0, 0}});
        const float t[3] = {0, 0, 0};
        const int32_t r[3] = {0, 0, 0};
        writer.AddNode(XggldModelWriter::MakeNode(0, -1, t, r, nullptr, 0));
        std::vector<XggldMesh> meshes;
        // m_Materials must equal the number of materials added to this writer, since a mesh is
        // made for each index below it.
        for (uint32_t m = 0; m < m_Materials; ++m) meshes.push_back(XggldModelWriter::MakeMesh(0, 0, m, 0, 0));
        writer.AddMeshSet(XGGLD_SET_NODE_BOUND | 1, meshes);
        // The loaded file owns the model, so pointers taken through m_File hold only until the
        // next Load.
        ASSERT_TRUE(m_File.Load(XggldWriteModelFile(writer)));
    }
    int AddShader(XggldModelWriter& w, uint32_t state, const std::vector<XggldModelWriter::ShaderStage>& stages,
                  int color = -1, bool profile = false, uint32_t profileWord = 0, uint32_t flags2 = 0) {
        // The material carries the union of its stages' role bits, collected here so that a test
        // cannot give a summary which disagrees with its stages.
        uint32_t kinds = 0;
        for (const auto& s : stages) kinds |= s.stage.flags & XGGLD_SS_ROLE_MASK;
        ++m_Materials;
        return w.AddShaderMaterial(state, flags2, color, -1, kinds, stages, profile, profileWord);
    }
    int AddFixed(XggldModelWriter& w, uint32_t state, const std::vector<XggldModelWriter::FixedStage>& stages,
                 int color = -1) {
        // Counted for Load, in the same way as in AddShader. The returned index is the one to pass
        // to Of.
        ++m_Materials;
        return w.AddFixedMaterial(state, 0, color, -1, -1, stages);
    }
    // Builds the feature record of a loaded material; a and b are the two draw flag words. EXPECT
    // is used because ASSERT cannot appear in a function that returns a value.
    XggldShaderFeatures Of(int material, uint32_t a = 0, uint32_t b = 0) {
        const XggldModel* model = m_File.Model();
        XggldShaderFeatures f;
        EXPECT_EQ(xggldBuildShaderFeatures(&f, &model->materials.Get()[material], &model->vertexLists.Get()[0], a, b),
                  0);
        return f;
    }
    // Goes on counting across writers. A test that starts a second writer has to set it back to 0
    // first, or Load would make meshes for materials that do not exist.
    uint32_t m_Materials = 0;
    XggldLoadedFile m_File;
};

TEST_F(ShaderFeatureTest, ShaderMaterialStagesSetRolesAndRecordCoordinateSets) {
    XggldModelWriter w;
    const int normalBase = AddShader(
        w, 0,
        {Stage(0x1 | XGGLD_SS_NORMAL_AXIS2, 1), Stage(0x2, 0), Stage(XGGLD_SS_DUAL_PARABOLOID, 3), Stage(0x800, 2)});
    const int decals = AddShader(w, XGGLD_MS_UNLIT, {Stage(0x4, 0), Stage(0x100, 1), Stage(0x3, 0), Stage(0x1000, -2)});
    Load(w);
    const XggldShaderFeatures f = Of(normalBase);
    EXPECT_EQ(f.field[XGGLD_SF_LIGHTING], 1);
    EXPECT_EQ(f.field[XGGLD_SF_NORMAL], 2);
    EXPECT_EQ(f.field[XGGLD_SF_BASE], 1);
    EXPECT_EQ(f.field[XGGLD_SF_DUAL_PARABOLOID], 1);
    EXPECT_EQ(f.field[XGGLD_SF_ENVMASK], 1);
    EXPECT_EQ(f.field[XGGLD_SF_TEXCOORD + 0], 1);
    EXPECT_EQ(f.field[XGGLD_SF_TEXCOORD + 1], 0);
    // Skipping the paraboloid stage closes the gap: sets 1, 0 and 2 fill slots 0 to 2, and the
    // mask, the fourth stage, is found in slot 2.
    EXPECT_EQ(f.field[XGGLD_SF_TEXCOORD + 2], 2);  // the paraboloid stage is not recorded
    EXPECT_EQ(f.field[XGGLD_SF_TEXCOORD + 3], 0);

    const XggldShaderFeatures g = Of(decals);
    EXPECT_EQ(g.field[XGGLD_SF_LIGHTING], 0);
    EXPECT_EQ(g.field[XGGLD_SF_DECAL], 3);   // the last decal stage wins
    EXPECT_EQ(g.field[XGGLD_SF_NORMAL], 0);  // two kinds at once: skipped
    EXPECT_EQ(g.field[XGGLD_SF_USER1], 1);
    // The two-kind stage takes no slot either. The two decals use slots 0 and 1, so the user map's
    // set -2 lands in slot 2.
    EXPECT_EQ(g.field[XGGLD_SF_TEXCOORD + 2], -2);
    // Flags B 0x40000 removes user map 1; A 0x800 removes every stage.
    EXPECT_EQ(Of(decals, 0, 0x40000).field[XGGLD_SF_USER1], 0);
    const XggldShaderFeatures none = Of(normalBase, 0x800);
    EXPECT_EQ(none.field[XGGLD_SF_BASE] + none.field[XGGLD_SF_NORMAL] + none.field[XGGLD_SF_ENVMASK], 0);
}

TEST_F(ShaderFeatureTest, FixedMaterialModesGiveKinds) {
    XggldModelWriter w;
    // The same GL_MODULATE mode means the base texture in the first stage and a modulating texture
    // in the second. An unknown mode such as 0x1234 keeps the kind of the stage before it.
    const int m = AddFixed(
        w, 0,
        {FixedStage(GL_MODULATE, XGGLD_FS_COORD0), FixedStage(GL_MODULATE, XGGLD_FS_COORD0 << 1),
         FixedStage(GL_DECAL, XGGLD_FS_ENV_MAP), FixedStage(0x1234, 0), FixedStage(GL_ADD, XGGLD_FS_COORD0 << 3)});
    Load(w);
    const XggldShaderFeatures f = Of(m);
    EXPECT_EQ(f.field[XGGLD_SF_BASE], 1);
    EXPECT_EQ(f.field[XGGLD_SF_MODULATE], 1);
    EXPECT_EQ(f.field[XGGLD_SF_DECAL], 1);  // stage 3 keeps the decal kind
    EXPECT_EQ(f.field[XGGLD_SF_ADD], 1);
    // One entry per stage: a shifted COORD0 flag gives its shift (0, 1 and 3 here), the
    // environment map gives -1 and a stage with no coordinate flag gives 0.
    const int32_t sets[] = {0, 1, -1, 0, 3};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(f.field[XGGLD_SF_TEXCOORD + i], sets[i]) << i;
    EXPECT_EQ(xggldTexCoordFromStageFlags(XGGLD_FS_COORD0 << 2), 2);
}

TEST_F(ShaderFeatureTest, LightingSpecularAndFlagFields) {
    XggldModelWriter w;
    XggldColorRecord color{};
    // One nonzero specular component is enough for the colour to count as shiny.
    color.specular[1] = 0.5f;
    const int shiny = w.AddColor(color);
    color.flags = XGGLD_COLOR_SPECULAR_LEVEL;
    float level = 2.0f;
    // The field is a shared word holding either a mode or a level, so the float goes in as raw
    // bits. A plain assignment could convert the number instead.
    std::memcpy(&color.modeOrLevel, &level, 4);
    const int leveled = w.AddColor(color);
    const int fixedShiny = AddFixed(w, XGGLD_MS_TWO_SIDED_LIGHT, {}, shiny);
    const int shaderNoLevel = AddShader(w, 0, {}, shiny);
    const int shaderLevel = AddShader(w, 0, {}, leveled, true, 5, 0x300);
    Load(w);
    // 0x50000 is 1 << 16 plus 1 << 18: one per-fragment parallel light and one point light, in two
    // neighbouring 2-bit counts.
    XggldShaderFeatures f = Of(fixedShiny, 0x50000);
    EXPECT_EQ(f.field[XGGLD_SF_SPECULAR], 1);
    EXPECT_EQ(f.field[XGGLD_SF_TWOSIDED], 1);
    EXPECT_EQ(f.field[XGGLD_SF_FRAG_PARALLEL], 1);
    EXPECT_EQ(f.field[XGGLD_SF_FRAG_POINT], 1);
    EXPECT_EQ(Of(fixedShiny, 0x400).field[XGGLD_SF_SPECULAR], 0);
    EXPECT_EQ(Of(fixedShiny, 0x80).field[XGGLD_SF_LIGHTING], 0);
    // Unlike the fixed material with the same colour, a shader material gets no specular from it
    // until the record has a level or flags A carry 0x400000.
    EXPECT_EQ(Of(shaderNoLevel).field[XGGLD_SF_SPECULAR], 0);
    EXPECT_EQ(Of(shaderNoLevel, 0x400000).field[XGGLD_SF_SPECULAR], 1);
    EXPECT_EQ(Of(shaderLevel).field[XGGLD_SF_SPECULAR], 1);
    EXPECT_EQ(Of(shaderLevel).field[XGGLD_SF_PROFILE], 5);
    xggldSetUserProfileExtension(1);
    // The record's own profile word is 5. With the extension on, 4 and 8 are added for this
    // material, whose second flag word is 0x300, which makes 17.
    EXPECT_EQ(Of(shaderLevel).field[XGGLD_SF_PROFILE], 5 + 4 + 8);
    // The per-object profile is taken from flags B starting at bit 2, seven bits wide, so 0x7F <<
    // 2 fills it completely.
    EXPECT_EQ(Of(shaderLevel, 0, 0x7F << 2).field[XGGLD_SF_PROFILE_DRAWOBJ], 0x7F);
}

TEST_F(ShaderFeatureTest, ShadowsAndExtraSamplersTakeOnlyFreeUnits) {
    XggldModelWriter w;
    const int m = AddShader(w, 0, {Stage(0x2, 0), Stage(0x4, 0), Stage(0x10, 0), Stage(0x20, 0), Stage(0x40, 0)});
    Load(w);
    SetUnitCount(8);
    // Units are handed out in order: 5 stages and 2 shadow maps leave one of the 8, so the first
    // of the six requested samplers gets it and the second gets none.
    XggldShaderFeatures f = Of(m, 2u << 29, 0xFCu << 24);  // 5 stages, 2 shadows, 6 samplers
    EXPECT_EQ(f.field[XGGLD_SF_SHADOW], 2);
    EXPECT_EQ(f.field[XGGLD_SF_SAMPLER + 0], 1);
    EXPECT_EQ(f.field[XGGLD_SF_SAMPLER + 1], 0);
    // Five stages leave a single unit, so the request for two shadow maps is cut to one and not
    // dropped altogether.
    SetUnitCount(6);
    f = Of(m, 2u << 29);
    EXPECT_EQ(f.field[XGGLD_SF_SHADOW], 1);
    SetUnitCount(3);  // only three stages are walked, nothing more fits
    f = Of(m, 1u << 29, 1u << 26);
    EXPECT_EQ(f.field[XGGLD_SF_SHADOW], 0);
    EXPECT_EQ(f.field[XGGLD_SF_SAMPLER], 0);
    // With three units the walk ends after the third stage, the modulating one. The later stages,
    // the adding one among them, leave no trace in the record.
    EXPECT_EQ(f.field[XGGLD_SF_MODULATE], 1);
    EXPECT_EQ(f.field[XGGLD_SF_ADD], 0);
}

TEST_F(ShaderFeatureTest, VertexBlendCountNeedsHardwareBlendingAndIndices) {
    XggldModelWriter w;
    const int m = AddShader(w, 0, {});
    Load(w);
    // The result is the number of indices per vertex in the list. The flag 0x2 only switches
    // blending on; that both are 2 here is chance.
    EXPECT_EQ(Of(m, 0, 0x2).field[XGGLD_SF_VERTEX_BLEND], 2);
    EXPECT_EQ(Of(m, 0, 0).field[XGGLD_SF_VERTEX_BLEND], 0);
    XggldShaderFeatures f;
    // A null vertex list is accepted and simply gives no blending, even with the flag set.
    EXPECT_EQ(xggldBuildShaderFeatures(&f, &m_File.Model()->materials.Get()[m], nullptr, 0, 0x2), 0);
    EXPECT_EQ(f.field[XGGLD_SF_VERTEX_BLEND], 0);
}

TEST_F(ShaderFeatureTest, ModelKeysRegisterOnceAndAMaterialOfNoKindFails) {
    XggldModelWriter w;
    AddShader(w, 0, {Stage(0x2, 1)});
    AddShader(w, 0, {Stage(0x2, 1)});  // same key
    AddFixed(w, XGGLD_MS_UNLIT, {});   // the default key
    Load(w);
    // Three materials add one key: two share the same features and the third matches a default.
    // Collecting a second time finds everything known and returns the same total.
    EXPECT_EQ(xggldModelCollectShaderKeys(m_File.Model(), 0, 0), 6 + 1);
    EXPECT_EQ(xggldModelCollectShaderKeys(m_File.Model(), 0, 0), 6 + 1);

    XggldModelWriter bad;
    // A second writer starts from material 0, so the count is restarted and raised by hand, since
    // AddRawMaterial does not go through the counting helpers.
    m_Materials = 0;
    ++m_Materials;
    bad.AddRawMaterial(0x8, std::vector<uint8_t>(28, 0));
    Load(bad);
    // The raw material is of neither the shader nor the fixed kind, so no record can be made for
    // it and the collection as a whole reports -1.
    EXPECT_EQ(xggldModelCollectShaderKeys(m_File.Model(), 0, 0), -1);
    XggldShaderFeatures f;
    EXPECT_EQ(xggldBuildShaderFeatures(&f, &m_File.Model()->materials.Get()[0], nullptr, 0, 0), -1);
}

// --------------------------------------------------------------- defines ---

std::string Row(const std::string& text, const std::string& name) {
    // The blank and bracket belong to the search, so that XGGLD_OPT_TEX_SHADOW does not match the
    // row of XGGLD_OPT_TEX_SHADOW2. The result keeps its brackets and padding, as in "( 0)".
    const size_t at = text.find(name + " (");
    if (at == std::string::npos) return "<missing>";
    const size_t close = text.find(')', at);
    return text.substr(at + name.size() + 1, close - at - name.size());
}

class ShaderDefineTest : public ShaderTableTest {
protected:
    // The area is a block of fixed size, not a terminated string, so the text is made from its
    // full length, padding included.
    std::string Glsl(const XggldShaderFeatures& f) {
        std::vector<char> area(XGGLD_DEFINE_AREA_SIZE);
        EXPECT_EQ(xggldShaderDefines(area.data(), &f), 0);
        return std::string(area.data(), area.size());
    }
};

TEST_F(ShaderDefineTest, BaseTextureOnSetZeroAloneTakesUnitZero) {
    const std::string t = Glsl(Features({{XGGLD_SF_BASE, 1}, {XGGLD_SF_TEXCOORD, 0}}));
    EXPECT_EQ(Row(t, "XGGLD_OPT_TEX_BASE"), "( 0)");
    EXPECT_EQ(Row(t, "XGGLD_OPT_TEXCOORD_BASE"), "( 0)");
    EXPECT_NE(t.find("#define XGGLD_OPT_TEX_BASE ( 0)\n"), std::string::npos);
    int texRows = 0;
    // The trailing underscore in the prefix keeps the TEXCOORD rows out of the count. Rows for
    // unused textures must be present as well, with -1, because the sources compare these names
    // with 0.
    for (size_t at = t.find("XGGLD_OPT_TEX_"); at != std::string::npos; at = t.find("XGGLD_OPT_TEX_", at + 1)) {
        const size_t space = t.find(' ', at);
        const std::string name = t.substr(at, space - at);
        ++texRows;
        if (name != "XGGLD_OPT_TEX_BASE") EXPECT_EQ(Row(t, name), "(-1)") << name;
    }
    // The sum is 28 rows, counted by groups of texture roles. A new role has to be added here too.
    EXPECT_EQ(texRows, 1 + 1 + 3 + 2 + 1 + 4 + 8 + 2 + 6);
    EXPECT_EQ(Row(t, "XGGLD_PROF_HALF_FLOAT"), "(1)");
    EXPECT_EQ(Row(t, "XGGLD_OPT_LIGHTING"), "(0)");
}

TEST_F(ShaderDefineTest, NormalBaseParaboloidAndMaskTakeUnitsInRoleOrder) {
    // The units follow the fixed order of the roles, not the order of this list: four material
    // textures take 0 to 3, the two shadow maps 4 and 5, and the extra sampler 6.
    const std::string t = Glsl(Features({{XGGLD_SF_NORMAL, 1},
                                         {XGGLD_SF_BASE, 1},
                                         {XGGLD_SF_DUAL_PARABOLOID, 1},
                                         {XGGLD_SF_ENVMASK, 1},
                                         {XGGLD_SF_SHADOW, 2},
                                         {XGGLD_SF_SAMPLER + 4, 1},
                                         {XGGLD_SF_TEXCOORD + 0, 3},
                                         {XGGLD_SF_TEXCOORD + 1, 1},
                                         {XGGLD_SF_TEXCOORD + 2, 2}}));
    EXPECT_EQ(Row(t, "XGGLD_OPT_TEX_NORMAL"), "( 0)");
    EXPECT_EQ(Row(t, "XGGLD_OPT_TEXCOORD_NORMAL"), "( 3)");
    EXPECT_EQ(Row(t, "XGGLD_OPT_TANGENT_SPACE"), "(1)");
    EXPECT_EQ(Row(t, "XGGLD_OPT_TEX_BASE"), "( 1)");
    EXPECT_EQ(Row(t, "XGGLD_OPT_TEXCOORD_BASE"), "( 1)");
    EXPECT_EQ(Row(t, "XGGLD_OPT_TEX_DUALPARABOLOID"), "( 2)");
    EXPECT_EQ(Row(t, "XGGLD_OPT_TEX_ENVMASK"), "( 3)");
    // The paraboloid map takes a unit but no coordinate entry, so the mask reads the third
    // recorded set although it sits on unit 3.
    EXPECT_EQ(Row(t, "XGGLD_OPT_TEXCOORD_ENVMASK"), "( 2)");
    EXPECT_EQ(Row(t, "XGGLD_OPT_TEX_SHADOW"), "( 4)");
    EXPECT_EQ(Row(t, "XGGLD_OPT_TEX_SHADOW2"), "( 5)");
    // Sampler index 4 is the first cube sampler; the flat sampler that was not asked for keeps -1.
    EXPECT_EQ(Row(t, "XGGLD_OPT_TEX_SAMPLERCUBE1"), "( 6)");
    EXPECT_EQ(Row(t, "XGGLD_OPT_TEX_SAMPLER2D1"), "(-1)");
}

TEST_F(ShaderDefineTest, DefineAreasAreExactlyThreeThousandBytesBeforeTheSources) {
    const std::string vertex = "void main() { gl_Position = ftransform(); }\n";
    const std::string fragment = "void main() { gl_FragColor = vec4(1.0); }";
    std::vector<char> buffer(xggldShaderSourceBufferSize(vertex.size(), fragment.size()), 'x');
    // The buffer holds a define area of 3000 bytes, the vertex text and its zero byte, then the
    // same again for the fragment text: 2 * 3000 + 2 = 6002 bytes on top of the sources.
    EXPECT_EQ(buffer.size(), vertex.size() + fragment.size() + 6002);
    xggldShaderSetSources(buffer.data(), vertex.data(), fragment.data(), vertex.size(), fragment.size());
    ASSERT_EQ(xggldShaderHasSources(), 1);
    // The largest rows: every field at its widest value.
    XggldShaderConfig wide;
    // A value of -100 takes four characters, wider than any count used in these tests, so the
    // longest rows are tried against the fixed area.
    for (int32_t& w : wide.word) w = -100;
    xggldShaderInitTable(&wide, m_Memory.data(), 64);
    XggldShaderFeatures big{};
    // The largest value each field can hold, for instance -3 + 8 - 1 = 4 in a coordinate field.
    for (const auto& row : xggldShaderKeyLayout) big.field[row.field] = row.bias + (1 << row.width) - 1;
    for (const XggldShaderFeatures& f : {XggldShaderFeatures{}, big}) {
        char* area = buffer.data();
        ASSERT_EQ(xggldShaderDefines(area, &f), 0);
        // The defines are padded with blanks up to a final newline, so the source behind them
        // always begins on a line of its own and at the same offset, however short the defines
        // are.
        EXPECT_EQ(area[XGGLD_DEFINE_AREA_SIZE - 1], '\n');
        EXPECT_EQ(area[XGGLD_DEFINE_AREA_SIZE - 2], ' ');
        // The compared length includes the zero byte, so an area written one byte too far or a
        // lost terminator would both show.
        EXPECT_EQ(std::string(area + XGGLD_DEFINE_AREA_SIZE, vertex.size() + 1), vertex + '\0');
        const char* fragmentBuffer = xggldShaderStoredFragmentBuffer();
        EXPECT_EQ(fragmentBuffer, buffer.data() + XGGLD_DEFINE_AREA_SIZE + vertex.size() + 1);
        EXPECT_EQ(std::string(fragmentBuffer + XGGLD_DEFINE_AREA_SIZE), fragment);
    }
    // The module keeps pointers into the local buffer, so they have to be cleared before the
    // buffer goes out of scope.
    xggldShaderClearSources();
    EXPECT_EQ(xggldShaderHasSources(), 0);
}

TEST_F(ShaderDefineTest, CommandFormOpensWithThePrecompileMarkAndWritesBareValues) {
    char text[4096];
    const XggldShaderFeatures f = Features({{XGGLD_SF_LIGHTING, 1}});
    char* end = xggldAppendShaderDefines(text, text + sizeof text, &f, 1);
    ASSERT_NE(end, nullptr);
    // The returned pointer marks the end of the text, so the string is built from the range and
    // needs no terminator.
    const std::string t(text, end);
    EXPECT_EQ(t.rfind("-DXGGLD_PRECOMPILE_BY_CGC ", 0), 0u);
    EXPECT_NE(t.find("-DXGGLD_OPT_LIGHTING=1 "), std::string::npos);
    EXPECT_NE(t.find("-DXGGLD_OPT_TEX_BASE=-1 "), std::string::npos);
    EXPECT_NE(t.find("-DXGGLD_OPT_TEXCOORD_BASE=0 "), std::string::npos);
    EXPECT_NE(t.find("-DXGGLD_USER_PROFILE=0 "), std::string::npos);
    // On a command line a blank ends the argument, so the padded form "( 0)" used in the GLSL rows
    // would break the define in two.
    EXPECT_EQ(t.find("= "), std::string::npos);
    EXPECT_EQ(t.find('#'), std::string::npos);
    // Bounded: a short buffer is refused, never overrun.
    char small[64];
    // The limit handed over is 40 bytes of a 64-byte array. The filler at index 40 shows whether
    // anything was written past the limit before the call gave up.
    std::memset(small, 'z', sizeof small);
    EXPECT_EQ(xggldAppendShaderDefines(small, small + 40, &f, 1), nullptr);
    EXPECT_EQ(small[40], 'z');
}

TEST_F(ShaderDefineTest, APassWithNothingPendingMakesNoGLObjects) {
    XggldShaderFeatures f;
    while (xggldShaderNextPending(&f) > 0) Build(f, 2);
    // Started after the loop, so that the calls checked below can come only from the two compile
    // passes.
    testkit::GLRecorder recorder;
    recorder.RecordAll();
    const std::string source = "void main() {}";
    std::vector<char> buffer(xggldShaderSourceBufferSize(source.size(), source.size()));
    EXPECT_EQ(xggldCompileShaderPrograms(buffer.data(), source.data(), source.size(), source.data(), source.size()), 0);
    EXPECT_EQ(xggldCompileNextShader(buffer.data(), source.data(), source.size(), source.data(), source.size()), 0);
    EXPECT_TRUE(recorder.Calls().empty()) << recorder.Dump();
    // No variant was started, so there is no current source to report either.
    EXPECT_EQ(xggldShaderCurrentVertexSource(), nullptr);
}

// ------------------------------------------------------------- selection ---

class ShaderSelectTest : public ShaderFeatureTest {
protected:
    // The first two materials share a key and differ only in their stage level, 0.25 against 0.75;
    // the third has a key of its own. The recorder comes last, because the base SetUp makes one of
    // its own for the unit count.
    void SetUp() override {
        ShaderFeatureTest::SetUp();
        XggldModelWriter w;
        m_Textured = AddShader(w, 0, {Stage(0x2, 0, 0.25f)});
        m_Other = AddShader(w, 0, {Stage(0x2, 0, 0.75f)});
        m_Unlit = AddShader(w, XGGLD_MS_UNLIT, {Stage(0x20, 0)});
        Load(w);
        m_Recorder = std::make_unique<testkit::GLRecorder>();
        m_Recorder->RecordAll();
        xggldShaderResetSelection();
    }
    // The recorder must be gone before the base TearDown runs, as that creates another one to
    // reset the unit count. The missing-key flag is module state and is cleared as well.
    void TearDown() override {
        xggldShaderSetRecordMissing(0);
        m_Recorder.reset();
        ShaderFeatureTest::TearDown();
    }
    // Both flag words are 0 by default. A previous material of -1 means that none was drawn
    // before, so the material's levels have to be sent.
    XggldShaderDrawInput Input(int material, int previous = -1) {
        const XggldModel* model = m_File.Model();
        return XggldShaderDrawInput{
            &model->materials.Get()[material], &model->vertexLists.Get()[0], 0, 0, material, previous, 0};
    }
    void BuildGlsl(int material, uint32_t program) {
        XggldShaderFeatures f = Of(material);
        const XggldShaderBuilt built{XGGLD_PROGRAM_GLSL, program, 0, 0};
        XggldShaderProgram* p = xggldShaderProgramSetup(&built, &f);
        ASSERT_NE(p, nullptr);
        // Each uniform gets its own index as its location, so a recorded location tells directly
        // which uniform was set, without a linked program.
        for (int i = 0; i < XGGLD_SHADER_UNIFORM_COUNT; ++i) p->uniform[i] = i;
    }
    int m_Textured = 0, m_Other = 0, m_Unlit = 0;
    std::unique_ptr<testkit::GLRecorder> m_Recorder;
};

TEST_F(ShaderSelectTest, NoBuiltProgramTurnsProgramsOff) {
    const XggldShaderDrawInput in = Input(m_Textured);
    xggldSelectShaderProgram(&in);
    // The exact list matters: the GLSL program and both ARB targets are switched off, since either
    // kind could be active from an earlier draw. It also shows that the reset in SetUp made no GL
    // call.
    EXPECT_EQ(m_Recorder->Names(), (std::vector<std::string>{"glUseProgramObjectARB", "glDisable", "glDisable"}));
    m_Recorder->Clear();
    xggldDrawMeshShaderKeyColor(&in);
    ASSERT_EQ(m_Recorder->Count("glColor4f"), 1u);
    // With no program the mesh is drawn in opaque black.
    EXPECT_EQ(m_Recorder->CallsOf("glColor4f")[0].args, (std::vector<double>{0, 0, 0, 1}));
}

TEST_F(ShaderSelectTest, TheSameKeyAndMaterialUploadNothingTheSecondTime) {
    BuildGlsl(m_Textured, 77);
    const XggldShaderDrawInput first = Input(m_Textured);
    xggldSelectShaderProgram(&first);
    EXPECT_EQ(m_Recorder->CallsOf("glUseProgramObjectARB").at(0).args[0], 77);
    const auto ints = m_Recorder->CallsOf("glUniform1iARB");
    // The counts are sent even though no light is lit, because a fresh program has not received
    // any values yet.
    ASSERT_EQ(ints.size(), 4u);  // three light counts, the base sampler
    EXPECT_EQ(ints[3].args, (std::vector<double>{XGGLD_U_TEX_BASE, 0}));
    ASSERT_EQ(m_Recorder->Count("glUniform1fARB"), 1u);
    EXPECT_EQ(m_Recorder->CallsOf("glUniform1fARB")[0].args, (std::vector<double>{XGGLD_U_BASE_ALPHA, 0.25}));
    m_Recorder->Clear();
    // Same key, and the previous material equals the current one, so neither the program nor its
    // levels need sending.
    const XggldShaderDrawInput again = Input(m_Textured, m_Textured);
    xggldSelectShaderProgram(&again);
    EXPECT_TRUE(m_Recorder->Calls().empty()) << m_Recorder->Dump();
    // Another material with the same key: only its stage levels.
    const XggldShaderDrawInput other = Input(m_Other, m_Textured);
    xggldSelectShaderProgram(&other);
    EXPECT_EQ(m_Recorder->Names(), (std::vector<std::string>{"glUniform1fARB"}));
    EXPECT_EQ(m_Recorder->Calls()[0].args[1], 0.75);
    m_Recorder->Clear();
    // The force word sends the levels again.
    XggldShaderDrawInput forced = Input(m_Other, m_Other);
    forced.force = 1;
    xggldSelectShaderProgram(&forced);
    EXPECT_EQ(m_Recorder->Names(), (std::vector<std::string>{"glUniform1fARB"}));
}

TEST_F(ShaderSelectTest, AMissedKeyRegistersOnceAndDrawsWithTheDefaultProgram) {
    // One program is built for another key, so the miss below happens in a table that is not
    // empty.
    BuildGlsl(m_Textured, 77);
    const XggldShaderDrawInput in = Input(m_Unlit);
    const int32_t before = xggldShaderRegisteredCount();
    xggldSelectShaderProgram(&in);
    EXPECT_EQ(xggldShaderRegisteredCount(), before);  // flag off: nothing
    xggldShaderSetRecordMissing(1);
    // Three misses of the same key must add one record, as a mesh drawn every frame would
    // otherwise fill the table.
    for (int i = 0; i < 3; ++i) xggldSelectShaderProgram(&in);
    EXPECT_EQ(xggldShaderRegisteredCount(), before + 1);
    // The default key is not built: programs off.
    EXPECT_EQ(m_Recorder->CallsOf("glUseProgramObjectARB").back().args[0], 0);
    EXPECT_EQ(xggldShaderCurrentProgram(), nullptr);
}

TEST_F(ShaderSelectTest, ArbPairsGetLocalParametersAndSkinPalettes) {
    XggldShaderFeatures f = Of(m_Textured);
    // The program is entered under a key with one shadow map, so a draw has to ask for a shadow
    // before it can match.
    f.field[XGGLD_SF_SHADOW] = 1;
    const XggldShaderBuilt built{XGGLD_PROGRAM_ARB, 0, 5, 6};
    ASSERT_NE(xggldShaderProgramSetup(&built, &f), nullptr);
    const XggldShaderDrawInput in = Input(m_Textured);
    xggldSelectShaderProgram(&in);  // no shadow in the draw's key: a miss
    EXPECT_EQ(xggldShaderCurrentProgram(), nullptr);
    XggldShaderDrawInput shadowed = in;
    // The shadow count starts at bit 29 of flags A, so this asks for one map and completes the
    // key.
    shadowed.flagsA = 1u << 29;
    m_Recorder->Clear();
    xggldSelectShaderProgram(&shadowed);
    ASSERT_NE(xggldShaderCurrentProgram(), nullptr);
    const auto binds = m_Recorder->CallsOf("glBindProgramARB");
    ASSERT_EQ(binds.size(), 2u);
    EXPECT_EQ(binds[0].args, (std::vector<double>{GL_VERTEX_PROGRAM_ARB, 5}));
    const auto locals = m_Recorder->CallsOf("glProgramLocalParameter4fARB");
    std::vector<double> indices;
    for (const auto& c : locals) indices.push_back(c.args[1]);
    // Light counts 0-2, DP rows 25-27, shadow colour 15, base level 8.
    EXPECT_EQ(indices, (std::vector<double>{0, 1, 2, 25, 26, 27, 15, 8}));

    m_Recorder->Clear();
    float matrices[2][16] = {};
    // Elements 0, 5, 10 and 15 are the diagonal: matrix 0 becomes the identity and matrix 1 twice
    // that. The two can then be told apart in the uploaded rows.
    for (int i = 0; i < 2; ++i)
        for (int d = 0; d < 4; ++d) matrices[i][d * 5] = float(i + 1);
    const uint16_t palette[2] = {1, 0};
    std::vector<std::vector<float>> seen;
    // The values are copied during the call, because the pointer may refer to a temporary that is
    // gone or overwritten by the next upload.
    m_Recorder->OnCall([&seen](const testkit::GLCall& call) {
        if (call.name == "glProgramLocalParameter4fvARB") {
            const float* v = static_cast<const float*>(call.pointers[0]);
            seen.push_back({float(call.args[1]), v[0], v[1], v[2], v[3]});
        }
    });
    xggldUploadSkinMatrices(&matrices[0][0], palette, 2);
    // Seven parameters per palette entry: four for the matrix and three for its normal matrix.
    ASSERT_EQ(seen.size(), 2u * 7u);
    EXPECT_EQ(seen[0], (std::vector<float>{31, 2, 0, 0, 0}));     // palette 0 = matrix 1
    // The normal matrix is the inverse transpose, so a scale of 2 turns into 0.5.
    EXPECT_EQ(seen[4], (std::vector<float>{95, 0.5f, 0, 0, 0}));  // its normal matrix, column 0
    EXPECT_EQ(seen[7], (std::vector<float>{35, 1, 0, 0, 0}));     // palette 1 = matrix 0
    // Matrices advance by 4 from 31 and normal matrices by 3 from 95. The last row of entry 1 is
    // therefore 95 + 3 + 2 = 100.
    EXPECT_EQ(seen[13][0], 100);
}

TEST_F(ShaderSelectTest, UserConstantsOutsideTheRangeChangeNothing) {
    xggldSetUserUniform(3, 1, 2, 3, 4);
    xggldSetUserUniform(256, 9, 9, 9, 9);
    xggldSetUserUniform(-1, 9, 9, 9, 9);
    EXPECT_EQ(xggldGetUserUniform(256), nullptr);
    // Slots 255 and 0 are read to show that the bad indices 256 and -1 were dropped and not
    // clamped to the nearest slot.
    EXPECT_EQ(xggldGetUserUniform(255)[0], 0.0f);
    EXPECT_EQ(xggldGetUserUniform(0)[0], 0.0f);
    EXPECT_EQ(xggldGetUserUniform(3)[3], 4.0f);
    // Setting a constant only stores it; no GL call is made at that point.
    EXPECT_TRUE(m_Recorder->Calls().empty());
    // The constants are module state, so the slot is cleared again for later tests.
    xggldSetUserUniform(3, 0, 0, 0, 0);
}

}  // namespace

namespace {

TEST_F(ShaderSelectTest, LightCountsFollowTheLightDataWithinTheConfiguredMaxima) {
    XggldShaderConfig config;
    xggldShaderConfigDefaults(&config);
    // The maximum for parallel lights is set below the two that will be enabled, and the one for
    // point lights above the single one. One count is therefore limited by the configuration and
    // the other by the lights themselves.
    config.word[XGGLD_CFG_MAX_PARALLEL_LIGHT] = 1;
    config.word[XGGLD_CFG_MAX_POINT_LIGHT] = 3;
    // Starts the table again in the same memory with the new maxima, so the capacity must stay the
    // 64 for which SetUp sized it.
    xggldShaderInitTable(&config, m_Memory.data(), 64);
    xggldLightTableDefaults();
    for (int i = 0; i < 3; ++i) {
        xggldLightEnable(i, 1);
        xggldLightSetKind(i, i < 2 ? XGGLD_LIGHT_PARALLEL : XGGLD_LIGHT_POINT);
    }
    // The range gives the point light the fall-off whose end and scale are expected among the
    // uploaded arrays.
    xggldLightSetRange(2, 1.0f, 5.0f);
    xggldLightApplyAll();

    // Three per-fragment parallel lights asked, one allowed by the maximum.
    XggldShaderFeatures f = Of(m_Textured, 3u << 16);
    // The program is stored under the limited count of 1, while the draw asks for 3. Selection can
    // find it only if it applies the same maximum when it makes its key.
    f.field[XGGLD_SF_FRAG_PARALLEL] = 1;
    const XggldShaderBuilt built{XGGLD_PROGRAM_GLSL, 9, 0, 0};
    XggldShaderProgram* p = xggldShaderProgramSetup(&built, &f);
    ASSERT_NE(p, nullptr);
    for (int i = 0; i < XGGLD_SHADER_UNIFORM_COUNT; ++i) p->uniform[i] = i;
    m_Recorder->Clear();
    XggldShaderDrawInput in = Input(m_Textured);
    in.flagsA = 3u << 16;
    xggldSelectShaderProgram(&in);
    // The pointer can be compared because nothing was entered since setup; a new record could move
    // others in the sorted table.
    EXPECT_EQ(xggldShaderCurrentProgram(), p);
    const auto ints = m_Recorder->CallsOf("glUniform1iARB");
    ASSERT_GE(ints.size(), 3u);
    // Two parallel lights are enabled but the configured maximum is 1, so 1 is sent. The single
    // point light is below its maximum of 3 and is sent as it is.
    EXPECT_EQ(ints[0].args, (std::vector<double>{XGGLD_U_NUM_PARALLEL_LIGHT, 1}));
    EXPECT_EQ(ints[1].args, (std::vector<double>{XGGLD_U_NUM_POINT_LIGHT, 1}));
    EXPECT_EQ(ints[2].args, (std::vector<double>{XGGLD_U_NUM_SPOT_LIGHT, 0}));
    const auto arrays = m_Recorder->CallsOf("glUniform1fvARB");
    ASSERT_EQ(arrays.size(), 2u);  // point fall-off end and scale, one light each
    EXPECT_EQ(arrays[0].args[0], XGGLD_U_POINT_FALLOFF_END);
    EXPECT_EQ(arrays[0].args[1], 1);
    EXPECT_EQ(arrays[1].args[0], XGGLD_U_POINT_FALLOFF_SCALE);

    // The lights are shared by the whole process, so they are put back to their defaults and
    // applied before the next test.
    xggldLightTableDefaults();
    xggldLightApplyAll();
}

}  // namespace
