#pragma once

#include <cstdint>

#include "board/am_backup.h"

// What the operator pages edit: pointers to the board's mirrored system
// records (the copies the board library uses, so an edit takes effect at
// once) and one save per record, plus facts about the machine collected
// when the context is made. One context is current at a time: the
// constructor makes it current (TestDataContext::GetCurrent), the
// destructor clears that. Saves return the mirrored write's result (0 on
// success, a negative code otherwise); pages show a failure.

// What every save answers while saves are off.
constexpr int kTestDataSaveRefused = -20;

struct TestSystemInfo {
    char kernelRelease[24];
    int32_t memoryMb;
    int32_t diskMb;
    char diskModel[64];
    char graphicsName[64];
    char soundName[64];
};

// A network view: index 0 saves to the main network record, 1 and 2 to the
// second one.
struct TestNetworkRecord {
    int32_t index;
    const AmBackupRecord* record;  // the mirrored pair it saves to
    void* data;
};

// Four values the host hands over with the records: the addresses of the
// board switch byte, the first JVS node record and that node's system and
// player-1 switch bytes. No page reads them. Native pointers: the context
// is an in-process object, not a laid-out record.
struct TestGameValues {
    const void* values[4];
};

inline constexpr int32_t kTestIoNodeMax = 31;

// What the host knows of one JVS node.
struct TestIoNodeSummary {
    uint8_t address;  // 0: no node
    uint8_t commandRevision;
    uint8_t jvsRevision;
    uint8_t commVersion;
};

// The JVS nodes, filled by the test program's host from the board-state
// block; the pages do not use it. The two tables point into the block: each
// node's identification text and its whole record.
struct TestIoNodeInfo {
    int32_t nodeCount;
    TestIoNodeSummary nodes[kTestIoNodeMax];
    const char* identification[kTestIoNodeMax];
    const void* record[kTestIoNodeMax];
};

class TestDataContext {
public:
    // The records (board, small, network views 0 to 2, coin, credit) and the
    // host's four game values; gameInfo (64 bytes) may be null: the game
    // information block is then zero.
    TestDataContext(void* board, void* small, void* network0, void* network1, void* network2, void* coin, void* credit,
                    const TestGameValues* gameValues = nullptr, const void* gameInfo = nullptr);
    ~TestDataContext();
    TestDataContext(const TestDataContext&) = delete;
    TestDataContext& operator=(const TestDataContext&) = delete;

    static TestDataContext* GetCurrent();

    // While off (a host edits a zero-filled stand-in because the board is not
    // ready), every save writes nothing and answers kTestDataSaveRefused, so
    // the stand-in never overwrites the real records.
    void SetSavesDisabled(int disabled) { savesDisabled_ = disabled ? 1 : 0; }
    int AreSavesDisabled() const { return savesDisabled_; }

    int TestBoardRecordWrite();
    int TestSmallRecordWrite();
    int TestNetworkRecordWrite(int32_t view);
    // Takes the credit module's credit slots and bookkeeping into the credit
    // record (clearing the module's two change flags), then writes the coin
    // settings record and then the credit record: the first failure's code.
    int TestCoinRecordWrite();
    int TestCreditRecordWrite();

    int TestBoardRecordRead();
    int TestSmallRecordRead();
    int TestNetworkRecordRead(int32_t view);
    int TestCoinRecordRead();
    int TestCreditRecordRead();

    uint8_t* GetBoardRecord() const { return board_; }
    uint8_t* GetSmallRecord() const { return small_; }
    uint8_t* GetNetworkRecord(int32_t view) const;
    uint8_t* GetCoinRecord() const { return coin_; }
    uint8_t* GetCreditRecord() const { return credit_; }
    const TestSystemInfo& GetSystemInfo() const { return systemInfo_; }
    const TestGameValues& GetGameValues() const { return gameValues_; }
    TestIoNodeInfo& GetIoNodeInfo() { return ioNodeInfo_; }
    const uint8_t* GetGameInfo() const { return gameInfo_; }

    // Collects the machine's facts, in order: kernel release
    // ("/proc/sys/kernel/osrelease"), memory ("MemTotal" of "/proc/meminfo"),
    // graphics name (the card's field of "/proc/pci"), sound name (lspci's
    // audio controller line), disk size and model ("/proc/ide/hdb/capacity"
    // and "model"). A missing release or disk file stops the collection and
    // leaves the later fields as they were; memory, graphics and sound are
    // filters over their source and leave only their own field when they
    // find nothing. Kernels since 2.6.26 have no "/proc/pci" and only the
    // old IDE driver made "/proc/ide", so on a current PC those facts stay
    // empty unless the system root is a sample tree.
    static void CollectSystemInfo(TestSystemInfo* info);

private:
    uint8_t* board_;
    TestSystemInfo systemInfo_ = {};
    uint8_t* small_;
    TestNetworkRecord network_[3];
    uint8_t* coin_;
    uint8_t* credit_;
    TestGameValues gameValues_ = {};
    TestIoNodeInfo ioNodeInfo_ = {};
    uint8_t gameInfo_[64] = {};
    int savesDisabled_ = 0;
};
