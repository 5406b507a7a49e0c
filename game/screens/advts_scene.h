#pragma once

#include <cstdint>

// The current attract scene id: 9 when no attract controller exists, that
// is during a game (the credit manager and the HUD's lamp driver act only
// then).
constexpr int32_t ADVTS_NO_ATTRACT = 9;
int32_t AdvtsGetScene();
