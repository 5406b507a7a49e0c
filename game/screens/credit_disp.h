#pragma once

#include <cstdint>

#include "game/game_task.h"

class CScneTexList;
class CSprPartAnim;
class ScneScene;
class XgHandle;

// The credit display over the attract screens, the selections and the
// after-bout screens (render layer 15): message pictures of bank 167
// ("credit") chosen by free play, credits, the game costs, the operation
// mode and the screen shown, and the credit count as digit pictures. It
// lives for the whole run.
class CCreditDisp : public CGameTask {
public:
    static constexpr int32_t kSlotCount = 64;
    static constexpr int32_t kDigitSlot = 53;       // digit glyphs 0-9
    static constexpr int32_t kTitleDigitSlot = 43;  // title digit glyphs 1-9 at 44-52
    static constexpr int32_t kBarSlot = 63;

    // What the display reads each frame.
    struct SInput {
        int32_t scene;          // AdvtsGetScene
        int32_t gameMainState;  // 17: the continue screen of a match
        int32_t gameCtrlState;  // 3: the game flow's selection
        int32_t freePlay;
        int32_t whole, numerator, denominator;
        int32_t operationMode;  // 0 normal, 1 event
        int32_t linked;
        int32_t versus;  // byte 1 of the shared game record is 1
    };
    struct SSlot {
        int32_t shown;
        ScneScene* scene;
        CSprPartAnim* anim;
        int32_t value;  // -1 draws itself; else the slot drawn at its node 0
    };
    // One glyph of the credit count.
    struct SGlyph {
        int32_t slot;
        float x, y;
    };

    explicit CCreditDisp(ApTask* parent);
    ~CCreditDisp() override;
    static CCreditDisp* Create(ApTask* parent);
    // The running display, or null.
    static CCreditDisp* Get();

    void Main() override;
    void Draw() override;

    // The frame's work of state 1 on given input: shown slots, pages,
    // animations and timers.
    void Step(const SInput& in, float step);
    static SInput ReadInput();

    // The credit count's glyphs (at most 99 whole credits): up to 5.
    static int32_t LayoutDigits(int32_t whole, int32_t numerator, int32_t denominator, bool vga, SGlyph out[5]);
    // The bank item of a slot in the overseas or home region.
    static int32_t SlotItem(int32_t slot, bool overseas);

    int32_t GetState() const { return m_State; }
    const SSlot& GetSlot(int32_t i) const { return m_Slots[i]; }
    int32_t GetPageSlot() const { return m_PageSlot; }
    int32_t GetPageIndex() const { return m_PageIndex; }
    float GetTotalTime() const { return m_TotalTime; }
    void SetCosts(int32_t cost1, int32_t cost2, int32_t cost3, int32_t cost4);

private:
    void Build();
    void ReadCosts();
    void Show(int32_t slot, int32_t value = -1);
    void Restart(int32_t slot);
    bool OddBlink() const;
    void UpdatePages(const SInput& in);
    bool ShowPage(const SInput& in, int32_t page);
    // A cost page's message: the pair for k credits towards cost c, or the
    // reached slot; false when nothing is to be shown.
    void ShowCostPair(int32_t firstPair, int32_t digitBase, int32_t k, int32_t cost, bool restart);
    void UpdateTitlePages(const SInput& in);
    void UpdateGamePages(const SInput& in);
    void TakePageSlot(int32_t slot, bool restart);
    void DrawDigits(const SInput& in);

    int32_t m_State = 0;
    SSlot m_Slots[kSlotCount];
    XgHandle* m_Image = nullptr;
    CScneTexList* m_TexList = nullptr;
    float m_TotalTime = 0.0f;
    int32_t m_PageSlot = -1;
    int32_t m_Cost1 = 0, m_Cost3 = 0, m_Cost2 = 0, m_Cost4 = 0;
    int32_t m_PageIndex = 0;
    float m_BlinkTimer = 0.0f;
    int32_t m_PageTick = 0;
};
