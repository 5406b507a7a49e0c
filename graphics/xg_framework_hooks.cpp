/*
 * Fills the framework's hook table with graphics library functions; its static storage keeps the
 * registered pointer valid.
 */
#include "graphics/xg_framework_hooks.h"

#include "framework/ko_graphics_hooks.h"
#include "graphics/xg_error.h"
#include "graphics/xg_math.h"
#include "graphics/xg_system.h"

namespace {

const KoGraphicsHooks kFrameworkHooks = {
    xgInitErrorTable, xgResetRand, xgSetPrintHook, xgGetXDisplay, xgSin, xgCos,
};

}  // namespace

void xgInstallFrameworkHooks() { KoSetGraphicsHooks(&kFrameworkHooks); }
