// The model draw path.
#include "graphics/xgld_model_draw.h"

#include <cstdlib>
#include <cstring>

#include "graphics/xgld_debug_vectors.h"
#include "graphics/xggld_shader.h"
#include "graphics/xgld_immediate.h"
#include "graphics/xgld_view.h"

#include "graphics/xg_gl.h"

namespace {

// Walks a model's mesh sets and meshes and turns them into OpenGL calls, with one static record as
// the shared state. A draw entry fills the record for the call, then for each mesh it visits, and
// hands it to xggldDrawMesh, whose nonzero result lets the mesh's vertex arrays be bound and its
// index list drawn. The pass runs again while the record's repeat field is nonzero. Bound keeps a
// vertex list set up and locked across meshes that share it, so it has to be released before raw
// drawing and at the end of a call. The last part counts what a model holds or would submit,
// without drawing.
XggldDrawMeshRecord g_Record;

// The palette of an array-form list to the current shader program.
void UploadPalette(const XggldListEntry* entry, const float* matrices) {
    // The cast relies on the caller having checked the array flag, since the entry's flags are not
    // tested here. With null matrices, no record or an empty palette nothing is sent, so whatever
    // palette was uploaded before stays in force.
    const auto* list = static_cast<const XggldVertexList*>(entry->record.Get());
    if (matrices == nullptr || list == nullptr || list->paletteCount == 0) return;
    xggldUploadSkinMatrices(matrices, list->palette.Get(), int32_t(list->paletteCount));
}

// Only the exact value 0x80000000 is replaced, by 0x307. A mask such as 0x80000001 passes through
// unchanged and is matched bit by bit.
uint32_t EffectiveMask(uint32_t mask) { return mask == XGGLD_MASK_ALL ? XGGLD_MASK_ALL_VALUE : mask; }

// Both groups must overlap, not just one. A set with flags 0x101 under mask 0x307 leaves 0x101 and
// is taken; under mask 0x201 it leaves 0x001, which has no form bit, so it is passed over.
bool Selected(uint32_t setFlags, uint32_t mask) {
    const uint32_t both = setFlags & mask;
    return (both & XGGLD_SET_KIND_MASK) != 0 && (both & XGGLD_SET_FORM_MASK) != 0;
}

// The state array is indexed by node number, so a non-null array needs a word for every node the
// meshes refer to. Only bit 0 is looked at.
bool Hidden(const uint32_t* state, uint32_t node) { return state != nullptr && (state[node] & 1) != 0; }

// The entry's flags decide what type its record has, so the cast is made only for the array form.
// Callers get null for other forms and must not treat that as an empty list.
const XggldVertexList* ArrayList(const XggldListEntry* entry) {
    return (entry->flags & XGGLD_VLIST_ARRAY) ? static_cast<const XggldVertexList*>(entry->record.Get()) : nullptr;
}

// Takes 16 floats in OpenGL's column order and replaces the current matrix rather than multiplying
// into it. GL_MODELVIEW stays the matrix mode afterwards.
void LoadModelview(const float* m) {
    glMatrixMode(GL_MODELVIEW);
    glLoadMatrixf(m);
}

void LoadIdentityModelview() {
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

// The vertex list bound and locked across meshes (-1: none).
struct Bound {
    int32_t list = -1;
    // Resetting list to -1 makes the next Bind set up the arrays again, even for the list that was
    // just released. The extension pointer is tested because the lock functions may be absent.
    // There is no destructor, so a draw function has to call this itself on its way out.
    void Unlock() {
        if (list >= 0 && glUnlockArraysEXT != nullptr) glUnlockArraysEXT();
        list = -1;
    }
    // Only the list index is compared, so one Bound must serve a single table of vertex lists with
    // unchanging flags and blend choice; otherwise a matching index would keep arrays set up for
    // something else. The entry must be array-form, because its vertex count is read without a
    // null check.
    void Bind(int32_t index, const XggldListEntry* entry, uint32_t a, uint32_t b, bool blended) {
        if (list == index) return;
        // The old lock is dropped before the pointers change, since a lock promises GL that the
        // locked range of the arrays stays as it is.
        Unlock();
        if (blended) {
            xggldSetupVertexArrays(entry, a, b);
        } else {
            xggldSetupVertexArraysUnblended(entry, a, b);
        }
        const XggldVertexList* vertices = ArrayList(entry);
        // Locks vertices 0 to vertexCount - 1, the full range that the index lists of meshes
        // sharing this list may refer to.
        if (glLockArraysEXT != nullptr) glLockArraysEXT(0, static_cast<GLsizei>(vertices->vertexCount));
        list = index;
    }
};

// The record outlives each call, so everything a previous call left that could mislead this one is
// overwritten here. Entries that work from a plain modelview pass null matrices.
void StartCall(const XggldModel* model, const float* matrices, const uint32_t* state, uint32_t mask, uint32_t a,
               uint32_t b) {
    g_Record.model = model;
    g_Record.matrices = matrices;
    g_Record.nodeState = state;
    g_Record.mask = mask;
    g_Record.flagsA = a;
    g_Record.flagsB = b;
    // No mesh has material or vertex list -1, so the first mesh of a call cannot look like a
    // continuation of the last mesh of an earlier call.
    g_Record.previousMaterial = -1;
    g_Record.previousVertexList = -1;
    glShadeModel(GL_SMOOTH);
    // The polygon mode is set on every call, in both directions, so a wireframe call does not leak
    // into the next filled one.
    glPolygonMode(GL_FRONT_AND_BACK, xggldColorMode(a) == 1 ? GL_LINE : GL_FILL);
}

// The mesh index counts within its set, so the caller stores meshSet first for the pair to
// identify a mesh. The previous material and vertex list are deliberately untouched: they must
// still describe the mesh drawn before this one when xggldDrawMesh runs.
void StartMesh(const XggldModel* model, const XggldMesh& mesh, uint32_t meshIndex) {
    g_Record.mesh = static_cast<int32_t>(meshIndex);
    g_Record.node = static_cast<int32_t>(mesh.node);
    g_Record.material = static_cast<int32_t>(mesh.material);
    g_Record.materialEntry = &model->materials.Get()[mesh.material];
    g_Record.vertexList = static_cast<int32_t>(mesh.vertexList);
    // This is the model's own list. The deformed draws replace the pointer right after StartMesh
    // returns.
    g_Record.vertexListEntry = &model->vertexLists.Get()[mesh.vertexList];
    g_Record.force = 0;
    g_Record.repeat = 0;
}

// Called only after xggldDrawMesh has returned nonzero, so the previous fields name the last mesh
// that was accepted and skip rejected or hidden ones. On a repeated pass they already name the
// mesh itself.
void Accepted(const XggldMesh& mesh) {
    g_Record.previousMaterial = static_cast<int32_t>(mesh.material);
    g_Record.previousVertexList = static_cast<int32_t>(mesh.vertexList);
}

const XggldListEntry* IndexEntry(const XggldModel* model, const XggldMesh& mesh) {
    return &model->indexLists.Get()[mesh.indexList];
}

// A stream-form mesh: drawn raw, or its normals when vectors are drawn
// (flag 0x100).
void DrawStreamMesh(const XggldModel* model, const XggldMesh& mesh, const XggldListEntry* entry, const float* matrices,
                    uint32_t a, uint32_t b, Bound* bound) {
    if (a & XGGLD_A_VECTORS) {
        // With vector display on, the mesh itself is not drawn. If 0x100 is clear, a stream-form
        // mesh then produces no output at all.
        if (a & 0x100) xggldDrawRawNormals(entry, IndexEntry(model, mesh), matrices);
    } else {
        // Raw drawing must not run under a lock held for some array-form list. The next array-form
        // mesh will bind again from scratch.
        bound->Unlock();
        xggldDrawRawMesh(entry, IndexEntry(model, mesh), matrices, a, b);
    }
}

// One array- or stream-form mesh of xggldDrawModel after the mesh state
// accepted it.
void DrawMeshArrays(const XggldModel* model, const XggldMesh& mesh, bool blendedSet, const float* matrices,
                    Bound* bound) {
    // Flags and vertex entry are read from the record after xggldDrawMesh has run, so a change
    // made to them there takes effect in this draw.
    const uint32_t a = g_Record.flagsA, b = g_Record.flagsB;
    const XggldListEntry* entry = g_Record.vertexListEntry;
    if (entry->flags & XGGLD_VLIST_ARRAY) {
        if (a & XGGLD_A_VECTORS) {
            // A blended set goes through immediate mode when hardware blending is off, and also
            // whenever a debug colour mode is active. With B 0x2 set, A 0 uses the arrays, while A
            // 0x3000 gives colour mode 3 and comes through here.
            xggldDrawVertexVectors(entry, IndexEntry(model, mesh), matrices, a, b);
        } else if (blendedSet && (!(b & XGGLD_B_HW_BLEND) || xggldColorMode(a) != 0)) {
            bound->Unlock();
            xggldDrawBlendedImmediate(entry, IndexEntry(model, mesh), matrices, a, b);
        } else {
            // Sent for every draw and not only when Bind changes the list, because the palette
            // belongs to the current shader program, and that can differ between two meshes
            // sharing one vertex list.
            if (b & XGGLD_B_HW_BLEND) UploadPalette(entry, matrices);
            bound->Bind(static_cast<int32_t>(mesh.vertexList), entry, a, b, true);
            xggldDrawIndexList(IndexEntry(model, mesh), a);
        }
    } else if (entry->flags & XGGLD_VLIST_STREAM_MASK) {
        DrawStreamMesh(model, mesh, entry, matrices, a, b, bound);
    }
}

}  // namespace

// Points at the static record, so the pointer stays valid while the contents change with each call
// and mesh.
XggldDrawMeshRecord* xggldGetDrawMeshRecord() { return &g_Record; }

void xggldDrawModel(const XggldModel* model, const float* matrices, const uint32_t* nodeState, uint32_t mask,
                    uint32_t flagsA, uint32_t flagsB) {
    // Returns before StartCall, so a call that draws nothing leaves both the record and the GL
    // state as they were.
    if ((flagsA & XGGLD_A_NOTHING) || model->meshSetCount == 0) return;
    StartCall(model, matrices, nodeState, mask, flagsA, flagsB);
    const uint32_t effective = EffectiveMask(mask);
    Bound bound;
    const XggldMeshSet* sets = model->meshSets.Get();
    for (uint32_t s = 0; s < model->meshSetCount; ++s) {
        const XggldMeshSet& set = sets[s];
        if (!Selected(set.flags, effective)) continue;
        g_Record.meshSet = static_cast<int32_t>(s);
        const bool blendedSet = (set.flags & XGGLD_SET_BLENDED) != 0;
        // Blended vertices are placed by the node matrices of the palette, so the modelview must
        // add nothing. Once per set is enough, as only node-bound sets load a matrix per mesh.
        if (blendedSet) LoadIdentityModelview();
        const XggldMesh* meshes = set.meshes.Get();
        for (uint32_t m = 0; m < set.meshCount; ++m) {
            const XggldMesh& mesh = meshes[m];
            // Tested before StartMesh, so a hidden mesh never reaches the record or xggldDrawMesh.
            if (Hidden(nodeState, mesh.node)) continue;
            StartMesh(model, mesh, m);
            // Matrices lie end to end, 16 floats each: mesh.matrix 3 starts at float 48. The array
            // must not be null when a node-bound set is selected.
            if (set.flags & XGGLD_SET_NODE_BOUND) LoadModelview(matrices + 16 * mesh.matrix);
            // One mesh may need several passes. StartMesh clears repeat once, before the loop, so
            // the loop ends only when a pass leaves the field at zero or the mesh is rejected.
            do {
                // A rejection ends the mesh at once, whatever repeat holds. The other draw
                // functions use continue here, which in a do-while jumps to the condition and so
                // still honours repeat.
                if (xggldDrawMesh(&g_Record) == 0) break;
                Accepted(mesh);
                DrawMeshArrays(model, mesh, blendedSet, matrices, &bound);
            } while (g_Record.repeat != 0);
        }
    }
    // Client code after this call may change array pointers, so no lock may outlast it.
    bound.Unlock();
}

void xggldDrawModelForward(const XggldModel* model, const float* matrices, const uint32_t* nodeState, uint32_t mask,
                           uint32_t flagsA, uint32_t flagsB) {
    xggldDrawModel(model, matrices, nodeState, mask, flagsA, flagsB);
}

void xggldDrawModelForward2(const XggldModel* model, const float* matrices, const uint32_t* nodeState, uint32_t mask,
                            uint32_t flagsA, uint32_t flagsB) {
    xggldDrawModel(model, matrices, nodeState, mask, flagsA, flagsB);
}

void xggldDrawModelAt(const XggldModel* model, const float* modelview, const uint32_t* nodeState, uint32_t mask,
                      uint32_t flagsA, uint32_t flagsB) {
    if ((flagsA & XGGLD_A_NOTHING) || model->meshSetCount == 0) return;
    StartCall(model, nullptr, nodeState, mask, flagsA, flagsB);
    // Loaded once for the whole call. Node-bound and blended sets alike are drawn under this
    // matrix, and mesh.matrix is not used.
    LoadModelview(modelview);
    const uint32_t effective = EffectiveMask(mask);
    Bound bound;
    const XggldMeshSet* sets = model->meshSets.Get();
    for (uint32_t s = 0; s < model->meshSetCount; ++s) {
        const XggldMeshSet& set = sets[s];
        if (!Selected(set.flags, effective)) continue;
        g_Record.meshSet = static_cast<int32_t>(s);
        const XggldMesh* meshes = set.meshes.Get();
        for (uint32_t m = 0; m < set.meshCount; ++m) {
            const XggldMesh& mesh = meshes[m];
            if (Hidden(nodeState, mesh.node)) continue;
            StartMesh(model, mesh, m);
            do {
                if (xggldDrawMesh(&g_Record) == 0) continue;
                Accepted(mesh);
                const XggldListEntry* entry = g_Record.vertexListEntry;
                if (entry->flags & XGGLD_VLIST_ARRAY) {
                    if (flagsA & XGGLD_A_VECTORS) {
                        xggldDrawVertexVectors(entry, IndexEntry(model, mesh), nullptr, flagsA, flagsB);
                    } else {
                        // Passing false keeps the weight and index attributes off, since there are
                        // no node matrices here to blend with.
                        bound.Bind(static_cast<int32_t>(mesh.vertexList), entry, flagsA, flagsB, false);
                        xggldDrawIndexList(IndexEntry(model, mesh), flagsA);
                    }
                } else if (entry->flags & XGGLD_VLIST_STREAM_MASK) {
                    DrawStreamMesh(model, mesh, entry, nullptr, flagsA, flagsB, &bound);
                }
            } while (g_Record.repeat != 0);
        }
    }
    bound.Unlock();
}

void xggldDrawModelInstances(const XggldModel* model, const float* const* matrices, const uint32_t* const* nodeStates,
                             uint32_t mask, uint32_t flagsA, uint32_t flagsB, int32_t count) {
    // The count test has to come before matrices[0] and nodeStates[0] are read below.
    if ((flagsA & XGGLD_A_NOTHING) || model->meshSetCount == 0 || count < 1) return;
    // The record describes instance 0 for the whole call. Its matrices and node state are not
    // updated as the instance loop advances, so code reading them in xggldDrawMesh sees the first
    // instance.
    StartCall(model, matrices[0], nodeStates != nullptr ? nodeStates[0] : nullptr, mask, flagsA, flagsB);
    const uint32_t effective = EffectiveMask(mask);
    Bound bound;
    const XggldMeshSet* sets = model->meshSets.Get();
    for (uint32_t s = 0; s < model->meshSetCount; ++s) {
        const XggldMeshSet& set = sets[s];
        if (!Selected(set.flags, effective)) continue;
        g_Record.meshSet = static_cast<int32_t>(s);
        const bool blendedSet = (set.flags & XGGLD_SET_BLENDED) != 0;
        if (blendedSet) LoadIdentityModelview();
        const XggldMesh* meshes = set.meshes.Get();
        for (uint32_t m = 0; m < set.meshCount; ++m) {
            const XggldMesh& mesh = meshes[m];
            // There is no hidden test yet, because visibility differs between instances. The mesh
            // state is therefore set up even when every instance turns out to hide the node.
            StartMesh(model, mesh, m);
            do {
                if (xggldDrawMesh(&g_Record) == 0) continue;
                Accepted(mesh);
                const XggldListEntry* entry = g_Record.vertexListEntry;
                const bool array = (entry->flags & XGGLD_VLIST_ARRAY) != 0;
                // The same choice as in DrawMeshArrays, made once per pass because it does not
                // depend on the instance.
                const bool software = blendedSet && (!(flagsB & XGGLD_B_HW_BLEND) || xggldColorMode(flagsA) != 0);
                // Arrays are bound, or released for immediate mode, ahead of the instance loop:
                // instances share the vertices and differ only in matrices. With 3 instances the
                // arrays are set up at most once, not three times.
                if (array && !(flagsA & XGGLD_A_VECTORS)) {
                    if (software) {
                        bound.Unlock();
                    } else {
                        bound.Bind(static_cast<int32_t>(mesh.vertexList), entry, flagsA, flagsB, true);
                    }
                }
                for (int32_t i = 0; i < count; ++i) {
                    const float* instance = matrices[i];
                    // A null entry drops that instance without shifting the others, so matrices
                    // and nodeStates keep matching by index.
                    if (instance == nullptr) continue;
                    if (nodeStates != nullptr && Hidden(nodeStates[i], mesh.node)) continue;
                    // The matrix comes from this instance's own array. In a blended set the
                    // identity stays loaded and the instance is placed by its palette instead.
                    if (set.flags & XGGLD_SET_NODE_BOUND) LoadModelview(instance + 16 * mesh.matrix);
                    if (array) {
                        if (flagsA & XGGLD_A_VECTORS) {
                            xggldDrawVertexVectors(g_Record.vertexListEntry, IndexEntry(model, mesh), instance, flagsA,
                                                   flagsB);
                        } else if (software) {
                            xggldDrawBlendedImmediate(entry, IndexEntry(model, mesh), instance, flagsA, flagsB);
                        } else {
                            // Each instance has its own node matrices, so the palette must be
                            // replaced before each index list is drawn or the instance would take
                            // the pose of the one before.
                            if (flagsB & XGGLD_B_HW_BLEND) UploadPalette(entry, instance);
                            xggldDrawIndexList(IndexEntry(model, mesh), flagsA);
                        }
                    } else if (entry->flags & XGGLD_VLIST_STREAM_MASK) {
                        DrawStreamMesh(model, mesh, entry, instance, flagsA, flagsB, &bound);
                    }
                }
            } while (g_Record.repeat != 0);
        }
    }
    bound.Unlock();
}

void xggldDrawModelFiltered(const XggldModel* model, const float* const* matrices, const uint32_t* const* nodeStates,
                            uint32_t mask, uint32_t flagsA, uint32_t flagsB, int32_t count) {
    xggldDrawModelInstances(model, matrices, nodeStates, mask, flagsA, flagsB, count);
}

void xggldDrawModelInstancesAt(const XggldModel* model, const float* modelviews, const uint32_t* const* nodeStates,
                               uint32_t mask, uint32_t flagsA, uint32_t flagsB, int32_t count) {
    // As in the other instanced entry, count is checked before nodeStates[0] is read.
    if ((flagsA & XGGLD_A_NOTHING) || model->meshSetCount == 0 || count < 1) return;
    StartCall(model, nullptr, nodeStates != nullptr ? nodeStates[0] : nullptr, mask, flagsA, flagsB);
    const uint32_t effective = EffectiveMask(mask);
    Bound bound;
    const XggldMeshSet* sets = model->meshSets.Get();
    for (uint32_t s = 0; s < model->meshSetCount; ++s) {
        const XggldMeshSet& set = sets[s];
        if (!Selected(set.flags, effective)) continue;
        g_Record.meshSet = static_cast<int32_t>(s);
        const XggldMesh* meshes = set.meshes.Get();
        for (uint32_t m = 0; m < set.meshCount; ++m) {
            const XggldMesh& mesh = meshes[m];
            StartMesh(model, mesh, m);
            do {
                if (xggldDrawMesh(&g_Record) == 0) continue;
                Accepted(mesh);
                const XggldListEntry* entry = g_Record.vertexListEntry;
                const bool array = (entry->flags & XGGLD_VLIST_ARRAY) != 0;
                if (array && !(flagsA & XGGLD_A_VECTORS)) {
                    bound.Bind(static_cast<int32_t>(mesh.vertexList), entry, flagsA, flagsB, false);
                }
                // Without modelviews no instance is drawn, yet xggldDrawMesh has already run for
                // the mesh. The continue goes to the repeat test.
                if (modelviews == nullptr) continue;
                for (int32_t i = 0; i < count; ++i) {
                    if (nodeStates != nullptr && Hidden(nodeStates[i], mesh.node)) continue;
                    // Matrices are one contiguous array here, not an array of pointers: instance 2
                    // starts at float 32. The load is repeated for each mesh because the instance
                    // loop is the inner one.
                    LoadModelview(modelviews + 16 * i);
                    if ((flagsA & XGGLD_A_VECTORS) && array) {
                        xggldDrawVertexVectors(entry, IndexEntry(model, mesh), nullptr, flagsA, flagsB);
                    } else if (flagsA & XGGLD_A_VECTORS) {
                        if ((flagsA & 0x100) && (entry->flags & XGGLD_VLIST_STREAM_MASK)) {
                            xggldDrawRawNormals(entry, IndexEntry(model, mesh), nullptr);
                        }
                    } else if (array) {
                        xggldDrawIndexList(IndexEntry(model, mesh), flagsA);
                    } else if (entry->flags & XGGLD_VLIST_STREAM_MASK) {
                        // Matters for the first instance only; after that list is already -1 and
                        // the call does nothing.
                        bound.Unlock();
                        xggldDrawRawMesh(entry, IndexEntry(model, mesh), nullptr, flagsA, flagsB);
                    }
                }
            } while (g_Record.repeat != 0);
        }
    }
    bound.Unlock();
}

namespace {

// Unlike Selected, this ignores the form bits of the mask and looks for the blended bit in the set
// alone. A set with flags 0x201 is taken under mask 0x101, where Selected would refuse it. For
// 0x80000000 the kinds become 7.
bool DeformedSelected(uint32_t setFlags, uint32_t mask) {
    const uint32_t kinds = mask == XGGLD_MASK_ALL ? 7 : (mask & XGGLD_SET_KIND_MASK);
    return (setFlags & kinds) != 0 && (setFlags & XGGLD_SET_BLENDED) != 0;
}

}  // namespace

void xggldDrawDeformed(const XggldDeformBuffer* buffer, const float* modelview, const uint32_t* nodeState,
                       uint32_t mask, uint32_t flagsA, uint32_t flagsB) {
    // The buffer supplies both the model and the vertex lists that stand in for the model's own,
    // so the model pointer must be set.
    const XggldModel* model = buffer->model.Get();
    if ((flagsA & XGGLD_A_NOTHING) || model->meshSetCount == 0) return;
    StartCall(model, nullptr, nodeState, mask, flagsA, flagsB);
    // The deformed vertices are drawn as they are, without node matrices, so this one matrix
    // places the whole model and is not reloaded later.
    if (modelview != nullptr) {
        LoadModelview(modelview);
    } else {
        LoadIdentityModelview();
    }
    // Runs parallel to the model's vertex lists: mesh.vertexList picks the matching entry in
    // either table.
    const XggldListEntry* deformed = buffer->entries.Get();
    Bound bound;
    const XggldMeshSet* sets = model->meshSets.Get();
    for (uint32_t s = 0; s < model->meshSetCount; ++s) {
        const XggldMeshSet& set = sets[s];
        if (!DeformedSelected(set.flags, mask)) continue;
        g_Record.meshSet = static_cast<int32_t>(s);
        for (uint32_t m = 0; m < set.meshCount; ++m) {
            const XggldMesh& mesh = set.meshes.Get()[m];
            if (Hidden(nodeState, mesh.node)) continue;
            StartMesh(model, mesh, m);
            // Must come after StartMesh, which stores the undeformed list, and before
            // xggldDrawMesh, which is given the record.
            g_Record.vertexListEntry = &deformed[mesh.vertexList];
            do {
                if (xggldDrawMesh(&g_Record) == 0) continue;
                Accepted(mesh);
                const XggldListEntry* entry = g_Record.vertexListEntry;
                // Only array-form entries are drawn from a deform buffer. For other forms the mesh
                // counts as accepted but submits nothing.
                if (!(entry->flags & XGGLD_VLIST_ARRAY)) continue;
                if (flagsA & XGGLD_A_VECTORS) {
                    xggldDrawVertexVectors(entry, IndexEntry(model, mesh), nullptr, flagsA, flagsB);
                } else {
                    bound.Bind(static_cast<int32_t>(mesh.vertexList), entry, flagsA, flagsB, false);
                    xggldDrawIndexList(IndexEntry(model, mesh), flagsA);
                }
            } while (g_Record.repeat != 0);
        }
    }
    bound.Unlock();
}

void xggldDrawDeformedInstances(const XggldDeformBuffer* const* buffers, const float* const* modelviews,
                                const uint32_t* const* nodeStates, uint32_t mask, uint32_t flagsA, uint32_t flagsB,
                                int32_t count) {
    if ((flagsA & XGGLD_A_NOTHING) || count < 1) return;
    // The first buffer provides the model for all of them. Every other buffer must belong to the
    // same model, because the mesh's vertex list index is applied to each buffer's entries in
    // turn.
    const XggldModel* model = buffers[0]->model.Get();
    if (model->meshSetCount == 0) return;
    StartCall(model, nullptr, nodeStates != nullptr ? nodeStates[0] : nullptr, mask, flagsA, flagsB);
    // The starting matrix for instances with no modelview of their own. Once some instance has
    // loaded one, that matrix remains until another replaces it, across meshes too.
    LoadIdentityModelview();
    const XggldMeshSet* sets = model->meshSets.Get();
    for (uint32_t s = 0; s < model->meshSetCount; ++s) {
        const XggldMeshSet& set = sets[s];
        if (!DeformedSelected(set.flags, mask)) continue;
        g_Record.meshSet = static_cast<int32_t>(s);
        for (uint32_t m = 0; m < set.meshCount; ++m) {
            const XggldMesh& mesh = set.meshes.Get()[m];
            StartMesh(model, mesh, m);
            // The mesh state sees the first buffer's entry; the instance loop then takes each
            // buffer's own entry for drawing.
            g_Record.vertexListEntry = &buffers[0]->entries.Get()[mesh.vertexList];
            do {
                if (xggldDrawMesh(&g_Record) == 0) continue;
                Accepted(mesh);
                for (int32_t i = 0; i < count; ++i) {
                    if (nodeStates != nullptr && Hidden(nodeStates[i], mesh.node)) continue;
                    if (modelviews != nullptr && modelviews[i] != nullptr) LoadModelview(modelviews[i]);
                    const XggldListEntry* entry = &buffers[i]->entries.Get()[mesh.vertexList];
                    if (!(entry->flags & XGGLD_VLIST_ARRAY)) continue;
                    if (flagsA & XGGLD_A_VECTORS) {
                        xggldDrawVertexVectors(entry, IndexEntry(model, mesh), nullptr, flagsA, flagsB);
                    } else {
                        // Set up for every instance and without Bound. The same list index means
                        // different vertices in each buffer, so a cache keyed by index would keep
                        // drawing the first instance's shape.
                        xggldSetupVertexArraysUnblended(entry, flagsA, flagsB);
                        xggldDrawIndexList(IndexEntry(model, mesh), flagsA);
                    }
                }
            } while (g_Record.repeat != 0);
        }
    }
}

namespace {

// Sets every array enable one way or the other, gives every pointer a default, then fills in the
// attributes the list really has. Nothing from the previously bound list is relied upon. Entries
// that are not array-form are ignored and leave the GL state alone.
void SetupArrays(const XggldListEntry* entry, uint32_t a, uint32_t b, bool blended) {
    const XggldVertexList* list = ArrayList(entry);
    if (list == nullptr) return;
    const uint32_t f = list->format;
    const bool colors = xggldColorMode(a) == 0;
    // Has to come before the pointer calls, because GL records the buffer bound at that moment
    // with each pointer. A buffer of 0 means the pointers are client memory addresses.
    glBindBuffer(GL_ARRAY_BUFFER, list->buffer);
    auto client = [](GLenum array, bool on) {
        if (on) {
            glEnableClientState(array);
        } else {
            glDisableClientState(array);
        }
    };
    auto attrib = [](GLuint index, bool on) {
        if (on) {
            glEnableVertexAttribArrayARB(index);
        } else {
            glDisableVertexAttribArrayARB(index);
        }
    };
    client(GL_VERTEX_ARRAY, f & XGGLD_VF_POSITION);
    client(GL_NORMAL_ARRAY, f & XGGLD_VF_NORMAL);
    // In a debug colour mode the colour arrays stay off even if the list has colours, so a colour
    // set with glColor is not overridden per vertex.
    client(GL_COLOR_ARRAY, colors && (f & XGGLD_VF_COLOR));
    client(GL_SECONDARY_COLOR_ARRAY, colors && (f & XGGLD_VF_COLOR2));
    attrib(6, f & XGGLD_VF_TANGENT);
    attrib(7, f & XGGLD_VF_BINORMAL);
    for (int u = 0; u < 4; ++u) {
        // Texture coordinate state belongs to the active client unit, so the unit must be chosen
        // before each enable and each pointer. The last unit chosen remains active on return.
        glClientActiveTexture(GL_TEXTURE0 + u);
        client(GL_TEXTURE_COORD_ARRAY, f & (XGGLD_VF_TEXCOORD0 << u));
    }
    // GL uses these current values for an attribute whose array is disabled, which gives a list
    // flagged this way one constant frame: normal +Z, binormal +Y and tangent +X or -X.
    if (f & XGGLD_VF_DEFAULT_FRAME) {
        glNormal3f(0, 0, 1);
        glVertexAttrib3fARB(6, (f & XGGLD_VF_TANGENT_NEG_X) ? -1.0f : 1.0f, 0, 0);
        glVertexAttrib3fARB(7, 0, 1, 0);
    }
    // Weights and indices are of use only when the caller wants blending and the hardware does it.
    // The same flag guards both the enables here and the pointers below, so the two cannot
    // disagree.
    const bool blend = blended && (b & XGGLD_B_HW_BLEND);
    attrib(1, blend && (f & XGGLD_VF_WEIGHTS));
    attrib(5, blend && (f & XGGLD_VF_INDICES));

    // Tightly packed null defaults for each array, so that no pointer into the former list's data
    // is left behind. The loop below overrides those the list describes.
    glVertexPointer(3, GL_FLOAT, 0, nullptr);
    glVertexAttribPointerARB(1, 1, GL_UNSIGNED_BYTE, GL_TRUE, 0, nullptr);
    glVertexAttribPointerARB(5, 1, GL_UNSIGNED_BYTE, GL_FALSE, 0, nullptr);
    glNormalPointer(GL_FLOAT, 0, nullptr);
    glVertexAttribPointerARB(6, 3, GL_FLOAT, GL_FALSE, 0, nullptr);
    glVertexAttribPointerARB(7, 3, GL_FLOAT, GL_FALSE, 0, nullptr);
    glColorPointer(3, GL_FLOAT, 0, nullptr);
    glSecondaryColorPointer(3, GL_FLOAT, 0, nullptr);
    for (int u = 0; u < 4; ++u) {
        glClientActiveTexture(GL_TEXTURE0 + u);
        glTexCoordPointer(2, GL_FLOAT, 0, nullptr);
    }

    const XggldVertexAttrib* attribs = list->attribs.Get();
    for (uint32_t i = 0; i < list->attribCount; ++i) {
        const XggldVertexAttrib& d = attribs[i];
        // A client address, or an offset into the bound buffer (a plain
        // number, not an address in the low region).
        const void* p = list->buffer != 0 ? reinterpret_cast<const void*>(uintptr_t(d.data.word)) : d.data.Get();
        const GLint n = static_cast<GLint>(d.components);
        const GLsizei stride = static_cast<GLsizei>(d.stride);
        // Each description carries exactly one format bit as its kind, so this compares for
        // equality, whereas the enables above test bits of the combined format.
        switch (d.kind) {
            case XGGLD_VF_POSITION:
                glVertexPointer(n, d.type, stride, p);
                break;
            case XGGLD_VF_WEIGHTS:
                // Normalised: a byte weight of 255 reaches the shader as 1.0. The indices below
                // are not, so a byte of 12 arrives as 12.0 and can still select a matrix.
                if (blend) glVertexAttribPointerARB(1, n, d.type, GL_TRUE, stride, p);
                break;
            case XGGLD_VF_INDICES:
                if (blend) glVertexAttribPointerARB(5, n, d.type, GL_FALSE, stride, p);
                break;
            case XGGLD_VF_NORMAL:
                // glNormalPointer takes no component count, since normals always have three, so
                // the description's count is not used.
                glNormalPointer(d.type, stride, p);
                break;
            case XGGLD_VF_COLOR:
                if (colors) glColorPointer(n, d.type, stride, p);
                break;
            case XGGLD_VF_COLOR2:
                if (colors) glSecondaryColorPointer(n, d.type, stride, p);
                break;
            case XGGLD_VF_TANGENT:
                glVertexAttribPointerARB(6, n, d.type, GL_TRUE, stride, p);
                break;
            case XGGLD_VF_BINORMAL:
                glVertexAttribPointerARB(7, n, d.type, GL_TRUE, stride, p);
                break;
            default:
                // Unit u is matched by the first texture coordinate bit shifted left by u. A kind
                // that fits none of the four units is skipped.
                for (int u = 0; u < 4; ++u) {
                    if (d.kind == (XGGLD_VF_TEXCOORD0 << u)) {
                        glClientActiveTexture(GL_TEXTURE0 + u);
                        glTexCoordPointer(n, d.type, stride, p);
                    }
                }
                break;
        }
    }
}

}  // namespace

void xggldSetupVertexArrays(const XggldListEntry* entry, uint32_t flagsA, uint32_t flagsB) {
    SetupArrays(entry, flagsA, flagsB, true);
}

void xggldSetupVertexArraysUnblended(const XggldListEntry* entry, uint32_t flagsA, uint32_t flagsB) {
    SetupArrays(entry, flagsA, flagsB, false);
}

// Needs the matching vertex arrays set up beforehand, since only the element buffer is bound here.
// An index list of another form is ignored.
void xggldDrawIndexList(const XggldListEntry* entry, uint32_t flagsA) {
    if (!(entry->flags & XGGLD_ILIST_ARRAY)) return;
    const XggldIndexList* list = static_cast<const XggldIndexList*>(entry->record.Get());
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, list->buffer);
    const int32_t* counts = list->counts.Get();
    const KoPtr32<void>* strips = list->strips.Get();
    if (xggldColorMode(flagsA) != 3) {
        // The strip words are 32-bit; GL takes native pointers: hand them
        // over in batches from the stack.
        constexpr uint32_t kBatch = 64;
        const void* pointers[kBatch];
        // 150 strips go out as batches of 64, 64 and 22. The counts need no copying, as they are
        // already in the form GL wants and are just offset by first.
        for (uint32_t first = 0; first < list->stripCount; first += kBatch) {
            const uint32_t n = list->stripCount - first < kBatch ? list->stripCount - first : kBatch;
            // With an element buffer bound the words are offsets into it.
            for (uint32_t i = 0; i < n; ++i) {
                pointers[i] = list->buffer != 0 ? reinterpret_cast<const void*>(uintptr_t(strips[first + i].word))
                                                : strips[first + i].Get();
            }
            glMultiDrawElements(list->mode, counts + first, list->type, pointers, static_cast<GLsizei>(n));
        }
        return;
    }
    const uint8_t* mapped = nullptr;
    // The strip words are then offsets into the buffer, and the indices have to be mapped to be
    // read one at a time. If mapping fails the list is not drawn.
    if (entry->flags & XGGLD_ILIST_OWN_BUFFER) {
        mapped = static_cast<const uint8_t*>(glMapBuffer(GL_ELEMENT_ARRAY_BUFFER, GL_READ_ONLY));
        if (mapped == nullptr) return;
    }
    for (uint32_t i = 0; i < list->stripCount; ++i) {
        // Uses the mesh and set numbers from the shared record, so colour mode 3 depends on a draw
        // function having filled it for this mesh.
        xggldDebugColorOf3Ids(static_cast<int32_t>(i), g_Record.mesh, g_Record.meshSet);
        float c[2][3];
        // Fills two RGB colours: k = 4 lands in c[1][1]. The factor is 1/2^31, which brings a
        // 31-bit random value into the range 0 to 1.
        for (int k = 0; k < 6; ++k) c[k / 3][k % 3] = static_cast<float>(std::rand()) * (1.0f / 2147483648.0f);
        const uint8_t* at = mapped != nullptr ? mapped + strips[i].word : static_cast<const uint8_t*>(strips[i].Get());
        glBegin(list->mode);
        for (int32_t k = 0; k < counts[i]; ++k) {
            // Indices are read as 16-bit values, and copying the bytes avoids relying on the
            // alignment of the address.
            uint16_t index;
            std::memcpy(&index, at + 2 * k, 2);
            // The colour must be set before glArrayElement, which emits the vertex. Even positions
            // in the strip take the first colour and odd ones the second, so neighbouring vertices
            // differ.
            glColor3fv(c[k % 2]);
            glArrayElement(index);
        }
        glEnd();
    }
    // Unmapped only after the last strip, because the index addresses point into the mapping.
    if (mapped != nullptr) glUnmapBuffer(GL_ELEMENT_ARRAY_BUFFER);
}

int32_t xggldModelCountMeshSets(const XggldModel* model, uint32_t mask) {
    const uint32_t effective = EffectiveMask(mask);
    int32_t n = 0;
    // Selected yields 0 or 1, which is added directly. Node states play no part, so a set counts
    // even if its meshes would all be hidden.
    for (uint32_t s = 0; s < model->meshSetCount; ++s) n += Selected(model->meshSets.Get()[s].flags, effective);
    return n;
}

int32_t xggldModelStatsReset(XggldModelStats* stats) {
    *stats = {};
    return 0;
}

namespace {

// Primitives and indices of an index list of any form.
void CountIndexList(XggldModelStats* stats, const XggldListEntry* entry) {
    // The record's type follows from the entry's flags, so it is cast only once the form is known.
    const void* record = entry->record.Get();
    // Raw forms are matched by the whole flags value; anything else falls through to the bit test
    // for the array form. In strip forms one strip counts as one primitive, whatever its length.
    switch (entry->flags) {
        case XGGLD_ILIST_STRIPS:
        case XGGLD_ILIST_STRIPS2: {
            const auto* strips = static_cast<const XggldRawStrips*>(record);
            stats->primitives += strips->count;
            for (uint32_t i = 0; i < strips->count; ++i) stats->indices += strips->lengths.Get()[i];
            return;
        }
        case XGGLD_ILIST_TRIANGLES:
        case XGGLD_ILIST_QUADS: {
            const auto* primitives = static_cast<const XggldRawPrimitives*>(record);
            stats->primitives += primitives->count;
            stats->indices += (entry->flags == XGGLD_ILIST_TRIANGLES ? 3 : 4) * primitives->count;
            return;
        }
        case XGGLD_ILIST_TRIS_QUADS: {
            const auto* both = static_cast<const XggldRawTrianglesQuads*>(record);
            stats->primitives += both->triangles + both->quads;
            // For 10 triangles and 4 quads this adds 30 + 16 = 46 indices, next to 14 primitives.
            stats->indices += 3 * both->triangles + 4 * both->quads;
            return;
        }
        default:
            break;
    }
    // A list of unknown form adds nothing to either total.
    if (!(entry->flags & XGGLD_ILIST_ARRAY)) return;
    const XggldIndexList* list = static_cast<const XggldIndexList*>(entry->record.Get());
    stats->primitives += list->stripCount;
    const int32_t* counts = list->counts.Get();
    for (uint32_t i = 0; i < list->stripCount; ++i) stats->indices += static_cast<uint32_t>(counts[i]);
}

// Reads the 32-bit count at byte 20 of the material record through a copy, without needing a typed
// view of it. An entry without a record has no stages.
uint32_t MaterialStages(const XggldListEntry* entry) {
    uint32_t count = 0;
    if (entry->record) std::memcpy(&count, static_cast<const uint8_t*>(entry->record.Get()) + 20, 4);
    return count;
}

}  // namespace

void xggldModelCountStats(XggldModelStats* all, XggldModelStats* draw, const XggldModel* model, uint32_t,
                          const uint32_t* nodeState, uint32_t mask) {
    const XggldMeshSet* sets = model->meshSets.Get();
    // These totals cover the whole model, ignoring mask and node states. Both outputs are added
    // to, so results pile up over several models until xggldModelStatsReset.
    if (all != nullptr) {
        all->models += 1;
        all->meshSets += model->meshSetCount;
        all->nodes += model->nodeCount;
        all->matrices += model->matrixCount;
        all->materials += model->materialCount;
        all->textures += model->textureCount;
        for (uint32_t s = 0; s < model->meshSetCount; ++s) {
            all->meshes += sets[s].meshCount;
            for (uint32_t m = 0; m < sets[s].meshCount; ++m) {
                CountIndexList(all, IndexEntry(model, sets[s].meshes.Get()[m]));
            }
        }
    }
    if (draw == nullptr) return;
    for (uint32_t n = 0; n < model->nodeCount; ++n) draw->nodes += !Hidden(nodeState, n);
    // Carried across sets and not reset, so materials are counted as changes along the draw order,
    // not as distinct ones: a sequence 5, 5, 7, 5 adds 3.
    int32_t previous = -1;
    bool counted = false;
    for (uint32_t s = 0; s < model->meshSetCount; ++s) {
        const XggldMeshSet& set = sets[s];
        // The mask is not passed through EffectiveMask. A caller who wants all sets gives the kind
        // and form bits, 0x307, instead of 0x80000000.
        if (!Selected(set.flags, mask)) continue;
        draw->meshSets += 1;
        for (uint32_t m = 0; m < set.meshCount; ++m) {
            const XggldMesh& mesh = set.meshes.Get()[m];
            if (Hidden(nodeState, mesh.node)) continue;
            draw->meshes += 1;
            counted = true;
            if (static_cast<int32_t>(mesh.material) != previous) {
                draw->materials += 1;
                draw->textures += MaterialStages(&model->materials.Get()[mesh.material]);
                previous = static_cast<int32_t>(mesh.material);
            }
            // Counts matrix loads per mesh: one for a node-bound mesh, otherwise the whole palette
            // of its vertex list, again for each mesh that shares the list. Lists that are not
            // array-form add none.
            if (set.flags & XGGLD_SET_NODE_BOUND) {
                draw->matrices += 1;
            } else if (const XggldVertexList* list = ArrayList(&model->vertexLists.Get()[mesh.vertexList])) {
                draw->matrices += list->paletteCount;
            }
            CountIndexList(draw, IndexEntry(model, mesh));
        }
    }
    // The model counts as drawn only if at least one mesh passed both the set selection and the
    // hidden test.
    if (counted) draw->models += 1;
}
