/*
 * Holds constant lists of flag pairs and hands them out by id or as the default. The lists carry
 * no length, only a closing pair of two kEnd values, so new rows belong before that pair. They are
 * static data: the returned pointers stay valid and must not be freed.
 */
#include "game/render/shader_flag_tbl.h"

#include "framework/ko_print.h"
#include "graphics/xg_std_shader.h"

namespace {

// Zero could not mark the end, since {0, 0} is an ordinary row.
constexpr uint32_t kEnd = 0xFFFFFFFFu;

// The first twelve rows come again with 0x20000000 added, so {0x10000, 2} has its partner in
// {0x20010000, 2}.
const XgShaderFlagPair kDefaultTable[] = {
    {0, 0},
    {0, 2},
    {0x10000, 0},
    {0x10000, 2},
    {0x20000, 0},
    {0x20000, 2},
    {0x40000, 0},
    {0x40000, 2},
    {0x50000, 0},
    {0x50000, 2},
    {0x60000, 0},
    {0x60000, 2},
    {0x20000000, 0},
    {0x20000000, 2},
    {0x20010000, 0},
    {0x20010000, 2},
    {0x20020000, 0},
    {0x20020000, 2},
    {0x20040000, 0},
    {0x20040000, 2},
    {0x20050000, 0},
    {0x20050000, 2},
    {0x20060000, 0},
    {0x20060000, 2},
    {0x800004c0, 0x3fdfc00},
    {0x800004c0, 0x3fdfc02},
    {kEnd, kEnd},
};

const XgShaderFlagPair kTable0[] = {
    {0, 0},
    {0, 2},
    {0x10000, 0},
    {0x10000, 2},
    {0x20000, 0},
    {0x20000, 2},
    {0x50000, 0},
    {0x50000, 2},
    {0x10000, 0},
    {0x10000, 6},
    {0x800004c0, 0x3fdfc00},
    {0x800004c0, 0x3fdfc02},
    {kEnd, kEnd},
};

// Table 1 ends with the eight pairs of table 2.
const XgShaderFlagPair kTable1[] = {
    {0, 0},
    {0, 2},
    {0x10000, 0},
    {0x10000, 2},
    {0x20000000, 0},
    {0x20000000, 2},
    {0x20010000, 0},
    {0x20010000, 2},
    {0x40010000, 0},
    {0x40010000, 2},
    {0x10000, 0},
    {0x10000, 2},
    {0x50000, 0},
    {0x50000, 2},
    {0x20050000, 0},
    {0x20050000, 2},
    {0x40050000, 0},
    {0x40050000, 2},
    {0x800004c0, 0x3fdfc00},
    {0x800004c0, 0x3fdfc02},
    {0x20000, 0},
    {0x20000, 2},
    {0x10000, 0},
    {0x10000, 2},
    {0x10000, 0},
    {0x10000, 6},
    {0x800004c0, 0x3fdfc00},
    {0x800004c0, 0x3fdfc02},
    {kEnd, kEnd},
};

// These rows are copied into kTable1, not shared with it, so a change here must be repeated there
// to keep the two in step.
const XgShaderFlagPair kTable2[] = {
    {0x20000, 0},
    {0x20000, 2},
    {0x10000, 0},
    {0x10000, 2},
    {0x10000, 0},
    {0x10000, 6},
    {0x800004c0, 0x3fdfc00},
    {0x800004c0, 0x3fdfc02},
    {kEnd, kEnd},
};

}  // namespace

const XgShaderFlagPair* GetShaderFlagTbl(int32_t id) {
    switch (id) {
        case 0:
            return kTable0;
        case 1:
            return kTable1;
        case 2:
            return kTable2;
        // An id such as 3 or -1 does not fall back to the default table, so the caller has to deal
        // with null.
        default:
            KoPrintWarning(" ShaderFlagTblID = %d", id);
            return nullptr;
    }
}

const XgShaderFlagPair* GetDefaultShaderFlagTbl() { return kDefaultTable; }
