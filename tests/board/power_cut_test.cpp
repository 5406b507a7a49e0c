// Power cuts while mirrored records are written: torn writes through the
// devices' fault hooks at every byte count, and a writer process killed at
// random points. Whatever happens, each record reads back afterwards as its
// old or its new value, never as a failure while one copy is complete.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <cstdio>
#include <map>
#include <mutex>
#include <new>
#include <random>
#include <string>
#include <sys/mman.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "board/am_backup.h"
#include "board/am_eeprom.h"
#include "board/am_sysdata.h"
#include "platform/image_file.h"
#include "tests/support/backup_board.h"
#include "tests/support/temp_dirs.h"

namespace {

using backuptest::BackupBoard;
using backuptest::Image;

AmBackupRecord Record(const AmBackupDevice* device, uint32_t address, uint32_t size, const char* id) {
    AmBackupRecord record = {device, address, size, 1, id != nullptr, {}};
    if (id != nullptr) std::snprintf(record.id, sizeof record.id, "%s", id);
    return record;
}

// The records under test: system records of both devices and records of the
// game's kind (with an identifier), each a {primary, mirror} pair.
struct Pair {
    const char* name;
    AmBackupRecord copies[2];
};

std::vector<Pair> Pairs() {
    return {
        {"coin record (EEPROM)",
         {amSysDataRecordTable[AM_SYSDATA_RECORD_COIN][0], amSysDataRecordTable[AM_SYSDATA_RECORD_COIN][1]}},
        {"game record (EEPROM)",
         {Record(&amBackupEepromDevice, 0x1000, 36, "SETTING"), Record(&amBackupEepromDevice, 0x1080, 36, "SETTING")}},
        {"credit record (SRAM)",
         {amSysDataRecordTable[AM_SYSDATA_RECORD_CREDIT][0], amSysDataRecordTable[AM_SYSDATA_RECORD_CREDIT][1]}},
        {"game record (SRAM)",
         {Record(&amBackupSramDevice, 0xC000, 36, "RANKING"), Record(&amBackupSramDevice, 0xC400, 36, "RANKING")}},
    };
}

// The value of generation g: the generation in the first payload word, then
// bytes that depend on it and on the position.
Image Value(const AmBackupRecord& record, uint32_t generation) {
    Image image(record.size);
    const uint32_t payload = record.idFlag ? 12 : 4;
    std::memcpy(image.data() + payload, &generation, 4);
    for (uint32_t i = payload + 4; i < record.size; ++i) image[i] = static_cast<uint8_t>(generation * 31 + i * 7);
    amBackupRecordMakeValid(&record, image.data());
    return image;
}

// The generation an image holds, or -1 when it is no valid value.
int64_t GenerationOf(const AmBackupRecord& record, const Image& image) {
    if (amBackupRecordCheckValid(&record, image.data()) != 0) return -1;
    uint32_t generation;
    std::memcpy(&generation, image.data() + (record.idFlag ? 12 : 4), 4);
    return Value(record, generation).Bytes() == image.Bytes() ? generation : -1;
}

// A mirrored read, checked: it must succeed; returns the generation read.
int64_t ReadBack(const Pair& pair, bool strict) {
    Image image(pair.copies[0].size);
    const int result = strict ? amBackupRecordReadDupStrict(pair.copies, image.data())
                              : amBackupRecordReadDup(pair.copies, image.data());
    EXPECT_EQ(result, 0) << pair.name;
    return result == 0 ? GenerationOf(pair.copies[0], image) : -1;
}

TEST(PowerCutTest, TornWritesAtEveryByteCount) {
    testkit::TempDirs dirs;
    backuptest::StepClock clock;
    clock.step = 5000;  // failing EEPROM transfers give up after two readings
    clock.Install();
    BackupBoard board(dirs.Nvram());
    ASSERT_TRUE(board.Ready());
    int cuts = 0;
    for (const Pair& pair : Pairs()) {
        SCOPED_TRACE(pair.name);
        const AmBackupDevice* device = pair.copies[0].device;
        const uint32_t size = pair.copies[0].size;
        uint32_t generation = 1;
        // Both copies' writes, and the write that completes them.
        for (uint32_t landed = 0; landed <= 2 * size; ++landed, ++cuts) {
            SCOPED_TRACE(landed);
            Image old = Value(pair.copies[0], generation);
            ASSERT_EQ(amBackupRecordWriteDup(old.data(), pair.copies), 0);
            Image next = Value(pair.copies[0], generation + 1);
            board.SetWriteFault(device, landed);
            const int result = amBackupRecordWriteDup(next.data(), pair.copies);
            board.SetWriteFault(device, -1);
            EXPECT_EQ(result == 0, landed == 2 * size);
            // Until the mirror is complete the primary holds the old value;
            // from then on the mirror holds the new one, and the primary the
            // old one until its first changed byte has landed.
            Image hybrid = old;
            if (landed > size) std::memcpy(hybrid.data(), next.data(), landed - size);
            const int64_t expected =
                landed <= size || GenerationOf(pair.copies[0], hybrid) == generation ? generation : generation + 1;
            // The repair of the primary may itself be cut short.
            board.SetWriteFault(device, (landed * 7) % (size + 1));
            EXPECT_EQ(ReadBack(pair, pair.copies[0].idFlag != 0), expected);
            board.SetWriteFault(device, -1);
            EXPECT_EQ(ReadBack(pair, false), expected);
            EXPECT_EQ(ReadBack(pair, true), expected);
            generation += 2;
        }
    }
    std::printf("[ power cut ] fault hook: %d cuts over %zu records, every byte count of both copies\n", cuts,
                Pairs().size());
}

// What the writer process shares with the test: where it was when it died.
struct Progress {
    std::atomic<int> ready;
    std::atomic<int> failed;
    std::atomic<int64_t> cursor;  // generation * kRecords + record being written; -1 before the first
};
constexpr int kRecords = 4;

// The writer: opens the board's files as the program would and writes
// every record, generation after generation, until it is killed.
[[noreturn]] void Writer(const std::string& nvram, uint32_t firstGeneration, Progress* progress) {
    {
        BackupBoard board(nvram);
        if (!board.Ready()) {
            progress->failed = 1;
            _exit(2);
        }
        // A short delay after each EEPROM page, as the program sets (5 ms there),
        // so that cuts land between the pages too.
        amEepromSetWorkaround("i2csleep", 100);
        const std::vector<Pair> pairs = Pairs();
        progress->ready = 1;
        for (uint32_t generation = firstGeneration;; ++generation) {
            for (int r = 0; r < kRecords; ++r) {
                progress->cursor = static_cast<int64_t>(generation) * kRecords + r;
                Image image = Value(pairs[r].copies[0], generation);
                if (amBackupRecordWriteDup(image.data(), pairs[r].copies) != 0) {
                    progress->failed = 1;
                    _exit(3);
                }
            }
        }
    }
}

// State of one record's copies as the cut left them (read from the files).
std::string CopyState(const Pair& pair, const std::string& nvram, int64_t oldValue, int64_t newValue) {
    amBackupInit();  // the CRC table, whether or not a board is up
    const bool sram = pair.copies[0].device == &amBackupSramDevice;
    const int fd = open((sram ? nvram + "/sram.bin" : backuptest::EepromPath(nvram)).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return "unreadable";
    int64_t generation[2];
    for (int copy = 0; copy < 2; ++copy) {
        const AmBackupRecord& record = pair.copies[copy];
        Image image(record.size);
        const bool read = pread(fd, image.data(), record.size, record.address) == static_cast<ssize_t>(record.size);
        generation[copy] = read ? GenerationOf(record, image) : -1;
    }
    close(fd);
    auto name = [&](int64_t g) { return g == newValue ? "new" : g == oldValue ? "old" : g < 0 ? "torn" : "other"; };
    return std::string("mirror ") + name(generation[1]) + ", primary " + name(generation[0]);
}

TEST(PowerCutTest, WriterKilledAtRandomPoints) {
    constexpr int kRuns = 400;
    testkit::TempDirs dirs;
    const std::string nvram = dirs.Nvram();
    const std::vector<Pair> pairs = Pairs();

    // Generation 0 everywhere to start with.
    std::vector<int64_t> current(kRecords, 0);
    {
        BackupBoard board(nvram);
        ASSERT_TRUE(board.Ready());
        for (const Pair& pair : pairs) {
            Image image = Value(pair.copies[0], 0);
            ASSERT_EQ(amBackupRecordWriteDup(image.data(), pair.copies), 0);
        }
    }

    auto* progress = static_cast<Progress*>(
        mmap(nullptr, sizeof(Progress), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
    ASSERT_NE(progress, MAP_FAILED);
    std::mt19937 random(0x5EED);
    std::uniform_int_distribution<int> delay(0, 4000);  // microseconds after the writer is ready
    uint32_t nextGeneration = 1;
    std::map<std::string, int> killPoints, outcomes;
    int64_t writes = 0;
    const auto started = std::chrono::steady_clock::now();

    for (int run = 0; run < kRuns; ++run) {
        SCOPED_TRACE(run);
        new (progress) Progress{};
        progress->cursor = -1;
        const uint32_t firstGeneration = nextGeneration;
        fflush(nullptr);
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) Writer(nvram, firstGeneration, progress);

        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!progress->ready && !progress->failed && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::microseconds(20));
        }
        if (progress->ready) std::this_thread::sleep_for(std::chrono::microseconds(delay(random)));
        kill(pid, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the writer stopped by itself: " << status;
        ASSERT_FALSE(progress->failed);

        // Where it died, and what each record may hold now.
        const int64_t cursor = progress->cursor;
        const int64_t generation = cursor < 0 ? firstGeneration : cursor / kRecords;
        const int cutRecord = cursor < 0 ? -1 : static_cast<int>(cursor % kRecords);
        std::vector<std::vector<int64_t>> allowed(kRecords);
        for (int r = 0; r < kRecords; ++r) {
            const int64_t before = generation > firstGeneration ? generation - 1 : current[r];
            if (r < cutRecord) {
                allowed[r] = {generation};
            } else if (r == cutRecord) {
                allowed[r] = {before, generation};
            } else {
                allowed[r] = {before};
            }
        }
        if (cutRecord < 0) {
            ++killPoints["before the first write"];
        } else {
            ++killPoints[std::string("writing the ") + pairs[cutRecord].name];
            writes += (generation - firstGeneration) * kRecords + cutRecord;
            const int64_t before = generation > firstGeneration ? generation - 1 : current[cutRecord];
            ++outcomes[CopyState(pairs[cutRecord], nvram, before, generation)];
        }

        // The restart: every record reads back as its old or its new value.
        {
            BackupBoard board(nvram);
            ASSERT_TRUE(board.Ready());
            for (int r = 0; r < kRecords; ++r) {
                const int64_t read = ReadBack(pairs[r], pairs[r].copies[0].idFlag != 0);
                EXPECT_NE(std::find(allowed[r].begin(), allowed[r].end(), read), allowed[r].end())
                    << pairs[r].name << " read generation " << read << " after a cut at " << cursor;
                current[r] = read;
                // The primary holds what was read, repaired when it was torn. The
                // mirror may be newer (cut between the copies) or torn: the
                // next write rewrites it first.
                const std::string state = CopyState(pairs[r], nvram, read, read);
                EXPECT_EQ(state.substr(state.find(", ")), ", primary new") << pairs[r].name << ": " << state;
            }
        }
        nextGeneration = static_cast<uint32_t>(generation + 1);
        if (HasFailure()) break;
    }
    munmap(progress, sizeof(Progress));

    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::printf("[ power cut ] %d writer runs killed with SIGKILL in %.1f s, %lld record writes completed\n", kRuns,
                seconds, static_cast<long long>(writes));
    for (const auto& [where, count] : killPoints) std::printf("[ power cut ]   killed %s: %d\n", where.c_str(), count);
    for (const auto& [state, count] : outcomes) {
        std::printf("[ power cut ]   record being written left with %s: %d\n", state.c_str(), count);
    }
}

// --- Host crashes: replaying the file layer's writes and syncs -------------

// The file layer's log of one run, by file.
struct LoggedEvent {
    std::string file;  // "sram.bin" or "eeprom.bin"
    bool sync;
    off_t offset;
    std::vector<uint8_t> bytes;
};

// Writer threads of both files log at once.
std::mutex g_LogMutex;

void Record(void* user, const PlatformImageFileEvent& event) {
    std::lock_guard<std::mutex> lock(g_LogMutex);
    char link[64];
    char path[4096];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", event.fd);
    const ssize_t length = readlink(link, path, sizeof path - 1);
    if (length <= 0) return;
    path[length] = 0;
    const std::string name = std::string(path).substr(std::string(path).rfind('/') + 1);
    static_cast<std::vector<LoggedEvent>*>(user)->push_back({name, event.sync, event.offset, event.bytes});
}

std::vector<uint8_t> ReadFileBytes(const std::string& path) {
    std::vector<uint8_t> bytes;
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return bytes;
    uint8_t buffer[4096];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) bytes.insert(bytes.end(), buffer, buffer + got);
    std::fclose(file);
    return bytes;
}

bool WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && written;
}

// A piece of a write that the disk may keep or lose on its own: one
// 512-byte sector's share of it.
struct Piece {
    std::string file;
    off_t offset;
    std::vector<uint8_t> bytes;
};

std::vector<Piece> Sectors(const LoggedEvent& write) {
    std::vector<Piece> pieces;
    size_t done = 0;
    while (done < write.bytes.size()) {
        const off_t at = write.offset + static_cast<off_t>(done);
        const size_t room = 512 - static_cast<size_t>(at % 512);
        const size_t size = std::min(room, write.bytes.size() - done);
        pieces.push_back(
            {write.file, at, std::vector<uint8_t>(write.bytes.begin() + done, write.bytes.begin() + done + size)});
        done += size;
    }
    return pieces;
}

void Apply(std::map<std::string, std::vector<uint8_t>>* disk, const std::string& file, off_t offset,
           const std::vector<uint8_t>& bytes) {
    std::vector<uint8_t>& image = (*disk)[file];
    std::copy(bytes.begin(), bytes.end(), image.begin() + offset);
}

void ReplayHostCrashes(bool writeBehind) {
    testkit::TempDirs dirs;
    const std::string nvram = dirs.Nvram();
    const std::vector<Pair> pairs = Pairs();
    PlatformSoftwareEepromSettings eepromSettings = backuptest::EepromSettings(nvram);
    eepromSettings.writeBehind = writeBehind;

    // Generation 1 of every record on disk; then generation 2 written with
    // the log on. Closing the board waits for a writer thread's queue.
    {
        BackupBoard board(nvram, eepromSettings, writeBehind);
        ASSERT_TRUE(board.Ready());
        for (const Pair& pair : pairs) {
            Image image = Value(pair.copies[0], 1);
            ASSERT_EQ(amBackupRecordWriteDup(image.data(), pair.copies), 0);
        }
    }
    std::map<std::string, std::vector<uint8_t>> base = {{"sram.bin", ReadFileBytes(nvram + "/sram.bin")},
                                                        {"eeprom.bin", ReadFileBytes(backuptest::EepromPath(nvram))}};
    std::vector<LoggedEvent> log;
    {
        BackupBoard board(nvram, eepromSettings, writeBehind);
        ASSERT_TRUE(board.Ready());
        PlatformSetImageFileLog(Record, &log);
        for (const Pair& pair : pairs) {
            Image image = Value(pair.copies[0], 2);
            ASSERT_EQ(amBackupRecordWriteDup(image.data(), pair.copies), 0);
        }
    }
    PlatformSetImageFileLog(nullptr, nullptr);
    ASSERT_FALSE(log.empty());
    int writes = 0;
    for (const LoggedEvent& event : log) writes += event.sync ? 0 : 1;
    ASSERT_GE(writes, 2 * static_cast<int>(pairs.size()));

    // At every cut: what was synced is on disk; of the writes not yet synced
    // any subset of their sectors may be (all subsets when few, a seeded
    // sample otherwise).
    std::mt19937 random(0xC0FFEE);
    testkit::TempDirs crashDirs;
    const std::string crashed = crashDirs.Nvram();
    int states = 0;
    for (size_t cut = 0; cut <= log.size(); ++cut) {
        std::map<std::string, std::vector<uint8_t>> durable = base;
        std::vector<LoggedEvent> pending;
        for (size_t i = 0; i < cut; ++i) {
            const LoggedEvent& event = log[i];
            if (!event.sync) {
                pending.push_back(event);
                continue;
            }
            std::vector<LoggedEvent> still;
            for (const LoggedEvent& write : pending) {
                if (write.file == event.file) {
                    Apply(&durable, write.file, write.offset, write.bytes);
                } else {
                    still.push_back(write);
                }
            }
            pending.swap(still);
        }
        std::vector<Piece> pieces;
        for (const LoggedEvent& write : pending) {
            for (Piece& piece : Sectors(write)) pieces.push_back(std::move(piece));
        }
        std::vector<uint64_t> subsets;
        if (pieces.size() <= 8) {
            for (uint64_t subset = 0; subset < (uint64_t{1} << pieces.size()); ++subset) subsets.push_back(subset);
        } else {
            for (int i = 0; i < 256; ++i) subsets.push_back(random());
        }
        for (uint64_t subset : subsets) {
            std::map<std::string, std::vector<uint8_t>> disk = durable;
            for (size_t p = 0; p < pieces.size(); ++p) {
                if (subset >> (p % 64) & 1) Apply(&disk, pieces[p].file, pieces[p].offset, pieces[p].bytes);
            }
            ASSERT_TRUE(WriteFileBytes(crashed + "/sram.bin", disk["sram.bin"]));
            ASSERT_TRUE(WriteFileBytes(backuptest::EepromPath(crashed), disk["eeprom.bin"]));
            BackupBoard board(crashed);
            ASSERT_TRUE(board.Ready());
            for (const Pair& pair : pairs) {
                const int64_t read = ReadBack(pair, false);
                EXPECT_TRUE(read == 1 || read == 2)
                    << pair.name << " read generation " << read << " after a crash at event " << cut << " of "
                    << log.size() << ", sectors kept " << subset;
            }
            ++states;
            if (testing::Test::HasFailure()) return;
        }
    }
    std::printf("[ host crash ] %s: %zu writes and syncs, %d disk states replayed\n",
                writeBehind ? "writer thread" : "synced writes", log.size(), states);
}

TEST(PowerCutTest, HostCrashKeepsOldOrNewWithSyncedWrites) { ReplayHostCrashes(false); }

TEST(PowerCutTest, HostCrashKeepsOldOrNewWithTheWriterThread) { ReplayHostCrashes(true); }

}  // namespace
