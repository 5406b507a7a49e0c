#pragma once

#include <cstdint>

struct XgShaderFlagPair;

// The shader flag tables: which shader programs are prepared while models
// load. Each table is a list of draw-flag pairs ended by (-1, -1).

// Table 0, 1 or 2 (the flag table id of a bank row); any other id prints
// " ShaderFlagTblID = <id>" and gives null.
const XgShaderFlagPair* GetShaderFlagTbl(int32_t id);
// The default table, current whenever no bank model is being built.
const XgShaderFlagPair* GetDefaultShaderFlagTbl();
