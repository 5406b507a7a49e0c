/*
 * Checks that the test data context saves the caller's records to backup memory and that it
 * gathers the machine's facts from system files and a PCI listing. The fixture owns the records as
 * byte images and the context works on pointers to them, so a test edits an image, calls a save
 * and compares the stored copies byte for byte. SetUp initialises the records before the credit
 * module that is given parts of them, then redirects the system root and program calls to the
 * fixture. TearDown undoes these process-wide settings.
 */
#include "testmode/test_data_context.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "board/am_credit.h"
#include "board/am_sysdata.h"
#include "platform/process_run.h"
#include "platform/system_paths.h"
#include "tests/support/backup_board.h"
#include "tests/support/temp_dirs.h"
#include "tools/os_fixture_writer.h"

namespace {

using backuptest::Image;

// Stands in for program runs: it answers lspci with the string behind user and refuses any other
// program with -1. The text is read at each call, so a test changes the listing by assigning to
// lspci_ without setting the hook again.
int AnswerLspci(void* user, const std::vector<std::string>& argv, std::string* output) {
    if (argv.empty() || argv[0] != "lspci" || !output) return -1;
    *output = *static_cast<std::string*>(user);
    return 0;
}

// The board's records as the board start-up leaves them, on a software
// board with both backup memories.
class TestDataContextTest : public testing::Test {
protected:
    // The image sizes have to match the sizes in the record table, because ExpectStored compares a
    // whole image with that many stored bytes.
    TestDataContextTest()
        : backup_(dirs_.Nvram()), boardRecord_(32), small_(16), network0_(32), network1_(32), coin_(64), credit_(96) {}

    void SetUp() override {
        ASSERT_TRUE(backup_.Ready());
        clock_.step = 1000;
        clock_.Install();
        amSysDataInitBoardRecord(reinterpret_cast<AmSysDataBoardRecord*>(boardRecord_.data()));
        amSysDataInitSmallRecord(reinterpret_cast<AmSysDataSmallRecord*>(small_.data()));
        amSysDataInitNetworkRecordMain(reinterpret_cast<AmSysDataNetworkRecord*>(network0_.data()));
        amSysDataInitNetworkRecordSub(reinterpret_cast<AmSysDataNetworkRecord*>(network1_.data()));
        amSysDataInitCoinRecord(Coin());
        amSysDataInitCreditRecord(Credit());
        // The module is handed the coin configuration, the credit slots and the bookkeeping, so
        // both records must be initialised by now.
        ASSERT_EQ(amCreditInit(&Coin()->config, Credit()->slots, &Credit()->bookkeeping), 0);
        PlatformSetSystemRoot(dirs_.Root());
        lspci_ = osFixture_.lspci;
        PlatformSetProgramHook(AnswerLspci, &lspci_);
        ASSERT_TRUE(ToolWriteOsFixture(dirs_.Root(), osFixture_));
    }
    // The hook holds a pointer to lspci_, which dies with the fixture, and the system root points
    // into its directories. Left set, both would reach into the next test.
    void TearDown() override {
        amCreditExit();
        PlatformSetProgramHook(nullptr, nullptr);
        PlatformSetSystemRoot("/");
    }

    AmSysDataCoinRecord* Coin() { return reinterpret_cast<AmSysDataCoinRecord*>(coin_.data()); }
    AmSysDataCreditRecord* Credit() { return reinterpret_cast<AmSysDataCreditRecord*>(credit_.data()); }
    std::unique_ptr<TestDataContext> Make() {
        // The sub network image is passed twice, for views 1 and 2, so saving either view stores
        // the same bytes. The context uses these buffers in place and must not outlive the
        // fixture.
        return std::make_unique<TestDataContext>(boardRecord_.data(), small_.data(), network0_.data(), network1_.data(),
                                                 network1_.data(), coin_.data(), credit_.data());
    }
    // Both copies of a system record equal the image.
    void ExpectStored(AmSysDataRecordIndex index, const Image& image, const char* name) {
        const AmBackupRecord* pair = amSysDataRecordTable[index];
        EXPECT_EQ(backup_.Bytes(pair[0].device, pair[0].address, pair[0].size), image.Bytes()) << name << " primary";
        EXPECT_EQ(backup_.Bytes(pair[1].device, pair[1].address, pair[1].size), image.Bytes()) << name << " mirror";
    }

    // Declared before backup_, whose constructor already asks it for a directory; members are
    // built in the order of declaration.
    testkit::TempDirs dirs_;
    backuptest::BackupBoard backup_;
    backuptest::StepClock clock_;
    Image boardRecord_, small_, network0_, network1_, coin_, credit_;
    ToolOsFixture osFixture_;
    std::string lspci_;
};

// The current context is a global pointer that the constructor sets and the destructor clears,
// hence the inner block that ends its life.
TEST_F(TestDataContextTest, IsCurrentWhileItExists) {
    EXPECT_EQ(TestDataContext::GetCurrent(), nullptr);
    {
        auto context = Make();
        EXPECT_EQ(TestDataContext::GetCurrent(), context.get());
        EXPECT_EQ(context->GetNetworkRecord(2), network1_.data());
        EXPECT_EQ(context->GetIoNodeInfo().nodeCount, 0);
        EXPECT_EQ(context->GetGameInfo()[0], 0);
    }
    EXPECT_EQ(TestDataContext::GetCurrent(), nullptr);
}

TEST_F(TestDataContextTest, EachSaveWritesItsRecordMirrorAndPrimary) {
    auto context = Make();
    reinterpret_cast<AmSysDataBoardRecord*>(boardRecord_.data())->region = AM_SYSDATA_REGION_US;
    reinterpret_cast<AmSysDataSmallRecord*>(small_.data())->networkType = 1;
    reinterpret_cast<AmSysDataNetworkRecord*>(network0_.data())->m_IpAddress = 0x0A01A8C0;
    reinterpret_cast<AmSysDataNetworkRecord*>(network1_.data())->m_IpAddress = 0x0B01A8C0;
    Credit()->slots[0].credit = 5;
    const struct {
        const char* name;
        int (TestDataContext::*save)();
        AmSysDataRecordIndex index;
        Image* image;
    } cases[] = {
        {"board", &TestDataContext::TestBoardRecordWrite, AM_SYSDATA_RECORD_BOARD, &boardRecord_},
        {"small", &TestDataContext::TestSmallRecordWrite, AM_SYSDATA_RECORD_SMALL, &small_},
        {"credit", &TestDataContext::TestCreditRecordWrite, AM_SYSDATA_RECORD_CREDIT, &credit_},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(((*context).*c.save)(), 0) << c.name;
        ExpectStored(c.index, *c.image, c.name);
    }
    struct {
        int32_t view;
        AmSysDataRecordIndex index;
        Image* image;
    } views[] = {{0, AM_SYSDATA_RECORD_NETWORK_MAIN, &network0_},
                 {2, AM_SYSDATA_RECORD_NETWORK_SUB, &network1_},
                 {1, AM_SYSDATA_RECORD_NETWORK_SUB, &network1_}};
    for (const auto& v : views) {
        // A different gateway for each view: views 2 and 1 share an image, so with 0x102 and then
        // 0x101 the second save cannot pass on bytes the first one stored.
        reinterpret_cast<AmSysDataNetworkRecord*>(v.image->data())->m_Gateway = 0x100 + v.view;
        EXPECT_EQ(context->TestNetworkRecordWrite(v.view), 0) << v.view;
        ExpectStored(v.index, *v.image, "network view");
    }
    EXPECT_NE(context->TestNetworkRecordWrite(3), 0);

    // Read back over changed images.
    std::memset(boardRecord_.data() + 4, 0, 28);
    // The image was just zeroed from byte 4 on, the region included, so the US value found
    // afterwards can only have come from storage.
    EXPECT_EQ(context->TestBoardRecordRead(), 0);
    EXPECT_EQ(reinterpret_cast<AmSysDataBoardRecord*>(boardRecord_.data())->region, AM_SYSDATA_REGION_US);
}

TEST_F(TestDataContextTest, SavingTheCoinsAlsoSavesTheModulesCreditsAndBookkeeping) {
    auto context = Make();
    // These coins go to the credit module, not to the record image. The save has to fetch them
    // from the module first, or the credit record would be stored without them.
    ASSERT_GT(amCreditAddCoin(0, 3), 0);
    ASSERT_EQ(amCreditAddCoinCount(0, 3, 3), 0);
    Coin()->config.freePlay = 1;
    EXPECT_EQ(context->TestCoinRecordWrite(), 0);

    AmCreditPlayer slots[AM_CREDIT_SLOT_MAX] = {};
    amCreditGetPlayerData(slots);
    // Compares as many slots as the coin configuration has in use, not the whole array.
    EXPECT_EQ(std::memcmp(Credit()->slots, slots, sizeof(AmCreditPlayer) * Coin()->config.slotCount), 0);
    EXPECT_EQ(Credit()->slots[0].credit, 3);
    EXPECT_EQ(Credit()->bookkeeping.coin[0], 3u);
    EXPECT_EQ(Credit()->bookkeeping.totalCredits, 3u);
    EXPECT_EQ(amCreditIsChanged(1), 0);
    EXPECT_EQ(amCreditIsChanged(2), 0);
    ExpectStored(AM_SYSDATA_RECORD_COIN, coin_, "coin");
    ExpectStored(AM_SYSDATA_RECORD_CREDIT, credit_, "credit");
}

TEST_F(TestDataContextTest, AFailedWriteIsReportedAndTheMirrorGoesFirst) {
    auto context = Make();
    const AmBackupRecord* pair = amSysDataRecordTable[AM_SYSDATA_RECORD_BOARD];
    const std::vector<uint8_t> before = backup_.Bytes(pair[0].device, pair[0].address, 32);
    reinterpret_cast<AmSysDataBoardRecord*>(boardRecord_.data())->region = AM_SYSDATA_REGION_EX;
    // The fault lets 32 bytes through, the size of one copy: the first write uses them up and the
    // second fails. The new bytes then stand in the mirror and the old ones in the primary, so a
    // save that breaks off halfway still leaves one whole record.
    backup_.SetWriteFault(pair[0].device, 32);  // the mirror only
    EXPECT_NE(context->TestBoardRecordWrite(), 0);
    EXPECT_EQ(backup_.Bytes(pair[1].device, pair[1].address, 32), boardRecord_.Bytes());
    EXPECT_EQ(backup_.Bytes(pair[0].device, pair[0].address, 32), before);

    backup_.SetWriteFault(pair[0].device, 0);
    Coin()->config.cost[0] = 2;
    EXPECT_NE(context->TestCoinRecordWrite(), 0);
    backup_.SetWriteFault(pair[0].device, -1);
}

// ---- machine facts

struct InfoCase {
    const char* name;
    std::vector<std::string> missing;  // files removed from the fixture
    std::string osrelease;
    bool memory, card, disk;
    const char* kernel;
    std::string lspci = ToolOsFixture{}.lspci;
    // Exactly 63 characters, the last of them the space after 82801EB: the listing line is cut
    // there, not at the end of a word.
    const char* sound = "00:1f.5 Multimedia audio controller: Intel Corporation 82801EB ";
};

// The release and disk files stop the collection where they are missing;
// the memory, graphics and sound filters leave only their own field empty.
TEST_F(TestDataContextTest, SystemFactsComeFromTheirSources) {
    // A missing release empties every field, while a missing capacity costs the two disk fields
    // and leaves memory, card and sound filled.
    const InfoCase cases[] = {
        {"everything", {}, "2.6.11-sample\n", true, true, true, "2.6.11-sample"},
        {"no disk capacity", {"/proc/ide/hdb/capacity"}, "2.6.11-sample\n", true, true, false, "2.6.11-sample"},
        {"no memory information", {"/proc/meminfo"}, "2.6.11-sample\n", false, true, true, "2.6.11-sample"},
        {"no PCI listing", {"/proc/pci"}, "2.6.11-sample\n", true, false, true, "2.6.11-sample"},
        {"no kernel release", {"/proc/sys/kernel/osrelease"}, "2.6.11\n", false, false, false, ""},
        {"a long release is kept whole", {}, "2.6.11.12-custom-smp\n", true, true, true, "2.6.11.12-custom-smp"},
        {"a release without a line feed", {}, "2.6.11", true, true, true, "2.6.11"},
        {"no audio controller", {}, "2.6.11\n", true, true, true, "2.6.11", "02:0a.0 Network controller: x\n", ""},
        // The first filter's pattern holds a '%': a listing line with one is
        // cut to its third '%' field.
        {"a Creative card", {}, "2.6.11\n", true, true, true, "2.6.11",
         "01:02.0 Multimedia audio controller: %Creative% SB Audigy %(rev 04)\n", " SB Audigy "},
    };
    for (const InfoCase& c : cases) {
        std::filesystem::remove_all(dirs_.Root());
        ToolOsFixture fixture = osFixture_;
        fixture.osrelease = c.osrelease;
        ASSERT_TRUE(ToolWriteOsFixture(dirs_.Root(), fixture));
        // Removed after the fixture is written, since the writer would put the files back.
        for (const std::string& path : c.missing) std::filesystem::remove(dirs_.Root() + path);
        lspci_ = c.lspci;
        // Starts zeroed, so a field the collection never reaches compares as 0 or as an empty
        // string.
        TestSystemInfo info = {};
        TestDataContext::CollectSystemInfo(&info);
        const bool released = c.kernel[0] != '\0';
        EXPECT_STREQ(info.kernelRelease, c.kernel) << c.name;
        EXPECT_EQ(info.memoryMb, c.memory ? 515848 / 1024 : 0) << c.name;
        // The sixth word of the listing line after the graphics device line:
        // the card's vendor and device id.
        EXPECT_STREQ(info.graphicsName, c.card ? "10de:0141" : "") << c.name;
        // At most 63 characters of the listing line.
        EXPECT_STREQ(info.soundName, released ? c.sound : "") << c.name;
        // The capacity counts 512-byte sectors, 2048 to a megabyte: 78165360 / 2048 gives 38166
        // with the rest dropped. The model is expected empty along with it, even where the
        // capacity file alone is missing.
        EXPECT_EQ(info.diskMb, c.disk ? 78165360 / 2048 : 0) << c.name;
        EXPECT_STREQ(info.diskModel, c.disk ? "SAMPLE-DISK 40GB" : "") << c.name;
    }
}

}  // namespace
