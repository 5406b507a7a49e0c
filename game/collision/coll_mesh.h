#pragma once

#include <cstddef>
#include <cstdint>

#include "framework/ko_ptr32.h"
#include "game/collision/coll_shape.h"

// Collision meshes: relocatable blocks from resource banks ("MCDB" entries),
// used in place. A mesh is a list of parts; a part is a triangle set with
// stored unit plane normals N, plane distances D (N . p = D on the plane,
// the front where N . p > D), edges E0 = V1 - V0, E1 = V2 - V1, E2 = V0 - V2
// and a bounding sphere. Little-endian; offsets count from the block start
// and become addresses (32-bit words in the low region) when relocated.
//
// Every query works in the mesh's own frame: points and rays go in through
// the inverse matrix of the placing transform (a null or unusable transform:
// world coordinates as they are), and hit records come back in the mesh's
// frame for the caller to carry out. Queries return 1 or 0, never allocate
// and never report. Main thread only.

struct SCollMeshTriangle {
    uint32_t vertex[3];  // indices into the part's vertex array
    int32_t attribute;   // handed to the caller in hit records
};
static_assert(sizeof(SCollMeshTriangle) == 16);

struct SCollMeshPart {
    uint32_t flags;  // COLL_MESH_DOUBLE_SIDED
    uint32_t vertexCount;
    KoPtr32<xgVec3> vertices;
    uint32_t unread0C;  // an offset the collision code does not read (0 or relocated)
    uint32_t triangleCount;
    KoPtr32<SCollMeshTriangle> triangles;
    KoPtr32<xgVec3> normals;   // one per triangle
    KoPtr32<xgVec3> edges;     // three per triangle
    KoPtr32<float> distances;  // one per triangle
    uint32_t unread24[2];
    float radius;
    xgVec3 centre;
};
static_assert(sizeof(SCollMeshPart) == 0x40);

constexpr uint32_t COLL_MESH_DOUBLE_SIDED = 2;

struct SCollMesh {
    uint8_t unread00[6];
    uint16_t partCount;
    uint32_t relocation;  // offset of the relocation table; 0 once relocated
    float radius;
    xgVec3 centre;
    // The part table (partCount words) follows the header.
    KoPtr32<SCollMeshPart>* Parts() { return reinterpret_cast<KoPtr32<SCollMeshPart>*>(this + 1); }
    const KoPtr32<SCollMeshPart>* Parts() const { return reinterpret_cast<const KoPtr32<SCollMeshPart>*>(this + 1); }
    const SCollMeshPart* Part(int32_t i) const { return Parts()[i].Get(); }
};
static_assert(sizeof(SCollMesh) == 0x20);

// Checks a block of size readable bytes and relocates it once. The
// relocation table (a count, then offsets of 32-bit offset fields) must list
// every part-table entry and every array field of every part exactly once
// (the unread word at part offset 0x0C may be listed too) and nothing else
// that the relocation would turn into a count or index; every array must lie
// in the block with its count, every vertex index below the part's vertex
// count. A block already relocated (word 0x08 is 0) is checked as it is and
// left unchanged. 1 when the block may be queried. A bad block is refused
// with one message and, when its header fits, left with no parts (so its
// users hit nothing) and marked relocated; 0.
int CollMeshRelocate(SCollMesh* mesh, size_t size);

// World centre (header centre through the world matrix when the transform
// is usable) and header radius; either output may be null. 1.
int CollMeshGetBoundingSphere(const SCollMesh* mesh, SCollTransform* transform, xgVec3* centre, float* radius);
int CollMeshGetPartCount(const SCollMesh* mesh, int32_t* count);
// The point is inside the part when no triangle has it in front (exact for
// convex parts with outward normals); the first triangle's attribute is
// written (attribute may be null). A part index out of range or a part
// without triangles: 0.
int CollMeshPointInPart(const xgVec3* point, const SCollMesh* mesh, int32_t part, SCollTransform* transform,
                        int32_t* attribute);
// The ray's line passes within the mesh radius of its centre (in both
// directions along it; any direction length).
int CollMeshRayBounds(const SCollMesh* mesh, SCollTransform* transform, const SCollRay* ray);
// A sphere touches the bounding sphere of some part.
int CollMeshSphereBounds(const SCollMesh* mesh, SCollTransform* transform, const xgVec3* centre, float radius);
// The vertex farthest along direction from point (positive projections
// only; ties keep the first in part and vertex order), in the mesh frame.
int CollMeshSupportVertex(const xgVec3* point, const xgVec3* direction, const SCollMesh* mesh,
                          SCollTransform* transform, xgVec3* vertex);

// Rays: front faces (both faces of double-sided parts) or back faces of
// every part; the first hit in data order or the nearest along the ray (ties
// keep the first). Parts whose sphere lies off the ray's line are skipped
// (the direction may have any length).
// hit may be null. Hit records: side flag (front 1; double-sided: 1 when the
// ray starts in front; back tests 0), attribute, part, triangle, the mesh's
// radius and centre, the point and the stored normal.
int CollMeshRayFirst(const SCollRay* ray, const SCollMesh* mesh, SCollTransform* transform, SCollHit* hit);
int CollMeshRayNearest(const SCollRay* ray, const SCollMesh* mesh, SCollTransform* transform, SCollHit* hit);
int CollMeshRayBackFirst(const SCollRay* ray, const SCollMesh* mesh, SCollTransform* transform, SCollHit* hit);
int CollMeshRayBackNearest(const SCollRay* ray, const SCollMesh* mesh, SCollTransform* transform, SCollHit* hit);
// Segments segment[0] to segment[1]: one-sided triangles crossed from front
// to back (an end on the plane counts), double-sided ones with the ends
// strictly on opposite sides. A segment of length 0 misses.
int CollMeshSegmentFirst(const xgVec3* segment, const SCollMesh* mesh, SCollTransform* transform, SCollHit* hit);
int CollMeshSegmentNearest(const xgVec3* segment, const SCollMesh* mesh, SCollTransform* transform, SCollHit* hit);
// A sphere touches a triangle: an edge entering it, or the centre projecting
// inside a triangle whose plane lies within the radius.
int CollMeshSphere(const xgVec3* centre, float radius, const SCollMesh* mesh, SCollTransform* transform);
// Statistics of a front-face first-hit ray: parts passing the filter and
// triangles examined up to the first hit; and of the filter alone: parts and
// their triangle counts. Both counters start at 0.
int CollMeshRayCount(const SCollRay* ray, const SCollMesh* mesh, SCollTransform* transform, int32_t* parts,
                     int32_t* triangles);
int CollMeshRayBoundsCount(const SCollRay* ray, const SCollMesh* mesh, SCollTransform* transform, int32_t* parts,
                           int32_t* triangles);

// Debug drawing on render layer 4 (nothing when it has no env), with the
// layer's matrix pushed and popped and its line colour restored afterwards.
// Wire and bounds are placed by the transform's position and rotation (null:
// identity), normals by its world matrix when usable.
constexpr uint32_t COLL_MESH_WIRE_COLOR = 0xFF8080FFu;
constexpr uint32_t COLL_MESH_TRIANGLE_COLOR = 0xFFFF8080u;
void CollMeshDrawWire(const SCollMesh* mesh, const SCollTransform* transform);
// One triangle lifted 0.2 along its normal; indices out of range draw
// nothing.
void CollMeshDrawTriangle(const SCollMesh* mesh, int32_t part, int32_t triangle, const SCollTransform* transform);
// From each centroid, 4 units along the normal.
void CollMeshDrawNormals(const SCollMesh* mesh, SCollTransform* transform);
// A wire sphere of the mesh radius at its centre, 8 slices and stacks.
void CollMeshDrawBounds(const SCollMesh* mesh, const SCollTransform* transform);
// The same wire sphere at a world position (a sphere body shape's outline).
void CollDrawSphere(const xgVec3* centre, float radius);
