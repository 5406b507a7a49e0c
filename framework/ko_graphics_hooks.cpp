/*
 * Keeps one process-wide pointer to the graphics hook table, null until installed.
 */
#include "framework/ko_graphics_hooks.h"

namespace {
const KoGraphicsHooks* g_GraphicsHooks = nullptr;
}  // namespace

void KoSetGraphicsHooks(const KoGraphicsHooks* hooks) { g_GraphicsHooks = hooks; }
const KoGraphicsHooks* KoGetGraphicsHooks() { return g_GraphicsHooks; }
