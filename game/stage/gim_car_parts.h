#pragma once

#include <cstdint>

#include "game/effect/effect_obj.h"
#include "game/model/model_obj.h"
#include "game/stage/gim_car_part_base.h"
#include "game/stage/gim_effect_task.h"

class CGimCarBody;
class CCollAreaShape;

constexpr int32_t GIM_CAR_FRONT_TYPE = 13;
constexpr int32_t GIM_CAR_REAR_TYPE = 14;
constexpr int32_t GIM_CAR_DOOR_TYPE = 15;
constexpr int32_t GIM_CAR_WINDOW_TYPE = 16;
constexpr int32_t GIM_CAR_WHEEL_TYPE = 17;
constexpr uint32_t GIM_CAR_FRONT_HIT_SOUND = 0x80077729u;
constexpr uint32_t GIM_CAR_WINDOW_CRACK_SOUND = 0x80077728u;
constexpr uint32_t GIM_CAR_WINDOW_BREAK_SOUND = 0x8007772Bu;

// Where a part sits on its owner and how it is turned, by class and index.
struct SGimCarPartPlace {
    float offset[3];
    int32_t angles[3];
};
// Index 0 of the front and rear part, 0-1 of the doors, 0-5 of the
// windows, 0-3 of the wheels; null outside.
const SGimCarPartPlace* GimCarPartPlace(int32_t type, int32_t index);

// What every part shares: the owner-relative placement its draw computes
// and the part drawing (only while the part and its owner are shown).
class CGimCarPart : public CGimCarPartBase {
public:
    CGimCarPart(CGimBase* owner, int32_t value, int32_t index, int32_t type);
    void Draw() override;
    // The key of the collider's contact 0, then the base's damage rule.
    void ApplyShotDamage(CCollNode* collider, float damage);
    int32_t GetIndex() const { return m_PartIndex; }
    int32_t GetValue() const { return m_Value; }

protected:
    // The body at the top of the owner chain (a door window's owner is a
    // door), null when there is none.
    CGimCarBody* Body() const;
    bool IsOwnerShown() const;
    // A hit spark and the shot sound at the first contact of the shot
    // collider; true when there was one.
    bool SparkOnContact();

    int32_t m_Value = 0;
    xgMatrix m_OwnerMatrix;
};

// The front part: swings when hit (each bounce a quarter as deep), breaks
// at 0 HP (an effect and an area shape where fighters stand), smokes once
// when the body is at half its HP.
class CGimCarFrontPart : public CGimCarPart {
public:
    CGimCarFrontPart(CGimBase* owner, int32_t value, int32_t index);
    ~CGimCarFrontPart() override;
    void Main() override;
    float GetSwingSpeed() const { return m_SwingSpeed; }
    float GetSmokeTimer() const { return m_SmokeTimer; }
    CGimEffectTask* GetSmoke() { return GimHeldEffect(this, &m_EffectId); }
    CCollAreaShape* GetAreaShape() const { return m_AreaShape; }
    int32_t GetSmokeStarts() const { return m_SmokeStarts; }

private:
    void Swing(float d);
    void ReleaseArea();

    float m_SwingSpeed = 0.0f;
    float m_SwingAcceleration = 20000.0f;
    float m_SwingTime = 0.0f;
    int32_t m_BreakId = 0;
    CCollAreaShape* m_AreaShape = nullptr;
    float m_SmokeTimer = 0.0f;
    int32_t m_StartHp = 0;
    int32_t m_SmokeStarts = 0;
};

// The rear part: sparks only; a wreck after the body's explosion.
class CGimCarRearPart : public CGimCarPart {
public:
    CGimCarRearPart(CGimBase* owner, int32_t value, int32_t index);
    void Main() override;
};

// A door: sparks only; carries its window (index 2 or 3).
class CGimCarWindow;
class CGimCarDoor : public CGimCarPart {
public:
    CGimCarDoor(CGimBase* owner, int32_t value, int32_t index);
    void Main() override;
    void Draw() override;
    xgMatrix* GetMatrix() override { return &m_World; }
    CGimCarWindow* GetWindow() const { return m_Window; }

private:
    CGimCarWindow* m_Window = nullptr;
};

// A window: cracks on the first hit, breaks on the second, and disappears
// with its owner's destruction.
class CGimCarWindow : public CGimCarPart {
public:
    CGimCarWindow(CGimBase* owner, int32_t value, int32_t index);
    ~CGimCarWindow() override;
    void Main() override;
    void Draw() override;
    // 0 intact, 1 cracked, 2 broken.
    int32_t GetDamageStage() const { return m_DamageStage; }

private:
    void Break();

    int32_t m_DamageStage = 0;
    int32_t m_FallModelNo = -1;
    int32_t m_FallMotionNo = -1;
    CModelObj* m_Fall = nullptr;
    SGimPiece m_Piece{};
};

// A wheel: sparks only; follows the drive-in and bomb-car motions and
// raises dust during the drive-in.
class CGimCarWheel : public CGimCarPart {
public:
    CGimCarWheel(CGimBase* owner, int32_t value, int32_t index);
    ~CGimCarWheel() override;
    void Main() override;
    void MainAfter() override;
    void Finish() override;
    void Draw() override;
    int32_t IsDriveIn() const { return m_DriveIn; }
    int32_t IsBombCar() const { return m_BombCar; }

private:
    CModelObj m_Model;
    CEffectObj m_Dust;
    int32_t m_DustOn = 0;
    int32_t m_DriveIn = 0;
    int32_t m_BombCar = 0;
    xgMatrix m_SavedOwner;
};
