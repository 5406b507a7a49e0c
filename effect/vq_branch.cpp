/*
 * Runs one node of an effect: it emits leaves from the node's records, places, steps and draws
 * them, and deletes the dead ones. Update works out the world matrix, emits through EmitPass and
 * hands matrices down in UpdateList; Step then advances the leaves and the clocks that the next
 * emission test reads. Step and Draw do nothing until Update has set the started flag. A flat node
 * keeps one leaf list per record in m_Heads, a hierarchical one a tree under m_Heads[0] whose
 * depth is the record index. The bank holds a current record, which is selected before leaves are
 * worked on.
 */
#include "effect/vq_branch.h"

#include <cstring>

#include "effect/vq_data_bank.h"
#include "effect/vq_leaf.h"
#include "graphics/scn_node.h"
#include "graphics/scn_scene.h"
#include "scene/scn_system.h"
#include "graphics/scn_util.h"

namespace {

ScnScene* EffectScene() {
    ScnScene* scene = scnSceneGetCurrent();
    return scene != nullptr ? scene : scnGetDefaultScene();
}

// Squared distance from the eye to the matrix's translation (elements 12 to 14), or -1 without a
// camera, which no square can equal. Limits compared with it are squared too: 10 units away gives
// 100.
float EyeDistanceSq(const float* matrix) {
    ScnScene* scene = EffectScene();
    if (scene == nullptr || scene->m_Camera == nullptr) return -1.0f;
    float eye[4];
    scene->m_Camera->GetEye(eye);
    const float dx = eye[0] - matrix[12], dy = eye[1] - matrix[13], dz = eye[2] - matrix[14];
    return dx * dx + dy * dy + dz * dz;
}

}  // namespace

// After a missing node or a failed allocation the object still exists but carries the error flag,
// which makes Update, Step and Draw return at once. The context and its bank must not be null,
// since both are used in the initialiser list.
VqBranch::VqBranch(VqTrackContext* context, VqBranch** branches, const float* initial)
    : m_Context(context), m_Bank(context->bank), m_Node(context->bank->GetNode()), m_Branches(branches) {
    SetTag("VQBR");
    m_State = {};
    scnMatIdentity(m_State.world);
    if (initial != nullptr) {
        scnMatCopy(m_Local, initial);
        m_Bits |= kHasMatrix;
    } else {
        scnMatIdentity(m_Local);
    }
    m_Bits |= kEmit;
    m_State.attach = context->attach;
    if (m_Node == nullptr) {
        SetFlag(VQ_FLAG_ERROR);
        return;
    }
    m_State.repeat = m_Node->repeat;
    m_State.flag4 = (m_Node->flags & VQ_NODE_STATE_A) != 0 ? 1 : 0;
    m_State.flag200 = (m_Node->flags & VQ_NODE_STATE_B) != 0 ? 1 : 0;
    m_State.nodeWord = m_Node->nodeWord;
    m_LeafCount = m_Node->leafCount;
    if (m_LeafCount == 0) return;
    m_Heads = static_cast<VqLeaf**>(VqHeapAlloc(sizeof(VqLeaf*) * m_LeafCount));
    m_Accumulators = static_cast<float*>(VqHeapAlloc(sizeof(float) * m_LeafCount));
    m_FirstMarks = static_cast<uint32_t*>(VqHeapAlloc(sizeof(uint32_t) * m_LeafCount));
    m_Requests = static_cast<Request*>(VqHeapAlloc(sizeof(Request) * m_LeafCount));
    if (m_Heads == nullptr || m_Accumulators == nullptr || m_FirstMarks == nullptr || m_Requests == nullptr) {
        SetFlag(VQ_FLAG_ERROR);
        return;
    }
    std::memset(m_Heads, 0, sizeof(VqLeaf*) * m_LeafCount);
    std::memset(m_Accumulators, 0, sizeof(float) * m_LeafCount);
    std::memset(m_FirstMarks, 0, sizeof(uint32_t) * m_LeafCount);
    std::memset(m_Requests, 0, sizeof(Request) * m_LeafCount);
}

VqBranch::~VqBranch() {
    Release();
    // Arrays of a branch that failed at construction.
    VqHeapFree(m_Heads);
    VqHeapFree(m_Accumulators);
    VqHeapFree(m_FirstMarks);
    VqHeapFree(m_Requests);
}

// Visits each leaf before its children. f may change a leaf but must not delete it, because its
// children are read after the call.
template <class F>
void VqBranch::ForEachLeaf(VqLeaf* list, F&& f) {
    for (VqLeaf* leaf = list; leaf != nullptr;) {
        VqLeaf* next = leaf->m_Next;
        f(leaf);
        if (leaf->m_FirstChild != nullptr) ForEachLeaf(leaf->m_FirstChild, f);
        leaf = next;
    }
}

void VqBranch::DeleteList(VqLeaf* list) {
    while (list != nullptr) {
        VqLeaf* next = list->m_Next;
        DeleteList(list->m_FirstChild);
        delete list;
        list = next;
    }
}

// Deletes the leaves and arrays and marks the branch dead; the flag makes a second call, such as
// the destructor's, return at once.
void VqBranch::Release() {
    if (HasFlag(VQ_FLAG_DEAD)) return;
    // When the node has successors, the first leaf's matrix is kept in m_Local. This has to come
    // before the leaves are deleted.
    if (m_Node != nullptr && m_Node->successorCount != 0) {
        const float* first = GetFirstLeafMatrix();
        if (first != nullptr) scnMatCopy(m_Local, first);
    }
    if (m_Heads != nullptr)
        for (uint32_t i = 0; i < m_LeafCount; ++i) DeleteList(m_Heads[i]);
    VqHeapFree(m_Heads);
    VqHeapFree(m_Accumulators);
    VqHeapFree(m_FirstMarks);
    VqHeapFree(m_Requests);
    m_Heads = nullptr;
    m_Accumulators = nullptr;
    m_FirstMarks = nullptr;
    m_Requests = nullptr;
    SetFlag(VQ_FLAG_DEAD);
}

// Applies the attachment to m_State.world: kind 0 leaves it alone, kind 2 follows the first leaf
// of another branch, and other kinds follow the context's node. A bone name takes precedence over
// a bone index. m_Node needs no test here, as Update has already turned away a branch with the
// error flag.
void VqBranch::Attach() {
    const VqNodeRecord* n = m_Node;
    if (n->attachKind == 0) return;
    const char* name = n->boneName.Get();
    const bool noBone = n->boneIndex == -1 && name == nullptr;
    float bone[16];
    scnMatIdentity(bone);
    if (n->attachKind == 2) {
        const VqEffectRecord* effect = m_Bank->GetEffect();
        // A target outside the effect's nodes is skipped.
        if (effect == nullptr || n->attachTarget < 0 || uint32_t(n->attachTarget) >= effect->nodeCount) return;
        VqBranch* other = m_Branches[n->attachTarget];
        if (other == nullptr || other->HasFlag(VQ_FLAG_DEAD) || other->m_Heads == nullptr ||
            other->m_Heads[0] == nullptr)
            return;
        VqLeaf* leaf = other->m_Heads[0];
        ScnNode* node = leaf->GetOutput()->node;
        m_State.attach = node;
        if (noBone || node == nullptr) {
            scnMatCopy(m_State.world, leaf->GetMatrix());
            if (n->keepRotation == 0) scnMatClearRotation(m_State.world, nullptr);
            return;
        }
        if (name != nullptr)
            node->GetNodeMatrixByName(bone, name);
        else
            node->GetNodeMatrix(bone, n->boneIndex);
        if (n->keepRotation == 0) scnMatClearRotation(bone, nullptr);
        scnMatMultiply(m_State.world, leaf->GetMatrix(), bone);
        return;
    }
    ScnNode* node = m_Context->attach;
    m_State.attach = node;
    if (node == nullptr || noBone) return;
    float base[16];
    // The world matrix is both input and output below, so the input is read from a copy.
    scnMatCopy(base, m_State.world);
    if (n->keepRotation != 0) {
        if (name != nullptr)
            node->GetNodeWorldMatrixByName(m_State.world, base, name);
        else
            node->GetNodeWorldMatrix(m_State.world, base, n->boneIndex);
        return;
    }
    if (name != nullptr)
        node->GetNodeMatrixByName(bone, name);
    else
        node->GetNodeMatrix(bone, n->boneIndex);
    scnMatClearRotation(bone, nullptr);
    scnMatMultiply(m_State.world, base, bone);
}

void VqBranch::Update() {
    if (HasFlag(VQ_FLAG_DEAD | VQ_FLAG_ERROR) || m_Heads == nullptr) return;
    // With advanced set, this call just refreshes matrices; the start delay, emission and waiting
    // requests are left for a later ordinary call.
    const bool advanced = m_Context->advanced != 0;
    if (!advanced && !HasFlag(VQ_FLAG_STARTED)) {
        // With a delay of 2 and a frame delta of 1, two calls add to m_Delay and the third starts
        // the branch. A delay of 0 starts it on the first call.
        if (m_Delay >= m_Node->startDelay) {
            SetFlag(VQ_FLAG_STARTED);
        } else {
            m_Delay += m_Context->frameDelta;
            return;
        }
    }
    if (HasFlag(VQ_FLAG_HIDDEN)) return;
    // The order matters: track matrix, then initial matrix, then Attach, which builds on the
    // result or replaces it.
    if ((m_Node->flags & VQ_NODE_NO_TRACK_MATRIX) == 0) scnMatCopy(m_State.world, m_Context->matrix);
    // The initial matrix wins over the track's.
    if ((m_Bits & kHasMatrix) != 0) scnMatCopy(m_State.world, m_Local);
    Attach();
    if ((m_Node->flags & (VQ_NODE_VIEW_CULL | VQ_NODE_VIEW_DRAW)) != 0) {
        ScnScene* scene = EffectScene();
        float x, y;
        const bool on = scene == nullptr || scene->m_Camera == nullptr ||
                        scene->ProjectToScreen(m_State.world + 12, m_Node->viewRadius, &x, &y) != 0;
        if (on)
            m_Bits &= ~uint32_t(kOffScreen);
        else
            m_Bits |= kOffScreen;
        // Culling ends the call before emission and matrix updates, whereas VQ_NODE_VIEW_DRAW just
        // leaves the bit for Draw to read.
        if ((m_Node->flags & VQ_NODE_VIEW_CULL) != 0 && !on) return;
    }
    if ((m_Node->flags & (VQ_NODE_DISTANCE_CULL | VQ_NODE_DISTANCE_DRAW)) != 0) {
        const float d = EyeDistanceSq(m_State.world);
        // An unknown distance (-1) or a limit of 0 or less does not count as far. The limit is
        // compared with a squared distance, so 400 means 20 units.
        const bool far = d >= 0.0f && m_Node->cullDistance > 0.0f && m_Node->cullDistance < d;
        if (far)
            m_Bits |= kFar;
        else
            m_Bits &= ~uint32_t(kFar);
        if ((m_Node->flags & VQ_NODE_DISTANCE_CULL) != 0 && far) return;
    }
    if (!advanced) {
        if (Hierarchical()) {
            EmitPass(&m_Heads[0], 0, nullptr);
        } else {
            // Records run in index order, so a linked leaf finds target leaves made in this same
            // call only if the target's record comes first.
            for (uint32_t d = 0; d < m_LeafCount; ++d) EmitPass(&m_Heads[d], d, nullptr);
        }
    }
    for (uint32_t i = 0; i < m_LeafCount; ++i) {
        Request& request = m_Requests[i];
        // Handled after emission, so that leaves made in this call switch lists too. The bit is
        // cleared below, which applies a request in one ordinary call.
        if (!advanced && (request.bits & 1) != 0) {
            m_Bank->SelectLeaf(int32_t(i));
            for (VqLeaf* leaf = ListAt(i); leaf != nullptr; leaf = leaf->m_Next)
                if (leaf->GetRecord()->id == request.leafId) leaf->SelectModuleList(request.listId);
        }
        if (m_Heads[i] != nullptr) UpdateList(m_Heads[i], m_State.world, i);
        if (!advanced) request.bits &= uint8_t(~1u);
    }
}

// Decides whether the record emits now. Top-level and flat records use the branch's time and an
// accumulator per record; deeper records use the parent leaf's time and accumulator, so each
// parent emits children on its own schedule.
bool VqBranch::EmissionTest(const VqLeafRecord* r, uint32_t depth, VqLeaf* parent) {
    float clock;
    if (depth == 0 || !Hierarchical() || parent == nullptr) {
        clock = m_State.time;
        if (clock < r->startTime) return false;
        // The first emission once startTime is reached skips the interval, emit switch, duration
        // and probability tests below.
        if (m_FirstMarks[depth] == 0) {
            m_FirstMarks[depth] = 1;
            return true;
        }
        if (r->interval == 0.0f) return false;
        if (m_Accumulators[depth] < r->interval) return false;
        // With 2.5 saved up and an interval of 1, one emission happens and 0.5 stays; missed
        // intervals are not made up. This comes before the last tests, so a refused emission uses
        // up its interval as well.
        m_Accumulators[depth] = scnFmod(m_Accumulators[depth], r->interval);
    } else {
        clock = parent->GetTime();
        if (clock < r->startTime) return false;
        // This bit does for one parent leaf what m_FirstMarks does for a top-level record.
        if ((parent->m_TestBits & 8) == 0) {
            parent->m_TestBits |= 8;
            return true;
        }
        if (!(r->interval > 0.0f && parent->m_Accumulator >= r->interval)) return false;
        parent->m_Accumulator = scnFmod(parent->m_Accumulator, r->interval);
    }
    if ((m_Bits & kEmit) == 0) return false;
    // A negative duration sets no limit. With a start of 10 and a duration of 5, emission ends
    // when the clock reaches 15.
    if (r->duration >= 0.0f && clock - r->startTime >= r->duration) return false;
    return scnRandomFraction(1.0f) < r->probability;
}

// Draws how many leaves to emit, from 0 to 4,096. When both distances are 0 or more, counts and
// probability move from the near set to the far set with the squared eye distance; without a
// camera that distance is -1, which picks the near set.
int32_t VqBranch::Count(const VqLeafRecord* r) {
    float probability = r->probability, minimum = r->minCount, maximum = r->maxCount;
    float maximumTest = r->maxCount;
    if (r->nearDistance >= 0.0f && r->farDistance >= 0.0f) {
        const float d = EyeDistanceSq(m_State.world);
        const float nearD = r->nearDistance, farD = r->farDistance;
        if (d < nearD || (d <= nearD && farD == nearD)) {
            // Near set (also for equal near and far at d = near, which would divide 0 by 0).
        } else if (d > farD) {
            probability = r->farProbability;
            minimum = r->farMinCount;
            maximum = maximumTest = r->farMaxCount;
        } else {
            // With near 100, far 400 and d 250, t is 0.5, so a near minimum of 4 and a far minimum
            // of 2 give 3.
            const float t = (d - nearD) / (farD - nearD);
            probability = r->probability - (r->probability - r->farProbability) * t;
            minimum = r->minCount - (r->minCount - r->farMinCount) * t;
            maximum = r->maxCount - (r->maxCount - r->farMaxCount) * t;
            maximumTest = r->farMaxCount;
        }
    }
    if (scnRandomFraction(100.0f) > probability) return 0;
    // A negative maximum turns the random spread off and the minimum alone is the count. Between
    // near and far, the far maximum decides this, not the blended one.
    if (maximumTest < 0.0f) return minimum > 0.0f ? (minimum > 4096.0f ? 4096 : int32_t(minimum)) : 0;
    // The added 1 brings the maximum within reach: with 2 and 5 the range is 4, and a draw of 3.4
    // is floored to 3 and gives 5.
    const float n = minimum + scnFloorB(scnRandomFraction(maximum + 1.0f - minimum));
    // Counts beyond what any effect emits at once are data faults.
    if (!(n > 0.0f)) return 0;
    // Clamped before the cast, because converting a float too large for int32_t is undefined.
    return n > 4096.0f ? 4096 : int32_t(n);
}

// Emits the record at this depth into the list at head if its test passes, then, in a hierarchy,
// goes one record down for the children of each leaf. parent is null at the top, and the recursion
// ends when depth reaches m_LeafCount.
void VqBranch::EmitPass(VqLeaf** head, uint32_t depth, VqLeaf* parent) {
    if (depth >= m_LeafCount) return;
    m_Bank->SelectLeaf(int32_t(depth));
    const VqLeafRecord* r = m_Bank->GetLeaf();
    if (r == nullptr) return;
    const bool hierarchical = Hierarchical();
    if (EmissionTest(r, depth, parent)) {
        VqLeaf* last = *head;
        while (last != nullptr && last->m_Next != nullptr) last = last->m_Next;
        if ((r->flags & VQ_LEAF_NOTIFY) != 0 && m_Context->callback != nullptr)
            m_Context->callback(2, m_State.time, r->notify1, r->notify2);
        const int32_t n = Count(r);
        for (int32_t k = 0; k < n; ++k) {
            m_Bank->SelectLeaf(int32_t(depth));
            const VqLeafSpawn spawn{uint32_t(n), uint32_t(k), depth, m_Requests[depth].resourceA,
                                    m_Requests[depth].resourceB};
            VqLeaf* leaf = new VqLeaf(m_Context, &m_State, spawn);
            if (leaf == nullptr) continue;
            // Request 0 as it stands, also before any request (ids 0): a new
            // leaf of record id 0 then takes module list 0 when its record
            // has one (the emission pass asks for no request to have been made).
            const Request& first = m_Requests[0];
            if (leaf->GetRecord() != nullptr && leaf->GetRecord()->id == first.leafId)
                leaf->SelectModuleList(first.listId);
            leaf->m_Parent = parent;
            leaf->m_Previous = last;
            if (last == nullptr)
                *head = leaf;
            else
                last->m_Next = leaf;
            last = leaf;
            // Only a flat record whose output is not an object follows the
            // first leaf of its link target; the other links (a hierarchical
            // ancestor, a flat object) go through the scene library's link,
            // which does nothing, so such leaves have no linked leaf.
            if ((r->flags & VQ_LEAF_LINKED) != 0 && !hierarchical && r->kind != 0 && r->linkTarget < m_LeafCount)
                leaf->m_Linked = m_Heads[r->linkTarget];
        }
    }
    // Flat nodes: the caller walks the records in order.
    if (hierarchical) {
        // Leaves made just above are included, so a new leaf may emit children in the same pass.
        for (VqLeaf* leaf = *head; leaf != nullptr; leaf = leaf->m_Next) EmitPass(&leaf->m_FirstChild, depth + 1, leaf);
    }
}

// Updates each leaf before its children, because in a hierarchy their parent matrix normally comes
// from the leaf's fresh one. In a flat node the same matrix is passed on unchanged.
void VqBranch::UpdateList(VqLeaf* list, const float* parent, uint32_t depth) {
    for (VqLeaf* leaf = list; leaf != nullptr; leaf = leaf->m_Next) {
        m_Bank->SelectLeaf(int32_t(depth));
        leaf->Update(parent);
        VqLeaf* child = leaf->m_FirstChild;
        if (child == nullptr) continue;
        if (!Hierarchical()) {
            UpdateList(child, parent, depth + 1);
            continue;
        }
        if ((leaf->GetOutput()->flags & VQ_OUT_REPEAT) != 0) child->GetOutput()->flags |= VQ_OUT_REPEAT;
        m_Bank->SelectLeaf(int32_t(depth + 1));
        const VqLeafRecord* childRecord = m_Bank->GetLeaf();
        const float* matrix = leaf->GetMatrix();
        // The child record, not the leaf's own, decides what the children hang from: a bone of the
        // leaf's node, the linked leaf's matrix or the leaf's own matrix.
        if (childRecord != nullptr && childRecord->boneChildren == 1) {
            // Allocated when first needed and kept for later calls. If this fails, the children
            // follow the leaf's own matrix.
            if (leaf->m_BoneMatrix == nullptr)
                leaf->m_BoneMatrix = static_cast<float*>(VqHeapAlloc(16 * sizeof(float)));
            ScnNode* node = leaf->GetOutput()->node;
            if (leaf->m_BoneMatrix != nullptr) {
                if (leaf->GetRecord()->kind != 0 || node == nullptr) {
                    scnMatCopy(leaf->m_BoneMatrix, leaf->GetMatrix());
                } else if (childRecord->boneMode == 0) {
                    float bone[16];
                    scnMatIdentity(bone);
                    node->GetNodeMatrix(bone, childRecord->boneIndex);
                    // Mode 0 takes over just the bone's position: its translation goes into an
                    // identity matrix, so its rotation does not reach the children.
                    float move[16];
                    scnMatIdentity(move);
                    scnMatCopyTranslation(move, bone);
                    scnMatMultiply(leaf->m_BoneMatrix, leaf->GetMatrix(), move);
                } else {
                    scnMatCopy(leaf->m_BoneMatrix, leaf->GetMatrix());
                    node->GetNodeWorldMatrix(leaf->m_BoneMatrix, leaf->GetMatrix(), childRecord->boneIndex);
                }
                matrix = leaf->m_BoneMatrix;
            }
        } else if (childRecord != nullptr && (childRecord->flags & VQ_LEAF_LINKED) != 0) {
            if (leaf->m_Linked != nullptr) matrix = leaf->m_Linked->GetMatrix();
        }
        UpdateList(child, matrix, depth + 1);
    }
}

void VqBranch::StepList(VqLeaf* list) {
    for (VqLeaf* leaf = list; leaf != nullptr; leaf = leaf->m_Next) {
        m_Bank->SelectLeaf(int32_t(leaf->GetDepth()));
        leaf->Step();
        if (leaf->m_FirstChild != nullptr) StepList(leaf->m_FirstChild);
    }
}

void VqBranch::DrawList(VqLeaf* list) {
    for (VqLeaf* leaf = list; leaf != nullptr; leaf = leaf->m_Next) {
        m_Bank->SelectLeaf(int32_t(leaf->GetDepth()));
        leaf->SecondPass();
        if (leaf->m_FirstChild != nullptr) DrawList(leaf->m_FirstChild);
    }
}

// m_Linked is a bare pointer, so its holders have to drop it before the target is freed.
void VqBranch::ForgetLinks(VqLeaf* list, const VqLeaf* gone) {
    ForEachLeaf(list, [gone](VqLeaf* leaf) {
        if (leaf->m_Linked == gone) leaf->m_Linked = nullptr;
    });
}

// Deletes dead leaves that have no children. A dead leaf with living children stays, because they
// hang from it. Children are handled first, so a dead leaf that loses its last child here can go
// in the same pass.
void VqBranch::RemoveDead(VqLeaf** head) {
    for (VqLeaf* leaf = *head; leaf != nullptr;) {
        VqLeaf* next = leaf->m_Next;
        if (leaf->m_FirstChild != nullptr) RemoveDead(&leaf->m_FirstChild);
        if (leaf->m_FirstChild == nullptr && leaf->HasFlag(VQ_FLAG_DEAD)) {
            if (leaf->m_Previous != nullptr)
                leaf->m_Previous->m_Next = next;
            else
                *head = next;
            if (next != nullptr) next->m_Previous = leaf->m_Previous;
            leaf->m_Linked = nullptr;
            // Followers of this leaf must not keep its address.
            for (uint32_t i = 0; i < m_LeafCount; ++i) ForgetLinks(m_Heads[i], leaf);
            delete leaf;
        }
        leaf = next;
    }
}

void VqBranch::Step() {
    if (!HasFlag(VQ_FLAG_STARTED) || HasFlag(VQ_FLAG_DEAD | VQ_FLAG_ERROR | VQ_FLAG_HIDDEN) || m_Heads == nullptr)
        return;
    for (uint32_t i = 0; i < m_LeafCount; ++i) StepList(m_Heads[i]);
    // Has to be copied before RemoveDead, which may delete this leaf.
    if (m_Heads[0] != nullptr && m_Heads[0]->HasFlag(VQ_FLAG_DEAD)) scnMatCopy(m_Local, m_Heads[0]->GetMatrix());
    for (uint32_t i = 0; i < m_LeafCount; ++i) RemoveDead(&m_Heads[i]);
    const float delta = m_Context->frameDelta;
    // Below 0.01 neither the accumulators nor the time move, though the leaves have already been
    // stepped.
    if (delta < 0.01f) return;
    for (uint32_t i = 0; i < m_LeafCount; ++i) {
        m_Bank->SelectLeaf(int32_t(i));
        const VqLeafRecord* r = m_Bank->GetLeaf();
        if (r == nullptr || m_State.time < r->startTime) continue;
        m_Accumulators[i] += m_Heads[i] != nullptr ? m_Heads[i]->GetStep() : delta;
    }
    m_State.time += delta;
    // A negative endTime means no end by time. Release also deletes leaves that are still alive.
    if (m_Node->endTime >= 0.0f && m_State.time >= m_Node->endTime) Release();
}

void VqBranch::Draw() {
    if (!HasFlag(VQ_FLAG_STARTED) || HasFlag(VQ_FLAG_DEAD | VQ_FLAG_ERROR | VQ_FLAG_HIDDEN) || m_Heads == nullptr)
        return;
    if ((m_Node->flags & VQ_NODE_VIEW_DRAW) != 0 && (m_Bits & kOffScreen) != 0) return;
    if ((m_Node->flags & VQ_NODE_DISTANCE_DRAW) != 0 && (m_Bits & kFar) != 0) return;
    for (uint32_t i = 0; i < m_LeafCount; ++i) DrawList(m_Heads[i]);
}

// Finds the first leaf of a record's list. A hierarchy is followed through first children, so
// depth 2 is m_Heads[0]->m_FirstChild->m_FirstChild, and a shorter chain gives null.
VqLeaf* VqBranch::ListAt(uint32_t depth) const {
    if (m_Heads == nullptr || depth >= m_LeafCount) return nullptr;
    if (!Hierarchical()) return m_Heads[depth];
    VqLeaf* list = m_Heads[0];
    for (uint32_t d = 0; d < depth && list != nullptr; ++d) list = list->m_FirstChild;
    return list;
}

// Stored for later leaves, which receive it through VqLeafSpawn, and pushed to those in the list
// now. Both indices are sent together, so the stored B goes along unchanged.
void VqBranch::SetResourceIndexA(int32_t record, uint8_t value) {
    if (HasFlag(VQ_FLAG_ERROR) || m_Requests == nullptr || record < 0 || uint32_t(record) >= m_LeafCount) return;
    m_Requests[record].resourceA = value;
    m_Bank->SelectLeaf(record);
    for (VqLeaf* leaf = ListAt(uint32_t(record)); leaf != nullptr; leaf = leaf->m_Next)
        leaf->SetResourceIndices(m_Requests[record].resourceA, m_Requests[record].resourceB);
}

void VqBranch::SetResourceIndexB(int32_t record, uint8_t value) {
    if (HasFlag(VQ_FLAG_ERROR) || m_Requests == nullptr || record < 0 || uint32_t(record) >= m_LeafCount) return;
    m_Requests[record].resourceB = value;
    m_Bank->SelectLeaf(record);
    for (VqLeaf* leaf = ListAt(uint32_t(record)); leaf != nullptr; leaf = leaf->m_Next)
        leaf->SetResourceIndices(m_Requests[record].resourceA, m_Requests[record].resourceB);
}

// Only notes the request; the next Update that gets past its early returns without advanced set
// applies it. Another call for the same id overwrites a waiting request. m_Node is not null here,
// because a missing node sets the error flag.
void VqBranch::RequestModuleList(int32_t leafId, int32_t listId) {
    if (HasFlag(VQ_FLAG_ERROR) || m_Requests == nullptr) return;
    for (uint32_t i = 0; i < m_LeafCount; ++i) {
        const VqLeafRecord* r = m_Node->leaves.Get()[i].Get();
        if (r->id != leafId) continue;
        m_Requests[i].leafId = leafId;
        m_Requests[i].listId = listId;
        m_Requests[i].bits |= 1;
    }
}

// Reaches leaves alive now, at any depth; leaves emitted later do not get the value from here.
void VqBranch::SetLeafParam(int32_t leafId, float value) {
    if (m_Heads == nullptr) return;
    for (uint32_t i = 0; i < m_LeafCount; ++i)
        ForEachLeaf(m_Heads[i], [leafId, value](VqLeaf* leaf) {
            if (leaf->GetRecord() == nullptr || leaf->GetRecord()->id != leafId) return;
            leaf->m_ParamLeafId = leafId;
            leaf->m_ParamValue = value;
            leaf->m_ParamSet = 1;
        });
}

void VqBranch::SendEvent(int32_t event, int32_t valueA, int32_t valueB) {
    if (m_Heads == nullptr) return;
    for (uint32_t i = 0; i < m_LeafCount; ++i)
        ForEachLeaf(m_Heads[i], [this, event, valueA, valueB](VqLeaf* leaf) {
            m_Bank->SelectLeaf(int32_t(leaf->GetDepth()));
            leaf->SendEvent(event, valueA, valueB);
        });
}

int32_t VqBranch::HasLeaves() const {
    if (m_Heads == nullptr) return 0;
    for (uint32_t i = 0; i < m_LeafCount; ++i)
        if (m_Heads[i] != nullptr) return 1;
    return 0;
}

// Tells whether a record has yet to make its first emission; later interval emissions do not
// count. After Release the marks are gone and the answer is 0.
int32_t VqBranch::HasPendingEmission() const {
    if (m_FirstMarks == nullptr) return 0;
    for (uint32_t i = 0; i < m_LeafCount; ++i) {
        // Records below the first level of a hierarchy emit from their parents.
        if (Hierarchical() && i > 0) break;
        if (m_FirstMarks[i] == 0) return 1;
    }
    return 0;
}

ScnNode* VqBranch::GetFirstOutput() const {
    VqLeaf* first = m_Heads != nullptr ? m_Heads[0] : nullptr;
    return first != nullptr ? first->GetOutput()->node : nullptr;
}

const float* VqBranch::GetFirstLeafMatrix() const {
    VqLeaf* first = m_Heads != nullptr ? m_Heads[0] : nullptr;
    return first != nullptr ? first->GetMatrix() : nullptr;
}

// The flag goes into the record, not the leaf, so it holds for other leaves that share the record.
void VqBranch::MarkLeafRecords() {
    if (m_Heads == nullptr) return;
    for (uint32_t i = 0; i < m_LeafCount; ++i)
        if (m_Heads[i] != nullptr) m_Heads[i]->GetRecord()->flags |= VQ_LEAF_NODE_FLAG_4;
}

void VqBranch::UnmarkLeafRecords() {
    if (m_Heads == nullptr) return;
    for (uint32_t i = 0; i < m_LeafCount; ++i)
        if (m_Heads[i] != nullptr) m_Heads[i]->GetRecord()->flags &= ~uint32_t(VQ_LEAF_NODE_FLAG_4);
}
