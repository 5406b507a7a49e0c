// Camera, light and primitive nodes without a display: what they write
// into the current scene, the primitive node's UV rectangle, and the order
// of its draws (GL calls recorded, not forwarded).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "framework/ko_chunk.h"
#include "framework/ko_heap.h"
#include "graphics/xgld_camera.h"
#include "graphics/xgld_light.h"
#include "scene/scn_camera_node.h"
#include "scene/scn_holder.h"
#include "scene/scn_prim_node.h"
#include "graphics/scn_scene.h"
#include "scene/scn_sprite.h"
#include "scene/scn_system.h"
#include "tools/koca_writer.h"
#include "tools/nl_camera_light_writer.h"
#include "tools/nl_chunk_writer.h"
// Last: brings in the X11 headers.
#include "tests/support/gl_recorder.h"

namespace {

// Owns one KoHeapAlloc block holding a copy of the chunk bytes, so a holder loads from library
// heap memory and not from a std::vector. The tests create it before the holder and let it go
// after the holder and node, so the bytes stay valid while either may still read them.
class LowCopy {
public:
    explicit LowCopy(const std::vector<uint8_t>& bytes) : m_Size(bytes.size()) {
        m_Data = static_cast<uint8_t*>(KoHeapAlloc(m_Size, 0));
        std::memcpy(m_Data, bytes.data(), m_Size);
    }
    ~LowCopy() { KoHeapFree(m_Data, 0); }
    uint8_t* Data() const { return m_Data; }
    size_t Size() const { return m_Size; }

private:
    uint8_t* m_Data;
    size_t m_Size;
};

class ScnNodesTest : public testing::Test {
protected:
    void SetUp() override {
        // The scene system is set up inside this block of 2 MiB (2 << 20 = 2097152 bytes), aligned
        // to 64. The null check has to stop the test before scnSystemInit is handed the pointer.
        m_Area = KoHeapAllocAlign(kAreaSize, 64, 0);
        ASSERT_NE(m_Area, nullptr);
        scnSystemInit(m_Area, kAreaSize);
        m_Scene = scnSceneGetCurrent();
        ASSERT_NE(m_Scene, nullptr);
    }
    // The system goes down before its memory is returned, because it was initialised on m_Area.
    // Nodes and holders a test made must be deleted by the end of the test body, while the system
    // still runs.
    void TearDown() override {
        scnSystemExit();
        KoHeapFree(m_Area, 0);
    }

    static constexpr size_t kAreaSize = 2 << 20;
    void* m_Area = nullptr;
    ScnScene* m_Scene = nullptr;
};

// Builds a camera file around fourteen parameter words: a zero, the field of view 0x2000, aspect
// 1.5, near 2, far 900, the eye, the target and the vector (0, 1, 0). The same words serve both
// camera codes the tests pass in; `fovMotion` adds a motion that touches the field of view alone.
std::vector<uint8_t> CameraBlock(uint32_t code, const float* eye, const float* target, bool fovMotion) {
    NlChunkWriter writer;
    NlWords params;
    params.U(0).I(0x2000).F(1.5f).F(2.0f).F(900.0f).F(eye[0]).F(eye[1]).F(eye[2]);
    params.F(target[0]).F(target[1]).F(target[2]).F(0.0f).F(1.0f).F(0.0f);
    NlAddCamera(&writer, code, params.Bytes());
    if (fovMotion) {
        NlChannelSpec fov;
        fov.kind = 0x10000008;
        fov.mode = 0x20002;
        fov.activeLast = 10.0f;
        fov.keyLast = 10.0f;
        fov.keyCount = 2;
        // Each key is a float frame followed by an integer value: 0x1000 at frame 0 and 0x3000 at
        // frame 10. Halfway, at frame 5, that gives 0x1000 + 0x2000 / 2 = 0x2000.
        fov.keys = NlWords().F(0).I(0x1000).F(10).I(0x3000).Bytes();
        NlAddMotion(&writer, "NLMC", 0x20002, 0.0f, 10.0f, {fov});
    }
    const std::vector<uint8_t> file = writer.Build();
    return ToolMakeChunk("NLIF", file.data(), uint32_t(file.size()));
}

TEST_F(ScnNodesTest, CameraOfType639PutsEyeAndTargetIntoTheScene) {
    const float eye[3] = {0.0f, 0.0f, 100.0f};
    const float target[3] = {0.0f, 0.0f, 0.0f};
    LowCopy block(CameraBlock(XGGLD_CAMERA_UP_TARGET, eye, target, false));
    auto* holder = new ScnCameraHolder;
    ASSERT_EQ(holder->Load(block.Data(), block.Size()), 1);
    auto* node = static_cast<ScnCameraNode*>(scnCreateCameraNode());
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(std::string(node->GetTag(), 4), "SBCM");
    // Attach alone is enough to bring the scene's camera up to date; the checks below run without
    // a call to ApplyToScene.
    EXPECT_EQ(node->Attach(holder), 1);
    float e[4], t[4];
    m_Scene->m_Camera->GetEye(e);
    m_Scene->m_Camera->GetTarget(t);
    EXPECT_FLOAT_EQ(e[0], 0.0f);
    EXPECT_FLOAT_EQ(e[1], 0.0f);
    EXPECT_FLOAT_EQ(e[2], 100.0f);
    // The eye is at z 100 and the target at the origin, so the distance must come out as 100. Both
    // it and t[2] are compared with a tolerance, since the target may have been through float
    // arithmetic.
    const float d =
        std::sqrt((t[0] - e[0]) * (t[0] - e[0]) + (t[1] - e[1]) * (t[1] - e[1]) + (t[2] - e[2]) * (t[2] - e[2]));
    EXPECT_NEAR(d, 100.0f, 1e-3f);
    EXPECT_NEAR(t[2], 0.0f, 1e-3f);
    EXPECT_EQ(m_Scene->m_Camera->m_Fov, 0x2000);
    EXPECT_FLOAT_EQ(m_Scene->m_Camera->m_Near, 2.0f);
    EXPECT_FLOAT_EQ(m_Scene->m_Camera->m_Far, 900.0f);
    EXPECT_FLOAT_EQ(m_Scene->m_Camera->m_Aspect, 1.5f);
    // The node goes first because it is attached to the holder, then the holder, and the block
    // last at the end of the scope. The tests here keep this order.
    delete node;
    delete holder;
}

// Uses the camera code whose target gives only a direction. The file's target is 10 units from the
// eye, yet the scene must get one 100 units away, at x = 10 - 100 = -90.
TEST_F(ScnNodesTest, CameraNodeMatrixMovesTheEyeAndOtherHoldersAreRefused) {
    const float eye[3] = {10.0f, 0.0f, 0.0f};
    const float target[3] = {0.0f, 0.0f, 0.0f};
    LowCopy block(CameraBlock(XGGLD_CAMERA_UP, eye, target, false));
    auto* holder = new ScnCameraHolder;
    ASSERT_EQ(holder->Load(block.Data(), block.Size()), 1);
    auto* node = static_cast<ScnCameraNode*>(scnCreateCameraNode());
    // Element 13 is the y translation of the node's matrix. It is set before Attach because Attach
    // already writes the camera to the scene; eye and target both move up by 5, so the view
    // direction is unchanged.
    node->m_Local[13] = 5.0f;
    EXPECT_EQ(node->Attach(holder), 1);
    float e[4], t[4];
    m_Scene->m_Camera->GetEye(e);
    m_Scene->m_Camera->GetTarget(t);
    EXPECT_NEAR(e[0], 10.0f, 1e-4f);
    EXPECT_NEAR(e[1], 5.0f, 1e-4f);
    // Looking from +x at the origin: the target lies 100 toward -x.
    EXPECT_NEAR(t[0], -90.0f, 0.05f);
    EXPECT_NEAR(t[1], 5.0f, 0.05f);
    auto* light = new ScnLightHolder;
    // Attach checks the kind of holder and answers 0 for a light holder. The refused holder can
    // then be deleted while the node is still alive.
    EXPECT_EQ(node->Attach(light), 0);
    delete light;
    delete node;
    delete holder;
}

TEST_F(ScnNodesTest, FieldOfViewMotionChangesOnlyTheFieldOfView) {
    const float eye[3] = {0.0f, 0.0f, 100.0f};
    const float target[3] = {0.0f, 0.0f, 0.0f};
    LowCopy block(CameraBlock(XGGLD_CAMERA_UP_TARGET, eye, target, true));
    auto* holder = new ScnCameraHolder;
    ASSERT_EQ(holder->Load(block.Data(), block.Size()), 1);
    ASSERT_NE(holder->m_Motion, nullptr);
    auto* node = static_cast<ScnCameraNode*>(scnCreateCameraNode());
    ASSERT_EQ(node->Attach(holder), 1);
    // The flags are worked out from the motion's channels. This motion has a single channel, so
    // exactly one flag is expected and an extra bit would fail the test.
    EXPECT_EQ(ScnCameraNode::MotionFlags(holder->m_Motion), uint32_t(SCN_CAMERA_FOV));

    ScnCamera* camera = m_Scene->m_Camera;
    // These values differ from the ones in the file (eye z 100, target at the origin, near 2), so
    // a node that wrote the whole camera again would be caught by the checks below.
    camera->SetEye(1.0f, 2.0f, 3.0f);
    camera->SetTarget(4.0f, 5.0f, 6.0f);
    camera->SetNear(7.0f);
    // Takes the mark left by the three setters above, so that the one read after ApplyToScene
    // speaks for the node's own write.
    camera->TakeChanged();
    // The frame is set first because ApplyToScene evaluates the motion at the frame the node
    // holds.
    node->SetFrame(5.0f);
    node->ApplyToScene();
    // Frame 5 of the motion gives 0x2000, which is also the static value in the file, so the
    // changed mark on the next line is what shows that the node wrote it.
    EXPECT_EQ(camera->m_Fov, 0x2000);
    EXPECT_EQ(camera->TakeChanged(), 1);
    float e[4], t[4];
    camera->GetEye(e);
    camera->GetTarget(t);
    EXPECT_EQ(e[0], 1.0f);
    EXPECT_EQ(e[2], 3.0f);
    EXPECT_EQ(t[1], 5.0f);
    EXPECT_EQ(camera->m_Near, 7.0f);
    delete node;
    delete holder;
}

// Camera files that do not hold together, each with the step of the
// reader it breaks.
std::vector<uint8_t> NlBlockOf(const NlChunkWriter& writer) {
    const std::vector<uint8_t> file = writer.Build();
    return ToolMakeChunk("NLIF", file.data(), uint32_t(file.size()));
}

// The fourteen words of a sound camera, 56 bytes, in the order CameraBlock uses: eye at (0, 0,
// 100), target at the origin. The refusal cases start from these, so each one is wrong in a single
// respect.
NlWords TargetParams() {
    NlWords params;
    params.U(0).I(0x2000).F(1.5f).F(2.0f).F(900.0f).F(0.0f).F(0.0f).F(100.0f);
    params.F(0.0f).F(0.0f).F(0.0f).F(0.0f).F(1.0f).F(0.0f);
    return params;
}

// A linear channel for the eye's x, from 0 at frame 0 to 50 at frame 10. At frame 5 it gives 25,
// well away from the 0 stored in the parameters, so a motion that did not play would be noticed.
NlChannelSpec EyeXChannel() {
    NlChannelSpec eye;
    eye.kind = 0x100;
    eye.mode = 0x20002;
    eye.activeLast = eye.keyLast = 10.0f;
    eye.keyCount = 2;
    eye.keys = NlWords().F(0).F(0).F(10).F(50).Bytes();
    return eye;
}

// A sound camera with an eye motion; `patch` changes the built file.
std::vector<uint8_t> CameraWithMotion(void (*patch)(const NlChunkWriter&, int, std::vector<uint8_t>*)) {
    NlChunkWriter writer;
    NlAddCamera(&writer, XGGLD_CAMERA_UP_TARGET, TargetParams().Bytes());
    const int motion = NlAddMotion(&writer, "NLMC", 0x20002, 0.0f, 10.0f, {EyeXChannel()});
    std::vector<uint8_t> file = writer.Build();
    // The patch runs on the finished file, when the payload offsets are known and the pointer
    // words are filled in. It has to come before ToolMakeChunk, because PayloadOffset counts from
    // the start of the inner file and not of the wrapped block.
    patch(writer, motion, &file);
    return ToolMakeChunk("NLIF", file.data(), uint32_t(file.size()));
}

std::vector<uint8_t> CameraBlockCutShort() {
    // Type 383 needs 14 parameter words; the chunk holds 10.
    NlChunkWriter writer;
    NlWords block;
    block.U(XGGLD_CAMERA_UP).U(0);
    for (int i = 0; i < 10; ++i) block.F(1.0f);
    const int camera = writer.AddChunk("NLCA", block.Bytes());
    // The pointer word at offset 4 leads to offset 8 of the same chunk, just behind the type and
    // the pointer. The pointer is good; only the length behind it is too short, 40 bytes where 56
    // are needed.
    writer.AddPointer(camera, 4, camera, 8);
    return NlBlockOf(writer);
}

std::vector<uint8_t> CameraParametersInAnotherChunk() {
    NlChunkWriter writer;
    const int camera = writer.AddChunk("NLCA", NlWords().U(XGGLD_CAMERA_UP).U(0).Bytes());
    const int other = writer.AddChunk("NLXX", TargetParams().Bytes());
    // The target chunk holds all fourteen words at an aligned offset, so the one thing wrong is
    // that the pointer leaves the camera's own chunk.
    writer.AddPointer(camera, 4, other, 0);
    return NlBlockOf(writer);
}

std::vector<uint8_t> CameraParametersMisaligned() {
    NlChunkWriter writer;
    std::vector<uint8_t> block = NlWords().U(XGGLD_CAMERA_UP).U(0).U(0).Bytes();
    const std::vector<uint8_t> params = TargetParams().Bytes();
    block.insert(block.end(), params.begin(), params.end());
    const int camera = writer.AddChunk("NLCA", block);
    // The words begin at offset 12 but the pointer says 10, which is not a multiple of 4. The
    // chunk is 12 + 56 = 68 bytes long and 10 + 56 = 66 still fits, so a length check alone would
    // let this through.
    writer.AddPointer(camera, 4, camera, 10);
    return NlBlockOf(writer);
}

// The camera in this file is sound. Refusing it shows that a bad motion makes the whole load fail
// and not just the motion.
std::vector<uint8_t> MotionHeaderCutShort() {
    NlChunkWriter writer;
    NlAddCamera(&writer, XGGLD_CAMERA_UP_TARGET, TargetParams().Bytes());
    // Flags, start and end frame: the channel count and pointer are missing.
    writer.AddChunk("NLMC", NlWords().U(0x20002).F(0.0f).F(10.0f).Bytes());
    return NlBlockOf(writer);
}

// Counts lines with at least one character; a last line without a newline counts too. For
// "a\n\nb\n" the ends found are 1, 2 and 4: the second line is empty and skipped, the result is 2,
// and `at` reaches 5 and stops the loop.
int NonEmptyLines(const std::string& text) {
    int lines = 0;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        if (end > at) ++lines;
        at = end + 1;
    }
    return lines;
}

// Each broken file must make Load return 0, print exactly one line and leave both pointers null.
// The sound file at the end proves that the refusals come from the damage and not from the way the
// files are built.
TEST_F(ScnNodesTest, CameraDataOutsideItsChunksIsRefusedWithOneMessage) {
    struct Case {
        const char* what;
        std::vector<uint8_t> block;
    };
    const Case cases[] = {
        {"parameters cut short", CameraBlockCutShort()},
        {"parameters in another chunk", CameraParametersInAnotherChunk()},
        {"misaligned parameters", CameraParametersMisaligned()},
        {"motion header cut short", MotionHeaderCutShort()},
        {"channel count past the chunk",
         CameraWithMotion([](const NlChunkWriter& w, int motion, std::vector<uint8_t>* file) {
             // The channel count follows the flags, the start frame and the end frame, three words
             // or 12 bytes in. With 0x10000 channels the array runs far past the end of the chunk.
             NlStore32(file, w.PayloadOffset(motion) + 12, 0x10000);
         })},
        {"channels pointing before the motion",
         CameraWithMotion([](const NlChunkWriter& w, int motion, std::vector<uint8_t>* file) {
             // The word after the count is the channel pointer. The channels start 20 bytes into
             // the payload, so taking 64 off leads 44 bytes ahead of it.
             NlStore32(file, w.PayloadOffset(motion) + 16, NlLoad32(*file, w.PayloadOffset(motion) + 16) - 64);
         })},
        {"key count past the chunk",
         CameraWithMotion([](const NlChunkWriter& w, int motion, std::vector<uint8_t>* file) {
             // The first channel starts at 20, behind the five header words, and its key count is
             // 28 bytes into it. The real count is 2; 100000 keys cannot fit.
             NlStore32(file, w.PayloadOffset(motion) + 20 + 28, 100000);
         })},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LowCopy block(c.block);
        auto* holder = new ScnCameraHolder;
        // Only Load runs while stderr is captured, so the single line counted below is its own
        // message.
        testing::internal::CaptureStderr();
        EXPECT_EQ(holder->Load(block.Data(), block.Size()), 0);
        const std::string told = testing::internal::GetCapturedStderr();
        EXPECT_EQ(NonEmptyLines(told), 1) << told;
        // Both pointers must be null whichever half of the file was bad, or a node could use a
        // camera from a load that failed.
        EXPECT_EQ(holder->m_Camera, nullptr);
        EXPECT_EQ(holder->m_Motion, nullptr);
        // A node on the refused holder leaves the scene's camera alone.
        ScnCamera* camera = m_Scene->m_Camera;
        camera->SetEye(1.0f, 2.0f, 3.0f);
        auto* node = static_cast<ScnCameraNode*>(scnCreateCameraNode());
        // Attach still answers 1: it accepts the holder by its kind, even when the holder has no
        // camera to offer.
        EXPECT_EQ(node->Attach(holder), 1);
        node->SetFrame(5.0f);
        node->ApplyToScene();
        float e[4];
        camera->GetEye(e);
        EXPECT_EQ(e[0], 1.0f);
        EXPECT_EQ(e[2], 3.0f);
        delete node;
        delete holder;
    }
    // The sound file they were made from loads and moves the eye.
    LowCopy sound(CameraWithMotion([](const NlChunkWriter&, int, std::vector<uint8_t>*) {}));
    auto* holder = new ScnCameraHolder;
    ASSERT_EQ(holder->Load(sound.Data(), sound.Size()), 1);
    auto* node = static_cast<ScnCameraNode*>(scnCreateCameraNode());
    ASSERT_EQ(node->Attach(holder), 1);
    node->SetFrame(5.0f);
    node->ApplyToScene();
    float e[4];
    m_Scene->m_Camera->GetEye(e);
    EXPECT_NEAR(e[0], 25.0f, 1e-4f);
    delete node;
    delete holder;
}

TEST_F(ScnNodesTest, TwelveWordCameraCopiesNothingPastItsParameters) {
    // Type 255 parameters end exactly at their chunk's end; the relocation
    // chunk follows.
    NlChunkWriter writer;
    NlWords block;
    // Two zero words follow the type and the pointer, so the parameters start at 16. Four words
    // ahead plus twelve of parameters make 64 bytes, and the size check below confirms that no
    // padding to a 16 byte boundary can follow them.
    block.U(XGGLD_CAMERA_ROLL).U(0).U(0).U(0);
    block.U(0).I(0x2000).F(1.5f).F(2.0f).F(900.0f).F(0.0f).F(0.0f).F(100.0f);
    block.F(0.0f).F(0.0f).F(0.0f).I(0);
    const int camera = writer.AddChunk("NLCA", block.Bytes());
    ASSERT_EQ(block.Bytes().size() % 16, 0u);
    writer.AddPointer(camera, 4, camera, 16);
    LowCopy bytes(NlBlockOf(writer));
    auto* holder = new ScnCameraHolder;
    ASSERT_EQ(holder->Load(bytes.Data(), bytes.Size()), 1);
    auto* node = static_cast<ScnCameraNode*>(scnCreateCameraNode());
    ASSERT_EQ(node->Attach(holder), 1);
    ASSERT_NE(node->m_Block, nullptr);
    EXPECT_EQ(node->m_Block->params.fov, 0x2000);
    // Twelve words fill the eight common fields and words[0] to words[3]. The last two belong to
    // the fourteen word types and must stay zero; a copy of fixed length would have put bytes of
    // the next chunk here.
    EXPECT_EQ(node->m_Block->params.words[4], 0u);
    EXPECT_EQ(node->m_Block->params.words[5], 0u);
    delete node;
    delete holder;
}

// Writes the kind, the colour (0.5, 0.25, 1, 1), the integer 7 and a vector whose x tells the
// lights apart. Kind 2 has two more integers, 11 and 12, so its parameters are eleven words long
// and not nine.
std::vector<uint8_t> LightBlock(uint32_t kind, float x) {
    NlChunkWriter writer;
    NlWords params;
    params.U(kind).F(0.5f).F(0.25f).F(1.0f).F(1.0f).I(7).F(x).F(2.0f).F(3.0f);
    if (kind == 2) params.I(11).I(12);
    NlAddLight(&writer, kind, params.Bytes());
    const std::vector<uint8_t> file = writer.Build();
    return ToolMakeChunk("NLIF", file.data(), uint32_t(file.size()));
}

TEST_F(ScnNodesTest, FourLightsFillTheThreeSlotsOfTheDefaultScene) {
    struct Case {
        uint32_t kind;
        float x;
    };
    const Case cases[4] = {{1, 1.0f}, {2, 2.0f}, {1, 3.0f}, {2, 4.0f}};
    // Held by pointer because a vector may copy its elements when it grows, and two LowCopy
    // objects sharing one m_Data would both free it.
    std::vector<LowCopy*> blocks;
    std::vector<ScnLightHolder*> holders;
    std::vector<ScnLightNode*> nodes;
    for (const Case& c : cases) {
        blocks.push_back(new LowCopy(LightBlock(c.kind, c.x)));
        auto* holder = new ScnLightHolder;
        ASSERT_EQ(holder->Load(blocks.back()->Data(), blocks.back()->Size()), 1);
        auto* node = static_cast<ScnLightNode*>(scnCreateLightNode());
        EXPECT_EQ(node->Attach(holder), 1);
        // The first three calls take slots 0, 1 and 2 in turn. The fourth finds none free and must
        // leave the others as they are, so x = 4 appears in no slot checked below.
        node->ApplyToScene();
        holders.push_back(holder);
        nodes.push_back(node);
    }
    ASSERT_EQ(m_Scene->m_LightSlotCount, 3u);
    EXPECT_EQ(m_Scene->FindFreeLight(), nullptr);
    const ScnLightSlot* s0 = m_Scene->GetLightSlot(0);
    const ScnLightSlot* s1 = m_Scene->GetLightSlot(1);
    const ScnLightSlot* s2 = m_Scene->GetLightSlot(2);
    // The slot numbers its kinds from 0: kind 1 in the file becomes 0 and fills the direction,
    // kind 2 becomes 1 and fills the position and the two point parameters.
    EXPECT_EQ(s0->kind, 0);
    EXPECT_EQ(s0->direction[0], 1.0f);
    EXPECT_EQ(s0->color[0], 0.5f);
    EXPECT_EQ(s0->param, 7);
    EXPECT_EQ(s1->kind, 1);
    EXPECT_EQ(s1->position[0], 2.0f);
    EXPECT_EQ(s1->pointParams[0], 11);
    EXPECT_EQ(s1->pointParams[1], 12);
    EXPECT_EQ(s2->direction[0], 3.0f);
    for (auto* n : nodes) delete n;
    for (auto* h : holders) delete h;
    for (auto* b : blocks) delete b;
}

// A directional light of colour (0.5, 0.25, 1, 1) with a motion whose
// colour channel runs from (0.2, 0.4, 0.6) at its first frame to white at
// its last.
std::vector<uint8_t> AnimatedLightBlock(uint32_t flags, float first, float last) {
    NlChunkWriter writer;
    NlAddLight(&writer, 1, NlWords().U(1).F(0.5f).F(0.25f).F(1.0f).F(1.0f).I(7).F(0).F(-1).F(0).Bytes());
    NlChannelSpec colour;
    colour.kind = 0xE00000;
    colour.mode = 0x20002;  // linear, clamped
    // The channel covers the same frames as the motion and is itself clamped. What happens to a
    // frame outside the range is therefore settled by the motion's flags, which is what the cases
    // vary.
    colour.activeFirst = colour.keyFirst = first;
    colour.activeLast = colour.keyLast = last;
    colour.keyCount = 2;
    // Each key is a frame followed by three colour floats; there is no fourth, so alpha has to
    // come from the light's own record.
    colour.keys = NlWords().F(first).F(0.2f).F(0.4f).F(0.6f).F(last).F(1).F(1).F(1).Bytes();
    NlAddMotion(&writer, "NLML", flags, first, last, {colour});
    const std::vector<uint8_t> file = writer.Build();
    return ToolMakeChunk("NLIF", file.data(), uint32_t(file.size()));
}

TEST_F(ScnNodesTest, LightMotionPlaysAtTheNodesFrameZero) {
    // The light node keeps no frame: its motion is evaluated at frame 0
    // whatever frame it is given, so only a motion that maps frame 0 (and
    // has its range flag) changes the light.
    struct Case {
        const char* name;
        uint32_t flags;
        float first, last;
        float rgb[3];
    };
    // For the motions from 5 to 10, frame 0 lies before the start. Played once, it maps to nothing
    // and the light keeps (0.5, 0.25, 1); clamped, it becomes frame 5 and gives the first key,
    // (0.2, 0.4, 0.6).
    const Case cases[] = {
        {"motion from frame 0", 0x10004, 0.0f, 10.0f, {0.2f, 0.4f, 0.6f}},
        {"motion played once from frame 5", 0x10004, 5.0f, 10.0f, {0.5f, 0.25f, 1.0f}},
        {"clamped motion from frame 5", 0x20004, 5.0f, 10.0f, {0.2f, 0.4f, 0.6f}},
        {"motion without its range flag", 0x10000, 0.0f, 10.0f, {0.5f, 0.25f, 1.0f}},
    };
    for (const Case& c : cases) {
        // The cases share one scene with three slots. Without freeing them, slot 0 would still
        // show the first case's light and the fourth case would find no slot at all.
        for (uint32_t i = 0; i < m_Scene->m_LightSlotCount; ++i) m_Scene->GetLightSlot(i)->inUse = 0;
        LowCopy block(AnimatedLightBlock(c.flags, c.first, c.last));
        auto* holder = new ScnLightHolder;
        ASSERT_EQ(holder->Load(block.Data(), block.Size()), 1) << c.name;
        ASSERT_NE(holder->m_Motion, nullptr) << c.name;
        auto* node = static_cast<ScnLightNode*>(scnCreateLightNode());
        ASSERT_EQ(node->Attach(holder), 1) << c.name;
        // Frame 10 is the last key, where the colour is white. A node that kept this frame would
        // give (1, 1, 1) and not the first key.
        node->SetMotionFrame(0, 10.0f);
        EXPECT_EQ(node->GetMotionFrame(0), 0.0f) << c.name;
        node->ApplyToScene();
        const ScnLightSlot* slot = m_Scene->GetLightSlot(0);
        ASSERT_EQ(slot->inUse, 1) << c.name;
        EXPECT_EQ(slot->kind, 0) << c.name;
        for (int k = 0; k < 3; ++k) EXPECT_FLOAT_EQ(slot->color[k], c.rgb[k]) << c.name << " channel " << k;
        EXPECT_EQ(slot->color[3], 1.0f) << c.name;  // not animated
        EXPECT_EQ(slot->direction[1], -1.0f) << c.name;
        EXPECT_EQ(slot->param, 7) << c.name;
        // The record itself is left as loaded.
        EXPECT_EQ(reinterpret_cast<const float*>(node->m_Light->params.Get())[1], 0.5f) << c.name;
        delete node;
        delete holder;
    }
}

TEST_F(ScnNodesTest, PrimitiveNodeDefaultsAndUvRectangles) {
    auto* node = static_cast<ScnPrimitiveNode*>(scnCreatePrimitiveNode());
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(std::string(node->GetTag(), 4), "SBPM");
    // The corners are in strip order: 0 top left, 1 bottom left, 2 top right, 3 bottom right. So v
    // is 1 at corner 1 and u is 1 at corner 2.
    EXPECT_EQ(node->m_Quad[0].x, -10.0f);
    EXPECT_EQ(node->m_Quad[0].y, 10.0f);
    EXPECT_EQ(node->m_Quad[3].x, 10.0f);
    EXPECT_EQ(node->m_Quad[3].y, -10.0f);
    EXPECT_EQ(node->m_Quad[1].v, 1.0f);
    EXPECT_EQ(node->m_Quad[2].u, 1.0f);
    EXPECT_EQ(node->m_Quad[0].color, 0xFFFFFFFFu);

    struct Case {
        const char* name;
        void (*apply)(ScnPrimitiveNode*);
        float rect[4];
    };
    // The rectangle is left, top, right, bottom and starts as (0, 0, 1, 1). Scrolling adds one
    // pair to both corners; scrolling the rectangle adds a pair to each, so (1, 2, 3, 4) gives
    // right 1 + 3 = 4 and bottom 1 + 4 = 5.
    const Case cases[] = {
        {"offset", [](ScnPrimitiveNode* n) { n->SetUVOffset(3, 0.5f, 0.25f); }, {0.5f, 0.25f, 1.5f, 1.25f}},
        {"rect", [](ScnPrimitiveNode* n) { n->SetUVRect(0, 0.1f, 0.2f, 0.3f, 0.4f); }, {0.1f, 0.2f, 0.3f, 0.4f}},
        {"scroll", [](ScnPrimitiveNode* n) { n->ScrollUV(0, 0.5f, -1.0f); }, {0.5f, -1.0f, 1.5f, 0.0f}},
        {"scroll rect",
         [](ScnPrimitiveNode* n) { n->ScrollUVRect(0, 1.0f, 2.0f, 3.0f, 4.0f); },
         {1.0f, 2.0f, 4.0f, 5.0f}},
    };
    for (const Case& c : cases) {
        // A new node for each case, so that the scrolls, which add to what is there, start from
        // the default rectangle.
        auto* n = static_cast<ScnPrimitiveNode*>(scnCreatePrimitiveNode());
        c.apply(n);
        for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(n->m_UV[i], c.rect[i]) << c.name << " " << i;
        delete n;
    }
    // Here the vertices are checked as well: corner 1 takes the left u and the bottom v, corner 2
    // the right u and the top v. SetUVRect carries them over without a call to RebuildQuad.
    node->SetUVRect(0, 0.1f, 0.2f, 0.3f, 0.4f);
    EXPECT_FLOAT_EQ(node->m_Quad[1].u, 0.1f);
    EXPECT_FLOAT_EQ(node->m_Quad[1].v, 0.4f);
    EXPECT_FLOAT_EQ(node->m_Quad[2].u, 0.3f);
    EXPECT_FLOAT_EQ(node->m_Quad[2].v, 0.2f);

    node->m_Color[0] = 1.0f;
    node->m_Color[1] = 0.5f;
    node->m_Color[2] = 0.0f;
    node->m_Color[3] = 0.999f;
    node->m_HalfWidth = 3.0f;
    // Fields written directly reach the vertices only through this call.
    node->RebuildQuad();
    // Channel 0 goes into the top byte and channel 3 into the lowest, and fractions are cut off,
    // not rounded: 0.5 * 255 = 127.5 gives 7F and 0.999 * 255 = 254.7 gives FE.
    EXPECT_EQ(node->m_Quad[0].color, 0xFF7F00FEu);
    EXPECT_EQ(node->m_Quad[3].x, 3.0f);
    delete node;
}

// The vertex counts of the glBegin/glEnd runs recorded.
std::vector<int> Runs(const testkit::GLRecorder& recorder) {
    std::vector<int> runs;
    for (const testkit::GLCall& call : recorder.Calls()) {
        if (call.name == "glBegin") runs.push_back(0);
        // A vertex recorded ahead of the first glBegin belongs to no run; without the check,
        // back() would be called on an empty vector.
        if (call.name == "glVertex3f" && !runs.empty()) ++runs.back();
    }
    return runs;
}

TEST_F(ScnNodesTest, PrimitiveCommandsDrawInOrderForOneDraw) {
    auto* node = static_cast<ScnPrimitiveNode*>(scnCreatePrimitiveNode());
    auto* holder = new ScnMaterialHolder;
    ScnStripVertex strip[3] = {};
    ScnStripVertex screen[5] = {};
    const ScnPrimStrips stripData = {strip, 3, 0};
    const ScnPrimScreen screenData = {screen, 5, 2, 1};
    // A command without data is dropped when it is added, so the count stays 0 and Draw never
    // meets a null pointer.
    node->AddCommand(SCN_PRIM_STRIP, nullptr);
    EXPECT_EQ(node->GetCommandCount(), 0);
    node->AddCommand(SCN_PRIM_STRIP, &stripData);
    node->AddCommand(SCN_PRIM_SCREEN, &screenData);
    EXPECT_EQ(node->GetCommandCount(), 2);

    testkit::GLRecorder recorder;
    recorder.RecordAll();
    // Without a texture holder nothing is drawn and the commands go.
    node->Draw(1);
    EXPECT_TRUE(Runs(recorder).empty());
    EXPECT_EQ(node->GetCommandCount(), 0);

    EXPECT_EQ(node->Attach(holder), 1);
    node->AddCommand(SCN_PRIM_STRIP, &stripData);
    node->AddCommand(SCN_PRIM_SCREEN, &screenData);
    recorder.Clear();
    node->Draw(1);
    // The node's own quad of four vertices comes first, then the commands in the order they were
    // added: the strip of 3 and the screen strip of 5.
    EXPECT_EQ(Runs(recorder), (std::vector<int>{4, 3, 5}));
    EXPECT_EQ(node->m_DrawingTexture, -1);
    // The screen command was drawn last and leaves its own texture index, the 2 in screenData, in
    // the sprite state.
    EXPECT_EQ(scnSpriteGetState().textureIndex, 2);

    recorder.Clear();
    node->Draw(2);
    // The commands were used up by the draw before, so only the quad is left.
    EXPECT_EQ(Runs(recorder), (std::vector<int>{4}));

    // The flag takes away the quad but not the commands.
    node->m_DrawFlags = SCN_PRIM_NO_QUAD;
    node->AddCommand(SCN_PRIM_STRIP, &stripData);
    recorder.Clear();
    node->Draw(1);
    EXPECT_EQ(Runs(recorder), (std::vector<int>{3}));

    // A strip with a texture index of its own draws with that texture of the
    // list; -1 keeps the node's.
    node->SetTextureIndex(1);
    // With -1 placed after 3, an index that stuck from the strip before would show. The 0 proves
    // that zero is a real index and does not mean "use the node's".
    for (int32_t index : {3, -1, 0}) {
        const ScnPrimStrips own = {strip, 3, 0, index};
        node->AddCommand(SCN_PRIM_STRIP, &own);
        node->Draw(1);
        EXPECT_EQ(scnSpriteGetState().textureIndex, index >= 0 ? index : 1) << index;
    }
    delete node;
    delete holder;
}

// The glVertex3f arguments recorded, three a vertex.
std::vector<double> Vertices(const testkit::GLRecorder& recorder) {
    std::vector<double> out;
    for (const testkit::GLCall& call : recorder.Calls()) {
        if (call.name == "glVertex3f") out.insert(out.end(), call.args.begin(), call.args.end());
    }
    return out;
}

TEST_F(ScnNodesTest, ScreenQuadsAreRebuiltAroundTheirCentreAtEyeDepthMinusOne) {
    // An identity projection: the eye point of pixel (x, y) is its NDC.
    m_Scene->m_ViewportWidth = 64;
    m_Scene->m_ViewportHeight = 64;
    const ScnStripVertex quad[4] = {{8, 8, 0, 0xFFFFFFFFu, 0, 0},
                                    {8, 24, 0, 0xFFFFFFFFu, 0, 1},
                                    {24, 8, 0, 0xFFFFFFFFu, 1, 0},
                                    {24, 24, 0, 0xFFFFFFFFu, 1, 1}};
    // Scales by (2, 3) and moves by (10, 20). The quad's centre (16, 16) is moved to (26, 36) and
    // not scaled, while the half size 8 grows to 16 and 24: x from 10 to 42, y from 12 to 60.
    // Transforming the corners directly would put the left edge at 8 * 2 + 10 = 26.
    float model[16] = {2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 1, 0, 10, 20, 0, 1};
    struct Case {
        const char* name;
        const float* model;
        float left, top, right, bottom;  // pixels
    };
    const Case cases[] = {{"plain", nullptr, 8, 8, 24, 24}, {"scaled and moved", model, 10, 12, 42, 60}};
    for (const Case& c : cases) {
        testkit::GLRecorder recorder;
        recorder.RecordAll();
        scnDrawScreenStrip(quad, 4, c.model);
        const std::vector<double> v = Vertices(recorder);
        ASSERT_EQ(v.size(), 12u) << c.name;
        const float xs[4] = {c.left, c.left, c.right, c.right};
        const float ys[4] = {c.top, c.bottom, c.top, c.bottom};
        for (int k = 0; k < 4; ++k) {
            // Pixels count from the top left of a 64 by 64 viewport, so x = 8 gives (8 - 32) / 32
            // = -0.75, and y is turned round: 8 gives +0.75.
            EXPECT_NEAR(v[3 * k], (xs[k] - 32.0) / 32.0, 1e-5) << c.name << k;
            EXPECT_NEAR(v[3 * k + 1], (32.0 - ys[k]) / 32.0, 1e-5) << c.name << k;
            EXPECT_EQ(v[3 * k + 2], -1.0) << c.name << k;
        }
    }
    // Without a current scene nothing is drawn.
    scnSceneSetCurrent(nullptr);
    testkit::GLRecorder recorder;
    recorder.RecordAll();
    scnDrawScreenStrip(quad, 4, nullptr);
    EXPECT_TRUE(recorder.Calls().empty());
    // Puts the fixture's scene back, so that TearDown shuts the system down with the same current
    // scene as in the other tests.
    scnSceneSetCurrent(m_Scene);
}

TEST_F(ScnNodesTest, BillboardsTurnByTheirAngleAndStopInTheShadowPass) {
    // Centre (1, 2, 3), width 4 and height 2, the whole texture, and an angle of 16384. That is a
    // quarter turn, so a full turn is 65536.
    ScnBillboard sprite = {1, 2, 3, 0xFF0000FFu, 4, 2, 0, 0, 1, 1, 16384, 0};
    testkit::GLRecorder recorder;
    recorder.RecordAll();
    scnDrawBillboards(&sprite, 1, nullptr);
    std::vector<double> v = Vertices(recorder);
    ASSERT_EQ(v.size(), 12u);
    // A quarter turn: the corner (-hw, +hh) = (-2, 1) goes to (-1, -2).
    EXPECT_NEAR(v[0], 1.0 - 1.0, 1e-3);
    // The turned corner offset (-1, -2) is added to the centre (1, 2), which puts the first vertex
    // at the origin; z stays that of the centre.
    EXPECT_NEAR(v[1], 2.0 - 2.0, 1e-3);
    EXPECT_EQ(v[2], 3.0);
    m_Scene->m_ShadowPass = 1;
    recorder.Clear();
    scnDrawBillboards(&sprite, 1, nullptr);
    EXPECT_TRUE(Vertices(recorder).empty());
    m_Scene->m_ShadowPass = 0;
    // The shadow pass is switched off first, so it cannot be what keeps the strip from being
    // drawn. This second switch is tried on scnDrawStrip, where the shadow pass was tried on
    // billboards.
    m_Scene->m_SpriteSuppress = 1;
    scnDrawStrip(reinterpret_cast<const ScnStripVertex*>(&sprite), 1, nullptr);
    EXPECT_TRUE(Vertices(recorder).empty());
    m_Scene->m_SpriteSuppress = 0;
}

}  // namespace
