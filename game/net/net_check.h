#pragma once

#include <cstdint>

#include "game/game_task.h"
#include "game/sprite/scne_obj.h"
#include "game/state_machine.h"

// The link screens. Each is a game task with a named state machine whose
// states have priority 1 and lock 0; a handler asks for its next state only
// while nothing of higher priority is pending. Text is drawn with the debug
// text printer, art with bank 313 (scenes 0 to 15, image 16, texture list
// 17). Main thread only.

// The number and name a link screen shows for an error code: a code outside
// the table shows the row of code 1 ("UNKNOWN", 6380).
int32_t NetScreenErrorNumber(int32_t code);
const char* NetScreenErrorName(int32_t code);

// Root scene 1, the network check: starts the link's check, shows the
// cabinet id, the countdown (600 frames), the handshake and ping counters,
// then OK (for 181 frames) or NG with the error's number and name. OK, and a
// cabinet without link after 12 frames, go on to the next root scene; NG
// waits until the other cabinet restarts the check. While it runs, every
// recorded link error is taken so that none sends the link to its Error
// state.
class CNetNegotiation : public CGameTask {
public:
    using State = SState<CNetNegotiation>;

    explicit CNetNegotiation(ApTask* parent);
    static ApTask* Create(ApTask* parent);

    void Main() override;
    void Draw() override {}

    // The cabinet-id line and four blank lines from (x, y); the y below.
    int32_t DrawCabinetId(int32_t x, int32_t y);
    // Where the status line goes: (155, 384) in the 4:3 layout, else (310, 720).
    static void GetTextOrigin(int32_t* x, int32_t* y);

    int32_t GetCountdown() const { return m_Countdown; }
    int32_t GetWaitCounter() const { return m_WaitCounter; }
    int32_t GetTextX() const { return m_TextX; }
    int32_t GetTextY() const { return m_TextY; }
    const char* GetStateName() const { return m_Machine.GetName(); }

    // State records, for tests and the machine.
    static const State kCheck, kResultOK, kResultNG, kEnd;

private:
    void Go(const State& state);
    int32_t DrawCountdown(int32_t x, int32_t y);
    int32_t DrawBlankLines(int32_t x, int32_t y, int32_t n);

    void CheckStart();
    void CheckLoop();
    void ResultOKStart();
    void ResultOKLoop();
    void ResultNGStart();
    void ResultNGLoop();
    void EndStart();
    void EndLoop();

    int32_t m_Countdown = 0;
    CStateMachine<CNetNegotiation> m_Machine;
    int32_t m_TextX = 0;
    int32_t m_TextY = 0;
    int32_t m_WaitCounter = 0;
};

enum ENetSorryType : int32_t {
    NET_SORRY_NONE = 0,
    NET_SORRY_TYPE1 = 1,
    NET_SORRY_TYPE2 = 2,
    NET_SORRY_TYPE3 = 3,
};

// The sorry screen, made by the game flow after a match in which the link
// was lost: it asks the link for a check, waits until both cabinets are
// linked and have said so (packet type 23), shows the type's caption for
// 120 frames and sets its finished bit (GAME_TASK_FINISHED). Its countdown
// (600 frames, counted while it waits for the link) ends in the link's Error
// state for type 1 and in the caption for the others. One screen at a time
// is registered to take type 23.
class CNetSorryTask : public CGameTask {
public:
    using State = SState<CNetSorryTask>;

    CNetSorryTask(ApTask* parent, ENetSorryType type);
    ~CNetSorryTask() override;
    static CNetSorryTask* Create(ApTask* parent, ENetSorryType type);
    // The registered screen's peer-ready flag := 1; nothing without one.
    static void SetPeerReady();
    static CNetSorryTask* GetRegistered();

    void Main() override;
    void Draw() override;

    // The caption animation of a sorry type in bank 313; -1 for none.
    static int32_t CaptionFor(int32_t type);

    int32_t GetCountdown() const { return m_Countdown; }
    int32_t GetFinishCounter() const { return m_FinishCounter; }
    int32_t IsPeerReady() const { return m_PeerReady; }
    int32_t GetType() const { return m_Type; }
    const char* GetStateName() const { return m_Machine.GetName(); }
    int32_t GetTextX() const { return m_TextX; }
    int32_t GetTextY() const { return m_TextY; }
    const CScneObj& GetScreen() const { return m_Screen; }
    const CScneObj& GetCaption() const { return m_Caption; }

    static const State kWait, kCheck, kWaitSorryOK, kFinish, kEnd;

private:
    void Go(const State& state);

    void WaitLoop();
    void CheckStart();
    void CheckLoop();
    void WaitSorryOKStart();
    void WaitSorryOKLoop();
    void FinishStart();
    void FinishLoop();
    void EndStart();

    CStateMachine<CNetSorryTask> m_Machine;
    ENetSorryType m_Type = NET_SORRY_NONE;
    int32_t m_PeerReady = 0;
    CScneRes m_Res;
    CScneObj m_Screen;
    CScneObj m_Caption;
    int32_t m_Countdown = 0;
    int32_t m_FinishCounter = 0;
    int32_t m_TextX = 0;
    int32_t m_TextY = 0;
};

// Root scene 7, the network error screen: the link's recorded error as the
// last digit of its number over the background and caption of bank 313,
// faded in; it never ends. One screen is registered at a time.
class CNetErrorMode : public CGameTask {
public:
    using State = SState<CNetErrorMode>;

    explicit CNetErrorMode(ApTask* parent);
    // Shows the last digit of number instead (the code still comes from the
    // link).
    CNetErrorMode(ApTask* parent, int32_t number);
    ~CNetErrorMode() override;
    static ApTask* Create(ApTask* parent);
    static CNetErrorMode* GetRegistered();

    void Main() override;
    void Draw() override;

    int32_t GetCode() const { return m_Code; }
    const char* GetFile() const { return m_File; }
    int32_t GetLine() const { return m_Line; }
    int32_t GetDigit() const { return m_Digit; }
    int32_t GetPhase() const { return m_Phase; }
    const CScneObj& GetBackground() const { return m_Background; }
    const CScneObj& GetDigitObj() const { return m_DigitObj; }
    const CScneObj& GetCaption() const { return m_Caption; }

private:
    void Register();

    CStateMachine<CNetErrorMode> m_Machine;
    int32_t m_Code = 0;
    const char* m_File = "None";
    int32_t m_Line = 0;
    int32_t m_Digit = 0;
    CScneRes m_Res;
    CScneObj m_Background;
    CScneObj m_DigitObj;
    CScneObj m_Caption;
    int32_t m_Phase = 0;
};
