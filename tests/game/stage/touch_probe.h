#pragma once

#include <cmath>

#include "game/app_task_system.h"
#include "game/collision/coll_body.h"

// A fighter-type body (type 1 in the body world) that keeps every touch and
// the last query: a stand-in for a fighter's hit body, a sphere at a point.
// The caller registers and unregisters it.
class TouchProbe : public CCollBodyTarget {
public:
    TouchProbe(const xgVec3& at, float radius) : m_At(at), m_Radius(radius), m_Key(uint32_t(AppNewObjectId())) {}
    uint32_t GetKey() override { return m_Key; }
    int32_t Attach() override { return 0; }
    int32_t Detach() override { return 0; }
    int32_t TestSphere(const xgVec3* point, float radius, const SCollQuery* q) override {
        if (!point) return 0;
        const float dx = point->x - m_At.x, dy = point->y - m_At.y, dz = point->z - m_At.z;
        if (std::sqrt(dx * dx + dy * dy + dz * dz) > radius + m_Radius) return 0;
        ++touches;
        if (q) query = *q;
        return 1;
    }
    int32_t TestMesh(const SCollMesh*, SCollTransform*, const SCollQuery*) override { return 0; }
    int32_t SetProperty(int32_t, SCollProperty*) override { return 1; }
    int32_t GetProperty(int32_t code, SCollProperty* p) override {
        if (code != 0 || !p) return 0;
        p->value = 1;
        return 1;
    }

    int touches = 0;
    SCollQuery query;

private:
    xgVec3 m_At;
    float m_Radius;
    uint32_t m_Key;
};
