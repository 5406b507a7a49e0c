// Fuzz target of memory movies: analysis, then demultiplexing and decoding
// on the handle's thread with the play clock stepped until the play ends or
// fails; the handle is destroyed (joining its thread) in every case.
#include <cstdint>
#include <cstdlib>
#include <thread>
#include <vector>

#include "platform/sfd_movie.h"

namespace {

int64_t g_Now = 0;
int64_t Clock() { return g_Now; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 22)) return 0;
    // No sound device is wanted here.
    setenv("ALSOFT_DRIVERS", "null", 0);
    std::vector<uint8_t> movie(data, data + size);
    std::vector<uint8_t> block(SFD_ANALYSIS_BYTES, 0);
    std::copy(movie.begin(), movie.begin() + static_cast<ptrdiff_t>(std::min<size_t>(size, block.size())),
              block.begin());
    SfdHdrInf inf;
    SfdGetHdrInf(block.data(), SFD_ANALYSIS_BYTES, &inf, nullptr);
    // Large pictures only slow the run; the analysis bounds them anyway.
    if (!inf.playable || inf.width * inf.height > 320 * 240) return 0;
    SfdCreateParams p{};
    p.fileType = inf.fileType;
    p.maxWidth = inf.width;
    p.maxHeight = inf.height;
    p.framePool = 3;
    p.bufferFormat = SFD_BUFFER_YCC420_PLANE;
    p.workSize = SfdCalcWorkSize(&p);
    if (p.workSize <= 0) std::abort();
    std::vector<uint8_t> work(static_cast<size_t>(p.workSize));
    p.work = work.data();
    SfdSetClock(Clock);
    SfdHandle* h = SfdCreate(&p);
    if (!h) std::abort();
    SfdStartMem(h, movie.data(), static_cast<int32_t>(movie.size()));
    for (int i = 0; i < 20000; ++i) {
        const int32_t status = SfdGetStatus(h);
        if (status == SFD_STAT_PLAYEND || status == SFD_STAT_ERROR) break;
        SfdFrameInfo f;
        if (SfdGetCurFrm(h, &f)) {
            // Every plane lies inside the pool.
            volatile uint8_t sum = 0;
            for (int32_t plane = 0; plane < 3; ++plane) sum = sum + f.planes[plane][0];
            SfdRelCurFrm(h);
        }
        SfdExecServer();
        g_Now += 100000;
        std::this_thread::yield();
    }
    SfdDestroy(h);
    SfdSetClock(nullptr);
    return 0;
}
