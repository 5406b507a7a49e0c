#pragma once

#include <cstdint>

class ToolBankAssembly;

// The sample items of the stage props (the Japan stage's bottles, dishes,
// chairs and table in 472, the boss statue in 464, the factory's lift
// board, ring and belts in 469, the Hong Kong outdoor machine and wall in
// 470, the subway boards in 477): box-figure models, short box-figure
// motions, box collision meshes and quad effects where a class plays one.
//
// 472: quad effects 0-5 at entries 0 and 1 (models from entry 2); the
// props' models up to 45, their fall and break motions, the table's tipping
// motion 51 (frames 0-30) and its pieces' 56-58; each collider a box of the
// prop's size at its origin, the fallen table's pieces boxes side by side
// along x (-8, 0, 8). 464: quad effects 0-5, the statue's models 6, 106,
// 107 (nodes 1-3 are the parts) and its parts' 94-96, motions 198-200, the
// body (412, 20 wide and 40 high) and the parts' boxes (409 left of it at
// x -16, 410 on top of it, 411 right at x 16). 469: the lift board (model
// 3, colliders 120, 121), the ring (models 12, 13, colliders 122, 123) and
// the belts' models 4-11. 470: the outdoor machine's models 91-98 and
// 160-167, its units' boxes 611-618 (each 10 wide along x, unit i at
// x = 10 i), its steam area 540, the wall's models 73, 77, 239, 240 (blending
// by alpha) and
// colliders 574, 576, 650, 651 (a slab 60 wide and 40 high, thin along z). 477: the
// boards' models 23-30, motions 133-140 and boxes 243-250 at the boards'
// points.
bool ToolAddStagePropItems(int32_t id, ToolBankAssembly* assembly);
