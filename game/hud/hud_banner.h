#pragma once

#include "game/collision/zp_hit_body.h"
#include "game/hud/hud_links.h"
#include "game/hud/hud_spr.h"

class TCSprBanner;

// The banner's ear on a fighter's resolved damage.
class CHudBannerReceiver : public CHitReceiver {
public:
    explicit CHudBannerReceiver(TCSprBanner* owner) : m_Owner(owner) {}
    int32_t OnDamage(CZp* fighter, const SZpDamageResult* damage) override;

private:
    TCSprBanner* m_Owner;
};

// One pop-up message or effect of the HUD and the bout-end flows; the kind
// (0-27) decides picture, sound, life time and what shows it. Kinds 0, 2,
// 22, 23 and 26 listen to the opposing side's fighter, 8 and 25 to the
// first side's. Flow banners (4, 12, 13, 14, 17, 18, 19) set the finished
// bit when done.
class TCSprBanner : public TCSpr {
public:
    TCSprBanner(ApTask* parent, const SHudPlace& place, int32_t kind);
    ~TCSprBanner() override;
    static TCSprBanner* Create(ApTask* parent, const SHudPlace& place, int32_t kind);

    void Main() override;
    void Draw() override;
    // Nothing until built; then stores the flag and restarts the animation
    // (kind 26 also counts a combo step first).
    int32_t SetVisible(int32_t visible) override;
    // A fighter's resolved damage of a frame.
    virtual void OnEvent(CZp* fighter, const SZpDamageResult* damage);
    // The same on what the banner reads of them: the fighter's action state
    // id and consecutive-hit count, and the record.
    void OnDamage(int32_t actionId, int32_t comboCount, const SHudDamage& damage);

    int32_t GetKind() const { return m_Kind; }
    float GetTimer() const { return m_Timer; }
    float GetDelay() const { return m_Delay; }
    bool IsRegistered() const { return m_ListenSide >= 0 && m_Receiver.GetTable() != nullptr; }

    // The combo display count and countdown that all banners share.
    static int32_t GetComboCount();
    static float GetComboCountdown();
    static void ResetCombo();

private:
    bool RunsAtMatchEnd() const;
    void StepKind(const SHudFighter& fighter);
    void StepHitRule(const SHudFighter& fighter, bool goOffTest);
    void StepOnce(float step);
    void Finish_() { SetStatus(GetStatus() | GAME_TASK_FINISHED); }

    CHudBannerReceiver m_Receiver;
    int32_t m_Kind;
    float m_Timer = 0.0f;
    float m_Delay = 0.0f;
    int32_t m_TracedVisible = -1;  // the reload prompt's last told state
    int32_t m_ListenSide = -1;
};
