/*
 * Collects facts about the machine from system files and a program listing, and moves the board's
 * system records between memory and their mirrored backup copies. The constructor keeps the
 * caller's record pointers, gathers the facts once and makes the object current. Pages then edit
 * the records in place through the getters and call one write per record, which is refused while
 * saves are off. The records belong to the caller and must outlive the context.
 */
#include "testmode/test_data_context.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "board/am_credit.h"
#include "board/am_osinfo.h"
#include "board/am_sysdata.h"
#include "platform/process_run.h"
#include "platform/system_paths.h"

namespace {

// A plain pointer that owns nothing: the latest context constructed, or null once that one is
// destroyed.
TestDataContext* g_current = nullptr;

constexpr size_t kListingLimit = 64 * 1024;

const AmBackupRecord* Pair(AmSysDataRecordIndex index) { return amSysDataRecordTable[index]; }

// The first line of a text without its line end.
std::string FirstLine(const std::string& text) {
    std::string line = text.substr(0, text.find('\n'));
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) line.pop_back();
    return line;
}

void CopyField(char* dest, size_t size, const std::string& text) {
    const size_t n = text.size() < size - 1 ? text.size() : size - 1;
    std::memcpy(dest, text.data(), n);
    dest[n] = '\0';
}

// What a pipeline printed, as the field takes it: at most 64 bytes
// without the last one (its line feed); nothing printed leaves the field.
void SetFromPipeline(char* dest, size_t size, const std::string& printed) {
    // For example "abc\n" becomes "abc". Text longer than 64 bytes is cut first, so the byte
    // dropped is then an ordinary character and 63 remain, which fits a 64-byte field with its
    // terminator.
    if (printed.empty()) return;
    const std::string read = printed.substr(0, 64);
    CopyField(dest, size, read.substr(0, read.size() - 1));
}

// The second word of the "MemTotal" line, with its line feed.
std::string MemTotalKb(const std::string& meminfo) {
    size_t at = 0;
    while (at < meminfo.size()) {
        size_t end = meminfo.find('\n', at);
        if (end == std::string::npos) end = meminfo.size();
        const std::string line = meminfo.substr(at, end - at);
        // Moved on before the test below, so that the continue cannot loop on the same line.
        at = end + 1;
        if (line.find("MemTotal") == std::string::npos) continue;
        size_t word = line.find_first_of(" \t");
        word = word == std::string::npos ? word : line.find_first_not_of(" \t", word);
        if (word == std::string::npos) return std::string();
        // When the number ends the line, the search gives npos and the huge count is clamped by
        // substr. The line feed is added as a pipeline would print it; strtoull stops there.
        return line.substr(word, line.find_first_of(" \t", word) - word) + "\n";
    }
    return std::string();
}

// A path with no host counterpart counts as a file that cannot be read. At most 4096 bytes are
// asked for, enough for the short texts wanted here.
bool ReadSystemFile(const char* path, std::string* text) {
    const std::string host = PlatformSystemPath(path);
    return !host.empty() && PlatformReadTextFile(host, text, 4096);
}

}  // namespace

TestDataContext* TestDataContext::GetCurrent() { return g_current; }

TestDataContext::TestDataContext(void* board, void* small, void* network0, void* network1, void* network2, void* coin,
                                 void* credit, const TestGameValues* gameValues, const void* gameInfo)
    : board_(static_cast<uint8_t*>(board)),
      small_(static_cast<uint8_t*>(small)),
      network_{{0, Pair(AM_SYSDATA_RECORD_NETWORK_MAIN), network0},
               {1, Pair(AM_SYSDATA_RECORD_NETWORK_SUB), network1},
               {2, Pair(AM_SYSDATA_RECORD_NETWORK_SUB), network2}},
      coin_(static_cast<uint8_t*>(coin)),
      credit_(static_cast<uint8_t*>(credit)) {
    // The member initializers have zeroed systemInfo_ by now, so a fact that is not found stays 0
    // or empty.
    CollectSystemInfo(&systemInfo_);
    if (gameValues) gameValues_ = *gameValues;
    if (gameInfo) std::memcpy(gameInfo_, gameInfo, sizeof gameInfo_);
    ioNodeInfo_ = {};
    g_current = this;
}

TestDataContext::~TestDataContext() {
    // An older context destroyed after a newer one was made must not clear the newer one.
    // Destroying the current one does not bring an earlier one back.
    if (g_current == this) g_current = nullptr;
}

void TestDataContext::CollectSystemInfo(TestSystemInfo* info) {
    std::string text;
    // The whole release line: a release longer than 15 characters is kept
    // up to the field's size rather than cut at 15.
    if (!ReadSystemFile("/proc/sys/kernel/osrelease", &text)) return;
    CopyField(info->kernelRelease, sizeof info->kernelRelease, FirstLine(text));

    // The memory, graphics and sound facts come from filters over a file or
    // a program's listing; they run in-process (no shell line), and like a
    // pipeline whose source is missing, one that finds nothing leaves its
    // field as it was and the collection goes on.
    std::string output;
    if (ReadSystemFile("/proc/meminfo", &text)) output = MemTotalKb(text);
    // The file counts in kB: "MemTotal: 2097152 kB" yields "2097152\n" and so 2048 MB.
    if (!output.empty()) info->memoryMb = static_cast<int32_t>(std::strtoull(output.c_str(), nullptr, 10) / 1024);

    // Without this, a missing "/proc/pci" would leave the memory figure in output and it would be
    // stored as the graphics name.
    output.clear();
    if (ReadSystemFile("/proc/pci", &text)) {
        output = amOsinfoGraphicsCard(text);
        // SetFromPipeline drops the last byte, so the line feed is put there to be lost instead of
        // the name's last character.
        if (!output.empty()) output += '\n';
    }
    SetFromPipeline(info->graphicsName, sizeof info->graphicsName, output);

    std::string lspci;
    const char* const argv[] = {"lspci", nullptr};
    // A failed run may have left part of a listing; clearing it makes both searches below work on
    // empty text.
    if (PlatformRunProgramOutput(argv, &lspci, kListingLimit) < 0) lspci.clear();
    output = amOsinfoSoundLines(lspci, "Multimedia audio controller: %Creative").substr(0, 64);
    // The narrower Creative search comes first; a result of 9 bytes or fewer counts as no match,
    // and any audio controller line is then taken.
    if (output.size() <= 9) output = amOsinfoSoundLines(lspci, "Multimedia audio controller:");
    SetFromPipeline(info->soundName, sizeof info->soundName, output);

    if (!ReadSystemFile("/proc/ide/hdb/capacity", &text)) return;
    // The capacity is in 512-byte sectors, 2048 to the MB: 78165360 sectors give 38166 MB, the
    // fraction being dropped.
    info->diskMb = static_cast<int32_t>(std::strtoull(text.c_str(), nullptr, 10) / 2048);
    if (!ReadSystemFile("/proc/ide/hdb/model", &text)) return;
    CopyField(info->diskModel, sizeof info->diskModel, FirstLine(text));
}

uint8_t* TestDataContext::GetNetworkRecord(int32_t view) const {
    return (view >= 0 && view < 3) ? static_cast<uint8_t*>(network_[view].data) : nullptr;
}

int TestDataContext::TestBoardRecordWrite() {
    if (savesDisabled_) return kTestDataSaveRefused;
    return amBackupRecordWriteDup(board_, Pair(AM_SYSDATA_RECORD_BOARD));
}

int TestDataContext::TestSmallRecordWrite() {
    if (savesDisabled_) return kTestDataSaveRefused;
    return amBackupRecordWriteDup(small_, Pair(AM_SYSDATA_RECORD_SMALL));
}

int TestDataContext::TestNetworkRecordWrite(int32_t view) {
    // Checked before the range, so while saves are off even a bad view answers
    // kTestDataSaveRefused and not -11.
    if (savesDisabled_) return kTestDataSaveRefused;
    if (view < 0 || view >= 3) return -11;
    return amBackupRecordWriteDup(network_[view].data, network_[view].record);
}

int TestDataContext::TestCoinRecordWrite() {
    if (savesDisabled_) return kTestDataSaveRefused;
    auto* record = reinterpret_cast<AmSysDataCreditRecord*>(credit_);
    if (record) {
        amCreditGetPlayerData(record->slots);
        // Called for its effect of clearing a change flag; the answer is not needed, since the
        // data was copied just above.
        amCreditIsChanged(1);
        amCreditGetBookkeeping(&record->bookkeeping);
        amCreditIsChanged(2);
    }
    const int coin = amBackupRecordWriteDup(coin_, Pair(AM_SYSDATA_RECORD_COIN));
    // Written even when the coin record failed, so one bad write does not hold back the other. A
    // coin result of -3 and a credit result of 0 answer -3.
    const int creditResult = amBackupRecordWriteDup(credit_, Pair(AM_SYSDATA_RECORD_CREDIT));
    return coin != 0 ? coin : creditResult;
}

// Writes the credit record as it stands in memory; unlike TestCoinRecordWrite it does not fetch
// the credit module's data first.
int TestDataContext::TestCreditRecordWrite() {
    if (savesDisabled_) return kTestDataSaveRefused;
    return amBackupRecordWriteDup(credit_, Pair(AM_SYSDATA_RECORD_CREDIT));
}

// Reads are not stopped by the saves switch, and they overwrite unsaved edits in the record. The
// mirrored pair comes first here and the memory second, the reverse of the write call.
int TestDataContext::TestBoardRecordRead() { return amBackupRecordReadDup(Pair(AM_SYSDATA_RECORD_BOARD), board_); }

int TestDataContext::TestSmallRecordRead() { return amBackupRecordReadDup(Pair(AM_SYSDATA_RECORD_SMALL), small_); }

int TestDataContext::TestNetworkRecordRead(int32_t view) {
    if (view < 0 || view >= 3) return -11;
    return amBackupRecordReadDup(network_[view].record, network_[view].data);
}

int TestDataContext::TestCoinRecordRead() { return amBackupRecordReadDup(Pair(AM_SYSDATA_RECORD_COIN), coin_); }

int TestDataContext::TestCreditRecordRead() { return amBackupRecordReadDup(Pair(AM_SYSDATA_RECORD_CREDIT), credit_); }
