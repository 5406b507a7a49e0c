#pragma once

#include <cstdint>

#include "game/game_task.h"
#include "game/sprite/spr_part.h"

class CScneTexList;
class XgHandle;
struct xgMatrix;

// The name entry after a cleared game: a root that shows the run's results
// stage by stage and its total, finds whether the run ranks and, when it
// does, opens the letter board on which the player shoots a three-letter
// name; the board stores at most one ranking record. Everything draws from
// one resource task (the name entry bank, its texture list and shared
// glyphs), which also holds the name being entered and the run's record.
namespace NameEntry {

// The description record: words 0-158 bank, entry and sprite item numbers,
// words 159-264 screen coordinates (x, y float pairs).
struct SInfoSpr {
    int32_t item[159];
    float position[106];

    int32_t Item(int32_t word) const { return item[word]; }
    float Pos(int32_t word) const { return position[word - 159]; }
};
static_assert(sizeof(SInfoSpr) == 265 * 4);

const SInfoSpr* GetNormalInfo();
const SInfoSpr* GetOverseasInfo();
const SInfoSpr* GetVgaInfo();

// "ABCDEFGHIJKLMNOPQRSTUVWXYZ._?!"
extern const char kAlphabet[31];
constexpr char BLANK = ' ';
constexpr int32_t NOT_RANKED = 256;
constexpr uint32_t PANEL_SE = 0x800027b7u;

struct SRecord {
    int32_t category;
    int32_t key;
    int32_t place;
    int32_t grade;
};

// States 1 waiting for the bank, 2 building, 3 ready, 4 failed.
class TResource : public CGameTask {
public:
    // Fails (null) when one exists or the allocation fails.
    static TResource* Create(ApTask* parent, const SInfoSpr* info);
    static TResource* Get();
    // Kills the one that exists (ApTask::Kill takes the plain name).
    static void KillInstance();

    TResource(ApTask* parent, const SInfoSpr* info);
    ~TResource() override;
    void Main() override;
    int Build();
    void CreateGlyphs();

    int32_t m_State;
    const SInfoSpr* m_Info;
    XgHandle* m_Image;
    CScneTexList* m_TexList;
    CSprPart m_Letters[30];
    CSprPart m_Digits[10];
    CSprPart m_Separator;
    CSprPart m_Icons[6];
    char m_Name[3];
    int32_t m_Full;
    int32_t m_Cursor;
    SRecord m_Record;
    int32_t m_SoundPlayer;
};

// True when the resource exists and is ready; every operation below does
// nothing and answers 0 otherwise.
int IsReady();
// True when the resource's bank was refused (its message names it): the
// resource will never be ready, so a task waiting for it ends unseen.
int IsRefused();
int GetDescription(const SInfoSpr** out);
int GetTextureList(CScneTexList** out);
int GetCursor(int32_t* out);
int EnterCharacter(char c);
int EnterKey(int32_t key);
int CursorRight();
int CursorBack();
int SetCursorToLast();
int ClearName();
int SetLetter(int32_t position, char c);
int GetLetter(int32_t position, char* out);
// Glyphs with an optional colour override (four corner words).
int DrawLetterGlyph(char c, const xgMatrix* matrix, const uint32_t* colour);
int DrawDigitGlyph(int32_t digit, const xgMatrix* matrix, const uint32_t* colour);
int DrawIconGlyph(int32_t icon, const xgMatrix* matrix, const uint32_t* colour);
int DrawSeparatorGlyph(const xgMatrix* matrix, const uint32_t* colour);
int PlayPanelSound();
int StopSound();

// Base of every name entry item: waits for the resource, builds, steps and
// draws (also once ended, its last frame). States 0, 2, 3, 4.
class TItem : public CGameTask {
public:
    explicit TItem(ApTask* parent) : CGameTask(parent) {}
    void Main() override;
    void Draw() override;
    virtual int Build() = 0;
    virtual int Step() = 0;  // 1: ended
    virtual void DrawItem() = 0;

    int32_t m_State = 0;
    float m_Clock = 0.0f;
    float m_PrevClock = 0.0f;
};

class TRecordPanel;

// States 0-9 and 11 (see Main).
class TRoot : public CGameTask {
public:
    // The overall variant when byte 1 of the local shared record is 1, else
    // the category variant. Null when the allocation fails.
    static TRoot* Create(ApTask* parent);

    explicit TRoot(ApTask* parent) : CGameTask(parent) {}
    ~TRoot() override;
    void Main() override;

    virtual int PrepareRecord() { return 0; }
    virtual int IsRanked() { return 0; }
    virtual int CreateBackground(ApTask*, TItem**) { return 0; }
    virtual int CreateHeadingA(ApTask* parent, TItem** field);
    virtual int CreateHeadingB(ApTask* parent, TItem** field);
    virtual int CreateStagePanel(ApTask*, TItem**) { return 0; }
    virtual int CreateRecordPanel(ApTask*, TItem**) { return 0; }
    virtual int CreateGradeItem(ApTask*, TItem**) { return 0; }
    virtual int CreateBoard(ApTask*, TItem**) { return 0; }

    int32_t m_State = 0;
    float m_Clock = 0.0f;
    float m_PrevClock = 0.0f;
    float m_Mark = 0.0f;
    TItem* m_Background = nullptr;
    TItem* m_Heading = nullptr;
    TItem* m_StagePanel = nullptr;
    TItem* m_RecordPanel = nullptr;
    TItem* m_GradeItem = nullptr;
    TItem* m_Board = nullptr;
};

class TRootTotal : public TRoot {
public:
    using TRoot::TRoot;
    int PrepareRecord() override;
    int IsRanked() override;
    int CreateBackground(ApTask* parent, TItem** field) override;
    int CreateStagePanel(ApTask* parent, TItem** field) override;
    int CreateRecordPanel(ApTask* parent, TItem** field) override;
    int CreateGradeItem(ApTask*, TItem**) override { return 0; }
    int CreateBoard(ApTask* parent, TItem** field) override;
};

class TRootCategory : public TRoot {
public:
    using TRoot::TRoot;
    int PrepareRecord() override;
    int IsRanked() override;
    int CreateBackground(ApTask* parent, TItem** field) override;
    int CreateStagePanel(ApTask* parent, TItem** field) override;
    int CreateRecordPanel(ApTask* parent, TItem** field) override;
    int CreateGradeItem(ApTask* parent, TItem** field) override;
    int CreateBoard(ApTask* parent, TItem** field) override;
};

}  // namespace NameEntry

// The record of the resource (each 1, or 0 when it is not ready).
int NameEntryGetValue0(int32_t* out);
int NameEntryGetKey(int32_t* out);
int NameEntryGetPlace(int32_t* out);
int NameEntryGetValue3(int32_t* out);
int NameEntryClearRecord();
int NameEntrySetValue0(int32_t value);
int NameEntrySetKey(int32_t value);
int NameEntrySetPlace(int32_t value);
int NameEntrySetValue3(int32_t value);
// The word filter over the resource's three letters.
int NameEntryIsNameAllowed();
