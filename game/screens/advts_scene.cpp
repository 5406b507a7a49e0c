#include "game/screens/advts_scene.h"

// No attract controller is built yet, so none ever runs.
int32_t AdvtsGetScene() { return ADVTS_NO_ATTRACT; }
