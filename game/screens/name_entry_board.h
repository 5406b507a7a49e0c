#pragma once

#include "game/screens/area_set.h"
#include "game/screens/name_entry.h"

class TCSprTimer;
struct RankingRecord;

// The letter board: 31 keys (the alphabet and the end key) aimed with the
// gun and picked with the trigger; the right pedal enters a blank, the left
// takes the last letter back. The end key, or the end of the 30-second
// limit, stores the name with the run's record in the ranking block; a name
// the word filter refuses shows a notice and editing goes on; three blanks
// store the default name.
namespace NameEntry {

constexpr int32_t NO_KEY = 256;
constexpr int32_t END_KEY = 30;
constexpr uint32_t AIM_SE = 0x800027c1u;
constexpr uint32_t LETTER_SE = 0x800027c2u;
constexpr uint32_t END_SE = 0x800027c3u;
constexpr uint32_t REFUSED_SE = 0x80002784u;
// The name stored for a name of three blanks.
extern const char kDefaultName[3];

// Key states: 0 idle, 1 aimed, 2 released, 3 picked.
class TLetter : public TItem {
public:
    TLetter(ApTask* parent, int32_t spriteItem, int32_t areaId);
    ~TLetter() override;
    int Build() override;
    int Step() override;
    void DrawItem() override;
    void SetState(int32_t state);

    int32_t m_KeyState = 0;
    int32_t m_SpriteItem;
    int32_t m_AreaId;
    CSprPart m_Sprite;
};

// Overseas guide: two sprites in an overlapping relay.
class TGuideA : public TItem {
public:
    explicit TGuideA(ApTask* parent);
    ~TGuideA() override;
    int Build() override;
    int Step() override;
    void DrawItem() override;

    CSprPart m_Sprites[2];
    int32_t m_Playing[2] = {1, 0};
};

class TGuideB : public TItem {
public:
    explicit TGuideB(ApTask* parent);
    ~TGuideB() override;
    int Build() override;
    int Step() override;
    void DrawItem() override;

    CSprPart m_Sprite;
};

// Shown for 120 frames after a refused name (restarted by another).
class TRejectNotice : public TItem {
public:
    explicit TRejectNotice(ApTask* parent);
    ~TRejectNotice() override;
    int Build() override;
    int Step() override;
    void DrawItem() override;
    void Restart() { m_Start = m_Clock; }

    float m_Start = 0.0f;
    CSprPart m_Sprite;
};

// Sub-states 0 waiting for aim, 1 aiming, 2 after a pick.
class TBoard : public TItem {
public:
    explicit TBoard(ApTask* parent);
    int Build() override;
    int Step() override;
    void DrawItem() override {}
    // Store the name (or the default name) in the variant's table: 1 when
    // stored.
    virtual int Commit() = 0;
    virtual int CommitDefault() = 0;

    // The key under the gun: 1 when the gun hits the area set (key NO_KEY
    // when the area is no key's), 0 when it misses.
    int AimedAt(int32_t* key);
    int32_t FindKey(int32_t areaId) const;
    void Aim(int32_t key);
    void Release();
    int Pick();
    void ShowRejectNotice();

    TLetter* m_Keys[31] = {};
    TRejectNotice* m_Notice = nullptr;
    int32_t m_SubState = 0;
    TItem* m_Guide = nullptr;
    float m_LastAction = 0.0f;
    CBlobData m_AreaSet;
    int32_t m_Committed = 0;
    int32_t m_AimedKey = NO_KEY;
    TCSprTimer* m_TimerDisplay = nullptr;

protected:
    // The record with the resource's letters or the default name; false
    // when the resource is not ready.
    bool MakeRecord(bool defaultName, ::RankingRecord* out);

private:
    void StepWait();
    void StepAim();
    void StepPick();
};

class TBoardTotal : public TBoard {
public:
    using TBoard::TBoard;
    int Commit() override;
    int CommitDefault() override;
};

class TBoardCategory : public TBoard {
public:
    using TBoard::TBoard;
    int Commit() override;
    int CommitDefault() override;
};

}  // namespace NameEntry
