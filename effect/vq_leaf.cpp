/*
 * Runs one emitted element of an effect: makes its scene node, lets a chain of modules change its
 * matrix and output, and hands the node over for drawing. The leaf and its modules share one
 * output struct by pointer, through which modules ask for a freeze or an own rate. The update
 * starts from the parent's matrix and passes it along the chain, the second pass works on the
 * result, and the step then moves the clocks and ends the life. List lookups go by the bank's leaf
 * cursor, so it must stand on this leaf's record whenever a chain is built or updated.
 */
#include "effect/vq_leaf.h"

#include <cstring>

#include "effect/vq_data_bank.h"
#include "effect/vq_module.h"
#include "graphics/xg_draw_list.h"
#include "scene/scn_holder.h"
#include "graphics/scn_node.h"
#include "scene/scn_prim_node.h"
#include "graphics/scn_scene.h"
#include "scene/scn_system.h"
#include "graphics/scn_util.h"

namespace {

ScnScene* EffectScene() {
    ScnScene* scene = scnSceneGetCurrent();
    return scene != nullptr ? scene : scnGetDefaultScene();
}

// Squared distance from the current scene camera's eye; -1 without camera.
float EyeDistanceSq(const float* matrix) {
    ScnScene* scene = EffectScene();
    if (scene == nullptr || scene->m_Camera == nullptr) return -1.0f;
    float eye[4];
    scene->m_Camera->GetEye(eye);
    // Elements 12 to 14 of a matrix hold its position. The result stays squared, so the limits it
    // is compared with must be squares too.
    const float dx = eye[0] - matrix[12], dy = eye[1] - matrix[13], dz = eye[2] - matrix[14];
    return dx * dx + dy * dy + dz * dz;
}

// 1 on screen (or nothing to test against), 0 off screen.
int32_t OnScreen(const float* matrix, float radius) {
    ScnScene* scene = EffectScene();
    if (scene == nullptr || scene->m_Camera == nullptr) return 1;
    float x, y;
    return scene->ProjectToScreen(matrix + 12, radius, &x, &y);
}

// Comes from the effect heap, so it must go back through VqHeapFree. The result can be null, and
// callers fill the matrix themselves before it is read.
float* NewMatrix() { return static_cast<float*>(VqHeapAlloc(16 * sizeof(float))); }

// The quad of a primitive leaf: corners (-w, h), (-w, -h), (w, h), (w, -h),
// built by the node from its half sizes.
void VqSetPrimitiveQuad(ScnNode* node, float w, float h) {
    // The factory decides the class of the node, so one that is not a primitive is left as it is.
    auto* primitive = dynamic_cast<ScnPrimitiveNode*>(node);
    if (primitive == nullptr) return;
    primitive->m_HalfWidth = w;
    primitive->m_HalfHeight = h;
    primitive->RebuildQuad();
}

}  // namespace

// The resources are set before the chain is built, so module constructors already find the node in
// the output. Modules keep the address of m_Output, so a leaf must stay at its place in memory
// while its chain exists.
VqLeaf::VqLeaf(VqTrackContext* context, VqBranchState* branch, const VqLeafSpawn& spawn)
    : m_Record(context->bank->GetLeaf()),
      m_Depth(spawn.depth),
      m_Context(context),
      m_Branch(branch),
      m_Bank(context->bank) {
    SetTag("VQLF");
    scnMatIdentity(m_Matrix);
    m_Output = {};
    m_Output.rate = 1.0f;
    m_Output.emitCount = int16_t(spawn.count);
    m_Output.emitIndex = int16_t(spawn.index);
    m_RequestA = spawn.resourceA;
    m_RequestB = spawn.resourceB;
    if (m_Record == nullptr) {
        SetFlag(VQ_FLAG_ERROR);
        return;
    }
    m_Output.kind = m_Record->kind;
    // Modules reach the resource lists through this untyped pointer. The life that follows is -1
    // for a negative minimum and the bare minimum for a negative maximum. Otherwise a floored
    // random part is added: with 10 and 12 the random call gets 12 + 1 - 10 = 3, the 1 being there
    // so that the maximum itself can come up.
    m_Output.kindData = m_Record->lists;
    if (m_Record->minLife < 0.0f)
        m_Life = -1.0f;
    else if (m_Record->maxLife < 0.0f)
        m_Life = m_Record->minLife;
    else
        m_Life = m_Record->minLife + scnFloorB(scnRandomFraction(m_Record->maxLife + 1.0f - m_Record->minLife));
    SetResourceIndices(spawn.resourceA, spawn.resourceB);
    if (!BuildChain(-1)) SetFlag(VQ_FLAG_ERROR);
    // Both draw flags are set or cleared outright, so the record decides them whatever the factory
    // gave the node.
    if (m_Output.node != nullptr) {
        ScnNode* node = m_Output.node;
        if ((m_Record->flags & VQ_LEAF_NODE_FLAG_10) != 0)
            node->m_DrawFlags |= 0x10;
        else
            node->m_DrawFlags &= ~0x10u;
        if ((m_Record->flags & VQ_LEAF_NODE_FLAG_40) != 0)
            node->m_DrawFlags |= 0x40;
        else
            node->m_DrawFlags &= ~0x40u;
    }
}

// The modules go first, while the output and node they point to still exist. The bone matrix is
// freed here too, although code outside the leaf fills it in.
VqLeaf::~VqLeaf() {
    DeleteChain();
    VqHeapFree(m_OffsetMatrix);
    VqHeapFree(m_FrozenMatrix);
    VqHeapFree(m_BoneMatrix);
    delete m_Output.node;
    m_Output.node = nullptr;
}

void VqLeaf::DeleteChain() {
    while (m_Modules != nullptr) {
        // The link lies inside the module, so it must be read before the delete.
        VqModule* next = m_Modules->GetNext();
        delete m_Modules;
        m_Modules = next;
    }
}

// Builds the chain of the list with the id; a list the record lacks makes an
// empty chain. false (chain empty) when a class is missing or cannot be made.
bool VqLeaf::BuildChain(int32_t listId) {
    DeleteChain();
    const VqModuleList* list = m_Bank->FindModuleList(listId);
    if (list == nullptr) return true;
    VqModule* last = nullptr;
    for (uint32_t i = 0; i < list->moduleCount; ++i) {
        // The module's constructor takes its record and parameter size from the bank's cursor, so
        // the cursor must be moved before create is called.
        m_Bank->SelectModule(listId, int32_t(i));
        const VqModuleRecord* record = m_Bank->GetModule();
        VqModuleCreateFunc create =
            m_Context->registry != nullptr && record != nullptr ? m_Context->registry->Find(record->type) : nullptr;
        VqModule* module = create != nullptr ? create(m_Context, m_Branch, &m_Output) : nullptr;
        // One missing class fails the whole list, as the modules already made are deleted again.
        // The callers turn this into the error flag.
        if (module == nullptr) {
            DeleteChain();
            return false;
        }
        if (last == nullptr)
            m_Modules = module;
        else
            last->SetNext(module);
        // Appending at the end keeps the record's order, which matters because each module works
        // on the matrix the one before it left.
        last = module;
    }
    return true;
}

// Swaps the chain for another list while the leaf lives. An unknown id leaves the old chain
// running. The answer is 1 even if the new chain cannot be built; the error flag tells that case.
int32_t VqLeaf::SelectModuleList(int32_t listId) {
    if (HasFlag(VQ_FLAG_ERROR)) return 0;
    const VqModuleList* list = m_Bank->FindModuleList(listId);
    if (list == nullptr) return 0;
    m_ListId = listId;
    DeleteChain();
    if (list->matrixMode != 0) {
        if (m_OffsetMatrix == nullptr) m_OffsetMatrix = NewMatrix();
        if (m_OffsetMatrix != nullptr) {
            // Takes the leaf's present matrix as a fixed offset for the new list, in mode 2
            // combined with a bone of the node. Update then puts this offset on the parent's
            // matrix each time.
            scnMatCopy(m_OffsetMatrix, m_Matrix);
            if (list->matrixMode == 2 && m_Output.node != nullptr) {
                float bone[16];
                scnMatIdentity(bone);
                m_Output.node->GetNodeMatrix(bone, list->bone);
                scnMatMultiply(m_OffsetMatrix, m_OffsetMatrix, bone);
            }
            if (list->keepRotation == 0) scnMatClearRotation(m_OffsetMatrix, nullptr);
        }
    }
    // A repeat asked for by the old chain must not carry over to the new one.
    m_Output.flags &= uint16_t(~VQ_OUT_REPEAT);
    if (!BuildChain(listId)) SetFlag(VQ_FLAG_ERROR);
    return 1;
}

ScnDataHolder* VqLeaf::ListItem(int32_t list, uint32_t r) const {
    const VqResourceList& l = m_Record->lists[list];
    if (r >= l.count) return nullptr;
    // The list holds item numbers of the bank, not objects, so r is looked up twice: list entry r
    // gives the number, and the bank gives the object.
    return m_Bank->GetResourceItem(l.items.Get()[r]);
}

ScnNode* VqLeaf::MakeNode() {
    ScnNodeCreateFunc create = scnNodeFactoryFind(scnNodeFactoryGetCurrent(), m_Record->kind);
    if (create == nullptr) {
        // The flag is shared by all leaves, so the message comes once per run, even if a second
        // kind is missing later.
        static bool told = false;
        if (!told) {
            told = true;
            scnPrintWarning("[Vqk][Err]No scene node of kind %d.\n", m_Record->kind);
        }
        return nullptr;
    }
    return create();
}

void VqLeaf::SetResourceIndices(uint8_t a, uint8_t b) {
    if (m_Record == nullptr) return;
    m_RequestA = a;
    m_RequestB = b;
    auto attach = [](ScnNode* node, ScnDataHolder* holder) {
        if (holder != nullptr) node->Attach(holder);
    };
    const int32_t kind = m_Record->kind;
    switch (kind) {
        case 0: {
            // Kind 0 makes a new node on every call, so a node pointer taken from the output
            // earlier is no longer valid. Here a picks from list 0 and b from list 3.
            delete m_Output.node;
            m_Output.node = MakeNode();
            ScnNode* node = m_Output.node;
            if (node == nullptr) return;
            node->m_Priority = int32_t(m_Record->priority);
            if ((m_Record->flags & VQ_LEAF_NODE_FLAG_4) != 0) node->m_DrawFlags |= 4;
            node->m_NodeWord = m_Branch->nodeWord;
            attach(node, ListItem(0, a));
            attach(node, ListItem(3, b));
            attach(node, ListItem(1, 0));
            attach(node, ListItem(2, 0));
            // A second entry of list 2 is attached only if its object carries this tag; other
            // objects there are passed over.
            if (m_Record->lists[2].count >= 2) {
                ScnDataHolder* second = ListItem(2, 1);
                if (second != nullptr && std::memcmp(second->GetTag(), "NXMT", 4) == 0) attach(node, second);
            }
            return;
        }
        case 4:
        case 5:
        case 7:
        case 8: {
            // These kinds keep their first node. Later calls only store the two requests, and
            // neither index picks an item.
            if (m_Output.node != nullptr) return;
            m_Output.node = MakeNode();
            ScnNode* node = m_Output.node;
            if (node == nullptr) return;
            if (kind == 4) {
                attach(node, ListItem(0, 0));
                // The two entries of list 1 go on as a pair: with a count of 1, neither is
                // attached.
                if (m_Record->lists[1].count >= 2) {
                    attach(node, ListItem(1, 0));
                    attach(node, ListItem(1, 1));
                }
            } else if (kind == 5) {
                attach(node, ListItem(1, 0));
            } else if (kind == 7) {
                attach(node, ListItem(0, 0));
                attach(node, ListItem(1, 0));
            } else {
                node->m_Priority = int32_t(m_Record->priority);
                if ((m_Record->flags & VQ_LEAF_NODE_FLAG_4) != 0) node->m_DrawFlags |= 4;
                attach(node, ListItem(0, 0));
                node->m_NodeWord = m_Branch->nodeWord;
                VqSetPrimitiveQuad(node, m_Record->halfWidth, m_Record->halfHeight);
            }
            return;
        }
        default:
            return;
    }
}

float VqLeaf::GetStep() const {
    if ((m_Output.flags & VQ_OUT_OWN_RATE) != 0) return m_Context->frameDelta * m_Output.rate;
    return m_Context->frameDelta;
}

void VqLeaf::Update(const float* parent) {
    if (HasFlag(VQ_FLAG_DEAD | VQ_FLAG_ERROR)) return;
    const uint32_t flags = m_Record->flags;
    // Until the first Step clears bit 4, the matrix may still be the constructor's identity, so
    // testing it would cull by a false position. Afterwards the tests see the matrix of the last
    // full update. The cull flags end the update here, while the draw flags only leave a bit for
    // SecondPass.
    if ((m_TestBits & 4) == 0) {
        if ((flags & (VQ_LEAF_VIEW_CULL | VQ_LEAF_VIEW_DRAW)) != 0) {
            if (OnScreen(m_Matrix, m_Record->viewRadius) == 0)
                m_TestBits |= 1;
            else
                m_TestBits &= uint16_t(~1u);
            if ((flags & VQ_LEAF_VIEW_CULL) != 0 && (m_TestBits & 1) != 0) return;
        }
        if ((flags & (VQ_LEAF_DISTANCE_CULL | VQ_LEAF_DISTANCE_DRAW)) != 0) {
            const float d = EyeDistanceSq(m_Matrix);
            // Both limits are squared distances, and one of 0 or less is off. A farCull of 100
            // culls beyond 10 units. The -1 given without a camera never culls.
            const bool culled = d >= 0.0f && ((m_Record->farCull > 0.0f && m_Record->farCull < d) ||
                                              (m_Record->nearCull > 0.0f && d < m_Record->nearCull));
            if (culled)
                m_TestBits |= 2;
            else
                m_TestBits &= uint16_t(~2u);
            if ((flags & VQ_LEAF_DISTANCE_CULL) != 0 && culled) return;
        }
    }
    // Once the track has advanced, a further update goes on only for a leaf whose output asks for
    // a repeat.
    if (m_Context->advanced != 0 && (m_Output.flags & VQ_OUT_REPEAT) == 0) return;

    if ((m_Output.flags & VQ_OUT_FREEZE) != 0) {
        if (m_FrozenMatrix != nullptr)
            scnMatCopy(m_Matrix, m_FrozenMatrix);
        else
            scnMatIdentity(m_Matrix);
    } else {
        scnMatCopy(m_Matrix, parent);
    }
    if (m_Record->keepRotation == 0) scnMatClearRotation(m_Matrix, nullptr);
    const VqModuleList* list = m_Bank->FindModuleList(m_ListId);
    if (list != nullptr && list->matrixMode != 0) {
        // A list can need an offset without having gone through SelectModuleList, as the first
        // list does. Identity then leaves the matrix unchanged.
        if (m_OffsetMatrix == nullptr) {
            m_OffsetMatrix = NewMatrix();
            if (m_OffsetMatrix != nullptr) scnMatIdentity(m_OffsetMatrix);
        }
        if (m_OffsetMatrix != nullptr) scnMatMultiply(m_Matrix, m_OffsetMatrix, m_Matrix);
    }
    ScnNode* node = m_Output.node;
    if (node != nullptr) {
        // Colour and UV start afresh on every update, so what the modules do to them does not pile
        // up from frame to frame.
        std::memcpy(node->m_Color, m_Context->color, sizeof node->m_Color);
        std::memcpy(node->m_Color2, m_Context->color, sizeof node->m_Color2);
        if (m_Output.kind == 8)
            node->SetUVOffset(0, 0.0f, 0.0f);
        else
            node->ResetUV();
    }
    // The two lowest output flags last for one update; a module that still wants one must set it
    // again in its pass.
    m_Output.flags &= uint16_t(~3u);
    for (VqModule* m = m_Modules; m != nullptr; m = m->GetNext()) {
        m_Bank->SetModuleCursor(m->GetRecord());
        VqModule::RunUpdatePass(m, m_Matrix, m->GetStep());
    }
    // A freeze asked for during the module pass takes the parent's matrix of this update. Later
    // updates start from that copy, so the leaf stops following its parent while its modules can
    // still move it.
    if ((m_Output.flags & VQ_OUT_FREEZE) != 0 && m_FrozenMatrix == nullptr) {
        m_FrozenMatrix = NewMatrix();
        if (m_FrozenMatrix != nullptr) scnMatCopy(m_FrozenMatrix, parent);
    }
    if (node != nullptr) {
        scnMatCopy(node->m_Local, m_Matrix);
        node->ApplyToScene();
    }
}

// Uses the matrix and test bits that Update left, so it must come after it.
void VqLeaf::SecondPass() {
    if (HasFlag(VQ_FLAG_DEAD | VQ_FLAG_ERROR)) return;
    const uint32_t flags = m_Record->flags;
    if ((flags & VQ_LEAF_LINKED) != 0 && m_Linked == nullptr) return;
    if ((flags & VQ_LEAF_VIEW_DRAW) != 0 && (m_TestBits & 1) != 0) return;
    if ((flags & VQ_LEAF_DISTANCE_DRAW) != 0 && (m_TestBits & 2) != 0) return;
    for (VqModule* m = m_Modules; m != nullptr; m = m->GetNext()) {
        if ((m->GetState() & VqModule::kSecondPass) == 0) continue;
        m_Bank->SetModuleCursor(m->GetRecord());
        VqModule::RunSecondPass(m, m_Matrix, m->GetStep());
    }
    ScnNode* node = m_Output.node;
    if (node == nullptr) return;
    // The other kinds stop here, but kind 8 goes on to the drawing code with the flag set.
    if ((flags & VQ_LEAF_NOT_DRAWN) != 0) {
        node->m_DrawFlags |= 0x20000;
        if (m_Output.kind != 8) return;
    }
    if ((flags & VQ_LEAF_BLEND_RULE) != 0)
        node->m_DrawFlags |= 0x20;
    else
        node->m_DrawFlags &= ~0x20u;
    // Alpha below 1 is enough by itself. With the blend rule, a blend of 0 or one with bit 8 also
    // counts: 9 is translucent, 1 at full alpha is not.
    const bool translucent = node->m_Color[3] < 1.0f || ((flags & VQ_LEAF_BLEND_RULE) != 0 &&
                                                         (m_Record->blend == 0 || (m_Record->blend & 8) != 0));
    if (translucent)
        node->m_DrawFlags |= ScnNode::kDrawTranslucent;
    else
        node->m_DrawFlags &= ~ScnNode::kDrawTranslucent;
    const int32_t kind = m_Output.kind;
    // Nodes of other kinds are not drawn from here; they had their matrix applied in Update.
    if (kind != 0 && kind != 4 && kind != 8) return;
    // Copied again because second-pass modules may have changed the matrix since Update.
    scnMatCopy(node->m_Local, m_Matrix);
    if (m_Context->queued != 0) {
        ScnNodeFactory* factory = scnNodeFactoryGetCurrent();
        if (factory != nullptr) xgDrawListAdd(factory->GetDrawList(), node);
    } else {
        node->Draw(0);
    }
}

// Runs for culled leaves as well, so they age and can die unseen.
void VqLeaf::Step() {
    if (HasFlag(VQ_FLAG_DEAD | VQ_FLAG_ERROR)) return;
    for (VqModule* m = m_Modules; m != nullptr; m = m->GetNext()) {
        m_Bank->SetModuleCursor(m->GetRecord());
        m->OnTimeStep();
        m->Step();
    }
    const float step = GetStep();
    // Compares the time before this step is added. With a start of 10 and steps of 4, the step
    // from 8 to 12 adds nothing, and the next one adds 4.
    if (m_Time >= m_Record->startTime) m_Accumulator += step;
    m_Time += step;
    m_TestBits &= uint16_t(~4u);
    // A life of 0 or less never runs out. The leaf is only marked here; deleting it is left to its
    // owner.
    if (m_Life > 0.0f && m_Time >= m_Life) SetFlag(VQ_FLAG_DEAD);
    if (m_Output.node != nullptr) m_Output.node->Hook14();
}

// A dead leaf still passes events on. One whose chain could not be built has no modules, so
// nothing happens.
void VqLeaf::SendEvent(int32_t event, int32_t valueA, int32_t valueB) {
    for (VqModule* m = m_Modules; m != nullptr; m = m->GetNext()) {
        m_Bank->SetModuleCursor(m->GetRecord());
        VqModule::SendEvent(m, event, valueA, valueB);
    }
}
