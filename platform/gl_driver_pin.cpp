/*
 * Walks the modules loaded in the process, picks out the GL driver's by file name, and reopens
 * them with flags that bar unloading; without AddressSanitizer the entry point does nothing.
 */
#include "platform/gl_driver_pin.h"

#include <dlfcn.h>
#include <link.h>

#include <cstring>
#include <string>
#include <vector>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PLATFORM_LEAK_CHECKED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define PLATFORM_LEAK_CHECKED 1
#endif

namespace {

// The directory is dropped first: "/usr/lib/dri/swrast_dri.so" leaves "swrast_dri.so", 13
// characters against the ending's 7. A bare "_dri.so" does not match.
bool IsGlDriver(const char* path) {
    const char* name = std::strrchr(path, '/');
    name = name ? name + 1 : path;
    const size_t length = std::strlen(name);
    const char kDriverEnd[] = "_dri.so";
    const size_t endLength = sizeof kDriverEnd - 1;
    return (length > endLength && std::strcmp(name + length - endLength, kDriverEnd) == 0) ||
           std::strncmp(name, "libgallium", 10) == 0;
}

int CollectDriver(dl_phdr_info* info, size_t, void* data) {
    if (info->dlpi_name && IsGlDriver(info->dlpi_name)) {
        static_cast<std::vector<std::string>*>(data)->push_back(info->dlpi_name);
    }
    // Zero keeps the walk going; another value would end it at this module.
    return 0;
}

}  // namespace

void PlatformPinGlDriver() {
#ifdef PLATFORM_LEAK_CHECKED
    std::vector<std::string> drivers;
    // The paths are copied out first, so dlopen runs only after the walk is over.
    dl_iterate_phdr(CollectDriver, &drivers);
    // The handle is never closed: RTLD_NODELETE keeps the module to the end.
    for (const std::string& path : drivers) dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
#endif
}
