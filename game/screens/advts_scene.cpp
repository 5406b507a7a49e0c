#include "game/screens/advts_scene.h"

#include "game/screens/advts_ctrl.h"

int AdvtsGetScene() {
    const TAdvtsCtrl* ctrl = TAdvtsCtrl::GetRunning();
    return ctrl ? TAdvtsCtrl::SceneOf(ctrl->GetState()) : 9;
}
