// Screens: defaults from the display, the viewport and scissor setters, the
// clamp, and what xgScreenApply hands to the back end and GL.
#include <gtest/gtest.h>

#include <vector>

#include "graphics/xg_screen.h"
#include "graphics/xgld_view.h"
#include "tests/support/graphics_session.h"
#include "tests/support/gl_recorder.h"

namespace {

// Every test gets its own graphics session, a recorder for the GL calls and a freshly built
// screen, so the defaults seen in one test cannot come from setters used in another.
class XgScreenTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_Session.Ok());
        m_Recorder.RecordAll();
        m_Screen = new XgScreen;
    }
    // The screen is given up through Release() and not delete, as is the second screen that the
    // copy test makes.
    void TearDown() override { m_Screen->Release(); }

    testkit::GraphicsSession m_Session;
    testkit::GLRecorder m_Recorder;
    XgScreen* m_Screen = nullptr;
};

TEST_F(XgScreenTest, ANewScreenCoversTheDisplay) {
    EXPECT_EQ(std::string(m_Screen->GetTag(), 4), "HSCR");
    EXPECT_TRUE(m_Screen->IsReady());
    EXPECT_EQ(m_Screen->GetReleaseDelay(), 0);
    float x0, y0, x1, y1;
    xgScreenGetViewport(m_Screen, &x0, &y0, &x1, &y1);
    // Viewport and scissor are held as two corners, so the last two values are the right and
    // bottom edges, which equal the size only because the origin is 0, 0.
    EXPECT_EQ((std::vector<float>{x0, y0, x1, y1}), (std::vector<float>{0, 0, 640, 480}));
    EXPECT_EQ(std::vector<float>(m_Screen->scissor, m_Screen->scissor + 4), (std::vector<float>{0, 0, 640, 480}));
    float cx, cy, sx, sy;
    xgScreenGetCenter(m_Screen, &cx, &cy);
    xgScreenGetScale(m_Screen, &sx, &sy);
    EXPECT_EQ((std::vector<float>{cx, cy, sx, sy}), (std::vector<float>{320, 240, 1, 1}));
    EXPECT_EQ(xgScreenGetWidth(m_Screen), 640.0f);
    EXPECT_EQ(xgScreenGetHeight(m_Screen), 480.0f);
}

TEST_F(XgScreenTest, ViewportOnlyKeepsTheScissorForGL) {
    xgScreenSetViewportOnly(m_Screen, 100, 50, 300, 250);
    float w, h;
    xgScreenGetSize(m_Screen, &w, &h);
    EXPECT_EQ(w, 200.0f);
    EXPECT_EQ(h, 200.0f);
    xgScreenApply(m_Screen);
    // GL is given the untouched full-display scissor as its viewport, while the rectangle set
    // above goes to the back end alone.
    EXPECT_EQ(m_Recorder.CallsOf("glViewport")[0].args, (std::vector<double>{0, 0, 640, 480}));
    float rect[4];
    xggldGetViewport(rect);
    EXPECT_EQ(std::vector<float>(rect, rect + 4), (std::vector<float>{100, 50, 300, 250}));
    // The arguments are offsets for each corner: (100, 50) becomes (110, 60) and (300, 250)
    // becomes (330, 270), hence 220 by 210.
    xgScreenMoveViewport(m_Screen, 10, 10, 30, 20);
    xgScreenGetSize(m_Screen, &w, &h);
    EXPECT_EQ(w, 220.0f);
    EXPECT_EQ(h, 210.0f);
}

TEST_F(XgScreenTest, TheScissorIsTruncatedForViewportAndScissor) {
    const float p0[2] = {10.9f, 20.9f};
    const float p1[2] = {110.5f, 220.5f};
    xgScreenSetScissorPoints(m_Screen, p0, p1);
    xgScreenSetCenter(m_Screen, 60, 120);
    xgScreenApply(m_Screen);
    // The size is worked out before truncation: 110.5 - 10.9 = 99.6 gives 99, where truncating the
    // corners first would give 100.
    EXPECT_EQ(m_Recorder.CallsOf("glViewport")[0].args, (std::vector<double>{10, 20, 99, 199}));
    EXPECT_EQ(m_Recorder.CallsOf("glScissor")[0].args, (std::vector<double>{10, 20, 99, 199}));
    float cx, cy;
    xggldGetScreenCenter(&cx, &cy);
    EXPECT_EQ(cx, 60.0f);
    EXPECT_EQ(cy, 120.0f);
}

TEST_F(XgScreenTest, ClampAndCopy) {
    float rect[4] = {-5, -5, 700, 500};
    xgScreenClampRect(rect);
    // The upper limit is the last pixel, 639 and 479, not the display size.
    EXPECT_EQ(std::vector<float>(rect, rect + 4), (std::vector<float>{0, 0, 639, 479}));
    XgScreen* other = new XgScreen;
    xgScreenSetViewport(m_Screen, 1, 2, 3, 4);
    xgScreenSetScale(m_Screen, 2, 3);
    xgScreenCopy(other, m_Screen);
    EXPECT_EQ(std::vector<float>(other->viewport, other->viewport + 4), (std::vector<float>{1, 2, 3, 4}));
    EXPECT_EQ(other->scale[1], 3.0f);
    // A null source leaves the destination as it was.
    xgScreenCopy(other, nullptr);
    EXPECT_EQ(other->scale[1], 3.0f);
    other->Release();
}

}  // namespace
