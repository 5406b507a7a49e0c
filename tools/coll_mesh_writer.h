#pragma once

#include <cstdint>
#include <vector>

class ToolBankWriter;

// Writer of collision mesh blocks (the mirror of game/collision/coll_mesh.h):
// header, part table, parts, and per part its vertices, triangles, unit
// plane normals ((V1 - V0) x (V2 - V0) normalised), plane distances, edges
// (V1 - V0, V2 - V1, V0 - V2) and bounding sphere, the mesh's bounding
// sphere, and a relocation table of every offset field. Offsets count from
// the block start; the block is little-endian and 16-byte aligned inside.

struct ToolCollPoint {
    float x, y, z;
};

struct ToolCollTriangle {
    uint32_t v0, v1, v2;
    int32_t attribute;
};

struct ToolCollPart {
    bool doubleSided = false;
    std::vector<ToolCollPoint> vertices;
    std::vector<ToolCollTriangle> triangles;
};

struct ToolCollMesh {
    std::vector<ToolCollPart> parts;
    // Also point each part's unread word (offset 0x0C) at its vertex array and
    // list it for relocation: the table then has 7 entries a part.
    bool listUnreadWord = false;
};

std::vector<uint8_t> ToolWriteCollMesh(const ToolCollMesh& mesh);
// The block as a bank entry of tag "MCDB"; returns the entry index.
int32_t ToolAddCollMesh(ToolBankWriter* bank, uint32_t list, const ToolCollMesh& mesh);

// Sample meshes.
// A square of side 2 x half in the plane y = height, facing +y: two
// triangles.
ToolCollMesh ToolCollMeshSquare(float half, int32_t attribute, float height = 0.0f);
// A 45-degree slope over the same square: y = x for x and z in [-half,
// half], rising toward +x, facing up and back (normal (-1, 1, 0) / sqrt 2):
// two triangles.
ToolCollMesh ToolCollMeshSlope(float half, int32_t attribute);
// A closed box between the corners, normals outward: 12 triangles in one
// part, attribute a face number 0-5 (-x, +x, -y, +y, -z, +z).
ToolCollMesh ToolCollMeshBox(ToolCollPoint min, ToolCollPoint max);
// Triangles facing +y at the given heights, one part, in the given order,
// each covering x and z in [-half, half] around the axis; attribute = index.
ToolCollMesh ToolCollMeshStacked(const std::vector<float>& heights, float half);
// One large triangle in the plane y = 0 facing +y in a double-sided part.
ToolCollMesh ToolCollMeshDoubleSided(float half);
// A stage: a rolling floor of parts x parts tiles, each cells x cells quads
// over tile units, and a ring of wall parts around it. Deterministic.
ToolCollMesh ToolCollMeshStage(int32_t parts, int32_t cells, float tile);
