/*
 * Lays out collision meshes as one relocatable byte block and generates sample meshes to feed it.
 * The writer reserves aligned regions in a growing buffer, fills them by offset and notes where
 * each offset field lies, so that the closing step can append the list of those places. Normals,
 * edges, distances and spheres are derived here from vertices and triangles, so a generator
 * supplies only points, winding and attributes. Winding therefore decides which way a surface
 * faces.
 */
#include "tools/coll_mesh_writer.h"

#include <cmath>
#include <cstring>

#include "tools/bank_writer.h"

namespace {

// The geometry is worked out in double and narrowed to float when it is stored.
struct Vec {
    double x, y, z;
};

Vec Of(const ToolCollPoint& p) { return {p.x, p.y, p.z}; }
Vec Sub(Vec a, Vec b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec Cross(Vec a, Vec b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
double Dot(Vec a, Vec b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// A byte buffer with a list of its offset fields. Positions are handed out as offsets, not
// pointers, because a later Reserve may move the bytes. The write methods do not check bounds, so
// a position must lie in a region already reserved.
class Block {
public:
    size_t Reserve(size_t bytes) {
        // Rounds the start up to a multiple of 16: after 0x24 bytes the next region starts at
        // 0x30. The gap and the new region are zero, so fields left unwritten read as 0.
        const size_t at = (m_Bytes.size() + 15) & ~size_t(15);
        m_Bytes.resize(at + bytes, 0);
        return at;
    }
    void U32(size_t at, uint32_t v) { std::memcpy(&m_Bytes[at], &v, 4); }
    void U16(size_t at, uint16_t v) { std::memcpy(&m_Bytes[at], &v, 2); }
    void F32(size_t at, float v) { std::memcpy(&m_Bytes[at], &v, 4); }
    void Vec4(size_t at, float x, float y, float z, float w) {
        F32(at, x);
        F32(at + 4, y);
        F32(at + 8, z);
        F32(at + 12, w);
    }
    // An offset field, listed for relocation.
    void Offset(size_t at, size_t target) {
        U32(at, uint32_t(target));
        m_Relocations.push_back(uint32_t(at));
    }
    // Must come last, since an offset field added afterwards would be missing from the table. The
    // table's own offset is written with U32 and so is not listed. Two parts with six offset
    // fields each give 12 entries, a table of 4 + 48 = 52 bytes.
    std::vector<uint8_t> Finish(size_t tableField) {
        const size_t table = Reserve(4 + 4 * m_Relocations.size());
        U32(tableField, uint32_t(table));
        U32(table, uint32_t(m_Relocations.size()));
        for (size_t i = 0; i < m_Relocations.size(); ++i) U32(table + 4 + 4 * i, m_Relocations[i]);
        return m_Bytes;
    }

private:
    std::vector<uint8_t> m_Bytes;
    std::vector<uint32_t> m_Relocations;
};

// Centre of the bounds and the farthest point's distance, a little
// widened so that rounding never leaves a vertex outside.
void Sphere(const std::vector<ToolCollPoint>& points, Vec* centre, double* radius) {
    // Without points the radius is exactly 0, without the widening below.
    if (points.empty()) {
        *centre = {0, 0, 0};
        *radius = 0;
        return;
    }
    Vec lo = Of(points[0]), hi = lo;
    for (const ToolCollPoint& p : points) {
        lo = {std::fmin(lo.x, p.x), std::fmin(lo.y, p.y), std::fmin(lo.z, p.z)};
        hi = {std::fmax(hi.x, p.x), std::fmax(hi.y, p.y), std::fmax(hi.z, p.z)};
    }
    *centre = {(lo.x + hi.x) / 2, (lo.y + hi.y) / 2, (lo.z + hi.z) / 2};
    // The distance is measured from the centre of the bounds, so the sphere encloses the points
    // but need not be the smallest. A square of half 1 gives 1.41421, stored as about 1.41433
    // after widening.
    double r = 0;
    for (const ToolCollPoint& p : points) r = std::fmax(r, std::sqrt(Dot(Sub(Of(p), *centre), Sub(Of(p), *centre))));
    *radius = r * (1.0 + 1e-5) + 1e-4;
}

}  // namespace

std::vector<uint8_t> ToolWriteCollMesh(const ToolCollMesh& mesh) {
    Block block;
    const size_t partCount = mesh.parts.size();
    // The first region starts at offset 0, which lets the header fields below use fixed positions.
    // With one part it takes 0x24 bytes, so that part begins at 0x30.
    block.Reserve(0x20 + 4 * partCount);
    // The field has 16 bits, so the mesh may have at most 65535 parts.
    block.U16(6, uint16_t(partCount));
    // The mesh sphere is taken over the vertices of all parts together, including those that no
    // triangle uses.
    std::vector<ToolCollPoint> all;
    for (const ToolCollPart& part : mesh.parts) all.insert(all.end(), part.vertices.begin(), part.vertices.end());
    Vec centre;
    double radius;
    Sphere(all, &centre, &radius);
    block.F32(0x0C, float(radius));
    block.Vec4(0x10, float(centre.x), float(centre.y), float(centre.z), 1.0f);
    for (size_t i = 0; i < partCount; ++i) {
        const ToolCollPart& part = mesh.parts[i];
        const size_t at = block.Reserve(0x40);
        block.Offset(0x20 + 4 * i, at);
        const size_t tc = part.triangles.size();
        block.U32(at, part.doubleSided ? 2u : 0u);
        block.U32(at + 0x04, uint32_t(part.vertices.size()));
        block.U32(at + 0x10, uint32_t(tc));
        // All arrays are reserved before any is filled, so their offsets are known for the part
        // header. A triangle takes 16 bytes of indices and attribute, 16 of normal, 48 for three
        // edges and 4 for its distance. An empty array takes no room and shares its offset with
        // the next region.
        const size_t vertices = block.Reserve(16 * part.vertices.size());
        const size_t triangles = block.Reserve(16 * tc);
        const size_t normals = block.Reserve(16 * tc);
        const size_t edges = block.Reserve(48 * tc);
        const size_t distances = block.Reserve(4 * tc);
        block.Offset(at + 0x08, vertices);
        // Without the flag this word stays zero and is not relocated.
        if (mesh.listUnreadWord) block.Offset(at + 0x0C, vertices);
        block.Offset(at + 0x14, triangles);
        block.Offset(at + 0x18, normals);
        block.Offset(at + 0x1C, edges);
        block.Offset(at + 0x20, distances);
        Vec partCentre;
        double partRadius;
        Sphere(part.vertices, &partCentre, &partRadius);
        block.F32(at + 0x2C, float(partRadius));
        block.Vec4(at + 0x30, float(partCentre.x), float(partCentre.y), float(partCentre.z), 1.0f);
        for (size_t k = 0; k < part.vertices.size(); ++k) {
            const ToolCollPoint& p = part.vertices[k];
            block.Vec4(vertices + 16 * k, p.x, p.y, p.z, 1.0f);
        }
        for (size_t t = 0; t < tc; ++t) {
            const ToolCollTriangle& tri = part.triangles[t];
            block.U32(triangles + 16 * t, tri.v0);
            block.U32(triangles + 16 * t + 4, tri.v1);
            block.U32(triangles + 16 * t + 8, tri.v2);
            block.U32(triangles + 16 * t + 12, uint32_t(tri.attribute));
            const uint32_t index[3] = {tri.v0, tri.v1, tri.v2};
            Vec v[3];
            for (int k = 0; k < 3; ++k) {
                // An index past the vertices is still stored as given above, but counts as the
                // origin here, so nothing is read outside the array.
                v[k] = index[k] < part.vertices.size() ? Of(part.vertices[index[k]]) : Vec{0, 0, 0};
            }
            // The normal of a triangle without area stays zero.
            Vec n = Cross(Sub(v[1], v[0]), Sub(v[2], v[0]));
            const double length = std::sqrt(Dot(n, n));
            if (length > 0) n = {n.x / length, n.y / length, n.z / length};
            const float nx = float(n.x), ny = float(n.y), nz = float(n.z);
            block.Vec4(normals + 16 * t, nx, ny, nz, 0.0f);
            // Uses the normal already rounded to float, so the distance fits the stored normal
            // rather than the exact one. For a square at height 2 the normal is (0, 1, 0) and the
            // distance 2.
            block.F32(distances + 4 * t, float(double(nx) * v[0].x + double(ny) * v[0].y + double(nz) * v[0].z));
            for (int k = 0; k < 3; ++k) {
                const Vec e = Sub(v[(k + 1) % 3], v[k]);
                block.Vec4(edges + 48 * t + 16 * k, float(e.x), float(e.y), float(e.z), 0.0f);
            }
        }
    }
    // 0x08 is the header field that receives the table's offset.
    return block.Finish(0x08);
}

int32_t ToolAddCollMesh(ToolBankWriter* bank, uint32_t list, const ToolCollMesh& mesh) {
    return bank->Add(list, "MCDB", ToolWriteCollMesh(mesh));
}

ToolCollMesh ToolCollMeshSquare(float half, int32_t attribute, float height) {
    ToolCollPart part;
    const float y = height;
    part.vertices = {{-half, y, -half}, {half, y, -half}, {half, y, half}, {-half, y, half}};
    // Wound so that (V1 - V0) x (V2 - V0) points up.
    part.triangles = {{0, 2, 1, attribute}, {0, 3, 2, attribute}};
    ToolCollMesh mesh;
    mesh.parts.push_back(part);
    return mesh;
}

ToolCollMesh ToolCollMeshSlope(float half, int32_t attribute) {
    ToolCollPart part;
    // The square's corners lifted to y = x: the same winding faces it up
    // and back toward -x.
    part.vertices = {{-half, -half, -half}, {half, half, -half}, {half, half, half}, {-half, -half, half}};
    // With half 1 the product is (2, 2, 2) x (2, 2, 0) = (-4, 4, 0).
    part.triangles = {{0, 2, 1, attribute}, {0, 3, 2, attribute}};
    ToolCollMesh mesh;
    mesh.parts.push_back(part);
    return mesh;
}

ToolCollMesh ToolCollMeshBox(ToolCollPoint lo, ToolCollPoint hi) {
    ToolCollPart part;
    for (int i = 0; i < 8; ++i) {
        // The bits of i choose the corner, 1 for x, 2 for y and 4 for z, so corner 5 is (hi.x,
        // lo.y, hi.z). The face table below relies on this numbering and on lo being below hi:
        // swapping them on one axis would turn the faces inward.
        part.vertices.push_back({(i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z});
    }
    // Each face as two triangles wound outward; attribute = face number.
    const uint32_t faces[6][4] = {{0, 4, 6, 2}, {1, 3, 7, 5}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 2, 3, 1}, {4, 5, 7, 6}};
    for (int32_t f = 0; f < 6; ++f) {
        const uint32_t* q = faces[f];
        part.triangles.push_back({q[0], q[1], q[2], f});
        part.triangles.push_back({q[0], q[2], q[3], f});
    }
    ToolCollMesh mesh;
    mesh.parts.push_back(part);
    return mesh;
}

ToolCollMesh ToolCollMeshStacked(const std::vector<float>& heights, float half) {
    ToolCollPart part;
    for (size_t i = 0; i < heights.size(); ++i) {
        const float y = heights[i];
        // Each triangle has three vertices of its own, so the second one uses 3, 4 and 5. Heights
        // are neither sorted nor merged, and equal ones give coinciding triangles with different
        // attributes.
        const uint32_t base = uint32_t(part.vertices.size());
        part.vertices.push_back({-half, y, -half});
        part.vertices.push_back({0.0f, y, 2 * half});
        part.vertices.push_back({half, y, -half});
        part.triangles.push_back({base, base + 1, base + 2, int32_t(i)});
    }
    ToolCollMesh mesh;
    mesh.parts.push_back(part);
    return mesh;
}

ToolCollMesh ToolCollMeshDoubleSided(float half) {
    ToolCollMesh mesh = ToolCollMeshStacked({0.0f}, half);
    // The stacked mesh has one part whatever its heights, so index 0 exists.
    mesh.parts[0].doubleSided = true;
    return mesh;
}

// Yields parts * parts floor parts followed by 4 * parts walls: 4 + 8 = 12 for parts = 2. Both
// counts must be at least 1.
ToolCollMesh ToolCollMeshStage(int32_t parts, int32_t cells, float tile) {
    ToolCollMesh mesh;
    const float step = tile / float(cells);
    const float extent = tile * float(parts);
    // Height depends on the position in the whole stage, not in the tile, so neighbouring parts
    // meet along their border up to float rounding. It stays within 0.8 of zero.
    auto height = [](float x, float z) { return 0.5f * std::sin(x * 0.05f) + 0.3f * std::cos(z * 0.07f); };
    for (int32_t pz = 0; pz < parts; ++pz) {
        for (int32_t px = 0; px < parts; ++px) {
            ToolCollPart part;
            // Subtracting half the extent centres the stage on the origin: two tiles of 10 start
            // at -10 and 0.
            const float x0 = float(px) * tile - extent / 2, z0 = float(pz) * tile - extent / 2;
            for (int32_t j = 0; j <= cells; ++j) {
                for (int32_t i = 0; i <= cells; ++i) {
                    const float x = x0 + float(i) * step, z = z0 + float(j) * step;
                    part.vertices.push_back({x, height(x, z), z});
                }
            }
            // A row has one vertex more than it has cells. With cells = 2, the quad at j = 1, i =
            // 0 has a = 3 and gives the triangles 3, 6, 4 and 4, 6, 7.
            const uint32_t row = uint32_t(cells + 1);
            for (int32_t j = 0; j < cells; ++j) {
                for (int32_t i = 0; i < cells; ++i) {
                    const uint32_t a = uint32_t(j) * row + uint32_t(i);
                    // Up-facing: (b - a) x (c - a) with b one row on, c one column on.
                    part.triangles.push_back({a, a + row, a + 1, 1});
                    part.triangles.push_back({a + 1, a + row, a + row + 1, 1});
                }
            }
            mesh.parts.push_back(part);
        }
    }
    // Walls around the floor, facing inward, 4 units high.
    for (int side = 0; side < 4; ++side) {
        for (int32_t p = 0; p < parts; ++p) {
            const float s0 = float(p) * tile - extent / 2, s1 = s0 + tile, e = extent / 2;
            ToolCollPart wall;
            ToolCollPoint a, b;
            // The direction from a to b sets the facing, so the last two sides run from s1 back to
            // s0. On side 0, a step along +x crossed with one going up gives +z, toward the
            // middle.
            switch (side) {
                case 0:
                    a = {s0, 0, -e}, b = {s1, 0, -e};
                    break;
                case 1:
                    a = {e, 0, s0}, b = {e, 0, s1};
                    break;
                case 2:
                    a = {s1, 0, e}, b = {s0, 0, e};
                    break;
                default:
                    a = {-e, 0, s1}, b = {-e, 0, s0};
                    break;
            }
            // Only x and z of a and b are used. The foot at -2 lies below the lowest possible
            // floor point, so no gap opens under the wall.
            wall.vertices = {{a.x, -2, a.z}, {b.x, -2, b.z}, {b.x, 4, b.z}, {a.x, 4, a.z}};
            wall.triangles = {{0, 1, 2, 2}, {0, 2, 3, 2}};
            mesh.parts.push_back(wall);
        }
    }
    return mesh;
}
