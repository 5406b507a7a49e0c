#pragma once

#include <cstdint>

// What the main picture (render layer 4) shows at a screen point told for a
// world point: the thing itself, something in front of it, something behind
// it, or nothing at all. A test that reads the trace lines asks it for the
// points it aims at (the opponents through the player's view 0, the mission
// objects): a point on the screen is no proof that a person sees the thing
// there. The picture's own depth buffer is read at the pixel once layer 4
// has drawn, in the frame that asked, and compared with the distance of the
// world point from the picture's camera.
//
// Only the trace asks (TEST_TRACE); without a probe asked the layer manager's
// call after layer 4 costs one test of an empty list.

enum ESight : int32_t {
    SIGHT_NOTHING = 0,     // nothing drawn at the pixel (the clear: the far plane)
    SIGHT_SEEN = 1,        // a surface within the thing's size of its distance
    SIGHT_IN_FRONT = 2,    // a nearer surface hides it (a cover, a wall, the own figure)
    SIGHT_BEHIND = 3,      // only a farther surface: the thing is not drawn at its point
    SIGHT_OUTSIDE = 4,     // the point lies outside the picture or behind the camera
    SIGHT_FADED = 5,       // the screen fade covers the whole picture
    SIGHT_NO_PICTURE = 6,  // the main layer drew no picture that could be read
};

// The judgement on one pixel: `depth` the picture's depth there (0 at the
// near plane, 1 at the far plane and for the clear), `distance` the world
// point's distance along the camera's view axis, `size` how far in front of
// or behind that distance a surface still belongs to the thing (its body's
// size). Gives SIGHT_NOTHING, SIGHT_SEEN, SIGHT_IN_FRONT or SIGHT_BEHIND.
int32_t SightJudge(float depth, float nearZ, float farZ, float distance, float size);

// The distance along the view axis that a depth value stands for under the
// perspective the layers draw with (near and far planes).
float SightDepthDistance(float depth, float nearZ, float farZ);

// One point of a thing a probe looks at: its screen pixel (x, y) (the
// screen's size, y down), `onScreen` false when the caller's projection found
// no screen point (behind the camera), the world point `world` and how big
// the thing counts there (`size`, as SightJudge takes it).
struct SightPoint {
    bool onScreen;
    int32_t x, y;
    float world[3];
    float size;
};

// Asks what the picture shows at the thing's points (one or two): the thing
// is seen when the picture shows it at any of them (a fighter whose own gun
// arm stands in front of its body is seen by its head); otherwise the answer
// is the first point's. Answered as the trace line "<label> sight S" (S an ESight) after
// the layer manager renders layer 4 this frame, in the order asked
// (SIGHT_NO_PICTURE when layer 4 drew nothing readable; open probes piled up
// by frames with no render at all are told so too). Nothing while tracing is
// off.
void SightProbeAsk(const char* label, const SightPoint* points, int32_t count);
// The same for a thing of one point.
void SightProbeAsk(const char* label, bool onScreen, int32_t x, int32_t y, const float* world, float size);

// Answers every open probe from the picture layer 4 has just drawn into its
// buffers (`pictureDrawn` false: it drew none that can be read). The layer
// manager calls it after layer 4 in every render.
void SightProbeAnswer(bool pictureDrawn);

// The probes asked and not answered yet (for a test).
int32_t SightProbeOpenCount();
