#pragma once

#include <cstdint>

#include "game/game_task.h"
#include "game/sprite/spr_part.h"

class CScneTexList;
class XgHandle;

// The rival appearance before a match: an intro with the two fighters'
// frame graphics over the copied previous picture, then, once the game flow
// asks for it, a closing in which both characters' animations, the caption
// parts and the characters' voices play, until the last part has ended. It
// sets the cabinet lamps and plays timed sounds. The game flow creates the
// root, waits for IsPastIntro, calls RequestEnd, watches IsEnding and kills
// the root once its finished bit is set. Bank 354 ("ra_static") must be
// loaded; the root requests 351 ("ra_common") and each character task its
// own bank. Main thread only.
namespace RivalAppear {

// The sprite description: banks, items of the nine parts.
struct SInfoSpr {
    int32_t staticBank, commonBank;
    int32_t staticImage, commonImage;
    int32_t staticTexList, commonTexList;
    int32_t p0[2];    // side 0; sides 1 and 2
    int32_t p1[3];    // by side
    int32_t p4p5[4];  // P4 = [1] on cabinet 0, [3] on 1; P5 = [2] on 0, [0] on 1
    int32_t p3;
    int32_t p2[3];  // by side
    int32_t p6[4];  // side 0; side 1 below the maximum mission points, at it; side 2
    int32_t p7[4];  // match counts 1 to 4
    int32_t p8;
};
static_assert(sizeof(SInfoSpr) == 28 * 4, "twenty-eight words");

// The voice of each character 0 to 8.
struct SInfoSnd {
    int32_t voice[9];
};

class TChara;

class TRoot : public CGameTask {
public:
    // Null when the allocation fails. The first leaves the end request to
    // the game flow; the second sets it at once (the closing follows the
    // intro).
    static TRoot* Create(ApTask* parent);
    static TRoot* CreateEnding(ApTask* parent);
    TRoot(ApTask* parent, const SInfoSpr* infoSpr, const SInfoSnd* infoSnd, uint32_t endRequest);
    ~TRoot() override;

    void Main() override;
    void Draw() override;

    bool IsPastIntro() const { return m_State > 5; }
    int32_t RequestEnd() {
        m_EndRequest = 1;
        return 1;
    }
    bool IsEnding() const { return m_Phase == 1 && m_Time >= 500.0f; }

    int32_t GetState() const { return m_State; }
    int32_t GetPhase() const { return m_Phase; }
    int32_t GetSide() const { return m_Side; }
    float GetTime() const { return m_Time; }
    // Moves the clock (tests of the timed sounds): time and the value one
    // frame earlier.
    void SetClock(float time, float prevTime) {
        m_Time = time;
        m_PrevTime = prevTime;
    }
    const CSprPart& GetPart(int32_t i) const { return m_Parts[i]; }
    TChara* GetChara(int32_t i) const { return m_Chara[i]; }

private:
    bool ReadPlayers();
    void BuildStatic();
    void BuildCommon();
    void Closing();
    void StepStatic();
    void PlaySounds();
    bool Crossed(float t) const { return m_PrevTime <= t && m_Time > t; }

    int32_t m_Cabinet = 0;
    int32_t m_Side = 0;
    int32_t m_Chara1 = 0, m_Chara2 = 0;
    int32_t m_Variant1 = 0, m_Variant2 = 0;
    int32_t m_Phase = 0;
    const SInfoSpr* m_InfoSpr;
    const SInfoSnd* m_InfoSnd;
    float m_Time = 0.0f;
    float m_PrevTime = 0.0f;
    uint32_t m_EndRequest;
    int32_t m_State = 0;
    int32_t m_Failed = 0;
    TChara* m_Chara[2] = {};
    XgHandle* m_Image[2] = {};
    CScneTexList* m_TexList[2] = {};
    CSprPart m_Parts[9];
};

// One character's animation: loads its bank, builds, waits for the start
// flag, plays once and sets its finished bit.
class TChara : public CGameTask {
public:
    struct SInfo {
        int32_t bank;
        int32_t image;    // 2
        int32_t texList;  // 1
        int32_t scene;    // 0
    };
    TChara(ApTask* parent, const SInfo* info);
    ~TChara() override;

    void Main() override;
    void Draw() override;

    void Start() { m_Start = 1; }
    int32_t GetState() const { return m_State; }
    int32_t GetBank() const { return m_Info.bank; }
    const CSprPart& GetPart() const { return m_Part; }

private:
    int32_t m_State = 0;
    int32_t m_Start = 0;
    SInfo m_Info;
    XgHandle* m_Image = nullptr;
    CScneTexList* m_TexList = nullptr;
    CSprPart m_Part;
};

// The bank of a character's picture: left or right, colour variant 0 or 1;
// -1 outside the table.
int32_t CharaBank(int32_t chara, bool right, int32_t variant);

}  // namespace RivalAppear
