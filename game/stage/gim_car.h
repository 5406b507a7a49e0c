#pragma once

#include <cstdint>

#include "game/stage/gim_hide_base.h"
#include "game/stage/gim_placement.h"

class CGimCarBody;

constexpr int32_t GIM_CAR_TYPE = 11;

// A parked car: a cover that draws nothing itself but makes the vehicle
// body (with its eleven parts) that is seen, shot and destroyed. The car's
// HP, as the game reads them, are the body's. Placed with three blocks: the
// base block, the hide record and {hit points, no-vehicle flag}; with the
// flag it is a bare cover point.
class CGimCar : public CGimHideBase {
public:
    CGimCar(ApTask* parent, SMxeRoot* root, SMxeEntityRecord* record);
    ~CGimCar() override;

    void Main() override;
    int32_t GetHp() override;
    int32_t GetMaxHp() override;

    CGimCarBody* GetVehicle() const { return m_Vehicle; }
    int32_t GetStep() const { return m_Step; }
    int32_t GetOwnHp() const { return m_Hp; }
    const xgMatrix& GetCarMatrix() const { return m_CarMatrix; }
    const int32_t* GetAngles() const { return m_Angles; }
    // Where a driven-in car's wreck stays.
    void SetPose(const xgVec3& position, const int32_t* angles);
    // Fault injection for tests: the next vehicle allocation fails.
    static void FailNextVehicle() { s_FailVehicle = true; }

private:
    void CreateVehicle();

    void* m_CarBlock = nullptr;
    int32_t m_NoVehicle = 0;
    int32_t m_Step = 0;
    CGimCarBody* m_Vehicle = nullptr;
    xgMatrix m_CarMatrix;
    static bool s_FailVehicle;
};
