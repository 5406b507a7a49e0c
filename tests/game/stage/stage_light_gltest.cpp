// Stage lighting under the test's own Xvfb: a fighter of the sample banks
// drawn with the light set its team binds through ApplyStageLighting reads
// back in the colour of the record's lights.
#include <bit>
#include <vector>

#include <gtest/gtest.h>

#include "framework/ko_chunk.h"
#include "game/fighter/zp.h"
#include "game/render/light_mgr.h"
#include "game/stage/play_root_query.h"
#include "game/stage/stage_light.h"
#include "graphics/xg_env.h"
#include "tests/game/fighter/fighter_gl_fixture.h"

namespace {

class SampleZp : public CZp {
public:
    using CZp::CZp;
};

// A light record of mode 0 whose every set has the ambient and light 1
// (from the viewer, along -z) given; other slots off.
std::vector<uint8_t> Record(const float ambient[3], const float light[3]) {
    std::vector<uint8_t> r(STAGE_LIGHT_RECORD_BYTES, 0);
    auto put = [&r](int32_t word, float v) { KoChunkStore32(&r[4 * word], std::bit_cast<uint32_t>(v)); };
    for (int32_t s = 0; s < STAGE_LIGHT_RECORD_SETS; ++s) {
        const int32_t a = StageLightWord(s, 0), l = StageLightWord(s, 1);
        KoChunkStore32(&r[4 * a], 1);
        KoChunkStore32(&r[4 * l], 1);
        for (int32_t i = 0; i < 3; ++i) {
            put(a + 1 + i, ambient[i]);
            put(l + 1 + i, light[i]);
        }
        put(l + 4, 0.0f);
        put(l + 5, 0.0f);
        put(l + 6, -1.0f);
    }
    return r;
}

class StageLightGLTest : public FighterGLTest {
protected:
    void SetUp() override {
        FighterGLTest::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_EQ(CLightMgr::Create(), 1);
        m_Light = CStageLight::Create(new ApTask(m_System));
        ASSERT_NE(m_Light, nullptr);
        PlayRootSetStageLight(m_Light);
        const SZpParticipant p{0, 0, 0, 0, 1, 0, 0};
        CZp* zp = GameTaskCreate<SampleZp>(CCharaMgr::GetRootTask(), p, SampleFighterDesc(), nullptr);
        ASSERT_NE(zp, nullptr);
        const xgVec3 at{0.0f, 0.0f, 0.0f, 1.0f};
        zp->SetPosition(&at);
        zp->SetGrounded(1);
    }
    void TearDown() override {
        PlayRootSetStageLight(nullptr);
        FighterGLTest::TearDown();
        CLightMgr::Destroy();
    }
    // The body's pixel at the screen centre after a few frames.
    std::vector<int> Body() {
        for (int i = 0; i < 3; ++i) {
            ClearWindow(0.0f, 0.0f, 0.0f);
            CRenderLayerMgr::Clear(-1);
            m_Stepper.Step();
            CRenderLayerMgr::Render(-1);
            xgEnvResetAll();
        }
        return Pixel(kWidth / 2, kHeight / 2 + 8);
    }
    CStageLight* m_Light = nullptr;
};

TEST_F(StageLightGLTest, TheBodyTakesTheRecordsLightColour) {
    const float none[3] = {0, 0, 0}, dim[3] = {0.1f, 0.1f, 0.1f};
    const float white[3] = {1, 1, 1}, red[3] = {1, 0, 0}, green[3] = {0, 1, 0};
    m_Light->ApplyRecord(Record(dim, white).data());
    const std::vector<int> lit = Body();
    ASSERT_GT(lit[0] + lit[1] + lit[2], 0) << "the fighter stands at the centre";
    EXPECT_NEAR(lit[0], lit[1], 8);
    EXPECT_NEAR(lit[1], lit[2], 8);
    m_Light->ApplyRecord(Record(none, red).data());
    const std::vector<int> reddish = Body();
    EXPECT_GT(reddish[0], reddish[1] + 20);
    EXPECT_GT(reddish[0], reddish[2] + 20);
    m_Light->ApplyRecord(Record(none, green).data());
    const std::vector<int> greenish = Body();
    EXPECT_GT(greenish[1], greenish[0] + 20);
    // A flash of set 0 (the fighter's team set) brightens the body for its two frames.
    m_Light->ApplyRecord(Record(dim, dim).data());
    const std::vector<int> before = Body();
    const float along[3] = {0.0f, 0.0f, -1.0f};
    CStageLight::Flash(1, 0, along);
    ClearWindow(0.0f, 0.0f, 0.0f);
    CRenderLayerMgr::Clear(-1);
    m_Stepper.Step();
    CRenderLayerMgr::Render(-1);
    xgEnvResetAll();
    const std::vector<int> flashed = Pixel(kWidth / 2, kHeight / 2 + 8);
    EXPECT_GT(flashed[0], before[0] + 20);
    EXPECT_NEAR(Body()[0], before[0], 8);  // restored
}

}  // namespace
