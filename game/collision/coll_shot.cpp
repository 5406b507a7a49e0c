/*
 * Keeps the list of things a shot can hit and finds the nearest one along a ray. A screen point
 * becomes a ray from the camera's eye, and each way of picking ends in Pick, which gathers targets
 * by a coarse test, sorts them along the ray and lets exact tests decide. Telling the targets is a
 * separate step, left to the caller through NotifyHit. The list holds plain pointers, so a
 * destroyed target must not stay in it.
 */
#include "game/collision/coll_shot.h"

#include <utility>

#include "framework/ko_print.h"
#include "game/app_screen.h"
#include "game/collision/coll_vec.h"
#include "game/util/game_math.h"
#include "graphics/xg_camera.h"
#include "graphics/xg_env.h"

namespace CCollShot {

namespace {

CCollList<CCollShotTarget*>& Targets() {
    // Built on first use, so a call made during static initialisation elsewhere already finds a
    // working list.
    static CCollList<CCollShotTarget*> s_Targets(32);
    return s_Targets;
}

CCollList<SCandidate>& Candidates() {
    static CCollList<SCandidate> s_Candidates(1024);
    return s_Candidates;
}

bool s_Picking = false;

// One range of the pick's quicksort; the smaller side recurses so the depth
// stays logarithmic (the two sides are disjoint, the result is the same).
void SortRange(SCandidate* e, int32_t lo, int32_t hi) {
    while (lo < hi) {
        int32_t k = lo + 1;
        while (k <= hi && e[k].key == e[lo].key) ++k;
        if (k > hi) return;  // every key equals the first
        // The pivot is the larger of the first two differing keys, so one key lies below it and
        // both sides get at least one entry. For 5, 5, 2, 7 it is 5; the swap gives 2, 5, 5, 7 and
        // the split falls at index 1.
        const float pivot = e[lo].key > e[k].key ? e[lo].key : e[k].key;
        int32_t l = lo, r = hi;
        for (;;) {
            while (l <= hi && e[l].key < pivot) ++l;
            while (r >= lo && e[r].key >= pivot) --r;
            if (l > r) break;
            std::swap(e[l], e[r]);
            ++l;
            --r;
            if (l > r) break;
        }
        const int32_t split = l;
        // Keys that compare with nothing (not a number) leave no split:
        // the range stays as it is rather than sorting itself forever.
        if (split <= lo || split > hi) return;
        if (split - 1 - lo < hi - split) {
            SortRange(e, lo, split - 1);
            lo = split;
        } else {
            SortRange(e, split, hi);
            hi = split - 1;
        }
    }
}

}  // namespace

void SortCandidates(SCandidate* entries, int32_t count) {
    if (entries != nullptr && count > 1) SortRange(entries, 0, count - 1);
}

int Add(CCollShotTarget* target) {
    if (target == nullptr) return 0;
    return Targets().Append(target);
}

int Remove(CCollShotTarget* target) {
    if (target == nullptr) return 0;
    CCollList<CCollShotTarget*>& list = Targets();
    // Matching goes by key, not address, so the entry erased can be another object with the same
    // key.
    const uint32_t key = static_cast<CCollider*>(target)->GetKey();
    for (uint32_t i = 0; i < list.Count(); ++i) {
        if (static_cast<CCollider*>(list[i])->GetKey() == key) {
            list.Erase(i);
            return 1;
        }
    }
    return 0;
}

int Clear() {
    CCollList<CCollShotTarget*>& list = Targets();
    for (uint32_t i = 0; i < list.Count(); ++i) {
        // An object added twice is detached once: a second Detach would
        // delete a gimmick target again.
        bool seen = false;
        // Earlier entries may already have deleted themselves, so only pointer values are compared
        // and none is dereferenced. The list is emptied after the loop because this search needs
        // those entries.
        for (uint32_t j = 0; j < i && !seen; ++j) seen = list[j] == list[i];
        if (!seen) static_cast<CCollider*>(list[i])->Detach();
    }
    list.Clear();
    return 1;
}

int32_t GetCount() { return static_cast<int32_t>(Targets().Count()); }

int PickScreen(float x, float y, int32_t screen, XgCamera* camera, SShotRecord* shot, SCollHit* hit,
               CCollShotTarget** target) {
    (void)screen;  // the ray is measured against the current screen mode
    int32_t width = 0, height = 0;
    AppGetScreenSize(&width, &height);
    // The negated comparisons also turn away a coordinate that is not a number.
    if (!(x >= 0.0f) || x > float(width) || !(y >= 0.0f) || y > float(height)) return 0;
    if (camera == nullptr && xgCurrentEnv != nullptr) camera = xgCurrentEnv->camera;
    if (camera == nullptr || width <= 0) {
        static bool s_Printed = false;
        if (!s_Printed) KoPrintError("CCollShot::PickScreen: no camera\n");
        s_Printed = true;
        return 0;
    }
    SCollRay ray;
    ScreenPointToRay(&ray.origin, &ray.direction, x, y, camera);
    // The direction is kept, but the origin just written is replaced by the eye, so Pick measures
    // its distances from there.
    xgCameraGetPosition(camera, &ray.origin);
    ray.origin.w = 1.0f;
    return Pick(&ray, shot, hit, target);
}

int PickRay(const SCollRay* ray, SShotRecord* shot, SCollHit* hit, CCollShotTarget** target) {
    return Pick(ray, shot, hit, target);
}

int Pick(const SCollRay* ray, SShotRecord* shot, SCollHit* hit, CCollShotTarget** target) {
    if (ray == nullptr || shot == nullptr) return 0;
    if (s_Picking) {
        static bool s_Printed = false;
        if (!s_Printed) KoPrintError("CCollShot::Pick: a pick inside a pick refused\n");
        s_Printed = true;
        return 0;
    }
    // No return may be added between here and the reset after the exact tests, or each later pick
    // would be refused.
    s_Picking = true;
    CCollList<CCollShotTarget*>& list = Targets();
    CCollList<SCandidate>& cand = Candidates();
    cand.Clear();
    for (uint32_t i = 0; i < list.Count(); ++i) {
        if (list[i]->RayTestBounds(ray)) cand.Append(SCandidate{i, 0.0f, list[i]});
    }
    const uint32_t count = cand.Count();
    if (count >= 2) {
        for (uint32_t i = 0; i < count; ++i) {
            SCollProperty p;
            CollPropertyClear(&p);
            if (cand[i].target->GetProperty(1, &p)) {
                // The key is the centre's offset projected on the ray: from the origin along (0,
                // 0, 1), a centre at (3, 0, 8) gets 8. A target that gives no property 1 keeps 0.
                cand[i].key = coll::Dot(ray->direction, coll::Sub(p.vector, ray->origin));
            }
        }
        SortCandidates(&cand[0], static_cast<int32_t>(count));
    }
    int32_t best = -1;
    float bestDistance = 0.0f;
    xgVec3 bestCentre = g_CollOrigin;
    float bestRadius = 0.0f;
    for (uint32_t i = 0; i < count; ++i) {
        CCollShotTarget* t = cand[i].target;
        if ((shot->flags & SHOT_SKIP_SHOOTER) && shot->shooterKey != 0 &&
            static_cast<CCollider*>(t)->GetKey() == shot->shooterKey) {
            continue;
        }
        if (shot->flags & SHOT_SKIP_ID) {
            SCollProperty p;
            CollPropertyClear(&p);
            if (t->GetProperty(0, &p) && static_cast<uint32_t>(p.value) == shot->id) continue;
        }
        // The sort pays off here. If the best sphere spans 9 to 11 along the ray, a later one
        // spanning 13 to 17 cannot hold a nearer hit and is skipped, while one centred farther on
        // but spanning 7 to 17 still gets its exact test.
        if (best >= 0 && !t->OverlapSphere(&bestCentre, bestRadius)) continue;
        SCollHit local;
        std::memset(&local, 0, sizeof local);
        if (!t->RayTest(ray, shot, &local)) continue;
        const float distance = coll::Length(coll::Sub(local.point, ray->origin));
        if (best >= 0 && !(distance < bestDistance)) continue;
        best = static_cast<int32_t>(i);
        bestDistance = distance;
        bestCentre = local.centre;
        bestRadius = local.radius;
        if (hit != nullptr) *hit = local;
    }
    s_Picking = false;
    if (best < 0) return 0;
    if (target != nullptr) *target = cand[static_cast<uint32_t>(best)].target;
    shot->flags |= SHOT_PICKED;
    shot->ray = *ray;
    return 1;
}

// With entries keyed 7, 9, 7 and a target keyed 7, the codes sent are 0, 1, 0 and the result is 1.
// With a null target each entry gets code 1 and the result is 0.
int NotifyHit(CCollShotTarget* target, SShotRecord* shot, SCollHit* hit) {
    SCollProperty p;
    CollPropertyClear(&p);
    p.pointer = shot;
    p.pointer2 = hit;
    const uint32_t key = target != nullptr ? static_cast<CCollider*>(target)->GetKey() : 0;
    int matched = 0;
    CCollList<CCollShotTarget*>& list = Targets();
    for (uint32_t i = 0; i < list.Count(); ++i) {
        if (target != nullptr && static_cast<CCollider*>(list[i])->GetKey() == key) {
            list[i]->SetProperty(0, &p);
            matched = 1;
        } else {
            list[i]->SetProperty(1, &p);
        }
    }
    return matched;
}

void ResetHits() {
    CCollList<CCollShotTarget*>& list = Targets();
    // Code 2 comes with a null record, so a target's SetProperty must not read it for that code.
    for (uint32_t i = 0; i < list.Count(); ++i) list[i]->SetProperty(2, nullptr);
}

void OnCreate() {}

void OnDestroy() { Targets().Clear(); }

}  // namespace CCollShot
