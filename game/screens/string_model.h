#pragma once

#include <cstdint>

#include "game/game_task.h"
#include "graphics/xg_vector.h"

class CTStringModelLoadTask;
class CTStringModelDraw;
class XgHandle;

// A speech-line model: one of the four 3D text models of bank 459
// ("serif3D"), drawn at a world position with a uniform scale and turned to
// face the camera on the main 3D layer (4). It loads its bank through a
// child load task and then draws through a child draw task. Classes that
// place the model every frame derive from it and run CTStringModel::Main
// from their own step after placing it. Main thread only.
class CTStringModel : public CGameTask {
public:
    // The description: position x, y, z, w; scale; kind (model table row 0-3).
    struct SDesc {
        float position[4];
        float scale;
        int32_t kind;
    };
    static_assert(sizeof(SDesc) == 24, "six words");

    CTStringModel(ApTask* parent, const SDesc* desc);
    ~CTStringModel() override = default;
    // Constructs a string model in the memory a creator allocated.
    static CTStringModel* Construct(void* memory, ApTask* parent, const SDesc* desc);

    void Main() override;

    void SetPosition(const xgVec3& position) { m_Position = position; }
    void SetScale(float scale) { m_Scale = scale; }
    void Show() { m_Visible = 1; }
    void Hide() { m_Visible = 0; }
    int32_t IsVisible() const { return m_Visible; }

    const xgVec3& GetPosition() const { return m_Position; }
    float GetScale() const { return m_Scale; }
    int32_t GetKind() const { return m_Kind; }
    int32_t GetState() const { return m_State; }
    CTStringModelDraw* GetDrawTask() const { return m_DrawTask; }
    // The bank and model item of the kind's table row; false outside 0-3.
    bool GetModelRow(int32_t* bank, int32_t* item) const;

private:
    xgVec3 m_Position{0.0f, 0.0f, 0.0f, 1.0f};
    float m_Scale = 1.0f;
    int32_t m_Kind = 0;
    int32_t m_Visible = 1;
    int32_t m_State = 0;
    CTStringModelLoadTask* m_LoadTask = nullptr;
    CTStringModelDraw* m_DrawTask = nullptr;
};

// Waits a frame, requests the model's bank when it is not ready, and sets
// its finished bit once the bank is ready. The bank stays requested.
class CTStringModelLoadTask : public CGameTask {
public:
    CTStringModelLoadTask(ApTask* parent, CTStringModel* owner) : CGameTask(parent), m_Owner(owner) {}
    void Main() override;

private:
    int32_t m_State = 0;
    CTStringModel* m_Owner;
};

// Draws the owner's model facing the camera of layer 4. A killed owner is
// forgotten in the next prepare step and never touched again.
class CTStringModelDraw : public CGameTask {
public:
    CTStringModelDraw(ApTask* parent, CTStringModel* owner) : CGameTask(parent), m_Owner(owner) {}
    void Prepare() override;
    void Main() override;
    void Draw() override;

    int32_t GetState() const { return m_State; }  // 0 fetch, 1 ready, 2 owner gone
    CTStringModel* GetOwner() const { return m_Owner; }
    // The matrix the model is drawn with for a camera at eye looking at target.
    static void MakeMatrix(xgMatrix* out, const CTStringModel& model, const xgVec3& eye, const xgVec3& target);

private:
    int32_t m_State = 0;
    CTStringModel* m_Owner;
    XgHandle* m_Model = nullptr;
};

// The yaw and pitch (65536ths of a turn) that turn a model toward a camera
// whose eye lies at d from it (d = eye - target): the pitch is
// atan2(-d.y, horizontal length of d), kept as a 16-bit angle.
void StringModelFaceAngles(const xgVec3& d, int32_t* yaw, int32_t* pitch);
