// Light record accessors: the word each field lands in, the range squares,
// the renderer code table both ways, and the record makers.
#include "graphics/xg_light_record.h"

#include <cstring>

#include <gtest/gtest.h>

namespace {

// Views the record as 32-bit words, so a test checks the byte offset a value lands at (index times
// 4) and not only the field name.
const uint32_t* Words(const XgLightRecord& r) { return reinterpret_cast<const uint32_t*>(&r); }
// The bits are copied out because the word pointer is an integer pointer; reading a float through
// it directly would break the aliasing rules.
float Word(const XgLightRecord& r, int i) {
    float value;
    std::memcpy(&value, Words(r) + i, 4);
    return value;
}

TEST(XgLightRecordTest, OuterRangeRewritesBothSquares) {
    XgLightRecord r{};
    xgLightRecordSetInnerRange(&r, 2.0f);
    // Words 20 and 21 hold the squares and words 22 and 23 the plain ranges. The inner range is
    // still 2, so its square must stay 4 while the outer one becomes 25.
    xgLightRecordSetOuterRange(&r, 5.0f);
    EXPECT_EQ(Word(r, 20), 4.0f);
    EXPECT_EQ(Word(r, 21), 25.0f);
    EXPECT_EQ(Word(r, 22), 2.0f);
    EXPECT_EQ(Word(r, 23), 5.0f);
    xgLightRecordSetRange(&r, 3.0f, 4.0f);
    EXPECT_EQ(Word(r, 20), 9.0f);
    EXPECT_EQ(Word(r, 21), 16.0f);
}

TEST(XgLightRecordTest, TypeFromCodeKeepsTheUpperBits) {
    struct Case {
        int32_t code;
        uint32_t type;
    };
    for (const Case c : {Case{1, 5}, Case{2, 6}, Case{3, 1}, Case{4, 2}, Case{7, 18}, Case{9, 3}, Case{10, 4},
                         Case{11, 7}, Case{5, 0}, Case{0, 0}, Case{-1, 0}}) {
        XgLightRecord r{};
        // The low byte starts as 0x42, so codes with no type of their own (5, 0 and -1) must
        // actively write 0 there and not just leave it.
        r.type = 0xABCDEF00u | 0x42u;
        xgLightRecordSetTypeFromKind(&r, c.code);
        EXPECT_EQ(r.type, 0xABCDEF00u | c.type) << "code " << c.code;
    }
}

TEST(XgLightRecordTest, CodeOfType) {
    struct Case {
        uint32_t type;
        int32_t code;
    };
    for (const Case c : {Case{1, 3}, Case{2, 4}, Case{7, 11}, Case{18, 7}, Case{5, 1}, Case{8, 0}, Case{0, 0}}) {
        XgLightRecord r{};
        r.type = 0x100u | c.type;  // only the low byte counts
        EXPECT_EQ(xgLightRecordKindOfType(&r), c.code) << "type " << c.type;
    }
}

TEST(XgLightRecordTest, CopyOfNullClearsAndDirectionRoundTrips) {
    XgLightRecord r;
    // The non-zero fill makes the clear visible: a null source counts as success and zeroes all 24
    // words.
    std::memset(&r, 0x5A, sizeof r);
    EXPECT_EQ(xgLightRecordCopy(&r, nullptr), 1);
    for (int i = 0; i < 24; ++i) EXPECT_EQ(Words(r)[i], 0u);

    const xgVec3 direction{0.0f, -1.0f, 0.5f, 0.0f};
    // The record keeps the direction negated in words 1 to 3. The getter negates it back and
    // reports w as 1, whatever w was passed in.
    xgLightRecordSetDirection(&r, &direction);
    EXPECT_EQ(Word(r, 1), 0.0f);
    EXPECT_EQ(Word(r, 2), 1.0f);
    EXPECT_EQ(Word(r, 3), -0.5f);
    xgVec3 out{};
    xgLightRecordGetDirection(&out, &r);
    EXPECT_EQ(out.x, 0.0f);
    EXPECT_EQ(out.y, -1.0f);
    EXPECT_EQ(out.z, 0.5f);
    EXPECT_EQ(out.w, 1.0f);

    const xgVec3 target{1.0f, 2.0f, 3.0f, 9.0f};
    // The target's own w of 9 is dropped; word 8 gets 1.
    xgLightRecordSetSpotTarget(&r, &target);
    EXPECT_EQ(Word(r, 5), 1.0f);
    EXPECT_EQ(Word(r, 8), 1.0f);
}

TEST(XgLightRecordTest, MakersWriteTheirWordsOnly) {
    XgLightRecord r;
    // Any word a maker skips still reads 0x11111111, which is how the checks below tell written
    // words from untouched ones.
    std::memset(&r, 0x11, sizeof r);
    const float color[4] = {0.1f, 0.2f, 0.3f, 0.4f};
    const float specular[4] = {1.0f, 0.5f, 0.25f, 1.0f};
    xgLightRecordMakePoint(&r, 1.0f, 2.0f, 3.0f, 2.0f, 4.0f, color, specular);
    EXPECT_EQ(r.type, 0x11111102u);
    EXPECT_EQ(Word(r, 4), 1.0f);
    EXPECT_EQ(Words(r)[5], 0x11111111u);  // the spot target is not a point light's
    EXPECT_EQ(Word(r, 15), 0.0f);
    EXPECT_EQ(Word(r, 17), 0.5f);
    EXPECT_EQ(Word(r, 20), 4.0f);
    EXPECT_EQ(Word(r, 21), 16.0f);

    xgLightRecordMakeAmbient(&r, 0.5f, 0.5f, 0.5f, 1.0f);
    EXPECT_EQ(r.type, 0x11111102u);  // untouched
    EXPECT_EQ(Word(r, 23), 1.0f);
    EXPECT_EQ(Word(r, 16), 0.0f);

    // Here the low type byte is written again, from 2 to 0, and the z direction of 1 is stored as
    // -1.
    xgLightRecordMakeDirectionalType0(&r, 0.0f, 0.0f, 1.0f, 1.0f, 0.0f, 0.0f);
    EXPECT_EQ(r.type & 0xFFu, 0u);
    EXPECT_EQ(Word(r, 3), -1.0f);
    EXPECT_EQ(Word(r, 14), 1.0f);
}

}  // namespace
