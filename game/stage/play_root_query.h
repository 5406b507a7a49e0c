#pragma once

#include <cstdint>

#include "graphics/xg_vector.h"

class CCameraCtrl;
class CStageLight;
class TMissionArrowCtrl;
class TStageEnv;
class XgCamera;

// What stage objects ask of the stage play root (CCtrlGenerate): its
// background control (CBgCtrl) and camera control (CCameraCtrl). The play
// root installs its answers while it runs; without them every query answers
// "no play root": stage kind -1, identity matrices, no camera, zone side 3.
// This is the one place those answers come from. Main thread only.

// The play root's answers; a null entry answers as without a play root.
struct SPlayRootQueries {
    int32_t (*stageKind)();
    const xgMatrix* (*baseMatrix)(int32_t index);
    const xgMatrix* (*floorMatrix)(int32_t index);
    XgCamera* (*mainCamera)();
    int32_t (*zoneSide)(const xgVec3* point);
};
// Installs the answers (null: none); returns the ones it replaced.
const SPlayRootQueries* PlayRootSetQueries(const SPlayRootQueries* queries);

// CBgCtrl::GetStageKind: 0-10 by the background, -1 without one.
int32_t PlayRootGetStageKind();
// CBgCtrl::GetBaseMatrix: moving-floor matrix 1 or 2; identity otherwise.
const xgMatrix* PlayRootGetBaseMatrix(int32_t index);
// CBgCtrl::GetFloorMatrix: the moving-floor matrix of background object n;
// identity without one.
const xgMatrix* PlayRootGetFloorMatrix(int32_t index);
// CCameraCtrl::GetMainCamera: the layer-4 camera of view 0; null without
// camera control. An installed mainCamera answer comes first, else the
// camera of view 0's controller.
XgCamera* PlayRootGetMainCamera();
// The lookup of the play root's camera controllers by view 0-2 (null: no
// play root); returns the one it replaced. The camera accessors
// (CCameraCtrl::GetMainCamera and kin) reach the controllers only here.
using PlayRootCameraLookup = CCameraCtrl* (*)(int32_t view);
PlayRootCameraLookup PlayRootSetCameraLookup(PlayRootCameraLookup lookup);
// The controller of a view; null without a lookup or such a controller.
CCameraCtrl* PlayRootGetCameraCtrl(int32_t view);
// Whether a lookup is installed (a play root answers for cameras).
bool PlayRootHasCameraCtrls();
// The play root's stage light (null: none); returns the one it replaced.
// CStageLight::Flash and ApplyStageLighting reach it only here.
CStageLight* PlayRootSetStageLight(CStageLight* light);
CStageLight* PlayRootGetStageLight();
// The play root's fog task (null: none); returns the one it replaced.
// ApplyStageLighting applies its fog records only through here.
TStageEnv* PlayRootSetStageEnv(TStageEnv* env);
TStageEnv* PlayRootGetStageEnv();
// The play root's mission arrows (null: none, a scene without arrows);
// returns the one it replaced. The crowd, the stage controller and the end
// of a play scene show and hide them only through here.
TMissionArrowCtrl* PlayRootSetMissionArrows(TMissionArrowCtrl* arrows);
TMissionArrowCtrl* PlayRootGetMissionArrows();
// CBgCtrl::GetZoneSide: the light set (3, 4 or 5) of the stage half or
// sector the point lies in; 3 without a background.
int32_t PlayRootGetZoneSide(const xgVec3* point);

// The play root's zoom target controllers (TZoomCtrl), by view 0-2: the
// zoom works ask them for the zoom mode and player, the zoom status word,
// the zoom point (world) and the zoom target kind. Without them (outside a
// stage, or for an entry left null) the answers are neutral: no zoom mode,
// zoom mode 3 (no player), status 0, no point (false), kind 0.
struct SPlayRootZoomQueries {
    int32_t (*testZoomMode)(int32_t view);
    int32_t (*getZoomMode)(int32_t view);
    int32_t (*getZoomStatus)(int32_t view);
    int32_t (*getZoomParams)(int32_t view, xgVec3* out);
    int32_t (*getZoomTarget)(int32_t view);
};
const SPlayRootZoomQueries* PlayRootSetZoomQueries(const SPlayRootZoomQueries* queries);
int32_t CtrlGenerateTestZoomMode(int32_t view);
int32_t CtrlGenerateGetZoomMode(int32_t view);
int32_t CtrlGenerateGetZoomStatus(int32_t view);
int32_t CtrlGenerateGetZoomParams(int32_t view, xgVec3* out);
int32_t CtrlGenerateGetZoomTarget(int32_t view);
// The distance class of a zoom: 0 below 175, 1 below 250, else 2.
int32_t CtrlGenerateGetDistanceClass(const xgVec3* eye, const xgVec3* target);

// CtrlGenerateMapKind: the class row 0-11 of a character type (1-6 stay,
// 7 gives 8, 8 and 10 give 11, 9 gives 7, anything else 0).
int32_t CtrlGenerateMapKind(int32_t charaType);
