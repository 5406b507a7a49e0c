#pragma once

#include <cstddef>
#include <cstdint>

#include "scene/scne_player.h"

class XgHandle;
class XgTexture;
struct xgMatrix;

// The game's texture list of a 2D scene: a "TEXC" list plus the bank entry
// (a texture set, "HTEX") whose textures the cells index.
class CScneTexList : public ScneTexList {
public:
    CScneTexList() = default;
    ~CScneTexList() override = default;
    void SetImage(XgHandle* image) { m_Image = image; }
    XgHandle* GetImage() const { return m_Image; }

private:
    XgHandle* m_Image = nullptr;
};

// The game's 2D scene-animation instance: a ScnePlayer with a start delay,
// a queued follow-up animation, playing and visible switches, and a draw of
// the evaluated quads as textured quads into the current layer (screen
// space, depth by priority). The scene, texture list and textures belong
// to the owner.
class CScneAnim : public ScnePlayer {
public:
    struct Overlay {
        int32_t id = -1;
        XgTexture* texture = nullptr;
        int32_t flipV = 0;
        int32_t flipU = 0;
    };

    CScneAnim() = default;
    ~CScneAnim() override = default;

    void Setup(CScneTexList* texList, const ScneScene* scene, int32_t loop, float speed, int32_t priority);
    void SetupWithTextures(CScneTexList* texList, const ScneScene* scene, XgHandle* textureSource, int32_t loop,
                           float speed, int32_t priority);
    void SetTexList(CScneTexList* texList);
    void SetScene(const ScneScene* scene);

    // Advance by the frame delta x scale, after the start delay; switches to
    // the queued animation once the current one reached its last frame.
    void Update(float scale);
    // The same with the whole frames of the last frame.
    void UpdateFrames(float scale);
    // Screen draw into the current env (a matrix may be null).
    void Draw(const xgMatrix* matrix);
    // World draw: parts at a tenth of their size, y up, in the env's 3D
    // space (a matrix may be null).
    void DrawWorld(const xgMatrix* matrix);

    int32_t GetLastFrame() const;
    void QueueNext(int32_t animation);
    int32_t GetQueuedNext() const { return m_QueuedNext; }
    void ClearQueuedNext() { m_QueuedNext = -1; }
    void SkipToEnd();
    void SetOverlay(int32_t slot, int32_t id, XgTexture* texture, int32_t flipV, int32_t flipU);
    void ClearOverlay(int32_t slot);

    void SetPlaying(int32_t on) { m_Playing = on; }
    int32_t IsPlaying() const { return m_Playing; }
    void SetVisible(int32_t on) { m_Visible = on; }
    int32_t IsVisible() const { return m_Visible; }
    void SetDelay(float frames) { m_Delay = frames; }
    float GetDelay() const { return m_Delay; }
    void SetColor(float r, float g, float b, float a) {
        m_Color[0] = r;
        m_Color[1] = g;
        m_Color[2] = b;
        m_Color[3] = a;
    }
    const float* GetColor() const { return m_Color; }
    void SetRed(float v) { m_Color[0] = v; }
    void SetGreen(float v) { m_Color[1] = v; }
    void SetBlue(float v) { m_Color[2] = v; }
    void SetAlpha(float v) { m_Color[3] = v; }
    float GetRed() const { return m_Color[0]; }
    float GetGreen() const { return m_Color[1]; }
    float GetBlue() const { return m_Color[2]; }
    float GetAlpha() const { return m_Color[3]; }
    void SetPriority(int32_t priority) { m_Priority = priority; }
    int32_t GetPriority() const { return m_Priority; }
    void SetDrawMode(int32_t mode) { m_DrawMode = mode; }
    int32_t GetDrawMode() const { return m_DrawMode; }
    void SetFlags(int32_t bits) { m_Flags |= bits; }
    void ClearFlags(int32_t bits) { m_Flags &= ~bits; }
    int32_t GetFlags() const { return m_Flags; }
    void SetMirrorX(int32_t on) { m_MirrorX = on; }
    void SetMirrorY(int32_t on) { m_MirrorY = on; }
    int32_t GetMirrorX() const { return m_MirrorX; }
    int32_t GetMirrorY() const { return m_MirrorY; }
    void SetFlipU(int32_t on) { m_FlipU = on; }
    void SetFlipV(int32_t on) { m_FlipV = on; }
    int32_t GetFlipU() const { return m_FlipU; }
    int32_t GetFlipV() const { return m_FlipV; }
    void SetTextureSource(XgHandle* source) { m_TextureSource = source; }
    XgHandle* GetTextureSource() const { return m_TextureSource; }

    // Node n is layer n of the scene, shown by part 0 of its part list; its
    // values are those of the current animation's track for that part at
    // the current frame (a curve without keys: the part's own default).
    // Each returns 1, or 0 for a missing scene, layer, part, animation or
    // track and for n outside the layers. Colours come as four corner words.
    // The local matrix: translation, rotation about z, scale.
    int32_t GetNodeMatrix(xgMatrix* out, int32_t n) const;
    // The local matrix times those of the first-child chain of part 0; a
    // missing child part or track ends the walk with 0, out keeping the
    // product so far.
    int32_t GetNodeWorldMatrix(xgMatrix* out, int32_t n) const;
    // Corner colours modulated by the node colour (white without keys).
    int32_t GetNodeColor(uint32_t* out, int32_t n) const;
    // The same, modulated by the colours of the first-child chain.
    int32_t GetNodeColorInherited(uint32_t* out, int32_t n) const;
    // Writes four colours over the corner colours that the last evaluation
    // made for part `part` of the first layer (slot order); the next
    // evaluation overwrites them. 0 for a part outside the first layer.
    int32_t SetNodeColor(const uint32_t* colors, int32_t part);
    // The same with white.
    int32_t ClearNodeColor(int32_t part);

    // The screen depth of a priority: -1.01 - priority x 0.0001.
    static float DepthOf(int32_t priority);
    // The batch key of a part's flag word.
    int32_t MakeBatchKey(int32_t partFlags) const;

private:
    void Advance(float step);
    void DrawParts(const xgMatrix* matrix, bool screen);

    XgHandle* m_TextureSource = nullptr;
    int32_t m_MirrorX = 0;
    int32_t m_MirrorY = 0;
    float m_Color[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    int32_t m_DrawMode = 2;
    int32_t m_Flags = 0;
    int32_t m_Playing = 1;
    int32_t m_Visible = 1;
    float m_Delay = 0.0f;
    int32_t m_Priority = 5000;
    int32_t m_QueuedNext = -1;
    CScneTexList* m_GameTexList = nullptr;
    const ScneScene* m_GameScene = nullptr;
    Overlay m_Overlays[4];
    int32_t m_FlipU = 0;
    int32_t m_FlipV = 0;
};
