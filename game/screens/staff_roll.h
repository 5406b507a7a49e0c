#pragma once

#include <cstdint>

#include "game/game_task.h"
#include "game/sprite/spr_part.h"

class CScneTexList;

// The staff roll after a cleared game: the staff movie ("staff.sfd", movie
// 5 on movie row 0) with BGM 18; at the movie's end, or earlier on player
// 0's START, a closing animation of bank 460 plays (item 1 after the movie,
// item 0 after START) and the screen fades to black over 90 frames. Then it
// sets its finished bit and the ending kills it; the deletion releases the
// movie row and the bank. On the 4:3 screen (mode 1) black bars cover the
// top and bottom 48 lines. Main thread only.
namespace Staff {

class TRoot : public CGameTask {
public:
    static constexpr int32_t kBank = 460;
    static constexpr int32_t kMovie = 5;
    static constexpr int32_t kBgm = 18;
    static constexpr float kFadeFrames = 90.0f;

    explicit TRoot(ApTask* parent);
    ~TRoot() override;
    // Null when the allocation fails.
    static TRoot* Create(ApTask* parent);

    void Main() override;
    void Draw() override;

    int32_t GetStep() const { return m_Step; }
    int32_t IsEndRequested() const { return m_EndRequested; }
    int32_t IsSkipActive() const { return m_SkipActive; }
    int32_t IsEndActive() const { return m_EndActive; }
    float GetTime() const { return m_Time; }
    float GetEndTime() const { return m_EndTime; }
    float GetMovieFrame() const { return m_MovieFrame; }
    const CSprPart& GetSkipPart() const { return m_SkipPart; }
    const CSprPart& GetEndPart() const { return m_EndPart; }

private:
    void Build();
    bool CheckEnd();

    int32_t m_Step = 0;
    int32_t m_EndRequested = 0;
    int32_t m_SkipActive = 0;
    int32_t m_EndActive = 0;
    CScneTexList* m_TexList = nullptr;
    CSprPart m_EndPart;
    CSprPart m_SkipPart;
    float m_Time = 0.0f;
    float m_EndTime = 0.0f;
    float m_MovieFrame = 0.0f;
    float m_LastMovieFrame = 0.0f;
};

}  // namespace Staff
