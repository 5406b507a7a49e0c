/*
 * Plays one effect from a data bank by keeping at most one branch per node. In a frame, Advance
 * updates the live branches and raises m_Context.advanced; Update then steps them, moves the
 * clock, sends due keys, lets Maintain replace dead branches and lowers the flag. Draw is called
 * directly or through an entry queued in the current environment. The bank's selected effect and
 * node are shared state, so methods select the effect again, then the node, before they use a node
 * record. A killed track keeps its bank and effect index, which Restart uses.
 */
#include "effect/vq_track.h"

#include <cstring>

#include "effect/vq_branch.h"
#include "effect/vq_data_bank.h"
#include "effect/vq_leaf.h"
#include "effect/vq_module.h"
#include "graphics/xg_env.h"
#include "graphics/xg_system.h"
#include "graphics/scn_scene.h"
#include "scene/scn_system.h"
#include "graphics/scn_util.h"

namespace {

// Linked both ways so that a node can be taken out without searching for its predecessor. Nodes
// come from the library heap and belong to the list.
struct HookNode {
    VqBranchHook hook;
    HookNode* previous;
    HookNode* next;
};
HookNode* g_Hooks = nullptr;

// Calls the head of the list alone, with the node index; a hook added later gets its turn once
// those before it are removed.
void CallFirstHook(uint32_t i) {
    if (g_Hooks != nullptr && g_Hooks->hook != nullptr) g_Hooks->hook(int32_t(i));
}

ScnScene* EffectScene() {
    ScnScene* scene = scnSceneGetCurrent();
    return scene != nullptr ? scene : scnGetDefaultScene();
}

}  // namespace

// Appends at the tail, so the earliest hook stays the one that CallFirstHook uses. When no node
// can be allocated the list stays as it was.
void VqAddBranchHook(VqBranchHook hook) {
    auto* node = static_cast<HookNode*>(scnHeapAlloc(sizeof(HookNode), 0));
    if (node == nullptr) return;
    *node = {hook, nullptr, nullptr};
    if (g_Hooks == nullptr) {
        g_Hooks = node;
        return;
    }
    HookNode* last = g_Hooks;
    while (last->next != nullptr) last = last->next;
    last->next = node;
    node->previous = last;
}

// A null hook empties the list. Otherwise only the first match goes, so a hook added twice needs
// two removals.
void VqRemoveBranchHook(VqBranchHook hook) {
    for (HookNode* node = g_Hooks; node != nullptr;) {
        // Read before the node is freed, because the loop continues from it.
        HookNode* next = node->next;
        if (hook == nullptr || node->hook == hook) {
            if (node->previous != nullptr)
                node->previous->next = node->next;
            else
                g_Hooks = node->next;
            if (node->next != nullptr) node->next->previous = node->previous;
            scnHeapFree(node, 0);
            if (hook != nullptr) return;
        }
        node = next;
    }
}

// The zeroed context leaves the bank null, which is how Kill, Restart and IsFinished recognise a
// track that was never started.
VqTrack::VqTrack(float timeStep) {
    SetTag("VQTR");
    m_Flags = 0;
    std::memset(&m_Context, 0, sizeof m_Context);
    scnMatIdentity(m_Context.matrix);
    scnMatIdentity(m_Context.matrix2);
    m_Context.timeStep = timeStep;
    m_Context.frameDelta = timeStep;
    for (float& c : m_Context.color) c = 1.0f;
}

VqTrack::~VqTrack() { Kill(); }

bool VqTrack::Usable() const {
    return HasFlag(VQ_FLAG_STARTED) && !HasFlag(VQ_FLAG_DEAD | VQ_FLAG_ERROR) && m_Branches != nullptr;
}

// Refused once the started, running or dead flag is set, so playing again goes through Restart,
// which clears them. Nodes flagged VQ_NODE_AT_START get their branches here; the others wait for a
// successor link or a Respawn.
int32_t VqTrack::Start(VqDataBank* bank, int32_t effect, ScnNode* attach, VqModuleRegistry* registry) {
    if (HasFlag(VQ_FLAG_STARTED | VQ_FLAG_RUNNING | VQ_FLAG_DEAD) || bank == nullptr) return 0;
    // An effect the bank lacks is refused (not the one selected before).
    if (bank->SelectEffect(effect) != 1 || bank->GetEffect() == nullptr) return 0;
    SetFlag(VQ_FLAG_STARTED);
    m_Context.bank = bank;
    m_EffectIndex = effect;
    m_Effect = bank->GetEffect();
    m_NodeCount = m_Effect->nodeCount;
    m_Context.attach = attach;
    m_Context.effectFlagCopy = (m_Effect->flags & VQ_EFFECT_FLAG_COPY) != 0 ? 1 : 0;
    m_Context.registry = registry != nullptr ? registry : VqGetDefaultRegistry();
    // At least one element is requested, so the size is never zero for an effect without nodes and
    // a null result still means failure.
    const uint32_t count = m_NodeCount != 0 ? m_NodeCount : 1;
    m_Branches = static_cast<VqBranch**>(VqHeapAlloc(sizeof(VqBranch*) * count));
    m_Slots = static_cast<NodeSlot*>(VqHeapAlloc(sizeof(NodeSlot) * count));
    // Either block may be the one that failed, so both are released. The pointers go back to null
    // because later calls test m_Branches to learn whether there is anything to work on.
    if (m_Branches == nullptr || m_Slots == nullptr) {
        VqHeapFree(m_Branches);
        VqHeapFree(m_Slots);
        m_Branches = nullptr;
        m_Slots = nullptr;
        SetFlag(VQ_FLAG_ERROR);
        return 0;
    }
    // The zeros carry meaning: a null branch is an empty node, and a zero mark is a node with no
    // start pending.
    std::memset(m_Branches, 0, sizeof(VqBranch*) * count);
    std::memset(m_Slots, 0, sizeof(NodeSlot) * count);
    for (uint32_t i = 0; i < m_NodeCount; ++i) {
        bank->SelectNode(int32_t(i));
        if ((bank->GetNode()->flags & VQ_NODE_AT_START) != 0) CreateBranch(i, nullptr);
    }
    return 1;
}

// Overwrites the slot without deleting what it held, so callers empty it first. The selection made
// here also supplies the record for the notification, which goes out as kind 1, while the timed
// keys in Update use kind 0.
void VqTrack::CreateBranch(uint32_t i, const float* matrix) {
    VqDataBank* bank = m_Context.bank;
    bank->SelectNode(int32_t(i));
    m_Branches[i] = new VqBranch(&m_Context, m_Branches, matrix);
    const VqNodeRecord* node = bank->GetNode();
    if (m_Context.callback != nullptr && (node->flags & VQ_NODE_NOTIFY) != 0)
        m_Context.callback(1, m_Elapsed, node->notify1, node->notify2);
}

// The null left behind lets other loops skip the node and Maintain's links see it as free to
// start.
void VqTrack::DeleteBranch(uint32_t i) {
    delete m_Branches[i];
    m_Branches[i] = nullptr;
}

void VqTrack::Advance(float delta) {
    if (!HasFlag(VQ_FLAG_STARTED) || HasFlag(VQ_FLAG_DEAD | VQ_FLAG_ERROR)) return;
    if (delta < 0.0f) delta = 0.0f;
    // A further Advance before Update only stores its delta for that Update and runs the branches
    // with 0. The stored value is replaced, not summed: calls with 1, 2 and 3 leave 3 deferred.
    if (m_Context.advanced != 0) {
        m_Context.deferredDelta = delta;
        m_Deferred = 1;
        delta = 0.0f;
    } else if (!HasFlag(VQ_FLAG_RUNNING)) {
        // The test comes before the addition. With a startDelay of 2 and steps of 1, the first two
        // calls raise m_Delay to 1 and 2 and return; the third sets the running flag and updates
        // the branches. Until then Update and Draw return at once.
        if (m_Delay >= m_Effect->startDelay) {
            SetFlag(VQ_FLAG_RUNNING);
        } else {
            m_Delay += delta;
            return;
        }
    }
    VqDataBank* bank = m_Context.bank;
    bank->SelectEffect(m_EffectIndex);
    m_Context.frameDelta = delta;
    const uint32_t flags = m_Effect->flags;
    // Either flag refreshes m_ScreenCulled, but only VQ_EFFECT_SCREEN_CULL skips the branches.
    // frameDelta is already set by now, so a following Update still moves the clock and a culled
    // effect can reach its end time.
    if ((flags & (VQ_EFFECT_SCREEN_CULL | VQ_EFFECT_SCREEN_TEST)) != 0) {
        ScnScene* scene = EffectScene();
        float x, y;
        m_ScreenCulled = scene != nullptr && scene->m_Camera != nullptr &&
                                 scene->ProjectToScreen(m_Context.matrix + 12, m_Effect->viewRadius, &x, &y) == 0
                             ? 1
                             : 0;
        if ((flags & VQ_EFFECT_SCREEN_CULL) != 0 && m_ScreenCulled != 0) return;
    }
    if ((flags & (VQ_EFFECT_DISTANCE_CULL | VQ_EFFECT_DISTANCE_TEST)) != 0) {
        ScnScene* scene = EffectScene();
        m_DistanceCulled = 0;
        if (scene != nullptr && scene->m_Camera != nullptr) {
            float eye[4];
            scene->m_Camera->GetEye(eye);
            const float* t = m_Context.matrix + 12;
            const float d = (eye[0] - t[0]) * (eye[0] - t[0]) + (eye[1] - t[1]) * (eye[1] - t[1]) +
                            (eye[2] - t[2]) * (eye[2] - t[2]);
            // d is a squared distance and cullDistance is compared with it directly, so a value of
            // 100 culls beyond 10 units. Zero or a negative value turns the test off, and without
            // a camera the result stays 0.
            m_DistanceCulled = m_Effect->cullDistance > 0.0f && m_Effect->cullDistance < d ? 1 : 0;
        }
        if ((flags & VQ_EFFECT_DISTANCE_CULL) != 0 && m_DistanceCulled != 0) return;
    }
    for (uint32_t i = 0; i < m_NodeCount; ++i) {
        if (m_Branches[i] == nullptr || m_Branches[i]->HasFlag(VQ_FLAG_DEAD)) continue;
        CallFirstHook(i);
        bank->SelectNode(int32_t(i));
        m_Branches[i]->Update();
    }
    // Delayed and culled calls return before this point, so the next Advance after one of them
    // uses its own delta instead of deferring it.
    m_Context.advanced = 1;
}

void VqTrack::Update() {
    if (!HasFlag(VQ_FLAG_STARTED) || !HasFlag(VQ_FLAG_RUNNING) || HasFlag(VQ_FLAG_DEAD | VQ_FLAG_ERROR)) return;
    VqDataBank* bank = m_Context.bank;
    bank->SelectEffect(m_EffectIndex);
    // This has to come before the branches step and the clock moves, since both belong to the
    // deferred delta from here on.
    if (m_Context.advanced != 0 && m_Deferred != 0) {
        m_Context.frameDelta = m_Context.deferredDelta;
        m_Context.deferredDelta = 0.0f;
        m_Deferred = 0;
    }
    for (uint32_t i = 0; i < m_NodeCount; ++i) {
        if (m_Branches[i] == nullptr || m_Branches[i]->HasFlag(VQ_FLAG_DEAD)) continue;
        bank->SelectNode(int32_t(i));
        m_Branches[i]->Step();
    }
    const float delta = m_Context.frameDelta;
    // A zero delta leaves the clock, the end test and the keys alone, while Maintain below still
    // replaces dead branches.
    if (delta != 0.0f) {
        m_Elapsed += delta;
        // A negative endTime means the effect has no end of its own. Kill frees the branch array,
        // so the return is needed to keep Maintain from indexing it; keys that fall due in this
        // same step are not sent.
        if (m_Effect->endTime >= 0.0f && m_Elapsed >= m_Effect->endTime) {
            Kill();
            return;
        }
        if (m_Context.callback != nullptr) {
            const KoPtr32<VqKeyRecord>* keys = m_Effect->keys.Get();
            // One step can send several keys, and m_NextKey keeps them from being sent twice. With
            // keys at 1, 2 and 5 and the clock going from 0 to 3, the first two go out and
            // m_NextKey stops at 2. The table has to be in time order, because a key that is not
            // yet due holds back those after it.
            while (m_NextKey < m_Effect->keyCount && m_Elapsed >= keys[m_NextKey]->time) {
                const VqKeyRecord* key = keys[m_NextKey].Get();
                m_Context.callback(0, m_Elapsed, key->valueA, key->valueB);
                ++m_NextKey;
            }
        }
    }
    // The callback may have moved the bank's selection, and Maintain selects nodes without
    // choosing the effect itself.
    bank->SelectEffect(m_EffectIndex);
    Maintain(false);
    m_Context.advanced = 0;
}

// Works in two passes: the first removes dead branches, applies their repeat counts and marks
// successors, the second starts the marked nodes. suppressEndless, set by Stop, keeps branches
// with a negative repeat count from coming back; counted repeats still do.
void VqTrack::Maintain(bool suppressEndless) {
    VqDataBank* bank = m_Context.bank;
    for (uint32_t i = 0; i < m_NodeCount; ++i) {
        VqBranch* branch = m_Branches[i];
        if (branch == nullptr || !branch->HasFlag(VQ_FLAG_DEAD)) continue;
        bank->SelectNode(int32_t(i));
        const VqNodeRecord* node = bank->GetNode();
        const KoPtr32<VqSuccessor>* links = node->successors.Get();
        for (uint32_t k = 0; k < node->successorCount; ++k) {
            const VqSuccessor* link = links[k].Get();
            // A target outside the effect's nodes is skipped.
            if (link->target < 0 || uint32_t(link->target) >= m_NodeCount) continue;
            NodeSlot& slot = m_Slots[link->target];
            // A target that already has a branch is marked only when bit 0 of the link's flags
            // asks for a restart.
            if (m_Branches[link->target] == nullptr || (link->flags & 1) != 0) slot.mark = 1;
            slot.hasMatrix = 0;
            // The matrix is copied into the slot because the branch that owns it is deleted before
            // the second pass. When several links reach one target, the last one handled decides
            // whether a matrix is passed on and which.
            if (slot.mark != 0 && (link->flags & 2) != 0) {
                scnMatCopy(slot.matrix, branch->GetMatrix());
                slot.hasMatrix = 1;
                if (link->keepRotation == 0) scnMatClearRotation(slot.matrix, nullptr);
            }
        }
        // Read before the branch is deleted. The count covers plays in total: 3 is recreated with
        // 2, then with 1, and a branch that dies with 1 or 0 is not recreated, which makes three
        // plays.
        const int32_t repeat = branch->GetRepeat();
        DeleteBranch(i);
        if (repeat < 0) {
            if (!suppressEndless) CreateBranch(i, nullptr);
        } else if (repeat >= 2) {
            CreateBranch(i, nullptr);
            if (m_Branches[i] != nullptr) m_Branches[i]->SetRepeat(repeat - 1);
        }
    }
    for (uint32_t i = 0; i < m_NodeCount; ++i) {
        NodeSlot& slot = m_Slots[i];
        if (slot.mark == 0) continue;
        // A restart replaces whatever the node holds, including a branch that the repeat rule
        // created in the first pass.
        if (m_Branches[i] != nullptr) DeleteBranch(i);
        CreateBranch(i, slot.hasMatrix != 0 ? slot.matrix : nullptr);
        slot.mark = 0;
    }
}

void VqTrack::Draw() {
    if (!HasFlag(VQ_FLAG_STARTED) || !HasFlag(VQ_FLAG_RUNNING) || HasFlag(VQ_FLAG_DEAD | VQ_FLAG_ERROR)) return;
    VqDataBank* bank = m_Context.bank;
    bank->SelectEffect(m_EffectIndex);
    for (uint32_t i = 0; i < m_NodeCount; ++i) {
        if (m_Branches[i] == nullptr || m_Branches[i]->HasFlag(VQ_FLAG_DEAD)) continue;
        CallFirstHook(i);
        bank->SelectNode(int32_t(i));
        m_Branches[i]->Draw();
    }
}

// The dead flag goes up first, so a second call, such as the one from the destructor, returns at
// once. Branches are deleted with their own node selected and before the array that holds them is
// freed. The started flag stays set, which is why Restart accepts a track that has ended.
void VqTrack::Kill() {
    if (HasFlag(VQ_FLAG_DEAD)) return;
    SetFlag(VQ_FLAG_DEAD);
    if (m_Context.bank == nullptr) return;
    m_Context.bank->SelectEffect(m_EffectIndex);
    m_Context.advanced = 0;
    m_Deferred = 0;
    if (m_Branches != nullptr) {
        for (uint32_t i = 0; i < m_NodeCount; ++i) {
            if (m_Branches[i] == nullptr) continue;
            m_Context.bank->SelectNode(int32_t(i));
            DeleteBranch(i);
        }
    }
    VqHeapFree(m_Branches);
    VqHeapFree(m_Slots);
    m_Branches = nullptr;
    m_Slots = nullptr;
}

int32_t VqTrack::Restart() {
    if (!HasFlag(VQ_FLAG_STARTED | VQ_FLAG_RUNNING) || m_Context.bank == nullptr) return 0;
    Kill();
    // Start refuses a track that is still marked started or dead, so the flags have to be cleared
    // after Kill has set the last of them.
    m_Flags = 0;
    // A restart plays from the beginning: clock, keys and latch as at construction.
    m_Delay = 0.0f;
    m_Elapsed = 0.0f;
    m_NextKey = 0;
    m_FinishedLatch = 0;
    m_ScreenCulled = 0;
    m_DistanceCulled = 0;
    m_Context.deferredDelta = 0.0f;
    return Start(m_Context.bank, m_EffectIndex, m_Context.attach, m_Context.registry);
}

// The node record's word at +20 is its end time; read as "persistence" a
// value above 0 keeps a live branch (and so its track) unfinished.
int32_t VqTrack::IsFinished() {
    // The latch goes up when a call finds a branch with leaves. A track polled before it had any
    // therefore reports 0, even when no branch is left to wait for.
    if (m_Context.bank == nullptr) return m_FinishedLatch;
    m_Context.bank->SelectEffect(m_EffectIndex);
    if (HasFlag(VQ_FLAG_ERROR) || m_Branches == nullptr || m_NodeCount == 0) return m_FinishedLatch;
    for (uint32_t i = 0; i < m_NodeCount; ++i) {
        VqBranch* branch = m_Branches[i];
        if (branch == nullptr) continue;
        m_Context.bank->SelectNode(int32_t(i));
        const VqNodeRecord* node = m_Context.bank->GetNode();
        if (branch->HasFlag(VQ_FLAG_DEAD)) {
            // A dead branch whose node has successors still has links for Maintain to follow, so
            // the track is not done yet.
            if (node->successorCount != 0) return 0;
            continue;
        }
        if (branch->HasLeaves() != 0) {
            m_FinishedLatch = 1;
            return 0;
        }
        if (node->endTime > 0.0f || branch->HasPendingEmission() != 0) return 0;
    }
    return m_FinishedLatch;
}

// An id of -1 asks about the whole effect. A live branch counts when it has leaves, a positive end
// time or pending emission, the same conditions that hold back IsFinished.
int32_t VqTrack::IsNodeAlive(int32_t id) {
    if (HasFlag(VQ_FLAG_ERROR) || m_Branches == nullptr) return 0;
    m_Context.bank->SelectEffect(m_EffectIndex);
    for (uint32_t i = 0; i < m_NodeCount; ++i) {
        VqBranch* branch = m_Branches[i];
        if (branch == nullptr || branch->HasFlag(VQ_FLAG_DEAD)) continue;
        m_Context.bank->SelectNode(int32_t(i));
        const VqNodeRecord* node = m_Context.bank->GetNode();
        if (id != -1 && node->id != id) continue;
        if (branch->HasLeaves() != 0 || node->endTime > 0.0f || branch->HasPendingEmission() != 0) return 1;
    }
    return 0;
}

// Calls f with the index of each node whose id matches, or of all nodes for -1, while that node is
// selected in the bank. Several nodes may share an id, so the loop goes on after a match. A result
// of 1 says that a record matched, not that the node had a branch.
template <class F>
int32_t VqTrack::ForNodes(int32_t id, F&& f) {
    if (m_Branches == nullptr || m_Context.bank == nullptr) return 0;
    VqDataBank* bank = m_Context.bank;
    bank->SelectEffect(m_EffectIndex);
    int32_t matched = 0;
    for (uint32_t i = 0; i < m_NodeCount; ++i) {
        bank->SelectNode(int32_t(i));
        if (id != -1 && bank->GetNode()->id != id) continue;
        matched = 1;
        f(i);
    }
    return matched;
}

int32_t VqTrack::EmissionOff(int32_t id) {
    return ForNodes(id, [this](uint32_t i) {
        if (m_Branches[i] != nullptr) m_Branches[i]->SetEmission(false);
    });
}

int32_t VqTrack::EmissionOn(int32_t id) {
    return ForNodes(id, [this](uint32_t i) {
        if (m_Branches[i] != nullptr) m_Branches[i]->SetEmission(true);
    });
}

// Without force only empty nodes get a branch; with it an existing one is replaced. The new branch
// gets no matrix from a predecessor.
int32_t VqTrack::Respawn(int32_t id, int32_t force) {
    if (HasFlag(VQ_FLAG_ERROR)) return 0;
    return ForNodes(id, [this, force](uint32_t i) {
        if (m_Branches[i] == nullptr) {
            CreateBranch(i, nullptr);
        } else if (force != 0) {
            DeleteBranch(i);
            CreateBranch(i, nullptr);
        }
    });
}

int32_t VqTrack::Hide(int32_t id) {
    if (HasFlag(VQ_FLAG_ERROR)) return 0;
    return ForNodes(id, [this](uint32_t i) {
        if (m_Branches[i] != nullptr) m_Branches[i]->SetFlag(VQ_FLAG_HIDDEN);
    });
}

int32_t VqTrack::Show(int32_t id) {
    if (HasFlag(VQ_FLAG_ERROR)) return 0;
    return ForNodes(id, [this](uint32_t i) {
        if (m_Branches[i] != nullptr) m_Branches[i]->ClearFlag(VQ_FLAG_HIDDEN);
    });
}

// A soft stop only turns emission off; a hard one calls Release. Maintain then runs at once, so
// branches that are dead by now are removed, and their successors started, without waiting for the
// next Update.
int32_t VqTrack::Stop(int32_t id, int32_t soft) {
    if (HasFlag(VQ_FLAG_ERROR)) return 0;
    const int32_t matched = ForNodes(id, [this, soft](uint32_t i) {
        if (m_Branches[i] == nullptr) return;
        if (soft != 0)
            m_Branches[i]->SetEmission(false);
        else
            m_Branches[i]->Release();
    });
    if (m_Branches != nullptr) {
        m_Context.bank->SelectEffect(m_EffectIndex);
        Maintain(true);
    }
    return matched;
}

void VqTrack::SetNodeParam(int32_t id, int32_t leafId, float value) {
    if (HasFlag(VQ_FLAG_ERROR)) return;
    ForNodes(id, [this, leafId, value](uint32_t i) {
        if (m_Branches[i] != nullptr) m_Branches[i]->SetLeafParam(leafId, value);
    });
}

void VqTrack::SendEvent(int32_t id, int32_t event, int32_t valueA, int32_t valueB) {
    if (HasFlag(VQ_FLAG_ERROR)) return;
    ForNodes(id, [this, event, valueA, valueB](uint32_t i) {
        if (m_Branches[i] != nullptr) m_Branches[i]->SendEvent(event, valueA, valueB);
    });
}

namespace {
// Leaf records of the current node with the id.
template <class F>
void ForLeafRecords(VqDataBank* bank, int32_t leafId, F&& f) {
    // Expects the node to be selected already. f receives the record's index within the node, not
    // its id, and runs again for further records with the same id.
    const VqNodeRecord* node = bank->GetNode();
    for (uint32_t r = 0; r < node->leafCount; ++r)
        if (node->leaves.Get()[r]->id == leafId) f(int32_t(r));
}
}  // namespace

// The id has to match exactly here: -1 does not stand for all nodes as it does in ForNodes.
void VqTrack::SetLeafByteA(int32_t id, int32_t leafId, uint8_t value) {
    if (HasFlag(VQ_FLAG_ERROR) || m_Branches == nullptr) return;
    VqDataBank* bank = m_Context.bank;
    bank->SelectEffect(m_EffectIndex);
    for (uint32_t i = 0; i < m_NodeCount; ++i) {
        bank->SelectNode(int32_t(i));
        if (bank->GetNode()->id != id || m_Branches[i] == nullptr) continue;
        ForLeafRecords(bank, leafId, [&](int32_t r) { m_Branches[i]->SetResourceIndexA(r, value); });
    }
}

void VqTrack::SetLeafByteB(int32_t id, int32_t leafId, uint8_t value) {
    if (HasFlag(VQ_FLAG_ERROR) || m_Branches == nullptr) return;
    VqDataBank* bank = m_Context.bank;
    bank->SelectEffect(m_EffectIndex);
    for (uint32_t i = 0; i < m_NodeCount; ++i) {
        bank->SelectNode(int32_t(i));
        if (bank->GetNode()->id != id || m_Branches[i] == nullptr) continue;
        ForLeafRecords(bank, leafId, [&](int32_t r) { m_Branches[i]->SetResourceIndexB(r, value); });
    }
}

void VqTrack::PinLeaves() {
    ForNodes(-1, [this](uint32_t i) {
        if (m_Branches[i] != nullptr && !m_Branches[i]->HasFlag(VQ_FLAG_DEAD)) m_Branches[i]->MarkLeafRecords();
    });
}

void VqTrack::UnpinLeaves() {
    ForNodes(-1, [this](uint32_t i) {
        if (m_Branches[i] != nullptr && !m_Branches[i]->HasFlag(VQ_FLAG_DEAD)) m_Branches[i]->UnmarkLeafRecords();
    });
}

// A matching node without a branch does not end the search, so with repeated ids the first one
// that has a branch wins. That branch may be a dead one that Maintain has yet to remove.
VqBranch* VqTrack::FindBranch(int32_t id) {
    VqBranch* found = nullptr;
    if (m_Branches == nullptr) return nullptr;
    m_Context.bank->SelectEffect(m_EffectIndex);
    for (uint32_t i = 0; i < m_NodeCount && found == nullptr; ++i) {
        m_Context.bank->SelectNode(int32_t(i));
        if (m_Context.bank->GetNode()->id == id) found = m_Branches[i];
    }
    return found;
}

const float* VqTrack::GetNodeMatrix(int32_t id) {
    VqBranch* branch = FindBranch(id);
    return branch != nullptr ? branch->GetMatrix() : nullptr;
}

ScnNode* VqTrack::GetNodeState(int32_t id) {
    VqBranch* branch = FindBranch(id);
    return branch != nullptr ? branch->GetFirstOutput() : nullptr;
}

const float* VqTrack::GetFirstBranchMatrix() {
    VqBranch* branch = GetBranch(0);
    return branch != nullptr ? branch->GetMatrix() : nullptr;
}

ScnNode* VqTrack::GetFirstBranchState() {
    VqBranch* branch = GetBranch(0);
    return branch != nullptr ? branch->GetFirstOutput() : nullptr;
}

int32_t VqTrack::IsCullable() const {
    // A track that was never started has no effect record and counts as cullable.
    return m_Effect != nullptr && (m_Effect->flags & VQ_EFFECT_NOT_CULLABLE) != 0 ? 0 : 1;
}

// --- Draw bridge ---

int32_t VqTrack::QueueDraw(VqTrack* track) {
    // The entry reaches the track through a pointer kept in frame memory, so the track object must
    // still exist when the entry is drawn.
    XgDrawEntry* entry = xgCurrentEnv != nullptr ? xgEnvAddEffectEntry(xgCurrentEnv) : nullptr;
    if (entry == nullptr) return 0;
    track->m_Context.queued = 1;
    auto* record = static_cast<VqTrack**>(xgFrameAlloc(sizeof(VqTrack*)));
    entry->callback = nullptr;
    // The entry has already been added, so it is left with null data, which DrawEntry skips.
    if (record == nullptr) {
        entry->callbackData = nullptr;
        return 0;
    }
    *record = track;
    entry->callbackData = record;
    return 1;
}

namespace {
// The scene library is given this table's address, hence static storage instead of a local in
// VqInstallHooks.
const ScnEffectHooks kSceneHooks = {VqAddBranchHook, VqRemoveBranchHook};
}  // namespace

void VqInstallHooks() {
    scnSetEffectHooks(&kSceneHooks);
    xgSetEffectEntryDraw(VqTrack::DrawEntry);
}

// Returns 1 on every path, even when there is nothing to draw. A track killed after it was queued
// draws nothing, because Draw checks the dead flag.
int32_t VqTrack::DrawEntry(XgDrawEntry* entry, XgEnv*) {
    if (entry == nullptr || entry->callbackData == nullptr) return 1;
    VqTrack* track = *static_cast<VqTrack**>(entry->callbackData);
    if (track != nullptr) track->Draw();
    return 1;
}
