// Light handles, light sets and light motions: shaping, slot preparation,
// light numbers, application into the core light table, the back end's
// evaluation of light data and light motions, and the motion handle.
#include "graphics/xg_light.h"

#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "framework/ko_heap.h"
#include "graphics/xg_state.h"
#include "graphics/xg_system.h"
#include "graphics/xgld_light.h"
#include "tools/nl_camera_light_writer.h"

namespace {

// The graphics system on a small block, for the handles.
class XgLightTest : public testing::Test {
protected:
    void SetUp() override {
        XgConfig config;
        xgSetDefaultConfig(&config, 640, 480);
        config.graphicsHeapSize = 0;
        config.objectHeapSize = 256 * 1024;
        config.textureHeapSize = 1024;  // the texture system needs a heap on area C
        config.frameAreaSize = 1024;
        config.areaESize = 0;
        config.debugTextCapacity = 0;
        m_Block = KoHeapAlloc(xgGetSystemBlockSize(&config) + XG_BLOCK_SLACK, 0);
        ASSERT_NE(m_Block, nullptr);
        ASSERT_EQ(xgInitSystem(nullptr, 0, nullptr, &config, m_Block), 1);
    }
    // The handles go first, while the system is still up, and one frame is ended before shutdown.
    // The block is freed last because the system was set up inside it.
    void TearDown() override {
        for (XgHandle* handle : m_Handles) handle->Release();
        xgEndFrame();
        xgTermSystem();
        KoHeapFree(m_Block, 0);
    }
    template <class T>
    T* Keep(T* handle) {
        // Hands the test's reference to the fixture, which releases it once in TearDown. A test
        // that releases a handle itself must not pass it here.
        m_Handles.push_back(handle);
        return handle;
    }

    void* m_Block = nullptr;
    std::vector<XgHandle*> m_Handles;
};

const float kRed[4] = {1.0f, 0.0f, 0.0f, 1.0f};

TEST_F(XgLightTest, NewLightDefaultsAndItsFirstSlot) {
    XgLight* light = Keep(new XgLight);
    EXPECT_TRUE(light->HasTag("HLIT"));
    EXPECT_TRUE(light->IsReady());
    // A new light already has kind 2, but its record type stays 0 until the light is put into a
    // slot.
    EXPECT_EQ(xgLightGetKind(light), 2);
    EXPECT_EQ(light->m_Record.type, 0u);
    EXPECT_EQ(light->m_Record.position[2], -1.0f);  // stored as given, not negated
    // The two words are squares, matching ranges of 10 and 20.
    EXPECT_EQ(light->m_Record.rangeWord[0], 100.0f);
    EXPECT_EQ(light->m_Record.rangeWord[1], 400.0f);
    EXPECT_EQ(xgLightGetIntensity(light), 1.0f);

    XgLightSet set;
    xgLightSetInit(&set);
    // Placing the light in a slot writes to the light itself: kind 2 turns the record type into
    // directional and makes the specular colour black.
    xgLightSetSetSlot(&set, 0, light);
    EXPECT_EQ(light->m_Record.type & 0xFFu, XG_LIGHT_TYPE_DIRECTIONAL);
    float specular[4];
    xgLightGetSpecular(light, specular);
    EXPECT_EQ(specular[0] + specular[1] + specular[2] + specular[3], 0.0f);
    // Numbering starts at 3, and the result is the next free number, so one numbered light gives
    // 4.
    EXPECT_EQ(xgLightSetAssignNumbers(&set), 4);
    EXPECT_EQ(set.numbers[0], 3);
}

TEST_F(XgLightTest, SlotPreparationByKind) {
    struct Case {
        int32_t kind;
        uint32_t type;
        bool blackSpecular;
    };
    const xgVec3 origin{0.0f, 0.0f, 0.0f, 1.0f};
    // Kinds 2, 4 and 6 lose their specular colour on the way into a slot, while 3, 5 and 7 keep
    // it. Kinds 2 and 3 share type 1, and 4 and 5 share type 2, so only the specular tells those
    // pairs apart. Kind 0 leaves the record as it was.
    for (const Case c : {Case{2, 1, true}, Case{3, 1, false}, Case{4, 2, true}, Case{5, 2, false}, Case{6, 18, true},
                         Case{7, 7, false}, Case{0, 0, false}}) {
        XgLight* light = Keep(new XgLight);
        xgLightSetPoint(light, &origin, kRed, 1.0f, 2.0f);
        // A red specular gives the first component a 1 that preparation must either clear or keep.
        xgLightSetSpecularRaw(light, kRed);
        // Replaces the type written by the point setter with a bit above the low byte, which must
        // survive preparation.
        light->m_Record.type = 0x100;
        xgLightSetKind(light, c.kind);
        XgLightSet set;
        xgLightSetInit(&set);
        xgLightSetSetSlot(&set, 3, light);
        EXPECT_EQ(light->m_Record.type, c.kind == 0 ? 0x100u : 0x100u | c.type) << "kind " << c.kind;
        EXPECT_EQ(light->m_Record.specular[0], c.blackSpecular ? 0.0f : 1.0f) << "kind " << c.kind;
    }
}

TEST_F(XgLightTest, NumbersSkipEmptySlotsAndOtherKinds) {
    const xgVec3 origin{0.0f, 0.0f, 0.0f, 1.0f};
    XgLight* a = Keep(new XgLight);
    XgLight* b = Keep(new XgLight);
    XgLight* ambient = Keep(new XgLight);
    xgLightSetPoint(a, &origin, kRed, 1.0f, 2.0f);
    xgLightSetPoint(b, &origin, kRed, 1.0f, 2.0f);
    xgLightSetAmbient(ambient, kRed);
    XgLightSet set;
    xgLightSetInit(&set);
    xgLightSetSetSlot(&set, 0, a);
    xgLightSetSetSlot(&set, 2, b);
    xgLightSetSetSlot(&set, 4, ambient);  // kind 0 takes no number
    // Slot 0 gets 3 and slot 2 gets 4, since the empty slot between them uses up no number. Slots
    // without a number read 0, and the next free number is 5.
    EXPECT_EQ(xgLightSetAssignNumbers(&set), 5);
    EXPECT_EQ(set.numbers[0], 3);
    EXPECT_EQ(set.numbers[1], 0);
    EXPECT_EQ(set.numbers[2], 4);
    EXPECT_EQ(set.numbers[4], 0);

    // Slot 7 receiving a number gives that number.
    XgLightSet full;
    xgLightSetInit(&full);
    // Numbers belong to slots and not to lights, so the same handle may fill all eight. They
    // receive 3 to 10, and the result is then 10, the last number given, instead of 11.
    for (int slot = 0; slot < 8; ++slot) xgLightSetSetSlot(&full, slot, a);
    EXPECT_EQ(xgLightSetAssignNumbers(&full), 10);
}

TEST_F(XgLightTest, ApplyCopiesLitLightsUnderTheirNumbers) {
    XgLight* ambient = Keep(new XgLight);
    XgLight* sun = Keep(new XgLight);
    xgLightSetAmbient(ambient, kRed);
    const xgVec3 down{0.0f, -1.0f, 0.0f, 0.0f};
    xgLightSetDirectional(sun, &down, kRed);
    XgLightSet set;
    xgLightSetInit(&set);
    // The ambient light has its own place in the set and is applied to table entry 1, below the
    // slot numbers that start at 3.
    xgLightSetSetAmbient(&set, ambient);
    xgLightSetSetSlot(&set, 1, sun);
    xgLightSetAssignNumbers(&set);
    xgLightTableEnable(9, 1);  // left over: switched off by the apply

    // Bit 0 of the mask stands for the ambient light. With it cleared, entry 1 stays off while the
    // sun in slot 1 is still enabled under its number 3.
    xgLightSetApply(&set, nullptr, ~0u & ~1u);  // a mask without the ambient bit
    EXPECT_EQ(xgLightTableIsEnabled(1), 0);
    EXPECT_EQ(xgLightTableIsEnabled(9), 0);
    EXPECT_EQ(xgLightTableIsEnabled(3), 1);
    // The whole record is compared, so the type written by slot preparation must reach the table
    // as well.
    EXPECT_EQ(std::memcmp(&xgLightTableGet()->entries[3], &sun->m_Record, sizeof(XgLightRecord)), 0);
    // Applying a set has to drop the clean flag, or the changed table would still count as up to
    // date.
    EXPECT_EQ(xgStateIsClean(XG_STATE_LIGHTS_CLEAN), 0);

    // The enables follow the mask in both directions: a full mask turns on the ambient entry that
    // the apply left off, and a zero mask turns the sun off again.
    xgLightSetUpdateEnables(&set, XG_LIGHT_SET_ALL);
    EXPECT_EQ(xgLightTableIsEnabled(1), 1);
    EXPECT_EQ(xgLightTableIsEnabled(3), 1);
    xgLightSetUpdateEnables(&set, 0);
    EXPECT_EQ(xgLightTableIsEnabled(3), 0);
}

TEST_F(XgLightTest, ColourClampsRangesAndDirection) {
    XgLight* light = Keep(new XgLight);
    const float color[4] = {1.5f, -0.2f, 0.5f, 1.0f};
    // The normal setter limits components to the range 0 to 1, so 1.5 becomes 1 and -0.2 becomes
    // 0. The raw setter further down stores the same values bit for bit.
    xgLightSetColor(light, color);
    float out[4];
    xgLightGetColor(light, out);
    EXPECT_EQ(out[0], 1.0f);
    EXPECT_EQ(out[1], 0.0f);
    EXPECT_EQ(out[2], 0.5f);
    EXPECT_EQ(out[3], 1.0f);
    xgLightSetColorRaw(light, color);
    xgLightGetColor(light, out);
    EXPECT_EQ(std::memcmp(out, color, sizeof out), 0);

    xgLightSetRange(light, 1.0f, 20.0f);
    // Setting one range must leave the other square alone: the inner one goes from 1 to 9 while
    // the outer stays at 20 squared.
    xgLightSetInnerRange(light, 3.0f);
    EXPECT_EQ(light->m_Record.rangeWord[0], 9.0f);    // byte 80
    EXPECT_EQ(light->m_Record.rangeWord[1], 400.0f);  // byte 84
    // A negative range is stored as 0, so its sign can't disappear in the square.
    xgLightSetOuterRange(light, -4.0f);
    EXPECT_EQ(xgLightGetOuterRange(light), 0.0f);

    const xgVec3 direction{0.0f, -1.0f, 0.0f, 0.0f};
    xgLightSetDirection(light, &direction);
    EXPECT_EQ(light->m_Record.position[1], 1.0f);
    xgVec3 back{};
    xgLightGetDirection(light, &back);
    EXPECT_EQ(back.y, -1.0f);
    EXPECT_EQ(back.w, 1.0f);
}

TEST_F(XgLightTest, SpotWithEqualRangesStaysFinite) {
    XgLight* light = Keep(new XgLight);
    const xgVec3 position{0.0f, 5.0f, 0.0f, 1.0f};
    const xgVec3 target{0.0f, 0.0f, 0.0f, 1.0f};
    // For a spot the two range words aren't squares but a slope and an offset for a linear
    // falloff: -1 / (10 - 2) = -0.125 and 10 / (10 - 2) = 1.25. Distance 2 then gives 1 and
    // distance 10 gives 0.
    xgLightSetSpot(light, &position, &target, kRed, 2.0f, 10.0f, 0x800, 0x1000);
    EXPECT_EQ(light->m_Record.type, XG_LIGHT_TYPE_SPOT);
    EXPECT_FLOAT_EQ(light->m_Record.rangeWord[0], -0.125f);
    EXPECT_FLOAT_EQ(light->m_Record.rangeWord[1], 1.25f);
    EXPECT_EQ(light->m_Record.target[3], 1.0f);
    // Equal ranges would divide by zero. The expected words match a divisor of 1e-12 instead: -1 /
    // 1e-12 and 4 / 1e-12, large but finite.
    xgLightSetSpot(light, &position, &target, kRed, 4.0f, 4.0f, 0x800, 0x1000);
    EXPECT_EQ(light->m_Record.rangeWord[0], -1e12f);
    EXPECT_EQ(light->m_Record.rangeWord[1], 4e12f);
}

// --- Light data evaluation --------------------------------------------------

// A light file made by the writers, opened in a low-region copy.
class LightFile {
public:
    // Builds a file with one light and one motion and opens a private copy of it. The found light
    // and motion point into that copy, so it must live as long as they are used.
    LightFile(uint32_t kind, const std::vector<uint8_t>& params, uint32_t flags, float start, float end,
              const std::vector<NlChannelSpec>& channels) {
        NlChunkWriter writer;
        NlAddLight(&writer, kind, params);
        NlAddMotion(&writer, "NLML", flags, start, end, channels);
        // The built bytes are kept apart from the opened copy, so a test can hand the plain file
        // to a motion handle or damage it first.
        m_Bytes = writer.Build();
        m_Copy = static_cast<uint8_t*>(KoHeapAlloc(m_Bytes.size(), 0));
        std::memcpy(m_Copy, m_Bytes.data(), m_Bytes.size());
        void* light = nullptr;
        void* motion = nullptr;
        xgNlFindLightMotion(&light, &motion, m_Copy, m_Bytes.size());
        m_Light = static_cast<XggldLightBlock*>(light);
        m_Motion = static_cast<XggldMotionHeader*>(motion);
        m_Out = static_cast<XggldEvaluatedLight*>(KoHeapAlloc(XGGLD_EVALUATED_LIGHT_SIZE, 0));
    }
    ~LightFile() {
        KoHeapFree(m_Copy, 0);
        KoHeapFree(m_Out, 0);
    }
    // Each call evaluates into the same output block, so the returned pointer shows only the
    // latest frame.
    const XggldEvaluatedLight* Eval(float frame) {
        xggldLightSetFromParams(m_Out, m_Light, m_Motion, frame);
        return m_Out;
    }
    // The offset counts bytes from the start of the evaluated parameters, the same layout that
    // PointParams writes.
    float At(uint32_t offset) const {
        float value;
        std::memcpy(&value, m_Out->data + offset, 4);
        return value;
    }
    // The unanimated parameters in the opened file, for comparing with an evaluated result.
    const uint8_t* Source() const { return m_Light->params.Get(); }
    const std::vector<uint8_t>& Bytes() const { return m_Bytes; }
    // The copy and the built bytes have the same layout, so this offset also finds the motion in
    // what Bytes() returns.
    size_t MotionOffset() const { return size_t(reinterpret_cast<uint8_t*>(m_Motion) - m_Copy); }

private:
    std::vector<uint8_t> m_Bytes;
    uint8_t* m_Copy = nullptr;
    XggldLightBlock* m_Light = nullptr;
    XggldMotionHeader* m_Motion = nullptr;
    XggldEvaluatedLight* m_Out = nullptr;
};

// Eleven words, 44 bytes, the size for kind 2. Colour is at bytes 4 to 16, intensity at 20,
// position at 24 to 32, the inner range of 2 at 36 and the outer range of 10 at 40.
std::vector<uint8_t> PointParams() { return NlWords().U(2).F(1).F(1).F(1).F(1).F(1).F(0).F(0).F(0).F(2).F(10).Bytes(); }

// The active range and the key range are set to the same frames. The key count is passed
// separately and isn't checked against the key bytes.
NlChannelSpec Channel(uint32_t kind, uint32_t mode, float first, float last, std::vector<uint8_t> keys,
                      uint32_t count) {
    NlChannelSpec channel;
    channel.kind = kind;
    channel.mode = mode;
    channel.activeFirst = first;
    channel.activeLast = last;
    channel.keyFirst = first;
    channel.keyLast = last;
    channel.keyCount = count;
    channel.keys = std::move(keys);
    return channel;
}

constexpr uint32_t kLinearClamp = 0x20002;

TEST(XggldLightDataTest, SizesByKind) {
    struct Case {
        uint32_t kind, size;
    };
    // The added bit 0x40 doesn't change the size for kind 2. Kind 3 isn't a kind of its own and
    // gets 100, the same as 0x10000.
    for (const Case c : {Case{1, 36}, Case{2, 44}, Case{4, 64}, Case{16, 64}, Case{8, 68}, Case{32, 68},
                         Case{0x10000, 100}, Case{0x40 | 2, 44}, Case{3, 100}}) {
        EXPECT_EQ(xggldLightDataSize(c.kind), c.size) << c.kind;
    }
}

TEST(XggldLightDataTest, AChannelWithoutItsFieldLeavesTheLightAlone) {
    // A cone-angle channel on a point light: no such field.
    LightFile file(2, PointParams(), 0x20004, 0.0f, 30.0f,
                   {Channel(0x10000008, kLinearClamp, 0.0f, 30.0f, NlWords().F(0).I(100).F(30).I(200).Bytes(), 2)});
    const XggldEvaluatedLight* out = file.Eval(10.0f);
    EXPECT_EQ(out->kind, 2u);
    // The output must point at its own data; a pointer left on the source would let later writes
    // reach the file.
    EXPECT_EQ(out->params.Get(), out->data);
    EXPECT_EQ(std::memcmp(out->data, file.Source(), 44), 0);
}

TEST(XggldLightDataTest, ActiveRangeEndsExactlyAtItsLastFrame) {
    // The outer range runs from 10 to 40 over frames 0 to 30; the motion goes on to 40.
    LightFile file(2, PointParams(), 0x20004, 0.0f, 40.0f,
                   {Channel(0x8000000, kLinearClamp, 0.0f, 30.0f, NlWords().F(0).F(10).F(30).F(40).Bytes(), 2)});
    // Frame 15 is halfway: 10 + 30 * 0.5 = 25. Frame 30 still belongs to the channel and gives 40,
    // but half a frame later the value is the light's own 10 and not a held 40.
    file.Eval(15.0f);
    EXPECT_FLOAT_EQ(file.At(40), 25.0f);
    file.Eval(30.0f);
    EXPECT_FLOAT_EQ(file.At(40), 40.0f);
    file.Eval(30.5f);
    EXPECT_FLOAT_EQ(file.At(40), 10.0f);  // the channel no longer applies: the source value
}

TEST(XggldLightDataTest, ColourChannelWritesAllThreeComponents) {
    // Each key is a frame followed by three floats, so a single channel fills bytes 4, 8 and 12.
    LightFile file(2, PointParams(), 0x20004, 0.0f, 10.0f,
                   {Channel(0xE00000, kLinearClamp, 0.0f, 10.0f,
                            NlWords().F(0).F(0).F(0).F(0).F(10).F(1).F(0.5f).F(0.25f).Bytes(), 2)});
    file.Eval(10.0f);
    EXPECT_FLOAT_EQ(file.At(4), 1.0f);
    EXPECT_FLOAT_EQ(file.At(8), 0.5f);
    EXPECT_FLOAT_EQ(file.At(12), 0.25f);
    EXPECT_FLOAT_EQ(file.At(16), 1.0f);  // the fourth word is not animated
}

TEST(XggldLightDataTest, OneComponentAndPositionChannels) {
    // The first channel drives only the second colour component, so at frame 5 byte 8 holds 0.25
    // while byte 4 keeps its source value of 1. The second moves the position to half of 2, 4 and
    // 6.
    LightFile file(
        2, PointParams(), 0x20004, 0.0f, 10.0f,
        {Channel(0x400000, kLinearClamp, 0.0f, 10.0f, NlWords().F(0).F(0).F(10).F(0.5f).Bytes(), 2),
         Channel(0x700, kLinearClamp, 0.0f, 10.0f, NlWords().F(0).F(0).F(0).F(0).F(10).F(2).F(4).F(6).Bytes(), 2)});
    file.Eval(5.0f);
    EXPECT_FLOAT_EQ(file.At(4), 1.0f);
    EXPECT_FLOAT_EQ(file.At(8), 0.25f);
    EXPECT_FLOAT_EQ(file.At(24), 1.0f);
    EXPECT_FLOAT_EQ(file.At(28), 2.0f);
    EXPECT_FLOAT_EQ(file.At(32), 3.0f);
}

TEST(XggldLightDataTest, MotionWithoutItsRangeFlagIsNotEvaluated) {
    // The flags lack the 4 that the other motions carry. The key value of 99 would show if the
    // channel were evaluated, but the light keeps its outer range of 10.
    LightFile file(2, PointParams(), 0x20000, 0.0f, 10.0f,
                   {Channel(0x8000000, kLinearClamp, 0.0f, 10.0f, NlWords().F(0).F(99).Bytes(), 1)});
    file.Eval(5.0f);
    EXPECT_FLOAT_EQ(file.At(40), 10.0f);
}

TEST_F(XgLightTest, MotionHandleSetsTheLight) {
    LightFile file(
        2, PointParams(), 0x20004, 0.0f, 10.0f,
        {Channel(0x700, kLinearClamp, 0.0f, 10.0f, NlWords().F(0).F(0).F(0).F(0).F(10).F(10).F(20).F(30).Bytes(), 2)});
    XgLightMotion* motion = Keep(new XgLightMotion(file.Bytes().data(), file.Bytes().size()));
    EXPECT_TRUE(motion->HasTag("HLMT"));
    ASSERT_NE(motion->m_Pair, nullptr);
    ASSERT_NE(motion->m_Pair->object, nullptr);
    EXPECT_EQ(xgLightMotionGetEndFrame(motion), 10.0f);
    // Adding a frame returns the handle, so calls can be nested: 2 and then 3 make frame 5.
    xgLightMotionAddFrame(xgLightMotionAddFrame(motion, 2.0f), 3.0f);
    EXPECT_EQ(xgLightMotionGetFrame(motion), 5.0f);

    XgLight* light = Keep(new XgLight);
    // Applying evaluates the light at the handle's frame and sets everything from the result.
    // Halfway to 10, 20, 30 the position is 5, 10, 15, and the outer range comes from the file
    // unanimated. A null motion gives 0.
    EXPECT_EQ(xgLightApplyMotion(light, motion), 1);
    EXPECT_EQ(xgLightGetKind(light), XG_LIGHT_KIND_POINT);
    xgVec3 position{};
    xgLightGetPosition(light, &position);
    EXPECT_FLOAT_EQ(position.x, 5.0f);
    EXPECT_FLOAT_EQ(position.z, 15.0f);
    EXPECT_EQ(xgLightGetOuterRange(light), 10.0f);
    EXPECT_EQ(xgLightApplyMotion(light, nullptr), 0);
}

TEST_F(XgLightTest, MotionHandleRefusesKeysOutsideTheirChunk) {
    LightFile file(2, PointParams(), 0x20004, 0.0f, 10.0f,
                   {Channel(0x8000000, kLinearClamp, 0.0f, 10.0f, NlWords().F(0).F(99).Bytes(), 1)});
    // Claim far more keys than the chunk holds.
    std::vector<uint8_t> bytes = file.Bytes();
    // The key count sits 48 bytes into the motion. With its two low bytes set it claims 65535
    // keys, where the chunk holds one key of 8 bytes.
    const size_t countAt = file.MotionOffset() + 20 + 28;
    bytes[countAt] = 0xFF;
    bytes[countAt + 1] = 0xFF;
    XgLightMotion* handle = Keep(new XgLightMotion(bytes.data(), bytes.size()));
    // A refused file still gives a usable handle with a pair, but both of the pair's pointers are
    // null. Applying it returns 0 instead of following them.
    ASSERT_NE(handle->m_Pair, nullptr);
    EXPECT_EQ(handle->m_Pair->object, nullptr);
    EXPECT_EQ(handle->m_Pair->motion, nullptr);
    XgLight* light = Keep(new XgLight);
    EXPECT_EQ(xgLightApplyMotion(light, handle), 0);
}

TEST_F(XgLightTest, FromParamsByType) {
    XgLight* light = Keep(new XgLight);
    // The head of a light block: the kind and a 32-bit pointer to the parameters. That pointer
    // can't hold every address, so the block comes from the game heap and not from the stack.
    struct Block {
        uint32_t kind;
        KoPtr32<uint8_t> params;
    };
    auto* area = static_cast<uint8_t*>(KoHeapAlloc(128, 0));
    auto* block = reinterpret_cast<Block*>(area);
    // One parameter block is read in turn as several kinds. After the colour come intensity 2,
    // position 1, 2, 3, target 4, 8, 12, cone angles 0x800 and 0x1000, and ranges 1 and 9.
    std::vector<uint8_t> params = NlWords()
                                      .U(0)
                                      .F(0.5f)
                                      .F(0.5f)
                                      .F(0.5f)
                                      .F(1)
                                      .F(2)
                                      .F(1)
                                      .F(2)
                                      .F(3)
                                      .F(4)
                                      .F(8)
                                      .F(12)
                                      .I(0x800)
                                      .I(0x1000)
                                      .F(1)
                                      .F(9)
                                      .Bytes();
    std::memcpy(area + 8, params.data(), params.size());
    block->params.Set(area + 8);

    block->kind = 16;  // directional from position to target
    // The direction is target minus position, (4-1, 8-2, 12-3) = (3, 6, 9), and it isn't
    // normalized.
    EXPECT_EQ(xgLightSetFromParams(light, block), 1);
    xgVec3 d{};
    xgLightGetDirection(light, &d);
    EXPECT_FLOAT_EQ(d.x, 3.0f);
    EXPECT_FLOAT_EQ(d.y, 6.0f);
    EXPECT_FLOAT_EQ(d.z, 9.0f);
    EXPECT_EQ(xgLightGetIntensity(light), 2.0f);

    // The same bytes now serve as a spot, which also reads the cone angles at byte 48 and the
    // ranges at byte 56.
    block->kind = 4;
    EXPECT_EQ(xgLightSetFromParams(light, block), 1);
    EXPECT_EQ(xgLightGetKind(light), XG_LIGHT_KIND_SPOT);
    EXPECT_EQ(xgLightGetConeA(light), 0x800);
    EXPECT_EQ(xgLightGetOuterRange(light), 9.0f);

    // Kind 8 is accepted but changes nothing, while kind 3 is rejected with 0. One comparison
    // after both calls shows that neither touched the record.
    const XgLightRecord before = light->m_Record;
    block->kind = 8;
    EXPECT_EQ(xgLightSetFromParams(light, block), 1);
    block->kind = 3;
    EXPECT_EQ(xgLightSetFromParams(light, block), 0);
    EXPECT_EQ(std::memcmp(&before, &light->m_Record, sizeof before), 0);

    block->kind = 32;  // rotation angles 0: the direction is +z
    // Clears bytes 36 to 51, where the target was, because this kind reads its rotation angles
    // there.
    std::memset(area + 8 + 36, 0, 16);
    EXPECT_EQ(xgLightSetFromParams(light, block), 1);
    xgLightGetDirection(light, &d);
    EXPECT_FLOAT_EQ(d.z, 1.0f);
    KoHeapFree(area, 0);
}

}  // namespace

namespace {

// A generic data block of the given payload size.
std::vector<uint8_t> Filler(uint32_t payload) {
    // The payload starts right after the 16 header bytes, and both sizes in the header must agree
    // with this allocation.
    std::vector<uint8_t> block(16 + payload, 0);
    XgDataHeader header{};
    std::memcpy(header.tag, "FILL", 4);
    header.payloadSize = payload;
    header.headerSize = 16;
    std::memcpy(block.data(), &header, sizeof header);
    return block;
}

TEST_F(XgLightTest, MotionFollowsItsCopyThroughACompaction) {
    const std::vector<uint8_t> filler = Filler(4096);
    // Allocated before the motion, so that releasing it leaves a gap for the motion's copy to move
    // into. It is released by hand below and therefore not passed to Keep.
    XgLight* before = new XgLight(filler.data(), filler.size());
    LightFile file(
        2, PointParams(), 0x20004, 0.0f, 10.0f,
        {Channel(0x700, kLinearClamp, 0.0f, 10.0f, NlWords().F(0).F(0).F(0).F(0).F(10).F(10).F(20).F(30).Bytes(), 2)});
    XgLightMotion* motion = Keep(new XgLightMotion(file.Bytes().data(), file.Bytes().size()));
    // Only compared later, never read through: after the compaction the address is stale.
    void* const oldCopy = motion->GetData();
    ASSERT_NE(motion->m_Pair->object, nullptr);
    before->Release();
    // The request alone moves nothing the test relies on; the move is looked for after the frame
    // has ended.
    xgObjectManagerRequestCompaction();
    xgEndFrame();
    ASSERT_NE(motion->GetData(), oldCopy) << "the compaction did not move the copy";
    const uint8_t* copy = static_cast<const uint8_t*>(motion->GetData());
    // The pair points into the file copy, so after a move its object must lie inside the new copy
    // and not at the old address.
    EXPECT_GE(static_cast<const uint8_t*>(motion->m_Pair->object), copy);
    EXPECT_LT(static_cast<const uint8_t*>(motion->m_Pair->object), copy + file.Bytes().size());

    // Evaluating after the move also follows the pointers within the file: y is halfway to 20, so
    // 10.
    xgLightMotionSetFrame(motion, 5.0f);
    XgLight* light = Keep(new XgLight);
    ASSERT_EQ(xgLightApplyMotion(light, motion), 1);
    xgVec3 position{};
    xgLightGetPosition(light, &position);
    EXPECT_FLOAT_EQ(position.y, 10.0f);
    EXPECT_EQ(xgLightGetOuterRange(light), 10.0f);
}

}  // namespace

// A light block at an odd address is refused before any field is read.
TEST(XggldLightDataTest, CheckRefusesAMisalignedBlock) {
    // The array is aligned to 8, which makes the address two bytes in certain to be misaligned.
    alignas(8) uint8_t bytes[64] = {};
    const auto* misaligned = reinterpret_cast<const XggldLightBlock*>(bytes + 2);
    EXPECT_EQ(xggldLightCheckData(misaligned, bytes + sizeof bytes, nullptr, nullptr), 0);
}
