#include "tests/support/stage_driver.h"

#include <filesystem>

#include "framework/ko_file.h"
#include "game/app_frame_timer.h"
#include "game/app_task_system.h"
#include "game/camera/camera_ctrl.h"
#include "game/fighter/chara_mgr.h"
#include "game/game_task.h"
#include "game/stage/entity_loader.h"
#include "game/stage/game_timer.h"
#include "game/stage/play_root_query.h"
#include "game/stage/stage_light.h"
#include "tools/mxe_writer.h"

namespace testkit {

namespace {
// The constructor maps "fsys+" to the private fs folder, so this path leads to the folder WriteMxe
// writes to.
constexpr const char* kDirectory = "fsys+MxTestData";

// The driver that stands in for the play root (one at a time).
StageDriver* g_PlayRootDriver = nullptr;

CCameraCtrl* LookupView(int32_t view) { return g_PlayRootDriver ? g_PlayRootDriver->View(view) : nullptr; }

const xgMatrix* FloorOf(int32_t slot);
const xgMatrix* ObjectFloorOf(int32_t index);
// The table needs both functions declared ahead of it; queries the driver does not answer stay
// null.
const SPlayRootQueries kQueries = {nullptr, FloorOf, ObjectFloorOf, nullptr, nullptr};
xgMatrix g_Floor;
xgMatrix g_ObjectFloor;
// Slots 1 to 3 share one matrix; slot 0 and anything above 3 give null.
const xgMatrix* FloorOf(int32_t slot) { return slot >= 1 && slot <= 3 ? &g_Floor : nullptr; }
const xgMatrix* ObjectFloorOf(int32_t index) { return index >= 1 ? &g_ObjectFloor : nullptr; }
}  // namespace

StageDriver::StageDriver() {
    std::filesystem::create_directories(m_Dirs.Fs() + "/MxTestData");
    KoFileServerCreate();
    KoFileServerAssign("fsys+", KOFS_DEVICE_HOST, (m_Dirs.Fs() + "/").c_str(), KOFS_MODE_STD);
    // Frame delta and time scale live in the frame timer.
    if (!AppHasFrameTimer()) {
        AppCreateFrameTimer();
        // Remembered so that the destructor leaves a frame timer made by someone else in place.
        m_OwnFrameTimer = true;
    }
    m_System = new CGameTaskSystem;
    m_Root = new CGameTask(m_System);
    m_Stepper.AddSystem(m_System);
    CGameTimer::Create(m_Root);
    AppSetTimeScale(1.0f);
}

StageDriver::~StageDriver() {
    // The light is a task of the system, so the play root's pointer to it is cleared before the
    // system is deleted.
    if (m_StageLight) PlayRootSetStageLight(nullptr);
    delete m_System;
    if (m_PlayRoot) {
        PlayRootSetCameraLookup(nullptr);
        PlayRootSetQueries(nullptr);
        g_PlayRootDriver = nullptr;
    }
    KoFileServerDestroy();
    AppDisableFixedFrameDelta();
    // The time scale lives in the frame timer, so it is reset before a timer made here is
    // destroyed.
    AppSetTimeScale(1.0f);
    if (m_OwnFrameTimer) AppDestroyFrameTimer();
    PlayTimeClear();
}

CGameTimer* StageDriver::Timer() const { return CGameTimer::Get(); }

bool StageDriver::WriteMxe(const std::string& name, const std::vector<uint8_t>& bytes) {
    return ToolWriteMxeFile(m_Dirs.Fs() + "/MxTestData/" + name, bytes);
}

CEntityLoader* StageDriver::AddLoader(const std::string& name, ApTask* parent) {
    // The loader gets a pointer into this string and reads it on its first frame. A list never
    // moves its elements, so later AddLoader calls leave earlier pointers valid.
    m_Names.push_back(name);
    return GameTaskCreate<CEntityLoader>(parent ? parent : m_Root, kDirectory, m_Names.back().c_str());
}

CEntityLoader* StageDriver::LoadBytes(const std::string& name, const std::vector<uint8_t>& bytes, ApTask* parent) {
    CEntityLoader* loader = GameTaskCreate<CEntityLoader>(parent ? parent : m_Root);
    if (loader) loader->LoadBytes(name.c_str(), bytes.data(), bytes.size());
    return loader;
}

void StageDriver::StandInForPlayRoot() {
    // Later calls return here, which keeps matrices already set from going back to identity.
    if (m_PlayRoot) return;
    m_PlayRoot = true;
    g_PlayRootDriver = this;
    xgMatrixUnit(&g_Floor);
    xgMatrixUnit(&g_ObjectFloor);
    PlayRootSetQueries(&kQueries);
    PlayRootSetCameraLookup(LookupView);
}

void StageDriver::AddCameraViews(int count) {
    StandInForPlayRoot();
    for (int i = 0; i < count; ++i) {
        // Numbering goes on from the views already there: 2 views and then 1 more give 0, 1 and 2.
        // A failed creation is stored as null, so that index and view number still match.
        CCameraCtrl* ctrl = CCameraCtrl::Create(m_Root, int32_t(m_Views.size()));
        if (ctrl) ctrl->SetStart(1);
        m_Views.push_back(ctrl);
    }
}

CCameraCtrl* StageDriver::View(int index) const {
    return index >= 0 && index < int(m_Views.size()) ? m_Views[size_t(index)] : nullptr;
}

void StageDriver::SetFloorMatrix(const xgMatrix& floor) {
    g_Floor = floor;
    // The character manager keeps base matrices of its own, so the floor is passed to it as well
    // as to the query.
    for (int32_t slot = 1; slot <= 3; ++slot) CCharaMgr::SetBaseMatrix(slot, &floor);
}

CStageLight* StageDriver::AddStageLight() {
    if (!m_StageLight) {
        m_StageLight = CStageLight::Create(m_Root);
        PlayRootSetStageLight(m_StageLight);
    }
    return m_StageLight;
}

void StageDriver::SetObjectFloorMatrix(const xgMatrix& floor) {
    StandInForPlayRoot();
    g_ObjectFloor = floor;
}

void StageDriver::Step(int frames) {
    // Set again on each call, so the game's frame delta matches the stepper's; it stays fixed
    // between calls until the destructor turns it off.
    AppSetFixedFrameDelta(m_Stepper.GetDelta());
    AppEnableFixedFrameDelta();
    m_Stepper.Step(frames);
}

std::vector<ApTask*> StageDriver::Children(const ApTask* task) {
    std::vector<ApTask*> children;
    // Walks the sibling links from the first child; a null task gives an empty list.
    for (ApTask* child = task ? task->GetFirstChild() : nullptr; child; child = child->GetNext())
        children.push_back(child);
    return children;
}

}  // namespace testkit
