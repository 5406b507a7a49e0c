#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "tests/support/print_capture.h"
#include "tests/support/trace_on.h"

namespace testkit {

// The trace lines of two stage objects over frames in which the first was
// shot to its end: both told their screen points ("object K aim X Y"), the
// first its end ("object K life 0") and no point after it, the other a
// point after it and no end.
inline void ExpectShotObjectTraceEnds(const std::string& printed, uint32_t shot, uint32_t other) {
    const std::string shotKey = "trace object " + std::to_string(shot);
    const std::string otherKey = "trace object " + std::to_string(other);
    ASSERT_NE(printed.find(shotKey + " aim "), std::string::npos) << printed;
    ASSERT_NE(printed.find(otherKey + " aim "), std::string::npos);
    const size_t end = printed.find(shotKey + " life 0");
    ASSERT_NE(end, std::string::npos);
    EXPECT_EQ(printed.find(shotKey + " aim ", end), std::string::npos);
    EXPECT_NE(printed.find(otherKey + " aim ", end), std::string::npos);
    EXPECT_EQ(printed.find(otherKey + " life"), std::string::npos);
}

// The same over a shot taken with the trace on: frames(12), then shoot()
// (which must hit), then frames(13), the lines read as the frames told them.
template <typename Frames, typename Shoot>
void ExpectShotObjectTraceEndsAroundShot(Frames frames, Shoot shoot, uint32_t shot, uint32_t other) {
    std::string printed;
    {
        const TraceOn tracing;
        PrintCapture capture;
        frames(12);
        ASSERT_TRUE(shoot());
        frames(13);
        printed = capture.Text();
    }
    ExpectShotObjectTraceEnds(printed, shot, other);
}

}  // namespace testkit
