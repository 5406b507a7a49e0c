/*
 * Plays, blends and draws a character whose parts, morphs and extras follow one skeleton. Each of
 * eight channels has its own motion, pose and root movement. Update steps the channels, sets the
 * cross-fade weight, folds channels together in the order of the combination list, turns channel
 * 0's pose into node matrices and hands these to the objects. Draw uses the matrices it finds, so
 * Update or SetPose comes first. CMotionStreamer queues motion records for channel 0 and starts
 * the next one when that channel has stopped.
 */
#include "game/model/chara_model.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "framework/ko_heap.h"
#include "framework/ko_print.h"
#include "game/app_frame_timer.h"
#include "game/bank/data_bank.h"
#include "game/util/game_math.h"
#include "game/model/model_obj.h"
#include "game/render/render_layer_mgr.h"
#include "graphics/xg_env.h"
#include "graphics/xg_math.h"
#include "graphics/xg_model.h"
#include "graphics/xg_morph.h"
#include "graphics/xg_object.h"
#include "graphics/xg_pose_work.h"
#include "graphics/xg_vector.h"
#include "graphics/xgld_math.h"
#include "graphics/xgld_node.h"
#include "graphics/xgld_pose.h"

namespace {

// Shared by all models: each kind of error is printed once per run, not once per frame or
// character.
bool g_BadChannelReported = false;
bool g_CombineFullReported = false;
bool g_StreamerFullReported = false;
bool g_BadNodeReported = false;

// Frames to advance in this update. Channels, fades, morphs and materials all use it, so a time
// scale of 0 halts them together.
float FrameStep() { return AppGetFrameDelta() * AppGetTimeScale(); }

// All three fields must be 0: bank 0, entry 0 with a loop count of 1 is a real reference.
bool IsEmpty(const SMotionRef& ref) { return ref.loopCount == 0 && ref.bank == 0 && ref.entry == 0; }

void EmptyPlay(SMotionPlay* play) {
    std::memset(play, 0, sizeof *play);
    play->startPosition[3] = 1.0f;
    play->endPosition[3] = 1.0f;
}

void ReportBadNode(const char* what, int32_t node) {
    if (g_BadNodeReported) return;
    g_BadNodeReported = true;
    KoPrintError("[CCharaModel] %s %d is not a node of the skeleton; left out\n", what, node);
}

XgModel* ModelOf(XgObject* object) { return object ? object->block.model : nullptr; }
int32_t NodesOf(XgModel* model) { return model ? model->GetNodeCount() : 0; }

// Gives null when the model needs no pose buffer or the heap is full. A channel with a null pose
// is skipped by StartMotion, StepChannel and Combine.
XgPoseBuffer* NewPose(XgModel* model) {
    const uint32_t size = xgModelGetPoseBufferSize(model);
    if (size == 0) return nullptr;
    auto* pose = static_cast<XgPoseBuffer*>(KoHeapAlloc(size, 0));
    if (!pose) return nullptr;
    std::memset(pose, 0, size);
    xgModelInitPoseWork(pose, model);
    xgPoseInitFromModel(pose, model);
    return pose;
}

void FreePose(XgPoseBuffer*& pose) {
    if (pose) KoHeapFree(pose, 0);
    pose = nullptr;
}

XggldPoseEntry* Entries(XgPoseBuffer* pose) { return pose ? pose->pose.Get() : nullptr; }

// The yaw of a rotation: the 16-bit atan2 of x and z of the unit z axis
// turned by it.
int32_t YawOf(const float* q) {
    // The identity (0, 0, 0, 1) gives x 0, z 1 and yaw 0; a quarter turn about y, (0, 0.707, 0,
    // 0.707), gives x 1, z 0 and yaw 16384.
    const float x = 2.0f * (q[0] * q[2] + q[3] * q[1]);
    const float z = 1.0f - 2.0f * (q[0] * q[0] + q[1] * q[1]);
    return xgAtan2(x, z);
}

float Lerp(float a, float b, float w) { return a + (b - a) * w; }

void Release(XgObject*& object) {
    if (object) RenderReleaseHandle(object);
    object = nullptr;
}

XgObject* NewInstance(const int32_t* pair) {
    return static_cast<XgObject*>(CDataBank::NewModelInstance(pair[0], pair[1]));
}

}  // namespace

int32_t SMotionChannel::NodeCount() const { return pose ? pose->nodeCount : 0; }

// --- Attachments -------------------------------------------------------------

CCharaAttachHandle::CCharaAttachHandle(CCharaModel* model) : m_Model(model) {
    // A handle that finds no free slot is never detached by the model: it
    // must not keep (and later call) a model that may be gone.
    if (m_Model && !m_Model->Attach(this)) m_Model = nullptr;
}

CCharaAttachHandle::~CCharaAttachHandle() {
    if (m_Model) m_Model->Detach(this);
}

// Takes the first free slot; 0 means that all are in use and the handle was not kept.
int32_t CCharaModel::Attach(CCharaAttachHandle* handle) {
    for (CCharaAttachHandle*& slot : m_Attach) {
        if (!slot) {
            slot = handle;
            return 1;
        }
    }
    return 0;
}

void CCharaModel::Detach(CCharaAttachHandle* handle) {
    for (CCharaAttachHandle*& slot : m_Attach) {
        // Goes through all slots, so a handle attached twice leaves no pointer behind.
        if (slot == handle) slot = nullptr;
    }
}

void CCharaModel::ClearAttachments() {
    for (CCharaAttachHandle*& slot : m_Attach) {
        CCharaAttachHandle* handle = slot;
        // Emptied before the handle is told, so a call from it back into the model finds the slot
        // already free.
        slot = nullptr;
        if (handle) handle->Detach();
    }
}

int32_t CCharaModel::GetAttachmentCount() const {
    int32_t count = 0;
    for (const CCharaAttachHandle* slot : m_Attach) count += slot ? 1 : 0;
    return count;
}

// --- Construction ------------------------------------------------------------

CCharaModel::CCharaModel(const SCharaModelDesc& desc) : m_Desc(desc) {
    for (int32_t i = 0; i < 3; ++i) {
        // Plain parts are ordinary instances. With materialFlag each part gets a model copy of its
        // own, since the material motion writes to the model and would otherwise show on every
        // user of the template.
        if (!desc.materialFlag) {
            m_Parts[i] = NewInstance(desc.parts[i]);
            continue;
        }
        MaterialAnim& anim = m_Materials[i];
        anim.motion =
            static_cast<XgMotion*>(CDataBank::GetEntry(desc.materialMotions[i][0], desc.materialMotions[i][1]));
        auto* templ = static_cast<XgObject*>(CDataBank::GetModel(desc.parts[i][0], desc.parts[i][1]));
        if (templ && templ->block.model) {
            // The copy shares the template's model data and textures; the
            // material motion animates its materials alone.
            anim.copy = new XgModel(templ->block.model, templ->block.textureTable);
            m_Parts[i] = new XgObject(anim.copy, templ->block.textureTable);
        }
        anim.frame = 0.0f;
    }
    // A morphNode of -1 means a character without morphs; the morph methods test for the same
    // value.
    if (desc.morphNode != -1) {
        for (int32_t i = 0; i < 3; ++i) m_Morphs[i] = NewInstance(desc.morphModels[i]);
    }
    m_ExtraA = NewInstance(desc.extraA);
    m_ExtraB = NewInstance(desc.extraB);
    m_Retarget = NewInstance(desc.retarget);

    // Part 0 supplies the skeleton. Without a model there, no channel gets a pose, and Update
    // computes no matrices.
    if (m_Parts[0] && ModelOf(m_Parts[0])) {
        m_SkeletonModel = ModelOf(m_Parts[0]);
        const uint32_t size = xgModelGetPoseWorkSize(m_SkeletonModel);
        if (size != 0) {
            m_SkeletonWork = static_cast<XgPoseWork*>(KoHeapAlloc(size, 0));
            if (m_SkeletonWork) {
                std::memset(m_SkeletonWork, 0, size);
                xgModelInitMatrixWork(m_SkeletonWork, m_SkeletonModel);
                // Fills the matrices before the first Update, so GetNodeMatrix and PoseObjects
                // have a rest pose to give.
                xgModelCalcRestPoseMatrices(m_SkeletonWork, m_SkeletonModel, m_Parts[0]->nodeInfo);
            }
        }
        for (SMotionChannel& ch : m_Channels) InitChannel(&ch);
    }
    // lastNode itself is left out: 3 and 6 set nodes 3, 4 and 5. These nodes start with part 0's
    // version shown and those of parts 1 and 2 hidden.
    for (int32_t n = desc.firstNode; n < desc.lastNode; ++n) {
        if (n >= 0) SetPartVisible(n, 0);
    }
}

void CCharaModel::InitChannel(SMotionChannel* ch) {
    ch->skeleton = m_SkeletonModel;
    ch->pose = NewPose(m_SkeletonModel);
    ch->referencePose = NewPose(m_SkeletonModel);
    ch->retargetSkeleton = ModelOf(m_Retarget);
    ch->retargetPose = ch->retargetSkeleton ? NewPose(ch->retargetSkeleton) : nullptr;
    // Read from the pose just made. If that allocation failed the count is 0, so the map and masks
    // stay empty and the three special nodes become -1.
    const int32_t own = ch->NodeCount();
    const int32_t other = NodesOf(ch->retargetSkeleton);
    // Map entries that name no node of the retarget skeleton read as
    // unmapped; entries past the own skeleton's nodes are not kept.
    ch->nodeMap.clear();
    if (m_Desc.nodeMap && m_Desc.nodeMapLength > 0) {
        const int32_t length = std::min(m_Desc.nodeMapLength, own);
        for (int32_t i = 0; i < length; ++i) {
            int32_t entry = m_Desc.nodeMap[i];
            if (entry != MOTION_NODE_UNMAPPED && (entry < 0 || entry >= other)) {
                ReportBadNode("node map entry", entry);
                entry = MOTION_NODE_UNMAPPED;
            }
            ch->nodeMap.push_back(entry);
        }
    }
    // Mode 2 takes the whole root translation out of the pose; see ExtractRoot.
    ch->rootMode = 2;
    // Turns a node outside the skeleton into -1, which ExtractRoot, ExtractYaw and NodePosition
    // take as none. Without it they would index past the pose entries.
    auto checked = [&](const char* what, int32_t node) {
        if (node >= 0 && node < own) return node;
        ReportBadNode(what, node);
        return -1;
    };
    ch->rootNode = checked("root node", m_Desc.rootNode);
    ch->yawMeasureNode = checked("yaw-measure node", m_Desc.yawMeasureNode);
    ch->yawCorrectNode = checked("yaw-correct node", m_Desc.yawCorrectNode);
    for (float* v : {ch->previousRoot, ch->currentRoot, ch->rootDelta}) {
        v[0] = v[1] = v[2] = 0.0f;
        v[3] = 1.0f;
    }
    ch->previousYaw = ch->currentYaw = ch->yawDelta = 0;
    // nodeMask is the lasting choice made through the SetBoneMask calls. nodeFlags is the working
    // copy that Combine refills from it and then extends.
    ch->nodeMask.assign(static_cast<size_t>(own), 1);
    ch->nodeFlags.assign(static_cast<size_t>(own), 1);
    EmptyPlay(&ch->play);
}

CCharaModel::~CCharaModel() {
    if (m_SkeletonWork) KoHeapFree(m_SkeletonWork, 0);
    m_SkeletonWork = nullptr;
    for (int32_t i = 0; i < 3; ++i) {
        Release(m_Parts[i]);
        Release(m_Morphs[i]);
        // The copy goes after the part object that was built on it.
        if (m_Materials[i].copy) RenderReleaseHandle(m_Materials[i].copy);
        m_Materials[i].copy = nullptr;
    }
    Release(m_ExtraA);
    Release(m_ExtraB);
    Release(m_Retarget);
    for (CCharaAttachHandle*& slot : m_Attach) {
        // Tells each handle that the model is going, so that its own destructor does not call back
        // into a deleted one.
        if (slot) slot->Detach();
        slot = nullptr;
    }
    for (SMotionChannel& ch : m_Channels) {
        FreePose(ch.pose);
        FreePose(ch.referencePose);
        FreePose(ch.retargetPose);
    }
}

// The range check for every method that takes a channel number. A bad number gives null, so
// callers must test the result.
SMotionChannel* CCharaModel::Channel(int32_t c) {
    if (c >= 0 && c < MOTION_CHANNEL_COUNT) return &m_Channels[c];
    if (!g_BadChannelReported) {
        g_BadChannelReported = true;
        KoPrintError("[CCharaModel] channel %d refused: channels are 0 to 7\n", c);
    }
    return nullptr;
}

// Clears playback, fades and weights. The poses, masks, play records and combination list stay, so
// IsPlaying still matches the last motion started on channel 0.
void CCharaModel::Reset() {
    m_FadeMode = 0;
    m_FadeWeight = m_FadeDuration = m_FadeRemaining = 0.0f;
    m_AlphaMode = 0;
    m_Alpha = 1.0f;
    m_MorphPart = 0;
    m_MorphFrame = 0.0f;
    for (SMotionChannel& ch : m_Channels) {
        ch.motion = nullptr;
        ch.frame = ch.speed = 0.0f;
        ch.loopsDone = ch.started = ch.looped = 0;
        for (float* v : {ch.previousRoot, ch.currentRoot, ch.rootDelta}) v[0] = v[1] = v[2] = 0.0f;
        ch.rootHeight = 0.0f;
        ch.previousYaw = ch.currentYaw = ch.yawDelta = 0;
        ch.combineMode = 0;
        ch.weight = 0.0f;
    }
}

// --- Motion play -------------------------------------------------------------

void CCharaModel::NodePosition(float* position, int32_t* yaw, XgMotion* motion, float frame, int32_t positionNode,
                               int32_t yawNode) {
    const XggldModel* data = m_SkeletonModel ? m_SkeletonModel->GetModelData() : nullptr;
    const XggldMotionData* motionData = xgMotionGetNodeData(motion);
    float rotation[4] = {0, 0, 0, 1};
    position[0] = position[1] = position[2] = 0.0f;
    position[3] = 1.0f;
    *yaw = 0;
    if (!data) return;
    if (positionNode >= 0)
        xggldModelGetNodePosition(position, rotation, data, uint32_t(positionNode), motionData, frame);
    if (yawNode >= 0) {
        // The yaw may be measured on another node than the position, so its rotation needs a
        // lookup of its own; the position that comes with it is dropped.
        float unused[3];
        xggldModelGetNodePosition(unused, rotation, data, uint32_t(yawNode), motionData, frame);
        *yaw = YawOf(rotation);
    }
}

// Resolves a reference and measures the motion's start, end, horizontal path and turning. On 0 the
// record has a null motion, which PlayMotionRecord ignores. Channel 0's nodes serve for every
// channel, as InitChannel sets them all from the same description.
int32_t CCharaModel::MakeMotionPlay(SMotionPlay* play, const SMotionRef& ref) {
    EmptyPlay(play);
    if (IsEmpty(ref)) return 0;
    play->motion = RenderMotionEntry(ref.bank, ref.entry);
    play->loopCount = ref.loopCount;
    play->bank = ref.bank;
    play->entry = ref.entry;
    if (!play->motion) return 0;
    const float s = xgMotionGetStartFrame(play->motion);
    const float e = xgMotionGetEndFrame(play->motion);
    const int32_t root = m_Channels[0].rootNode;
    const int32_t yawNode = m_Channels[0].yawMeasureNode;
    NodePosition(play->startPosition, &play->startYaw, play->motion, s, root, yawNode);
    NodePosition(play->endPosition, &play->endYaw, play->motion, e, root, yawNode);
    // Starts above 0, so a motion on the spot still has a path length other than zero.
    play->pathLength = 0.1f;
    play->yawSum = 0;
    if (s < e) {
        float previous[4];
        int32_t previousYaw = play->startYaw;
        std::memcpy(previous, play->startPosition, sizeof previous);
        // The first pass samples the start frame again and adds nothing. From 0 to 3 the samples
        // are frames 0, 1 and 2, so the sums cover the steps 0 to 1 and 1 to 2.
        for (float f = s;; f += 1.0f) {
            float p[4];
            int32_t yaw = 0;
            NodePosition(p, &yaw, play->motion, f, root, yawNode);
            // Height is left out: the path is measured on the ground plane.
            const float dx = p[0] - previous[0];
            const float dz = p[2] - previous[2];
            play->pathLength += std::sqrt(dx * dx + dz * dz);
            play->yawSum += yaw - previousYaw;
            std::memcpy(previous, p, sizeof previous);
            previousYaw = yaw;
            if (!(f + 1.0f < e)) break;
        }
    }
    return 1;
}

void CCharaModel::PlayMotion(const SMotionRef& ref, int32_t c) {
    // Checked before MakeMotionPlay, which samples the whole motion.
    if (IsEmpty(ref) || !Channel(c)) return;
    SMotionPlay play;
    if (!MakeMotionPlay(&play, ref)) return;
    StartMotion(play, xgMotionGetStartFrame(play.motion), c);
}

void CCharaModel::PlayMotionAt(const SMotionRef& ref, float frame, int32_t c) {
    if (IsEmpty(ref) || !Channel(c)) return;
    SMotionPlay play;
    if (!MakeMotionPlay(&play, ref)) return;
    StartMotion(play, frame, c);
}

void CCharaModel::PlayMotionRecord(const SMotionPlay& play, int32_t c) {
    if (!Channel(c) || !play.motion) return;
    StartMotion(play, xgMotionGetStartFrame(play.motion), c);
}

void CCharaModel::StartMotion(const SMotionPlay& play, float frame, int32_t c) {
    SMotionChannel* ch = Channel(c);
    if (!ch || !ch->pose) return;
    // Only channel 0 leaves a snapshot. It is taken before anything below changes the channel, so
    // it holds the pose that was last shown.
    if (c == 0) {
        m_MotionChanged = 1;
        // Channel 7 keeps a snapshot of the shown base pose for a cross-fade.
        SMotionChannel& snapshot = m_Channels[7];
        XggldPoseEntry* from = Entries(ch->pose);
        XggldPoseEntry* to = Entries(snapshot.pose);
        const int32_t n = std::min(ch->NodeCount(), snapshot.NodeCount());
        for (int32_t i = 0; i < n; ++i) {
            // Nodes without a flag were not driven in the last Combine, and the snapshot keeps
            // what it had for them.
            if (!ch->nodeFlags[size_t(i)]) continue;
            to[i] = from[i];
            snapshot.nodeFlags[size_t(i)] = 1;
        }
        snapshot.rootHeight = ch->rootHeight;
        // Starting a motion on channel 0 cancels a running fade, so CrossFade must be called after
        // the play call, not before.
        m_FadeMode = 0;
        m_FadeDuration = m_FadeRemaining = 0.0f;
    }
    // Has to come before EvalPose below, which reads play.bank to choose the skeleton.
    ch->play = play;
    ch->motion = play.motion;
    ch->speed = 1.0f;
    ch->frame = frame;
    // Makes the first ExtractYaw take its yaw as a base instead of a change from the motion
    // before.
    ch->started = 1;
    ch->loopsDone = 0;
    int32_t yaw = 0;
    // Previous and current root both start at this motion's own position, so the first delta does
    // not contain the distance between the old motion and the new one.
    NodePosition(ch->currentRoot, &yaw, ch->motion, frame, ch->rootNode, ch->yawMeasureNode);
    std::memcpy(ch->previousRoot, ch->currentRoot, sizeof ch->currentRoot);
    ch->rootDelta[0] = ch->rootDelta[1] = ch->rootDelta[2] = 0.0f;
    ch->rootHeight = ch->currentRoot[1];
    ch->previousYaw = ch->currentYaw = yaw;
    ch->yawDelta = 0;
    // The start frame is the base from which combine mode 2 measures its offsets.
    EvalPose(ch, ch->referencePose, ch->motion, xgMotionGetStartFrame(ch->motion));
}

// Evaluates a motion into a pose of the character's skeleton. Motions of the shared bank are
// evaluated on the retarget skeleton first and then carried over node by node.
void CCharaModel::EvalPose(SMotionChannel* ch, XgPoseBuffer* target, XgMotion* motion, float frame) {
    if (!target || !ch->skeleton) return;
    if (ch->play.bank == MOTION_SHARED_BANK) {
        // Nodes that the map leaves out keep this pose of the model, since the loop below writes
        // mapped nodes alone.
        xgPoseInitFromModel(target, ch->skeleton);
        if (!ch->retargetPose || !ch->retargetSkeleton) return;
        xgPoseEvalMotion(ch->retargetPose, ch->retargetSkeleton, motion, frame);
        XggldPoseEntry* to = Entries(target);
        const XggldPoseEntry* from = Entries(ch->retargetPose);
        for (size_t i = 0; i < ch->nodeMap.size(); ++i) {
            // The index is the character's node and the value the retarget node: nodeMap[5] of 2
            // copies entry 2 into node 5. InitChannel has checked both ranges.
            if (ch->nodeMap[i] != MOTION_NODE_UNMAPPED) to[i] = from[ch->nodeMap[i]];
        }
        return;
    }
    xgPoseEvalMotion(target, ch->skeleton, motion, frame);
}

// Moves the root's travel from the pose into rootDelta and rootHeight. A caller that moves the
// character by the delta would otherwise see the movement twice.
void CCharaModel::ExtractRoot(SMotionChannel* ch) {
    if (ch->rootNode < 0) return;
    XggldPoseEntry& root = Entries(ch->pose)[ch->rootNode];
    // A root going from z 10 to z 12 gives a delta of 2.
    if (!ch->looped) {
        std::memcpy(ch->previousRoot, ch->currentRoot, sizeof ch->currentRoot);
        for (int i = 0; i < 3; ++i) ch->currentRoot[i] = root.translate[i];
        for (int i = 0; i < 3; ++i) ch->rootDelta[i] = ch->currentRoot[i] - ch->previousRoot[i];
    } else {
        // A wrap never makes a jump: the delta of the frame before stays.
        for (int i = 0; i < 3; ++i) ch->currentRoot[i] = root.translate[i];
        // The next frame then measures its delta from the position after the wrap.
        std::memcpy(ch->previousRoot, ch->currentRoot, sizeof ch->currentRoot);
    }
    // Mode 1 clears x and z and leaves the height in the pose; mode 2 clears all three and reports
    // the height in rootHeight. Other values leave the pose as it is and only the delta is kept.
    if (ch->rootMode == 1) {
        ch->rootHeight = 0.0f;
        ch->rootDelta[1] = 0.0f;
        root.translate[0] = 0.0f;
        root.translate[2] = 0.0f;
    } else if (ch->rootMode == 2) {
        ch->rootHeight = root.translate[1];
        root.translate[0] = root.translate[1] = root.translate[2] = 0.0f;
    }
}

void CCharaModel::ExtractYaw(SMotionChannel* ch) {
    XggldPoseEntry* pose = Entries(ch->pose);
    if (ch->yawMeasureNode >= 0) {
        const int32_t yaw = YawOf(pose[ch->yawMeasureNode].rotate);
        // After a start or a wrap the old yaw belongs to another point of the animation, so the
        // change counts as 0.
        if (ch->started || ch->looped) {
            ch->previousYaw = ch->currentYaw = yaw;
            ch->yawDelta = 0;
        } else {
            ch->previousYaw = ch->currentYaw;
            ch->currentYaw = yaw;
            ch->yawDelta = AngleDiff(ch->previousYaw, ch->currentYaw);
        }
    }
    // Turns the measured yaw back out of the pose, about the x axis of the correcting node, so it
    // needs the currentYaw set above. Without a measuring node currentYaw is 0 and the turn
    // changes nothing.
    if (ch->yawCorrectNode >= 0) {
        float turn[4], out[4];
        xggldQuatFromAxisAngle(turn, -1.0f, 0.0f, 0.0f, -ch->currentYaw);
        xggldQuatMultiply(out, pose[ch->yawCorrectNode].rotate, turn);
        std::memcpy(pose[ch->yawCorrectNode].rotate, out, sizeof out);
    }
}

// Advances one channel by a frame: time first, then the pose, then the root and yaw that are read
// out of the new pose.
void CCharaModel::StepChannel(SMotionChannel* ch) {
    // A channel without a motion keeps its pose. The snapshot in channel 7 relies on this to stay
    // still during a fade.
    if (!ch->motion || !ch->pose) return;
    // looped speaks of this frame alone; ExtractRoot and ExtractYaw read it below.
    ch->looped = 0;
    ch->frame += FrameStep() * ch->speed;
    const float end = xgMotionGetEndFrame(ch->motion);
    // With a negative speed the frame stops at 0; it neither wraps to the end nor counts a loop.
    const float f = std::max(0.0f, ch->frame);
    // Reaching the end exactly already counts as a loop. With end 30, frame 29.5 and a step of 1,
    // the frame goes to 30.5 and wraps to 0.5, or stays at 30 after the last loop.
    if (end > f) {
        ch->frame = f;
    } else {
        ++ch->loopsDone;
        // 0 repeats for ever. A count of 2 wraps at the first end and stops at the second.
        if (ch->play.loopCount == 0 || ch->loopsDone < ch->play.loopCount) {
            ch->looped = 1;
            ch->frame = f - end;
        } else {
            ch->frame = end;
            // Speed 0 is the sign of a finished motion for IsMotionEnd and for the streamer.
            ch->speed = 0.0f;
        }
    }
    EvalPose(ch, ch->pose, ch->motion, ch->frame);
    ExtractRoot(ch);
    ExtractYaw(ch);
    // Cleared last, because ExtractYaw still needs it.
    ch->started = 0;
}

void CCharaModel::CrossFade(float n) { CrossFadeEx(2, n); }

void CCharaModel::CrossFadeEx(int32_t mode, float n) {
    // Catches zero, negative and NaN durations, as StepCrossFade divides by the duration.
    if (!(n > 0.0f)) n = 1.0f;
    m_FadeMode = mode;
    m_FadeDuration = n;
    m_FadeRemaining = n;
}

void CCharaModel::CrossFadeStop() {
    m_FadeMode = 0;
    m_FadeDuration = 0.0f;
    m_FadeRemaining = 0.0f;
}

float CCharaModel::GetCrossFadeTime() const { return m_FadeMode != 0 ? m_FadeDuration : 0.0f; }

// Sets how strongly channel 7's snapshot covers the new motion, falling to 0 over the duration. It
// only sets weight and mode: the fade shows through a combination pair that has channel 7 as its
// source.
void CCharaModel::StepCrossFade() {
    SMotionChannel& snapshot = m_Channels[7];
    if (m_FadeMode == 0) {
        snapshot.combineMode = 0;
        return;
    }
    const float remaining = m_FadeRemaining - FrameStep();
    if (remaining < 0.0f) {
        m_FadeMode = 0;
        m_FadeRemaining = 0.0f;
        snapshot.combineMode = 0;
        return;
    }
    m_FadeRemaining = remaining;
    // Halfway through, 5 of 10 frames left, t is 0.5. Mode 1 uses 0.5 as it stands; other modes
    // take the sine of 8192, an eighth of a turn, about 0.71, so the old pose holds longer.
    const float t = remaining / m_FadeDuration;
    m_FadeWeight = m_FadeMode == 1 ? t : xggldSin(static_cast<int32_t>(t * 16384.0f));
    snapshot.weight = m_FadeWeight;
    snapshot.combineMode = 1;
}

// Pairs run in the order in which they are added, so a channel that is itself a destination should
// be added there before it serves as a source.
int32_t CCharaModel::AddCombine(int32_t destination, int32_t source) {
    if (destination < 0 || destination >= MOTION_CHANNEL_COUNT || source < 0 || source >= MOTION_CHANNEL_COUNT) {
        // Called for its error report alone, which is printed once.
        Channel(-1);
        return 0;
    }
    if (m_CombineCount >= MOTION_COMBINE_CAPACITY) {
        if (!g_CombineFullReported) {
            g_CombineFullReported = true;
            KoPrintError("[CCharaModel] combination (%d from %d) refused: the list holds 16 pairs\n", destination,
                         source);
        }
        return 0;
    }
    m_Combine[m_CombineCount][0] = destination;
    m_Combine[m_CombineCount][1] = source;
    ++m_CombineCount;
    return 1;
}

void CCharaModel::Combine() {
    // Starts from the masks every frame, because the pairs below add flags to their destinations.
    for (SMotionChannel& ch : m_Channels) ch.nodeFlags = ch.nodeMask;
    // With (1 from 2) before (0 from 1), channel 2 reaches channel 0 through channel 1 in the same
    // frame.
    for (int32_t k = 0; k < m_CombineCount; ++k) {
        SMotionChannel& dst = m_Channels[m_Combine[k][0]];
        SMotionChannel& src = m_Channels[m_Combine[k][1]];
        if (src.combineMode == 0 || !dst.pose || !src.pose) continue;
        const float w = src.weight;
        const int32_t n = std::min(dst.NodeCount(), src.NodeCount());
        XggldPoseEntry* d = Entries(dst.pose);
        const XggldPoseEntry* s = Entries(src.pose);
        // Mode 1 blends towards the source: weight 0 keeps the destination, 1 gives the source,
        // and 0.25 between 2 and 4 gives 2.5.
        if (src.combineMode == 1) {
            // Root movement is blended only when the source drives the root node, so an upper-body
            // motion does not slow the walk beneath it.
            if (dst.rootNode >= 0 && dst.rootNode < n && src.nodeFlags[size_t(dst.rootNode)]) {
                dst.rootHeight = Lerp(dst.rootHeight, src.rootHeight, w);
                for (int i = 0; i < 3; ++i) dst.rootDelta[i] = Lerp(dst.rootDelta[i], src.rootDelta[i], w);
            }
            for (int32_t i = 0; i < n; ++i) {
                if (!src.nodeFlags[size_t(i)]) continue;
                // Marks the node as driven, so it also counts when this destination is the source
                // of a later pair.
                dst.nodeFlags[size_t(i)] = 1;
                for (int j = 0; j < 3; ++j) {
                    d[i].translate[j] = Lerp(d[i].translate[j], s[i].translate[j], w);
                    d[i].scale[j] = Lerp(d[i].scale[j], s[i].scale[j], w);
                }
                float q[4];
                xggldQuatSlerp(q, d[i].rotate, s[i].rotate, w);
                std::memcpy(d[i].rotate, q, sizeof q);
            }
        } else if (src.combineMode == 2) {
            const XggldPoseEntry* r = Entries(src.referencePose);
            static const float kIdentity[4] = {0.0f, 0.0f, 0.0f, 1.0f};
            for (int32_t i = 0; i < n; ++i) {
                if (!src.nodeFlags[size_t(i)]) continue;
                dst.nodeFlags[size_t(i)] = 1;
                for (int j = 0; j < 3; ++j) d[i].translate[j] += w * (s[i].translate[j] - r[i].translate[j]);
                float inverse[4], offset[4], part[4], out[4];
                xggldQuatInverse(inverse, r[i].rotate);
                // The rotation from the reference to the source; the slerp from the identity then
                // takes the weighted share of it.
                xggldQuatMultiply(offset, s[i].rotate, inverse);
                xggldQuatSlerp(part, kIdentity, offset, w);
                xggldQuatMultiply(out, d[i].rotate, part);
                std::memcpy(d[i].rotate, out, sizeof out);
            }
        } else if (src.combineMode == 3) {
            dst.rootHeight = src.rootHeight;
            for (int32_t i = 0; i < n; ++i) {
                if (!src.nodeFlags[size_t(i)]) continue;
                d[i] = s[i];
                dst.nodeFlags[size_t(i)] = 1;
            }
        }
    }
}

// --- Per frame ---------------------------------------------------------------

void CCharaModel::StepMorph() {
    if (m_Desc.morphNode == -1 || !m_Morphs[0] || !m_Morphs[0]->block.morphMotion) return;
    // A morph that has played all its loops stays on its last frame.
    if (m_MorphRef.loopCount != 0 && m_MorphLoops >= m_MorphRef.loopCount) return;
    m_MorphFrame += FrameStep();
    const float end = xgObjectGetMorphMotionEndFrame(m_Morphs[0]);
    if (m_MorphFrame >= end) {
        ++m_MorphLoops;
        if (m_MorphRef.loopCount == 0 || m_MorphLoops < m_MorphRef.loopCount) {
            // Restarts at 0 and drops the overshoot, where a channel carries it over.
            m_MorphFrame = 0.0f;
        } else {
            m_MorphFrame = end;
        }
    }
    SetMorphFrame(m_MorphFrame);
}

void CCharaModel::Update() {
    StepMorph();
    // Every channel must have its new pose before Combine mixes them, and the fade weight has to
    // be set in between.
    for (SMotionChannel& ch : m_Channels) StepChannel(&ch);
    StepCrossFade();
    Combine();
    for (MaterialAnim& anim : m_Materials) {
        if (!anim.copy) continue;
        anim.frame += FrameStep();
        const float end = anim.motion ? xgMotionGetEndFrame(anim.motion) : 0.0f;
        if (anim.frame >= end) anim.frame -= end;
    }
    if (m_SkeletonWork && m_Channels[0].pose) {
        // Only channel 0 reaches the skeleton; the other channels show through what Combine has
        // folded into it.
        xgPoseCalcMatrices(m_SkeletonWork, m_SkeletonModel, m_Channels[0].pose, m_Parts[0]->nodeInfo);
    }
    PoseObjects();
}

// Gives every object the same matrices by node index, so the objects have to number their nodes as
// part 0 does.
void CCharaModel::PoseObjects() {
    if (!m_SkeletonWork) return;
    const float* matrices = m_SkeletonWork->nodeMatrices.Get();
    XgObject* order[8] = {m_Parts[0], m_Morphs[0], m_Parts[1], m_Morphs[1],
                          m_Parts[2], m_Morphs[2], m_ExtraA,   m_ExtraB};
    for (XgObject* object : order) {
        if (!object || !object->block.model) continue;
        // An object with more nodes than the skeleton takes what there is.
        const int32_t count = std::min(xgObjectGetNodeCount(object), m_SkeletonWork->nodeCount);
        xgObjectSetNodeMatrices(object, matrices, count);
    }
}

// Sets the matrices directly, past the channels; the next Update writes over them when channel 0
// has a pose. nodes must hold one matrix for every node of the skeleton.
void CCharaModel::SetPose(const float* nodes) {
    if (!m_SkeletonWork || !nodes) return;
    xgPoseWorkSetMatrices(m_SkeletonWork, 0, nodes, m_SkeletonWork->nodeCount);
    PoseObjects();
}

// --- Drawing -----------------------------------------------------------------

void CCharaModel::SetColor(float r, float g, float b) {
    m_Color[0] = r;
    m_Color[1] = g;
    m_Color[2] = b;
}

void CCharaModel::Draw(const float* matrix) {
    for (MaterialAnim& anim : m_Materials) {
        // Written to the model copies just before drawing, at the frame that Update has reached.
        if (anim.copy && anim.motion) xgModelApplyMaterialMotion(anim.copy, anim.motion, anim.frame);
    }
    XgEnv* env = CRenderLayerMgr::GetEnv(-1);
    // Leaves before the push, so pushes and pops stay paired.
    if (!env) return;
    xgEnvPushMatrix(env);
    xgEnvSetMatrix(env, reinterpret_cast<const xgMatrix*>(matrix));
    uint8_t first = 0, third = 0;
    XgAttr* attr = xgEnvEditAttr(env);
    if (attr && m_AlphaMode) {
        attr->flags |= XG_ATTR_ALPHA_OVERRIDE;
        attr->alpha = m_Alpha;
        first = attr->depthWriteOff[0];
        third = attr->depthWriteOff[2];
        attr->depthWriteOff[1] = first;
        attr->depthWriteOff[2] = 0;
    }
    if (attr) {
        attr->flags |= XG_ATTR_DIFFUSE_OVERRIDE2;
        std::memcpy(attr->color, m_Color, sizeof attr->color);
    }
    for (int32_t i = 0; i < 3; ++i) {
        if (m_Parts[i]) xgObjectDraw(m_Parts[i]);
        // The morph is drawn only beside the part that SetPartVisible chose for the morph node.
        if (m_MorphPart == i && m_Morphs[i]) xgObjectDraw(m_Morphs[i]);
    }
    if (xgMatrix* current = xgEnvGetMatrix(env)) {
        // Attachments come after the body, under the same matrix and with the colour and alpha
        // overrides still on.
        for (CCharaAttachHandle* slot : m_Attach) {
            if (slot) slot->Draw(reinterpret_cast<const float*>(current));
        }
    }
    // The overrides are meant for this character; left on, they would reach whatever is drawn next
    // in this environment.
    if ((attr = xgEnvEditAttr(env)) != nullptr) {
        attr->flags &= ~static_cast<uint32_t>(XG_ATTR_DIFFUSE_OVERRIDE2);
        if (m_AlphaMode) {
            attr->flags &= ~static_cast<uint32_t>(XG_ATTR_ALPHA_OVERRIDE);
            attr->depthWriteOff[0] = first;
            attr->depthWriteOff[1] = first;
            attr->depthWriteOff[2] = third;
        }
    }
    xgEnvPopMatrix(env);
}

// Draws under the caller's matrix; the nodes keep the pose from the last PoseObjects.
void CCharaModel::DrawObjectAt(XgObject* object, const float* matrix) {
    XgEnv* env = CRenderLayerMgr::GetEnv(-1);
    if (!env || !object) return;
    xgEnvPushMatrix(env);
    xgEnvSetMatrix(env, reinterpret_cast<const xgMatrix*>(matrix));
    xgObjectDraw(object);
    xgEnvPopMatrix(env);
}

void CCharaModel::DrawExtra(const float* matrix) { DrawObjectAt(m_ExtraA, matrix); }
void CCharaModel::DrawExtra2(const float* matrix) { DrawObjectAt(m_ExtraB, matrix); }

// --- Accessors ---------------------------------------------------------------

bool CCharaModel::IsMotionEnd(int32_t c) {
    const SMotionChannel* ch = Channel(c);
    return ch && ch->speed == 0.0f;
}

bool CCharaModel::IsChannelFree(int32_t c) {
    const SMotionChannel* ch = Channel(c);
    return ch && !ch->motion;
}

// Compares with the record last started on channel 0, loop count included, and stays true after
// that motion has ended.
bool CCharaModel::IsPlaying(const SMotionRef& ref) const {
    const SMotionPlay& p = m_Channels[0].play;
    return p.loopCount == ref.loopCount && p.bank == ref.bank && p.entry == ref.entry;
}

void CCharaModel::SetCombineMode(int32_t mode, int32_t c) {
    if (SMotionChannel* ch = Channel(c)) ch->combineMode = mode;
}

void CCharaModel::SetWeight(float weight, int32_t c) {
    if (SMotionChannel* ch = Channel(c)) ch->weight = weight;
}

// Reaches the pose through nodeFlags, so it shows from the next Combine on.
void CCharaModel::SetBoneMask(int32_t value, int32_t c) {
    if (SMotionChannel* ch = Channel(c)) std::fill(ch->nodeMask.begin(), ch->nodeMask.end(), value);
}

void CCharaModel::SetBoneMaskEntry(int32_t value, int32_t node, int32_t c) {
    SMotionChannel* ch = Channel(c);
    if (ch && node >= 0 && node < static_cast<int32_t>(ch->nodeMask.size())) ch->nodeMask[size_t(node)] = value;
}

void CCharaModel::SetBoneMaskList(int32_t value, int32_t count, const int32_t* nodes, int32_t c) {
    for (int32_t i = 0; nodes && i < count; ++i) SetBoneMaskEntry(value, nodes[i], c);
}

void CCharaModel::SetRootMode(int32_t mode) {
    for (SMotionChannel& ch : m_Channels) ch.rootMode = mode;
}

void CCharaModel::SetSpeed(float speed, int32_t c) {
    if (SMotionChannel* ch = Channel(c)) ch->speed = speed;
}

float CCharaModel::GetSpeed(int32_t c) {
    const SMotionChannel* ch = Channel(c);
    return ch ? ch->speed : 0.0f;
}

float CCharaModel::GetFrame(int32_t c) {
    const SMotionChannel* ch = Channel(c);
    return ch ? ch->frame : 0.0f;
}

// A channel without a motion has length 1, which gives GetFrameRate a divisor.
float CCharaModel::GetLength(int32_t c) {
    const SMotionChannel* ch = Channel(c);
    return ch && ch->motion ? xgMotionGetEndFrame(ch->motion) : 1.0f;
}

// The played share of the motion: frame 15 of 30 gives 0.5.
float CCharaModel::GetFrameRate(int32_t c) {
    const float end = GetLength(c);
    return end > 0.0f ? GetFrame(c) / end : 0.0f;
}

int32_t CCharaModel::GetLoopCount(int32_t c) {
    const SMotionChannel* ch = Channel(c);
    return ch ? ch->loopsDone : 0;
}

bool CCharaModel::HasLooped(int32_t c) {
    const SMotionChannel* ch = Channel(c);
    return ch && ch->looped;
}

void CCharaModel::ResetPose(int32_t c) {
    SMotionChannel* ch = Channel(c);
    if (ch && ch->pose && ch->skeleton) xgPoseInitFromModel(ch->pose, ch->skeleton);
}

SMotionChannel* CCharaModel::GetChannel(int32_t c) { return Channel(c); }

// Unlike Reset it also empties the play record, but it leaves the combine mode, weight, yaw and
// pose alone.
void CCharaModel::ResetChannel(int32_t c) {
    SMotionChannel* ch = Channel(c);
    if (!ch) return;
    ch->motion = nullptr;
    ch->frame = ch->speed = 0.0f;
    ch->loopsDone = ch->started = ch->looped = 0;
    for (float* v : {ch->previousRoot, ch->currentRoot, ch->rootDelta}) v[0] = v[1] = v[2] = 0.0f;
    ch->rootHeight = 0.0f;
    EmptyPlay(&ch->play);
}

// The straight ground distance from the motion's start, as a share of that from start to end: from
// z 0 to z 4, a root at z 1 gives 0.25.
float CCharaModel::GetRootProgress() const {
    const SMotionChannel& ch = m_Channels[0];
    const float* s = ch.play.startPosition;
    const float* e = ch.play.endPosition;
    const float total = std::sqrt((e[0] - s[0]) * (e[0] - s[0]) + (e[2] - s[2]) * (e[2] - s[2]));
    // A motion that ends about where it began counts as complete; this also keeps the division
    // from a total near 0.
    if (total <= 0.01f) return 1.0f;
    const float* p = ch.currentRoot;
    return std::sqrt((p[0] - s[0]) * (p[0] - s[0]) + (p[2] - s[2]) * (p[2] - s[2])) / total;
}

float CCharaModel::GetRootDistance() const {
    const float* s = m_Channels[0].play.startPosition;
    const float* e = m_Channels[0].play.endPosition;
    const float d[3] = {e[0] - s[0], e[1] - s[1], e[2] - s[2]};
    return std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
}

const float* CCharaModel::GetNodeMatrix(int32_t i) const {
    if (!m_SkeletonWork || i < 0 || i >= m_SkeletonWork->nodeCount) return nullptr;
    // Each node has a matrix of 16 floats.
    return m_SkeletonWork->nodeMatrices.Get() + 16 * i;
}

int32_t CCharaModel::GetNodeCount() const { return m_SkeletonWork ? m_SkeletonWork->nodeCount : 0; }

int32_t CCharaModel::GetChannelNodeCount(int32_t c) {
    const SMotionChannel* ch = Channel(c);
    return ch ? ch->NodeCount() : 0;
}

// Shows the node in one part and hides it in the other two. A part outside 0 to 2 hides it in all
// three, and for the morph node no morph is drawn either.
void CCharaModel::SetPartVisible(int32_t node, int32_t part) {
    if (node < 0) return;
    for (int32_t i = 0; i < 3; ++i) {
        XgObject* object = m_Parts[i];
        if (object && node < xgObjectGetNodeCount(object)) xgObjectSetNodeHidden(object, node, i != part ? 1 : 0);
    }
    if (node == m_Desc.morphNode) m_MorphPart = part;
}

// --- Morphs ------------------------------------------------------------------

void CCharaModel::PlayMorph(const SMotionRef& ref) {
    if (m_Desc.morphNode == -1 || IsEmpty(ref)) return;
    m_MorphFrame = 0.0f;
    m_MorphLoops = 0;
    m_MorphRef = ref;
    XgHandle* entry = CDataBank::GetEntry(ref.bank, ref.entry);
    if (!entry || CDataBank::GetEntryType(ref.bank, ref.entry) != DBE_HMMT) {
        KoPrintError("[CCharaModel] morph motion of bank %d entry %d refused: no morph motion there\n", ref.bank,
                     ref.entry);
        return;
    }
    auto* motion = static_cast<XgMorphMotion*>(entry);
    for (int32_t i = 0; i < 3; ++i) {
        if (!m_Morphs[i]) continue;
        xgObjectAttachMorphMotion(m_Morphs[i], motion);
        // The three morph objects share the motion, and each binds a target of its own when its
        // table entry really is a morph target.
        const int32_t* t = m_Desc.morphTargets[i];
        if (CDataBank::GetEntryType(t[0], t[1]) == DBE_HMRT) {
            xgMorphMotionBindTarget(motion, static_cast<XgMorphTarget*>(CDataBank::GetEntry(t[0], t[1])));
        }
    }
}

bool CCharaModel::IsMorphEnd() const {
    // No morph, or none played yet, counts as ended, so a caller does not wait for it. A loop
    // count of 0 does not end.
    if (m_Desc.morphNode == -1 || IsEmpty(m_MorphRef)) return true;
    return m_MorphRef.loopCount != 0 && m_MorphLoops >= m_MorphRef.loopCount;
}

void CCharaModel::SetMorphFrame(float frame) {
    if (m_Desc.morphNode == -1 || IsEmpty(m_MorphRef)) return;
    const float end0 = m_Morphs[0] ? xgObjectGetMorphMotionEndFrame(m_Morphs[0]) : 0.0f;
    // The stored frame follows morph 0, which also sets the length in StepMorph, while each object
    // is limited to its own end. Frame 40 with ends of 30 and 50 stores 30 and sets the second
    // object to 40.
    m_MorphFrame = std::min(frame, end0);
    for (XgObject* morph : m_Morphs) {
        if (morph) xgObjectSetMorphFrame(morph, std::min(frame, xgObjectGetMorphMotionEndFrame(morph)));
    }
}

// --- Motion streamer ---------------------------------------------------------

CMotionStreamer::CMotionStreamer(CCharaModel* model) : m_Model(model) { Reset(); }

// Forgets the queue; what channel 0 is playing goes on.
void CMotionStreamer::Reset() {
    m_Count = m_PlayFlag = m_RecordCount = 0;
    m_Speed = 0.0f;
    for (SMotionPlay& r : m_Records) std::memset(&r, 0, sizeof r);
}

// Only asks for record 0: the motion starts in the next Update. Reset leaves the speed at 0, and
// this sets it to 1.
void CMotionStreamer::Restart() {
    m_PlayFlag = 1;
    m_Count = 0;
    m_Speed = 1.0f;
}

// May step past the last record; Update then drops the request and starts nothing.
void CMotionStreamer::Next() {
    m_PlayFlag = 1;
    ++m_Count;
}

void CMotionStreamer::Last() {
    // Only moves forward, so the last record is not started again when it is already the current
    // one.
    if (m_Count < m_RecordCount - 1) {
        m_PlayFlag = 1;
        m_Count = m_RecordCount - 1;
    }
}

int32_t CMotionStreamer::Add(const SMotionRef& ref) {
    if (m_RecordCount >= MOTION_STREAMER_CAPACITY) {
        if (!g_StreamerFullReported) {
            g_StreamerFullReported = true;
            KoPrintError("[CMotionStreamer] motion (bank %d entry %d) refused: the streamer holds 8 records\n",
                         ref.bank, ref.entry);
        }
        return 0;
    }
    // A reference without a motion still takes a slot, so record numbers match the order of the
    // Add calls.
    m_Model->MakeMotionPlay(&m_Records[m_RecordCount], ref);
    ++m_RecordCount;
    return 1;
}

int32_t CMotionStreamer::AddList(int32_t count, const SMotionRef* refs) {
    int32_t added = 0;
    // Counts the references accepted; once the streamer is full the rest add 0.
    for (int32_t i = 0; refs && i < count; ++i) added += Add(refs[i]);
    return added;
}

// A requested record starts at m_Speed. Otherwise the next one starts when channel 0 stands at
// speed 0, and runs at the speed of 1 that StartMotion sets. A record with loop count 0 does not
// stop by itself and holds the queue until Next or Last.
void CMotionStreamer::Update() {
    if (m_PlayFlag) {
        if (m_Count >= 0 && m_Count < m_RecordCount) {
            m_Model->PlayMotionRecord(m_Records[m_Count], 0);
            m_Model->SetSpeed(m_Speed, 0);
        }
        m_PlayFlag = 0;
    } else if (m_Count + 1 < m_RecordCount && m_Model->GetSpeed(0) == 0.0f) {
        ++m_Count;
        m_Model->PlayMotionRecord(m_Records[m_Count], 0);
    }
}

const SMotionPlay* CMotionStreamer::GetRecord(int32_t i) const {
    return i >= 0 && i < m_RecordCount ? &m_Records[i] : nullptr;
}

// With an empty queue the first test holds at once, and the answer depends on channel 0's speed
// alone.
bool CMotionStreamer::IsFinished() { return m_Count >= m_RecordCount - 1 && m_Model->GetSpeed(0) == 0.0f; }
