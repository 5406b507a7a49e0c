// The stage music through the sound manager: the choice from the shared
// game record, no restart of the music already playing, volume 0.8.
#include "game/net/net_link_data.h"
#include "game/state/game_state.h"
#include "game/state/play_scene.h"
#include "media/ar_adx.h"
#include "platform/adx_stream.h"
#include "tests/media/snd_fixture.h"

namespace {

class StageBgmTest : public SndTest {
protected:
    void SetUp() override {
        SndTest::SetUp();
        ASSERT_EQ(CNetLinkData::Create(), 1);
        PlayScene::Create();
    }
    void TearDown() override {
        PlayScene::Destroy();
        CNetLinkData::Destroy();
        SndTest::TearDown();
    }
    static int32_t Current() {
        int32_t bgm = -1;
        return SndGetCurrentBgm(&bgm) ? bgm : -1;
    }
};

TEST_F(StageBgmTest, StageMusicStartsOnceAtEightTenths) {
    GameState::SetByte(SHARED_PLAY_KIND, 1);
    GameState::SetByte(SHARED_AREA, 3);
    EXPECT_TRUE(GameState::PlayStageBgm());
    EXPECT_EQ(Current(), 26);
    SndUpdate();
    ServiceRound();
    EXPECT_NE(ArAdxGetStatus(0), ADXSTREAM_STATUS_STOP);
    const int32_t atEightTenths = ArAdxGetOutVol(0);
    SndSetBgmVolume(1.0f);
    SndUpdate();
    EXPECT_NE(ArAdxGetOutVol(0), atEightTenths);
    SndSetBgmVolume(0.8f);
    SndUpdate();
    EXPECT_EQ(ArAdxGetOutVol(0), atEightTenths);
    // The same choice again leaves the music running, at 0.8 again.
    SndSetBgmVolume(1.0f);
    EXPECT_FALSE(GameState::PlayStageBgm());
    EXPECT_EQ(Current(), 26);
    SndUpdate();
    EXPECT_EQ(ArAdxGetOutVol(0), atEightTenths);

    // Story: the scene kind picks the music (kind 10, the final boss).
    GameState::SetByte(SHARED_PLAY_KIND, 0);
    PlayScene::Start(21);
    EXPECT_TRUE(GameState::PlayStageBgm());
    EXPECT_EQ(Current(), 9);
    // An area without stage music keeps what plays.
    GameState::SetByte(SHARED_PLAY_KIND, 1);
    GameState::SetByte(SHARED_AREA, 10);
    EXPECT_FALSE(GameState::PlayStageBgm());
    EXPECT_EQ(Current(), 9);
}

}  // namespace
