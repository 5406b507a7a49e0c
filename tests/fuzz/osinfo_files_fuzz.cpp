// Fuzz target of the system-information readers of the board library: the
// input's texts (os_fixture_input.h) become the files under a private system
// root ("/proc/cpuinfo", "meminfo", "pci", "modules", the video card file,
// the IDE model and capacity, "/proc/sys/kernel/osrelease",
// "/boot/version"; an empty text leaves its file out) and what "lspci"
// prints. The system information is read into a record filled with 'A':
// every text field it fills ends inside the field, and it answers 1 exactly
// when "/proc/meminfo" exists; the processor type is one of its four
// answers.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "board/am_osinfo.h"
#include "platform/process_run.h"
#include "platform/system_paths.h"
#include "tests/fuzz/os_fixture_input.h"

namespace {

// A folder of this process's own, removed at exit.
std::string g_Lspci;

int Lspci(void*, const std::vector<std::string>& argv, std::string* output) {
    if (argv.empty() || argv[0] != "lspci") return -1;
    if (output) *output = g_Lspci;
    return 0;
}

void Ended(const char* field, size_t size) {
    if (std::memchr(field, '\0', size) == nullptr) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static FuzzOsRoot root("osinfo_files_fuzz");
    static const bool setUp = [] {
        PlatformSetSystemRoot(root.path);
        PlatformSetProgramHook(Lspci, nullptr);
        return true;
    }();
    (void)setUp;
    ToolOsFixture fixture;
    FuzzReadOsFixture(data, size, &fixture);
    if (!root.Write(fixture)) return 0;
    g_Lspci = fixture.lspci;

    AmOsinfoSystemInfo info;
    std::memset(&info, 'A', sizeof info);
    const int read = amOsinfoGetSystemInfo(&info);
    if (read != (fixture.meminfo.empty() ? 0 : 1)) std::abort();
    if (!fixture.osrelease.empty()) Ended(info.kernelRelease, sizeof info.kernelRelease);
    if (read) {
        if (!fixture.ideModel.empty()) Ended(info.storageModel, sizeof info.storageModel);
        Ended(info.baseBoardVersion, sizeof info.baseBoardVersion);
        if (fixture.lspci.find("MPC8272") != std::string::npos && fixture.modules.find("basebd") != std::string::npos)
            Ended(info.baseBoardId, sizeof info.baseBoardId);
        if (!fixture.pci.empty()) Ended(info.graphicsCard, sizeof info.graphicsCard);
        Ended(info.soundCard, sizeof info.soundCard);
        if (!fixture.nvidiaCard.empty()) Ended(info.graphicsBios, sizeof info.graphicsBios);
    }
    const int cpu = amOsinfoGetCpuType();
    if (cpu < -1 || cpu > 2) std::abort();
    if (fixture.cpuinfo.empty() && cpu != -1) std::abort();
    return 0;
}
