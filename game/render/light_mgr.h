#pragma once

#include <cstdint>

class XgLight;

// The light manager: 11 light sets (0 to 10), each an ambient light and four
// further lights (light 0 and 1 directional, light 2 a point light, light 3
// bound but never pushed) with the graphics-library light handles that carry
// them. The stage lighting fills the sets; Update pushes the stored values
// into the handles every frame; ApplyToLayer binds a set to a layer's env,
// and for set 0 recomputes its lights by the light mode (1: a lamp with
// linear fall-off; 2 and 3: zone presets). A set outside 0 to 10 or a block
// outside 0 to 4 is refused with a message (printed once). Main thread only.

constexpr int32_t LIGHT_SET_COUNT = 11;
constexpr int32_t LIGHT_BLOCK_COUNT = 5;  // 0 the ambient light, 1 to 4 lights 0 to 3

struct SLightBlock {
    int32_t enabled;
    float color[3];
    float vector[3];  // direction (lights 0, 1) or position (light 2)
    float inner, outer;
};

struct SLightSet {
    XgLight* handles[LIGHT_BLOCK_COUNT];  // ambient, lights 0 to 3; owned
    SLightBlock blocks[LIGHT_BLOCK_COUNT];
    SLightBlock backups[LIGHT_BLOCK_COUNT];
    float extraParam;  // copied into the attributes when bound
};

// One zone preset of light modes 2 and 3.
struct SLightPreset {
    float ambient[3];
    float light0[3];
    float light1[3];
};

namespace CLightMgr {

int32_t Create();   // 1; an existing manager is kept
int32_t Destroy();  // 0 without a manager
bool Exists();
void Reset();
int32_t CreateSet(int32_t set, int32_t directionalCount, int32_t pointCount);
SLightSet* GetSet(int32_t set);  // null outside 0 to 10 (no message)
int32_t Enable(int32_t set, int32_t block);
int32_t Disable(int32_t set, int32_t block);
int32_t SetAmbient(int32_t set, float r, float g, float b);
// slot 1 to 4 (lights 0 to 3); 0 when the slot has no handle. A colour
// with a negative (or not-a-number) component keeps the stored colour.
int32_t SetDirectional(int32_t set, int32_t slot, float r, float g, float b, float dx, float dy, float dz);
int32_t SetPoint(int32_t set, int32_t slot, float r, float g, float b, float x, float y, float z, float inner,
                 float outer);
int32_t SaveLight(int32_t set, int32_t block);
int32_t RestoreLight(int32_t set, int32_t block);
int32_t CopySet(int32_t destination, int32_t source);
void Update();
int32_t ApplyToLayer(int32_t layer, int32_t set, float x, float y, float z);

void SetLightMode(int32_t mode);
int32_t GetLightMode();

// The preset a light zone selects in mode 2 or 3 (-1 for another mode),
// and a preset's colours (null outside the mode's presets).
int32_t ZonePreset(int32_t mode, int32_t zone);
const SLightPreset* GetPreset(int32_t mode, int32_t preset);

}  // namespace CLightMgr

// During stage play binds light set `index` and fog record `index` to the
// layer with the reference point; nothing outside stage play.
void ApplyStageLighting(int32_t layer, int32_t index, float x, float y, float z);
