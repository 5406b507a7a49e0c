#include "tests/support/picture.h"

#include <cstdlib>

namespace testkit {

Picture PictureInForce(Picture asked) {
    for (const char* name : {"CABINET_SNAPSHOT_DIR", "LEG_SNAPSHOT"}) {
        const char* value = std::getenv(name);
        if (value && *value) return Picture::kDrawn;
    }
    return asked;
}

std::vector<std::string> PictureEnv(Picture picture) {
    // The variable is what llvmpipe reads at start; other drivers ignore it
    // and draw as usual.
    return {PictureInForce(picture) == Picture::kUnread ? "LP_NO_RAST=1" : "LP_NO_RAST=0"};
}

}  // namespace testkit
