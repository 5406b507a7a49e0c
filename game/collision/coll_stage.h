#pragma once

#include <cstddef>
#include <cstdint>

#include "game/collision/coll_collider.h"
#include "game/collision/coll_mesh.h"

// The stage collision world: the stage's static and moving geometry, against
// which fighters, controllers, the camera and stage objects cast segments and
// rays. Shapes are collision meshes from banks placed by a transform; the
// world keeps them in five groups (flag bits 1, 2, 4, 8, 16; 31 all) and
// gives no group a meaning of its own. Main thread only.

// A segment query from start to end; distances count from start.
struct SCollSegment {
    xgVec3 start;
    xgVec3 end;
};

// A stage shape: one collision mesh (bank data, not owned, may be null) with
// a position and rotation. Every test writes the shape's last-hit record (in
// the mesh's frame) on a hit and leaves it on a miss; a caller's record, when
// given, receives the hit in world space (point and normal with w = 1). The
// base reports the first triangle the mesh test meets in data order; the
// CCollStageShape below the nearest along the query. A shape without a mesh
// fails every test. Detach deletes the shape at once (no reference count).
class CCollStageMesh : public virtual CCollider {
public:
    // The block (size readable bytes) is checked and relocated in place once;
    // a null mesh gives a shape that hits nothing. A refused block, a missing
    // bank entry or no memory gives null.
    static CCollStageMesh* Create(SCollMesh* mesh, size_t size);
    static CCollStageMesh* CreateByItem(int32_t bank, int32_t item);
    // A new base-class shape with a new key, the same mesh and transform
    // record, tag 0 and a cleared last hit; null for a null shape.
    static CCollStageMesh* Clone(CCollStageMesh* shape);

    uint32_t GetKey() override { return m_Key; }
    ~CCollStageMesh() override = default;
    int32_t Attach() override { return 0; }
    int32_t Detach() override;

    virtual int32_t TestSegment(const SCollSegment* segment);
    // hit may be null.
    virtual int32_t TestSegmentHit(const SCollSegment* segment, SCollHit* hit);
    // Front faces (both faces of double-sided parts).
    virtual int32_t TestRay(const SCollRay* ray);
    virtual int32_t TestRayHit(const SCollRay* ray, SCollHit* hit);
    // Back faces: a ray leaving a surface from behind.
    virtual int32_t TestRayBack(const SCollRay* ray);
    virtual int32_t TestRayBackHit(const SCollRay* ray, SCollHit* hit);
    // The vertex farthest ahead of origin along direction (strictly ahead
    // only), written in world space; 0 when none or without a mesh.
    virtual int32_t FindFarthestVertex(const xgVec3* origin, const xgVec3* direction, xgVec3* vertex);
    // Setters store the value and ask for one rebuild at the next test,
    // unless the transform rebuilds at every test (flag 4 kept). All 1.
    virtual int32_t GetPosition(xgVec3* out);
    virtual int32_t SetPosition(const xgVec3* position);
    virtual int32_t GetRotation(xgQuat* out);
    virtual int32_t SetRotation(const xgQuat* rotation);
    // Set code 0: the tag from the block's value. Get codes: 0 last hit point,
    // 1 last hit normal (both mesh frame, in vector), 2 low 8 bits of the last
    // hit's attribute, 3 zero, 4 part count, 5 triangle count, 7 tag (in
    // value). Codes 4 and 5 answer only with a mesh. Other codes: 0, nothing
    // written.
    virtual int32_t SetProperty(int32_t code, SCollProperty* property);
    virtual int32_t GetProperty(int32_t code, SCollProperty* property);

    // Direct members, equal in effect to the virtual setters.
    int32_t SetPositionXYZ(float x, float y, float z);  // w unchanged
    // Three angles, 65536 to a turn.
    int32_t SetAngles(const int32_t* angles);
    void GetAngles(int32_t* angles) const;
    xgVec3* GetPositionPtr() { return &m_Transform.position; }
    xgQuat* GetRotationPtr() { return &m_Transform.rotation; }

    const SCollMesh* GetMesh() const { return m_Mesh; }
    SCollTransform* GetTransform() { return &m_Transform; }
    const SCollHit& GetLastHit() const { return m_LastHit; }

protected:
    explicit CCollStageMesh(SCollMesh* mesh);
    static bool Prepare(SCollMesh* mesh, size_t size);
    static bool ItemData(int32_t bank, int32_t item, SCollMesh** mesh, size_t* size);
    // The mesh test's result; on a hit with a caller record, the last hit
    // carried out to world space into it.
    int32_t Finish(int32_t result, SCollHit* hit);
    void MarkMoved();

    uint32_t m_Key;
    SCollMesh* m_Mesh;
    SCollHit m_LastHit;
    SCollTransform m_Transform;
    int32_t m_Tag;
};

// The stage shape the game creates: the six tests report the nearest
// triangle along the query (ties keep the first found).
class CCollStageShape : public CCollStageMesh {
public:
    static CCollStageShape* Create(SCollMesh* mesh, size_t size);
    static CCollStageShape* CreateByItem(int32_t bank, int32_t item);

    int32_t TestSegment(const SCollSegment* segment) override;
    int32_t TestSegmentHit(const SCollSegment* segment, SCollHit* hit) override;
    int32_t TestRay(const SCollRay* ray) override;
    int32_t TestRayHit(const SCollRay* ray, SCollHit* hit) override;
    int32_t TestRayBack(const SCollRay* ray) override;
    int32_t TestRayBackHit(const SCollRay* ray, SCollHit* hit) override;

    // The tag through the property codes (set 0, get 7). A null shape
    // answers 0; GetTag writes the tag only when answered.
    static int SetTag(CCollStageMesh* shape, int32_t tag);
    static int GetTag(CCollStageMesh* shape, int32_t* tag);
    // Integer properties of the last hit and the mesh (codes 2 to 6): the
    // hit's attribute, code 3 (always 0), the part count, the triangle
    // count, and code 6, which no stage shape answers. 1 when answered
    // (out written when not null), else 0.
    static int GetHitAttr(CCollStageMesh* shape, int32_t* out);
    static int GetProp3(CCollStageMesh* shape, int32_t* out);
    static int GetPartCount(CCollStageMesh* shape, int32_t* out);
    static int GetTriangleCount(CCollStageMesh* shape, int32_t* out);
    static int GetProp6(CCollStageMesh* shape, int32_t* out);

private:
    static int GetInt(CCollStageMesh* shape, int32_t code, int32_t* out);
    explicit CCollStageShape(SCollMesh* mesh) : CCollStageMesh(mesh) {}
};

// World 1: free functions over five global lists that live from program
// start to exit. The world holds plain pointers and takes no reference;
// groups are visited in the order 1, 2, 4, 8, 16 and each in registration
// order. Queries over empty or unflagged groups answer 0 and write nothing.
namespace CCollStage {

// (0, -1, 0, 1) and (0, 1, 0, 1).
extern const xgVec3 Down;
extern const xgVec3 Up;

// Appends to every flagged group (no duplicate check); 1, or 0 when some
// group could not grow. Register a shape under one bit only: Clear detaches
// once per entry.
int Register(uint32_t flags, CCollStageMesh* shape);
// Removes every entry keyed as the shape from each flagged group (the rest
// keep their order); the shape is not detached. Absent: nothing.
void Unregister(uint32_t flags, CCollStageMesh* shape);
// Detaches every distinct object of the flagged groups once (a stage shape
// deletes itself) and empties those groups; entries of those objects in the
// other groups go too, so no group keeps a deleted shape.
void Clear(uint32_t flags);
// Clear(31): the engine's destroy hook.
void ClearAll();
// The engine's create hook; nothing to do.
void OnCreate();
// Entries of the flagged groups together.
int32_t GetCount(uint32_t flags);

// Any hit: every flagged group is visited, each stopping at its first
// passing shape (which keeps its own last hit). 1 when any passed.
int HitAny(uint32_t flags, const SCollSegment* segment);
int HitAny2(uint32_t flags, const SCollRay* ray);  // front faces
int HitAny3(uint32_t flags, const SCollRay* ray);  // back faces
// Nearest hit, the distance measured from the query's first point; equal
// distances keep the earlier group, then the earlier registration. On a hit
// the record (may be null) and the shape out (may be null) are written and
// the answer is 1; otherwise nothing is written.
int RayCast(uint32_t flags, const SCollSegment* segment, SCollHit* hit);
int RayCastShape(uint32_t flags, const SCollSegment* segment, SCollHit* hit, CCollStageMesh** shape);
int RayCast2(uint32_t flags, const SCollRay* ray, SCollHit* hit);  // front faces
int RayCast2Shape(uint32_t flags, const SCollRay* ray, SCollHit* hit, CCollStageMesh** shape);
int RayCast3(uint32_t flags, const SCollRay* ray, SCollHit* hit);  // back faces

// Floor probe from point over groups 1 and 2. Flag 1: the front-face ray
// down; flag 2: the back-face ray up. Both hitting: the up hit when flag 8
// is set and flag 4 is not, else the down hit. A hit writes its point and
// normal (each output may be null) and answers 1. No hit: with flag 16,
// position (point x, 0, point z) and normal (0, 1, 0) (their w left as they
// were), 1; else nothing written, 0. position may be point itself. The game
// probes with 17.
int FindFloor(const xgVec3* point, xgVec3* position, xgVec3* normal, uint32_t flags);

}  // namespace CCollStage
