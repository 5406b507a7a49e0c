#pragma once

#include <cstdint>

#include "game/collision/coll_collider.h"

class XgCamera;

// The shot world: every target a shot can hit (fighters' hit bodies and the
// gimmicks' and background's shootable objects), the pick along a gun's ray
// and the notification that tells the target hit and every other one. One
// world of free functions over global lists that live from program start to
// exit; it holds the targets but never owns them. Main thread only.
namespace CCollShot {

// Appends (no check for a key already present); 1, or 0 when the list
// cannot grow.
int Add(CCollShotTarget* target);
// Removes the first entry whose key equals the target's (order kept, the
// object not detached); 0 when none.
int Remove(CCollShotTarget* target);
// Detaches every distinct object once (gimmick targets delete themselves,
// hit bodies do not) and empties the list; 1.
int Clear();
int32_t GetCount();
// The pick at a screen point (pixels of the current mode; the edges are
// accepted, a point outside refused without a ray). A null camera is the
// current env's camera; screen 0 the current screen. The ray starts at the
// camera's eye.
int PickScreen(float x, float y, int32_t screen, XgCamera* camera, SShotRecord* shot, SCollHit* hit,
               CCollShotTarget** target);
int PickRay(const SCollRay* ray, SShotRecord* shot, SCollHit* hit, CCollShotTarget** target);
// Coarse test of every target, candidates sorted by their centre's distance
// along the ray, the exact tests nearest first with the sphere pre-test
// against the best shape so far; a later candidate wins only when strictly
// nearer. On a hit: the target and hit record out (each may be null), the
// shot record's flag SHOT_PICKED and its ray; 1. Otherwise nothing written,
// 0. The shot record is required. A pick started from inside a pick is
// refused (0) with one message: the candidate list is shared.
int Pick(const SCollRay* ray, SShotRecord* shot, SCollHit* hit, CCollShotTarget** target);
// Set code 0 to every entry keyed as the target (null: none), code 1 to
// every other; 1 when some entry matched.
int NotifyHit(CCollShotTarget* target, SShotRecord* shot, SCollHit* hit);
// Set code 2 on every entry, once per frame in the draw pass.
void ResetHits();
void OnCreate();
// Empties the target list without detaching anything.
void OnDestroy();

// The candidate order of the pick: the quicksort over [lo, hi] of keys
// (with their entries), as the pick runs it. Exposed for its tests.
struct SCandidate {
    uint32_t index;
    float key;
    CCollShotTarget* target;
};
void SortCandidates(SCandidate* entries, int32_t count);

}  // namespace CCollShot
