#pragma once

#include <cstdint>

#include "game/render/shadow_fit.h"

class XgEnv;

// Up to two shadow casters for the main scene (layer 4). Caster 0 renders
// depth into layer 1, caster 1 into layer 2 (1024 x 1024 depth targets); the
// main layer's env gets each caster's depth texture, texture matrix and
// three shading values in its two shadow slots, and receiving envs are
// marked by attribute bits 17 to 20. Caster numbers outside 0 and 1 are
// refused (0); without the manager every query reads as disabled. Main
// thread only; Create needs the render layers (and GL for the targets).

constexpr int32_t SHADOW_CASTER_COUNT = 2;
constexpr int32_t SHADOW_MAP_SIZE = 1024;

// The caster set-up record (64 bytes).
struct SShadowParam {
    int32_t mode;  // 0 perspective, 1 fitted, others keep the matrices
    float shading[3];
    float position[4];   // x, y, z, 1: light camera eye
    float direction[4];  // x, y, z, 1: light direction
    int32_t fov;         // 65536ths of a turn
    float nearZ;
    float farZ;
    float polygonOffsetFactor;
};
static_assert(sizeof(SShadowParam) == 64);

namespace ShadowMgr {

int32_t Create();
int32_t Destroy();
bool Exists();
int32_t Enable(int32_t c);
int32_t Disable(int32_t c);
int32_t IsEnabled(int32_t c);
int32_t SetParam(int32_t c, const SShadowParam* record);
// Stores the fit box of the fitted mode.
void SetFitBox(float maxY, float minY, float minX, float maxX, float maxZ, float minZ);
void Update();
int32_t GetCasterCount();
int32_t GetReceiveMask();
// Whether objects of a kind (0 to 5) draw into caster c's map (0 while c
// is disabled).
int32_t GetParam(int32_t kind, int32_t c);
// Whether envs of a kind receive caster c's shadow (0 while c is disabled).
int32_t IsReceiver(int32_t kind, int32_t c);
void ApplyReceive(XgEnv* env, int32_t kind);
void ClearReceive(XgEnv* env);

// Inspection (tests, tools): a caster's matrices and the fit box.
const float* GetTextureMatrix(int32_t c);
const float* GetLightProjection(int32_t c);
const float* GetLightView(int32_t c);
const SFitBox* GetFitBox();
// 1 while the receiver table A is in force (the link data block exists and
// player 0's stage kind byte is 0 or 8).
int32_t UsesTableA();

}  // namespace ShadowMgr

// SetParam with a log line of the direction.
int32_t ShadowMgr_SetParam(const SShadowParam* record, int32_t c);
