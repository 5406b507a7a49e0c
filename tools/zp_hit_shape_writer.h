#pragma once

#include <cstdint>
#include <vector>

class ToolBankWriter;

// Writer of a fighter's hit-body shape lists (the mirror of
// game/collision/zp_hit_body.h): a 16-byte header (record count at offset
// 4) and one 64-byte record a shape: bone, type, three sizes, offset from
// the bone and rotation relative to it. Little-endian.

struct ToolHitShape {
    int32_t bone = 0;
    int32_t type = 0;  // 0 sphere, 1 capsule along X, 2 elliptic cylinder along X
    float size8 = 0;   // radius (cylinder: along Y)
    float size12 = 0;  // capsule length (cylinder: radius along Z)
    float size16 = 0;  // cylinder length
    float offset[3] = {0, 0, 0};
    float rotation[4] = {0, 0, 0, 1};
};

// A sphere radius that covers a unit box (corners at +-0.5) about its
// centre, at least sqrt(3) / 2: the sample figures draw each body part as
// such a box, so a shot on any drawn pixel of a part meets its sphere.
constexpr float TOOL_HIT_UNIT_BOX_RADIUS = 0.87f;

std::vector<uint8_t> ToolWriteHitShapeList(const std::vector<ToolHitShape>& shapes);
// The list as a bank entry of tag "HBCL"; returns the entry index.
int32_t ToolAddHitShapeList(ToolBankWriter* bank, uint32_t list, const std::vector<ToolHitShape>& shapes);
