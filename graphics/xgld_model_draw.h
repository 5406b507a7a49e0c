#pragma once

#include <cstdint>

#include "graphics/xgld_mesh_state.h"
#include "graphics/xgld_model_buffers.h"
#include "graphics/xgld_model_data.h"

// The model draw path of the GL back end: walks a model's mesh sets and
// meshes, hands each mesh to the mesh draw state (xggldDrawMesh), binds its
// vertex arrays (kept bound and locked while consecutive meshes share a
// list) and draws its index list. Sets are chosen by a kind mask: a set is
// drawn when (set flags AND mask) has a bit among 0-2 and one among 0x100
// and 0x200; the mask 0x80000000 stands for 0x307. Node-bound sets (0x100)
// load each mesh's node matrix as the modelview; vertex-blended sets (0x200)
// draw under the identity with a palette of node matrices. A node-state
// word with bit 0 hides that node's meshes (a null array hides none).
//
// Draw flags A (low word) and B (high word): A 0x1 draws nothing; A 0x300
// debug vector display; A 0x7000 debug colour mode (1 wireframe, 3 random
// strip colours, any: colour arrays off); B 0x2 hardware vertex blending.
// The model data must have passed xggldCheckModelData. Main thread only,
// inside a current GL context; not re-entrant (one static draw record).

void xggldDrawModel(const XggldModel* model, const float* matrices, const uint32_t* nodeState, uint32_t mask,
                    uint32_t flagsA, uint32_t flagsB);
// Passes its arguments unchanged to xggldDrawModel.
void xggldDrawModelForward(const XggldModel* model, const float* matrices, const uint32_t* nodeState, uint32_t mask,
                           uint32_t flagsA, uint32_t flagsB);
// The second entry of xggldDrawModel, through which the scene library's
// object node draws a model copy (graphics/xgld_material_motion.h).
void xggldDrawModelForward2(const XggldModel* model, const float* matrices, const uint32_t* nodeState, uint32_t mask,
                            uint32_t flagsA, uint32_t flagsB);
// Once per instance: `count` node-matrix arrays and node-state arrays (the
// array, or any entry, may be null); state is set up once per mesh.
void xggldDrawModelInstances(const XggldModel* model, const float* const* matrices, const uint32_t* const* nodeStates,
                             uint32_t mask, uint32_t flagsA, uint32_t flagsB, int32_t count);
// The instanced draw under the name the scene library uses.
void xggldDrawModelFiltered(const XggldModel* model, const float* const* matrices, const uint32_t* const* nodeStates,
                            uint32_t mask, uint32_t flagsA, uint32_t flagsB, int32_t count);
// Once per modelview matrix (`count` consecutive 64-byte matrices), without
// node matrices or vertex blending.
void xggldDrawModelInstancesAt(const XggldModel* model, const float* modelviews, const uint32_t* const* nodeStates,
                               uint32_t mask, uint32_t flagsA, uint32_t flagsB, int32_t count);
// Under one modelview matrix, without node matrices or vertex blending.
void xggldDrawModelAt(const XggldModel* model, const float* modelview, const uint32_t* nodeState, uint32_t mask,
                      uint32_t flagsA, uint32_t flagsB);

// The vertex-blended sets (0x200; the mask's kind bits, 7 for 0x80000000)
// of a deform buffer's model, from the buffer's deformed vertex lists and
// the model's index lists, under the modelview (null: identity).
void xggldDrawDeformed(const XggldDeformBuffer* buffer, const float* modelview, const uint32_t* nodeState,
                       uint32_t mask, uint32_t flagsA, uint32_t flagsB);
// The same for `count` deform buffers of one model, each under its own
// modelview (the array or an entry null: the previous one stays).
void xggldDrawDeformedInstances(const XggldDeformBuffer* const* buffers, const float* const* modelviews,
                                const uint32_t* const* nodeStates, uint32_t mask, uint32_t flagsA, uint32_t flagsB,
                                int32_t count);

// Binds an array-form vertex list's buffer, array enables and pointers.
void xggldSetupVertexArrays(const XggldListEntry* entry, uint32_t flagsA, uint32_t flagsB);
// The same with the blend weight and index attributes always off.
void xggldSetupVertexArraysUnblended(const XggldListEntry* entry, uint32_t flagsA, uint32_t flagsB);
// Draws an array-form index list (one glMultiDrawElements; colour mode 3:
// strips in random colours that stay the same from frame to frame).
void xggldDrawIndexList(const XggldListEntry* entry, uint32_t flagsA);

// The number of mesh sets the mask selects (0x80000000 stands for 0x307).
int32_t xggldModelCountMeshSets(const XggldModel* model, uint32_t mask);

struct XggldModelStats {
    uint32_t models, meshSets, nodes, matrices, indices, primitives, meshes, materials, textures;
};
int32_t xggldModelStatsReset(XggldModelStats* stats);  // 0
// Adds what the model holds to `all` and what one draw with the node
// states and mask (taken literally) would submit to `draw`; either may be null.
void xggldModelCountStats(XggldModelStats* all, XggldModelStats* draw, const XggldModel* model, uint32_t unused,
                          const uint32_t* nodeState, uint32_t mask);

// The shared draw record (for mesh hooks and tests).
XggldDrawMeshRecord* xggldGetDrawMeshRecord();
