#pragma once

#include <cstdint>

class XgCamera;
class XgEnv;
class XgScreen;

// The cameras and screens of the 17 layer slots: three cameras and one
// screen per slot. Main thread only.
namespace CCameraMgr {

void Create();  // 17 screens, 51 cameras, the defaults; nothing when one exists
void Destroy();
bool Exists();
// Defaults again for the current screen size: eye (0, 1, 10), target 0, up
// (0, 1, 0), roll 0, field of view 6007, aspect w / h, near 1, far 5000;
// viewport and scissor (0, 0, w, h), centre (w / 2, h / 2) in whole pixels.
void Reset();
XgCamera* GetCamera(int32_t slot);  // camera 0; null outside 0 to 16
// Camera n of the slot; null for a slot outside 0 to 16 or n outside 0 to 2
// (refused with a message, printed once).
XgCamera* GetCameraN(int32_t slot, int32_t n);
XgScreen* GetScreen(int32_t slot);
// Binds camera 0 (or n) and the screen of the slot to the env; 0 for a slot
// outside 0 to 16, a bad n or a null env.
int32_t Bind(XgEnv* env, int32_t slot);
int32_t BindN(XgEnv* env, int32_t slot, int32_t n);

// Hooks the effect runtime calls after its game-defined modules; they do
// nothing.
int32_t NotifyA();
int32_t NotifyB();
int32_t NotifyC();

}  // namespace CCameraMgr

// Layer 3 as a mirror: every frame the main camera (slot 4) copied and
// reflected in the ground plane y = 0, rendered into an 800 x 480 texture.
namespace CLayer3Camera {
int32_t Create();
int32_t Destroy();
bool Exists();
void Update();
}  // namespace CLayer3Camera
