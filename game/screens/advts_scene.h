#pragma once

// The attract scene being shown: 0 logo, 1 attract movie, 2 title, 4 demo
// movie, 5 ranking, 6 explanation demo, 8 rating notice, 9 none (between
// scenes, or no attract running).
constexpr int ADVTS_NO_ATTRACT = 9;
int AdvtsGetScene();
