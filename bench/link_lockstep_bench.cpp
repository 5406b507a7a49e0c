// Lock-step frames per second between two link drivers on loopback (UDP, no
// loss, no pacing): each frame both cabinets exchange their input record,
// the master's extra block and the frame number, and wait for each other.
#include <linux/limits.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include <benchmark/benchmark.h>

#include "platform/link_net.h"
#include "tests/support/process.h"
#include "tools/link_packet_writer.h"
#include "tests/support/build_paths.h"

namespace {

// Runs two link driver processes against each other and reports the speed that the first one
// measured. Each iteration picks two different free ports, writes mirrored settings into two
// cabinet folders, starts both drivers and waits for them, then reads the LOCKSTEP line from the
// output of cabinet 0. The folders sit beside the benchmark's executable and are reused from run
// to run.
std::string BenchDir() {
    char path[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    // readlink adds no terminator, so the returned length bounds the string. If it fails, the
    // relative name puts the folder in the current directory.
    std::string exe = n > 0 ? std::string(path, static_cast<size_t>(n)) : std::string("./link_lockstep_bench");
    return exe.substr(0, exe.rfind('/') + 1) + "link_lockstep_bench.d";
}

// Binding to port 0 lets the kernel choose a free port, which must be read back before the socket
// closes. Closing it leaves the port for the driver to bind.
int32_t FreePort() {
    const int fd = PlatformLinkSocket(SOCK_DGRAM);
    sockaddr_in address;
    PlatformLinkMakeAddress(&address, "127.0.0.1", 0);
    PlatformLinkBind(fd, &address);
    const int32_t port = PlatformLinkLocalPort(fd);
    PlatformLinkClose(fd);
    return port;
}

// Makes a cabinet's folders and board.def; returns its run folder.
std::string MakeCabinet(const std::string& base, int32_t own, int32_t peer) {
    // The empty suffix comes first because mkdir does not create parents. On later runs the
    // folders exist already and the failed calls change nothing.
    for (const char* sub : {"", "/run", "/nvram", "/root"}) mkdir((base + sub).c_str(), 0755);
    // Removes what an earlier run left, so that each pair starts without stored memory files.
    unlink((base + "/nvram/eeprom.bin").c_str());
    unlink((base + "/nvram/sram.bin").c_str());
    PlatformLinkSettings link;
    link.ownPort = own;
    link.ownAddress = "127.0.0.1";
    link.peerAddress = "127.0.0.1";
    link.peerPort = peer;
    // The temporary stream is destroyed at the end of this statement, so board.def is flushed and
    // closed before a driver can read it.
    std::ofstream(base + "/nvram/board.def") << ToolLinkBoardDef(link, 0x60, base + "/root");
    return base + "/run";
}

// Takes the first matching line: "LOCKSTEP 5000 2500000" gives 5000 frames and 2500000
// microseconds. A missing file gives no lines and so returns false.
bool ReadLockStep(const std::string& path, int* frames, long long* usec) {
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        if (std::sscanf(line.c_str(), "LOCKSTEP %d %lld", frames, usec) == 2) return true;
    }
    return false;
}

void BM_LinkLockStepFrames(benchmark::State& state) {
    const std::string dir = BenchDir();
    mkdir(dir.c_str(), 0755);
    const int frames = static_cast<int>(state.range(0));
    for (auto _ : state) {
        const int32_t a = FreePort();
        // The first socket is closed by now, so the kernel may offer the same port again; the two
        // cabinets need different ones.
        int32_t b = FreePort();
        while (b == a) b = FreePort();
        const std::string runA = MakeCabinet(dir + "/a", a, b);
        const std::string runB = MakeCabinet(dir + "/b", b, a);
        const std::vector<std::string> args = {
            "--synch-pace-us",      "0",        "--synch-after", "10", "--synch-frames",
            std::to_string(frames), "--frames", "100000"};
        std::vector<std::string> argsA = args, argsB = args;
        argsA.insert(argsA.end(), {"--cabinet", "0"});
        argsB.insert(argsB.end(), {"--cabinet", "1"});
        testkit::ChildProcess pa, pb;
        if (!pa.Start(testkit::LinkDriver(), argsA, runA, {}, dir + "/a.txt") ||
            !pb.Start(testkit::LinkDriver(), argsB, runB, {}, dir + "/b.txt")) {
            state.SkipWithError("cannot start the link drivers");
            return;
        }
        int status = 0;
        pa.Wait(120000, &status);
        pb.Wait(120000, &status);
        int run = 0;
        long long usec = 0;
        // Success is judged by this line and not by the exit statuses. Refusing a time of zero or
        // less also protects the division below.
        if (!ReadLockStep(dir + "/a.txt", &run, &usec) || run < frames || usec <= 0) {
            state.SkipWithError("the pair did not run its lock-step frames");
            return;
        }
        // With 5000 frames in 2500000 microseconds the iteration counts as 2.5 s and the counter
        // shows 2000 frames per second.
        state.SetIterationTime(static_cast<double>(usec) / 1e6);
        state.counters["frames_per_second"] = static_cast<double>(run) * 1e6 / static_cast<double>(usec);
    }
}

// One iteration already covers 5000 frames, and manual time makes the library use the driver's
// figure, without process start and exit.
BENCHMARK(BM_LinkLockStepFrames)->Arg(5000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
