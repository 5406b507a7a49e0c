/*
 * Keeps one process-wide integer, which the setter stores without checking it.
 */
#include "graphics/xg_texture_format.h"

namespace {
int32_t g_TextureFormatMode = 0;
}

void xgSetTextureFormatMode(int32_t mode) { g_TextureFormatMode = mode; }
int32_t xgGetTextureFormatMode() { return g_TextureFormatMode; }
