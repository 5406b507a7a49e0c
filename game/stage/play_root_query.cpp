/*
 * Holds the pointers through which stage objects reach the running play root, and answers for it
 * when there is none. Setters swap a pointer and hand back the old one, so an installer can
 * restore it later. The queries test the table and its entry before calling, and otherwise give a
 * fixed neutral value. The pointers are plain globals without locking, and nothing here frees what
 * they point to.
 */
#include "game/stage/play_root_query.h"

#include <cmath>

#include "game/camera/camera_ctrl.h"

namespace {

// Kept as a pointer, not a copy, so the installed table must stay alive until it is replaced.
const SPlayRootQueries* g_Queries = nullptr;
PlayRootCameraLookup g_CameraLookup = nullptr;
CStageLight* g_StageLight = nullptr;
TMissionArrowCtrl* g_MissionArrows = nullptr;
const SPlayRootZoomQueries* g_ZoomQueries = nullptr;

TStageEnv* g_StageEnv = nullptr;

const SPlayRootZoomQueries* ZoomQueries() { return g_ZoomQueries; }

const xgMatrix& Identity() {
    // Built on the first call and then kept, so the address the matrix queries hand out stays
    // valid.
    static const xgMatrix s_Identity = [] {
        xgMatrix m;
        xgMatrixUnit(&m);
        return m;
    }();
    return s_Identity;
}

// The installed answers, or null outside play (no play root): the callers
// then give the neutral answers.
const SPlayRootQueries* Queries() { return g_Queries; }

}  // namespace

const SPlayRootQueries* PlayRootSetQueries(const SPlayRootQueries* queries) {
    const SPlayRootQueries* old = g_Queries;
    g_Queries = queries;
    return old;
}

int32_t PlayRootGetStageKind() {
    const SPlayRootQueries* q = Queries();
    return q && q->stageKind ? q->stageKind() : -1;
}

const xgMatrix* PlayRootGetBaseMatrix(int32_t index) {
    const SPlayRootQueries* q = Queries();
    // A null from the callback is treated like a missing callback, so callers can use the result
    // without a null test.
    const xgMatrix* m = q && q->baseMatrix ? q->baseMatrix(index) : nullptr;
    return m ? m : &Identity();
}

const xgMatrix* PlayRootGetFloorMatrix(int32_t index) {
    const SPlayRootQueries* q = Queries();
    const xgMatrix* m = q && q->floorMatrix ? q->floorMatrix(index) : nullptr;
    return m ? m : &Identity();
}

XgCamera* PlayRootGetMainCamera() {
    const SPlayRootQueries* q = Queries();
    // An installed callback has the last word: its null is returned as it is and the controller is
    // not tried.
    if (q && q->mainCamera) return q->mainCamera();
    return CCameraCtrl::GetMainCamera();
}

PlayRootCameraLookup PlayRootSetCameraLookup(PlayRootCameraLookup lookup) {
    const PlayRootCameraLookup old = g_CameraLookup;
    g_CameraLookup = lookup;
    return old;
}

// The view is passed on unchecked; the lookup decides which views exist.
CCameraCtrl* PlayRootGetCameraCtrl(int32_t view) { return g_CameraLookup ? g_CameraLookup(view) : nullptr; }

bool PlayRootHasCameraCtrls() { return g_CameraLookup != nullptr; }

CStageLight* PlayRootSetStageLight(CStageLight* light) {
    CStageLight* old = g_StageLight;
    g_StageLight = light;
    return old;
}

CStageLight* PlayRootGetStageLight() { return g_StageLight; }

TStageEnv* PlayRootSetStageEnv(TStageEnv* env) {
    TStageEnv* old = g_StageEnv;
    g_StageEnv = env;
    return old;
}

TStageEnv* PlayRootGetStageEnv() { return g_StageEnv; }

TMissionArrowCtrl* PlayRootSetMissionArrows(TMissionArrowCtrl* arrows) {
    TMissionArrowCtrl* old = g_MissionArrows;
    g_MissionArrows = arrows;
    return old;
}

TMissionArrowCtrl* PlayRootGetMissionArrows() { return g_MissionArrows; }

int32_t PlayRootGetZoneSide(const xgVec3* point) {
    constexpr int32_t kDefaultSide = 3;
    const SPlayRootQueries* q = Queries();
    return q && q->zoneSide && point ? q->zoneSide(point) : kDefaultSide;
}

int32_t CtrlGenerateMapKind(int32_t charaType) {
    // Rows 9 and 10 are never returned; 0, negative types and types above 10 give row 0.
    if (charaType >= 1 && charaType <= 6) return charaType;
    switch (charaType) {
        case 7:
            return 8;
        case 8:
        case 10:
            return 11;
        case 9:
            return 7;
        default:
            return 0;
    }
}

const SPlayRootZoomQueries* PlayRootSetZoomQueries(const SPlayRootZoomQueries* queries) {
    const SPlayRootZoomQueries* old = g_ZoomQueries;
    g_ZoomQueries = queries;
    return old;
}

int32_t CtrlGenerateTestZoomMode(int32_t view) {
    const SPlayRootZoomQueries* q = ZoomQueries();
    return q && q->testZoomMode ? q->testZoomMode(view) : 0;
}

int32_t CtrlGenerateGetZoomMode(int32_t view) {
    const SPlayRootZoomQueries* q = ZoomQueries();
    return q && q->getZoomMode ? q->getZoomMode(view) : 3;
}

int32_t CtrlGenerateGetZoomStatus(int32_t view) {
    const SPlayRootZoomQueries* q = ZoomQueries();
    return q && q->getZoomStatus ? q->getZoomStatus(view) : 0;
}

int32_t CtrlGenerateGetZoomParams(int32_t view, xgVec3* out) {
    const SPlayRootZoomQueries* q = ZoomQueries();
    // Without a callback, or with a null out, *out is left as it was, so test the result before
    // reading the point.
    return q && q->getZoomParams && out ? q->getZoomParams(view, out) : 0;
}

int32_t CtrlGenerateGetZoomTarget(int32_t view) {
    const SPlayRootZoomQueries* q = ZoomQueries();
    return q && q->getZoomTarget ? q->getZoomTarget(view) : 0;
}

int32_t CtrlGenerateGetDistanceClass(const xgVec3* eye, const xgVec3* target) {
    const float dx = eye->x - target->x, dy = eye->y - target->y, dz = eye->z - target->z;
    // Both pointers must be valid. The limits are strict: points (100, 100, 100) apart are about
    // 173.2 away and give 0, while (150, 200, 0) apart is exactly 250 and gives 2.
    const float d = std::sqrt(dx * dx + dy * dy + dz * dz);
    if (d < 175.0f) return 0;
    if (d < 250.0f) return 1;
    return 2;
}
