// An env's uniform list becomes the back end's user shader constants:
// points and directions through the view matrix, four-slot matrices, and
// the range check of a matrix at the end of the list.
#include <gtest/gtest.h>

#include "graphics/xg_env.h"
#include "graphics/xggld_shader.h"

namespace {

TEST(XgEnvUniformTest, SlotsBecomeUserConstants) {
    XgEnv env(1);
    XgUniformSlot slots[8] = {};
    slots[0] = {1, {1, 2, 3, 9}};  // point: no camera, identity view
    slots[1] = {2, {4, 5, 6, 8}};  // direction
    slots[2] = {3, {1, 0, 0, 0}};  // a matrix over slots 2-5
    slots[3] = {0, {0, 1, 0, 0}};
    slots[4] = {0, {0, 0, 1, 0}};
    slots[5] = {0, {7, 8, 9, 1}};
    slots[6] = {0, {0.5f, 0.25f, 0.125f, 2}};
    slots[7] = {3, {1, 1, 1, 1}};  // a matrix without room: refused
    env.uniformCount = 8;
    xggldSetUserUniform(7, -1, -1, -1, -1);
    xgEnvApplyUniforms(&env, slots);
    const float expected[7][4] = {
        {1, 2, 3, 9}, {4, 5, 6, 8}, {1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {7, 8, 9, 1}, {0.5f, 0.25f, 0.125f, 2}};
    for (int i = 0; i < 7; ++i)
        for (int k = 0; k < 4; ++k) EXPECT_FLOAT_EQ(xggldGetUserUniform(i)[k], expected[i][k]) << i << "," << k;
    EXPECT_FLOAT_EQ(xggldGetUserUniform(7)[0], -1.0f);
    // The same list again is not applied twice.
    xggldSetUserUniform(0, 0, 0, 0, 0);
    xgEnvApplyUniforms(&env, slots);
    EXPECT_FLOAT_EQ(xggldGetUserUniform(0)[0], 0.0f);
    for (int i = 0; i < 8; ++i) xggldSetUserUniform(i, 0, 0, 0, 0);
    env.uniformCount = 0;
}

}  // namespace
