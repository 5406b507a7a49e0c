#pragma once

#include <cstdint>

#include "game/game_task.h"
#include "game/sprite/spr_part.h"

class CScneTexList;
class XgHandle;

// The short result screen of versus play: up to nine parts of bank 435
// ("result_vs") with BGM 2, over black bars on the 4:3 screen. It shows for
// at least minTime frames, after which the first player's START (the
// delayed input record) ends it, and ends by itself at maxTime; it then
// sets its finished bit and keeps animating until the game flow kills it.
// Main thread only.
namespace ResultVS {

struct SParam {
    int32_t number;      // 0 to 8: P7 shows item 6 + number
    int32_t character;   // 0 to 8: P6's item
    int32_t showDetail;  // P4, P6 and P7; else P5
    int32_t showLoopA;   // P1 and P2
    int32_t showLoopB;   // P1 and P3
    float minTime;
    float maxTime;
};
static_assert(sizeof(SParam) == 7 * 4, "seven words");

constexpr int32_t kBank = 435;

class TRoot : public CGameTask {
public:
    // Null when the allocation fails. A null record takes the first
    // player's shared record (byte 15 + 1, byte 8) and the default times.
    static TRoot* Create(ApTask* parent, const SParam* param);
    TRoot(ApTask* parent, const SParam* param);
    ~TRoot() override;

    void Main() override;
    void Draw() override;

    int32_t GetState() const { return m_State; }  // 0 request, 1 wait, 2 build, 3 showing
    const SParam& GetParam() const { return m_Param; }
    float GetTime() const { return m_Time; }
    const CSprPart& GetPart(int32_t i) const { return m_Parts[i]; }
    // The parts the draw shows, in order; returns their count.
    int32_t GetShownParts(int32_t out[9]) const;

private:
    bool Build();
    void Advance();

    int32_t m_State = 0;
    SParam m_Param{};
    XgHandle* m_Image = nullptr;
    CScneTexList* m_TexList = nullptr;
    CSprPart m_Parts[9];
    float m_Time = 0.0f;
    float m_PrevTime = 0.0f;
    int32_t m_Requested = 0;
    bool m_BadRecordTold = false;
};

}  // namespace ResultVS
