// Cost of one credit-record write (mirror, then primary) on the software
// board's SRAM file, with the syncs that keep a record whole across a host
// crash, on the file system of the build tree (where the run folder lies).
// Shown against the frame budget of 16,667 us: "frame_share" is the part of
// one frame the caller waits.
//   synced:        each copy is on disk before the write returns (2 syncs)
//   writer_thread: the write is queued; the writer thread syncs in order
//   writer_thread_drained: queued, then waited for (what the thread pays)
#include <linux/limits.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <string>

#include <benchmark/benchmark.h>

#include "board/am_backup.h"
#include "board/am_sysdata.h"
#include "board/bc_lib.h"
#include "platform/software_baseboard.h"

namespace {

constexpr double kFrameUsec = 1e6 / 60.0;

std::string SramPath() {
    char path[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    std::string exe = n > 0 ? std::string(path, static_cast<size_t>(n)) : std::string("./backup_write_bench");
    return exe.substr(0, exe.rfind('/') + 1) + "backup_write_bench_sram.bin";
}

enum Mode { kSynced, kWriterThread, kWriterThreadDrained };

void BM_CreditRecordWrite(benchmark::State& state) {
    const Mode mode = static_cast<Mode>(state.range(0));
    PlatformSoftwareBaseboardSettings settings;
    settings.sramPath = SramPath();
    settings.writeBehind = mode != kSynced;
    {
        PlatformSoftwareBaseboard device(settings);
        PlatformSetBaseboardDevice(&device);
        if (bcLibInit() != 1) {
            state.SkipWithError("the software board did not start");
            PlatformSetBaseboardDevice(nullptr);
            return;
        }
        amBackupInit();
        const AmBackupRecord* credit = amSysDataRecordTable[AM_SYSDATA_RECORD_CREDIT];
        alignas(4) uint8_t record[96] = {};
        uint32_t generation = 0;
        const auto started = std::chrono::steady_clock::now();
        for (auto _ : state) {
            ++generation;
            record[4] = static_cast<uint8_t>(generation);
            record[5] = static_cast<uint8_t>(generation >> 8);
            amBackupRecordMakeValid(&credit[0], record);
            if (amBackupRecordWriteDup(record, credit) != 0) {
                state.SkipWithError("the write failed");
                break;
            }
            if (mode == kWriterThreadDrained) device.FlushSram();
        }
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        const double usec = state.iterations() ? seconds * 1e6 / static_cast<double>(state.iterations()) : 0.0;
        state.counters["frame_share"] = usec / kFrameUsec;
        amBackupExit();
        bcLibExit();
        PlatformSetBaseboardDevice(nullptr);
    }
    unlink(SramPath().c_str());
}

}  // namespace

BENCHMARK(BM_CreditRecordWrite)
    ->Arg(kSynced)
    ->Arg(kWriterThread)
    ->Arg(kWriterThreadDrained)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);
