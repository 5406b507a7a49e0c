// Collision meshes from the writer: the block check and its one-time
// relocation, refusals of bad blocks, the small queries, the ray, segment
// and sphere tests with their side flags, statistics, placed meshes, a mesh
// taken from a loaded bank, and agreement with a double-precision reference.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "framework/ko_heap.h"
#include "framework/ko_print.h"
#include "game/collision/coll_mesh.h"
#include "tests/game/bank/bank_fixture.h"
#include "tools/coll_mesh_writer.h"
#include "tools/sample_placements.h"
#include "tools/sample_stage_banks.h"

namespace {

// A block in the low region (its words become addresses).
class Block {
public:
    // Copies the bytes into heap memory that this object owns. Relocation rewrites the copy in
    // place, so the vector a test passed in keeps its raw offsets for later comparison.
    explicit Block(const std::vector<uint8_t>& bytes) : m_Size(bytes.size()) {
        m_Data = static_cast<uint8_t*>(KoHeapAlloc(m_Size, 0));
        std::memcpy(m_Data, bytes.data(), m_Size);
    }
    ~Block() { KoHeapFree(m_Data, 0); }
    // The destructor frees m_Data, so a copied Block would free the same memory twice.
    Block(const Block&) = delete;
    Block& operator=(const Block&) = delete;
    // Relocation happens in place, so this pointer is the same before and after it, and it is
    // valid only as long as the Block lives.
    SCollMesh* Mesh() { return reinterpret_cast<SCollMesh*>(m_Data); }
    size_t Size() const { return m_Size; }
    uint8_t* Bytes() { return m_Data; }
    // Relocates, or fails the test.
    SCollMesh* Ready() {
        // A non-fatal check, because gtest's ASSERT macros return without a value and cannot stand
        // in a function that returns a pointer. After a failure the test therefore goes on with
        // the unrelocated mesh.
        EXPECT_EQ(CollMeshRelocate(Mesh(), m_Size), 1);
        return Mesh();
    }

private:
    uint8_t* m_Data = nullptr;
    size_t m_Size = 0;
};

// Reads a 32-bit word at a byte offset in the host's byte order. The memcpy avoids alignment and
// aliasing trouble. There is no range check: at + 4 must not exceed the size.
uint32_t Word(const std::vector<uint8_t>& b, size_t at) {
    uint32_t w;
    std::memcpy(&w, b.data() + at, 4);
    return w;
}
void SetWord(std::vector<uint8_t>* b, size_t at, uint32_t w) { std::memcpy(b->data() + at, &w, 4); }

// Captures what the framework prints.
class PrintCapture {
public:
    // Each setter's return value is kept and handed back to the same setter in the destructor, so
    // a test leaves the print settings as it found them. The text is cleared here, so counts start
    // from zero with each capture.
    PrintCapture() {
        m_Level = KoDebugSetLevel(2);
        m_Output = KoDebugSetOutput(KO_DEBUG_OUTPUT_CALLBACK);
        m_Callback = KoDebugSetCallback(Capture);
        Text().clear();
    }
    ~PrintCapture() {
        KoDebugSetLevel(m_Level);
        KoDebugSetOutput(m_Output);
        KoDebugSetCallback(m_Callback);
    }
    // The callback is a plain function pointer with no context argument, so the text has to be
    // static. All captures share it, and creating a second one while the first is alive wipes what
    // the first collected.
    static std::string& Text() {
        static std::string text;
        return text;
    }

private:
    static void Capture(const char* text) { Text() += text; }
    int32_t m_Level;
    uint32_t m_Output;
    KoDebugCallback m_Callback;
};

// The search resumes one character after the last match, so overlapping matches count too: "aa" is
// found twice in "aaa".
int Count(const std::string& text, const std::string& what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// The direction is passed on as given, without normalising it. The tests rely on this to try long
// and short directions.
SCollRay Ray(float ox, float oy, float oz, float dx, float dy, float dz) {
    return SCollRay{{ox, oy, oz, 1}, {dx, dy, dz, 1}};
}

TEST(CollMeshTest, RelocatesOnceAndLeavesARelocatedBlockAsItIs) {
    const std::vector<uint8_t> bytes = ToolWriteCollMesh(ToolCollMeshSquare(1.0f, 7));
    Block block(bytes);
    SCollMesh* mesh = block.Ready();
    // A zero in this field is the mark of a relocated block, which is what lets a second call
    // recognise it.
    EXPECT_EQ(mesh->relocation, 0u);
    // Read from the untouched source bytes, where the word at 0x20 is still the first part's
    // offset from the start of the block. After relocation the pointer must equal the block's
    // address plus that offset.
    const uint32_t partOffset = Word(bytes, 0x20);
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(mesh->Part(0)), block.Bytes() + partOffset);
    EXPECT_EQ(mesh->Part(0)->vertexCount, 4u);
    // Snapshot of the relocated state. The second call must report success and change no byte, as
    // adding the base address twice would ruin every pointer.
    std::vector<uint8_t> once(block.Bytes(), block.Bytes() + block.Size());
    EXPECT_EQ(CollMeshRelocate(mesh, block.Size()), 1);
    EXPECT_EQ(std::memcmp(once.data(), block.Bytes(), block.Size()), 0);
    int32_t parts = -1;
    CollMeshGetPartCount(mesh, &parts);
    EXPECT_EQ(parts, 1);
    SCollRay down = Ray(0.2f, 5, 0.3f, 0, -1, 0);
    SCollHit hit{};
    ASSERT_EQ(CollMeshRayFirst(&down, mesh, nullptr, &hit), 1);
    EXPECT_EQ(hit.attribute, 7);
}

TEST(CollMeshTest, AnOddRelocationCountRelocatesEveryEntry) {
    // Each part contributes seven table entries here, so one part gives 7 and three give 21. Both
    // counts are odd, which exercises the entry left over if entries are handled in pairs.
    for (int parts : {1, 3}) {
        ToolCollMesh source = ToolCollMeshSquare(1.0f, 0);
        while (int(source.parts.size()) < parts) source.parts.push_back(source.parts[0]);
        source.listUnreadWord = true;
        const std::vector<uint8_t> bytes = ToolWriteCollMesh(source);
        const uint32_t table = Word(bytes, 8);
        EXPECT_EQ(Word(bytes, table), uint32_t(7 * parts));  // 7 and 21: odd
        Block block(bytes);
        SCollMesh* mesh = block.Ready();
        for (int i = 0; i < parts; ++i) {
            const SCollMeshPart* part = mesh->Part(i);
            // Both fields refer to the same array. If only one of the two entries were relocated,
            // one field would hold an address and the other a raw offset, and they would differ.
            EXPECT_EQ(part->unread0C, part->vertices.word) << "part " << i;
        }
    }
}

TEST(CollMeshTest, BadBlocksAreRefusedOnceAndHitNothing) {
    const std::vector<uint8_t> good = ToolWriteCollMesh(ToolCollMeshSquare(1.0f, 0));
    // Offsets into the good block, shared by the edits below: the word at 8 locates the relocation
    // table, whose first word is the entry count with the entries following at table + 4. The word
    // at 0x20 locates part 0, which keeps its triangle count at +0x10 and its triangle array
    // offset at +0x14.
    const uint32_t table = Word(good, 8);
    const uint32_t count = Word(good, table);
    const uint32_t part = Word(good, 0x20);
    const uint32_t triangles = Word(good, part + 0x14);
    struct Case {
        const char* name;
        // A plain function pointer is enough because the lambdas capture nothing. They get the
        // offsets as arguments instead and leave those they do not use unnamed.
        void (*edit)(std::vector<uint8_t>*, uint32_t table, uint32_t count, uint32_t part, uint32_t triangles);
        size_t cut;  // bytes taken off the end
    };
    // Each case spoils a fresh copy of the good block. The last one writes zero over the word at
    // 8, so the block claims to be relocated while its offsets are still raw; it must be refused
    // rather than have those offsets followed as addresses.
    const Case cases[] = {
        {"table outside",
         [](std::vector<uint8_t>* b, uint32_t, uint32_t, uint32_t, uint32_t) { SetWord(b, 8, 0x7FFFFFF0u); }, 0},
        {"count too large",
         [](std::vector<uint8_t>* b, uint32_t t, uint32_t, uint32_t, uint32_t) { SetWord(b, t, 0x40000000u); }, 0},
        {"entry outside",
         [](std::vector<uint8_t>* b, uint32_t t, uint32_t, uint32_t, uint32_t) { SetWord(b, t + 4, 0x00100000u); }, 0},
        {"entry misaligned",
         [](std::vector<uint8_t>* b, uint32_t t, uint32_t, uint32_t, uint32_t) { SetWord(b, t + 4, 0x21u); }, 0},
        {"entry twice",
         [](std::vector<uint8_t>* b, uint32_t t, uint32_t, uint32_t, uint32_t) { SetWord(b, t + 8, Word(*b, t + 4)); },
         0},
        {"an array field left out",
         [](std::vector<uint8_t>* b, uint32_t t, uint32_t c, uint32_t, uint32_t) { SetWord(b, t, c - 1); }, 0},
        {"a count listed",
         [](std::vector<uint8_t>* b, uint32_t t, uint32_t c, uint32_t p, uint32_t) {
             // Drops the last entry, then overwrites the new last one with the address of the
             // triangle count. With c = 6 the count becomes 5 and the entry rewritten is index 4,
             // at t + 20. The entry is aligned and inside the block, so only a check of which
             // fields may be listed can catch it.
             SetWord(b, t, c - 1);
             SetWord(b, t + 4 + 4 * (c - 2), p + 0x10);
         },
         0},
        {"header word listed",
         [](std::vector<uint8_t>* b, uint32_t t, uint32_t, uint32_t, uint32_t) { SetWord(b, t + 4, 0x0C); }, 0},
        {"entry inside its table",
         [](std::vector<uint8_t>* b, uint32_t t, uint32_t, uint32_t, uint32_t) { SetWord(b, t + 4, t + 8); }, 0},
        {"part outside",
         [](std::vector<uint8_t>* b, uint32_t, uint32_t, uint32_t, uint32_t) { SetWord(b, 0x20, 0x00FFFFF0u); }, 0},
        {"vertex index out of range",
         [](std::vector<uint8_t>* b, uint32_t, uint32_t, uint32_t, uint32_t tr) { SetWord(b, tr + 4, 4); }, 0},
        {"triangle count past the block",
         [](std::vector<uint8_t>* b, uint32_t, uint32_t, uint32_t p, uint32_t) { SetWord(b, p + 0x10, 5000); }, 0},
        {"part count past the block",
         [](std::vector<uint8_t>* b, uint32_t, uint32_t, uint32_t, uint32_t) {
             // The part count is a 16-bit field at offset 6, so two bytes are copied; SetWord
             // would also overwrite the two bytes after it.
             const uint16_t n = 60000;
             std::memcpy(b->data() + 6, &n, 2);
         },
         0},
        {"block cut short", [](std::vector<uint8_t>*, uint32_t, uint32_t, uint32_t, uint32_t) {}, 40},
        {"offsets marked relocated",
         [](std::vector<uint8_t>* b, uint32_t, uint32_t, uint32_t, uint32_t) { SetWord(b, 8, 0); }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> bytes = good;
        c.edit(&bytes, table, count, part, triangles);
        Block block(bytes);
        // Taken after the edit, so the comparison below shows only what the relocation call itself
        // changed.
        const std::vector<uint8_t> before(block.Bytes(), block.Bytes() + block.Size());
        PrintCapture capture;
        // The cut shortens only the size passed in. The allocation stays whole, so the later
        // memcmp over the full block still reads owned memory.
        EXPECT_EQ(CollMeshRelocate(block.Mesh(), block.Size() - c.cut), 0);
        // Exactly one message: a refusal that printed nothing, or once per bad entry, would fail
        // here.
        EXPECT_EQ(Count(PrintCapture::Text(), "collision mesh refused"), 1);
        // Nothing but the part count and the mark changed; it hits nothing.
        EXPECT_EQ(std::memcmp(before.data() + 0x0C, block.Bytes() + 0x0C, block.Size() - 0x0C), 0);
        // A refused block ends up with no parts, and that is why the ray and sphere queries below
        // can be run on it and find nothing.
        EXPECT_EQ(block.Mesh()->partCount, 0);
        SCollRay down = Ray(0.2f, 5, 0.3f, 0, -1, 0);
        EXPECT_EQ(CollMeshRayFirst(&down, block.Mesh(), nullptr, nullptr), 0);
        const xgVec3 centre{0, 0.5f, 0, 1};
        EXPECT_EQ(CollMeshSphere(&centre, 1.0f, block.Mesh(), nullptr), 0);
    }
    // The captures made in the loop have ended, so this one starts with empty text. The null mesh
    // and the 16-byte block, which ends before the part offset at 0x20, must add one message each.
    PrintCapture capture;
    EXPECT_EQ(CollMeshRelocate(nullptr, 100), 0);
    std::vector<uint8_t> tiny(16, 0);
    Block small(tiny);
    EXPECT_EQ(CollMeshRelocate(small.Mesh(), 16), 0);
    EXPECT_EQ(Count(PrintCapture::Text(), "collision mesh refused"), 2);
}

TEST(CollMeshTest, PointInPartOnAConvexBox) {
    ToolCollMesh source = ToolCollMeshBox({0, 0, 0}, {2, 2, 2});
    source.parts.push_back(ToolCollPart{});  // a part without triangles
    Block block(ToolWriteCollMesh(source));
    SCollMesh* mesh = block.Ready();
    struct Case {
        xgVec3 p;
        int32_t part;
        int inside;
    };
    // A point on a face plane or at a corner counts as inside. A part index outside the mesh and a
    // part without triangles both answer 0 instead of failing.
    const Case cases[] = {
        {{1, 1, 1, 1}, 0, 1}, {{2, 1, 1, 1}, 0, 1},  // on a face plane
        {{0, 0, 0, 1}, 0, 1}, {{2.01f, 1, 1, 1}, 0, 0}, {{1, -0.5f, 1, 1}, 0, 0},
        {{1, 1, 1, 1}, 2, 0}, {{1, 1, 1, 1}, -1, 0},  // out of range
        {{1, 1, 1, 1}, 1, 0},                         // no triangles
    };
    for (const Case& c : cases) {
        int32_t attribute = -9;
        EXPECT_EQ(CollMeshPointInPart(&c.p, mesh, c.part, nullptr, &attribute), c.inside)
            << c.p.x << " " << c.p.y << " " << c.p.z << " part " << c.part;
        // The attribute is checked only for points inside; nothing is expected of it otherwise.
        if (c.inside) {
            EXPECT_EQ(attribute, 0);  // the first triangle's
        }
    }
    // Placed: the box moved by (10, 0, 0).
    SCollTransform t;
    const xgVec3 at{10, 0, 0, 1};
    t.InitAt(&at);
    // World points are taken into the mesh's frame first: x = 11 becomes 1, inside the box, while
    // the world point (1, 1, 1) becomes x = -9 and lies outside.
    const xgVec3 world{11, 1, 1, 1};
    EXPECT_EQ(CollMeshPointInPart(&world, mesh, 0, &t, nullptr), 1);
    const xgVec3 local{1, 1, 1, 1};
    EXPECT_EQ(CollMeshPointInPart(&local, mesh, 0, &t, nullptr), 0);
}

TEST(CollMeshTest, SupportVertexAndBounds) {
    ToolCollMesh source = ToolCollMeshBox({0, 0, 0}, {1, 1, 1});
    // The same box a second time, so that every vertex has an equal in the other part and the
    // order of ties across parts can be seen.
    source.parts.push_back(ToolCollMeshBox({0, 0, 0}, {1, 1, 1}).parts[0]);
    Block block(ToolWriteCollMesh(source));
    SCollMesh* mesh = block.Ready();
    const xgVec3 alongX{1, 0, 0, 1};
    const xgVec3 past{5, 5, 5, 1};
    // Filled with a value no vertex has. When all vertices lie behind the start point, as they do
    // for x = 5 against a box ending at 1, the call returns 0 and leaves this output alone.
    xgVec3 vertex{-7, -7, -7, -7};
    EXPECT_EQ(CollMeshSupportVertex(&past, &alongX, mesh, nullptr, &vertex), 0);  // all behind
    EXPECT_EQ(vertex.x, -7.0f);
    const xgVec3 origin{0, 0, 0, 1};
    ASSERT_EQ(CollMeshSupportVertex(&origin, &alongX, mesh, nullptr, &vertex), 1);
    // Four vertices (in each part) tie at x = 1: the first of the first part.
    EXPECT_EQ(vertex.x, 1.0f);
    EXPECT_EQ(vertex.y, 0.0f);
    EXPECT_EQ(vertex.z, 0.0f);
    // Only the corner (1, 1, 1) is farthest along the diagonal, with a dot product of 3 against 2
    // at most for the others. The direction need not have unit length.
    const xgVec3 diagonal{1, 1, 1, 1};
    ASSERT_EQ(CollMeshSupportVertex(&origin, &diagonal, mesh, nullptr, &vertex), 1);
    EXPECT_EQ(vertex.y, 1.0f);
    EXPECT_EQ(vertex.z, 1.0f);

    xgVec3 centre;
    float radius;
    SCollTransform t;
    // The placement moves the centre from y = 0.5 to 3.5 and leaves the radius alone. That radius
    // is half the unit cube's diagonal, the square root of 3 * 0.25, about 0.866.
    const xgVec3 at{0, 3, 0, 1};
    t.InitAt(&at);
    CollMeshGetBoundingSphere(mesh, &t, &centre, &radius);
    EXPECT_NEAR(centre.x, 0.5f, 1e-6f);
    EXPECT_NEAR(centre.y, 3.5f, 1e-6f);
    EXPECT_NEAR(radius, std::sqrt(0.75f), 1e-3f);
    // Placement and both outputs may be null.
    EXPECT_EQ(CollMeshGetBoundingSphere(mesh, nullptr, nullptr, nullptr), 1);
    SCollRay through = Ray(0.5f, 10, 0.5f, 0, -1, 0);
    SCollRay aside = Ray(5, 10, 0.5f, 0, -1, 0);
    EXPECT_EQ(CollMeshRayBounds(mesh, nullptr, &through), 1);
    EXPECT_EQ(CollMeshRayBounds(mesh, nullptr, &aside), 0);
    // These guard the bounds test against treating the direction as a unit vector. The aside ray
    // passes 4.5 from the centre; scaled by its length of 0.1 that would come to 0.45, less than
    // the radius of 0.866, and the ray would wrongly pass.
    SCollRay longThrough = Ray(0.5f, 10, 0.5f, 0, -30, 0);
    SCollRay shortAside = Ray(5, 10, 0.5f, 0, -0.1f, 0);
    EXPECT_EQ(CollMeshRayBounds(mesh, nullptr, &longThrough), 1);
    EXPECT_EQ(CollMeshRayBounds(mesh, nullptr, &shortAside), 0);
    // The point is 1.5 from the sphere's centre. With a radius of 0.7 the sum is 0.866 + 0.7 =
    // 1.566 and the spheres meet; with 0.5 it is 1.366 and they do not.
    const xgVec3 nearBox{2, 0.5f, 0.5f, 1};
    EXPECT_EQ(CollMeshSphereBounds(mesh, nullptr, &nearBox, 0.7f), 1);
    EXPECT_EQ(CollMeshSphereBounds(mesh, nullptr, &nearBox, 0.5f), 0);
}

TEST(CollMeshTest, RaySideFlagsOneAndDoubleSided) {
    Block oneBlock(ToolWriteCollMesh(ToolCollMeshSquare(1.0f, 3)));
    Block twoBlock(ToolWriteCollMesh(ToolCollMeshDoubleSided(1.0f)));
    SCollMesh* one = oneBlock.Ready();
    SCollMesh* two = twoBlock.Ready();
    using Query = int (*)(const SCollRay*, const SCollMesh*, SCollTransform*, SCollHit*);
    struct Case {
        const char* name;
        SCollMesh* mesh;
        Query query;
        SCollRay ray;
        int hit;
        // Expected SCollHit::hit, which tells the side and not whether anything was hit: 1 when
        // struck from the side the normal points to, 0 from the other. A real hit can thus carry
        // 0, so callers must go by the return value.
        int32_t side;
    };
    // The long ray gets from (0.1, 50, -9.9) to (0.1, 0, 0.1) at parameter 1, while the short one
    // needs parameter 50 to come down from y = 0.5. Both land on the square, so neither may be
    // dropped for its direction's length.
    const Case cases[] = {
        {"one-sided from above", one, CollMeshRayFirst, Ray(0.1f, 5, 0.1f, 0, -1, 0), 1, 1},
        {"one-sided from below", one, CollMeshRayFirst, Ray(0.1f, -5, 0.1f, 0, 1, 0), 0, 0},
        {"one-sided back test from below", one, CollMeshRayBackFirst, Ray(0.1f, -5, 0.1f, 0, 1, 0), 1, 0},
        {"one-sided back test from above", one, CollMeshRayBackNearest, Ray(0.1f, 5, 0.1f, 0, -1, 0), 0, 0},
        {"parallel to the triangle", one, CollMeshRayFirst, Ray(-5, 0, 0.1f, 1, 0, 0), 0, 0},
        {"double-sided from below", two, CollMeshRayFirst, Ray(0.1f, -5, 0.1f, 0, 1, 0), 1, 0},
        {"double-sided from above", two, CollMeshRayNearest, Ray(0.1f, 5, 0.1f, 0, -1, 0), 1, 1},
        {"double-sided, away from it", two, CollMeshRayFirst, Ray(0.1f, 5, 0.1f, 0, 1, 0), 0, 0},
        {"double-sided back test ignores the flag", two, CollMeshRayBackFirst, Ray(0.1f, -5, 0.1f, 0, 1, 0), 1, 0},
        {"beside the triangle", one, CollMeshRayFirst, Ray(1.5f, 5, 0.1f, 0, -1, 0), 0, 0},
        // Long and short directions pass the part filter as unit ones do.
        {"a long direction", one, CollMeshRayNearest, Ray(0.1f, 50, -9.9f, 0, -50, 10), 1, 1},
        {"a short direction", one, CollMeshRayFirst, Ray(0.1f, 0.5f, 0.1f, 0, -0.01f, 0), 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SCollHit hit;
        // Filled with a pattern rather than zeros, so that a field the query forgets to write
        // shows up in the checks below, above all a side flag or part index expected to be 0.
        std::memset(&hit, 0x5A, sizeof(hit));
        ASSERT_EQ(c.query(&c.ray, c.mesh, nullptr, &hit), c.hit);
        // Passing no hit record must not change the answer.
        EXPECT_EQ(c.query(&c.ray, c.mesh, nullptr, nullptr), c.hit);
        if (!c.hit) continue;
        EXPECT_EQ(hit.hit, c.side);
        EXPECT_EQ(hit.part, 0);
        EXPECT_NEAR(hit.point.y, 0.0f, 1e-6f);
        EXPECT_NEAR(hit.point.x, 0.1f, 1e-6f);
        // The stored normal is reported even when the triangle is struck from below; it is not
        // turned towards the ray.
        EXPECT_EQ(hit.normal.y, 1.0f);
        // The hit record also carries the mesh's own bounding sphere.
        EXPECT_EQ(hit.radius, c.mesh->radius);
        EXPECT_EQ(hit.centre.x, c.mesh->centre.x);
    }
}

TEST(CollMeshTest, FirstAndNearestOnStackedTriangles) {
    // Triangle 0 lies at y = 0 and triangle 1 above it at y = 1. A ray from y = 5 meets triangle 1
    // at distance 4 and triangle 0 at distance 5, so data order and distance order disagree and
    // the two kinds of query must give different triangles.
    Block block(ToolWriteCollMesh(ToolCollMeshStacked({0.0f, 1.0f}, 1.0f)));
    SCollMesh* mesh = block.Ready();
    SCollRay down = Ray(0, 5, 0, 0, -1, 0);
    SCollHit hit{};
    ASSERT_EQ(CollMeshRayFirst(&down, mesh, nullptr, &hit), 1);
    EXPECT_EQ(hit.triangle, 0);
    EXPECT_EQ(hit.attribute, 0);
    EXPECT_FLOAT_EQ(hit.point.y, 0.0f);
    ASSERT_EQ(CollMeshRayNearest(&down, mesh, nullptr, &hit), 1);
    EXPECT_EQ(hit.triangle, 1);
    EXPECT_FLOAT_EQ(hit.point.y, 1.0f);
    const xgVec3 segment[2] = {{0, 5, 0, 1}, {0, -5, 0, 1}};
    ASSERT_EQ(CollMeshSegmentFirst(segment, mesh, nullptr, &hit), 1);
    EXPECT_EQ(hit.triangle, 0);
    ASSERT_EQ(CollMeshSegmentNearest(segment, mesh, nullptr, &hit), 1);
    EXPECT_EQ(hit.triangle, 1);
    // Equal distances keep the first in data order.
    Block same(ToolWriteCollMesh(ToolCollMeshStacked({2.0f, 2.0f}, 1.0f)));
    ASSERT_EQ(CollMeshRayNearest(&down, same.Ready(), nullptr, &hit), 1);
    EXPECT_EQ(hit.triangle, 0);

    // Started at -1 to show that both counts are written; the ray that misses must set them to 0.
    int32_t parts = -1, triangles = -1;
    EXPECT_EQ(CollMeshRayCount(&down, mesh, nullptr, &parts, &triangles), 1);
    EXPECT_EQ(parts, 1);
    EXPECT_EQ(triangles, 1);  // stops at the first hit
    SCollRay aside = Ray(50, 5, 0, 0, -1, 0);
    EXPECT_EQ(CollMeshRayCount(&aside, mesh, nullptr, &parts, &triangles), 0);
    EXPECT_EQ(parts, 0);
    EXPECT_EQ(triangles, 0);
    // Unlike the count above, this one goes by bounds alone: it adds up the triangles of the parts
    // whose bounds the ray passes, here both triangles, without stopping at a hit.
    CollMeshRayBoundsCount(&down, mesh, nullptr, &parts, &triangles);
    EXPECT_EQ(parts, 1);
    EXPECT_EQ(triangles, 2);
}

TEST(CollMeshTest, SegmentsBothWaysAndEndingOnThePlane) {
    Block oneBlock(ToolWriteCollMesh(ToolCollMeshSquare(1.0f, 0)));
    Block twoBlock(ToolWriteCollMesh(ToolCollMeshDoubleSided(1.0f)));
    SCollMesh* one = oneBlock.Ready();
    SCollMesh* two = twoBlock.Ready();
    struct Case {
        const char* name;
        SCollMesh* mesh;
        xgVec3 a, b;
        int hit;
        int32_t side;
        // Expected height of the hit point; not looked at when no hit is expected.
        float y;
    };
    // The two kinds of triangle treat a segment ending exactly on the plane differently: a
    // one-sided triangle counts it as a hit, a double-sided one does not. A segment of zero length
    // hits nothing, even when it lies on the square.
    const Case cases[] = {
        {"one-sided, down through", one, {0, 1, 0, 1}, {0, -1, 0, 1}, 1, 1, 0},
        {"one-sided, up through", one, {0, -1, 0, 1}, {0, 1, 0, 1}, 0, 0, 0},
        {"one-sided, ending on the plane", one, {0, 1, 0, 1}, {0, 0, 0, 1}, 1, 1, 0},
        {"one-sided, starting on the plane", one, {0, 0, 0, 1}, {0, -1, 0, 1}, 1, 1, 0},
        {"one-sided, short of it", one, {0, 1, 0, 1}, {0, 0.5f, 0, 1}, 0, 0, 0},
        {"double-sided, up through", two, {0, -1, 0, 1}, {0, 1, 0, 1}, 1, 0, 0},
        {"double-sided, down through", two, {0, 1, 0, 1}, {0, -1, 0, 1}, 1, 1, 0},
        {"double-sided, ending on the plane", two, {0, 1, 0, 1}, {0, 0, 0, 1}, 0, 0, 0},
        {"zero length", one, {0, 0, 0, 1}, {0, 0, 0, 1}, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const xgVec3 segment[2] = {c.a, c.b};
        SCollHit hit{};
        ASSERT_EQ(CollMeshSegmentFirst(segment, c.mesh, nullptr, &hit), c.hit);
        // First and nearest must agree on whether there is a hit; they may differ only in which
        // triangle they report.
        EXPECT_EQ(CollMeshSegmentNearest(segment, c.mesh, nullptr, nullptr), c.hit);
        if (!c.hit) continue;
        EXPECT_EQ(hit.hit, c.side);
        EXPECT_FLOAT_EQ(hit.point.y, c.y);
    }
}

TEST(CollMeshTest, SpheresTouchingTriangles) {
    // The square reaches 10 units from the origin along x and z, so x = 10.5 lies half a unit past
    // its edge.
    Block block(ToolWriteCollMesh(ToolCollMeshSquare(10.0f, 0)));
    SCollMesh* mesh = block.Ready();
    Block tinyBlock(ToolWriteCollMesh(ToolCollMeshSquare(0.1f, 0)));
    SCollMesh* tiny = tinyBlock.Ready();
    struct Case {
        const char* name;
        SCollMesh* mesh;
        xgVec3 centre;
        float radius;
        int touch;
    };
    // Either side of a face counts, hence the touch at y = -0.9. Past the edge, the distance from
    // (10.5, 0.2) is about 0.54, within the radius of 1, and from (11.5, 0.2) about 1.51. The tiny
    // square's farthest corner is about 0.85 from the sphere's centre, so the sphere holds the
    // whole triangle and no edge crosses its surface.
    const Case cases[] = {
        {"0.5 above the face", mesh, {0, 0.5f, 0, 1}, 1, 1},
        {"1.5 above the face", mesh, {0, 1.5f, 0, 1}, 1, 0},
        {"below the face", mesh, {3, -0.9f, 3, 1}, 1, 1},
        {"past an edge, the edge entering", mesh, {10.5f, 0.2f, 0, 1}, 1, 1},
        {"past an edge, out of reach", mesh, {11.5f, 0.2f, 0, 1}, 1, 0},
        {"a triangle swallowed whole", tiny, {0.5f, 0, 0.5f, 1}, 1, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CollMeshSphere(&c.centre, c.radius, c.mesh, nullptr), c.touch) << c.name;
    }
    // Placed: the mesh raised by 5.
    SCollTransform t;
    // With the mesh at y = 5 the first sphere's centre is 0.5 above it and touches, while the
    // second is 4.5 below and does not.
    const xgVec3 up{0, 5, 0, 1};
    t.InitAt(&up);
    const xgVec3 above{0, 5.5f, 0, 1};
    EXPECT_EQ(CollMeshSphere(&above, 1.0f, mesh, &t), 1);
    const xgVec3 atOrigin{0, 0.5f, 0, 1};
    EXPECT_EQ(CollMeshSphere(&atOrigin, 1.0f, mesh, &t), 0);
}

TEST(CollMeshTest, APlacedMeshAnswersInItsOwnFrame) {
    Block block(ToolWriteCollMesh(ToolCollMeshSquare(1.0f, 0)));
    SCollMesh* mesh = block.Ready();
    // Turned a quarter about x, so that the square faces world -z, and moved
    // to (10, 0, 0).
    SCollTransform t;
    const xgVec3 at{10, 0, 0, 1};
    // Angles are integers with 16384 to a quarter turn, so 65536 make a full one.
    const int32_t angles[3] = {-16384, 0, 0};
    t.InitFromAngles(&at, angles);
    // World x = 10.2 is 0.2 in the mesh's frame. The ray runs along +z, against the turned normal,
    // and so meets the front.
    SCollRay ray = Ray(10.2f, 0.3f, -5, 0, 0, 1);
    SCollHit hit{};
    ASSERT_EQ(CollMeshRayFirst(&ray, mesh, &t, &hit), 1);
    // Mesh frame: on the plane y = 0, the stored normal.
    EXPECT_NEAR(hit.point.y, 0.0f, 1e-3f);
    EXPECT_NEAR(hit.point.x, 0.2f, 1e-3f);
    // Point and normal come back in the mesh's frame, not the world's. A caller that wants world
    // values has to apply the placement itself.
    EXPECT_EQ(hit.normal.y, 1.0f);
    // The same line from the other side meets the back of a one-sided square and passes through.
    SCollRay other = Ray(10.2f, 0.3f, 5, 0, 0, -1);
    EXPECT_EQ(CollMeshRayFirst(&other, mesh, &t, &hit), 0);
    const xgVec3 segment[2] = {{10.2f, 0.3f, -1, 1}, {10.2f, 0.3f, 1, 1}};
    EXPECT_EQ(CollMeshSegmentFirst(segment, mesh, &t, nullptr), 1);
}

// The sample stages' shot mesh and their story covers: a fighter hiding at
// its cover's hide point (the sample figure sunk by 1: body 1.0, head 3.2)
// is out of the shots of the opponents' row, seen from a standing head or
// from a camera above and behind it; at its stand point (body 2.0, head
// 4.2) it is in them. A mesh without the crates let every shot through
// the cover.
TEST(CollMeshTest, TheSampleStoryCoversStopShotsAtAHidingFighter) {
    Block block(ToolSampleStageShotMesh());
    SCollMesh* mesh = block.Ready();
    const std::vector<ToolStoryStartCover> rows = ToolSampleSceneCoverRows();
    // Without rows the loops below would check nothing and the test would pass for no reason.
    ASSERT_FALSE(rows.empty());
    auto blocked = [&](const xgVec3& from, const xgVec3& to) {
        const xgVec3 segment[2] = {from, to};
        return CollMeshSegmentNearest(segment, mesh, nullptr, nullptr) == 1;
    };
    for (const ToolStoryStartCover& c : rows) {
        SCOPED_TRACE(testing::Message() << "slot " << c.slot << " id " << c.hideId);
        // A rival of the other row at the same hide id, standing out.
        for (const ToolStoryStartCover& r : rows) {
            // Pairs a cover only with those across from it: slot 1 forms one row and all other
            // slots the other. This also keeps a cover from being paired with itself.
            if ((r.slot == 1) == (c.slot == 1) || r.hideId != c.hideId) continue;
            // The sign points from the cover towards the rival and beyond, so the camera ends up
            // behind the rival. With the cover at z = -20 and the rival at z = 20 it is +1, and
            // the camera stands at z = 30.
            const float rx = r.x + float(r.standOffset), toward = c.z < r.z ? 1.0f : -1.0f;
            const xgVec3 eyes[2] = {{rx, 4.2f, r.z, 1}, {rx, 8.0f, r.z + 10.0f * toward, 1}};
            for (const xgVec3& eye : eyes) {
                for (float y : {1.0f, 2.0f, 3.2f}) EXPECT_TRUE(blocked(eye, {c.x, y, c.z, 1})) << "hiding at " << y;
                // The stand point differs from the hide point only in x. Moving by the offset must
                // clear the crate from both eyes.
                const float sx = c.x + float(c.standOffset);
                for (float y : {2.0f, 4.2f}) EXPECT_FALSE(blocked(eye, {sx, y, c.z, 1})) << "standing at " << y;
            }
        }
    }
}

using CollMeshBankTest = BankTest;

TEST_F(CollMeshBankTest, AMeshTakenFromALoadedBank) {
    ToolBankWriter bank;
    const int32_t square = ToolAddCollMesh(&bank, 0, ToolCollMeshSquare(2.0f, 5));
    const int32_t box = ToolAddCollMesh(&bank, 0, ToolCollMeshBox({0, 0, 0}, {1, 1, 1}));
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(bank.Build(&bytes));
    constexpr int32_t kBank = 10;
    ASSERT_EQ(CDataBank::LoadFromMemory(kBank, bytes.data(), bytes.size()), 1);
    CDataBank::Request("collision test", kBank);
    // The bytes were loaded directly above, so the work queued by the request is thrown away.
    CJobQue::Clear();  // loaded already
    for (int32_t index : {square, box}) {
        XgHandle* entry = CDataBank::GetEntry(kBank, index);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(CDataBank::GetEntryType(kBank, index), DBE_MCDB);
        // The mesh lives in the bank's own memory and relocation writes to it there, hence the
        // const_cast. The pointer belongs to the bank and must not be freed here.
        SCollMesh* mesh = static_cast<SCollMesh*>(const_cast<void*>(CBankData::GetData(entry)));
        ASSERT_EQ(CollMeshRelocate(mesh, CBankData::GetDataSize(entry)), 1);
        SCollRay down = Ray(0.5f, 5, 0.5f, 0, -1, 0);
        SCollHit hit{};
        ASSERT_EQ(CollMeshRayNearest(&down, mesh, nullptr, &hit), 1);
        // The same ray meets the square at y = 0 and the top of the unit box at y = 1, which shows
        // that each index led to its own mesh.
        EXPECT_FLOAT_EQ(hit.point.y, index == square ? 0.0f : 1.0f);
    }
}

// --- Agreement with a double-precision reference ---

struct D3 {
    // A double holds any float exactly, so the reference starts from the very coordinates the mesh
    // was written with.
    double x, y, z;
};
D3 Of(const xgVec3& v) { return {v.x, v.y, v.z}; }
D3 Of(const ToolCollPoint& v) { return {v.x, v.y, v.z}; }
D3 operator-(D3 a, D3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
D3 operator+(D3 a, D3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
D3 operator*(D3 a, double s) { return {a.x * s, a.y * s, a.z * s}; }
double Dot(D3 a, D3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
// The order of the operands decides which way a triangle's normal points, and so which face the
// reference takes as the front.
D3 Cross(D3 a, D3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
double Len(D3 a) { return std::sqrt(Dot(a, a)); }

// Random triangles in a few parts; one-sided.
ToolCollMesh RandomMesh(std::mt19937& rng, int parts, int perPart) {
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    ToolCollMesh mesh;
    for (int p = 0; p < parts; ++p) {
        ToolCollPart part;
        // Each part's triangles lie within 3 units of its base on each axis, so parts are clusters
        // with bounds of their own, and all coordinates stay within 9 of the origin. Braced
        // initialisers are evaluated left to right, which fixes the order of the random draws.
        const ToolCollPoint base{u(rng) * 6, u(rng) * 6, u(rng) * 6};
        for (int t = 0; t < perPart; ++t) {
            // Triangles share no vertices: the first uses indices 0 to 2, the next 3 to 5. Its
            // number within the part serves as the attribute.
            const uint32_t first = uint32_t(part.vertices.size());
            for (int k = 0; k < 3; ++k) {
                part.vertices.push_back({base.x + u(rng) * 3, base.y + u(rng) * 3, base.z + u(rng) * 3});
            }
            part.triangles.push_back({first, first + 1, first + 2, t});
        }
        mesh.parts.push_back(part);
    }
    return mesh;
}

// A ray or segment (length < 0: infinite) against one triangle in double:
// the parameter along d of the front-to-back crossing, -1 for none; margin
// is the smallest distance to a decision boundary.
double ReferenceCross(D3 o, D3 d, double length, const D3* v, double* margin) {
    // The direction d must have unit length, as the result is compared with length and used as a
    // distance. The normal comes from the winding of v, so swapping two vertices tests the other
    // face.
    const D3 n = Cross(v[1] - v[0], v[2] - v[0]);
    const double nn = Len(n);
    // A triangle of almost no area has no usable normal. It counts as missed and leaves the margin
    // as it was.
    if (nn < 1e-6) return -1;
    const D3 un = n * (1.0 / nn);
    const double dn = Dot(un, d), on = Dot(un, o - v[0]);
    *margin = std::fmin(*margin, std::fabs(dn));
    *margin = std::fmin(*margin, std::fabs(on));
    // Accepts only a ray that runs against the normal and starts on the plane or in front of it,
    // so t below cannot be negative and -1 stays free to mean a miss. With on = 5 and dn = -0.5, t
    // is 10. The margin was lowered before this return, so a near miss counts as a doubtful case
    // too.
    if (!(dn < 0 && on >= 0)) return -1;
    const double t = -on / dn;
    if (length >= 0) {
        *margin = std::fmin(*margin, std::fabs(t - length));
        if (t > length) return -1;
    }
    const D3 p = o + d * t;
    for (int k = 0; k < 3; ++k) {
        const D3 e = v[(k + 1) % 3] - v[k];
        // Signed distance in the plane from the edge to the crossing point, positive on the inner
        // side. Dividing by the edge length makes it a true distance, comparable with the other
        // margins whatever the triangle's size.
        const double side = Dot(Cross(e, p - v[k]), un) / Len(e);
        *margin = std::fmin(*margin, std::fabs(side));
        if (side < 0) return -1;
    }
    return t;
}

// The reference's answer for one query and one face orientation.
struct ReferenceHits {
    double best = -1;
    int part = -1, triangle = -1;
    std::vector<std::pair<int, int>> crossed;  // every triangle crossed
};

// Tries every triangle without any bounds filter, so a part wrongly skipped by the mesh code shows
// up as a difference. The margin is only ever lowered here; the caller has to start it high.
ReferenceHits Reference(const ToolCollMesh& source, D3 o, D3 d, double length, bool back, double* margin) {
    ReferenceHits r;
    for (size_t p = 0; p < source.parts.size(); ++p) {
        const ToolCollPart& part = source.parts[p];
        for (size_t t = 0; t < part.triangles.size(); ++t) {
            const ToolCollTriangle& tri = part.triangles[t];
            // A back face is the front of the triangle wound the other way.
            const D3 v[3] = {Of(part.vertices[tri.v0]), Of(part.vertices[back ? tri.v2 : tri.v1]),
                             Of(part.vertices[back ? tri.v1 : tri.v2])};
            const double c = ReferenceCross(o, d, length, v, margin);
            if (c < 0) continue;
            r.crossed.push_back({int(p), int(t)});
            // Two crossings at nearly one distance may come in either order.
            if (r.best >= 0) *margin = std::fmin(*margin, std::fabs(r.best - c));
            // The strict comparison keeps the first triangle in data order when distances are
            // equal, the same rule the nearest queries follow.
            if (r.best < 0 || c < r.best) {
                r.best = c;
                r.part = int(p);
                r.triangle = int(t);
            }
        }
    }
    return r;
}

TEST(CollMeshTest, RaysAndSegmentsAgreeWithADoublePrecisionReference) {
    // A fixed seed, so a failure comes back with the same mesh and query numbers when the test is
    // run again.
    std::mt19937 rng(3603);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    int compared = 0, hits = 0;
    for (int m = 0; m < 40; ++m) {
        const ToolCollMesh source = RandomMesh(rng, 4, 12);
        Block block(ToolWriteCollMesh(source));
        SCollMesh* mesh = block.Ready();
        for (int r = 0; r < 100; ++r) {
            const D3 o{u(rng) * 12, u(rng) * 12, u(rng) * 12};
            const D3 target{u(rng) * 6, u(rng) * 6, u(rng) * 6};
            const bool segment = (r % 2) == 1;
            D3 d = target - o;
            // Measured before d is normalised on the next line. The factor runs from 0.5 to 1.5,
            // so some segments stop short of their target and others go past it. Rays get -1,
            // which the reference takes as endless.
            const double length = segment ? Len(d) * (0.5 + (u(rng) + 1) * 0.5) : -1.0;
            d = d * (1.0 / Len(d));
            double margin = 1e9;
            // Both orientations lower the same margin, so a query that is doubtful for either face
            // is dropped for all variants.
            const ReferenceHits front = Reference(source, o, d, length, false, &margin);
            const ReferenceHits back = Reference(source, o, d, length, true, &margin);
            // So close to an edge, a plane or a tie, rounding in single precision may rightly
            // decide the other way, so these queries prove nothing.
            if (margin < 1e-3) continue;
            ++compared;
            const xgVec3 a{float(o.x), float(o.y), float(o.z), 1};
            // Used by segments only; for a ray the length of -1 puts this point behind the origin.
            const D3 end = o + d * length;
            const xgVec3 points[2] = {a, {float(end.x), float(end.y), float(end.z), 1}};
            const SCollRay ray{a, {float(d.x), float(d.y), float(d.z), 1}};
            using Query = int (*)(const SCollRay*, const SCollMesh*, SCollTransform*, SCollHit*);
            using SegmentQuery = int (*)(const xgVec3*, const SCollMesh*, SCollTransform*, SCollHit*);
            struct Variant {
                const char* name;
                Query query;
                SegmentQuery segmentQuery;
                const ReferenceHits* reference;
                bool nearest;
            };
            const Variant variants[] = {
                {"ray nearest", CollMeshRayNearest, nullptr, &front, true},
                {"ray first", CollMeshRayFirst, nullptr, &front, false},
                {"ray back nearest", CollMeshRayBackNearest, nullptr, &back, true},
                {"ray back first", CollMeshRayBackFirst, nullptr, &back, false},
                {"segment nearest", nullptr, CollMeshSegmentNearest, &front, true},
                {"segment first", nullptr, CollMeshSegmentFirst, &front, false},
            };
            for (const Variant& v : variants) {
                // Each variant has one of its two function pointers null. This check keeps the
                // null one from being called.
                if ((v.segmentQuery != nullptr) != segment) continue;
                SCollHit hit{};
                const int got =
                    segment ? v.segmentQuery(points, mesh, nullptr, &hit) : v.query(&ray, mesh, nullptr, &hit);
                const ReferenceHits& ref = *v.reference;
                ASSERT_EQ(got, ref.best >= 0 ? 1 : 0) << v.name << ", mesh " << m << " query " << r;
                if (!got) continue;
                ++hits;
                // The nearest hit is unique once the margin check has passed, so part, triangle
                // and point must all match. A first hit may be any triangle the line crosses, so
                // it only has to be among those recorded.
                if (v.nearest) {
                    EXPECT_EQ(hit.part, ref.part) << v.name;
                    EXPECT_EQ(hit.triangle, ref.triangle) << v.name;
                    EXPECT_LT(Len(Of(hit.point) - (o + d * ref.best)), 1e-3) << v.name;
                } else {
                    const std::pair<int, int> which{hit.part, hit.triangle};
                    EXPECT_NE(std::find(ref.crossed.begin(), ref.crossed.end(), which), ref.crossed.end()) << v.name;
                }
            }
        }
    }
    // Guards against a test that skips its way to success: more than 3000 of the 4000 queries must
    // be compared. Hits are counted per variant, so one ray can add up to four and one segment up
    // to two.
    EXPECT_GT(compared, 3000);
    EXPECT_GT(hits, 600);
}

// Squared distance from a point to a triangle, in double (by the closest
// point of the plane or of the three edges).
double PointTriangleDistance(D3 p, const D3* v) {
    const D3 n = Cross(v[1] - v[0], v[2] - v[0]);
    const D3 un = n * (1.0 / Len(n));
    const double s = Dot(un, p - v[0]);
    // The foot of the perpendicular from p to the plane. If it falls inside all three edges it is
    // the closest point, and the distance is the height alone; otherwise the closest point lies on
    // an edge.
    const D3 q = p - un * s;
    bool inside = true;
    for (int k = 0; k < 3; ++k) {
        if (Dot(Cross(v[(k + 1) % 3] - v[k], q - v[k]), un) < 0) inside = false;
    }
    if (inside) return std::fabs(s);
    double best = 1e30;
    for (int k = 0; k < 3; ++k) {
        const D3 e = v[(k + 1) % 3] - v[k];
        double t = Dot(p - v[k], e) / Dot(e, e);
        // Keeps the closest point on the edge itself. A t of 1.4 lies beyond the far vertex and
        // becomes 1, so the distance is taken to that vertex.
        t = std::fmax(0.0, std::fmin(1.0, t));
        best = std::fmin(best, Len(p - (v[k] + e * t)));
    }
    return best;
}

TEST(CollMeshTest, SpheresAgreeWithADoublePrecisionReference) {
    std::mt19937 rng(3604);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    int compared = 0, touches = 0;
    for (int m = 0; m < 40; ++m) {
        const ToolCollMesh source = RandomMesh(rng, 3, 6);
        Block block(ToolWriteCollMesh(source));
        SCollMesh* mesh = block.Ready();
        for (int r = 0; r < 100; ++r) {
            const D3 c{u(rng) * 8, u(rng) * 8, u(rng) * 8};
            // Radii run from 0.2 to 3.2 and centres reach 8 units out on each axis, which gives a
            // mix of touching and clear spheres.
            const double radius = 0.2 + (u(rng) + 1) * 1.5;
            double nearest = 1e30;
            for (const ToolCollPart& part : source.parts) {
                for (const ToolCollTriangle& tri : part.triangles) {
                    const D3 v[3] = {Of(part.vertices[tri.v0]), Of(part.vertices[tri.v1]), Of(part.vertices[tri.v2])};
                    nearest = std::fmin(nearest, PointTriangleDistance(c, v));
                }
            }
            // When the surface passes within a thousandth of the nearest triangle, single
            // precision may give either answer, so the sphere is left out.
            if (std::fabs(nearest - radius) < 1e-3) continue;
            ++compared;
            const xgVec3 centre{float(c.x), float(c.y), float(c.z), 1};
            const int got = CollMeshSphere(&centre, float(radius), mesh, nullptr);
            ASSERT_EQ(got, nearest < radius ? 1 : 0) << "mesh " << m << " sphere " << r;
            touches += got;
        }
    }
    // Few spheres come that close to the boundary, so more than 3900 of the 4000 must remain. The
    // second bound makes sure that the agreement is not just on spheres that touch nothing.
    EXPECT_GT(compared, 3900);
    EXPECT_GT(touches, 300);
}

}  // namespace
