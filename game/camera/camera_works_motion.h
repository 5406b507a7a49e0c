#pragma once

#include <cstdint>

#include "game/camera/camera_motion_task.h"
#include "game/camera/camera_work.h"

constexpr int32_t CAMWORK_COUNTER = 6;
constexpr int32_t CAMWORK_JUMP_ATTACK = 7;
constexpr int32_t CAMWORK_FALL = 13;
constexpr int32_t CAMWORK_FALL_HOLD = 14;
constexpr int32_t CAMWORK_DEMO = 17;
constexpr int32_t CAMWORK_TARGET_MOTION = 18;
constexpr int32_t CAMWORK_TARGET_FOLLOW = 19;

// The slow-motion window of types 6 and 7: motion frames 21-27.
constexpr float CAMWORK_SLOW_SCALE = 0.11864407f;

// The base of the works that show a camera motion of bank 161 through a
// CCamMotionTask child: the controller's motion slot, motion active while
// they live, the view flags they set taken back at the end. A work whose
// motion task could not be made finishes (or rests) instead of waiting.
class CCamWorkMotionBase : public CCameraWork {
public:
    CCamWorkMotionBase(CCameraCtrl* ctrl, int32_t type, int32_t featuredPlayer);
    // Motion active 0 and the work's view flags cleared.
    ~CCamWorkMotionBase() override;

    int32_t GetPhase() const { return m_Phase; }
    float GetTimer() const { return m_Timer; }
    CCamMotionTask* GetMotionTask() const { return m_Task; }

protected:
    // An identity-offset description of a bank-161 motion.
    static SCamMotionDesc Desc(int32_t motion, uint32_t flags, int32_t player, int32_t point, int32_t attachMode);
    // Fov 6007, the view flags, the motion task, started; `timeScale` says
    // whether the start sets the time scale 1.0.
    void Begin(const SCamMotionDesc& desc, int32_t viewFlags, bool timeScale);
    // A new motion task in place of the old one (killed).
    void StartMotion(const SCamMotionDesc& desc);
    // True when the task has finished, or is missing (said once).
    bool MotionDone() const;
    void KillMotion();
    float MotionClock() const;

    int32_t m_Phase = 0;
    float m_Timer = 0.0f;
    CCamMotionTask* m_Task = nullptr;
    int32_t m_ViewFlags = 0;
};

// Type 6 (counter attack): motion 44 attached to the own fighter's point 2,
// or 42 at another player's point; slowed inside the window.
class CCamWorkMotion6 : public CCamWorkMotionBase {
public:
    CCamWorkMotion6(CCameraCtrl* ctrl, int32_t player);
    ~CCamWorkMotion6() override;
    void Calc() override;

private:
    int32_t m_Player;
};

// Type 7 (jump attack): motions 16/17 (own view) or 11/12; slowed inside the
// window, then the fov returns to 6007 by 182 a frame before it finishes.
class CCamWorkMotion7 : public CCamWorkMotionBase {
public:
    CCamWorkMotion7(CCameraCtrl* ctrl, int32_t player, int32_t variant);
    ~CCamWorkMotion7() override;
    void Calc() override;

private:
    int32_t m_Player;
    int32_t m_Variant;
};

// Types 13 and 14 (fall): motion 46 (own) or 45, held on its last frame;
// time scale 0.3 and the focus 0.95 on the local view. A guard gives the
// time scale 1.0 back after 60 unscaled frames.
class CCamWorkMotion13 : public CCamWorkMotionBase {
public:
    CCamWorkMotion13(CCameraCtrl* ctrl, int32_t player, int32_t mode);
    ~CCamWorkMotion13() override;
    void Prepare() override;
    void Calc() override;
    int32_t IsLocalView() const { return m_LocalView; }

private:
    int32_t m_LocalView;
    int32_t m_Player;
    int32_t m_Mode;
};

// Type 16 (match start): the intro motion, then the rival's and the own
// fighter's motions by character type, with the overlay's portraits and
// three sound ticks on view 0.
class CCamWorkMotion16 : public CCamWorkMotionBase {
public:
    static constexpr uint32_t kTickSound = 0x800027c4u;

    CCamWorkMotion16(CCameraCtrl* ctrl, int32_t introIndex);
    ~CCamWorkMotion16() override;
    void Calc() override;
    void TickSe();
    void TickEffect(int32_t player);
    int32_t GetSoundCount() const { return m_SoundCount; }
    // Table lookups (a character type outside 0-7 reads row 0, an intro
    // index outside 0-9 entry 0).
    static int32_t IntroMotion(int32_t introIndex);
    static int32_t FighterMotion(int32_t charaType, int32_t rival, int32_t pose);

private:
    SCamMotionDesc FighterDesc(int32_t player, int32_t rival);

    int32_t m_IntroIndex;
    int32_t m_SoundCount = 0;
    int32_t m_Armed = 0;
    int32_t m_FirstView;
};

// Type 17 (demonstration): entry 0 of bank 193, free; it rests on the last
// pose until replaced.
class CCamWorkMotion17 : public CCamWorkMotionBase {
public:
    explicit CCamWorkMotion17(CCameraCtrl* ctrl);
    void Calc() override;
};

// Types 18 (motion 41, attach mode 1) and 19 (motion 2, attach mode 2) on
// the view's target player.
class CCamWorkMotionTarget : public CCamWorkMotionBase {
public:
    CCamWorkMotionTarget(CCameraCtrl* ctrl, int32_t type);
    ~CCamWorkMotionTarget() override;
    void Calc() override;
};
