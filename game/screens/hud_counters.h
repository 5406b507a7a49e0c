#pragma once

#include <cstdint>

#include "game/game_task.h"
#include "game/sprite/spr_part.h"

class CScneTexList;
class XgHandle;

// Two small HUD displays of a match that the play root creates at its
// start: counter B, the mission-state caption of the current play scene
// (bank 480 "state_mission"), and counter A, the count of network play
// alternating with a label (bank 98 "battle_commonspr"). Both run the same
// load, build and update sequence and advance and draw only while the match
// is in its play state (12); their bank must already be loaded. Main thread
// only.
class TCSprCounter : public CGameTask {
public:
    // One table for both counters, in two copies (screen mode 1 and the
    // others) that differ in the digit positions. Seventy-six words.
    struct SLayout {
        int32_t bank[2];      // A, B
        int32_t image[2];     // A, B
        int32_t texList[2];   // A, B
        int32_t labelA[3];    // A's labels 1 to 3
        int32_t digitA[10];   // A's digits 0 to 9
        int32_t itemB[3];     // B's items 1 to 3
        int32_t item6B;       // B's item 6
        int32_t digitB[10];   // B's digits 0 to 9
        int32_t caption[35];  // B's captions by caption index (index 2 is also item 5)
        float digitPosA[4];   // tens x, y; units x, y
        float digitPosB[4];
    };

    explicit TCSprCounter(ApTask* parent, const SLayout* layout);
    ~TCSprCounter() override;

    void Main() override;
    void Draw() override;

    int32_t GetState() const { return m_State; }  // 0 start, 1 build, 2 running, 3 done
    int32_t GetMode() const { return m_Mode; }
    int32_t GetPreviousMode() const { return m_PrevMode; }

    // The link block exists, both players' link modes (shared byte 2) are 1
    // or 2 and the second player's shared byte 25 is set.
    static bool IsLinkedPair();
    // The layout copy for the current screen mode.
    static const SLayout* CurrentLayout();

protected:
    virtual bool IsBankReady() = 0;
    // Builds the texture list and the parts; false ends the counter.
    virtual bool Build() = 0;
    // One frame; nonzero ends the counter.
    virtual int32_t Update() = 0;
    virtual void DrawCounter() = 0;

    // The texture list of entry texList with entry image of the bank.
    bool MakeTexList(int32_t bank, int32_t texList, int32_t image);
    static void Finish(CSprPart* parts, int32_t count);
    static void Rewind(CSprPart* parts, int32_t count);
    void DrawDigitAt(CSprPart* digit, float x, float y);

    int32_t m_State = 0;
    const SLayout* m_Layout;
    XgHandle* m_Image = nullptr;
    CScneTexList* m_TexList = nullptr;
    int32_t m_Mode = 0;
    int32_t m_PrevMode = 0;
};

// The count of network play (PlayStats::GetValue2, two digits, at most 99)
// alternating with label 2 or 3.
class TCSprCounterA : public TCSprCounter {
public:
    static TCSprCounterA* Create(ApTask* parent);
    TCSprCounterA(ApTask* parent, const SLayout* layout);
    ~TCSprCounterA() override;

    // The count the number shows: PlayStats::GetValue2, at most 99.
    static int32_t ShownCount();
    const CSprPart& GetLabel(int32_t i) const { return m_Labels[i]; }  // labels 1 to 3 at 0 to 2
    const CSprPart& GetDigit(int32_t i) const { return m_Digits[i]; }

protected:
    bool IsBankReady() override;
    bool Build() override;
    int32_t Update() override;
    void DrawCounter() override;

private:
    CSprPart m_Labels[3];
    CSprPart m_Digits[10];
};

// The mission-state caption of the current play scene, with its two-digit
// number for kind 1.
class TCSprCounterB : public TCSprCounter {
public:
    struct SSceneInfo {
        int32_t scene;
        int32_t kind;  // 1 numbered, 2 caption only, 3 linked pair
        int32_t value;
        int32_t caption;
    };
    static TCSprCounterB* Create(ApTask* parent);
    TCSprCounterB(ApTask* parent, const SLayout* layout);
    ~TCSprCounterB() override;

    // The info of the current play scene (the linked pair's own info when
    // the linked-pair test holds); false when the scene has none.
    static bool FindSceneInfo(SSceneInfo* out);
    // The row of a play scene in the table, or null.
    static const SSceneInfo* FindScene(int32_t scene);

    const SSceneInfo& GetInfo() const { return m_Info; }
    const CSprPart& GetItem(int32_t i) const { return m_Items[i - 1]; }  // items 1 to 6

protected:
    bool IsBankReady() override;
    bool Build() override;
    int32_t Update() override;
    void DrawCounter() override;

private:
    // Advances the kind's content; true once it has finished (and rewound).
    bool PlayKind();

    CSprPart m_Items[6];
    CSprPart m_Digits[10];
    SSceneInfo m_Info{};
};
