#pragma once

// The fixture of the tests that run two real games linked on loopback, each
// on its own X server: the pair, both inputs and a failure message naming
// the cabinet, its step and its last trace lines. Their steps wait for so
// many of a game's frames (LinkGame's waits); the test's ctest timeout is
// the run's only wall-clock ceiling.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/link_cabinet.h"

// X11 last: its macros clash with the names above.
#include "tests/support/cabinet_input.h"

namespace testkit {

class LinkedGamesTest : public testing::Test {
protected:
    static constexpr long kSecond = kGameSecond;  // frames
    // How far either game may run ahead of the other (LinkGame::PaceTogether):
    // well inside the keep-alive's 600 frames and the challenge's 1200.
    static constexpr long kPaceSlack = 30;

    // The two X servers and the pair of games with these options.
    void MakePair(const LinkGameOptions& first, const LinkGameOptions& second);
    // Both games started with their inputs on their windows, through the
    // network check to the attract's first scene; from there on they are
    // paced together.
    void StartBothToTheAttract();
    // Both games through power-on and the network check ("network check:
    // OK"), however long that takes while either of them moves on (their
    // trace lines).
    void BothThroughTheNetworkCheck();
    void TearDown() override;

    int Number(const LinkGame& game) const { return &game == m_Pair.a.get() ? 1 : 2; }
    CabinetInput& InputOf(const LinkGame& game) { return &game == m_Pair.a.get() ? m_InputA : m_InputB; }
    std::string Stuck(const LinkGame& game, const std::string& step) const;

    LinkDisplays m_Displays;
    LinkGamePair m_Pair;
    CabinetInput m_InputA, m_InputB;
};

}  // namespace testkit
