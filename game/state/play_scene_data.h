#pragma once

#include "game/state/play_scene.h"

// The scene rows and descriptors, built once on first use from the
// compiled-in designs (play_scene_data.cpp).
struct PlaySceneTables {
    SPlaySceneRow rows[PLAY_SCENE_COUNT];
    SPlaySceneDesc descs[PLAY_SCENE_COUNT];  // by the row that owns the design
};

const PlaySceneTables& PlaySceneGetTables();
