/*
 * Builds small box and quad models, and a motion for the box figure, by filling writers in memory.
 * Each model function sets a bound, adds materials, vertex and index lists, then nodes, and
 * finally links the nodes and adds the mesh sets that refer to all of these by index. Because
 * those indices are written out as constants, the order in which materials and nodes are added is
 * part of the result. Vertex bytes hold one block per attribute, positions first, and each
 * descriptor gives the byte offset of its block.
 */
#include "tools/xgld_sample_model.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

constexpr uint32_t kGlUnsignedByte = 0x1401, kGlFloat = 0x1406, kGlTriangles = 4;

// Fields not set here stay zero, so a lit material made from this record shows its emission colour
// without any diffuse light. Both alphas are 1.
XggldColorRecord Emission(float r, float g, float b) {
    XggldColorRecord color{};
    color.diffuse[3] = 1.0f;
    color.emission[0] = r;
    color.emission[1] = g;
    color.emission[2] = b;
    color.emission[3] = 1.0f;
    return color;
}

}  // namespace

namespace {

// The figure's blends, materials, box and index lists; the caller adds the
// nodes, then BoxFigureSets links them and adds the mesh sets.
XggldModelWriter BoxFigureBase(uint32_t nodeCount, float chainStep, bool blended = false, float boxSize = 1.0f,
                               const uint8_t* rgb = nullptr) {
    XggldModelWriter writer;
    // The radius grows with the chain: at boxSize 1 and chainStep 1.5, 4 nodes give 3 and 6 nodes
    // give 6. The subtraction is unsigned and would wrap below 4, so both callers raise nodeCount
    // to at least 4 first.
    writer.SetBound(0, 0.5f * boxSize, 0, boxSize * (3.0f + chainStep * static_cast<float>(nodeCount - 4)));

    XggldBlendRecord blend{};
    blend.flags = XGGLD_BLEND_DEPTH_TEST;
    blend.depthFunc = 0x0203;  // GL_LEQUAL
    if (blended) {
        blend.flags |= XGGLD_BLEND_ON;
        blend.src = 0x0302;       // GL_SRC_ALPHA
        blend.dst = 0x0303;       // GL_ONE_MINUS_SRC_ALPHA
        blend.equation = 0x8006;  // GL_FUNC_ADD
    }
    // All three materials share this one record, which carries alpha blending when `blended` is
    // set, despite the variable's name.
    const int opaque = writer.AddBlend(blend);
    // One colour for every box, or the figure's red body, green head and
    // blue limbs.
    const float r = rgb ? rgb[0] / 255.0f : 1.0f, g = rgb ? rgb[1] / 255.0f : 0.0f, b = rgb ? rgb[2] / 255.0f : 0.0f;
    const float lr = rgb ? r : 0.0f, lg = rgb ? g : 0.0f, lb = rgb ? b : 1.0f;
    // Material 1 is unlit and has black emission, so the head takes its colour from the vertices.
    // That is why the vertex colour defaults to the head's green although every box shares the
    // list.
    const uint8_t* boxRgb = rgb ? rgb : XGGLD_BOX_HEAD_RGB;
    // BoxFigureSets names these materials as 0 for the body, 1 for the head and 2 for the limbs,
    // so the three calls must stay in this order.
    writer.AddFixedMaterial(0, 0, writer.AddColor(Emission(r, g, b)), -1, opaque);
    writer.AddFixedMaterial(XGGLD_MS_UNLIT, 0, writer.AddColor(Emission(0, 0, 0)), -1, opaque);
    writer.AddFixedMaterial(0, 0, writer.AddColor(Emission(lr, lg, lb)), -1, opaque);

    // The box (a unit box times boxSize): 8 corners, positions then colours.
    const float half = 0.5f * boxSize;
    // Positions fill bytes 0 to 95 and colours bytes 96 to 127; the offset 96 in the copy and in
    // the colour descriptor below must match this split.
    std::vector<uint8_t> data(8 * 12 + 8 * 4);
    for (int i = 0; i < 8; ++i) {
        // The bits of i choose the sides: bit 0 for x, bit 1 for y, bit 2 for z. Corner 5 is
        // therefore (+half, -half, +half), and the index list below relies on this numbering.
        const float p[3] = {(i & 1) ? half : -half, (i & 2) ? half : -half, (i & 4) ? half : -half};
        std::memcpy(&data[12 * i], p, 12);
        const uint8_t c[4] = {boxRgb[0], boxRgb[1], boxRgb[2], 255};
        std::memcpy(&data[96 + 4 * i], c, 4);
    }
    writer.AddVertexList(XGGLD_VF_POSITION | XGGLD_VF_COLOR, 8,
                         {{XGGLD_VF_POSITION, 3, kGlFloat, 12, {0}}, {XGGLD_VF_COLOR, 4, kGlUnsignedByte, 4, {96}}},
                         data);
    // Counter-clockwise seen from outside.
    writer.AddIndexList(kGlTriangles, {{0, 2, 3, 0, 3, 1, 4, 5, 7, 4, 7, 6, 0, 1, 5, 0, 5, 4,
                                        2, 6, 7, 2, 7, 3, 0, 4, 6, 0, 6, 2, 1, 3, 7, 1, 7, 5}});
    return writer;
}

// One root node at the origin drawing mesh 0 with material 0.
void AddSingleNodeMesh(XggldModelWriter* writer) {
    // The mesh below uses index 0 throughout, so callers add their material, vertex list and index
    // list before calling this, and no other node.
    const float origin[3] = {0, 0, 0};
    writer->AddNode(
        XggldModelWriter::MakeNode(XGGLD_NODE_NO_ROTATE | XGGLD_NODE_NO_SCALE, -1, origin, nullptr, nullptr, 0));
    writer->LinkNodes();
    writer->AddMeshSet(XGGLD_SET_NODE_BOUND | 1, {XggldModelWriter::MakeMesh(0, 0, 0, 0, 0)});
}

void BoxFigureSets(XggldModelWriter* writer, uint32_t nodeCount) {
    // Expects all nodeCount nodes to have been added already, since linking works on the finished
    // tree and the meshes below name nodes by index.
    writer->LinkNodes();
    writer->AddMeshSet(XGGLD_SET_NODE_BOUND | 1,
                       {XggldModelWriter::MakeMesh(0, 0, 0, 0, 0), XggldModelWriter::MakeMesh(1, 1, 1, 0, 0)});
    std::vector<XggldMesh> limbs;
    // Nodes 2 and up share material 2. With the minimum of 4 nodes this gives two meshes, for
    // nodes 2 and 3.
    for (uint32_t i = 2; i < nodeCount; ++i) limbs.push_back(XggldModelWriter::MakeMesh(i, i, 2, 0, 0));
    writer->AddMeshSet(XGGLD_SET_NODE_BOUND | 2, limbs);
}

}  // namespace

XggldModelWriter XggldMakeBoxFigure(uint32_t nodeCount, float chainStep, bool blended) {
    // The four nodes written out below are always added, so a smaller count is raised to match
    // them.
    if (nodeCount < 4) nodeCount = 4;
    XggldModelWriter writer = BoxFigureBase(nodeCount, chainStep, blended);
    const float body[3] = {0, 0, 0}, head[3] = {0, 1.5f, 0}, right[3] = {1.5f, 0, 0}, left[3] = {-1.5f, 0, 0};
    // Every node has the palette slot of its index, so that palettes and node
    // matrices index the same way.
    writer.AddNode(
        XggldModelWriter::MakeNode(XGGLD_NODE_NO_ROTATE | XGGLD_NODE_NO_SCALE, -1, body, nullptr, nullptr, 0));
    writer.AddNode(
        XggldModelWriter::MakeNode(XGGLD_NODE_NO_ROTATE | XGGLD_NODE_NO_SCALE, 0, head, nullptr, nullptr, 1));
    // From here on the nodes leave out XGGLD_NODE_NO_ROTATE, because XggldMakeBoxFigureMotion
    // turns every node from 2 on.
    writer.AddNode(XggldModelWriter::MakeNode(XGGLD_NODE_NO_SCALE, 0, right, nullptr, nullptr, 2));
    writer.AddNode(XggldModelWriter::MakeNode(XGGLD_NODE_NO_SCALE, 0, left, nullptr, nullptr, 3));
    const float link[3] = {-chainStep, 0, 0};
    // Each node hangs from the one before it, so the offsets add up: with a step of 1.5, node 3 is
    // at x = -1.5, node 4 at -3 and node 5 at -4.5. Turning one node also carries those after it.
    for (uint32_t i = 4; i < nodeCount; ++i) {
        writer.AddNode(XggldModelWriter::MakeNode(XGGLD_NODE_NO_SCALE, static_cast<int>(i - 1), link, nullptr, nullptr,
                                                  static_cast<int>(i)));
    }
    BoxFigureSets(&writer, nodeCount);
    return writer;
}

XggldModelWriter XggldMakeBoxFigure(const std::vector<std::array<float, 3>>& places, float boxSize,
                                    const uint8_t* rgb) {
    // Fewer than four places are padded to four nodes, the minimum that BoxFigureBase accepts.
    const uint32_t nodeCount = static_cast<uint32_t>(std::max<size_t>(places.size(), 4));
    XggldModelWriter writer = BoxFigureBase(nodeCount, 1.5f, false, boxSize, rgb);
    const float origin[3] = {0, 0, 0};
    writer.AddNode(
        XggldModelWriter::MakeNode(XGGLD_NODE_NO_ROTATE | XGGLD_NODE_NO_SCALE, -1, origin, nullptr, nullptr, 0));
    // Starts at 1 because node 0 stays at the origin: places[0] counts towards the number of nodes
    // but its position is not read. Nodes added as padding also sit at the origin.
    for (uint32_t i = 1; i < nodeCount; ++i) {
        const float* at = i < places.size() ? places[i].data() : origin;
        writer.AddNode(XggldModelWriter::MakeNode(XGGLD_NODE_NO_SCALE, 0, at, nullptr, nullptr, static_cast<int>(i)));
    }
    BoxFigureSets(&writer, nodeCount);
    return writer;
}

XggldModelWriter XggldMakeShadedBoxes(const std::vector<XggldShadedBox>& boxes) {
    XggldModelWriter writer;
    float lo[3] = {0, 0, 0}, hi[3] = {0, 0, 0};
    // The first box seeds the limits; starting from zero would pull the origin into the bound even
    // when no box reaches it. An empty list leaves every limit at 0.
    for (size_t b = 0; b < boxes.size(); ++b)
        for (int i = 0; i < 3; ++i) {
            lo[i] = b == 0 ? boxes[b].min[i] : std::min(lo[i], boxes[b].min[i]);
            hi[i] = b == 0 ? boxes[b].max[i] : std::max(hi[i], boxes[b].max[i]);
        }
    // The sphere is centred on the box around all boxes and passes through its corners. Half sizes
    // of 1, 2 and 2 give a radius of 3.
    const float half[3] = {(hi[0] - lo[0]) / 2, (hi[1] - lo[1]) / 2, (hi[2] - lo[2]) / 2};
    writer.SetBound((lo[0] + hi[0]) / 2, (lo[1] + hi[1]) / 2, (lo[2] + hi[2]) / 2,
                    std::sqrt(half[0] * half[0] + half[1] * half[1] + half[2] * half[2]));
    XggldBlendRecord blend{};
    blend.flags = XGGLD_BLEND_DEPTH_TEST;
    blend.depthFunc = 0x0203;  // GL_LEQUAL
    writer.AddFixedMaterial(XGGLD_MS_UNLIT, 0, writer.AddColor(Emission(0, 0, 0)), -1, writer.AddBlend(blend));
    // Each face: its normal, two axes spanning it (counter-clockwise seen
    // from outside) and its shade.
    static const float kFaces[6][3][3] = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
                                          {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}}, {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
                                          {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}}, {{0, 0, -1}, {0, 1, 0}, {1, 0, 0}}};
    // One factor per row of kFaces, in the same order: +X, -X, +Y, -Y, +Z, -Z. Reordering either
    // table means reordering the other.
    static const float kShade[6] = {0.72f, 0.62f, 1.0f, 0.45f, 0.82f, 0.55f};
    // Corners are not shared between faces, since each face has its own colour: 6 faces of 4
    // vertices, each 12 bytes of position and 4 of colour.
    const size_t vertices = boxes.size() * 24;
    std::vector<uint8_t> data(vertices * 16);
    std::vector<uint16_t> indices;
    for (size_t b = 0; b < boxes.size(); ++b) {
        const XggldShadedBox& box = boxes[b];
        float centre[3], size[3];
        for (int i = 0; i < 3; ++i) centre[i] = (box.min[i] + box.max[i]) / 2, size[i] = box.max[i] - box.min[i];
        for (int f = 0; f < 6; ++f) {
            const float(*face)[3] = kFaces[f];
            uint8_t c[4] = {0, 0, 0, 255};
            // No shade exceeds 1, so the result stays within a byte: 200 on the +X face becomes
            // 144.
            for (int i = 0; i < 3; ++i) c[i] = static_cast<uint8_t>(std::lround(box.rgb[i] * kShade[f]));
            for (int k = 0; k < 4; ++k) {
                const float a = (k & 1) ? 0.5f : -0.5f, e = (k & 2) ? 0.5f : -0.5f;
                float p[3];
                // Half the size along the normal reaches the face, and a and e then step to a
                // corner on it. For a box of size 2 centred at the origin, face +X with k = 3
                // gives (1, 1, 1).
                for (int i = 0; i < 3; ++i)
                    p[i] = centre[i] + size[i] * (0.5f * face[0][i] + a * face[1][i] + e * face[2][i]);
                const size_t v = b * 24 + 4 * f + k;
                std::memcpy(&data[12 * v], p, 12);
                std::memcpy(&data[vertices * 12 + 4 * v], c, 4);
            }
            // Indices are 16 bits wide, which at 24 vertices a box reaches 2730 boxes (65520
            // vertices).
            const uint16_t v = static_cast<uint16_t>(b * 24 + 4 * f);
            // Corners run 0 (-, -), 1 (+, -), 2 (-, +), 3 (+, +) along the face's two axes, so
            // both triangles wind counter-clockwise about the normal.
            for (uint16_t i : {0, 1, 3, 0, 3, 2}) indices.push_back(static_cast<uint16_t>(v + i));
        }
    }
    writer.AddVertexList(XGGLD_VF_POSITION | XGGLD_VF_COLOR, static_cast<uint32_t>(vertices),
                         {{XGGLD_VF_POSITION, 3, kGlFloat, 12, {0}},
                          {XGGLD_VF_COLOR, 4, kGlUnsignedByte, 4, {static_cast<uint32_t>(vertices * 12)}}},
                         data);
    writer.AddIndexList(kGlTriangles, {indices});
    AddSingleNodeMesh(&writer);
    return writer;
}

XggldModelWriter XggldMakeLitBox() {
    XggldModelWriter writer;
    // The corners lie sqrt(3) / 2, about 0.866, from the centre, so 0.9 encloses the box with a
    // little room.
    writer.SetBound(0, 0, 0, 0.9f);
    XggldBlendRecord blend{};
    blend.flags = XGGLD_BLEND_DEPTH_TEST;
    blend.depthFunc = 0x0203;  // GL_LEQUAL
    XggldColorRecord color{};
    for (int i = 0; i < 4; ++i) color.ambient[i] = color.diffuse[i] = 1.0f;
    color.emission[3] = 1.0f;
    writer.AddFixedMaterial(0, 0, writer.AddColor(color), -1, writer.AddBlend(blend));
    // Each face: its normal and two axes spanning it (counter-clockwise
    // seen from outside).
    static const float kFaces[6][3][3] = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
                                          {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}}, {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
                                          {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}}, {{0, 0, -1}, {0, 1, 0}, {1, 0, 0}}};
    // 24 vertices of 24 bytes each: positions take the first 288 bytes and normals the next 288,
    // which is the offset used in the copy and the descriptor below.
    std::vector<uint8_t> data(24 * 24);
    std::vector<uint16_t> indices;
    for (int f = 0; f < 6; ++f) {
        const float(*face)[3] = kFaces[f];
        for (int k = 0; k < 4; ++k) {
            const float a = (k & 1) ? 0.5f : -0.5f, b = (k & 2) ? 0.5f : -0.5f;
            float p[3];
            for (int i = 0; i < 3; ++i) p[i] = 0.5f * face[0][i] + a * face[1][i] + b * face[2][i];
            std::memcpy(&data[12 * (4 * f + k)], p, 12);
            // All four corners of a face get that face's normal, which keeps the lighting flat;
            // corners shared between faces could hold only one normal.
            std::memcpy(&data[288 + 12 * (4 * f + k)], face[0], 12);
        }
        const uint16_t v = uint16_t(4 * f);
        for (uint16_t i : {0, 1, 3, 0, 3, 2}) indices.push_back(uint16_t(v + i));
    }
    writer.AddVertexList(XGGLD_VF_POSITION | XGGLD_VF_NORMAL, 24,
                         {{XGGLD_VF_POSITION, 3, kGlFloat, 12, {0}}, {XGGLD_VF_NORMAL, 3, kGlFloat, 12, {288}}}, data);
    writer.AddIndexList(kGlTriangles, {indices});
    AddSingleNodeMesh(&writer);
    return writer;
}

XggldModelWriter XggldMakeTexturedQuad(const XggldTexturedQuad& q) {
    XggldModelWriter writer;
    const float cx = (q.x0 + q.x1) / 2.0f, cy = (q.y0 + q.y1) / 2.0f;
    const float rx = (q.x1 - q.x0) / 2.0f, ry = (q.y1 - q.y0) / 2.0f;
    // The radius is half the diagonal: the default corners at -1 and 1 give sqrt(2). Squaring
    // makes it independent of which corner is the larger.
    writer.SetBound(cx, cy, q.z, std::sqrt(rx * rx + ry * ry));
    writer.SetTextureCount(1);
    XggldBlendRecord blend{};
    blend.flags = XGGLD_BLEND_DEPTH_TEST;
    blend.depthFunc = 0x0203;  // GL_LEQUAL
    XggldColorRecord color{};
    for (int i = 0; i < 4; ++i) color.ambient[i] = color.diffuse[i] = 1.0f;
    color.emission[3] = 1.0f;
    // Exactly one material is added, here or in the fixed branch below, so it is material 0 for
    // AddSingleNodeMesh either way.
    if (q.shaderMaterial) {
        XggldModelWriter::ShaderStage stage;
        stage.stage.flags = 0x2;  // base
        stage.stage.texture = 0;
        stage.stage.coordSet = 0;
        stage.stage.level = 1.0f;                            // the texture in full (0 leaves the colour alone)
        stage.stage.wrap[0] = stage.stage.wrap[1] = 0x812F;  // GL_CLAMP_TO_EDGE
        stage.hasFilter = true;
        stage.filter.magFilter = stage.filter.minFilter = 0x2600;  // GL_NEAREST
        stage.filter.maxAnisotropy = 1.0f;
        writer.AddShaderMaterial(XGGLD_MS_UNLIT, 0, writer.AddColor(color), writer.AddBlend(blend), 0x2, {stage});
    }
    XggldModelWriter::FixedStage stage;
    stage.stage.flags = XGGLD_FS_COORD0;
    stage.stage.texture = 0;
    stage.stage.envMode = 0x1E01;                        // GL_REPLACE
    stage.stage.wrap[0] = stage.stage.wrap[1] = 0x812F;  // GL_CLAMP_TO_EDGE
    stage.hasFilter = true;
    stage.filter.magFilter = stage.filter.minFilter = 0x2600;  // GL_NEAREST
    stage.filter.maxAnisotropy = 1.0f;
    if (!q.shaderMaterial)
        writer.AddFixedMaterial(XGGLD_MS_UNLIT, 0, writer.AddColor(color), -1, writer.AddBlend(blend), {stage});

    std::vector<uint8_t> data(4 * 12 + 4 * 8);
    // Bit 0 of i picks x and u, bit 1 picks y and v, so each corner keeps its own texture
    // coordinate. Swapping u0 and u1 mirrors the picture without changing the winding.
    for (int i = 0; i < 4; ++i) {
        const float p[3] = {(i & 1) ? q.x1 : q.x0, (i & 2) ? q.y1 : q.y0, q.z};
        const float uv[2] = {(i & 1) ? q.u1 : q.u0, (i & 2) ? q.v1 : q.v0};
        std::memcpy(&data[12 * i], p, 12);
        std::memcpy(&data[48 + 8 * i], uv, 8);
    }
    writer.AddVertexList(XGGLD_VF_POSITION | XGGLD_VF_TEXCOORD0, 4,
                         {{XGGLD_VF_POSITION, 3, kGlFloat, 12, {0}}, {XGGLD_VF_TEXCOORD0, 2, kGlFloat, 8, {48}}}, data);
    // Counter-clockwise seen from +Z.
    writer.AddIndexList(kGlTriangles, {{0, 1, 3, 0, 3, 2}});
    AddSingleNodeMesh(&writer);
    return writer;
}

XggldMotionWriter XggldMakeBoxFigureMotion(uint32_t nodeCount) {
    // The same minimum as in XggldMakeBoxFigure, so that equal counts passed to both give channels
    // that match the figure's nodes.
    if (nodeCount < 4) nodeCount = 4;
    XggldMotionWriter motion;
    motion.SetFlags(XGGLD_MOTION_NODES | XGGLD_PLAY_REPEAT);
    motion.SetRange(0, 60);
    const uint32_t mode = XGGLD_PLAY_REPEAT | XGGLD_INTERP_LINEAR;
    // Keys are frame and value pairs: x runs from 0 to 3 over 60 frames, so frame 30 gives 1.5.
    motion.AddChannel<XggldKeyF1>(XGGLD_CH_TRANSLATE_X, mode, 0, 0, 60, 0, 60, {{0, 0}, {60, 3}});
    for (uint32_t i = 2; i < nodeCount; ++i) {
        // Angles are integers with 65536 to the full turn, so 16384 is 90 degrees and frame 15
        // gives 8192, or 45 degrees. The last key equals the first, so the turn repeats without a
        // jump.
        motion.AddChannel<XggldKeyI1>(XGGLD_CH_ROTATE_Z, mode, i, 0, 60, 0, 60, {{0, 0}, {30, 16384}, {60, 0}});
    }
    return motion;
}
