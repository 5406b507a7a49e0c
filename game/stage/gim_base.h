#pragma once

#include <cstdint>

#include "game/stage/entity.h"
#include "graphics/xg_vector.h"

class CCollNode;
class CCollShotTarget;
class CCollBodyTarget;
class CCollStageMesh;
class XgObject;
struct SGimEffectParam;

// Byte offsets of the words the gimmick base reads in a gimmick's parameter
// block (block 0 of its placement record, or a block a gimmick makes itself).
constexpr uint32_t GIM_PARAM_BREAKABLE = 164;
constexpr uint32_t GIM_PARAM_ACTIVE = 168;
constexpr uint32_t GIM_PARAM_SLOT = 172;  // fighter slot 1-3 of the kind list, and the moving floor
constexpr uint32_t GIM_PARAM_176 = 176;
constexpr uint32_t GIM_PARAM_180 = 180;
constexpr uint32_t GIM_PARAM_WORLD_POSITION = 192;  // x, y, z, w floats
constexpr uint32_t GIM_PARAM_BLOCK_SIZE = 208;

// Stage collision groups of the gimmicks' stage colliders.
constexpr uint32_t GIM_STAGE_GROUP_SIGHT = 2;  // blocks sight and shots
constexpr uint32_t GIM_STAGE_GROUP_16 = 16;

// Base of every stage object ("gimmick"): type id, key, hit points, world
// matrix, bank, up to four colliders (a shot target, a body shape, stage
// colliders in groups 2 and 16), the drawn object, see-through, and the
// processing of shots and touches on its colliders. Subclasses request their
// bank, poll IsLoaded in Main, build colliders and the drawn object, set HP
// and the ready word; each frame they write the world matrix, call
// UpdatePartTransforms and process hits. The base releases the colliders at
// the latest in its destructor; the drawn object is the subclass's to
// release. Main thread only.
class CGimBase : public CEntity {
public:
    // Placement form (under the loader) and child form (parameters supplied
    // by the subclass). Both take a new key and the start values.
    CGimBase(ApTask* parent, SMxeRoot* root, SMxeEntityRecord* record);
    explicit CGimBase(ApTask* parent);
    ~CGimBase() override;

    virtual uint32_t GetKey() { return m_Key; }
    virtual int32_t GetSubKey() { return 0; }
    // 1 when id is the key of one of the present colliders.
    virtual int32_t OwnsPart(uint32_t id);
    // Types 1, 2, 12, 20 and 24 only: state word 2, or 0 < HP <= 30.
    virtual int32_t IsTargetType();
    virtual int32_t IsMarked() { return m_Mark; }
    virtual int32_t IsShotTarget() { return 0; }
    virtual int32_t GetBank() { return m_Bank; }
    virtual void SetSignal(int32_t v) { m_Signal = v; }
    virtual void OnEventA() {}
    virtual void SetLink(int32_t v) { m_Link = v; }
    // The gimmick the link word names (by key); null when none is linked.
    CGimBase* GetLinkedGimmick();
    // A fighter operates the gimmick (code 2: the kibaku trigger, with the
    // fighter's player number); gimmicks that answer override it.
    virtual void Operate(int32_t /*code*/, int32_t /*player*/) {}
    virtual void OnEventB() {}
    virtual int32_t QueryA() { return 0; }
    virtual int32_t QueryB() { return 0; }
    virtual int32_t GetHp() { return m_Hp; }
    virtual int32_t GetMaxHp() { return m_MaxHp; }
    // Parameter word 172 (0 without a block).
    virtual int32_t GetSlotNo();
    virtual int32_t GetHideId() { return 0; }
    virtual CGimBase* FindPrevHide(int32_t) { return nullptr; }
    virtual CGimBase* FindNextHide(int32_t) { return nullptr; }
    virtual const xgVec3* GetStandPoint() { return nullptr; }
    virtual int32_t GetRelativeAngle(const xgVec3*) { return 0; }
    virtual int32_t GetFacingAngle() { return 0; }
    virtual const xgVec3* GetHidePoint() { return &m_Position; }
    virtual float GetRadius() { return 16.0f; }
    virtual int32_t GetHideType() { return 25; }
    virtual void SetHideType(int32_t) {}
    virtual int32_t GetHideWord() { return 2; }
    virtual int32_t GetParam180();
    // Nothing while unmarked; a fighter never brings the cover of its own
    // slot to zero (such a hit does nothing at all); else the damage,
    // truncated toward zero, comes off the HP word, and the breakable flag
    // falls once it reaches 0.
    virtual void ApplyDamage(int32_t* hp, float damage, uint32_t attacker);
    virtual void OnEventC() {}
    // 1 when the point lies in front of the layer-4 camera (view z <= 0).
    virtual int32_t IsInFrontOfCamera(const xgVec3* point);
    virtual void OnEventD() {}
    virtual int32_t GetFlagA() { return m_FlagA; }
    virtual int32_t GetFlagB() { return m_FlagB; }
    // Asks the manager to take the gimmick out of its lists at the end of
    // the frame (and to kill it unless its keep word is set).
    virtual void MarkChanged();
    virtual int32_t IsActive();
    virtual void SetActive(int32_t v);
    // The placement position carried by the moving floor of the gimmick's
    // slot; null without a parameter block.
    virtual const xgVec3* GetWorldPosition();
    virtual xgMatrix* GetMatrix() { return &m_World; }
    virtual xgVec3* GetPosition() { return &m_Position; }
    // While the manager's see-through is on: 1 (alpha 0.3) when the stage
    // collider of group 2 blocks the line from the viewed fighter to the
    // main camera, else 0 (alpha 1.0); 0 and nothing changed without that
    // collider, a camera or the fighter.
    virtual int32_t UpdateSeeThrough();
    virtual int32_t IsSeeThrough() { return m_SeeThrough; }

    // Collider creators: 0 (field or out left null) when the bank entry has
    // no usable data. Each places its collider at the position and registers
    // it in its world.
    virtual int32_t CreateShotColliderTo(int32_t item, CCollNode** out);
    virtual int32_t CreateShotCollider(int32_t item) { return CreateShotColliderTo(item, &m_ShotCollider); }
    virtual int32_t CreateBodyShapeTo(int32_t item, CCollBodyTarget** out);
    virtual int32_t CreateBodyShape(int32_t item) { return CreateBodyShapeTo(item, &m_BodyShape); }
    virtual int32_t CreateBodyShape3To(int32_t item, CCollBodyTarget** out);
    virtual int32_t CreateBodyShape3(int32_t item) { return CreateBodyShape3To(item, &m_BodyShape); }
    // Nothing for item < 0.
    virtual int32_t CreateStageColliderTo(int32_t item, CCollStageMesh** out, int32_t tag);
    virtual int32_t CreateStageCollider(int32_t item, int32_t tag) {
        return CreateStageColliderTo(item, &m_StageCollider, tag);
    }
    virtual int32_t CreateStageCollider16To(int32_t item, CCollStageMesh** out, int32_t tag);
    virtual int32_t CreateStageCollider16(int32_t item, int32_t tag) {
        return CreateStageCollider16To(item, &m_StageCollider16, tag);
    }
    // Each: when set, out of its world, deleted, nulled.
    virtual void ReleaseShotColliderOf(CCollNode** collider);
    virtual void ReleaseShotCollider() { ReleaseShotColliderOf(&m_ShotCollider); }
    virtual void ReleaseBodyShapeOf(CCollBodyTarget** shape);
    virtual void ReleaseBodyShape() { ReleaseBodyShapeOf(&m_BodyShape); }
    virtual void ReleaseStageColliderOf(CCollStageMesh** collider);
    virtual void ReleaseStageCollider() { ReleaseStageColliderOf(&m_StageCollider); }
    virtual void ReleaseStageCollider16Of(CCollStageMesh** collider);
    virtual void ReleaseStageCollider16() { ReleaseStageCollider16Of(&m_StageCollider16); }
    virtual void ReleaseParts();
    // The world matrix's translation and rotation to every present collider.
    virtual void UpdatePartTransforms();
    virtual void OnEventE() {}

    // Contact processing: for every contact of this frame, its id, position,
    // normal and damage; the damage applied; its hit effect spawned. 1 when
    // there were contacts, else 0.
    virtual int32_t ProcessColliderHits(CCollNode* collider);
    // The same for a shot target of another shape (a sphere).
    int32_t ProcessColliderHits(CCollShotTarget* collider);
    // The same after placing the collider at the position and the rotation
    // angles; damage to the given HP word; the contact count to count.
    virtual int32_t ProcessColliderHitsAtAngles(CCollNode* collider, int32_t* hp, int32_t* count);
    virtual int32_t ProcessColliderHitsAtMatrix(CCollNode* collider, const xgMatrix* matrix);
    virtual int32_t ProcessColliderHitsAtMatrixHp(CCollNode* collider, const xgMatrix* matrix, int32_t* hp);
    // Touches of the body shape: a new toucher on a part that counts applies
    // the shape's damage; 1 when it counted.
    virtual int32_t ProcessBodyHits() { return ProcessBodyHitsOf(m_BodyShape, &m_Hp); }
    virtual int32_t ProcessBodyHitsOf(CCollBodyTarget* shape, int32_t* hp);
    virtual void OnEventF() {}
    virtual void OnEventG() {}
    virtual void OnEventH() {}
    // Queues the drawn object in the current context; with see-through on
    // and the flag set, at the see-through alpha on layer 4.
    virtual void DrawModel();
    // Whether a touch on the shape's part code counts, by type id.
    virtual int32_t IsDamageablePart(CCollBodyTarget* shape);
    virtual void OnEventI() {}

    // 4 while the bank is not ready; then load state 2, and 2.
    int32_t IsLoaded();
    void* GetBankItem(int32_t n);
    int32_t IsBreakable() const { return m_Breakable != 0; }
    void SetMarked(int32_t flag) { m_Mark = flag; }
    // The pause word: 1 at the round result (CGimMgr::SetPausedAll); the
    // subclasses that act read it.
    void SetPaused(int32_t flag) { m_Paused = flag; }
    int32_t IsPaused() const { return m_Paused; }
    // The end word: 1 once the round result has judged the scene
    // (CGimMgr::SetEndWordAll).
    void SetEndWord(int32_t value) { m_EndWord = value; }
    int32_t GetEndWord() const { return m_EndWord; }
    CCollStageMesh* GetCollider16() const { return m_StageCollider16; }
    int32_t GetParam176();
    // Ray over stage group 1 from 100 above to 10000 below the position (or
    // point): the hit point and 1, or (x, 0, z) in out's first three words
    // and 0.
    int32_t FindFloorBelow(xgVec3* out) { return FindFloorBelowPoint(out, &m_Position); }
    static int32_t FindFloorBelowPoint(xgVec3* out, const xgVec3* point);

    // Fields the manager, the stage play root and the subclasses read and
    // write directly.
    int32_t GetTypeId() const { return m_TypeId; }
    int32_t GetReady() const { return m_Ready; }
    int32_t GetChanged() const { return m_Changed; }
    int32_t GetKeep() const { return m_Keep; }
    int32_t GetVisible() const { return m_Visible; }
    void SetVisible(int32_t v) { m_Visible = v; }
    int32_t GetState() const { return m_State; }
    float GetAlpha() const { return m_Alpha; }
    const xgVec3& GetHitPosition() const { return m_HitPosition; }
    const xgVec3& GetHitNormal() const { return m_HitNormal; }
    CCollNode* GetShotCollider() const { return m_ShotCollider; }
    CCollBodyTarget* GetBodyShape() const { return m_BodyShape; }
    CCollStageMesh* GetStageCollider() const { return m_StageCollider; }
    void* GetParamBlock() const { return m_Params; }

    // Parameter word at a byte offset of the block (0 without one).
    int32_t ParamWord(uint32_t offset) const;

protected:
    void Init();
    // The hit effect of contact i of the collider (by its attribute and the
    // row of the attacking side's character).
    void SpawnHitEffect(CCollShotTarget* collider, int32_t contact);
    int32_t ProcessContacts(CCollShotTarget* collider, int32_t* hp, bool sceneRule);

    void* m_Params = nullptr;
    xgVec3 m_Position{0.0f, 0.0f, 0.0f, 0.0f};
    xgVec3 m_Second{0.0f, 0.0f, 0.0f, 0.0f};
    xgVec3 m_WorldPosition{0.0f, 0.0f, 0.0f, 0.0f};
    xgVec3 m_HitPosition{0.0f, 0.0f, 0.0f, 0.0f};
    int32_t m_Angles[3] = {0, 0, 0};
    xgMatrix m_World;
    float m_Alpha = 1.0f;
    int32_t m_SeeThrough = 0;
    int32_t m_Ready = 0;
    int32_t m_Changed = 0;
    int32_t m_Bank = 0;
    int32_t m_LoadState = 0;
    int32_t m_TypeId = 0;
    CCollNode* m_ShotCollider = nullptr;
    CCollBodyTarget* m_BodyShape = nullptr;
    CCollStageMesh* m_StageCollider = nullptr;
    CCollStageMesh* m_StageCollider16 = nullptr;
    int32_t m_Breakable = 1;
    int32_t m_FromPlacement = 0;  // 1 for hide-able gimmicks
    int32_t m_MaxHp = -1;
    int32_t m_Hp = -1;
    uint32_t m_Key = 0;
    int32_t m_Link = 0;
    int32_t m_FlagA = 0;
    int32_t m_LastToucher = 0;  // the touch word the body shape reported last
    XgObject* m_Object = nullptr;
    int32_t m_State = 0;
    int32_t m_Visible = 1;
    int32_t m_Keep = 0;
    xgVec3 m_HitNormal{0.0f, 0.0f, 0.0f, 0.0f};
    int32_t m_Mark = 1;
    int32_t m_Signal = 0;
    int32_t m_FlagB = 0;
    int32_t m_Paused = 0;
    int32_t m_EndWord = 0;
};
