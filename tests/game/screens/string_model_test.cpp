// The speech-line models (facing angles, load and draw children, a killed
// owner) and the screen-copy transition's frames on the sample banks.
#include <cmath>

#include <gtest/gtest.h>

#include "game/screens/screen_copy_model.h"
#include "game/screens/string_model.h"
#include "graphics/xg_math.h"
#include "tests/game/screens/screens_fixture.h"
#include "tools/sample_screen_banks.h"

namespace {

int16_t Angle16(int32_t a) { return static_cast<int16_t>(a); }

TEST(StringModelAngles, TheModelTurnsAndTiltsTowardTheCamera) {
    struct Case {
        xgVec3 d;  // eye - target
        int32_t yaw;
    };
    const Case cases[] = {
        {{0.0f, 0.0f, 10.0f, 0.0f}, 0x0000},    // in front
        {{0.0f, 0.0f, -10.0f, 0.0f}, 0x8000},   // behind along -z: the cosine is negative
        {{0.0f, 10.0f, 10.0f, 0.0f}, 0x0000},   // above in front
        {{0.0f, 10.0f, -10.0f, 0.0f}, 0x8000},  // above behind
        {{10.0f, -4.0f, 0.0f, 0.0f}, 0x4000},   // to the side: the sine decides
        {{-10.0f, 5.0f, 0.0f, 0.0f}, -0x4000}, {{3.0f, 7.0f, -4.0f, 0.0f}, xgAtan2(3.0f, -4.0f)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.d.x << ", " << c.d.y << ", " << c.d.z);
        int32_t yaw = 0;
        int32_t pitch = 0;
        StringModelFaceAngles(c.d, &yaw, &pitch);
        EXPECT_EQ(Angle16(yaw), Angle16(c.yaw));
        // atan2(-d.y, horizontal length of d), whichever way the camera looks.
        const float horizontal = std::sqrt(c.d.x * c.d.x + c.d.z * c.d.z);
        EXPECT_NEAR(Angle16(pitch), Angle16(xgAtan2(-c.d.y, horizontal)), 2);
    }
    // Straight behind, level: the pitch is corrected by half a turn to 0.
    int32_t yaw = 0;
    int32_t pitch = 0;
    StringModelFaceAngles(xgVec3{0.0f, 0.0f, -10.0f, 0.0f}, &yaw, &pitch);
    EXPECT_EQ(yaw, 0x8000);
    EXPECT_EQ(Angle16(pitch), 0);
}

TEST(StringModelAngles, TheMatrixPlacesScalesAndFacesTheModel) {
    CTStringModel::SDesc desc{{1.0f, 2.0f, 3.0f, 1.0f}, 2.0f, 0};
    // A model outside a task tree only to read its fields.
    alignas(CTStringModel) unsigned char memory[sizeof(CTStringModel)] = {};
    CTStringModel* model = CTStringModel::Construct(memory, static_cast<ApTask*>(nullptr), &desc);
    ASSERT_NE(model, nullptr);
    xgMatrix m;
    // Camera behind the model: the model's +z turns toward -z.
    CTStringModelDraw::MakeMatrix(&m, *model, xgVec3{1.0f, 2.0f, -7.0f, 1.0f}, xgVec3{1.0f, 2.0f, 3.0f, 1.0f});
    EXPECT_NEAR(m.m[12], 1.0f, 1e-5f);
    EXPECT_NEAR(m.m[13], 2.0f, 1e-5f);
    EXPECT_NEAR(m.m[14], 3.0f, 1e-5f);
    // Row 2 (the model's z axis) points at the camera, twice as long.
    EXPECT_NEAR(m.m[8], 0.0f, 1e-4f);
    EXPECT_NEAR(m.m[9], 0.0f, 1e-4f);
    EXPECT_NEAR(m.m[10], -2.0f, 1e-4f);
    model->~CTStringModel();
}

class StringModelTest : public ScreensTest {};

TEST_F(StringModelTest, LoadsItsBankThenMakesTheDrawTaskWithTheKindsModel) {
    WriteSampleBank(459);  // written, not loaded: the load task requests it
    CTStringModel::SDesc desc{{0.0f, 1.0f, 0.0f, 1.0f}, 1.0f, 2};
    auto* model = GameTaskCreate<CTStringModel>(m_Root, &desc);
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->IsVisible(), 1);
    Step();
    EXPECT_EQ(model->GetState(), 1);
    ASSERT_TRUE(m_Stepper.StepUntil(
        [&] {
            Frame();
            return model->GetState() == 3;
        },
        200));
    EXPECT_TRUE(CDataBank::IsReady(459));
    EXPECT_EQ(CDataBank::GetRefCount(459), 1);  // requested once, by the load task
    CTStringModelDraw* draw = model->GetDrawTask();
    ASSERT_NE(draw, nullptr);
    EXPECT_EQ(draw->GetState(), 1);
    EXPECT_EQ(draw->GetOwner(), model);
    // Position and scale take effect at the next draw.
    model->SetPosition(xgVec3{5.0f, 6.0f, 7.0f, 1.0f});
    model->SetScale(0.5f);
    model->Hide();
    EXPECT_EQ(model->IsVisible(), 0);
    EXPECT_FLOAT_EQ(model->GetPosition().x, 5.0f);
    EXPECT_FLOAT_EQ(model->GetScale(), 0.5f);
    // A loaded bank is not requested again by a second model.
    auto* second = GameTaskCreate<CTStringModel>(m_Root, &desc);
    Step(6);
    EXPECT_EQ(second->GetState(), 3);
    EXPECT_EQ(CDataBank::GetRefCount(459), 1);
}

TEST_F(StringModelTest, AKilledOwnerIsForgottenByTheDrawTask) {
    ASSERT_NO_FATAL_FAILURE(LoadBanks({459}));
    CTStringModel::SDesc desc{{0.0f, 0.0f, 0.0f, 1.0f}, 1.0f, 0};
    auto* model = GameTaskCreate<CTStringModel>(m_Root, &desc);
    Step(8);
    CTStringModelDraw* draw = model->GetDrawTask();
    ASSERT_NE(draw, nullptr);
    model->Kill();
    draw->Prepare();
    EXPECT_EQ(draw->GetState(), 2);
    EXPECT_EQ(draw->GetOwner(), nullptr);
    draw->Main();
    draw->Draw();
    EXPECT_EQ(draw->GetState(), 2);
}

TEST_F(StringModelTest, AKindOutsideTheTableLoadsAndDrawsNothing) {
    CTStringModel::SDesc desc{{0.0f, 0.0f, 0.0f, 1.0f}, 1.0f, 4};
    auto* model = GameTaskCreate<CTStringModel>(m_Root, &desc);
    Step(6);
    EXPECT_EQ(model->GetState(), 3);
    EXPECT_EQ(CDataBank::GetRefCount(459), 0);
    ASSERT_NE(model->GetDrawTask(), nullptr);
    model->GetDrawTask()->Draw();
}

class ScreenCopyModelTest : public ScreensTest {
protected:
    void SetUp() override {
        ScreensTest::SetUp();
        // The transition's motion; the model needs the graphics system (gl test).
        ToolBankWriter bank;
        ASSERT_TRUE(ToolSampleBank(161, &bank, false));
        WriteBank(CDataBank::GetFileName(161), bank);
        CDataBank::Request("test", 161);
        CJobQue::Flush();
        ASSERT_TRUE(CDataBank::IsReady(161));
    }
};

TEST_F(ScreenCopyModelTest, WaitsTwoFramesThenPlaysTheMotionToItsEnd) {
    TScreenCopyModel* copy = TScreenCopyModel::Create(m_Root);
    ASSERT_NE(copy, nullptr);
    Step();
    EXPECT_EQ(copy->GetState(), 1);
    Step();
    EXPECT_EQ(copy->GetState(), 2);
    EXPECT_FLOAT_EQ(copy->GetShownFrame(), -1.0f);  // nothing played in the first two frames
    EXPECT_FLOAT_EQ(copy->GetElapsed(), 0.0f);
    for (int f = 1; f < kSampleCopyMotionFrames; ++f) {
        Step();
        ASSERT_FLOAT_EQ(copy->GetShownFrame(), static_cast<float>(f));
        ASSERT_FALSE(copy->IsKilled()) << f;
    }
    // The frame whose elapsed time reaches the end kills it (and the frame
    // end deletes it).
    Step();
    EXPECT_EQ(m_Root->GetFirstChild(), nullptr);
}

TEST_F(ScreenCopyModelTest, ABankWithoutTheMotionEndsAtOnceAfterTheWait) {
    CDataBank::ReleaseAll();
    CJobQue::Flush();
    TakePrinted();
    TScreenCopyModel* copy = TScreenCopyModel::Create(m_Root);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetInstance(), nullptr);
    Step(2);
    ASSERT_EQ(m_Root->GetFirstChild(), copy);
    Step();
    EXPECT_EQ(m_Root->GetFirstChild(), nullptr);  // killed and deleted
}

}  // namespace
