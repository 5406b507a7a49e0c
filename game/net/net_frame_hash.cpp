/*
 * Folds the frame's two input records and the extra block into one 32-bit value, arranged so that
 * both cabinets feed the same data in the same order.
 */
#include "game/net/net_frame_hash.h"

#include <cstddef>

#include "game/net/net_link_data.h"
#include "game/net/net_packet.h"
#include "game/net/network_mgr.h"

namespace {

uint32_t Fnv(uint32_t hash, const void* data, size_t size) {
    const auto* p = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < size; ++i) hash = (hash ^ p[i]) * 16777619u;
    return hash;
}

}  // namespace

uint32_t NetFrameHash() {
    SNetInput own{}, other{};
    CNetLinkData::ReadInput(&own, 0);
    CNetLinkData::ReadInput(&other, 1);
    uint8_t extra[NET_EXTRA_SIZE] = {};  // zeros without a link block
    CNetLinkData::ReadExtra(extra);
    const bool master = NetIsMaster() != 0;
    uint32_t hash = 2166136261u;
    // Record 0 is this cabinet's own, so the cabinet that is not master has to swap the two.
    hash = Fnv(hash, master ? &own : &other, sizeof own);
    hash = Fnv(hash, master ? &other : &own, sizeof own);
    return Fnv(hash, extra, sizeof extra);
}
