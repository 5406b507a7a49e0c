#include "game/stage/play_root_query.h"

#include "framework/ko_print.h"
#include "game/camera/camera_ctrl.h"

namespace {

const SPlayRootQueries* g_Queries = nullptr;
PlayRootCameraLookup g_CameraLookup = nullptr;
CStageLight* g_StageLight = nullptr;

const xgMatrix& Identity() {
    static const xgMatrix s_Identity = [] {
        xgMatrix m;
        xgMatrixUnit(&m);
        return m;
    }();
    return s_Identity;
}

// The installed answers, or null (said once) without a play root.
const SPlayRootQueries* Queries() {
    if (!g_Queries) {
        KoPrintNotBuilt("the stage play root (CCtrlGenerate: stage objects see no background or camera control)");
    }
    return g_Queries;
}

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
    if (q && q->mainCamera) return q->mainCamera();
    return CCameraCtrl::GetMainCamera();
}

PlayRootCameraLookup PlayRootSetCameraLookup(PlayRootCameraLookup lookup) {
    const PlayRootCameraLookup old = g_CameraLookup;
    g_CameraLookup = lookup;
    return old;
}

CCameraCtrl* PlayRootGetCameraCtrl(int32_t view) { return g_CameraLookup ? g_CameraLookup(view) : nullptr; }

bool PlayRootHasCameraCtrls() { return g_CameraLookup != nullptr; }

CStageLight* PlayRootSetStageLight(CStageLight* light) {
    CStageLight* old = g_StageLight;
    g_StageLight = light;
    return old;
}

CStageLight* PlayRootGetStageLight() { return g_StageLight; }

int32_t PlayRootGetZoneSide(const xgVec3* point) {
    constexpr int32_t kDefaultSide = 3;
    const SPlayRootQueries* q = Queries();
    return q && q->zoneSide && point ? q->zoneSide(point) : kDefaultSide;
}

int32_t CtrlGenerateMapKind(int32_t charaType) {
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
