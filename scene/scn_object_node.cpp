/*
 * Draws one model in the scene and holds what that draw needs: the attached holders, frames, UV
 * offsets, colours, instances and special textures. Attach takes the model, motions, textures and
 * materials from loaded holders; the model should come first, because shape buffers and material
 * buffers are built from it. A draw then poses the model, binds its textures, gathers two feature
 * words, submits the meshes and restores the GL state. Pose and matrix arrays belong to the model
 * holder and are shared by its nodes, so they are valid just for the draw in progress. The draw
 * flags and the post-draw hook are global to all object nodes.
 */
#include "scene/scn_object_node.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "graphics/xg_model.h"
#include "graphics/xggld_shader.h"
#include "graphics/xgld_debug_text.h"
#include "graphics/xgld_material_motion.h"
#include "graphics/xgld_math.h"
#include "graphics/xgld_mesh_state.h"
#include "graphics/xgld_model_buffers.h"
#include "graphics/xgld_model_data.h"
#include "graphics/xgld_morph.h"
#include "graphics/xgld_node.h"
#include "graphics/xgld_pose.h"
#include "graphics/xgld_view.h"
#include "graphics/xgld_walk.h"
#include "scene/scn_holder.h"
#include "scene/scn_registry.h"
#include "graphics/scn_scene.h"
#include "scene/scn_system.h"
#include "graphics/scn_util.h"

// GL last: it brings in the X11 headers.
#include "graphics/xg_gl.h"

namespace {

// The mask the material buffers are built with; a material motion is applied to them under the
// same one.
constexpr uint32_t kMeshMaskAll = 1023;

struct DrawSettings {
    // The starting value 0x10000 reads back as light level 1.
    uint32_t words[2] = {0x10000u, 0u};
    ScnObjectPostDrawHook hook = nullptr;
    void* hookUser = nullptr;
};
DrawSettings g_Draw;

// The GL changes the mesh hook applies after each mesh's state.
uint32_t g_HookFlags = 0;

// The default draw function runs first, since state it sets for the mesh could otherwise undo the
// changes below. Its result is passed on unchanged.
int32_t StateHook(XggldDrawMeshRecord* record) {
    const int32_t result = xggldDrawMeshDefault(record);
    if (g_HookFlags & 0x4) glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_FALSE);
    if (g_HookFlags & 0x40) glDisable(GL_DEPTH_TEST);
    if (g_HookFlags & 0x10) glDepthMask(GL_FALSE);
    return result;
}

bool TagIs(const ScnBase* object, const char* tag4) { return std::memcmp(object->GetTag(), tag4, 4) == 0; }

const XggldMotionData* Motion(const void* motion) { return static_cast<const XggldMotionData*>(motion); }

// A count outside 1 to 256 is taken as none rather than clamped: 300 gives 0, not 256.
uint32_t ConfiguredUserUniforms() {
    const XggldShaderConfig* config = xggldShaderGetConfig();
    if (config == nullptr) return 0;
    const int32_t n = config->word[XGGLD_CFG_MAX_USER_UNIFORM];
    return n > 0 && n <= 256 ? uint32_t(n) : 0;
}

}  // namespace

ScnObjectNode::ScnObjectNode() {
    SetTag("SBOB");
    m_PassMode = 2;
    xggldMatIdentity(m_World);
    const uint32_t count = ConfiguredUserUniforms();
    if (count > 0) {
        m_UserUniforms = new (std::nothrow) UserUniform[count];
        if (m_UserUniforms != nullptr) {
            // The count is written once the array exists, because SetUserUniform and the draw loop
            // rely on it alone to keep off a null array.
            m_UserUniformCount = int32_t(count);
            std::memset(m_UserUniforms, 0, sizeof(UserUniform) * count);
        }
    }
}

// Frees what the node itself allocated. The model holder, the motions and the shared texture list
// are not released here.
ScnObjectNode::~ScnObjectNode() {
    if (m_OwnListBuffer != nullptr) scnHeapFree(m_OwnListBuffer, 0);
    DropMaterialBuffers();
    if (m_ShapeBuffer != nullptr) scnHeapFree(m_ShapeBuffer, 0);
    FreeInstances();
    delete[] m_UserUniforms;
}

// Also cleans up after a half-finished CreateInstances, so each pointer is tested. The blocks of
// the instances go before the two tables that point to them.
void ScnObjectNode::FreeInstances() {
    for (int32_t i = 0; i < m_InstanceCount; ++i) {
        if (m_InstanceFinal != nullptr && m_InstanceFinal[i] != nullptr) scnHeapFree(m_InstanceFinal[i], 0);
        if (m_InstanceWords != nullptr && m_InstanceWords[i] != nullptr) scnHeapFree(m_InstanceWords[i], 0);
    }
    if (m_InstanceFinal != nullptr) scnHeapFree(m_InstanceFinal, 0);
    if (m_InstanceWords != nullptr) scnHeapFree(m_InstanceWords, 0);
    m_InstanceFinal = nullptr;
    m_InstanceWords = nullptr;
    m_InstanceCount = 0;
}

// The buffers are either the node's own or borrowed from the model holder. Borrowed ones are just
// forgotten, as the holder and its other nodes still use them.
void ScnObjectNode::DropMaterialBuffers() {
    if (m_OwnMaterialBuffers) scnFreeMaterialBuffers(&m_MaterialBuffers, &m_MaterialWeights);
    m_MaterialBuffers = nullptr;
    m_MaterialWeights = nullptr;
    m_OwnMaterialBuffers = 0;
}

// Chooses by the tag a holder takes on when loaded, so one that has not been loaded matches
// nothing and gives 0. A result of 1 means the holder was accepted, which does not promise that
// the node changed: some cases below keep what is already attached.
int32_t ScnObjectNode::Attach(ScnDataHolder* holder) {
    if (holder == nullptr) return 0;
    if (TagIs(holder, "NXOB")) {
        auto* model = dynamic_cast<ScnModelHolder*>(holder);
        if (model == nullptr || model->m_Model == nullptr) return 0;
        m_Holder = model;
        m_Model = model->m_Model;
        // Buffers built against another model's list would not fit this one.
        DropMaterialBuffers();
        m_MaterialList = static_cast<const XggldMorphTargetSet*>(model->m_MaterialList);
        m_MaterialBuffers = model->m_MaterialBuffers;
        m_MaterialWeights = model->m_MaterialWeights;
        // The call fills two tallies; the node keeps the model's totals in m_Stats and drops the
        // other.
        XggldModelStats drawn{};
        xggldModelStatsReset(&m_Stats);
        xggldModelCountStats(&m_Stats, &drawn, m_Model, 0, nullptr, XGGLD_MASK_ALL);
        return 1;
    }
    if (TagIs(holder, "NXMO")) {
        auto* motion = dynamic_cast<ScnMotionHolder*>(holder);
        if (motion == nullptr) return 0;
        m_LastMotionKind = motion->m_Kind;
        if (motion->m_Kind == 0) {
            if (motion->m_Motion != m_NodeMotion) {
                // Sets up the source of a motion blend. The first motion becomes its own
                // predecessor at its last frame; later ones push the current motion down with the
                // frame it has reached, read before m_NodeMotion changes. Attaching A with 60
                // frames stores A at 60; attaching B while A stands at 12 stores A at 12.
                // Attaching the same motion again leaves this alone.
                if (m_PreviousMotion != nullptr) {
                    m_PreviousMotion = m_NodeMotion;
                    m_PreviousFrame = GetMotionFrame(0);
                } else {
                    m_PreviousMotion = motion->m_Motion;
                    m_PreviousFrame = motion->GetFrameCount();
                }
                m_NodeMotion = motion->m_Motion;
            }
        } else if (motion->m_Kind == 1) {
            m_MaterialMotion = motion->m_Motion;
        } else if (motion->m_Kind == 2) {
            m_ShapeMotion = motion->m_Motion;
            // The shape motion writes its result into a private copy of the model, so the shared
            // model stays unchanged. The copy needs the model, which must therefore be attached
            // before the shape motion. When no memory can be had, the node goes on drawing the
            // plain model.
            if (m_ShapeBuffer == nullptr && m_Model != nullptr && m_ShapeMotion != nullptr) {
                const uint32_t size = xggldModelCopySize(m_Model, Motion(m_ShapeMotion));
                m_ShapeBuffer = size != 0 ? static_cast<XggldModel*>(scnHeapAlloc(size, 0)) : nullptr;
                if (m_ShapeBuffer != nullptr) {
                    xggldModelCopy(m_ShapeBuffer, m_Model, Motion(m_ShapeMotion));
                    scnCollectShaderKeys(m_ShapeBuffer);
                    scnCompileStdShader();
                }
            }
        }
        return 1;
    }
    if (TagIs(holder, "TEX ")) {
        auto* texture = dynamic_cast<ScnTextureHolder*>(holder);
        if (texture == nullptr) return 0;
        XggldTexList* list = texture->GetTextureList();
        if (list != m_TexList) {
            // The private list gives BindTextures a place to swap a texture without touching the
            // list that other nodes share. Its size follows the entry count, so another list needs
            // a new buffer. The names are filled in at the swap, not here.
            if (m_OwnListBuffer != nullptr) scnHeapFree(m_OwnListBuffer, 0);
            m_OwnListBuffer = nullptr;
            m_OwnList = nullptr;
            if (list != nullptr) {
                m_OwnListBuffer = scnHeapAlloc(xggldTexListSize(list->count), 0);
                if (m_OwnListBuffer != nullptr) xggldTexListInit(&m_OwnList, list->count, m_OwnListBuffer);
            }
            m_TexList = list;
        }
        return 1;
    }
    if (TagIs(holder, "NXMT")) {
        auto* materials = dynamic_cast<ScnMaterialHolder*>(holder);
        if (materials == nullptr) return 0;
        // A material list that is already present wins, and the new one is accepted without
        // effect.
        if (m_MaterialList != nullptr || m_Holder == nullptr || m_Model == nullptr) return 1;
        const auto* set = static_cast<const XggldMorphTargetSet*>(materials->m_MaterialList);
        if (set == nullptr) return 1;
        // The raw model, not the copy the holder draws with. The copy's GL
        // buffers stay: the holder and its other nodes still draw them.
        XggldModel* raw = m_Holder->m_Object != nullptr ? static_cast<XggldModel*>(m_Holder->m_Object) : m_Model;
        // A list made for another model would lead the build past its data.
        if (xggldCheckMorphTargetSet(set, materials->m_MaterialListSize, raw) != 0) return 0;
        // The build writes to locals, so that a failure leaves the node with the model and buffers
        // it had.
        XggldModel* buffers = nullptr;
        float* weights = nullptr;
        scnCollectShaderKeys(raw);
        if (!scnBuildMaterialBuffers(raw, set, &buffers, &weights)) return 1;
        // The buffers were built from this model, so the node must draw and pose with it from now
        // on. The flag makes DropMaterialBuffers free them.
        m_Model = raw;
        m_MaterialList = set;
        m_MaterialBuffers = buffers;
        m_MaterialWeights = weights;
        m_OwnMaterialBuffers = 1;
        scnCompileStdShader();
        return 1;
    }
    return 0;
}

float ScnObjectNode::GetCameraDistance(const ScnCamera* camera) {
    if (camera == nullptr) return 0.0f;
    return scnVecDistance(&m_Local[12], camera->m_Eye);
}

// Transforms the centre of the bound by the local matrix, then takes just the z row of the view
// matrix. The camera looks along negative z, so the sign is turned, and anything behind it gives
// 0: a view z of -5 returns 5, a view z of 3 returns 0.
float ScnObjectNode::GetViewDepth(const ScnCamera* camera) {
    if (camera == nullptr || m_Model == nullptr) return 0.0f;
    float centre[3];
    xggldMatTransformPoint(centre, m_Local, m_Model->bound);
    const float* v = const_cast<ScnCamera*>(camera)->GetViewMatrix();
    const float z = v[2] * centre[0] + v[6] * centre[1] + v[10] * centre[2] + v[14];
    return -z > 0.0f ? -z : 0.0f;
}

// Gives the matrix within the model, without the node's local matrix. With a node motion it is
// sampled at the current frame, otherwise it comes from the model's own pose. Unlike the base
// class, a failure leaves out unwritten, so callers must check for 0.
int32_t ScnObjectNode::GetNodeMatrix(float* out, int32_t index) {
    if (m_Model == nullptr || index < 0 || uint32_t(index) >= m_Model->nodeCount) return 0;
    if (m_NodeMotion != nullptr) {
        xggldModelGetNodeMatrixAnimated(out, m_Model, uint32_t(index), Motion(m_NodeMotion), GetMotionFrame(0),
                                        nullptr);
    } else {
        xggldModelGetNodeMatrix(out, m_Model, uint32_t(index), nullptr);
    }
    return 1;
}

// The base is multiplied from the left and so applies after the model's node matrix. A caller who
// wants the node's place in the world has to include the local matrix in the base.
int32_t ScnObjectNode::GetNodeWorldMatrix(float* out, const float* base, int32_t index) {
    float node[16];
    if (!GetNodeMatrix(node, index)) return 0;
    xggldMatMultiply(out, base, node);
    return 1;
}

// The names are in a table of the holder, which a model file need not contain; without it every
// name gives 0.
int32_t ScnObjectNode::GetNodeMatrixByName(float* out, const char* name) {
    if (m_Holder == nullptr || m_Holder->m_NodeNames == nullptr) return 0;
    const int32_t index = xggldModelFindNode(static_cast<const XggldNodeNameTable*>(m_Holder->m_NodeNames), name);
    return index < 0 ? 0 : GetNodeMatrix(out, index);
}

int32_t ScnObjectNode::GetNodeWorldMatrixByName(float* out, const float* base, const char* name) {
    if (m_Holder == nullptr || m_Holder->m_NodeNames == nullptr) return 0;
    const int32_t index = xggldModelFindNode(static_cast<const XggldNodeNameTable*>(m_Holder->m_NodeNames), name);
    return index < 0 ? 0 : GetNodeWorldMatrix(out, base, index);
}

// Samples at the frame the caller passes, not at the node's own. The rotation is computed by the
// call but left out of the result, which is a pure translation.
int32_t ScnObjectNode::GetNodePositionMatrix(float* out, int32_t index, float frame) {
    if (m_Model == nullptr || index < 0 || uint32_t(index) >= m_Model->nodeCount) return 0;
    float position[3], rotation[4];
    xggldModelGetNodePosition(position, rotation, m_Model, uint32_t(index), Motion(m_NodeMotion), frame);
    xggldMatIdentity(out);
    out[12] = position[0];
    out[13] = position[1];
    out[14] = position[2];
    return 1;
}

// Stage 0 sets all eight offsets, while 1 to 8 set one, stored one lower: stage 3 writes entry 2.
// Any other stage returns before m_UVSet is raised, so a bad number does not switch the override
// on.
void ScnObjectNode::SetUVOffset(int32_t stage, float u, float v) {
    if (stage == 0) {
        for (auto& offset : m_UVOffsets) {
            offset[0] = u;
            offset[1] = v;
        }
    } else if (stage >= 1 && stage <= 8) {
        m_UVOffsets[stage - 1][0] = u;
        m_UVOffsets[stage - 1][1] = v;
    } else {
        return;
    }
    m_UVSet = 1;
}

void ScnObjectNode::ResetUV() {
    if (!m_UVSet) return;
    std::memset(m_UVOffsets, 0, sizeof m_UVOffsets);
    // With the flag down, the next draw removes the UV feature bit instead of passing zero
    // offsets.
    m_UVSet = 0;
}

// Adds to the stored offsets, with the stage numbers of SetUVOffset. The sum is not wrapped: five
// steps of 0.25 leave 1.25.
void ScnObjectNode::ScrollUV(int32_t stage, float du, float dv) {
    if (stage == 0) {
        for (auto& offset : m_UVOffsets) {
            offset[0] += du;
            offset[1] += dv;
        }
    } else if (stage >= 1 && stage <= 8) {
        m_UVOffsets[stage - 1][0] += du;
        m_UVOffsets[stage - 1][1] += dv;
    } else {
        return;
    }
    m_UVSet = 1;
}

// Works once: while instance arrays exist, a second call returns 0. The matrices are kept by
// pointer and read again at each draw, so the caller must keep count times 16 floats alive for as
// long as the node draws.
int32_t ScnObjectNode::CreateInstances(int32_t count, const float* matrices) {
    if (m_InstanceFinal != nullptr || m_InstanceWords != nullptr || m_Model == nullptr || count <= 0) return 0;
    m_InstanceFinal = static_cast<float**>(scnHeapAlloc(sizeof(float*) * size_t(count), 0));
    m_InstanceWords = static_cast<uint32_t**>(scnHeapAlloc(sizeof(uint32_t*) * size_t(count), 0));
    if (m_InstanceFinal == nullptr || m_InstanceWords == nullptr) {
        FreeInstances();
        return 0;
    }
    // The tables are cleared before the count is set, so that FreeInstances can tell allocated
    // entries from missing ones if a later allocation fails.
    std::memset(m_InstanceFinal, 0, sizeof(float*) * size_t(count));
    std::memset(m_InstanceWords, 0, sizeof(uint32_t*) * size_t(count));
    m_InstanceCount = count;
    // At least one element keeps the allocations from having size zero. A matrix takes 64 bytes,
    // so a model with 3 matrices needs 192 per instance.
    const uint32_t matrixCount = m_Model->matrixCount > 0 ? m_Model->matrixCount : 1;
    const uint32_t nodeCount = m_Model->nodeCount > 0 ? m_Model->nodeCount : 1;
    for (int32_t i = 0; i < count; ++i) {
        m_InstanceFinal[i] = static_cast<float*>(scnHeapAlloc(64u * matrixCount, 0));
        m_InstanceWords[i] = static_cast<uint32_t*>(scnHeapAlloc(4u * nodeCount, 0));
        if (m_InstanceFinal[i] == nullptr || m_InstanceWords[i] == nullptr) {
            FreeInstances();
            return 0;
        }
    }
    m_InstanceMatrices = matrices;
    return 1;
}

void ScnObjectNode::SetUserUniform(int32_t index, float x, float y, float z, float w) {
    if (index < 0 || index >= m_UserUniformCount) return;
    m_UserUniforms[index] = UserUniform{1, {x, y, z, w}};
}

// Name 0 empties the slot: StartFeatures skips it and leaves its feature bit unset.
void ScnObjectNode::SetSpecialTexture(int32_t index, uint32_t name) {
    if (index >= 0 && index < 6) m_SpecialTextures[index] = name;
}

// Whichever case applies, the final pose ends up in the first pose array, which
// EvaluateNodeMatrices reads. The other two arrays are working space for the blend.
void ScnObjectNode::EvaluatePose() {
    auto* poseA = static_cast<XggldPoseEntry*>(m_Holder->m_Poses[0]);
    auto* poseB = static_cast<XggldPoseEntry*>(m_Holder->m_Poses[1]);
    auto* poseC = static_cast<XggldPoseEntry*>(m_Holder->m_Poses[2]);
    if (m_NodeMotion == nullptr) {
        xggldModelInitPose(poseA, m_Model);
    } else if ((m_DrawFlags & 0x2000000u) && m_PreviousMotion != nullptr && poseB != nullptr && poseC != nullptr) {
        xggldMotionEvalPose(poseB, m_Model, Motion(m_NodeMotion), GetMotionFrame(0));
        // The previous motion stands still during the blend, one frame before the stored value: 60
        // samples frame 59.
        xggldMotionEvalPose(poseC, m_Model, Motion(m_PreviousMotion), m_PreviousFrame - 1.0f);
        xggldPoseBlend(poseA, poseC, poseB, m_Model->nodeCount, GetBlendWeight());
    } else {
        xggldMotionEvalPose(poseA, m_Model, Motion(m_NodeMotion), GetMotionFrame(0));
    }
}

// The result lies in the holder, so the next node that evaluates the same holder overwrites it.
// Use it before then, and do not free it.
const float* ScnObjectNode::EvaluateNodeMatrices() {
    if (m_Model == nullptr || m_Holder == nullptr || m_Holder->m_Poses[0] == nullptr ||
        m_Holder->m_NodeMatrices == nullptr) {
        return nullptr;
    }
    EvaluatePose();
    xggldModelCalcNodeMatrices(m_Holder->m_NodeMatrices, m_Model, static_cast<XggldPoseEntry*>(m_Holder->m_Poses[0]),
                               nullptr);
    return m_Holder->m_NodeMatrices;
}

int32_t ScnObjectNode::GetModelNodeCount() const { return m_Model != nullptr ? int32_t(m_Model->nodeCount) : 0; }

void ScnObjectNode::Draw(int32_t pass) { DrawModel(pass); }

// Returns 0 when nothing can or should be drawn, 1 after a draw, and the offending feature bits
// when the scene excludes them. The steps depend on their order: the pose fills the matrices that
// Submit reads, and the feature words must be complete before it.
uint32_t ScnObjectNode::DrawModel(int32_t pass) {
    ScnScene* scene = scnSceneGetCurrent();
    if (m_Model == nullptr || m_Holder == nullptr || scene == nullptr) return 0;
    if (m_Holder->m_Poses[0] == nullptr || m_Holder->m_NodeMatrices == nullptr ||
        m_Holder->m_ModelMatrices[0] == nullptr || m_Holder->m_ModelMatrices[1] == nullptr ||
        m_Holder->m_NodeWords == nullptr) {
        return 0;
    }
    const bool shadow = scene->m_ShadowPass != 0;
    // A shadow pass skips nodes without a node motion and those marked m_NoShadow; m_ShadowForced
    // overrides both reasons.
    if (shadow && (m_NodeMotion == nullptr || m_NoShadow) && !m_ShadowForced) return 0;
    // The filters of passes 1 and 2 share no bit and together make 7, so the two passes cover
    // between them what any other pass value draws at once.
    uint32_t filter = pass == 1 ? 5 : pass == 2 ? 2 : 7;

    const float* top = scene->GetCurrentMatrix();
    PoseModel(scene, top);
    BindTextures();

    const bool hook = (m_DrawFlags & (0x4 | 0x10 | 0x40)) != 0;
    // StateHook reads these flags for each mesh, so they are stored before the hook is installed.
    g_HookFlags = m_DrawFlags;
    xggldSetDrawMeshHook(hook ? StateHook : nullptr);

    uint32_t w0 = 0, w1 = 0;
    const uint32_t excluded = StartFeatures(scene, &w0, &w1);
    // This exit comes before the shadow pass turns on polygon offset, so the mesh hook is the one
    // thing to take back.
    if (excluded != 0) {
        if (hook) xggldSetDrawMeshHook(nullptr);
        return excluded;
    }
    SetFeatureOverrides(scene, shadow, &w0, &w1);
    filter |= 0x300;
    m_LastFeatures[0] = w0;
    m_LastFeatures[1] = w1;
    Submit(top, filter, w0, w1);
    FinishDraw(shadow, hook);
    scnSpriteInvalidate();
    return 1;
}

// Keeps two sets of matrices: the first relative to the model, the second with the scene's current
// matrix and the local matrix in front. Submit needs the first set to place instances. With no
// current matrix, a local x of 10 and a model x of 2 give a final x of 12.
void ScnObjectNode::PoseModel(ScnScene* scene, const float* top) {
    xggldMatCopy(m_World, m_Local);
    float base[16];
    if (top != nullptr) {
        xggldMatMultiply(base, top, m_World);
    } else {
        xggldMatCopy(base, m_World);
    }
    xggldFillWords(m_Holder->m_NodeWords, int32_t(m_Model->nodeCount), 0);

    const float* nodeMatrices = EvaluateNodeMatrices();
    // First the motion is evaluated into one word per material, then these words are applied to
    // the buffers. The buffers may be the holder's, shared with other nodes, so they must be drawn
    // before another node poses them.
    if (m_MaterialMotion != nullptr && m_MaterialList != nullptr && m_MaterialBuffers != nullptr) {
        xggldMotionEvalNodeChannels(m_MaterialWeights, m_MaterialList, Motion(m_MaterialMotion), GetMotionFrame(1));
        xggldModelApplyMotion(m_MaterialBuffers, m_Model, m_MaterialList, m_MaterialWeights, kMeshMaskAll);
    }
    if (m_ShapeMotion != nullptr && m_ShapeBuffer != nullptr) {
        xggldModelApplyMaterialMotion(m_ShapeBuffer, m_Model, Motion(m_ShapeMotion), GetMotionFrame(2));
    }

    float* world = m_Holder->m_ModelMatrices[0];
    float* final = m_Holder->m_ModelMatrices[1];
    xggldModelCalcWorldMatrices(world, m_Model, nodeMatrices, nullptr);
    xggldMatMultiplyArray(final, base, world, m_Model->matrixCount);
    if (m_NodeMotion == nullptr && scene->m_MatrixPalette != 0) {
        xggldModelCalcBindMatrices(m_Holder->m_NodeWords, final, m_Model, 17);
    }
}

// Index 0 needs no swap, since entry 0 is already in place, and an index past the list draws it
// unchanged. With the names 7, 8, 9 and index 2, the private list becomes 9, 8, 9.
void ScnObjectNode::BindTextures() {
    // Texture swap: entry 0 draws the texture of the node's index.
    XggldTexList* list = m_TexList;
    const int32_t textureIndex = GetTextureIndex();
    if (textureIndex >= 1 && m_TexList != nullptr && m_OwnList != nullptr && textureIndex < m_TexList->count) {
        // All names are copied at each swap, which also undoes the entry replaced by the last one
        // and picks up names changed in the shared list.
        for (int32_t i = 0; i < m_TexList->count; ++i) m_OwnList->Entries()[i].name = m_TexList->Entries()[i].name;
        m_OwnList->Entries()[0].name = m_TexList->Entries()[textureIndex].name;
        list = m_OwnList;
    }
    xggldSetCurrentTexList(list);
}

uint32_t ScnObjectNode::StartFeatures(ScnScene* scene, uint32_t* w0, uint32_t* w1) {
    *w1 = (m_MaterialMotion == nullptr && m_ShapeBuffer == nullptr && (m_Model->flags & 0x10)) ? 2u : 0u;
    *w1 |= g_Draw.words[1];
    *w0 = g_Draw.words[0];
    // Slot 0 sets bit 26 and slot 5 sets bit 31, so the six slots just fill the top of the word.
    for (int i = 0; i < 6; ++i) {
        if (m_SpecialTextures[i] == 0) continue;
        *w1 |= 0x4000000u << i;
        xggldSetSpecialTexture(i, m_SpecialTextures[i]);
    }
    // Any bit in common with the scene's exclusions makes the result nonzero, and DrawModel then
    // gives up.
    return (*w0 & scene->m_ExcludedFeatures[0]) | (*w1 & scene->m_ExcludedFeatures[1]);
}

// Adds the features that depend on the scene and the node, and hands their values to the library.
// Must run before Submit, which draws with both.
void ScnObjectNode::SetFeatureOverrides(ScnScene* scene, bool shadow, uint32_t* featureWord0, uint32_t* featureWord1) {
    uint32_t w0 = *featureWord0, w1 = *featureWord1;
    for (int32_t i = 0; i < m_UserUniformCount; ++i) {
        const UserUniform& u = m_UserUniforms[i];
        if (u.enabled) xggldSetUserUniform(i, u.values[0], u.values[1], u.values[2], u.values[3]);
    }
    // The index takes seven bits from bit 2 up: 5 becomes 0x14. The scene's index is merged by OR,
    // not added, so 1 on the node and 2 in the scene select 3.
    w1 |= uint32_t(m_FeatureIndex & 0x7F) << 2;
    w1 |= uint32_t(scene->m_FeatureIndex & 0x7F) << 2;
    w0 |= scene->m_FeatureMask & 0x60;
    if (shadow) {
        w0 |= scene->m_ShadowFeatures[0] | 0x40;
        w1 |= scene->m_ShadowFeatures[1];
        // FinishDraw switches this off again, going by the same shadow argument.
        glEnable(GL_POLYGON_OFFSET_FILL);
        glPolygonOffset(scene->m_PolygonOffset[0], scene->m_PolygonOffset[1]);
    } else if ((m_DrawFlags & 0x10) == 0 && !m_Unlit) {
        if (scene->m_ProjectorCount == 1) w0 |= 0x20000000u;
        if (scene->m_ProjectorCount == 2) w0 |= 0x40000000u;
    }
    // Zero means that the scene has no override, so zero itself cannot be requested as a value.
    if (scene->m_TextureStageValue != 0.0f) {
        w0 |= 0x4000000u;
        for (int32_t stage = 0; stage < 20; ++stage) xggldSetTextureStageOverride(stage, 2, scene->m_TextureStageValue);
    }
    if (m_UVSet) {
        w0 |= 0x10000000u;
        for (int32_t stage = 0; stage < 8; ++stage) {
            xggldSetUnitUvOverride(stage, 1, m_UVOffsets[stage][0], m_UVOffsets[stage][1]);
        }
    } else {
        // The bit can also come from the global draw flags, so it is cleared when this node has no
        // offsets to supply.
        w0 &= ~0x10000000u;
    }
    if (m_DrawFlags & 0x2) {
        w0 |= 0x100000u | 0x800000u;
        // One colour replaces both diffuse and ambient; its fourth component goes to alpha
        // separately.
        xggldSetDiffuseOverride(1, m_Color[0], m_Color[1], m_Color[2]);
        xggldSetAmbientOverride(1, m_Color[0], m_Color[1], m_Color[2]);
        xggldSetAlphaOverride(1, m_Color[3]);
    }
    if (m_DrawFlags & 0x20) {
        w0 |= 0x2000000u;
        xggldSetBlendMode(m_BlendMode == 4 || m_BlendMode == 6 ? 1 : m_BlendMode == 5 ? 2 : 0);
    }
    *featureWord0 = w0;
    *featureWord1 = w1;
}

// Instances take their place from their own matrices and ignore the node's local matrix. They draw
// the plain model, so material and shape motions show only on the single draw, which is also the
// one that adds to the draw statistics.
void ScnObjectNode::Submit(const float* top, uint32_t filter, uint32_t w0, uint32_t w1) {
    const float* world = m_Holder->m_ModelMatrices[0];
    float* final = m_Holder->m_ModelMatrices[1];
    if (m_InstanceCount > 0 && m_InstanceFinal != nullptr && m_InstanceMatrices != nullptr) {
        for (int32_t i = 0; i < m_InstanceCount; ++i) {
            float instanceBase[16];
            if (top != nullptr) {
                // Each instance matrix has 16 floats, so instance 2 starts at float 32.
                xggldMatMultiply(instanceBase, top, m_InstanceMatrices + 16 * i);
            } else {
                xggldMatCopy(instanceBase, m_InstanceMatrices + 16 * i);
            }
            xggldMatMultiplyArray(m_InstanceFinal[i], instanceBase, world, m_Model->matrixCount);
            xggldFillWords(m_InstanceWords[i], int32_t(m_Model->nodeCount), 0);
        }
        xggldDrawModelFiltered(m_Model, m_InstanceFinal, m_InstanceWords, filter, w0, w1, m_InstanceCount);
    } else {
        const XggldModel* drawn = m_Model;
        // With both motions present the material motion wins, and the shape copy is not drawn.
        if (m_MaterialMotion != nullptr && m_MaterialBuffers != nullptr) {
            drawn = m_MaterialBuffers;
            xggldDrawModelForward2(drawn, final, m_Holder->m_NodeWords, filter, w0, w1);
        } else if (m_ShapeMotion != nullptr && m_ShapeBuffer != nullptr) {
            drawn = m_ShapeBuffer;
            xggldDrawModelForward2(drawn, final, m_Holder->m_NodeWords, filter, w0, w1);
        } else {
            xggldDrawModel(drawn, final, m_Holder->m_NodeWords, filter, w0, w1);
        }
        XggldModelStats all{}, draw{};
        // Counts the model actually drawn, under the same node words and filter, and reports just
        // the drawn part.
        xggldModelCountStats(&all, &draw, drawn, 0, m_Holder->m_NodeWords, filter);
        xgAddDrawStats(&draw);
    }
}

// The post-draw hook runs after polygon offset is off but before the mask and depth changes are
// taken back, so it may find them still in force. These are reset to fixed values, not to what the
// caller had: all channels written, depth test and depth writes on.
void ScnObjectNode::FinishDraw(bool shadow, bool hook) {
    if (shadow) glDisable(GL_POLYGON_OFFSET_FILL);
    if (g_Draw.hook != nullptr) g_Draw.hook(this, g_Draw.hookUser);
    if (hook) {
        xggldSetDrawMeshHook(nullptr);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glEnable(GL_DEPTH_TEST);
        glDepthMask(GL_TRUE);
        g_HookFlags = 0;
    }
}

// The size of the external array is not known here, so the node count is not checked: the array
// must reach every index asked for, up to 5000. Without one, the model's own matrices are used.
int32_t ScnAttachedObjectNode::GetNodeMatrix(float* out, int32_t index) {
    if (m_ExternalMatrices == nullptr) return ScnObjectNode::GetNodeMatrix(out, index);
    if (index < 0 || index > 5000) return 0;
    xggldMatCopy(out, m_ExternalMatrices + 16 * index);
    return 1;
}

ScnNode* scnCreateObjectNode() { return new ScnObjectNode; }
int32_t scnObjectNodeTypeId() { return 0; }

// Adds bits for every object node drawn afterwards, since each draw reads the global words afresh.
void scnSetObjectDrawFlags(uint32_t bits0, uint32_t bits1) {
    g_Draw.words[0] |= bits0;
    g_Draw.words[1] |= bits1;
}

void scnClearObjectDrawFlags(uint32_t bits0, uint32_t bits1) {
    g_Draw.words[0] &= ~bits0;
    g_Draw.words[1] &= ~bits1;
}

// Returns to the starting flags, including light level 1. The post-draw hook stays installed.
void scnResetObjectDrawFlags() {
    g_Draw.words[0] = 0x10000u;
    g_Draw.words[1] = 0;
}

void scnGetObjectDrawFlags(uint32_t* word0, uint32_t* word1) {
    if (word0 != nullptr) *word0 = g_Draw.words[0];
    if (word1 != nullptr) *word1 = g_Draw.words[1];
}

// Replaces both words whole, so values saved with scnGetObjectDrawFlags can be restored exactly.
void scnPutObjectDrawFlags(uint32_t word0, uint32_t word1) {
    g_Draw.words[0] = word0;
    g_Draw.words[1] = word1;
}

void scnSetObjectLightLevel(int32_t level) {
    // Both bits are cleared first, or going from level 3 to 1 would leave 0x30000 in place. A
    // level of 0 or below leaves them clear.
    g_Draw.words[0] &= ~0x30000u;
    if (level == 1) g_Draw.words[0] |= 0x10000u;
    if (level >= 2) g_Draw.words[0] |= 0x30000u;
}

int32_t scnGetObjectLightLevel() {
    switch (g_Draw.words[0] & 0x30000u) {
        case 0x10000u:
            return 1;
        case 0x20000u:
            return 2;
        case 0x30000u:
            return 3;
        default:
            return 0;
    }
}

// There is one hook for all object nodes, and null removes it. The user pointer is handed back at
// each draw and must stay valid until then.
void scnSetObjectPostDrawHook(ScnObjectPostDrawHook hook, void* user) {
    g_Draw.hook = hook;
    g_Draw.hookUser = user;
}

// Reads both sources completely before compiling, so a missing file returns -1 with no GL object
// created. The names are appended directly to the directory, which must therefore end in a
// separator. Needs a current GL context.
int32_t scnLoadStdShader() {
    const std::string dir = scnGetShaderDirectory();
    std::string sources[2];
    const char* names[2] = {"xgstdshader.vert", "xgstdshader.frag"};
    for (int i = 0; i < 2; ++i) {
        FILE* file = std::fopen((dir + names[i]).c_str(), "rb");
        if (file == nullptr) return -1;
        // Reads until nothing more comes, so the file size need not be known: 10000 bytes arrive
        // as 4096, 4096 and 1808.
        char chunk[4096];
        size_t n = 0;
        while ((n = std::fread(chunk, 1, sizeof chunk, file)) > 0) sources[i].append(chunk, n);
        std::fclose(file);
    }
    std::vector<char> work(xggldShaderSourceBufferSize(uint32_t(sources[0].size()), uint32_t(sources[1].size())), 0);
    const int32_t result = xggldCompileShaders(work.data(), sources[0].c_str(), uint32_t(sources[0].size()),
                                               sources[1].c_str(), uint32_t(sources[1].size()));
    if (result >= 0) return 1;
    // A failed compile can leave objects behind, which are deleted here; 0 marks one that was not
    // left.
    const uint32_t failed[3] = {xggldShaderFailedVertexObject(), xggldShaderFailedFragmentObject(),
                                xggldShaderFailedProgramObject()};
    for (uint32_t object : failed) {
        if (object != 0) glDeleteObjectARB(object);
    }
    return -1;
}
