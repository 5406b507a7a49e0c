// The prologue and epilogue on the sample banks: the descriptions by
// character and screen mode, the one skip with START, the music, the end
// and the story frame of the 4:3 screen.
#include <gtest/gtest.h>

#include "game/screens/prologue.h"
#include "game/screens/screen_frame.h"
#include "media/snd_game_hooks.h"
#include "media/snd_manager.h"
#include "tests/game/screens/screens_fixture.h"
#include "tools/sample_screen_banks.h"

namespace {

// The timelines read their events from the loaded banks.
int BankEntryData(int32_t bank, int32_t entry, const void** data, uint32_t* size) {
    XgHandle* handle = CDataBank::GetEntry(bank, entry);
    const void* d = handle ? CBankData::GetData(handle) : nullptr;
    if (!d) return 0;
    *data = d;
    *size = CBankData::GetDataSize(handle);
    return 1;
}

class StoryScreensTest : public ScreensTest {
protected:
    void SetUp() override {
        ScreensTest::SetUp();
        m_OldHooks = SndGetGameHooks();
        m_Hooks.getBankEntryData = BankEntryData;
        SndSetGameHooks(&m_Hooks);
        for (int32_t id : {330, 332, 333, 335, 336, 170, 173, 176, 172}) WriteSampleBank(id);
        Shared(0)[9] = 0;
    }
    void TearDown() override {
        SndSetGameHooks(m_OldHooks);
        ScreenFrameDestroy();
        ScreensTest::TearDown();
    }
    static void Start(bool down) { CNetLinkData::Get()->input0.start = down ? 1 : 0; }
    // Frames until the prologue shows its parts; returns the build frame's
    // number counted from the first step.
    int UntilParts(Prologue::TRoot* p) {
        int frames = 0;
        int built = 0;
        while (p->GetState() != 4 && frames < 600) {
            Step();
            ++frames;
            if (!built && p->GetState() == 3) built = frames;
        }
        return built;
    }

    SndGameHooks m_Hooks{};
    const SndGameHooks* m_OldHooks = nullptr;
};

TEST_F(StoryScreensTest, ThePrologueSkipsOnceAfterTheGameFlowAllowsIt) {
    Prologue::TRoot* p = Prologue::TRoot::Create(m_Root);
    ASSERT_NE(p, nullptr);
    ASSERT_NE(p->GetInfo(), nullptr);
    EXPECT_EQ(p->GetInfo()->mainBank, 333);
    UntilParts(p);
    ASSERT_EQ(p->GetState(), 4);
    Step(10);
    const float before = p->GetPart(0).GetFrame();
    // START before the permission does nothing.
    Start(true);
    Step();
    EXPECT_FLOAT_EQ(p->GetPart(0).GetFrame(), before + 1.0f);
    EXPECT_EQ(p->IsSkipDone(), 0);
    // The first press afterwards jumps every part and the timeline to 600.
    EXPECT_EQ(p->RequestSkip(), 1);
    const float title = p->GetTitle().GetFrame();
    Step();
    for (int32_t i = 0; i < 5; ++i) EXPECT_FLOAT_EQ(p->GetPart(i).GetFrame(), 600.0f) << i;
    ASSERT_NE(p->GetTimeline(), nullptr);
    EXPECT_FLOAT_EQ(p->GetTimeline()->GetTime(), 600.0f);
    EXPECT_FLOAT_EQ(p->GetTitle().GetFrame(), title);  // the title stays
    EXPECT_EQ(p->IsSkipDone(), 1);
    // Once only: the parts go on.
    Step();
    EXPECT_FLOAT_EQ(p->GetPart(0).GetFrame(), 601.0f);
    Start(false);
}

TEST_F(StoryScreensTest, TheProloguesMusicStarts200FramesAfterItsBuildAndFadesAtFrame640) {
    Prologue::TRoot* p = Prologue::TRoot::Create(m_Root);
    // Count the frames from the build.
    int frames = 0;
    while (p->GetState() < 3 && frames < 100) {
        Step();
        ++frames;
    }
    ASSERT_EQ(p->GetState(), 3);
    EXPECT_EQ(Count(SCREEN_CALL_STOP_ALL, 0), 1);
    Step(200);
    EXPECT_EQ(Count(SCREEN_CALL_PLAY_BGM, 14), 0);
    Step();  // the time passes 200
    EXPECT_EQ(Count(SCREEN_CALL_PLAY_BGM, 14), 1);
    EXPECT_EQ(p->GetState(), 4);
    // Skipped to 600: the fade comes 40 frames later, once.
    p->RequestSkip();
    Start(true);
    Step();
    Start(false);
    Step(39);
    EXPECT_EQ(Count(SCREEN_CALL_BGM_FADE, 60), 0);
    Step();
    EXPECT_FLOAT_EQ(p->GetPart(0).GetFrame(), 640.0f);
    EXPECT_EQ(Count(SCREEN_CALL_BGM_FADE, 60), 1);
    Step(20);
    EXPECT_EQ(Count(SCREEN_CALL_BGM_FADE, 60), 1);
    EXPECT_EQ(Count(SCREEN_CALL_PLAY_BGM, 14), 1);
}

TEST_F(StoryScreensTest, AFinishedPrologueKeepsItsLastFramesUntilKilled) {
    Prologue::TRoot* p = Prologue::TRoot::Create(m_Root);
    UntilParts(p);
    p->RequestSkip();
    Start(true);
    Step();
    Start(false);
    // Part 0 plays 700 frames, the others 650: all finished 100 frames on,
    // reported the frame after.
    Step(kSamplePrologueFrames - 600);
    EXPECT_EQ(p->GetState(), 4);
    Step();
    EXPECT_EQ(p->GetState(), 5);
    EXPECT_NE(p->GetStatus() & GAME_TASK_FINISHED, 0u);
    Step(10);
    EXPECT_FLOAT_EQ(p->GetPart(0).GetFrame(), static_cast<float>(kSamplePrologueFrames));
    EXPECT_FALSE(p->IsKilled());
    // A press after the parts have passed the skip frame uses the skip up.
    p->Kill();
    Step();
    EXPECT_EQ(CDataBank::GetRefCount(330), 0);
    EXPECT_EQ(CDataBank::GetRefCount(333), 0);
}

TEST_F(StoryScreensTest, APressPastTheSkipFrameUsesTheSkipUpWithoutEffect) {
    Prologue::TRoot* p = Prologue::TRoot::Create(m_Root);
    UntilParts(p);
    p->RequestSkip();
    Step(605);
    const float at = p->GetPart(1).GetFrame();
    ASSERT_GT(at, 600.0f);
    Start(true);
    Step();
    EXPECT_EQ(p->IsSkipDone(), 1);
    EXPECT_FLOAT_EQ(p->GetPart(1).GetFrame(), at);  // the press frame advances nothing
    Step();
    EXPECT_FLOAT_EQ(p->GetPart(1).GetFrame(), at + 1.0f);
    Start(false);
}

TEST_F(StoryScreensTest, WithoutAFittingDescriptionTheScreensFinishAtOnce) {
    struct Case {
        int32_t chara;
        int32_t mode;
        bool link;
    };
    const Case cases[] = {{6, 7, true}, {0, 9, true}, {0, 3, true}, {0, 7, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.chara << " mode " << c.mode << " link " << c.link);
        if (!c.link) CNetLinkData::Destroy();
        if (c.link) Shared(0)[9] = static_cast<uint8_t>(c.chara);
        AppSetScreenMode(c.mode);
        Prologue::TRoot* p = Prologue::TRoot::Create(m_Root);
        EXPECT_EQ(p->GetState(), 5);
        EXPECT_NE(p->GetStatus() & GAME_TASK_FINISHED, 0u);
        EXPECT_EQ(p->GetInfo(), nullptr);
        TEpilogue* e = TEpilogue::Create(m_Root);
        Step();
        EXPECT_EQ(e->GetState(), 4);
        EXPECT_NE(e->GetStatus() & GAME_TASK_FINISHED, 0u);
        Step(3);
        EXPECT_EQ(p->GetState(), 5);
        for (int32_t id = 0; id < 500; ++id) ASSERT_EQ(CDataBank::GetRefCount(id), 0) << id;
        p->Kill();
        e->Kill();
        Step();
        AppSetScreenMode(7);
        if (!c.link) CNetLinkData::Create();
    }
}

TEST_F(StoryScreensTest, OnThe4To3ScreenTheStoryFrameOpensAtOnceAndStartsClosingWithTheScreen) {
    ASSERT_NO_FATAL_FAILURE(LoadBanks({SCREEN_FRAME_BANK}));
    ScreenFrameCreate();
    ScreenFrameLoad();
    AppSetScreenMode(1);
    Prologue::TRoot* p = Prologue::TRoot::Create(m_Root);
    ASSERT_NE(p->GetInfo(), nullptr);
    EXPECT_EQ(p->GetInfo()->mainBank, 335);  // the "_VGA" bank
    EXPECT_EQ(p->GetInfo()->titleBank, 332);
    Step();
    EXPECT_EQ(ScreenFrameGet()->GetState(), SCREEN_FRAME_SHOWN);
    EXPECT_EQ(ScreenFrameGet()->GetLook(), 2);
    p->Kill();
    Step();
    EXPECT_EQ(ScreenFrameGet()->GetState(), SCREEN_FRAME_CLOSING);  // animated
    EXPECT_EQ(ScreenFrameGet()->GetAnim().GetAnimation(), 13);
}

TEST_F(StoryScreensTest, TheEpilogueSkipsOnTheFirstPressToItsCharactersFrame) {
    struct Case {
        int32_t chara;
        int32_t bank, bgm;
        float skip;
    };
    const Case cases[] = {{0, 170, 5, 1780.0f}, {1, 173, 4, 2970.0f}, {2, 176, 6, 1695.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chara);
        Events().clear();
        Shared(0)[9] = static_cast<uint8_t>(c.chara);
        TEpilogue* e = TEpilogue::Create(m_Root);
        int frames = 0;
        while (e->GetState() != 3 && frames++ < 100) Step();
        ASSERT_EQ(e->GetState(), 3);
        EXPECT_EQ(e->GetInfo()->bank, c.bank);
        EXPECT_EQ(ValuesOf(SCREEN_CALL_PLAY_BGM), std::vector<uint32_t>{static_cast<uint32_t>(c.bgm)});
        Step(5);
        // No permission needed; once only.
        Start(true);
        Step();
        EXPECT_FLOAT_EQ(e->GetPart(0).GetFrame(), c.skip);
        EXPECT_FLOAT_EQ(e->GetPart(1).GetFrame(), c.skip);
        EXPECT_FLOAT_EQ(e->GetTimeline()->GetTime(), c.skip);
        Step();
        EXPECT_FLOAT_EQ(e->GetPart(0).GetFrame(), c.skip + 1.0f);
        Start(false);
        // Part 0 plays 3000 frames, part 1 ten fewer.
        Step(kSampleEpilogueFrames - static_cast<int>(c.skip) - 1);
        EXPECT_EQ(e->GetState(), 3);
        Step();
        EXPECT_EQ(e->GetState(), 4);
        EXPECT_NE(e->GetStatus() & GAME_TASK_FINISHED, 0u);
        e->Kill();
        Step();
        EXPECT_EQ(CDataBank::GetRefCount(c.bank), 0);
    }
}

// A bank of the prologue or epilogue cut in half: it is refused, and the
// screen ends unseen at once instead of waiting for it, so that the story
// goes on; its banks are let go with it.
TEST_F(StoryScreensTest, ARefusedBankEndsTheScreenUnseen) {
    struct Case {
        const char* what;
        int32_t bank;  // the bank cut (character 0, the wide screen)
        bool prologue;
    };
    const Case cases[] = {{"prologue title", 330, true}, {"prologue main", 333, true}, {"epilogue", 170, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteSampleBankCutInHalf(c.bank);
        Events().clear();
        ApTask* screen = c.prologue ? static_cast<ApTask*>(Prologue::TRoot::Create(m_Root)) : TEpilogue::Create(m_Root);
        ASSERT_NE(screen, nullptr);
        for (int i = 0; i < 20 && !(screen->GetStatus() & GAME_TASK_FINISHED); ++i) Step();
        EXPECT_NE(screen->GetStatus() & GAME_TASK_FINISHED, 0u);
        EXPECT_TRUE(CDataBank::IsRefused(c.bank));
        EXPECT_TRUE(ValuesOf(SCREEN_CALL_PLAY_BGM).empty());
        screen->Kill();
        // The loads and frees still queued run out before the next case.
        for (int i = 0; i < 20 && (i == 0 || CJobQue::GetJobCount() != 0 || CJobQue::GetCurrent()); ++i) Step();
        for (int32_t id = 0; id < 500; ++id) ASSERT_EQ(CDataBank::GetRefCount(id), 0) << id;
        WriteSampleBank(c.bank);
    }
}

TEST(StoryScreenTables, DescriptionsByCharacterAndScreenMode) {
    const int32_t wideMain[6] = {333, 336, 339, 342, 345, 348};
    const int32_t vgaMain[6] = {335, 338, 341, 344, 347, 350};
    const int32_t epWide[6] = {170, 173, 176, 179, 182, 185};
    const int32_t epBgm[6] = {5, 4, 6, 4, 5, 6};
    const float epSkip[6] = {1780, 2970, 1695, 2660, 2535, 2050};
    for (int32_t c = 0; c < 6; ++c) {
        EXPECT_EQ(Prologue::FindInfo(c, 7)->mainBank, wideMain[c]);
        EXPECT_EQ(Prologue::FindInfo(c, 1)->mainBank, vgaMain[c]);
        EXPECT_EQ(Prologue::FindInfo(c, 7)->titleBank, 330);
        EXPECT_EQ(Prologue::FindInfo(c, 1)->titleBank, 332);
        EXPECT_FLOAT_EQ(Prologue::FindInfo(c, 7)->skipFrame, 600.0f);
        EXPECT_EQ(TEpilogue::FindInfo(c, 7)->bank, epWide[c]);
        EXPECT_EQ(TEpilogue::FindInfo(c, 1)->bank, epWide[c] + 2);
        EXPECT_EQ(TEpilogue::FindInfo(c, 7)->bgm, epBgm[c]);
        EXPECT_FLOAT_EQ(TEpilogue::FindInfo(c, 1)->skipFrame, epSkip[c]);
    }
    EXPECT_EQ(Prologue::FindInfo(-1, 7), nullptr);
    EXPECT_EQ(Prologue::FindInfo(6, 7), nullptr);
    EXPECT_EQ(Prologue::FindInfo(0, 9), nullptr);
    EXPECT_EQ(TEpilogue::FindInfo(0, 2), nullptr);
    const Prologue::SInfo* p = Prologue::FindInfo(0, 7);
    EXPECT_EQ(p->partCount, 5);
    EXPECT_EQ(p->priority[4], 6000);
}

}  // namespace
