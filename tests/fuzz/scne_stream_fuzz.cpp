// Fuzz target of the 2D scene readers: any block read as a scene and as a
// texture list, then played and evaluated; nothing may read outside the
// block or the lists.
#include <cstdint>
#include <cstdlib>
#include <initializer_list>

#include "scene/scne_data.h"
#include "scene/scne_player.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ScneScene scene(data, size);
    ScneTexList texList;
    texList.Load(data, size);
    ScnePlayer player;
    player.SetTexList(&texList);
    player.SetScene(&scene);
    player.Bind();
    player.SetLoop(true);
    for (int32_t a = 0; a < scene.GetAnimationCount() && a < 4; ++a) {
        player.SetAnimation(a);
        for (float dt : {0.0f, 7.5f, 301.0f}) {
            player.Update(dt);
            player.Draw(a == 1);
        }
    }
    for (int32_t i = 0; i < player.GetPartCount(); ++i) {
        const ScneQuad* q = player.GetPartState(i);
        if (!q) std::abort();
    }
    return 0;
}
