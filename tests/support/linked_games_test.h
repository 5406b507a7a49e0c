#pragma once

// The fixture of the tests that run two real games linked on loopback, each
// on its own X server: the pair, both inputs, the whole run's ceiling and a
// failure message naming the cabinet, its step and its last trace lines.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "tests/support/link_cabinet.h"

// X11 last: its macros clash with the names above.
#include "tests/support/cabinet_input.h"

namespace testkit {

class LinkedGamesTest : public testing::Test {
protected:
    // The run after both games have passed the network check to its last
    // step: a linked versus match with its result takes about 150 s in the
    // sanitizer build and longer on a loaded machine. Power-on is not
    // counted: it is waited on while the games move on (a start with an
    // empty shader cache on two busy cores takes minutes).
    static constexpr int kCeilingMs = 270000;

    // The two X servers and the pair of games with these options.
    void MakePair(const LinkGameOptions& first, const LinkGameOptions& second);
    // Both games started with their inputs on their windows, through the
    // network check to the attract's first scene.
    void StartBothToTheAttract();
    // Both games through power-on and the network check ("network check:
    // OK"), however long that takes while either of them moves on (their
    // trace lines); the run's ceiling starts afterwards.
    void BothThroughTheNetworkCheck();
    void TearDown() override;

    int Number(const LinkGame& game) const { return &game == m_Pair.a.get() ? 1 : 2; }
    CabinetInput& InputOf(const LinkGame& game) { return &game == m_Pair.a.get() ? m_InputA : m_InputB; }
    // `ms`, or what is left of the ceiling when that is less.
    int LeftMs(int ms) const;
    std::string Stuck(const LinkGame& game, const std::string& step) const;

    using Clock = std::chrono::steady_clock;
    Clock::time_point m_Deadline = Clock::now() + std::chrono::milliseconds(kCeilingMs);
    LinkDisplays m_Displays;
    LinkGamePair m_Pair;
    CabinetInput m_InputA, m_InputB;
};

}  // namespace testkit
