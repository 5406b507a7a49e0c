/*
 * Holds the one process-wide copy of the network service settings, created on first use and
 * replaced whole by the setter.
 */
#include "platform/network_service.h"

namespace {

PlatformNetworkServiceSettings& Settings() {
    static PlatformNetworkServiceSettings settings;
    return settings;
}

}  // namespace

void PlatformSetNetworkService(const PlatformNetworkServiceSettings& settings) { Settings() = settings; }

const PlatformNetworkServiceSettings& PlatformGetNetworkService() { return Settings(); }
