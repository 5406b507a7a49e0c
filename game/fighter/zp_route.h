#pragma once

#include <cstdint>

#include "game/collision/coll_collider.h"
#include "game/fighter/zp_mover.h"
#include "graphics/xg_vector.h"

class CZp;
struct SCollHit;

// One point of a fighter's route: a world point, its kind (0 and 1 carry
// the sideways sign of a chain's side, 2 the side being planned; 2 also
// marks the route's end point) and its value (1 for the end point, else
// whether its base is in hide group G).
struct SZpWaypoint {
    xgVec3 point;
    int32_t kind;
    int32_t value;
};
static_assert(sizeof(SZpWaypoint) == 24);

// A fixed list of waypoints; past its capacity it refuses.
template <int32_t N>
struct TZpWaypoints {
    static constexpr int32_t kCapacity = N;
    int32_t count = 0;
    SZpWaypoint items[N] = {};

    bool Append(const SZpWaypoint& w) {
        if (count >= N) return false;
        items[count++] = w;
        return true;
    }
    const SZpWaypoint& Last() const { return items[count - 1]; }
};

// The fighter's route planner: from the raw route (the destination, the
// bases of the chain and the current base) it builds a route around the
// stage's walls on the fighter's cover side (or on the other side when that
// side has no room for the detours), then shifts it sideways toward the
// cover side while the fighter attacks on the move. The result goes to the
// mover as path points. Owned by its fighter; main thread only.
class CZpRoute {
public:
    static constexpr int32_t kPathCapacity = 32;
    static constexpr int32_t kRouteCapacity = 28;
    // Detour points stand this far off the surface that blocked a segment.
    static constexpr float kDetourDistance = 5.0f;

    explicit CZpRoute(CZp* owner) : m_Owner(owner) {}
    CZpRoute(const CZpRoute&) = delete;
    CZpRoute& operator=(const CZpRoute&) = delete;

    // Empties the raw route, takes the move's settings, route mode 0.
    void Reset(int32_t coverSide, float offsetDistance, float turnDegrees, int32_t attack, int32_t retry);
    // Empties the raw route and sets the mode (1: no detours).
    void SetMode(int32_t mode);
    // Appends to the raw route; the stored kind is 2 in modes 1 and 2 or for
    // code 0, 0 for code 1, 1 for code 2, else 2. Past 28 waypoints the rest
    // are refused (said once); returns whether it was taken.
    bool AddWaypoint(const xgVec3* point, int32_t kindCode, int32_t value);
    // Builds the offset route from the raw route; 1 when it had to plan on
    // the side opposite the cover side, else 0.
    int32_t Plan();
    // The offset route's points for the mover.
    const SZpPointList* GetPoints();

    int32_t GetMode() const { return m_Mode; }
    int32_t GetTurnAngle() const { return m_TurnAngle; }
    float GetOffsetDistance() const { return m_OffsetDistance; }
    int32_t GetCoverSide() const { return m_CoverSide; }
    int32_t GetAttack() const { return m_Attack; }
    int32_t GetRetry() const { return m_Retry; }
    const TZpWaypoints<kRouteCapacity>& GetRaw() const { return m_Raw; }
    const TZpWaypoints<kRouteCapacity>& GetDetoured() const { return m_Detoured; }
    const TZpWaypoints<kRouteCapacity>& GetSmoothed() const { return m_Smoothed; }
    const TZpWaypoints<kPathCapacity>& GetOffsetRoute() const { return m_Offset; }

private:
    // Detours around the walls for one side; false when one had no room.
    bool Detour(int32_t side);
    void DetourPoint(const SCollHit& hit, const xgVec3& normal, int32_t kind, int32_t side, xgVec3* out);
    void Smooth() { m_Smoothed = m_Detoured; }
    void Offset(int32_t side);
    void AppendOffset(const xgVec3& point, const SZpWaypoint& from);

    CZp* m_Owner;
    xgVec3 m_PathPoints[kPathCapacity] = {};
    SZpPointList m_PathList{0, 0, m_PathPoints};
    TZpWaypoints<kPathCapacity> m_Offset;
    TZpWaypoints<kRouteCapacity> m_Smoothed;
    TZpWaypoints<kRouteCapacity> m_Detoured;
    TZpWaypoints<kRouteCapacity> m_SavedDetoured;
    TZpWaypoints<kRouteCapacity> m_Raw;
    int32_t m_Mode = 0;
    int32_t m_TurnAngle = 0;
    float m_OffsetDistance = 0.0f;
    CCollList<int32_t> m_AreaCodes{32};
    int32_t m_CoverSide = 2;
    int32_t m_Attack = 0;
    int32_t m_Retry = 0;
    bool m_ToldRawFull = false;
    bool m_ToldOffsetFull = false;
};
