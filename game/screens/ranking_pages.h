#pragma once

#include <cstdint>

#include "game/game_task.h"
#include "graphics/xg_vector.h"

class CScneTexList;
class CSprPartAnim;
class ScneScene;
class XgHandle;

// The ranking display of the attract loop: one of three background movies
// in a loop under a series of pages (the overall top ten by clear time, the
// top three of a category by score) within a page budget, cut after 50 s.
// Rows animate anchor nodes of the ranking bank (428, or 429 in screen mode
// 1); the data is drawn as glyph sprites at those anchors.

// The start type of the next display: 0-8 as the table of TRoot, 10 to go
// on from the last page shown.
void RankingSetStart(int32_t type);
int32_t RankingGetStart();

namespace Ranking {

// Bank entries and draw offsets of one ranking bank.
struct SLayout {
    int32_t bank;
    int32_t image;
    int32_t texList;
    int32_t letters[30];  // "ABCDEFGHIJKLMNOPQRSTUVWXYZ._?!"
    int32_t digits[10];
    int32_t icons[9];  // category icons 0-8
    int32_t categoryTitle1[6];
    int32_t categoryTitle2[6];
    int32_t grades[8];
    int32_t places[10];
    int32_t mainAnimation;
    int32_t totalExtra;
    int32_t categoryExtra;
    int32_t firstRowFrame;
    int32_t rowFrame[3];
    int32_t firstIconAnchor;
    int32_t iconAnchor[3];
    int32_t firstValueAnchor;
    int32_t valueAnchor[3];
    int32_t gradeAnchor[3];
    int32_t firstLetterAnchors[3];
    int32_t letterAnchors[3][3];
    int32_t separator;
    int32_t titleAnimation;
    int32_t titleAnchors[2];
    int32_t firstDecorations[2];
    float timeDigits[6][2];  // tens of minutes .. hundredths
    float timeSeparators[3][2];
    float scoreDigits[6][2];  // 100000s .. units
    float thousands[2];
};
static_assert(sizeof(SLayout) == 150 * 4);

// The layout of bank 428, or of 429 (half offsets) in screen mode 1.
const SLayout* LayoutFor(int32_t screenMode);

// The glyph index of a name letter, -1 for one without a glyph.
int32_t LetterGlyph(uint8_t c);
// Glyphs of a clear time (1/100 s, modulo 600000): tens of minutes,
// minutes, tens of seconds, seconds, tenths, hundredths.
void TimeDigits(int32_t key, int32_t out[6]);
// Glyphs of a score (modulo 1000000) from the highest non-zero place down,
// into out[6 - count .. 5]; returns count (at least 1).
int32_t ScoreDigits(int32_t score, int32_t out[6]);

// One glyph or animation: a scene of the ranking bank and its player.
class CSprite {
public:
    CSprite() = default;
    ~CSprite() { Release(); }
    CSprite(const CSprite&) = delete;
    CSprite& operator=(const CSprite&) = delete;

    void Release();
    // Nothing without a texture list.
    void Load(int32_t bank, CScneTexList* texList, int32_t item, int32_t priority);
    // Frame step unless frozen or paused, then the evaluation.
    void Advance();
    // Layer 13; a colour (four corner words) or none (cleared unless
    // keepColor).
    void Draw(const xgMatrix* matrix = nullptr, const uint32_t* color = nullptr, bool keepColor = false);
    // Node 0 of the player; false without one.
    bool GetAnchor(xgMatrix* out) const;
    bool GetAnchorColor(uint32_t* out) const;
    bool HasEnded() const;
    float GetFrame() const;
    bool IsLoaded() const { return m_Player != nullptr; }
    void SetPaused(int32_t on) { m_Paused = on; }

    // While set, no ranking sprite advances.
    static void SetFreeze(int32_t on);
    static int32_t IsFrozen();

private:
    ScneScene* m_Scene = nullptr;
    CSprPartAnim* m_Player = nullptr;
    int32_t m_Paused = 0;
};

class TPage;

// The display: movie, pages, time limits.
class TRoot : public CGameTask {
public:
    explicit TRoot(ApTask* parent);
    TRoot(ApTask* parent, int32_t type);
    ~TRoot() override;
    // By the start type: 10 goes on from the last page, any other value
    // starts by its table row. Null when the allocation fails.
    static ApTask* Create(ApTask* parent);
    void Main() override;
    void Draw() override;

    int32_t GetState() const { return m_State; }
    int32_t GetBudget() const { return m_Budget; }
    TPage* GetPage() const { return m_Page; }
    const SLayout* GetLayout() const { return m_Layout; }

    // The page that comes next (0 overall, 1-6 categories 1, 0, 4, 3, 2, 5)
    // and the movie index (0-2); they persist between displays.
    static int32_t GetNextPage();
    static int32_t GetMovieIndex();
    static void SetNextPage(int32_t page);
    static void SetMovieIndex(int32_t index);
    // The category of page 1-6.
    static int32_t CategoryOfPage(int32_t page);

private:
    void Construct();
    bool NextPage();
    uint64_t ElapsedMs() const;

    int32_t m_State = 0;
    const SLayout* m_Layout = nullptr;
    TPage* m_Page = nullptr;
    int32_t m_Budget = 0;
    uint64_t m_StartMs = 0;
};

// A page: the glyph elements shared by its rows, its main animation.
class TPage : public CGameTask {
public:
    TPage(ApTask* parent, const SLayout* layout);
    ~TPage() override;
    void Main() override;
    void Draw() override;

    int32_t GetState() const { return m_State; }
    const SLayout* GetLayout() const { return m_Layout; }
    CScneTexList* GetTexList() const { return m_TexList; }
    CSprite& Letter(int32_t i) { return m_Letters[i]; }
    CSprite& Digit(int32_t i) { return m_Digits[i]; }
    CSprite& Icon(int32_t i) { return m_Icons[i]; }
    CSprite& Grade(int32_t i) { return m_Grades[i]; }
    CSprite& Separator() { return m_Separator; }
    CSprite& MainElement() { return m_Main; }

protected:
    virtual void BuildPage() = 0;
    // True when the page is done.
    virtual bool UpdatePage();
    virtual void DrawPage();
    void LoadElement(CSprite& e, int32_t item, int32_t priority);
    // Letters, digits, separator, icons, grades and the main animation.
    void LoadCommon();

    int32_t m_State = 0;
    const SLayout* m_Layout = nullptr;
    XgHandle* m_Image = nullptr;
    CScneTexList* m_TexList = nullptr;
    CSprite m_Letters[30];
    CSprite m_Digits[10];
    CSprite m_Icons[9];
    CSprite m_Grades[8];
    CSprite m_Main;
    CSprite m_Separator;
};

class TRow;

// The overall top ten: places 8-10, 5-7, 2-4 in three row slots, then the
// first place.
class TTotalPage : public TPage {
public:
    TTotalPage(ApTask* parent, const SLayout* layout);
    ~TTotalPage() override;
    int32_t GetSubState() const { return m_SubState; }

protected:
    void BuildPage() override;
    bool UpdatePage() override;
    void DrawPage() override;

private:
    void ShowRows(int32_t firstPlace);
    void KillRows();

    int32_t m_SubState = 0;
    TRow* m_Rows[3] = {};
    float m_HoldTimer = -1.0f;
    CSprite m_Extra;
    CSprite m_Decorations[2];
};

// The top three of one category.
class TCategoryPage : public TPage {
public:
    TCategoryPage(ApTask* parent, const SLayout* layout, int32_t category);
    ~TCategoryPage() override;
    int32_t GetCategory() const { return m_Category; }

protected:
    void BuildPage() override;
    bool UpdatePage() override;
    void DrawPage() override;

private:
    int32_t m_Category = 0;
    CSprite m_Extra;
    CSprite m_Title;
    CSprite m_TitleAnchors[2];
    CSprite m_TitleSprites[2];
    float m_FreezeTimer = 0.0f;
    int32_t m_Freezing = 0;
};

// What a row shows and where: bank items of its frame and anchors, the
// place sprite, the record.
struct SRowInit {
    int32_t frame;
    int32_t iconAnchor;
    int32_t gradeAnchor;
    int32_t valueAnchor;
    int32_t letterAnchors[3];
    int32_t placeSprite;
    int32_t category;
    int32_t grade;  // 256: none
    int32_t key;
    uint8_t name[4];
};

class TRow : public CGameTask {
public:
    TRow(TPage* page, const SRowInit& init);
    ~TRow() override = default;
    void Main() override;
    void Draw() override;
    int32_t GetState() const { return m_State; }
    const SRowInit& GetInit() const { return m_Init; }
    float GetTimer() const { return m_Timer; }
    // The value shown now: it counts up over the first 90 frames.
    int32_t ShownValue() const;

protected:
    virtual void Build();
    virtual bool Update();
    virtual void DrawValue(const xgMatrix& anchor, const uint32_t* color) = 0;
    virtual void DrawGrade() {}
    void DrawGlyph(CSprite& glyph, const xgMatrix& anchor, float dx, float dy, const uint32_t* color);
    // The anchor's matrix and, when it has one, its colour (else null).
    const uint32_t* Anchor(const CSprite& e, xgMatrix* m, uint32_t* color) const;

    TPage* m_Page;
    SRowInit m_Init;
    int32_t m_State = 0;
    CSprite m_Frame;
    CSprite m_IconAnchor;
    CSprite m_ValueAnchor;
    CSprite m_LetterAnchors[3];
    CSprite m_PlaceSprite;
    float m_Timer = 0.0f;
};

class TTotalRow : public TRow {
public:
    using TRow::TRow;

protected:
    void DrawValue(const xgMatrix& anchor, const uint32_t* color) override;
};

class TCategoryRow : public TRow {
public:
    using TRow::TRow;

protected:
    void Build() override;
    bool Update() override;
    void DrawValue(const xgMatrix& anchor, const uint32_t* color) override;
    void DrawGrade() override;

private:
    CSprite m_GradeAnchor;
};

}  // namespace Ranking
