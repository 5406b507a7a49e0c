#pragma once

#include <cstdint>

#include "game/game_task.h"

class CSprLayoutSet;
class TCSprTimer;

// The screens before a game: mode select (story or versus, each paid by its
// cost code), player select (character and costume) and, in story, the
// practice select. Each controller loads its screen's bank through a loader
// and then runs the screen, which reads the gun and writes the decision into
// the own shared game record and the game flow info. Each screen draws the
// layout set its controller owns and its loader built: every part of the
// screen's bank (scene items first to last; the texture list and image are
// the two items after the range).

// The layout set of one select bank: its scene items and the parts that
// play once (looping off).
struct SSelectLayout {
    int32_t bank;
    int32_t first;
    int32_t last;
    const int32_t* onceItems;
    int32_t onceCount;
};
// Mode select (JP and the overseas regions), player select, practice select.
extern const SSelectLayout kModeSelectLayout;
extern const SSelectLayout kModeSelectLayoutEng;
extern const SSelectLayout kPlayerSelectLayout;
extern const SSelectLayout kPracticeSelectLayout;

// Waits for one select bank and builds the controller's layout set from it.
// A bank that is not ready after kBankPatience frames is named once and the
// screen goes on without its pictures (the set stays empty).
class TSelectLoad : public CGameTask {
public:
    static constexpr int32_t kBankPatience = 300;
    TSelectLoad(ApTask* parent, const SSelectLayout& layout, const char* requester, CSprLayoutSet* set);
    void Main() override;
    int32_t GetStep() const { return m_Step; }

private:
    SSelectLayout m_Layout{};
    const char* m_Requester = nullptr;
    CSprLayoutSet* m_Set = nullptr;
    int32_t m_Step = 0;
    int32_t m_Waited = 0;
};

// What the three select screens share: the layout set they draw on render
// layer 13 while started and in steps 1 to 4, its parts advanced in their
// finishing step. The set belongs to the controller.
class TSelectScreen : public CGameTask {
public:
    explicit TSelectScreen(ApTask* parent) : CGameTask(parent) {}
    void SetLayoutSet(CSprLayoutSet* set) { m_Set = set; }
    CSprLayoutSet* GetLayoutSet() const { return m_Set; }
    void Draw() override;
    void Finish() override;
    // Frames in which the set was drawn.
    int32_t GetDrawCount() const { return m_DrawCount; }

protected:
    virtual int32_t ScreenStep() const = 0;
    // Shows a panel or portrait part in one of its looks (animations): 0
    // shown, 1 chosen, 2 locked. A bank whose part has fewer looks keeps
    // drawing what it has.
    void ShowLook(int32_t item, int32_t look);

private:
    CSprLayoutSet* m_Set = nullptr;
    int32_t m_DrawCount = 0;
};

// The scene items of the parts that show the choices: the left and right
// panels of the mode and practice screens, the eight portraits.
constexpr int32_t kSelectPanelItems[2] = {1, 2};
constexpr int32_t kSelectFirstPortraitItem = 1;
enum ESelectLook { SELECT_LOOK_SHOWN = 0, SELECT_LOOK_CHOSEN = 1, SELECT_LOOK_LOCKED = 2 };

// The left/right choice both the mode and the practice screens make with
// the gun: x above half the width is the right panel, at or below it the
// left; off screen nothing changes.
int32_t SelectPanelUnderGun(int32_t current, int32_t onScreen, int32_t x);
// The portrait 0-7 whose hit box holds the point (1280x768 boxes; halved,
// y plus 48 in the 4:3 layout); -1 between boxes.
int32_t SelectPortraitAt(int32_t x, int32_t y, bool vgaLayout);
// Portrait index to character number and back (the map is its own inverse).
int32_t SelectCharacterOfPortrait(int32_t portrait);

class TGameModeSelectScreen : public TSelectScreen {
public:
    explicit TGameModeSelectScreen(ApTask* parent);
    ~TGameModeSelectScreen() override;
    void Main() override;
    int32_t GetSelection() const { return m_Selection; }
    // Panel looks: 0 being locked, 1 locked, 2 unlocking, 3 available.
    int32_t GetLook(int32_t panel) const { return m_Look[panel]; }
    int32_t GetStep() const { return m_Step; }
    TCSprTimer* GetCountdownDisplay() const { return m_CountdownDisplay; }

private:
    int32_t ScreenStep() const override { return m_Step; }
    void RunStep();
    void ShowPanels();
    float m_Delay = 0.0f;
    TCSprTimer* m_CountdownDisplay = nullptr;
    int32_t m_Selection = 0;
    int32_t m_Look[2] = {3, 3};
    int32_t m_Step = 0;
};

class TGameModeSelectCtrl : public CGameTask {
public:
    explicit TGameModeSelectCtrl(ApTask* parent);
    ~TGameModeSelectCtrl() override;
    static TGameModeSelectCtrl* Create(ApTask* parent);
    void Main() override;
    TGameModeSelectScreen* GetScreen() const { return m_Screen; }
    CSprLayoutSet* GetLayoutSet() const { return m_Set; }
    int32_t GetStep() const { return m_Step; }

private:
    int32_t m_Step = 0;
    int32_t m_Bank = 308;
    CSprLayoutSet* m_Set = nullptr;
    TSelectLoad* m_Loader = nullptr;
    TGameModeSelectScreen* m_Screen = nullptr;
};

class TGamePlayerSelectScreen : public TSelectScreen {
public:
    explicit TGamePlayerSelectScreen(ApTask* parent);
    void Main() override;
    int32_t ResolveCostume();
    int32_t GetCursor() const { return m_Cursor; }
    int32_t GetSelectable() const { return m_Selectable; }
    int32_t GetStep() const { return m_Step; }
    int32_t GetCostume(int32_t character) const { return m_Costumes[character]; }
    TCSprTimer* GetCountdownDisplay() const { return m_CountdownDisplay; }

private:
    int32_t ScreenStep() const override { return m_Step; }
    void RunStep();
    TCSprTimer* m_CountdownDisplay = nullptr;
    float m_Counter = 0.0f;
    float m_ResolveMark = 0.0f;
    int32_t m_Cursor = 0;
    int32_t m_Step = 0;
    int32_t m_Character = 0;
    int32_t m_Costumes[9] = {};
    int32_t m_Costume = 0;
    int32_t m_Selectable = 6;
};

class TGamePracticeSelectScreen : public TSelectScreen {
public:
    explicit TGamePracticeSelectScreen(ApTask* parent);
    void Main() override;
    int32_t GetSelection() const { return m_Selection; }
    int32_t GetStep() const { return m_Step; }
    TCSprTimer* GetCountdownDisplay() const { return m_CountdownDisplay; }

private:
    int32_t ScreenStep() const override { return m_Step; }
    void RunStep();
    int32_t m_Step = 0;
    int32_t m_Selection = 0;
    float m_Countdown = 0.0f;
    TCSprTimer* m_CountdownDisplay = nullptr;
};

class TGamePlayerSelectCtrl : public CGameTask {
public:
    TGamePlayerSelectCtrl(ApTask* parent, int32_t argument);
    ~TGamePlayerSelectCtrl() override;
    static TGamePlayerSelectCtrl* Create(ApTask* parent, int32_t argument);
    void Main() override;
    ApTask* GetScreen() const { return m_Screen; }
    // The set of the screen running now (player select, then practice).
    CSprLayoutSet* GetLayoutSet() const { return m_Set; }
    int32_t GetStep() const { return m_Step; }

private:
    int32_t m_Step = 0;
    int32_t m_Argument = 0;
    CSprLayoutSet* m_Set = nullptr;
    ApTask* m_Loader = nullptr;
    ApTask* m_Screen = nullptr;
};
