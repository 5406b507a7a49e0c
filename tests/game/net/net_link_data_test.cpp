/*
 * Checks the memory block behind the link: the shared bytes, the two players' input records and
 * the extra block, with their layout, defaults, write limits and frame hash. Inputs come from pad
 * ports and button words set by hand or, in the gun test, from a simulated board node. TakeInputs
 * samples them into the block and ReadInput hands the records back, while SamplePadInput,
 * SampleInput and SmoothGun are also called directly. Cursor and gun history are sampler state
 * apart from the block, so both fixtures call ResetSamplers before Create.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>

#include "framework/ko_pad.h"
#include "game/app_input.h"
#include "game/app_launch.h"
#include "game/app_screen.h"
#include "game/machine/backup_mgr.h"
#include "game/net/net_frame_hash.h"
#include "game/net/net_link_data.h"
#include "game/net/network_mgr.h"
#include "platform/joystick.h"
#include "tests/game/machine/board_io_fixture.h"

namespace {

// The block alone: no board, settings defaulted, a pad server without
// devices whose port values the tests set.
class NetLinkDataTest : public testing::Test {
protected:
    void SetUp() override { Start(7, 1280, 768); }
    void TearDown() override { Stop(); }

    // The cursor test calls this a second time to come up in another screen mode, so it must pair
    // with Stop. Resetting the samplers here keeps a cursor or gun history left by an earlier test
    // out of the next one.
    void Start(int32_t mode, int32_t width, int32_t height) {
        AppSetSystemUsed(0);
        AppInitScreen(0, nullptr, mode, static_cast<uint32_t>(width));
        CBackupMgr::Create(width, height);
        CBackupMgr::Load();
        KoPadServerSetJoystickSource(&m_Queue);
        ASSERT_EQ(KoPadServerCreate(), 1);
        AppInitInput();
        CNetLinkData::ResetSamplers();
        ASSERT_EQ(CNetLinkData::Create(), 1);
    }
    // Undoes Start in reverse order. The joystick source has to be cleared because m_Queue dies
    // with the fixture, and a pointer kept past that would dangle.
    void Stop() {
        CNetLinkData::Destroy();
        AppFinishInput();
        KoPadServerDestroy();
        KoPadServerSetJoystickSource(nullptr);
        CBackupMgr::Destroy();
    }
    static KoPadPort* Port(int port) { return KoPadServerGet()->GetPort(port); }

    PlatformJoystickQueue m_Queue;
};

// The record travels between cabinets as bytes, so moving or resizing a field breaks the exchange
// even when everything still compiles.
TEST_F(NetLinkDataTest, InputRecordOffsetsAreTheWireLayout) {
    const struct {
        size_t offset;
        size_t expected;
    } rows[] = {
        {offsetof(SNetInput, x), 0},           {offsetof(SNetInput, y), 2},
        {offsetof(SNetInput, onScreen), 4},    {offsetof(SNetInput, trigger), 5},
        {offsetof(SNetInput, triggerHeld), 6}, {offsetof(SNetInput, unused), 7},
        {offsetof(SNetInput, pedalRight), 8},  {offsetof(SNetInput, pedalRightHeld), 9},
        {offsetof(SNetInput, pedalLeft), 10},  {offsetof(SNetInput, pedalLeftHeld), 11},
        {offsetof(SNetInput, start), 12},      {offsetof(SNetInput, special1), 13},
        {offsetof(SNetInput, special2), 14},   {offsetof(SNetInput, special2Held), 15},
        {offsetof(SNetInput, frameStep), 16},
    };
    for (const auto& row : rows) EXPECT_EQ(row.offset, row.expected);
    // frameStep fills the last four bytes, 16 to 19, so there is no padding at the end.
    EXPECT_EQ(sizeof(SNetInput), 20u);
}

TEST_F(NetLinkDataTest, CreateSetsDefaultsOnceAndResetPutsTheCursorMidScreen) {
    EXPECT_EQ(CNetLinkData::Create(), 0);  // exists already
    uint8_t shared[40];
    ASSERT_EQ(CNetLinkData::ReadShared(shared, 0), 1);
    // The list gives 29 values, the last of them 0xFF at index 28. Bytes 29 to 39 are zero-filled
    // by the language and are compared as zeros too.
    const uint8_t expected[40] = {0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 1, 0, 1, 1, 0,   0,
                                  0,    0,    0,    1, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0xFF};
    EXPECT_EQ(std::memcmp(shared, expected, 40), 0);
    SNetInput input;
    // Nothing has been sampled yet, so this is the starting cursor: half of 1280 by half of 768.
    ASSERT_EQ(CNetLinkData::ReadInput(&input, 1), 1);
    EXPECT_EQ(input.x, 640);
    EXPECT_EQ(input.y, 384);
    // Player indices stop at 1. A bad index and a null destination are both refused with 0.
    EXPECT_EQ(CNetLinkData::ReadShared(shared, 2), 0);
    EXPECT_EQ(CNetLinkData::ReadShared(nullptr, 0), 0);
}

TEST_F(NetLinkDataTest, WritesAreCutToTheirBlocks) {
    const uint8_t source[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    struct Row {
        int32_t offset, length;
        int result;
        int written;
    };
    // A write that starts inside the 40 bytes is cut at the end: 5 bytes at 38 leave room for 2.
    // One starting at 40, an empty one and one with a negative offset are refused whole; {-1, 2}
    // does not write the byte that would land at 0.
    const Row shared[] = {{38, 5, 1, 2}, {40, 1, 0, 0}, {0, 0, 0, 0}, {-1, 2, 0, 0}, {10, 3, 1, 3}};
    for (const Row& row : shared) {
        SCOPED_TRACE(row.offset);
        CNetLinkData::ResetShared(0);
        uint8_t before[40], after[40];
        CNetLinkData::ReadShared(before, 0);
        EXPECT_EQ(CNetLinkData::WriteShared(source, row.offset, row.length, 0), row.result);
        CNetLinkData::ReadShared(after, 0);
        // Counting differences works only because the source differs from what it overwrites: 1,
        // 2, 3 over the defaults 0, 1, 1 at offsets 10 to 12, and 1, 2 over zeros at 38 and 39.
        // Keep that in mind when adding rows.
        int changed = 0;
        for (int i = 0; i < 40; ++i) changed += before[i] != after[i];
        EXPECT_EQ(changed, row.written);
    }
    EXPECT_EQ(CNetLinkData::WriteShared(nullptr, 0, 1, 0), 0);
    // The same cut against the 20-byte input record. Only the result is checked here; the written
    // column is not used.
    const Row inputs[] = {{18, 5, 1, 2}, {20, 1, 0, 0}};
    for (const Row& row : inputs)
        EXPECT_EQ(CNetLinkData::WriteInputBytes(source, row.offset, row.length, 0), row.result);
    // The extra block is 16 bytes long, so offset 14 is the last but one and 16 is already
    // outside.
    EXPECT_EQ(CNetLinkData::WriteExtra(source, 14, 8), 1);
    EXPECT_EQ(CNetLinkData::WriteExtra(source, 16, 1), 0);
}

TEST_F(NetLinkDataTest, AloneTheExtraBlockTakesEffectInTheSameFrameAndPlayerOneFollowsPadOne) {
    const uint8_t extra[16] = {9, 8, 7};
    CNetLinkData::WriteExtra(extra, 0, 16);
    Port(1)->analog[1] = 128 * 3;  // three units right
    CNetLinkData::TakeInputs();
    uint8_t received[16];
    CNetLinkData::ReadExtra(received);
    EXPECT_EQ(std::memcmp(received, extra, 16), 0);
    SNetInput input;
    CNetLinkData::ReadInput(&input, 1);
    EXPECT_EQ(input.x, 640 + 30);
    EXPECT_EQ(input.y, 384);
}

// The frame hash two linked cabinets compare covers every byte of both
// input records and the extra block, and tells the two records apart.
TEST_F(NetLinkDataTest, TheFrameHashFollowsBothInputRecordsAndTheExtraBlock) {
    // Raw bytes instead of SNetInput let a change hit a byte by its offset, whichever field it
    // belongs to.
    struct Frame {
        uint8_t inputs[2][sizeof(SNetInput)] = {};
        uint8_t extra[NET_EXTRA_SIZE] = {};
    };
    // Alone the extra block is taken in the same frame; the records are
    // written after the sampling so they stand as given.
    auto hash = [](const Frame& f) {
        CNetLinkData::WriteExtra(f.extra, 0, NET_EXTRA_SIZE);
        CNetLinkData::TakeInputs();
        for (int32_t player = 0; player < 2; ++player) {
            SNetInput record;
            std::memcpy(&record, f.inputs[player], sizeof record);
            CNetLinkData::WriteInput(&record, player);
        }
        return NetFrameHash();
    };
    Frame base;
    // Player 0 gets 1 to 20 and player 1 gets 100 to 119. The records differ at every offset,
    // which the swap at the end depends on.
    for (size_t i = 0; i < sizeof(SNetInput); ++i) {
        base.inputs[0][i] = static_cast<uint8_t>(i + 1);
        base.inputs[1][i] = static_cast<uint8_t>(100 + i);
    }
    const uint32_t baseHash = hash(base);
    // Hashing the same frame again must repeat the value; otherwise the inequalities below would
    // prove nothing.
    EXPECT_EQ(hash(base), baseHash);

    struct Change {
        const char* name;
        int32_t player;  // -1: the extra block
        size_t offset;
    };
    const Change changes[] = {
        {"player 0 first byte", 0, 0}, {"player 0 last byte", 0, sizeof(SNetInput) - 1},
        {"player 1 first byte", 1, 0}, {"player 1 last byte", 1, sizeof(SNetInput) - 1},
        {"extra first byte", -1, 0},   {"extra last byte", -1, NET_EXTRA_SIZE - 1},
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(c.name);
        // Starting from a fresh copy of the base leaves exactly one byte different in each hash.
        Frame changed = base;
        uint8_t* byte = c.player < 0 ? &changed.extra[c.offset] : &changed.inputs[c.player][c.offset];
        *byte ^= 0x5a;
        EXPECT_NE(hash(changed), baseHash);
    }
    // The same 40 bytes in another order: a hash that merely summed them would not notice.
    Frame swapped = base;
    std::memcpy(swapped.inputs[0], base.inputs[1], sizeof(SNetInput));
    std::memcpy(swapped.inputs[1], base.inputs[0], sizeof(SNetInput));
    EXPECT_NE(hash(swapped), baseHash);
}

TEST_F(NetLinkDataTest, PadCursorClampsInclusivelyAndMovesFivePixelsAUnitIn43) {
    struct Row {
        int16_t stickX, stickY;  // channels 1 and 0
        int frames;
        int16_t x, y;
    };
    const Row rows[] = {
        {128, 0, 1, 650, 384},      // one unit right: 10 px on the wide layout
        {-128, 128, 1, 630, 374},   // left, and up (y falls)
        {32767, 0, 10, 1280, 384},  // held right: stays at the width itself
        {-32768, -32768, 10, 0, 768},
    };
    for (const Row& row : rows) {
        // The cursor accumulates from call to call, so without this a row would start where the
        // last one ended.
        CNetLinkData::ResetSamplers();
        Port(0)->analog[1] = row.stickX;
        Port(0)->analog[0] = row.stickY;
        SNetInput input{};
        for (int i = 0; i < row.frames; ++i) CNetLinkData::SamplePadInput(&input, 0);
        EXPECT_EQ(input.x, row.x) << row.stickX;
        EXPECT_EQ(input.y, row.y) << row.stickY;
    }
    Stop();
    Start(1, 640, 480);
    Port(0)->analog[1] = 128;
    SNetInput input{};
    CNetLinkData::SamplePadInput(&input, 0);
    // From (640, 384): 5 px right, then clamped to the 640-wide screen.
    EXPECT_EQ(input.x, 640);
    // Two units left are 10 px, and 640 - 10 gives 630. Had the cursor kept the unclamped 645, the
    // result would be 635.
    Port(0)->analog[1] = -128 * 2;
    CNetLinkData::SamplePadInput(&input, 0);
    EXPECT_EQ(input.x, 630);
}

TEST_F(NetLinkDataTest, PadButtonsFollowTheTable) {
    KoPadClient* pad = AppGetPad(1);
    ASSERT_NE(pad, nullptr);
    pad->pressed = 0x20 | 0x800 | 0x1000 | 0x2000 | 0x80;
    pad->current = 0x100 | 0x20 | 0x400 | 0x80;
    SNetInput input{};
    CNetLinkData::SampleInput(&input, 1);
    // Twelve bytes from onScreen to special2Held, offsets 4 to 15. Pressed and held fields come
    // from separate words: pedalRight is 1 while pedalRightHeld is 0, and the left pedal is the
    // other way round.
    const int8_t expected[12] = {1, 1, 1, 0, 1, 0, 0, 1, 1, 1, 1, 1};
    EXPECT_EQ(std::memcmp(&input.onScreen, expected, 12), 0);
}

TEST_F(NetLinkDataTest, GunSmoothingBlendsTheNewestWithTheThreeBefore) {
    struct Step {
        int16_t x;
        bool onScreen;
        int16_t smoothed;
    };
    // On screen after off: 33 copies, so the first value comes out exactly.
    const Step steps[] = {{100, true, 100},  {100, true, 100}, {100, true, 100}, {110, true, 103},
                          {500, false, 103}, {200, true, 200}, {230, true, 209}};
    for (const Step& step : steps) {
        int16_t x = step.x, y = step.x;
        CNetLinkData::SmoothGun(&x, &y, step.onScreen);
        EXPECT_EQ(x, step.smoothed) << step.x;
        EXPECT_EQ(y, step.smoothed);
    }
}

TEST_F(NetLinkDataTest, StillGunReadsItsOwnPositionEverywhere) {
    // Every position on both axes (y runs the other way), first after the gun
    // comes on screen and then held still.
    for (int16_t position = 0; position <= 2560; ++position) {
        const int16_t along[2] = {position, static_cast<int16_t>(2560 - position)};
        int16_t x = 0, y = 0;
        // An off-screen call between positions makes the next one refill the history, so the
        // previous position cannot bleed into it.
        CNetLinkData::SmoothGun(&x, &y, false);
        // The first frame tests the refill, the next two the blend of equal readings, where a
        // rounding loss would show as a value one too low.
        for (int frame = 0; frame < 3; ++frame) {
            x = along[0];
            y = along[1];
            CNetLinkData::SmoothGun(&x, &y, true);
            ASSERT_EQ(x, along[0]) << "frame " << frame;
            ASSERT_EQ(y, along[1]) << "frame " << frame;
        }
    }
}

// The gun through the board: calibration, screen-in bit, counters.
class NetLinkGunTest : public boardiotest::BoardIoFixture {
protected:
    // The board fixture comes up first and goes down last, since the gun readings pass through it.
    // No pad server is created here.
    void SetUp() override {
        BoardIoFixture::SetUp();
        AppInitScreen(0, nullptr, 7, 1280);
        StartGame();
        CBackupMgr::Create(1280, 768);
        CBackupMgr::Load();
        CNetLinkData::ResetSamplers();
        CNetLinkData::Create();
    }
    void TearDown() override {
        CNetLinkData::Destroy();
        CBackupMgr::Destroy();
        BoardIoFixture::TearDown();
    }
};

TEST_F(NetLinkGunTest, PlayerZeroFollowsTheCalibratedGun) {
    PlatformJvsNodeInputs inputs;
    inputs.gunX = 0x8000;  // the calibration's centre
    inputs.gunY = 0x8000;
    inputs.trigger = true;
    Board().SetInputs(0, inputs);
    Frame();
    Frame();
    CNetLinkData::TakeInputs();
    SNetInput input;
    CNetLinkData::ReadInput(&input, 0);
    EXPECT_EQ(input.onScreen, 1);
    // A gun that came on screen reads its own position: the centre.
    EXPECT_EQ(input.x, 640);
    EXPECT_EQ(input.y, 384);
    EXPECT_EQ(input.triggerHeld, 1);

    // A set screenIn gives onScreen 0. The gun position is changed at the same time, so an x still
    // at 640 proves the new reading was not used, while the trigger keeps being read.
    inputs.screenIn = true;  // the gun looks away: last smoothed position kept
    inputs.gunX = 0x1000;
    Board().SetInputs(0, inputs);
    Frame();
    Frame();
    CNetLinkData::TakeInputs();
    CNetLinkData::ReadInput(&input, 0);
    EXPECT_EQ(input.onScreen, 0);
    EXPECT_EQ(input.x, 640);
    EXPECT_EQ(input.triggerHeld, 1);
}

}  // namespace
