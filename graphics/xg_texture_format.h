#pragma once

#include <cstdint>

// The texture internal-format row the game selects once its shaders are
// built (0). Only stored: no texture path reads a row other than the
// default yet.
void xgSetTextureFormatMode(int32_t mode);
int32_t xgGetTextureFormatMode();
