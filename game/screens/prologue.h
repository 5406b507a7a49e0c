#pragma once

#include <cstdint>

#include "game/game_task.h"
#include "game/sprite/spr_part.h"

class CScneTexList;
class CSeTimeline;
class XgHandle;

// The story's prologue and epilogue of the first player's character (0 to
// 5): 2D scene parts with a timeline of sound events and music, skippable
// once with the first player's START, on the wide screen (mode 7) or the
// 4:3 screen (mode 1, the "_VGA" banks, inside the story frame). Both set
// their finished bit when every part has ended and keep drawing until the
// game flow kills them. Main thread only.
namespace Prologue {

struct SInfo {
    int32_t titleBank, titleImage, titleTexList, titleScene;
    int32_t mainBank;
    int32_t timeline;
    int32_t image;
    int32_t partCount;  // at most 8
    int32_t texList;
    int32_t scene[8];
    int32_t priority[8];
    float skipFrame;
};
static_assert(sizeof(SInfo) == 26 * 4, "twenty-six words");

// The description of a character in a screen mode, or null.
const SInfo* FindInfo(int32_t chara, int32_t screenMode);

class TRoot : public CGameTask {
public:
    static TRoot* Create(ApTask* parent);
    explicit TRoot(ApTask* parent);
    ~TRoot() override;

    void Main() override;
    void Draw() override;

    // Allows the one skip; returns 1.
    int32_t RequestSkip() {
        m_SkipAllowed = 1;
        return 1;
    }

    int32_t GetState() const { return m_State; }  // 0 start, 1 load, 2 build, 3 title, 4 parts, 5 done
    const SInfo* GetInfo() const { return m_Info; }
    float GetTime() const { return m_Time; }
    int32_t IsSkipDone() const { return m_SkipDone; }
    const CSprPart& GetPart(int32_t i) const { return m_Parts[i]; }
    const CSprPart& GetTitle() const { return m_Title; }
    const CSeTimeline* GetTimeline() const { return m_Timeline; }

private:
    void Build();
    bool StepParts();
    void Skip();

    int32_t m_State = 0;
    const SInfo* m_Info = nullptr;
    int32_t m_SkipAllowed = 0;
    int32_t m_SkipDone = 0;
    XgHandle* m_TitleImage = nullptr;
    CScneTexList* m_TitleTexList = nullptr;
    CSprPart m_Title;
    XgHandle* m_Image = nullptr;
    CScneTexList* m_TexList = nullptr;
    CSprPart m_Parts[8];
    CSeTimeline* m_Timeline = nullptr;
    float m_Time = 0.0f;
    float m_PrevTime = 0.0f;
    int32_t m_BgmFadeStarted = 0;
};

}  // namespace Prologue

class TEpilogue : public CGameTask {
public:
    struct SInfo {
        int32_t bank;
        int32_t bgm;
        int32_t timeline;
        int32_t image;
        int32_t texList;
        int32_t partCount;  // 2
        int32_t scene[2];
        int32_t priority[2];
        float skipFrame;
    };
    static_assert(sizeof(SInfo) == 11 * 4, "eleven words");

    // The description of a character in a screen mode, or null.
    static const SInfo* FindInfo(int32_t chara, int32_t screenMode);

    static TEpilogue* Create(ApTask* parent);
    explicit TEpilogue(ApTask* parent);
    ~TEpilogue() override;

    void Main() override;
    void Draw() override;

    int32_t GetState() const { return m_State; }  // 0 choose, 1 load, 2 build, 3 parts, 4 done
    const SInfo* GetInfo() const { return m_Info; }
    int32_t IsSkipDone() const { return m_SkipDone; }
    const CSprPart& GetPart(int32_t i) const { return m_Parts[i]; }
    const CSeTimeline* GetTimeline() const { return m_Timeline; }

private:
    bool Build();
    void Skip();

    int32_t m_State = 0;
    const SInfo* m_Info = nullptr;
    XgHandle* m_Image = nullptr;
    CScneTexList* m_TexList = nullptr;
    CSprPart m_Parts[2];
    CSeTimeline* m_Timeline = nullptr;
    int32_t m_SkipDone = 0;
};
