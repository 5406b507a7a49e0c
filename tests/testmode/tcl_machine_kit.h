#pragma once

// The bench of the machine pages' tests: a software board with both backup
// memories and the system records of the board start-up, a test data
// context over them, an OS fixture tree under the test's system root, the
// software network configuration, a recorder of every program the pages run
// (answering from a table), a recording renderer and a controller that the
// tests drive with the six-button input word, drawing after every tick as
// the hosts do.

#include <gtest/gtest.h>
#include <unistd.h>

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "board/am_sysdata.h"
#include "platform/link_net.h"
#include "platform/network_service.h"
#include "platform/process_run.h"
#include "platform/system_paths.h"
#include "testmode/tcl_menu.h"
#include "testmode/tcl_network_test.h"
#include "testmode/test_data_context.h"
#include "tests/support/backup_board.h"
#include "tests/support/process.h"
#include "tests/support/tcl_record_draw.h"
#include "tests/support/temp_dirs.h"
#include "tools/os_fixture_writer.h"

namespace tclkit {

// Answers the command seam from a table and records every run, one line
// of blank-joined arguments each. Runs may come from worker threads.
class ProgramTable {
public:
    // The hook stays installed after the table has gone: a page's worker
    // that runs late finds no table and is refused, never handed to the
    // real program.
    ProgramTable() {
        std::lock_guard<std::mutex> hold(LiveLock());
        Live() = this;
        PlatformSetProgramHook(Hook, nullptr);
    }
    // Waits for the pages' workers to end first, so that none of this
    // test's runs lands in the next test's table.
    ~ProgramTable() {
        while (TclDetachedRunning() > 0 && testkit::TestTimeLeftMs() > 1000) usleep(1000);
        std::lock_guard<std::mutex> hold(LiveLock());
        Live() = nullptr;
    }

    // The whole command line, or only the program's name, answers with the
    // status and output; anything else cannot be started (-1).
    void Answer(const std::string& command, int status, const std::string& output = "") {
        std::lock_guard<std::mutex> hold(m_Lock);
        m_Answers[command] = {status, output};
    }
    std::vector<std::string> Calls() {
        std::lock_guard<std::mutex> hold(m_Lock);
        return m_Calls;
    }
    // The runs of one program, by its name.
    std::vector<std::string> CallsOf(const std::string& program) {
        std::vector<std::string> found;
        for (const std::string& call : Calls()) {
            if (call == program || call.rfind(program + " ", 0) == 0) found.push_back(call);
        }
        return found;
    }
    void Clear() {
        std::lock_guard<std::mutex> hold(m_Lock);
        m_Calls.clear();
    }

private:
    static int Hook(void* user, const std::vector<std::string>& argv, std::string* output) {
        (void)user;
        std::lock_guard<std::mutex> live(LiveLock());
        ProgramTable* table = Live();
        if (table == nullptr) return -1;
        std::string line;
        for (const std::string& arg : argv) line += (line.empty() ? "" : " ") + arg;
        std::lock_guard<std::mutex> hold(table->m_Lock);
        table->m_Calls.push_back(line);
        auto found = table->m_Answers.find(line);
        if (found == table->m_Answers.end()) found = table->m_Answers.find(argv.empty() ? "" : argv[0]);
        if (found == table->m_Answers.end()) return -1;
        if (output) *output = found->second.second;
        return found->second.first;
    }

    static std::mutex& LiveLock() {
        static std::mutex lock;
        return lock;
    }
    static ProgramTable*& Live() {
        static ProgramTable* live = nullptr;
        return live;
    }

    std::mutex m_Lock;
    std::map<std::string, std::pair<int, std::string>> m_Answers;
    std::vector<std::string> m_Calls;
};

class MachinePageTest : public testing::Test {
protected:
    MachinePageTest()
        : backup_(dirs_.Nvram()), board_(32), small_(16), network0_(32), network2_(32), coin_(64), credit_(96) {}

    void SetUp() override {
        ASSERT_TRUE(backup_.Ready());
        clock_.Install();
        PlatformSetSystemRoot(dirs_.Root());
        PlatformSetNetConfig(nullptr);
        Net().Reset();
        amSysDataInitBoardRecord(reinterpret_cast<AmSysDataBoardRecord*>(board_.data()));
        amSysDataInitSmallRecord(reinterpret_cast<AmSysDataSmallRecord*>(small_.data()));
        amSysDataInitNetworkRecordMain(Network(0));
        amSysDataInitNetworkRecordSub(Network(2));
        amSysDataInitCoinRecord(reinterpret_cast<AmSysDataCoinRecord*>(coin_.data()));
        amSysDataInitCreditRecord(reinterpret_cast<AmSysDataCreditRecord*>(credit_.data()));
        ASSERT_TRUE(WriteOs());
        programs_.Answer("lspci", 0, os_.lspci);
        programs_.Answer("lsmod", 0, os_.modules);
    }
    void TearDown() override {
        context_.reset();
        Net().Reset();
        PlatformSetSystemRoot("/");
        PlatformSetNetworkService(PlatformNetworkServiceSettings());
    }

    bool WriteOs() { return ToolWriteOsFixture(dirs_.Root(), os_); }
    bool WriteSystemFile(const std::string& path, const std::string& text) {
        return testkit::WriteFile(dirs_.Root() + path, text);
    }
    // The context over the records (made again by each call).
    TestDataContext& Context(const void* gameInfo = nullptr) {
        context_.reset();
        context_ = std::make_unique<TestDataContext>(board_.data(), small_.data(), network0_.data(), network2_.data(),
                                                     network2_.data(), coin_.data(), credit_.data(), nullptr, gameInfo);
        return *context_;
    }
    AmSysDataBoardRecord* Board() { return reinterpret_cast<AmSysDataBoardRecord*>(board_.data()); }
    AmSysDataSmallRecord* Small() { return reinterpret_cast<AmSysDataSmallRecord*>(small_.data()); }
    AmSysDataNetworkRecord* Network(int view) {
        return reinterpret_cast<AmSysDataNetworkRecord*>(view == 0 ? network0_.data() : network2_.data());
    }
    PlatformSoftwareNetConfig& Net() { return *PlatformGetSoftwareNetConfig(); }
    // The primary copy of a system record in the EEPROM.
    std::vector<uint8_t> Stored(AmSysDataRecordIndex index) {
        const AmBackupRecord* pair = amSysDataRecordTable[index];
        return backup_.Bytes(pair[0].device, pair[0].address, pair[0].size);
    }

    // Opens the page: a released first tick, the push, the page's first tick.
    void Open(TCL_MENU* page) {
        Tick(0);
        test_.Push(page);
        Tick(0);
    }
    void Tick(uint32_t input) {
        test_.Tick(input);
        draw_.Clear();
        test_.Draw({0, 0});
    }
    // A press and its release.
    void Press(uint32_t input) {
        Tick(input);
        Tick(0);
    }
    void Press(uint32_t input, int times) {
        for (int i = 0; i < times; ++i) Press(input);
    }
    // The row of the snapshot that starts with text (after blanks), or "".
    std::string Row(const std::string& text) {
        const std::string snapshot = draw_.Snapshot();
        size_t start = 0;
        while (start < snapshot.size()) {
            size_t end = snapshot.find('\n', start);
            const std::string row = snapshot.substr(start, end - start);
            const size_t first = row.find_first_not_of(' ');
            if (first != std::string::npos && row.compare(first, text.size(), text) == 0) return row.substr(first);
            start = end + 1;
        }
        return "";
    }

    testkit::TempDirs dirs_;
    backuptest::BackupBoard backup_;
    backuptest::StepClock clock_;
    backuptest::Image board_, small_, network0_, network2_, coin_, credit_;
    ToolOsFixture os_;
    ProgramTable programs_;
    std::unique_ptr<TestDataContext> context_;
    TclRecordDraw draw_{640, 480, 80, 40};
    TCL_TEST test_;
};

constexpr uint32_t kService = kTclInputService;
constexpr uint32_t kTest = kTclInputTest;

}  // namespace tclkit
