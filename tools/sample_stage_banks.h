#pragma once

#include <cstdint>

class ToolBankWriter;

// Sample stage banks of the gimmicks that carry their own models.

// Bank 470 "stage_hongkong", the signboards: ABDA (entry 0) and ABRS (1) of
// five quad effects (1 dust, 3 break, 4 smoke); material motions at entries
// 3 to 9 (frames 0-180, material 0's diffuse colour from red through green
// to blue); with textures 232 box-figure model templates (entries 10 to
// 241: the sign models 35-51, the panels 78-89, the flicker models
// 229-231); fall motions at entries 251 to 267 (frames 0-180); box
// collision meshes at entries 541 to 548 and 580 (the pieces' colliders).
bool ToolSampleHongKongBank(ToolBankWriter* bank, bool textures);
// Bank 475 "stage_souko", the crane: ABDA (0) and ABRS (1) of two quad
// effects; with textures 112 box-figure model templates (entries 2 to 113:
// the crane's models 102-111); the girder's box mesh at entry 297 (its
// shot mesh and body shape: 65 long, 6 deep, its top 4.07 above the
// girder's origin).
bool ToolSampleSoukoBank(ToolBankWriter* bank, bool textures);

// The frame range of the signboard's material and fall motions.
inline constexpr float TOOL_SIGN_MOTION_END = 180.0f;
