#pragma once

#include <chrono>
#include <thread>

#include "graphics/xggld_shader_warm.h"

namespace testkit {

// Waits (at most a minute, generous for a slow shared machine) until every
// shader build worker given up has ended: such a worker shares the test
// context's objects, so it ends before the context goes. True when none is
// left.
inline bool AwaitGivenUpShaderWorkers() {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (xggldShaderWarmAbandoned() > 0) {
        if (std::chrono::steady_clock::now() > limit) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

}  // namespace testkit
