// Fuzz target of the sound-event timeline: whatever its count says, only
// events inside the entry are read.
#include <cstdint>
#include <cstdlib>
#include <initializer_list>

#include "media/snd_manager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const uint32_t bytes = size > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(size);
    CSeTimeline timeline(data, bytes);
    const int32_t count = timeline.GetEventCount();
    if (count < 0 || (count > 0 && 16 + 16 * static_cast<uint64_t>(count) > bytes)) std::abort();
    for (float step : {1.0f, 1000.0f, -5.0f, 1e30f}) timeline.Update(step);
    timeline.SetTime(0.0f);
    return 0;
}
