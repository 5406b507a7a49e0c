#pragma once

#include <cstdint>

#include "game/game_task.h"
#include "game/sprite/spr_layout.h"

// The story outline before a story game (bank 317, BGM 27): fades in, plays
// its two items once and fades out when the second has ended, or earlier on
// player 0's START once its owner has set kMayEnd on it (the game main is
// ready). Sets the started bit after its first step and the finished bit
// when the fade-out is over. A bank that is not ready after kBankPatience
// frames (missing or refused) is named once and the outline skipped: its
// music stops and the finished bit is set at once.
class TGameOutline : public CGameTask {
public:
    static constexpr int32_t kBank = 317;
    static constexpr int32_t kBgm = 27;
    static constexpr uint32_t kMayEnd = 0x20u;
    static constexpr int32_t kBankPatience = 300;

    explicit TGameOutline(ApTask* parent);
    ~TGameOutline() override;
    // Null when the allocation fails.
    static TGameOutline* Create(ApTask* parent);

    void Main() override;
    void Draw() override;
    // Steps 2-4 advance both items by one frame.
    void Finish() override;

    int32_t GetStep() const { return m_Step; }
    const CSprLayoutSet& GetLayout() const { return m_Layout; }

private:
    CSprLayoutSet m_Layout;
    int32_t m_Step = 0;
    int32_t m_Requested = 0;
    int32_t m_Waited = 0;
};
