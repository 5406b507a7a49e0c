// Cost of one node's per-frame JVS exchange against the software baseboard:
// build the request (switches, eight analog channels, coins, outputs), send
// it, poll for the reply and read every report, as the board I/O glue does
// each frame.
#include <linux/limits.h>
#include <unistd.h>

#include <string>

#include <benchmark/benchmark.h>

#include "board/am_jvs.h"
#include "board/am_lib.h"
#include "board/am_misc.h"
#include "platform/chipset_ports.h"
#include "platform/software_baseboard.h"

namespace {

// The bus start's one-second pauses are skipped.
int64_t g_Now = 0;
int64_t Now(void*) { return g_Now; }
// Sleeping only moves the fake clock, so code that waits sees the time pass without losing any: a
// one-second pause adds 1,000,000 and returns at once.
void Sleep(void*, int64_t usec) { g_Now += usec; }

// The SRAM file lands beside the benchmark program, inside the build tree.
std::string SramPath() {
    char path[PATH_MAX];
    // readlink writes no terminating zero, so one byte is held back and the string is built from
    // the returned length. On failure the fallback path leads to ./jvs_bench_sram.bin.
    ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    std::string exe = n > 0 ? std::string(path, static_cast<size_t>(n)) : std::string("./jvs_bench");
    return exe.substr(0, exe.rfind('/') + 1) + "jvs_bench_sram.bin";
}

class Board {
public:
    Board() : m_Device(Settings()) {
        // The ports and the device must be installed before amLibInit, since the library and the
        // bus start reach the board through them.
        PlatformSetChipsetPorts(&m_Ports);
        PlatformSetBaseboardDevice(&m_Device);
        AmMiscClock clock{Now, Sleep, nullptr};
        amMiscSetClock(&clock);
        // The chain stops at the first failure, and exactly one node must answer, matching
        // jvsNodeCount.
        m_Ready = amLibInit(nullptr) == 0 && amLibIsReady() && amJvsInit() == 0 && amJvsGetNodeCount() == 1;
    }
    // Undoes the setup backwards: the bus and the library close while the device is still
    // installed, and the platform's pointers are cleared before the members they point to are
    // destroyed.
    ~Board() {
        amJvsExit();
        amLibExit();
        amMiscSetClock(nullptr);
        PlatformSetBaseboardDevice(nullptr);
        PlatformSetChipsetPorts(nullptr);
    }
    bool Ready() const { return m_Ready; }

private:
    // Static because it runs in the initializer list, before the board is fully constructed.
    static PlatformSoftwareBaseboardSettings Settings() {
        PlatformSoftwareBaseboardSettings settings;
        settings.sramPath = SramPath();
        settings.jvsNodeCount = 1;
        return settings;
    }

    PlatformSoftwareChipsetPorts m_Ports;
    PlatformSoftwareBaseboard m_Device;
    bool m_Ready = false;
};

void BM_JvsFrameExchange(benchmark::State& state) {
    Board board;
    if (!board.Ready()) {
        state.SkipWithError("the JVS bus did not start");
        return;
    }
    AmJvsPacket request;
    AmJvsReply reply;
    const uint8_t outputs[3] = {0x00, 0x02, 0x80};
    uint8_t bytes[2];
    int failures = 0;
    for (auto _ : state) {
        amJvsClearRequest(&request, 1);
        amJvsReqSwitchInput(&request, 1, 2);
        amJvsReqAnalogInput(&request, 8);
        amJvsReqCoinInput(&request, 2);
        amJvsReqOutput1(&request, 3, outputs);
        if (amJvsSendRequest(&request) != 0) ++failures;
        int result;
        // A result of 1 means the reply is not complete yet, so polling goes on; 0 is success and
        // anything else counts as a failure.
        do {
            result = amJvsRecvAcknowledge(&request, &reply);
        } while (result == 1);
        if (result != 0) ++failures;
        failures += amJvsAckSwitchInput(&request, &reply, 255, 1, bytes) != 0;
        failures += amJvsAckSwitchInput(&request, &reply, 0, 2, bytes) != 0;
        // Analog channels count from 0, while the coin slots below count from 1.
        for (int channel = 0; channel < 8; ++channel) {
            failures += amJvsAckAnalogInput(&request, &reply, channel, bytes) != 0;
        }
        failures += amJvsAckCoinInput(&request, &reply, 1, bytes) != 0;
        failures += amJvsAckCoinInput(&request, &reply, 2, bytes) != 0;
        benchmark::DoNotOptimize(bytes);
    }
    // Failures are only counted inside the loop and reported here, so a single bad exchange voids
    // the whole result.
    if (failures) state.SkipWithError("an exchange failed");
}
BENCHMARK(BM_JvsFrameExchange);

}  // namespace
