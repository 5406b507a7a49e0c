// The sound manager: effect ids and numbers, the repeat guard, voice limit,
// players and their release delay, volume presets, switches and cue sheets;
// music and voices; the sound-event timeline.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "game/app_frame_timer.h"
#include "media/ar_adx.h"
#include "media/snd_game_hooks.h"
#include "platform/adx_stream.h"
#include "tests/media/snd_fixture.h"

namespace {

using testing::HasSubstr;

// Drives the sound manager through its public calls and judges the result mostly by the number of
// sounding voices, by player volumes and by the status of the two streams, 0 for music and 1 for
// voices. Time moves only where a test moves it: Now() feeds the repeat guard, SndUpdate() runs
// expiry, release delays and fades, and ServiceRound() lets the streams act on a request. Counts
// carry on within a test, so each expectation depends on the calls before it. An effect id has its
// top bit set, the slot above the low 16 bits and the cue number in them: 0x2786 is 10118 in slot
// 0.
constexpr uint32_t kCoinInserted = 0x80002786u;

TEST_F(SndTest, EffectIdsAndNumbersReachTheirCues) {
    SndPlaySeByNumber(12345);  // hundreds 123: no slot
    EXPECT_EQ(Voices(), 0);
    SndPlaySeByNumber(10118);
    EXPECT_EQ(Voices(), 1);
    // The same cue by id is inside the repeat guard now.
    SndPlaySe(kCoinInserted);
    EXPECT_EQ(Voices(), 1);
    struct Case {
        uint32_t id;
        int32_t voices;
    } ignored[] = {{0x00002786u, 0}, {0x80142786u, 0}, {0x80012786u, 0}, {0x80000005u, 0}};
    for (const Case& c : ignored) {
        // An explicit player is used because the repeat guard would also swallow a request, and
        // the count could then not show that the id itself was refused.
        SndPlaySeOnPlayer(SndGetSystemPlayer(), c.id);  // not SE, slot 20, slot not loaded, cue missing
        EXPECT_EQ(Voices(), 1) << std::hex << c.id;
    }
    // The hundreds of the number choose the slot: 10199 gives 101 and slot 0, 30799 gives 307 and
    // slot 9, 21099 gives 210 and slot 19. The first hundred past a range, 308, has no slot and
    // gives -1.
    EXPECT_EQ(SndGetSheetByNumber(10199), 0);
    EXPECT_EQ(SndGetSheetByNumber(11050), 1);
    EXPECT_EQ(SndGetSheetByNumber(30000), 2);
    EXPECT_EQ(SndGetSheetByNumber(30799), 9);
    EXPECT_EQ(SndGetSheetByNumber(20100), 10);
    EXPECT_EQ(SndGetSheetByNumber(21099), 19);
    EXPECT_EQ(SndGetSheetByNumber(30800), -1);
    EXPECT_EQ(SndGetSheetByBankType(444), -1);
    EXPECT_EQ(SndGetSheetByBankType(449), 11);
}

TEST_F(SndTest, RepeatGuardHoldsForItsWindowExplicitHandlesNever) {
    SndPlaySe(kCoinInserted);
    SndPlaySe(kCoinInserted);
    EXPECT_EQ(Voices(), 1);
    // Explicit handles skip the guard and do not feed it.
    SndPlaySystemSe(0x80002787u);
    SndPlaySystemSe(0x80002787u);
    SndPlaySeOnPlayer(SndGetGamePlayer(), kCoinInserted);
    EXPECT_EQ(Voices(), 4);
    // Cue 10119 already sounds twice on the system player, yet this first guarded request for it
    // plays, which shows that those two left no guard entry.
    SndPlaySe(0x80002787u);
    EXPECT_EQ(Voices(), 5);

    // The limit itself still belongs to the guard: at exactly SND_REPEAT_GUARD_USEC the update
    // keeps the entry, and it goes only once one more microsecond has passed.
    Now() += SND_REPEAT_GUARD_USEC;
    SndUpdate();
    SndPlaySe(kCoinInserted);
    EXPECT_EQ(Voices(), 5);
    Now() += 1;
    SndPlaySe(kCoinInserted);
    EXPECT_EQ(Voices(), 5);  // expiry happens in the update
    SndUpdate();
    SndPlaySe(kCoinInserted);
    EXPECT_EQ(Voices(), 6);
}

TEST_F(SndTest, SixtyFourVoicesBlockEveryRequest) {
    // The same four cues, 10100 to 10103, come round sixteen times, which works only because an
    // explicit handle skips the guard.
    for (int i = 0; i < SND_MAX_VOICES; ++i) SndPlaySeOnPlayer(SndGetSystemPlayer(), 0x80002774u + (i % 4));
    EXPECT_EQ(Voices(), 64);
    SndPlaySystemSe(kCoinInserted);
    SndPlaySe(0x80002787u);
    EXPECT_EQ(Voices(), 64);
    SndStopAll();  // the system player keeps its cues
    EXPECT_EQ(Voices(), 64);
}

TEST_F(SndTest, PlayersRunOutAndComeBackSixtyUpdatesAfterARelease) {
    EXPECT_EQ(SndGetSystemPlayer(), 0);
    EXPECT_EQ(SndGetGamePlayer(), 1);
    // The counter only sets how many players are made, SND_MAX_PLAYERS less the two default ones.
    // Handles are checked for range alone, so the order in which they are given out is left open.
    for (int32_t expected = 2; expected < SND_MAX_PLAYERS; ++expected) {
        const int32_t handle = SndCreatePlayer(5);
        EXPECT_TRUE(handle >= 2 && handle < SND_MAX_PLAYERS) << handle;
        EXPECT_EQ(SndIsValidPlayer(handle), 1);
    }
    EXPECT_EQ(SndCreatePlayer(5), SND_PLAYER_NONE);
    SndPlaySeOnPlayer(7, kCoinInserted);
    EXPECT_EQ(Voices(), 1);
    EXPECT_EQ(SndReleasePlayer(7), 1);
    EXPECT_EQ(Voices(), 0);
    EXPECT_EQ(SndReleasePlayer(7), 0);
    // A released handle is not free at once: every other handle is taken, so creation keeps
    // failing until the update number SND_RELEASE_DELAY, and then 7 is the only one it can return.
    for (int i = 0; i < SND_RELEASE_DELAY - 1; ++i) {
        SndUpdate();
        ASSERT_EQ(SndCreatePlayer(5), SND_PLAYER_NONE) << i;
    }
    SndUpdate();
    EXPECT_EQ(SndCreatePlayer(3), 7);

    // The default players stay: the game player's cues stop, the system
    // player is left alone.
    SndPlaySeOnPlayer(SndGetGamePlayer(), kCoinInserted);
    SndPlaySystemSe(kCoinInserted);
    // The 0 means that the player was not given up, although its cue did stop: of the two voices
    // just started only the system player's is left.
    EXPECT_EQ(SndReleasePlayer(SndGetGamePlayer()), 0);
    EXPECT_EQ(SndReleasePlayer(SndGetSystemPlayer()), 0);
    EXPECT_EQ(Voices(), 1);
    EXPECT_EQ(SndIsValidPlayer(SndGetGamePlayer()), 1);
    EXPECT_EQ(SndReleasePlayer(SND_PLAYER_NONE), 0);
    EXPECT_EQ(SndIsValidPlayer(SND_PLAYER_NONE), 0);
    // Handle 7 was made again with kind 3, so it outlives the release of kind 5, while handle 2
    // reports kind 0 from then on.
    SndReleasePlayersOfKind(5);
    EXPECT_EQ(SndGetPlayerKind(2), 0);
    EXPECT_EQ(SndGetPlayerKind(7), 3);
}

TEST_F(SndTest, LevelFourSilencesGameEffectsButNotTheSystemPlayer) {
    const int32_t extra = SndCreatePlayer(4);
    struct Case {
        int32_t level;
        float game;
    } cases[] = {{0, 0.97f * 1.0f}, {1, 0.7275f}, {2, 0.485f}, {3, 0.2425f}, {4, 0.0f}, {7, 0.0f}};
    // The level scales the base gain of 0.97, so level 1 gives 0.97 x 0.75 = 0.7275. Level 7 lies
    // past the presets and is as silent as level 4.
    for (const Case& c : cases) {
        SndSetVolumeLevel(c.level);
        SndUpdate();
        EXPECT_FLOAT_EQ(SndGetPlayerVolume(SndGetGamePlayer()), c.game) << c.level;
        EXPECT_FLOAT_EQ(SndGetPlayerVolume(extra), c.game) << c.level;
        EXPECT_FLOAT_EQ(SndGetPlayerVolume(SndGetSystemPlayer()), 0.97f) << c.level;
    }
    SndSetVolumeLevel(0);
    SndSetSeVolume(0.5f);
    SndUpdate();
    // A volume that was set brings in a second factor of 0.97, which the untouched default does
    // not have: 0.97 x 0.5 x 0.97 = 0.47045.
    EXPECT_FLOAT_EQ(SndGetPlayerVolume(extra), 0.97f * 0.5f * 0.97f);
}

TEST_F(SndTest, DisablingEffectsStopsGamePlayersAndRefusesNewCues) {
    const int32_t extra = SndCreatePlayer(5);
    SndPlaySeOnPlayer(extra, kCoinInserted);
    SndPlaySe(kCoinInserted);
    SndPlaySystemSe(kCoinInserted);
    EXPECT_EQ(Voices(), 3);
    // The switch treats the system player in two ways: its running cue goes on, so one of three
    // voices is left, but a new cue is refused there too until effects are enabled again.
    SndEnableSe(0);
    EXPECT_EQ(Voices(), 1);
    SndPlaySystemSe(0x80002787u);
    EXPECT_EQ(Voices(), 1);
    SndEnableSe(1);
    SndPlaySystemSe(0x80002787u);
    EXPECT_EQ(Voices(), 2);
    SndStopPlayer(SndGetSystemPlayer());  // refused for the system player
    EXPECT_EQ(Voices(), 2);
}

TEST_F(SndTest, CueSheetsLoadOncePerSlotAndBadOnesAreRefused) {
    // A second sheet for a loaded slot changes nothing: its tones would differ.
    const std::vector<uint8_t> other = CommonSheet(3000.0);
    EXPECT_EQ(SndLoadCueSheet(437, other.data(), static_cast<uint32_t>(other.size())), -1);
    std::vector<uint8_t> bad = other;
    bad[20] = 0xFF;
    EXPECT_EQ(SndLoadCueSheet(443, bad.data(), static_cast<uint32_t>(bad.size())), -1);
    EXPECT_THAT(TakePrinted(), HasSubstr("[Snd] Cue sheet of bank 443 refused"));
    EXPECT_EQ(SndIsSheetLoaded(1), 0);
    EXPECT_EQ(SndLoadCueSheet(500, other.data(), static_cast<uint32_t>(other.size())), -1);

    // A sheet loaded later reaches players made before it.
    const int32_t extra = SndCreatePlayer(5);
    std::vector<ToolCue> cues(1);
    cues[0].cueId = 30000;
    ASSERT_TRUE(ToolWriteAdx(ToolMakeTone(500, 0.5, 48000, 1, 48000), 1, 48000, &cues[0].adx));
    std::vector<uint8_t> souko;
    ASSERT_TRUE(ToolBuildCueSheet(cues, &souko));
    // The result is -1 here as well, although this sheet does load, so it cannot tell success from
    // refusal. The voice started from slot 2 below is the proof.
    EXPECT_EQ(SndLoadCueSheet(446, souko.data(), static_cast<uint32_t>(souko.size())), -1);
    SndPlaySeOnPlayer(extra, 0x80020000u | 30000u);
    EXPECT_EQ(Voices(), 1);
    // Unloading also ends the voice that is playing from the sheet; the tone lasts a full second
    // and would otherwise still count.
    SndUnloadCueSheet(446);
    EXPECT_EQ(Voices(), 0);
    EXPECT_EQ(SndIsSheetLoaded(2), 0);
}

TEST_F(SndTest, SoundThreadRunsAndIsJoinedAtDestroy) {
    EXPECT_EQ(SndIsThreadRunning(), 1);
    SndDestroy();
    EXPECT_EQ(SndIsThreadRunning(), 0);
    EXPECT_EQ(SndIsStarted(), 0);
    EXPECT_EQ(SndCreatePlayer(5), SND_PLAYER_NONE);
    // After the destroy, requests and updates must return quietly, without a thread or players to
    // work on.
    SndPlaySe(kCoinInserted);
    int32_t count = 7;
    EXPECT_EQ(SndCountVoices(&count), 0);
    SndUpdate();
}

TEST_F(SndTest, VoiceNumbersPlayTheirFiles) {
    int32_t file = -1;
    ASSERT_EQ(SndFindVoice(100001, &file), 1);
    EXPECT_EQ(file, 0);
    EXPECT_EQ(SndFindVoice(100000, &file), 0);
    EXPECT_EQ(SndFindVoice(99999999, &file), 0);
    // Every row is found where it is.
    for (int32_t row = 0; row < SndVoiceTableSize(); ++row) {
        int32_t number = 0, id = 0, found = -1;
        SndVoiceTableRow(row, &number, &id);
        ASSERT_EQ(SndFindVoice(number, &found), 1) << number;
        ASSERT_EQ(found, id) << number;
    }
    EXPECT_EQ(SndGetVoiceArchive(), 1);

    for (int32_t number : {100001, 100004}) {
        SndPlayVoiceByNumber(number);
        ServiceUntilIdle(1, 500);
        EXPECT_EQ(ArAdxGetStatus(1), ADXSTREAM_STATUS_PLAYEND) << number;
        int32_t expected = 0;
        SndFindVoice(number, &expected);
        // The length tells which file was played: file 0 has 64 samples, and each later file has
        // 32 more.
        EXPECT_EQ(AdxStreamGetQueuedSamples(*ArGetAdxHandle(1)->holder), 64 + 32 * expected) << number;
    }
    SndEnableVoice(0);
    SndPlayVoiceByNumber(100001);
    ServiceRound();
    EXPECT_EQ(ArAdxGetStatus(1), ADXSTREAM_STATUS_STOP);
}

TEST_F(SndTest, BgmSwitchesAndTheCurrentMusic) {
    int32_t current = -1;
    EXPECT_EQ(SndGetCurrentBgm(&current), 0);
    SndEnableBgm(0);
    // A request made while music is off is remembered but not started; enabling music then starts
    // it.
    SndPlayBgm(3);
    ServiceRound();
    EXPECT_EQ(ArAdxGetStatus(0), ADXSTREAM_STATUS_STOP);
    ASSERT_EQ(SndGetCurrentBgm(&current), 1);
    EXPECT_EQ(current, 3);
    SndEnableBgm(1);
    ServiceRound();
    EXPECT_NE(ArAdxGetStatus(0), ADXSTREAM_STATUS_STOP);

    SndStopAll();
    ServiceRound();
    EXPECT_EQ(ArAdxGetStatus(0), ADXSTREAM_STATUS_STOP);
    EXPECT_EQ(SndGetCurrentBgm(&current), 0);
    // Stopping everything also forgot the current music, so this time there is nothing to start.
    SndEnableBgm(1);
    ServiceRound();
    EXPECT_EQ(ArAdxGetStatus(0), ADXSTREAM_STATUS_STOP);
}

TEST_F(SndTest, BgmFadeFollowsTheVolumeScale) {
    // Volumes are compared in the stream's own units, where the scale lands.
    const auto out = [](float volume) { return ArAdxVolumeToOut(volume, 0, -960); };
    // With a fixed delta of one frame each SndUpdate() moves the fade by exactly one frame,
    // whatever the real time between calls.
    AppSetFixedFrameDelta(1.0f);
    AppEnableFixedFrameDelta();
    SndPlayBgm(0);
    SndUpdate();
    EXPECT_EQ(ArAdxGetOutVol(0), out(0.97f));
    SndFadeOutBgm(0.0f);  // ignored
    SndUpdate();
    EXPECT_EQ(ArAdxGetOutVol(0), out(0.97f));
    SndFadeOutBgm(60.0f);
    float user = 1.0f;
    for (int frame = 1; frame <= 60; ++frame) {
        SndUpdate();
        // Frame 30 expects 0.97 x 30 / 60 = 0.485. From frame 31 the new user volume counts as
        // well: 0.97 x 0.485 x 29 / 60, about 0.227. One unit of tolerance covers rounding.
        EXPECT_NEAR(ArAdxGetOutVol(0), out(0.97f * user * (60 - frame) / 60), 1) << frame;
        if (frame == 30) {
            // A new user volume scales the rest of the fade.
            SndSetBgmVolume(0.5f);
            user = 0.5f * 0.97f;
        }
    }
    EXPECT_EQ(ArAdxGetOutVol(0), -960);
    SndUpdate();
    EXPECT_EQ(ArAdxGetOutVol(0), -960);  // stays silent, still running
    ServiceRound();
    EXPECT_NE(ArAdxGetStatus(0), ADXSTREAM_STATUS_STOP);
    // Setting a volume after the fade has ended makes the music audible again, at 0.97 x 0.97.
    SndSetBgmVolume(1.0f);
    SndUpdate();
    EXPECT_EQ(ArAdxGetOutVol(0), out(0.97f * 0.97f));
    AppDisableFixedFrameDelta();
}

TEST_F(SndTest, TimelinePlaysEachEventInItsStepOnce) {
    const std::vector<uint8_t> data = ToolBuildTimeline({{2.0f, 0, 10118}, {5.0f, 7, 10119}, {0.5f, 1, 100001}});
    CSeTimeline timeline(data.data(), static_cast<uint32_t>(data.size()));
    // A step covers its start but not its end: the event at 2.0 plays in step 3, from 2 to 3, and
    // not in step 2. The other two add no effect voice, and the one at 0.5 stands last, so events
    // need not be sorted by time.
    const int32_t expected[] = {0, 0, 1, 1, 1, 1};
    for (int step = 0; step < 6; ++step) {
        ASSERT_EQ(timeline.Update(1.0f), 1);
        EXPECT_EQ(Voices(), expected[step]) << "step " << step + 1;
    }
    EXPECT_FLOAT_EQ(timeline.GetTime(), 6.0f);
    EXPECT_EQ(timeline.SetTime(2.0f), 1);
    timeline.Update(-1.0f);  // plays nothing, moves back
    EXPECT_EQ(Voices(), 1);
    EXPECT_FLOAT_EQ(timeline.GetTime(), 1.0f);

    // A count beyond the entry reads only the events that are there.
    const std::vector<uint8_t> lying = ToolBuildTimeline({{0.0f, 0, 10100}}, 100000);
    CSeTimeline bounded(lying.data(), static_cast<uint32_t>(lying.size()));
    EXPECT_EQ(bounded.GetEventCount(), 1);
    bounded.Update(1.0f);
    EXPECT_EQ(Voices(), 2);
    CSeTimeline empty;
    EXPECT_EQ(empty.Update(1.0f), 0);
    EXPECT_EQ(empty.SetTime(1.0f), 0);
}

TEST_F(SndTest, BindingToABankThatIsNotLoadedEmptiesAndRewinds) {
    const std::vector<uint8_t> data = ToolBuildTimeline({{0.5f, 0, 10118}});
    CSeTimeline timeline(data.data(), static_cast<uint32_t>(data.size()));
    // A quarter step moves the time off zero without reaching the event at 0.5, so the rewind can
    // be seen and no cue has played yet.
    ASSERT_EQ(timeline.Update(0.25f), 1);
    timeline.Bind(300, 1);  // the game's banks are installed, bank 300 is not loaded
    EXPECT_FLOAT_EQ(timeline.GetTime(), 0.0f);
    EXPECT_EQ(timeline.GetEventCount(), 0);
    // A full step would have passed the event at 0.5 had the old data been kept.
    EXPECT_EQ(timeline.Update(1.0f), 0);
    EXPECT_EQ(Voices(), 0);
    // Without the game's hooks the sound layer has no banks: the same.
    SndSetGameHooks(nullptr);
    CSeTimeline alone(data.data(), static_cast<uint32_t>(data.size()));
    alone.Bind(300, 1);
    EXPECT_EQ(alone.Update(1.0f), 0);
    EXPECT_EQ(Voices(), 0);
}

}  // namespace
