#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "board/am_sysdata.h"
#include "game/app_test_settings.h"
#include "game/machine/backup_mgr.h"
#include "platform/link_net.h"
#include "tests/support/picture.h"
#include "tests/support/process.h"
#include "tests/support/temp_dirs.h"
#include "tests/support/xvfb.h"

// One cabinet of a linked pair for the net tests: its own run, data and
// state folders, the link settings in its EEPROM (written by a boot of the
// backup manager on the software board), a board.def naming its own and its
// peer's loopback ports, and the link driver program run there.
namespace testkit {

// A free port on loopback for the socket type (bound once, then released).
int32_t FreeLinkPort(int type);

// Boots the backup manager on the software board of `nvram` (its SRAM and
// EEPROM files there), runs `work` on the loaded records and shuts down;
// what `work` saves stays on the board for the game started next.
void EditBoardBackup(const std::string& nvram, const std::function<void()>& work);

class LinkCabinet {
public:
    LinkCabinet(int cabinetId, int32_t ownPort, int32_t peerPort, PlatformLinkFaultSettings fault = {});

    // Starts the link driver with these options; its output goes to Output().
    bool Start(const std::vector<std::string>& args);
    // Pairs the frames of two cabinets' drivers (LinkFrameGate): from their
    // next Start on, neither begins a frame while the other, still running
    // and not waiting for it, is more than two frames behind. Without it
    // each driver runs at the pace the machine gives it.
    static bool ShareFrames(LinkCabinet& first, LinkCabinet& second);
    // True when the driver ended within `ms` with status 0. Without `ms`,
    // within what is left of the test's time (TestTimeLeftMs, at most ten
    // minutes): how long a driver's frames take is up to the machine, and
    // the game's end-of-frame wait gives up after a count of reads, not after
    // a time.
    bool Wait(int ms = -1);
    void Kill();
    std::string Output() const { return m_Dirs.Base() + "/driver.txt"; }

    // The settings as a fresh boot reads them back from the EEPROM.
    BackupSettings Reload();

private:
    template <class F>
    void Boot(F&& work);
    void WriteSettings(int cabinetId);

    TempDirs m_Dirs;
    ChildProcess m_Process;
    std::string m_Gate;  // "PATH:SLOT", empty without a gate
};

// One cabinet of a linked pair running the real game: the sample data tree,
// banks and character table, the warning screen's marker (so that the
// attract comes at once), the settings in its EEPROM (link on, its stored
// cabinet id, the operation mode), and a board.def naming its own and its
// peer's loopback ports with the test-only keys (the clock line always on:
// the waits count the game's frames). It runs on the X display it is
// given, so that each cabinet has its own keyboard.
struct LinkGameOptions {
    int operationMode = 1;  // EVENT
    AppTestSettings test;
    // A test that reads a game's pixels draws its picture (Picture).
    Picture picture = Picture::kUnread;
};

class LinkGame {
public:
    LinkGame(int storedId, int32_t ownPort, int32_t peerPort, const LinkGameOptions& options);
    // A paced partner (PaceTogether) outliving this game paces alone.
    ~LinkGame() {
        if (m_Partner) m_Partner->m_Partner = nullptr;
    }
    LinkGame(const LinkGame&) = delete;
    LinkGame& operator=(const LinkGame&) = delete;

    // False with a message on standard error when a file could not be made.
    bool Ready() const { return m_Ready; }
    bool Start(const std::string& display);
    Picture PictureDrawn() const { return m_Picture; }
    // The game's log so far, read on as it grows.
    const std::string& Log() const;
    // The log's size in bytes (it grows as the game moves on).
    size_t LogSize() const;
    // The records as a fresh boot of the stopped game's board reads them
    // back: the settings from the EEPROM, the bookkeeping from the SRAM.
    struct Records {
        BackupSettings settings{};
        BookkeepingInfo bookkeeping{};
    };
    Records Reload() const;
    // The game's clock (GameClock of its log). Once the game is paced with
    // another (PaceTogether), each reading also moves both games' leashes on.
    long Frame() const;
    // The waits count the game's frames (a negative count: until the test's
    // time is up, as WaitFrames) and end when the game has ended.
    // Waits for `text` after the mark of the last found text; the mark
    // moves past the text found.
    bool WaitFor(const std::string& text, long frames);
    // Waits for the line "trace <line>" after the mark; `act` runs between
    // the looks (a press repeated until the game moves on).
    bool Reach(const std::string& line, long frames, const std::function<void()>& act = nullptr);
    // Waits for the next line "trace <prefix>..." after the mark and gives
    // the rest of that line; the mark moves past it.
    bool NextTrace(const std::string& prefix, long frames, std::string* rest);
    // Whether `text` is in the log after the mark; the mark moves past it.
    bool Saw(const std::string& text);
    // Waits until `done` holds, for at most `frames` of this game's clock.
    bool WaitFrames(const std::function<bool()>& done, long frames, const std::function<void()>& act = nullptr);
    // The last trace lines, for the message of a step that stuck.
    std::string LastTraceLines(size_t count = 16) const;
    // Every line of the log starting with `prefix`, in order.
    std::vector<std::string> Lines(const std::string& prefix) const;
    // The "hash <frame> <hex>" lines by frame.
    std::map<int, std::string> FrameHashes() const;
    bool IsRunning() { return m_Process.IsRunning(); }
    // SIGTERM and a clean exit within 20 s.
    bool Stop();
    const TempDirs& Dirs() const { return m_Dirs; }
    // The board's credit record of a stopped game; false when the coin or
    // credit record does not read back valid.
    bool ReadCreditRecord(AmSysDataCreditRecord* record) const;

    // From now on neither game runs more than `slack` frames (counted from
    // here) ahead of the other, nor more than that past the test's last
    // reading of either clock: two cabinets at their display's rate keep in
    // step, and on a busy machine one starved game (or a slow test) must not
    // let the other play through its scenes alone, nor go 600 frames without
    // the other's keep-alive. A game that has ended holds the other no more.
    // False before both clocks have begun.
    static bool PaceTogether(LinkGame& a, LinkGame& b, long slack);
    // The clock when the pacing began.
    long PacedFrom() const { return m_PacedFrom; }
    // A signal to the game's process (SIGSTOP: a game that gets no
    // processor time).
    bool Signal(int signal) { return m_Process.Signal(signal); }

private:
    // The leash of a paced game (board.def's TEST_FRAME_LEASH): no file, no
    // hold.
    std::string PaceLeashPath() const { return m_Dirs.Base() + "/pace.leash"; }
    // Both paced games' leashes from their clocks: each may go `m_Slack`
    // frames past the progress of the one behind.
    void PaceWith(long own) const;

    TempDirs m_Dirs;
    mutable GrowingFile m_Log{m_Dirs.Base() + "/game.log"};
    ChildProcess m_Process;
    size_t m_Mark = 0;
    bool m_Ready = false;
    Picture m_Picture = Picture::kUnread;
    LinkGame* m_Partner = nullptr;
    long m_PacedFrom = 0;  // the clock when the pacing began
    long m_Slack = 0;
};

// A pair of linked games on free loopback ports, stored cabinet ids 0 and 1
// (shown as 1 and 2).
struct LinkGamePair {
    std::unique_ptr<LinkGame> a, b;
};
LinkGamePair MakeLinkGamePair(const LinkGameOptions& options);
// The same with options of each cabinet's own.
LinkGamePair MakeLinkGamePair(const LinkGameOptions& first, const LinkGameOptions& second);

// The X displays of a linked pair, one a cabinet so that each has its own
// keyboard: the gl test process's own server and a second one.
class LinkDisplays {
public:
    // False with a message on standard error when the second server cannot
    // be started.
    bool Start();
    const std::string& First() const { return m_First; }
    const std::string& Second() const { return m_Second.DisplayName(); }

private:
    std::string m_First;
    Xvfb m_Second;
};

class CabinetInput;
// A customer's way from the attract to the mode select: the coins counted
// as credits, START into the game flow, the opening tutorial passed by
// START. Each step waits at most `frames` of the game's clock. Empty when
// the mode select came, otherwise the step that stuck.
std::string CoinStartToModeSelect(LinkGame& game, CabinetInput& input, int coins, long frames);

}  // namespace testkit
