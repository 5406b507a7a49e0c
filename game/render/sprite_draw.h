#pragma once

#include <cstdint>
#include <vector>

class XgEnv;

// Batches of textured 2D quads queued as draw entries of an env and drawn
// with GL when the env renders; the game's 2D sprites use it until the
// graphics library's immediate primitives take its place. A batch lives
// until SpriteEndFrame (the end of the layers' render). Main thread only.

struct SpriteVertex {
    float x, y, z, u, v;
    uint32_t argb;  // 0xAARRGGBB
};

struct SpriteBatch {
    uint32_t texture = 0;  // GL texture name; 0 untextured
    bool additive = false;
    bool linear = false;
    int32_t wrap = 0;                    // bit 0 clamps T, bit 1 clamps S
    bool screen = true;                  // pixels of the env's screen, y down
    std::vector<SpriteVertex> vertices;  // four per quad, strip order
};

// Queues the batch on the env (nothing for a null env or an empty batch).
void SpriteQueueBatch(XgEnv* env, SpriteBatch&& batch);
void SpriteEndFrame();
// Batches queued and not yet released.
int32_t SpriteGetQueuedCount();
