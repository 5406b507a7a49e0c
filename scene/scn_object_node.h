#pragma once

#include <cstddef>
#include <cstdint>

#include "graphics/xgld_model_draw.h"
#include "graphics/scn_node.h"

struct XggldModel;
struct XggldTexList;
struct XggldMorphTargetSet;
class ScnModelHolder;
class ScnScene;
class ScnObjectNode;

// The model object node (type 0, tag "SBOB"): draws a graphics-library
// model inside the scene library. It takes a model holder ("NXOB"), up to
// three motions ("NXMO": node, material, shape), a texture holder ("TEX ")
// and a material list ("NXMT") through Attach, evaluates the pose at every
// draw and hands the model with its node matrices and two shader feature
// words to the GL back end. It owns only its own texture list, material
// buffers, shape buffer, instance arrays and user-uniform records; the
// model holder must outlive it.
//
// Also the library-wide object draw settings: two global feature words,
// the post-draw hook and the standard shader loader.
//
// Main thread only; drawing needs the GL context current.

class ScnObjectNode : public ScnDrawNode {
public:
    struct UserUniform {
        int32_t enabled;
        float values[4];
    };

    ScnObjectNode();
    ~ScnObjectNode() override;

    int32_t Attach(ScnDataHolder* holder) override;
    float GetCameraDistance(const ScnCamera* camera) override;
    float GetViewDepth(const ScnCamera* camera) override;
    int32_t GetNodeMatrix(float* out, int32_t index) override;
    int32_t GetNodeWorldMatrix(float* out, const float* base, int32_t index) override;
    int32_t GetNodeMatrixByName(float* out, const char* name) override;
    int32_t GetNodeWorldMatrixByName(float* out, const float* base, const char* name) override;
    int32_t GetNodePositionMatrix(float* out, int32_t index, float frame) override;
    // Draws and returns nothing through the slot; DrawModel gives the result.
    void Draw(int32_t pass) override;
    void SetUVOffset(int32_t stage, float u, float v) override;
    void ResetUV() override;
    void ScrollUV(int32_t stage, float du, float dv) override;
    int32_t CreateInstances(int32_t count, const float* matrices) override;

    // The draw: 0 when nothing was drawn for want of a model or by the
    // shadow pass; the excluded feature bits when the scene excludes the
    // draw; else 1.
    uint32_t DrawModel(int32_t pass);

    // The pose the next draw would give (the rest pose without a node
    // motion; with draw flag 0x2000000 and a previous motion, the previous
    // motion's end blended into the motion's frame by the blend weight;
    // else the motion at its frame) and its node matrices, one 4 x 4 per
    // model node in the model holder's array (overwritten by the next
    // evaluation or draw). Null without a model or its holder's arrays.
    const float* EvaluateNodeMatrices();
    // Nodes of the attached model (0 without one).
    int32_t GetModelNodeCount() const;

    void SetUserUniform(int32_t index, float x, float y, float z, float w);
    void SetSpecialTexture(int32_t index, uint32_t name);
    void SetFeatureIndex(int32_t value) { m_FeatureIndex = value; }

    XggldModel* m_Model = nullptr;
    XggldTexList* m_TexList = nullptr;
    void* m_OwnListBuffer = nullptr;
    XggldTexList* m_OwnList = nullptr;
    ScnModelHolder* m_Holder = nullptr;
    const XggldMorphTargetSet* m_MaterialList = nullptr;
    // Draw buffers against the material list and their word per material:
    // the model holder's, or the node's own when a material holder gave
    // the list.
    XggldModel* m_MaterialBuffers = nullptr;
    float* m_MaterialWeights = nullptr;
    int32_t m_OwnMaterialBuffers = 0;
    int32_t m_LastMotionKind = -1;
    const void* m_NodeMotion = nullptr;
    const void* m_MaterialMotion = nullptr;
    const void* m_ShapeMotion = nullptr;
    XggldModel* m_ShapeBuffer = nullptr;
    float m_World[16];
    uint32_t m_LastFeatures[2] = {0, 0};
    float m_UVOffsets[8][2] = {};
    int32_t m_UVSet = 0;
    const void* m_PreviousMotion = nullptr;
    float m_PreviousFrame = 0.0f;
    int32_t m_InstanceCount = 0;
    float** m_InstanceFinal = nullptr;
    uint32_t** m_InstanceWords = nullptr;
    const float* m_InstanceMatrices = nullptr;
    int32_t m_NoShadow = 0;
    int32_t m_ShadowForced = 0;
    int32_t m_Unlit = 0;
    int32_t m_UserUniformCount = 0;
    UserUniform* m_UserUniforms = nullptr;
    uint32_t m_SpecialTextures[6] = {};
    int32_t m_FeatureIndex = 0;
    XggldModelStats m_Stats = {};

private:
    void FreeInstances();
    void DropMaterialBuffers();
    void EvaluatePose();
    // The steps of DrawModel: pose and matrices under the stack's top,
    // the texture list, the feature words (StartFeatures answers the
    // words the scene excludes), the draw and the state restored after it.
    void PoseModel(ScnScene* scene, const float* top);
    void BindTextures();
    uint32_t StartFeatures(ScnScene* scene, uint32_t* w0, uint32_t* w1);
    void SetFeatureOverrides(ScnScene* scene, bool shadow, uint32_t* w0, uint32_t* w1);
    void Submit(const float* top, uint32_t filter, uint32_t w0, uint32_t w1);
    void FinishDraw(bool shadow, bool hook);
};

// The attached-object node: node matrices from a game object's array
// when one is set (indexes above 5000 refused).
class ScnAttachedObjectNode : public ScnObjectNode {
public:
    int32_t GetNodeMatrix(float* out, int32_t index) override;
    const float* m_ExternalMatrices = nullptr;
};

ScnNode* scnCreateObjectNode();
int32_t scnObjectNodeTypeId();

// Global feature words (0x10000 and 0 after reset).
void scnSetObjectDrawFlags(uint32_t bits0, uint32_t bits1);
void scnClearObjectDrawFlags(uint32_t bits0, uint32_t bits1);
void scnResetObjectDrawFlags();
void scnGetObjectDrawFlags(uint32_t* word0, uint32_t* word1);
void scnPutObjectDrawFlags(uint32_t word0, uint32_t word1);
// Bits 0x30000 of word 0: level 0 or less clears them, 1 sets 0x10000, 2 or
// more 0x30000. The getter answers 1, 2, 3 for 0x10000, 0x20000, 0x30000.
void scnSetObjectLightLevel(int32_t level);
int32_t scnGetObjectLightLevel();
using ScnObjectPostDrawHook = void (*)(ScnObjectNode* node, void* user);
void scnSetObjectPostDrawHook(ScnObjectPostDrawHook hook, void* user);
// Reads "xgstdshader.vert" and ".frag" from the shader directory and
// compiles them: 1; -1 for a missing file or a failed compile.
int32_t scnLoadStdShader();
