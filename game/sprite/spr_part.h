#pragma once

#include <cstdint>

#include "game/sprite/scne_anim.h"

class ScneScene;
struct xgMatrix;

// A new scene from a bank entry's "SCNE" block, or null with a message
// naming the owner when the entry is missing or holds no such block.
ScneScene* SprNewScene(int32_t bank, int32_t item, const char* owner);
// A new texture list from a bank entry's "TEXC" block with the image entry
// handed to it, or null with a message.
CScneTexList* SprNewTexList(int32_t bank, int32_t listItem, int32_t imageItem, const char* owner);

// The player class that a sprite part makes: a CScneAnim with nothing of
// its own, so owners can tell a part's player from other players.
class CSprPartAnim : public CScneAnim {
public:
    CSprPartAnim() = default;
    ~CSprPartAnim() override = default;
};

// One 2D scene of a bank entry with its own player, as every 2D screen's
// element holds it. A plain record: owners call Init where they construct
// it and Release where they destroy it. The texture list belongs to the
// caller and must outlive the part. Every operation on a part without a
// player returns 0 (the finished test false, the frame 0.0) and does
// nothing else.
struct CSprPart {
    ScneScene* scene;
    CSprPartAnim* player;
    int32_t animation;
    int32_t paused;   // Advance and SetFrame change nothing while set
    int32_t visible;  // Draw draws nothing while clear

    // Empty, not paused, visible; returns 0.
    int32_t Init();
    // Deletes the scene and the player; flags and animation stay. Returns 1.
    int32_t Release();
    // Builds the part from scene entry `item` of bank `bank` (loop off,
    // animation 0, frame 0, evaluated); returns 1. A null texture list, or
    // an entry that is missing or holds no 2D scene, leaves the part empty
    // and returns 0 (the latter with a message).
    int32_t Create(int32_t bank, CScneTexList* texList, int32_t item, int32_t priority);

    // Selects and rewinds the animation, even while paused; the loop
    // setting stays.
    int32_t SetAnimation(int32_t index);
    int32_t GetAnimation() const { return animation; }
    // On: endless; off: once.
    int32_t SetLoop(int32_t flag);
    // One frame step (frame delta x time scale) and the evaluation; while
    // paused returns 1 and changes nothing.
    int32_t Advance();
    int32_t SetFrame(float frame);
    float GetFrame() const;
    // At or past the current animation's last frame.
    bool IsFinished() const;
    // Selects render layer 13 and draws with the matrix (identity for null).
    int32_t Draw(const xgMatrix* matrix);
    int32_t SetPriority(int32_t priority);

    void SetPaused(int32_t flag) { paused = flag; }
    int32_t IsPaused() const { return paused; }
    void SetVisible(int32_t flag) { visible = flag; }
    int32_t IsVisible() const { return visible; }

    int32_t GetNodeMatrix(xgMatrix* out, int32_t n) const;
    int32_t GetNodeWorldMatrix(xgMatrix* out, int32_t n) const;
    int32_t GetNodeColor(uint32_t* out, int32_t n) const;
    int32_t GetNodeColorInherited(uint32_t* out, int32_t n) const;
    // Four corner colours for the quad of part 0 until the next evaluation.
    int32_t SetNodeColor(const uint32_t* colors);
    int32_t ClearNodeColor();
};
