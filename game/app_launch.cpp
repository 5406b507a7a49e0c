#include "game/app_launch.h"

int AppRunGame(int, char**) { return 0; }
