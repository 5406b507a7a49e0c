#pragma once

#include "game/screens/result_items.h"

// The stage list at a stage's end: with its own music it shows every scene
// of the stage (panel and header, the scene total counted into the big
// total), then the special scene, the stage bonus, the stage title and the
// grade, and finally a closing banner that waits for the game flow's end
// request. START skips to the grade with the stage total.
namespace Result {

struct SStageListDesc {
    int32_t waitForEnd;  // 1: the closing banner waits for RequestEnd
    int32_t area;        // the play scene's area; 0-8 have a stage name
    int32_t ordinal;     // 0-8 select the title's ordinal; above: no title
};

constexpr int32_t STAGE_LIST_BGM = 15;
constexpr uint32_t GRADE_SE_0 = 0x800027c9u;  // + grade
constexpr uint32_t END_BANNER_SE = 0x8000279du;

// Base of the stage title and the headers: sprites A, B, C (as built),
// phases 0 opening, 1 holding, 2 closing on the end request.
class TCaption : public TItem {
public:
    explicit TCaption(ApTask* parent);
    ~TCaption() override;
    int Update() override;
    void DrawItem() override;

    int32_t m_Phase = 0;
    int32_t m_EndRequest = 0;
    CSprPart m_Sprites[3];

protected:
    // Creates the sprites of the given SInfo words; false without the
    // resource.
    bool MakeSprites(const int32_t* words, int32_t count);
};

class TStageTitle : public TCaption {
public:
    TStageTitle(ApTask* parent, int32_t ordinal, int32_t area);
    int Build() override;
    // The stage-name sprite's index for area 0-8, -1 for any other.
    static int32_t AreaIndex(int32_t area);

    int32_t m_Ordinal;
    int32_t m_Area;
};

class TSceneHeader : public TCaption {
public:
    TSceneHeader(ApTask* parent, int32_t number);
    int Build() override;

    int32_t m_Number;
};

class TSpecialHeader : public TCaption {
public:
    using TCaption::TCaption;
    int Build() override;
};

// The grade letter with its sound; drawn from 20 frames, held 120 frames
// after its opening, then closed.
class TGrade : public TItem {
public:
    TGrade(ApTask* parent, int32_t grade);
    ~TGrade() override;
    int Build() override;
    int Update() override;
    void DrawItem() override;

    int32_t m_Phase = 0;
    int32_t m_Grade;
    float m_Mark = 0.0f;
    CSprPart m_Sprite;
};

class TEndBanner : public TBanner {
public:
    explicit TEndBanner(ApTask* parent);
    ~TEndBanner() override;
    int Build() override;
    int Update() override;
    void DrawItem() override;

    CSprPart m_Sprite;
};

class TStageList : public TRootBase {
public:
    // A child of the parent; resets the resource's total. Null when the
    // allocation fails.
    static TStageList* Create(ApTask* parent, const SStageListDesc& desc);

    TStageList(ApTask* parent, const SStageListDesc& desc);
    ~TStageList() override;
    void Main() override;
    void Draw() override;
    // 1 once the closing banner is up or the list has ended.
    int IsDone() override { return m_Inner > 6 ? 1 : 0; }
    int Step();

    int32_t m_Inner = 0;
    int32_t m_WaitForEnd;
    int32_t m_Area;
    int32_t m_Ordinal;
    CSprPart m_Background;
    CSprPart m_TotalFrame;
    TCaption* m_Caption = nullptr;
    TPanel* m_Panel = nullptr;
    TGrade* m_Grade = nullptr;
    TEndBanner* m_EndBanner = nullptr;
    int32_t m_EntryIndex = 0;
    int32_t m_EntryCount = 0;
    int32_t m_SpecialIndex = -1;
    float m_Time = 0.0f;
    float m_PrevTime = 0.0f;
    float m_Mark = 0.0f;
    int32_t m_StageBonus = 0;
    int32_t m_BonusStarted = 0;

private:
    void Skip();
    void ShowTitle();
    void CloseEntry();
    void StartEntry();
    void CountEntry();
    void CountBonus();
    void DrawBars();
    void DrawTotal();
};

}  // namespace Result
