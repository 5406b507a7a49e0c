// Fuzz target of the collision mesh block: the check and relocation, then
// every query on what was accepted (a refused block has no parts and must
// answer them too). A second relocation must accept and change nothing.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "framework/ko_heap.h"
#include "framework/ko_print.h"
#include "game/collision/coll_mesh.h"

namespace {

// Asks every query with the same few rays, with or without a transform. The answers are ignored,
// since an arbitrary mesh has no expected result; what counts is that no query reads outside the
// block.
void Queries(SCollMesh* mesh, SCollTransform* transform) {
    // One ray falls from above, one runs almost along x, one leaves the origin at a slant. Each
    // origin also serves as sphere centre and test point.
    const SCollRay rays[] = {{{0.2f, 50, 0.3f, 1}, {0, -1, 0, 1}},
                             {{-40, 0.5f, 1, 1}, {1, 0.01f, 0, 1}},
                             {{0, 0, 0, 1}, {0.3f, -0.2f, 0.9f, 1}}};
    for (const SCollRay& ray : rays) {
        SCollHit hit;
        CollMeshRayFirst(&ray, mesh, transform, &hit);
        CollMeshRayNearest(&ray, mesh, transform, &hit);
        // The hit output is null here and in CollMeshSegmentNearest, which exercises the calls
        // without a result.
        CollMeshRayBackFirst(&ray, mesh, transform, nullptr);
        CollMeshRayBackNearest(&ray, mesh, transform, &hit);
        CollMeshRayBounds(mesh, transform, &ray);
        int32_t parts, triangles;
        // The two counting queries are made only with a transform, unlike the others, which also
        // run with null.
        if (transform != nullptr) {
            CollMeshRayCount(&ray, mesh, transform, &parts, &triangles);
            CollMeshRayBoundsCount(&ray, mesh, transform, &parts, &triangles);
        }
        // The segment ends 100 directions along the ray: the first one goes from y = 50 to y =
        // -50.
        const xgVec3 segment[2] = {ray.origin,
                                   {ray.origin.x + ray.direction.x * 100, ray.origin.y + ray.direction.y * 100,
                                    ray.origin.z + ray.direction.z * 100, 1}};
        CollMeshSegmentFirst(segment, mesh, transform, &hit);
        CollMeshSegmentNearest(segment, mesh, transform, nullptr);
        CollMeshSphere(&ray.origin, 2.0f, mesh, transform);
        CollMeshSphereBounds(mesh, transform, &ray.origin, 2.0f);
        xgVec3 vertex;
        CollMeshSupportVertex(&ray.origin, &ray.direction, mesh, transform, &vertex);
        int32_t count;
        CollMeshGetPartCount(mesh, &count);
        // Asks one part before and one after the valid range: with 2 parts the indices are -1, 0,
        // 1 and 2. The limit of 4 bounds the time on meshes with many parts.
        for (int32_t part = -1; part <= count && part < 4; ++part) {
            int32_t attribute;
            CollMeshPointInPart(&ray.origin, mesh, part, transform, &attribute);
        }
    }
    xgVec3 centre;
    float radius;
    CollMeshGetBoundingSphere(mesh, transform, &centre, &radius);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const int quiet = KoDebugSetLevel(0);
    (void)quiet;
    // The block lies in the low region: its offsets become 32-bit addresses.
    uint8_t* block = static_cast<uint8_t*>(KoHeapAlloc(size != 0 ? size : 1, 0));
    if (block == nullptr) return 0;
    if (size != 0) std::memcpy(block, data, size);
    SCollMesh* mesh = reinterpret_cast<SCollMesh*>(block);
    const int accepted = CollMeshRelocate(mesh, size);
    // A shorter block has no complete header whose partCount could be read, so it is only freed.
    if (size >= sizeof(SCollMesh)) {
        // A refusal must leave the mesh empty, because the queries below run on it all the same.
        if (!accepted && mesh->partCount != 0) std::abort();
        uint8_t* copy = static_cast<uint8_t*>(std::malloc(size));
        std::memcpy(copy, block, size);
        // Accepted or emptied, the block now reads as relocated.
        if (CollMeshRelocate(mesh, size) != 1) std::abort();
        // Relocating twice must not turn addresses that are already resolved into different ones.
        if (std::memcmp(copy, block, size) != 0) std::abort();
        std::free(copy);
        Queries(mesh, nullptr);
        SCollTransform transform;
        const xgVec3 at{3, -2, 1, 1};
        const int32_t angles[3] = {1000, -7000, 300};
        transform.InitFromAngles(&at, angles);
        Queries(mesh, &transform);
    }
    KoHeapFree(block, 0);
    return 0;
}
