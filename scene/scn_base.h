#pragma once

// The scene library's core types live with the graphics library, whose draw
// list and env renders use them (graphics/scn_base.h); this name stays for the
// scene library's users.
#include "graphics/scn_base.h"
