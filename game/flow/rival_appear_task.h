#pragma once

#include <cstdint>

#include "game/game_task.h"

namespace RivalAppear {
class TRoot;
}

// The rival appearance when a challenger from the other cabinet enters: it
// shows the rival appearance screen and, once past its intro, sends link
// packet 22 every frame and ends the screen when the other cabinet's packet
// 22 has come, or on the second frame at the latest. Status bit kShown
// tells the owner that the screen is closing; the finished bit follows when
// the screen has finished. One runs at a time.
class TRivalAppearTask : public CGameTask {
public:
    static constexpr uint32_t kShown = 0x4u;

    explicit TRivalAppearTask(ApTask* parent);
    ~TRivalAppearTask() override;
    // Null when the allocation fails.
    static TRivalAppearTask* Create(ApTask* parent);
    // The running one, or null.
    static TRivalAppearTask* Get();

    void Main() override;
    void Draw() override {}

    // The other cabinet's request has come.
    void SetPeerRequest() { m_PeerRequest = 1; }

    int32_t GetStep() const { return m_Step; }
    int32_t GetCounter() const { return m_Counter; }
    int32_t HasPeerRequest() const { return m_PeerRequest; }
    RivalAppear::TRoot* GetScreen() const { return m_Screen; }
    // The code of the modes chosen on the two cabinets (own and other shared
    // byte 1): 0 both versus, 1 own versus and other story, 2 own story and
    // other versus, 3 both story; -1 for other values.
    static int32_t ModePairCode(int32_t own, int32_t peer);

private:
    void SetStep(int32_t step);

    int32_t m_Counter = 0;
    int32_t m_Step = 0;
    RivalAppear::TRoot* m_Screen = nullptr;
    int32_t m_PeerRequest = 0;
};

// Link packet 22 from the other cabinet: sets the running task's request;
// nothing without one.
void RivalAppearTaskRequest();
