#pragma once

#include "game/flow/zoom_ctrl.h"

// The view of a zoom target controller's player out of cover and aiming:
// its gun on the screen at (320, 240) with bullets left, player 1's fighter
// `units` away and `pixels` from the gun, the camera in its follow work.
inline SZoomFrame ZoomAimingFrame(float units, float pixels) {
    SZoomFrame f;
    f.hasFighter = f.hasCamera = true;
    f.workType = 1;
    f.workPhase = 0;
    f.canZoom = f.attacking = true;
    f.slot = 1;
    f.bullets = 6;
    f.gun.x = 320;
    f.gun.y = 240;
    f.gun.onScreen = 1;
    f.ownPoint = xgVec3{0, 0, 0, 1};
    f.fighter.player = 1;
    f.fighter.distance = pixels;
    f.fighter.point = xgVec3{0, 0, -units, 1};
    return f;
}

// The frame that makes the controller hold its zoom (TZoomCtrl::kHoldFrames
// frames): the aim as above in the camera's zoom phase (3) while the target
// fighter moves.
inline SZoomFrame ZoomHoldFrame() {
    SZoomFrame f = ZoomAimingFrame(180.0f, 10.0f);
    f.workPhase = 3;
    f.fighter.moving = true;
    return f;
}
