#pragma once

#include <string>

// The maker's network service that the operator's network test checks: its
// host name, the path of its test page and the acknowledgement text that
// page answers. Read from board.def by the launch (NETWORK_TEST_HOST,
// NETWORK_TEST_PATH, NETWORK_TEST_ACK); empty until then, and an empty host
// or acknowledgement fails the check.
struct PlatformNetworkServiceSettings {
    std::string host;
    std::string path = "/";
    std::string acknowledgement;
};

void PlatformSetNetworkService(const PlatformNetworkServiceSettings& settings);
const PlatformNetworkServiceSettings& PlatformGetNetworkService();
