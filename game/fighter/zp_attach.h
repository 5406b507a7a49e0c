#pragma once

#include <cstdint>

#include "game/game_task.h"
#include "game/model/model_obj.h"
#include "graphics/xg_vector.h"

class CZp;

// Where an attachment sits on its owner: the model (bank, entry), the named
// point it follows, an offset from that point and a rotation (16-bit angle
// units). Constant data of the character kinds, nine words.
struct SZpAttachParam {
    int32_t bank;
    int32_t entry;
    int32_t point;
    float offset[3];
    int32_t rotation[3];
};
static_assert(sizeof(SZpAttachParam) == 36, "nine words");

// A gun: muzzle and ejection point in the attachment's space, the offset the
// muzzle rotation turns about, the muzzle rotation, and the gun's own
// motions {bank, entry} by index 0-11 (index 0 and a bank of 0 or less:
// none).
struct SZpGunDesc {
    float muzzle[3];
    float ejection[3];
    float preRotation[4];
    int32_t muzzleRotation[3];
    int32_t motions[12][2];
};
static_assert(sizeof(SZpGunDesc) == 148, "37 words");

// A model that follows one bone of its owner fighter: a task under the
// fighter (deleted with it) that recomputes its matrix from the owner's
// named point every frame while attached and draws the model on layer 4
// with the owner's alpha. Main thread, task phases 2 and 3.
class CZpAttach : public CGameTask {
public:
    // The parameter record is kept by pointer (constant data of the kind).
    CZpAttach(CZp* owner, const SZpAttachParam* param);
    ~CZpAttach() override;

    // Makes a gun attachment under the owner and registers it in attachment
    // slot 0 or 1; null (nothing registered) when it could not be made.
    static class CZpGunAttach* Create(CZp* owner, int32_t slot, const SZpAttachParam* param, const SZpGunDesc* gun);

    void Main() override;
    void Draw() override;

    virtual void SetModelVisible(int32_t flag) { m_Model.SetVisible(flag); }
    // Only meaningful while detached: an attached model overwrites it next frame.
    virtual void SetMatrix(const xgMatrix* m) { m_Matrix = *m; }
    virtual void ApplyNodeList(const float* nodes) { m_Model.ApplyNodeList(nodes); }
    // The attachment matrix (a gun: its muzzle) and the second matrix (a
    // gun: its ejection point).
    virtual const xgMatrix* GetMatrix() { return &m_Matrix; }
    virtual const xgMatrix* GetMatrix2() { return &m_Matrix; }

    // Attached again, visible, materials bound again (every bout placement).
    void Reattach();
    // While clear the matrix is whatever SetMatrix last gave (event scenes).
    void SetAttached(int32_t flag) { m_Attached = flag; }
    int32_t IsAttached() const { return m_Attached; }
    const xgMatrix& GetAttachMatrix() const { return m_Matrix; }
    CModelObj* GetModel() { return &m_Model; }
    CZp* GetOwner() const { return m_Owner; }
    const SZpAttachParam* GetParam() const { return m_Param; }
    // The owner is being deleted: the attachment stops reading it.
    void ForgetOwner() { m_Owner = nullptr; }

protected:
    CZp* m_Owner;
    const SZpAttachParam* m_Param;
    int32_t m_Attached = 1;
    xgMatrix m_Matrix{};
    CModelObj m_Model;
};

// A gun attachment: adds the muzzle and ejection-point matrices, the gun's
// own motions and its muzzle flash. It leaves its owner's slot when deleted.
class CZpGunAttach : public CZpAttach {
public:
    // The muzzle flash ends at this node of its effect: normal and zoomed.
    static constexpr int32_t kFlashEvent[2] = {100, 200};
    // The flash is the first effect of the fighters' common holder.
    static constexpr int32_t kFlashBank = 320;
    static constexpr int32_t kFlashEffect = 0;

    CZpGunAttach(CZp* owner, int32_t slot, const SZpAttachParam* param, const SZpGunDesc* gun);
    ~CZpGunAttach() override;

    void Main() override;

    const xgMatrix* GetMatrix() override { return &m_Muzzle; }
    const xgMatrix* GetMatrix2() override { return &m_Ejection; }
    const xgMatrix* GetMuzzle() { return GetMatrix(); }
    // The face through which effects follow the muzzle.
    CMatrixProvider* GetMuzzleProvider() { return &m_Interface; }

    // Plays gun motion 1-11 at the owner's reload motion speed; index 0, an
    // index past the table or an empty entry plays nothing.
    void PlayMotion(int32_t index);
    // Kind 0 the normal flash, 1 the zoomed one; null when none was made.
    static class TEffectTaskEvent* SpawnMuzzleFlash(CZpGunAttach* gun, int32_t kind);
    int32_t GetSlot() const { return m_Slot; }
    const SZpGunDesc* GetDesc() const { return m_Gun; }

private:
    struct MuzzleInterface : CMatrixProvider {
        explicit MuzzleInterface(CZpGunAttach* gun) : gun(gun) {}
        const float* GetMatrix() override { return gun->GetMuzzle()->m; }
        CZpGunAttach* gun;
    };

    MuzzleInterface m_Interface{this};
    int32_t m_Slot;
    const SZpGunDesc* m_Gun;
    xgMatrix m_Muzzle{};
    xgMatrix m_Ejection{};
};

// The gun behind an attachment slot, or null.
inline CZpGunAttach* AsGunAttach(CZpAttach* attach) { return dynamic_cast<CZpGunAttach*>(attach); }
