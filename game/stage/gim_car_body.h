#pragma once

#include <cstdint>

#include "game/stage/gim_car_part_base.h"

class CGimCar;
class CZp;
class CGimCarDoor;
class CGimCarWindow;
class CMiniLifeBar;

constexpr int32_t GIM_CAR_BODY_TYPE = 12;
constexpr uint32_t GIM_CAR_EXPLODE_SOUND = 0x80077726u;
constexpr uint32_t GIM_CAR_WRECK_SOUND = 0x80077727u;
constexpr uint32_t GIM_CAR_ENGINE_SOUND = 0x8007772Eu;
constexpr uint32_t GIM_CAR_DRIVE_IN_SOUND = 0x80077736u;

// The vehicle body a car makes: it carries the car's hit points, draws the
// car and its shadow, plays the drive-in (story scenes 56 and 123) and the
// bomb-car motions (story scene 32, with a permanent blast 20.0 above it),
// takes shots and blasts, and explodes once when its HP run out: the wreck
// model and motion, an explosion effect and, outside the scripted scenes, a
// blast that spares the shooter's slot. Its world matrix is base matrix 1
// of the character manager, so a fighter on the car rides with it. It makes
// the eleven parts (doors, windows, wheels, front and rear) as children.
class CGimCarBody : public CGimCarPartBase {
public:
    CGimCarBody(CGimCar* car, int32_t hitPoints, int32_t index);
    ~CGimCarBody() override;

    void Prepare() override;
    void Main() override;
    void Draw() override;
    int32_t GetSlotNo() override;
    xgMatrix* GetMatrix() override { return &m_World; }

    int32_t IsDriveIn() const { return m_DriveIn; }
    int32_t IsBombCar() const { return m_BombCar; }
    int32_t IsWreckDone() const { return m_WreckDone; }
    int32_t GetGuideCount() const { return m_GuideCount; }
    int32_t IsGuideShown() const { return m_GuideShown; }
    const xgMatrix& GetDrawMatrix() const { return m_DrawMatrix; }
    CGimCarDoor* GetDoor(int32_t i) const { return i >= 0 && i < 2 ? m_Doors[i] : nullptr; }
    CGimCarWindow* GetWindow(int32_t i) const { return i >= 0 && i < 6 ? m_Windows[i] : nullptr; }
    int32_t GetExplosions() const { return m_Explosions; }

private:
    void SetUp();
    void CreateColliders();
    void CreateParts();
    void Run();
    void RunBombCar();
    void RunDriveIn();
    void RunWreck();
    void Explode();
    void UpdateGuide(CZp* fighter);
    void FollowCar();

    int32_t m_DriveIn = 0;
    int32_t m_BombCar = 0;
    CGimCar* m_Car;
    int32_t m_Index;
    xgMatrix m_WreckMatrix;
    xgMatrix m_DrawMatrix;
    int32_t m_WreckDone = 0;
    CGimCarWindow* m_Windows[6] = {};
    CGimCarDoor* m_Doors[2] = {};
    int32_t m_GuideShown = 0;
    uint32_t m_GuideCount = 0;
    XgObject* m_Shadow = nullptr;
    int32_t m_Explosions = 0;
    CMiniLifeBar* m_LifeGauge = nullptr;  // drive-in scenes: the car's small life gauge, a child
};
