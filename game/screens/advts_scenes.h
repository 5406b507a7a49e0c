#pragma once

#include <cstdint>

#include "game/game_task.h"

class CScneAnim;
class CScneTexList;
class CSprLayout;
class CSprLayoutSet;
class CSeTimeline;
class ScneScene;
class XgHandle;

// The scene tasks of the attract loop that the controller chains: the logo
// (with the board identifiers), the attract movie, the title and the demo
// movie. Each sets GAME_TASK_STARTED once shown and GAME_TASK_FINISHED when
// done; the controller kills it. Timers count frames of 1/60 s scaled by the
// time scale; a threshold is reached when the timer is at or above it.

// Logo: the first logo 240 frames between 30-frame fades, and on the first
// attract after power-on a white flash to the second logo for 240 more.
class TAdvtsLogo : public CGameTask {
public:
    explicit TAdvtsLogo(ApTask* parent);
    ~TAdvtsLogo() override;
    static ApTask* Create(ApTask* parent);
    void Main() override;
    void Draw() override;
    int32_t GetState() const { return m_State; }
    // The second logo shows once per power-on; tests put the flag back.
    static void SetSecondLogoPending(int32_t pending);
    static int32_t IsSecondLogoPending();

private:
    int32_t m_State = 0;
    float m_Timer = 0.0f;
    CSprLayout* m_First = nullptr;
    CSprLayout* m_Second = nullptr;
    ApTask* m_BoardId = nullptr;
};

// The main and base board identifiers as glyphs of bank 90 under the logo.
class TAdvtsBoardId : public CGameTask {
public:
    explicit TAdvtsBoardId(ApTask* parent);
    ~TAdvtsBoardId() override;
    void Main() override;
    void Draw() override;
    int32_t GetState() const { return m_State; }
    const char* GetMainText() const { return m_MainText; }
    const char* GetBaseText() const { return m_BaseText; }
    // The glyph (animation) of a character, -1 for none: "0-9", "A-Z", "-".
    static int32_t GlyphOf(char c);
    // The cell of character i of a line: screen mode 1 halves the layout.
    struct SLine {
        float x, y, step;
    };
    static SLine LineOf(int32_t line, int32_t screenMode);

private:
    void DrawLine(const char* text, const SLine& line);

    int32_t m_State = 0;
    XgHandle* m_Image = nullptr;
    CScneTexList* m_TexList = nullptr;
    ScneScene* m_Scene = nullptr;
    CScneAnim* m_Player = nullptr;
    char m_MainText[256] = {};
    char m_BaseText[256] = {};
};

// The attract movie (advertise_jp or advertise_en), fading out over its
// last 60 frames.
// Whether movie row 0 still plays for an attract scene waiting for its end:
// false once it has ended, or after five seconds in which it never showed a
// picture (its file missing or refused); counts those frames in
// *framesWithoutPicture.
bool AdvtsMovieRowPlays(int32_t* framesWithoutPicture);

class TAdvtsMovie : public CGameTask {
public:
    explicit TAdvtsMovie(ApTask* parent);
    ~TAdvtsMovie() override;
    static ApTask* Create(ApTask* parent);
    void Main() override;
    int32_t GetState() const { return m_State; }

private:
    int32_t m_State = 0;
    int32_t m_FadeStarted = 0;
    int32_t m_FramesWithoutPicture = 0;
};

// The title: items 10-14 of bank 90 for 960 frames (bit 4 of the status
// word at 660 lets the explanation demo load); every credit change restarts
// the count and plays a credit animation.
class TAdvtsTitle : public CGameTask {
public:
    explicit TAdvtsTitle(ApTask* parent);
    ~TAdvtsTitle() override;
    static ApTask* Create(ApTask* parent);
    void Main() override;
    void Draw() override;
    int32_t GetState() const { return m_State; }
    float GetTimer() const { return m_Timer; }
    // Playing flags of the one-shot items 13, 11 and 12.
    int32_t IsItemPlaying(int32_t item) const;

private:
    CScneAnim* Item(int32_t item) const;
    // The title's pictures from the advertise bank.
    void BuildPictures();
    void Restart(int32_t item, int32_t* playing);
    void AdvanceOneShot(int32_t item, int32_t* playing);

    float m_Timer = 0.0f;
    int32_t m_State = 0;
    CSprLayoutSet* m_Set = nullptr;
    CSprLayout* m_Frame = nullptr;
    int32_t m_Toggle = 0;
    int32_t m_Playing13 = 0;
    int32_t m_Playing11 = 0;
    int32_t m_Playing12 = 0;
};

// One of three demo movies with its caption and sound timeline (bank 92).
class TAdvtsDemo : public CGameTask {
public:
    TAdvtsDemo(ApTask* parent, int32_t index);
    ~TAdvtsDemo() override;
    static ApTask* Create(ApTask* parent, int32_t counter);
    void Main() override;
    void Draw() override;
    int32_t GetState() const { return m_State; }
    int32_t GetIndex() const { return m_Index; }
    // The movie number and the timeline entry of bank 92 of a demo row.
    static int32_t MovieOf(int32_t index);
    static int32_t TimelineOf(int32_t index);

private:
    int32_t m_State = 0;
    int32_t m_Index = 0;
    int32_t m_FadeStarted = 0;
    int32_t m_FramesWithoutPicture = 0;
    CSprLayout* m_Caption = nullptr;
    CSeTimeline* m_Timeline = nullptr;
};
