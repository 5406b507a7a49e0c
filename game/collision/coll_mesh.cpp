/*
 * Checks and relocates a loaded collision mesh block, answers ray, segment, sphere and point
 * queries against its parts, and draws it for debugging. CollMeshRelocate has to succeed first:
 * the queries follow the block's 32-bit pointers and vertex indices without checking them again. A
 * query brings its input into the mesh's own frame, usually skips parts by their bounding spheres,
 * and tests the remaining triangles with the stored normals, plane distances and edges. Hits are
 * written in that same frame, not turned back to the world. Drawing goes through a scoped object
 * that puts the render layer's state back.
 */
#include "game/collision/coll_mesh.h"

#include <climits>
#include <cmath>
#include <cstring>
#include <vector>

#include "framework/ko_print.h"
#include "game/collision/coll_vec.h"
#include "game/render/render_layer_mgr.h"
#include "graphics/xg_debug_shapes.h"
#include "graphics/xg_env.h"

using namespace coll;

// --- Block check and relocation ---

namespace {

// The check relocates a copy by this base, so that a relocated field can be
// told from one left as it was: every offset of an accepted block is below it.
constexpr uint32_t kCheckBase = 0x40000000u;
// Keeps base plus offset within 32 bits: the largest sum is 0x40000000 + 0x10000000 = 0x50000000.
// A bare offset is at most 0x10000000, so it stays below the base.
constexpr size_t kMaxBlockSize = 0x10000000u;

// The caller must already know that offset + 4 lies in the block; nothing is checked here.
uint32_t Word(const uint8_t* bytes, size_t offset) {
    uint32_t w;
    std::memcpy(&w, bytes + offset, 4);
    return w;
}

void SetWord(uint8_t* bytes, size_t offset, uint32_t w) { std::memcpy(bytes + offset, &w, 4); }

// The offset an address word stands for, when the array of count elements of
// the given size lies in the block.
bool ArrayOffset(uint32_t word, uint32_t base, uint64_t count, uint64_t elementSize, size_t size, uint32_t* offset) {
    // A word that was left as a bare offset is caught here; without this test the subtraction
    // would wrap to a large value.
    if (word < base) return false;
    const uint64_t o = uint64_t(word - base);
    // The sum is taken in 64 bits so that a huge count cannot wrap past the test. Word 0x40000120
    // with base 0x40000000 gives 288; ten elements of 16 bytes end at 448, which must not exceed
    // size. An array of no elements still needs an aligned offset within the block.
    if (o % 4 != 0 || o + count * elementSize > size) return false;
    *offset = uint32_t(o);
    return true;
}

// Checks a block whose address words hold base + offset. listed (when not
// null) marks the words the relocation table names: every address word must
// be one of them.
const char* CheckRelocated(const uint8_t* bytes, size_t size, uint32_t base, const std::vector<uint8_t>* listed) {
    // Without a list the block was relocated earlier, and its words are judged by their range
    // alone.
    auto isListed = [&](size_t offset) { return listed == nullptr || (*listed)[offset / 4] != 0; };
    if (Word(bytes, 8) != 0) return "relocation mark left";
    uint16_t partCount;
    std::memcpy(&partCount, bytes + 6, 2);
    if (0x20 + 4 * size_t(partCount) > size) return "part table outside the block";
    for (size_t i = 0; i < partCount; ++i) {
        const size_t entry = 0x20 + 4 * i;
        uint32_t part;
        // The live relocation touches only the listed words, so an unlisted one would keep its
        // file value even if that value happened to look like a relocated address.
        if (!isListed(entry)) return "part offset not relocated";
        if (!ArrayOffset(Word(bytes, entry), base, 1, sizeof(SCollMeshPart), size, &part))
            return "part outside the block";
        const uint32_t vertexCount = Word(bytes, part + 0x04);
        const uint32_t triangleCount = Word(bytes, part + 0x10);
        struct Field {
            uint32_t at;
            uint64_t count, elementSize;
        };
        // Position in the part record, element count and element size. The order matters:
        // offsets[1], used below, has to stay the triangle array. The 48-byte elements are three
        // edge vectors of 16 bytes for each triangle.
        const Field fields[] = {{0x08, vertexCount, 16},
                                {0x14, triangleCount, 16},
                                {0x18, triangleCount, 16},
                                {0x1C, triangleCount, 48},
                                {0x20, triangleCount, 4}};
        uint32_t offsets[5];
        for (int f = 0; f < 5; ++f) {
            if (!isListed(part + fields[f].at)) return "array offset not relocated";
            if (!ArrayOffset(Word(bytes, part + fields[f].at), base, fields[f].count, fields[f].elementSize, size,
                             &offsets[f])) {
                return "array outside the block";
            }
        }
        for (uint32_t t = 0; t < triangleCount; ++t) {
            for (int k = 0; k < 3; ++k) {
                // TriangleView::Corners indexes the vertex array straight from these words, so
                // they must all be in range before a query runs. This also refuses triangles in a
                // part without vertices.
                if (Word(bytes, offsets[1] + 16 * size_t(t) + 4 * size_t(k)) >= vertexCount) {
                    return "vertex index out of range";
                }
            }
        }
    }
    return nullptr;
}

// Returns null for an acceptable block, else the reason for refusing it. The mesh itself is only
// read: relocation is tried on a copy, so a refused block is not left half relocated.
const char* CheckBlock(SCollMesh* mesh, size_t size) {
    if (mesh == nullptr) return "no data";
    if (reinterpret_cast<uintptr_t>(mesh) % 4 != 0) return "misaligned block";
    if (size < sizeof(SCollMesh)) return "block shorter than its header";
    if (size > kMaxBlockSize) return "block too large";
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(mesh);
    const uint32_t table = Word(bytes, 8);
    // A zero mark means the pointers already hold addresses, so the block's own address serves as
    // the base.
    if (table == 0) return CheckRelocated(bytes, size, uint32_t(reinterpret_cast<uintptr_t>(mesh)), nullptr);
    // Room for the count word has to be proved before the count is read, and room for the whole
    // table after that.
    if (table % 4 != 0 || uint64_t(table) + 4 > size) return "relocation table outside the block";
    const uint64_t count = Word(bytes, table);
    const uint64_t tableEnd = uint64_t(table) + 4 + 4 * count;
    if (tableEnd > size) return "relocation table outside the block";
    // Relocate a copy, then check the result as the queries will read it.
    std::vector<uint8_t> copy(bytes, bytes + size);
    // One flag per 32-bit word of the block; CheckRelocated later asks it whether a given address
    // word was named by the table.
    std::vector<uint8_t> listed(size / 4 + 1, 0);
    for (uint64_t i = 0; i < count; ++i) {
        const uint32_t at = Word(bytes, table + 4 + 4 * i);
        // Header words, the relocation mark among them, may not be patched.
        if (at % 4 != 0 || at < sizeof(SCollMesh) || uint64_t(at) + 4 > size) return "relocation outside the block";
        // The live pass reads the table while it patches fields, so an entry pointing into the
        // table would alter the entries still to come.
        if (at >= table && at < tableEnd) return "relocation inside its own table";
        // A second pass over the same word would add the base twice.
        if (listed[at / 4] != 0) return "field relocated twice";
        listed[at / 4] = 1;
        const uint32_t value = Word(copy.data(), at);
        if (value > size) return "relocated offset outside the block";
        SetWord(copy.data(), at, value + kCheckBase);
    }
    // Mirrors the last step of the live relocation; CheckRelocated refuses a block whose mark is
    // still set.
    SetWord(copy.data(), 8, 0);
    return CheckRelocated(copy.data(), size, kCheckBase, &listed);
}

}  // namespace

// Returns 1 when the mesh is ready for queries and 0 when it was refused. Calling it again on a
// relocated block, unmoved since, only repeats the check and patches nothing.
int CollMeshRelocate(SCollMesh* mesh, size_t size) {
    const char* fault = CheckBlock(mesh, size);
    if (fault != nullptr) {
        KoPrintError("CollMeshRelocate: collision mesh refused (%s)\n", fault);
        // Emptying the part table makes every part loop run zero times on a refused mesh. The
        // header is written only when it is present in full and aligned.
        if (mesh != nullptr && size >= sizeof(SCollMesh) && reinterpret_cast<uintptr_t>(mesh) % 4 == 0) {
            mesh->partCount = 0;
            mesh->relocation = 0;
        }
        return 0;
    }
    if (mesh->relocation == 0) return 1;
    uint8_t* bytes = reinterpret_cast<uint8_t*>(mesh);
    const uint32_t table = mesh->relocation;
    const uint32_t count = Word(bytes, table);
    // Each table entry is the offset of a field in the block. The order of entries does not
    // matter, because CheckBlock has refused duplicates and entries inside the table.
    for (uint32_t i = 0; i < count; ++i) KoPtr32Relocate(bytes + Word(bytes, table + 4 + 4 * i), mesh);
    mesh->relocation = 0;
    return 1;
}

// --- Frames ---

namespace {

// Update has to run before world or inverse is read. A null transform, or one whose Update returns
// 0, is treated alike: the input is taken as already being in the mesh's frame.
bool Usable(SCollTransform* transform) { return transform != nullptr && transform->Update() != 0; }

// Moving the input into the mesh's frame lets the stored normals, plane distances and edges be
// used as they are, instead of transforming each triangle.
xgVec3 InPoint(const xgVec3& p, SCollTransform* transform) {
    xgVec3 out = p;
    if (Usable(transform)) xgMatrixTransformPoint(&out, &transform->inverse, &p);
    return out;
}

// The direction goes through the vector transform, so translation leaves it alone. It is not
// normalized; the tests that follow allow for any length.
void InRay(const SCollRay* ray, SCollTransform* transform, xgVec3* o, xgVec3* d) {
    *o = ray->origin;
    *d = ray->direction;
    if (Usable(transform)) {
        xgMatrixTransformPoint(o, &transform->inverse, &ray->origin);
        xgMatrixTransformVector(d, &transform->inverse, &ray->direction);
    }
}

// Inside test of a point on the triangle's plane: on an edge counts.
bool Inside(const xgVec3* v, const xgVec3* e, const xgVec3& n, const xgVec3& p) {
    // Each edge starts at the corner of the same index, and the corners must run so that the
    // interior lies on the positive side about n. With v = (0,0,0), e = (1,0,0), n = (0,0,1), the
    // point (0.5, 0.2, 0) gives 0.2 and passes, while (0.5, -0.2, 0) gives -0.2 and fails. Height
    // along n adds nothing to the product, so a point off the plane is judged by its projection.
    // The negated comparison also rejects NaN.
    for (int k = 0; k < 3; ++k) {
        if (!(Dot(Cross(e[k], Sub(p, v[k])), n) >= 0.0f)) return false;
    }
    return true;
}

// Resolves a part's 32-bit pointers once, ahead of the triangle loops. It owns nothing and is
// valid only while the relocated block stays where it is. Normals and distances have one entry per
// triangle, edges three.
struct TriangleView {
    const SCollMeshPart* part;
    const xgVec3* vertices;
    const SCollMeshTriangle* triangles;
    const xgVec3* normals;
    const xgVec3* edges;
    const float* distances;

    explicit TriangleView(const SCollMeshPart* p)
        : part(p),
          vertices(p->vertices.Get()),
          triangles(p->triangles.Get()),
          normals(p->normals.Get()),
          edges(p->edges.Get()),
          distances(p->distances.Get()) {}
    void Corners(uint32_t t, xgVec3* v) const {
        for (int k = 0; k < 3; ++k) v[k] = vertices[triangles[t].vertex[k]];
    }
    bool InsideTriangle(uint32_t t, const xgVec3& p) const {
        xgVec3 v[3];
        Corners(t, v);
        return Inside(v, &edges[3 * size_t(t)], normals[t], p);
    }
};

void WriteMeshHit(SCollHit* hit, const SCollMesh* mesh, const TriangleView& view, int32_t part, uint32_t triangle,
                  int32_t side, const xgVec3& point) {
    // A null hit is allowed, which lets CollMeshRayCount run the same search without a result
    // record.
    if (hit == nullptr) return;
    hit->hit = side;
    hit->attribute = view.triangles[triangle].attribute;
    hit->part = part;
    hit->triangle = int32_t(triangle);
    // The sphere reported is that of the whole mesh, not of the part that was hit.
    hit->radius = mesh->radius;
    hit->centre = mesh->centre;
    hit->point = point;
    hit->point.w = 1.0f;
    hit->normal = view.normals[triangle];
}

// |d x (c - o)| is the distance from the line times |d|: the radius is
// scaled alike, so that a ray of any length filters as a unit one does.
bool PartOffRay(const SCollMeshPart* part, const xgVec3& o, const xgVec3& d) {
    // With d = (0,0,2) and the centre at (3,0,5) from the origin, the cross product has length 6;
    // a radius of 2.5 gives 5, so the part is skipped, its true distance being 3. The whole line
    // is measured, so parts behind the origin still pass. A zero direction skips nothing.
    return Length(Cross(d, Sub(part->centre, o))) > part->radius * Length(d);
}

// kBack ignores the part's double-sided flag; kFront honours it.
enum RayFaces { kFront, kBack };

// One triangle against the ray: the side flag, or -1 for no hit.
int32_t RayTriangle(const TriangleView& view, uint32_t t, RayFaces faces, bool doubleSided, const xgVec3& o,
                    const xgVec3& d, xgVec3* p) {
    // The plane is n . x = dist, so on - dist tells which side the origin is on, and the crossing
    // lies at -(on - dist) / dn along d. With n = (0,1,0), dist = 2, origin height 5 and d =
    // (0,-1,0), that is 3, landing at height 2. There is no upper limit: the ray's length does not
    // bound the hit.
    const xgVec3& n = view.normals[t];
    const float dist = view.distances[t];
    const float dn = Dot(n, d);
    const float on = Dot(n, o);
    if (faces == kBack) {
        // The ray must leave through the face: it runs along the normal and starts behind the
        // plane or on it, which makes the parameter zero or more.
        if (!(dn > 0.0f && on <= dist)) return -1;
        *p = Along(o, d, -(on - dist) / dn);
        return view.InsideTriangle(t, *p) ? 0 : -1;
    }
    if (!doubleSided) {
        // The opposite case: the ray runs against the normal from the front side. This also shuts
        // out dn = 0 before the division.
        if (dn >= 0.0f || !(on >= dist)) return -1;
        *p = Along(o, d, -(on - dist) / dn);
        return view.InsideTriangle(t, *p) ? 1 : -1;
    }
    const float t0 = dn != 0.0f ? -(on - dist) / dn : -(on - dist);
    *p = Along(o, d, t0);
    // A double-sided face accepts either sign of dn, so crossings behind the origin have to be
    // dropped here.
    if (!(Dot(Sub(*p, o), d) >= 0.0f)) return -1;
    if (!view.InsideTriangle(t, *p)) return -1;
    // 1 when the origin is on the front side or on the plane, 0 when it is behind.
    return on >= dist ? 1 : 0;
}

// With nearest unset, the search stops at the first hit in part and triangle order, which need not
// be the closest one. Otherwise it goes through all triangles of the parts that pass the filter.
// On a miss the hit record is left untouched.
int RayQuery(const SCollRay* ray, const SCollMesh* mesh, SCollTransform* transform, SCollHit* hit, RayFaces faces,
             bool nearest, int64_t* partCounter, int64_t* triangleCounter) {
    xgVec3 o, d;
    InRay(ray, transform, &o, &d);
    int found = 0;
    float best = 0.0f;
    for (int32_t i = 0; i < mesh->partCount; ++i) {
        const SCollMeshPart* part = mesh->Part(i);
        if (PartOffRay(part, o, d)) continue;
        if (partCounter != nullptr) ++*partCounter;
        const TriangleView view(part);
        const bool doubleSided = (part->flags & COLL_MESH_DOUBLE_SIDED) != 0;
        for (uint32_t t = 0; t < part->triangleCount; ++t) {
            // Counts triangles tested, whether or not they are hit.
            if (triangleCounter != nullptr) ++*triangleCounter;
            xgVec3 p;
            const int32_t side = RayTriangle(view, t, faces, doubleSided, o, d, &p);
            if (side < 0) continue;
            if (!nearest) {
                WriteMeshHit(hit, mesh, view, i, t, side, p);
                return 1;
            }
            // This is the ray parameter times the squared length of d. That factor is the same for
            // every triangle, so the comparison holds without normalizing. On a tie the earlier
            // triangle stays.
            const float along = Dot(d, Sub(p, o));
            if (!found || along < best) {
                found = 1;
                best = along;
                WriteMeshHit(hit, mesh, view, i, t, side, p);
            }
        }
    }
    return found;
}

int SegmentQuery(const xgVec3* segment, const SCollMesh* mesh, SCollTransform* transform, SCollHit* hit, bool nearest) {
    const xgVec3 a = InPoint(segment[0], transform);
    const xgVec3 b = InPoint(segment[1], transform);
    const xgVec3 ab = Sub(b, a);
    const float length = Length(ab);
    // A segment without length has no direction and would divide by zero below; it hits nothing,
    // and the negated test covers NaN too.
    if (!(length > 0.0f)) return 0;
    const xgVec3 u = Scale(ab, 1.0f / length);
    int found = 0;
    float best = 0.0f;
    for (int32_t i = 0; i < mesh->partCount; ++i) {
        const SCollMeshPart* part = mesh->Part(i);
        const xgVec3 c = Sub(part->centre, a);
        const float h = Dot(u, c);
        bool used;
        // Measures from the part's centre to the nearest point of the segment: the start, the foot
        // of the perpendicular, or the end. For a segment from 0 to 10 on x, a centre at (4,3,0)
        // gives 30 / 10 = 3, while one at (12,1,0) lies past the end and is measured from there,
        // about 2.24.
        if (h < 0.0f) {
            used = Length(c) <= part->radius;
        } else if (h <= length) {
            used = Length(Cross(ab, c)) / length <= part->radius;
        } else {
            used = Length(Sub(part->centre, b)) <= part->radius;
        }
        if (!used) continue;
        const TriangleView view(part);
        const bool doubleSided = (part->flags & COLL_MESH_DOUBLE_SIDED) != 0;
        for (uint32_t t = 0; t < part->triangleCount; ++t) {
            const xgVec3& n = view.normals[t];
            const float dist = view.distances[t];
            const float da = Dot(n, a);
            const float db = Dot(n, b);
            if (doubleSided) {
                // Double-sided faces need the ends strictly on opposite sides; an end lying on the
                // plane gives a product of 0 and no hit.
                if (!((db - dist) * (da - dist) < 0.0f)) continue;
            } else if (!(da >= dist && db <= dist)) {
                continue;
            }
            xgVec3 p;
            // An end on the plane is taken exactly. When both ends are on it, da - db is 0, and
            // this branch keeps the division below from being reached.
            if (da == dist) {
                p = a;
            } else if (db == dist) {
                p = b;
            } else {
                // With the start 3 in front of the plane and the end 1 behind it, the fraction is
                // 3 / 4, three quarters of the way along.
                p = Add(a, Scale(ab, (da - dist) / (da - db)));
            }
            if (!view.InsideTriangle(t, p)) continue;
            const int32_t side = doubleSided ? (da > dist ? 1 : 0) : 1;
            if (!nearest) {
                WriteMeshHit(hit, mesh, view, i, t, side, p);
                return 1;
            }
            const float along = Dot(u, Sub(p, a));
            if (!found || along < best) {
                found = 1;
                best = along;
                WriteMeshHit(hit, mesh, view, i, t, side, p);
            }
        }
    }
    return found;
}

}  // namespace

int CollMeshGetBoundingSphere(const SCollMesh* mesh, SCollTransform* transform, xgVec3* centre, float* radius) {
    if (centre != nullptr) {
        *centre = mesh->centre;
        if (Usable(transform)) xgMatrixTransformPoint(centre, &transform->world, &mesh->centre);
    }
    // The radius is given as stored; the transform moves only the centre.
    if (radius != nullptr) *radius = mesh->radius;
    return 1;
}

int CollMeshGetPartCount(const SCollMesh* mesh, int32_t* count) {
    *count = mesh->partCount;
    return 1;
}

// The point is in the part when it is in front of none of its triangle planes, so the part has to
// be a closed convex shape for the answer to mean "inside". A point on a plane counts as inside.
int CollMeshPointInPart(const xgVec3* point, const SCollMesh* mesh, int32_t part, SCollTransform* transform,
                        int32_t* attribute) {
    const xgVec3 p = InPoint(*point, transform);
    if (part < 0 || part >= mesh->partCount) return 0;
    const SCollMeshPart* record = mesh->Part(part);
    // A part without triangles bounds nothing.
    if (record->triangleCount == 0) return 0;
    const TriangleView view(record);
    for (uint32_t t = 0; t < record->triangleCount; ++t) {
        if (Dot(view.normals[t], p) > view.distances[t]) return 0;
    }
    // The first triangle's attribute stands for the whole part.
    if (attribute != nullptr) *attribute = view.triangles[0].attribute;
    return 1;
}

// Tests the endless line against the sphere of the whole mesh, so a mesh behind the origin also
// passes. Touching counts.
int CollMeshRayBounds(const SCollMesh* mesh, SCollTransform* transform, const SCollRay* ray) {
    xgVec3 o, d;
    InRay(ray, transform, &o, &d);
    return Length(Cross(d, Sub(mesh->centre, o))) <= mesh->radius * Length(d) ? 1 : 0;
}

// Compares with the spheres of the parts, not that of the mesh; no triangle is looked at. The
// radius is used unscaled in the mesh's frame.
int CollMeshSphereBounds(const SCollMesh* mesh, SCollTransform* transform, const xgVec3* centre, float radius) {
    const xgVec3 c = InPoint(*centre, transform);
    for (int32_t i = 0; i < mesh->partCount; ++i) {
        const SCollMeshPart* part = mesh->Part(i);
        if (Length(Sub(part->centre, c)) <= part->radius + radius) return 1;
    }
    return 0;
}

int CollMeshSupportVertex(const xgVec3* point, const xgVec3* direction, const SCollMesh* mesh,
                          SCollTransform* transform, xgVec3* vertex) {
    xgVec3 p = *point, d = *direction;
    if (Usable(transform)) {
        xgMatrixTransformPoint(&p, &transform->inverse, point);
        xgMatrixTransformVector(&d, &transform->inverse, direction);
    }
    // Starting at zero means only vertices strictly ahead of the point along the direction can
    // win. If there are none, the result is 0 and the output is left alone. The vertex comes back
    // in the mesh's frame.
    float best = 0.0f;
    const xgVec3* winner = nullptr;
    for (int32_t i = 0; i < mesh->partCount; ++i) {
        const SCollMeshPart* part = mesh->Part(i);
        const xgVec3* vertices = part->vertices.Get();
        for (uint32_t k = 0; k < part->vertexCount; ++k) {
            const float along = Dot(Sub(vertices[k], p), d);
            if (along > best) {
                best = along;
                winner = &vertices[k];
            }
        }
    }
    if (winner == nullptr) return 0;
    *vertex = *winner;
    return 1;
}

int CollMeshRayFirst(const SCollRay* ray, const SCollMesh* mesh, SCollTransform* transform, SCollHit* hit) {
    return RayQuery(ray, mesh, transform, hit, kFront, false, nullptr, nullptr);
}
int CollMeshRayNearest(const SCollRay* ray, const SCollMesh* mesh, SCollTransform* transform, SCollHit* hit) {
    return RayQuery(ray, mesh, transform, hit, kFront, true, nullptr, nullptr);
}
int CollMeshRayBackFirst(const SCollRay* ray, const SCollMesh* mesh, SCollTransform* transform, SCollHit* hit) {
    return RayQuery(ray, mesh, transform, hit, kBack, false, nullptr, nullptr);
}
int CollMeshRayBackNearest(const SCollRay* ray, const SCollMesh* mesh, SCollTransform* transform, SCollHit* hit) {
    return RayQuery(ray, mesh, transform, hit, kBack, true, nullptr, nullptr);
}
int CollMeshSegmentFirst(const xgVec3* segment, const SCollMesh* mesh, SCollTransform* transform, SCollHit* hit) {
    return SegmentQuery(segment, mesh, transform, hit, false);
}
int CollMeshSegmentNearest(const xgVec3* segment, const SCollMesh* mesh, SCollTransform* transform, SCollHit* hit) {
    return SegmentQuery(segment, mesh, transform, hit, true);
}

// Runs from cheap to costly: part sphere, distance from the triangle's plane, first corner, edges,
// then the face itself. The first contact ends the search.
int CollMeshSphere(const xgVec3* centre, float radius, const SCollMesh* mesh, SCollTransform* transform) {
    const xgVec3 c = InPoint(*centre, transform);
    for (int32_t i = 0; i < mesh->partCount; ++i) {
        const SCollMeshPart* part = mesh->Part(i);
        if (!(Length(Sub(c, part->centre)) <= part->radius + radius) || part->triangleCount == 0) continue;
        const TriangleView view(part);
        for (uint32_t t = 0; t < part->triangleCount; ++t) {
            const xgVec3& n = view.normals[t];
            // Signed distance of the centre from the plane. Comparing it with the radius relies on
            // the stored normals having unit length.
            const float s = Dot(c, n) - view.distances[t];
            if (!(-radius <= s && s <= radius)) continue;
            xgVec3 v[3];
            view.Corners(t, v);
            // A corner inside the sphere touches it (the edge test below only
            // sees edges that enter the sphere, so a triangle swallowed whole
            // would slip through).
            if (LengthSq(Sub(v[0], c)) <= radius * radius) return 1;
            const xgVec3* e = &view.edges[3 * size_t(t)];
            for (int k = 0; k < 3; ++k) {
                const float l = Length(e[k]);
                // A collapsed edge has no direction to normalize.
                if (!(l > 0.0f)) continue;
                const xgVec3 u = Scale(e[k], 1.0f / l);
                const xgVec3 q = Sub(v[k], c);
                const float m = Dot(q, u);
                // Solves |q + s u| = radius for s, q being the corner seen from the centre. With q
                // = (-5,1,0), u = (1,0,0) and radius 2, m is -5 and disc is 4 - 26 + 25 = 3. The
                // edge enters at 5 - 1.73 = 3.27, a contact if the edge is longer than that. A
                // negative disc means that the edge's line misses the sphere.
                const float disc = radius * radius - Dot(q, q) + m * m;
                if (disc >= 0.0f) {
                    const float along = -m - std::sqrt(disc);
                    if (0.0f < along && along < l) return 1;
                }
            }
            // Covers a sphere that meets only the middle of the face. The centre can be passed
            // unprojected, since Inside ignores height above the plane and the distance was tested
            // above.
            if (Inside(v, e, n, c)) return 1;
        }
    }
    return 0;
}

namespace {

// Counters saturate rather than wrap (parts may share their triangles).
int32_t Saturated(int64_t n) { return n > INT32_MAX ? INT32_MAX : int32_t(n); }

}  // namespace

// Reports the work done up to the first front hit, not the totals for the whole ray. Both output
// pointers are required.
int CollMeshRayCount(const SCollRay* ray, const SCollMesh* mesh, SCollTransform* transform, int32_t* parts,
                     int32_t* triangles) {
    int64_t partCount = 0, triangleCount = 0;
    const int found = RayQuery(ray, mesh, transform, nullptr, kFront, false, &partCount, &triangleCount);
    *parts = Saturated(partCount);
    *triangles = Saturated(triangleCount);
    return found;
}

// Adds up every triangle of the parts that pass the sphere filter without testing any, so its
// numbers are never below those of CollMeshRayCount for the same ray. The result is always 1.
int CollMeshRayBoundsCount(const SCollRay* ray, const SCollMesh* mesh, SCollTransform* transform, int32_t* parts,
                           int32_t* triangles) {
    int64_t partCount = 0, triangleCount = 0;
    xgVec3 o, d;
    InRay(ray, transform, &o, &d);
    for (int32_t i = 0; i < mesh->partCount; ++i) {
        const SCollMeshPart* part = mesh->Part(i);
        if (PartOffRay(part, o, d)) continue;
        ++partCount;
        triangleCount += part->triangleCount;
    }
    *parts = Saturated(partCount);
    *triangles = Saturated(triangleCount);
    return 1;
}

// --- Debug drawing ---

namespace {

// Selects layer 4 with the matrix and line colour set; the destructor puts
// back the matrix, the colour and the layer that was current.
class DebugLayer {
public:
    DebugLayer(const xgMatrix& matrix, uint32_t color) {
        // Has to be read before Select changes the current layer.
        m_Previous = CRenderLayerMgr::GetCurrentIndex();
        m_Env = CRenderLayerMgr::Select(RENDER_LAYER_MAIN);
        if (m_Env == nullptr) return;
        if (xgEnvPushMatrix(m_Env) == nullptr) {
            // Clearing the pointer keeps the destructor from popping a matrix that was not pushed;
            // the earlier layer is still selected again.
            m_Env = nullptr;
            return;
        }
        xgEnvSetMatrix(m_Env, &matrix);
        XgAttr* attr = xgEnvEditAttr(m_Env);
        if (attr != nullptr) {
            m_Color = attr->word;
            attr->word = int32_t(color);
            m_ColorSet = true;
        }
    }
    ~DebugLayer() {
        // Undoes the constructor's steps in reverse order: colour, matrix, then layer. Only what
        // was really changed is put back.
        if (m_Env != nullptr) {
            if (m_ColorSet) {
                XgAttr* attr = xgEnvEditAttr(m_Env);
                if (attr != nullptr) attr->word = m_Color;
            }
            xgEnvPopMatrix(m_Env);
        }
        if (m_Previous >= 0 && m_Previous != RENDER_LAYER_MAIN) CRenderLayerMgr::Select(m_Previous);
    }
    bool Ok() const { return m_Env != nullptr; }

private:
    XgEnv* m_Env = nullptr;
    int32_t m_Previous = -1;
    int32_t m_Color = 0;
    bool m_ColorSet = false;
};

// identity x T(position) x R(rotation) from the transform's fields.
xgMatrix Placement(const SCollTransform* transform) {
    xgMatrix m;
    xgMatrixUnit(&m);
    if (transform == nullptr) return m;
    xgMatrixTranslate(&m, &m, &transform->position);
    xgMatrix rotation;
    xgQuatToMatrix(&rotation, &transform->rotation);
    xgMatrixMultiply(&m, &rotation, &m);
    return m;
}

}  // namespace

void CollMeshDrawWire(const SCollMesh* mesh, const SCollTransform* transform) {
    DebugLayer layer(Placement(transform), COLL_MESH_WIRE_COLOR);
    if (!layer.Ok()) return;
    for (int32_t i = 0; i < mesh->partCount; ++i) {
        const TriangleView view(mesh->Part(i));
        for (uint32_t t = 0; t < view.part->triangleCount; ++t) {
            xgVec3 v[3];
            view.Corners(t, v);
            for (int k = 0; k < 3; ++k) xgDrawLine(&v[k], &v[(k + 1) % 3], 0);
        }
    }
}

void CollMeshDrawTriangle(const SCollMesh* mesh, int32_t part, int32_t triangle, const SCollTransform* transform) {
    if (part < 0 || part >= mesh->partCount) return;
    const TriangleView view(mesh->Part(part));
    // The indices are checked before the layer is opened, so a bad one changes no render state.
    if (triangle < 0 || uint32_t(triangle) >= view.part->triangleCount) return;
    DebugLayer layer(Placement(transform), COLL_MESH_TRIANGLE_COLOR);
    if (!layer.Ok()) return;
    xgVec3 v[3];
    view.Corners(uint32_t(triangle), v);
    // Raises the outline 0.2 along the normal so that it does not coincide with the triangle's own
    // edges.
    const xgVec3 lift = Scale(view.normals[triangle], 0.2f);
    for (xgVec3& corner : v) corner = Add(corner, lift);
    for (int k = 0; k < 3; ++k) xgDrawLine(&v[k], &v[(k + 1) % 3], 0);
}

void CollMeshDrawNormals(const SCollMesh* mesh, SCollTransform* transform) {
    xgMatrix matrix;
    xgMatrixUnit(&matrix);
    // Unlike the other mesh drawings, this one uses the world matrix after Update, hence the
    // non-const transform.
    if (Usable(transform)) matrix = transform->world;
    DebugLayer layer(matrix, COLL_MESH_WIRE_COLOR);
    if (!layer.Ok()) return;
    for (int32_t i = 0; i < mesh->partCount; ++i) {
        const TriangleView view(mesh->Part(i));
        for (uint32_t t = 0; t < view.part->triangleCount; ++t) {
            xgVec3 v[3];
            view.Corners(t, v);
            const xgVec3 centroid = Scale(Add(Add(v[0], v[1]), v[2]), 0.33333f);
            // Each line starts at the triangle's centroid and runs four times the stored normal.
            const xgVec3 tip = Add(centroid, Scale(view.normals[t], 4.0f));
            xgDrawLine(&centroid, &tip, 0);
        }
    }
}

namespace {

void DrawWireSphere(const xgMatrix& matrix, float radius) {
    DebugLayer layer(matrix, COLL_MESH_WIRE_COLOR);
    if (!layer.Ok()) return;
    XgEllipsoidRecord record{};
    record.rx = record.ry = record.rz = radius;
    record.color = COLL_MESH_WIRE_COLOR;
    record.stacks = 8;
    record.slices = 8;
    xgDrawSphere(&record, 0);
}

}  // namespace

void CollMeshDrawBounds(const SCollMesh* mesh, const SCollTransform* transform) {
    xgMatrix matrix = Placement(transform);
    // The centre is given in the mesh's frame, so it is applied on top of the placement.
    xgMatrixTranslate(&matrix, &matrix, &mesh->centre);
    DrawWireSphere(matrix, mesh->radius);
}

// Needs no mesh: the centre is used as given, with no transform of its own.
void CollDrawSphere(const xgVec3* centre, float radius) {
    xgMatrix matrix;
    xgMatrixUnit(&matrix);
    xgMatrixTranslate(&matrix, &matrix, centre);
    DrawWireSphere(matrix, radius);
}
