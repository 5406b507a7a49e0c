#pragma once

#include <cstdint>
#include <vector>

class XgObject;
class XgModel;
class XgMotion;

// The interfaces through which effects follow objects.
class CMatrixProvider {
public:
    // The address of a 4 x 4 world matrix, valid for the frame.
    virtual const float* GetMatrix() = 0;
    virtual ~CMatrixProvider() = default;
};

class CNodeMatrixSource {
public:
    virtual const float* GetMatrix() = 0;
    // An array of 4 x 4 node matrices, or null.
    virtual const float* GetNodeMatrices() = 0;
    // How many matrices that array holds (0 without one).
    virtual int32_t GetNodeCount() = 0;
    virtual ~CNodeMatrixSource() = default;
};

class CMatrixCallback {
public:
    // Fills a 4 x 4 matrix for the argument (a node, as a rule).
    virtual void GetMatrix(float* out, int32_t argument) = 0;
    virtual ~CMatrixCallback() = default;
};

// The game's general 3D object: one model instance from a resource bank
// playing one motion (with an optional blend into a next motion), an
// optional material animation, a visible flag and a world matrix. Each
// operation that needs an object does nothing (or answers 0, false or the
// world matrix) without one. The banks named by the ids must stay requested
// while the object is loaded. Main thread only.
class CModelObj : public CNodeMatrixSource {
public:
    CModelObj();
    ~CModelObj() override;
    CModelObj(const CModelObj&) = delete;
    CModelObj& operator=(const CModelObj&) = delete;

    const float* GetMatrix() override { return m_Matrix; }
    const float* GetNodeMatrices() override;
    int32_t GetNodeCount() override;
    virtual void Update();
    virtual void Draw();
    virtual void DrawAlpha(float alpha);
    virtual void Release();

    void Load(int32_t bank, int32_t model);
    void LoadRetextured(int32_t bank, int32_t model, int32_t mbank, int32_t mentry);
    void BindMaterials();
    void PlayMotion(int32_t bank, int32_t entry);
    void SetMotion(int32_t bank, int32_t entry);
    void BlendMotion(int32_t bank, int32_t entry, float frames, float startFrame);
    void SetFrame(float frame);
    float GetFrame() const;
    void SetSpeed(float speed);
    float GetSpeed() const { return m_Speed; }
    void SetLoop(int32_t flag) { m_Loop = flag; }
    int32_t GetLoop() const { return m_Loop; }
    void SetEndMode(int32_t mode) { m_EndMode = mode; }
    float GetEndFrame() const;
    bool IsMotionEnd() const;
    bool IsBlending() const { return m_Object && m_BlendTarget; }
    void SetTexSpeed(float speed) { m_TexSpeed = speed; }
    void SetTexFrame(float frame) { m_TexFrame = frame; }
    float GetTexFrame() const { return m_TexFrame; }
    void SetTexFrameRate(float r);
    void SetVisible(int32_t flag) { m_Visible = flag; }
    bool IsVisible() const { return m_Visible != 0; }
    void SetMatrix(const float* m);
    void GetMatrix(float* out) const;
    void GetPosition(float* out) const;
    void GetNodeMatrix(float* out, int32_t node);
    void GetNodeLocalMatrix(float* out, int32_t node);
    void ApplyNodeList(const float* nodes);

    XgObject* GetObject() const { return m_Object; }
    int32_t GetModelBank() const { return m_ModelBank; }
    int32_t GetMotionBank() const { return m_MotionBank; }
    int32_t GetMotionEntry() const { return m_MotionEntry; }

private:
    // The motion of a bank entry; null (one message) when the entry is
    // missing or holds no motion.
    static XgMotion* MotionEntry(int32_t bank, int32_t entry);
    void DrawObject();

    XgObject* m_Object = nullptr;
    XgMotion* m_MaterialMotion = nullptr;
    XgModel* m_ModelCopy = nullptr;
    int32_t m_ModelBank = -1, m_ModelIndex = -1;
    int32_t m_MotionBank = -1, m_MotionEntry = -1;
    int32_t m_MaterialBank = -1, m_MaterialEntry = -1;
    int32_t m_Visible = 1;
    float m_Matrix[16];
    float m_Speed = 1.0f;
    float m_TexFrame = 0.0f;
    float m_TexSpeed = 1.0f;
    int32_t m_Loop = 0;
    int32_t m_EndMode = 0;
    XgMotion* m_BlendTarget = nullptr;
    float m_BlendStart = 0.0f;
    float m_BlendProgress = 0.0f;
    float m_BlendRate = 0.0f;
    std::vector<float> m_NodeMatrices;
};

// The motion handle of a bank entry, or null with one message when the
// entry is missing or is no motion (shared by the model players).
XgMotion* RenderMotionEntry(int32_t bank, int32_t entry);
