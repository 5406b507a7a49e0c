#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "tools/xgld_model_writer.h"

// The sample box figure: boxes on node-bound mesh sets under a small node
// tree, and a motion that moves it. Used by the sample data tree, the back
// end's tests and benchmarks.
//
// Nodes: 0 the body at the origin; 1 the head at (0, 1.5, 0); 2 and 3 the
// arms at (+-1.5, 0, 0); every further node a child of the one before it
// (from node 3 on), chainStep (1.5 by default) further along -X; node i
// has palette slot i. Every
// node carries a unit box (corners at +-0.5) drawn from one shared vertex
// list (positions and vertex colours, green) and one index list (12
// triangles).
// Set 0 (kind 1, node-bound): body with material 0 (lit, emission red) and
// head with material 1 (unlit: vertex colours). Set 1 (kind 2,
// node-bound): every other node with material 2 (lit, emission blue).
// Blended: the materials blend by source alpha (for see-through models).
XggldModelWriter XggldMakeBoxFigure(uint32_t nodeCount = 4, float chainStep = 1.5f, bool blended = false);
// The same boxes, materials and sets on a flat tree: node 0 at the origin,
// every further node i a child of node 0 at places[i] (at least four nodes).
// boxSize scales every node's box (corners at +-boxSize / 2) and the bound.
// With rgb every box has that one colour (vertex colours and emissions), as
// a wall of pieces built from the figure has.
XggldModelWriter XggldMakeBoxFigure(const std::vector<std::array<float, 3>>& places, float boxSize = 1.0f,
                                    const uint8_t* rgb = nullptr);

// Boxes in one unlit model on one node at the origin (palette slot 0), each
// with its own colour shaded by face (top full, the sides darker by their
// direction, the bottom darkest), so that a stage of boxes reads in depth
// without lights: floors, walls, crates.
struct XggldShadedBox {
    float min[3];
    float max[3];
    uint8_t rgb[3];
};
XggldModelWriter XggldMakeShadedBoxes(const std::vector<XggldShadedBox>& boxes);

// A lit unit box (corners at +-0.5) on one node: 24 vertices with face
// normals, one material lit by the lights alone (white ambient and diffuse
// reflectance, no emission), so its pixels show the lights' colours.
XggldModelWriter XggldMakeLitBox();

// A textured rectangle on one node (node 0, palette slot 0) facing +Z:
// corners (x0, y0) to (x1, y1) at depth z, texture coordinates (u0, v0) at
// the corner (x0, y0) to (u1, v1) at (x1, y1). One unlit material with white
// colours whose only stage takes texture 0 of the model's texture list
// (clamped, nearest texels), so its pixels show that texture as it is. The
// model asks for a list of one texture. A shader material's stage has the
// base role (0x2), which the draw's texture scroll (UV offsets) moves.
struct XggldTexturedQuad {
    float x0 = -1.0f, y0 = -1.0f, x1 = 1.0f, y1 = 1.0f, z = 0.0f;
    float u0 = 0.0f, v0 = 0.0f, u1 = 1.0f, v1 = 1.0f;
    bool shaderMaterial = false;
};
XggldModelWriter XggldMakeTexturedQuad(const XggldTexturedQuad& quad);

// The figure's motion over frames 0 to 60, repeating: the body moves from
// x = 0 to x = 3 (linear), every node from 2 on turns about Z by a quarter
// turn and back (linear angle keys at 0, 30, 60).
XggldMotionWriter XggldMakeBoxFigureMotion(uint32_t nodeCount = 4);

// Colours the figure's pixels show when drawn without lights.
inline constexpr uint8_t XGGLD_BOX_BODY_RGB[3] = {255, 0, 0};
inline constexpr uint8_t XGGLD_BOX_HEAD_RGB[3] = {0, 255, 0};
inline constexpr uint8_t XGGLD_BOX_ARM_RGB[3] = {0, 0, 255};
