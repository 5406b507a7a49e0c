#pragma once

#include <string>

// The install volume: the disk partition "/dev/hdb3" that holds the release
// images. On a PC it is an image file named in board.def (INSTALL_VOLUME);
// the block device itself is opened only when board.def names it there.
// The launch sets the file; until then it is the default below.

inline constexpr const char* kPlatformInstallDevice = "/dev/hdb3";
inline constexpr const char* kPlatformDefaultInstallImage = "../nvram/install.img";

void PlatformSetInstallVolume(const std::string& file);
const std::string& PlatformGetInstallVolume();

// The file to open for a volume path: the install device's name gives the
// install volume's file, every other path stands as it is.
std::string PlatformVolumeFilePath(const std::string& path);
