#pragma once

#include <cstdint>

#include "graphics/scn_base.h"

class ScnCamera;
class ScnDataHolder;

// Base of every scene node: what the graphics library's draw list reads
// (priority, pass mode, draw flags, view depth, draw) and the node's virtual
// operations in their slot order, with the base behaviour.
//
// Pass protocol (the draw list decides from these two fields):
//   pass mode 1: drawn once, in the second pass when draw flag 0x8 is set,
//                else in the first;
//   pass mode 2: Draw(1) in the first pass and Draw(2) in the second; with
//                draw flag 0x20 both together in the pass 0x8 selects;
//   pass mode 4: never in the second pass; 8: never in the first; 16: never.
class ScnNode : public ScnBase {
public:
    static constexpr uint32_t kDrawTranslucent = 0x8;
    static constexpr uint32_t kDrawTwoPart = 0x20;

    ScnNode();
    ~ScnNode() override;

    // Slot 2: takes a data holder; 1 accepted, 0 refused.
    virtual int32_t Attach(ScnDataHolder* holder);
    // Slot 3.
    virtual float GetCameraDistance(const ScnCamera* camera);
    // Slot 4: squared distance between the node's position and the point.
    virtual float GetDistanceSq(const float* point);
    // Slot 5: the view depth for the camera, larger is farther (-1.0).
    virtual float GetViewDepth(const ScnCamera* camera);
    virtual int32_t GetNodeMatrix(float* out, int32_t node);
    virtual int32_t GetNodeWorldMatrix(float* out, const float* base, int32_t node);
    virtual int32_t GetNodeMatrixByName(float* out, const char* name);
    virtual int32_t GetNodeWorldMatrixByName(float* out, const float* base, const char* name);
    virtual int32_t GetNodePositionMatrix(float* out, int32_t node, float frame);
    virtual void Hook11();
    virtual void ApplyToScene();
    // Slot 13: pass 1 first (opaque), 2 second (translucent).
    virtual void Draw(int32_t pass);
    virtual void Hook14();
    virtual void SetUVOffset(int32_t stage, float u, float v);
    virtual void SetUVRect(int32_t stage, float uMin, float vMin, float uMax, float vMax);
    virtual void ResetUV();
    virtual void ScrollUV(int32_t stage, float du, float dv);
    virtual void ScrollUVRect(int32_t stage, float duMin, float dvMin, float duMax, float dvMax);
    virtual void SetFrame(float frame);
    virtual void SetMotionFrame(int32_t motion, float frame);
    virtual float GetMotionFrame(int32_t motion);
    virtual void SetAnimation(int32_t number);
    virtual ScnDataHolder* GetTextureHolder();
    virtual void SetTextureIndex(int32_t index);
    virtual int32_t GetTextureIndex();
    virtual float GetBlendParam();
    virtual float GetBlendWeight();
    virtual void SetBlendParams(float param, float weight);
    virtual float GetFrameCount();
    virtual int32_t CreateInstances(int32_t count, const float* matrices);
    virtual void Hook32();

    // Combines the colour with the node colour component by component: 0
    // multiplies, 1 adds, 2 subtracts, 3 replaces; other operations change
    // nothing. CombineColor2 does the same on the second colour.
    void CombineColor(int32_t operation, const float* color);
    void CombineColor2(int32_t operation, const float* color);

    float m_Local[16];  // identity; the position is its translation
    float m_Color[4] = {};
    float m_Color2[4] = {};
    int32_t m_BlendMode = 3;
    int32_t m_Priority = 0;  // added to the draw list's priority
    uint8_t m_PassMode = 1;  // see the pass protocol above
    uint32_t m_DrawFlags = 0;
    // The effect node record's word, handed on by the leaf that made the
    // node; the scene library itself never reads it.
    uint32_t m_NodeWord = 0;
};

// Base of the drawable nodes (tag "SBPM" until a concrete class replaces
// it): three motion frames (0 node, 1 material, 2 shape motion), two blend
// parameters and a texture index.
class ScnDrawNode : public ScnNode {
public:
    ScnDrawNode();
    ~ScnDrawNode() override;

    int32_t Attach(ScnDataHolder* holder) override;
    void Draw(int32_t pass) override;
    void SetFrame(float frame) override;
    // Motion slots 0 to 2; others are ignored (0.0 read).
    void SetMotionFrame(int32_t motion, float frame) override;
    float GetMotionFrame(int32_t motion) override;
    void SetTextureIndex(int32_t index) override;
    int32_t GetTextureIndex() override;
    float GetBlendParam() override;
    float GetBlendWeight() override;
    void SetBlendParams(float param, float weight) override;
    void Hook32() override;

    uint32_t m_SubclassWords[3] = {};
    float m_MotionFrames[3] = {};
    float m_BlendParams[2] = {};
    uint32_t m_Spare2 = 0;
    int32_t m_TextureIndex = -1;
};
