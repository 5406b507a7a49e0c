/*
 * Keeps one process-wide file name for the install device; an empty name restores the default
 * image, and other paths pass through unchanged.
 */
#include "platform/install_volume.h"

namespace {

std::string& Volume() {
    static std::string file = kPlatformDefaultInstallImage;
    return file;
}

}  // namespace

void PlatformSetInstallVolume(const std::string& file) {
    Volume() = file.empty() ? kPlatformDefaultInstallImage : file;
}

const std::string& PlatformGetInstallVolume() { return Volume(); }

std::string PlatformVolumeFilePath(const std::string& path) { return path == kPlatformInstallDevice ? Volume() : path; }
