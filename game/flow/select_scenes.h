#pragma once

#include <cstdint>

#include "game/game_task.h"

class CScneAnim;
class CSprLayoutSet;
class TCSprTimer;

// The screens before a game: mode select (story or versus, each paid by its
// cost code), player select (character and costume) and, in story, the
// practice select. Each controller loads its screen's bank through a loader
// and then runs the screen, which reads the gun and writes the decision into
// the own shared game record and the game flow info. Each screen draws parts
// of the layout set its controller owns and its loader built (scene items
// first to last; the texture list and image are the two items after the
// range), each part in the look (animation) the screen's state gives it.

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
// finishing step. The set belongs to the controller. Each screen names the
// parts it draws and their looks (animations).
class TSelectScreen : public CGameTask {
public:
    explicit TSelectScreen(ApTask* parent) : CGameTask(parent) {}
    void SetLayoutSet(CSprLayoutSet* set) { m_Set = set; }
    CSprLayoutSet* GetLayoutSet() const { return m_Set; }
    void Draw() override;
    void Finish() override;
    // Frames in which the set was drawn.
    int32_t GetDrawCount() const { return m_DrawCount; }
    // Whether the screen draws this frame (started, steps 1 to 4).
    bool IsDrawing() const;

protected:
    virtual int32_t ScreenStep() const = 0;
    // The screen's own parts, in their order, on the selected layer.
    virtual void DrawParts() = 0;

private:
    CSprLayoutSet* m_Set = nullptr;
    int32_t m_DrawCount = 0;
};

// One part of a layout set by its scene item (null when the set lacks it),
// and its draw at its current frame and look, moved by (dx, dy).
CScneAnim* SelectPart(const CSprLayoutSet* set, int32_t item);
void SelectDrawPart(const CSprLayoutSet* set, int32_t item, float dx = 0.0f, float dy = 0.0f);
// Puts a part into an animation from its first frame.
void SelectRestartPart(const CSprLayoutSet* set, int32_t item, int32_t animation, bool loop);
// Whether a part has played its animation to the last frame (a missing
// part has).
bool SelectPartEnded(const CSprLayoutSet* set, int32_t item);

// The scene items of the mode select (both regions' banks): the heading,
// the two panels, the guide, the frame of the selection over each panel,
// the credits-needed digit d as item kModeSelectDigitItem + d and its two
// captions (digits 0 and 1, digits 2 to 9). The digit and captions lie on
// the panel's ground as drawn at its origin: each panel moves them to its
// own place.
constexpr int32_t kModeSelectHeadingItem = 0;
constexpr int32_t kModeSelectPanelItems[2] = {1, 2};
constexpr int32_t kModeSelectGuideItem = 3;
constexpr int32_t kModeSelectFrameItems[2] = {4, 5};
constexpr int32_t kModeSelectDigitItem = 9;
constexpr int32_t kModeSelectCaptionItems[2] = {19, 20};

// The practice select: heading, the PRACTICE (left) and NO PRACTICE
// (right) panels, guide. A panel shows look 1 once it has been chosen.
constexpr int32_t kPracticeSelectHeadingItem = 0;
constexpr int32_t kPracticeSelectPanelItems[2] = {1, 2};
constexpr int32_t kPracticeSelectGuideItem = 3;

// The player select: heading, guide, the cabinet-id mark (look = cabinet
// id), the mark of the other cabinet's choice and the cursor frame (both
// drawn at a portrait's hit box), the portraits (look = costume), the
// cursor portrait's animation (look = costume), each portrait's two
// highlight parts, the gauges' row captions, the four gauges (look =
// level - 1) and their extra marks (level above 4, level 6 and up).
constexpr int32_t kPlayerSelectHeadingItem = 0;
constexpr int32_t kPlayerSelectGuideItem = 1;
constexpr int32_t kPlayerSelectCabinetItem = 2;
constexpr int32_t kPlayerSelectPeerItem = 3;
constexpr int32_t kPlayerSelectCursorItem = 130;
constexpr int32_t kPlayerSelectPortraitItem = 30;
constexpr int32_t kPlayerSelectCursorAnimItems[8] = {5, 10, 13, 16, 19, 22, 25, 28};
constexpr int32_t kPlayerSelectHighlightItems[8][2] = {{74, 73}, {81, 80},   {97, 96},   {92, 91},
                                                       {87, 86}, {102, 101}, {108, 106}, {113, 112}};
constexpr int32_t kPlayerSelectRowItem = 114;
constexpr int32_t kPlayerSelectGaugeItem = 118;
constexpr int32_t kPlayerSelectMarkItems[2] = {122, 126};
// Frames the cursor portrait's animation rests between two plays.
constexpr float kPlayerSelectAnimPause = 300.0f;

// The left/right choice both the mode and the practice screens make with
// the gun: x above half the width is the right panel, at or below it the
// left; off screen nothing changes.
int32_t SelectPanelUnderGun(int32_t current, int32_t onScreen, int32_t x);
// The portrait 0-7 whose hit box holds the point (1280x768 boxes; halved,
// y plus 48 in the 4:3 layout); -1 between boxes.
int32_t SelectPortraitAt(int32_t x, int32_t y, bool vgaLayout);
// Portrait index to character number and back (the map is its own inverse).
int32_t SelectCharacterOfPortrait(int32_t portrait);
// Where the cursor frame (and the other cabinet's mark) is drawn for a
// portrait: its hit box's left - 130 and bottom - top + 16, halved in the
// 4:3 layout.
void SelectCursorFramePlace(int32_t portrait, bool vgaLayout, float* x, float* y);
// The four attribute gauges (levels 1 to 7) of a portrait; a level above 4
// shows the first extra mark, level 6 and up the second.
const int32_t* SelectPortraitGauges(int32_t portrait);
int32_t SelectGaugeMarks(int32_t level);

// The credits a locked mode still needs: |COST3 - COST1| minus the whole
// credits, 0 to 9; and the caption that goes with a digit (0 for 0 and 1,
// 1 for 2 to 9).
int32_t SelectCreditsNeeded(int32_t cost1, int32_t cost3, int32_t wholeCredits);
int32_t SelectCreditsCaption(int32_t digit);

// One panel of the mode select: its look (3 available; 0 being locked,
// which becomes 1 once its animation has played; 1 locked, looping; 2
// unlocking, which becomes 3 once its animation has played) and, while not
// available, the credits its mode still needs with their caption.
class TGameModeSelectPanel : public CGameTask {
public:
    TGameModeSelectPanel(ApTask* parent, int32_t index, CSprLayoutSet* set);
    void Main() override;
    void Draw() override;
    void Finish() override;
    // Looks 0, 1 and 2 (3 comes when 2 has played): every part of the panel
    // in that animation from its first frame, looping for look 1 only.
    void SetLook(int32_t look);
    int32_t GetLook() const { return m_Look; }
    int32_t GetDigit() const { return m_Digit; }
    int32_t GetIndex() const { return m_Index; }
    // The panel draws while its screen does.
    void SetShown(bool shown) { m_Shown = shown; }

private:
    int32_t m_Index = 0;
    CSprLayoutSet* m_Set = nullptr;
    int32_t m_Look = 3;
    int32_t m_Digit = 0;
    int32_t m_Step = 0;
    bool m_Shown = false;
};

class TGameModeSelectScreen : public TSelectScreen {
public:
    explicit TGameModeSelectScreen(ApTask* parent);
    ~TGameModeSelectScreen() override;
    void Main() override;
    void DrawAfter() override;
    int32_t GetSelection() const { return m_Selection; }
    // Panel looks: 0 being locked, 1 locked, 2 unlocking, 3 available (3
    // before the panels exist).
    int32_t GetLook(int32_t panel) const { return m_Panels[panel] ? m_Panels[panel]->GetLook() : 3; }
    TGameModeSelectPanel* GetPanel(int32_t panel) const { return m_Panels[panel]; }
    int32_t GetStep() const { return m_Step; }
    TCSprTimer* GetCountdownDisplay() const { return m_CountdownDisplay; }

private:
    int32_t ScreenStep() const override { return m_Step; }
    void DrawParts() override;
    void RunStep();
    float m_Delay = 0.0f;
    TCSprTimer* m_CountdownDisplay = nullptr;
    int32_t m_Selection = 0;
    TGameModeSelectPanel* m_Panels[2] = {};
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
    // Frames until the cursor portrait's animation plays again (0 while it plays).
    float GetAnimPause() const { return m_AnimPause; }

private:
    int32_t ScreenStep() const override { return m_Step; }
    void DrawParts() override;
    void RunStep();
    // The cursor's parts from their first frame: its animation, its
    // highlight parts, the cursor frame and the gauges.
    void RestartCursorParts();
    void ReplayCursorAnimation();
    TCSprTimer* m_CountdownDisplay = nullptr;
    float m_Counter = 0.0f;
    float m_ResolveMark = 0.0f;
    float m_AnimPause = 0.0f;
    bool m_CursorPartsStarted = false;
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
    // The part lit at the decision: -1 before it, else the selection.
    int32_t GetChosen() const { return m_Chosen; }

private:
    int32_t ScreenStep() const override { return m_Step; }
    void DrawParts() override;
    void RunStep();
    int32_t m_Step = 0;
    int32_t m_Selection = 0;
    int32_t m_Chosen = -1;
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
