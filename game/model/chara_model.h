#pragma once

#include <cstdint>
#include <vector>

class XgModel;
class XgMotion;
class XgObject;
struct XgPoseBuffer;
struct XgPoseWork;
class CCharaModel;

// A motion by reference: loop count (0 endless, n plays n times and holds
// the last frame), bank and entry. All three zero is no motion; every
// operation that takes a reference does nothing for it.
struct SMotionRef {
    int32_t loopCount;
    int32_t bank;
    int32_t entry;
};

constexpr int32_t MOTION_SHARED_BANK = 160;  // "ch2_zpall": motions every fighter shares
constexpr int32_t MOTION_NODE_UNMAPPED = 46;
constexpr int32_t MOTION_CHANNEL_COUNT = 8;
constexpr int32_t MOTION_COMBINE_CAPACITY = 16;
constexpr int32_t MOTION_STREAMER_CAPACITY = 8;

// A motion prepared for playing: its handle, the reference, where the root
// starts and ends, the root's horizontal path length and the yaw turned.
struct SMotionPlay {
    XgMotion* motion;
    int32_t loopCount, bank, entry;
    float startPosition[4];
    float endPosition[4];
    float pathLength;
    int32_t startYaw, endYaw;
    int32_t yawSum;
};

// One of the eight motion channels of a character model.
struct SMotionChannel {
    XgModel* skeleton = nullptr;
    XgMotion* motion = nullptr;  // null: free
    int32_t started = 0;
    float speed = 0.0f;
    float frame = 0.0f;
    int32_t loopsDone = 0;
    int32_t looped = 0;
    SMotionPlay play{};
    XgPoseBuffer* pose = nullptr;
    XgPoseBuffer* referencePose = nullptr;
    XgModel* retargetSkeleton = nullptr;
    XgPoseBuffer* retargetPose = nullptr;
    std::vector<int32_t> nodeMap;  // checked: bad entries read as unmapped
    int32_t combineMode = 0;       // 0 none, 1 blend, 2 additive, 3 override
    float weight = 0.0f;
    std::vector<int32_t> nodeMask;
    std::vector<int32_t> nodeFlags;
    int32_t rootMode = 0;   // 0 free, 1 horizontal removed, 2 all removed
    int32_t rootNode = -1;  // -1: no root extraction
    float previousRoot[4] = {0, 0, 0, 1};
    float currentRoot[4] = {0, 0, 0, 1};
    float rootDelta[4] = {0, 0, 0, 1};
    float rootHeight = 0.0f;
    int32_t yawCorrectNode = -1;  // -1: no yaw correction
    int32_t yawMeasureNode = -1;  // -1: no yaw measure
    int32_t previousYaw = 0, currentYaw = 0, yawDelta = 0;

    int32_t NodeCount() const;
};

// What a fighter supplies: parts, nodes, extra models, retarget data,
// morphs and material motions ({bank, model index} or {bank, entry}).
struct SCharaModelDesc {
    int32_t parts[3][2];
    int32_t rootNode;
    int32_t yawMeasureNode;
    int32_t yawCorrectNode;
    int32_t firstNode, lastNode;  // shown only in part 0 at construction
    int32_t extraA[2];
    int32_t extraB[2];
    int32_t retarget[2];
    const int32_t* nodeMap;
    int32_t nodeMapLength;
    int32_t morphNode;  // -1: no morphs
    int32_t morphModels[3][2];
    int32_t morphTargets[3][2];
    int32_t materialFlag;
    int32_t materialMotions[3][2];
};

// Something drawn with a character (a weapon, an effect anchor): registers
// itself in the first free of the model's eight slots; with all eight taken
// it stays unregistered and without a model.
class CCharaAttachHandle {
public:
    explicit CCharaAttachHandle(CCharaModel* model);
    virtual ~CCharaAttachHandle();
    virtual void Draw(const float* matrix) { (void)matrix; }
    virtual void Detach() { m_Model = nullptr; }
    CCharaModel* GetModel() const { return m_Model; }

protected:
    CCharaModel* m_Model;
};

// A fighter's body: up to three parts on one skeleton, per-part morph
// objects, two extra models, material animations and eight motion channels
// merged by a combination list with a cross-fade snapshot in channel 7.
// The banks of every descriptor entry must be loaded at construction.
// Channel numbers outside 0 to 7 are refused with a message (printed once);
// node indices of the descriptor are checked against the skeletons at
// construction. Main thread only.
class CCharaModel {
public:
    explicit CCharaModel(const SCharaModelDesc& desc);
    virtual ~CCharaModel();
    CCharaModel(const CCharaModel&) = delete;
    CCharaModel& operator=(const CCharaModel&) = delete;

    void Update();
    void Draw(const float* matrix);
    void DrawExtra(const float* matrix);
    void DrawExtra2(const float* matrix);
    void Reset();

    int32_t MakeMotionPlay(SMotionPlay* play, const SMotionRef& ref);
    void PlayMotion(const SMotionRef& ref, int32_t c);
    void PlayMotionAt(const SMotionRef& ref, float frame, int32_t c);
    void PlayMotionRecord(const SMotionPlay& play, int32_t c);
    void CrossFade(float n);
    void CrossFadeEx(int32_t mode, float n);
    void CrossFadeStop();
    float GetCrossFadeTime() const;
    float GetCrossFadeWeight() const { return m_FadeWeight; }
    int32_t GetCrossFadeMode() const { return m_FadeMode; }

    bool IsMotionEnd(int32_t c);
    bool IsChannelFree(int32_t c);
    bool IsPlaying(const SMotionRef& ref) const;

    void ClearCombineList() { m_CombineCount = 0; }
    int32_t AddCombine(int32_t destination, int32_t source);
    int32_t AddDefaultCombine() { return AddCombine(0, 7); }
    int32_t GetCombineCount() const { return m_CombineCount; }
    // Pair i of the combination list as {destination, source}; null beyond it.
    const int32_t* GetCombinePair(int32_t i) const { return i >= 0 && i < m_CombineCount ? m_Combine[i] : nullptr; }
    void SetCombineMode(int32_t mode, int32_t c);
    void SetWeight(float weight, int32_t c);
    void SetBoneMask(int32_t value, int32_t c);
    void SetBoneMaskEntry(int32_t value, int32_t node, int32_t c);
    void SetBoneMaskList(int32_t value, int32_t count, const int32_t* nodes, int32_t c);
    void SetRootMode(int32_t mode);

    void SetSpeed(float speed, int32_t c);
    float GetSpeed(int32_t c);
    void StopChannel(int32_t c) { SetSpeed(0.0f, c); }
    float GetFrame(int32_t c);
    float GetLength(int32_t c);
    float GetFrameRate(int32_t c);
    int32_t GetLoopCount(int32_t c);
    bool HasLooped(int32_t c);
    void ResetPose(int32_t c);
    SMotionChannel* GetChannel(int32_t c);
    void ResetChannel(int32_t c);
    float GetRootHeight() const { return m_Channels[0].rootHeight; }
    const float* GetRootPosition() const { return m_Channels[0].currentRoot; }
    const float* GetRootDelta() const { return m_Channels[0].rootDelta; }
    int32_t GetYaw() const { return m_Channels[0].currentYaw; }
    int32_t GetYawDelta() const { return m_Channels[0].yawDelta; }
    int32_t GetYawSum() const { return m_Channels[0].play.yawSum; }
    float GetRootProgress() const;
    float GetRootDistance() const;
    void SetAlpha(float alpha) { m_Alpha = alpha; }
    float GetAlpha() const { return m_Alpha; }
    void SetAlphaMode(int32_t flag) { m_AlphaMode = flag; }
    int32_t GetAlphaMode() const { return m_AlphaMode; }
    void SetColor(float r, float g, float b);
    bool IsMotionChanged() const { return m_MotionChanged != 0; }
    void ClearMotionChanged() { m_MotionChanged = 0; }
    XgPoseWork* GetSkeleton() const { return m_SkeletonWork; }
    const float* GetNodeMatrix(int32_t i) const;
    int32_t GetNodeCount() const;
    int32_t GetChannelNodeCount(int32_t c);
    void SetPose(const float* nodes);
    void SetPartVisible(int32_t node, int32_t part);
    int32_t GetMorphPart() const { return m_MorphPart; }

    void PlayMorph(const SMotionRef& ref);
    bool IsMorphEnd() const;
    void SetMorphFrame(float frame);
    float GetMorphFrame() const { return m_MorphFrame; }

    XgObject* GetPart(int32_t i) const { return i >= 0 && i < 3 ? m_Parts[i] : nullptr; }
    XgObject* GetMorphObject(int32_t i) const { return i >= 0 && i < 3 ? m_Morphs[i] : nullptr; }
    float GetMaterialFrame(int32_t i) const { return i >= 0 && i < 3 ? m_Materials[i].frame : 0.0f; }

    // Attachment slots (CCharaAttachHandle registers itself).
    int32_t Attach(CCharaAttachHandle* handle);
    void Detach(CCharaAttachHandle* handle);
    // Empties every slot; each handle taken out is told (it forgets the
    // model, so that it never reaches back into it).
    void ClearAttachments();
    int32_t GetAttachmentCount() const;

private:
    struct MaterialAnim {
        XgMotion* motion = nullptr;
        XgModel* copy = nullptr;
        float frame = 0.0f;
    };

    SMotionChannel* Channel(int32_t c);
    void InitChannel(SMotionChannel* ch);
    void StartMotion(const SMotionPlay& play, float frame, int32_t c);
    void StepChannel(SMotionChannel* ch);
    void EvalPose(SMotionChannel* ch, XgPoseBuffer* target, XgMotion* motion, float frame);
    void ExtractRoot(SMotionChannel* ch);
    void ExtractYaw(SMotionChannel* ch);
    void StepCrossFade();
    void Combine();
    void StepMorph();
    void PoseObjects();
    void DrawObjectAt(XgObject* object, const float* matrix);
    // Root position and yaw of the skeleton's node under a motion at a frame.
    void NodePosition(float* position, int32_t* yaw, XgMotion* motion, float frame, int32_t positionNode,
                      int32_t yawNode);

    SCharaModelDesc m_Desc;
    int32_t m_AlphaMode = 0;
    float m_Alpha = 1.0f;
    float m_MorphFrame = 0.0f;
    float m_Color[4] = {0, 0, 0, 0};
    XgObject* m_Parts[3] = {};
    XgModel* m_SkeletonModel = nullptr;
    XgPoseWork* m_SkeletonWork = nullptr;
    XgObject* m_ExtraA = nullptr;
    XgObject* m_ExtraB = nullptr;
    XgObject* m_Retarget = nullptr;
    XgObject* m_Morphs[3] = {};
    int32_t m_MorphPart = 0;
    SMotionRef m_MorphRef{};
    int32_t m_MorphLoops = 0;
    MaterialAnim m_Materials[3];
    SMotionChannel m_Channels[MOTION_CHANNEL_COUNT];
    int32_t m_CombineCount = 0;
    int32_t m_Combine[MOTION_COMBINE_CAPACITY][2] = {};
    int32_t m_FadeMode = 0;
    float m_FadeWeight = 0.0f;
    float m_FadeDuration = 0.0f;
    float m_FadeRemaining = 0.0f;
    int32_t m_MotionChanged = 0;
    CCharaAttachHandle* m_Attach[8] = {};
};

// Plays a list of motions one after another on channel 0 of a model.
class CMotionStreamer {
public:
    explicit CMotionStreamer(CCharaModel* model);
    void Reset();
    void Restart();
    void Next();
    void Last();
    // 0 (refused, printed once) when the streamer is full.
    int32_t Add(const SMotionRef& ref);
    int32_t AddList(int32_t count, const SMotionRef* refs);
    void Update();
    int32_t GetIndex() const { return m_Count; }
    const SMotionPlay* GetRecord(int32_t i) const;
    void SetSpeed(float speed) { m_Speed = speed; }
    bool IsFinished();
    int32_t GetRecordCount() const { return m_RecordCount; }

private:
    CCharaModel* m_Model;
    int32_t m_Count = 0;  // the record now playing
    int32_t m_PlayFlag = 0;
    float m_Speed = 0.0f;
    int32_t m_RecordCount = 0;
    SMotionPlay m_Records[MOTION_STREAMER_CAPACITY] = {};
};
